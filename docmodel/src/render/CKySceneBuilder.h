// Translates a document and a view into what the render kernel renders: the kycore scene
// (meshes and their placements, materials, lights, environment), the camera, the image size and
// the render settings. Runs on the thread that starts a render, while nothing changes the
// document; the scene it returns is committed and immutable.
#pragma once

#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyView.h"
#include "kycore/Camera.h"
#include "kycore/RenderSettings.h"
#include "kycore/Scene.h"

#include <memory>
#include <string>

struct KyRenderJob {
    std::shared_ptr<kycore::Scene> scene;
    kycore::Camera camera;
    kycore::ImageSize image;
    kycore::RenderSettings settings;
    int lightingChannels = 1;
    std::string error;  // empty when the job is usable
};

class CKySceneBuilder {
public:
    static KyRenderJob Build(const CKyDoc& doc, const CKyView& view);
    static kycore::Material TranslateMaterial(const CKyMaterial& material, int glowChannel);
    // With automatic daylight portals, faces of this material become portals: some leaf of it
    // lets light through and is not marked "No Daylight Portal".
    static bool IsAutomaticPortalMaterial(const CKyMaterial& material);
    static bool TranslateLight(const CKyLight& light, kycore::Light& out);
    static kycore::Camera TranslateCamera(const CKyView& view);
    static kycore::RenderSettings TranslateSettings(const CKyDoc& doc);
    // The document's fog: scattering and absorption per metre, direction, colour (off unless enabled).
    static kycore::Fog TranslateFog(const CKyDoc& doc);
};
