#include "document/FieldResults.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/Colors.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/DrawUtils.h"
#include "foundation/Options.h"
#include "foundation/TextUtils.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"

namespace mv {

namespace {

TFieldTypeSet TypeSet(std::initializer_list<int> Types) {
    TFieldTypeSet S;
    for (int t : Types)
        S.set(size_t(t));
    return S;
}

WideString Ascii(const std::string& S) {
    return WideString(S.begin(), S.end());
}

std::string LowerAscii(std::string S) {
    for (char& c : S)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return S;
}

// The code point at Text[i] and its length in UTF-16 units.
char32_t CodePointAt(std::u16string_view Text, size_t i, size_t& Len) {
    const char16_t c = Text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
        Text[i + 1] <= 0xDFFF) {
        Len = 2;
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(Text[i + 1]) - 0xDC00);
    }
    Len = 1;
    return c;
}

} // namespace

const TFieldTypeSet& UpdatableFieldTypes() {
    static const TFieldTypeSet Set = TypeSet(
        {10, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 31, 32, 33, 37, 65, 66, 69, 72});
    return Set;
}

const TFieldTypeSet& PageDependentFieldTypes() {
    static const TFieldTypeSet Set = TypeSet({10, 26, 37, 66, 72});
    return Set;
}

const TFieldTypeSet& StatisticsFieldTypes() {
    static const TFieldTypeSet Set = TypeSet({27, 28});
    return Set;
}

std::string FormatNumberStyled(int32_t N, int32_t Style) {
    switch (Style) {
    case 0: return std::to_string(N);
    case 1: return LowerAscii(IntToLetters(N));
    case 2: return IntToLetters(N);
    case 3: return LowerAscii(IntToRoman(N));
    default: return Style < 0 ? std::to_string(N) : IntToRoman(N);
    }
}

WideString FormatNumberByNfc(int32_t N, int32_t NumberFormat) {
    switch (NumberFormat) {
    case 0: return Ascii(std::to_string(N));
    case 1: return Ascii(IntToRoman(N));
    case 2: return Ascii(LowerAscii(IntToRoman(N)));
    case 3: return Ascii(IntToLetters(N));
    case 4: return Ascii(LowerAscii(IntToLetters(N)));
    default: break;
    }
    // Asterisk, dagger, double dagger, section sign.
    static constexpr char16_t Symbols[4] = {u'*', u'\u2020', u'\u2021', u'\u00A7'};
    if (N <= 0) return WideString();
    const size_t Count = size_t((int64_t(N) + 3) / 4);
    // The same bound as the letter forms: a huge number gives nothing, not megabytes.
    if (Count > 1000) return WideString();
    return WideString(Count, Symbols[(N - 1) % 4]);
}

WideString ApplyCase(TCaseSwitch Switch, std::u16string_view Text, uint32_t Lang) {
    switch (Switch) {
    case TCaseSwitch::None: return WideString(Text);
    case TCaseSwitch::Upper: return platform::WideUpperCase(Text, Lang);
    case TCaseSwitch::Lower: return platform::WideLowerCase(Text, Lang);
    case TCaseSwitch::FirstCap:
        return platform::TitleCaseFirstChar(platform::WideLowerCase(Text, Lang), Lang);
    case TCaseSwitch::Caps: break;
    }
    const WideString Lower = platform::WideLowerCase(Text, Lang);
    WideString Out;
    Out.reserve(Lower.size());
    bool InRun = false;
    for (size_t i = 0; i < Lower.size();) {
        size_t Len;
        const char32_t Cp = CodePointAt(Lower, i, Len);
        const bool Alnum = platform::IsAlphaNumericChar(Cp);
        const std::u16string_view Unit(Lower.data() + i, Len);
        if (Alnum && !InRun)
            Out += platform::TitleCaseFirstChar(Unit, Lang);
        else
            Out += Unit;
        InRun = Alnum;
        i += Len;
    }
    return Out;
}

TCaseSwitch FindCaseSwitch(std::string_view Code) {
    // The argument of every "\\*" switch, in order of precedence.
    static constexpr std::pair<const char*, TCaseSwitch> Words[] = {
        {"Upper", TCaseSwitch::Upper},
        {"Lower", TCaseSwitch::Lower},
        {"FirstCap", TCaseSwitch::FirstCap},
        {"Caps", TCaseSwitch::Caps},
    };
    std::vector<std::string> Args;
    for (size_t at = Code.find("\\*"); at != std::string_view::npos;
         at = Code.find("\\*", at + 2)) {
        size_t b = at + 2;
        while (b < Code.size() && Code[b] == ' ')
            ++b;
        size_t e = b;
        while (e < Code.size() && Code[e] != ' ' && Code[e] != '\\')
            ++e;
        Args.emplace_back(Code.substr(b, e - b));
    }
    for (const auto& [Word, Switch] : Words)
        if (std::find(Args.begin(), Args.end(), Word) != Args.end()) return Switch;
    return TCaseSwitch::None;
}

WideString ApplyCaseSwitch(const TField& Field, std::u16string_view Text, uint32_t Lang) {
    return ApplyCase(FindCaseSwitch(Field.Code), Text, Lang);
}

TColor SchemeAdjustColor(TColor Color) {
    if (!Options.Colors.SmrtClrs) return Color;
    const TColor Background = ColorManager
                                  ? ColorManager->GetCurrentPalette()[csPageBackground].Color
                                  : DefaultSlotColor(csPageBackground);
    return AdjustColorToBackground(Color, Background);
}

} // namespace mv
