/*
 * Lays out the dialog in its constructor, from top to bottom: picture, acknowledgements, version
 * line and OK button. The translation waits for the first show. The version line comes from
 * RenderCoreVersion, which asks the host's toolkit for a path, lets FileVersion read the number
 * out of the file name and falls back on the library's own answer.
 */
#include "AboutForm.h"

#include "ControlKinds.h"
#include "WinFormsLocalizer.h"
#include "WindowRegistry.h"
#include "ZemStringTable.h"

#include "host/CCPServices.h"

#include <kycore/Version.h>
#include <kyobjects/CKyToolkit.h>

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

QString str(const char16_t* english, int id) {
    return QString::fromUtf16(ZemStringTable::LocalizeString(english, id));
}

// Rich text read as UTF-8: a name added here needs its & and < written as entities.
const char* kAcknowledgements = R"(<p><b>Solvane Zem</b> is a photorealistic rendering add-on. It
is built on these open-source libraries, with thanks to their authors:</p>
<table cellspacing="2" cellpadding="1">
<tr><td><b>Qt 6</b></td><td>The Qt Company</td><td>GNU LGPL version 3</td></tr>
<tr><td><b>Embree 3</b></td><td>Intel Corporation</td><td>Apache License 2.0</td></tr>
<tr><td><b>oneTBB</b></td><td>Intel Corporation</td><td>Apache License 2.0</td></tr>
<tr><td><b>OpenImageIO</b></td><td>OpenImageIO contributors</td><td>BSD 3-Clause</td></tr>
<tr><td><b>OpenEXR and Imath</b></td><td>OpenEXR contributors</td><td>BSD 3-Clause</td></tr>
<tr><td><b>pugixml</b></td><td>Arseny Kapoulkine</td><td>MIT License</td></tr>
<tr><td><b>assimp</b></td><td>assimp team</td><td>BSD 3-Clause</td></tr>
</table>
<p>The full licence texts are installed with each library.</p>)";

// A window created through the registration has neither host nor parent, so its version line comes
// from kycore::version().
const zem::WindowRegistration registration("AboutForm", [] { return new AboutForm(nullptr); });

}  // namespace

AboutForm::AboutForm(CCPServices* pHost, QWidget* parent) : QDialog(parent), m_pHost(pHost) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(tr("About Solvane Zem"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                   ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("pictureBox1"));
    picture->setPixmap(QPixmap(QStringLiteral(":/zem/about/picture.png")));
    picture->setAlignment(Qt::AlignCenter);

    auto* acknowledgements = new QLabel(this);
    acknowledgements->setObjectName(QStringLiteral("acknowledgements"));
    acknowledgements->setTextFormat(Qt::RichText);
    acknowledgements->setText(QString::fromUtf8(kAcknowledgements));
    acknowledgements->setWordWrap(true);
    acknowledgements->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The text wraps at the picture's width, so the pixmap has to be set before this line.
    acknowledgements->setFixedWidth(picture->pixmap().width());
    acknowledgements->setContentsMargins(4, 4, 4, 4);

    auto* version = new QLabel(str(u"Version: ", 58) + RenderCoreVersion(pHost), this);
    version->setObjectName(QStringLiteral("versionLabel"));
    // The text holds a number found at run time; the mark keeps the localizer from replacing it.
    zem::keepText(version);
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(acknowledgements, 1);
    layout->addWidget(version);
    layout->addWidget(buttons);
    // The window follows the layout's size hint and cannot be resized by hand, so text that grows
    // in translation enlarges it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void AboutForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown more than once; the flag limits the translation to the first time.
    if (m_bLoaded) return;
    m_bLoaded = true;
    WinFormsLocalizer::LocalizeForm(this);
}

QString AboutForm::FileVersion(const QString& path) {
    const QFileInfo info(path);
    // A link is followed to its final target, whose name carries the three numbers. A dangling
    // link gives an empty path, which matches nothing and so yields an empty version.
    const QString target = info.isSymLink() ? info.canonicalFilePath() : info.absoluteFilePath();
    static const QRegularExpression versioned(QStringLiteral("\\.so\\.(\\d+)\\.(\\d+)\\.(\\d+)$"));
    const QRegularExpressionMatch match = versioned.match(QFileInfo(target).fileName());
    if (!match.hasMatch()) return {};
    return QStringLiteral("%1.%2.%3").arg(match.captured(1), match.captured(2), match.captured(3));
}

QString AboutForm::RenderCoreVersion(CCPServices* pHost) {
    CKyToolkit* toolkit = pHost ? pHost->GetToolkit() : nullptr;
    if (toolkit) {
        char16_t path[zem::kPathChars] = {};
        // The name asked for is the Windows one, but FileVersion reads only names ending in .so
        // and three numbers. A found path of another form gives an empty version and falls through
        // to the last line.
        if (toolkit->FindFile(u"kycore.dll", path)) {
            const QString version = FileVersion(QString::fromUtf16(path));
            if (!version.isEmpty()) return version;
        }
    }
    return QString::fromLatin1(kycore::version());
}
