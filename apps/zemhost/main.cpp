// zemhost: the host application that plays the CAD program's part.
#include "CommandLine.h"
#include "HostWindow.h"

#include "host/Exports.h"

#include <QApplication>
#include <QTimer>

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
    HostWindow window;
    window.show();
    if (!cmd.input.isEmpty() && !window.openPath(cmd.input)) return CommandLine::kExitInput;
    return app.exec();
}
