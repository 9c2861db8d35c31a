// Internal state shared by the drawing layer's units; never included outside platform/gdi.
#pragma once

#include <cairo.h>

#include "platform/gdi/DeviceContext.h"

namespace mv::platform {

struct TDeviceContext::TImpl {
    cairo_surface_t* Surface = nullptr;
    cairo_t* Cr = nullptr;
    bool Image = false;
    ~TImpl();
};

}  // namespace mv::platform
