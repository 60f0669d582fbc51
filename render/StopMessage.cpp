/*
 * Builds the small frameless note that tells the user the current pass is still being completed
 * and that another click on Stop exits at once. It only sets up colours, two centred labels and
 * the size; showing and hiding it is left to its owner.
 */
#include "StopMessage.h"

#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <QLabel>
#include <QVBoxLayout>

ZEM_REGISTER_WINDOW(StopMessage);

StopMessage::StopMessage(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("StopMessage"));
    setAutoFillBackground(true);
    // A note in the theme's colours for notes.
    QPalette note = palette();
    // All three groups are set, so the note keeps its colours when its window is inactive or
    // disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        note.setColor(group, QPalette::Window, note.color(group, QPalette::ToolTipBase));
        note.setColor(group, QPalette::WindowText, note.color(group, QPalette::ToolTipText));
    }
    setPalette(note);
    setStyleSheet(QStringLiteral("StopMessage { background: palette(window); border: 1px solid palette(mid); }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 12, 18, 12);
    label1 = new QLabel(tr("Completing Current Pass"), this);
    label1->setObjectName(QStringLiteral("label1"));
    QFont bold = label1->font();
    bold.setBold(true);
    label1->setFont(bold);
    label2 = new QLabel(tr("Click 'Stop' to Exit Immediately"), this);
    label2->setObjectName(QStringLiteral("label2"));
    for (QLabel* l : {label1, label2}) {
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    // Translation needs the labels to exist and can change their length, so the size is fitted
    // last.
    WinFormsLocalizer::LocalizeForm(this);
    adjustSize();
}
