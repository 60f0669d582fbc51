// The host's navigation object behind one WalkAbout window: it owns the WalkAbout view (a
// CKyView on the render document), moves its camera, draws the interactive preview into the
// display window it is given (the software rasterizer, coarser while the camera moves and refined
// when it rests, with the background image behind the model; in panorama projection the whole
// sphere around the eye as the render maps it), keeps named views, slide shows,
// sun studies, animations, batch jobs and camera paths in the drawing (NavStore) and renders the
// view through the host's render view. UI thread only. HostServices creates and owns it; the
// WalkAbout window keeps the pointer until it has closed. Camera lengths of the view are metres.
#pragma once

#include "Camera.h"
#include "NavBatchJobs.h"
#include "NavCameraPaths.h"
#include "NavSlideShows.h"
#include "NavStore.h"
#include "PanoramaRasterizer.h"
#include "SoftwareRasterizer.h"

#include "host/CNavInfo.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <memory>
#include <vector>

class Drawing;
class HostWindow;
class QWidget;

class NavHost final : public QObject, public CNavInfo {
    Q_OBJECT
public:
    explicit NavHost(HostWindow* window);
    ~NavHost() override;
    NavHost(const NavHost&) = delete;
    NavHost& operator=(const NavHost&) = delete;

    // The drawing this object was made for has gone: nothing is read from or stored in the
    // drawing afterwards.
    void detach();
    bool isDetached() const { return m_detached; }
    // The display window the preview is drawn into; null before AttachDisplay or once it has gone.
    QWidget* display() const { return m_display.data(); }
    // The window of the display is still open.
    bool isInUse() const;

    // The preview as last drawn (at the resolution it was drawn at) and the camera it was drawn with.
    const QImage& previewFrame() const { return m_frame; }
    // The drawing object seen at a display pixel in the last preview; 0 for none.
    int previewObjectAt(int x, int y) const {
        return m_projection == kPanorama ? m_panorama.objectAt(x, y) : m_raster.objectAt(x, y);
    }
    Camera previewCamera(int width, int height) const;
    // Where the background image lies in the display, in display pixels; empty when none is shown.
    QRectF backgroundRect() const { return m_bgRect; }
    // One movement step in drawing units (the drawing's extent sets the scale).
    float stepUnits() const;

    int AttachDisplay(HWND display) override;
    void SetAspect(float heightOverWidth) override;
    void RedrawDisplay(HWND display) override;
    void WalkForward(float amount) override;
    void WalkTurn(float amount) override;
    void WalkTilt(float amount) override;
    void MoveVertical(float amount) override;
    void FlyForward(float amount) override;
    void FlyTurn(float amount) override;
    void FlyTilt(float amount) override;
    void MoveSideways(float amount) override;
    void SetFOV(float radians) override;
    float GetFOV() override;
    float GetVerticalShift() override;
    void GetCurrentView() override;
    void SetCurrentView() override;
    int SetBackground(const ZChar* pPath) override;
    void SetBackgroundFrame(int width, int height) override;
    void ShowBackground(int bOn) override;
    void SetDisplayMode(int mode) override;
    int GetDisplayMode() override;
    int Render(HWND owner, int passes, int a, int b, int c) override;
    int SaveView(const ZChar* pName) override;
    int LoadView(const ZChar* pName, int bForOutput) override;
    void ListViews(CNavViewCB* pCallback) override;
    void DeleteView(const ZChar* pName) override;
    void RenameView(const ZChar* pOld, const ZChar* pNew) override;
    void SetOutputSize(int width, int height) override;
    void UpdateModel() override;
    int GetProjection() override;
    void SetProjection(int projection) override;
    int GetMotion() override;
    void SetMotion(int motion) override;
    float GetSpeed() override;
    void SetSpeed(float speed) override;
    int OpenSlideShow(const ZChar* pName) override;
    void SetSlidePosition(float position, int bForFarm) override;
    int SaveSlideShow(const ZChar* pName, const CSlideInfo* pSlides, int count) override;
    int ListSlideShows(CNavViewCB* pCallback) override;
    int LoadSlideShow(const ZChar* pName, CNavViewCB* pCallback) override;
    int GetSlideCount() override;
    int GetFramesPerSecond() override;
    void SetFramesPerSecond(int fps) override;
    float GetTransition() override;
    void SetTransition(float seconds) override;
    float GetDelay() override;
    void SetDelay(float seconds) override;
    void SetSlideFolder(const ZChar* pFolder) override;
    const ZChar* GetSlideFolder() override;
    int GetPassesPerFrame() override;
    void SetPassesPerFrame(int passes) override;
    int SaveSunStudy(const ZChar* pName) override;
    int LoadSunStudy(const ZChar* pName) override;
    int ListSunStudies(CNavViewCB* pCallback) override;
    int SaveAnimation(const ZChar* pName) override;
    int LoadAnimation(const ZChar* pName) override;
    int ListAnimations(CNavViewCB* pCallback) override;
    int SetPathPosition(float t, float* pEye, float* pTarget) override;
    int DescribePaths(ZChar* pCamera, ZChar* pTarget) override;
    int PickPath(ZChar* pId) override;
    int ReservedSlot() override;
    int SaveBatchJob(const ZChar* pName, const CTaskInfo* pTasks, int count) override;
    int LoadBatchJob(const ZChar* pName, const CTaskInfo*& pTasks) override;
    int ListBatchJobs(CNavViewCB* pCallback) override;
    int LoadLightingFile(const ZChar* pPath) override;
    int SaveLightingFile(const ZChar* pPath) override;
    CKyView* GetImageView() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The sections keep their own state and work on the camera and the store through these.
    friend class NavSlideShows;
    friend class NavCameraPaths;
    friend class NavBatchJobs;

    // The stored items of one kind (a member of NavStore, such as &NavStore::views) by name.
    template <class Item>
    using Kind = std::map<QString, Item> NavStore::*;
    template <class Item>
    const Item* findItem(Kind<Item> kind, const QString& name) const;
    // Stores an item under a non-empty name as one undo step; false without a drawing.
    template <class Item>
    bool storeItem(Kind<Item> kind, const QString& name, Item item, const QString& what = QString());
    // Hands the names to a window's list, in order; the count.
    template <class Item>
    int listItems(Kind<Item> kind, CNavViewCB* callback) const;

    Drawing* drawing() const;
    double metersPerUnit() const;
    // The stored items, changed through a copy that replaces the drawing's.
    // `what` names the undo step (named after what differs when empty).
    void store(NavStore changed, const QString& what = QString());
    NavViewRecord capture() const;
    void apply(const NavViewRecord& record);
    void cameraOf(Vec3* eyeMeters, Vec3* direction) const;
    void setCamera(const Vec3& eyeMeters, const Vec3& direction);
    void levelUp();
    void move(const Vec3& deltaUnits);
    void turn(float radians);
    void tilt(float radians);
    // The camera changed: draw coarsely now and in full once it rests.
    void cameraChanged();
    void drawPreview(int divider);

    HostWindow* m_pWindow;
    std::unique_ptr<CKyView> m_view;
    QPointer<QWidget> m_display;
    SoftwareRasterizer m_raster;
    PanoramaRasterizer m_panorama;  // the preview in panorama projection
    QImage m_frame;
    QTimer m_refine;
    bool m_detached = false;

    int m_projection = 0;
    int m_motion = 0;
    int m_displayMode = 0;
    float m_speed = 1.0f;
    float m_shift = 0.0f;
    float m_aspect = 0.75f;
    int m_outputSize[2] = {0, 0};
    // The view's clipping distances the preview was last drawn with.
    float m_drawnClip[2] = {0.0f, 0.0f};

    QImage m_bgPicture;
    QRectF m_bgRect;
    bool m_showBackground = true;

    NavSlideShows m_slideShows{*this};
    NavCameraPaths m_cameraPaths{*this};
    NavBatchJobs m_batchJobs{*this};
};
