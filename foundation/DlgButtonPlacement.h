// Where the OK / Cancel / Apply row of a standard dialog goes: the order string that names
// which buttons exist and in which place, and the right-aligned placement of the row along
// the bottom edge of the dialog's client area.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace mv {

// Button kinds of the row; a kind is also the index into a row's buttons.
enum TDlgButtonKind : uint8_t { dbkOK = 0, dbkCancel = 1, dbkApply = 2 };
constexpr int DlgButtonKindCount = 3;
constexpr uint8_t dbkNone = 255;

// Sizes of the row in pixels.
struct TDlgButtonMetrics {
    int32_t ButtonWidth = 74;
    int32_t ButtonHeight = 22;
    int32_t HorMargin = 8;
    int32_t VerMargin = 8;
    int32_t Clearance = 6;
};

// One button of the row: its kind, its place in the row (0 = leftmost) and its rectangle.
struct TDlgButtonPlace {
    uint8_t Kind = dbkOK;
    int32_t Slot = 0;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// The buttons an order string asks for, in row order. The character at position k gives
// the place of the button of kind k ("0" first, "1" second, ...), a blank leaves kind k out:
// "01" is OK, Cancel; "021" OK, Apply, Cancel; "0 1" OK, Apply. The row has as many places
// as the string has non-blank characters; a kind whose character names no place in that
// range is not made. Only the first three characters name kinds.
// With Place set the rectangles are filled: the row stands right-aligned at the bottom of a
// client area of ClientWidth x ClientHeight, HorMargin from the right edge and VerMargin
// from the bottom, with Clearance between buttons.
std::vector<TDlgButtonPlace> PlaceDlgButtons(std::string_view ButtonIndexes,
                                             const TDlgButtonMetrics& Metrics, int32_t ClientWidth,
                                             int32_t ClientHeight, bool Place = true);

} // namespace mv
