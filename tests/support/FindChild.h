// Finds a window's control by its object name, as a user's script would name it. A missing
// control fails the test with its name (by exception, which the test framework reports).
#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace zem::test {

template <class T>
T* child(const QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(QLatin1String(name));
    if (!found) throw std::runtime_error(std::string("no control named ") + name);
    return found;
}

}  // namespace zem::test
