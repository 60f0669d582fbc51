/*
 * Translates between the tile and joint sizes shown to the user and the node scale and two
 * proportions kept in the material. Fill derives the joint size from those values, and StoreJoint
 * does the reverse for both scale handlers. The remaining boxes write single values, or one
 * component of a colour or position triple. Handlers do nothing while m_bIgnore is set or there is
 * no material; otherwise they store first and then call materialChanged.
 */
#include "AdvancedTilePage.h"

#include "AdvancedControls.h"
#include "_MEAdvanced.h"
#include "materials/editors/_MEScaleControl2d.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"

#include <kyobjects/CKyMaterial.h>

#include <QGroupBox>
#include <QLabel>

namespace zem {

using namespace advanced;

AdvancedTilePage::AdvancedTilePage(_MEAdvanced* editor) : QWidget(nullptr), m_pEditor(editor) {
    setObjectName(QStringLiteral("tabTile"));
    tileScaleHolder = new QWidget(this);
    tileScaleHolder->setObjectName(QStringLiteral("tileScaleHolder"));
    tileScaleHolder->setGeometry(6, 6, 180, 100);
    jointScaleHolder = new QWidget(this);
    jointScaleHolder->setObjectName(QStringLiteral("jointScaleHolder"));
    jointScaleHolder->setGeometry(6, 108, 180, 100);

    label(this, QStringLiteral("tileBumpLabel"), tr("Bump:"), 10, 218);
    tileBump = numberBox(this, QStringLiteral("tileBump"), -1, 1, 0.01, 3, 100, 218);
    label(this, QStringLiteral("tileOffsetLabel"), tr("Offset:"), 10, 250);
    tileOffset = numberBox(this, QStringLiteral("tileOffset"), 0, 1, 0.01, 3, 100, 250);

    varyGroup = new QGroupBox(tr("Vary Tiles"), this);
    varyGroup->setObjectName(QStringLiteral("varyGroup"));
    varyGroup->setGeometry(6, 284, 320, 120);
    // One table row per variation box. out points at the page's member, so the loop can create the
    // control and fill in varR to varZ in the same step.
    struct Var {
        const char* name;
        const char* caption;
        bool colour;
        int component;
        NumberBox** out;
    };
    const Var vars[] = {
        {"varR", "R:", true, 0, &varR}, {"varG", "G:", true, 1, &varG}, {"varB", "B:", true, 2, &varB},
        {"varX", "X:", false, 0, &varX}, {"varY", "Y:", false, 1, &varY}, {"varZ", "Z:", false, 2, &varZ},
    };
    for (const Var& v : vars) {
        // Colour boxes form the left column and position boxes the right; component selects the
        // row, giving y values of 22, 52 and 82.
        const int x = v.colour ? 10 : 166;
        const int y = 22 + v.component * 30;
        label(varyGroup, QString::fromLatin1(v.name) + QStringLiteral("Label"), QString::fromLatin1(v.caption), x, y, 24);
        *v.out = v.colour ? numberBox(varyGroup, QString::fromLatin1(v.name), 0, 1, 0.01, 3, x + 26, y, 90)
                          : numberBox(varyGroup, QString::fromLatin1(v.name), -1.0e9, 1.0e9, 0.01, 3, x + 26, y, 120);
        // These copies are captured by value because vars is gone when the constructor returns,
        // while the connected lambda lives on and needs them at each change.
        NumberBox* box = *v.out;
        const bool colour = v.colour;
        const int component = v.component;
        connect(box, &NumberBox::valueChanged, this,
                [this, colour, component, box] { Variation_ValueChanged(colour, component, box); });
    }
    connect(tileBump, &NumberBox::valueChanged, this, &AdvancedTilePage::tileBump_ValueChanged);
    connect(tileOffset, &NumberBox::valueChanged, this, &AdvancedTilePage::tileOffset_ValueChanged);
}

void AdvancedTilePage::Fill() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (!m) return;
    // Must come before the first control is set: a tile size handler running midway would combine
    // the new tile with the joint still shown for the previous material.
    IgnoreGuard ignore(m_pEditor->m_bIgnore);
    float node[3];
    m->NodeScale(node);
    if (m_pEditor->tileScale) {
        const float tile[2] = {node[0], node[1]};
        m_pEditor->tileScale->SetScale(tile);
    }
    if (m_pEditor->jointScale) {
        // Proportion is the share of the tile's width left beside the joint, ProportionY the same
        // for its height. A width of 10 with a proportion of 0.75 gives a joint of 2.5.
        const float joint[2] = {node[0] * (1.0f - m->Proportion()), node[1] * (1.0f - m->ProportionY())};
        m_pEditor->jointScale->SetScale(joint);
    }
    tileBump->setValue(static_cast<double>(m->NodeBump()));
    tileOffset->setValue(static_cast<double>(m->TileOffset()));
    float colour[3];
    float position[3];
    m->ColorVariation(colour);
    m->PositionVariation(position);
    NumberBox* colours[3] = {varR, varG, varB};
    NumberBox* positions[3] = {varX, varY, varZ};
    for (int i = 0; i < 3; ++i) {
        colours[i]->setValue(static_cast<double>(colour[i]));
        positions[i]->setValue(static_cast<double>(position[i]));
    }
}

// Turns the joint size on screen into proportions of the given tile. Callers check the material
// first, as it is used here without a test. With tile 10 and joint 2.5 the stored proportion is 1
// - 0.25 = 0.75. The clamp bounds the ratio: a joint wider than its tile stores 0. Without a joint
// control the joint counts as 0, which stores 1 for a tile of positive size.
void AdvancedTilePage::StoreJoint(const float* tile) {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    float joint[2] = {0.0f, 0.0f};
    if (m_pEditor->jointScale) m_pEditor->jointScale->GetScale(joint);
    m->SetProportion(static_cast<float>(1.0 - clamp(static_cast<double>(joint[0]) / tile[0], 0.0, 1.0)));
    m->SetProportionY(static_cast<float>(1.0 - clamp(static_cast<double>(joint[1]) / tile[1], 0.0, 1.0)));
}

void AdvancedTilePage::tileScale_ScaleChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m || !m_pEditor->tileScale) return;
    float values[2];
    m_pEditor->tileScale->GetScale(values);
    const float tile[3] = {values[0], values[1], 0.0f};
    m->SetNodeScale(tile);
    // The proportions are relative to the tile, so they are recomputed to keep the joint's shown
    // size: when a tile grows from 10 to 20, a joint of 2.5 changes the proportion from 0.75 to
    // 0.875.
    StoreJoint(tile);
    m_pEditor->materialChanged(0);
}

void AdvancedTilePage::jointScale_ScaleChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m) return;
    float tile[3];
    // The tile size comes from the material rather than the tile control, so this works even if
    // that control does not exist.
    m->NodeScale(tile);
    StoreJoint(tile);
    m_pEditor->materialChanged(0);
}

void AdvancedTilePage::tileBump_ValueChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m) return;
    m->SetNodeBump(static_cast<float>(tileBump->valueDouble()));
    m_pEditor->materialChanged(0);
}

void AdvancedTilePage::tileOffset_ValueChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m) return;
    m->SetTileOffset(static_cast<float>(tileOffset->valueDouble()));
    m_pEditor->materialChanged(0);
}

void AdvancedTilePage::Variation_ValueChanged(bool colour, int component, NumberBox* box) {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m) return;
    // The material takes the three components together, so the current triple is read first and
    // one entry replaced; the other two keep their stored values rather than the rounded ones in
    // their boxes.
    float triple[3];
    if (colour) m->ColorVariation(triple);
    else m->PositionVariation(triple);
    triple[component] = static_cast<float>(box->valueDouble());
    if (colour) m->SetColorVariation(triple);
    else m->SetPositionVariation(triple);
    m_pEditor->materialChanged(0);
}

}  // namespace zem
