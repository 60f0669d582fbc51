// The view's render operations without a render kernel behind them: the view never holds an
// image, so every render request fails and every image query reports "no image".
#include "kyobjects/CKyView.h"

struct CKyView::RenderState {};

void CKyView::releaseRenderState()
{
    delete m_pRender;
    m_pRender = nullptr;
}

int CKyView::StartRaytracing()
{
    return 0;
}

void CKyView::StopRaytracing() {}

int CKyView::ResumeRaytracing()
{
    return 0;
}

int CKyView::IsRaytracing() const
{
    return 0;
}

void CKyView::ClearRaytracingBuffer() {}

void CKyView::ResetPass() {}

int CKyView::RaytraceImageExists() const
{
    return 0;
}

int CKyView::Pass() const
{
    return 0;
}

int CKyView::Elapsed() const
{
    return 0;
}

int CKyView::CurrentPass() const
{
    return 0;
}

void CKyView::PixelColor(int /*x*/, int /*y*/, float out[4], int withAlpha) const
{
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = withAlpha ? 1.0f : 0.0f;
}

int CKyView::Pixel(int /*x*/, int /*y*/, float colour[4], float value[3], int, int) const
{
    colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
    value[0] = value[1] = value[2] = 0.0f;
    return 0;
}

bool CKyView::DisplayRaytracingInWindow(void* /*window*/)
{
    return false;
}

int CKyView::WriteHdrFile(const char16_t* /*path*/)
{
    return 0;
}

int CKyView::WriteExrFile(const char16_t* /*path*/, int /*withAlpha*/)
{
    return 0;
}

int CKyView::WriteNativeFile(const char16_t* /*path*/, CKyNativeImageProgress* /*pProgress*/)
{
    return 0;
}
