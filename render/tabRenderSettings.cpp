/*
 * Builds the render settings page and moves values between its controls and the host's current
 * document. Plain flags and numbers go through m_bindings, while the automatic save and the
 * indirect clamp have handlers, since each of them spans several controls. Reset needs m_pHost set
 * and fills the controls under m_bIgnore, so the signals this causes do not write back. A user's
 * change goes the other way: binding or handler, document, then, except for the denoise flag, a
 * refresh through the host.
 */
#include "tabRenderSettings.h"

#include "RenderTabForm.h"

#include "host/CCPServices.h"
#include "shell/Dialogs.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/StringCatalog.h"

#include <kyobjects/CKyDoc.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The filter a file belongs to when the dialog did not say: the first whose pattern matches its
// extension, else the first.
int filterOfExtension(const QStringList& filters, const QString& path) {
    // The closing bracket ties the match to a whole extension. For "a.PNG" the pattern is
    // "*.PNG)", which the save list first meets in "PNG (*.png)" at index 3, so the result is 4
    // and not 5, the alpha variant.
    const QString pattern = QStringLiteral("*.") + QFileInfo(path).suffix() + u')';
    for (int i = 0; i < filters.size(); ++i)
        if (filters[i].endsWith(pattern, Qt::CaseInsensitive)) return i + 1;
    return 1;
}

// Borrows the characters of text: the view may be used only while that string lives and stays
// unchanged.
std::u16string_view utf16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

}  // namespace

// Initial values are set before the signals are connected, so building the page runs none of the
// handlers below. m_pHost is still null here; the document's values arrive with Reset.
tabRenderSettings::tabRenderSettings(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tabRenderSettings"));

    checkUseMaterials = new QCheckBox(tr("Use Materials"), this);
    checkUseMaterials->setObjectName(QStringLiteral("checkUseMaterials"));
    checkUseObjectColors = new QCheckBox(tr("Use Object Colors"), this);
    checkUseObjectColors->setObjectName(QStringLiteral("checkUseObjectColors"));
    checkUsePlants = new QCheckBox(tr("Use Plants"), this);
    checkUsePlants->setObjectName(QStringLiteral("checkUsePlants"));

    labelPasses = new QLabel(tr("Passes:"), this);
    labelPasses->setObjectName(QStringLiteral("labelPasses"));
    Passes = new zem::NumberBox(this);
    Passes->setObjectName(QStringLiteral("Passes"));
    Passes->setRange(0, 100000);
    Passes->setSingleStep(1);
    auto* passesRow = new QHBoxLayout();
    passesRow->addWidget(labelPasses);
    passesRow->addWidget(Passes);
    passesRow->addStretch(1);

    Autosave = new QCheckBox(tr("Automatically Save Rendering Every "), this);
    Autosave->setObjectName(QStringLiteral("Autosave"));
    AutosavePasses = new zem::NumberBox(this);
    AutosavePasses->setObjectName(QStringLiteral("AutosavePasses"));
    AutosavePasses->setRange(1, 100000);
    AutosavePasses->setSingleStep(1);
    AutosavePasses->setValue(1.0);
    labelAutosavePasses = new QLabel(tr("Passes"), this);
    labelAutosavePasses->setObjectName(QStringLiteral("labelAutosavePasses"));
    Browse = new QPushButton(tr("Browse..."), this);
    Browse->setObjectName(QStringLiteral("Browse"));
    auto* autosaveRow = new QHBoxLayout();
    autosaveRow->setContentsMargins(20, 0, 0, 0);
    autosaveRow->addWidget(AutosavePasses);
    autosaveRow->addWidget(labelAutosavePasses);
    autosaveRow->addStretch(1);
    autosaveRow->addWidget(Browse);

    moreSettingsLabel = new QLabel(tr("More Settings"), this);
    moreSettingsLabel->setObjectName(QStringLiteral("moreSettingsLabel"));
    QFont bold = moreSettingsLabel->font();
    bold.setBold(true);
    moreSettingsLabel->setFont(bold);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    auto* captionRow = new QHBoxLayout();
    captionRow->addWidget(moreSettingsLabel);
    captionRow->addWidget(rule, 1);

    RenderTabPanel = new QWidget(this);
    RenderTabPanel->setObjectName(QStringLiteral("RenderTabPanel"));
    pRenderTabForm = new RenderTabForm(RenderTabPanel);
    auto* panelLayout = new QVBoxLayout(RenderTabPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(pRenderTabForm);

    DenoiseFinal = new QCheckBox(tr("Denoise Final Image"), this);
    DenoiseFinal->setObjectName(QStringLiteral("DenoiseFinal"));

    ClampIndirect = new QCheckBox(tr("Clamp Indirect Light"), this);
    ClampIndirect->setObjectName(QStringLiteral("ClampIndirect"));
    ClampIndirect->setToolTip(tr("Path Tracer and Hybrid: removes bright speckles from indirect light by limiting each "
                                 "sample; the indirect light comes out darker than it is"));
    ClampValue = new zem::NumberBox(this);
    ClampValue->setObjectName(QStringLiteral("ClampValue"));
    // A clamp of 0 means off in the document, so the smallest value on offer is 0.01.
    ClampValue->setRange(0.01, 1000000000.0);
    ClampValue->setDecimals(2);
    ClampValue->setValue(kDefaultClamp);
    labelClampUnit = new QLabel(QStringLiteral("cd/m\u00b2"), this);
    labelClampUnit->setObjectName(QStringLiteral("labelClampUnit"));
    auto* clampRow = new QHBoxLayout();
    clampRow->setContentsMargins(20, 0, 0, 0);
    clampRow->addWidget(ClampValue);
    clampRow->addWidget(labelClampUnit);
    clampRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    layout->addWidget(checkUseMaterials);
    layout->addWidget(checkUseObjectColors);
    layout->addWidget(checkUsePlants);
    layout->addLayout(passesRow);
    layout->addWidget(Autosave);
    layout->addLayout(autosaveRow);
    layout->addWidget(DenoiseFinal);
    layout->addWidget(ClampIndirect);
    layout->addLayout(clampRow);
    layout->addSpacing(4);
    layout->addLayout(captionRow);
    layout->addWidget(RenderTabPanel);
    layout->addStretch(1);

    // Ties a check box to one bit of m_RenderFlags; set is the bit state that shows as checked.
    // For checkUsePlants it is false, as kNoPlants is a negative flag: ticking gives on = true,
    // which differs from set, so the bit is cleared, and unticking sets it. The inner lambdas
    // capture bit and set by value because they outlive this call.
    auto flag = [this](QCheckBox* box, int bit, bool set) {
        m_bindings
            .check(box, [bit, set](const CKyDoc& d) { return ((d.m_RenderFlags & bit) != 0) == set; },
                   [bit, set](CKyDoc& d, bool on) {
                       if (on == set) d.m_RenderFlags |= bit;
                       else d.m_RenderFlags &= ~bit;
                   })
            .then([this] { refreshHost(); });
    };
    flag(checkUseMaterials, CKyDoc::kUseMaterials, true);
    flag(checkUseObjectColors, CKyDoc::kUseObjectColors, true);
    flag(checkUsePlants, CKyDoc::kNoPlants, false);
    m_bindings.number(Passes, &CKyDoc::GetMaxPass, &CKyDoc::SetMaxPass).onlyChanges().then([this] { refreshHost(); });
    m_bindings
        .number(AutosavePasses, [](const CKyDoc& d) { return d.m_AutoSaveInterval; },
                [](CKyDoc& d, int passes) { d.m_AutoSaveInterval = passes; })
        .onlyChanges()
        .then([this] { refreshHost(); });
    // Unlike the bindings above, this one asks for no refresh of the host.
    m_bindings.check(DenoiseFinal, &CKyDoc::DenoiseFinal, &CKyDoc::SetDenoiseFinal);
    connect(Autosave, &QCheckBox::toggled, this, &tabRenderSettings::Autosave_CheckedChanged);
    connect(Browse, &QPushButton::clicked, this, &tabRenderSettings::Browse_Click);
    connect(ClampIndirect, &QCheckBox::toggled, this, &tabRenderSettings::ClampIndirect_CheckedChanged);
    connect(ClampValue, &zem::NumberBox::valueChanged, this, &tabRenderSettings::ClampValue_ValueChanged);

    EnableAutosaveControls(false);
    ClampValue->setEnabled(false);
    // The control panel sizes the section from the page's height when it adds it.
    resize(300, sizeHint().height());
}

CKyDoc* tabRenderSettings::doc() const { return m_pHost ? m_pHost->GetDoc() : nullptr; }

// The embedded form gets the host and is reset even when there is no document; the page's own
// controls then keep what they showed. The guard stays in force until return, because setChecked
// and setValue emit the same signals as a user's edit.
void tabRenderSettings::Reset() {
    pRenderTabForm->m_pHost = m_pHost;
    pRenderTabForm->Reset();
    zem::IgnoreGuard ignore(m_bIgnore);
    CKyDoc* pDoc = doc();
    if (!pDoc) return;
    m_bindings.fill();
    Autosave->setChecked(pDoc->m_bAutoSave != 0);
    // Off, the box keeps the last value shown, ready for the switch.
    const float clamp = pDoc->IndirectClamp();
    ClampIndirect->setChecked(clamp > 0.0f);
    if (clamp > 0.0f) ClampValue->setValue(static_cast<double>(clamp));
    // Set explicitly, since toggled is not emitted when the box already had the right state, and
    // the handler would then not enable or disable the value.
    ClampValue->setEnabled(clamp > 0.0f);
    ShowSavePath(pDoc);
    EnableAutosaveControls(pDoc->m_bAutoSave != 0 && !pDoc->AutoSavePath().empty());
}

void tabRenderSettings::EnableAutosaveControls(bool on) {
    AutosavePasses->setEnabled(on);
    labelAutosavePasses->setEnabled(on);
    Browse->setEnabled(on);
}

void tabRenderSettings::ShowSavePath(CKyDoc* pDoc) {
    const std::u16string_view path = pDoc->AutoSavePath();
    Browse->setToolTip(QString::fromUtf16(path.data(), static_cast<qsizetype>(path.size())));
}

void tabRenderSettings::refreshHost() { m_pHost->RefreshDocument(doc()); }

// Switch and box together form one document value: with 10.00 in the box, ticking stores 10 and
// unticking stores 0. The value box is enabled before the m_bIgnore test, so it follows the switch
// during a fill too.
void tabRenderSettings::ClampIndirect_CheckedChanged() {
    ClampValue->setEnabled(ClampIndirect->isChecked());
    if (m_bIgnore) return;
    CKyDoc* pDoc = doc();
    if (!pDoc) return;
    const float clamp = ClampIndirect->isChecked() ? static_cast<float>(ClampValue->valueDouble()) : 0.0f;
    if (pDoc->IndirectClamp() == clamp) return;
    pDoc->SetIndirectClamp(clamp);
    m_pHost->RefreshDocument(pDoc);
}

void tabRenderSettings::ClampValue_ValueChanged() {
    // With the switch off an edit must not reach the document, where any positive clamp counts as
    // on.
    if (m_bIgnore || !ClampIndirect->isChecked()) return;
    CKyDoc* pDoc = doc();
    const float clamp = static_cast<float>(ClampValue->valueDouble());
    if (!pDoc || !(clamp > 0.0f) || pDoc->IndirectClamp() == clamp) return;
    pDoc->SetIndirectClamp(clamp);
    m_pHost->RefreshDocument(pDoc);
}

// Switching on needs a file, so without a stored path the dialog comes first, and a cancelled or
// refused choice takes the tick back. The flag is written only after that, from the box's final
// state.
void tabRenderSettings::Autosave_CheckedChanged() {
    if (m_bIgnore) return;
    CKyDoc* pDoc = doc();
    if (!pDoc) return;
    bool chosen = false;
    if (Autosave->isChecked() && pDoc->AutoSavePath().empty() && !(chosen = AskForSaveFile(pDoc))) {
        // Unticking emits toggled again; the guard makes that nested call return at once.
        zem::IgnoreGuard ignore(m_bIgnore);
        Autosave->setChecked(false);
    }
    const bool on = Autosave->isChecked();
    EnableAutosaveControls(on);
    // A tick followed by Cancel ends with on = false, the flag still 0 and chosen false, so no
    // refresh is sent. A newly chosen file counts as a change by itself.
    const bool changed = pDoc->m_bAutoSave != (on ? 1 : 0) || chosen;
    pDoc->m_bAutoSave = on ? 1 : 0;
    ShowSavePath(pDoc);
    if (changed) m_pHost->RefreshDocument(pDoc);
}

void tabRenderSettings::Browse_Click() {
    if (m_bIgnore) return;
    CKyDoc* pDoc = doc();
    if (!pDoc) return;
    const bool chosen = AskForSaveFile(pDoc);
    ShowSavePath(pDoc);
    if (chosen) m_pHost->RefreshDocument(pDoc);
}

// The position in this list, counted from 1, is what m_AutoSaveFormat stores: 4 is PNG, 5 PNG with
// alpha. A translated list must therefore keep the same entries in the same order.
bool tabRenderSettings::AskForSaveFile(CKyDoc* pDoc) {
    const QStringList filters = zem::Dialogs::fromPairs(zem::localString(
        u"JPEG (*.jpg)|*.jpg|TIFF (*.tif)|*.tif|TIFF with Alpha Channel (*.tif)|*.tif|PNG (*.png)|*.png|PNG with "
        u"Alpha Channel (*.png)|*.png|HDR File (*.hdr)|*.hdr|EXR File (*.exr)|*.exr|EXR with Alpha Channel "
        u"(*.exr)|*.exr|Native Zem Image (*.ZemImage)|*.ZemImage",
        32)).split(QStringLiteral(";;"));
    // The first filter is preselected: Qt selects the first one of the list by default.
    int number = 0;
    const QString current = QDir::currentPath();
    const QString path =
        zem::dialogs().saveFileAs(this, QString(), autosavePath, filters.join(QStringLiteral(";;")), &number);
    QDir::setCurrent(current);
    if (path.isEmpty()) return false;
    // Kept before the length check, so that after a refused path the next dialog still opens in
    // that folder.
    autosavePath = QFileInfo(path).absolutePath();
    // The document's buffer holds 255 characters and a terminator; a longer path is refused whole
    // rather than cut into a different file name.
    const QString stored = QDir::toNativeSeparators(path);
    // The size counts UTF-16 units, so a character outside the basic plane takes two of the 255.
    // The view passed on points into stored, which lives through the call.
    if (stored.size() > kMaxSavePathChars || !pDoc->SetAutoSavePath(utf16(stored))) {
        zem::dialogs().warning(
            this, zem::localString(u"Render Settings", 2),
            zem::localString(u"The path of the automatically saved rendering is too long. It may have at most 255 "
                             u"characters; please choose a shorter path.",
                             253));
        return false;
    }
    // Without a usable filter number the extension decides: "x.exr" gives 7, the plain EXR entry.
    // The alpha variants share their extensions with plain ones and can come only from the
    // dialog's number.
    if (number < 1 || number > filters.size()) number = filterOfExtension(filters, path);
    pDoc->m_AutoSaveFormat = number;
    return true;
}
