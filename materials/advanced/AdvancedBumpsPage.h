// The "Bumps" page of the advanced editor for a plain material node: five procedural bump
// patterns, each switched on by its tick, with the strength and scale of the selected one.
// UI thread only; owns its controls (the scale control is made by the editor at bumpScaleHolder).
#pragma once

#include <QWidget>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class _MEAdvanced;

namespace zem {

class NumberBox;

class AdvancedBumpsPage : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedBumpsPage(_MEAdvanced* editor);

    // The column and the five entries, from the string table (when the window loads).
    void FillPatterns();
    // Ticks each pattern from the current node, then shows the selected one.
    void Fill();
    void bumpScale_ScaleChanged();
    // The selected pattern (0 to 4), -1 when none.
    int SelectedPattern() const;

    QTreeWidget* listView1 = nullptr;
    QLabel* bumpStrengthLabel = nullptr;
    NumberBox* bumpStrength = nullptr;
    QWidget* bumpScaleHolder = nullptr;

private:
    void ShowSelected();
    void listView1_ItemChecked(QTreeWidgetItem* item);
    void bumpStrength_ValueChanged();

    _MEAdvanced* m_pEditor;
};

}  // namespace zem
