// The "Tile" page of the advanced editor: tile and joint sizes (the joint stored as the proportions
// of the tile it leaves), the joint's bump, the row offset and the random variation of colour and
// position per tile. UI thread only; owns its controls (the two scale controls are made by the
// editor at tileScaleHolder and jointScaleHolder).
#pragma once

#include <QWidget>

class QGroupBox;
class _MEAdvanced;

namespace zem {

class NumberBox;

class AdvancedTilePage : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedTilePage(_MEAdvanced* editor);

    void Fill();
    void tileScale_ScaleChanged();
    void jointScale_ScaleChanged();

    QWidget* tileScaleHolder = nullptr;
    QWidget* jointScaleHolder = nullptr;
    NumberBox* tileBump = nullptr;
    NumberBox* tileOffset = nullptr;
    QGroupBox* varyGroup = nullptr;
    NumberBox* varR = nullptr;
    NumberBox* varG = nullptr;
    NumberBox* varB = nullptr;
    NumberBox* varX = nullptr;
    NumberBox* varY = nullptr;
    NumberBox* varZ = nullptr;

private:
    void StoreJoint(const float* tile);
    void tileBump_ValueChanged();
    void tileOffset_ValueChanged();
    void Variation_ValueChanged(bool colour, int component, NumberBox* box);

    _MEAdvanced* m_pEditor;
};

}  // namespace zem
