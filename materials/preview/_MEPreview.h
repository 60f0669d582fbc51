// The live material preview that every material editor embeds: the material rendered pass after
// pass on a sphere, cube or slab, a context menu for the object, its scale and the path tracer,
// a tool tip with the object's size, and the JPEG thumbnail made when the editor closes.
// UI thread only. The control owns its CMaterialPreview; the render runs on the renderer's threads
// and reaches the control only through posted display images, painted here on the UI thread.
#pragma once

#include "render/DisplayTarget.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>

class CKyMaterial;
class CMaterialPreview;
class QAction;
class QMenu;

class _MEPreview : public QWidget {
    Q_OBJECT
public:
    explicit _MEPreview(QWidget* parent = nullptr);
    // Destroys the preview (which stops the render) and the thumbnail.
    ~_MEPreview() override;

    // Shows the material: stores it, sets the engine, rebuilds the object and starts rendering.
    void Start(const CKyMaterial& material);
    // Hands an edited copy to the render; with bGeometryChange the scene is rebuilt and restarted.
    void Change(const CKyMaterial& material, int bGeometryChange);
    // Stops the render and makes the JPEG thumbnail of the current image (m_pThumbnail,
    // m_ThumbnailLength); both stay empty when no thumbnail could be made.
    void GetThumbnail();
    int Start();
    void Stop();

    // The tool tip text for a preview scale s (metres) of the given geometry, from string `id`.
    QString ScaleToolTip(int stringId, double scaleMeters, int geometry) const;

    CMaterialPreview* Preview() const { return m_pPreview.get(); }
    // The latest image drawn into the control (null before the first pass end), how many have
    // arrived from the render thread and how many of them have been painted.
    QImage DisplayedImage() const { return m_Display.latest(); }
    int ImagesReceived() const { return m_Display.received(); }
    int ImagesPainted() const { return m_ImagesPainted; }

    std::unique_ptr<CMaterialPreview> m_pPreview;
    std::unique_ptr<std::uint8_t[]> m_pThumbnail;
    int m_ThumbnailLength = 0;
    int m_PreviewGeometry = 0;
    int m_PreviewEngine = 0;
    float m_PreviewScale = 0.5f;
    float m_ToMeters = 1.0f;
    int m_bIgnore = 0;

    QMenu* contextMenuStrip1 = nullptr;
    QAction* sphereToolStripMenuItem = nullptr;
    QAction* cubeToolStripMenuItem = nullptr;
    QAction* slabToolStripMenuItem = nullptr;
    QAction* previewScaleToolStripMenuItem = nullptr;
    QAction* pathTracerToolStripMenuItem = nullptr;

signals:
    // The user chose another geometry, scale or engine; sender is this control.
    void PreviewGeometryChanged(QObject* sender);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void BuildMenu();
    void contextMenuStrip1_Opening();
    void GeometryItem_Click(int geometry);
    void previewScaleToolStripMenuItem_Click();
    void pathTracerToolStripMenuItem_Click();
    void ShowToolTip();

    zem::DisplayTarget m_Display{this};
    int m_ImagesPainted = 0;
    int m_LastPaintedImage = 0;
    bool m_bLocalized = false;
    QTimer m_ToolTipTimer;
};
