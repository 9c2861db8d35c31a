/*
 * Lists a document's headings as rows of an owner-drawn list and turns mouse input into folding,
 * marking, moving and level changes. Refresh brings the items up to date and calls UpdateLayout
 * when something changed, which rebuilds FRows, the table from row number to item index that
 * drawing, hit tests and drags go through. MouseDown notes the press, MouseMove turns it into a
 * move drag or a level drag, and MouseUp either drops or hands a plain click to ClickRow. A drop
 * has to run before EndDrag, which puts the trial levels back. The items are borrowed from the
 * document, so ForgetItems clears the pointers and the rows together.
 */
#include "panels/DocMapView.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Options.h"
#include "foundation/ui/MenuRes.h"
#include "panels/DocMapItems.h"
#include "panels/UiNames.h"
#include "shell/MainForm.h"
#include "shell/MainMenu.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

// Indent per level and the text's left of a level-0 row, in pixels.
constexpr int32_t MapLevelIndent = 22;
constexpr int32_t MapTextLeft = 18;
// The font sizes of the option DocMap_FntSize, largest first.
constexpr int32_t MapFontSizes[] = {16, 14, 11, 9, 8};

// A dotted one-pixel frame (every other pixel) in Color: the focus mark of the current
// heading's text.
void DrawFocusFrame(TCanvas& C, const TRect& R, TColor Color) {
    // The rectangle's right and bottom are exclusive, so the far edges lie at Bottom - 1 and Right
    // - 1.
    for (int x = R.Left; x < R.Right; x += 2) {
        C.SetPixel(x, R.Top, Color);
        C.SetPixel(x, R.Bottom - 1, Color);
    }
    for (int y = R.Top; y < R.Bottom; y += 2) {
        C.SetPixel(R.Left, y, Color);
        C.SetPixel(R.Right - 1, y, Color);
    }
}

// The option is limited to 0 .. 8 before it reaches the row, box and level-range calculations. At
// 0 no level drag can start.
int32_t MapLevels() {
    return std::clamp(Options.View.DocMap_Lvls, 0, 8);
}

} // namespace

TDocMapView::TDocMapView(platform::TComponent* Owner) : platform::TListBox(Owner) {
    // All rows share the one height UpdateLayout sets; the divisions by ItemHeight rely on that.
    SetStyle(lbOwnerDrawFixed);
    SetColor(clWindow);
    FScrollTimer = new platform::TTimer(this);
    // The timer rests until a move drag leaves the map at its top or bottom; MouseMove starts it.
    FScrollTimer->SetEnabled(false);
    FScrollTimer->SetInterval(200);
    FScrollTimer->OnTimer = [this](TObject*) { AutoScrollTick(); };
    BuildContextMenu();
    SetShowHint(true);
    OnHintShow = [this](TObject*, platform::THintInfo& Info) {
        Info.Hint = HintAt(Info.CursorPos);
        // The hint follows the row under a pointer that rests on the map.
        Info.ReshowTimeout = Info.Hint.empty() ? 0 : 100;
    };
}

// Measures the row's text and compares it with the map's edges. With a client width of 200, text
// starting at 40 and 170 wide ends at 212 with its margin, past 198, so it counts as cut and the
// full text is returned.
WideString TDocMapView::HintAt(TPoint P) {
    const int W = ClientWidth(), H = ClientHeight();
    if (P.X < 2 || P.X >= W - 2 || P.Y < 5 || P.Y >= H - 2 || FDragging) return {};
    // Without headings the placeholder line is treated as row 0.
    const int Row = FRows.empty() ? 0 : ItemAtPos(P, true);
    if (Row < 0) return {};
    const WideString Text = FRows.empty() || !FItems
                                ? WideString(NoHeadingText)
                                : FItems->Items[size_t(FRows[size_t(Row)])].Text;
    const int x = FRows.empty() ? 2 - ScrollLeft() : RowTextLeft(Row);
    const int TextW = Canvas().TextWidth(Text);
    const TRect R = ItemRect(Row);
    // Cut at the right edge, scrolled off at the left, or below the rows shown.
    const bool Cut = x + TextW + 2 > W - 2 || x < 2 || R.Bottom > H;
    if (!Cut || P.X < x + 2 || P.X >= x + TextW + 2) return {};
    return Text;
}

void TDocMapView::BuildContextMenu() {
    // The map's menu is the main window's popup of the built-in "DOCMAP" menu: command images,
    // key texts and item states come from the command manager as in every program menu.
    if (TMainForm* Main = GetMainForm()) {
        FMenu = GetResourcePopupMenu(*Main, "DOCMAP", true);
    } else {
        // A map without the main window (a board shown on its own) keeps a menu of its own.
        FMenu = new TPopupMenu(this);
        LoadMenuResource(FMenu, "DOCMAP", true);
        GetCommandManager().BindMenu(FMenu);
        FMenu->OnPopup = [this](TObject*) { GetCommandManager().UpdateMenu(FMenu); };
    }
    SetPopupMenu(FMenu);
}

// An index into the items, not a row number: the two differ as soon as a branch is folded.
int32_t TDocMapView::CurrentItem() const {
    return FItems ? FItems->Current : -1;
}

// The rows index into the items, so they must not outlive the pointer. With FItems null, the next
// Refresh sees a different list and lays everything out.
void TDocMapView::ForgetItems() {
    FItems = nullptr;
    FDoc = nullptr;
    FRows.clear();
    Items().Clear();
}

void TDocMapView::Refresh(TDoc& Doc) {
    // UpdateLayout passes this on to SetCurrentHeading. It is true only while Refresh runs, so a
    // layout caused by a click or a fold is told apart from one that follows the caret.
    FFollowsCaret = true;
    // The rebuild comes first because the heading index looked up below must refer to the new
    // items.
    const bool Changed = RebuildDocMapItems(Doc);
    TDocMapItems* Now = DocPanels(Doc).MapItems.get();
    const int32_t Heading = IndexOfHeadingFor(*Now, MapReferencePar(Doc), MapLevels());
    // The sideways position belongs to the document's headings (it comes back with them).
    if (Now == FItems && &Doc == FDoc) Now->HScroll = ScrollLeft();
    // When nothing changed and the heading is the same, neither branch runs and the list keeps its
    // scroll position.
    if (Changed || Now != FItems || &Doc != FDoc) {
        // Worked out before FDoc and FItems are replaced; afterwards the comparison could no
        // longer tell.
        const bool Other = Now != FItems || &Doc != FDoc;
        FDoc = &Doc;
        FItems = Now;
        UpdateLayout(Heading);
        // Set after the layout, because UpdateLayout first gives the list the scroll width of the
        // new content.
        if (Other) SetScrollLeft(Now->HScroll);
    } else if (Heading != FItems->Current) {
        UpdateLayout(Heading);
    }
    FFollowsCaret = false;
}

void TDocMapView::UpdateLayout(int32_t Keep) {
    // The option is an index into the sizes: 2 gives 11, and a value above 4 is taken as 4 and
    // gives 8.
    const int32_t Size = MapFontSizes[std::clamp(Options.View.DocMap_FntSize, 0, 4)];
    Canvas().Font().SetSize(Size);
    // The font has to be set before its height is measured. At the least height of 11 the 9-pixel
    // expand box still fits with a pixel above and below.
    SetItemHeight(std::max(11, Canvas().TextHeight(u"A")));
    if (!FItems) {
        FRows.clear();
        Items().Clear();
        Items().AddW(NoHeadingText);
        SetScrollWidth(ContentWidth());
        return;
    }
    SetCurrentHeading(*FItems, Keep, FFollowsCaret);
    // If item 1 is folded over item 2, items 0 to 3 give the rows {0, 1, 3}, and row 2 then means
    // item 3.
    FRows = DocMapRows(*FItems, MapLevels());
    TStrings& Lines = Items();
    Lines.BeginUpdate();
    Lines.Clear();
    for (int32_t i : FRows)
        Lines.AddW(FItems->Items[size_t(i)].Text);
    // The list now has one line while FRows stays empty, so a row from the list must be checked
    // against FRows.size() before it is used as an index.
    if (FRows.empty()) Lines.AddW(NoHeadingText);
    Lines.EndUpdate();
    // Headings deeper or longer than the map is wide scroll it sideways.
    SetScrollWidth(ContentWidth());
    // Counts whole rows only: 205 pixels at a height of 20 give 10. Both limits of 1 keep the
    // division and the row count valid in a map with no height yet.
    const int32_t Visible = std::max(1, ClientHeight() / std::max(1, ItemHeight()));
    KeepCurrentInView(*FItems, FRows, Visible);
    SetTopRow(FItems->TopRow);
    Invalidate();
}

void TDocMapView::SetTopRow(int32_t N) {
    if (!FItems || FRows.empty()) return;
    const int32_t Visible = std::max(1, ClientHeight() / std::max(1, ItemHeight()));
    // The last page stays full: with 30 rows and 10 visible, N = 25 becomes 20. When all rows fit,
    // the result is 0.
    FItems->TopRow = std::clamp(N, 0, std::max(0, int32_t(FRows.size()) - Visible));
    SetTopIndex(FItems->TopRow);
}

// A heading at level 2 starts at 2 * 22 + 18 = 62. A row outside FRows gets the level-0 position.
int32_t TDocMapView::RowLevelLeft(int32_t Row) const {
    if (!FItems || Row < 0 || Row >= int32_t(FRows.size())) return MapTextLeft;
    const TDocMapItem& I = FItems->Items[size_t(FRows[size_t(Row)])];
    // During a sideways drag the rows show the levels they would get.
    return MapLevelIndent * (LevelDrag() ? I.NewLevel : I.Level) + MapTextLeft;
}

int32_t TDocMapView::RowTextLeft(int32_t Row) const {
    return RowLevelLeft(Row) - ScrollLeft();
}

// A text 100 pixels wide at level 2 needs 100 + 44 + 15 + 9 = 168. The stored Level is used, not
// NewLevel, so the width does not change during a level drag.
int32_t TDocMapView::ContentWidth() {
    if (!FItems || FRows.empty()) return Canvas().TextWidth(NoHeadingText) + 4 + 9;
    int32_t Widest = 0;
    for (int32_t i : FRows) {
        const TDocMapItem& I = FItems->Items[size_t(i)];
        Widest = std::max(Widest, Canvas().TextWidth(I.Text) + MapLevelIndent * I.Level + 15);
    }
    return Widest + 9;
}

void TDocMapView::DrawItem(int Index, const TRect& Rect, TOwnerDrawState) {
    TCanvas& C = Canvas();
    C.Brush().Color = clWindow;
    C.FillRect(Rect);
    if (!FItems || FRows.empty()) {
        C.Font().SetColor(clGrayText);
        C.TextOut(Rect.Left + 7, Rect.Top, NoHeadingText);
        return;
    }
    // An index without a heading leaves just the cleared background.
    if (Index < 0 || Index >= int32_t(FRows.size())) return;
    const int32_t i = FRows[size_t(Index)];
    const TDocMapItem& I = FItems->Items[size_t(i)];
    // The row's rectangle starts left of the client area by the sideways scroll.
    const int32_t x = Rect.Left + RowLevelLeft(Index);
    const int32_t h = Rect.Bottom - Rect.Top;
    if (HasExpandBox(*FItems, i, MapLevels())) {
        // A 9 x 9 box with a minus, or a plus while the branch is folded.
        const TRect Box{x - 11, Rect.Top + (h - 9) / 2, x - 2, Rect.Top + (h - 9) / 2 + 9};
        // The outline comes from two fills: the whole box in the text colour, then its inside, a
        // pixel smaller on each side, in the window colour.
        C.Brush().Color = clWindowText;
        C.FillRect(Box);
        C.Brush().Color = clWindow;
        C.FillRect(TRect{Box.Left + 1, Box.Top + 1, Box.Right - 1, Box.Bottom - 1});
        C.Brush().Color = clWindowText;
        // The minus is a 5-pixel stroke through the box's middle line; the upright stroke below it
        // makes the plus of a folded branch.
        C.FillRect(TRect{Box.Left + 2, Box.Top + 4, Box.Left + 7, Box.Top + 5});
        if (I.Collapsed) C.FillRect(TRect{Box.Left + 4, Box.Top + 2, Box.Left + 5, Box.Top + 7});
    }
    // The current heading is highlighted only while nothing is selected. Once there is a
    // selection, a current heading outside it shows the focus frame alone.
    const bool Marked = I.Selected || (CountSelected(*FItems) == 0 && i == FItems->Current);
    C.Brush().Color = Marked ? clHighlight : clWindow;
    C.Font().SetColor(Marked ? clHighlightText : clBtnText);
    const int32_t w = C.TextWidth(I.Text) + 4;
    C.FillRect(TRect{x, Rect.Top, x + w, Rect.Bottom});
    C.TextOut(x + 2, Rect.Top, I.Text);
    if (i == FItems->Current)
        DrawFocusFrame(C, TRect{x, Rect.Top, x + w, Rect.Bottom},
                       Marked ? clHighlightText : clWindowText);
    // The insertion band of a move drag, above the row the headings would go before.
    const bool BandAbove = FDragging && FInsertRow == Index;
    // An insert row equal to the row count means "after the last heading". No row has that index,
    // so the last one draws the band along its bottom edge.
    const bool BandBelow =
        FDragging && FInsertRow == int32_t(FRows.size()) && Index == int32_t(FRows.size()) - 1;
    if (BandAbove || BandBelow) {
        const int32_t y = BandAbove ? Rect.Top : Rect.Bottom - 2;
        C.Brush().Color = clWindowText;
        C.FillRect(TRect{Rect.Left, y, Rect.Right, y + 2});
    }
}

// The zones tested match what DrawItem paints: the text with 4 extra pixels, and the 9-pixel box
// left of it. For an unscrolled level-1 heading x0 is 40 and the box answers from 29 to 37. Rows
// out of range, such as -1 for a click beside the rows, are ignored here, so callers need not
// check.
void TDocMapView::ClickRow(int32_t Row, int32_t X, platform::TShiftState Shift, bool Double) {
    if (!FItems || !FDoc || Row < 0 || Row >= int32_t(FRows.size())) return;
    const int32_t i = FRows[size_t(Row)];
    TDocMapItem& I = FItems->Items[size_t(i)];
    const int32_t x0 = RowTextLeft(Row);
    const int32_t Width = Canvas().TextWidth(I.Text) + 4;
    if (X >= x0 && X < x0 + Width) {
        if (Double) {
            I.Collapsed = !I.Collapsed;
            UpdateLayout(i);
            return;
        }
        if (Shift.Contains(platform::ssCtrl)) {
            I.Selected = !I.Selected;
        } else if (Shift.Contains(platform::ssShift)) {
            // With the current heading in row 2, a Shift click on row 5 marks rows 2 to 5; marks
            // set earlier stay. If the current heading has no row, only the clicked one is marked.
            const auto Cur = std::find(FRows.begin(), FRows.end(), FItems->Current);
            const int32_t From = Cur == FRows.end() ? Row : int32_t(Cur - FRows.begin());
            for (int32_t r = std::min(From, Row); r <= std::max(From, Row); ++r)
                FItems->Items[size_t(FRows[size_t(r)])].Selected = true;
        } else {
            ClearDocMapMarks(*FItems);
        }
        UpdateLayout(i);
        GoToHeading(*FDoc, FItems->Items[size_t(i)]);
        MainServices().Refresh->RequestUpdateUI();
        return;
    }
    // A branch's headings follow its parent directly in the item list, so one look at the next
    // item tells whether there is something to fold. With levels 1, 2, 2, 1 only the first item
    // qualifies.
    if (!Double && X >= x0 - 11 && X < x0 - 2 && i + 1 < FItems->Count() &&
        FItems->Items[size_t(i) + 1].Level > I.Level) {
        I.Collapsed = !I.Collapsed;
        UpdateLayout(i);
        // A single marked heading folded out of sight gives the mark to the current one.
        if (I.Collapsed && CountSelected(*FItems) == 1) {
            const auto Marked = std::find_if(FItems->Items.begin(), FItems->Items.end(),
                                             [](const TDocMapItem& M) { return M.Selected; });
            const int32_t m = int32_t(Marked - FItems->Items.begin());
            // UpdateLayout has just rebuilt FRows, so a heading missing from it is no longer
            // shown. Two or more marks are left alone, even hidden ones.
            if (std::find(FRows.begin(), FRows.end(), m) == FRows.end()) {
                ClearDocMapMarks(*FItems);
                UpdateLayout(i);
            }
        }
        MainServices().Refresh->RequestUpdateUI();
    }
}

void TDocMapView::MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X,
                            int Y) {
    platform::TListBox::MouseDown(Button, Shift, X, Y);
    FLastPress = TPoint{X, Y};
    FIgnoreUp = false;
    // Only a press on a heading's text rectangle can start a drag (a press on the box or
    // beside the text acts on release alone).
    FPressed = false;
    if (const int Row = ItemAtPos(FLastPress, true);
        Button == platform::mbLeft && FItems && Row >= 0 && Row < int32_t(FRows.size())) {
        const int32_t x0 = RowTextLeft(Row);
        const int32_t Width =
            Canvas().TextWidth(FItems->Items[size_t(FRows[size_t(Row)])].Text) + 4;
        FPressed = X >= x0 && X < x0 + Width;
    }
    EndDrag();
    // EndDrag leaves FInsertRow untouched, so it is reset separately.
    FInsertRow = -1;
}

void TDocMapView::MouseMove(platform::TShiftState Shift, int X, int Y) {
    platform::TListBox::MouseMove(Shift, X, Y);
    if (!FDragging) SetControlCursor(*this, OverRowText(TPoint{X, Y}) ? crFinger : platform::crDefault);
    if (!FPressed || !FItems) return;
    if (!FDragging) {
        const int32_t Dx = std::abs(X - FLastPress.X), Dy = std::abs(Y - FLastPress.Y);
        // A wobble of one pixel still counts as a click. From 2 pixels on the heading is selected,
        // while the drag itself needs 5.
        if (Dx <= 1 && Dy <= 1) return;
        // Dragging an unmarked heading makes it the selection (and moves the caret) first.
        const int32_t Row = ItemAtPos(FLastPress, true);
        // The position one pixel into the text makes ClickRow take its text branch, and the empty
        // shift state clears the other marks.
        if (Row >= 0 && !FItems->Items[size_t(FRows[size_t(Row)])].Selected)
            ClickRow(Row, RowTextLeft(Row) + 1, {}, false);
        // The vertical test comes first: a move of 10 across and 5 down becomes a move drag. With
        // a single row there is nowhere to move to, so only a level drag is possible.
        if (Dy >= 5 && FRows.size() >= 2) {
            FDragging = true;
            FLevelDrag = false;
            FInsertRow = -1;
            SetControlCursor(*this, crDragText);
        } else if (Dx > 4 && MapLevels() > 0) {
            FDragging = true;
            FLevelDrag = true;
            SetControlCursor(*this, crShiftHor);
            // The unset value differs from a real offset, so the first one computed gets past the
            // comparison below and sets the hint, even if it is 0.
            FLevelOffset = NotSetOffset;
            // The pointer cannot be held inside the levels' strip here: the offset shown is
            // kept inside it instead.
            FLevelRange = LevelDragRange(*FItems, FRows, MapLevels());
        } else {
            return;
        }
    }
    if (FLevelDrag) {
        const int32_t Offset =
            SetLevelDragLevels(*FItems, LevelDragOffset(X - FLastPress.X), FLevelRange);
        // Offsets come in whole level steps, so a move within one step needs no new hint or
        // repaint.
        if (Offset == FLevelOffset) return;
        FLevelOffset = Offset;
        FLevelHint.clear();
        if (FLevelRange.ShowHint) {
            // The first selected heading supplies the number shown. Levels count from 0 inside and
            // from 1 in the hint, so NewLevel 0 reads "Level 1".
            const std::vector<int32_t> Sel = SelectedHeadings(*FItems);
            if (!Sel.empty())
                FLevelHint =
                    "Level " + std::to_string(FItems->Items[size_t(Sel.front())].NewLevel + 1);
        }
        SetHint(FLevelHint);
        SetShowHint(!FLevelHint.empty());
        Invalidate();
        return;
    }
    // Above or below the map the rows scroll; inside, the row boundary nearest the pointer.
    if (Y < 0 || Y >= ClientHeight()) {
        FScrollUp = Y < 0;
        if (!FScrollTimer->Enabled()) FScrollTimer->SetEnabled(true);
        return;
    }
    FScrollTimer->SetEnabled(false);
    const int32_t h = std::max(1, ItemHeight());
    // Adding half a row rounds to the nearest boundary. With rows of 20 and top row 3, Y = 29
    // gives 4 and Y = 30 gives 5.
    const int32_t Row = (Y + h / 2) / h + TopIndex();
    // The upper limit is the row count itself, not one less, because headings can also go after
    // the last row.
    FInsertRow = std::clamp(Row, 0, int32_t(FRows.size()));
    Invalidate();
}

bool TDocMapView::AutoScrolling() const {
    return FScrollTimer && FScrollTimer->Enabled();
}

// Moves the top row by one in the direction MouseMove noted. FInsertRow stays as the last move
// inside the map left it until the pointer returns.
void TDocMapView::AutoScrollTick() {
    if (!FDragging || FLevelDrag) {
        FScrollTimer->SetEnabled(false);
        return;
    }
    const int32_t Top =
        std::clamp(TopIndex() + (FScrollUp ? -1 : 1), 0, std::max(0, int32_t(FRows.size()) - 1));
    // At either end the timer keeps running without effect until the pointer comes back or the
    // drag ends.
    if (Top == TopIndex()) return;
    SetTopIndex(Top);
    // Kept in step with the list, since the next UpdateLayout starts from TopRow.
    if (FItems) FItems->TopRow = Top;
    Invalidate();
}

bool TDocMapView::OverRowText(TPoint P) {
    if (!FItems || FRows.empty()) return false;
    const int Row = ItemAtPos(P, true);
    if (Row < 0 || Row >= int32_t(FRows.size())) return false;
    const int x = RowTextLeft(Row);
    return P.X >= x && P.X < x + Canvas().TextWidth(FItems->Items[size_t(FRows[size_t(Row)])].Text);
}

// Escape is claimed only during a drag; at other times the base list decides.
bool TDocMapView::WantsKey(uint16_t Key) const {
    return (Key == VK_ESCAPE && FDragging) || platform::TListBox::WantsKey(Key);
}

void TDocMapView::KeyDown(uint16_t& Key, platform::TShiftState Shift) {
    // Escape cancels a drag; the button's release then does nothing.
    if (Key == VK_ESCAPE && FDragging) {
        EndDrag();
        FInsertRow = -1;
        // The button is still down, so its release must not be taken for a click or a drop.
        FIgnoreUp = true;
        Invalidate();
        // A zeroed key counts as handled.
        Key = 0;
        return;
    }
    platform::TListBox::KeyDown(Key, Shift);
}

void TDocMapView::EndDrag() {
    if (FDragging) SetControlCursor(*this, platform::crDefault);
    FDragging = false;
    FScrollTimer->SetEnabled(false);
    // Tested before FLevelDrag is cleared below. The trial levels go back to the stored ones, so a
    // level drop must have been applied by now.
    if (FLevelDrag && FItems)
        for (TDocMapItem& I : FItems->Items)
            I.NewLevel = I.Level;
    FLevelDrag = false;
    FLevelOffset = NotSetOffset;
    FLevelHint.clear();
    SetHint("");
    SetShowHint(false);
}

void TDocMapView::MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int X,
                          int Y) {
    platform::TListBox::MouseUp(Button, Shift, X, Y);
    const bool Dragged = FDragging, Level = FLevelDrag;
    const bool LevelTarget = Level && FLevelOffset != NotSetOffset;
    FPressed = false;
    // The release of another button ends a drag without dropping. The test then stops before the
    // exchange, so FIgnoreUp stays set for the left button's release.
    if (Button != platform::mbLeft || std::exchange(FIgnoreUp, false)) {
        EndDrag();
        return;
    }
    // Both drops read drag state, the trial levels or FInsertRow, so the resets come after them.
    if (Dragged) {
        if (LevelTarget)
            DropLevels();
        else if (!Level && FInsertRow >= 0)
            DropHeadings();
        EndDrag();
        FInsertRow = -1;
        Invalidate();
        return;
    }
    ClickRow(ItemAtPos(TPoint{X, Y}, true), X, Shift, false);
}

bool TDocMapView::DropLevels() {
    if (!FItems || !FDoc || FItems->Current < 0) return false;
    const TDocMapItem& Cur = FItems->Items[size_t(FItems->Current)];
    // The current heading decides: if its level would stay the same, nothing is applied and no
    // refresh is requested.
    if (Cur.NewLevel == Cur.Level) return false;
    if (!ApplyHeadingLevels(*FDoc, *FItems)) return false;
    MainServices().Refresh->RequestUpdateUI();
    return true;
}

bool TDocMapView::DropHeadings() {
    if (!FItems || !FDoc) return false;
    if (!MoveHeadings(*FDoc, *FItems, FRows, FInsertRow, MapLevels())) return false;
    MainServices().Refresh->RequestUpdateUI();
    return true;
}

void TDocMapView::DblClick() {
    platform::TListBox::DblClick();
    // The event carries no position, so the last press supplies it. The empty shift state does not
    // matter here, as a double click on the text only folds.
    ClickRow(ItemAtPos(FLastPress, true), FLastPress.X, {}, true);
    FIgnoreUp = true;
}

} // namespace mv
