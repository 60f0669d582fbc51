// Small fixtures for the host's tests: model files written by the test, and drawings built in
// memory.
#pragma once

#include "Drawing.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace zemhost_test {

// Two unit-ish boxes: "CubeA" (0..1)^3 on node "Walls" with a red material, "CubeB" from
// (2,0,0) to (3,1,2) on node "Boxes" with a blue one, in drawing (Z-up) coordinates, written in
// the file's own convention. formatId is an assimp exporter id ("obj", "gltf2", "glb2", "fbx",
// "collada", "ply", "stlb", "3ds"); returns the path or an empty string.
QString writeTwoBoxes(const QString& folder, const char* formatId, const char* extension);
// An ASCII DXF in millimetres with one 3DFACE quad on layer "Roof" and two on layer "Walls".
QString writeDxf(const QString& folder);
// An OBJ with one box named "Room:Box" of the given size, and its MTL.
QString writeBoxObj(const QString& folder, const QString& name = QStringLiteral("box"), float size = 1.0f);
// A unit box OBJ (paint.png is blue) whose triangles (12, two per face) use the materials named in `faceMaterials`
// (one per face, six), with box.mtl holding "Lamp" (black, Ke 1 0.5 0), "Painted" (map_Kd
// Paint.PNG, on disk as paint.png; norm normal.png; map_Ks missing.jpg, not on disk; map_d
// opacity.png) and "Stone" (map_Bump bump.png; map_Kd broken.png, not a picture).
QString writeMappedObj(const QString& folder, const QStringList& faceMaterials);
// An ASCII FBX box (written by assimp) whose material "Glowing" is black with emissive colour
// 0.2 1 0.2 (which assimp writes where its reader does not look) and names the pictures normal.png, specular.png, opacity.png and glow.png, all
// written beside it.
QString writeMappedFbx(const QString& folder);

// A box mesh from lo to hi.
std::shared_ptr<DrawingMesh> boxMesh(const Vec3& lo, const Vec3& hi);

// A fresh temporary folder per call, removed with the test's TMPDIR.
QString tempFolder();

}  // namespace zemhost_test
