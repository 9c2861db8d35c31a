/*
 * Paints a grid of characters and turns mouse, wheel, key and scroll bar input into a selected
 * cell and a top row. Mouse, auto-scroll and key input become a cell index for SelectIndex, which
 * passes the character and face to SelectChar; there the selection, view, scroll bar and magnifier
 * are brought in step and the owner is told. Wheel and scroll bar input go through ScrollChanged
 * and move only the view. The cell arithmetic is left to the CharMap functions, which work on a
 * snapshot from Grid(). FTopRow is the scroll state the bar mirrors, and FUpdatingBar marks bar
 * changes made by this class, so they are not taken for the user's scrolling.
 */
#include "panels/CharMap.h"

#include <algorithm>

#include "foundation/SystemRoutines.h"
#include "platform/base/Clock.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Keys.h"
#include "platform/ui/SystemMetrics.h"

namespace mv {

using platform::bsSolid;
using platform::clBtnFace;
using platform::clGray;
using platform::clHighlight;
using platform::clHighlightText;
using platform::ClipCursor;
using platform::clWindow;
using platform::clWindowText;
using platform::crDefault;
using platform::crNone;
using platform::GetCursorPos;
using platform::GetTickCount;
using platform::mbLeft;
using platform::sbVertical;
using platform::ScrollBarWidth;
using platform::SysColor;
using platform::TCanvas;
using platform::TComponent;
using platform::TCustomControl;
using platform::TMouseButton;
using platform::TObject;
using platform::TShiftState;
using platform::VK_DOWN;
using platform::VK_LEFT;
using platform::VK_RIGHT;
using platform::VK_UP;

namespace {

constexpr uint32_t AutoScrollTimer = 1;
// Each tick moves the selection by at most one row, so a held drag scrolls fewer than seven rows a
// second.
constexpr uint32_t AutoScrollMs = 150;
// The cell font: 16 points on the screen.
constexpr int CellPoints = 16;

} // namespace

// The cell sizes and the scroll bar must exist before UpdateSize and UpdateRows run, because both
// use them. The bar takes no tab stop, so the keyboard focus stays with the map.
TCharMap::TCharMap(TComponent* AOwner, TCharMapOwner* Owner)
    : TCustomControl(AOwner), FOwner(Owner) {
    FCellWidth = ScaleByScreenDPI(30);
    FCellHeight = ScaleByScreenDPI(32);
    SetTabStop(true);
    SetOpaque(true);
    SetColor(clWindow);
    FScrollBar = new TScrollBar95(this);
    FScrollBar->SetParent(this);
    FScrollBar->SetKind(sbVertical);
    FScrollBar->SetTabStop(false);
    FScrollBar->OnChange = [this](TObject*) { ScrollChanged(); };
    UpdateSize();
    UpdateRows();
}

// A copy of the current state: after FTopRow, FChars or the sizes change, take a new one instead
// of keeping the old.
TCharMapGrid TCharMap::Grid() const {
    TCharMapGrid G;
    G.Count = int32_t(FChars.size());
    G.VisibleRows = FVisibleRows;
    G.TopRow = FTopRow;
    G.CellWidth = FCellWidth;
    G.CellHeight = FCellHeight;
    G.Width = Width();
    G.Height = Height();
    return G;
}

// Without faces per cell SelectChar keeps FSelFont empty, so the face has to come from FontName.
std::string TCharMap::SelectedFace() const {
    return CellFonts.empty() ? FontName : FSelFont;
}

void TCharMap::SetVisibleRows(int32_t Rows) {
    FVisibleRows = std::max(1, Rows);
    UpdateSize();
    UpdateRows();
}

// Neighbouring cells share a border line, so the grid needs one pixel more than its cells. With
// cells of 30 by 32 and 5 rows the height is 161; the grid ends at 481 and the bar starts at 483.
void TCharMap::UpdateSize() {
    const int W = CharMapColumns * FCellWidth + ScrollBarWidth() + 3;
    const int H = FVisibleRows * FCellHeight + 1;
    SetBounds(Left(), Top(), W, H);
    FScrollBar->SetBounds(W - ScrollBarWidth(), 0, ScrollBarWidth(), H);
}

// TotalRows is never below the visible rows, so the else branch means that the whole list shows
// and the bar has nothing to do.
void TCharMap::UpdateRows() {
    const int32_t Total = TotalRows();
    FUpdatingBar = true;
    if (Total > FVisibleRows) {
        FScrollBar->SetEnabled(true);
        // The page size is zero while the range changes, so an old page never stands against a
        // new, shorter range. The range runs to the last row, not to the last possible top row: 20
        // rows with 5 visible give 0 to 19, while the top row ends at 15.
        FScrollBar->SetPageSize(0);
        FScrollBar->SetParams(std::min(FTopRow, Total - 1), 0, Total - 1, false);
        FScrollBar->SetPageSize(FVisibleRows);
        FScrollBar->SetLargeChange(std::max(1, FVisibleRows - 1));
    } else {
        FScrollBar->SetParams(0, 0, 0, false);
        FScrollBar->SetEnabled(false);
    }
    FUpdatingBar = false;
}

// The faces are resized to the characters because the two lists are read with the same index; a
// missing face becomes an empty string. The selection is not settled here, so select a cell after
// the list has changed.
void TCharMap::SetCells(const std::vector<char16_t>& Chars, const std::vector<std::string>& Fonts) {
    FChars = Chars;
    CellFonts = Fonts;
    CellFonts.resize(FChars.size());
    // A shorter list may end above the old top row, so the view is pulled back before the bar is
    // set from it.
    FTopRow = std::min(FTopRow, std::max(0, TotalRows() - FVisibleRows));
    UpdateRows();
    Invalidate();
}

void TCharMap::UpdateFont() {
    const char16_t Previous = FSelChar;
    if (FixedChars) {
        FChars = *FixedChars;
        FHasMap = true;
    } else {
        GetFaceCharacters(FontName, FChars, FHasMap);
    }
    FTopRow = std::min(FTopRow, std::max(0, TotalRows() - FVisibleRows));
    UpdateRows();
    // The owner hears of the new subsets before SelectChar reports the selection, so its list
    // already fits the character that follows.
    if (FOwner && CellFonts.empty()) FOwner->CharMapSubsetsChanged(*this);
    // The previous character when the new list holds it, else the first (forced through).
    FSelChar = 0;
    FSelFont.clear();
    SelectChar(Previous, {}, -1, false);
    Invalidate();
}

uint32_t TCharMap::CellAt(TPoint P, bool Nearest) const {
    return CharMapCellAt(Grid(), P, Nearest);
}

// Clamps the index, so callers may aim past either end: with 50 characters, 53 selects cell 49. An
// empty map keeps its state.
void TCharMap::SelectIndex(int32_t Index, int32_t ScrollHint, bool Magnify) {
    if (FChars.empty()) return;
    Index = std::clamp(Index, 0, int32_t(FChars.size()) - 1);
    SelectChar(FChars[size_t(Index)], CellFonts.empty() ? std::string() : CellFonts[size_t(Index)],
               ScrollHint, Magnify);
}

// First settles which character and face can be selected, then finds the cell, scrolls it into
// view and tells the owner. The selection fields and the top row are set before the owner is
// called, so it can read them from the map.
void TCharMap::SelectChar(char16_t Ch, const std::string& Font, int32_t ScrollHint, bool Magnify) {
    std::string Face = CellFonts.empty() ? std::string() : Font;
    if (!FChars.empty()) {
        bool Held = false;
        for (size_t I = 0; I < FChars.size() && !Held; ++I)
            Held = FChars[I] == Ch && (CellFonts.empty() || CellFonts[I] == Face);
        if (!Held) {
            Ch = FChars.front();
            Face = CellFonts.empty() ? std::string() : CellFonts.front();
        }
    }
    // Nothing to do when selection and magnifier stay as they are. A scroll hint still goes
    // through, since it can move the view under an unchanged selection.
    if (Ch == FSelChar && Face == FSelFont && Magnify == FMagnify && ScrollHint < 0) return;
    const bool Changed = Ch != FSelChar || Face != FSelFont;
    int32_t Index = 0;
    // With faces per cell both character and face must match, and the last match counts; otherwise
    // the first cell with the character does.
    if (!CellFonts.empty()) {
        for (size_t I = 0; I < FChars.size(); ++I)
            if (FChars[I] == Ch && CellFonts[I] == Face) Index = int32_t(I);
    } else {
        const auto It = std::find(FChars.begin(), FChars.end(), Ch);
        Index = It == FChars.end() ? 0 : int32_t(It - FChars.begin());
    }
    FSelChar = Ch;
    FSelFont = Face;
    FSelIndex = Index;
    const int32_t Top = CharMapTopRow(Grid(), Index, ScrollHint);
    if (Top != FTopRow) {
        FTopRow = Top;
        FUpdatingBar = true;
        // A disabled bar means that all rows fit, and its range of 0 to 0 must stay.
        if (FScrollBar->Enabled()) FScrollBar->SetParams(FTopRow, 0, FScrollBar->Max(), false);
        FUpdatingBar = false;
    }
    FMagnify = Magnify;
    if (Changed && FOwner) FOwner->CharMapSelected(*this);
    Invalidate();
    // Comes last because the magnifier's place depends on the new top row, index and flag.
    PlaceMagnifier();
}

// Each cell reaches one pixel into the next, so two neighbours draw one common border. With 30 by
// 32 cells, column 0 covers pixels 0 to 30 and column 1 starts at 30.
TRect CharMapCell(int32_t Column, int32_t Row, int32_t W, int32_t H) {
    return TRect{Column * W, Row * H, Column * W + W + 1, Row * H + H + 1};
}

// The row counts from the top of the view: with top row 1, index 37 is column 5, row 1. A cell
// scrolled out above gets a negative row.
TRect TCharMap::CellRect(int32_t Index) const {
    return CharMapCell(Index % CharMapColumns, Index / CharMapColumns - FTopRow, FCellWidth,
                       FCellHeight);
}

void TCharMap::Paint() {
    TCanvas& C = Canvas();
    C.Brush().Style = bsSolid;
    // The background shows only where no cell is painted, as in the narrow strip between grid and
    // bar.
    C.Brush().Color = clBtnFace;
    C.FillRect(ClientRect());
    const bool Current = FOwner && FOwner->CharMapHoldsCurrent(*this);
    for (int32_t Row = 0; Row < FVisibleRows; ++Row)
        for (int32_t Col = 0; Col < CharMapColumns; ++Col) {
            const int32_t Index = (FTopRow + Row) * CharMapColumns + Col;
            const bool InList = Index < int32_t(FChars.size());
            const bool Selected = InList && Index == FSelIndex;
            TColor Back = clWindow, Fore = clWindowText;
            if (Selected) {
                // The inactive caption colours mark a selection that is not the window's current
                // symbol, so two maps can each show one without confusion.
                Back = Current ? clHighlight : SysColor(COLOR_INACTIVECAPTION);
                Fore = Current ? clHighlightText : SysColor(COLOR_INACTIVECAPTIONTEXT);
            }
            const TRect R = CharMapCell(Col, Row, FCellWidth, FCellHeight);
            C.Brush().Color = clBlack;
            C.FrameRect(R);
            const TRect Inner{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
            C.Brush().Color = Back;
            C.FillRect(Inner);
            // Places past the end of the list keep their frame and background but get no text.
            if (!InList) continue;
            C.Font().SetName(CellFonts.empty() ? FontName : CellFonts[size_t(Index)]);
            C.Font().SetSize(CellPoints);
            C.Font().SetColor(Fore);
            const WideString Text(1, FChars[size_t(Index)]);
            const TSize Ext = C.TextExtent(Text);
            C.TextRect(Inner, Inner.Left + (Inner.Right - Inner.Left - Ext.cx) / 2,
                       Inner.Top + (Inner.Bottom - Inner.Top - Ext.cy) / 2, Text);
            // The inner focus frame is left out while the magnifier shows or the mouse is
            // captured.
            if (Selected && Focused() && !FMagnify && !HasCapture()) {
                C.Brush().Color = clGray;
                C.FrameRect(
                    TRect{Inner.Left + 1, Inner.Top + 1, Inner.Right - 1, Inner.Bottom - 1});
            }
        }
}

// Puts the magnifier a third of a cell left of and above the selected cell, 10 pixels each way for
// cells of 30 by 32. Without magnification or characters it tells the owner to hide it.
void TCharMap::PlaceMagnifier() {
    if (!FOwner) return;
    if (!FMagnify || FChars.empty()) {
        FOwner->CharMapMagnify(*this, false, {});
        return;
    }
    const TRect R = CellRect(FSelIndex);
    const TPoint P = ClientToScreen(TPoint{R.Left - FCellWidth / 3, R.Top - FCellHeight / 3});
    FOwner->CharMapMagnify(*this, true, P);
}

void TCharMap::StopMagnify() {
    if (!FMagnify) return;
    // The flag goes first: PlaceMagnifier reads it and then takes its hiding branch.
    FMagnify = false;
    PlaceMagnifier();
    Invalidate();
}

// Scrolling leaves the selection where it is, even out of view, and hides the magnifier because
// its cell has moved away.
void TCharMap::ScrollChanged() {
    if (FUpdatingBar) return;
    const int32_t Limit = std::max(0, TotalRows() - FVisibleRows);
    if (FScrollBar->Position() > Limit) {
        FUpdatingBar = true;
        FScrollBar->SetParams(Limit, 0, FScrollBar->Max(), false);
        FUpdatingBar = false;
        return;
    }
    FTopRow = FScrollBar->Position();
    StopMagnify();
    Invalidate();
}

void TCharMap::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || FChars.empty()) return;
    if (CanFocus()) SetFocus();
    const uint32_t Cell = CellAt(TPoint{X, Y}, true);
    // With Nearest set, a press on an empty place picks the closest visible character.
    if (Cell != NoCharMapCell) SelectIndex(int32_t(Cell), -1, true);
    SetCapture();
    // The pointer hides and stays over the map while the magnifier follows it (where the
    // platform can hold the pointer; elsewhere the reported positions are held inside).
    SetCursor(crNone);
    // The pointer is kept off the scroll bar and inside the edges that AutoScroll tests. For a
    // height of 161 it can reach 2 to 158, and AutoScroll reacts at 2 and at 161 - 3 = 158.
    const TPoint TopLeft = ClientToScreen(TPoint{0, 2});
    const TRect Clip{TopLeft.X, TopLeft.Y, TopLeft.X + ClientWidth() - ScrollBarWidth(),
                     TopLeft.Y + ClientHeight() - 4};
    ClipCursor(&Clip);
    FDragging = true;
    FLastPress = GetTickCount();
    SetTimer(AutoScrollTimer, AutoScrollMs);
}

void TCharMap::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    if (!FDragging) return;
    const uint32_t Cell = CellAt(TPoint{X, Y}, true);
    if (Cell != NoCharMapCell) SelectIndex(int32_t(Cell), -1, true);
}

void TCharMap::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The release of the button and a cancelled drag share one clean-up.
    if (Button == mbLeft) CancelMode();
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCharMap::CancelMode() {
    if (FDragging) {
        // Cleared before the capture is released, so a call that comes back here meanwhile finds
        // the drag already over. The timer, the capture, the pointer's limits and its shape are
        // all undone together.
        FDragging = false;
        KillTimer(AutoScrollTimer);
        if (HasCapture()) ReleaseCapture();
        ClipCursor(nullptr);
        SetCursor(crDefault);
        Invalidate();
    }
    TCustomControl::CancelMode();
}

// Asks for the same selection without magnification; only the changed flag gets it past the early
// return in SelectChar, and the magnifier hides.
void TCharMap::DblClick() {
    if (!FChars.empty()) SelectChar(FSelChar, FSelFont, -1, false);
    TCustomControl::DblClick();
}

// Moves the selection by one row in the same column; the view follows once the selected row would
// leave it.
void TCharMap::AutoScroll(TPoint Pointer) {
    // The pointer is held inside the map two pixels short of its top and bottom: those edges
    // (or beyond, where the platform cannot hold the pointer) scroll.
    if (Pointer.Y <= 2 && FTopRow > 0)
        SelectIndex(std::max(0, FSelIndex - CharMapColumns), -1, true);
    else if (Pointer.Y >= Height() - 3 && FTopRow + FVisibleRows < TotalRows())
        SelectIndex(std::min(int32_t(FChars.size()) - 1, FSelIndex + CharMapColumns), -1, true);
}

void TCharMap::WindowTimer(uint32_t TimerId) {
    TCustomControl::WindowTimer(TimerId);
    if (TimerId != AutoScrollTimer || !FDragging) return;
    // A pointer resting at the edge sends no moves, so the timer asks for its position.
    AutoScroll(ScreenToClient(GetCursorPos()));
}

bool TCharMap::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    // Less than a full notch of 120 counts as none, yet the message is still reported as handled.
    const int32_t Notches = std::abs(WheelDelta) / 120;
    // A page per notch with Shift alone, when the system scrolls a screen per notch, or when
    // its lines per notch make a page; else that many lines.
    const int32_t Large = std::max(1, FVisibleRows - 1);
    const int32_t System = platform::WheelScrollLines();
    const bool ShiftAlone = Shift.Contains(platform::ssShift) &&
                            !Shift.Contains(platform::ssCtrl) && !Shift.Contains(platform::ssAlt);
    const int32_t Lines = ShiftAlone || System < 0 || System >= FVisibleRows ? Large : System;
    const int32_t Dir = WheelDelta < 0 ? 1 : -1;
    if (!FScrollBar->Enabled() || Notches == 0) return true;
    const int32_t Limit = std::max(0, TotalRows() - FVisibleRows);
    // The bar's change handler sets the top row. With 3 lines per notch and 5 visible rows, two
    // notches up from row 10 go to row 4.
    FScrollBar->SetPosition(std::clamp(FTopRow + Dir * Notches * Lines, 0, Limit));
    return true;
}

// Claims the arrow keys for moving the selection. Escape is claimed during a drag only; otherwise
// the base class decides.
bool TCharMap::WantsKey(uint16_t Key) const {
    return Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN ||
           (Key == VK_ESCAPE && FDragging) || TCustomControl::WantsKey(Key);
}

void TCharMap::KeyDown(uint16_t& Key, TShiftState Shift) {
    // Escape ends a drag as a lost capture does: the pointer is free again where it is.
    if (Key == VK_ESCAPE && FDragging) {
        CancelMode();
        Key = 0;
        return;
    }
    TCustomControl::KeyDown(Key, Shift);
    int32_t Target = 0, Hint = -1;
    // A key the base class has set to zero is used up. When there is no target, as for Up in the
    // first row, the key stays unhandled.
    if (Key == 0 || !CharMapKeyTarget(Grid(), FSelIndex, Key, Target, Hint)) return;
    SelectIndex(Target, Hint, true);
    Key = 0;
}

void TCharMap::DoEnter() {
    TCustomControl::DoEnter();
    if (FOwner) FOwner->CharMapUsed(*this);
    Invalidate();
}

void TCharMap::DoExit() {
    TCustomControl::DoExit();
    // The magnifier must not outlast the focus.
    StopMagnify();
}

} // namespace mv
