// The animation runs and the animation farm job in the host application, on a real drawing with
// a camera path: frames really render and are written, the farm job's cameras follow the path,
// and a render node (zemhost --farm-node) renders the job the farm command wrote.
#include "WindowFixture.h"

#include "NavHost.h"
#include "navigation/animation/AnimationRun.h"
#include "navigation/batch/BatchForm.h"
#include "navigation/farm/FarmCommand.h"
#include "navigation/farm/FarmJob.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyFarmJob.h>
#include <kyobjects/CKyView.h>
#include <kyobjects/KyText.h>
#include <kyobjects/SettingsStore.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QWidget>

#include <cstring>
#include <memory>

using namespace zemhost_test;

namespace {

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
    std::memcpy(&x, bytes.constData() + kEye, 4);
    return x;
}

struct NodeRun {
    int code = -1;
    QString out, err;
};

NodeRun runNode(const QString& farm)
{
    QProcess p;
    p.start(QStringLiteral(ZEM_TEST_BIN_DIR "/zemhost"),
            {QStringLiteral("--farm-node"), farm, QStringLiteral("--once"), QStringLiteral("--threads"), QStringLiteral("2")});
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString readText(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class ZemhostJobsTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        openBoxes();
        nav = std::make_unique<NavHost>(window.get());
        display = std::make_unique<QWidget>();
        display->resize(320, 240);
        ASSERT_EQ(nav->AttachDisplay(display.get()), 1);
        NavStore s = window->drawing().navigation();
        // The camera passes the boxes looking at them.
        s.paths[QStringLiteral("Path 1")] = NavPath{{{-4, -6, 1}, {4, -6, 1}}};
        s.paths[QStringLiteral("Path 2")] = NavPath{{{1.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.6f}}};
        window->drawing().setNavigation(s);
        std::u16string(u"Path 1").copy(nav->m_CameraPath, 6);
        std::u16string(u"Path 2").copy(nav->m_TargetPath, 6);
        nav->m_AnimFlags = 1 | 2 | 4;  // target path, auto-exposure, all frames
        nav->m_AnimFrames = 2;
        nav->m_AnimPasses = 1;
        nav->m_AnimSize[0] = 32;
        nav->m_AnimSize[1] = 24;
    }
    void TearDown() override
    {
        nav.reset();
        display.reset();
        WindowTest::TearDown();
    }
    zem::ProductionTarget target()
    {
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
        if (!QDir().mkpath(farm) || !SettingsStore().writeString(u"Farm", reinterpret_cast<const char16_t*>(farm.utf16())))
            return {};
        nav->m_AnimFrames = frames;
        FarmCommand command(target());
        zem::test::whenModal([](QDialog* d) { qobject_cast<FarmJob*>(d)->KO->click(); }, QStringLiteral("FarmJob"));
        return command.Animation() ? farm + QStringLiteral("/ZemJob-Animation") : QString();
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
    EXPECT_EQ(QDir(frames).entryList(QDir::Files), (QStringList{"00001.png", "00002.png"}));
    const QImage first(frames + QStringLiteral("/00001.png"));
    const QImage second(frames + QStringLiteral("/00002.png"));
    ASSERT_EQ(first.size(), QSize(32, 24));
    // The boxes are in the picture, and the camera moved between the frames.
    int lit = 0;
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
    EXPECT_TRUE(QFile::exists(job + QStringLiteral("/0.ZemModel")));
    EXPECT_TRUE(QFile::exists(job + QStringLiteral("/start.txt")));
    const double m = window->drawing().metersPerUnit();
    // Frames 0 to 3 stand at parameters 0, 0.25, 0.5 and 0.75 of the 8-unit path.
    for (int i = 0; i < 4; ++i) {
        const float x = eyeXOfViewFile(job + QStringLiteral("/%1.ZemView").arg(i, 6, 10, QLatin1Char('0')));
        EXPECT_NEAR(x, (-4.0 + 2.0 * i) * m, 1e-4) << i;
    }
}

TEST_F(ZemhostJobsTest, ARenderNodeRendersTheFramesOfAnAnimationFarmJobOnce)
{
    const QString farm = folder + QStringLiteral("/farm");
    const QString job = writeAnimationJob(farm, 2);
    ASSERT_FALSE(job.isEmpty());
    const NodeRun first = runNode(farm);
    ASSERT_EQ(first.code, 0) << first.out.toStdString() << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("ZemJob-Animation: done"))) << first.out.toStdString();
    EXPECT_TRUE(QFile::exists(job + QStringLiteral("/done.txt")));
    EXPECT_TRUE(readText(job + QStringLiteral("/taken.txt")).contains(QStringLiteral("by ")));
    EXPECT_FALSE(QFile::exists(job + QStringLiteral("/start.txt")));
    QImage frames[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        frames[i] = QImage(job + QStringLiteral("/%1.png").arg(i, 6, 10, QLatin1Char('0')));
        ASSERT_EQ(frames[i].size(), QSize(32, 24));
        // The boxes are in the picture: it is neither black nor one flat colour.
        double sum = 0.0;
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

namespace {

// Sum of the grey differences of horizontal neighbours.
double roughness(const QImage& image)
{
    double r = 0.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 1; x < image.width(); ++x)
            r += std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x - 1, y)));
    return r;
}

}  // namespace

// With the document's "Denoise Final Image", the frames of an animation and of a farm node hold
// the denoised image: the same samples with less pixel-to-pixel noise.
TEST_F(ZemhostJobsTest, DenoiseFinalImageReachesAnimationAndFarmFrames)
{
    nav->m_AnimFrames = 1;
    QImage animation[2], farmed[2];
    for (int denoise : {0, 1}) {
        SCOPED_TRACE(denoise);
        host().GetDoc()->SetDenoiseFinal(denoise);
        const QString frames = folder + QStringLiteral("/frames%1").arg(denoise);
        ASSERT_TRUE(QDir().mkpath(frames));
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
    for (const QImage* pair : {animation, farmed}) {
        ASSERT_EQ(pair[0].size(), QSize(32, 24));
        ASSERT_EQ(pair[1].size(), pair[0].size());
        // The boxes' own edges stay, so the sum falls by a part only (a fifth at one pass).
        EXPECT_GT(roughness(pair[0]), 0.0);
        EXPECT_LT(roughness(pair[1]), 0.9 * roughness(pair[0]));
    }
}

TEST_F(ZemhostJobsTest, ARenderNodeMarksAJobWithABrokenModelFailed)
{
    const QString farm = folder + QStringLiteral("/farm");
    const QString job = writeAnimationJob(farm, 1);
    ASSERT_FALSE(job.isEmpty());
    QFile model(job + QStringLiteral("/0.ZemModel"));
    ASSERT_TRUE(model.resize(model.size() / 2));
    const NodeRun run = runNode(farm);
    EXPECT_EQ(run.code, 5) << run.out.toStdString();
    const QString failed = readText(job + QStringLiteral("/failed.txt"));
    EXPECT_TRUE(failed.contains(QStringLiteral("cannot read 0.ZemModel"))) << failed.toStdString();
    EXPECT_TRUE(failed.contains(QStringLiteral("truncated"))) << failed.toStdString();
    EXPECT_FALSE(QFile::exists(job + QStringLiteral("/000000.png")));
    EXPECT_FALSE(QFile::exists(job + QStringLiteral("/done.txt")));
    // A failed job is not taken again.
    EXPECT_EQ(runNode(farm).code, 0);
}

TEST_F(ZemhostJobsTest, ARenderNodeRendersEachStripOfASingleImageJobIntoItsOwnImage)
{
    const QString farm = folder + QStringLiteral("/farm");
    ASSERT_TRUE(QDir().mkpath(farm));
    ASSERT_TRUE(SettingsStore().writeString(u"Farm", reinterpret_cast<const char16_t*>(farm.utf16())));
    host().GetDoc()->SetEngine(CKyDoc::kEngineStandard);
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
        const std::string slice = job.toStdString() + "/" + task.m_Steps.front().m_File;
        ASSERT_EQ(CKyFarmJob::ReadSliceFile(slice, first, rows, error), 1) << error;
        CKyDoc doc;
        CKyView image(&doc);
        const QString file = job + QStringLiteral("/%1.ZemImage").arg(task.m_Number, 5, 10, QLatin1Char('0'));
        ASSERT_EQ(image.ReadNativeFile(reinterpret_cast<const char16_t*>(file.utf16())), 1) << file.toStdString();
        int w = 0, h = 0;
        image.Resolution(w, h);
        ASSERT_GT(h, first);
        // One strip of 32 rows (the last one shorter) per task covers the whole image.
        EXPECT_EQ(written.Tasks().size(), static_cast<std::size_t>((h + 31) / 32));
        EXPECT_EQ(rows, std::min(32, h - first));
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
        nav->m_pNavView->SetPerspectiveCamera(eyes[i], aim, up, 0.9f, CKyView::kCameraTarget);
        ASSERT_EQ(nav->SaveView(names[i]), 1);
    }
    BatchForm batch;
    const char16_t* outputs[2] = {u"/renders/left.png", u"/renders/right.jpg"};
    for (int i = 0; i < 2; ++i) {
        CTaskInfo& t = batch.m_pTask[i];
        std::u16string_view v(names[i]), o(outputs[i]);
        std::copy(v.begin(), v.end(), t.m_View);
        std::copy(o.begin(), o.end(), t.m_Output);
        t.m_Passes = 1;
        t.m_bOverride = 1;
        t.m_Width = 32;
        t.m_Height = 24;
    }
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
                meanGray[i] += (c[0] + c[1] + c[2]) / float(3 * w * h);
            }
        EXPECT_GT(meanGray[i], 0.01f);
    }
    // The tasks rendered their own views.
    EXPECT_NE(pixels[0], pixels[1]);
}
