#include "panels/DocMapView.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "document/Doc.h"
#include "foundation/Options.h"
#include "panels/DocMapItems.h"
#include "panels/UiNames.h"
#include "shell/MainServices.h"

namespace mv {

namespace {

// Indent per level and the text's left of a level-0 row, in pixels.
constexpr int32_t MapLevelIndent = 22;
constexpr int32_t MapTextLeft = 18;
// The font sizes of the option DocMap_FntSize, largest first.
constexpr int32_t MapFontSizes[] = {16, 14, 11, 9, 8};

int32_t MapLevels() {
    return std::clamp(Options.View.DocMap_Lvls, 0, 8);
}

} // namespace

TDocMapView::TDocMapView(platform::TComponent* Owner) : platform::TListBox(Owner) {
    SetStyle(lbOwnerDrawFixed);
    SetColor(clWindow);
}

int32_t TDocMapView::CurrentItem() const {
    return FItems ? FItems->Current : -1;
}

void TDocMapView::ForgetItems() {
    FItems = nullptr;
    FDoc = nullptr;
    FRows.clear();
    Items().Clear();
}

void TDocMapView::Refresh(TDoc& Doc) {
    FFollowsCaret = true;
    const bool Changed = RebuildDocMapItems(Doc);
    TDocMapItems* Now = DocPanels(Doc).MapItems.get();
    const int32_t Heading = IndexOfHeadingFor(*Now, MapReferencePar(Doc), MapLevels());
    if (Changed || Now != FItems || &Doc != FDoc) {
        FDoc = &Doc;
        FItems = Now;
        UpdateLayout(Heading);
    } else if (Heading != FItems->Current) {
        UpdateLayout(Heading);
    }
    FFollowsCaret = false;
}

void TDocMapView::UpdateLayout(int32_t Keep) {
    const int32_t Size = MapFontSizes[std::clamp(Options.View.DocMap_FntSize, 0, 4)];
    Canvas().Font().SetSize(Size);
    SetItemHeight(std::max(11, Canvas().TextHeight(u"A")));
    if (!FItems) {
        FRows.clear();
        Items().Clear();
        Items().AddW(NoHeadingText);
        return;
    }
    SetCurrentHeading(*FItems, Keep, FFollowsCaret);
    FRows = DocMapRows(*FItems, MapLevels());
    TStrings& Lines = Items();
    Lines.BeginUpdate();
    Lines.Clear();
    for (int32_t i : FRows)
        Lines.AddW(FItems->Items[size_t(i)].Text);
    if (FRows.empty()) Lines.AddW(NoHeadingText);
    Lines.EndUpdate();
    const int32_t Visible = std::max(1, ClientHeight() / std::max(1, ItemHeight()));
    KeepCurrentInView(*FItems, FRows, Visible);
    if (!FRows.empty()) SetTopIndex(FItems->TopRow);
    Invalidate();
}

int32_t TDocMapView::RowTextLeft(int32_t Row) const {
    if (!FItems || Row < 0 || Row >= int32_t(FRows.size())) return MapTextLeft;
    return MapLevelIndent * FItems->Items[size_t(FRows[size_t(Row)])].Level + MapTextLeft;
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
    if (Index < 0 || Index >= int32_t(FRows.size())) return;
    const int32_t i = FRows[size_t(Index)];
    const TDocMapItem& I = FItems->Items[size_t(i)];
    const int32_t x = Rect.Left + RowTextLeft(Index);
    const int32_t h = Rect.Bottom - Rect.Top;
    if (HasExpandBox(*FItems, i, MapLevels())) {
        // A 9 x 9 box with a minus, or a plus while the branch is folded.
        const TRect Box{x - 11, Rect.Top + (h - 9) / 2, x - 2, Rect.Top + (h - 9) / 2 + 9};
        C.Brush().Color = clWindowText;
        C.FillRect(Box);
        C.Brush().Color = clWindow;
        C.FillRect(TRect{Box.Left + 1, Box.Top + 1, Box.Right - 1, Box.Bottom - 1});
        C.Brush().Color = clWindowText;
        C.FillRect(TRect{Box.Left + 2, Box.Top + 4, Box.Left + 7, Box.Top + 5});
        if (I.Collapsed) C.FillRect(TRect{Box.Left + 4, Box.Top + 2, Box.Left + 5, Box.Top + 7});
    }
    const bool Marked = I.Selected || (CountSelected(*FItems) == 0 && i == FItems->Current);
    C.Brush().Color = Marked ? clHighlight : clWindow;
    C.Font().SetColor(Marked ? clHighlightText : clBtnText);
    const int32_t w = C.TextWidth(I.Text) + 4;
    C.FillRect(TRect{x, Rect.Top, x + w, Rect.Bottom});
    C.TextOut(x + 2, Rect.Top, I.Text);
    // The insertion band of a move drag, above the row the headings would go before.
    const bool BandAbove = FDragging && FInsertRow == Index;
    const bool BandBelow =
        FDragging && FInsertRow == int32_t(FRows.size()) && Index == int32_t(FRows.size()) - 1;
    if (BandAbove || BandBelow) {
        const int32_t y = BandAbove ? Rect.Top : Rect.Bottom - 2;
        C.Brush().Color = clWindowText;
        C.FillRect(TRect{Rect.Left, y, Rect.Right, y + 2});
    }
}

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
    if (!Double && X >= x0 - 11 && X < x0 - 2 && i + 1 < FItems->Count() &&
        FItems->Items[size_t(i) + 1].Level > I.Level) {
        I.Collapsed = !I.Collapsed;
        UpdateLayout(i);
        // A single marked heading folded out of sight gives the mark to the current one.
        if (I.Collapsed && CountSelected(*FItems) == 1) {
            const auto Marked = std::find_if(FItems->Items.begin(), FItems->Items.end(),
                                             [](const TDocMapItem& M) { return M.Selected; });
            const int32_t m = int32_t(Marked - FItems->Items.begin());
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
    FPressed = Button == platform::mbLeft && ItemAtPos(FLastPress, true) >= 0 && !FRows.empty();
    FDragging = false;
    FInsertRow = -1;
}

void TDocMapView::MouseMove(platform::TShiftState Shift, int X, int Y) {
    platform::TListBox::MouseMove(Shift, X, Y);
    if (!FPressed || !FItems) return;
    if (!FDragging) {
        if (std::abs(Y - FLastPress.Y) < 5 || FRows.size() < 2) return;
        // Dragging an unmarked heading makes it the selection (and moves the caret) first.
        const int32_t Row = ItemAtPos(FLastPress, true);
        if (Row >= 0 && !FItems->Items[size_t(FRows[size_t(Row)])].Selected)
            ClickRow(Row, RowTextLeft(Row) + 1, {}, false);
        FDragging = true;
    }
    // The row boundary nearest the pointer.
    const int32_t h = std::max(1, ItemHeight());
    const int32_t Row = (Y + h / 2) / h + TopIndex();
    FInsertRow = std::clamp(Row, 0, int32_t(FRows.size()));
    Invalidate();
}

void TDocMapView::MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int X,
                          int Y) {
    platform::TListBox::MouseUp(Button, Shift, X, Y);
    const bool Dragged = std::exchange(FDragging, false);
    FPressed = false;
    if (Button != platform::mbLeft || std::exchange(FIgnoreUp, false)) return;
    if (Dragged) {
        if (FInsertRow >= 0) DropHeadings();
        FInsertRow = -1;
        Invalidate();
        return;
    }
    ClickRow(ItemAtPos(TPoint{X, Y}, true), X, Shift, false);
}

bool TDocMapView::DropHeadings() {
    if (!FItems || !FDoc) return false;
    if (!MoveHeadings(*FDoc, *FItems, FRows, FInsertRow, MapLevels())) return false;
    MainServices().Refresh->RequestUpdateUI();
    return true;
}

void TDocMapView::DblClick() {
    platform::TListBox::DblClick();
    ClickRow(ItemAtPos(FLastPress, true), FLastPress.X, {}, true);
    FIgnoreUp = true;
}

} // namespace mv
