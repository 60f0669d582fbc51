/*
 * Checks the collectors that hand names, one per Add call, to a Qt window known to them by a
 * 32-bit token. CNavViewCB calls AddView on the window and passes markers and empty names through,
 * while the others fill a child list found by its object name and drop the markers. A token that
 * is zero, released or left over from a destroyed window must lead to no call at all.
 */
#include "host/CNavViewCB.h"
#include "host/WindowTokens.h"

#include <QComboBox>
#include <QListWidget>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class ViewsWindow : public QWidget {
    Q_OBJECT
public:
    QStringList added;
    Q_INVOKABLE void AddView(const QString& name) { added << name; }
};

QStringList items(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

}  // namespace

TEST(NameCollector, BaseCollectorCallsTheWindowsAddView) {
    ViewsWindow window;
    zem::ScopedWindowToken token(&window);
    CNavViewCB cb(token.token());
    cb.Add(u"Front");
    cb.Add(u"__LAST__");
    cb.Add(u"");
    EXPECT_EQ(window.added, (QStringList{QStringLiteral("Front"), QStringLiteral("__LAST__"), QString()}));
}

TEST(NameCollector, EachCollectorFillsItsOwnList) {
    struct Case {
        const char* listName;
        void (*add)(std::uint32_t, const ZChar*);
    };
    // Captureless lambdas convert to plain function pointers, so different collector types fit one
    // table. Each call builds a new collector, so the window alone carries the names from one Add
    // to the next.
    const Case cases[] = {
        {"listBox1", [](std::uint32_t t, const ZChar* n) { CSelectViewCB(t).Add(n); }},
        {"listBox1", [](std::uint32_t t, const ZChar* n) { CSelectSlideCB(t).Add(n); }},
        {"SlideShowList", [](std::uint32_t t, const ZChar* n) { CGetSlidesCB(t).Add(n); }},
        {"SunStudyList", [](std::uint32_t t, const ZChar* n) { CGetSunStudiesCB(t).Add(n); }},
        {"BatchList", [](std::uint32_t t, const ZChar* n) { CGetBatchJobCB(t).Add(n); }},
        {"AnimationList", [](std::uint32_t t, const ZChar* n) { CGetAnimationCB(t).Add(n); }},
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* list = new QListWidget(&window);
        list->setObjectName(QString::fromLatin1(c.listName));
        // Stays empty only if the collector picks its list by object name instead of filling every
        // list in the window.
        auto* decoy = new QListWidget(&window);
        decoy->setObjectName(QStringLiteral("other"));
        zem::ScopedWindowToken token(&window);
        c.add(token.token(), u"__LAST__");
        c.add(token.token(), u"Dusk \u00e9t\u00e9");
        c.add(token.token(), u"_LAST_");
        c.add(token.token(), u"_LAST_ copy");
        // The working copies are never offered; a user's name that merely contains one is.
        EXPECT_EQ(items(list), (QStringList{QStringLiteral("Dusk \u00e9t\u00e9"), QStringLiteral("_LAST_ copy")}))
            << c.listName;
        EXPECT_EQ(decoy->count(), 0) << c.listName;
    }
}

TEST(NameCollector, DropDownListsAreFilledToo) {
    QWidget window;
    auto* combo = new QComboBox(&window);
    combo->setObjectName(QStringLiteral("SunStudyList"));
    zem::ScopedWindowToken token(&window);
    CGetSunStudiesCB(token.token()).Add(u"Winter");
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Winter"));
}

TEST(NameCollector, StaleTokensDoNothing) {
    std::uint32_t released = 0;
    std::uint32_t destroyed = 0;
    {
        ViewsWindow window;
        released = zem::WindowTokens::issue(&window);
        zem::WindowTokens::release(released);
        CNavViewCB(released).Add(u"A");
        EXPECT_TRUE(window.added.isEmpty());
        destroyed = zem::WindowTokens::issue(&window);
    }
    // This token was never released: the window's destruction alone must make it resolve to null.
    EXPECT_EQ(zem::WindowTokens::resolve(destroyed), nullptr);
    CNavViewCB(destroyed).Add(u"B");  // must not touch freed memory
    CGetSlidesCB(destroyed).Add(u"B");
    CNavViewCB(0).Add(u"C");
    // A released number is not handed out again at once, or an old collector would reach the newer
    // registration.
    EXPECT_NE(released, destroyed);
}

#include "NameCollectorTest.moc"
