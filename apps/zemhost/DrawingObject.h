// One object of the drawing: a mesh on a layer, with an optional material attachment and its
// render properties. Plain value type owned by the Drawing.
#pragma once

#include "DrawingMesh.h"

#include <kyobjects/CKyDecal.h>
#include <kyobjects/CKyObjectProps.h>

#include <QString>
#include <memory>
#include <vector>

struct DrawingObject {
    int id = 0;
    QString name;
    QString layer;
    // The attached material; empty means "by layer".
    QString material;
    CKyObjectProps props;
    std::shared_ptr<const DrawingMesh> mesh;
    // The model file this object came from (index into Drawing::models()) and its place in it.
    int model = -1;
    int modelIndex = -1;
    // A textured mesh object keeps the materials and textures of its model file.
    bool textured = false;
    // The groundcover file scattered over this object; empty when none.
    QString groundcover;
    // Decals on the object, in their order; placements are in metres.
    std::vector<CKyDecal> decals;
};
