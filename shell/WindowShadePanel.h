// One collapsible section of the control panel: a 24-pixel header with a gradient, rounded top
// corners, a bold title and an expand/collapse image, above the page it holds. Clicking the
// header with the left button toggles the section between its remembered height and the header
// alone. UI thread only. The page is a child of the section; the column owns the section.
#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

class WindowShadePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 24;

    explicit WindowShadePanel(QWidget* parent = nullptr);

    // A collapsed section titled `title` over `page` (named after the page, "<page>Shade"),
    // remembering the page's height for when it opens. The caller adds it to its column.
    static WindowShadePanel* collapsedOver(QWidget* page, const QString& title, const QList<QPixmap>& images);

    // The section title drawn in the header.
    QString Text() const { return m_text; }
    void SetText(const QString& text);

    // Index 0 is drawn while collapsed, index 1 while expanded.
    QList<QPixmap> ImageList;
    QColor startColor{255, 255, 255};
    QColor endColor{199, 199, 199};

    bool Expanded() const { return bExpanded != 0; }
    void SetExpanded(bool expanded);

    // Places `page` under the header, following the section's width.
    void SetPage(QWidget* page);
    QWidget* Page() const { return m_page; }

    int bExpanded = 1;
    int expandedSize = 200;
    bool overButton = false;

signals:
    // The section opened or closed; the column lays itself out again.
    void ExpandedChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool inHeader(const QPoint& point) const;
    void applyExpanded(bool expanded);

    QString m_text;
    QWidget* m_page = nullptr;
};
