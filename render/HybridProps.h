// "Hybrid Properties": the modal dialog in which the user sets the hybrid renderer's sampling and
// photon parameters: which light paths are traced directly, by photons, by path tracing or as
// indirect caustics, with how many samples, and the photon radius schedule, with a preview of the
// radius after a number of passes. It edits a CKyHybridControl record, never the document; the
// export gHybridProps reads and writes the document. UI thread only; created per use.
#pragma once

#include <kyobjects/CKyHybridControl.h>

#include <QDialog>

#include <cstdint>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace zem {
class NumberBox;
}

class HybridProps : public QDialog {
    Q_OBJECT
public:
    explicit HybridProps(QWidget* parent = nullptr);

    // Checks each box whose flag bit is set and shows each field in its spin box.
    void Fill(const CKyHybridControl& record);
    // The record the dialog shows: flags from 0xFFFFFF with the bit of every unchecked box cleared.
    CKyHybridControl Record() const;

    // The photon gathering radius after `passes` passes, in single precision:
    // r = r0, then r = sqrt((i + alpha) r^2 / (i + 1)) for i = 1 .. passes - 1.
    static float PhotonRadius(float r0, float alpha, int passes);

    QGroupBox* directGroup = nullptr;
    QCheckBox* SkyDirect = nullptr;
    zem::NumberBox* nSkyDirect = nullptr;
    QCheckBox* SunDirect = nullptr;
    zem::NumberBox* nSunDirect = nullptr;
    QCheckBox* LightsDirect = nullptr;
    zem::NumberBox* nLightsDirect = nullptr;
    QGroupBox* photonsGroup = nullptr;
    QCheckBox* SkyCaustics = nullptr;
    zem::NumberBox* nSkyCaustics = nullptr;
    QCheckBox* SunCaustics = nullptr;
    zem::NumberBox* nSunCaustics = nullptr;
    QCheckBox* LightsCaustics = nullptr;
    zem::NumberBox* nLightsCaustics = nullptr;
    zem::NumberBox* PhotonsR0 = nullptr;
    zem::NumberBox* PhotonsAlpha = nullptr;
    zem::NumberBox* PhotonsA = nullptr;
    zem::NumberBox* PhotonsE = nullptr;
    zem::NumberBox* Test = nullptr;
    QLabel* radiusLabel = nullptr;
    QGroupBox* pathTracingGroup = nullptr;
    QCheckBox* skyPT = nullptr;
    QCheckBox* lightsPT = nullptr;
    QGroupBox* indirectGroup = nullptr;
    QCheckBox* SunIndirect = nullptr;
    QCheckBox* SkyIndirect = nullptr;
    QCheckBox* LightsIndirect = nullptr;
    QPushButton* OK = nullptr;

    void OK_Click();
    // Runs for PhotonsR0, PhotonsAlpha and Test, also while the dialog is filled.
    void Radius_ValueChanged();

private:
    struct FlagBox {
        QCheckBox* box;
        std::int32_t bit;
    };
    std::vector<FlagBox> flagBoxes() const;
};
