// The animation runs and the animation farm job in the host application, on a real drawing with
// a camera path: frames really render and are written, the farm job's cameras follow the path,
// and a render node (zemhost --farm-node) renders the job the farm command wrote.
#include "WindowFixture.h"

#include "CommandLine.h"
#include "NavHost.h"
#include "navigation/animation/AnimationRun.h"
#include "navigation/batch/BatchForm.h"
#include "navigation/farm/FarmCommand.h"
#include "navigation/farm/FarmJob.h"
#include "navigation/slides/SlideRun.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"
#include "support/PictureMeasure.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyFarm.h>
#include <kyobjects/CKyFarmJob.h>
#include <kyobjects/CKyModelFiler.h>
#include <kyobjects/CKyRaytraceNotify.h>
#include <kyobjects/CKyView.h>
#include <kyobjects/KyText.h>
#include <kyobjects/SettingsStore.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QWidget>

#include <cstring>
#include <memory>
#include <thread>

#include "render/RenderImageWriter.h"

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace zemhost_test;

namespace {

// Reads the eye's x straight from its byte offset, 32, without going through the filer. A file
// that cannot be opened or is shorter than 36 bytes gives -1e30, far from every coordinate of the
// path, so the caller's comparison fails and does not pass by chance.
float eyeXOfViewFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1e30f;
    const QByteArray bytes = f.readAll();
    // Magic, version and count (16 bytes), the section's tag and length (12), the projection (4).
    constexpr int kEye = 16 + 12 + 4;
    if (bytes.size() < kEye + 4)
        return -1e30f;
    float x = 0.0f;
    // A memcpy and not a cast pointer, which the aliasing rules forbid; the four bytes are taken
    // in the machine's own byte order.
    std::memcpy(&x, bytes.constData() + kEye, 4);
    return x;
}

// What a zemhost process left behind: its exit code and its two output streams. The code is -1
// when the process crashed, a value no normal exit on Linux gives, so a check for 0 or 5 cannot
// take a crash for a result.
struct NodeRun {
    int code = -1;
    QString out, err;
};

// Runs one node over the farm folder and waits for it, up to 120 seconds, so that the caller can
// examine the job folder afterwards. With --once the node ends by itself; the tests that start a
// node without it end that node with a signal.
NodeRun runNode(const QString& farm)
{
    QProcess p;
    p.start(QStringLiteral(ZEM_TEST_BIN_DIR "/zemhost"),
            {QStringLiteral("--farm-node"), farm, QStringLiteral("--once"), QStringLiteral("--threads"), QStringLiteral("2")});
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A node started in the background, for the tests that stop or kill it mid-job.
QStringList nodeArguments(const QString& farm, QStringList more = {})
{
    // There is no --once here: the node goes on until it is signalled, unless the caller adds the
    // argument in `more`, as the second node of the takeover test does.
    return QStringList{QStringLiteral("--farm-node"), farm, QStringLiteral("--threads"), QStringLiteral("2")} + more;
}

// Polls the condition 20 times a second, so the default of 120 seconds means 2400 looks, plus
// whatever time the condition itself takes. Running out of time is reported as false and not as a
// test failure; the caller asserts on it.
bool waitFor(const std::function<bool()>& condition, int seconds = 120)
{
    for (int i = 0; i < seconds * 20; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One more look after the last sleep, so that a condition that came true during it still
    // counts.
    return condition();
}

// One machine rendering the model of a job the usual way: the reference the farm must match.
class ReferenceView final : public CKyView {
public:
    explicit ReferenceView(CKyDoc* doc, int passes) : CKyView(doc), m_Passes(passes) {}
    int Notify(CKyRaytraceNotify* n) override
    {
        // The answer 0 comes from a pass end alone, and so not from the middle of a pass. With
        // m_Passes at 2, a pass end numbered 1 still answers 1, and the one numbered 2 answers 0.
        return n->m_Type == CKyRaytraceNotify::kPassEnd && n->m_Pass >= m_Passes ? 0 : 1;
    }
    int m_Passes;
};

// Reads the model file the farm job itself holds, so both pictures start from the same scene and a
// difference can come only from how they were rendered and joined. A model that cannot be read, or
// a render that does not start, gives a null image, whose size of 0 x 0 matches no expected
// picture.
QImage renderAlone(const QString& model, int passes)
{
    CKyDoc doc;
    ReferenceView view(&doc, passes);
    CKyModelFiler filer(&doc);
    if (!filer.Read(reinterpret_cast<const char16_t*>(model.utf16()), &view))
        return {};
    doc.LoadAllMaterials();
    doc.SetMaxPass(passes);
    if (!view.StartRaytracing())
        return {};
    // StartRaytracing returns while the render is still going on. The document and the view are
    // locals of this function, so it has to wait here, both for the finished picture and to keep
    // the two alive until then.
    while (view.IsRaytracing())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return zem::exportImage8(view, false);
}

// The same run as runNode with the arguments left to the caller; it serves the --farm-status and
// --farm-task commands, which end without --once.
NodeRun runZemhost(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral(ZEM_TEST_BIN_DIR "/zemhost"), arguments);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The line of --farm-status about a job, with its runs of spaces made single.
QString statusLine(const QString& status, const QString& job)
{
    // The space after the name belongs to the match: without it, "ZemJob-Image" would also accept
    // the line of a job named "ZemJob-Image2". A job that is not listed gives an empty string,
    // which fails the comparisons.
    for (const QString& line : status.split(u'\n'))
        if (line.startsWith(job + u' '))
            return line.simplified();
    return {};
}

QString readText(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Opens the boxes drawing in a window and gives it a camera path and a target path, with the
// animation settings small enough for quick renders. The two write functions put a farm job on
// disk through the real farm command and its dialog; the tests then run zemhost on the folder and
// read the files it leaves. Settings changed by a test or a write function stay changed until the
// test ends.
class ZemhostJobsTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        openBoxes();
        nav = std::make_unique<NavHost>(window.get());
        display = std::make_unique<QWidget>();
        display->resize(320, 240);
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can use nav and
        // the display without checking them again.
        ASSERT_EQ(nav->AttachDisplay(display.get()), 1);
        // The navigation data is taken out as a value, given its two paths and handed back whole;
        // without setNavigation the drawing would not have them.
        NavStore s = window->drawing().navigation();
        // The camera passes the boxes looking at them.
        s.paths[QStringLiteral("Path 1")] = NavPath{{{-4, -6, 1}, {4, -6, 1}}};
        // The target path is only 0.1 units long and lies at the boxes, so the aim hardly moves
        // while the eye travels 8 units along x. The difference between two frames therefore comes
        // from the eye.
        s.paths[QStringLiteral("Path 2")] = NavPath{{{1.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.6f}}};
        window->drawing().setNavigation(s);
        // copy() writes the six characters and no terminator, so the rest of the array has to be
        // zero already. The names must match the keys stored above.
        std::u16string(u"Path 1").copy(nav->m_CameraPath, 6);
        std::u16string(u"Path 2").copy(nav->m_TargetPath, 6);
        nav->m_AnimFlags = 1 | 2 | 4;  // target path, auto-exposure, all frames
        // Two frames of one pass at 32 x 24 keep a run short. The frame sizes checked in the
        // animation tests come from here, while writeAnimationJob replaces the frame count with
        // its own argument.
        nav->m_AnimFrames = 2;
        nav->m_AnimPasses = 1;
        nav->m_AnimSize[0] = 32;
        nav->m_AnimSize[1] = 24;
    }
    void TearDown() override
    {
        // Released against the order of creation: nav was given pointers to the window and the
        // display, so it goes before both of them, and the window goes last with the base class.
        nav.reset();
        display.reset();
        WindowTest::TearDown();
    }
    zem::ProductionTarget target()
    {
        // The target holds bare pointers to objects of the fixture, so it and any run or command
        // made from it must not outlive the test body. The aspect 0.75 is height over width, 24 /
        // 32 for the frames and 240 / 320 for the display.
        zem::ProductionTarget t;
        t.nav = nav.get();
        t.host = &host();
        t.window = display.get();
        t.display = display.get();
        t.aspect = [] { return 0.75f; };
        t.refresh = [] {};
        t.repaint = [] {};
        return t;
    }
    // Writes the animation farm job "Animation" through the farm command; returns its folder.
    QString writeAnimationJob(const QString& farm, int frames)
    {
        // The command is given no folder; it finds the farm through the stored "Farm" setting,
        // which therefore has to be written first. An empty return value stands for a failure at
        // any step, and the callers assert on it before they use the path.
        if (!QDir().mkpath(farm) || !SettingsStore().writeString(u"Farm", reinterpret_cast<const char16_t*>(farm.utf16())))
            return {};
        nav->m_AnimFrames = frames;
        FarmCommand command(target());
        // Set before the command runs, because Animation() does not return while its dialog is
        // open. The dialog is accepted as it comes up, which gives the job its name "Animation"
        // and a start marker that lets a node take it at once.
        zem::test::whenModal([](QDialog* d) { qobject_cast<FarmJob*>(d)->KO->click(); }, QStringLiteral("FarmJob"));
        return command.Animation() ? farm + QStringLiteral("/ZemJob-Animation") : QString();
    }
    // Writes the single-image farm job "Image" (w x h, its picture in the given format).
    QString writeImageJob(const QString& farm, int engine, int w, int h, int passes, int tasks, int writer)
    {
        if (!QDir().mkpath(farm) || !SettingsStore().writeString(u"Farm", reinterpret_cast<const char16_t*>(farm.utf16())))
            return {};
        // Engine and picture format are set on the document and the size on the view, all before
        // the command writes the job. They are not put back, so a later job in the same test
        // starts from these values.
        host().GetDoc()->SetEngine(engine);
        host().GetDoc()->m_AutoSaveFormat = writer;
        nav->m_pNavView->SetResolution(w, h);
        FarmCommand command(target());
        command.finalSize = [w, h](int& fw, int& fh) { fw = w; fh = h; };
        // The two boxes are filled before KO, since the click accepts the dialog. The Standard
        // engine ignores the task count here: 70 rows asked for with one task still become three
        // strips. For the Path Tracer it sets the shares, as with 20 passes in 2 tasks.
        zem::test::whenModal([passes, tasks](QDialog* d) {
            auto* job = qobject_cast<FarmJob*>(d);
            job->Passes->setValue(passes);
            job->Tasks->setValue(tasks);
            job->KO->click();
        }, QStringLiteral("FarmJob"));
        return command.SingleImage() ? farm + QStringLiteral("/ZemJob-Image") : QString();
    }
    std::unique_ptr<NavHost> nav;
    std::unique_ptr<QWidget> display;
};

}  // namespace

TEST_F(ZemhostJobsTest, AnAnimationRendersEveryFrameAlongThePath)
{
    const QString frames = folder + QStringLiteral("/frames");
    ASSERT_TRUE(QDir().mkpath(frames));
    std::copy_n(reinterpret_cast<const ZChar*>(frames.utf16()), frames.size(), nav->m_AnimFolder);
    zem::AnimationRun run(target());
    ASSERT_TRUE(run.render());
    // The whole list is compared, so a stray or temporary file fails the test too. An animation
    // run numbers its files from 1 with five digits, whereas a farm job counts its frames from 0
    // with six.
    EXPECT_EQ(QDir(frames).entryList(QDir::Files), (QStringList{"00001.png", "00002.png"}));
    const QImage first(frames + QStringLiteral("/00001.png"));
    const QImage second(frames + QStringLiteral("/00002.png"));
    ASSERT_EQ(first.size(), QSize(32, 24));
    // The boxes are in the picture, and the camera moved between the frames.
    int lit = 0;
    // Counts the pixels whose grey differs from that of the top left corner. An evenly coloured
    // picture gives 0 whatever its colour; more than 20 of the 768 pixels must stand out.
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            lit += qGray(first.pixel(x, y)) != qGray(first.pixel(0, 0)) ? 1 : 0;
    EXPECT_GT(lit, 20);
    EXPECT_NE(first, second);
    // For a person to look at, when pictures are being saved.
    const QString shots = qEnvironmentVariable("ZEM_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        first.scaled(256, 192).save(shots + QStringLiteral("/AnimationFrame1.png"));
        second.scaled(256, 192).save(shots + QStringLiteral("/AnimationFrame2.png"));
    }
}

TEST_F(ZemhostJobsTest, TheFarmJobOfAnAnimationHoldsACameraPerFrameAlongThePath)
{
    const QString farm = folder + QStringLiteral("/farm");
    ASSERT_TRUE(QDir().mkpath(farm));
    ASSERT_TRUE(SettingsStore().writeString(u"Farm", reinterpret_cast<const char16_t*>(farm.utf16())));
    nav->m_AnimFrames = 4;
    FarmCommand command(target());
    zem::test::whenModal([](QDialog* d) { qobject_cast<FarmJob*>(d)->KO->click(); }, QStringLiteral("FarmJob"));
    ASSERT_TRUE(command.Animation());
    const QString job = farm + QStringLiteral("/ZemJob-Animation");
    // One model serves the whole job, and each frame adds a small view file with its camera.
    EXPECT_TRUE(QFile::exists(job + QStringLiteral("/0.ZemModel")));
    EXPECT_TRUE(QFile::exists(job + QStringLiteral("/start.txt")));
    // The path is given in drawing units and the view files hold metres, so the expected values
    // are scaled. Frame 1 is expected at (-4 + 2) * m and frame 3 at 2 * m: a frame stands at its
    // number divided by the frame count, and the path's end at 4 is not reached.
    const double m = window->drawing().metersPerUnit();
    // Frames 0 to 3 stand at parameters 0, 0.25, 0.5 and 0.75 of the 8-unit path.
    for (int i = 0; i < 4; ++i) {
        const float x = eyeXOfViewFile(job + QStringLiteral("/%1.ZemView").arg(i, 6, 10, QLatin1Char('0')));
        EXPECT_NEAR(x, (-4.0 + 2.0 * i) * m, 1e-4) << i;
    }
}

// The state of a job lies in marker files in its folder: start.txt while it may be taken,
// taken.txt while a node holds it, and done.txt or failed.txt when it has ended. This test follows
// a job from the first marker to done.txt and then checks that a further node leaves it alone.
TEST_F(ZemhostJobsTest, ARenderNodeRendersTheFramesOfAnAnimationFarmJobOnce)
{
    const QString farm = folder + QStringLiteral("/farm");
    const QString job = writeAnimationJob(farm, 2);
    ASSERT_FALSE(job.isEmpty());
    const NodeRun first = runNode(farm);
    ASSERT_EQ(first.code, 0) << first.out.toStdString() << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("ZemJob-Animation: done"))) << first.out.toStdString();
    EXPECT_TRUE(QFile::exists(job + QStringLiteral("/done.txt")));
    // A finished job keeps no taken marker; the done marker names the node.
    EXPECT_FALSE(QFile::exists(job + QStringLiteral("/taken.txt")));
    EXPECT_TRUE(readText(job + QStringLiteral("/done.txt")).contains(QStringLiteral("by "))) << readText(job + QStringLiteral("/done.txt")).toStdString();
    EXPECT_FALSE(QFile::exists(job + QStringLiteral("/start.txt")));
    QImage frames[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        frames[i] = QImage(job + QStringLiteral("/%1.png").arg(i, 6, 10, QLatin1Char('0')));
        ASSERT_EQ(frames[i].size(), QSize(32, 24));
        // The boxes are in the picture: it is neither black nor one flat colour.
        double sum = 0.0;
        // Two measures are needed: the mean grey above 10 rules out a black frame, and the count
        // of pixels unlike the corner rules out a flat one, which could well have a high mean.
        int unlike = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                sum += qGray(frames[i].pixel(x, y));
                unlike += qGray(frames[i].pixel(x, y)) != qGray(frames[i].pixel(0, 0)) ? 1 : 0;
            }
        EXPECT_GT(sum / (32 * 24), 10.0);
        EXPECT_GT(unlike, 20);
    }
    // The camera moves along the path from frame to frame.
    EXPECT_NE(frames[0], frames[1]);

    // A second node finds nothing to take and changes nothing.
    const QStringList files = QDir(job).entryList(QDir::Files);
    // Having nothing to do is no error for a node: it says so and exits with 0. The file names in
    // the folder are compared before and after, so a marker or image that was added or removed
    // would show.
    const NodeRun second = runNode(farm);
    EXPECT_EQ(second.code, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.contains(QStringLiteral("no job to take"))) << second.out.toStdString();
    EXPECT_EQ(QDir(job).entryList(QDir::Files), files);
    const QString shots = qEnvironmentVariable("ZEM_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        frames[0].scaled(256, 192).save(shots + QStringLiteral("/FarmNodeFrame0.png"));
    }
}

// With the document's "Denoise Final Image", the frames of an animation and of a farm node hold
// the denoised image: the same samples with less pixel-to-pixel noise.
TEST_F(ZemhostJobsTest, DenoiseFinalImageReachesAnimationAndFarmFrames)
{
    nav->m_AnimFrames = 1;
    QImage animation[2], farmed[2];
    // The loop value is also the index, so element 0 of both arrays is the raw frame and element 1
    // the denoised one. Frames and farm get a new folder each time round, as the file names and
    // the job name "Animation" are the same in both.
    for (int denoise : {0, 1}) {
        SCOPED_TRACE(denoise);
        host().GetDoc()->SetDenoiseFinal(denoise);
        const QString frames = folder + QStringLiteral("/frames%1").arg(denoise);
        ASSERT_TRUE(QDir().mkpath(frames));
        // copy_n writes no terminator, so the array is zeroed first; otherwise the tail of a
        // longer earlier path would stay behind the new one.
        std::fill(std::begin(nav->m_AnimFolder), std::end(nav->m_AnimFolder), ZChar(0));
        std::copy_n(reinterpret_cast<const ZChar*>(frames.utf16()), frames.size(), nav->m_AnimFolder);
        zem::AnimationRun run(target());
        ASSERT_TRUE(run.render());
        animation[denoise] = QImage(frames + QStringLiteral("/00001.png"));
        const QString farm = folder + QStringLiteral("/farm%1").arg(denoise);
        const QString job = writeAnimationJob(farm, 1);
        ASSERT_FALSE(job.isEmpty());
        const NodeRun node = runNode(farm);
        ASSERT_EQ(node.code, 0) << node.err.toStdString();
        farmed[denoise] = QImage(job + QStringLiteral("/000000.png"));
    }
    // Each array decays to a pointer to its first image, so pair[0] is the raw frame and pair[1]
    // the denoised one, first for the animation and then for the farm.
    for (const QImage* pair : {animation, farmed}) {
        ASSERT_EQ(pair[0].size(), QSize(32, 24));
        ASSERT_EQ(pair[1].size(), pair[0].size());
        // The boxes' own edges stay, so the sum falls by a part only (a fifth at one pass).
        EXPECT_GT(zem::test::grayRoughness(pair[0]), 0.0);
        // The limit leaves room around the expected fall: a fifth less noise gives a ratio of
        // about 0.8, which passes, while a frame that missed the denoiser has a ratio near 1 and
        // fails.
        EXPECT_LT(zem::test::grayRoughness(pair[1]), 0.9 * zem::test::grayRoughness(pair[0]));
    }
}

// A single picture shared out over a farm, in strips (Standard engine) or in passes (Path
// Tracer), with "Denoise Final Image": the parts carry the denoiser's features, and the picture
// joined from them is denoised as one, nearer to a picture of ten times the passes than the raw
// joined picture of the same samples is.
TEST_F(ZemhostJobsTest, DenoiseFinalImageDenoisesThePictureJoinedFromItsParts)
{
    host().GetDoc()->m_AutoSaveFormat = CKyDoc::kSavePng;
    nav->m_pNavView->SetResolution(40, 70);
    int jobs = 0;
    // Writes one farm job, has a node render it and returns the joined picture. It uses EXPECT
    // throughout, because the ASSERT macros need a function that returns void. A counter gives
    // each job its own farm folder, so the six jobs, all named "Image", do not meet.
    const auto farmPicture = [&](int passes, int denoise) {
        host().GetDoc()->SetDenoiseFinal(denoise);
        const QString farm = folder + QStringLiteral("/farm%1").arg(++jobs);
        EXPECT_TRUE(QDir().mkpath(farm));
        EXPECT_TRUE(SettingsStore().writeString(u"Farm", reinterpret_cast<const char16_t*>(farm.utf16())));
        FarmCommand command(target());
        zem::test::whenModal([passes](QDialog* d) {
            auto* job = qobject_cast<FarmJob*>(d);
            job->Passes->setValue(double(passes));
            job->KO->click();
        }, QStringLiteral("FarmJob"));
        EXPECT_TRUE(command.SingleImage());
        const QString job = farm + QStringLiteral("/ZemJob-Image");
        CKyFarmJob written;
        EXPECT_EQ(written.Open(job.toStdString()), 1) << written.LastError();
        // The job must really be split, since a job of one task would have nothing to join and the
        // test would pass without reaching the step it is about.
        EXPECT_GE(written.Tasks().size(), 2u);
        const NodeRun run = runNode(farm);
        EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
        return QImage(job + QStringLiteral("/Image.png"));
    };
    // Sums the grey differences over the whole picture. The bounds come from the first image
    // alone, so the sizes have to be equal, which the asserts below make certain before the first
    // call.
    const auto distance = [](const QImage& a, const QImage& b) {
        double d = 0.0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                d += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
        return d;
    };
    for (const int engine : {CKyDoc::kEngineStandard, CKyDoc::kEnginePathTracer}) {
        SCOPED_TRACE(engine);
        host().GetDoc()->SetEngine(engine);
        const QImage raw = farmPicture(12, 0), denoised = farmPicture(12, 1), reference = farmPicture(240, 0);
        ASSERT_EQ(raw.size(), QSize(40, 70));
        ASSERT_EQ(denoised.size(), raw.size());
        ASSERT_EQ(reference.size(), raw.size());
        EXPECT_GT(distance(raw, reference), 0.0);
        // The denoised picture has to lose at least 30 percent of the raw one's distance to the
        // 240-pass reference. Measuring the distance, and not the smoothness, means that a mere
        // blur that moves the picture away from the right result does not pass.
        EXPECT_LT(distance(denoised, reference), 0.7 * distance(raw, reference));
    }
}

TEST_F(ZemhostJobsTest, ARenderNodeMarksAJobWithABrokenModelFailed)
{
    const QString farm = folder + QStringLiteral("/farm");
    const QString job = writeAnimationJob(farm, 1);
    ASSERT_FALSE(job.isEmpty());
    QFile model(job + QStringLiteral("/0.ZemModel"));
    // Half the file is cut off after the job was written and marked ready, so the node does take
    // the job and meets the damage only when it reads the model.
    ASSERT_TRUE(model.resize(model.size() / 2));
    const NodeRun run = runNode(farm);
    EXPECT_EQ(run.code, 5) << run.out.toStdString();
    const QString failed = readText(job + QStringLiteral("/failed.txt"));
    // The marker must name both the file and the cause, as failed.txt is what remains in the job
    // folder to explain the failure.
    EXPECT_TRUE(failed.contains(QStringLiteral("cannot read 0.ZemModel"))) << failed.toStdString();
    EXPECT_TRUE(failed.contains(QStringLiteral("truncated"))) << failed.toStdString();
    EXPECT_FALSE(QFile::exists(job + QStringLiteral("/000000.png")));
    EXPECT_FALSE(QFile::exists(job + QStringLiteral("/done.txt")));
    // A failed job is not taken again.
    EXPECT_EQ(runNode(farm).code, 0);
}

TEST_F(ZemhostJobsTest, ARenderNodeMarksAJobOfAnImageTooLargeForTheMachineFailed)
{
    // 65536 x 65536 pixels: far more memory than any render machine has. Refused before the
    // film is allocated, the job marked failed with the reason, the node still running.
    nav->m_AnimSize[0] = 65536;
    nav->m_AnimSize[1] = 65536;
    const QString farm = folder + QStringLiteral("/farm");
    const QString job = writeAnimationJob(farm, 1);
    ASSERT_FALSE(job.isEmpty());
    const NodeRun run = runNode(farm);
    // Code 5 also shows that the process ended in an orderly way: had it been killed for lack of
    // memory, runNode would have returned -1.
    EXPECT_EQ(run.code, 5) << run.out.toStdString() << run.err.toStdString();
    const QString failed = readText(job + QStringLiteral("/failed.txt"));
    // The message quotes the size, which ties the failure to the size check and not to some later
    // error. The pixel count is 2^32, a product that comes out as 0 in 32-bit unsigned arithmetic.
    EXPECT_TRUE(failed.contains(QStringLiteral("65536 x 65536 pixels needs about"))) << failed.toStdString();
    EXPECT_FALSE(QFile::exists(job + QStringLiteral("/done.txt")));
}

TEST_F(ZemhostJobsTest, ARenderNodeRendersEachStripOfASingleImageJobIntoItsOwnImage)
{
    const QString farm = folder + QStringLiteral("/farm");
    ASSERT_TRUE(QDir().mkpath(farm));
    ASSERT_TRUE(SettingsStore().writeString(u"Farm", reinterpret_cast<const char16_t*>(farm.utf16())));
    host().GetDoc()->SetEngine(CKyDoc::kEngineStandard);
    // A height of 70 is not a multiple of 32, so the job has a short last strip as well as full
    // ones.
    nav->m_pNavView->SetResolution(40, 70);
    FarmCommand command(target());
    zem::test::whenModal([](QDialog* d) {
        auto* job = qobject_cast<FarmJob*>(d);
        job->Passes->setValue(1.0);
        job->KO->click();
    }, QStringLiteral("FarmJob"));
    ASSERT_TRUE(command.SingleImage());
    const QString job = farm + QStringLiteral("/ZemJob-Image");
    CKyFarmJob written;
    ASSERT_EQ(written.Open(job.toStdString()), 1) << written.LastError();
    ASSERT_GE(written.Tasks().size(), 2u);
    const NodeRun run = runNode(farm);
    ASSERT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    // Every strip's image holds its own rows and nothing else.
    for (const CKyFarmJob::Task& task : written.Tasks()) {
        SCOPED_TRACE(task.m_Number);
        int first = 0, rows = 0;
        std::string error;
        // The first step of a strip's task names its slice file, from which the first row and the
        // number of rows are read.
        const std::string slice = job.toStdString() + "/" + task.m_Steps.front().m_File;
        ASSERT_EQ(CKyFarmJob::ReadSliceFile(slice, first, rows, error), 1) << error;
        CKyDoc doc;
        CKyView image(&doc);
        // The task number in five digits names the image, so task 0 is in 00000.ZemImage.
        const QString file = job + QStringLiteral("/%1.ZemImage").arg(task.m_Number, 5, 10, QLatin1Char('0'));
        ASSERT_EQ(image.ReadNativeFile(reinterpret_cast<const char16_t*>(file.utf16())), 1) << file.toStdString();
        int w = 0, h = 0;
        image.Resolution(w, h);
        ASSERT_GT(h, first);
        // One strip of 32 rows (the last one shorter) per task covers the whole image.
        EXPECT_EQ(written.Tasks().size(), static_cast<std::size_t>((h + 31) / 32));
        // For 70 rows there are (70 + 31) / 32 = 3 tasks. Their strips start at rows 0, 32 and 64
        // and have 32, 32 and min(32, 70 - 64) = 6 rows.
        EXPECT_EQ(rows, std::min(32, h - first));
        // The native image has the height of the whole picture, not that of the strip. Each lit
        // pixel is counted as inside or outside the task's rows; a single one outside means that
        // the strip wrote into rows of another task.
        int inside = 0, outside = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float c[4];
                image.PixelColor(x, y, c, 0);
                const bool lit = c[0] + c[1] + c[2] > 0.0f;
                (y >= first && y < first + rows ? inside : outside) += lit ? 1 : 0;
            }
        EXPECT_GT(inside, 0);
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(ZemhostJobsTest, ARenderNodeRendersEveryTaskOfABatchFarmJobIntoItsImage)
{
    const QString farm = folder + QStringLiteral("/farm");
    ASSERT_TRUE(QDir().mkpath(farm));
    ASSERT_TRUE(SettingsStore().writeString(u"Farm", reinterpret_cast<const char16_t*>(farm.utf16())));
    // Two named views of the boxes, from the left and from the right.
    const float m = float(window->drawing().metersPerUnit());
    const float up[3] = {0, 0, 1}, aim[3] = {1.5f * m, 0.5f * m, 0.5f * m};
    const float eyes[2][3] = {{-4 * m, -6 * m, 1 * m}, {4 * m, -6 * m, 1 * m}};
    const char16_t* names[2] = {u"Left", u"Right"};
    for (int i = 0; i < 2; ++i) {
        // SaveView stores the camera the view has at that moment, so each camera is set just
        // before its name is given. Both look at the same point, one from x = -4 and one from x =
        // 4.
        nav->m_pNavView->SetPerspectiveCamera(eyes[i], aim, up, 0.9f, CKyView::kCameraTarget);
        ASSERT_EQ(nav->SaveView(names[i]), 1);
    }
    BatchForm batch;
    // Of these paths the job keeps only the file name: the results are looked for in the job
    // folder, as left.ZemImage and left.png, and nothing is expected in /renders.
    const char16_t* outputs[2] = {u"/renders/left.png", u"/renders/right.jpg"};
    for (int i = 0; i < 2; ++i) {
        CTaskInfo& t = batch.m_pTask[i];
        std::u16string_view v(names[i]), o(outputs[i]);
        std::copy(v.begin(), v.end(), t.m_View);
        std::copy(o.begin(), o.end(), t.m_Output);
        t.m_Passes = 1;
        // The override goes with the width and height after it; the images are later required to
        // be 32 x 24, whatever the size of the view.
        t.m_bOverride = 1;
        t.m_Width = 32;
        t.m_Height = 24;
    }
    // Stands one past the last entry filled in, 0 and 1 being the two tasks.
    batch.m_CurrentTask = 2;
    FarmCommand command(target());
    zem::test::whenModal([](QDialog* d) { qobject_cast<FarmJob*>(d)->KO->click(); }, QStringLiteral("FarmJob"));
    ASSERT_TRUE(command.Batch(batch));
    const QString job = farm + QStringLiteral("/ZemJob-Batch");
    ASSERT_TRUE(QFile::exists(job + QStringLiteral("/tasks.txt")));

    const NodeRun run = runNode(farm);
    ASSERT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    float meanGray[2] = {};
    std::vector<float> pixels[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QString file = job + (i == 0 ? QStringLiteral("/left.ZemImage") : QStringLiteral("/right.ZemImage"));
        CKyDoc doc;
        CKyView image(&doc);
        ASSERT_EQ(image.ReadNativeFile(reinterpret_cast<const char16_t*>(file.utf16())), 1) << file.toStdString();
        int w = 0, h = 0;
        image.Resolution(w, h);
        ASSERT_EQ(w, 32);
        ASSERT_EQ(h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float c[4];
                image.PixelColor(x, y, c, 0);
                pixels[i].push_back(c[0] + c[1] + c[2]);
                // Three channels of 32 x 24 pixels make 2304 values, and each pixel adds its share
                // of their mean, so no division is left for the end.
                meanGray[i] += (c[0] + c[1] + c[2]) / float(3 * w * h);
            }
        EXPECT_GT(meanGray[i], 0.01f);
        // The picture the task named is written in its format, from the native image.
        const QString picture = job + (i == 0 ? QStringLiteral("/left.png") : QStringLiteral("/right.jpg"));
        QImageReader reader(picture);
        EXPECT_EQ(reader.format(), i == 0 ? QByteArray("png") : QByteArray("jpeg")) << picture.toStdString();
        const QImage written = reader.read();
        ASSERT_EQ(written.size(), QSize(32, 24));
        // Only the PNG is compared pixel by pixel, because JPEG changes the values when it
        // compresses. The conversion is needed since QImage treats images of different formats as
        // unequal even if they look the same.
        if (i == 0) {
            EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), zem::exportImage8(image, false));
        }
    }
    // The tasks rendered their own views.
    EXPECT_NE(pixels[0], pixels[1]);
}

namespace {

// Stores the current camera as views "A" and "B" and, with the record's settings as they stand,
// a two-slide show "_LAST_" of them, one frame per slide (1 frame per second, a delay of 1 s, no
// transition), writing into `frames`.
void twoSlideShow(NavHost& nav, const QString& frames)
{
    // Both views are saved before the slides refer to them by name, and the settings are made
    // before SaveSlideShow, which stores the show with them. The ASSERT at the end leaves this
    // function only; the calling test goes on.
    nav.SaveView(u"A");
    nav.SaveView(u"B");
    nav.SetFramesPerSecond(1);
    nav.SetDelay(1.0f);
    nav.SetTransition(0.0f);
    nav.SetPassesPerFrame(1);
    nav.SetSlideFolder(reinterpret_cast<const ZChar*>(frames.utf16()));
    CSlideInfo slides[2];
    std::u16string(u"A").copy(slides[0].m_View, 1);
    std::u16string(u"B").copy(slides[1].m_View, 1);
    ASSERT_EQ(nav.SaveSlideShow(u"_LAST_", slides, 2), 1);
}

}  // namespace

// The frames of a slide show come out at its Quality resolution and with its own exposure:
// brighter with a higher Brightness, grey at Saturation 0. The WalkAbout view keeps its own.
TEST_F(ZemhostJobsTest, SlideShowFramesHaveTheShowsResolutionAndExposure)
{
    nav->m_SlideSize[0] = 40;
    nav->m_SlideSize[1] = 30;
    // The size and brightness of the view are noted before the first run and compared after the
    // last, to show that a slide run gives back what it changes.
    int viewW = 0, viewH = 0;
    nav->m_pNavView->PixelRes(viewW, viewH);
    const float viewBrightness = nav->m_pNavView->Brightness();
    // The looks are compared in pairs that differ in one value: 0 and 1 in brightness, 1 and 3 in
    // burn. Look 2 has saturation 0 and is checked for itself. A changed row therefore also
    // changes what the comparisons below prove.
    struct Look {
        float brightness, burn, saturation;
        QImage frame;
    } looks[] = {{-1.0f, 0.0f, 1.0f, {}}, {1.0f, 0.0f, 1.0f, {}}, {0.0f, 0.0f, 0.0f, {}}, {1.0f, 1.0f, 1.0f, {}}};
    int runs = 0;
    for (Look& look : looks) {
        nav->m_SlideBrightness = look.brightness;
        nav->m_SlideBurn = look.burn;
        nav->m_SlideSaturation = look.saturation;
        const QString frames = folder + QStringLiteral("/slides%1").arg(++runs);
        ASSERT_TRUE(QDir().mkpath(frames));
        twoSlideShow(*nav, frames);
        zem::SlideRun run(target());
        // The range reaches far beyond the end of the show; it is cut to the frames there are, and
        // the exact file list below proves that just two come out.
        ASSERT_TRUE(run.render(0, 99999));
        ASSERT_EQ(QDir(frames).entryList(QDir::Files), (QStringList{"00001.png", "00002.png"}));
        look.frame = QImage(frames + QStringLiteral("/00001.png"));
        ASSERT_EQ(look.frame.size(), QSize(40, 30)) << look.brightness;
    }
    EXPECT_GT(zem::test::meanGray(looks[1].frame), zem::test::meanGray(looks[0].frame) + 30.0);
    int coloured = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const QRgb p = looks[2].frame.pixel(x, y);
            // A grey pixel has equal red and blue; one step of difference is allowed for rounding.
            EXPECT_LE(std::abs(qRed(p) - qBlue(p)), 1) << x << "," << y;
            // Counted in the saturated look, as a control: in a scene without colour, the check
            // for grey would pass even if the saturation had no effect.
            coloured += std::abs(qRed(looks[1].frame.pixel(x, y)) - qBlue(looks[1].frame.pixel(x, y))) > 3 ? 1 : 0;
        }
    EXPECT_GT(coloured, 0) << "at saturation 1 the scene has colour";
    // Burn 1 clips the highlights that burn 0 rolls off: brighter where they are bright.
    EXPECT_GT(zem::test::meanGray(looks[3].frame), zem::test::meanGray(looks[1].frame) + 15.0);
    int w = 0, h = 0;
    nav->m_pNavView->PixelRes(w, h);
    EXPECT_EQ(QSize(w, h), QSize(viewW, viewH));
    EXPECT_EQ(nav->m_pNavView->Brightness(), viewBrightness);
}

// The farm job of a slide show renders its frames at the show's resolution too.
TEST_F(ZemhostJobsTest, TheFarmJobOfASlideShowRendersAtTheShowsResolution)
{
    // The shape 48 x 20 has an aspect of about 0.42 and not the target's 0.75, so this frame size
    // cannot have been derived from the window or taken from the animation's 32 x 24.
    nav->m_SlideSize[0] = 48;
    nav->m_SlideSize[1] = 20;
    // The folder only completes the show's settings; the frames of the farm job are looked for in
    // the job folder.
    twoSlideShow(*nav, folder);
    const QString farm = folder + QStringLiteral("/farm");
    ASSERT_TRUE(QDir().mkpath(farm));
    ASSERT_TRUE(SettingsStore().writeString(u"Farm", reinterpret_cast<const char16_t*>(farm.utf16())));
    FarmCommand command(target());
    zem::test::whenModal([](QDialog* d) { qobject_cast<FarmJob*>(d)->KO->click(); }, QStringLiteral("FarmJob"));
    ASSERT_TRUE(command.Slides(0, 99999));
    const QString job = farm + QStringLiteral("/ZemJob-3DSlides");
    const NodeRun node = runNode(farm);
    ASSERT_EQ(node.code, 0) << node.out.toStdString() << node.err.toStdString();
    for (int i = 0; i < 2; ++i) {
        const QImage frame(job + QStringLiteral("/%1.png").arg(i, 6, 10, QLatin1Char('0')));
        EXPECT_EQ(frame.size(), QSize(48, 20)) << i;
    }
}

TEST_F(ZemhostJobsTest, TheStripsOfASingleImageJobJoinIntoThePictureOneMachineRenders)
{
    const QString job = writeImageJob(folder + QStringLiteral("/farm"), CKyDoc::kEngineStandard, 40, 70, 2, 1, CKyDoc::kSavePng);
    ASSERT_FALSE(job.isEmpty());
    const NodeRun run = runNode(folder + QStringLiteral("/farm"));
    ASSERT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    const QImage joined(job + QStringLiteral("/Image.png"));
    ASSERT_EQ(joined.size(), QSize(40, 70));
    // Rendered from the model in the job folder with the same two passes. The strips must then
    // agree with it in every pixel, so a seam, a shifted row or a pattern that depends on the
    // strip would be counted as unlike.
    const QImage alone = renderAlone(job + QStringLiteral("/0.ZemModel"), 2);
    ASSERT_EQ(alone.size(), QSize(40, 70));
    int unlike = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 40; ++x)
            unlike += joined.pixel(x, y) != alone.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(unlike, 0);
    // A pixel near the middle must not be black, as two black pictures would agree as well. The
    // index is 35 * 40 + 20 = 1420; it holds because a row has one byte per pixel and the width 40
    // is a multiple of 4, so Qt adds no padding.
    EXPECT_GT(joined.convertToFormat(QImage::Format_Grayscale8).bits()[70 / 2 * joined.width() + 20], 0);
    // Done, with every task marked and no taken marker; the node's working folder is gone.
    EXPECT_TRUE(QFile::exists(job + QStringLiteral("/done.txt")));
    EXPECT_FALSE(QFile::exists(job + QStringLiteral("/taken.txt")));
    // One ZemDone file for each of the three strips.
    EXPECT_EQ(QDir(job).entryList({QStringLiteral("*.ZemDone")}, QDir::Files).size(), 3);
    // The name starts with a dot, so QDir::Hidden is needed: without it the list would be empty
    // even if the folder were still there.
    EXPECT_TRUE(QDir(job).entryList({QStringLiteral(".zemnode-*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_F(ZemhostJobsTest, ThePassSharesOfASingleImageJobAddUpToOneFilm)
{
    const QString job = writeImageJob(folder + QStringLiteral("/farm"), CKyDoc::kEnginePathTracer, 24, 18, 20, 2, CKyDoc::kSaveNative);
    ASSERT_FALSE(job.isEmpty());
    const NodeRun run = runNode(folder + QStringLiteral("/farm"));
    ASSERT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    CKyDoc doc;
    CKyView whole(&doc), part[2] = {CKyView(&doc), CKyView(&doc)};
    const auto read = [&](CKyView& v, const QString& name) {
        // Kept in a local variable, since utf16() points into the string and the pointer must stay
        // valid during the call.
        const QString file = job + u'/' + name;
        return v.ReadNativeFile(reinterpret_cast<const char16_t*>(file.utf16()));
    };
    ASSERT_EQ(read(whole, QStringLiteral("Image.ZemImage")), 1);
    ASSERT_EQ(read(part[0], QStringLiteral("00000.ZemImage")), 1);
    ASSERT_EQ(read(part[1], QStringLiteral("00001.ZemImage")), 1);
    // The joined film counts the passes of both shares together, which is the 20 the job was asked
    // for.
    EXPECT_EQ(whole.CurrentPass(), 20);
    // The shares were rendered with patterns of their own, and the picture is their mean.
    double apart = 0.0, off = 0.0;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 24; ++x) {
            float a[4], b[4], w[4];
            part[0].PixelColor(x, y, a, 0);
            part[1].PixelColor(x, y, b, 0);
            whole.PixelColor(x, y, w, 0);
            // If both shares had used the same pattern, `apart` would be 0 and the second share
            // would have added nothing to the picture.
            apart += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
            // Keeps the largest deviation in any channel, not an average, so one wrong pixel is
            // enough to fail. The limit of 2 / 255 is about 0.008.
            for (int c = 0; c < 3; ++c)
                off = std::max(off, double(std::abs(w[c] - 0.5f * (a[c] + b[c]))));
        }
    EXPECT_GT(apart, 0.0);
    EXPECT_LT(off, 2.0 / 255.0);
}

TEST_F(ZemhostJobsTest, ANodeKilledMidJobLeavesItToAnotherNodeOnceItsLeaseRunsOut)
{
    const QString farm = folder + QStringLiteral("/farm");
    // The 160 rows make five strips, tasks 0 to 4, and 1500 passes make each of them long enough
    // for the node to be killed while later ones are still open.
    const QString job = writeImageJob(farm, CKyDoc::kEngineStandard, 48, 160, 1500, 1, CKyDoc::kSavePng);
    ASSERT_FALSE(job.isEmpty());
    QProcess first;
    first.start(QStringLiteral(ZEM_TEST_BIN_DIR "/zemhost"), nodeArguments(farm, {QStringLiteral("--lease"), QStringLiteral("2")}));
    ASSERT_TRUE(first.waitForStarted());
    // The done file of task 0 shows that one task is complete, which gives the second node
    // something to skip.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(job + QStringLiteral("/000000.ZemDone")); }));
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    first.waitForFinished();
    // Guards the premise of the test: on a machine quick enough to finish the job first, nothing
    // would be left to take over.
    ASSERT_FALSE(QFile::exists(job + QStringLiteral("/done.txt"))) << "the job ended before the node was killed";
    // SIGKILL cannot be caught, so the node had no chance to clean up and its taken marker is
    // still there. Only the lease tells other nodes that nobody works on the job any more.
    ASSERT_TRUE(QFile::exists(job + QStringLiteral("/taken.txt")));
    // Its lease runs out, as no node renews it; then another node takes it over.
    CKyFarmJob held(job.toStdString());
    // Ten seconds are ample for a lease of two.
    ASSERT_TRUE(waitFor([&] { return held.LeaseExpired(std::time(nullptr)); }, 10));
    QProcess second;
    second.start(QStringLiteral(ZEM_TEST_BIN_DIR "/zemhost"), nodeArguments(farm, {QStringLiteral("--once")}));
    ASSERT_TRUE(second.waitForFinished(300000));
    const QString out = QString::fromUtf8(second.readAllStandardOutput());
    EXPECT_EQ(second.exitCode(), 0) << out.toStdString() << second.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("taken over"))) << out.toStdString();
    // It resumed after the task the first node finished.
    EXPECT_FALSE(out.contains(QStringLiteral("task 0 ("))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("task 4 ("))) << out.toStdString();
    EXPECT_TRUE(QFile::exists(job + QStringLiteral("/done.txt")));
    EXPECT_FALSE(QFile::exists(job + QStringLiteral("/taken.txt")));
    EXPECT_EQ(QImage(job + QStringLiteral("/Image.png")).size(), QSize(48, 160));
    // No working folder may remain, neither the second node's nor one the killed node could not
    // remove.
    EXPECT_TRUE(QDir(job).entryList({QStringLiteral(".zemnode-*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_F(ZemhostJobsTest, ANodeStoppedMidTaskHandsTheJobBackAtTheNextPass)
{
    const QString farm = folder + QStringLiteral("/farm");
    // One strip of passes without end, as far as a test is concerned.
    const QString job = writeImageJob(farm, CKyDoc::kEngineStandard, 16, 8, 100000, 1, CKyDoc::kSavePng);
    ASSERT_FALSE(job.isEmpty());
    QProcess node;
    node.start(QStringLiteral(ZEM_TEST_BIN_DIR "/zemhost"), nodeArguments(farm, {QStringLiteral("--lease"), QStringLiteral("2")}));
    ASSERT_TRUE(node.waitForStarted());
    // The signal is of use only after the node holds the job, so the test first waits for the
    // taken marker.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(job + QStringLiteral("/taken.txt")); }));
    // Longer than its lease, well into the task's passes: the node renews its lease, so the
    // job is not to be taken over.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_FALSE(CKyFarmJob(job.toStdString()).LeaseExpired(std::time(nullptr)));
    ::kill(static_cast<pid_t>(node.processId()), SIGTERM);
    // SIGTERM, unlike SIGKILL, can be handled: the node is expected to stop within a minute though
    // its task has 100000 passes, and to exit by itself, which is why NormalExit is required next.
    ASSERT_TRUE(node.waitForFinished(60000)) << "the node rendered on";
    EXPECT_EQ(node.exitStatus(), QProcess::NormalExit);
    const QString out = QString::fromUtf8(node.readAllStandardOutput()) + QString::fromUtf8(node.readAllStandardError());
    EXPECT_TRUE(out.contains(QStringLiteral("handed back"))) << out.toStdString();
    // Handing back means that the start marker is there again and reads "now", so any node can
    // take the job at once. The broken-off task has no done file and will be rendered from the
    // beginning.
    EXPECT_EQ(readText(job + QStringLiteral("/start.txt")), QStringLiteral("ZemStart 1\nnow\n"));
    EXPECT_FALSE(QFile::exists(job + QStringLiteral("/taken.txt")));
    EXPECT_FALSE(QFile::exists(job + QStringLiteral("/failed.txt"))) << readText(job + QStringLiteral("/failed.txt")).toStdString();
    EXPECT_FALSE(QFile::exists(job + QStringLiteral("/000000.ZemDone")));
}

TEST_F(ZemhostJobsTest, ANodeWritesNothingThroughALinkAndFailsTheJobWithTheReason)
{
    const QString farm = folder + QStringLiteral("/farm");
    const QString job = writeAnimationJob(farm, 1);
    ASSERT_FALSE(job.isEmpty());
    const QString outside = folder + QStringLiteral("/precious.png");
    {
        // The block closes the file before the node runs, so the text is on disk by then.
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    // The link has the very name under which the node would write frame 0.
    ASSERT_TRUE(QFile::link(outside, job + QStringLiteral("/000000.png")));
    const NodeRun run = runNode(farm);
    EXPECT_EQ(run.code, 5) << run.out.toStdString();
    EXPECT_TRUE(readText(job + QStringLiteral("/failed.txt")).contains(QStringLiteral("000000.png is a symbolic link")))
        << readText(job + QStringLiteral("/failed.txt")).toStdString();
    // The exit code and the reason do not prove that nothing was written; the unchanged text of
    // the file behind the link does.
    EXPECT_EQ(readText(outside), QStringLiteral("keep"));
    EXPECT_FALSE(QFile::exists(job + QStringLiteral("/taken.txt")));

    // A job folder that is a link to a job elsewhere is refused and left as it is.
    const QString elsewhere = writeImageJob(folder + QStringLiteral("/elsewhere"), CKyDoc::kEngineStandard, 8, 8, 1, 1,
                                            CKyDoc::kSavePng);
    ASSERT_FALSE(elsewhere.isEmpty());
    const QString linked = folder + QStringLiteral("/linked");
    ASSERT_TRUE(QDir().mkpath(linked));
    ASSERT_TRUE(QFile::link(elsewhere, linked + QStringLiteral("/ZemJob-Away")));
    const NodeRun away = runNode(linked);
    // A refused folder is not a failed job: the node passes over it and exits with 0, whereas the
    // link inside a job above led to 5.
    EXPECT_EQ(away.code, 0) << away.err.toStdString();
    EXPECT_TRUE(away.out.contains(QStringLiteral("ZemJob-Away: refused"))) << away.out.toStdString();
    // The three files are the ones the job was written with. A taken, done or failed marker would
    // show that the node had worked through the link.
    EXPECT_EQ(QDir(elsewhere).entryList({QStringLiteral("*.txt")}, QDir::Files), (QStringList{"slices.txt", "start.txt", "tasks.txt"}));
    const NodeRun status = runZemhost({QStringLiteral("--farm-status"), linked});
    EXPECT_TRUE(statusLine(status.out, QStringLiteral("ZemJob-Away")).startsWith(QStringLiteral("ZemJob-Away refused")))
        << status.out.toStdString();
}

TEST_F(ZemhostJobsTest, ANodeThatCannotWriteItsImagesStillLeavesTheReason)
{
    const QString farm = folder + QStringLiteral("/farm");
    const QString job = writeImageJob(farm, CKyDoc::kEngineStandard, 64, 40, 1, 1, CKyDoc::kSavePng);
    ASSERT_FALSE(job.isEmpty());
    // Files may grow to 16 KiB only, as on a disk that is full: the strip images do not fit.
    QProcess p;
    // XFSZ is ignored, and stays ignored across exec, so a write beyond the limit returns an error
    // to the node and does not kill it. With exec the node replaces the shell, so the exit code is
    // its own; "$0" is the zemhost path and "$@" the arguments after it.
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\""),
                                        QStringLiteral(ZEM_TEST_BIN_DIR "/zemhost"), QStringLiteral("--farm-node"), farm,
                                        QStringLiteral("--once"), QStringLiteral("--threads"), QStringLiteral("2")});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 5) << p.readAllStandardOutput().toStdString() << p.readAllStandardError().toStdString();
    // The short text of the marker still fits under the limit that the image exceeds, so the
    // reason can be recorded.
    const QString failed = readText(job + QStringLiteral("/failed.txt"));
    EXPECT_TRUE(failed.contains(QStringLiteral("task 0: cannot write 00000.ZemImage"))) << failed.toStdString();
    EXPECT_FALSE(QFile::exists(job + QStringLiteral("/taken.txt")));
    // An image that was cut short must not stay behind under its final name.
    EXPECT_FALSE(QFile::exists(job + QStringLiteral("/00000.ZemImage")));
}


TEST_F(ZemhostJobsTest, EachTaskRunsOnItsOwnOnceAndTheLastOneFinishesThePicture)
{
    const QString farm = folder + QStringLiteral("/farm");
    const QString job = writeImageJob(farm, CKyDoc::kEngineStandard, 40, 70, 2, 1, CKyDoc::kSavePng);
    ASSERT_FALSE(job.isEmpty());
    EXPECT_EQ(statusLine(runZemhost({QStringLiteral("--farm-status"), farm}).out, QStringLiteral("ZemJob-Image")),
              QStringLiteral("ZemJob-Image ready 0/3"));
    const auto task = [&](int n) { return runZemhost({QStringLiteral("--farm-task"), job, QString::number(n)}); };
    // Out of order and with the middle strip left out, to show that tasks do not depend on each
    // other and that the joining waits for the last one missing, not for the highest number.
    for (int n : {2, 0}) {
        const NodeRun r = task(n);
        ASSERT_EQ(r.code, 0) << n << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(job + QStringLiteral("/Image.png")));
    EXPECT_EQ(statusLine(runZemhost({QStringLiteral("--farm-status"), farm}).out, QStringLiteral("ZemJob-Image")),
              QStringLiteral("ZemJob-Image ready 2/3"));
    // A task done already is skipped and its image left alone.
    const QDateTime written = QFileInfo(job + QStringLiteral("/00000.ZemImage")).lastModified();
    const NodeRun again = task(0);
    EXPECT_EQ(again.code, 0);
    EXPECT_TRUE(again.out.contains(QStringLiteral("already done"))) << again.out.toStdString();
    // The unchanged time shows that the image was not written again, which the exit code and the
    // message alone would not prove.
    EXPECT_EQ(QFileInfo(job + QStringLiteral("/00000.ZemImage")).lastModified(), written);
    // The job has tasks 0 to 2, so 7 is reported as a usage error and not as a failed job.
    EXPECT_EQ(task(7).code, CommandLine::kExitUsage);
    // The last task joins the strips and finishes the job.
    const NodeRun last = task(1);
    ASSERT_EQ(last.code, 0) << last.err.toStdString();
    const QImage joined(job + QStringLiteral("/Image.png"));
    // Brought to the format of the picture read from disk, because QImage counts a different
    // format as a difference.
    EXPECT_EQ(joined, renderAlone(job + QStringLiteral("/0.ZemModel"), 2).convertToFormat(joined.format()));
    const QString done = statusLine(runZemhost({QStringLiteral("--farm-status"), farm}).out, QStringLiteral("ZemJob-Image"));
    // Only the beginning is compared, as more text follows the count on the line of a finished
    // job.
    EXPECT_TRUE(done.startsWith(QStringLiteral("ZemJob-Image done 3/3 "))) << done.toStdString();
    EXPECT_EQ(task(1).code, 0);
}

TEST_F(ZemhostJobsTest, ANodeOfAnotherUserInTheFarmsGroupRendersAJob)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user account is created only when the tests run as root";
    // QProcess::execute gives the command's exit code, or a negative number if it could not be
    // run, so every value but 0 counts as a failure. The group and the account are created only if
    // they are not there yet.
    const auto sh = [](const QString& command) { return QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}); };
    if (sh(QStringLiteral("getent group zemfarm >/dev/null || groupadd --system zemfarm")) != 0
        || sh(QStringLiteral("getent passwd zemfarmnode >/dev/null || useradd --system -M -N -g zemfarm -s /usr/sbin/nologin zemfarmnode"))
               != 0)
        GTEST_SKIP() << "the account zemfarmnode (group zemfarm) cannot be created here";
    // A shared farm folder: the farm's group, set-group-id, writable by the group.
    QByteArray pattern("/tmp/zemfarm-XXXXXX");
    // mkdtemp replaces the X characters in the array itself, so the path has to be read from it
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const QString farm = QString::fromLocal8Bit(pattern);
    // The leading 2 in 2775 is the set-group-id bit: what is created in the folder belongs to
    // zemfarm and not to the group of its creator. Without it, the node's account would have no
    // group access to the jobs.
    ASSERT_EQ(sh(QStringLiteral("chgrp zemfarm '%1' && chmod 2775 '%1'").arg(farm)), 0);
    // A job written with a private umask is its writer's alone.
    mode_t previous = ::umask(077);
    {
        CKyFarm w;
        w.SetFarmFolder(reinterpret_cast<const char16_t*>(farm.utf16()));
        w.CreateJobFolder(u"Private");
        w.OpenTask(0);
        w.TaskRender(1);
        w.CloseTask();
        w.WriteNumTasks(1);
        ASSERT_EQ(w.StartJob(), 1) << w.LastError();
    }
    ::umask(002);
    const QString job = writeImageJob(farm, CKyDoc::kEngineStandard, 24, 40, 1, 1, CKyDoc::kSavePng);
    ::umask(previous);
    ASSERT_FALSE(job.isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(job.toLocal8Bit().constData(), &st), 0);
    // The umask 002 leaves 0775 of a new folder's 0777, and the set-group-id bit taken over from
    // the farm folder makes it 02775.
    EXPECT_EQ(st.st_mode & 07777, 02775u);
    QProcess node;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The account was created without a home folder, so HOME points to a folder its group can
    // write to. XDG_RUNTIME_DIR would still be that of the user running the tests.
    env.insert(QStringLiteral("HOME"), farm);
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    node.setProcessEnvironment(env);
    ::umask(002);
    // setpriv takes on the other user and group and drops the supplementary groups of root, so the
    // node has no more access than the farm's group gives it. The child inherits the umask in
    // force at start(), which is why it is set before and put back after.
    node.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=zemfarmnode"), QStringLiteral("--regid=zemfarm"),
                                           QStringLiteral("--clear-groups"), QStringLiteral("--"), QStringLiteral(ZEM_TEST_BIN_DIR "/zemhost"),
                                           QStringLiteral("--farm-node"), farm, QStringLiteral("--once"), QStringLiteral("--threads"),
                                           QStringLiteral("2")});
    ::umask(previous);
    ASSERT_TRUE(node.waitForFinished(120000));
    const QString out = QString::fromUtf8(node.readAllStandardOutput());
    EXPECT_EQ(node.exitCode(), 0) << out.toStdString() << node.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("ZemJob-Image: done"))) << out.toStdString();
    // The private job must neither stop the node nor be counted as its failure: the other job is
    // rendered, the exit code is 0 and the start marker stays in place.
    EXPECT_TRUE(out.contains(QStringLiteral("ZemJob-Private: left alone"))) << out.toStdString();
    EXPECT_TRUE(QFile::exists(farm + QStringLiteral("/ZemJob-Private/start.txt")));
    // The other user's results are the group's too.
    ASSERT_EQ(::stat((job + QStringLiteral("/Image.png")).toLocal8Bit().constData(), &st), 0);
    // 0060 is read and write for the group, so the user who wrote the job can replace or delete
    // what the node made.
    EXPECT_EQ(st.st_mode & 0060, 0060u);
    EXPECT_EQ(QImage(job + QStringLiteral("/Image.png")).size(), QSize(24, 40));
    QDir(farm).removeRecursively();
}

TEST_F(ZemhostJobsTest, AJobSubmittedToSlurmRunsAsAnArrayAndEndsInThePicture)
{
    const QString farm = folder + QStringLiteral("/farm");
    const QString job = writeImageJob(farm, CKyDoc::kEngineStandard, 40, 70, 2, 1, CKyDoc::kSavePng);
    ASSERT_FALSE(job.isEmpty());
    // The cluster is started, used and stopped by the script, which leaves no daemon behind.
    QProcess cluster;
    // Both streams are merged so that the text shown on a failure has the messages in the order
    // they came.
    cluster.setProcessChannelMode(QProcess::MergedChannels);
    cluster.start(QStringLiteral(ZEM_TEST_SOURCE_DIR "/farm/slurm_cluster.sh"), {QStringLiteral(ZEM_TEST_BIN_DIR "/zemhost"), job});
    ASSERT_TRUE(cluster.waitForFinished(900000));
    const QString out = QString::fromUtf8(cluster.readAll());
    // The script exits with 77 to say that it could not run here, and this is passed on as a
    // skipped test with its output as the reason.
    if (cluster.exitCode() == 77)
        GTEST_SKIP() << out.toStdString();
    ASSERT_EQ(cluster.exitCode(), 0) << out.toStdString();
    // Every task ran as a task of the array, and the last one joined the strips.
    EXPECT_EQ(QDir(job).entryList({QStringLiteral("slurm-*_*.out")}, QDir::Files).size(), 3) << out.toStdString();
    // The array range is inclusive: 0-2 stands for the three strips of 70 rows, and each of them
    // leaves an output file of its own.
    EXPECT_TRUE(readText(job + QStringLiteral("/slurm.sh")).contains(QStringLiteral("#SBATCH --array=0-2\n")));
    const QImage joined(job + QStringLiteral("/Image.png"));
    EXPECT_EQ(joined, renderAlone(job + QStringLiteral("/0.ZemModel"), 2).convertToFormat(joined.format()));
    // The tasks of the array ran without a node holding the job, and no taken marker may be left
    // once the picture is joined.
    EXPECT_FALSE(QFile::exists(job + QStringLiteral("/taken.txt")));
}
