// Text and number routines (foundation/TextUtils): the input is lines of text: a text, a text
// to replace in it, its replacement, a number and a locale identifier. The replacement runs in
// 8-bit and UTF-16 form; the number is spelled in each language; hex, Roman and letter forms
// are read and written.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "foundation/TextUtils.h"
#include "fuzz/FuzzSupport.h"

using namespace mv;

namespace {

WideString Units(const std::string& s) {
    WideString w(s.size() / 2, u'\0');
    if (!w.empty()) std::memcpy(w.data(), s.data(), w.size() * 2);
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const auto f = fuzz::SplitFields(fuzz::AsText(Data, Size), 5);
    const std::string &s = f[0], &oldText = f[1], &newText = f[2];
    const int64_t n = fuzz::ParseNumber(f[3], int64_t(fuzz::LeadingBytes(s, 8)));
    const int32_t n32 = int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
    const uint32_t lcid = uint32_t(fuzz::ParseNumber(f[4], 0x0409));

    StringReplaceAll(s, oldText, newText);
    WideStringReplaceAll(Units(s), Units(oldText), Units(newText));
    ReplaceChar(s, oldText.empty() ? 'a' : oldText[0], newText.empty() ? 'b' : newText[0]);
    CompareWordToKey(s, oldText);
    FindByte(s, oldText.empty() ? '\0' : oldText[0]);
    FindWideChar(Units(s), u'a');
    CountLeadingPrintable(s);
    const AnsiString encoded = EncodeLineBreaks(s);
    DecodeLineBreaks(encoded);
    DecodeLineBreaks(s);
    UpperCaseForLocale(s, lcid);
    UpperCaseForLocaleW(Units(s), lcid);
    SameTextForLocale(lcid, s, oldText);
    SameTextForLocaleW(lcid, Units(s), Units(oldText));
    StripCapitalAccents(s);
    StripCapitalAccentsW(Units(s));
    const AnsiString hex = WideStringToHex(Units(s));
    MV_FUZZ_CHECK(HexToWideString(hex) == Units(s), "UTF-16 text changed through hex");
    HexToWideString(s);
    HexToInt(s);
    RomanToInt(s, -1);
    IntToLetters(n32);
    IntToRoman(n32);
    FormatNumberSpaced(n);
    FormatNumberSpaced(n32);
    FormatNumberSpaced(double(n) / 7);
    for (int lang : {LANG_CATALAN, LANG_CZECH, LANG_DANISH, LANG_GERMAN, LANG_ENGLISH, LANG_SPANISH,
                     LANG_FINNISH, LANG_FRENCH, LANG_ITALIAN, LANG_DUTCH, LANG_NORWEGIAN,
                     LANG_PORTUGUESE, LANG_SWEDISH, int(lcid & 0x3FF)}) {
        FormatOrdinalNumber(n, lang);
        FormatOrdinalNumberW(n, lang);
        NumberToWords(n, lang);
        NumberToWordsW(n, lang);
        NumberToOrdinalWords(n, lang);
        NumberToOrdinalWordsW(n, lang);
    }
    return 0;
}
