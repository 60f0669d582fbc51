// Drives a window of this system that production code runs modally with exec(): the test
// schedules what to do once the dialog is up, then calls the code that opens it.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

namespace zem::test {

// When the next modal dialog (optionally with the given object name) is shown, runs `act` on it
// from the event loop. If `act` leaves the dialog open, it is rejected so exec() returns.
// Gives up after timeoutMs, rejecting whatever modal widget is active.
void whenModal(std::function<void(QDialog*)> act, const QString& objectName = {},
               int timeoutMs = 5000);

// The same, accepting the dialog after `act` has run.
void acceptWhenModal(std::function<void(QDialog*)> act = {}, const QString& objectName = {});

}  // namespace zem::test
