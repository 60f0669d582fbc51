/*
 * Keeps named window factories in one shared list that registerWindow fills and registeredWindows
 * copies out. Sorting happens on the copy, so the list itself stays in registration order.
 */
#include "WindowRegistry.h"

#include <algorithm>

namespace zem {

namespace {
// A function-local list: registrations run during static initialisation in any order.
std::vector<RegisteredWindow>& registry() {
    static std::vector<RegisteredWindow> windows;
    return windows;
}
}  // namespace

void registerWindow(const QString& name, std::function<QWidget*()> create) {
    auto& windows = registry();
    auto same = std::find_if(windows.begin(), windows.end(),
                             [&](const RegisteredWindow& w) { return w.name == name; });
    // A repeated name replaces the earlier factory in place, so names stay unique in the list.
    if (same != windows.end()) same->create = std::move(create);
    else windows.push_back({name, std::move(create)});
}

std::vector<RegisteredWindow> registeredWindows() {
    std::vector<RegisteredWindow> windows = registry();
    std::sort(windows.begin(), windows.end(),
              [](const RegisteredWindow& a, const RegisteredWindow& b) { return a.name < b.name; });
    return windows;
}

}  // namespace zem
