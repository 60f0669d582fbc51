/*
 * Lets the user choose the picture behind the preview and adjust how it is placed. The picture
 * goes through two handlers that ask for a file and hand its path to the camera record, while
 * aspect, scale and offset go through bindings that write straight into m_BgFlags, m_BgScale and
 * m_BgOffset. A user's change ends with a redraw and the stored view deselected. Reset runs the
 * other way, from the record to the controls, with the shared m_bIgnore raised so that the tick
 * box handler does not take the refill for a user's click.
 */
#include "WalkAboutBackgroundPage.h"

#include "BackgroundPreview.h"
#include "NavForm.h"
#include "WalkAboutControls.h"

#include "host/CCPServices.h"
#include "host/CNavInfo.h"
#include "shell/Dialogs.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/StringCatalog.h"

#include <kyobjects/CKyToolkit.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zem::walkabout;

// The record, host and flag members are references to the window's own fields, so a pointer the
// window sets later is seen here without being passed on. The starting scale of 1.0 is put in the
// boxes before bindControls runs, so it is not written to a camera record.
WalkAboutBackgroundPage::WalkAboutBackgroundPage(NavForm& form)
    : m_form(form), m_pInfo(form.m_pInfo), m_pHost(form.m_pHost), m_Initialized(form.m_Initialized),
      m_bIgnore(form.m_bIgnore) {
    setObjectName(QStringLiteral("tabPage2"));
    QWidget* page = this;
    auto* row = new QHBoxLayout(page);
    auto* left = new QVBoxLayout();
    checkImage = new QCheckBox(tr("Background Image"), page);
    checkImage->setObjectName(QStringLiteral("checkImage"));
    left->addWidget(checkImage);
    imageButton = new QPushButton(page);
    imageButton->setObjectName(QStringLiteral("imageButton"));
    imageButton->setFixedSize(160, 100);
    imageButton->setIconSize(QSize(152, 92));
    left->addWidget(imageButton);
    left->addStretch(1);
    row->addLayout(left);

    auto* grid = new QGridLayout();
    FixAspect = new QCheckBox(tr("Maintain Aspect Ratio"), page);
    FixAspect->setObjectName(QStringLiteral("FixAspect"));
    grid->addWidget(FixAspect, 0, 0, 1, 4);
    grid->addWidget(label(page, "xScaleLabel", tr("XScale:")), 1, 0);
    XScale = numberBox(page, "XScale", 0.01, 1000000, 0.01, 3);
    XScale->setValue(1.0);
    grid->addWidget(XScale, 1, 1);
    grid->addWidget(label(page, "yScaleLabel", tr("YScale:")), 1, 2);
    YScale = numberBox(page, "YScale", 0.01, 1000000, 0.01, 3);
    YScale->setValue(1.0);
    grid->addWidget(YScale, 1, 3);
    grid->addWidget(label(page, "xOffsetLabel", tr("XOffset:")), 2, 0);
    XOffset = numberBox(page, "XOffset", -1000, 1000, 0.01, 3);
    grid->addWidget(XOffset, 2, 1);
    grid->addWidget(label(page, "yOffsetLabel", tr("YOffset:")), 2, 2);
    YOffset = numberBox(page, "YOffset", -1000, 1000, 0.01, 3);
    grid->addWidget(YOffset, 2, 3);
    grid->setRowStretch(3, 1);
    row->addLayout(grid, 1);

    connect(checkImage, &QCheckBox::toggled, this, &WalkAboutBackgroundPage::checkImage_CheckedChanged);
    connect(imageButton, &QPushButton::clicked, this, &WalkAboutBackgroundPage::imageButton_Click);
    bindControls();
}

void WalkAboutBackgroundPage::bindControls() {
    auto attached = [this] { return m_Initialized != 0; };
    // Shared last step of the placement bindings. The background is positioned from the new values
    // first, so that the redraw already shows them.
    auto placed = [this] {
        m_form.PositionBackground();
        m_form.Draw();
        m_form.clearViewSelection();
    };
    m_bindings
        .check(FixAspect, [](const CNavInfo& r) { return (r.m_BgFlags & CNavInfo::kBgKeepAspect) != 0; },
               [](CNavInfo& r, bool keep) {
                   // Sets or clears just the aspect bit; kBgShown lives in the same word and must
                   // survive.
                   if (keep)
                       r.m_BgFlags |= CNavInfo::kBgKeepAspect;
                   else
                       r.m_BgFlags &= ~CNavInfo::kBgKeepAspect;
               })
        .when(attached)
        .then([this, placed] {
            // With the aspect ratio kept, XScale is locked and YScale stays editable. Reset
            // applies the same rule, so change both together.
            XScale->setEnabled(checkImage->isChecked() && !FixAspect->isChecked());
            placed();
        });
    // Scale and offset are pairs: a change of either box writes both. Offsets show reversed.
    m_bindings
        .number(XScale, [](const CNavInfo& r) { return r.m_BgScale[0]; },
                [this](CNavInfo& r, float x) {
                    // The partner value comes from the other box, not from the record, so both
                    // boxes must be filled before a user's edit can arrive.
                    r.m_BgScale[0] = x;
                    r.m_BgScale[1] = float(YScale->valueDouble());
                })
        .when(attached)
        .then(placed);
    m_bindings
        .number(YScale, [](const CNavInfo& r) { return r.m_BgScale[1]; },
                [this](CNavInfo& r, float y) {
                    r.m_BgScale[0] = float(XScale->valueDouble());
                    r.m_BgScale[1] = y;
                })
        .when(attached)
        .then(placed);
    m_bindings
        .number(XOffset, [](const CNavInfo& r) { return -r.m_BgOffset[0]; },
                [this](CNavInfo& r, float x) {
                    // Typing 0.25 stores -0.25, and the getter negates it again to show 0.25. The
                    // sign has to be flipped in the getters and in both setters alike, or editing
                    // one box would mirror the other axis.
                    r.m_BgOffset[0] = -x;
                    r.m_BgOffset[1] = -float(YOffset->valueDouble());
                })
        .when(attached)
        .then(placed);
    m_bindings
        .number(YOffset, [](const CNavInfo& r) { return -r.m_BgOffset[1]; },
                [this](CNavInfo& r, float y) {
                    r.m_BgOffset[0] = -float(XOffset->valueDouble());
                    r.m_BgOffset[1] = -y;
                })
        .when(attached)
        .then(placed);
}

// Refills the page from the record; without one it leaves the controls as they are.
void WalkAboutBackgroundPage::Reset() {
    if (!m_pInfo) return;
    // setChecked below emits toggled. Without the raised flag the handler would act on it, and
    // could open the file dialog or clear the background in the middle of a refill.
    zem::IgnoreGuard guard(m_bIgnore);
    const bool on = (m_pInfo->m_BgFlags & CNavInfo::kBgShown) != 0;
    const bool keep = (m_pInfo->m_BgFlags & CNavInfo::kBgKeepAspect) != 0;
    checkImage->setChecked(on);
    m_bindings.fill();
    for (QWidget* w : std::initializer_list<QWidget*>{imageButton, XOffset, YOffset, YScale, FixAspect}) w->setEnabled(on);
    XScale->setEnabled(on && !keep);

    // The old picture is dropped before the early returns below, so a missing toolkit, an unset
    // name or a file that is not found leaves the button empty. checkImage_CheckedChanged relies
    // on this: it takes an empty icon as the sign to ask for a file.
    imageButton->setIcon(QIcon());
    imageButton->setToolTip(QString());
    CKyToolkit* toolkit = m_pHost ? m_pHost->GetToolkit() : nullptr;
    if (!toolkit || m_pInfo->m_BgImage[0] == 0) return;
    ZChar found[zem::kPathChars] = {};
    if (!toolkit->FindFile(m_pInfo->m_BgImage, found)) return;
    showBackgroundPicture(fromZ(found));
}

// A picture that cannot be turned into a preview leaves the icon empty, but the tooltip still
// shows its path.
void WalkAboutBackgroundPage::showBackgroundPicture(const QString& path) {
    const QImage picture = BackgroundPreview::make(path, m_pInfo->m_bBgHdr != 0);
    imageButton->setIcon(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
    imageButton->setToolTip(path);
}

QString WalkAboutBackgroundPage::askBackgroundFile() {
    // A file dialog can change the process's working directory, so it is saved here and put back
    // afterwards; relative paths would otherwise resolve differently after a choice.
    const QString saved = QDir::currentPath();
    const QString path = zem::dialogs().openFile(
        &m_form, tr("Background Image"), backgroundPath,
        zem::Dialogs::fromPairs(zem::localString(u"Image Files|*.jpg;*.png;*.tif;*.bmp;*.hdr", 248)));
    QDir::setCurrent(saved);
    // Cancelling returns an empty path and keeps the folder remembered from the last choice.
    if (!path.isEmpty()) backgroundPath = QFileInfo(path).absolutePath();
    return path;
}

void WalkAboutBackgroundPage::checkImage_CheckedChanged() {
    if (m_bIgnore || !m_Initialized) return;
    if (!checkImage->isChecked()) {
        // Unticking forgets the picture name and clears the shown bit, but leaves the scale,
        // offset and aspect bit in the record. Reset then empties the button, so the next tick
        // asks for a file again.
        m_pInfo->SetBackground(u"");
        m_pInfo->m_BgImage[0] = 0;
        m_pInfo->m_BgFlags &= ~CNavInfo::kBgShown;
        Reset();
        m_form.Draw();
        m_form.clearViewSelection();
        return;
    }
    // If the dialog is cancelled and no name was stored, the shown bit stays clear and the Reset
    // below unticks the box again.
    if (imageButton->icon().isNull()) {
        const QString path = askBackgroundFile();
        if (!path.isEmpty()) {
            m_pInfo->m_BgFlags |= CNavInfo::kBgShown;
            copyText(path, m_pInfo->m_BgImage, zem::kPathChars);
        }
    }
    if (m_pInfo->m_BgImage[0] != 0) {
        m_pInfo->SetBackground(m_pInfo->m_BgImage);
        m_form.PositionBackground();
    }
    Reset();
    m_form.Draw();
    m_form.clearViewSelection();
}

// Replaces the picture directly. Reset enables this button just while a background is shown, so
// the other controls are already enabled and need no refill. A cancelled dialog changes nothing.
void WalkAboutBackgroundPage::imageButton_Click() {
    if (!m_Initialized) return;
    const QString path = askBackgroundFile();
    if (path.isEmpty()) return;
    m_pInfo->m_BgFlags |= CNavInfo::kBgShown;
    m_pInfo->SetBackground(z(path));
    m_form.PositionBackground();
    showBackgroundPicture(path);
    copyText(path, m_pInfo->m_BgImage, zem::kPathChars);
    m_form.Draw();
    m_form.clearViewSelection();
}
