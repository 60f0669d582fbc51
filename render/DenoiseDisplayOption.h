// The render window's "Show Denoised Image" option: a checkable entry of the image's context
// menu that shows (and makes Save write) the denoised image of the view instead of the rendered
// one (CKyView::SetDenoise); the rendered image itself is kept. The denoised image follows at
// pass ends while the machine has time and whenever the render pauses.
#pragma once

class RaytraceForm;

namespace zem {

// Adds the option to the form's context menu (after its other entries). GUI thread.
void addDenoiseDisplayOption(RaytraceForm& form);

}  // namespace zem
