/*
 * Turns the program's arguments into a CommandLine value: an action with its options, or
 * Action::Error with a message for the user. The argc/argv overload converts the strings, and the
 * list overload does the work in a fixed order: help, parser failures, version, missing values,
 * each option's own value, and last which options go together. The first failure found ends the
 * parse, so this order decides which message the user sees. Parsing prints nothing and does not
 * end the program. A finished render command goes through runRender to HeadlessRender.
 */
#include "CommandLine.h"

#include "HeadlessRender.h"

#include <kyobjects/KyVersion.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {

// Accepts 1 to max inclusive. Text that is no number or overflows an int clears ok, so "abc", "0"
// and "-3" all give nullopt, as does "86401" with a max of 86400.
std::optional<int> positiveInt(const QString& text, int max) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < 1 || v > max) return std::nullopt;
    return v;
}

// Needs exactly three comma-separated numbers. Spaces around each are trimmed, so "1, 2, 3" works,
// while "1,2" and "1,2,3," (four parts, the last one empty) give nullopt.
std::optional<Vec3> point(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 3) return std::nullopt;
    float v[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toFloat(&ok);
        // toFloat also accepts "inf" and "nan" as numbers, so ok alone would let a camera point
        // through that cannot be computed with.
        if (!ok || !std::isfinite(v[i])) return std::nullopt;
    }
    return Vec3{v[0], v[1], v[2]};
}

}  // namespace

QStringList CommandLine::outputExtensions() {
    // parse lowers the suffix of --out before looking it up here, so entries must be lower case;
    // "x.ZemImage" matches "zemimage". The error message lists them in this order.
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("tif"),
            QStringLiteral("tiff"), QStringLiteral("hdr"), QStringLiteral("exr"), QStringLiteral("zemimage")};
}

CommandLine CommandLine::parse(int argc, char** argv) {
    QStringList args;
    // Starts at 1 to leave out the program's path; the list overload puts a name of its own in
    // front for the parser.
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return parse(args);
}

CommandLine CommandLine::parse(const QStringList& args) {
    CommandLine c;
    // Returns a copy of c as filled so far, so a failed result can still hold values of options
    // read earlier. Callers have to look at action before using any other field.
    const auto fail = [&c](const QString& why) {
        c.action = Action::Error;
        c.error = why;
        return c;
    };
    // Options with a value, and what is said when it is missing.
    const struct {
        const char* name;
        const char* missing;
    } valued[] = {
        {"render", "--render needs the drawing or model file to render"},
        {"farm-node", "--farm-node needs the farm folder"},
        {"lease", "--lease needs a whole number of seconds from 2 to 86400"},
        {"farm-task", "--farm-task needs the job folder and the task number"},
        {"farm-status", "--farm-status needs the farm folder"},
        {"farm-submit", "--farm-submit needs the scheduler (slurm) and the job folder"},
        {"out", "--out needs the image file to write"},
        {"passes", "--passes needs a whole number of at least 1"},
        {"width", "--width needs a whole number of pixels from 1 to 16384"},
        {"height", "--height needs a whole number of pixels from 1 to 16384"},
        {"threads", "--threads needs a whole number of at least 1"},
        {"engine", "--engine needs the name of an engine"},
        {"eye", "--eye needs a point written X,Y,Z"},
        {"target", "--target needs a point written X,Y,Z"},
        {"fov", "--fov needs a vertical angle in degrees between 0 and 180"},
        {"seed", "--seed needs a whole number from 0 to 1000000000"},
    };
    // parse() of this class reports failure by its return value, whereas process() would print a
    // message and end the program itself.
    QCommandLineParser parser;
    // Without this mode Qt reads "-out" as the joined short options o, u and t; here it means the
    // same as "--out".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Lets options follow positional arguments, as in "--farm-task JOB 3 --threads 4".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const auto& o : valued) parser.addOption(QCommandLineOption(QString::fromLatin1(o.name), QString(), QStringLiteral("value")));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    parser.addOption(QCommandLineOption(QStringLiteral("version")));
    parser.addOption(QCommandLineOption(QStringLiteral("once")));
    parser.addOption(QCommandLineOption(QStringLiteral("denoise")));
    // The parser takes the first argument as the program's name.
    const bool parsed = parser.parse(QStringList{QStringLiteral("zemhost")} + args);
    // Help wins over everything else, as it always has.
    for (const QString& a : args)
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            // The raw arguments are searched, not the parser's result, so help is shown even when
            // parsing failed or when "--help" stands where an option's value was expected.
            c.action = Action::Help;
            return c;
        }
    const QStringList positional = parser.positionalArguments();
    if (!parsed) {
        const QStringList unknown = parser.unknownOptionNames();
        bool number = false;
        // A negative task number, as in "--farm-task JOB -3", reaches the parser as an unknown
        // option named "3". The comma expression runs toInt for its effect on number and then
        // tests number, so the user is told about the task number and not about an option.
        if (!unknown.isEmpty() && parser.isSet(QStringLiteral("farm-task")) && (unknown.front().toInt(&number), number))
            return fail(QStringLiteral("--farm-task needs the task number after the job folder"));
        // The parser gives names without dashes; one letter is shown as "-x", longer names with
        // two dashes.
        if (!unknown.isEmpty())
            return fail(QStringLiteral("unknown option %1%2").arg(unknown.front().size() == 1 ? QStringLiteral("-") : QStringLiteral("--"),
                                                                  unknown.front()));
        // The one other failure: the last option has no value.
        for (const auto& o : valued)
            if (!args.isEmpty() && args.back() == QStringLiteral("--%1").arg(QLatin1String(o.name))) return fail(QString::fromLatin1(o.missing));
        // Reached, for example, when the last option lacks its value but was written with one
        // dash: "-out" does not equal "--out" in the loop above, so Qt's own text is used.
        return fail(parser.errorText());
    }
    // Placed after the parser failures and before the value checks: an unknown option beats
    // --version, but "--version --passes 0" still gives the version.
    if (parser.isSet(QStringLiteral("version"))) {
        c.action = Action::Version;
        return c;
    }
    // A value that is the next option means the value is missing.
    for (const auto& o : valued) {
        // In "--out --passes 4" the parser takes "--passes" as the file name and leaves 4 as a
        // positional argument. Two dashes are required for the test, so negative values such as
        // "--eye -5,0,2" pass. Every value of a repeated option is tested, not just the one used.
        for (const QString& v : parser.values(QString::fromLatin1(o.name)))
            if (v.startsWith(QLatin1String("--"))) return fail(QString::fromLatin1(o.missing));
    }
    // Reads an option that should count once. The last value wins, so "--passes 4 --passes 8"
    // gives 8, and out stays untouched when the option is absent, which keeps the defaults of
    // CommandLine.
    const auto single = [&](const char* name, QString* out) {
        const QStringList values = parser.values(QString::fromLatin1(name));
        if (values.isEmpty()) return false;
        *out = values.last();
        return true;
    };

    // Scratch value shared by the checks below; it is only meaningful right after single returned
    // true.
    QString v;
    const bool render = single("render", &c.input);
    // single silently takes the last value, so a second file has to be caught by counting.
    if (parser.values(QStringLiteral("render")).size() > 1) return fail(QStringLiteral("only one drawing or model file can be given"));
    const bool farmNode = single("farm-node", &c.farmFolder);
    if (farmNode && c.farmFolder.isEmpty()) return fail(QStringLiteral("--farm-node needs the farm folder"));
    if (parser.values(QStringLiteral("farm-node")).size() > 1) return fail(QStringLiteral("only one farm folder can be given"));
    c.once = parser.isSet(QStringLiteral("once"));
    if (single("lease", &v)) {
        const auto n = positiveInt(v, 86400);
        // positiveInt already refuses 0 and below; the extra test refuses 1. An empty leaseSeconds
        // means the option was not given, which the checks further down rely on.
        if (!n || *n < 2) return fail(QStringLiteral("--lease needs a whole number of seconds from 2 to 86400"));
        c.leaseSeconds = *n;
    }

    // The farm's one-shot actions.
    Action farmOnly = Action::Error;  // Error: none of them
    int farmActions = 0;
    // Counts occurrences, so giving the same action twice is refused as well. The else-if chain
    // below can then take the first match without dropping another one unnoticed.
    for (const char* name : {"farm-task", "farm-status", "farm-submit"})
        farmActions += int(parser.values(QString::fromLatin1(name)).size());
    if (farmActions > 1) return fail(QStringLiteral("only one of --farm-task, --farm-status and --farm-submit can be given"));
    // Positional arguments still unclaimed. The farm actions take theirs from the front, and what
    // remains is treated as a drawing file further down.
    QStringList rest = positional;
    if (single("farm-status", &v)) {
        if (v.isEmpty()) return fail(QStringLiteral("--farm-status needs the farm folder"));
        c.farmFolder = v;
        farmOnly = Action::FarmStatus;
    } else if (single("farm-submit", &v)) {
        // The option's value is the scheduler, while the job folder is the first positional
        // argument: "--farm-submit slurm JOB".
        if (v != QLatin1String("slurm")) return fail(QStringLiteral("--farm-submit needs the scheduler (slurm) and the job folder"));
        if (rest.isEmpty() || rest.front().isEmpty()) return fail(QStringLiteral("--farm-submit slurm needs the job folder"));
        c.jobFolder = rest.takeFirst();
        farmOnly = Action::FarmSubmit;
    } else if (single("farm-task", &v)) {
        if (v.isEmpty()) return fail(QStringLiteral("--farm-task needs the job folder and the task number"));
        c.jobFolder = v;
        bool ok = false;
        // With no positional argument ok stays false, so the -1 is refused like any text that is
        // not a number. Task 0 is valid.
        const int n = rest.isEmpty() ? -1 : rest.front().toInt(&ok);
        if (!ok || n < 0) return fail(QStringLiteral("--farm-task needs the task number after the job folder"));
        // Without this the task number would be taken for a drawing file and the command refused.
        rest.removeFirst();
        c.taskNumber = n;
        farmOnly = Action::FarmTask;
    }

    // The options of a headless render, in the order given.
    QStringList renderOnly;
    // optionNames keeps the order in which the user wrote the options, so renderOnly.front() is
    // the first misplaced one: "--seed 1 --out a.png" without --render complains about --seed.
    // --threads is not in the list because farm commands accept it too.
    for (const QString& name : parser.optionNames()) {
        static const QStringList renderOptions{QStringLiteral("out"), QStringLiteral("passes"), QStringLiteral("width"),
                                               QStringLiteral("height"), QStringLiteral("engine"), QStringLiteral("eye"),
                                               QStringLiteral("target"), QStringLiteral("fov"), QStringLiteral("denoise"),
                                               QStringLiteral("seed")};
        if (renderOptions.contains(name)) renderOnly << QStringLiteral("--") + name;
    }
    // The result is ignored on purpose: output stays empty when --out is absent, and only a render
    // requires it, near the end.
    single("out", &c.output);
    c.denoise = parser.isSet(QStringLiteral("denoise"));
    if (single("passes", &v)) {
        const auto n = positiveInt(v, 1000000);
        if (!n) return fail(QStringLiteral("--passes needs a whole number of at least 1"));
        c.passes = *n;
    }
    for (const char* name : {"width", "height"}) {
        // An absent option leaves its optional empty, which the pair check for renders needs to
        // tell "not given" from a value.
        if (!single(name, &v)) continue;
        const auto n = positiveInt(v, 16384);
        if (!n) return fail(QStringLiteral("--%1 needs a whole number of pixels from 1 to 16384").arg(QLatin1String(name)));
        (std::strcmp(name, "width") == 0 ? c.width : c.height) = *n;
    }
    if (single("threads", &v)) {
        const auto n = positiveInt(v, 4096);
        if (!n) return fail(QStringLiteral("--threads needs a whole number of at least 1"));
        c.threads = *n;
    }
    if (single("engine", &v)) {
        if (v.trimmed().isEmpty()) return fail(QStringLiteral("--engine needs the name of an engine"));
        // Only blank names are refused here; whether such an engine exists is not checked.
        c.engine = v.trimmed();
    }
    for (const char* name : {"eye", "target"}) {
        if (!single(name, &v)) continue;
        const auto p = point(v);
        if (!p) return fail(QStringLiteral("--%1 needs a point written X,Y,Z").arg(QLatin1String(name)));
        (std::strcmp(name, "eye") == 0 ? c.eye : c.target) = *p;
    }
    if (single("seed", &v)) {
        bool ok = false;
        // Not positiveInt, because 0 is a valid seed.
        const int n = v.trimmed().toInt(&ok);
        if (!ok || n < 0 || n > 1000000000) return fail(QStringLiteral("--seed needs a whole number from 0 to 1000000000"));
        c.seed = n;
    }
    if (single("fov", &v)) {
        bool ok = false;
        const float f = v.toFloat(&ok);
        // Both ends are excluded. The comparison is negated as a whole so that "nan", which
        // toFloat accepts, fails too.
        if (!ok || !(f > 0.0f && f < 180.0f)) return fail(QStringLiteral("--fov needs a vertical angle in degrees between 0 and 180"));
        c.fovDeg = f;
    }
    // With --render the file came as the option's value, so no positional argument may be left;
    // without it one may be, the file to open.
    if (render ? !rest.isEmpty() : rest.size() > 1) return fail(QStringLiteral("only one drawing or model file can be given"));
    if (!render && !rest.isEmpty()) c.input = rest.front();

    if (farmOnly != Action::Error) {
        if (farmNode || render) return fail(QStringLiteral("the farm actions do not go with --farm-node or --render"));
        // input can only come from a leftover positional argument at this point: "--farm-task JOB
        // 3 extra" uses up 3 and is refused because of "extra".
        if (!c.input.isEmpty()) return fail(QStringLiteral("the farm actions take no drawing or model file"));
        if (!renderOnly.isEmpty()) return fail(QStringLiteral("%1 only goes with --render").arg(renderOnly.front()));
        if (c.once || c.leaseSeconds) return fail(QStringLiteral("--once and --lease only go with --farm-node"));
        // Listing a farm's jobs renders nothing, so a thread count has no use; the other two
        // actions accept it.
        if (c.threads && farmOnly == Action::FarmStatus) return fail(QStringLiteral("--threads does not go with --farm-status"));
        c.action = farmOnly;
        return c;
    }
    if (farmNode) {
        if (render) return fail(QStringLiteral("--farm-node and --render do not go together"));
        if (!c.input.isEmpty()) return fail(QStringLiteral("--farm-node takes no drawing or model file"));
        if (!renderOnly.isEmpty()) return fail(QStringLiteral("%1 only goes with --render").arg(renderOnly.front()));
        c.action = Action::FarmNode;
        return c;
    }
    // From here on the action is Open or Render, and neither has a use for --once or --lease.
    if (c.once) return fail(QStringLiteral("--once only goes with --farm-node"));
    if (c.leaseSeconds) return fail(QStringLiteral("--lease only goes with --farm-node"));
    if (!render) {
        if (c.threads) return fail(QStringLiteral("--threads only goes with --render or --farm-node"));
        if (!renderOnly.isEmpty()) return fail(QStringLiteral("%1 only goes with --render").arg(renderOnly.front()));
        // input may be empty here, which is allowed and means no file was named.
        c.action = Action::Open;
        return c;
    }
    // Set before the remaining checks; fail replaces it with Error when one of them does not hold.
    c.action = Action::Render;
    if (c.output.isEmpty()) return fail(QStringLiteral("--render needs --out FILE"));
    // suffix() is the text after the last dot, so "shot.v2.PNG" is looked up as "png".
    if (!outputExtensions().contains(QFileInfo(c.output).suffix().toLower()))
        return fail(QStringLiteral("--out must end in one of: .%1").arg(outputExtensions().join(QStringLiteral(", ."))));
    // True when exactly one of the two is given; both or neither is fine.
    if (c.width.has_value() != c.height.has_value()) return fail(QStringLiteral("--width and --height go together"));
    if (c.eye.has_value() != c.target.has_value()) return fail(QStringLiteral("--eye and --target go together"));
    // The pair check above guarantees that target is set whenever eye is, so both can be
    // dereferenced. Equal points would leave the camera without a viewing direction.
    if (c.eye && *c.eye == *c.target) return fail(QStringLiteral("--eye and --target must be different points"));
    return c;
}

QString CommandLine::helpText() {
    // Written by hand, so it has to be changed along with the code: the default of 16 passes
    // repeats CommandLine::passes, and the exit codes repeat the kExit constants.
    return QStringLiteral(
        "Usage:\n"
        "  zemhost [DRAWING-OR-MODEL]\n"
        "  zemhost --render DRAWING-OR-MODEL --out FILE [options]\n"
        "  zemhost --farm-node FARM-FOLDER [--once] [--lease S] [--threads T]\n"
        "  zemhost --farm-task JOB-FOLDER NUMBER [--threads T]\n"
        "  zemhost --farm-status FARM-FOLDER\n"
        "  zemhost --farm-submit slurm JOB-FOLDER [--threads T]\n"
        "  zemhost --language-template FILE\n"
        "  zemhost --version\n"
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
        "  --seed N               varies the sample pattern (default 0; the same seed, the same image)\n"
        "                         (the progress goes to stderr when that is a terminal)\n"
        "  --denoise              write the denoised image (EXR files keep the noisy one too)\n"
        "  -h, --help             this text\n"
        "  --version              the program's version\n"
        "\n"
        "Render node:\n"
        "  --farm-node FOLDER     takes the ready jobs of a render-farm folder one by one (each\n"
        "                         job goes to exactly one node), renders their tasks and marks\n"
        "                         each job done or failed; keeps watching the folder until stopped\n"
        "  --once                 takes the jobs that are ready now, then ends\n"
        "  --lease S              seconds a node's hold on a job lasts unless renewed (default\n"
        "                         60); another node takes over a job whose lease ran out\n"
        "  --farm-task JOB N      renders task N of a job on its own (skipped when done); the\n"
        "                         task that completes the job writes its pictures\n"
        "  --farm-status FOLDER   lists the jobs of a farm folder: state, tasks done, node\n"
        "  --farm-submit slurm JOB  submits the job's tasks to Slurm as an array (sbatch)\n"
        "  --threads T            render threads (default: all cores)\n"
        "\n"
        "  --language-template FILE  writes an English language file with every window's texts\n"
        "                         and every message, the starting point of a translation\n"
        "\n"
        "Exit codes: 0 done, 2 wrong command line, 3 input cannot be read,\n"
        "4 output cannot be written, 5 the render failed (for a render node: a job failed).\n");
}

QString CommandLine::versionText() {
    // ZEM_VERSION must expand to a string literal, as QStringLiteral builds its string at compile
    // time.
    return QStringLiteral("zemhost %1 (document model %2)\n").arg(QStringLiteral(ZEM_VERSION), QString::fromLatin1(KyObjectsVersion()));
}

// Expects a command line that parse returned with Action::Render: the checks for an output name, a
// known extension and complete size and camera pairs were made there and are not repeated here.
int CommandLine::runRender(const CommandLine& cmd) { return HeadlessRender::run(cmd); }
