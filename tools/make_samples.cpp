// Writes the sample drawings: a furnished room with a window ("Courtyard") and a Cornell box.
// Each is a model file (OBJ + MTL, Z up, named "Layer:Object") and a drawing file that adds the
// layers' colours, the lights and the saved view. Run: zem_make_samples <folder>
#include "DocumentSync.h"
#include "DrawingFile.h"
#include "DrawingLoader.h"
#include "ModelImporter.h"

#include <kyobjects/CKyDoc.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Builds two scenes in code, writes each as a model and reads it back through the importer, so the
// drawings are made from the files they refer to. ObjWriter gathers the geometry, writeMtl()
// writes the Material list, load() imports the result, and finish() saves it after lights, colours
// and view are added. The model, its materials and its texture have to be on disk before load()
// runs. Objects find their material by name alone, so the names given to object() must match the
// list. A failed step returns false up to main().
struct Material {
    const char* name;
    float kd[3];
    // The lists below fill these fields by position. An entry may stop early and keep the
    // defaults, but a field inserted in the middle would shift the values after it.
    float ks = 0.0f;
    float ns = 10.0f;
    // Opacity: 1 is solid, and the window glass has 0.08.
    float d = 1.0f;
    float ni = 1.5f;
    float ke[3] = {0.0f, 0.0f, 0.0f};
    // Path of the colour texture, written as it stands and so relative to the folder of the MTL
    // file. Null means no texture.
    const char* map = nullptr;
    float metallic = 0.0f;
};

// Collects geometry and writes it as OBJ.
class ObjWriter {
public:
    // OBJ names end at white space: spaces are written as underscores and turned back on import.
    void object(const QString& layer, const QString& name, const QString& material) {
        // Faces belong to the latest object line, so this has to be called before the geometry it
        // names. The colon parts layer from name. QString(...) makes a copy because replace()
        // changes the string it is called on.
        m_text << "o " << QString(layer).replace(' ', '_') << ':' << QString(name).replace(' ', '_') << "\nusemtl "
               << QString(material).replace(' ', '_') << '\n';
    }

    // An axis-aligned box between two corners; uvs in units of uvScale.
    void box(Vec3 lo, Vec3 hi, float uvScale = 100.0f) {
        // Corners 0 to 3 go round the bottom counter-clockwise seen from above, and 4 to 7 lie
        // over them in the same order. lo has to be the smaller corner on each axis, or faces can
        // turn inside out.
        const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                           {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        // Taken in reverse so that the normal points down: the first edge runs along +y and the
        // diagonal along +x and +y, and their cross product is -z.
        quad(c[0], c[3], c[2], c[1], uvScale);  // bottom
        quad(c[4], c[5], c[6], c[7], uvScale);  // top
        quad(c[0], c[1], c[5], c[4], uvScale);  // front (-y)
        quad(c[2], c[3], c[7], c[6], uvScale);  // back (+y)
        quad(c[1], c[2], c[6], c[5], uvScale);  // right (+x)
        quad(c[3], c[0], c[4], c[7], uvScale);  // left (-x)
    }

    // A quad a-b-c-d, counter-clockwise seen from the side its normal points to.
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, float uvScale = 100.0f) {
        // The normal comes from the first three corners, so they must not lie on one line, and d
        // has to be in their plane.
        const Vec3 n = normalized(cross(b - a, c - a));
        // Texture axes in the plane: u runs along the edge a-b and v at right angles to it. On the
        // top of the 500 x 420 floor with a scale of 100 they reach 5 and 4.2, so the planks
        // repeat about every metre.
        const Vec3 u = normalized(b - a), v = cross(n, u);
        const int base = m_vertexCount;
        // Each quad gets four vertices of its own, so faces meeting at an edge keep separate
        // normals and look flat.
        for (const Vec3& p : {a, b, c, d}) vertex(p, n, dot(p - a, u) / uvScale, dot(p - a, v) / uvScale);
        // Split along the diagonal a-c, which needs a convex quad.
        face(base, base + 1, base + 2);
        face(base, base + 2, base + 3);
    }

    // A vertical cylinder (optionally capped), centre of the base at c.
    void cylinder(Vec3 c, float radius, float height, int segments = 32, bool caps = true, float topRadius = -1.0f) {
        // A negative top radius stands for a straight cylinder.
        if (topRadius < 0.0f) topRadius = radius;
        const float pi = 3.1415927f;
        const int base = m_vertexCount;
        // One column more than there are segments: the last repeats the place of the first with u
        // = 1, so the texture does not run backwards across the seam. 32 segments give 33 columns.
        for (int i = 0; i <= segments; ++i) {
            const float a = 2.0f * pi * float(i) / float(segments);
            const Vec3 dir{std::cos(a), std::sin(a), 0.0f};
            // The normal leans by the difference of the radii. A shade going from 22 to 15 over a
            // height of 30 gives 30 outward to 7 upward; with equal radii it is level.
            const Vec3 n = normalized(Vec3{dir.x * height, dir.y * height, radius - topRadius});
            vertex(c + dir * radius, n, float(i) / float(segments), 0.0f);
            vertex(c + dir * topRadius + Vec3{0, 0, height}, n, float(i) / float(segments), 1.0f);
        }
        for (int i = 0; i < segments; ++i) {
            // Each column adds a bottom and then a top vertex, so k and k + 1 are this column and
            // k + 2 and k + 3 the next. The side faces below are counter-clockwise seen from
            // outside.
            const int k = base + 2 * i;
            face(k, k + 2, k + 3);
            face(k, k + 3, k + 1);
        }
        if (!caps) return;
        // The caps repeat the rim vertices because they need vertical normals, not those of the
        // side.
        for (int cap = 0; cap < 2; ++cap) {
            const float z = cap ? height : 0.0f, r = cap ? topRadius : radius;
            const Vec3 n{0, 0, cap ? 1.0f : -1.0f};
            // The rim follows the centre, so rim point i has the index centre + 1 + i.
            const int centre = m_vertexCount;
            vertex(c + Vec3{0, 0, z}, n, 0.5f, 0.5f);
            for (int i = 0; i <= segments; ++i) {
                const float a = 2.0f * pi * float(i) / float(segments);
                vertex(c + Vec3{std::cos(a) * r, std::sin(a) * r, z}, n, 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
            }
            for (int i = 0; i < segments; ++i) {
                // The top runs counter-clockwise seen from above. The bottom goes the other way
                // round, so that it faces down.
                if (cap) face(centre, centre + 1 + i, centre + 2 + i);
                else face(centre, centre + 2 + i, centre + 1 + i);
            }
        }
    }

    void sphere(Vec3 c, float radius, int rings = 16, int segments = 32) {
        const float pi = 3.1415927f;
        const int base = m_vertexCount;
        for (int r = 0; r <= rings; ++r) {
            // Runs from the lowest point at 0 to the highest at pi, which is why the height below
            // is -cos(t).
            const float t = pi * float(r) / float(rings);
            for (int s = 0; s <= segments; ++s) {
                const float p = 2.0f * pi * float(s) / float(segments);
                // On a unit sphere the direction is also the normal, so one vector serves for
                // both.
                const Vec3 n{std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), -std::cos(t)};
                vertex(c + n * radius, n, float(s) / float(segments), float(r) / float(rings));
            }
        }
        for (int r = 0; r < rings; ++r) {
            for (int s = 0; s < segments; ++s) {
                // A ring holds segments + 1 vertices, so with 32 segments the vertex above a is a
                // + 33. At each pole a whole ring falls on one point, and one of the two triangles
                // there has practically no area.
                const int a = base + r * (segments + 1) + s, b = a + segments + 1;
                face(a, a + 1, b + 1);
                face(a, b + 1, b);
            }
        }
    }

    bool write(const QString& path, const QString& mtlName) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        f.write(QStringLiteral("# Generated by zem_make_samples. Z up.\nmtllib %1\n").arg(mtlName).toUtf8());
        // Vertices go ahead of the object text, so each face refers to vertices already listed.
        f.write(m_vertices.toUtf8());
        // readAll() moves the stream's read position to the end, so an ObjWriter can be written
        // once: a second call would find no faces.
        f.write(m_text.readAll().toUtf8());
        return true;
    }

    // The stream writes straight into m_body, so m_body has to stay declared ahead of m_text to be
    // constructed first.
    ObjWriter() : m_text(&m_body) {}

private:
    // Position, normal and texture coordinate are added together, so one index is valid in all
    // three OBJ lists.
    void vertex(const Vec3& p, const Vec3& n, float u, float v) {
        m_vertices += QStringLiteral("v %1 %2 %3\nvn %4 %5 %6\nvt %7 %8\n")
                          .arg(p.x, 0, 'g', 7).arg(p.y, 0, 'g', 7).arg(p.z, 0, 'g', 7)
                          .arg(n.x, 0, 'g', 5).arg(n.y, 0, 'g', 5).arg(n.z, 0, 'g', 5)
                          .arg(u, 0, 'g', 5).arg(v, 0, 'g', 5);
        ++m_vertexCount;
    }
    // Takes indices from 0 while OBJ counts from 1: face(0, 1, 2) becomes "f 1/1/1 2/2/2 3/3/3".
    void face(int a, int b, int c) {
        m_text << "f";
        for (int i : {a, b, c}) m_text << ' ' << i + 1 << '/' << i + 1 << '/' << i + 1;
        m_text << '\n';
    }

    QString m_vertices;
    QString m_body;
    QTextStream m_text;
    // Index of the next vertex. Shapes read it before adding vertices and count their faces from
    // there.
    int m_vertexCount = 0;
};

bool writeMtl(const QString& path, const std::vector<Material>& materials) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Declared after the file and therefore destroyed before it, which flushes the buffered text
    // while the file is still open.
    QTextStream out(&f);
    out << "# Generated by zem_make_samples.\n";
    for (const Material& m : materials) {
        // Spaces become underscores just as in ObjWriter::object(); otherwise the usemtl lines
        // would not find their material.
        out << "\nnewmtl " << QString::fromLatin1(m.name).replace(' ', '_') << "\n";
        out << "Kd " << m.kd[0] << ' ' << m.kd[1] << ' ' << m.kd[2] << "\n";
        out << "Ks " << m.ks << ' ' << m.ks << ' ' << m.ks << "\nNs " << m.ns << "\n";
        out << "d " << m.d << "\nNi " << m.ni << "\n";
        // Written only for materials that glow, as Pm is only for metals, so the others carry
        // neither line.
        if (m.ke[0] + m.ke[1] + m.ke[2] > 0.0f) out << "Ke " << m.ke[0] << ' ' << m.ke[1] << ' ' << m.ke[2] << "\n";
        if (m.metallic > 0.0f) out << "Pm " << m.metallic << "\n";
        if (m.map) out << "map_Kd " << m.map << "\n";
    }
    return true;
}

// A small oak-coloured plank texture.
bool writeWoodTexture(const QString& path) {
    QImage img(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y) {
        // 256 rows in boards of 32 give eight planks.
        const int plank = y / 32;
        for (int x = 0; x < 256; ++x) {
            // The inner sine bends the grain along y, and the plank number shifts it so that
            // neighbouring boards differ. The result lies between 0 and 1.
            const float grain = 0.5f + 0.5f * std::sin(float(x) * 0.09f + std::sin(float(y) * 0.21f + plank) * 2.5f + plank * 1.7f);
            // Dark lines fall on the first row of each plank and on one end joint per plank. The
            // factor 97 staggers the joints: x = 0 for plank 0, 159 for plank 1 and 62 for plank
            // 2.
            const float seam = (y % 32 == 0 || (x + plank * 97) % 256 == 0) ? 0.55f : 1.0f;
            // At most 0.80 + 0.12 + 0.10 = 1.02, so the largest channel reaches 191 and stays
            // within a byte.
            const float tone = (0.80f + 0.12f * grain + 0.05f * float(plank % 3)) * seam;
            img.setPixel(x, y, qRgb(int(188 * tone), int(134 * tone), int(84 * tone)));
        }
    }
    // save() does not create folders, so the textures folder has to be there first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return img.save(path, "PNG");
}

void setLayerColors(Drawing& d, const std::vector<std::pair<QString, QColor>>& colors) {
    for (const auto& [name, color] : colors) d.setLayerColor(name, color);
}

// Takes the drawing over: it is freed on return, whether or not the file was written.
bool finish(std::unique_ptr<Drawing> d, const QString& path) {
    QString error;
    if (!DrawingFile::write(*d, path, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    std::printf("wrote %s (%zu objects, %zu triangles, %zu lights)\n", qPrintable(path), d->objects().size(),
                d->triangleCount(), d->lights().size());
    return true;
}

std::unique_ptr<Drawing> load(const QString& objPath, DrawingUnit unit) {
    QString error;
    ModelImporter::Options options;
    // The OBJ is written with Z up, so the importer must not turn it.
    options.yUp = false;
    auto model = ModelImporter::read(objPath, options, &error);
    if (!model) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return nullptr;
    }
    // Undoes the underscores of the OBJ and MTL names. Objects and materials go through the same
    // change, or an object's material name would no longer match; a real underscore in a name
    // would become a space too.
    const auto spaced = [](QString s) { return s.replace(QLatin1Char('_'), QLatin1Char(' ')); };
    for (DrawingObject& o : model->objects) {
        o.name = spaced(o.name);
        o.layer = spaced(o.layer);
        o.material = spaced(o.material);
    }
    for (DrawingMaterial& m : model->materials) m.name = spaced(m.name);
    ModelSource source;
    source.path = QFileInfo(objPath).absoluteFilePath();
    // The same setting as in the import options, so the drawing's record of its model agrees with
    // how it was read.
    source.yUp = false;
    return DrawingLoader::fromImported(*model, source, unit);
}

DrawingLight pointLight(const QString& name, Vec3 at, float lumens, float size, Vec3 color = {1.0f, 0.85f, 0.65f}) {
    DrawingLight l;
    l.name = name;
    l.info.SetGeometry(CKyLight::kSphere);
    l.info.SetDistribution(CKyLight::kOmni);
    // The name is held both by the drawing's light and by its info, and both are set to the same
    // text.
    l.info.SetName(name.toStdU16String());
    l.position = at;
    // Aims straight down from a point one unit below; the shelf spot replaces this with a target
    // of its own.
    l.aim = at - Vec3{0, 0, 1};
    l.size = size;
    l.info.SetFlux(lumens);
    l.info.SetColor(color.x, color.y, color.z);
    return l;
}

// The room, in centimetres: 500 x 420 x 280, a window of 220 x 150 in the south wall (y = 0)
// looking onto a courtyard.
bool makeCourtyard(const QString& folder) {
    // Values follow the field order of Material. An entry that sets metallic needs {} for the glow
    // and nullptr for the texture to reach it.
    const std::vector<Material> materials = {
        {"Oak Floor", {0.55f, 0.38f, 0.22f}, 0.08f, 60.0f, 1.0f, 1.5f, {}, "textures/oak.png"},
        {"Wall Paint", {0.82f, 0.79f, 0.72f}, 0.0f, 4.0f},
        {"Ceiling White", {0.88f, 0.88f, 0.86f}, 0.0f, 2.0f},
        {"Window Glass", {0.9f, 0.95f, 0.95f}, 0.9f, 900.0f, 0.08f, 1.52f},
        {"Brushed Aluminium", {0.80f, 0.80f, 0.82f}, 0.8f, 200.0f, 1.0f, 1.5f, {}, nullptr, 1.0f},
        {"Walnut", {0.30f, 0.18f, 0.10f}, 0.15f, 120.0f},
        {"Linen Fabric", {0.42f, 0.47f, 0.55f}, 0.0f, 2.0f},
        {"Wool Rug", {0.60f, 0.22f, 0.18f}, 0.0f, 1.0f},
        {"Lamp Shade", {0.95f, 0.90f, 0.80f}, 0.0f, 2.0f, 1.0f, 1.5f, {0.9f, 0.75f, 0.5f}},
        {"Chrome", {0.95f, 0.95f, 0.95f}, 1.0f, 1000.0f, 1.0f, 1.5f, {}, nullptr, 1.0f},
        {"Ceramic Glaze", {0.20f, 0.38f, 0.40f}, 0.5f, 400.0f},
        {"Courtyard Stone", {0.52f, 0.50f, 0.46f}, 0.0f, 4.0f},
        {"Lawn", {0.18f, 0.34f, 0.12f}, 0.0f, 2.0f},
        {"Book Covers", {0.55f, 0.15f, 0.12f}, 0.05f, 30.0f},
    };
    const float W = 500, D = 420, H = 280, T = 15;  // room size and wall thickness
    const float winX0 = 140, winX1 = 360, sill = 80, head = 230;
    ObjWriter obj;
    // Structure.
    obj.object("Floor", "Floor", "Oak Floor");
    // The slab lies below zero, so its top is the floor level from which the heights in the room
    // are measured.
    obj.box({0, 0, -5}, {W, D, 0}, 100.0f);
    obj.object("Ceiling", "Ceiling", "Ceiling White");
    obj.box({0, 0, H}, {W, D, H + 10});
    obj.object("Walls", "North Wall", "Wall Paint");
    // The north and south walls run past the room by the wall thickness and fill the corners; the
    // east and west walls fit between them.
    obj.box({-T, D, 0}, {W + T, D + T, H});
    obj.object("Walls", "West Wall", "Wall Paint");
    obj.box({-T, 0, 0}, {0, D, H});
    obj.object("Walls", "East Wall", "Wall Paint");
    obj.box({W, 0, 0}, {W + T, D, H});
    obj.object("Walls", "South Wall", "Wall Paint");
    // Four boxes leave the window open: one on each side, one below the sill and one above the
    // head. The opening runs from 140 to 360 across and from 80 to 230 in height.
    obj.box({-T, -T, 0}, {winX0, 0, H});
    obj.box({winX1, -T, 0}, {W + T, 0, H});
    obj.box({winX0, -T, 0}, {winX1, 0, sill});
    obj.box({winX0, -T, head}, {winX1, 0, H});
    // Window: frame, mullion and glass.
    obj.object("Window", "Window Frame", "Brushed Aluminium");
    obj.box({winX0, -9, sill}, {winX1, -5, sill + 5});
    obj.box({winX0, -9, head - 5}, {winX1, -5, head});
    obj.box({winX0, -9, sill}, {winX0 + 5, -5, head});
    obj.box({winX1 - 5, -9, sill}, {winX1, -5, head});
    obj.box({(winX0 + winX1) / 2 - 2.5f, -9, sill}, {(winX0 + winX1) / 2 + 2.5f, -5, head});
    obj.object("Window", "Window Glass", "Window Glass");
    // One unit thick and halfway through the frame's depth of -9 to -5. It starts where the 5 wide
    // frame bars end.
    obj.box({winX0 + 5, -7.5f, sill + 5}, {winX1 - 5, -6.5f, head - 5});
    obj.object("Window", "Window Sill", "Walnut");
    obj.box({winX0 - 5, 0, sill - 3}, {winX1 + 5, 18, sill});
    // Furniture: dining table and two chairs by the window.
    obj.object("Furniture", "Table", "Walnut");
    obj.box({190, 120, 72}, {330, 200, 76});
    // Legs of 4 x 4 set in 5 from the edges: with the top running from 190 to 330, they stand at
    // 195 to 199 and 321 to 325.
    for (float x : {195.0f, 321.0f})
        for (float y : {125.0f, 191.0f}) obj.box({x, y, 0}, {x + 4, y + 4, 72});
    for (int side = 0; side < 2; ++side) {
        // The chairs stand on opposite sides of the table, and back is the edge of the seat away
        // from it: y = 68 for the first, 252 for the second.
        const float y0 = side ? 212.0f : 68.0f, back = side ? y0 + 40.0f : y0;
        obj.object("Furniture", QStringLiteral("Chair %1").arg(side + 1), "Walnut");
        obj.box({240, y0, 44}, {280, y0 + 40, 48});
        for (float x : {241.0f, 276.0f})
            for (float y : {y0 + 1, y0 + 36}) obj.box({x, y, 0}, {x + 3, y + 3, 44});
        // The back rest is 3 thick and grows inward from that edge, to 68 to 71 on one chair and
        // 249 to 252 on the other.
        obj.box({240, back - (side ? 3.0f : 0.0f), 48}, {280, back + (side ? 0.0f : 3.0f), 90});
    }
    // Sofa against the east wall, facing west.
    obj.object("Fabric", "Sofa Base", "Linen Fabric");
    obj.box({410, 210, 10}, {495, 400, 45});
    obj.object("Fabric", "Sofa Back", "Linen Fabric");
    obj.box({475, 210, 45}, {495, 400, 90});
    obj.object("Fabric", "Sofa Arms", "Linen Fabric");
    obj.box({410, 200, 10}, {495, 215, 62});
    obj.box({410, 395, 10}, {495, 410, 62});
    obj.object("Fabric", "Cushions", "Linen Fabric");
    obj.box({420, 220, 45}, {472, 302, 56});
    obj.box({420, 308, 45}, {472, 390, 56});
    obj.object("Fabric", "Rug", "Wool Rug");
    obj.box({300, 230, 0}, {400, 390, 1.2f});
    // Bookshelf on the west wall.
    obj.object("Furniture", "Bookshelf", "Walnut");
    obj.box({0, 150, 0}, {35, 154, 200});
    obj.box({0, 286, 0}, {35, 290, 200});
    for (float z : {0.0f, 48.0f, 98.0f, 148.0f, 196.0f}) obj.box({0, 154, z}, {35, 286, z + 4});
    obj.object("Decor", "Books", "Book Covers");
    for (int shelf = 0; shelf < 3; ++shelf) {
        float y = 158;
        for (int b = 0; b < 9; ++b) {
            // Remainders vary the sizes without random numbers, so each run writes the same books:
            // 6 to 10 wide and 28 to 40 high. On the lowest shelf the tallest reaches 4 + 40 = 44,
            // under the next board at 48.
            const float w = 6.0f + float((b * 7 + shelf * 3) % 5), h = 28.0f + float((b * 5 + shelf) % 4) * 4.0f;
            obj.box({4, y, 4.0f + shelf * 50.0f}, {30, y + w, 4.0f + shelf * 50.0f + h});
            y += w + 1.5f;
        }
    }
    // Lamps: a floor lamp by the sofa and a pendant over the table.
    obj.object("Lighting Fixtures", "Floor Lamp Stand", "Brushed Aluminium");
    obj.cylinder({455, 170, 0}, 16, 2);
    obj.cylinder({455, 170, 2}, 1.5f, 150, 16);
    obj.object("Lighting Fixtures", "Floor Lamp Shade", "Lamp Shade");
    // Without caps the shade is open above and below. It spans 140 to 170 in height, around the
    // lamp's light at 155.
    obj.cylinder({455, 170, 140}, 22, 30, 32, false, 15);
    obj.object("Lighting Fixtures", "Pendant Cord", "Chrome");
    obj.cylinder({260, 160, 200}, 0.5f, 80, 8);
    obj.object("Lighting Fixtures", "Pendant Shade", "Lamp Shade");
    // The light of the pendant, at 192, sits inside this shade, which reaches from 185 to 203.
    obj.cylinder({260, 160, 185}, 25, 18, 32, false, 8);
    // Decor on the table.
    obj.object("Decor", "Vase", "Ceramic Glaze");
    obj.cylinder({235, 160, 76}, 6, 24, 24, true, 4);
    obj.object("Decor", "Chrome Sphere", "Chrome");
    // Centre height less radius is 83 - 7 = 76, so the sphere rests on the table top.
    obj.sphere({290, 150, 83}, 7);
    obj.object("Decor", "Glass Bowl", "Window Glass");
    obj.cylinder({300, 178, 76}, 10, 8, 32, true, 13);
    // Outside: a paved courtyard and a lawn.
    obj.object("Site", "Courtyard Paving", "Courtyard Stone");
    // The paving ends just below the room's floor level, and the lawn begins at its far edge,
    // another 5 lower.
    obj.box({-400, -600, -6}, {W + 400, -T, -1}, 200.0f);
    obj.object("Site", "Lawn", "Lawn");
    obj.box({-2000, -3000, -8}, {W + 2000, -600, -6}, 400.0f);

    const QString objPath = folder + QStringLiteral("/Courtyard.obj");
    // The texture path has to match the one in the Oak Floor entry, which is relative to this
    // folder. The first failure skips the remaining writes.
    if (!writeWoodTexture(folder + QStringLiteral("/textures/oak.png")) || !obj.write(objPath, QStringLiteral("Courtyard.mtl")) ||
        !writeMtl(folder + QStringLiteral("/Courtyard.mtl"), materials))
        return false;

    auto d = load(objPath, DrawingUnit::Centimeters);
    if (!d) return false;
    // Materials by layer where a whole layer shares one.
    setLayerColors(*d, {{QStringLiteral("Walls"), QColor(220, 214, 200)},
                        {QStringLiteral("Floor"), QColor(170, 120, 70)},
                        {QStringLiteral("Ceiling"), QColor(235, 235, 230)},
                        {QStringLiteral("Window"), QColor(120, 170, 200)},
                        {QStringLiteral("Furniture"), QColor(120, 80, 50)},
                        {QStringLiteral("Fabric"), QColor(110, 120, 150)},
                        {QStringLiteral("Lighting Fixtures"), QColor(240, 220, 160)},
                        {QStringLiteral("Decor"), QColor(90, 150, 150)},
                        {QStringLiteral("Site"), QColor(110, 130, 90)}});
    // The names carry spaces here because load() has already turned the underscores back.
    d->setLayerMaterial(QStringLiteral("Walls"), QStringLiteral("Wall Paint"));
    d->setLayerMaterial(QStringLiteral("Ceiling"), QStringLiteral("Ceiling White"));
    d->setLayerMaterial(QStringLiteral("Floor"), QStringLiteral("Oak Floor"));
    d->addLight(pointLight(QStringLiteral("Floor Lamp"), {455, 170, 155}, 1200.0f, 8.0f));
    d->addLight(pointLight(QStringLiteral("Pendant"), {260, 160, 192}, 900.0f, 6.0f));
    // Starts as an ordinary point light and is changed to a spot before it is added. The new aim
    // makes it lean toward the bookshelf on the west wall.
    DrawingLight spot = pointLight(QStringLiteral("Shelf Spot"), {60, 220, 265}, 400.0f, 4.0f, {1.0f, 0.95f, 0.85f});
    spot.info.SetGeometry(CKyLight::kPoint);
    spot.info.SetDistribution(CKyLight::kSpot);
    spot.aim = {10, 220, 120};
    spot.info.SetBeam(0.7f);
    spot.info.SetDiffuser(0.3f);
    d->addLight(spot);
    // Daylight through the window with the interior preset.
    {
        // A temporary document serves only to hold the preset. Its state is captured after the
        // preset is set, and it ends with this block.
        CKyDoc doc;
        doc.SetLightingFromPreset(CKyDoc::kPresetInteriorDaylight);
        doc.m_LightingPreset = CKyDoc::kPresetInteriorDaylight;
        d->storeDocumentState(document_sync::capture(doc));
    }
    Camera view;
    // The eye stands near the north-east corner, slightly above the sofa's back, and looks down
    // across the room toward the window.
    view.eye = {470, 395, 170};
    view.target = {215, 70, 95};
    view.fovDeg = 60.0f;
    d->setView(view);
    return finish(std::move(d), folder + QStringLiteral("/Courtyard.zemdrawing"));
}

// The Cornell box, in metres: 2 x 2 x 2, open toward -y, lit by a ceiling panel.
bool makeCornellBox(const QString& folder) {
    const std::vector<Material> materials = {
        {"White", {0.73f, 0.73f, 0.73f}},
        {"Red", {0.63f, 0.065f, 0.05f}},
        {"Green", {0.14f, 0.45f, 0.091f}},
        {"Light", {0.78f, 0.78f, 0.78f}, 0.0f, 1.0f, 1.0f, 1.5f, {17.0f, 12.0f, 4.0f}},
    };
    ObjWriter obj;
    obj.object("Walls", "Floor", "White");
    // The corner order turns each wall's normal into the box: up for the floor, down for the
    // ceiling, toward -y for the back wall.
    obj.quad({0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0});
    obj.object("Walls", "Ceiling", "White");
    obj.quad({0, 0, 2}, {0, 2, 2}, {2, 2, 2}, {2, 0, 2});
    obj.object("Walls", "Back Wall", "White");
    obj.quad({0, 2, 0}, {2, 2, 0}, {2, 2, 2}, {0, 2, 2});
    obj.object("Walls", "Left Wall", "Red");
    obj.quad({0, 0, 0}, {0, 2, 0}, {0, 2, 2}, {0, 0, 2});
    obj.object("Walls", "Right Wall", "Green");
    obj.quad({2, 0, 0}, {2, 0, 2}, {2, 2, 2}, {2, 2, 0});
    obj.object("Light", "Light Panel", "Light");
    // Hung 0.001 under the ceiling, because two surfaces at the same height would compete for the
    // same pixels.
    obj.quad({0.76f, 0.8f, 1.999f}, {0.76f, 1.2f, 1.999f}, {1.24f, 1.2f, 1.999f}, {1.24f, 0.8f, 1.999f});
    // Two blocks, turned about their centres.
    const auto block = [&](const QString& name, Vec3 c, float w, float h, float angleDeg) {
        obj.object("Blocks", name, "White");
        const float a = angleDeg * 3.1415927f / 180.0f, co = std::cos(a), si = std::sin(a);
        // Turns a corner about the block's centre, counter-clockwise seen from above for a
        // positive angle. The height passes through unchanged and c.z is not used, so blocks stand
        // on z = 0.
        const auto at = [&](float x, float y, float z) {
            return Vec3{c.x + x * co - y * si, c.y + x * si + y * co, z};
        };
        const float r = w / 2;
        const Vec3 b[4] = {at(-r, -r, 0), at(r, -r, 0), at(r, r, 0), at(-r, r, 0)};
        const Vec3 t[4] = {at(-r, -r, h), at(r, -r, h), at(r, r, h), at(-r, r, h)};
        obj.quad(t[0], t[1], t[2], t[3]);
        // The remainder joins the last side back to corner 0. No bottom is made, since the block
        // stands on the floor.
        for (int i = 0; i < 4; ++i) obj.quad(b[i], b[(i + 1) % 4], t[(i + 1) % 4], t[i]);
    };
    block(QStringLiteral("Short Block"), {1.3f, 0.65f, 0}, 0.6f, 0.6f, -17.0f);
    block(QStringLiteral("Tall Block"), {0.7f, 1.3f, 0}, 0.6f, 1.2f, 18.0f);

    const QString objPath = folder + QStringLiteral("/CornellBox.obj");
    if (!obj.write(objPath, QStringLiteral("CornellBox.mtl")) || !writeMtl(folder + QStringLiteral("/CornellBox.mtl"), materials))
        return false;
    auto d = load(objPath, DrawingUnit::Meters);
    if (!d) return false;
    setLayerColors(*d, {{QStringLiteral("Walls"), QColor(200, 200, 200)},
                        {QStringLiteral("Blocks"), QColor(230, 230, 230)},
                        {QStringLiteral("Light"), QColor(255, 240, 200)}});
    DrawingLight panel;
    panel.name = QStringLiteral("Ceiling Panel");
    panel.info.SetGeometry(CKyLight::kRectangle);
    panel.info.SetDistribution(CKyLight::kDiffuse);
    panel.info.SetName(u"Ceiling Panel");
    // The light sits just below the glowing quad and has its centre and its size: 1.24 - 0.76 =
    // 0.48 by 1.2 - 0.8 = 0.4.
    panel.position = {1.0f, 1.0f, 1.995f};
    panel.aim = {1.0f, 1.0f, 0.0f};
    panel.size = 0.48f;
    panel.height = 0.4f;
    panel.info.SetFlux(2400.0f);
    panel.info.SetColor(1.0f, 0.78f, 0.48f);
    d->addLight(panel);
    Camera view;
    // From 3.9 in front of the opening, its width of 2 covers about 29 degrees, so the whole box
    // fits in the 39.3 degree view with a margin.
    view.eye = {1.0f, -3.9f, 1.0f};
    view.target = {1.0f, 1.0f, 1.0f};
    view.fovDeg = 39.3f;
    d->setView(view);
    return finish(std::move(d), folder + QStringLiteral("/CornellBox.zemdrawing"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zem_make_samples <folder>\n");
        // Wrong usage gives 2, so a script can tell it from a failed sample, which gives 1.
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(folder);
    // The Cornell box is attempted only if the courtyard was written.
    return makeCourtyard(folder) && makeCornellBox(folder) ? 0 : 1;
}
