// The about window: picture, acknowledgements and the render-core version.
#include "support/RecordingHost.h"

#include "shell/AboutForm.h"

#include <kycore/Version.h>
#include <kyobjects/CKyToolkit.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The labels are found by object name, so renaming one in the form makes the null checks fail
// before anything is dereferenced.
TEST(AboutForm, ShowsPictureAcknowledgementsAndVersion) {
    zem::test::RecordingHost host;
    AboutForm about(&host);
    auto* picture = about.findChild<QLabel*>("pictureBox1");
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->pixmap().isNull());
    auto* version = about.findChild<QLabel*>("versionLabel");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(),
              QStringLiteral("Version: ") + QString::fromLatin1(kycore::version()));
    auto* text = about.findChild<QLabel*>("acknowledgements");
    ASSERT_NE(text, nullptr);
    const QString plain = text->text();
    // Plain substring checks on the label text: each library and licence name has to appear
    // somewhere, in no particular order, and a failure prints the missing name.
    for (const char* name : {"Qt 6", "Embree", "oneTBB", "OpenImageIO", "OpenEXR", "pugixml",
                             "assimp", "LGPL", "Apache License 2.0", "BSD 3-Clause", "MIT License"})
        EXPECT_TRUE(plain.contains(QLatin1String(name))) << name;
}

TEST(AboutForm, FileVersionFollowsTheLibraryLinks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = dir.filePath("libkycore.so.18.2.7");
    QFile file(real);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file stays empty, so the version can come from its name alone.
    file.close();
    ASSERT_TRUE(QFile::link(real, dir.filePath("libkycore.so.18")));
    // Two links in a row, .so to .so.18 to .so.18.2.7, so following one link would give "18" and
    // not the full "18.2.7".
    ASSERT_TRUE(QFile::link(dir.filePath("libkycore.so.18"), dir.filePath("libkycore.so")));
    EXPECT_EQ(AboutForm::FileVersion(dir.filePath("libkycore.so")), "18.2.7");
    EXPECT_EQ(AboutForm::FileVersion(real), "18.2.7");
    // No such file was created, and its name has no digits after ".so", so the answer is empty.
    EXPECT_EQ(AboutForm::FileVersion(dir.filePath("unversioned.so")), "");
}

TEST(AboutForm, TheVersionComesFromTheRenderCoreTheToolkitFinds) {
    zem::test::RecordingHost host;
    CKyToolkit toolkit;
    // The host lends the toolkit out by pointer. The log check below proves that the version
    // lookup asked the host for it.
    host.toolkit = &toolkit;
    const QString version = AboutForm::RenderCoreVersion(&host);
    EXPECT_TRUE(host.log.called("GetToolkit"));
    // The library beside the windows library is the one this process loaded.
    EXPECT_EQ(version, QString::fromLatin1(kycore::version()));
    // Guards the shape as well as the value: exactly three groups of digits, with nothing before
    // or after.
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(version).hasMatch());
}
