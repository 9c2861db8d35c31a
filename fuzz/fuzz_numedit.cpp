// Numeric edits (foundation/NumEdit): the input is lines of text: a value, a number kind, the
// digits after the decimal point, the tail text, the decimal separator and the text typed
// into the edit. The value is formatted in that kind, the typed text is read back.
#include <algorithm>
#include <climits>
#include <string>

#include "foundation/NumEdit.h"
#include "fuzz/FuzzSupport.h"

using namespace mv;

namespace {

int32_t Clamp32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const auto f = fuzz::SplitFields(fuzz::AsText(Data, Size), 6);
    const int32_t value = Clamp32(fuzz::ParseNumber(f[0], 0));
    TNumEditFormat format;
    format.NumberKind = Clamp32(fuzz::ParseNumber(f[1], nkDecimal));
    // The implied decimals are a property the program sets (2 for points), not data.
    format.Digits = int32_t(std::clamp<int64_t>(fuzz::ParseNumber(f[2], 2), -1, 12));
    format.TailString = f[3];
    // The separator comes from the locale or the edit, never a digit (a digit separator
    // makes the trailing-zero trim of decimal numbers eat the whole text).
    format.DecimalSeparator = f[4].empty() ? 0 : f[4][0];
    if (format.DecimalSeparator >= '0' && format.DecimalSeparator <= '9')
        format.DecimalSeparator = ',';
    const std::string& typed = f[5];

    FormatNumEditValue(value, format);
    NumEditValueText(typed, format);
    int32_t parsed = 0;
    if (ParseNumEditValue(typed, format, parsed)) FormatNumEditValue(parsed, format);
    NoteSymbolText(value);
    DecimalTextToIntText(typed, format.Digits);
    DecimalTextToIntText(typed, format.Digits,
                         format.DecimalSeparator ? format.DecimalSeparator : ',');
    TryStrToInt32(typed, parsed);
    StepNumEditValue(value, Clamp32(fuzz::ParseNumber(typed, 1)), INT32_MIN, INT32_MAX);
    StepNumEditValue(value, format.Digits, -100, 100);
    return 0;
}
