#include "WindowWrapper.h"

#include <QWidget>

namespace zem {

QWidget* WindowWrapper::widget() const {
    // The handles of this system carry widgets; anything else is not ours to touch.
    auto* object = static_cast<QObject*>(m_handle);
    return m_handle ? qobject_cast<QWidget*>(object) : nullptr;
}

}  // namespace zem
