// A region: a set of device pixels made of rectangles, for clipping and invalid areas.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/Types.h"

namespace mv::platform {

enum TRegionOp { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

class TRegion {
public:
    TRegion();
    explicit TRegion(const TRect& R);
    TRegion(const TRegion& Other);
    TRegion& operator=(const TRegion& Other);
    TRegion(TRegion&& Other) noexcept;
    TRegion& operator=(TRegion&& Other) noexcept;
    ~TRegion();

    bool IsEmpty() const;
    TRect Bounds() const;
    bool Contains(TPoint P) const;
    // True when any pixel of R lies in the region.
    bool Intersects(const TRect& R) const;
    std::vector<TRect> Rects() const;
    void Offset(int32_t Dx, int32_t Dy);
    // This region combined with Other (RGN_COPY: becomes Other).
    void Combine(const TRegion& Other, TRegionOp Op);
    void Combine(const TRect& R, TRegionOp Op) { Combine(TRegion(R), Op); }
    friend bool operator==(const TRegion& A, const TRegion& B);

    struct TImpl;
    TImpl* Impl() const { return FImpl.get(); }

private:
    std::unique_ptr<TImpl> FImpl;
};

}  // namespace mv::platform
