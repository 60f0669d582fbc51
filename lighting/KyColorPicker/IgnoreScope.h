// Sets a window's m_bIgnore flag to 1 for the lifetime of the scope and restores the previous
// value afterwards, so change handlers stay quiet while a window fills its own controls.
#pragma once

namespace KyColorPicker {

class IgnoreScope {
public:
    explicit IgnoreScope(int& flag) : m_Flag(flag), m_Previous(flag) { m_Flag = 1; }
    ~IgnoreScope() { m_Flag = m_Previous; }
    IgnoreScope(const IgnoreScope&) = delete;
    IgnoreScope& operator=(const IgnoreScope&) = delete;

private:
    int& m_Flag;
    int m_Previous;
};

}  // namespace KyColorPicker
