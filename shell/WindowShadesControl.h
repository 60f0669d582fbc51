// The scrolling column of collapsible sections in the control panel. Sections are stacked with
// the last added at the top; when they are taller than the column, a vertical scroll bar appears
// and every section is narrowed so the bar never covers it. UI thread only. The column owns its
// sections through Qt parenting.
#pragma once

#include <QList>
#include <QScrollArea>

class WindowShadePanel;

class WindowShadesControl : public QScrollArea {
    Q_OBJECT
public:
    explicit WindowShadesControl(QWidget* parent = nullptr);

    // Adds a section to the column (it becomes the topmost) and lays the column out.
    void AddShade(WindowShadePanel* shade);
    const QList<WindowShadePanel*>& Shades() const { return m_shades; }

    // Places the sections; run when the column's size changes and when a section opens or closes.
    void Update();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_content = nullptr;
    QList<WindowShadePanel*> m_shades;
    bool m_laying = false;
};
