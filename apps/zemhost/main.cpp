// zemhost: the host application that plays the CAD program's part.
#include "CommandLine.h"
#include "HostWindow.h"

#include "host/Exports.h"
#include "shell/LanguageTemplate.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

#include <cstdio>

int main(int argc, char** argv) {
    const CommandLine cmd = CommandLine::parse(argc, argv);
    if (cmd.action == CommandLine::Action::Error) {
        std::fprintf(stderr, "zemhost: %s\nTry 'zemhost --help'.\n", qPrintable(cmd.error));
        return CommandLine::kExitUsage;
    }
    if (cmd.action == CommandLine::Action::Help) {
        std::fputs(qPrintable(CommandLine::helpText()), stdout);
        return CommandLine::kExitOk;
    }
    if (cmd.action == CommandLine::Action::Render) return CommandLine::runRender(cmd);

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Caldmoor"));
    QApplication::setApplicationName(QStringLiteral("Solvane Zem"));
    InitKyWinForms();
    // --language-template FILE: write the English template of every window and message, then end.
    const QStringList arguments = QApplication::arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--language-template")); at >= 0) {
        QString error;
        if (at + 1 < arguments.size() && zem::writeLanguageTemplate(arguments[at + 1], &error)) return 0;
        std::fprintf(stderr, "zemhost: cannot write the language template: %s\n",
                     qPrintable(at + 1 < arguments.size() ? error : QStringLiteral("no file given")));
        return 1;
    }
    HostWindow window;
    window.show();
    if (!cmd.input.isEmpty() && !window.openPath(cmd.input)) return CommandLine::kExitInput;
    return app.exec();
}
