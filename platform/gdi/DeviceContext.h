// A device context: the drawing target every painting routine writes to. Screens, off-screen
// bitmaps and tests draw into an image surface (ARGB32, premultiplied, native byte order);
// printing draws into a PDF surface. The drawing engine stays behind a private implementation.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/Types.h"

namespace mv::platform {

class TDeviceContext {
public:
    // An image device context of Width x Height pixels, cleared to opaque white.
    TDeviceContext(int32_t Width, int32_t Height);
    ~TDeviceContext();
    TDeviceContext(const TDeviceContext&) = delete;
    TDeviceContext& operator=(const TDeviceContext&) = delete;

    // Pixels of an image device context. Rows are Stride() bytes apart; each pixel is a
    // 32-bit ARGB value with premultiplied alpha in native byte order (0xAARRGGBB).
    // Call Flush() before reading pixels drawn through the context and MarkDirty() after
    // writing pixels directly.
    int32_t Width() const;
    int32_t Height() const;
    int32_t Stride() const;
    uint8_t* Pixels();
    const uint8_t* Pixels() const;
    void Flush();
    void MarkDirty();
    // True when the context draws into an image (rather than a print document).
    bool IsImage() const;

    struct TImpl;
    TImpl* Impl() const { return FImpl.get(); }

private:
    std::unique_ptr<TImpl> FImpl;
};

}  // namespace mv::platform
