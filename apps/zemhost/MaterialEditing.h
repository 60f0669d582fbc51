// Opens the editor that a material's template selects: the template editors for templates 1 ... 8,
// the advanced editor for template 0, and the advanced editor again (after switching the material
// to template 0) when a template editor hands over with "Advanced...". UI thread; modal.
#pragma once

class CKyMaterial;

namespace material_editing {

// Edits the material in place (the advanced editor may replace the pointer). Returns true when
// the user confirmed.
bool edit(CKyMaterial*& material, float metersPerUnit);

}  // namespace material_editing
