/*
 * Lets the user save, apply and delete named layer schemes, working directly on the drawing passed
 * in. The list is a copy of the drawing's scheme names, so saving and deleting change the drawing
 * first and then call fill() to rebuild it. Applying leaves the list alone and records its success
 * in m_applied, which the caller reads through applied() after the dialog closes.
 */
#include "LayerSchemesDialog.h"

#include "shell/StringCatalog.h"

#include "Drawing.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {
// Texts come from the string table like the library's, so one language file translates both.
QString str(const char16_t* english, int id) { return zem::localString(english, id); }
}  // namespace

LayerSchemesDialog::LayerSchemesDialog(Drawing& drawing, QWidget* parent) : QDialog(parent), m_drawing(drawing) {
    setObjectName(QStringLiteral("LayerSchemesDialog"));
    setWindowTitle(str(u"Layer Schemes", 450));
    auto* grid = new QGridLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("schemeList"));
    grid->addWidget(m_list, 0, 0, 3, 1);
    m_apply = new QPushButton(str(u"Apply", 451), this);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    m_delete = new QPushButton(str(u"Delete", 452), this);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    grid->addWidget(m_apply, 0, 1);
    grid->addWidget(m_delete, 1, 1);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("schemeName"));
    m_name->setPlaceholderText(str(u"Name of the current layer materials", 453));
    auto* saveButton = new QPushButton(str(u"Save Current", 454), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    grid->addWidget(m_name, 3, 0);
    grid->addWidget(saveButton, 3, 1);
    // Close has the reject role, so the dialog ends as rejected even after changes were made, and
    // nothing is rolled back. The result code therefore says nothing about whether a scheme was
    // applied.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    grid->addWidget(buttons, 4, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &LayerSchemesDialog::saveCurrent);
    connect(m_apply, &QPushButton::clicked, this, &LayerSchemesDialog::applySelected);
    connect(m_delete, &QPushButton::clicked, this, &LayerSchemesDialog::deleteSelected);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const bool one = m_list->currentItem() != nullptr;
        m_apply->setEnabled(one);
        m_delete->setEnabled(one);
    });
    fill();
}

// After a rebuild no entry is chosen, so both buttons stay disabled until the user selects one.
void LayerSchemesDialog::fill() {
    m_list->clear();
    // The entry's text is the scheme's key itself; applying and deleting hand it back to the
    // drawing unchanged.
    for (auto it = m_drawing.layerSchemes().cbegin(); it != m_drawing.layerSchemes().cend(); ++it) m_list->addItem(it.key());
    m_apply->setEnabled(false);
    m_delete->setEnabled(false);
}

void LayerSchemesDialog::saveCurrent() {
    const QString name = m_name->text().trimmed();
    // A name of spaces alone is empty after trimming, and nothing is saved.
    if (name.isEmpty()) return;
    m_drawing.saveLayerScheme(name);
    m_name->clear();
    fill();
}

void LayerSchemesDialog::applySelected() {
    // The call stands before the || so that it runs even when an earlier scheme was applied; the
    // other way round, a second Apply would be skipped. A later failure does not clear the flag.
    if (QListWidgetItem* item = m_list->currentItem()) m_applied = m_drawing.applyLayerScheme(item->text()) || m_applied;
}

void LayerSchemesDialog::deleteSelected() {
    if (QListWidgetItem* item = m_list->currentItem()) {
        // The name has to be read before fill(), which clears the list and destroys the item.
        m_drawing.deleteLayerScheme(item->text());
        fill();
    }
}
