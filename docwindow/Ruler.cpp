#include "docwindow/Ruler.h"

#include "platform/ui/Graphics.h"

namespace mv {

TRuler::TRuler(platform::TComponent* AOwner, TDoc& Doc, bool Vertical)
    : platform::TCustomControl(AOwner), FDoc(Doc), FVertical(Vertical) {
    SetOpaque(true);
    if (Vertical)
        SetBounds(0, 0, Size, 100);
    else
        SetBounds(0, 0, 100, Size);
}

void TRuler::UpdateFromDoc() {
    Invalidate();
}

void TRuler::Paint() {
    platform::TCanvas& C = Canvas();
    const TRect R = ClientRect();
    C.Brush().Color = platform::clBtnFace;
    C.FillRect(R);
    // The white band the measures will stand on, with a dark line along the view's side.
    const TRect Band =
        FVertical ? TRect{4, 0, R.Right - 4, R.Bottom} : TRect{0, 4, R.Right, R.Bottom - 4};
    C.Brush().Color = clWhite;
    C.FillRect(Band);
    C.Brush().Color = platform::clBtnShadow;
    C.FillRect(FVertical ? TRect{R.Right - 1, 0, R.Right, R.Bottom}
                         : TRect{0, R.Bottom - 1, R.Right, R.Bottom});
}

} // namespace mv
