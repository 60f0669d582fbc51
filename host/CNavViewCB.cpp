#include "CNavViewCB.h"

#include "WindowTokens.h"

#include <QComboBox>
#include <QListWidget>
#include <QMetaObject>
#include <QWidget>

namespace {

// Copies the text up to its terminator; null gives an empty string.
QString toQString(const ZChar* text) {
    return text ? QString::fromUtf16(text) : QString();
}

// The working copies the windows store between showings ("__LAST__" views and batch jobs,
// "_LAST_" slide shows, sun studies and animations) are the host's bookkeeping, not choices for
// the dialogs' lists. The WalkAbout window's own list shows its working view like any other.
bool isWorkingName(const ZChar* pName) {
    const QString name = toQString(pName);
    return name == QLatin1String("__LAST__") || name == QLatin1String("_LAST_");
}

// Appends the name to the list box or drop-down of that object name inside the window.
void appendTo(std::uint32_t token, const char* listName, const ZChar* pName) {
    if (isWorkingName(pName)) return;
    QWidget* window = zem::WindowTokens::resolve(token);
    if (!window) return;
    const QString name = toQString(pName);
    const QString objectName = QString::fromLatin1(listName);
    if (auto* list = window->findChild<QListWidget*>(objectName)) {
        list->addItem(name);
    } else if (auto* combo = window->findChild<QComboBox*>(objectName)) {
        combo->addItem(name);
    }
}

}  // namespace

void CNavViewCB::Add(const ZChar* pName) {
    QWidget* window = zem::WindowTokens::resolve(m_hForm);
    if (!window) return;
    // Called by name, so the window's class need not be known here. The direct connection runs
    // AddView before Add returns.
    QMetaObject::invokeMethod(window, "AddView", Qt::DirectConnection, Q_ARG(QString, toQString(pName)));
}

void CSelectViewCB::Add(const ZChar* pName) { appendTo(m_hForm, "listBox1", pName); }
void CSelectSlideCB::Add(const ZChar* pName) { appendTo(m_hForm, "listBox1", pName); }
void CGetSlidesCB::Add(const ZChar* pName) { appendTo(m_hForm, "SlideShowList", pName); }
void CGetSunStudiesCB::Add(const ZChar* pName) { appendTo(m_hForm, "SunStudyList", pName); }
void CGetBatchJobCB::Add(const ZChar* pName) { appendTo(m_hForm, "BatchList", pName); }
void CGetAnimationCB::Add(const ZChar* pName) { appendTo(m_hForm, "AnimationList", pName); }
