// What the drawing keeps for the WalkAbout and production windows: named views (camera, image
// size, lens and background of the WalkAbout view), slide shows, sun studies, animations, batch
// jobs and camera paths, each under its name, saved with the drawing file (JSON, see
// docs/formats.md). Plain value type; any thread, one at a time. Names are case-sensitive and
// never empty; the working copies "__LAST__" and "_LAST_" are stored like any other name.
#pragma once

#include "Vec3.h"

#include "host/CNavInfo.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace nav {
// Names and paths across the navigation interface, which passes them as null-terminated UTF-16.
inline QString fromZ(const ZChar* text) { return text ? QString::fromUtf16(text) : QString(); }
// Writes at most size - 1 code units and the terminator.
inline void toZ(const QString& text, ZChar* out, int size) {
    const int n = std::min<int>(int(text.size()), size - 1);
    for (int i = 0; i < n; ++i) out[i] = text.at(i).unicode();
    out[n] = 0;
}
}  // namespace nav

// One stored WalkAbout view. Lengths in metres, angles in radians.
struct NavViewRecord {
    // Image size.
    int resolutionType = 2;
    int totalPixels = 480000;
    int pixelWidth = 800;
    int pixelHeight = 600;
    int pageUnits = 0;
    float pageWidth = 8.0f;
    float pageHeight = 6.0f;
    int density = 100;
    int panoramaWidth = 2000;
    // Camera: projection 0 perspective, 1 two-point perspective, 2 panorama; the field of view
    // spans the image width; shift is the two-point vertical image shift.
    int projection = 0;
    Vec3 eye{10.0f, -10.0f, 5.0f};
    Vec3 direction{-0.6396021f, 0.6396021f, -0.4264014f};
    Vec3 up{0.0f, 0.0f, 1.0f};
    float fov = 0.7853982f;
    float shift = 0.0f;
    // Lens.
    float depthOfField = 0.0f;
    float focalDistance = 5.0f;
    float nearClip = 0.0f;
    float farClip = 0.0f;
    // Background image behind the preview.
    QString bgImage;
    int bgFlags = 2;
    float bgScale[2] = {1.0f, 1.0f};
    float bgOffset[2] = {0.0f, 0.0f};
    int bgHdr = 0;

    bool operator==(const NavViewRecord& other) const;
};

struct NavSlideShow {
    QStringList slides;  // view names, in order
    int framesPerSecond = 30;
    float transition = 3.0f;
    float delay = 1.0f;
    QString folder;
    int passesPerFrame = 10;
    int exposure = 0;
    float brightness = 0.0f;
    float burn = 0.0f;
    float saturation = 1.0f;
    int size[2] = {320, 240};
    int alpha = 0;
    int startFrame = 1;
    int maxFrame = 99999;
    bool operator==(const NavSlideShow& other) const;
};

struct NavSunStudy {
    int type = 0;
    int flags = 1;
    int daysPerFrame = 2;
    int minutesPerFrame = 5;
    int minutes = 720;
    int days = 365;
    int day = 180;
    int time = 420;
    int startFrame = 1;
    int maxFrame = 99999;
    int passes = 5;
    int size[2] = {320, 240};
    float brightness = 0.0f;
    float burn = 0.0f;
    float saturation = 1.0f;
    QString folder;
    bool operator==(const NavSunStudy& other) const;
};

struct NavAnimation {
    int frames = 100;
    int passes = 20;
    int flags = 6;
    QString cameraPath;
    QString targetPath;
    QString folder;
    int size[2] = {320, 240};
    int startFrame = 1;
    int maxFrame = 99999;
    float brightness = 0.0f;
    float burn = 0.0f;
    float saturation = 1.0f;
    float fov = 0.6981317400932312f;
    bool operator==(const NavAnimation& other) const;
};

struct NavTask {
    QString view;
    int passes = 20;
    QString note;
    QString output;
    int outputType = 1;
    QString lighting;
    int override = 0;
    int width = 640;
    int height = 480;
    bool operator==(const NavTask&) const = default;
};

// A camera or target path: points picked in the drawing, in drawing units.
struct NavPath {
    std::vector<Vec3> points;
    bool operator==(const NavPath&) const = default;
};

class NavStore {
public:
    std::map<QString, NavViewRecord> views;
    std::map<QString, NavSlideShow> slideShows;
    std::map<QString, NavSunStudy> sunStudies;
    std::map<QString, NavAnimation> animations;
    std::map<QString, std::vector<NavTask>> batchJobs;
    std::map<QString, NavPath> paths;

    bool isEmpty() const;
    bool operator==(const NavStore&) const = default;

    // The record's sun-study and animation members to and from stored values.
    static NavSunStudy sunStudyOf(const CNavInfo& info);
    static void applySunStudy(const NavSunStudy& study, CNavInfo& info);
    static NavAnimation animationOf(const CNavInfo& info);
    static void applyAnimation(const NavAnimation& animation, CNavInfo& info);
    static NavTask taskOf(const CTaskInfo& task);
    static CTaskInfo taskInfoOf(const NavTask& task);

    QJsonObject toJson() const;
    // All or nothing: a malformed entry refuses the whole object with the first problem found.
    static std::optional<NavStore> fromJson(const QJsonObject& json, QString* problem);
};
