// The host's layer-scheme command: saves the drawing's layer-to-material assignments under a
// name, applies or deletes saved ones. UI thread only; shown modally; changes the drawing it is
// given at once.
#pragma once

#include <QDialog>

class Drawing;
class QLineEdit;
class QListWidget;
class QPushButton;

class LayerSchemesDialog : public QDialog {
    Q_OBJECT
public:
    LayerSchemesDialog(Drawing& drawing, QWidget* parent = nullptr);

    // True when a scheme was applied (the layers' materials may have changed).
    bool applied() const { return m_applied; }

private:
    void fill();
    void saveCurrent();
    void applySelected();
    void deleteSelected();

    Drawing& m_drawing;
    QListWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_delete = nullptr;
    bool m_applied = false;
};
