// The undo history of the main window: each step holds the drawing and the render document's
// settings as they were before and after one change made through the windows. UI thread only.
#pragma once

#include "Drawing.h"

#include <kyobjects/CKySun.h>

#include <QString>
#include <QUndoStack>

#include <functional>

// Everything an undo step gives back.
struct DrawingSnapshot {
    Drawing drawing;
    Drawing::DocumentState document;
    CKySun sun;
};

class UndoHistory {
public:
    // Puts a snapshot back into the window and returns the state as it then is.
    using Restore = std::function<DrawingSnapshot(const DrawingSnapshot&)>;

    explicit UndoHistory(Restore restore);
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    QUndoStack& stack() { return m_stack; }

    // A new drawing: no steps, and this is the state the next change starts from.
    void reset(DrawingSnapshot current);
    // After a change: one step from the previous state to this one, named `name` (or after what
    // differs when empty). False when nothing differs, or while a step is being put back.
    bool record(const QString& name, DrawingSnapshot current);
    bool isRestoring() const { return m_restoring; }

    // The name a change gets when its caller gave none, from what differs between the states.
    static QString describe(const DrawingSnapshot& before, const DrawingSnapshot& after);

private:
    friend class SnapshotCommand;
    void apply(const DrawingSnapshot& snapshot);

    Restore m_restore;
    QUndoStack m_stack;
    DrawingSnapshot m_current;
    bool m_restoring = false;
};
