// 32-bit tokens that stand for live windows, for callback objects whose layout the host shares.
// UI thread only. A token is issued for a window and resolved back to it; a token whose window
// has gone, or that was released, resolves to null. Tokens are never reused within a process.
#pragma once

#include <cstdint>

class QWidget;

namespace zem {

class WindowTokens {
public:
    static std::uint32_t issue(QWidget* window);
    static QWidget* resolve(std::uint32_t token);
    static void release(std::uint32_t token);
};

// Issues a token on construction and releases it on destruction (steps 2 and 5 of name collection).
class ScopedWindowToken {
public:
    explicit ScopedWindowToken(QWidget* window) : m_token(WindowTokens::issue(window)) {}
    ~ScopedWindowToken() { WindowTokens::release(m_token); }
    ScopedWindowToken(const ScopedWindowToken&) = delete;
    ScopedWindowToken& operator=(const ScopedWindowToken&) = delete;
    std::uint32_t token() const { return m_token; }

private:
    std::uint32_t m_token;
};

}  // namespace zem
