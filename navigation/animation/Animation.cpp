/*
 * Builds the modal animation dialog and ties its controls to a CNavInfo record that it does not
 * own. The constructor only creates and connects controls. Each showing then loads the working
 * animation into the record, fills the controls from it and lists the stored animations. User
 * edits go through m_bindings straight into the record and drop the list selection. m_bIgnore is
 * shared by the fill methods and the change handlers, so that values set by the program are not
 * taken for edits. The buttons leave through closeWith, which puts a request into the record
 * before the dialog ends.
 */
#include "Animation.h"

#include "host/CCPServices.h"
#include "host/CNavInfo.h"
#include "host/CNavViewCB.h"
#include "host/WindowTokens.h"
#include "navigation/views/ViewName.h"
#include "shell/Dialogs.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/StringCatalog.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

ZEM_REGISTER_WINDOW(Animation);

namespace {

// Used in both directions by the field of view binding in bindControls: 90 typed in the box is
// stored as about 1.5708, and a stored 1.5708 is shown as 90.
constexpr float kPi = 3.1415927f;
// Storage name of the working animation. showEvent loads it and closeWith saves it.
// AnimationCommand.cpp keeps its own copy of this text, and the two must stay equal: a path picked
// there is saved under this name and comes back through the next showEvent.
const ZChar kLast[] = u"_LAST_";

// The defaults give a whole-number box with step 1; Brightness, Burn and Saturation ask for two
// decimals and a step of 0.01. The parent owns the returned box.
zem::NumberBox* numberBox(QWidget* parent, const char* name, double minimum, double maximum, int decimals = 0,
                          double step = 1)
{
    auto* box = new zem::NumberBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(minimum, maximum);
    box->setDecimals(decimals);
    box->setSingleStep(step);
    box->setMaximumWidth(100);
    return box;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

}  // namespace

// pInfo may be null here, and AnimationCommand does pass null and sets m_pInfo later. That works
// because nothing in the constructor reads the record and m_bindings asks for m_pInfo through a
// function instead of holding a copy of the pointer.
Animation::Animation(CNavInfo* pInfo, CCPServices* pHost, QWidget* parent)
    : QDialog(parent), m_pInfo(pInfo), m_pHost(pHost)
{
    setObjectName(QStringLiteral("Animation"));
    setWindowTitle(tr("Animation"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    toolStrip1 = new QToolBar(this);
    toolStrip1->setObjectName(QStringLiteral("toolStrip1"));
    toolStrip1->setIconSize(QSize(16, 16));
    // The expanding empty widget takes up the free width, which pushes the save action and the
    // list to the far end of the bar.
    auto* spacer = new QWidget(toolStrip1);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolStrip1->addWidget(spacer);
    // The action has an icon and an empty text, so the tool tip is the only place that tells the
    // user what it does.
    saveAnimation = toolStrip1->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QString());
    saveAnimation->setObjectName(QStringLiteral("saveAnimation"));
    saveAnimation->setToolTip(tr("Save Animation..."));
    AnimationList = new QComboBox(toolStrip1);
    AnimationList->setObjectName(QStringLiteral("AnimationList"));
    AnimationList->setMinimumContentsLength(16);
    AnimationList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    toolStrip1->addWidget(AnimationList);

    Camera = new QPushButton(tr("Camera Path <"), this);
    Camera->setObjectName(QStringLiteral("Camera"));
    cameraLabel = label(this, "cameraLabel", QString());
    hasTarget = new QCheckBox(this);
    hasTarget->setObjectName(QStringLiteral("hasTarget"));
    Target = new QPushButton(tr("Target Path <"), this);
    Target->setObjectName(QStringLiteral("Target"));
    targetLabel = label(this, "targetLabel", QString());
    // Both labels start empty and get their text in UpdatePathControls; the minimum width reserves
    // room for it.
    for (QLabel* l : {cameraLabel, targetLabel}) {
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumWidth(200);
    }

    label1 = label(this, "label1", tr("Frames:"));
    Frames = numberBox(this, "Frames", 0, 100000);
    label2 = label(this, "label2", tr("Passes per Frame:"));
    Passes = numberBox(this, "Passes", 0, 10000);
    label3 = label(this, "label3", tr("Resolution:"));
    ResX = numberBox(this, "ResX", 32, 10000);
    label4 = label(this, "label4", tr("X"));
    ResY = numberBox(this, "ResY", 32, 10000);
    label5 = label(this, "label5", tr("Field of View:"));
    FOV = numberBox(this, "FOV", 5, 160);
    label6 = label(this, "label6", tr("Brightness:"));
    Brightness = numberBox(this, "Brightness", -1, 1, 2, 0.01);
    label7 = label(this, "label7", tr("Burn:"));
    Burn = numberBox(this, "Burn", -1, 1, 2, 0.01);
    label8 = label(this, "label8", tr("Saturation:"));
    Saturation = numberBox(this, "Saturation", 0, 3, 2, 0.01);
    AutoExposure = new QCheckBox(tr("Auto-Exposure"), this);
    AutoExposure->setObjectName(QStringLiteral("AutoExposure"));
    Alpha = new QCheckBox(tr("Alpha Channel"), this);
    Alpha->setObjectName(QStringLiteral("Alpha"));

    groupBox1 = new QGroupBox(tr("Process"), this);
    groupBox1->setObjectName(QStringLiteral("groupBox1"));
    // Sharing groupBox1 as parent is what makes the two radio buttons exclude each other.
    allFrames = new QRadioButton(tr("All Frames"), groupBox1);
    allFrames->setObjectName(QStringLiteral("allFrames"));
    someFrames = new QRadioButton(tr("From"), groupBox1);
    someFrames->setObjectName(QStringLiteral("someFrames"));
    // Frame numbers are shown counting from 1, while AnimationRun::frameRange works from 0 and
    // subtracts 1 from the start frame.
    StartFrame = numberBox(groupBox1, "StartFrame", 1, 100000);
    label9 = label(groupBox1, "label9", tr("To"));
    MaxFrame = numberBox(groupBox1, "MaxFrame", 1, 99999);
    auto* process = new QGridLayout(groupBox1);
    process->addWidget(allFrames, 0, 0, 1, 4);
    process->addWidget(someFrames, 1, 0);
    process->addWidget(StartFrame, 1, 1);
    process->addWidget(label9, 1, 2);
    process->addWidget(MaxFrame, 1, 3);

    Preview = new QPushButton(tr("Preview"), this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Raytrace = new QPushButton(tr("Render"), this);
    Raytrace->setObjectName(QStringLiteral("Raytrace"));
    Farm = new QPushButton(tr("Farm"), this);
    Farm->setObjectName(QStringLiteral("Farm"));
    OK = new QPushButton(tr("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    // Enter triggers OK unless another button has the focus, so it saves the working animation and
    // closes without a further request.
    OK->setDefault(true);

    auto* paths = new QGridLayout();
    paths->addWidget(Camera, 0, 1);
    paths->addWidget(cameraLabel, 0, 2);
    paths->addWidget(hasTarget, 1, 0);
    paths->addWidget(Target, 1, 1);
    paths->addWidget(targetLabel, 1, 2);
    paths->setColumnStretch(2, 1);

    auto* values = new QGridLayout();
    values->addWidget(label1, 0, 0);
    values->addWidget(Frames, 0, 1);
    values->addWidget(label2, 1, 0);
    values->addWidget(Passes, 1, 1);
    values->addWidget(label3, 2, 0);
    auto* size = new QHBoxLayout();
    size->addWidget(ResX);
    size->addWidget(label4);
    size->addWidget(ResY);
    values->addLayout(size, 2, 1);
    values->addWidget(label5, 3, 0);
    values->addWidget(FOV, 3, 1);
    values->addWidget(label6, 0, 2);
    values->addWidget(Brightness, 0, 3);
    values->addWidget(label7, 1, 2);
    values->addWidget(Burn, 1, 3);
    values->addWidget(label8, 2, 2);
    values->addWidget(Saturation, 2, 3);
    values->addWidget(AutoExposure, 3, 2, 1, 2);
    values->addWidget(Alpha, 4, 2, 1, 2);

    auto* buttons = new QHBoxLayout();
    buttons->addWidget(Preview);
    buttons->addWidget(Raytrace);
    buttons->addWidget(Farm);
    buttons->addStretch(1);
    buttons->addWidget(OK);

    auto* layout = new QVBoxLayout(this);
    // The menu bar slot of the layout keeps the tool bar above the other rows, outside the
    // layout's margins.
    layout->setMenuBar(toolStrip1);
    layout->addLayout(paths);
    layout->addLayout(values);
    layout->addWidget(groupBox1);
    layout->addLayout(buttons);

    connect(saveAnimation, &QAction::triggered, this, &Animation::saveAnimation_Click);
    // This signal also fires when the program changes the index or refills the list, which is why
    // such changes are made under an IgnoreGuard.
    connect(AnimationList, &QComboBox::currentIndexChanged, this, &Animation::AnimationList_SelectedIndexChanged);
    connect(Camera, &QPushButton::clicked, this, &Animation::Camera_Click);
    connect(Target, &QPushButton::clicked, this, &Animation::Target_Click);
    // Has to come after the controls are created, because the bindings are given the control
    // pointers as they are at this moment.
    bindControls();
    connect(Preview, &QPushButton::clicked, this, &Animation::Preview_Click);
    connect(Raytrace, &QPushButton::clicked, this, &Animation::Raytrace_Click);
    connect(Farm, &QPushButton::clicked, this, &Animation::Farm_Click);
    connect(OK, &QPushButton::clicked, this, &Animation::OK_Click);
}

void Animation::showEvent(QShowEvent* event)
{
    // The dialog object is shown again after each request, so the flag limits the translation to
    // the first showing.
    if (!m_bLocalized) {
        m_bLocalized = true;
        WinFormsLocalizer::LocalizeForm(this);
    }
    // The load comes first because FillControls reads the record. Values edited in the record but
    // not saved under the working name are replaced here, which is why the closing buttons save or
    // leave the saving to AnimationCommand.
    if (m_pInfo) {
        m_pInfo->LoadAnimation(kLast);
        FillControls();
        FillAnimationList();
    }
    QDialog::showEvent(event);
}

void Animation::FillControls()
{
    if (!m_pInfo)
        return;
    // The guard lasts to the end of the method and so covers the follow-up calls too.
    // UpdatePathControls must run after the fill, since it reads the hasTarget check box.
    zem::IgnoreGuard guard(m_bIgnore);
    m_bindings.fill();
    enableFrameRange();
    UpdatePathControls();
}

void Animation::UpdatePathControls()
{
    if (!m_pInfo)
        return;
    ZChar camera[zem::kNameChars] = {};
    ZChar target[zem::kNameChars] = {};
    // The result decides whether Preview, Render and Farm can be used; the two buffers receive the
    // texts for the labels.
    m_ValidPaths = m_pInfo->DescribePaths(camera, target);
    // fromUtf16 without a length reads up to a zero, so the last element is forced to zero to keep
    // the read inside the buffer.
    camera[zem::kNameChars - 1] = 0;
    target[zem::kNameChars - 1] = 0;
    cameraLabel->setText(QString::fromUtf16(camera));
    targetLabel->setText(QString::fromUtf16(target));
    const bool valid = m_ValidPaths != 0;
    Raytrace->setEnabled(valid);
    Preview->setEnabled(valid);
    // Farming needs valid paths, a host and a nonzero answer from GetFarmFolder. Only the answer
    // matters here, so no buffer is passed. The order of the tests keeps a null host from being
    // called.
    Farm->setEnabled(valid && m_pHost && m_pHost->GetFarmFolder(nullptr) != 0);
    // The target controls follow the check box and not the validity of the paths; otherwise a
    // missing target path could not be picked.
    Target->setEnabled(hasTarget->isChecked());
    targetLabel->setEnabled(hasTarget->isChecked());
}

void Animation::FillAnimationList()
{
    // Must precede clear(), because emptying and refilling the combo box changes its current index
    // and would otherwise look like a choice by the user.
    zem::IgnoreGuard guard(m_bIgnore);
    AnimationList->clear();
    if (!m_pInfo)
        return;
    // The callback refers to this dialog by the token, so the token object is declared first and
    // lives until the listing has ended.
    zem::ScopedWindowToken token(this);
    CGetAnimationCB callback(token.token());
    m_pInfo->ListAnimations(&callback);
    // A combo box selects the first entry added to an empty list by itself. Going back to -1
    // avoids showing a name whose animation was not loaded.
    AnimationList->setCurrentIndex(-1);
}

// Shows the last frame again after the frame count changed, leaving the stored value alone. With
// m_AnimMaxFrame at 200, lowering the count to 50 shows 50, and raising it to 120 shows 120. Needs
// a non-null m_pInfo.
void Animation::showMaxFrame()
{
    zem::IgnoreGuard guard(m_bIgnore);
    MaxFrame->setValue(std::min(m_pInfo->m_AnimMaxFrame, m_pInfo->m_AnimFrames));
}

// Reads the flag from the record and not from the radio buttons, so the choice must have been
// written before this is called. Needs a non-null m_pInfo.
void Animation::enableFrameRange()
{
    const bool some = (m_pInfo->m_AnimFlags & kAllFrames) == 0;
    StartFrame->setEnabled(some);
    MaxFrame->setEnabled(some);
    label9->setEnabled(some);
}

// Gives each control a getter and a setter on the record, and a follow-up that runs on a change.
// The small factories below return the two as a pair, first the getter and then the setter. A new
// setting that belongs to a stored animation needs at least leaveList as its follow-up.
void Animation::bindControls()
{
    auto& b = m_bindings;
    // Every change leaves the stored animation the list shows.
    auto leaveList = [this] { clearListSelection(); };
    // The setter touches just its own bit, so the four flags can share one integer. With
    // m_AnimFlags at 5, switching off kAllFrames (4) leaves 1, which is kTargetPath alone.
    auto flag = [](int bit) {
        return std::pair{[bit](const CNavInfo& r) { return (r.m_AnimFlags & bit) != 0 ? 1 : 0; },
                         [bit](CNavInfo& r, int on) {
                             if (on)
                                 r.m_AnimFlags |= bit;
                             else
                                 r.m_AnimFlags &= ~bit;
                         }};
    };
    // The frame counts and sizes are whole numbers: a typed fraction is cut off.
    auto count = [](int CNavInfo::*field) {
        return std::pair{[field](const CNavInfo& r) { return static_cast<double>(r.*field); },
                         [field](CNavInfo& r, double value) { r.*field = static_cast<int>(value); }};
    };
    auto real = [](float CNavInfo::*field) {
        return std::pair{[field](const CNavInfo& r) { return r.*field; },
                         [field](CNavInfo& r, float value) { r.*field = value; }};
    };
    const auto target = flag(kTargetPath);
    // The target flag has its own follow-up because it also decides which path controls are
    // enabled and is followed by a new check of the paths.
    b.check(hasTarget, target.first, target.second).then([this] {
        clearListSelection();
        UpdatePathControls();
    });
    const auto exposure = flag(kAutoExposure);
    b.check(AutoExposure, exposure.first, exposure.second).then(leaveList);
    const auto alpha = flag(kAlpha);
    b.check(Alpha, alpha.first, alpha.second).then(leaveList);
    // "All Frames" is entry 0, "From" entry 1.
    const auto all = flag(kAllFrames);
    // The entry number is the reverse of the flag: a set flag gives 1 - 1 = 0, "All Frames", and a
    // clear one gives 1, "From". The setter turns it back the same way.
    b.choice({allFrames, someFrames}, [all](const CNavInfo& r) { return 1 - all.first(r); },
             [all](CNavInfo& r, int entry) { all.second(r, entry == 0 ? 1 : 0); })
        .then([this] {
            clearListSelection();
            enableFrameRange();
        });
    const auto frames = count(&CNavInfo::m_AnimFrames);
    // The shown last frame is limited by the frame count, so a new count has to refresh MaxFrame
    // as well.
    b.number(Frames, frames.first, frames.second).then([this] {
        clearListSelection();
        showMaxFrame();
    });
    const auto passes = count(&CNavInfo::m_AnimPasses);
    b.number(Passes, passes.first, passes.second).then(leaveList);
    // The size is an array, and a member pointer cannot name a single array element, so the two
    // sizes spell out what count() does for plain members.
    b.number(ResX, [](const CNavInfo& r) { return static_cast<double>(r.m_AnimSize[0]); },
             [](CNavInfo& r, double value) { r.m_AnimSize[0] = static_cast<int>(value); })
        .then(leaveList);
    b.number(ResY, [](const CNavInfo& r) { return static_cast<double>(r.m_AnimSize[1]); },
             [](CNavInfo& r, double value) { r.m_AnimSize[1] = static_cast<int>(value); })
        .then(leaveList);
    // The field of view is shown in degrees and kept in radians.
    b.number(FOV,
             [](const CNavInfo& r) { return std::clamp(static_cast<double>(r.m_AnimFOV * 180.0f / kPi), 5.0, 155.0); },
             [](CNavInfo& r, float degrees) { r.m_AnimFOV = degrees * kPi / 180.0f; })
        .then(leaveList);
    const auto brightness = real(&CNavInfo::m_AnimBrightness);
    b.number(Brightness, brightness.first, brightness.second).then(leaveList);
    const auto burn = real(&CNavInfo::m_AnimBurn);
    b.number(Burn, burn.first, burn.second).then(leaveList);
    const auto saturation = real(&CNavInfo::m_AnimSaturation);
    b.number(Saturation, saturation.first, saturation.second).then(leaveList);
    const auto start = count(&CNavInfo::m_AnimStartFrame);
    b.number(StartFrame, start.first, start.second).then(leaveList);
    // The last frame shows at most the number of frames.
    b.number(MaxFrame,
             [](const CNavInfo& r) { return static_cast<double>(std::min(r.m_AnimMaxFrame, r.m_AnimFrames)); },
             [](CNavInfo& r, double value) { r.m_AnimMaxFrame = static_cast<int>(value); })
        .then(leaveList);
}

void Animation::clearListSelection()
{
    // Removes the name only; the settings in the record stay as they are. The guard keeps the
    // index change away from AnimationList_SelectedIndexChanged.
    zem::IgnoreGuard guard(m_bIgnore);
    AnimationList->setCurrentIndex(-1);
}

void Animation::AnimationList_SelectedIndexChanged()
{
    // An index below 0 means that no name is selected, so there is nothing to load.
    if (m_bIgnore || !m_pInfo || AnimationList->currentIndex() < 0)
        return;
    // The text is kept in a local variable because the pointer from utf16() is valid only while
    // the string exists unchanged.
    const QString name = AnimationList->currentText();
    m_pInfo->LoadAnimation(reinterpret_cast<const ZChar*>(name.utf16()));
    FillControls();
}

void Animation::saveAnimation_Click()
{
    if (!m_pInfo)
        return;
    ViewName dialog(this);
    dialog.setWindowTitle(zem::localString(236));
    dialog.m_pName.clear();
    // A zero result from SaveAnimation opens the same name dialog again. The loop ends with a
    // successful save or when the user cancels.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return;
        const QString name = dialog.m_pName;
        if (m_pInfo->SaveAnimation(reinterpret_cast<const ZChar*>(name.utf16())) == 0)
            continue;
        // The list is rebuilt first so that a new name can be found in it. The guard inside
        // FillAnimationList has ended by then, so a second one is needed to keep the selection
        // from loading the animation that was just saved.
        FillAnimationList();
        zem::IgnoreGuard guard(m_bIgnore);
        AnimationList->setCurrentIndex(AnimationList->findText(name));
        return;
    }
}

void Animation::Camera_Click()
{
    clearListSelection();
    // Nothing is saved here, because AnimationCommand::carryOut saves the working animation once
    // the path has been picked, and that save includes the current edits.
    closeWith(kRequestCameraPath, false);
}

void Animation::Target_Click()
{
    clearListSelection();
    // As with the camera path, the saving is left to carryOut.
    closeWith(kRequestTargetPath, false);
}

// Common way out for the buttons. The request must be in the record before accept(), because
// AnimationCommand::Run reads it as soon as exec() returns. Without a record the dialog stays
// open.
void Animation::closeWith(int request, bool saveLast)
{
    if (!m_pInfo)
        return;
    // The next showing reloads the working animation, so edits that are not saved here would be
    // lost after the request has been carried out.
    if (saveLast)
        m_pInfo->SaveAnimation(kLast);
    m_pInfo->m_AnimRequest = request;
    accept();
}

void Animation::Preview_Click() { closeWith(kRequestPreview, true); }

void Animation::Farm_Click() { closeWith(kRequestFarm, true); }

// kRequestNone ends the loop in AnimationCommand::Run, so the dialog is not shown again.
void Animation::OK_Click() { closeWith(kRequestNone, true); }

void Animation::Raytrace_Click()
{
    if (!m_pInfo)
        return;
    const QString start = QString::fromUtf16(m_pInfo->m_AnimFolder);
    const QString folder = zem::dialogs().folder(this, QString(), start);
    // Without a folder the dialog stays open and the record keeps its previous one.
    if (folder.isEmpty())
        return;
    // A text of exactly kNameChars characters is refused too, since one element must remain for
    // the closing zero. The test comes before the buffer is cleared, so a refused folder leaves
    // the old one intact.
    if (folder.size() >= zem::kNameChars) {
        zem::dialogs().warning(this, zem::localString(176), zem::localString(177));
        return;
    }
    // Clearing the whole buffer supplies the closing zero and removes the tail of a longer
    // previous path.
    std::fill(std::begin(m_pInfo->m_AnimFolder), std::end(m_pInfo->m_AnimFolder), ZChar(0));
    std::copy_n(reinterpret_cast<const ZChar*>(folder.utf16()), folder.size(), m_pInfo->m_AnimFolder);
    closeWith(kRequestRender, true);
}
