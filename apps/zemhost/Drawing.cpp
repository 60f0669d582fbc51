/*
 * Implements the lookups and mutators of the drawing. Objects, lights and plants are found by id
 * and layers and materials by name, by linear search, and objects and layers refer to a material
 * by its name instead of a pointer. Mutators check that their target and any material they name
 * exist before they change anything, and report a refusal as false. The lookups hand out pointers
 * into vectors, so a pointer is good only until the next addition, removal or restore of that
 * kind.
 */
#include "Drawing.h"

#include "MaterialConversion.h"

#include <algorithm>

namespace {

// Puts `changed` in the place of the item of its id; false when there is none.
template <typename Item>
bool replaceById(std::vector<Item>& items, const Item& changed) {
    // The whole item is overwritten, so a caller passes a full copy with its edits and not just
    // the changed fields.
    const auto it = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.id == changed.id; });
    if (it == items.end()) return false;
    *it = changed;
    return true;
}

}  // namespace

// Coordinates are not converted: the same numbers now mean another length, so a 5 unit wall goes
// from 5 m to 5 mm when metres become millimetres.
void Drawing::setUnit(DrawingUnit unit) {
    if (m_unit == unit) return;
    m_unit = unit;
    touch();
}

// The index returned is what DrawingObject::model holds, and it stays valid because models are
// only appended.
int Drawing::addModel(const ModelSource& model) {
    m_models.push_back(model);
    touch();
    return static_cast<int>(m_models.size()) - 1;
}

const DrawingObject* Drawing::object(int id) const {
    for (const DrawingObject& o : m_objects)
        if (o.id == id) return &o;
    return nullptr;
}

DrawingObject* Drawing::findObject(int id) {
    for (DrawingObject& o : m_objects)
        if (o.id == id) return &o;
    return nullptr;
}

int Drawing::addObject(DrawingObject object) {
    object.id = m_nextId++;
    if (object.layer.isEmpty()) object.layer = defaultLayerName();
    // Creating the layer here means an added object names a layer that can be looked up.
    if (!layer(object.layer)) m_layers.push_back(DrawingLayer{object.layer});
    // bounds and triangleCount use the mesh without a null test, so an object without one gets an
    // empty mesh; setObjectMesh refuses null for the same reason.
    if (!object.mesh) object.mesh = std::make_shared<DrawingMesh>();
    m_objects.push_back(std::move(object));
    touch();
    return m_objects.back().id;
}

bool Drawing::setObjectMaterial(int id, const QString& material) {
    DrawingObject* o = findObject(id);
    // An empty name is allowed and detaches the material, after which effectiveMaterial turns to
    // the layer. The parameter hides the method of the same name, hence this->.
    if (!o || (!material.isEmpty() && !this->material(material))) return false;
    if (o->material != material) {
        o->material = material;
        touch();
    }
    return true;
}

bool Drawing::setObjectLayer(int id, const QString& layerName) {
    DrawingObject* o = findObject(id);
    if (!o || layerName.isEmpty()) return false;
    // Unlike a material, a layer that does not exist yet is created instead of refused.
    if (!layer(layerName)) m_layers.push_back(DrawingLayer{layerName});
    o->layer = layerName;
    touch();
    return true;
}

bool Drawing::setObjectProps(int id, const CKyObjectProps& props) {
    DrawingObject* o = findObject(id);
    if (!o) return false;
    if (!(o->props == props)) {
        o->props = props;
        touch();
    }
    return true;
}

bool Drawing::setObjectGroundcover(int id, const QString& path) {
    DrawingObject* o = findObject(id);
    if (!o) return false;
    o->groundcover = path;
    touch();
    return true;
}

bool Drawing::setObjectTextured(int id, bool textured) {
    DrawingObject* o = findObject(id);
    if (!o) return false;
    o->textured = textured;
    touch();
    return true;
}

bool Drawing::setObjectMesh(int id, std::shared_ptr<const DrawingMesh> mesh) {
    DrawingObject* o = findObject(id);
    if (!o || !mesh) return false;
    // Only the pointer is swapped; a copy of the drawing, such as an undo step, goes on sharing
    // the old mesh.
    o->mesh = std::move(mesh);
    touch();
    return true;
}

bool Drawing::setObjectDecals(int id, std::vector<CKyDecal> decals) {
    DrawingObject* o = findObject(id);
    if (!o) return false;
    o->decals = std::move(decals);
    touch();
    return true;
}

const DrawingMaterial* Drawing::effectiveMaterial(const DrawingObject& object) const {
    if (!object.material.isEmpty()) {
        // An attached name that finds no material does not end the search: the object then renders
        // as its layer does.
        if (const DrawingMaterial* m = material(object.material)) return m;
    }
    if (const DrawingLayer* l = layer(object.layer); l && !l->material.isEmpty()) return material(l->material);
    return nullptr;
}

const DrawingLayer* Drawing::layer(const QString& name) const {
    for (const DrawingLayer& l : m_layers)
        if (l.name == name) return &l;
    return nullptr;
}

DrawingLayer* Drawing::findLayer(const QString& name) {
    for (DrawingLayer& l : m_layers)
        if (l.name == name) return &l;
    return nullptr;
}

bool Drawing::addLayer(const DrawingLayer& newLayer) {
    if (newLayer.name.isEmpty() || layer(newLayer.name)) return false;
    m_layers.push_back(newLayer);
    touch();
    return true;
}

bool Drawing::setLayerMaterial(const QString& layerName, const QString& materialName) {
    DrawingLayer* l = findLayer(layerName);
    if (!l || (!materialName.isEmpty() && !material(materialName))) return false;
    if (l->material != materialName) {
        l->material = materialName;
        touch();
    }
    return true;
}

bool Drawing::setLayerOn(const QString& layerName, bool on) {
    DrawingLayer* l = findLayer(layerName);
    if (!l) return false;
    if (l->on != on) {
        l->on = on;
        touch();
    }
    return true;
}

bool Drawing::setLayerColor(const QString& layerName, const QColor& color) {
    DrawingLayer* l = findLayer(layerName);
    if (!l || !color.isValid()) return false;
    if (l->color != color) {
        l->color = color;
        touch();
    }
    return true;
}

const DrawingMaterial* Drawing::material(const QString& name) const {
    for (const DrawingMaterial& m : m_materials)
        if (m.name == name) return &m;
    return nullptr;
}

namespace {

// Every material of the drawing has its render material, named as the drawing names it.
DrawingMaterial withRenderMaterial(const DrawingMaterial& in) {
    DrawingMaterial m = in;
    if (!m.ky) {
        m.ky = material_conversion::toKyMaterial(m);
    } else if (QString::fromUtf16(m.ky->Name(1)) != m.name) {
        // The render material may be shared with other copies of the drawing, so the rename is
        // made on a copy of its own.
        auto renamed = std::make_shared<CKyMaterial>(*m.ky);
        const std::u16string name = m.name.toStdU16String();
        renamed->SetName(name.c_str(), 1);
        m.ky = std::move(renamed);
    }
    return m;
}

}  // namespace

bool Drawing::addMaterial(const DrawingMaterial& newMaterial) {
    if (newMaterial.name.isEmpty() || material(newMaterial.name)) return false;
    m_materials.push_back(withRenderMaterial(newMaterial));
    touch();
    return true;
}

bool Drawing::replaceMaterial(const QString& name, const DrawingMaterial& replacement) {
    for (DrawingMaterial& m : m_materials) {
        if (m.name != name) continue;
        // A clash with another material is refused before anything is changed.
        if (replacement.name != name && material(replacement.name)) return false;
        // Copied because the next line overwrites m, and name may itself refer to m.name.
        const QString oldName = m.name;
        m = withRenderMaterial(replacement);
        if (m.name != oldName) {
            // Attachments are by name, so a rename from "Oak" to "Dark oak" has to be carried to
            // the objects and layers that say "Oak", or they would lose their material.
            for (DrawingObject& o : m_objects)
                if (o.material == oldName) o.material = m.name;
            for (DrawingLayer& l : m_layers)
                if (l.material == oldName) l.material = m.name;
        }
        touch();
        return true;
    }
    return false;
}

bool Drawing::setMaterialFilePath(const QString& name, const QString& path) {
    for (DrawingMaterial& m : m_materials) {
        if (m.name == name) {
            m.filePath = path;
            return true;
        }
    }
    return false;
}

QString Drawing::uniqueMaterialName(const QString& proposed) const {
    QString base = proposed.trimmed();
    if (base.isEmpty()) base = QStringLiteral("Material");
    if (!material(base)) return base;
    // With "Oak" and "Oak 1" taken, "Oak" gives "Oak 2". The loop ends because the drawing holds
    // finitely many names.
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 %2").arg(base).arg(n);
        if (!material(candidate)) return candidate;
    }
}

const DrawingLight* Drawing::light(int id) const {
    for (const DrawingLight& l : m_lights)
        if (l.id == id) return &l;
    return nullptr;
}

int Drawing::addLight(DrawingLight newLight) {
    newLight.id = m_nextId++;
    // The default name uses the id just assigned: id 7 gives "Light 7".
    if (newLight.name.isEmpty()) newLight.name = QStringLiteral("Light %1").arg(newLight.id);
    if (newLight.layer.isEmpty()) newLight.layer = QStringLiteral("Lights");
    if (!layer(newLight.layer)) m_layers.push_back(DrawingLayer{newLight.layer, {}, QColor(255, 200, 60)});
    m_lights.push_back(newLight);
    touch();
    return newLight.id;
}

bool Drawing::updateLight(const DrawingLight& changed) {
    if (!replaceById(m_lights, changed)) return false;
    touch();
    return true;
}

bool Drawing::removeLight(int id) {
    const auto it = std::find_if(m_lights.begin(), m_lights.end(), [id](const DrawingLight& l) { return l.id == id; });
    if (it == m_lights.end()) return false;
    // The id is not handed out again, since m_nextId does not move back.
    m_lights.erase(it);
    touch();
    return true;
}

const DrawingPlant* Drawing::plant(int id) const {
    for (const DrawingPlant& p : m_plants)
        if (p.id == id) return &p;
    return nullptr;
}

int Drawing::addPlant(DrawingPlant newPlant) {
    newPlant.id = m_nextId++;
    m_plants.push_back(newPlant);
    touch();
    return newPlant.id;
}

bool Drawing::updatePlant(const DrawingPlant& changed) {
    if (!replaceById(m_plants, changed)) return false;
    touch();
    return true;
}

void Drawing::setGroundPlane(bool on) {
    if (m_groundPlane == on) return;
    m_groundPlane = on;
    touch();
}

void Drawing::setFog(bool on) {
    if (m_fog == on) return;
    m_fog = on;
    touch();
}

void Drawing::addClippingPlane(const ClippingPlane& plane) {
    ClippingPlane p = plane;
    p.normal = normalized(p.normal);
    // A plane without a direction is dropped silently, so a caller that wants to report it has to
    // test the normal first.
    if (length(p.normal) == 0.0f) return;
    m_clippingPlanes.push_back(p);
    touch();
}

void Drawing::clearClippingPlanes() {
    if (m_clippingPlanes.empty()) return;
    m_clippingPlanes.clear();
    touch();
}

void Drawing::setView(const Camera& view) {
    m_view = view;
    touch();
}

void Drawing::restoreFrom(const Drawing& earlier) {
    if (&earlier == this) return;
    // Kept aside because the assignment below overwrites them. At revision 12, going back to a
    // copy of revision 7 gives 13, so nobody comparing revisions mistakes the result for either
    // state; with next ids 9 and 6, counting goes on at 9.
    const std::uint64_t revision = m_revision;
    const int nextId = m_nextId;
    const Camera view = m_view;
    *this = earlier;
    m_revision = revision + 1;
    m_nextId = std::max(nextId, earlier.m_nextId);
    m_view = view;
}

void Drawing::setNavigation(NavStore navigation) {
    if (navigation == m_navigation) return;
    m_navigation = std::move(navigation);
    touch();
}

void Drawing::setLightingScheme(const QString& name) {
    if (m_lightingScheme == name) return;
    m_lightingScheme = name;
    touch();
}

void Drawing::saveLayerScheme(const QString& name) {
    QMap<QString, QString> scheme;
    // Layers without a material are recorded too, so that applying the scheme takes a later
    // assignment off them again. Saving under a used name replaces that scheme.
    for (const DrawingLayer& l : m_layers) scheme.insert(l.name, l.material);
    m_layerSchemes.insert(name, scheme);
    touch();
}

bool Drawing::applyLayerScheme(const QString& name) {
    const auto it = m_layerSchemes.constFind(name);
    if (it == m_layerSchemes.constEnd()) return false;
    // Walks the drawing's layers, not the scheme's: a layer added since the scheme was saved keeps
    // its material, and an entry for a layer that is gone is passed over.
    for (DrawingLayer& l : m_layers) {
        const auto entry = it->constFind(l.name);
        if (entry == it->constEnd()) continue;
        // A material deleted since the scheme was saved leaves the layer as it is.
        if (entry->isEmpty() || material(*entry)) l.material = *entry;
    }
    touch();
    return true;
}

bool Drawing::deleteLayerScheme(const QString& name) {
    if (m_layerSchemes.remove(name) == 0) return false;
    touch();
    return true;
}

// Takes the entries unchecked; applyLayerScheme deals with names of missing materials when the
// scheme is used.
void Drawing::restoreLayerScheme(const QString& name, const QMap<QString, QString>& entries) {
    m_layerSchemes.insert(name, entries);
    touch();
}

Bounds Drawing::bounds() const {
    Bounds b;
    for (const DrawingObject& o : m_objects) {
        const DrawingLayer* l = layer(o.layer);
        // An object whose layer cannot be found counts as visible. Lights are added below whatever
        // their layer's switch says.
        if (l && !l->on) continue;
        b.add(o.mesh->bounds());
    }
    for (const DrawingLight& l : m_lights) b.add(l.position);
    return b;
}

std::size_t Drawing::triangleCount() const {
    std::size_t n = 0;
    // Objects on layers that are off are counted here, unlike in bounds.
    for (const DrawingObject& o : m_objects) n += o.mesh->triangleCount();
    return n;
}
