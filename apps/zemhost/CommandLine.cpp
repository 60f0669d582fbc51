#include "CommandLine.h"

#include "HeadlessRender.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

std::optional<int> positiveInt(const QString& text, int max) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < 1 || v > max) return std::nullopt;
    return v;
}

std::optional<Vec3> point(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 3) return std::nullopt;
    float v[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toFloat(&ok);
        if (!ok || !std::isfinite(v[i])) return std::nullopt;
    }
    return Vec3{v[0], v[1], v[2]};
}

}  // namespace

QStringList CommandLine::outputExtensions() {
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("tif"),
            QStringLiteral("tiff"), QStringLiteral("hdr"), QStringLiteral("exr"), QStringLiteral("zemimage")};
}

CommandLine CommandLine::parse(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return parse(args);
}

CommandLine CommandLine::parse(const QStringList& args) {
    CommandLine c;
    const auto fail = [&c](const QString& why) {
        c.action = Action::Error;
        c.error = why;
        return c;
    };
    bool render = false;
    bool farmNode = false;
    QStringList renderOnly;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const auto value = [&](QString* out) {
            if (i + 1 >= args.size() || args[i + 1].startsWith(QLatin1String("--"))) return false;
            *out = args[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            c.action = Action::Help;
            return c;
        } else if (a == QLatin1String("--render")) {
            if (!value(&v)) return fail(QStringLiteral("--render needs the drawing or model file to render"));
            if (!c.input.isEmpty()) return fail(QStringLiteral("only one drawing or model file can be given"));
            render = true;
            c.input = v;
        } else if (a == QLatin1String("--farm-node")) {
            if (!value(&v) || v.isEmpty()) return fail(QStringLiteral("--farm-node needs the farm folder"));
            if (farmNode) return fail(QStringLiteral("only one farm folder can be given"));
            farmNode = true;
            c.farmFolder = v;
        } else if (a == QLatin1String("--denoise")) {
            c.denoise = true;
            renderOnly << a;
        } else if (a == QLatin1String("--once")) {
            c.once = true;
        } else if (a == QLatin1String("--out")) {
            if (!value(&v)) return fail(QStringLiteral("--out needs the image file to write"));
            c.output = v;
            renderOnly << a;
        } else if (a == QLatin1String("--passes")) {
            const auto n = value(&v) ? positiveInt(v, 1000000) : std::nullopt;
            if (!n) return fail(QStringLiteral("--passes needs a whole number of at least 1"));
            c.passes = *n;
            renderOnly << a;
        } else if (a == QLatin1String("--width") || a == QLatin1String("--height")) {
            const auto n = value(&v) ? positiveInt(v, 16384) : std::nullopt;
            if (!n) return fail(QStringLiteral("%1 needs a whole number of pixels from 1 to 16384").arg(a));
            (a == QLatin1String("--width") ? c.width : c.height) = *n;
            renderOnly << a;
        } else if (a == QLatin1String("--threads")) {
            const auto n = value(&v) ? positiveInt(v, 4096) : std::nullopt;
            if (!n) return fail(QStringLiteral("--threads needs a whole number of at least 1"));
            c.threads = *n;
        } else if (a == QLatin1String("--engine")) {
            if (!value(&v) || v.trimmed().isEmpty()) return fail(QStringLiteral("--engine needs the name of an engine"));
            c.engine = v.trimmed();
            renderOnly << a;
        } else if (a == QLatin1String("--eye") || a == QLatin1String("--target")) {
            const auto p = value(&v) ? point(v) : std::nullopt;
            if (!p) return fail(QStringLiteral("%1 needs a point written X,Y,Z").arg(a));
            (a == QLatin1String("--eye") ? c.eye : c.target) = *p;
            renderOnly << a;
        } else if (a == QLatin1String("--fov")) {
            bool ok = false;
            const float f = value(&v) ? v.toFloat(&ok) : 0.0f;
            if (!ok || !(f > 0.0f && f < 180.0f)) return fail(QStringLiteral("--fov needs a vertical angle in degrees between 0 and 180"));
            c.fovDeg = f;
            renderOnly << a;
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            return fail(QStringLiteral("unknown option %1").arg(a));
        } else {
            if (!c.input.isEmpty()) return fail(QStringLiteral("only one drawing or model file can be given"));
            c.input = a;
        }
    }
    if (farmNode) {
        if (render) return fail(QStringLiteral("--farm-node and --render do not go together"));
        if (!c.input.isEmpty()) return fail(QStringLiteral("--farm-node takes no drawing or model file"));
        if (!renderOnly.isEmpty()) return fail(QStringLiteral("%1 only goes with --render").arg(renderOnly.front()));
        c.action = Action::FarmNode;
        return c;
    }
    if (c.once) return fail(QStringLiteral("--once only goes with --farm-node"));
    if (!render) {
        if (c.threads) return fail(QStringLiteral("--threads only goes with --render or --farm-node"));
        if (!renderOnly.isEmpty()) return fail(QStringLiteral("%1 only goes with --render").arg(renderOnly.front()));
        c.action = Action::Open;
        return c;
    }
    c.action = Action::Render;
    if (c.output.isEmpty()) return fail(QStringLiteral("--render needs --out FILE"));
    if (!outputExtensions().contains(QFileInfo(c.output).suffix().toLower()))
        return fail(QStringLiteral("--out must end in one of: .%1").arg(outputExtensions().join(QStringLiteral(", ."))));
    if (c.width.has_value() != c.height.has_value()) return fail(QStringLiteral("--width and --height go together"));
    if (c.eye.has_value() != c.target.has_value()) return fail(QStringLiteral("--eye and --target go together"));
    if (c.eye && *c.eye == *c.target) return fail(QStringLiteral("--eye and --target must be different points"));
    return c;
}

QString CommandLine::helpText() {
    return QStringLiteral(
        "Usage:\n"
        "  zemhost [DRAWING-OR-MODEL]\n"
        "  zemhost --render DRAWING-OR-MODEL --out FILE [options]\n"
        "  zemhost --farm-node FARM-FOLDER [--once] [--threads T]\n"
        "  zemhost --language-template FILE\n"
        "\n"
        "Opens a drawing (*.zemdrawing) or a model file (OBJ, glTF/GLB, FBX, COLLADA, PLY, STL,\n"
        "3DS, DXF) in the host window, or renders one without any window.\n"
        "\n"
        "Render options:\n"
        "  --out FILE             image to write; its extension picks the format:\n"
        "                         .jpg .png .tif .hdr .exr .ZemImage\n"
        "  --passes N             passes to render (default 16)\n"
        "  --width W --height H   image size in pixels (default: the drawing's render size)\n"
        "  --threads T            render threads (default: all cores)\n"
        "  --engine E             render engine\n"
        "  --eye X,Y,Z --target X,Y,Z\n"
        "                         camera in drawing units (default: the drawing's saved view,\n"
        "                         or for a model a view fitted to its extents)\n"
        "  --fov DEG              vertical field of view in degrees\n"
        "  --denoise              write the denoised image (EXR files keep the noisy one too)\n"
        "  -h, --help             this text\n"
        "\n"
        "Render node:\n"
        "  --farm-node FOLDER     takes the ready jobs of a render-farm folder one by one (each\n"
        "                         job goes to exactly one node), renders their tasks and marks\n"
        "                         each job done or failed; keeps watching the folder until stopped\n"
        "  --once                 takes the jobs that are ready now, then ends\n"
        "  --threads T            render threads (default: all cores)\n"
        "\n"
        "  --language-template FILE  writes an English language file with every window's texts\n"
        "                         and every message, the starting point of a translation\n"
        "\n"
        "Exit codes: 0 done, 2 wrong command line, 3 input cannot be read,\n"
        "4 output cannot be written, 5 the render failed (for a render node: a job failed).\n");
}

int CommandLine::runRender(const CommandLine& cmd) { return HeadlessRender::run(cmd); }
