// Sets a window's m_bIgnore flag for the life of a scope and restores it afterwards, so handlers
// that fire while the window fills its own controls can tell and do nothing. UI thread only.
#pragma once

namespace zem {

class IgnoreGuard {
public:
    explicit IgnoreGuard(int& flag) : m_flag(flag), m_previous(flag) { m_flag = 1; }
    ~IgnoreGuard() { m_flag = m_previous; }
    IgnoreGuard(const IgnoreGuard&) = delete;
    IgnoreGuard& operator=(const IgnoreGuard&) = delete;

private:
    int& m_flag;
    int m_previous;
};

}  // namespace zem
