// A row of rooms lit by daylight through many windows, with a terrace outside: the scene of the
// portal benchmark and of the portal tests. Room i (4 m wide, 4 m deep, 3 m high) spans
// x in [4i, 4i + 4], y in [-2, 2], z in [0, 3]; its north wall (y = 2) holds `windows` windows
// 1 m high (z in [1, 2]) side by side, each a pane of glass 1 cm thick placed on its own and
// marked as a daylight portal. The rooms stand on a ground plane that runs on south of the
// building as a terrace (y < -2.2, before a windowless wall 20 cm thick) and north as the
// street the windows face; the other walls are single faces. Header-only; no environment is set and the scene is not committed.
#pragma once

#include "CornellBox.h"
#include "kycore/Camera.h"
#include "kycore/Scene.h"

#include <algorithm>
#include <memory>

namespace windowrow {

using cornell::addQuad;

constexpr float kRoomWidth = 4.0f, kDepth = 2.0f, kHeight = 3.0f, kSillZ = 1.0f, kHeadZ = 2.0f, kSouthWall = 0.2f;

// The x range of window w of room i.
inline void windowSpan(int room, int w, int windows, float& x0, float& x1)
{
    const float pitch = kRoomWidth / float(windows);
    const float width = 0.6f * pitch;
    x0 = float(room) * kRoomWidth + (float(w) + 0.5f) * pitch - 0.5f * width;
    x1 = x0 + width;
}

struct Setup {
    int rooms = 4;
    int windows = 4;  // per room
    bool portals = true;
};

inline std::shared_ptr<kycore::Scene> build(const Setup& s)
{
    using kycore::Vec3;
    auto scene = std::make_shared<kycore::Scene>();
    kycore::Material wall;
    wall.baseColor = kycore::Rgb(0.6f);
    const uint32_t w = scene->addMaterial(wall);
    kycore::Material ground;
    ground.baseColor = kycore::Rgb(0.3f);
    const uint32_t g = scene->addMaterial(ground);
    const uint32_t pane = scene->addMaterial(cornell::clearGlass());

    const float x0 = 0.0f, x1 = float(s.rooms) * kRoomWidth, y0 = -kDepth, y1 = kDepth, z1 = kHeight;
    kycore::Mesh shell;
    addQuad(shell, {x0 - 30.0f, -40.0f, 0}, {x1 + 30.0f, -40.0f, 0}, {x1 + 30.0f, 30.0f, 0}, {x0 - 30.0f, 30.0f, 0}, g);
    addQuad(shell, {x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}, w);  // roof
    // The south wall, 20 cm thick: its inner face, outer face and the caps between them.
    const float ys = y0 - kSouthWall;
    addQuad(shell, {x0, y0, 0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y0, 0}, w);
    addQuad(shell, {x0, ys, 0}, {x1, ys, 0}, {x1, ys, z1}, {x0, ys, z1}, w);
    addQuad(shell, {x0, ys, z1}, {x1, ys, z1}, {x1, y0, z1}, {x0, y0, z1}, w);
    addQuad(shell, {x0, ys, 0}, {x0, ys, z1}, {x0, y0, z1}, {x0, y0, 0}, w);
    addQuad(shell, {x1, ys, 0}, {x1, y0, 0}, {x1, y0, z1}, {x1, ys, z1}, w);
    for (int i = 0; i <= s.rooms; ++i) {                                          // end and party walls
        const float x = float(i) * kRoomWidth;
        addQuad(shell, {x, y0, 0}, {x, y1, 0}, {x, y1, z1}, {x, y0, z1}, w);
    }
    // The north wall around its openings.
    addQuad(shell, {x0, y1, 0}, {x1, y1, 0}, {x1, y1, kSillZ}, {x0, y1, kSillZ}, w);
    addQuad(shell, {x0, y1, kHeadZ}, {x1, y1, kHeadZ}, {x1, y1, z1}, {x0, y1, z1}, w);
    float left = x0;
    for (int i = 0; i < s.rooms; ++i)
        for (int k = 0; k < s.windows; ++k) {
            float a, b;
            windowSpan(i, k, s.windows, a, b);
            addQuad(shell, {left, y1, kSillZ}, {a, y1, kSillZ}, {a, y1, kHeadZ}, {left, y1, kHeadZ}, w);
            left = b;
        }
    addQuad(shell, {left, y1, kSillZ}, {x1, y1, kSillZ}, {x1, y1, kHeadZ}, {left, y1, kHeadZ}, w);
    scene->addInstance(scene->addMesh(std::move(shell)), kycore::Transform());

    for (int i = 0; i < s.rooms; ++i)
        for (int k = 0; k < s.windows; ++k) {
            float a, b;
            windowSpan(i, k, s.windows, a, b);
            kycore::Mesh m;
            const float yi = y1 - 0.005f, yo = y1 + 0.005f;
            addQuad(m, {a, yi, kSillZ}, {b, yi, kSillZ}, {b, yi, kHeadZ}, {a, yi, kHeadZ}, pane);
            addQuad(m, {a, yo, kSillZ}, {a, yo, kHeadZ}, {b, yo, kHeadZ}, {b, yo, kSillZ}, pane);
            const uint32_t instance = uint32_t(scene->instances().size());
            scene->addInstance(scene->addMesh(std::move(m)), kycore::Transform());
            if (s.portals)
                scene->addDaylightPortal({instance, {}});
        }
    return scene;
}

// Inside room `room`, looking from its south side at the floor and the walls below the windows.
inline kycore::Camera roomCamera(int room)
{
    kycore::Camera cam;
    const float cx = (float(room) + 0.5f) * kRoomWidth;
    cam.position = {cx, -1.5f, 1.2f};
    cam.target = {cx, 0.5f, 0.0f};
    cam.up = {0, 0, 1};
    cam.fieldOfViewRadians = 1.3f;
    return cam;
}

// On the terrace, looking along the building's windowless south wall and the ground before it.
inline kycore::Camera terraceCamera(int rooms)
{
    kycore::Camera cam;
    const float cx = 0.5f * float(rooms) * kRoomWidth;
    cam.position = {cx, -8.0f, 1.6f};
    cam.target = {cx + 1.0f, -2.5f, 0.5f};
    cam.up = {0, 0, 1};
    cam.fieldOfViewRadians = 1.2f;
    return cam;
}

}  // namespace windowrow
