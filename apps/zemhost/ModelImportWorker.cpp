// The child-process side of model import: ModelImporter::read starts `zemhost --import-worker`,
// watches its time, memory and progress, and reads the model back from the worker's output.
//
// Worker protocol: one binary model (kMagic, then a QDataStream of the model), written when the
// read has succeeded to descriptor 3 when that is a file the parent opened, else to standard
// output; standard error carries lines
// "zem-progress <fraction>" while reading, "zem-log <level> <category> <message>" for what the
// worker logs (the parent writes it into its own log) and "zem-error <message>" when the file is
// refused. The parent names in ZEM_IMPORT_LOG the least level of the import category it shows.
// Exit codes: 0 read, 2 refused, 3 out of memory; anything else, or a signal, is a crash.
#include "ImportWorkerLines.h"
#include "ModelImporter.h"

#include "kyobjects/KyLog.h"

#include <assimp/ProgressHandler.hpp>

#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QThread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <new>

namespace {

constexpr char kMagic[] = "ZEMMODEL1";
constexpr int kExitRefused = 2;
constexpr int kExitOutOfMemory = 3;
// Where the worker writes the model when the parent gives it a file there (else standard output).
constexpr int kModelFd = 3;
// The environment variable that tells the worker which messages the parent shows.
constexpr char kLogLevelVariable[] = "ZEM_IMPORT_LOG";
// The most of the worker's standard error the parent reads in one look, so that a worker that
// floods it is slowed down by the full pipe instead of filling the parent's memory.
constexpr std::size_t kMaxErrorBytesPerLook = std::size_t(1) << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// --- The model on the pipe ------------------------------------------------------------------

template <typename T>
void writeArray(QDataStream& out, const std::vector<T>& values) {
    out << static_cast<quint64>(values.size());
    out.writeRawData(reinterpret_cast<const char*>(values.data()), static_cast<int>(values.size() * sizeof(T)));
}

template <typename T>
bool readArray(QDataStream& in, std::vector<T>& values) {
    quint64 count = 0;
    in >> count;
    const qint64 left = in.device()->bytesAvailable();
    if (in.status() != QDataStream::Ok || left < 0 || count > static_cast<quint64>(left) / sizeof(T)) return false;
    values.resize(static_cast<std::size_t>(count));
    const int bytes = static_cast<int>(count * sizeof(T));
    return in.readRawData(reinterpret_cast<char*>(values.data()), bytes) == bytes;
}

void writeVec(QDataStream& out, const Vec3& v) { out << v.x << v.y << v.z; }
void readVec(QDataStream& in, Vec3& v) { in >> v.x >> v.y >> v.z; }

void writeMaterial(QDataStream& out, const DrawingMaterial& m) {
    out << m.name << static_cast<qint32>(m.kind);
    for (int i = 0; i < 3; ++i) out << m.diffuse[i] << m.specular[i] << m.emission[i];
    out << m.opacity << m.ior << m.roughness << m.metallic << m.texturePath << m.textureBytes << m.filePath
        << m.textureAlphaCutout << static_cast<quint32>(m.maps.size());
    for (const DrawingMaterial::Map& map : m.maps) out << static_cast<qint32>(map.use) << map.path << map.bytes << map.strength;
}

bool readMaterial(QDataStream& in, DrawingMaterial& m) {
    qint32 kind = 0;
    in >> m.name >> kind;
    for (int i = 0; i < 3; ++i) in >> m.diffuse[i] >> m.specular[i] >> m.emission[i];
    quint32 maps = 0;
    in >> m.opacity >> m.ior >> m.roughness >> m.metallic >> m.texturePath >> m.textureBytes >> m.filePath
        >> m.textureAlphaCutout >> maps;
    if (in.status() != QDataStream::Ok || maps > 16) return false;
    m.maps.resize(maps);
    for (DrawingMaterial::Map& map : m.maps) {
        qint32 use = 0;
        in >> use >> map.path >> map.bytes >> map.strength;
        if (use < 0 || use > static_cast<qint32>(DrawingMaterial::Map::Use::Emission)) return false;
        map.use = static_cast<DrawingMaterial::Map::Use>(use);
    }
    if (kind < 0 || kind > static_cast<qint32>(DrawingMaterial::Kind::Emissive)) return false;
    m.kind = static_cast<DrawingMaterial::Kind>(kind);
    return in.status() == QDataStream::Ok;
}

void writeLight(QDataStream& out, const DrawingLight& l) {
    out << l.name << l.layer;
    writeVec(out, l.position);
    writeVec(out, l.aim);
    out << l.size << l.height << l.hasInfo;
    float color[3];
    l.info.Color(color);
    out << static_cast<qint32>(l.info.Geometry()) << static_cast<qint32>(l.info.Distribution())
        << QString::fromStdU16String(l.info.Name()) << l.info.Flux() << color[0] << color[1] << color[2]
        << l.info.Beam();
}

bool readLight(QDataStream& in, DrawingLight& l) {
    in >> l.name >> l.layer;
    readVec(in, l.position);
    readVec(in, l.aim);
    qint32 geometry = 0, distribution = 0;
    QString name;
    float flux = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f, beam = 0.0f;
    in >> l.size >> l.height >> l.hasInfo >> geometry >> distribution >> name >> flux >> r >> g >> b >> beam;
    l.info.SetGeometry(geometry);
    l.info.SetDistribution(distribution);
    l.info.SetName(name.toStdU16String());
    l.info.SetFlux(flux);
    l.info.SetColor(r, g, b);
    l.info.SetBeam(beam);
    return in.status() == QDataStream::Ok;
}

QByteArray encodeModel(const ImportedModel& model) {
    QByteArray bytes(kMagic, sizeof kMagic);
    QDataStream out(&bytes, QIODevice::WriteOnly | QIODevice::Append);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << static_cast<qint32>(model.fileUnit ? static_cast<int>(*model.fileUnit) : -1) << model.yUp << model.unreadTextures;
    out << static_cast<quint32>(model.materials.size());
    for (const DrawingMaterial& m : model.materials) writeMaterial(out, m);
    out << static_cast<quint32>(model.lights.size());
    for (const DrawingLight& l : model.lights) writeLight(out, l);
    out << static_cast<quint32>(model.objects.size());
    for (const DrawingObject& o : model.objects) {
        out << o.name << o.layer << o.material << static_cast<qint32>(o.modelIndex);
        writeArray(out, o.mesh->positions);
        writeArray(out, o.mesh->normals);
        writeArray(out, o.mesh->uvs);
        writeArray(out, o.mesh->indices);
    }
    return bytes;
}

// The model the worker wrote, or nothing when the bytes are not a whole, consistent model.
std::optional<ImportedModel> decodeModel(const QByteArray& bytes) {
    if (!bytes.startsWith(QByteArray(kMagic, sizeof kMagic))) return std::nullopt;
    QDataStream in(bytes.sliced(sizeof kMagic));
    in.setFloatingPointPrecision(QDataStream::SinglePrecision);
    ImportedModel model;
    qint32 unit = -1;
    in >> unit >> model.yUp >> model.unreadTextures;
    if (unit > static_cast<qint32>(DrawingUnit::Feet)) return std::nullopt;
    if (unit >= 0) model.fileUnit = static_cast<DrawingUnit>(unit);
    const qint64 total = bytes.size();
    quint32 count = 0;
    in >> count;
    // Every element takes some bytes, so a count beyond the bytes left is damage.
    if (count > total) return std::nullopt;
    model.materials.resize(count);
    for (DrawingMaterial& m : model.materials)
        if (!readMaterial(in, m)) return std::nullopt;
    in >> count;
    if (count > total) return std::nullopt;
    model.lights.resize(count);
    for (DrawingLight& l : model.lights)
        if (!readLight(in, l)) return std::nullopt;
    in >> count;
    if (count > total) return std::nullopt;
    model.objects.resize(count);
    for (DrawingObject& o : model.objects) {
        qint32 index = -1;
        in >> o.name >> o.layer >> o.material >> index;
        o.modelIndex = index;
        auto mesh = std::make_shared<DrawingMesh>();
        if (!readArray(in, mesh->positions) || !readArray(in, mesh->normals) || !readArray(in, mesh->uvs) ||
            !readArray(in, mesh->indices))
            return std::nullopt;
        const std::size_t n = mesh->positions.size();
        if ((!mesh->normals.empty() && mesh->normals.size() != n) || (!mesh->uvs.empty() && mesh->uvs.size() != 2 * n) ||
            mesh->indices.size() % 3 != 0)
            return std::nullopt;
        for (const std::uint32_t i : mesh->indices)
            if (i >= n) return std::nullopt;
        o.mesh = std::move(mesh);
    }
    if (in.status() != QDataStream::Ok || !in.atEnd()) return std::nullopt;
    return model;
}

// --- The worker -----------------------------------------------------------------------------

class WorkerProgress : public Assimp::ProgressHandler {
public:
    bool Update(float fraction) override {
        if (fraction >= 0.0f && fraction - m_last >= 0.01f) {
            m_last = fraction;
            std::fprintf(stderr, "zem-progress %.3f\n", static_cast<double>(fraction));
            std::fflush(stderr);
        }
        return true;
    }

private:
    float m_last = -1.0f;
};

// --- The worker's log -----------------------------------------------------------------------

// The least level the parent shows; none when it shows nothing of the import category.
std::optional<ky::log::Level> g_workerLeastLevel = ky::log::Level::Warning;

bool workerLogEnabled(ky::log::Level level, const char*) { return g_workerLeastLevel && level >= *g_workerLeastLevel; }

void workerLogWrite(ky::log::Level level, const char* category, std::string_view message) {
    // One line each: what the model file put into a message cannot start a line of its own.
    std::string line(message.substr(0, ImportWorkerLines::kMaxLogMessageBytes));
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    std::fprintf(stderr, "zem-log %s %s %s\n", ky::log::levelName(level), category, line.c_str());
    std::fflush(stderr);
}

void installWorkerLog() {
    const char* least = std::getenv(kLogLevelVariable);
    if (least && std::strcmp(least, "off") == 0) g_workerLeastLevel.reset();
    else if (least) g_workerLeastLevel = ky::log::levelNamed(least).value_or(ky::log::Level::Warning);
    ky::log::setSink(ky::log::Sink{workerLogEnabled, workerLogWrite});
}

// The least level of the import category this process shows, as the worker reads it.
QString shownImportLevel() {
    for (const ky::log::Level level :
         {ky::log::Level::Debug, ky::log::Level::Info, ky::log::Level::Warning, ky::log::Level::Error})
        if (ky::log::enabled(level, ky::log::kImport)) return QString::fromLatin1(ky::log::levelName(level));
    return QStringLiteral("off");
}

// Reads what is there of a non-blocking descriptor, at most `most` bytes, into the lines;
// false once the descriptor is at its end or broken.
bool readAvailable(int fd, ImportWorkerLines& lines, std::size_t most) {
    char buffer[65536];
    while (most > 0) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, most));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        if (n == 0) return false;
        lines.feed(buffer, static_cast<qsizetype>(n));
        most -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<std::size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= n;
    }
    return true;
}

// --- The parent's watch ---------------------------------------------------------------------

struct ProgressInstall {
    std::mutex lock;
    ModelImporter::ProgressFactory factory;
    QThread* thread = nullptr;
};

ProgressInstall& progressInstall() {
    static ProgressInstall install;
    return install;
}

std::unique_ptr<ModelImporter::Progress> progressFor(const QString& path) {
    ProgressInstall& install = progressInstall();
    std::lock_guard<std::mutex> hold(install.lock);
    if (!install.factory || install.thread != QThread::currentThread()) return nullptr;
    return install.factory(path);
}

qint64 defaultMemoryLimit() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return qint64(4) << 30;
    return static_cast<qint64>(pages) * pageSize / 2;
}

// Resident memory of a running process, in bytes; -1 when it cannot be read.
qint64 residentBytes(qint64 pid) {
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2) return -1;
    bool ok = false;
    const qint64 pages = fields[1].toLongLong(&ok);
    return ok ? pages * ::sysconf(_SC_PAGE_SIZE) : -1;
}

// The zemhost program: this one when it is zemhost, else the one beside it (the tests).
QString workerProgram() {
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString exe = self.canonicalFilePath();
    if (QFileInfo(exe).fileName() == QLatin1String("zemhost")) return exe;
    return QFileInfo(exe).absoluteDir().filePath(QStringLiteral("zemhost"));
}

}  // namespace

void ModelImporter::setProgressFactory(ProgressFactory factory) {
    ProgressInstall& install = progressInstall();
    std::lock_guard<std::mutex> hold(install.lock);
    install.factory = std::move(factory);
    install.thread = install.factory ? QThread::currentThread() : nullptr;
}

int ModelImporter::runWorker(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--import-worker") != 0) return -1;
    const bool toFile = argc == 6 && std::strcmp(argv[5], "--model-fd") == 0;
    if (argc != 5 && !toFile) {
        std::fputs("zemhost: --import-worker needs PATH UP SCALE [--model-fd]\n", stderr);
        return kExitRefused;
    }
    QCoreApplication app(argc, argv);
    installWorkerLog();
    const QString path = QFile::decodeName(argv[2]);
    Options options;
    const QByteArray up(argv[3]);
    if (up == "y" || up == "z") options.yUp = up == "y";
    bool ok = false;
    options.scale = QByteArray(argv[4]).toDouble(&ok);
    if (!ok || !(options.scale > 0.0)) {
        std::fputs("zem-error the scale is not a positive number.\n", stderr);
        return kExitRefused;
    }
    try {
        WorkerProgress progress;
        QString error;
        const auto model = readHere(path, options, &error, &progress);
        if (!model) {
            if (error.contains(QLatin1String("bad_alloc"))) return kExitOutOfMemory;
            std::fprintf(stderr, "zem-error %s\n", error.simplified().toUtf8().constData());
            return kExitRefused;
        }
        // A parent that says so hands over an anonymous file as descriptor kModelFd, faster than
        // the pipe.
        struct stat target {};
        const int out = toFile && ::fstat(kModelFd, &target) == 0 && S_ISREG(target.st_mode) ? kModelFd : STDOUT_FILENO;
        return writeAll(out, encodeModel(*model)) ? 0 : kExitRefused;
    } catch (const std::bad_alloc&) {
        return kExitOutOfMemory;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zem-error %s\n", e.what());
        return kExitRefused;
    }
}

std::optional<ImportedModel> ModelImporter::read(const QString& path, const Options& options, QString* error) {
    const auto fail = [&](const QString& why) -> std::optional<ImportedModel> {
        if (error) *error = QStringLiteral("Cannot import %1: %2").arg(QDir::toNativeSeparators(path), why);
        return std::nullopt;
    };
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) return fail(QStringLiteral("the file does not exist."));
    if (!isSupported(path)) return fail(QStringLiteral("this kind of file is not supported."));

    const qint64 memoryLimit = options.memoryLimit > 0 ? options.memoryLimit : defaultMemoryLimit();
    QProcess worker;
    worker.setProgram(workerProgram());
    QStringList arguments{QStringLiteral("--import-worker"), info.absoluteFilePath(),
                          options.yUp ? (*options.yUp ? QStringLiteral("y") : QStringLiteral("z")) : QStringLiteral("file"),
                          QString::number(options.scale, 'g', 17)};
    worker.setInputChannelMode(QProcess::ManagedInputChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kLogLevelVariable), shownImportLevel());
    if (kSanitized) {
        // What assimp leaves allocated at the worker's exit is returned with the process; a leak
        // report would turn a read model into a failed one.
        const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
    }
    worker.setProcessEnvironment(environment);
    // An anonymous file in the temporary folder for the model: never seen by name, gone with
    // its last descriptor, so nothing is left behind whatever happens to either process.
    const QByteArray temporary = QFile::encodeName(QDir::tempPath());
    const int modelFile = ::open(temporary.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    const auto closeModelFile = qScopeGuard([modelFile] {
        if (modelFile >= 0) ::close(modelFile);
    });
    if (modelFile >= 0) arguments << QStringLiteral("--model-fd");
    worker.setArguments(arguments);
    // The worker's standard error comes through a pipe of our own, read a bounded amount at a
    // time (QProcess would buffer all of it).
    int errorPipe[2] = {-1, -1};
    if (::pipe2(errorPipe, O_CLOEXEC) != 0)
        return fail(QStringLiteral("the model reader cannot be started (%1).").arg(QString::fromLocal8Bit(std::strerror(errno))));
    const auto closeErrorPipe = qScopeGuard([&errorPipe] {
        for (const int fd : errorPipe)
            if (fd >= 0) ::close(fd);
    });
    ::fcntl(errorPipe[0], F_SETFL, ::fcntl(errorPipe[0], F_GETFL) | O_NONBLOCK);
    worker.setStandardErrorFile(QProcess::nullDevice());
    const int errorWriteEnd = errorPipe[1];
    worker.setChildProcessModifier([memoryLimit, modelFile, errorWriteEnd] {
        // Runs in the child before it starts: async-signal-safe calls only.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(errorWriteEnd, STDERR_FILENO);
        if (modelFile >= 0) ::dup2(modelFile, kModelFd);  // dup2 clears close-on-exec
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (!kSanitized) {
            // Address space beyond the resident limit for the program's own mappings.
            const rlim_t space = static_cast<rlim_t>(memoryLimit) + (rlim_t(1) << 30);
            const rlimit limit{space, space};
            ::setrlimit(RLIMIT_AS, &limit);
        }
    });
    worker.start(QIODevice::ReadWrite);
    if (!worker.waitForStarted(30000))
        return fail(QStringLiteral("the model reader (%1) cannot be started.").arg(worker.program()));
    worker.closeWriteChannel();
    // The worker holds the only writing end now, so the pipe ends when the worker does.
    ::close(errorPipe[1]);
    errorPipe[1] = -1;

    const std::unique_ptr<Progress> progress = progressFor(path);
    QElapsedTimer clock;
    clock.start();
    ImportWorkerLines lines;
    const auto readErrors = [&] { readAvailable(errorPipe[0], lines, kMaxErrorBytesPerLook); };
    enum class Stop { None, Cancelled, Time, Memory } stop = Stop::None;
    if (progress && !progress->update(lines.fraction())) stop = Stop::Cancelled;
    while (stop == Stop::None && !worker.waitForFinished(progress ? 25 : 100)) {
        if (worker.state() == QProcess::NotRunning) break;
        readErrors();
        if (progress) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 25);
            if (!progress->update(lines.fraction())) stop = Stop::Cancelled;
        }
        if (clock.elapsed() > options.timeLimitMs) stop = Stop::Time;
        else if (residentBytes(worker.processId()) > memoryLimit) stop = Stop::Memory;
    }
    if (stop != Stop::None) {
        worker.kill();
        worker.waitForFinished(-1);
    }
    readErrors();
    if (lines.logLinesLeftOut() > 0)
        ky::log::warning(ky::log::kImport, QStringLiteral("%1: %2 more messages of the model reader are left out")
                                               .arg(info.fileName())
                                               .arg(lines.logLinesLeftOut())
                                               .toStdString());
    const QString damaged = QStringLiteral("this model file is damaged (%1).");
    switch (stop) {
    case Stop::Cancelled:
        if (error) error->clear();
        return std::nullopt;
    case Stop::Time:
        return fail(damaged.arg(QStringLiteral("reading it took longer than %1 s").arg(options.timeLimitMs / 1000.0)));
    case Stop::Memory:
        return fail(damaged.arg(QStringLiteral("reading it needs more than %1 MB of memory").arg(memoryLimit >> 20)));
    case Stop::None: break;
    }
    if (worker.exitStatus() == QProcess::CrashExit)
        return fail(damaged.arg(QStringLiteral("reading it made the importer crash")));
    switch (worker.exitCode()) {
    case 0: break;
    case kExitRefused:
        if (error)
            *error = lines.refusal().isEmpty() ? QStringLiteral("Cannot import %1.").arg(QDir::toNativeSeparators(path))
                                               : lines.refusal();
        return std::nullopt;
    case kExitOutOfMemory:
        return fail(damaged.arg(QStringLiteral("reading it needs more than %1 MB of memory").arg(memoryLimit >> 20)));
    default:  // a sanitizer's report of a crash, or an exit of the library's own
        return fail(damaged.arg(QStringLiteral("reading it made the importer crash (exit code %1)").arg(worker.exitCode())));
    }
    QByteArray bytes = worker.readAllStandardOutput();
    if (bytes.isEmpty() && modelFile >= 0) {
        struct stat written {};
        if (::fstat(modelFile, &written) == 0 && written.st_size > 0) {
            bytes.resize(static_cast<qsizetype>(written.st_size));
            qsizetype done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::pread(modelFile, bytes.data() + done, static_cast<std::size_t>(bytes.size() - done), done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += n;
            }
            bytes.truncate(done);
        }
    }
    auto model = decodeModel(bytes);
    if (!model) return fail(damaged.arg(QStringLiteral("the importer handed back an incomplete model")));
    return model;
}
