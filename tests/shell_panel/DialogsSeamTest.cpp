// The dialogs seam as every window meets it: each filter's patterns shown once, and a saved
// file's name carrying the chosen filter's extension.
#include "shell/Dialogs.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

// Checks how filter strings are tidied before a dialog gets them and how a saved name receives its
// extension. Each row makes its own ScriptedDialogs, which records the requests in order and
// answers them from its queued paths, so no row sees another's requests.
TEST(DialogsSeam, FiltersShowTheirPatternsOnce) {
    // Two pattern groups are merged when they name the same patterns apart from case, and each
    // spelling is kept once. "Models (*.obj) (*.obj *.ply)" stays as it is, because its groups
    // differ. Semicolons between patterns become spaces.
    struct Case {
        const char* given;
        const char* shown;
    } cases[] = {
        {"JPEG (*.jpg) (*.jpg);;PNG (*.png)", "JPEG (*.jpg);;PNG (*.png)"},
        {"Material Files(*.KyMaterial) (*.KyMaterial)", "Material Files (*.KyMaterial)"},
        {"Schemes(*.ZemLighting) (*.zemlighting *.ZEMLIGHTING)", "Schemes (*.ZemLighting *.zemlighting *.ZEMLIGHTING)"},
        {"Models (*.obj) (*.obj *.ply)", "Models (*.obj) (*.obj *.ply)"},
        {"Images (*.png;*.jpg)", "Images (*.png *.jpg)"},
        {"Scheme (*.ZemLighting)", "Scheme (*.ZemLighting)"},
        {"TIFF with Alpha Channel (*.tif) (*.tif)", "TIFF with Alpha Channel (*.tif)"},
    };
    for (const Case& c : cases) {
        zem::test::ScriptedDialogs script;
        zem::dialogs().openFile(nullptr, {}, {}, QString::fromLatin1(c.given));
        zem::dialogs().saveFile(nullptr, {}, {}, QString::fromLatin1(c.given));
        ASSERT_EQ(script.asked.size(), 2u);
        EXPECT_EQ(script.asked[0].filterText.toStdString(), c.shown) << c.given;
        EXPECT_EQ(script.asked[1].filterText.toStdString(), c.shown) << c.given;
    }
    // Labels and patterns alternate between the bars. A label that already shows its pattern is
    // not given it twice, while the bare "Images" gets "(*.png *.bmp)".
    EXPECT_EQ(zem::Dialogs::fromPairs(QStringLiteral("JPEG (*.jpg)|*.jpg|Images|*.png;*.bmp")).toStdString(),
              "JPEG (*.jpg);;Images (*.png *.bmp)");
}

TEST(DialogsSeam, SavedNamesGetTheChosenFiltersExtension) {
    const QString filter = QStringLiteral("JPEG (*.jpg *.jpeg);;PNG (*.png);;Everything (*)");
    // The chosen filter's first extension is added unless the name already ends in one of that
    // filter's extensions, ignoring case. Under JPEG, photo.jpeg stays, but night.v2 becomes
    // night.v2.jpg. The "*" filter, an unknown filter and an empty name add nothing.
    struct Case {
        const char* typed;
        int number;  // the filter chosen; 0 unknown
        const char* saved;
    } cases[] = {
        {"/d/dining", 2, "/d/dining.png"},
        {"/d/dining.PNG", 2, "/d/dining.PNG"},
        {"/d/photo.jpeg", 1, "/d/photo.jpeg"},
        {"/d/night.v2", 1, "/d/night.v2.jpg"},
        {"/d/notes", 3, "/d/notes"},
        {"/d/unknown", 0, "/d/unknown"},
        {"", 2, ""},
    };
    for (const Case& c : cases) {
        zem::test::ScriptedDialogs script;
        script.paths = {QString::fromLatin1(c.typed)};
        script.filterNumbers = {c.number};
        int number = 0;
        EXPECT_EQ(zem::dialogs().saveFileAs(nullptr, {}, {}, filter, &number).toStdString(), c.saved) << c.typed;
        EXPECT_EQ(number, c.number);
    }
    // A dialog of one filter needs no choice: a lighting scheme "night" is saved as one, with
    // the extension the label names.
    zem::test::ScriptedDialogs script;
    script.paths = {QStringLiteral("/d/night")};
    EXPECT_EQ(zem::dialogs().saveFile(nullptr, {}, {}, QStringLiteral("Scheme(*.ZemLighting) (*.zemlighting *.ZEMLIGHTING)")),
              QStringLiteral("/d/night.ZemLighting"));
}
