/*
 * Converts the named navigation items between the fixed blocks of the navigation interface, the
 * records held in memory and JSON. Between blocks and records one field list per record serves
 * both directions, with a copier deciding which way the values go. For JSON each record has a
 * separate writer and reader, which have to agree on keys and shapes. Reading passes one Reader
 * through all the record functions; it notes a problem while parsing goes on with defaults, and
 * fromJson looks at it only at the end, returning a complete store or none.
 */
#include "NavStore.h"

#include "JsonReader.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace {

using nav::fromZ;
using nav::toZ;

// One field of a stored record from or to the navigation interface's blocks, whose texts are
// fixed UTF-16 buffers.
template <typename To, typename From>
void assign(To& to, const From& from) { to = from; }
// More specialized than the plain assignment above, so overload resolution prefers it for text
// buffers. N is deduced from the field, so the buffer length is never written by hand.
template <std::size_t N>
void assign(QString& to, const ZChar (&from)[N]) { to = fromZ(from); }
// The size of the target buffer goes along as the limit, which keeps the copy tied to the declared
// length of the block's field.
template <std::size_t N>
void assign(ZChar (&to)[N], const QString& from) { toZ(from, to, int(N)); }
// Matches only arrays of the same type and length. A pair copied to an array of three falls back
// to the plain assignment, which does not compile for arrays.
template <typename T, std::size_t N>
void assign(T (&to)[N], const T (&from)[N]) { std::copy(from, from + N, to); }

// The copiers that the field lists below take: each record names its fields once.
struct ToRecord {
    // For values going from a block to a record. R is deduced, so a const record handed in by
    // mistake fails to compile instead of being written.
    template <typename R, typename I>
    void operator()(R& record, const I& info) const { assign(record, info); }
};

// The opposite direction with the same argument order, record first, so that the field lists need
// not know which way they copy.
struct ToInfo {
    template <typename R, typename I>
    void operator()(const R& record, I& info) const { assign(info, record); }
};

// Study and Info are deduced together with their constness: sunStudyOf passes a const block and
// applySunStudy a const record. A field added here also has to go into sunStudyToJson,
// sunStudyFromJson and the comparison, or it gets lost on saving or its change goes unnoticed.
template <typename Study, typename Info, typename Copy>
void sunStudyFields(Study& s, Info& i, Copy copy) {
    copy(s.type, i.m_SunType);
    copy(s.flags, i.m_SunFlags);
    copy(s.daysPerFrame, i.m_SunDaysPerFrame);
    copy(s.minutesPerFrame, i.m_SunMinutesPerFrame);
    copy(s.minutes, i.m_SunMinutes);
    copy(s.days, i.m_SunDays);
    copy(s.day, i.m_SunDay);
    copy(s.time, i.m_SunTime);
    copy(s.startFrame, i.m_SunStartFrame);
    copy(s.maxFrame, i.m_SunMaxFrame);
    copy(s.passes, i.m_SunPasses);
    copy(s.size, i.m_SunSize);
    copy(s.brightness, i.m_SunBrightness);
    copy(s.burn, i.m_SunBurn);
    copy(s.saturation, i.m_SunSaturation);
    copy(s.folder, i.m_SunFolder);
}

// Texts, pairs and plain numbers can stand in one list because assign is chosen by the types of
// each pair of fields: folder goes through the text buffer overload, size through the array
// overload and frames through the plain one.
template <typename Animation, typename Info, typename Copy>
void animationFields(Animation& a, Info& i, Copy copy) {
    copy(a.frames, i.m_AnimFrames);
    copy(a.passes, i.m_AnimPasses);
    copy(a.flags, i.m_AnimFlags);
    copy(a.cameraPath, i.m_CameraPath);
    copy(a.targetPath, i.m_TargetPath);
    copy(a.folder, i.m_AnimFolder);
    copy(a.size, i.m_AnimSize);
    copy(a.startFrame, i.m_AnimStartFrame);
    copy(a.maxFrame, i.m_AnimMaxFrame);
    copy(a.brightness, i.m_AnimBrightness);
    copy(a.burn, i.m_AnimBurn);
    copy(a.saturation, i.m_AnimSaturation);
    copy(a.fov, i.m_AnimFOV);
}

// Nothing is checked against a range on this way. The limits on passes, output type and size apply
// only when taskFromJson reads a stored task.
template <typename Task, typename Info, typename Copy>
void taskFields(Task& n, Info& t, Copy copy) {
    copy(n.view, t.m_View);
    copy(n.passes, t.m_Passes);
    copy(n.note, t.m_Note);
    copy(n.output, t.m_Output);
    copy(n.outputType, t.m_OutputType);
    copy(n.lighting, t.m_Lighting);
    copy(n.override, t.m_bOverride);
    copy(n.width, t.m_Width);
    copy(n.height, t.m_Height);
}

// A float widens to the double of a JSON number without loss, so narrowing it again in the reader
// gives the same value.
QJsonArray vec(const Vec3& v) { return QJsonArray{v.x, v.y, v.z}; }
QJsonArray pair(const float v[2]) { return QJsonArray{v[0], v[1]}; }
QJsonArray pair(const int v[2]) { return QJsonArray{v[0], v[1]}; }

// Well inside the range of a float, about 3.4e38, so a number within these bounds stays finite
// when it is narrowed.
constexpr double kHuge = 1e30;
constexpr int kMaxInt = std::numeric_limits<int>::max();

// Collects the first problem and keeps going with defaults, so the caller refuses the whole store.
class Reader : public JsonReader {
public:
    Reader() : JsonReader(QStringLiteral("navigation value")) {}
    float real(const QJsonObject& o, const char* key, float fallback, double lo = -kHuge, double hi = kHuge) {
        return float(number(o, key, fallback, lo, hi));
    }
    // JSON has only one kind of number, so whole values are told apart here: 12.0 passes as 12,
    // while 12.5 records a problem and still returns 12, which is dropped with the rest of the
    // store. The bounds must lie within int, since a double outside it cannot be converted.
    int integer(const QJsonObject& o, const char* key, int fallback, int lo, int hi) {
        const double v = number(o, key, fallback, lo, hi);
        if (v != std::floor(v)) failValue(key, "is not whole");
        return int(v);
    }
    // An empty result means that the key is absent or its value is faulty; only the second records
    // a problem. A result that is not empty has exactly count finite numbers, so callers can index
    // it without a further check.
    std::vector<double> numbers(const QJsonObject& o, const char* key, int count) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return {};
        const QJsonArray a = v.toArray();
        std::vector<double> out;
        if (!v.isArray() || a.size() != count) {
            failValue(key, "has the wrong shape");
            return {};
        }
        for (const QJsonValue& e : a) {
            if (!e.isDouble() || !std::isfinite(e.toDouble())) {
                failValue(key, "is not a list of numbers");
                return {};
            }
            out.push_back(e.toDouble());
        }
        return out;
    }
    // Absent and faulty values both give the fallback. After a faulty one the problem is already
    // recorded, so the fallback only lets the reading go on.
    Vec3 vector(const QJsonObject& o, const char* key, const Vec3& fallback) {
        const auto n = numbers(o, key, 3);
        return n.empty() ? fallback : Vec3{float(n[0]), float(n[1]), float(n[2])};
    }
    // out must hold the defaults on entry, because it is written only for numbers that pass. Each
    // number is judged alone: one out of range keeps its default while the other is still taken.
    void floats2(const QJsonObject& o, const char* key, float out[2], double lo, double hi) {
        const auto n = numbers(o, key, 2);
        if (n.empty()) return;
        for (int i = 0; i < 2; ++i) {
            if (n[i] < lo || n[i] > hi) failValue(key, "is out of range");
            else out[i] = float(n[i]);
        }
    }
    void ints2(const QJsonObject& o, const char* key, int out[2], int lo, int hi) {
        const auto n = numbers(o, key, 2);
        if (n.empty()) return;
        for (int i = 0; i < 2; ++i) {
            // The range is compared on the double, before the conversion to int, which would be
            // undefined for a number such as 1e12. With limits of 1 to 1000000, [800, 600.5]
            // stores 800, leaves the second value as it was and records a problem.
            if (n[i] < lo || n[i] > hi || n[i] != std::floor(n[i]))
                failValue(key, "is out of range");
            else out[i] = int(n[i]);
        }
    }
    // The entries of a named collection: an object whose keys are the names.
    QJsonObject collection(const QJsonObject& o, const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        // A store without this kind of item is valid and reads as having none.
        if (v.isUndefined()) return {};
        if (!v.isObject()) fail(QStringLiteral("the navigation entry \"%1\" is not a record").arg(QLatin1String(key)));
        // For a value that is not an object this is empty, so after the failure above the loop has
        // nothing to visit.
        const QJsonObject c = v.toObject();
        for (auto it = c.begin(); it != c.end(); ++it) {
            if (it.key().isEmpty()) fail(QStringLiteral("a name in \"%1\" is empty").arg(QLatin1String(key)));
            // Lists pass as well as objects, because batch jobs and paths are stored as lists
            // under their names.
            if (!it.value().isObject() && !it.value().isArray())
                fail(QStringLiteral("the entry \"%1\" of \"%2\" is not a record").arg(it.key(), QLatin1String(key)));
        }
        return c;
    }
};

// Width and height of the pixels and of the page are separate members but share one key each,
// written as a list of two in the order width, height. viewFromJson relies on that order.
QJsonObject viewToJson(const NavViewRecord& v) {
    return QJsonObject{
        {QStringLiteral("resolutionType"), v.resolutionType},
        {QStringLiteral("totalPixels"), v.totalPixels},
        {QStringLiteral("pixels"), QJsonArray{v.pixelWidth, v.pixelHeight}},
        {QStringLiteral("pageUnits"), v.pageUnits},
        {QStringLiteral("page"), QJsonArray{v.pageWidth, v.pageHeight}},
        {QStringLiteral("density"), v.density},
        {QStringLiteral("panoramaWidth"), v.panoramaWidth},
        {QStringLiteral("projection"), v.projection},
        {QStringLiteral("eye"), vec(v.eye)},
        {QStringLiteral("direction"), vec(v.direction)},
        {QStringLiteral("up"), vec(v.up)},
        {QStringLiteral("fov"), v.fov},
        {QStringLiteral("shift"), v.shift},
        {QStringLiteral("depthOfField"), v.depthOfField},
        {QStringLiteral("focalDistance"), v.focalDistance},
        {QStringLiteral("nearClip"), v.nearClip},
        {QStringLiteral("farClip"), v.farClip},
        {QStringLiteral("bgImage"), v.bgImage},
        {QStringLiteral("bgFlags"), v.bgFlags},
        {QStringLiteral("bgScale"), pair(v.bgScale)},
        {QStringLiteral("bgOffset"), pair(v.bgOffset)},
        {QStringLiteral("bgHdr"), v.bgHdr},
    };
}

NavViewRecord viewFromJson(const QJsonObject& o, Reader& r) {
    // The new record supplies the defaults: each member is handed in as its own fallback, so a key
    // absent from the JSON leaves it as constructed. The readers of the other records work in the
    // same way.
    NavViewRecord v;
    v.resolutionType = r.integer(o, "resolutionType", v.resolutionType, 1, 3);
    v.totalPixels = r.integer(o, "totalPixels", v.totalPixels, 1, kMaxInt);
    // A local pair stands in for the two members, as ints2 needs an array. Without the key it
    // returns the defaults unchanged.
    int pixels[2] = {v.pixelWidth, v.pixelHeight};
    r.ints2(o, "pixels", pixels, 1, 1000000);
    v.pixelWidth = pixels[0];
    v.pixelHeight = pixels[1];
    v.pageUnits = r.integer(o, "pageUnits", v.pageUnits, 0, 1);
    float page[2] = {v.pageWidth, v.pageHeight};
    r.floats2(o, "page", page, 0.0, 1e6);
    v.pageWidth = page[0];
    v.pageHeight = page[1];
    v.density = r.integer(o, "density", v.density, 0, 1000000);
    v.panoramaWidth = r.integer(o, "panoramaWidth", v.panoramaWidth, 1, 1000000);
    v.projection = r.integer(o, "projection", v.projection, 0, 2);
    v.eye = r.vector(o, "eye", v.eye);
    v.direction = r.vector(o, "direction", v.direction);
    v.up = r.vector(o, "up", v.up);
    // A zero vector gives no orientation, and a slide show normalizes a blend of such directions.
    // The test comes after both vectors are read, so defaults are covered too.
    if (length(v.direction) == 0.0f || length(v.up) == 0.0f) r.fail(QStringLiteral("a view's direction is zero"));
    // The limits keep the angle above 0 and just below pi, where the tangent of half the angle is
    // positive and finite.
    v.fov = r.real(o, "fov", v.fov, 1e-4, 3.14159);
    v.shift = r.real(o, "shift", v.shift, -100.0, 100.0);
    v.depthOfField = r.real(o, "depthOfField", v.depthOfField, 0.0, 10.0);
    v.focalDistance = r.real(o, "focalDistance", v.focalDistance, 0.0, kHuge);
    v.nearClip = r.real(o, "nearClip", v.nearClip);
    v.farClip = r.real(o, "farClip", v.farClip);
    v.bgImage = r.text(o, "bgImage");
    // The size counts UTF-16 units without a terminator, so the longest path accepted has
    // kPathChars - 1 units and leaves room for the closing zero.
    if (v.bgImage.size() >= zem::kPathChars) r.fail(QStringLiteral("a background image path is too long"));
    v.bgFlags = r.integer(o, "bgFlags", v.bgFlags, 0, 3);
    r.floats2(o, "bgScale", v.bgScale, -kHuge, kHuge);
    r.floats2(o, "bgOffset", v.bgOffset, -kHuge, kHuge);
    v.bgHdr = r.integer(o, "bgHdr", v.bgHdr, 0, 1);
    return v;
}

// The slides are written as view names in running order, not as copies of the views. A name may
// occur more than once, and changing a view under its name changes every stored show that uses it.
QJsonObject slideShowToJson(const NavSlideShow& s) {
    return QJsonObject{
        {QStringLiteral("slides"), QJsonArray::fromStringList(s.slides)},
        {QStringLiteral("framesPerSecond"), s.framesPerSecond},
        {QStringLiteral("transition"), s.transition},
        {QStringLiteral("delay"), s.delay},
        {QStringLiteral("folder"), s.folder},
        {QStringLiteral("passesPerFrame"), s.passesPerFrame},
        {QStringLiteral("exposure"), s.exposure},
        {QStringLiteral("brightness"), s.brightness},
        {QStringLiteral("burn"), s.burn},
        {QStringLiteral("saturation"), s.saturation},
        {QStringLiteral("size"), pair(s.size)},
        {QStringLiteral("alpha"), s.alpha},
        {QStringLiteral("startFrame"), s.startFrame},
        {QStringLiteral("maxFrame"), s.maxFrame},
    };
}

NavSlideShow slideShowFromJson(const QJsonObject& o, Reader& r) {
    NavSlideShow s;
    const QJsonValue slides = o.value(QStringLiteral("slides"));
    // A show without the key has no slides. It can still be opened, but setPosition then has
    // nothing to place the camera on.
    if (!slides.isUndefined()) {
        if (!slides.isArray()) r.fail(QStringLiteral("the slides of a slide show are not a list"));
        for (const QJsonValue& e : slides.toArray()) {
            // Only the form of a name is checked. A show naming a view that is not in the store
            // still loads, and open refuses it when a run is asked for.
            if (!e.isString() || e.toString().isEmpty()) r.fail(QStringLiteral("a slide does not name a view"));
            s.slides << e.toString();
        }
    }
    s.framesPerSecond = r.integer(o, "framesPerSecond", s.framesPerSecond, 1, 1000);
    s.transition = r.real(o, "transition", s.transition, 0.0, 1e6);
    s.delay = r.real(o, "delay", s.delay, 0.0, 1e6);
    s.folder = r.text(o, "folder");
    s.passesPerFrame = r.integer(o, "passesPerFrame", s.passesPerFrame, 1, 1000000);
    s.exposure = r.integer(o, "exposure", s.exposure, 0, 2);
    s.brightness = r.real(o, "brightness", s.brightness);
    s.burn = r.real(o, "burn", s.burn);
    s.saturation = r.real(o, "saturation", s.saturation);
    r.ints2(o, "size", s.size, 1, 1000000);
    s.alpha = r.integer(o, "alpha", s.alpha, 0, 1);
    s.startFrame = r.integer(o, "startFrame", s.startFrame, 1, kMaxInt);
    s.maxFrame = r.integer(o, "maxFrame", s.maxFrame, 1, kMaxInt);
    return s;
}

// The size is the one member written as a list; the others are plain values under the member's own
// name, which sunStudyFromJson looks up again.
QJsonObject sunStudyToJson(const NavSunStudy& s) {
    return QJsonObject{
        {QStringLiteral("type"), s.type},         {QStringLiteral("flags"), s.flags},
        {QStringLiteral("daysPerFrame"), s.daysPerFrame}, {QStringLiteral("minutesPerFrame"), s.minutesPerFrame},
        {QStringLiteral("minutes"), s.minutes},   {QStringLiteral("days"), s.days},
        {QStringLiteral("day"), s.day},           {QStringLiteral("time"), s.time},
        {QStringLiteral("startFrame"), s.startFrame}, {QStringLiteral("maxFrame"), s.maxFrame},
        {QStringLiteral("passes"), s.passes},     {QStringLiteral("size"), pair(s.size)},
        {QStringLiteral("brightness"), s.brightness}, {QStringLiteral("burn"), s.burn},
        {QStringLiteral("saturation"), s.saturation}, {QStringLiteral("folder"), s.folder},
    };
}

NavSunStudy sunStudyFromJson(const QJsonObject& o, Reader& r) {
    NavSunStudy s;
    s.type = r.integer(o, "type", s.type, 0, 1);
    // Any value that is not negative is accepted, so bits that this code does not interpret
    // survive being read and written again.
    s.flags = r.integer(o, "flags", s.flags, 0, kMaxInt);
    s.daysPerFrame = r.integer(o, "daysPerFrame", s.daysPerFrame, 0, 100000);
    s.minutesPerFrame = r.integer(o, "minutesPerFrame", s.minutesPerFrame, 0, 100000);
    s.minutes = r.integer(o, "minutes", s.minutes, 0, 1000000);
    s.days = r.integer(o, "days", s.days, 0, 1000000);
    s.day = r.integer(o, "day", s.day, 0, 366);
    s.time = r.integer(o, "time", s.time, 0, 1440);
    // The frame numbers may be 0 here and in an animation, while those of a slide show start at 1.
    s.startFrame = r.integer(o, "startFrame", s.startFrame, 0, kMaxInt);
    s.maxFrame = r.integer(o, "maxFrame", s.maxFrame, 0, kMaxInt);
    s.passes = r.integer(o, "passes", s.passes, 0, 1000000);
    r.ints2(o, "size", s.size, 0, 1000000);
    s.brightness = r.real(o, "brightness", s.brightness);
    s.burn = r.real(o, "burn", s.burn);
    s.saturation = r.real(o, "saturation", s.saturation);
    s.folder = r.text(o, "folder");
    return s;
}

// The paths are written as the texts the record holds, without their points; the points are stored
// apart, in the paths collection of the store.
QJsonObject animationToJson(const NavAnimation& a) {
    return QJsonObject{
        {QStringLiteral("frames"), a.frames},       {QStringLiteral("passes"), a.passes},
        {QStringLiteral("flags"), a.flags},         {QStringLiteral("cameraPath"), a.cameraPath},
        {QStringLiteral("targetPath"), a.targetPath}, {QStringLiteral("folder"), a.folder},
        {QStringLiteral("size"), pair(a.size)},     {QStringLiteral("startFrame"), a.startFrame},
        {QStringLiteral("maxFrame"), a.maxFrame},   {QStringLiteral("brightness"), a.brightness},
        {QStringLiteral("burn"), a.burn},           {QStringLiteral("saturation"), a.saturation},
        {QStringLiteral("fov"), a.fov},
    };
}

NavAnimation animationFromJson(const QJsonObject& o, Reader& r) {
    NavAnimation a;
    a.frames = r.integer(o, "frames", a.frames, 0, kMaxInt);
    a.passes = r.integer(o, "passes", a.passes, 0, 1000000);
    a.flags = r.integer(o, "flags", a.flags, 0, kMaxInt);
    // Both path texts are taken as they stand, absent or not matching a stored path included, so
    // the animation loads independently of the paths.
    a.cameraPath = r.text(o, "cameraPath");
    a.targetPath = r.text(o, "targetPath");
    a.folder = r.text(o, "folder");
    r.ints2(o, "size", a.size, 0, 1000000);
    a.startFrame = r.integer(o, "startFrame", a.startFrame, 0, kMaxInt);
    a.maxFrame = r.integer(o, "maxFrame", a.maxFrame, 0, kMaxInt);
    a.brightness = r.real(o, "brightness", a.brightness);
    a.burn = r.real(o, "burn", a.burn);
    a.saturation = r.real(o, "saturation", a.saturation);
    // Unlike the field of view of a stored view, which must be at least 1e-4, this one may be 0.
    a.fov = r.real(o, "fov", a.fov, 0.0, 3.14159);
    return a;
}

// A task has no name of its own: it is one element of its job's list, and its place there is kept
// by the order of writing.
QJsonObject taskToJson(const NavTask& t) {
    return QJsonObject{
        {QStringLiteral("view"), t.view},     {QStringLiteral("passes"), t.passes},
        {QStringLiteral("note"), t.note},     {QStringLiteral("output"), t.output},
        {QStringLiteral("outputType"), t.outputType}, {QStringLiteral("lighting"), t.lighting},
        {QStringLiteral("override"), t.override}, {QStringLiteral("width"), t.width},
        {QStringLiteral("height"), t.height},
    };
}

NavTask taskFromJson(const QJsonObject& o, Reader& r) {
    NavTask t;
    t.view = r.text(o, "view");
    t.passes = r.integer(o, "passes", t.passes, 0, 1000000);
    t.note = r.text(o, "note");
    t.output = r.text(o, "output");
    t.outputType = r.integer(o, "outputType", t.outputType, 1, 10);
    t.lighting = r.text(o, "lighting");
    t.override = r.integer(o, "override", t.override, 0, 1);
    // Width and height must be at least 1 here, whereas the sizes of sun studies and animations
    // may be 0.
    t.width = r.integer(o, "width", t.width, 1, 1000000);
    t.height = r.integer(o, "height", t.height, 1, 1000000);
    return t;
}

// toJson may return an object or a list, since both convert to the value that insert takes. The
// names are unique in the map, so no insertion replaces an earlier one.
template <typename T, typename F>
QJsonObject collectionToJson(const std::map<QString, T>& items, F&& toJson) {
    QJsonObject o;
    for (const auto& [name, item] : items) o.insert(name, toJson(item));
    return o;
}

}  // namespace

// Floats are compared exactly, so the smallest change makes two views differ. The pairs are
// compared element by element because == on built-in arrays would compare their addresses. A
// member left out here would let a change to it pass as no change.
bool NavViewRecord::operator==(const NavViewRecord& o) const {
    return resolutionType == o.resolutionType && totalPixels == o.totalPixels && pixelWidth == o.pixelWidth &&
           pixelHeight == o.pixelHeight && pageUnits == o.pageUnits && pageWidth == o.pageWidth &&
           pageHeight == o.pageHeight && density == o.density && panoramaWidth == o.panoramaWidth &&
           projection == o.projection && eye == o.eye && direction == o.direction && up == o.up && fov == o.fov &&
           shift == o.shift && depthOfField == o.depthOfField && focalDistance == o.focalDistance &&
           nearClip == o.nearClip && farClip == o.farClip && bgImage == o.bgImage && bgFlags == o.bgFlags &&
           bgScale[0] == o.bgScale[0] && bgScale[1] == o.bgScale[1] && bgOffset[0] == o.bgOffset[0] &&
           bgOffset[1] == o.bgOffset[1] && bgHdr == o.bgHdr;
}

// The order of the slides counts: the same names in another order make a different show.
bool NavSlideShow::operator==(const NavSlideShow& o) const {
    return slides == o.slides && framesPerSecond == o.framesPerSecond && transition == o.transition &&
           delay == o.delay && folder == o.folder && passesPerFrame == o.passesPerFrame && exposure == o.exposure &&
           brightness == o.brightness && burn == o.burn && saturation == o.saturation && size[0] == o.size[0] &&
           size[1] == o.size[1] && alpha == o.alpha && startFrame == o.startFrame && maxFrame == o.maxFrame;
}

bool NavSunStudy::operator==(const NavSunStudy& o) const {
    return type == o.type && flags == o.flags && daysPerFrame == o.daysPerFrame &&
           minutesPerFrame == o.minutesPerFrame && minutes == o.minutes && days == o.days && day == o.day &&
           time == o.time && startFrame == o.startFrame && maxFrame == o.maxFrame && passes == o.passes &&
           size[0] == o.size[0] && size[1] == o.size[1] && brightness == o.brightness && burn == o.burn &&
           saturation == o.saturation && folder == o.folder;
}

bool NavAnimation::operator==(const NavAnimation& o) const {
    return frames == o.frames && passes == o.passes && flags == o.flags && cameraPath == o.cameraPath &&
           targetPath == o.targetPath && folder == o.folder && size[0] == o.size[0] && size[1] == o.size[1] &&
           startFrame == o.startFrame && maxFrame == o.maxFrame && brightness == o.brightness && burn == o.burn &&
           saturation == o.saturation && fov == o.fov;
}

// Entries count, not their contents: a batch job without tasks still makes the store non-empty.
bool NavStore::isEmpty() const {
    return views.empty() && slideShows.empty() && sunStudies.empty() && animations.empty() && batchJobs.empty() &&
           paths.empty();
}

// The returned record is a copy of the block's current values and does not follow later changes to
// it.
NavSunStudy NavStore::sunStudyOf(const CNavInfo& i) {
    NavSunStudy s;
    sunStudyFields(s, i, ToRecord{});
    return s;
}

// Overwrites the sun study fields of the block and leaves its other fields, such as those of an
// animation, alone.
void NavStore::applySunStudy(const NavSunStudy& s, CNavInfo& i) { sunStudyFields(s, i, ToInfo{}); }

NavAnimation NavStore::animationOf(const CNavInfo& i) {
    NavAnimation a;
    animationFields(a, i, ToRecord{});
    return a;
}

// Writes only the fields named in animationFields, so a loaded sun study in the same block is
// kept.
void NavStore::applyAnimation(const NavAnimation& a, CNavInfo& i) { animationFields(a, i, ToInfo{}); }

NavTask NavStore::taskOf(const CTaskInfo& t) {
    NavTask n;
    taskFields(n, t, ToRecord{});
    return n;
}

// The texts are copied into the buffers of the returned block, so it stays valid after the record
// has gone.
CTaskInfo NavStore::taskInfoOf(const NavTask& n) {
    CTaskInfo t;
    taskFields(n, t, ToInfo{});
    return t;
}

// Every kind gets its key even when it has no items; fromJson reads an empty collection and an
// absent one alike.
QJsonObject NavStore::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("views"), collectionToJson(views, viewToJson));
    o.insert(QStringLiteral("slideShows"), collectionToJson(slideShows, slideShowToJson));
    o.insert(QStringLiteral("sunStudies"), collectionToJson(sunStudies, sunStudyToJson));
    o.insert(QStringLiteral("animations"), collectionToJson(animations, animationToJson));
    // A job is a list under its name, not an object, so that the tasks keep their order.
    o.insert(QStringLiteral("batchJobs"), collectionToJson(batchJobs, [](const std::vector<NavTask>& tasks) {
                 QJsonArray a;
                 for (const NavTask& t : tasks) a.append(taskToJson(t));
                 return a;
             }));
    // Each point becomes a list of three numbers: a path from the origin to (1, 2, 0) is written
    // as [[0, 0, 0], [1, 2, 0]].
    o.insert(QStringLiteral("paths"), collectionToJson(paths, [](const NavPath& p) {
                 QJsonArray a;
                 for (const Vec3& v : p.points) a.append(vec(v));
                 return a;
             }));
    return o;
}

// The result is all or nothing. problem may be null, and it is left untouched when the reading
// succeeds.
std::optional<NavStore> NavStore::fromJson(const QJsonObject& json, QString* problem) {
    Reader r;
    NavStore store;
    // Held in a local because begin and end must come from the same object; calling collection in
    // the loop header would give two separate ones.
    const QJsonObject views = r.collection(json, "views");
    for (auto it = views.begin(); it != views.end(); ++it) store.views[it.key()] = viewFromJson(it.value().toObject(), r);
    const QJsonObject shows = r.collection(json, "slideShows");
    for (auto it = shows.begin(); it != shows.end(); ++it)
        store.slideShows[it.key()] = slideShowFromJson(it.value().toObject(), r);
    const QJsonObject studies = r.collection(json, "sunStudies");
    for (auto it = studies.begin(); it != studies.end(); ++it)
        store.sunStudies[it.key()] = sunStudyFromJson(it.value().toObject(), r);
    const QJsonObject animations = r.collection(json, "animations");
    for (auto it = animations.begin(); it != animations.end(); ++it)
        store.animations[it.key()] = animationFromJson(it.value().toObject(), r);
    const QJsonObject jobs = r.collection(json, "batchJobs");
    for (auto it = jobs.begin(); it != jobs.end(); ++it) {
        if (!it.value().isArray()) r.fail(QStringLiteral("the batch job \"%1\" is not a list").arg(it.key()));
        // The entry is made before its tasks are read, so a job with an empty list keeps its name.
        // The reference stays valid while the tasks are added, as nothing else is inserted into
        // the map meanwhile.
        std::vector<NavTask>& tasks = store.batchJobs[it.key()];
        for (const QJsonValue& t : it.value().toArray()) {
            if (!t.isObject()) r.fail(QStringLiteral("a task of \"%1\" is not a record").arg(it.key()));
            tasks.push_back(taskFromJson(t.toObject(), r));
        }
    }
    const QJsonObject paths = r.collection(json, "paths");
    for (auto it = paths.begin(); it != paths.end(); ++it) {
        NavPath& path = store.paths[it.key()];
        for (const QJsonValue& p : it.value().toArray()) {
            const QJsonArray a = p.toArray();
            // The size is tested before the elements, because indexing a QJsonArray past its end
            // is not allowed. [1, 2] therefore stops at the size, and [1, 2, "3"] at the type of
            // its third element.
            if (!p.isArray() || a.size() != 3 || !a[0].isDouble() || !a[1].isDouble() || !a[2].isDouble() ||
                !std::isfinite(a[0].toDouble()) || !std::isfinite(a[1].toDouble()) || !std::isfinite(a[2].toDouble())) {
                r.fail(QStringLiteral("a point of the path \"%1\" is not a point").arg(it.key()));
                // A faulty point is skipped rather than replaced by a default; the recorded
                // problem already decides that the path will not be used.
                continue;
            }
            path.points.push_back({float(a[0].toDouble()), float(a[1].toDouble()), float(a[2].toDouble())});
        }
    }
    // The one place where the outcome is decided: with ten good views and a single faulty point in
    // a path, the caller gets the problem text and no store, not the ten views.
    if (!r.problem.isEmpty()) {
        if (problem) *problem = r.problem;
        return std::nullopt;
    }
    return store;
}
