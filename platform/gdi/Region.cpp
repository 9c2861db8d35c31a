/*
 * Implements a pixel region on top of a cairo region that each TRegion owns alone through TImpl.
 * Copies duplicate the cairo region, while moves swap the implementations, so a moved-from region
 * still has one and stays usable. Rectangles pass through ToCairo on the way in, from edges to
 * origin and size, and are turned back into edges on the way out.
 */
#include "platform/gdi/Region.h"

#include <cairo.h>

namespace mv::platform {

struct TRegion::TImpl {
    cairo_region_t* R = nullptr;
    // Takes ownership of r, which must be a reference of its own, as cairo's create and copy calls
    // return.
    explicit TImpl(cairo_region_t* r) : R(r) {}
    ~TImpl() { cairo_region_destroy(R); }
};

namespace {
cairo_rectangle_int_t ToCairo(const TRect& r) {
    // An empty or inverted rectangle gets size zero, never a negative one.
    return {r.Left, r.Top, r.IsEmpty() ? 0 : r.Width(), r.IsEmpty() ? 0 : r.Height()};
}
}  // namespace

TRegion::TRegion() : FImpl(std::make_unique<TImpl>(cairo_region_create())) {}
TRegion::TRegion(const TRect& R) : TRegion() {
    if (!R.IsEmpty()) {
        cairo_rectangle_int_t c = ToCairo(R);
        cairo_region_union_rectangle(FImpl->R, &c);
    }
}
TRegion::TRegion(const TRegion& Other)
    : FImpl(std::make_unique<TImpl>(cairo_region_copy(Other.FImpl->R))) {}
TRegion& TRegion::operator=(const TRegion& Other) {
    if (this != &Other) FImpl = std::make_unique<TImpl>(cairo_region_copy(Other.FImpl->R));
    return *this;
}
TRegion::TRegion(TRegion&& Other) noexcept : TRegion() { std::swap(FImpl, Other.FImpl); }
TRegion& TRegion::operator=(TRegion&& Other) noexcept {
    // Other receives this region's former content, not an empty region.
    std::swap(FImpl, Other.FImpl);
    return *this;
}
TRegion::~TRegion() = default;

bool TRegion::IsEmpty() const { return cairo_region_is_empty(FImpl->R); }

TRect TRegion::Bounds() const {
    if (IsEmpty()) return TRect{};
    cairo_rectangle_int_t e;
    cairo_region_get_extents(FImpl->R, &e);
    // Right and Bottom lie just past the last pixel: x 10 with width 20 gives Right 30, and column
    // 29 is the last inside.
    return TRect{e.x, e.y, e.x + e.width, e.y + e.height};
}

bool TRegion::Contains(TPoint P) const {
    return cairo_region_contains_point(FImpl->R, P.X, P.Y);
}

bool TRegion::Intersects(const TRect& R) const {
    if (R.IsEmpty()) return false;
    cairo_rectangle_int_t c = ToCairo(R);
    // Partial and full overlap both count.
    return cairo_region_contains_rectangle(FImpl->R, &c) != CAIRO_REGION_OVERLAP_OUT;
}

std::vector<TRect> TRegion::Rects() const {
    std::vector<TRect> out;
    const int n = cairo_region_num_rectangles(FImpl->R);
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t c;
        cairo_region_get_rectangle(FImpl->R, i, &c);
        out.push_back(TRect{c.x, c.y, c.x + c.width, c.y + c.height});
    }
    return out;
}

void TRegion::Offset(int32_t Dx, int32_t Dy) { cairo_region_translate(FImpl->R, Dx, Dy); }

void TRegion::Combine(const TRegion& Other, TRegionOp Op) {
    switch (Op) {
    case RGN_AND: cairo_region_intersect(FImpl->R, Other.FImpl->R); break;
    case RGN_OR: cairo_region_union(FImpl->R, Other.FImpl->R); break;
    case RGN_XOR: cairo_region_xor(FImpl->R, Other.FImpl->R); break;
    case RGN_DIFF: cairo_region_subtract(FImpl->R, Other.FImpl->R); break;
    // Replaces the TImpl, so a pointer taken from Impl() goes stale; the other operations change
    // the cairo region in place.
    case RGN_COPY: *this = Other; break;
    }
}

bool operator==(const TRegion& A, const TRegion& B) {
    return cairo_region_equal(A.FImpl->R, B.FImpl->R);
}

}  // namespace mv::platform
