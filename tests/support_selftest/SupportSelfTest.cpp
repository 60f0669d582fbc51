// The test harness itself: isolation of the environment, scripted dialogs, modal driving.
#include "support/ModalDriver.h"
#include "support/QtTestMain.h"
#include "support/RecordingHost.h"
#include "support/ScriptedDialogs.h"

#include <QDialog>
#include <QDir>
#include <QStandardPaths>
#include <QTest>

class SupportSelfTest : public QObject {
    Q_OBJECT
private slots:
    // On Linux, Qt derives these three locations from XDG_CONFIG_HOME, HOME and TMPDIR, so each
    // has to begin with the test root.
    void environmentIsIsolated() {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(config.startsWith(QString::fromStdString(zem::test::testRoot().string())));
        QVERIFY(QDir::homePath().startsWith(QString::fromStdString(zem::test::testRoot().string())));
        QVERIFY(QDir::tempPath().startsWith(QString::fromStdString(zem::test::testRoot().string())));
    }

    void scriptedDialogsAnswerInOrderThenCancel() {
        zem::test::ScriptedDialogs script;
        // openFile and saveFile draw from this one queue, front to back: /a.hdr, then /b.hdr, then
        // an empty string as if the user had cancelled.
        script.paths = {QStringLiteral("/a.hdr"), QStringLiteral("/b.hdr")};
        script.buttons = {QMessageBox::No};
        QCOMPARE(zem::dialogs().openFile(nullptr, QStringLiteral("Open"), {}, {}), QStringLiteral("/a.hdr"));
        QCOMPARE(zem::dialogs().saveFile(nullptr, QStringLiteral("Save"), {}, {}), QStringLiteral("/b.hdr"));
        QCOMPARE(zem::dialogs().openFile(nullptr, QStringLiteral("Open"), {}, {}), QString());
        QVERIFY(!zem::dialogs().question(nullptr, QStringLiteral("Q"), QStringLiteral("Sure?")));
        // No colour was queued, and an invalid QColor stands for a cancelled choice.
        QVERIFY(!zem::dialogs().color(nullptr, Qt::red, {}).isValid());
        QCOMPARE(script.count("openFile"), 2);
        // Calls are recorded in order: openFile, saveFile, openFile, question. The question is
        // therefore at index 3.
        QCOMPARE(script.asked.at(3).text, QStringLiteral("Sure?"));
    }

    void productionDialogsReturnAfterScript() {
        {
            zem::test::ScriptedDialogs script;
            QCOMPARE(&zem::dialogs(), static_cast<zem::Dialogs*>(&script));
        }
        // The inner scope has ended, so the script's destructor must already have put the
        // production dialogs back.
        QVERIFY(dynamic_cast<zem::QtDialogs*>(&zem::dialogs()) != nullptr);
    }

    void modalDriverAcceptsANamedDialog() {
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("OptionsForm"));
        bool ran = false;
        // This has to come before exec(), which blocks in its own event loop until the dialog
        // closes.
        zem::test::acceptWhenModal([&](QDialog* d) { ran = d == &dialog; }, QStringLiteral("OptionsForm"));
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(ran);
    }

    void recordingHostListsSynchronously() {
        zem::test::RecordingHost host;
        host.materials = {{u"Brick", nullptr, 0}};
        // A queued answer serves one call: the first call below returns 7, the second falls back
        // to 0, and both are logged with their arguments as text.
        host.log.queueAnswer("SetRenderWindowMinimized", 7);
        ZChar name[zem::kNameChars] = u"Brick";
        // The name is rewritten in place. "Brick" is already taken by the host's material, so the
        // buffer becomes "Brick (2)".
        host.MakeUniqueMaterialName(host.GetDoc(), name, zem::kNameChars);
        QCOMPARE(QString::fromUtf16(name), QStringLiteral("Brick (2)"));
        QCOMPARE(host.SetRenderWindowMinimized(1), 7);
        QCOMPARE(host.SetRenderWindowMinimized(0), 0);
        const auto calls = host.log.callsTo("SetRenderWindowMinimized");
        QCOMPARE(calls.size(), size_t(2));
        QCOMPARE(calls[0].args, std::vector<std::string>{"1"});
    }
};

ZEM_QTEST_MAIN(SupportSelfTest)
#include "SupportSelfTest.moc"
