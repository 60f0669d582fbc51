// One spin box and track bar pair of the advanced editor bound to a float property of the
// material's current node. The box shows the property by the pair's show rule and stores what the
// user types by its store rule; the track bar follows the stored value by its slider rule and,
// when scrolled, sets the box to the value its position stands for, whose change handler then
// stores it. Every handler does nothing while the editor's m_bIgnore is set. UI thread only; the
// pair is a child of the editor and does not own the controls.
#pragma once

#include <QObject>

#include <functional>

class CKyMaterial;
class QSlider;
class _MEAdvanced;

namespace zem {

class NumberBox;

class AdvancedValuePair : public QObject {
    Q_OBJECT
public:
    struct Rules {
        float (CKyMaterial::*get)() const = nullptr;
        void (CKyMaterial::*set)(float) = nullptr;
        double (*show)(double stored) = [](double v) { return v; };     // property -> box
        double (*store)(double shown) = [](double v) { return v; };     // box -> property
        int (*toSlider)(double stored) = [](double v) { return static_cast<int>(v * 100.0 + 0.5); };
        double (*fromSlider)(int position) = [](int p) { return p / 100.0; };  // track bar -> box
        bool tellPreview = true;
    };

    // `after` runs after every store (for values that other controls or the preview follow).
    AdvancedValuePair(_MEAdvanced* editor, NumberBox* box, QSlider* slider, Rules rules,
                      std::function<void()> after = {});

    // Shows the current node's value in the box and the track bar, with m_bIgnore set.
    void Fill();
    // Sets only the track bar from the stored value, with m_bIgnore set.
    void ShowSlider();

    NumberBox* box() const { return m_pBox; }
    QSlider* slider() const { return m_pSlider; }
    float Value() const;

private:
    void box_ValueChanged();
    void slider_ValueChanged(int position);

    _MEAdvanced* m_pEditor;
    NumberBox* m_pBox;
    QSlider* m_pSlider;
    Rules m_Rules;
    std::function<void()> m_After;
};

}  // namespace zem
