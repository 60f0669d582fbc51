/*
 * Keeps a full snapshot on each side of a change and makes the pair one step on a QUndoStack.
 * record() compares the new state with m_current, pushes both and makes the new one current. Undo
 * and redo return through apply(), where the state the restore callback reports, not the snapshot,
 * becomes current.
 */
#include "UndoHistory.h"

#include <QCoreApplication>
#include <QUndoCommand>

class SnapshotCommand final : public QUndoCommand {
public:
    SnapshotCommand(UndoHistory& history, const QString& name, DrawingSnapshot before, DrawingSnapshot after)
        : QUndoCommand(name), m_history(history), m_before(std::move(before)), m_after(std::move(after)) {}

    void undo() override { m_history.apply(m_before); }
    void redo() override {
        // Pushing the step redoes it; the change is already made then.
        if (m_pushed) m_history.apply(m_after);
        m_pushed = true;
    }

private:
    UndoHistory& m_history;
    DrawingSnapshot m_before;
    DrawingSnapshot m_after;
    bool m_pushed = false;
};

// Qt accepts a limit only while the stack is empty. The 201st step drops the oldest.
UndoHistory::UndoHistory(Restore restore) : m_restore(std::move(restore)) { m_stack.setUndoLimit(200); }

void UndoHistory::reset(DrawingSnapshot current) {
    m_stack.clear();
    m_current = std::move(current);
}

bool UndoHistory::record(const QString& name, DrawingSnapshot current) {
    // If the restore callback reports a change, pushing it would alter the stack in the middle of
    // its own undo or redo.
    if (m_restoring) return false;
    if (current.drawing.revision() == m_current.drawing.revision() && current.document == m_current.document &&
        current.sun == m_current.sun)
        return false;
    const QString text = name.isEmpty() ? describe(m_current, current) : name;
    // push() calls redo() and signals listeners at once, so m_current must already hold the new
    // state.
    DrawingSnapshot before = std::move(m_current);
    m_current = current;
    m_stack.push(new SnapshotCommand(*this, text, std::move(before), std::move(current)));
    return true;
}

void UndoHistory::apply(const DrawingSnapshot& snapshot) {
    m_restoring = true;
    m_current = m_restore(snapshot);
    m_restoring = false;
}

QString UndoHistory::describe(const DrawingSnapshot& before, const DrawingSnapshot& after) {
    const auto tr = [](const char* text) { return QCoreApplication::translate("UndoHistory", text); };
    // The first difference found names the step: sun and render settings changed together give
    // "Change sun".
    if (!(before.sun == after.sun)) return tr("Change sun");
    const Drawing::DocumentState& a = before.document;
    const Drawing::DocumentState& b = after.document;
    if (a.maxPass != b.maxPass || a.maxThreads != b.maxThreads || a.renderFlags != b.renderFlags ||
        a.indirectClamp != b.indirectClamp ||
        a.autoSave != b.autoSave || a.autoSavePath != b.autoSavePath || a.autoSaveInterval != b.autoSaveInterval ||
        a.autoSaveFormat != b.autoSaveFormat || a.renderView != b.renderView || !(a.hybrid == b.hybrid))
        return tr("Change render settings");
    if (a.lightingScheme != b.lightingScheme || a.engine != b.engine) return tr("Change lighting settings");
    const NavStore& x = before.drawing.navigation();
    const NavStore& y = after.drawing.navigation();
    if (!(x == y)) {
        // If swapping in the new views makes the stores equal, nothing but the views differed.
        NavStore viewsOnly = x;
        viewsOnly.views = y.views;
        return viewsOnly == y ? tr("Change named views") : tr("Change WalkAbout items");
    }
    return tr("Change drawing");
}
