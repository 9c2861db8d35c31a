#include "platform/gdi/DeviceContext.h"

#include <cairo.h>

#include <stdexcept>

#include "platform/gdi/GdiPrivate.h"

namespace mv::platform {

TDeviceContext::TDeviceContext(int32_t Width, int32_t Height) : FImpl(std::make_unique<TImpl>()) {
    if (Width < 1) Width = 1;
    if (Height < 1) Height = 1;
    FImpl->Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
    if (cairo_surface_status(FImpl->Surface) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot create image surface");
    FImpl->Cr = cairo_create(FImpl->Surface);
    FImpl->Image = true;
    cairo_set_source_rgb(FImpl->Cr, 1, 1, 1);
    cairo_paint(FImpl->Cr);
}

TDeviceContext::~TDeviceContext() = default;

TDeviceContext::TImpl::~TImpl() {
    if (Cr) cairo_destroy(Cr);
    if (Surface) cairo_surface_destroy(Surface);
}

int32_t TDeviceContext::Width() const {
    return FImpl->Image ? cairo_image_surface_get_width(FImpl->Surface) : 0;
}
int32_t TDeviceContext::Height() const {
    return FImpl->Image ? cairo_image_surface_get_height(FImpl->Surface) : 0;
}
int32_t TDeviceContext::Stride() const {
    return FImpl->Image ? cairo_image_surface_get_stride(FImpl->Surface) : 0;
}
uint8_t* TDeviceContext::Pixels() {
    return FImpl->Image ? cairo_image_surface_get_data(FImpl->Surface) : nullptr;
}
const uint8_t* TDeviceContext::Pixels() const {
    return FImpl->Image ? cairo_image_surface_get_data(FImpl->Surface) : nullptr;
}
void TDeviceContext::Flush() { cairo_surface_flush(FImpl->Surface); }
void TDeviceContext::MarkDirty() { cairo_surface_mark_dirty(FImpl->Surface); }
bool TDeviceContext::IsImage() const { return FImpl->Image; }

}  // namespace mv::platform
