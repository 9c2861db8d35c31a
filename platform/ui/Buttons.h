// Speed buttons: small flat buttons with a picture, for tool bars and the buttons beside a
// window's scroll bars. They never take the focus.
#pragma once

#include <memory>

#include "platform/ui/Controls.h"

namespace mv::platform {

class TImageList;

// A flat button with a glyph. With a GroupIndex other than 0 it stays down when pressed,
// and the buttons of the same group on one parent are mutually exclusive: putting one down
// puts the others up. A down button of a group comes up again only with AllowAllUp (which
// the whole group shares). Click (OnClick) follows every press released over the button.
class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* AOwner);
    ~TSpeedButton() override;

    const TBitmapPixels& Glyph() const { return FGlyph; }
    void SetGlyph(const TBitmapPixels& Value);
    bool Down() const { return FDown; }
    // Ignored for a button outside any group, and for putting a group's down button up
    // without AllowAllUp.
    void SetDown(bool Value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    // Mixed: the button stands for a state that holds for part of a selection only; it shows
    // a checkered face while it is not down.
    bool Mixed() const { return FMixed; }
    void SetMixed(bool Value);

    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Paint() override;

private:
    // The other buttons of this one's group on its parent.
    template <class F> void ForGroup(F&& Visit);
    TBitmapPixels FGlyph;
    std::unique_ptr<TImageList> FGlyphList;
    bool FDown = false;
    int FGroupIndex = 0;
    bool FAllowAllUp = false;
    bool FFlat = true;
    bool FMixed = false;
    // The left button went down over the button and is still held; Pressed while it is
    // over the button.
    bool FTracking = false;
    bool FPressed = false;
};

} // namespace mv::platform
