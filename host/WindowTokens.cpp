#include "WindowTokens.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace zem {
namespace {

struct TokenTable {
    QHash<std::uint32_t, QPointer<QWidget>> live;
    std::uint32_t next = 1;
};

TokenTable& tokens() {
    static TokenTable table;
    return table;
}

}  // namespace

std::uint32_t WindowTokens::issue(QWidget* window) {
    if (!window) return 0;
    TokenTable& t = tokens();
    // 0 means "no window"; skip it and any token still in use after a wrap-around.
    std::uint32_t token = t.next++;
    while (token == 0 || t.live.contains(token)) token = t.next++;
    t.live.insert(token, QPointer<QWidget>(window));
    return token;
}

QWidget* WindowTokens::resolve(std::uint32_t token) {
    auto it = tokens().live.constFind(token);
    return it == tokens().live.constEnd() ? nullptr : it->data();
}

void WindowTokens::release(std::uint32_t token) { tokens().live.remove(token); }

}  // namespace zem
