// The name dialog and the view selection dialog of the navigation tools.
#include "ProductionFixture.h"

#include "navigation/views/SelectViewForm.h"
#include "navigation/views/ViewName.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// The old name goes into m_pName before show(), and the edit field must offer it. Typing alone
// leaves m_pName as it was: "Night walk" arrives there on OK or Enter, while Cancel keeps "Day".
TEST(ViewName, ShowsTheNameAndGivesBackWhatWasTypedOnlyOnOK) {
    struct Case {
        const char* what;
        bool enter;   // Enter instead of a click
        bool accept;  // OK, else Cancel
        QString expected;
    };
    const Case cases[] = {
        {"OK", false, true, QStringLiteral("Night walk")},
        {"Enter presses OK", true, true, QStringLiteral("Night walk")},
        {"Cancel", false, false, QStringLiteral("Day")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewName dialog;
        dialog.m_pName = QStringLiteral("Day");
        dialog.show();
        EXPECT_EQ(dialog.editName->text(), QStringLiteral("Day"));
        dialog.editName->setText(QStringLiteral("Night walk"));
        // The key goes to the edit field, not to a button, so this case passes only if the dialog
        // itself turns Enter into OK.
        if (c.enter)
            QTest::keyClick(dialog.editName, Qt::Key_Return);
        else
            (c.accept ? dialog.OK : dialog.Cancel)->click();
        EXPECT_EQ(dialog.result(), c.accept ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dialog.m_pName, c.expected);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(SelectViewForm, ListsTheStoredViewsSortedAndGivesTheSelectionInListOrder) {
    zem::test::ProductionScene scene;
    scene.nav.views = {u"Hall", u"Court", u"Atrium", u"Balcony"};
    SelectViewForm dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select View"));
    dialog.FillFrom(&scene.nav);
    dialog.FillFrom(&scene.nav);  // a second fill replaces the first
    ASSERT_EQ(dialog.listBox1->count(), 4);
    EXPECT_EQ(dialog.listBox1->item(0)->text(), QStringLiteral("Atrium"));
    EXPECT_EQ(dialog.listBox1->item(3)->text(), QStringLiteral("Hall"));
    // Sorted, the rows are Atrium, Balcony, Court, Hall. Hall is selected before Balcony, yet
    // Balcony must come first in the result, so the order of selecting plays no part.
    dialog.listBox1->item(3)->setSelected(true);
    dialog.listBox1->item(1)->setSelected(true);
    EXPECT_EQ(dialog.SelectedNames(), (QStringList{QStringLiteral("Balcony"), QStringLiteral("Hall")}));

    dialog.SetMultiSelect(false);
    dialog.listBox1->clearSelection();
    dialog.listBox1->setCurrentRow(0);
    // With several selections allowed, a Ctrl-click would add row 2 to what is already selected.
    // After SetMultiSelect(false) the same click must still leave a single name.
    QTest::mouseClick(dialog.listBox1->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      dialog.listBox1->visualItemRect(dialog.listBox1->item(2)).center());
    EXPECT_EQ(dialog.SelectedNames().size(), 1);

    dialog.show();
    dialog.OK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
