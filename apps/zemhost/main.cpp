// zemhost: the host application that plays the CAD program's part.
#include "HostWindow.h"

#include "host/Exports.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Caldmoor"));
    QApplication::setApplicationName(QStringLiteral("Solvane Zem"));
    InitKyWinForms();
    HostWindow window;
    window.show();
    return app.exec();
}
