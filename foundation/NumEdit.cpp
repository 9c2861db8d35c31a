/*
 * Turns the integer behind a numeric edit into its displayed text, and typed text back into that
 * integer. Both directions switch on the number kind, and unlisted kinds take the decimal branch.
 * Reading has two stages: the typed text first becomes plain integer text, with an empty string
 * standing for no number, and that text is then checked and converted to 32 bits. The separator
 * comes from the edit's format, else from a shared override, else from the user's locale.
 */
#include "foundation/NumEdit.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>

#include "foundation/TextUtils.h"
#include "platform/base/AsciiCase.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"

namespace mv {

namespace {

// 0 means no override. Atomic, so one thread may set it while another formats or reads a number.
std::atomic<char> SeparatorOverride{0};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The order carries the value: the symbol at index i stands for i + 1, and each further copy adds
// 4.
constexpr char NoteSymbols[4] = {'*', char(0x86), char(0x87), char(0xA7)};

int NoteSymbolIndex(char c) {
    for (int i = 0; i < 4; ++i)
        if (NoteSymbols[i] == c) return i;
    return -1;
}

// The count of leading copies of the first character; the whole text must be such copies.
bool IsRepeatedChar(std::string_view s) {
    return !s.empty() && s.find_first_not_of(s[0]) == std::string_view::npos;
}

AnsiString UpperAscii(std::string_view s) {
    AnsiString r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return r;
}

// Works on the digit string, so nothing is rounded: 5 with two digits is padded to "005" and
// becomes "0.05"; 1200 becomes "12.00", then "12.", then "12". The 64-bit copy lets the lowest
// 32-bit value be negated.
AnsiString DecimalDigits(int32_t V, int32_t Digits, char Separator) {
    int64_t v = V;
    AnsiString digits = std::to_string(v < 0 ? -v : v);
    if (Digits > 0) {
        while (int32_t(digits.size()) <= Digits)
            digits.insert(digits.begin(), '0');
        digits.insert(digits.end() - Digits, Separator);
        while (digits.back() == '0')
            digits.pop_back();
        if (digits.back() == Separator) digits.pop_back();
    }
    if (v < 0) digits.insert(digits.begin(), '-');
    return digits;
}

char SeparatorOf(const TNumEditFormat& F) {
    return F.DecimalSeparator ? F.DecimalSeparator : NumEditDecimalSeparator();
}

} // namespace

char NumEditDecimalSeparator() {
    if (char c = SeparatorOverride.load()) return c;
    char16_t w = platform::LocaleDecimalSeparator(platform::UserDefaultLcid());
    if (w == 0) return '.';
    AnsiString a = platform::WideToAnsiAcp(std::u16string_view(&w, 1));
    return a.size() == 1 ? a[0] : '.';
}

void SetNumEditDecimalSeparator(char Separator) {
    SeparatorOverride = Separator;
}

AnsiString DecimalTextToIntText(std::string_view Text, int32_t Digits, char LocaleSeparator) {
    if (std::none_of(Text.begin(), Text.end(), IsDigit)) return AnsiString();
    AnsiString s(Text);
    if (Digits <= 0) return s;
    size_t sep = LocaleSeparator ? s.find(LocaleSeparator) : AnsiString::npos;
    if (sep == AnsiString::npos) sep = s.find(',');
    if (sep == AnsiString::npos) sep = s.find('.');
    if (sep == AnsiString::npos) return s + AnsiString(size_t(Digits), '0');
    // A missing whole part gets a zero, after the sign if there is one: "-,5" becomes "-0,5", and
    // sep moves from 1 to 2 to stay on the separator.
    if (sep == 0 || (sep == 1 && s[0] == '-')) {
        s.insert(sep, 1, '0');
        ++sep;
    }
    // Cuts surplus decimals, then pads missing ones: with three digits, "3.4" gives "4", then
    // "400", and the result is "3400".
    AnsiString fraction = s.substr(sep + 1, size_t(Digits));
    fraction.resize(size_t(Digits), '0');
    return s.substr(0, sep) + fraction;
}

AnsiString DecimalTextToIntText(std::string_view Text, int32_t Digits) {
    return DecimalTextToIntText(Text, Digits, NumEditDecimalSeparator());
}

bool TryStrToInt32(std::string_view Text, int32_t& Value) {
    size_t i = 0;
    while (i < Text.size() && Text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) negative = Text[i++] == '-';
    if (i == Text.size()) return false;
    int64_t v = 0;
    for (; i < Text.size(); ++i) {
        if (!IsDigit(Text[i])) return false;
        v = v * 10 + (Text[i] - '0');
        // Leaves room for one above the maximum, because the sign is applied later and -2147483648
        // is valid. Stopping here also keeps v from overflowing on long input.
        if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
        return false;
    Value = int32_t(v);
    return true;
}

AnsiString NoteSymbolText(int32_t V) {
    if (V <= 0) return AnsiString();
    // V is at least 1 here. 6 gives count 5 / 4 + 1 = 2 and index 5 % 4 = 1, so the second symbol
    // twice.
    const auto count = size_t((V - 1) / 4 + 1);
    if (count > MaxRepeatedNumberForm) return AnsiString();
    return AnsiString(count, NoteSymbols[(V - 1) % 4]);
}

AnsiString FormatNumEditValue(int32_t V, const TNumEditFormat& F) {
    switch (F.NumberKind) {
    case nkNoteSymbols:
        return NoteSymbolText(V);
    case nkUpperRoman:
        return IntToRoman(V);
    case nkLowerRoman:
        return platform::LowerAscii(IntToRoman(V));
    case nkUpperLetter:
        return IntToLetters(V);
    case nkLowerLetter:
        return platform::LowerAscii(IntToLetters(V));
    case nkLeadingZero:
        return (V >= 0 && V < 10 ? "0" : "") + std::to_string(V);
    default:
        return DecimalDigits(V, F.Digits, SeparatorOf(F)) + F.TailString;
    }
}

AnsiString NumEditValueText(std::string_view Text, const TNumEditFormat& F) {
    switch (F.NumberKind) {
    case nkNoteSymbols: {
        if (!IsRepeatedChar(Text)) return AnsiString();
        int p = NoteSymbolIndex(Text[0]);
        if (p < 0) return AnsiString();
        int64_t v = (p + 1) + int64_t(Text.size() - 1) * 4;
        return v > std::numeric_limits<int32_t>::max() ? AnsiString() : std::to_string(v);
    }
    case nkUpperRoman:
    case nkLowerRoman: {
        if (Text.empty()) return AnsiString();
        // The lowest 32-bit value serves as the failure result, since no Roman numeral means it.
        // Upper-casing first lets both Roman kinds read either case.
        int32_t v = RomanToInt(UpperAscii(Text), std::numeric_limits<int32_t>::min());
        return v == std::numeric_limits<int32_t>::min() ? AnsiString() : std::to_string(v);
    }
    case nkUpperLetter:
    case nkLowerLetter: {
        if (!IsRepeatedChar(Text)) return AnsiString();
        char c = UpperAscii(Text.substr(0, 1))[0];
        if (c < 'A' || c > 'Z') return AnsiString();
        // Each further copy adds 26: "CC" is 3 + 26 = 29.
        int64_t v = (c - 'A' + 1) + int64_t(Text.size() - 1) * 26;
        return v > std::numeric_limits<int32_t>::max() ? AnsiString() : std::to_string(v);
    }
    default: {
        AnsiString s(Text);
        size_t first = F.TailString.find_first_not_of(' ');
        std::string_view trimmed = first == AnsiString::npos
                                       ? std::string_view()
                                       : std::string_view(F.TailString).substr(first);
        if (!trimmed.empty()) {
            size_t at = s.find(trimmed);
            if (at != AnsiString::npos) s.erase(at, trimmed.size());
        }
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        // When the edit's own reader declines, the decimal reading below still gets its turn.
        if (F.ParseValue) {
            int32_t v = 0;
            if (F.ParseValue(s, v)) return std::to_string(v);
        }
        return DecimalTextToIntText(s, F.Digits, SeparatorOf(F));
    }
    }
}

// Value is written on success only, so a caller's old value survives bad input.
bool ParseNumEditValue(std::string_view Text, const TNumEditFormat& Format, int32_t& Value) {
    AnsiString s = NumEditValueText(Text, Format);
    return !s.empty() && TryStrToInt32(s, Value);
}

int32_t StepNumEditValue(int32_t Value, int32_t Delta, int32_t Min, int32_t Max) {
    if (Delta == 0) return Value;
    int64_t m = Delta < 0 ? -int64_t(Delta) : int64_t(Delta);
    // The remainder has the sign of Value, so Value first moves toward zero to a multiple and then
    // takes a full Delta: -25 with +10 goes to -20, then to -10.
    int64_t v = int64_t(Value) - int64_t(Value) % m + Delta;
    // Only the limit in the direction of travel applies, so a value beyond the other one is
    // stepped back gradually: 500 with Delta -10, Min 0 and Max 100 gives 490.
    if (Delta < 0)
        v = std::max<int64_t>(v, Min);
    else
        v = std::min<int64_t>(v, Max);
    v = std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<int32_t>::max());
    return int32_t(v);
}

} // namespace mv
