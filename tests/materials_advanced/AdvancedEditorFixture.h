// An advanced material editor shown on a material of the test, for the editor's tests.
#pragma once

#include "materials/advanced/_MEAdvanced.h"

#include <kyobjects/CKyMaterial.h>

#include <QTabWidget>
#include <QTreeWidget>
#include <QStringList>

#include <memory>

namespace advanced_test {

struct ShownEditor {
    explicit ShownEditor(CKyMaterial& material, float toMeters = 1.0f) {
        editor = std::make_unique<_MEAdvanced>();
        editor->SetMaterial(&material, 0);
        editor->SetToMeters(toMeters);
        editor->show();
    }
    ~ShownEditor() { editor.reset(); }

    QStringList pageTitles() const {
        QStringList titles;
        for (int i = 0; i < editor->tabControl1->count(); ++i) titles << editor->tabControl1->tabText(i);
        return titles;
    }
    // The tree entry reached from the top entry by child indices.
    QTreeWidgetItem* entry(std::initializer_list<int> path) const {
        QTreeWidgetItem* item = editor->treeView1->topLevelItem(0);
        for (int i : path) item = item ? item->child(i) : nullptr;
        return item;
    }
    void select(std::initializer_list<int> path) const { editor->treeView1->setCurrentItem(entry(path)); }

    std::unique_ptr<_MEAdvanced> editor;
};

}  // namespace advanced_test
