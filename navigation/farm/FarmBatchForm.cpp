/*
 * Writes a batch list as a farm job behind a small progress dialog. Showing the dialog starts a
 * timer, whose tick runs the whole job on the UI thread and closes the dialog as accepted or
 * rejected. Each task sets up the shared navigation object with its view, size and lighting, then
 * writes a full model, or just a view file when the last model still applies. The job is started
 * after the task count is written, and only if the farm object reports no failure.
 */
#include "FarmBatchForm.h"

#include "FarmCommand.h"
#include "FarmJob.h"

#include "host/CCPServices.h"
#include "host/CNavInfo.h"
#include "navigation/batch/BatchForm.h"
#include "navigation/batch/LightingStash.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyFarm.h>
#include <kyobjects/CKyToolkit.h>
#include <kyobjects/CKyView.h>

#include <QApplication>
#include <QFileInfo>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

ZEM_REGISTER_WINDOW(FarmBatchForm);

namespace {

const ZChar kWorkingView[] = u"__LAST__";

// Meant for ASCII formats, since each char is widened on its own: "%.6i.ZemModel" with 12 gives
// "000012.ZemModel". A result over 47 characters is cut.
std::u16string numbered(const char* format, int n)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, n);
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

QString text(const ZChar* buffer, int size)
{
    int n = 0;
    while (n < size && buffer[n])
        ++n;
    return QString::fromUtf16(buffer, n);
}

}  // namespace

FarmBatchForm::FarmBatchForm(FarmJob* pFarmJob, CCPServices* pHost, CNavInfo* pInfo, BatchForm* pBatch, int width,
                             int height, CKyDoc* pDoc, QWidget* parent)
    : QDialog(parent), m_pFarmJob(pFarmJob), m_pHost(pHost), m_pInfo(pInfo), m_pBatch(pBatch), dWidth(width),
      dHeight(height), m_pDoc(pDoc)
{
    setObjectName(QStringLiteral("FarmBatchForm"));
    setWindowTitle(tr("Farming Batch Job"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    progressBar1 = new QProgressBar(this);
    progressBar1->setObjectName(QStringLiteral("progressBar1"));
    progressBar1->setTextVisible(false);
    progressBar1->setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progressBar1);
    setFixedSize(sizeHint());
    timer1 = new QTimer(this);
    timer1->setObjectName(QStringLiteral("timer1"));
    // The delay returns control to the event loop, so the dialog can paint before the job occupies
    // the thread.
    timer1->setInterval(100);
    connect(timer1, &QTimer::timeout, this, &FarmBatchForm::timer1_Tick);
}

void FarmBatchForm::showEvent(QShowEvent* event)
{
    if (!m_bLocalized) {
        m_bLocalized = true;
        WinFormsLocalizer::LocalizeForm(this);
    }
    QDialog::showEvent(event);
    if (m_pInfo)
        timer1->start();
}

void FarmBatchForm::timer1_Tick()
{
    // Stopped at once, because the job processes events and a repeated tick could land in the
    // middle of it; the flag below turns away such a second entry too.
    timer1->stop();
    if (m_bWorking)
        return;
    m_bWorking = 1;
    const bool written = WriteJob();
    m_bWorking = 0;
    if (written)
        accept();
    else
        reject();
}

namespace {

// The writer of a task's picture: its file's extension decides the format, the task's output
// type whether it keeps an alpha channel.
int pictureWriter(const QString& suffix, int type)
{
    const QString ext = suffix.toLower();
    const int plain = ext == u"jpg" || ext == u"jpeg" ? CKyDoc::kSaveJpeg
                      : ext == u"tif" || ext == u"tiff" ? CKyDoc::kSaveTiff
                      : ext == u"png"                   ? CKyDoc::kSavePng
                      : ext == u"hdr"                   ? CKyDoc::kSaveHdr
                      : ext == u"exr"                   ? CKyDoc::kSaveExr
                      : ext == u"zemimage"              ? CKyDoc::kSaveNative
                                                        : 0;
    // An unknown or missing extension leaves the choice to the type: 1 to 9 is taken as it is,
    // anything else becomes native.
    if (plain == 0)
        return type >= 1 && type <= 9 ? type : CKyDoc::kSaveNative;
    // The type one above the plain one is accepted just for TIFF, PNG and EXR. So "png" with
    // kSavePng + 1 keeps that type, while "jpg" gives kSaveJpeg whatever the type.
    return type == plain + 1 && (plain == CKyDoc::kSaveTiff || plain == CKyDoc::kSavePng || plain == CKyDoc::kSaveExr) ? type : plain;
}

}  // namespace

bool FarmBatchForm::WriteJob()
{
    if (!m_pInfo || !m_pHost || !m_pBatch || !m_pFarmJob)
        return false;
    CNavInfo* nav = m_pInfo;
    CKyView* view = nav->m_pNavView;
    nav->SaveView(kWorkingView);
    CKyFarm farm;
    ZChar folder[zem::kFarmChars] = {};
    if (!m_pHost->GetFarmFolder(folder))
        return false;
    // Guarantees a terminator even if the host filled the whole buffer.
    folder[zem::kFarmChars - 1] = 0;
    farm.SetFarmFolder(folder);
    const QString name = m_pFarmJob->JobName();
    farm.CreateJobFolder(reinterpret_cast<const ZChar*>(name.utf16()));
    zem::LightingStash lighting(nav);
    const int count = m_pBatch->m_CurrentTask;
    progressBar1->setRange(0, count);
    CKyToolkit* toolkit = m_pHost->GetToolkit();
    int modelTask = 0;
    for (int i = 0; i < count && !farm.Failed(); ++i) {
        const CTaskInfo& task = m_pBatch->m_pTask[i];
        progressBar1->setValue(i + 1);
        progressBar1->repaint();
        QApplication::processEvents();
        bool newModel = i == 0;
        // Still active means the previous task used its own lighting. Going back changes the
        // model, so this task can't reuse that task's file.
        if (lighting.active()) {
            lighting.restore();
            newModel = true;
        }
        nav->LoadView(task.m_View, 0);
        // Height over width, so 1920 by 1080 gives 0.5625; the test avoids dividing by zero.
        if (dWidth > 0)
            nav->SetAspect(static_cast<float>(dHeight) / static_cast<float>(dWidth));
        nav->m_DisplaySize[0] = dWidth;
        nav->m_DisplaySize[1] = dHeight;
        if (task.m_Lighting[0] && lighting.save()) {
            nav->LoadLightingFile(task.m_Lighting);
            newModel = true;
        }
        if (m_pHost->IsModelChanged())
            newModel = true;
        nav->LoadView(task.m_View, 1);
        // Comes after both view loads, so the task's size is the last one set before the files are
        // written.
        if (task.m_bOverride && view) {
            view->SetResolutionType(CKyView::kResolutionPixels);
            view->SetPixelRes(task.m_Width, task.m_Height);
            view->SetResolution(task.m_Width, task.m_Height);
        }
        if (newModel) {
            if (toolkit)
                toolkit->SetArchiving(1);
            if (m_pHost->IsModelChanged())
                nav->UpdateModel();
            m_pHost->PrepareDocument(m_pDoc, nullptr, 1);
            if (toolkit)
                toolkit->SetArchiving(0);
            // Later tasks with an unchanged model keep reading this file. If only task 2 of 0 to 4
            // has lighting and nothing else changes the model, models are written for 0, 2 and 3;
            // tasks 1 and 4 read 000000 and 000003 with their own view files.
            modelTask = i;
        }
        const std::u16string model = numbered("%.6i.ZemModel", modelTask);
        if (newModel)
            farm.WriteModelFile(model.c_str(), m_pDoc, view);
        farm.OpenTask(i);
        farm.TaskReadDataFile(model.c_str());
        if (!newModel) {
            const std::u16string camera = numbered("%.6i.ZemView", i);
            farm.WriteViewFile(camera.c_str(), view);
            farm.TaskReadDataFile(camera.c_str());
        }
        farm.TaskRender(task.m_Passes);
        // Farm batch tasks always produce native images, named after the task's output file.
        const QFileInfo output(text(task.m_Output, zem::kPathChars));
        const QString image = output.completeBaseName() + QStringLiteral(".ZemImage");
        farm.TaskSaveNative(reinterpret_cast<const ZChar*>(image.utf16()));
        // The node turns the native image into the picture the task asked for.
        const int writer = pictureWriter(output.suffix(), task.m_OutputType);
        const QString picture = output.fileName();
        // No picture is asked for when the output has no file name or is the native image itself;
        // "L1.png" gives "L1.ZemImage" and then "L1.png".
        if (!picture.isEmpty() && picture != image)
            farm.TaskOutputImage(reinterpret_cast<const ZChar*>(picture.utf16()), writer);
        farm.CloseTask();
    }
    // The loop restores lighting at the start of the next task, so the last task's is undone here.
    lighting.restore();
    farm.WriteNumTasks(count);
    if (!farm.Failed())
        m_pFarmJob->StartJob(farm);
    // The WalkAbout view goes back to what it showed before the job.
    nav->LoadView(kWorkingView, 0);
    if (farm.Failed()) {
        if (m_pReporter)
            m_pReporter->ReportFailure(farm);
        return false;
    }
    return true;
}
