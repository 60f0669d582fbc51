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
    const QString pattern = QStringLiteral("*.") + QFileInfo(path).suffix() + u')';
    for (int i = 0; i < filters.size(); ++i)
        if (filters[i].endsWith(pattern, Qt::CaseInsensitive)) return i + 1;
    return 1;
}

std::u16string_view utf16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

}  // namespace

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

    connect(checkUseMaterials, &QCheckBox::toggled, this, &tabRenderSettings::checkUseMaterials_CheckedChanged);
    connect(checkUseObjectColors, &QCheckBox::toggled, this, &tabRenderSettings::checkUseObjectColors_CheckedChanged);
    connect(checkUsePlants, &QCheckBox::toggled, this, &tabRenderSettings::checkUsePlants_CheckedChanged);
    connect(Passes, &zem::NumberBox::valueChanged, this, &tabRenderSettings::Passes_ValueChanged);
    connect(Autosave, &QCheckBox::toggled, this, &tabRenderSettings::Autosave_CheckedChanged);
    connect(AutosavePasses, &zem::NumberBox::valueChanged, this, &tabRenderSettings::AutosavePasses_ValueChanged);
    connect(Browse, &QPushButton::clicked, this, &tabRenderSettings::Browse_Click);
    connect(DenoiseFinal, &QCheckBox::toggled, this, &tabRenderSettings::DenoiseFinal_CheckedChanged);
    connect(ClampIndirect, &QCheckBox::toggled, this, &tabRenderSettings::ClampIndirect_CheckedChanged);
    connect(ClampValue, &zem::NumberBox::valueChanged, this, &tabRenderSettings::ClampValue_ValueChanged);

    EnableAutosaveControls(false);
    ClampValue->setEnabled(false);
    // The control panel sizes the section from the page's height when it adds it.
    resize(300, sizeHint().height());
}

CKyDoc* tabRenderSettings::doc() const { return m_pHost ? m_pHost->GetDoc() : nullptr; }

void tabRenderSettings::Reset() {
    pRenderTabForm->m_pHost = m_pHost;
    pRenderTabForm->Reset();
    zem::IgnoreGuard ignore(m_bIgnore);
    CKyDoc* pDoc = doc();
    if (!pDoc) return;
    checkUseMaterials->setChecked((pDoc->m_RenderFlags & CKyDoc::kUseMaterials) != 0);
    checkUseObjectColors->setChecked((pDoc->m_RenderFlags & CKyDoc::kUseObjectColors) != 0);
    checkUsePlants->setChecked((pDoc->m_RenderFlags & CKyDoc::kNoPlants) == 0);
    Passes->setValue(static_cast<double>(pDoc->GetMaxPass()));
    Autosave->setChecked(pDoc->m_bAutoSave != 0);
    AutosavePasses->setValue(static_cast<double>(pDoc->m_AutoSaveInterval));
    DenoiseFinal->setChecked(pDoc->DenoiseFinal() != 0);
    // Off, the box keeps the last value shown, ready for the switch.
    const float clamp = pDoc->IndirectClamp();
    ClampIndirect->setChecked(clamp > 0.0f);
    if (clamp > 0.0f) ClampValue->setValue(static_cast<double>(clamp));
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

void tabRenderSettings::setRenderFlag(int flag, bool set) {
    if (m_bIgnore) return;
    CKyDoc* pDoc = doc();
    if (!pDoc) return;
    if (set) pDoc->m_RenderFlags |= flag;
    else pDoc->m_RenderFlags &= ~flag;
    m_pHost->RefreshDocument(pDoc);
}

void tabRenderSettings::checkUseMaterials_CheckedChanged() {
    setRenderFlag(CKyDoc::kUseMaterials, checkUseMaterials->isChecked());
}

void tabRenderSettings::checkUseObjectColors_CheckedChanged() {
    setRenderFlag(CKyDoc::kUseObjectColors, checkUseObjectColors->isChecked());
}

void tabRenderSettings::checkUsePlants_CheckedChanged() {
    setRenderFlag(CKyDoc::kNoPlants, !checkUsePlants->isChecked());
}

void tabRenderSettings::Passes_ValueChanged() {
    if (m_bIgnore) return;
    CKyDoc* pDoc = doc();
    const int passes = static_cast<int>(std::lround(Passes->valueDouble()));
    if (!pDoc || pDoc->GetMaxPass() == passes) return;
    pDoc->SetMaxPass(passes);
    m_pHost->RefreshDocument(pDoc);
}

void tabRenderSettings::DenoiseFinal_CheckedChanged() {
    if (m_bIgnore) return;
    if (CKyDoc* pDoc = doc()) pDoc->SetDenoiseFinal(DenoiseFinal->isChecked() ? 1 : 0);
}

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
    if (m_bIgnore || !ClampIndirect->isChecked()) return;
    CKyDoc* pDoc = doc();
    const float clamp = static_cast<float>(ClampValue->valueDouble());
    if (!pDoc || !(clamp > 0.0f) || pDoc->IndirectClamp() == clamp) return;
    pDoc->SetIndirectClamp(clamp);
    m_pHost->RefreshDocument(pDoc);
}

void tabRenderSettings::AutosavePasses_ValueChanged() {
    if (m_bIgnore) return;
    CKyDoc* pDoc = doc();
    const int interval = static_cast<int>(std::lround(AutosavePasses->valueDouble()));
    if (!pDoc || pDoc->m_AutoSaveInterval == interval) return;
    pDoc->m_AutoSaveInterval = interval;
    m_pHost->RefreshDocument(pDoc);
}

void tabRenderSettings::Autosave_CheckedChanged() {
    if (m_bIgnore) return;
    CKyDoc* pDoc = doc();
    if (!pDoc) return;
    bool chosen = false;
    if (Autosave->isChecked() && pDoc->AutoSavePath().empty() && !(chosen = AskForSaveFile(pDoc))) {
        zem::IgnoreGuard ignore(m_bIgnore);
        Autosave->setChecked(false);
    }
    const bool on = Autosave->isChecked();
    EnableAutosaveControls(on);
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
    autosavePath = QFileInfo(path).absolutePath();
    // The document's buffer holds 255 characters and a terminator; a longer path is refused whole
    // rather than cut into a different file name.
    const QString stored = QDir::toNativeSeparators(path);
    if (stored.size() > kMaxSavePathChars || !pDoc->SetAutoSavePath(utf16(stored))) {
        zem::dialogs().warning(
            this, zem::localString(u"Render Settings", 2),
            zem::localString(u"The path of the automatically saved rendering is too long. It may have at most 255 "
                             u"characters; please choose a shorter path.",
                             253));
        return false;
    }
    if (number < 1 || number > filters.size()) number = filterOfExtension(filters, path);
    pDoc->m_AutoSaveFormat = number;
    return true;
}
