// Pictures and objects with the mouse: selecting them by a click, resizing them by their
// handles, and the picture format dialog on a double click.
#include "docwindow/ObjectMouse.h"

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "docwindow/DocForm.h"
#include "docwindow/HitTest.h"
#include "docwindow/Hooks.h"
#include "foundation/CommandIds.h"
#include "layout/DocLayout.h"
#include "platform/ui/Graphics.h"

namespace mv {

namespace {

// The command that opens the picture format dialog for the selected pictures.
// The limits of a resize, in percent of the object's own size.
constexpr int32_t MinResizePercent = 5, MaxResizePercent = 1000;

// A corner handle passes one horizontal and one vertical test and a middle handle passes just one,
// so a resize can treat the two axes apart. Handle 0 passes none of the four tests.
bool MovesLeft(uint8_t H) {
    return H == 1 || H == 4 || H == 6;
}
bool MovesRight(uint8_t H) {
    return H == 3 || H == 5 || H == 8;
}
bool MovesTop(uint8_t H) {
    return H >= 1 && H <= 3;
}
bool MovesBottom(uint8_t H) {
    return H >= 6 && H <= 8;
}

} // namespace

TResizeLimits ObjectResizeLimits(const TDocLayout& Layout, const TDocObject& Object) {
    TResizeLimits L;
    // The percentage is taken in twips and zoomed afterwards: 5 % of a 1440 twip width is 72
    // twips. At a small zoom that can round to 0 pixels, which std::max lifts to 1.
    L.MinWidth = std::max(1, Layout.TwipsToZoomedX(Object.Width * MinResizePercent / 100));
    L.MaxWidth = Layout.TwipsToZoomedX(Object.Width * MaxResizePercent / 100);
    L.MinHeight = std::max(1, Layout.TwipsToZoomedY(Object.Height * MinResizePercent / 100));
    L.MaxHeight = Layout.TwipsToZoomedY(Object.Height * MaxResizePercent / 100);
    return L;
}

// R and Press must be in the same coordinates. With the right edge at 200 and a press at 197 the
// offset is 3, and adding it to a later pointer position gives the edge again without a jump.
TPoint ResizeHandleOffsets(uint8_t Handle, const TRect& R, TPoint Press) {
    TPoint Offset;
    if (MovesLeft(Handle))
        Offset.X = R.Left - Press.X;
    else if (MovesRight(Handle))
        Offset.X = R.Right - Press.X;
    if (MovesTop(Handle))
        Offset.Y = R.Top - Press.Y;
    else if (MovesBottom(Handle))
        Offset.Y = R.Bottom - Press.Y;
    return Offset;
}

int ObjectHandleCursor(uint8_t Handle) {
    switch (Handle) {
    case 1:
    case 8:
        return platform::crSizeNWSE;
    case 2:
    case 7:
        return platform::crSizeNS;
    case 3:
    case 6:
        return platform::crSizeNESW;
    case 4:
    case 5:
        return platform::crSizeWE;
    default:
        return platform::crArrow;
    }
}

void TDocForm::SelectObjectAt(const TDocPos& ObjectChar, const TRect& ObjectRect) {
    TDoc& D = Doc();
    // An object takes up one character of its paragraph, so the range runs from its index to the
    // next one.
    D.SetSelection(ObjectChar.Par, ObjectChar.Char, ObjectChar.Par, ObjectChar.Char + 1, 0);
    TDocLayout& L = DocLayout(D);
    // Origin starts as the present scroll position, and CalcScrollToRect adjusts it to bring the
    // object into view.
    TPoint Origin = L.ScrollPos;
    L.CalcScrollToRect(ObjectRect, 0, Origin);
    L.SetScrollPos(Origin);
    D.SetCaret(D.SelAnchor, 0);
}

void TDocForm::AddObjectToSelection(const TDocPos& ObjectChar) {
    TDoc& D = Doc();
    D.SetSelection(ObjectChar.Par, ObjectChar.Char, ObjectChar.Par, ObjectChar.Char + 1, 4);
    D.SetCaret(D.SelAnchor, 0);
}

void TDocForm::ObjectDoubleClick(const TDocPos& HitPos, const TDocPos& ObjectChar) {
    TDoc& D = Doc();
    const TDocRange* R = D.Selection->First();
    // True only when the selection is this very object and nothing else; R is tested before it is
    // read.
    const bool Selected = D.HasSingleSelection() && D.IsObjectSelected() && R &&
                          R->From.Par == ObjectChar.Par && R->From.Char == ObjectChar.Char;
    // The command works on the selection, so an object not yet selected alone is selected before
    // the command runs.
    if (!Selected) {
        D.SetCaret(HitPos, 4);
        D.SetSelection(ObjectChar.Par, ObjectChar.Char, ObjectChar.Par, ObjectChar.Char + 1, 0);
    }
    DocWindowServices().Commands->Execute(cmPictureFormat);
}

void TDocForm::BeginObjectResize(const THitInfo& Hit, int32_t X, int32_t Y) {
    if (!Hit.OverObject || !Hit.Object || Hit.Handle < FirstHandle || Hit.Handle > LastHandle)
        return;
    HideDocCaret();
    // The whole state is reset, so nothing of an earlier resize carries over.
    FResize = TResizeState{};
    FResize.Object = Hit.Object;
    FResize.Pos = Hit.PointedChar;
    FResize.Handle = Hit.Handle;
    FResize.PressRect = Hit.ObjectRect;
    FResize.Rect = Hit.ObjectRect;
    FResize.Drawn = false;
    // The limits are worked out once, at the press, with the zoom of that moment.
    const TResizeLimits L = ObjectResizeLimits(DocLayout(Doc()), *Hit.Object);
    FResize.MinWidth = L.MinWidth;
    FResize.MinHeight = L.MinHeight;
    FResize.MaxWidth = L.MaxWidth;
    FResize.MaxHeight = L.MaxHeight;
    // Hit.ObjectRect is in view coordinates but X and Y are client ones, so both corners are
    // converted before the offsets are taken.
    const TPoint TopLeft = ViewToClient(TPoint{Hit.ObjectRect.Left, Hit.ObjectRect.Top});
    const TPoint BottomRight = ViewToClient(TPoint{Hit.ObjectRect.Right, Hit.ObjectRect.Bottom});
    const TPoint Offset = ResizeHandleOffsets(
        Hit.Handle, TRect{TopLeft.X, TopLeft.Y, BottomRight.X, BottomRight.Y}, TPoint{X, Y});
    FResize.OffsetX = Offset.X;
    FResize.OffsetY = Offset.Y;
    // ObjectResizeMove and EndObjectResize do nothing without this flag, so it is set once the
    // state is filled.
    FFlags |= dwResizing;
    CaptureMouse();
}

void TDocForm::ObjectResizeMove(int32_t X, int32_t Y) {
    if (!(FFlags & dwResizing)) return;
    UpdateAutoScroll();
    constexpr int StatusTextOnly = 2;
    DocWindowServices().Status->SetStatusMode(StatusTextOnly);
    TrackResize(X, Y);
}

bool TDocForm::EndObjectResize() {
    if (!(FFlags & dwResizing)) return false;
    // The mode ends first (the band is erased, the capture released); the state it leaves
    // behind still holds the band.
    WMCancelMode();
    if (FResize.Drawn) DrawResizeBand();
    FFlags &= ~dwResizing;
    ReleaseMouse();
    // The change is applied after the mode has ended, from what FResize still holds.
    return ApplyResize();
}

} // namespace mv
