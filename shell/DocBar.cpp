/*
 * Keeps the bar's buttons together with one computed layout, which painting and hit testing both
 * read. Changes of buttons, alignment, rows or size end in LayoutButtons, which recomputes that
 * layout from Input and asks for a repaint. A left press is tried as row edge, width edge, scroll
 * arrow and button, in that order, and leaves state that MouseMove and MouseUp carry on; EndDrag
 * and CancelResizing clear it. The bar reorders its own buttons after a drop, but activating,
 * closing and changing the width are left to the owner through events. Buttons and the hover state
 * hold plain document pointers, so a document has to outlive its button.
 */
#include "shell/DocBar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "docwindow/DididoVori.h"
#include "foundation/CommandIds.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/SystemRoutines.h"
#include "platform/base/AsciiCase.h"
#include "platform/base/Encoding.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/FileIcons.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "shell/ToolbarImages.h"

namespace mv {

namespace {

// The desktop's icon of the file's type, as straight-alpha pixels.
platform::TBitmapPixels DesktopGlyph(const std::string& FileName) {
    platform::TBitmapPixels Out;
    const std::unique_ptr<platform::TGdiBitmap> Icon = platform::FileTypeIcon(FileName);
    // A type without an icon gives an empty image.
    if (!Icon) return Out;
    Out.Width = Icon->Width();
    Out.Height = Icon->Height();
    Out.Pixels.resize(size_t(Out.Width) * size_t(Out.Height));
    for (int32_t Y = 0; Y < Out.Height; ++Y) {
        // Rows are reached through the stride, since a bitmap row can take more bytes than its
        // pixels need.
        const auto* Row = reinterpret_cast<const uint32_t*>(Icon->Pixels() + Y * Icon->Stride());
        for (int32_t X = 0; X < Out.Width; ++X) {
            const uint32_t P = Row[X];
            const uint32_t A = P >> 24;
            // The icon's colours are multiplied by their alpha, and this divides it out again: at
            // alpha 128 a stored 64 becomes 64 * 255 / 128 = 127. Alpha 0 gives 0 instead of a
            // division by zero. The cap at 255 keeps a colour larger than its alpha from spilling
            // into the neighbouring channel's bits when the pixel is put together.
            auto Un = [A](uint32_t C) { return A ? std::min<uint32_t>(255, C * 255 / A) : 0; };
            Out.Pixels[size_t(Y) * size_t(Out.Width) + size_t(X)] =
                (A << 24) | (Un((P >> 16) & 0xFF) << 16) | (Un((P >> 8) & 0xFF) << 8) |
                Un(P & 0xFF);
        }
    }
    return Out;
}

// The toolbar image of a command (empty when it has none).
platform::TBitmapPixels CommandGlyph(int32_t Command) {
    // The toolbar images are loaded anew on each call for the sake of one picture. AddButton keeps
    // the result in FGlyphs, so this runs again only after SetGlyphLookup has emptied the index.
    TToolbarButtonImages Images;
    Images.LoadImages(false);
    const int32_t Index = Images.ImageIndexOf(Command);
    if (Index < 0 || Index >= Images.Images()->Count()) return {};
    return Images.Images()->Image(Index);
}

// The glyph key of the Didido Vori's button (no extension looks like it).
const std::string DididoVoriGlyphKey{"\0vori", 5};

// The glyph is drawn 4 pixels from the button's left edge, so it ends at 20 and leaves 2 pixels
// before the caption, which starts at GlyphRoom.
constexpr int32_t GlyphSize = 16;
// Room left of the caption for the glyph.
constexpr int32_t GlyphRoom = 22;

} // namespace

// Drags from other programs over the bar: the effect the source allows (move unless Ctrl is
// held without Shift), nothing off the buttons, and no drop at all.
class TDocBar::TDocBarDropTarget : public platform::TDropTarget {
public:
    explicit TDocBarDropTarget(TDocBar& Bar) : Bar(Bar) {}
    // Entering, the effect is the source's alone, wherever the pointer came in.
    uint32_t DragEnter(const platform::TDataObject&, uint32_t KeyState, TPoint,
                       uint32_t Allowed) override {
        // DragOver judges by this stored mask and ignores the one passed to it. It is stored even
        // while dropping is disabled, because Enabled is asked again on each move and may change
        // during the drag.
        FAllowed = Allowed;
        if (!Enabled()) return platform::deNone;
        return AllowedEffect(KeyState);
    }
    uint32_t DragOver(uint32_t KeyState, TPoint Point, uint32_t) override {
        if (!Enabled()) return platform::deNone;
        return Effect(KeyState, Point);
    }
    void DragLeave() override { Bar.SetHoverDoc(nullptr); }
    uint32_t Drop(const platform::TDataObject& Data, uint32_t, TPoint, uint32_t) override {
        // The hover ends before the owner hears of the drop, so a handler reading HoverDoc finds
        // null. The event tells whether the data held file paths, and the source is told that
        // nothing was taken.
        Bar.SetHoverDoc(nullptr);
        if (Enabled() && Bar.OnForeignDrop) Bar.OnForeignDrop(!Data.FilePaths().empty());
        return platform::deNone;
    }

private:
    // Without a DragDropAllowed callback, dragging is on.
    bool Enabled() const { return !Bar.DragDropAllowed || Bar.DragDropAllowed(); }
    uint32_t Effect(uint32_t KeyState, TPoint Screen) {
        const TPoint P = Bar.ScreenToClient(Screen);
        const int32_t Index = Bar.ButtonAt(P.X, P.Y);
        // Off the buttons Index is -1 and ButtonDoc gives null, so leaving a button for the margin
        // also ends the hover.
        Bar.SetHoverDoc(Bar.ButtonDoc(Index));
        return Index < 0 ? platform::deNone : AllowedEffect(KeyState);
    }
    // Move when the source allows it and Ctrl is not held without Shift, else copy.
    uint32_t AllowedEffect(uint32_t KeyState) const {
        // A source offering neither copy nor move, such as one that only links, is refused before
        // the keys are looked at.
        if (!(FAllowed & (platform::deCopy | platform::deMove))) return platform::deNone;
        const bool CtrlOnly = (KeyState & platform::dkControl) && !(KeyState & platform::dkShift);
        return (FAllowed & platform::deMove) && !CtrlOnly ? platform::deMove : platform::deCopy;
    }
    TDocBar& Bar;
    uint32_t FAllowed = 0;
};

// The button height is scaled for the screen's DPI once, here, and replaces the unscaled default
// of the field. The glyph lookup starts as the desktop's icons until SetGlyphLookup replaces it.
TDocBar::TDocBar(platform::TComponent* AOwner)
    : TCustomControl(AOwner),
      FGlyphs(std::make_unique<platform::TImageList>(nullptr, GlyphSize, GlyphSize)),
      FGlyphLookup(DesktopGlyph), FButtonHeight(ScaleByScreenDPI(DocBarButtonHeight)) {
    SetColor(platform::clBtnFace);
    SetShowHint(true);
    // Each button's hint is its document's full path.
    OnHintShow = [this](platform::TObject*, platform::THintInfo& Info) {
        const int32_t I = ButtonAt(Info.CursorPos.X, Info.CursorPos.Y);
        Info.Hint = I < 0 ? WideString() : platform::Utf8ToWide(FButtons[size_t(I)].Hint);
    };
}

TDocBar::~TDocBar() {
    // The registration holds a plain pointer to the target, so it has to be withdrawn before the
    // members are destroyed. A target exists only if DropTarget was called.
    if (FDropTarget) platform::RevokeDropTarget(this);
}

// Creates and registers the target on the first call; until then the bar is not registered for
// drags from other programs. A non-null FDropTarget therefore also means "registered", which the
// destructor relies on.
platform::TDropTarget& TDocBar::DropTarget() {
    if (!FDropTarget) {
        FDropTarget = std::make_unique<TDocBarDropTarget>(*this);
        platform::RegisterDropTarget(this, FDropTarget.get());
    }
    return *FDropTarget;
}

void TDocBar::SetHoverDoc(TDoc* Doc) {
    // DragOver comes again and again over the same button; this test makes the event fire on a
    // change only. The field is set before the event, so the handler already sees the new
    // document.
    if (Doc == FHoverDoc) return;
    FHoverDoc = Doc;
    if (OnHoverDocChanged) OnHoverDocChanged(Doc);
}

// ---- Buttons ----------------------------------------------------------------------------------

void TDocBar::AddButton(const std::string& Caption, const std::string& Hint, TDoc* Doc,
                        const std::string& FileName) {
    TButton B;
    B.Doc = Doc;
    B.Caption = Caption;
    B.Hint = Hint;
    B.FileName = FileName;
    // One glyph a file type: the type is the lower-cased extension. The Didido Vori's button
    // shows the image of "Append to Didido Vori".
    const bool Vori = Doc && IsStandingDididoVoriDoc(*Doc);
    // The search stops at the last dot or slash, whichever comes later, so a dot in a folder name
    // is not taken for an extension: "a/Notes.TXT" gives ".txt", "docs.old/readme" gives none.
    // Files without an extension share one entry.
    const size_t Dot = FileName.find_last_of("./");
    const std::string Ext = Vori ? DididoVoriGlyphKey
                            : Dot != std::string::npos && FileName[Dot] == '.'
                                ? platform::LowerAscii(FileName.substr(Dot))
                                : std::string();
    auto Known = FGlyphIndex.find(Ext);
    // This comes before the general lookup, so the Didido Vori's button gets the command's image
    // even when no lookup is set.
    if (Known == FGlyphIndex.end() && Vori)
        Known = FGlyphIndex.emplace(Ext, FGlyphs->Add(CommandGlyph(cmAppendToDididoVori))).first;
    // The lookup sees only the first file of a type; later files reuse its glyph. With an empty
    // lookup nothing is stored and the button keeps glyph -1, which PaintButton leaves out.
    if (Known == FGlyphIndex.end() && FGlyphLookup)
        Known = FGlyphIndex.emplace(Ext, FGlyphs->Add(FGlyphLookup(FileName))).first;
    if (Known != FGlyphIndex.end()) B.Glyph = Known->second;
    FButtons.push_back(std::move(B));
    LayoutButtons(false);
}

platform::TBitmapPixels TDocBar::ButtonGlyph(int32_t Index) const {
    if (Index < 0 || Index >= ButtonCount()) return {};
    const int32_t Glyph = FButtons[size_t(Index)].Glyph;
    if (Glyph < 0 || Glyph >= FGlyphs->Count()) return {};
    return FGlyphs->Image(Glyph);
}

void TDocBar::DeleteButton(int32_t Index) {
    if (Index < 0 || Index >= ButtonCount()) return;
    // The hover is dropped while the button can still be read; otherwise FHoverDoc could go on
    // pointing to a document that is being closed.
    if (FButtons[size_t(Index)].Doc == FHoverDoc) SetHoverDoc(nullptr);
    FButtons.erase(FButtons.begin() + Index);
    if (FPressed == Index) EndDrag();
    // The active index follows its document: with button 3 active, deleting 1 makes it 2, deleting
    // 3 makes it -1 (none), and deleting 5 leaves it alone.
    if (FActiveIndex == Index)
        FActiveIndex = -1;
    else if (FActiveIndex > Index)
        --FActiveIndex;
    LayoutButtons(false);
}

void TDocBar::ClearButtons() {
    // The press is kept as an index and the hover as a pointer, so both are ended before the
    // buttons they refer to are gone.
    EndDrag();
    SetHoverDoc(nullptr);
    FButtons.clear();
    FActiveIndex = -1;
    LayoutButtons(false);
}

int32_t TDocBar::IndexOfDoc(const TDoc* Doc) const {
    // The index is lowered right after the test, so three buttons are tried as 2, 1, 0 and an
    // empty bar is not entered. If a document has two buttons, the later one is found.
    for (int32_t i = ButtonCount(); i-- > 0;)
        if (FButtons[size_t(i)].Doc == Doc) return i;
    return -1;
}

TDoc* TDocBar::ButtonDoc(int32_t Index) const {
    return Index >= 0 && Index < ButtonCount() ? FButtons[size_t(Index)].Doc : nullptr;
}

TRect TDocBar::ButtonRect(int32_t Index) const {
    return FLayout.Shown(Index) ? FLayout.Buttons[size_t(Index)] : TRect{};
}

std::string TDocBar::ShownCaption(int32_t Index) {
    if (Index < 0 || Index >= ButtonCount()) return {};
    TButton& B = FButtons[size_t(Index)];
    const int32_t Width = FLayout.ButtonWidth;
    // The shortened text is kept with the width it was made for, as measuring is repeated work on
    // each paint. FittedWidth starts at -1, so the first call fits the caption. The canvas needs
    // the bar's font before measuring, or the widths would belong to another font.
    if (B.FittedWidth != Width) {
        Canvas().Font() = Font();
        B.Fitted = FitDocBarCaption(B.Caption, Width, [this](const std::string& Text) {
            return int32_t(Canvas().TextWidth(platform::Utf8ToWide(Text)));
        });
        B.FittedWidth = Width;
    }
    return B.Fitted;
}

// A click does not come here by itself: MouseUp only raises OnActivateDoc, and the button goes
// down when the owner calls this. The index is stored unchecked; -1 means no active button.
void TDocBar::SetActiveIndex(int32_t Index, bool EnsureVisible) {
    FActiveIndex = Index;
    LayoutButtons(EnsureVisible);
}

// Layout, scrolling and drop finding all take this same snapshot, so they work from the same sizes
// and indexes.
TDocBarInput TDocBar::Input() const {
    TDocBarInput In;
    In.Align = FAlign;
    In.Rows = FRows;
    In.Width = Width();
    In.Height = Height();
    In.ButtonHeight = FButtonHeight;
    In.Count = ButtonCount();
    In.FirstVisible = FFirstVisible;
    In.ActiveIndex = FActiveIndex;
    return In;
}

void TDocBar::LayoutButtons(bool EnsureVisible) {
    FLayout = LayoutDocBar(Input(), EnsureVisible);
    // The layout may have chosen another first button than the one asked for; it is written back
    // so that the next Input starts from what is really shown.
    FFirstVisible = FLayout.FirstVisible;
    Invalidate();
}

void TDocBar::SetBarAlign(int32_t Align) {
    // The limits rely on dbaTop and dbaRight being the lowest and highest alignment values.
    FAlign = std::clamp(Align, int32_t(dbaTop), int32_t(dbaRight));
    LayoutButtons(false);
}

void TDocBar::SetRows(int32_t Rows) {
    // Sets the rows without raising OnRowsChanged; the edge drag and its cancelling raise that
    // themselves.
    FRows = std::clamp(Rows, 1, 5);
    LayoutButtons(false);
}

void TDocBar::SetFlat(bool Flat) {
    FFlat = Flat;
    Invalidate();
}

int32_t TDocBar::RowsHeight() const {
    // With buttons 20 high, two rows need 48 pixels at the top and 46 at the bottom. MouseMove
    // takes 6 off again when it turns a distance into rows.
    return FRows * FButtonHeight + (FAlign == dbaTop ? 8 : 6);
}

void TDocBar::Resize() {
    TCustomControl::Resize();
    LayoutButtons(false);
}

// ---- Mouse ---------------------------------------------------------------------------------

int32_t TDocBar::ButtonAt(int32_t X, int32_t Y) const {
    for (int32_t i = 0; i < ButtonCount(); ++i)
        if (FLayout.Shown(i) && FLayout.Buttons[size_t(i)].Contains({X, Y})) return i;
    return -1;
}

bool TDocBar::OnRowEdge(int32_t X, int32_t Y) const {
    (void)X;
    // The strip is 2 pixels deep on the side facing the window's content: in a bar 30 high at the
    // top, Y 28 and 29, and at the bottom, Y 0 and 1.
    if (FAlign == dbaTop) return Y >= Height() - 2;
    if (FAlign == dbaBottom) return Y < 2;
    return false;
}

// The sizing strip at the inner edge of a bar standing at the left or right.
constexpr int32_t DocBarWidthEdge = 4;
constexpr int32_t DocBarMinWidth = 60;

bool TDocBar::OnWidthEdge(int32_t X) const {
    // In a bar 200 wide at the left the strip starts at X 196; at the right it is X 0 to 3.
    if (FAlign == dbaLeft) return X >= Width() - DocBarWidthEdge;
    if (FAlign == dbaRight) return X < DocBarWidthEdge;
    return false;
}

void TDocBar::ShowEdgeCursor(int32_t X, int32_t Y) {
    SetCursor(OnRowEdge(X, Y)  ? platform::crSizeNS
              : OnWidthEdge(X) ? platform::crSizeWE
                               : platform::crDefault);
}

void TDocBar::SetProgramCursor(int32_t Shape) {
    LoadAppCursor(Shape);
    SetCursor(platform::TCursor(Shape));
}

void TDocBar::MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != platform::mbLeft) {
        // A right press ends a drag without a move, and a row resizing.
        if (FDragging || FPressed >= 0) EndDrag();
        // The rows or width reached so far stay, unlike in CancelResizing. The capture is left to
        // the release of the left button, where EndDrag gives it back if it is still held.
        FResizingRows = false;
        FResizingWidth = false;
        return;
    }
    // Stored before the returns below, because DblClick gets no position and judges by this point.
    FPressPoint = {X, Y};
    if (OnRowEdge(X, Y)) {
        // The second press of a double click leaves the strip to the double click (which
        // hides the bar).
        if (Shift.Contains(platform::ssDouble)) return;
        FResizingRows = true;
        // CancelResizing goes back to this number. The capture keeps the moves coming once the
        // pointer has left the thin strip.
        FRowsAtPress = FRows;
        SetCapture();
        return;
    }
    if (OnWidthEdge(X)) {
        FResizingWidth = true;
        FWidthAtPress = Width();
        // At the left a press at 197 in a bar 200 wide gives 3; at the right a press at 2 gives 2.
        FEdgeOffset = FAlign == dbaLeft ? Width() - X : X;
        FPressPoint = {X, Y};
        SetCapture();
        return;
    }
    if (FLayout.ScrollShown) {
        for (int32_t Direction : {-1, 1}) {
            const TRect& R = Direction < 0 ? FLayout.ScrollBack : FLayout.ScrollForward;
            const bool Enabled =
                Direction < 0 ? FLayout.ScrollBackEnabled : FLayout.ScrollForwardEnabled;
            if (R.Contains({X, Y})) {
                if (Enabled) {
                    // One press scrolls one step. The layout is then made without EnsureVisible,
                    // which could scroll straight back to the active button. A press on a disabled
                    // arrow is used up all the same and does not reach the buttons.
                    FFirstVisible = ScrollDocBar(Input(), FLayout, Direction);
                    LayoutButtons(false);
                }
                return;
            }
        }
    }
    // Becomes -1 on the margin, and then nothing is captured and the later moves only set the
    // cursor.
    FPressed = ButtonAt(X, Y);
    FPressPoint = {X, Y};
    FDragging = false;
    if (FPressed >= 0) SetCapture();
}

void TDocBar::MouseMove(platform::TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    if (FResizingRows) {
        // The distance from the bar's outer edge sets the rows.
        const int32_t Distance = FAlign == dbaTop ? Y : Height() - Y;
        // With buttons 20 high, a distance of 41 gives 35 / 20 = 1.75, so 2 rows, and 35 gives
        // 1.45, so 1 row. A pointer beyond the outer edge gives a negative value, which the limits
        // turn into 1.
        const int32_t Rows =
            std::clamp(int32_t(std::lround(double(Distance - 6) / FButtonHeight)), 1, 5);
        if (Rows != FRows) {
            SetRows(Rows);
            if (OnRowsChanged) OnRowsChanged(Rows);
        }
        return;
    }
    if (FResizingWidth) {
        // The inner edge follows the pointer at the distance the press had from it: at the
        // left the right edge (X counts from the outer edge, which stays), at the right the
        // left edge (X counts from that edge itself, which moves with the width).
        const int32_t ScreenWidth = platform::Screen ? platform::Screen->Width() : 1600;
        // Continuing a press at 197 of 200 at the left, a pointer at 247 wants 247 + 3 = 250. At
        // the right, after a press at 2, a pointer at -48 wants 200 + 48 + 2 = 250.
        const int32_t Wanted = FAlign == dbaLeft ? X + FEdgeOffset : Width() - X + FEdgeOffset;
        // The upper limit is never let below the lower one, as std::clamp requires: a third of a
        // screen 150 wide would be 50, under the minimum of 60.
        const int32_t NewWidth =
            std::clamp(Wanted, DocBarMinWidth, std::max(DocBarMinWidth, ScreenWidth / 3));
        // The bar does not size itself; the owner does it on this event, and without a handler the
        // width stays.
        if (NewWidth != Width() && OnWidthChanged) OnWidthChanged(NewWidth);
        return;
    }
    if (FPressed < 0) {
        ShowEdgeCursor(X, Y);
        return;
    }
    // Moving far enough along either axis starts the drag, and smaller movements still count as a
    // click. Once started, it remains a drag even if the pointer returns to the press point.
    if (!FDragging && (std::abs(X - FPressPoint.X) >= DocBarDragDistance ||
                       std::abs(Y - FPressPoint.Y) >= DocBarDragDistance))
        FDragging = true;
    if (!FDragging) return;
    // Kept for Paint, which works out the insertion mark from it.
    FDragPoint = {X, Y};
    const TDocBarDrop Drop = DocBarDropAt(Input(), FLayout, FPressed, X, Y);
    // A drop place shows the text-dragging shape, a drop that closes the document the removing
    // one, anything else (its own place, the margin round the bar) no drop.
    if (Drop.Kind == TDocBarDrop::Move)
        SetProgramCursor(crDragText);
    else if (Drop.Kind == TDocBarDrop::Close)
        SetProgramCursor(crDragRmv);
    else
        SetCursor(platform::crNoDrop);
    Invalidate();
}

void TDocBar::MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (Button != platform::mbLeft) return;
    if (FResizingRows || FResizingWidth) {
        // The new size was already applied during the moves. The flags go first, so that a
        // CancelMode arriving through the release of the capture finds no resizing to put back.
        FResizingRows = false;
        FResizingWidth = false;
        ReleaseCapture();
        return;
    }
    // Both are copied because EndDrag resets them. It runs before the events so that a handler
    // which changes the buttons finds no press under way.
    const int32_t From = FPressed;
    const bool WasDragging = FDragging;
    EndDrag();
    if (From < 0 || From >= ButtonCount()) return;
    TDoc* Doc = FButtons[size_t(From)].Doc;
    if (!WasDragging) {
        // A click: released over the button it began on.
        if (ButtonAt(X, Y) == From && Doc && OnActivateDoc) OnActivateDoc(*Doc);
        return;
    }
    const TDocBarDrop Drop = DocBarDropAt(Input(), FLayout, From, X, Y);
    if (Drop.Kind == TDocBarDrop::Close) {
        // The button stays until the owner removes it, so a close that is refused leaves the bar
        // as it was.
        if (Doc && OnCloseDoc) OnCloseDoc(*Doc);
    } else if (Drop.Kind == TDocBarDrop::Move) {
        // Drop.To counts places after the removal, hence erase first and insert second: in A B C
        // D, moving 0 to 2 gives B C A D.
        TButton B = std::move(FButtons[size_t(From)]);
        FButtons.erase(FButtons.begin() + From);
        FButtons.insert(FButtons.begin() + Drop.To, std::move(B));
        if (FActiveIndex >= 0) {
            // The active document keeps its button down wherever it went.
            TDoc* Active = FActiveIndex == From ? Doc : nullptr;
            if (!Active) {
                int32_t Old = FActiveIndex;
                // Another button was moved past the active one, which shifts by one. With C active
                // at 2 in A B C D, moving 0 to 2 gives B C A D and C is at 1; moving 3 to 1 gives
                // A D B C and C is at 3.
                if (From < Old && Drop.To >= Old)
                    --Old;
                else if (From > Old && Drop.To <= Old)
                    ++Old;
                FActiveIndex = Old;
            } else {
                FActiveIndex = Drop.To;
            }
        }
        LayoutButtons(false);
        // The buttons are already in their new order here. A list kept by the owner has to take
        // the document out at From and then insert it at To to match.
        if (OnMoveDoc) OnMoveDoc(From, Drop.To);
    }
}

void TDocBar::DblClick() {
    TCustomControl::DblClick();
    if (FAlign == dbaLeft || FAlign == dbaRight) return;
    const TPoint P = FPressPoint;
    if (OnRowEdge(P.X, P.Y) && OnEdgeDoubleClick) OnEdgeDoubleClick();
}

void TDocBar::CancelMode() {
    TCustomControl::CancelMode();
    if (FResizingRows || FResizingWidth) CancelResizing();
    // A cancelled button drag raises no event and leaves the order alone.
    if (FPressed >= 0) EndDrag();
}

// An edge drag that did not end with a release leaves the bar as it was before the press.
void TDocBar::CancelResizing() {
    if (FResizingRows && FRows != FRowsAtPress) {
        SetRows(FRowsAtPress);
        if (OnRowsChanged) OnRowsChanged(FRowsAtPress);
    }
    // The width goes back through the owner, as it did during the drag; the rows above are set by
    // the bar and then reported.
    if (FResizingWidth && Width() != FWidthAtPress && OnWidthChanged) OnWidthChanged(FWidthAtPress);
    // Cleared before the capture is released, so a CancelMode caused by the release does not start
    // this again.
    FResizingRows = false;
    FResizingWidth = false;
    if (HasCapture()) ReleaseCapture();
    // The pointer may be far from the edge by now, so the cursor is chosen from where it really
    // is.
    const TPoint P = ScreenToClient(platform::GetCursorPos());
    ShowEdgeCursor(P.X, P.Y);
}

void TDocBar::EndDrag() {
    // Remembered because only a real drag has painted a frame and mark that must be wiped. The
    // press is cleared before the capture is released, so CancelMode finds nothing to end, and a
    // call without any press is harmless.
    const bool Was = FDragging;
    FPressed = -1;
    FDragging = false;
    if (HasCapture()) ReleaseCapture();
    SetCursor(platform::crDefault);
    if (Was) Invalidate();
}

// ---- Painting ----------------------------------------------------------------------------

void TDocBar::PaintArrow(const TRect& R, int32_t Direction, bool Enabled) {
    platform::TCanvas& C = Canvas();
    C.Brush().Color = platform::clBtnFace;
    C.FillRect(R);
    if (!FFlat) {
        C.Brush().Color = platform::clBtnShadow;
        C.FrameRect(R);
    }
    // A small triangle pointing back or forward, along the bar.
    const bool Horizontal = FAlign == dbaTop || FAlign == dbaBottom;
    const TColor Colour = Enabled ? platform::clBtnText : platform::clGrayText;
    const int32_t Cx = (R.Left + R.Right) / 2, Cy = (R.Top + R.Bottom) / 2;
    for (int32_t k = 0; k < 4; ++k) {
        // Four strips of 1, 3, 5 and 7 pixels make the triangle. Pointing back they lie at -2, -1,
        // 0 and 1 from the centre, so the tip comes first; pointing forward they lie at 1, 0, -1
        // and -2.
        const int32_t Along = Direction < 0 ? -2 + k : 1 - k;
        C.Brush().Color = Colour;
        if (Horizontal)
            C.FillRect({Cx + Along, Cy - k, Cx + Along + 1, Cy + k + 1});
        else
            C.FillRect({Cx - k, Cy + Along, Cx + k + 1, Cy + Along + 1});
    }
}

void TDocBar::PaintButton(int32_t Index) {
    platform::TCanvas& C = Canvas();
    const TRect R = FLayout.Buttons[size_t(Index)];
    const bool Down = Index == FActiveIndex;
    C.Brush().Color = Down ? platform::clBtnHighlight : platform::clBtnFace;
    C.FillRect(R);
    // On a flat bar only the active button gets an edge.
    if (Down || !FFlat) {
        // Raised buttons, or the active document's sunken one.
        C.Brush().Color = Down ? platform::clBtnShadow : platform::clBtnHighlight;
        C.FillRect({R.Left, R.Top, R.Right, R.Top + 1});
        C.FillRect({R.Left, R.Top, R.Left + 1, R.Bottom});
        C.Brush().Color = Down ? platform::clBtnHighlight : platform::clBtnShadow;
        C.FillRect({R.Left, R.Bottom - 1, R.Right, R.Bottom});
        C.FillRect({R.Right - 1, R.Top, R.Right, R.Bottom});
    }
    const TButton& B = FButtons[size_t(Index)];
    const int32_t GlyphTop = R.Top + (R.Height() - GlyphSize) / 2;
    if (B.Glyph >= 0) FGlyphs->Draw(C, R.Left + 4, GlyphTop, B.Glyph);
    const std::string Caption = ShownCaption(Index);
    // Set again here because ShownCaption sets the canvas font only when it has to fit the caption
    // anew.
    C.Font() = Font();
    // The clear brush lets the button's face show behind the text. It is put back to solid below,
    // since later fills use the same canvas.
    C.Brush().Style = platform::bsClear;
    const WideString Text = platform::Utf8ToWide(Caption);
    const int32_t TextTop = R.Top + (R.Height() - C.TextHeight(Text)) / 2;
    C.TextRect({R.Left + GlyphRoom, R.Top, R.Right - 2, R.Bottom}, R.Left + GlyphRoom, TextTop,
               Text);
    C.Brush().Style = platform::bsSolid;
}

void TDocBar::Paint() {
    platform::TCanvas& C = Canvas();
    C.Brush().Color = platform::clBtnFace;
    C.FillRect({0, 0, Width(), Height()});
    for (int32_t i = 0; i < ButtonCount(); ++i)
        if (FLayout.Shown(i)) PaintButton(i);
    if (FLayout.ScrollShown) {
        PaintArrow(FLayout.ScrollBack, -1, FLayout.ScrollBackEnabled);
        PaintArrow(FLayout.ScrollForward, 1, FLayout.ScrollForwardEnabled);
    }
    // A 2-pixel bevel along the top edge unless the bar stands at the bottom, and along the
    // left edge when the bar does not start at the window's left edge.
    if (FAlign != dbaBottom) {
        C.Brush().Color = platform::clBtnShadow;
        C.FillRect({0, 0, Width(), 1});
        C.Brush().Color = platform::clBtnHighlight;
        C.FillRect({0, 1, Width(), 2});
    }
    if (Left() > 0) {
        C.Brush().Color = platform::clBtnShadow;
        C.FillRect({0, 0, 1, Height()});
        C.Brush().Color = platform::clBtnHighlight;
        // With a bevel along the top this line starts one pixel lower, leaving the top row in the
        // shadow colour.
        C.FillRect({1, FAlign != dbaBottom ? 1 : 0, 2, Height()});
    }
    // This comes last because inverting works on the pixels already painted.
    if (FDragging && FLayout.Shown(FPressed)) {
        platform::TDeviceContext* DC = C.Handle();
        if (!DC) return;
        // The dragged button framed, and the insertion mark where it would drop.
        const TRect R = FLayout.Buttons[size_t(FPressed)];
        // The sides stop one pixel short at both ends; a corner inverted twice would return to its
        // old colour and leave a gap in the frame.
        DC->InvertRect({R.Left, R.Top, R.Right, R.Top + 1});
        DC->InvertRect({R.Left, R.Bottom - 1, R.Right, R.Bottom});
        DC->InvertRect({R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1});
        DC->InvertRect({R.Right - 1, R.Top + 1, R.Right, R.Bottom - 1});
        const TDocBarDrop Drop =
            DocBarDropAt(Input(), FLayout, FPressed, FDragPoint.X, FDragPoint.Y);
        TPoint M;
        // The mark appears only where a release would move the button, and only if the layout has
        // an insertion point there.
        if (Drop.Kind == TDocBarDrop::Move &&
            DocBarInsertionPointAt(Input(), FLayout, FDragPoint.X, FDragPoint.Y, M) >= 0) {
            const int32_t H = FButtonHeight;
            if (FAlign == dbaTop || FAlign == dbaBottom) {
                DC->InvertRect({M.X - 1, M.Y, M.X + 1, M.Y + H});
                DC->InvertRect({M.X - 3, M.Y, M.X + 3, M.Y + 2});
                DC->InvertRect({M.X - 3, M.Y + H - 2, M.X + 3, M.Y + H});
            } else {
                const int32_t W = Width() - 6;
                DC->InvertRect({M.X, M.Y - 1, M.X + W, M.Y + 1});
                DC->InvertRect({M.X, M.Y - 3, M.X + 2, M.Y + 3});
                DC->InvertRect({M.X + W - 2, M.Y - 3, M.X + W, M.Y + 3});
            }
        }
    }
}

} // namespace mv
