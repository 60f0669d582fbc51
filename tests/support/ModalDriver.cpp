/*
 * Waits for a modal dialog by polling from a timer, because exec() blocks its caller while its
 * nested event loop still delivers timeouts. The accepting form wraps the caller's action in one
 * that accepts, then hands it to the polling form, whose closing reject() finds the dialog already
 * hidden. Schedule first, then open the dialog.
 */
#include "support/ModalDriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

namespace zem::test {

void whenModal(std::function<void(QDialog*)> act, const QString& objectName, int timeoutMs) {
    auto timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, act, objectName, timeoutMs] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && (objectName.isEmpty() || dialog->objectName() == objectName)) {
            // Stopped before act runs: act may spin an event loop itself, and another tick would
            // run it twice.
            timer->stop();
            // Deletion is deferred because this lambda is still running on the timer's own
            // connection.
            timer->deleteLater();
            if (act) act(dialog);
            if (dialog->isVisible()) dialog->reject();
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            if (auto* any = qobject_cast<QDialog*>(QApplication::activeModalWidget())) any->reject();
        }
    });
    timer->start();
}

void acceptWhenModal(std::function<void(QDialog*)> act, const QString& objectName) {
    whenModal(
        [act](QDialog* dialog) {
            if (act) act(dialog);
            if (dialog->isVisible()) dialog->accept();
        },
        objectName);
}

}  // namespace zem::test
