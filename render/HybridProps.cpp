/*
 * Builds the hybrid renderer's settings dialog and converts between its controls and a
 * CKyHybridControl. Fill loads a record into the controls and Record reads them back; both take
 * the link between check boxes and flag bits from flagBoxes(). Changes to r0, alpha or the test
 * pass count recompute the radius preview, which is display only and is not part of the record. OK
 * merely accepts the dialog, so the caller has to fetch the result with Record().
 */
#include "HybridProps.h"

#include "shell/ControlKinds.h"
#include "shell/NumberBox.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

ZEM_REGISTER_WINDOW(HybridProps);

namespace {

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Range and decimals are set before the value, so a box that limits or rounds its value works with
// the final settings.
zem::NumberBox* numberBox(QWidget* parent, const char* name, double lo, double hi, double step, int decimals,
                          double initial) {
    auto* box = new zem::NumberBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(lo, hi);
    box->setSingleStep(step);
    box->setDecimals(decimals);
    box->setValue(initial);
    box->setFixedWidth(80);
    return box;
}

QLabel* label(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Rounds to the nearest integer instead of truncating, so 2.9999 from the double-valued box
// becomes 3, not 2.
int whole(const zem::NumberBox* box) { return static_cast<int>(std::lround(box->valueDouble())); }

float single(const zem::NumberBox* box) { return static_cast<float>(box->valueDouble()); }

}  // namespace

// Creates the controls group by group, then the layouts, then the signal connections. Translation
// and the fixed size come last because both depend on the finished contents.
HybridProps::HybridProps(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HybridProps"));
    setWindowTitle(tr("Hybrid Properties"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    directGroup = new QGroupBox(tr("Direct Lighting"), this);
    directGroup->setObjectName(QStringLiteral("directGroup"));
    SkyDirect = checkBox(directGroup, "SkyDirect", tr("Sky"));
    nSkyDirect = numberBox(directGroup, "nSkyDirect", 1, 32, 1, 0, 1);
    SunDirect = checkBox(directGroup, "SunDirect", tr("Sun"));
    nSunDirect = numberBox(directGroup, "nSunDirect", 1, 32, 1, 0, 1);
    LightsDirect = checkBox(directGroup, "LightsDirect", tr("Lights"));
    nLightsDirect = numberBox(directGroup, "nLightsDirect", 1, 32, 1, 0, 1);
    auto* direct = new QGridLayout(directGroup);
    direct->addWidget(SkyDirect, 0, 0);
    direct->addWidget(nSkyDirect, 0, 1);
    direct->addWidget(SunDirect, 1, 0);
    direct->addWidget(nSunDirect, 1, 1);
    direct->addWidget(LightsDirect, 2, 0);
    direct->addWidget(nLightsDirect, 2, 1);

    pathTracingGroup = new QGroupBox(tr("Path Tracing"), this);
    pathTracingGroup->setObjectName(QStringLiteral("pathTracingGroup"));
    skyPT = checkBox(pathTracingGroup, "skyPT", tr("Sky"));
    lightsPT = checkBox(pathTracingGroup, "lightsPT", tr("Lights"));
    auto* pathTracing = new QVBoxLayout(pathTracingGroup);
    pathTracing->addWidget(skyPT);
    pathTracing->addWidget(lightsPT);

    indirectGroup = new QGroupBox(tr("Indirect Caustics"), this);
    indirectGroup->setObjectName(QStringLiteral("indirectGroup"));
    SunIndirect = checkBox(indirectGroup, "SunIndirect", tr("Sun"));
    SkyIndirect = checkBox(indirectGroup, "SkyIndirect", tr("Sky"));
    LightsIndirect = checkBox(indirectGroup, "LightsIndirect", tr("Lights"));
    auto* indirect = new QVBoxLayout(indirectGroup);
    indirect->addWidget(SunIndirect);
    indirect->addWidget(SkyIndirect);
    indirect->addWidget(LightsIndirect);

    photonsGroup = new QGroupBox(tr("Photons"), this);
    photonsGroup->setObjectName(QStringLiteral("photonsGroup"));
    SkyCaustics = checkBox(photonsGroup, "SkyCaustics", tr("Sky"));
    nSkyCaustics = numberBox(photonsGroup, "nSkyCaustics", 1, 32, 1, 0, 1);
    SunCaustics = checkBox(photonsGroup, "SunCaustics", tr("Sun"));
    nSunCaustics = numberBox(photonsGroup, "nSunCaustics", 1, 32, 1, 0, 1);
    LightsCaustics = checkBox(photonsGroup, "LightsCaustics", tr("Lights"));
    nLightsCaustics = numberBox(photonsGroup, "nLightsCaustics", 1, 16, 1, 0, 1);
    PhotonsR0 = numberBox(photonsGroup, "PhotonsR0", 1, 16, 0.5, 1, 1);
    PhotonsAlpha = numberBox(photonsGroup, "PhotonsAlpha", 0, 1, 0.1, 2, 0.9);
    PhotonsA = numberBox(photonsGroup, "PhotonsA", 0.1, 0.9, 0.1, 3, 0.9);
    PhotonsE = numberBox(photonsGroup, "PhotonsE", 1, 20, 1, 0, 1);
    // The pass count for the radius preview. Neither Fill nor Record touches it.
    Test = numberBox(photonsGroup, "Test", 10, 100000, 10, 0, 100);
    radiusLabel = label(photonsGroup, "radiusLabel", QString());
    radiusLabel->setMinimumWidth(60);
    // The label holds a computed number, so it is kept out of translation.
    zem::keepText(radiusLabel);
    auto* photons = new QGridLayout(photonsGroup);
    int row = 0;
    // Puts a caption and its box in the current row, then moves on to the next one; row is
    // captured by reference and shared by the calls below.
    auto add = [&](QWidget* caption, QWidget* box) {
        photons->addWidget(caption, row, 0);
        photons->addWidget(box, row++, 1);
    };
    add(SkyCaustics, nSkyCaustics);
    add(SunCaustics, nSunCaustics);
    add(LightsCaustics, nLightsCaustics);
    add(label(photonsGroup, "labelR0", tr("r0")), PhotonsR0);
    add(label(photonsGroup, "labelAlpha", tr("\u03b1")), PhotonsAlpha);
    add(label(photonsGroup, "labelA", tr("A")), PhotonsA);
    add(label(photonsGroup, "labelE", tr("e")), PhotonsE);
    // Placed by hand instead of through add, because the radius preview shares this row in column
    // 2 and row must not advance in between.
    photons->addWidget(label(photonsGroup, "labelTest", tr("Test")), row, 0);
    photons->addWidget(Test, row, 1);
    photons->addWidget(radiusLabel, row, 2);
    photons->setColumnStretch(2, 1);

    OK = new QPushButton(tr("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);

    auto* left = new QVBoxLayout();
    left->addWidget(directGroup);
    left->addWidget(pathTracingGroup);
    left->addWidget(indirectGroup);
    left->addStretch(1);
    auto* columns = new QHBoxLayout();
    columns->addLayout(left);
    columns->addWidget(photonsGroup, 0, Qt::AlignTop);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(OK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    connect(OK, &QPushButton::clicked, this, &HybridProps::OK_Click);
    // These three boxes are the inputs of PhotonRadius; PhotonsA and PhotonsE do not affect the
    // preview.
    for (zem::NumberBox* box : {PhotonsR0, PhotonsAlpha, Test})
        connect(box, &zem::NumberBox::valueChanged, this, &HybridProps::Radius_ValueChanged);
    // Shows a radius for the initial values, since the connections above were made after those
    // values were set.
    Radius_ValueChanged();

    WinFormsLocalizer::LocalizeForm(this);
    // Measured after localization because translated texts can change the size the layout needs.
    setFixedSize(sizeHint());
}

// The one table that pairs check boxes with flag bits. A new flag needs an entry here, and then
// Fill and Record both handle it; a box left out would neither show nor change its bit.
std::vector<HybridProps::FlagBox> HybridProps::flagBoxes() const {
    return {{SkyDirect, CKyHybridControl::kSkyDirect},
            {SkyIndirect, CKyHybridControl::kSkyIndirectCaustics},
            {SkyCaustics, CKyHybridControl::kSkyCaustics},
            {SunDirect, CKyHybridControl::kSunDirect},
            {SunIndirect, CKyHybridControl::kSunIndirectCaustics},
            {SunCaustics, CKyHybridControl::kSunCaustics},
            {LightsDirect, CKyHybridControl::kLightsDirect},
            {LightsIndirect, CKyHybridControl::kLightsIndirectCaustics},
            {LightsCaustics, CKyHybridControl::kLightsCaustics},
            {skyPT, CKyHybridControl::kSkyPathTracing},
            {lightsPT, CKyHybridControl::kLightsPathTracing}};
}

// Setting PhotonsR0 and PhotonsAlpha can fire Radius_ValueChanged partway through. That is
// harmless, as the preview reads the boxes afresh and the last change leaves it current.
void HybridProps::Fill(const CKyHybridControl& record) {
    for (const FlagBox& f : flagBoxes()) f.box->setChecked((record.m_Flags & f.bit) != 0);
    nSkyDirect->setValue(static_cast<double>(record.m_nSkyDirect));
    nSunDirect->setValue(static_cast<double>(record.m_nSunDirect));
    nLightsDirect->setValue(static_cast<double>(record.m_nLightsDirect));
    nSkyCaustics->setValue(static_cast<double>(record.m_nSkyCaustics));
    nSunCaustics->setValue(static_cast<double>(record.m_nSunCaustics));
    nLightsCaustics->setValue(static_cast<double>(record.m_nLightsCaustics));
    PhotonsR0->setValue(static_cast<double>(record.m_PhotonsR0));
    PhotonsAlpha->setValue(static_cast<double>(record.m_PhotonsAlpha));
    PhotonsA->setValue(static_cast<double>(record.m_PhotonsA));
    PhotonsE->setValue(static_cast<double>(record.m_PhotonsE));
}

CKyHybridControl HybridProps::Record() const {
    CKyHybridControl record;
    // Starts with the low 24 bits set and clears those of unchecked boxes: an unchecked box with
    // bit 0x4 would leave 0xFFFFFB. Bits that have no box therefore come back set, whatever record
    // Fill was given.
    record.m_Flags = 0xFFFFFF;
    for (const FlagBox& f : flagBoxes())
        if (!f.box->isChecked()) record.m_Flags &= ~f.bit;
    record.m_nSkyDirect = whole(nSkyDirect);
    record.m_nSunDirect = whole(nSunDirect);
    record.m_nLightsDirect = whole(nLightsDirect);
    record.m_nSkyCaustics = whole(nSkyCaustics);
    record.m_nSunCaustics = whole(nSunCaustics);
    record.m_nLightsCaustics = whole(nLightsCaustics);
    record.m_PhotonsR0 = single(PhotonsR0);
    record.m_PhotonsAlpha = single(PhotonsAlpha);
    record.m_PhotonsA = single(PhotonsA);
    record.m_PhotonsE = whole(PhotonsE);
    return record;
}

// The square of the radius shrinks by (i + alpha) / (i + 1) per step. With r0 = 1 and alpha = 0.9,
// two passes give sqrt(1.9 / 2) = 0.9747 and three give sqrt(2.9 * 0.95 / 3) = 0.9583. Alpha = 1
// keeps the radius constant, and smaller values shrink it faster.
float HybridProps::PhotonRadius(float r0, float alpha, int passes) {
    float r = r0;
    // Starts at 1 because the first pass uses r0 itself; for passes of 1 or less the loop does not
    // run and r0 is returned.
    for (int i = 1; i < passes; ++i) {
        const float n = static_cast<float>(i);
        r = std::sqrt((n + alpha) * r * r / (n + 1.0f));
    }
    return r;
}

void HybridProps::Radius_ValueChanged() {
    // Uses the same float conversion as Record(), so the preview is computed from the r0 and alpha
    // that the record would carry.
    const float r = PhotonRadius(single(PhotonsR0), single(PhotonsAlpha), whole(Test));
    radiusLabel->setText(QString::number(static_cast<double>(r), 'f', 4));
}

void HybridProps::OK_Click() { accept(); }
