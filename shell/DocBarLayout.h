// The geometry of the document bar: where its buttons and scroll arrows stand for a number of
// documents, a bar size, an alignment and a number of rows; which insertion point a dragged
// button would drop at; how a caption is shortened to its button. Plain computations, so that
// the bar's window (shell/DocBar.h) and the tests share them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace mv {

// Where the bar stands (the option "DocBarAlign").
enum TDocBarAlign : int32_t { dbaTop = 1, dbaBottom = 2, dbaLeft = 3, dbaRight = 4 };

// Button sizes in pixels at 96 dots per inch.
constexpr int32_t DocBarButtonHeight = 22, DocBarMinButtonWidth = 80, DocBarMaxButtonWidth = 160;
// A press becomes a drag once the pointer moved this far in either direction.
constexpr int32_t DocBarDragDistance = 5;
// A button dropped this far outside the bar closes its document.
constexpr int32_t DocBarCloseMargin = 10;

struct TDocBarInput {
    int32_t Align = dbaBottom;
    int32_t Rows = 1; // at the top or bottom, 1-5
    int32_t Width = 0, Height = 0;
    int32_t ButtonHeight = DocBarButtonHeight;
    int32_t Count = 0;
    int32_t FirstVisible = 0;
    int32_t ActiveIndex = -1;
};

struct TDocBarLayout {
    int32_t Columns = 1; // buttons a row (top, bottom) or buttons shown (left, right)
    int32_t EmptyRows = 0;
    int32_t FirstVisible = 0;
    int32_t ButtonWidth = 0;
    // The two scroll arrows (left and right, or up and down); shown only when the buttons do
    // not all fit.
    bool ScrollShown = false;
    TRect ScrollBack{}, ScrollForward{};
    bool ScrollBackEnabled = false, ScrollForwardEnabled = false;
    // One rectangle a button; empty for a hidden one.
    std::vector<TRect> Buttons;
    bool Shown(int32_t Index) const {
        return Index >= 0 && Index < int32_t(Buttons.size()) &&
               Buttons[size_t(Index)].Right > Buttons[size_t(Index)].Left;
    }
};

// Lays the bar out; EnsureVisible scrolls the active button into view.
TDocBarLayout LayoutDocBar(const TDocBarInput& In, bool EnsureVisible);

// The first visible button after a click on a scroll arrow (Direction -1 back, +1 forward).
int32_t ScrollDocBar(const TDocBarInput& In, const TDocBarLayout& Layout, int32_t Direction);

// The index a button dropped at (X, Y) would take (-1: outside the bar) and the corner of the
// insertion mark.
int32_t DocBarInsertionPointAt(const TDocBarInput& In, const TDocBarLayout& Layout, int32_t X,
                               int32_t Y, TPoint& Mark);

// What dropping button From at (X, Y) does.
struct TDocBarDrop {
    enum TKind { Nothing, Move, Close } Kind = Nothing;
    int32_t To = -1; // the button's new index for Move
};
TDocBarDrop DocBarDropAt(const TDocBarInput& In, const TDocBarLayout& Layout, int32_t From,
                         int32_t X, int32_t Y);

// The caption a button of Width shows: the full caption when it is no wider than Width - 28,
// else the longest start no wider than Width - 38 followed by "...". TextWidth measures.
std::string FitDocBarCaption(const std::string& Caption, int32_t Width,
                             const std::function<int32_t(const std::string&)>& TextWidth);

} // namespace mv
