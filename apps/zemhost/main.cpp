// zemhost: the host application that plays the CAD program's part.
#include "CommandLine.h"
#include "FarmNode.h"
#include "HostLog.h"
#include "HostWindow.h"
#include "ModelImporter.h"

#include "host/Exports.h"
#include "kycore/OutputFile.h"
#include "kyobjects/SettingsStore.h"
#include "shell/LanguageTemplate.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <cstring>

// zemhost --language-template FILE: writes the English template of every window and message for
// translators, then ends. Returns -1 when not asked for.
static int writeLanguageTemplate(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--language-template") != 0) return -1;
    if (argc != 3) {
        std::fputs("zemhost: --language-template needs exactly one FILE\n", stderr);
        return CommandLine::kExitUsage;
    }
    QApplication app(argc, argv);
    InitKyWinForms();
    QString error;
    if (zem::writeLanguageTemplate(QString::fromLocal8Bit(argv[2]), &error)) return CommandLine::kExitOk;
    std::fprintf(stderr, "zemhost: cannot write the language template: %s\n", qPrintable(error));
    return 1;
}

int main(int argc, char** argv) {
    // The model reader's child process (see ModelImporter): no window, no settings.
    if (const int result = ModelImporter::runWorker(argc, argv); result >= 0) return result;
    HostLog::install();
    if (const int result = writeLanguageTemplate(argc, argv); result >= 0) return result;
    const CommandLine cmd = CommandLine::parse(argc, argv);
    if (cmd.action == CommandLine::Action::Error) {
        std::fprintf(stderr, "zemhost: %s\nTry 'zemhost --help'.\n", qPrintable(cmd.error));
        return CommandLine::kExitUsage;
    }
    if (cmd.action == CommandLine::Action::Help) {
        std::fputs(qPrintable(CommandLine::helpText()), stdout);
        return CommandLine::kExitOk;
    }
    if (cmd.action == CommandLine::Action::Version) {
        std::fputs(qPrintable(CommandLine::versionText()), stdout);
        return CommandLine::kExitOk;
    }
    if (cmd.action == CommandLine::Action::Render) {
        // No window: a core application only, for the image writers' plugins.
        QCoreApplication app(argc, argv);
        return CommandLine::runRender(cmd);
    }
    if (cmd.action == CommandLine::Action::FarmNode) {
        QCoreApplication app(argc, argv);
        return FarmNode::run(cmd);
    }
    if (cmd.action == CommandLine::Action::FarmTask || cmd.action == CommandLine::Action::FarmStatus
        || cmd.action == CommandLine::Action::FarmSubmit) {
        QCoreApplication app(argc, argv);
        return cmd.action == CommandLine::Action::FarmTask     ? FarmNode::runTask(cmd)
               : cmd.action == CommandLine::Action::FarmStatus ? FarmNode::status(cmd)
                                                               : FarmNode::submit(cmd);
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Caldmoor"));
    QApplication::setApplicationName(QStringLiteral("Solvane Zem"));
    QApplication::setApplicationVersion(QStringLiteral(ZEM_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zemhost/zemhost.svg")));
    // The desktop entry the window belongs to (its name and icon in a task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("zemhost"));
    // The name the library's texts give their host ("Render Zem Host Viewport").
    QApplication::setApplicationDisplayName(QStringLiteral("Zem Host"));
    InitKyWinForms();
    // Temporary files of writes a killed session left behind.
    const QString pictureCache =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/zem/pictures");
    for (const std::filesystem::path& folder : {SettingsStore().filePath().parent_path(),
                                                std::filesystem::path(QFile::encodeName(HostWindow::recoveryFolder()).toStdString()),
                                                std::filesystem::path(QFile::encodeName(pictureCache).toStdString())})
        kycore::sweepStaleTemps(folder);
    HostWindow window;
    window.show();
    if (!cmd.input.isEmpty() && !window.openPath(cmd.input)) return CommandLine::kExitInput;
    return app.exec();
}
