/*
 * Runs a push button that paints itself and can share a down state with its neighbours. A left
 * press starts tracking, moves switch the pressed look as the pointer leaves and returns, and the
 * release may change the down state through SetDown. Group changes reach the other buttons through
 * ForGroup, which searches the parent's controls on each call, so no list of members has to be
 * kept up to date. Paint derives the whole look from the fields, so a change that shows must be
 * followed by Invalidate.
 */
#include "platform/ui/Buttons.h"

namespace mv::platform {

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 23, 22);
    SetOpaque(false);
}

// Defined here because the header only forward-declares TImageList, and the unique_ptr needs the
// complete type to delete it.
TSpeedButton::~TSpeedButton() = default;

template <class F> void TSpeedButton::ForGroup(F&& Visit) {
    // Index 0 means no group. Without this test all ungrouped buttons on a parent would count as
    // one group.
    if (FGroupIndex == 0 || !Parent()) return;
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        auto* b = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
        if (b && b != this && b->FGroupIndex == FGroupIndex) Visit(*b);
    }
}

void TSpeedButton::SetGlyph(const TBitmapPixels& Value) {
    FGlyph = Value;
    // An empty picture leaves the list null, which makes Paint fall back to the caption.
    FGlyphList.reset();
    if (!Value.Empty()) {
        FGlyphList = std::make_unique<TImageList>(nullptr, Value.Width, Value.Height);
        FGlyphList->Add(Value);
    }
    Invalidate();
}

void TSpeedButton::SetDown(bool Value) {
    if (FGroupIndex == 0) Value = false;
    if (Value == FDown) return;
    // Value can only be false here, so this refuses to raise the group's last down button.
    if (FDown && !FAllowAllUp) return;
    FDown = Value;
    if (Value)
        ForGroup([](TSpeedButton& b) {
            // The field is written directly: SetDown would refuse to raise this button when
            // AllowAllUp is off.
            if (!b.FDown) return;
            b.FDown = false;
            b.Invalidate();
        });
    Invalidate();
}

void TSpeedButton::SetGroupIndex(int Value) {
    if (Value == FGroupIndex) return;
    FGroupIndex = Value;
    if (Value == 0) {
        FDown = false;
        Invalidate();
        return;
    }
    // Joining a group: it shares the group's AllowAllUp, and a down button puts the others up.
    bool shared = FAllowAllUp;
    bool found = false;
    ForGroup([&](TSpeedButton& b) {
        // The first member found decides; with no other member the button keeps its own setting.
        if (!found) shared = b.FAllowAllUp;
        found = true;
    });
    FAllowAllUp = shared;
    if (FDown)
        ForGroup([](TSpeedButton& b) {
            b.FDown = false;
            b.Invalidate();
        });
}

void TSpeedButton::SetAllowAllUp(bool Value) {
    FAllowAllUp = Value;
    ForGroup([Value](TSpeedButton& b) { b.FAllowAllUp = Value; });
}

void TSpeedButton::SetFlat(bool Value) {
    FFlat = Value;
    Invalidate();
}

void TSpeedButton::SetMixed(bool Value) {
    if (Value == FMixed) return;
    FMixed = Value;
    Invalidate();
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft && Enabled()) {
        FTracking = true;
        FPressed = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
    if (FTracking) {
        const bool over = ClientRect().Contains(TPoint{X, Y});
        // Repaints only when the pointer crosses the edge, not on every move.
        if (over != FPressed) {
            FPressed = over;
            Invalidate();
        }
    }
    TGraphicControl::MouseMove(Shift, X, Y);
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // For a grouped button the new state is true when it was up. When it was down, it stays true
    // without AllowAllUp, so SetDown changes nothing, and becomes false with it.
    if (Button == mbLeft && FTracking) {
        FTracking = false;
        FPressed = false;
        // A release over the button presses it: a group's button goes down, or up again
        // when the group allows it. The click itself follows (released over the control).
        if (ClientRect().Contains(TPoint{X, Y}) && FGroupIndex != 0)
            SetDown(!FDown || !FAllowAllUp);
        Invalidate();
    }
    TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TSpeedButton::Paint() {
    TCanvas& c = Canvas();
    const TRect r = ClientRect();
    const bool sunk = FDown || FPressed;
    c.Brush().Style = bsSolid;
    // A down button of a group shows a lighter face, as checked tool buttons do.
    c.Brush().Color = FDown && !FPressed ? clBtnHighlight : Color();
    c.FillRect(r);
    if (FMixed && !sunk) {
        // The checkered face of a mixed state, inside a thin frame.
        c.Brush().Color = clBtnHighlight;
        for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
            for (int x = r.Left + 1 + (y & 1); x < r.Right - 1; x += 2)
                c.FillRect(TRect{x, y, x + 1, y + 1});
        c.Brush().Color = clBtnShadow;
        c.FrameRect(r);
    }
    if (sunk || !FFlat) {
        const TColor topLeft = sunk ? clBtnShadow : clBtnHighlight;
        const TColor bottomRight = sunk ? clBtnHighlight : clBtnShadow;
        c.Pen().Color = topLeft;
        c.MoveTo(r.Left, r.Bottom - 1);
        c.LineTo(r.Left, r.Top);
        c.LineTo(r.Right - 1, r.Top);
        c.Pen().Color = bottomRight;
        c.LineTo(r.Right - 1, r.Bottom - 1);
        c.LineTo(r.Left, r.Bottom - 1);
    }
    const int shift = sunk ? 1 : 0;
    if (FGlyphList) {
        // Centred, then moved one pixel right and down while sunk: a 16 pixel glyph in a 23 pixel
        // width starts at 3, or at 4 when sunk.
        const int x = (r.Width() - FGlyph.Width) / 2 + shift;
        const int y = (r.Height() - FGlyph.Height) / 2 + shift;
        FGlyphList->Draw(c, x, y, 0, Enabled());
    } else if (!CaptionW().empty()) {
        const TSize ext = c.TextExtent(CaptionW());
        c.Brush().Style = bsClear;
        c.Font().SetColor(Enabled() ? clBtnText : clGrayText);
        c.TextOut((r.Width() - ext.cx) / 2 + shift, (r.Height() - ext.cy) / 2 + shift, CaptionW());
        c.Brush().Style = bsSolid;
    }
}

} // namespace mv::platform
