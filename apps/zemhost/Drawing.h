// The drawing the host application holds: model files it was made from, objects, layers,
// materials, lights, plants, the unit, the environment switches and the saved view.
// UI thread only. Every change goes through a mutator that advances revision(), which is how the
// window knows the drawing is unsaved and the services know the render document is stale.
#pragma once

#include "Camera.h"
#include "ClippingPlane.h"
#include "DrawingLayer.h"
#include "DrawingLight.h"
#include "DrawingMaterial.h"
#include "DrawingObject.h"
#include "DrawingPlant.h"
#include "DrawingUnits.h"
#include "ModelSource.h"
#include "NavStore.h"

#include <kyobjects/CKyHybridControl.h>

#include <optional>

#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

class Drawing {
public:
    // Layer name used for objects that come without one.
    static QString defaultLayerName() { return QStringLiteral("0"); }

    DrawingUnit unit() const { return m_unit; }
    void setUnit(DrawingUnit unit);
    double metersPerUnit() const { return drawing_units::metersPerUnit(m_unit); }

    // Model files.
    const std::vector<ModelSource>& models() const { return m_models; }
    int addModel(const ModelSource& model);
    // Pictures the imported models name that could not be found or read ("name (why)"), kept
    // until taken to be reported.
    void noteUnreadTextures(const QStringList& textures) { m_unreadTextures << textures; }
    QStringList takeUnreadTextures() { return std::exchange(m_unreadTextures, {}); }

    // Objects.
    const std::vector<DrawingObject>& objects() const { return m_objects; }
    const DrawingObject* object(int id) const;
    // Adds the object (its id is assigned here) and creates its layer if needed; returns the id.
    int addObject(DrawingObject object);
    bool setObjectMaterial(int id, const QString& material);
    bool setObjectLayer(int id, const QString& layer);
    bool setObjectProps(int id, const CKyObjectProps& props);
    bool setObjectGroundcover(int id, const QString& path);
    bool setObjectTextured(int id, bool textured);
    bool setObjectMesh(int id, std::shared_ptr<const DrawingMesh> mesh);
    bool setObjectDecals(int id, std::vector<CKyDecal> decals);
    // The material an object renders with: its own attachment, else its layer's; null when none.
    const DrawingMaterial* effectiveMaterial(const DrawingObject& object) const;

    // Layers.
    const std::vector<DrawingLayer>& layers() const { return m_layers; }
    const DrawingLayer* layer(const QString& name) const;
    // Adds a layer of that name unless one exists; returns whether it was added.
    bool addLayer(const DrawingLayer& layer);
    bool setLayerMaterial(const QString& layer, const QString& material);
    bool setLayerOn(const QString& layer, bool on);
    bool setLayerColor(const QString& layer, const QColor& color);

    // Materials: names are unique.
    const std::vector<DrawingMaterial>& materials() const { return m_materials; }
    const DrawingMaterial* material(const QString& name) const;
    // Adds the material; false (nothing changed) when the name is empty or already used.
    bool addMaterial(const DrawingMaterial& material);
    // Replaces the material of that name, keeping its place; false when there is none.
    bool replaceMaterial(const QString& name, const DrawingMaterial& material);
    bool setMaterialFilePath(const QString& name, const QString& path);
    // The proposed name when unused, else the first free "name N" (N = 1, 2, ...).
    QString uniqueMaterialName(const QString& proposed) const;

    // Lights: Ids are unique for the drawing's lifetime and never reused.
    const std::vector<DrawingLight>& lights() const { return m_lights; }
    const DrawingLight* light(int id) const;
    int addLight(DrawingLight light);
    bool updateLight(const DrawingLight& light);
    bool removeLight(int id);

    // Plants share the Id sequence of lights and objects.
    const std::vector<DrawingPlant>& plants() const { return m_plants; }
    const DrawingPlant* plant(int id) const;
    int addPlant(DrawingPlant plant);
    bool updatePlant(const DrawingPlant& plant);

    // Environment.
    bool groundPlane() const { return m_groundPlane; }
    void setGroundPlane(bool on);
    bool fog() const { return m_fog; }
    void setFog(bool on);
    const std::vector<ClippingPlane>& clippingPlanes() const { return m_clippingPlanes; }
    void addClippingPlane(const ClippingPlane& plane);
    void clearClippingPlanes();

    // The view saved with the drawing.
    const Camera& view() const { return m_view; }
    void setView(const Camera& view);

    // The name of the lighting scheme last applied; empty when none.
    const QString& lightingScheme() const { return m_lightingScheme; }
    void setLightingScheme(const QString& name);

    // Layer schemes: named sets of layer-to-material assignments.
    const QMap<QString, QMap<QString, QString>>& layerSchemes() const { return m_layerSchemes; }
    void saveLayerScheme(const QString& name);
    bool applyLayerScheme(const QString& name);
    bool deleteLayerScheme(const QString& name);
    void restoreLayerScheme(const QString& name, const QMap<QString, QString>& entries);

    // The render document's own settings (lighting, sun, sky, backgrounds, fog, channels and
    // render settings) as last taken from it, so that they are saved with the drawing. Storing
    // them is no change of the drawing: they mirror the document.
    struct DocumentState {
        QByteArray lightingScheme;  // the document's lighting scheme file content
        int maxPass = 0;
        int denoiseFinal = 0;
        int engine = 0;
        int maxThreads = 0;
        int renderFlags = 1;
        float indirectClamp = 0.0f;  // CKyDoc::IndirectClamp; 0 = off
        // Automatic saving of renderings (CKyDoc's switch, path, interval in passes, format).
        bool autoSave = false;
        QString autoSavePath;
        int autoSaveInterval = 1;
        int autoSaveFormat = 1;
        // The render view's image size and lens (CKyView), once the drawing has a render view.
        struct RenderView {
            int resolutionType = 1;
            int totalPixels = 480000;
            int pixelWidth = 800;
            int pixelHeight = 600;
            int pageUnits = 0;
            float pageWidth = 8.0f;
            float pageHeight = 6.0f;
            int density = 100;
            float depthOfField = 0.0f;
            float focalDistance = 5.0f;  // metres
            bool operator==(const RenderView&) const = default;
        };
        std::optional<RenderView> renderView;
        // The hybrid engine's sampling and photon settings.
        CKyHybridControl hybrid;
        bool operator==(const DocumentState&) const = default;
    };
    const DocumentState& documentState() const { return m_documentState; }
    void storeDocumentState(const DocumentState& state) { m_documentState = state; }

    // Named views, slide shows, sun studies, animations, batch jobs and paths of the WalkAbout.
    const NavStore& navigation() const { return m_navigation; }
    void setNavigation(NavStore navigation);

    // Extent of the objects on layers that are on, and of the lights.
    Bounds bounds() const;
    std::size_t triangleCount() const;

    std::uint64_t revision() const { return m_revision; }
    // Marks a change made to something the drawing does not model itself (render settings).
    void touch() { ++m_revision; }
    // Takes the content of an earlier copy (an undo step) as a new change: the revision moves on,
    // the saved view stays, and Ids handed out since are still never reused.
    void restoreFrom(const Drawing& earlier);

private:
    DrawingObject* findObject(int id);
    DrawingLayer* findLayer(const QString& name);

    DrawingUnit m_unit = DrawingUnit::Meters;
    std::vector<ModelSource> m_models;
    QStringList m_unreadTextures;
    std::vector<DrawingObject> m_objects;
    std::vector<DrawingLayer> m_layers;
    std::vector<DrawingMaterial> m_materials;
    std::vector<DrawingLight> m_lights;
    std::vector<DrawingPlant> m_plants;
    std::vector<ClippingPlane> m_clippingPlanes;
    QMap<QString, QMap<QString, QString>> m_layerSchemes;
    bool m_groundPlane = false;
    bool m_fog = false;
    Camera m_view;
    QString m_lightingScheme;
    DocumentState m_documentState;
    NavStore m_navigation;
    int m_nextId = 1;
    std::uint64_t m_revision = 0;
};
