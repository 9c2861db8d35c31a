/*
 * Turns a bar's size, alignment, row count and number of documents into button and arrow
 * rectangles, and answers pointer positions against that result. LayoutDocBar picks one of two
 * arrangements, rows for a top or bottom bar and a single column for a side bar; the scrolling,
 * insertion and drop functions read the TDocBarLayout it returned. They keep no state, so they
 * must be given the same TDocBarInput that the layout was made from, or indices and rectangles no
 * longer agree.
 */
#include "shell/DocBarLayout.h"

#include <algorithm>

namespace mv {

namespace {

bool Horizontal(const TDocBarInput& In) {
    return In.Align != dbaLeft && In.Align != dbaRight;
}

// The top margin: 3 at the bottom, 5 elsewhere.
int32_t TopMargin(const TDocBarInput& In) {
    return In.Align == dbaBottom ? 3 : 5;
}

// Keeps the active button in the Shown buttons from First on.
int32_t EnsureActiveShown(int32_t First, int32_t Active, int32_t Shown) {
    if (Active < 0) return First;
    if (Active < First) return Active;
    if (Active >= First + Shown) return Active - Shown + 1;
    return First;
}

// Spreads the buttons over up to five rows. Either they fit at 80 pixels or more each, or 34
// pixels go to the arrows and margins and only a stretch of buttons from FirstVisible on is
// placed.
void LayoutRows(const TDocBarInput& In, bool EnsureVisible, TDocBarLayout& L) {
    const int32_t H = In.ButtonHeight, N = In.Count, W = In.Width, T = TopMargin(In);
    const int32_t R = std::clamp(In.Rows, 1, 5);
    const int32_t Slots = std::max(R, (N + R - 1) / R * R);
    const int32_t ColumnsNeeded = Slots / R;
    int32_t Width;
    if (ColumnsNeeded * DocBarMinButtonWidth < W - 6) {
        Width = std::min(DocBarMaxButtonWidth, (W - 6) / ColumnsNeeded);
        L.Columns = std::max(1, std::min(N, (W - 6) / std::max(1, Width)));
        // The columns may be more than ColumnsNeeded, so the width is taken again to fill the bar.
        // With W 1006, 10 buttons and 2 rows, 160 pixels give 6 columns, and 1000 / 6 widens each
        // button to 166.
        if (L.Columns < N) Width = (W - 6) / L.Columns;
        L.FirstVisible = 0;
    } else {
        const bool Narrow = ColumnsNeeded * DocBarMinButtonWidth + 6 < 3 * W;
        L.Columns = std::max(1, (W - 34) / (Narrow ? DocBarMinButtonWidth : 60));
        const int32_t Shown = std::min(N, R * L.Columns);
        L.Columns = std::max(1, Shown / R);
        Width = std::max(0, (W - 34) / L.Columns);
        // Keeps the last page full: with 10 buttons and 5 shown, the first one can be at most 5.
        L.FirstVisible = std::max(0, std::min(In.FirstVisible, N - Shown));
        if (EnsureVisible)
            L.FirstVisible = EnsureActiveShown(L.FirstVisible, In.ActiveIndex, Shown);
        L.ScrollShown = true;
        L.ScrollBack = {3, T, 3 + 14, T + R * H};
        L.ScrollForward = {W - 17, T, W - 3, T + R * H};
        L.ScrollBackEnabled = L.FirstVisible > 0;
        L.ScrollForwardEnabled = L.FirstVisible + Shown < N;
    }
    L.ButtonWidth = Width;
    // Whole unused rows go above the buttons, which thus sit on the lowest rows: 4 buttons in 3
    // rows of 4 columns leave 2 empty rows.
    L.EmptyRows = std::max(0, R * L.Columns - N) / L.Columns;
    const int32_t Offset = L.ScrollShown ? L.ScrollBack.Width() : 0;
    for (int32_t i = 0; i < N; ++i) {
        if (i < L.FirstVisible || i >= L.FirstVisible + R * L.Columns) continue;
        const int32_t k = i - L.FirstVisible;
        const int32_t Left = Offset + (k % L.Columns) * Width + 3;
        const int32_t Top = (k / L.Columns + L.EmptyRows) * H + T;
        L.Buttons[size_t(i)] = {Left, Top, Left + Width, Top + H};
    }
}

void LayoutColumn(const TDocBarInput& In, bool EnsureVisible, TDocBarLayout& L) {
    const int32_t H = In.ButtonHeight, N = In.Count, W = In.Width, Ht = In.Height;
    const int32_t T = TopMargin(In);
    int32_t UpHeight = 0;
    if (N * H + T + 3 < Ht) {
        L.Columns = std::max(1, (Ht - T - 3) / H);
        L.FirstVisible = 0;
    } else {
        L.Columns = std::max(1, (Ht - T - 31) / H);
        L.FirstVisible = std::max(0, In.FirstVisible);
        if (N < L.Columns + L.FirstVisible) L.FirstVisible = std::max(0, N - L.Columns);
        if (EnsureVisible)
            L.FirstVisible = EnsureActiveShown(L.FirstVisible, In.ActiveIndex, L.Columns);
        // The height left over after whole buttons is split between the arrows. With Ht 200, H 22
        // and T 5, 164 pixels hold 7 buttons and leave 10, so the upper arrow gets 5 + 14 = 19 and
        // the lower one the rest.
        UpHeight = std::max(0, Ht - T - 31) % H / 2 + 14;
        L.ScrollShown = true;
        L.ScrollBack = {3, T, W - 3, T + UpHeight};
        const int32_t DownTop = T + UpHeight + L.Columns * H;
        L.ScrollForward = {3, DownTop, W - 3, std::max(DownTop, Ht - 3)};
        L.ScrollBackEnabled = L.FirstVisible > 0;
        L.ScrollForwardEnabled = L.FirstVisible + L.Columns < N;
    }
    L.ButtonWidth = W - 6;
    for (int32_t i = L.FirstVisible; i < N && i < L.FirstVisible + L.Columns; ++i) {
        const int32_t Top = UpHeight + (i - L.FirstVisible) * H + 3;
        L.Buttons[size_t(i)] = {3, Top, W - 3, Top + H};
    }
}

} // namespace

TDocBarLayout LayoutDocBar(const TDocBarInput& In, bool EnsureVisible) {
    TDocBarLayout L;
    L.Buttons.assign(size_t(std::max(0, In.Count)), TRect{});
    // Buttons already has one entry a document here, so it can be indexed even after this early
    // return. LayoutColumn divides by ButtonHeight, so a zero must not get past this line.
    if (In.Count <= 0 || In.ButtonHeight <= 0) return L;
    if (Horizontal(In))
        LayoutRows(In, EnsureVisible, L);
    else
        LayoutColumn(In, EnsureVisible, L);
    return L;
}

int32_t ScrollDocBar(const TDocBarInput& In, const TDocBarLayout& Layout, int32_t Direction) {
    const int32_t Page =
        Horizontal(In) ? std::clamp(In.Rows, 1, 5) * Layout.Columns : Layout.Columns;
    // Moves a page less one button, so that one button of the old page stays in sight: with a page
    // of 5 and 12 buttons, forward goes from 0 to 4 and then to 7, the last full page.
    const int32_t First = std::max(0, Layout.FirstVisible + std::max(1, Page - 1) * Direction);
    return std::max(0, std::min(In.Count - Page, First));
}

int32_t DocBarInsertionPointAt(const TDocBarInput& In, const TDocBarLayout& Layout, int32_t X,
                               int32_t Y, TPoint& Mark) {
    Mark = {};
    if (X < 0 || Y < 0 || X >= In.Width || Y >= In.Height || In.Count <= 0) return -1;
    const int32_t N = In.Count, H = In.ButtonHeight;
    if (Horizontal(In)) {
        // The row under the pointer (counted from the bar's top margin).
        const int32_t R = std::clamp(In.Rows, 1, 5);
        int32_t Row = std::clamp((Y - TopMargin(In)) / H, 0, R - 1);
        // A pointer over the blank rows counts as on the first row that has buttons.
        Row = std::max(0, Row - Layout.EmptyRows);
        const int32_t First = Row * Layout.Columns + Layout.FirstVisible;
        const int32_t Last = std::min(First + Layout.Columns - 1, N - 1);
        for (int32_t i = First; i <= Last; ++i) {
            const TRect& B = Layout.Buttons[size_t(i)];
            // The middle of a button decides: for one from 3 to 83, X 42 drops before it and X 43
            // after it.
            if ((B.Left + B.Right) / 2 > X) {
                Mark = {B.Left, B.Top};
                return i;
            }
        }
        // Right of the row's buttons (or below the last one).
        const int32_t End = std::max(First, Last + 1);
        const int32_t LastShown = std::min(End, N) - 1;
        if (LastShown >= 0 && Layout.Shown(LastShown)) {
            const TRect& B = Layout.Buttons[size_t(LastShown)];
            Mark = {B.Right, B.Top};
        }
        return std::min(End, N);
    }
    int32_t LastShown = -1;
    for (int32_t i = 0; i < N; ++i) {
        if (!Layout.Shown(i)) continue;
        const TRect& B = Layout.Buttons[size_t(i)];
        if ((B.Top + B.Bottom) / 2 > Y) {
            Mark = {B.Left, B.Top};
            return i;
        }
        LastShown = i;
    }
    if (LastShown < 0) return -1;
    const TRect& B = Layout.Buttons[size_t(LastShown)];
    Mark = {B.Left, B.Bottom};
    return LastShown + 1;
}

TDocBarDrop DocBarDropAt(const TDocBarInput& In, const TDocBarLayout& Layout, int32_t From,
                         int32_t X, int32_t Y) {
    TDocBarDrop Drop;
    TPoint Mark;
    const int32_t To = DocBarInsertionPointAt(In, Layout, X, Y, Mark);
    if (To < 0) {
        // Between the bar's edge and this margin a drop does nothing, so a slight miss closes no
        // document.
        const int32_t M = DocBarCloseMargin;
        if (X < -M || Y < -M || X >= In.Width + M || Y >= In.Height + M)
            Drop.Kind = TDocBarDrop::Close;
        return Drop;
    }
    if (To == From || To == From + 1) return Drop;
    Drop.Kind = TDocBarDrop::Move;
    // The index is counted with the button already taken out, as TDocDispatcher::MoveDocument
    // expects: button 1 dropped before button 4 becomes number 3.
    Drop.To = To > From ? To - 1 : To;
    return Drop;
}

std::string FitDocBarCaption(const std::string& Caption, int32_t Width,
                             const std::function<int32_t(const std::string&)>& TextWidth) {
    if (TextWidth(Caption) <= Width - 28) return Caption;
    std::string Text = Caption;
    while (!Text.empty() && TextWidth(Text) > Width - 38) {
        // The last character goes whole, however many bytes it has.
        while (!Text.empty() && (uint8_t(Text.back()) & 0xC0) == 0x80)
            Text.pop_back();
        if (!Text.empty()) Text.pop_back();
    }
    return Text + "...";
}

} // namespace mv
