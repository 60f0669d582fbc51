/*
 * Builds the models that the tests open: boxMesh makes a box in Z-up drawing coordinates, and most
 * of the writers turn such boxes into files in a folder the caller names. Two writers fill an
 * aiScene by hand and let assimp export it; the OBJ and DXF writers compose their text themselves.
 * Where a format is Y-up, a point (x, y, z) is written as (x, z, -y). The writers return the path
 * of the model file, or an empty string when a file cannot be opened, saved or exported. The
 * folder must exist first, which tempFolder sees to.
 */
#include "Fixtures.h"

#include <QImage>

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

namespace zemhost_test {

namespace {

// STL and PLY are matched by prefix, so "stlb" counts as Z-up just as "stl" does, while 3DS must
// match whole. An id not named here counts as Y-up.
bool yUpFormat(const char* id) {
    const QString f = QString::fromLatin1(id);
    // STL, PLY and 3DS files are Z-up (assimp's 3DS exporter writes what it is given; its
    // importer turns the file to Y-up).
    return !f.startsWith(QLatin1String("stl")) && !f.startsWith(QLatin1String("ply")) && f != QLatin1String("3ds");
}

// The caller owns the returned mesh until it is put into a scene, whose destructor then frees it.
// The arrays come from new[] because assimp releases them with delete[].
aiMesh* makeBoxMesh(Vec3 lo, Vec3 hi, bool yUp, unsigned material) {
    const std::shared_ptr<DrawingMesh> box = boxMesh(lo, hi);
    auto* mesh = new aiMesh;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mMaterialIndex = material;
    mesh->mNumVertices = unsigned(box->positions.size());
    mesh->mVertices = new aiVector3D[mesh->mNumVertices];
    mesh->mNormals = new aiVector3D[mesh->mNumVertices];
    for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
        const Vec3& p = box->positions[i];
        const Vec3& n = box->normals[i];
        // This is a rotation about X, not a mirroring, so the triangles keep their winding and
        // still face outward. The corner (3, 1, 2) becomes (3, 2, -1).
        mesh->mVertices[i] = yUp ? aiVector3D(p.x, p.z, -p.y) : aiVector3D(p.x, p.y, p.z);
        mesh->mNormals[i] = yUp ? aiVector3D(n.x, n.z, -n.y) : aiVector3D(n.x, n.y, n.z);
    }
    mesh->mNumFaces = unsigned(box->triangleCount());
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        mesh->mFaces[f].mNumIndices = 3;
        // Each aiFace owns an index array of its own. Face 2 takes the box's indices 6, 7 and 8.
        mesh->mFaces[f].mIndices = new unsigned[3]{box->indices[3 * f], box->indices[3 * f + 1], box->indices[3 * f + 2]};
    }
    return mesh;
}

// AddProperty copies the data it is given, so the local name and colours may go out of scope. The
// colour is stored both as diffuse and as base colour because exporters differ in the key they
// read.
aiMaterial* makeMaterial(const char* name, aiColor3D color) {
    auto* m = new aiMaterial;
    aiString n(name);
    m->AddProperty(&n, AI_MATKEY_NAME);
    m->AddProperty(&color, 1, AI_MATKEY_COLOR_DIFFUSE);
    aiColor4D base(color.r, color.g, color.b, 1.0f);
    m->AddProperty(&base, 1, AI_MATKEY_BASE_COLOR);
    return m;
}

}  // namespace

// Corners are repeated for each face, giving 24 vertices and 36 indices, so that every vertex can
// carry the flat normal of its own face. hi must lie above lo on each axis, or the normals do not
// all point outward.
std::shared_ptr<DrawingMesh> boxMesh(const Vec3& lo, const Vec3& hi) {
    auto mesh = std::make_shared<DrawingMesh>();
    const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                       {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    // Each row runs counter-clockwise seen from outside: bottom, top, low y, high y, high x, low
    // x. The normal below depends on this order. For the bottom row of a unit box the edges
    // (0,1,0) and (1,1,0) give (0,0,-1).
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {3, 0, 4, 7}};
    for (const auto& f : faces) {
        const Vec3 n = normalized(cross(c[f[1]] - c[f[0]], c[f[2]] - c[f[0]]));
        const auto base = std::uint32_t(mesh->positions.size());
        for (int k = 0; k < 4; ++k) {
            mesh->positions.push_back(c[f[k]]);
            mesh->normals.push_back(n);
        }
        // The quad is split along its 0-2 diagonal; with base 4 this adds 4,5,6 and 4,6,7. The two
        // triangles of a face stay adjacent, which writeMappedObj relies on to assign materials.
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh->indices.push_back(base + i);
    }
    return mesh;
}

// The random UUID keeps apart the folders of calls and of test processes running at the same time.
QString tempFolder() {
    const QString path = QDir::tempPath() + QStringLiteral("/zemhost-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(path);
    return path;
}

// The scene on the stack owns everything hung under it, so both returns free the materials, meshes
// and nodes.
QString writeTwoBoxes(const QString& folder, const char* formatId, const char* extension) {
    const bool yUp = yUpFormat(formatId);
    aiScene scene;
    scene.mNumMaterials = 2;
    scene.mMaterials = new aiMaterial*[2]{makeMaterial("Red Paint", aiColor3D(0.8f, 0.1f, 0.1f)),
                                          makeMaterial("Blue Paint", aiColor3D(0.1f, 0.2f, 0.9f))};
    scene.mNumMeshes = 2;
    // The last argument indexes mMaterials above, so the order of the two arrays must stay in
    // step: 0 is red, 1 is blue.
    scene.mMeshes = new aiMesh*[2]{makeBoxMesh({0, 0, 0}, {1, 1, 1}, yUp, 0), makeBoxMesh({2, 0, 0}, {3, 1, 2}, yUp, 1)};
    scene.mMeshes[0]->mName = aiString("CubeA");
    scene.mMeshes[1]->mName = aiString("CubeB");
    scene.mRootNode = new aiNode("Root");
    const char* layers[2] = {"Walls", "Boxes"};
    const char* names[2] = {"CubeA", "CubeB"};
    scene.mRootNode->mNumChildren = 2;
    scene.mRootNode->mChildren = new aiNode*[2];
    // Gives Root > Walls > CubeA and Root > Boxes > CubeB, each leaf referring to mesh i. Filling
    // mChildren does not set mParent, so both directions are linked by hand.
    for (unsigned i = 0; i < 2; ++i) {
        auto* layer = new aiNode(layers[i]);
        layer->mParent = scene.mRootNode;
        auto* leaf = new aiNode(names[i]);
        leaf->mParent = layer;
        leaf->mNumMeshes = 1;
        leaf->mMeshes = new unsigned[1]{i};
        layer->mNumChildren = 1;
        layer->mChildren = new aiNode*[1]{leaf};
        scene.mRootNode->mChildren[i] = layer;
    }
    const QString path = folder + QStringLiteral("/two-boxes.") + QString::fromLatin1(extension);
    Assimp::Exporter exporter;
    if (exporter.Export(&scene, formatId, QFile::encodeName(path).constData()) != AI_SUCCESS) return {};
    return path;
}

QString writeMappedFbx(const QString& folder) {
    aiScene scene;
    aiMaterial* material = makeMaterial("Glowing", aiColor3D(0.0f, 0.0f, 0.0f));
    const aiColor3D emissive(0.2f, 1.0f, 0.2f);
    material->AddProperty(&emissive, 1, AI_MATKEY_COLOR_EMISSIVE);
    // The files are named without a folder, so a reader has to look for them beside the FBX.
    const struct {
        aiTextureType type;
        const char* file;
    } pictures[] = {{aiTextureType_NORMALS, "normal.png"}, {aiTextureType_SPECULAR, "specular.png"},
                    {aiTextureType_OPACITY, "opacity.png"}, {aiTextureType_EMISSIVE, "glow.png"}};
    for (const auto& p : pictures) {
        const aiString file(p.file);
        material->AddProperty(&file, AI_MATKEY_TEXTURE(p.type, 0));
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(qRgb(128, 128, 255));
        if (!picture.save(folder + QLatin1Char('/') + QLatin1String(p.file))) return {};
    }
    scene.mNumMaterials = 1;
    scene.mMaterials = new aiMaterial*[1]{material};
    scene.mNumMeshes = 1;
    // FBX is written Y-up, hence the fixed true.
    scene.mMeshes = new aiMesh*[1]{makeBoxMesh({0, 0, 0}, {1, 1, 1}, true, 0)};
    scene.mMeshes[0]->mName = aiString("Box");
    scene.mRootNode = new aiNode("Root");
    auto* leaf = new aiNode("Box");
    leaf->mParent = scene.mRootNode;
    leaf->mNumMeshes = 1;
    leaf->mMeshes = new unsigned[1]{0};
    scene.mRootNode->mNumChildren = 1;
    scene.mRootNode->mChildren = new aiNode*[1]{leaf};
    const QString path = folder + QStringLiteral("/glowing.fbx");
    Assimp::Exporter exporter;
    if (exporter.Export(&scene, "fbxa", QFile::encodeName(path).constData()) != AI_SUCCESS) return {};
    return path;
}

QString writeDxf(const QString& folder) {
    // A 3DFACE numbers its corners through the group codes: corner k uses 10+k, 20+k and 30+k. The
    // second Roof corner is therefore written as 11/4000, 21/0, 31/3000.
    const auto face = [](const char* layer, std::initializer_list<Vec3> corners) {
        QString s = QStringLiteral("0\n3DFACE\n8\n%1\n").arg(QLatin1String(layer));
        int k = 0;
        for (const Vec3& c : corners) {
            s += QStringLiteral("%1\n%2\n%3\n%4\n%5\n%6\n").arg(10 + k).arg(c.x).arg(20 + k).arg(c.y).arg(30 + k).arg(c.z);
            ++k;
        }
        return s;
    };
    // The value 4 of $INSUNITS declares millimetres, so the 4000 by 3000 roof measures 4 m by 3 m.
    QString text = QStringLiteral("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n");
    text += face("Roof", {{0, 0, 3000}, {4000, 0, 3000}, {4000, 3000, 3000}, {0, 3000, 3000}});
    text += face("Walls", {{0, 0, 0}, {4000, 0, 0}, {4000, 0, 3000}, {0, 0, 3000}});
    text += face("Walls", {{0, 3000, 0}, {4000, 3000, 0}, {4000, 3000, 3000}, {0, 3000, 3000}});
    text += QStringLiteral("0\nENDSEC\n0\nEOF\n");
    const QString path = folder + QStringLiteral("/faces.dxf");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(text.toLatin1());
    return path;
}

// The name serves both files and the mtllib line, so the OBJ finds its MTL in the same folder.
QString writeBoxObj(const QString& folder, const QString& name, float size) {
    const std::shared_ptr<DrawingMesh> box = boxMesh({0, 0, 0}, {size, size, size});
    QString obj = QStringLiteral("mtllib %1.mtl\no Room:Box\nusemtl Clay\n").arg(name);
    // Written Y-up, as OBJ files are.
    for (const Vec3& p : box->positions) obj += QStringLiteral("v %1 %2 %3\n").arg(p.x).arg(p.z).arg(-p.y);
    // OBJ counts vertices from 1, so the box's first triangle 0,1,2 is written as 1 2 3.
    for (std::size_t t = 0; t < box->triangleCount(); ++t)
        obj += QStringLiteral("f %1 %2 %3\n").arg(box->indices[3 * t] + 1).arg(box->indices[3 * t + 1] + 1).arg(box->indices[3 * t + 2] + 1);
    QFile f(folder + QLatin1Char('/') + name + QStringLiteral(".obj"));
    QFile m(folder + QLatin1Char('/') + name + QStringLiteral(".mtl"));
    if (!f.open(QIODevice::WriteOnly) || !m.open(QIODevice::WriteOnly)) return {};
    f.write(obj.toLatin1());
    m.write("newmtl Clay\nKd 0.6 0.4 0.3\n");
    return f.fileName();
}

// Materials follow the face order of boxMesh, starting with bottom and top. A list shorter than
// six is filled up with "Lamp".
QString writeMappedObj(const QString& folder, const QStringList& faceMaterials) {
    const std::shared_ptr<DrawingMesh> box = boxMesh({0, 0, 0}, {1, 1, 1});
    QString obj = QStringLiteral("mtllib box.mtl\no Box\n");
    for (const Vec3& p : box->positions) obj += QStringLiteral("v %1 %2 %3\n").arg(p.x).arg(p.z).arg(-p.y);
    // Three texture coordinates are enough, since each triangle uses 1, 2 and 3 for its corners.
    obj += QStringLiteral("vt 0 0\nvt 1 0\nvt 1 1\n");
    for (std::size_t t = 0; t < box->triangleCount(); ++t) {
        // Even triangles start a new face: triangle 4 switches to entry 2, and triangle 5 keeps
        // it.
        if (t % 2 == 0) obj += QStringLiteral("usemtl %1\n").arg(faceMaterials.value(int(t / 2), QStringLiteral("Lamp")));
        obj += QStringLiteral("f %1/1 %2/2 %3/3\n").arg(box->indices[3 * t] + 1).arg(box->indices[3 * t + 1] + 1).arg(box->indices[3 * t + 2] + 1);
    }
    QFile f(folder + QStringLiteral("/box.obj"));
    QFile m(folder + QStringLiteral("/box.mtl"));
    if (!f.open(QIODevice::WriteOnly) || !m.open(QIODevice::WriteOnly)) return {};
    f.write(obj.toLatin1());
    // On a case-sensitive file system Paint.PNG is found only by a lookup that ignores case.
    m.write("newmtl Lamp\nKd 0 0 0\nKe 1 0.5 0\n"
            "newmtl Painted\nKd 0.8 0.8 0.8\nmap_Kd Paint.PNG\nnorm normal.png\nmap_Ks missing.jpg\nmap_d opacity.png\n"
            "newmtl Stone\nKd 0.5 0.5 0.5\nmap_Bump bump.png\nmap_Kd broken.png\n");
    const struct {
        const char* name;
        QRgb color;
    } pictures[] = {{"paint.png", qRgb(40, 60, 200)}, {"normal.png", qRgb(128, 128, 255)},
                    {"opacity.png", qRgb(255, 255, 255)}, {"bump.png", qRgb(90, 90, 90)}};
    for (const auto& p : pictures) {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(p.color);
        if (!picture.save(folder + QLatin1Char('/') + QLatin1String(p.name))) return {};
    }
    // This file opens but cannot be decoded, a different failure from missing.jpg, which cannot be
    // opened at all.
    QFile broken(folder + QStringLiteral("/broken.png"));
    if (!broken.open(QIODevice::WriteOnly)) return {};
    broken.write("not a picture");
    return f.fileName();
}

}  // namespace zemhost_test
