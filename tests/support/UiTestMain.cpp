/*
 * Runs googletest under a QApplication; the environment comes first so Qt starts with the
 * redirected folders, and a preset QT_QPA_PLATFORM wins over offscreen.
 */
#include "support/TestEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    zem::test::TestEnvironment environment;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Caldmoor"));
    QApplication::setApplicationName(QStringLiteral("Solvane Zem"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
