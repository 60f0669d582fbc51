/*
 * Carries out what the control panel, render window and dialogs ask of the host by reading and
 * changing the window's Drawing. A typical call converts the given name or record, takes the
 * selection or a pick from the viewport, changes the drawing and then calls changed() with the
 * name of the undo step. The render document follows separately: PrepareDocument fills it and
 * stores the revision it was made from, which IsModelChanged compares with the current one. The
 * host also owns the render view, the form holders and the navigation objects, which must be taken
 * down in a fixed order.
 */
#include "HostServices.h"

#include "DocumentPreparer.h"
#include "DocumentSync.h"
#include "Drawing.h"
#include "DrawingLoader.h"
#include "HostWindow.h"
#include "LayerSchemesDialog.h"
#include "LightConversion.h"
#include "MaterialConversion.h"
#include "MaterialEditing.h"
#include "MaterialMappingDialog.h"
#include "ModelImporter.h"
#include "NavHost.h"
#include "ViewSetup.h"
#include "Viewport.h"

#include "host/CCPInput.h"
#include "host/CControlPanelDlg.h"
#include "host/CObjPropInfo.h"
#include "host/Exports.h"
#include "host/FormPtr.h"
#include "objects/PlantExports.h"
#include "render/CRaytraceView.h"
#include "shell/Dialogs.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyMaterial.h>
#include <kyobjects/CKyMaterialFile.h>
#include <kyobjects/CKyToolkit.h>
#include <kyobjects/CKyView.h>
#include <kyobjects/SettingsStore.h>

#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <random>

namespace {

// Null reads as an empty string, so a method that must tell the two apart tests the pointer
// itself, as SetGroundcover does.
QString fromZ(const ZChar* text) { return text ? QString::fromUtf16(text) : QString(); }

// Copies text into a zero-terminated buffer of `size` characters, cutting it if needed.
void toZ(const QString& text, ZChar* buffer, int size) {
    if (!buffer || size <= 0) return;
    // One place is kept back for the zero: with size 8, a text of ten characters is cut to seven
    // and buffer[7] ends it.
    const int n = std::min<int>(int(text.size()), size - 1);
    std::copy_n(reinterpret_cast<const ZChar*>(text.utf16()), n, buffer);
    buffer[n] = 0;
}

// Joins the name into the path as it is; the methods that load, save and delete a scheme check it
// with isSafeFileName first.
QString schemeFile(const QString& name) {
    return HostServices::lightingSchemeFolder() + QLatin1Char('/') + name + QStringLiteral(".ZemLighting");
}

// The name of an undo step.
QString step(const char* text) { return QCoreApplication::translate("HostServices", text); }

// A scheme name has to be one plain file name inside the scheme folder. Separators of either kind
// and the two dot entries are refused, since the joined path would otherwise lead to another
// folder.
bool isSafeFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

}  // namespace

HostServices::HostServices(HostWindow* window) : m_pWindow(window) {}

HostServices::~HostServices() {
    // This goes first because it still walks m_forms to close windows; the holders are deleted
    // only afterwards.
    releaseRenderView();
    for (RegisteredForm& f : m_forms) gDeleteGenericFormPtr(f.holder);
    for (CKyDecal** list : m_decalArrays) delete[] list;
}

// Null unless exactly one object is selected and the drawing has it. AddDecal, EditDecalPosition,
// GetDecals and SetDecals work on this object and stop without it.
const DrawingObject* HostServices::singleSelection() {
    const std::set<int>& selection = m_pWindow->viewport()->selection();
    return selection.size() == 1 ? drawing().object(*selection.begin()) : nullptr;
}

// Asks for a point on the object and lays the decal centred on it, flat against the picked normal.
// Returns false with the decal unchanged when the pick yields nothing; storing the placed decal in
// the drawing is left to the caller.
bool HostServices::placeDecal(int objectId, CKyDecal& decal, bool pictureAspect) {
    Viewport* v = m_pWindow->viewport();
    Vec3 point, n;
    // Picks that miss the object are asked again.
    for (bool onObject = false; !onObject;) {
        const auto surface = v->pickSurface(QStringLiteral("Pick the point on the object where the decal goes"));
        if (!surface) return false;
        onObject = v->lastPickedObject() == objectId;
        point = surface->first;
        n = surface->second;
    }
    float u[3], w[3];
    decal.AxisU(u);
    decal.AxisV(w);
    // The length of each axis vector is the decal's size along it; the old directions are dropped.
    // With a U axis of length 2 and a picture of 400 by 300, the height below becomes 2 * 300 /
    // 400 = 1.5.
    const float width = length(Vec3{u[0], u[1], u[2]});
    // A new decal shows its picture undistorted: its height follows the picture's aspect. A decal
    // being moved keeps the size it has.
    const float height = pictureAspect && decal.Width() > 0 && decal.Height() > 0
                             ? width * float(decal.Height()) / float(decal.Width())
                             : length(Vec3{w[0], w[1], w[2]});
    // The picked point is in drawing units and the decal in metres, so the point is scaled: at
    // 0.001 metres per unit, 2000 units become 2 metres.
    const float m = float(drawing().metersPerUnit());
    // World up crossed with the normal gives a U axis that runs level. For a wall facing (0, -1,
    // 0) it is (1, 0, 0), and V below becomes n x U = (0, 0, 1), so the picture stands upright.
    Vec3 axisU = cross(Vec3{0.0f, 0.0f, 1.0f}, n);
    // On a floor or ceiling the normal is parallel to Z and the cross product vanishes, leaving no
    // direction to normalize; world X takes its place.
    if (length(axisU) < 1e-4f) axisU = {1.0f, 0.0f, 0.0f};
    axisU = normalized(axisU);
    const Vec3 axisV = normalized(cross(n, axisU));
    const Vec3 centre = point * m;
    // The placement starts at a corner, so half of each side is taken off the picked centre.
    const Vec3 origin = centre - axisU * (width * 0.5f) - axisV * (height * 0.5f);
    const float of[3] = {origin.x, origin.y, origin.z};
    const float uf[3] = {axisU.x * width, axisU.y * width, axisU.z * width};
    const float vf[3] = {axisV.x * height, axisV.y * height, axisV.z * height};
    return decal.SetPlacement(of, uf, vf, decal.Radius()) != 0;
}

Drawing& HostServices::drawing() { return m_pWindow->drawing(); }

void HostServices::changed(const QString& what) { m_pWindow->noteDrawingChanged(what); }

// The largest 64-bit value serves as "nothing prepared", so that IsModelChanged reports a change
// until PrepareDocument next succeeds and stores a real revision.
void HostServices::documentRestored() { m_preparedRevision = ~std::uint64_t(0); }

// An existing selection wins and no prompt appears. Otherwise the answer is that of pickObjects,
// and an empty optional makes the callers stop without changing anything.
std::optional<std::vector<int>> HostServices::selectedOrPicked(const QString& prompt) {
    const std::set<int>& selection = m_pWindow->viewport()->selection();
    if (!selection.empty()) return std::vector<int>(selection.begin(), selection.end());
    return m_pWindow->viewport()->pickObjects(prompt);
}

// The selected name and the prepared revision belong to the drawing that has gone. Both are reset,
// as the new drawing could happen to hold the same name or number.
void HostServices::drawingReplaced() {
    m_selectedMaterial.clear();
    m_preparedRevision = ~std::uint64_t(0);
}

// --- Document, windows and forms -------------------------------------------------------------

CKyDoc* HostServices::GetDoc() { return m_pWindow->document(); }

CKyToolkit* HostServices::GetToolkit() { return m_pWindow->toolkit(); }

// Makes the one render view on first use and hands out the same one afterwards. Stored settings
// are applied only when it is made, so later calls do not overwrite what the view has been given
// since; the viewport's handle and size are refreshed on each call.
CRaytraceView* HostServices::GetRenderView() {
    if (!m_renderView) {
        m_renderView = std::make_unique<CRaytraceView>(GetDoc());
        m_renderView->m_pHost = this;
        // The drawing's stored image size and lens.
        if (const auto& stored = drawing().documentState().renderView) document_sync::applyView(*stored, *m_renderView);
    }
    // The viewport the render follows.
    m_renderView->m_hViewportWnd = static_cast<QWidget*>(m_pWindow->viewport());
    m_renderView->m_ViewportWidth = m_pWindow->viewport()->width();
    m_renderView->m_ViewportHeight = m_pWindow->viewport()->height();
    return m_renderView.get();
}

// The order matters: navigation objects are detached before their windows close, raytracing stops
// before the render windows close, and the view is destroyed last, when nothing held here shows it
// any more. Without a view only the WalkAbout part runs.
void HostServices::releaseRenderView() {
    // WalkAbout windows show the old drawing through views of the old document: they close, and
    // store nothing in the new drawing as they go.
    for (const std::unique_ptr<NavHost>& h : m_navHosts) h->detach();
    for (RegisteredForm& f : m_forms)
        if (QWidget* w = f.kind == 2 ? f.holder->window() : nullptr) w->close();
    if (!m_renderView) return;
    m_renderView->StopRaytracing();
    // Open render windows of the view close first; their holders go with the view.
    for (RegisteredForm& f : m_forms)
        if (f.kind == 1 && f.holder->window()) m_pWindow->controlPanel()->CloseForm(f.holder);
    m_renderView.reset();
}

void HostServices::RenderWindowClosed(const CRaytraceView*) {
    m_renderWindowOpen = false;
    m_renderWindowMinimized = false;
}

int HostServices::SetRenderWindowMinimized(int bMinimized) {
    m_renderWindowMinimized = bMinimized != 0;
    return 1;
}

HWND HostServices::GetMainWindow() { return static_cast<QWidget*>(m_pWindow); }

// Takes over pForm: it is kept in m_forms until its window has closed, or deleted at once if its
// window already has a holder. Kind 1 is a render window and kind 2 a WalkAbout window.
void HostServices::RegisterForm(int kind, CGenericFormPtr* pForm, CKyView* pView) {
    if (!pForm) return;
    // A window shown again registers again: the host keeps one holder per window.
    for (RegisteredForm& f : m_forms) {
        // The middle test keeps two holders without a window from passing as the same window.
        if (f.kind == kind && f.holder->window() && f.holder->window() == pForm->window()) {
            gDeleteGenericFormPtr(pForm);
            f.view = pView;
            if (kind == 1) m_renderWindowOpen = true;
            return;
        }
    }
    m_forms.push_back({kind, pForm, pView});
    if (kind == 1) m_renderWindowOpen = true;
}

// The open flag falls at once, but the holder is dropped in a later turn of the event loop. The
// timer has the main window as its context, so Qt discards the call if that window is destroyed
// first.
void HostServices::FormClosed(CKyDoc*, int kind) {
    if (kind == 1) m_renderWindowOpen = false;
    // The closing window is still alive while it reports; its holder goes once it has closed.
    QTimer::singleShot(0, m_pWindow, [this, kind] { releaseClosedForms(kind); });
}

// Drops the holders of one kind whose window is gone or hidden. A visible window keeps its holder,
// because another window of the same kind may be the one that closed.
void HostServices::releaseClosedForms(int kind) {
    std::erase_if(m_forms, [kind](RegisteredForm& f) {
        QWidget* w = f.holder->window();
        if (f.kind != kind || (w && w->isVisible())) return false;
        gDeleteGenericFormPtr(f.holder);
        return true;
    });
    // Navigation objects serve the WalkAbout windows, so they are looked through only after such a
    // window closed, and those still in use stay.
    if (kind == 2) std::erase_if(m_navHosts, [](const std::unique_ptr<NavHost>& h) { return !h->isInUse(); });
}

// Compares revision numbers, not contents, so it also answers 1 after documentRestored or
// drawingReplaced has reset the stored number.
int HostServices::IsModelChanged() { return drawing().revision() != m_preparedRevision ? 1 : 0; }

// The flag alone does not settle it: FormClosed clears it for whichever render window closes,
// while another may still be visible. The held windows are therefore looked at too.
int HostServices::IsRenderWindowOpen() {
    if (m_renderWindowOpen) return 1;
    for (const RegisteredForm& f : m_forms) {
        QWidget* w = f.holder->window();
        if (f.kind == 1 && w && w->isVisible()) return 1;
    }
    return 0;
}

// --- Units --------------------------------------------------------------------------------------

float HostServices::MetersToDrawingUnits(CKyDoc*, float meters) {
    // Calculated in double and narrowed at the end: at 0.001 metres per unit, 2.5 metres become
    // 2500 units.
    return float(double(meters) / drawing().metersPerUnit());
}

float HostServices::DrawingUnitsToMeters(CKyDoc*, float units) { return float(double(units) * drawing().metersPerUnit()); }

// --- Materials ----------------------------------------------------------------------------------

void HostServices::ListMaterials(CKyDoc*, CCPInput* pInput) {
    if (!pInput) return;
    for (const DrawingMaterial& m : drawing().materials()) {
        const std::u16string name = m.name.toStdU16String();
        // m_selectedMaterial is the name last added, edited or loaded. It is matched by name, so
        // if that material is no longer there, no row is marked.
        pInput->Material(name.c_str(), m.ky.get(), m.name == m_selectedMaterial ? 1 : 0);
    }
}

void HostServices::ListLayers(CKyDoc*, CCPInput* pInput) {
    if (!pInput) return;
    for (const DrawingLayer& l : drawing().layers()) {
        const std::u16string name = l.name.toStdU16String();
        const std::u16string material = l.material.toStdU16String();
        pInput->Layer(name.c_str(), material.c_str());
    }
}

// Reads the wished name from pName and writes the unique one back into the same buffer, at most
// size - 1 characters and a zero. Nothing is reserved in the drawing, so the name is free only
// until another material takes it.
int HostServices::MakeUniqueMaterialName(CKyDoc*, ZChar* pName, int size) {
    if (!pName || size <= 1) return 0;
    QString unique = drawing().uniqueMaterialName(fromZ(pName));
    // A name cut to fit the buffer must still be unique.
    for (int n = 1; unique.size() > size - 1; ++n) {
        // The wished name is shortened to make room for the suffix. With size 8 and "Concrete",
        // which is one character too long, the first round tries "Concr" + " 1"; its seven
        // characters fit. If that name is taken and its unique form is too long again, the next
        // round tries " 2".
        const QString suffix = QStringLiteral(" %1").arg(n);
        unique = drawing().uniqueMaterialName(fromZ(pName).left(size - 1 - int(suffix.size())) + suffix);
    }
    toZ(unique, pName, size);
    return 1;
}

int HostServices::AddMaterial(CKyDoc*, const CKyMaterial* pMat) {
    if (!pMat) return 0;
    const DrawingMaterial m = material_conversion::fromKyMaterial(*pMat);
    if (!drawing().addMaterial(m)) return 0;
    // The pointer is kept only once the drawing has taken the material; after a return of 0 the
    // host holds nothing of it.
    m_acceptedMaterials.emplace_back(pMat);
    m_selectedMaterial = m.name;
    changed(step("Add material %1").arg(m.name));
    return 1;
}

// Edits a copy, so a cancelled dialog leaves the drawing as it was. With bCopy the result is added
// beside the original; otherwise it replaces the original.
void HostServices::EditMaterial(CKyDoc*, const ZChar* pName, int bCopy) {
    const DrawingMaterial* found = drawing().material(fromZ(pName));
    if (!found || !found->ky) return;
    // A copy of the name, since found points into the drawing, which is changed below while the
    // old name is still needed.
    const QString name = found->name;
    auto* edited = new CKyMaterial(*found->ky);
    if (bCopy) {
        const std::u16string copyName = drawing().uniqueMaterialName(name).toStdU16String();
        edited->SetName(copyName.c_str(), 1);
    }
    if (material_editing::edit(edited, float(drawing().metersPerUnit()))) {
        DrawingMaterial m = material_conversion::fromKyMaterial(*edited);
        if (bCopy) {
            // Made unique a second time, because the name proposed before the editor opened may
            // have been changed in it.
            m.name = drawing().uniqueMaterialName(m.name.isEmpty() ? name : m.name);
            drawing().addMaterial(m);
        } else {
            // A name the editor changed to one already used stays the old one.
            if (m.name.isEmpty() || (m.name != name && drawing().material(m.name))) m.name = name;
            // The link to the material's file is carried over from the old entry, and must be read
            // before replaceMaterial changes that entry.
            m.filePath = found->filePath;
            drawing().replaceMaterial(name, m);
        }
        m_selectedMaterial = m.name;
        changed((bCopy ? step("Copy material %1") : step("Edit material %1")).arg(m.name));
        m_pWindow->refreshPanelMaterials();
    }
    delete edited;
}

// Edits the caller's material in place. The drawing is not touched and no undo step is made;
// AddMaterial is what puts a material into the drawing.
int HostServices::EditNewMaterial(CKyDoc*, CKyMaterial*& pMaterial) {
    if (!pMaterial) return 0;
    return material_editing::edit(pMaterial, float(drawing().metersPerUnit())) ? 1 : 0;
}

int HostServices::DragMaterial(CKyDoc*, const ZChar* pName) {
    const QString name = fromZ(pName);
    if (!drawing().material(name)) return 0;
    // Neither object is deleted here: Qt disposes of the QDrag once the drag is over, and the drag
    // owns its mime data.
    auto* drag = new QDrag(m_pWindow);
    auto* mime = new QMimeData;
    mime->setData(Viewport::materialMimeType(), name.toUtf8());
    mime->setText(name);
    drag->setMimeData(mime);
    // exec returns only when the drag has ended; anything but a copy, such as a drag given up,
    // counts as 0.
    return drag->exec(Qt::CopyAction) == Qt::CopyAction ? 1 : 0;
}

void HostServices::MaterialMapping(CKyDoc*, int bQuick) {
    uv_mapper::Projection projection = uv_mapper::Projection::Box;
    // Starts from the tile size last confirmed in the dialog. Quick mapping changes only this
    // local value, so the remembered size survives it.
    float tile = m_mappingTileSize;
    if (bQuick) {
        // Quick mapping: box projection, one tile per metre.
        tile = float(1.0 / drawing().metersPerUnit());
    } else {
        MaterialMappingDialog dialog(drawing_units::shortName(drawing().unit()), m_mappingTileSize, m_pWindow);
        if (dialog.exec() != QDialog::Accepted) return;
        projection = dialog.projection();
        tile = m_mappingTileSize = dialog.tileSize();
    }
    const auto ids = selectedOrPicked(QStringLiteral("Select objects to map"));
    if (!ids || ids->empty()) return;
    for (int id : *ids) {
        if (const DrawingObject* o = drawing().object(id)) drawing().setObjectMesh(id, uv_mapper::apply(*o->mesh, projection, tile));
    }
    changed(step("Map material"));
}

void HostServices::AttachMaterial(CKyDoc*, const ZChar* pName) {
    const QString name = fromZ(pName);
    // An empty or null name means detaching, so only a non-empty name has to exist in the drawing.
    if (!name.isEmpty() && !drawing().material(name)) return;
    const QString prompt = name.isEmpty() ? QStringLiteral("Select objects to remove materials from")
                                          : QStringLiteral("Select objects to attach \"%1\" to").arg(name);
    const auto ids = selectedOrPicked(prompt);
    if (!ids) return;
    for (int id : *ids) drawing().setObjectMaterial(id, name);
    changed(name.isEmpty() ? step("Detach material") : step("Attach material %1").arg(name));
}

void HostServices::SetLayerMaterial(CKyDoc*, const ZChar* pLayer, const ZChar* pMaterial) {
    const QString layer = fromZ(pLayer), material = fromZ(pMaterial);
    // An undo step is made only if the drawing reports success. Both names go in through one arg
    // call, so that a material name containing "%2" is not itself taken for a placeholder.
    if (drawing().setLayerMaterial(layer, material))
        changed(material.isEmpty() ? step("Detach material from layer %1").arg(layer)
                                   : step("Assign material %1 to layer %2").arg(material, layer));
}

// With bReload the file replaces the material named pTarget; otherwise it becomes a new material
// under a unique name. A file that cannot be read brings a warning, while a reload whose target is
// missing ends silently; the drawing stays as it was in both cases.
void HostServices::LoadMaterialFile(CKyDoc*, const ZChar* pPath, int bReload, const ZChar* pTarget) {
    const QString path = fromZ(pPath);
    CKyMaterial loaded;
    if (!pPath || CKyMaterialFile::Read(pPath, loaded) != CKyMaterialFile::kOk) {
        zem::dialogs().warning(m_pWindow, QStringLiteral("Material File"),
                               QStringLiteral("%1 is not a material file that can be read.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    DrawingMaterial m = material_conversion::fromKyMaterial(loaded);
    // Stored as an absolute path, so the link does not depend on the working directory of a later
    // session.
    m.filePath = QFileInfo(path).absoluteFilePath();
    if (bReload) {
        // The target keeps its name, so that objects and layers keep it.
        const QString target = fromZ(pTarget);
        if (!drawing().material(target)) return;
        m.name = target;
        drawing().replaceMaterial(target, m);
    } else {
        // A material without a name takes that of its file: "Oak.KyMaterial" gives "Oak".
        if (m.name.isEmpty()) m.name = QFileInfo(path).completeBaseName();
        m.name = drawing().uniqueMaterialName(m.name);
        drawing().addMaterial(m);
    }
    m_selectedMaterial = m.name;
    changed((bReload ? step("Reload material %1") : step("Load material %1")).arg(m.name));
    m_pWindow->refreshPanelMaterials();
}

void HostServices::SaveMaterialFile(CKyDoc*, const ZChar* pMaterial, const ZChar* pPath) {
    const DrawingMaterial* m = drawing().material(fromZ(pMaterial));
    const QString path = fromZ(pPath);
    if (!m || !m->ky || path.isEmpty()) return;
    if (CKyMaterialFile::Write(*m->ky, pPath) != CKyMaterialFile::kOk) {
        zem::dialogs().warning(m_pWindow, QStringLiteral("Material File"),
                               QStringLiteral("%1 could not be written.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    // The link is recorded only after the file has been written. changed() is not called, so
    // saving makes no undo step.
    drawing().setMaterialFilePath(m->name, QFileInfo(path).absoluteFilePath());
}

// pOut must have room for zem::kPathChars characters. It receives the linked file's path, a
// proposed file name if there is no link, or an empty string if the material is unknown.
void HostServices::MaterialFileName(CKyDoc*, const ZChar* pMaterial, ZChar* pOut) {
    if (!pOut) return;
    pOut[0] = 0;
    const DrawingMaterial* m = drawing().material(fromZ(pMaterial));
    if (!m) return;
    if (!m->filePath.isEmpty()) {
        toZ(m->filePath, pOut, zem::kPathChars);
        return;
    }
    QString base = m->name;
    // Replaces characters that Windows does not allow in file names: "Oak/Dark" gives
    // "Oak_Dark.KyMaterial".
    for (QChar& c : base)
        if (QStringLiteral("/\\:*?\"<>|").contains(c)) c = QLatin1Char('_');
    toZ(base + QStringLiteral(".KyMaterial"), pOut, zem::kPathChars);
}

// --- Lights -------------------------------------------------------------------------------------

void HostServices::ListLights(CKyDoc*) {
    CControlPanelDlg* panel = m_pWindow->controlPanel();
    for (const DrawingLight& l : drawing().lights()) {
        // Lights stripped by RemoveLightInfo are still in the drawing but get no row.
        if (!l.hasInfo) continue;
        const CKyLight light = light_conversion::toKyLight(l, drawing().metersPerUnit());
        panel->AddLight(&light, l.id);
    }
}

void HostServices::SelectLights(CKyDoc*, int count, int* pIds) {
    // Ids unknown to the drawing are left out and duplicates fall together in the set. A null pIds
    // or a count of 0 gives an empty set, which replaces the earlier highlight.
    std::set<int> ids;
    for (int i = 0; pIds && i < count; ++i)
        if (drawing().light(pIds[i])) ids.insert(pIds[i]);
    m_pWindow->viewport()->setHighlightedLights(ids);
}

int HostServices::DeleteLight(CKyDoc*, int id) {
    if (!drawing().removeLight(id)) return 0;
    // The lighting tab leaves removing the row to the host.
    m_pWindow->controlPanel()->RemoveLight(id);
    changed(step("Delete light"));
    return 1;
}

int HostServices::RemoveLightInfo(CKyDoc*, int id) {
    const DrawingLight* l = drawing().light(id);
    if (!l) return 0;
    DrawingLight changedLight = *l;
    // Only the flag is cleared. The light keeps its place and values in the drawing, and SetLight
    // turns the flag on again.
    changedLight.hasInfo = false;
    drawing().updateLight(changedLight);
    changed(step("Remove light information from %1").arg(changedLight.name));
    return 1;
}

// The record passed in may hold values the drawing does not have yet; they are merged first and
// stored together with the new aim. If the pick is given up or falls on the light itself, neither
// the drawing nor the caller's record changes.
int HostServices::AimLight(CKyDoc*, int id, CKyLight& light) {
    const DrawingLight* found = drawing().light(id);
    if (!found) return 0;
    DrawingLight aimed = *found;
    light_conversion::fromKyLight(aimed, light, drawing().metersPerUnit());
    const auto target = m_pWindow->viewport()->pickPoint(QStringLiteral("Pick the point %1 aims at").arg(aimed.name), aimed.position);
    if (!target || length(*target - aimed.position) <= 0.0f) return 0;
    aimed.aim = *target;
    drawing().updateLight(aimed);
    // Written back so that the caller's record carries the new aim as well.
    light = light_conversion::toKyLight(aimed, drawing().metersPerUnit());
    changed(step("Aim light %1").arg(aimed.name));
    return 1;
}

int HostServices::GetLight(CKyDoc*, int id, CKyLight& light) {
    const DrawingLight* found = drawing().light(id);
    if (!found) return 0;
    light = light_conversion::toKyLight(*found, drawing().metersPerUnit());
    return 1;
}

int HostServices::SetLight(CKyDoc*, int id, const CKyLight& light) {
    const DrawingLight* found = drawing().light(id);
    if (!found) return 0;
    DrawingLight edited = *found;
    light_conversion::fromKyLight(edited, light, drawing().metersPerUnit());
    // A light whose information had been removed has it again from here on, and ListLights shows
    // it.
    edited.hasInfo = true;
    drawing().updateLight(edited);
    changed(step("Change light %1").arg(edited.name));
    return 1;
}

// Giving up the first pick returns 0 and adds nothing; giving up the second, for the aim, still
// adds the light.
int HostServices::AddLight(CKyDoc*, const CKyLight& light) {
    Viewport* v = m_pWindow->viewport();
    const auto at = v->pickPoint(QStringLiteral("Pick the position of the new light"));
    if (!at) return 0;
    DrawingLight placed;
    placed.info = light;
    placed.name = QString::fromStdU16String(light.Name());
    placed.position = *at;
    // A light placed on a floor or table stands a little above it.
    const float lift = float(0.05 / drawing().metersPerUnit());
    placed.position.z += lift;
    // One unit straight down, so a directed light has a valid direction even if no target is
    // picked.
    placed.aim = placed.position - Vec3{0.0f, 0.0f, 1.0f};
    // A light placed by hand has no shape in the drawing to take over, so it becomes a point
    // light.
    if (placed.info.Geometry() == CKyLight::kFromDrawing) placed.info.SetGeometry(CKyLight::kPoint);
    float size[2];
    light.Size(size);
    // The record's sizes are in metres and the drawing's in its own units: 0.6 metres become 600
    // units at 0.001 metres per unit.
    placed.size = float(size[0] / drawing().metersPerUnit());
    placed.height = float(size[1] / drawing().metersPerUnit());
    if (placed.isDirected()) {
        // Directed lights are aimed at once; Escape keeps them pointing down.
        if (const auto target = v->pickPoint(QStringLiteral("Pick the point the light aims at"), placed.position);
            target && length(*target - placed.position) > 0.0f)
            placed.aim = *target;
    }
    const int id = drawing().addLight(placed);
    // Read back from the drawing, so that the panel row and the undo step describe the light as it
    // was stored.
    const DrawingLight* added = drawing().light(id);
    const CKyLight row = light_conversion::toKyLight(*added, drawing().metersPerUnit());
    m_pWindow->controlPanel()->AddLight(&row, id);
    changed(step("Add light %1").arg(added->name));
    return 1;
}

// --- Object properties and decals ---------------------------------------------------------------

namespace {

// The flags of the object-properties record and the objects' own: the same names in both.
#define ZEM_OBJECT_FLAG(name) {&CObjPropInfo::name, &CKyObjectProps::name}
// Pairs each flag of the record with the same flag of the object, so that GetObjectProperties and
// SetObjectProperties run over one table. A flag added to both types needs an entry here, or it is
// neither shown nor applied.
constexpr struct {
    std::int32_t CObjPropInfo::*info;
    std::int32_t CKyObjectProps::*props;
} kObjectFlags[] = {
    ZEM_OBJECT_FLAG(m_DaylightPortal),     ZEM_OBJECT_FLAG(m_Thin),
    ZEM_OBJECT_FLAG(m_Caustics),           ZEM_OBJECT_FLAG(m_Alpha),
    ZEM_OBJECT_FLAG(m_Faceted),            ZEM_OBJECT_FLAG(m_LuminaireGlow),
    ZEM_OBJECT_FLAG(m_LuminaireNoShadows), ZEM_OBJECT_FLAG(m_LuminaireNoLighting),
    ZEM_OBJECT_FLAG(m_ReverseNormals),     ZEM_OBJECT_FLAG(m_MonteCarlo),
    ZEM_OBJECT_FLAG(m_Gather),             ZEM_OBJECT_FLAG(m_NoTransparentAlpha),
};
#undef ZEM_OBJECT_FLAG

}  // namespace

// Folds the selected objects into one record: a flag is 0 or 1 where they agree and 2 where they
// differ. SetObjectProperties reads the same coding back, so the two must change together.
void HostServices::GetObjectProperties(CKyDoc*, CObjPropInfo*& pInfo) {
    if (!pInfo) return;
    CObjPropInfo& info = *pInfo;
    std::vector<const DrawingObject*> objects;
    for (int id : m_pWindow->viewport()->selection())
        if (const DrawingObject* o = drawing().object(id)) objects.push_back(o);
    // Cleared before the early return, so with nothing selected the caller gets a blank record and
    // m_nSelected at 0.
    info = CObjPropInfo{};
    info.m_nSelected = int(objects.size());
    if (objects.empty()) return;
    const CKyObjectProps& first = objects.front()->props;
    for (const auto& f : kObjectFlags) {
        // A non-zero value counts as 1, so objects that store different non-zero values still
        // agree.
        const std::int32_t v = first.*f.props ? 1 : 0;
        const bool same = std::all_of(objects.begin(), objects.end(),
                                      [&](const DrawingObject* o) { return (o->props.*f.props ? 1 : 0) == v; });
        info.*f.info = same ? v : 2;
    }
    const bool sameTess = std::all_of(objects.begin(), objects.end(),
                                      [&](const DrawingObject* o) { return o->props.m_Tesselation == first.m_Tesselation; });
    // The sign tells whether the objects agree: 0.5 on both gives 0.5, while 0.5 and 2 give -0.5,
    // which SetObjectProperties skips because it is below zero.
    info.m_Tesselation = sameTess ? first.m_Tesselation : -first.m_Tesselation;
    if (objects.size() == 1) toZ(objects.front()->name, info.m_Name, zem::kNameChars);
}

void HostServices::SetObjectProperties(CKyDoc*, CObjPropInfo*& pInfo) {
    if (!pInfo) return;
    const CObjPropInfo& info = *pInfo;
    const auto apply = [](std::int32_t value, std::int32_t& target) {
        // 2 stands for "the selected objects differ": each keeps its own value.
        if (value == 0 || value == 1) target = value;
    };
    bool any = false;
    for (int id : m_pWindow->viewport()->selection()) {
        const DrawingObject* o = drawing().object(id);
        if (!o) continue;
        // Starts from the object's own values, so whatever the record leaves undecided stays as it
        // is.
        CKyObjectProps p = o->props;
        for (const auto& f : kObjectFlags) apply(info.*f.info, p.*f.props);
        if (info.m_Tesselation >= 0.0f) p.m_Tesselation = info.m_Tesselation;
        // The call stands left of || on purpose: the other way round, it would be skipped for the
        // objects after the first one changed.
        any = drawing().setObjectProps(id, p) || any;
    }
    if (any) changed(step("Change object properties"));
}

int HostServices::AddDecal(const CKyDecal*& pDecal) {
    const DrawingObject* object = singleSelection();
    if (!pDecal || !object) return 0;
    // Only the id is kept across placeDecal, which waits for the user; the object is looked up
    // again afterwards.
    const int id = object->id;
    CKyDecal decal = *pDecal;
    if (!placeDecal(id, decal, true)) return 0;
    std::vector<CKyDecal> decals = drawing().object(id)->decals;
    decals.push_back(decal);
    drawing().setObjectDecals(id, std::move(decals));
    changed(step("Add decal"));
    return 1;
}

int HostServices::EditDecalPosition(int index) {
    const DrawingObject* object = singleSelection();
    // The index is checked before the user is asked for a point, so a wrong one returns 0 without
    // a prompt.
    if (!object || index < 0 || index >= int(object->decals.size())) return 0;
    const int id = object->id;
    CKyDecal decal = object->decals[index];
    if (!placeDecal(id, decal)) return 0;
    std::vector<CKyDecal> decals = drawing().object(id)->decals;
    decals[index] = decal;
    drawing().setObjectDecals(id, std::move(decals));
    changed(step("Move decal"));
    return 1;
}

// Hands out a new array of copies and notes it in m_decalArrays. The caller returns it through
// ReleaseDecals with the count given here; edits to the copies reach the drawing only through
// SetDecals.
int HostServices::GetDecals(CKyDecal**& pList) {
    pList = nullptr;
    const DrawingObject* object = singleSelection();
    if (!object || object->decals.empty()) return 0;
    const int n = int(object->decals.size());
    pList = new CKyDecal*[n];
    for (int i = 0; i < n; ++i) pList[i] = new CKyDecal(object->decals[i]);
    m_decalArrays.push_back(pList);
    return n;
}

void HostServices::ReleaseDecals(int count, CKyDecal**& pList) {
    // Only arrays this host handed out are freed, each once.
    const auto it = std::find(m_decalArrays.begin(), m_decalArrays.end(), pList);
    if (pList && it != m_decalArrays.end()) {
        for (int i = 0; i < count; ++i) delete pList[i];
        delete[] pList;
        m_decalArrays.erase(it);
    }
    // The caller's pointer is cleared even if the array was not one of this host's.
    pList = nullptr;
}

// Replaces the object's whole list: a count of 0 removes its decals, and null entries are left
// out.
void HostServices::SetDecals(int count, const CKyDecal** pList) {
    const DrawingObject* object = singleSelection();
    if (!object || count < 0 || (count > 0 && !pList)) return;
    std::vector<CKyDecal> decals;
    for (int i = 0; i < count; ++i)
        if (pList[i]) decals.push_back(*pList[i]);
    drawing().setObjectDecals(object->id, std::move(decals));
    changed(step("Change decals"));
}

// --- Plants, groundcover, textured meshes ---------------------------------------------------------

int HostServices::AddPlant(const ZChar* pPath) {
    const QString path = fromZ(pPath);
    // Checked before the pick, so the user is not asked to place a plant whose file is missing.
    if (!QFileInfo(path).isFile()) return 0;
    const auto at = m_pWindow->viewport()->pickPoint(QStringLiteral("Pick the position of %1").arg(QFileInfo(path).completeBaseName()));
    if (!at) return 0;
    DrawingPlant plant;
    plant.path = QFileInfo(path).absoluteFilePath();
    plant.position = *at;
    drawing().addPlant(plant);
    changed(step("Add plant %1").arg(QFileInfo(plant.path).completeBaseName()));
    return 1;
}

int HostServices::SetGroundcover(const ZChar* pPath) {
    const QString path = fromZ(pPath);
    // A null path means removing groundcover, while an empty string counts as a file that is not
    // there and returns 0. Unlike AttachMaterial, this method asks for objects even when some are
    // selected.
    if (pPath && !QFileInfo(path).isFile()) return 0;
    const auto ids = m_pWindow->viewport()->pickObjects(pPath ? QStringLiteral("Select objects to cover with %1").arg(QFileInfo(path).completeBaseName())
                                                              : QStringLiteral("Select objects to remove groundcover from"));
    if (!ids) return 0;
    for (int id : *ids) drawing().setObjectGroundcover(id, pPath ? QFileInfo(path).absoluteFilePath() : QString());
    changed(pPath ? step("Set groundcover") : step("Remove groundcover"));
    return 1;
}

void HostServices::EditPlant() {
    const auto id = m_pWindow->viewport()->pickSymbol(QStringLiteral("Pick the plant to edit"), true);
    const DrawingPlant* picked = id ? drawing().plant(*id) : nullptr;
    if (!picked) return;
    // The dialog writes ages while it is open; the drawing takes them only when confirmed.
    DrawingPlant plant = *picked;
    CKyPlant* plants[1] = {&plant.values};
    // Confirming the dialog without changing a value leaves the drawing alone and makes no undo
    // step.
    if (gEditPlants(plants, 1) != 1 || plant.values == picked->values) return;
    drawing().updatePlant(plant);
    changed(step("Edit plant"));
}

int HostServices::AddLegacyPlant(const ZChar* pFileBase, const ZChar* pKey) {
    const QString base = fromZ(pFileBase), key = fromZ(pKey);
    if (base.isEmpty() || key.isEmpty()) return 0;
    const auto at = m_pWindow->viewport()->pickPoint(QStringLiteral("Pick the position of %1").arg(key));
    if (!at) return 0;
    DrawingPlant plant;
    // path holds the file base as it was given, so it is not checked as a file the way AddPlant
    // does. The non-empty legacyKey is what EditLegacyPlant recognizes such a plant by.
    plant.path = base;
    plant.legacyKey = key;
    plant.position = *at;
    drawing().addPlant(plant);
    changed(step("Add plant %1").arg(key));
    return 1;
}

int HostServices::EditLegacyPlant() {
    const auto id = m_pWindow->viewport()->pickSymbol(QStringLiteral("Pick the legacy plant to edit"), true);
    const DrawingPlant* picked = id ? drawing().plant(*id) : nullptr;
    if (!picked) return 0;
    if (picked->legacyKey.isEmpty()) {
        zem::dialogs().information(m_pWindow, QStringLiteral("Edit Legacy Plant"),
                                   QStringLiteral("The picked plant does not come from a legacy plant library."));
        return 0;
    }
    DrawingPlant plant = *picked;
    if (g_LaunchLegacyPlantEditor(&plant.values, float(drawing().metersPerUnit())) != 1) return 0;
    // Confirming without a change counts as success, but makes no undo step.
    if (plant.values == picked->values) return 1;
    drawing().updatePlant(plant);
    changed(step("Edit plant"));
    return 1;
}

int HostServices::RandomizePlants() {
    bool newSeed = true, rotate = false;
    float scaleRange = 0.0f;
    if (gRandomizePlant(GetMainWindow(), newSeed, rotate, scaleRange) != 1) return 0;
    std::mt19937 random(std::random_device{}());
    int changedPlants = 0;
    // Every plant picked is varied at once; Escape ends the picking.
    while (const auto id = m_pWindow->viewport()->pickSymbol(
               QStringLiteral("Pick plants to randomize"), true, true)) {
        const DrawingPlant* picked = drawing().plant(*id);
        if (!picked) continue;
        DrawingPlant plant = *picked;
        // Seeds run from 1 to 2^30 - 1, that is 1073741823; zero is never drawn.
        if (newSeed) plant.seed = std::uniform_int_distribution<int>(1, (1 << 30) - 1)(random);
        if (rotate) plant.rotationDeg = std::uniform_real_distribution<float>(0.0f, 360.0f)(random);
        // A range of 0.2 gives a scale between 0.8 and 1.2. It replaces the old scale instead of
        // multiplying it, so picking the same plant twice does not add up.
        if (scaleRange > 0.0f)
            plant.scale = 1.0f + std::uniform_real_distribution<float>(-scaleRange, scaleRange)(random);
        drawing().updatePlant(plant);
        // Noted inside the loop, so each plant varied is an undo step of its own.
        changed(step("Randomize plant"));
        ++changedPlants;
    }
    return changedPlants > 0 ? 1 : 0;
}

int HostServices::AddTexturedMesh() {
    const QString path = zem::dialogs().openFile(m_pWindow, QStringLiteral("Add Textured Mesh"), QString(), ModelImporter::fileFilter());
    if (path.isEmpty()) return 0;
    QString error;
    if (!DrawingLoader::addTexturedMesh(drawing(), path, &error)) {
        // A failure without a text ends quietly; either way 0 is returned and no undo step is
        // made.
        if (!error.isEmpty()) zem::dialogs().warning(m_pWindow, QStringLiteral("Add Textured Mesh"), error);
        return 0;
    }
    changed(step("Add textured mesh"));
    m_pWindow->refreshPanelMaterials();
    m_pWindow->reportUnreadTextures(QFileInfo(path).fileName(), drawing().takeUnreadTextures());
    return 1;
}

int HostServices::ConvertToAutoCADMesh() {
    const auto ids = m_pWindow->viewport()->pickObjects(QStringLiteral("Select textured mesh objects to convert"));
    if (!ids) return 0;
    int converted = 0;
    for (int id : *ids) {
        const DrawingObject* o = drawing().object(id);
        // Picked objects that are not textured meshes are passed over and not counted, so picking
        // only those returns 0.
        if (o && o->textured && drawing().setObjectTextured(id, false)) ++converted;
    }
    if (converted) changed(step("Convert textured mesh"));
    return converted > 0 ? 1 : 0;
}

// --- Environment --------------------------------------------------------------------------------

int HostServices::EnableGroundPlane(int bOn) {
    drawing().setGroundPlane(bOn != 0);
    changed(bOn ? step("Turn ground plane on") : step("Turn ground plane off"));
    return 1;
}

int HostServices::IsGroundPlaneEnabled() { return drawing().groundPlane() ? 1 : 0; }

int HostServices::EnableFog(int bOn) {
    // Fog is held both by the drawing and by the render document, so both are set.
    // LoadLightingScheme and RefreshDocument copy it the other way, from the document into the
    // drawing.
    drawing().setFog(bOn != 0);
    GetDoc()->EnableFog(bOn != 0 ? 1 : 0);
    changed(bOn ? step("Turn fog on") : step("Turn fog off"));
    return 1;
}

int HostServices::IsFogEnabled() { return drawing().fog() ? 1 : 0; }

void HostServices::AddClippingPlane() {
    const auto surface = m_pWindow->viewport()->pickSurface(QStringLiteral("Pick a face: what lies in front of it is cut away"));
    if (!surface) return;
    drawing().addClippingPlane(ClippingPlane{surface->first, surface->second});
    changed(step("Add clipping plane"));
}

// --- Lighting schemes ---------------------------------------------------------------------------

QString HostServices::lightingSchemeFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Solvane Zem/Lighting Schemes");
}

int HostServices::LoadLightingScheme(const ZChar* pName) {
    const QString name = fromZ(pName);
    // The scheme is read straight into the render document. The drawing then takes over its name
    // and fog, and the prepared revision is reset so that the document counts as out of date.
    if (!isSafeFileName(name) || !document_sync::readLightingScheme(*GetDoc(), schemeFile(name))) return 0;
    drawing().setLightingScheme(name);
    drawing().setFog(GetDoc()->IsFogEnabled() != 0);
    m_preparedRevision = ~std::uint64_t(0);
    changed(step("Load lighting scheme %1").arg(name));
    return 1;
}

int HostServices::SaveLightingScheme(const ZChar* pName) {
    const QString name = fromZ(pName);
    // mkpath also succeeds when the folder is already there, so the first save creates it and
    // later ones pass through.
    if (!isSafeFileName(name) || !QDir().mkpath(lightingSchemeFolder())) return 0;
    return document_sync::writeLightingScheme(*GetDoc(), schemeFile(name)) ? 1 : 0;
}

int HostServices::DeleteLightingScheme(const ZChar* pName) {
    const QString name = fromZ(pName);
    if (!isSafeFileName(name)) return 0;
    return QFile::remove(schemeFile(name)) ? 1 : 0;
}

int HostServices::ListLightingSchemes() {
    // A folder that does not exist yet simply lists no files, so the panel gets no rows and the
    // result is 0.
    const QDir dir(lightingSchemeFolder());
    const QStringList files = dir.entryList({QStringLiteral("*.ZemLighting")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& f : files) {
        const std::u16string name = QFileInfo(f).completeBaseName().toStdU16String();
        m_pWindow->controlPanel()->AddLightingScheme(name.c_str());
    }
    return int(files.size());
}

// --- Picking a distance ---------------------------------------------------------------------------

int HostServices::PickDistance(CKyDoc*, float& distance) {
    Viewport* v = m_pWindow->viewport();
    const auto a = v->pickPoint(QStringLiteral("Pick the first point"));
    if (!a) return 0;
    const auto b = v->pickPoint(QStringLiteral("Pick the second point"), a);
    if (!b) return 0;
    // Measured in drawing units: (0, 0, 0) to (3, 4, 0) gives 5. The caller's value is written
    // only when both points were picked.
    distance = length(*b - *a);
    return 1;
}

// --- Rendering ----------------------------------------------------------------------------------

int HostServices::PrepareDocument(CKyDoc* pDoc, CRaytraceView* pView, int mode) {
    CKyDoc* doc = pDoc ? pDoc : GetDoc();
    CKyToolkit* toolkit = GetToolkit();
    // Exports (mode 1, farm jobs, or a caller that switched archiving on) keep every texture
    // with the document.
    const int callerArchiving = toolkit->Archiving();
    toolkit->SetArchiving(mode == 1 || callerArchiving ? 1 : 0);
    // The render window shows the loading and may stop it.
    document_preparer::Progress progress;
    // The two orders differ: the callback gets done before total, while UpdateLoad takes the total
    // first. A 0 from UpdateLoad becomes false, which is how the window stops the loading.
    if (pView) progress = [pView](int done, int total) { return pView->UpdateLoad(total, done) != 0; };
    const bool ok = document_preparer::prepare(drawing(), *doc, progress);
    // Put back before the result is looked at, so that a stopped preparation does not leave the
    // caller's archiving setting changed.
    toolkit->SetArchiving(callerArchiving);
    // Stored only on success; after a failure the old number stays, so a drawing that had changed
    // still counts as changed.
    if (ok) m_preparedRevision = drawing().revision();
    return ok ? 1 : 0;
}

void HostServices::LaunchRender(CKyDoc*, int passLimit, int, int) {
    // An open render window is brought forward rather than a second one opened.
    for (RegisteredForm& f : m_forms) {
        QWidget* w = f.holder->window();
        if (f.kind == 1 && w && w->isVisible()) {
            m_pWindow->controlPanel()->ShowForm(f.holder);
            return;
        }
    }
    CRaytraceView* view = GetRenderView();
    const Viewport* v = m_pWindow->viewport();
    // Follows the viewport's present camera at each launch. The lower bound of 1 keeps the image
    // size valid while the viewport has no width or height.
    view_setup::applyCameraOnly(*view, v->camera(), drawing().metersPerUnit(), std::max(1, v->width()), std::max(1, v->height()));
    view->m_StopAtPass = passLimit;
    view->m_bAllowContinue = 1;
    view->m_bViewOnly = 0;
    view->LaunchRaytraceWindowModeless();
}

void HostServices::RefreshDocument(CKyDoc*) {
    // Settings the document holds changed: they are saved with the drawing, and the next render
    // prepares the document again.
    drawing().setFog(GetDoc()->IsFogEnabled() != 0);
    drawing().touch();
    m_preparedRevision = ~std::uint64_t(0);
    changed();
}

int HostServices::StartRender(CKyView* pView, int) {
    // The view was prepared by the render window (PrepareDocument); it reports through Notify.
    return pView && pView->StartRaytracing() ? 1 : 0;
}

void HostServices::SetFrameRendering(int value) { m_frameRendering = value; }

void HostServices::renderViewport() { LaunchRender(GetDoc(), GetDoc()->GetMaxPass(), 1, 1); }

// Differs from renderViewport only in passing -1 where that passes the document's number of
// passes.
void HostServices::showCurrentRendering() { LaunchRender(GetDoc(), -1, 1, 1); }

// --- Settings and small notifications -------------------------------------------------------------

int HostServices::GetFarmFolder(ZChar* pBuffer) {
    const auto folder = SettingsStore().readString(u"Farm");
    if (!folder || folder->empty()) return 0;
    // With a null buffer the call only tells whether a folder is set; otherwise the buffer needs
    // room for zem::kFarmChars characters.
    if (pBuffer) toZ(QString::fromStdU16String(*folder), pBuffer, zem::kFarmChars);
    return 1;
}

void HostServices::SetDropDownOpen(int bOpen) { m_dropDownOpen = bOpen != 0; }

void HostServices::GetViewportSize(int& width, int& height) {
    const QSize size = m_pWindow->viewportSize();
    width = size.width();
    height = size.height();
}

void HostServices::StartWalkAbout() {
    // One navigation object per WalkAbout window; the window opens on the bridge's Nav.
    m_navHosts.push_back(std::make_unique<NavHost>(m_pWindow));
    // The list owns the object and Nav gets a plain pointer, which stays valid as the list grows
    // because the object itself does not move. releaseClosedForms drops it once it is no longer in
    // use.
    m_pWindow->controlPanel()->Nav(m_navHosts.back().get());
}

int HostServices::UpdateLegacyDrawing(CKyDoc*) {
    // Render data of older drawings may name materials that no longer exist, or carry
    // out-of-range tessellation; bring them in line.
    Drawing& d = drawing();
    bool any = false;
    for (const DrawingLayer& l : d.layers()) {
        if (!l.material.isEmpty() && !d.material(l.material)) any = d.setLayerMaterial(l.name, QString()) || any;
    }
    for (const DrawingObject& o : d.objects()) {
        if (!o.material.isEmpty() && !d.material(o.material)) any = d.setObjectMaterial(o.id, QString()) || any;
        // Written as a negation so that NaN is caught along with zero and negative values, since
        // NaN > 0 is false.
        if (!(o.props.m_Tesselation > 0.0f)) {
            CKyObjectProps p = o.props;
            p.m_Tesselation = 1.0f;
            any = d.setObjectProps(o.id, p) || any;
        }
    }
    // One undo step covers all the repairs, and a drawing that needed none gets no step.
    if (any) changed(step("Update drawing"));
    return any ? 1 : 0;
}

int HostServices::SearchPathsChanged() {
    // Textures that could not be found may be found in the new search folders.
    Drawing& d = drawing();
    int found = 0;
    for (const DrawingMaterial& m : d.materials()) {
        // Materials without a texture, and those whose file still exists, keep their path.
        if (m.texturePath.isEmpty() || QFileInfo::exists(m.texturePath)) continue;
        // Only the file name is searched for: "/old/maps/oak.png" is looked up as "oak.png",
        // because its old folder no longer helps.
        const std::filesystem::path path = GetToolkit()->FindPath(QFileInfo(m.texturePath).fileName().toStdU16String());
        if (path.empty()) continue;
        DrawingMaterial relinked = m;
        relinked.texturePath = QString::fromStdU16String(path.u16string());
        d.replaceMaterial(m.name, relinked);
        ++found;
    }
    if (found) changed(step("Find textures"));
    return 1;
}

void HostServices::ChannelNamesChanged() {
    // The names live in the render document, which is saved with the drawing; every channel list
    // of the lighting tab shows them.
    drawing().touch();
    m_pWindow->controlPanel()->ResetChannelNames();
    changed(step("Rename lighting channels"));
}

int HostServices::HasLayerSchemes() { return 1; }

void HostServices::ShowLayerSchemes() {
    LayerSchemesDialog dialog(drawing(), m_pWindow);
    dialog.exec();
    // The panel keeps its own layer rows, so they are brought up to date once a scheme has been
    // applied.
    if (dialog.applied()) m_pWindow->controlPanel()->UpdateLayers();
    changed(step("Change layer schemes"));
}
