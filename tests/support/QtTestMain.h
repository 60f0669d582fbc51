// Main for a QtTest test class: a fresh HOME, XDG_CONFIG_HOME and TMPDIR, the offscreen platform,
// and the product's organisation and application names. Use ZEM_QTEST_MAIN(Class) once per binary.
#pragma once

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QTest>

#define ZEM_QTEST_MAIN(TestClass)                                                         \
    int main(int argc, char** argv) {                                                     \
        zem::test::TestEnvironment environment;                                           \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
        QApplication app(argc, argv);                                                     \
        QApplication::setOrganizationName(QStringLiteral("Caldmoor"));                   \
        QApplication::setApplicationName(QStringLiteral("Solvane Zem"));                 \
        TestClass test;                                                                   \
        return QTest::qExec(&test, argc, argv);                                           \
    }
