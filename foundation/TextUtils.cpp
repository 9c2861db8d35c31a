/*
 * Searches, converts and compares text: substring replacement, upper-casing by locale and ANSI
 * code page, hexadecimal and Roman numerals, and numbers written as grouped digits, ordinals or
 * words. The byte and UTF-16 replacements share one template, while ordinals and number words are
 * composed as UTF-8, turned into UTF-16 and from there, for the byte versions, into the ANSI code
 * page. Case mapping uses a byte table on single-byte code pages and a round trip through UTF-16
 * on multi-byte ones. Those tables are cached between calls behind a mutex. Whether French
 * capitals lose their accents is asked of a hook on each call, so the answer may change while the
 * program runs.
 */
#include "foundation/TextUtils.h"
#include "foundation/Hooks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"

namespace mv {

// ---- Search and replace ----------------------------------------------------------------

int CompareWordToKey(std::string_view word, std::string_view key) {
    // Walks the key, not the word, and reads a word that is too short as zero bytes: "ab" against
    // "abc" compares 0 with 'c' and gives -1. Bytes compare as signed, so those from 0x80 up sort
    // before ASCII; a sorted key list searched with this function must use the same order.
    for (size_t i = 0; i < key.size(); ++i) {
        auto w = static_cast<signed char>(i < word.size() ? word[i] : '\0');
        auto k = static_cast<signed char>(key[i]);
        if (w < k) return -1;
        if (w > k) return 1;
    }
    // The word starts with the whole key here, so only extra length can still make it the greater
    // one.
    return word.size() <= key.size() ? 0 : 1;
}

int FindByte(std::string_view buffer, char value) {
    // The result is a zero-based index; -1 stands for npos, so callers can test for a negative
    // number.
    size_t p = buffer.find(value);
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

int FindWideChar(std::u16string_view buffer, char16_t value) {
    size_t p = buffer.find(value);
    return p == std::u16string_view::npos ? -1 : static_cast<int>(p);
}

int CountLeadingPrintable(std::string_view buffer) {
    int n = 0;
    for (char c : buffer) {
        // The cast keeps bytes from 0x80 up in the count; as plain signed char they would be
        // negative and end the run like a control character. Tabs and line breaks do end it.
        if (static_cast<unsigned char>(c) < 32) break;
        ++n;
    }
    return n;
}

namespace {
// Replacing the first occurrence and searching again from the start is done in one left to
// right pass: the result so far never holds an occurrence, so the first one always ends at
// the character just appended. Its replacement is fed through the same check, since it may
// form a new occurrence with the text before it (occurrences all have the same length, so
// the one ending first is the one starting first).
//
// Such chains can grow the text exponentially ("aaaab" with "ab" -> "bba"), so a replacement
// is made only while the result stays within what one replacement of every occurrence of
// the original text could give; past that the rest is kept as it is.
//
// When the new text contains the old one, repeating would never end; then every occurrence
// of the original text is replaced once and inserted text is not searched again.
template <class Str, class View> Str ReplaceAllImpl(View s, View oldText, View newText) {
    // An empty search text would match at every position, so the input is returned unchanged.
    if (oldText.empty()) return Str(s);
    const size_t m = oldText.size();
    Str out;
    // One pass over the original text, with the inserted text never looked at: "a" to "aa" turns
    // "aba" into "aabaa". The search resumes behind the old occurrence, at p + m.
    if (newText.find(oldText) != View::npos) {
        size_t from = 0;
        for (size_t p; (p = s.find(oldText, from)) != View::npos; from = p + m) {
            out.append(s.substr(from, p - from));
            out.append(newText);
        }
        out.append(s.substr(from));
        return out;
    }
    // For "aaaab" with "ab" to "bba" this is 5 + 5 / 2 * 3 = 11 characters. The division comes
    // first on purpose: it counts how many whole occurrences could fit in the text.
    const size_t limit = s.size() + s.size() / m * newText.size();
    out.reserve(s.size());
    // Text still to be appended: the rest of s below the replacements waiting to be fed.
    std::vector<View> pending{s};
    // The sum of the sizes of the views in pending. It has to follow each change of the stack,
    // because the growth check uses it instead of adding the views up again.
    size_t pendingSize = s.size();
    bool replacing = true;
    while (!pending.empty()) {
        // A reference into the vector, valid only until the push_back below, which may move the
        // elements. It is therefore not used after the character has been taken.
        View& top = pending.back();
        if (top.empty()) {
            pending.pop_back();
            continue;
        }
        // Once replacing has stopped, the remaining views are copied whole, top first, which is
        // their order in the text.
        if (!replacing) {
            out.append(top);
            pendingSize -= top.size();
            pending.pop_back();
            continue;
        }
        out.push_back(top.front());
        top.remove_prefix(1);
        --pendingSize;
        // Only the end of out needs checking, since an occurrence can be completed only by the
        // character just added.
        if (out.size() < m || View(out).substr(out.size() - m) != oldText) continue;
        // The length the result would have if this replacement were made and the waiting text then
        // copied unchanged. The occurrence stays in out when that exceeds the limit. This also
        // ends chains that would otherwise grow for ever.
        if (out.size() - m + newText.size() + pendingSize > limit) {
            replacing = false;
            continue;
        }
        out.resize(out.size() - m);
        // The replacement goes on top of the stack, so it is read before the rest of the text.
        // With "ab" to "bba", "aaaab" leaves "aaa" in out, and the first 'b' fed back completes
        // the next "ab".
        pending.push_back(newText);
        pendingSize += newText.size();
    }
    return out;
}
} // namespace

AnsiString StringReplaceAll(std::string_view s, std::string_view oldText,
                            std::string_view newText) {
    return ReplaceAllImpl<AnsiString, std::string_view>(s, oldText, newText);
}

WideString WideStringReplaceAll(std::u16string_view s, std::u16string_view oldText,
                                std::u16string_view newText) {
    return ReplaceAllImpl<WideString, std::u16string_view>(s, oldText, newText);
}

AnsiString ReplaceChar(std::string_view s, char oldChar, char newChar) {
    AnsiString out(s);
    std::replace(out.begin(), out.end(), oldChar, newChar);
    return out;
}

AnsiString FormatNumberSpaced(int64_t value) {
    platform::TDigitGrouping g = platform::LocaleDigitGrouping(platform::UserDefaultLcid());
    bool negative = value < 0;
    // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude does not fit in
    // int64_t.
    uint64_t mag = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(mag);
    std::string out;
    // Walk from the right, inserting a blank after the primary group and then after every
    // secondary group.
    int groupSize = g.Primary;
    int inGroup = 0;
    for (size_t i = digits.size(); i-- > 0;) {
        // The blank is added only when another digit follows, so the number never starts with one.
        // With a primary group of 3 and a secondary of 2, 1234567 becomes "12 34 567"; a primary
        // size of 0 turns grouping off.
        if (groupSize > 0 && inGroup == groupSize) {
            out.push_back(' ');
            inGroup = 0;
            groupSize = g.Secondary > 0 ? g.Secondary : g.Primary;
        }
        out.push_back(digits[i]);
        ++inGroup;
    }
    // The digits are still in reverse order, so the sign is appended last to come out first.
    if (negative) out.push_back('-');
    std::reverse(out.begin(), out.end());
    return out;
}

AnsiString FormatNumberSpaced(int32_t value) {
    return FormatNumberSpaced(int64_t{value});
}

AnsiString FormatNumberSpaced(double value) {
    // NaN has no integer value and the cast below would be undefined for it, so it prints as 0.
    if (std::isnan(value)) return "0";
    double r = std::round(value); // halves away from zero
    // The bounds lie just inside the int64_t range of about 9.223e18, because casting a double
    // outside that range is undefined. Values beyond them print as the largest or smallest 64-bit
    // number.
    if (r >= 9.2e18) return FormatNumberSpaced(INT64_MAX);
    if (r <= -9.2e18) return FormatNumberSpaced(INT64_MIN);
    return FormatNumberSpaced(static_cast<int64_t>(r));
}

AnsiString DecodeLineBreaks(std::string_view s) {
    // Pairs are taken from the left, so "|||" becomes a line break followed by a single "|".
    return StringReplaceAll(s, "||", "\r\n");
}
AnsiString EncodeLineBreaks(std::string_view s) {
    // Only the full pair is encoded; a lone CR or LF passes through unchanged.
    return StringReplaceAll(s, "\r\n", "||");
}

// ---- Locale-aware case ------------------------------------------------------------------

namespace {

// Must stay in ascending code order, because the lookup is a binary search, and must match
// kPlainCapitals position by position: É is at index 4, where the other string has E. Capitals not
// listed, such as Ä or Ç, keep their marks.
constexpr std::u16string_view kAccentedCapitals = u"ÀÁÂÈÉÊÌÍÎÒÓÔÙÚÛ";
constexpr std::u16string_view kPlainCapitals = u"AAAEEEIIIOOOUUU";

char16_t StripCapitalAccent(char16_t c) {
    auto it = std::lower_bound(kAccentedCapitals.begin(), kAccentedCapitals.end(), c);
    if (it != kAccentedCapitals.end() && *it == c)
        return kPlainCapitals[static_cast<size_t>(it - kAccentedCapitals.begin())];
    return c;
}

bool IsMultiByteCodePage(uint32_t cp) {
    // In these code pages a character can take more than one byte, so mapping byte by byte could
    // change half of a character. Other code pages are treated as single-byte.
    return cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 1361 ||
           cp == platform::CP_UTF8;
}

// Byte maps of a single-byte code page: upper case and accent stripping, built from the
// code page's characters so that bytes without a character pass through unchanged.
struct ByteMaps {
    // Both arrays are indexed by the unsigned byte value; a plain char index could be negative.
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> strip{};
};

const ByteMaps& ByteMapsFor(uint32_t cp) {
    static std::mutex mtx;
    static std::map<uint32_t, ByteMaps> cache;
    // Held while a missing table is built, so two threads cannot fill the cache at once. The
    // returned reference stays valid after the unlock, because std::map does not move its nodes
    // and no entry is ever erased.
    std::lock_guard<std::mutex> lock(mtx);
    auto it = cache.find(cp);
    if (it != cache.end()) return it->second;
    ByteMaps m;
    for (int b = 0; b < 256; ++b) {
        // Each byte starts out mapped to itself, and the steps below only overwrite an entry when
        // they have a sure replacement.
        m.upper[b] = m.strip[b] = static_cast<unsigned char>(b);
        if (b < 0x80) {
            // ASCII letters are mapped directly, without asking the code page; the small and
            // capital letters lie 32 apart.
            if (b >= 'a' && b <= 'z') m.upper[b] = static_cast<unsigned char>(b - 32);
            continue;
        }
        char byte = static_cast<char>(b);
        WideString w = platform::MultiByteToWide(cp, std::string_view(&byte, 1));
        // A byte that does not decode to exactly one UTF-16 unit, or decodes to the replacement
        // character, keeps its identity mapping.
        if (w.size() != 1 || w[0] == 0xFFFD) continue;
        // Writes the slot only if the target exists in the same code page as a single byte.
        // Otherwise the '?' substitute would end up in the table and destroy the character.
        auto mapBack = [&](char16_t target, unsigned char& slot) {
            if (target == w[0]) return;
            bool used = false;
            AnsiString back =
                platform::WideToMultiByte(cp, std::u16string_view(&target, 1), '?', &used);
            if (!used && back.size() == 1) slot = static_cast<unsigned char>(back[0]);
        };
        mapBack(platform::SimpleUpperChar(w[0]), m.upper[b]);
        // Stripping starts from the character itself, not from its capital, so small accented
        // letters are left alone. In code page 1252 the byte 0xC9 (É) maps to 0x45 (E), while 0xE9
        // (é) stays.
        mapBack(StripCapitalAccent(w[0]), m.strip[b]);
    }
    return cache.emplace(cp, m).first->second;
}

bool DropsCapitalAccents(uint32_t lcid) {
    // The low ten bits of a locale identifier are its primary language, so each regional form of
    // French passes.
    if ((lcid & 0x3FF) != LANG_FRENCH) return false;
    auto q = FoundationHooks().UnaccentedCapitals;
    // Without an installed hook the accents are kept.
    return q != nullptr && q(lcid);
}

} // namespace

WideString StripCapitalAccentsW(std::u16string_view src) {
    WideString out(src);
    for (char16_t& c : out)
        c = StripCapitalAccent(c);
    return out;
}

AnsiString StripCapitalAccents(std::string_view src) {
    uint32_t cp = platform::AnsiCodePage();
    // Multi-byte text is stripped as UTF-16, where each listed capital is one unit, and then
    // converted back.
    if (IsMultiByteCodePage(cp)) {
        return platform::WideToMultiByte(cp,
                                         StripCapitalAccentsW(platform::MultiByteToWide(cp, src)));
    }
    const ByteMaps& m = ByteMapsFor(cp);
    AnsiString out(src);
    for (char& c : out)
        c = static_cast<char>(m.strip[static_cast<unsigned char>(c)]);
    return out;
}

WideString UpperCaseForLocaleW(std::u16string_view src, uint32_t lcid) {
    WideString out = platform::SimpleUpperCase(src);
    // Must follow the upper-casing, because only capitals are stripped: é first becomes É and then
    // E.
    if (DropsCapitalAccents(lcid)) out = StripCapitalAccentsW(out);
    return out;
}

void UpperCaseForLocaleW(const char16_t* src, char16_t* dest, int len, uint32_t lcid) {
    if (len <= 0) return;
    // The result is complete before anything is written, so dest may be the same buffer as src.
    // For a length of zero or less dest is not touched.
    WideString r = UpperCaseForLocaleW(std::u16string_view(src, static_cast<size_t>(len)), lcid);
    std::copy(r.begin(), r.end(), dest);
}

AnsiString UpperCaseForLocale(std::string_view src, uint32_t lcid) {
    uint32_t cp = platform::AnsiCodePage();
    AnsiString out;
    if (IsMultiByteCodePage(cp)) {
        out = platform::WideToMultiByte(
            cp, platform::SimpleUpperCase(platform::MultiByteToWide(cp, src)));
    } else {
        const ByteMaps& m = ByteMapsFor(cp);
        out.assign(src);
        for (char& c : out)
            c = static_cast<char>(m.upper[static_cast<unsigned char>(c)]);
    }
    // Runs on the upper-cased text for the same reason as in the wide version: the strip tables
    // leave small letters alone.
    if (DropsCapitalAccents(lcid)) out = StripCapitalAccents(out);
    return out;
}

bool UpperCaseIsPerByte() {
    // When true, the result has as many bytes as the input and each byte depends on that byte
    // alone, so a text may be upper-cased in pieces. On a multi-byte code page a piece could end
    // inside a character.
    return !IsMultiByteCodePage(platform::AnsiCodePage());
}

void UpperCaseForLocale(const char* src, char* dest, int len, uint32_t lcid) {
    if (len <= 0) return;
    // The whole result is built first, so src and dest may be the same buffer. Exactly len bytes
    // are then written, with blanks filling up a shorter result.
    AnsiString r = UpperCaseForLocale(std::string_view(src, static_cast<size_t>(len)), lcid);
    // Multi-byte text keeps its length in practice; never write past the caller's buffer.
    r.resize(static_cast<size_t>(len), ' ');
    std::copy(r.begin(), r.end(), dest);
}

bool SameTextForLocale(uint32_t lcid, std::string_view a, std::string_view b) {
    // Texts of different byte length count as different without any case mapping. For equal
    // lengths both sides go through the same mapping, so where French capitals lose their accents,
    // "é" equals "E".
    if (a.size() != b.size()) return false;
    return UpperCaseForLocale(a, lcid) == UpperCaseForLocale(b, lcid);
}

bool SameTextForLocaleW(uint32_t lcid, std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    // Both texts are upper-cased first so that the French accent rule applies; the locale
    // comparison alone would not know about the hook.
    return platform::CompareStringLocale(
               lcid, platform::NORM_IGNORECASE | platform::SORT_STRINGSORT,
               UpperCaseForLocaleW(a, lcid), UpperCaseForLocaleW(b, lcid)) == 0;
}

// ---- Hexadecimal ------------------------------------------------------------------------

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

AnsiString WideStringToHex(std::u16string_view s) {
    static const char kDigits[] = "0123456789ABCDEF";
    AnsiString out;
    out.reserve(s.size() * 4);
    for (char16_t u : s) {
        // The low byte is written first, so 'A' (U+0041) becomes "4100". HexToWideString expects
        // the same order.
        unsigned lo = u & 0xFF, hi = u >> 8;
        out.push_back(kDigits[lo >> 4]);
        out.push_back(kDigits[lo & 15]);
        out.push_back(kDigits[hi >> 4]);
        out.push_back(kDigits[hi & 15]);
    }
    return out;
}

WideString HexToWideString(std::string_view s) {
    WideString out;
    out.reserve(s.size() / 4);
    // Reads whole groups of four digits; one to three digits left at the end are dropped.
    for (size_t i = 0; i + 4 <= s.size(); i += 4) {
        int d[4];
        for (int k = 0; k < 4; ++k)
            d[k] = HexDigit(s[i + static_cast<size_t>(k)]);
        // A bad group still gives one character, so the characters after it keep their index.
        if (d[0] < 0 || d[1] < 0 || d[2] < 0 || d[3] < 0) {
            out.push_back(u'\uFFFD');
            continue;
        }
        // The first two digits are the low byte: "4100" gives 0x41 | 0x00 << 8, which is 'A'. The
        // shift binds tighter than the or, so only the second pair moves up.
        out.push_back(static_cast<char16_t>((d[0] << 4 | d[1]) | (d[2] << 4 | d[3]) << 8));
    }
    return out;
}

int32_t HexToInt(std::string_view s) {
    if (s.empty()) return HexNotSet;
    uint32_t sum = 0;
    size_t place = 0;
    // Works from the last digit, whose place is 0: "1F" gives 15 + (1 << 4) = 31. Digits beyond
    // the eighth are checked for validity but not added, since their shift would not fit 32 bits.
    for (size_t i = s.size(); i-- > 0; ++place) {
        int d = HexDigit(s[i]);
        if (d < 0) return HexNotSet;
        if (place < 8) {
            sum += static_cast<uint32_t>(d) << (4 * place);
            // The result is never negative: 7FFFFFFF is the largest value accepted. The test
            // follows each addition, and the eighth digit is the only one that can reach the
            // limit, so the sum cannot wrap.
            if (sum >= 0x80000000u) return HexNotSet;
        }
    }
    return static_cast<int32_t>(sum);
}

// ---- Letters and Roman numerals ---------------------------------------------------------

AnsiString IntToLetters(int32_t n) {
    if (n <= 0) return {};
    // The letter repeats once more after each 26 numbers: 26 is "Z", 27 is "AA", and 28 gives 27 /
    // 26 + 1 = 2 times 'A' + 1, "BB". The count is capped so that a large number cannot produce a
    // huge string.
    const auto count = static_cast<size_t>((n - 1) / 26 + 1);
    if (count > MaxRepeatedNumberForm) return {};
    return AnsiString(count, static_cast<char>('A' + (n - 1) % 26));
}

AnsiString IntToRoman(int32_t n) {
    static constexpr struct {
        int value;
        const char* text;
    } kSteps[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                  {90, "XC"},  {50, "L"},   {40, "XL"}, {10, "X"},   {9, "IX"},
                  {5, "V"},    {4, "IV"},   {1, "I"}};
    AnsiString out;
    if (n <= 0) return out;
    // Takes the largest step that fits until nothing is left. The subtractive pairs are steps of
    // their own and must stay in descending order with the rest: 1994 gives M, CM, XC, IV.
    // Thousands simply repeat M.
    for (const auto& step : kSteps) {
        while (n >= step.value) {
            out += step.text;
            n -= step.value;
        }
    }
    return out;
}

int32_t RomanToInt(std::string_view s, int32_t defaultValue) {
    auto value = [](char c) -> int {
        switch (c) {
        case 'I':
            return 1;
        case 'V':
            return 5;
        case 'X':
            return 10;
        case 'L':
            return 50;
        case 'C':
            return 100;
        case 'D':
            return 500;
        case 'M':
            return 1000;
        default:
            return 0;
        }
    };
    int64_t sum = 0;
    // A smaller digit before a larger one is subtracted and both are consumed: "XIV" adds 10, then
    // 5 - 1, giving 14. The order of digits is not checked, so "IIII" is 4. Small letters give the
    // default value, and an empty string gives 0.
    for (size_t i = 0; i < s.size();) {
        int v = value(s[i]);
        if (v == 0) return defaultValue;
        if (i + 1 < s.size()) {
            int next = value(s[i + 1]);
            if (next == 0) return defaultValue;
            if (next > v) {
                sum += next - v;
                i += 2;
                continue;
            }
        }
        sum += v;
        ++i;
        // The sum is 64 bits wide, so it can pass INT32_MAX without overflow and be rejected here,
        // or after the loop when the last step was a subtractive pair.
        if (sum > INT32_MAX) return defaultValue;
    }
    return sum > INT32_MAX ? defaultValue : static_cast<int32_t>(sum);
}

// ---- Ordinal suffixes -------------------------------------------------------------------

namespace {

// Suffixes are UTF-8 text here and converted to the caller's form at the end.
std::string OrdinalSuffix(uint64_t n, int lang) {
    // Languages differ in what decides the suffix: the last digit, the last two digits, or, in
    // Catalan and French, the whole number, so that French 1 takes "er" but 101 takes "e".
    uint64_t m100 = n % 100, m10 = n % 10;
    switch (lang) {
    case LANG_CATALAN:
        // The Catalan abbreviations: 1r, 2n, 3r, 4t, then è for every other number (14è).
        switch (n) {
        case 1:
            return "r";
        case 2:
            return "n";
        case 3:
            return "r";
        case 4:
            return "t";
        default:
            return "è";
        }
    case LANG_CZECH:
    case LANG_GERMAN:
    case LANG_FINNISH:
    case LANG_NORWEGIAN:
        return ".";
    case LANG_DANISH:
        switch (m100) {
        case 0:
            return "ende";
        case 1:
            return "ste";
        case 2:
            return "nden";
        case 3:
            return "dje";
        case 4:
            return "rde";
        case 5:
        case 6:
        case 11:
        case 12:
        case 30:
            return "te";
        default:
            return "nde";
        }
    case LANG_SPANISH:
    case LANG_ITALIAN:
    case LANG_PORTUGUESE:
        return "º";
    case LANG_FRENCH:
        return n == 1 ? "er" : "e";
    case LANG_DUTCH:
        return "e";
    case LANG_SWEDISH:
        // 11 and 12 are tested before the last digit, which would give them ":a"; 21 and 22 do
        // take ":a".
        if (m100 == 11 || m100 == 12) return ":e";
        return (m10 == 1 || m10 == 2) ? ":a" : ":e";
    default:
        // The teens come first, since their last digit would mislead: 111 is "111th" but 121 is
        // "121st".
        if (m100 >= 11 && m100 <= 13) return "th";
        switch (m10) {
        case 1:
            return "st";
        case 2:
            return "nd";
        case 3:
            return "rd";
        default:
            return "th";
        }
    }
}

uint64_t Magnitude(int64_t n) {
    // Subtracting from zero in unsigned arithmetic is defined for each input, including INT64_MIN.
    return n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
}

} // namespace

WideString FormatOrdinalNumberW(int64_t n, int primaryLanguage) {
    // The sign comes from the signed number and the suffix from its magnitude, so -21 gives
    // "-21st". The mask lets callers pass a full locale identifier as well as a primary language.
    std::string text = std::to_string(n) + OrdinalSuffix(Magnitude(n), primaryLanguage & 0x3FF);
    return platform::Utf8ToWide(text);
}

AnsiString FormatOrdinalNumber(int64_t n, int primaryLanguage) {
    return platform::WideToMultiByte(platform::CP_ACP, FormatOrdinalNumberW(n, primaryLanguage));
}

// ---- Numbers in words -------------------------------------------------------------------
// Words are built in lower case as UTF-8; the first letter is upper-cased at the end.

namespace {

// The largest number the word builders can take. The highest scale of the English, German and
// French tables is a billion, so above this limit a group would pass 999 and index beyond the word
// arrays.
constexpr uint64_t kWordsLimit = 999'999'999'999ULL;

bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void Join(std::string& text, const std::string& part, const char* sep = " ") {
    // Skips an empty part together with its separator, so callers can join optional groups without
    // leaving stray blanks.
    if (part.empty()) return;
    if (!text.empty()) text += sep;
    text += part;
}

// English ---------------------------------------------------------------------------------

const char* const kEnOnes[20] = {"zero",    "one",     "two",       "three",    "four",
                                 "five",    "six",     "seven",     "eight",    "nine",
                                 "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                 "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char* const kEnTens[10] = {"",      "",      "twenty",  "thirty", "forty",
                                 "fifty", "sixty", "seventy", "eighty", "ninety"};

std::string EnglishGroup(unsigned k) {
    std::string text;
    // Expects 1 to 999. A remainder of 0 has to return here, or "zero" would follow "hundred". 342
    // gives "three hundred forty-two".
    if (k >= 100) {
        text = std::string(kEnOnes[k / 100]) + " hundred";
        k %= 100;
        if (k == 0) return text;
    }
    std::string part;
    if (k >= 20) {
        part = kEnTens[k / 10];
        if (k % 10 != 0) part += std::string("-") + kEnOnes[k % 10];
    } else {
        part = kEnOnes[k];
    }
    Join(text, part);
    return text;
}

std::string EnglishWords(uint64_t v) {
    if (v == 0) return "zero";
    static constexpr struct {
        uint64_t scale;
        const char* name;
    } kScales[] = {{1'000'000'000ULL, "billion"}, {1'000'000ULL, "million"}, {1000ULL, "thousand"}};
    std::string text;
    // The scales must descend: each step leaves a remainder below its scale, which keeps the next
    // group under 1000. 1002015 gives "one million two thousand fifteen".
    for (const auto& s : kScales) {
        if (v >= s.scale) {
            Join(text, EnglishGroup(static_cast<unsigned>(v / s.scale)) + " " + s.name);
            v %= s.scale;
        }
    }
    if (v > 0) Join(text, EnglishGroup(static_cast<unsigned>(v)));
    return text;
}

std::string EnglishOrdinal(const std::string& cardinal) {
    static constexpr struct {
        const char* word;
        const char* ordinal;
    } kIrregular[] = {{"one", "first"},          {"two", "second"},       {"three", "third"},
                      {"five", "fifth"},         {"eight", "eighth"},     {"nine", "ninth"},
                      {"twelve", "twelfth"},     {"twenty", "twentieth"}, {"thirty", "thirtieth"},
                      {"forty", "fortieth"},     {"fifty", "fiftieth"},   {"sixty", "sixtieth"},
                      {"seventy", "seventieth"}, {"eighty", "eightieth"}, {"ninety", "ninetieth"}};
    // Steps back to the start of the last word, which may follow a blank or a hyphen. Only that
    // word changes: "forty-two" becomes "forty-second". Words not in the table simply take "th".
    size_t start = cardinal.size();
    while (start > 0 && std::isalpha(static_cast<unsigned char>(cardinal[start - 1])))
        --start;
    std::string last = cardinal.substr(start);
    for (const auto& r : kIrregular)
        if (last == r.word) return cardinal.substr(0, start) + r.ordinal;
    return cardinal + "th";
}

// German ----------------------------------------------------------------------------------

const char* const kDeOnes[20] = {"null",     "eins",     "zwei",     "drei",     "vier",
                                 "fünf",     "sechs",    "sieben",   "acht",     "neun",
                                 "zehn",     "elf",      "zwölf",    "dreizehn", "vierzehn",
                                 "fünfzehn", "sechzehn", "siebzehn", "achtzehn", "neunzehn"};
const char* const kDeTens[10] = {"",        "",        "zwanzig", "dreißig", "vierzig",
                                 "fünfzig", "sechzig", "siebzig", "achtzig", "neunzig"};

// One in compounds is "ein" (einundzwanzig, eintausend); "eins" only stands at the end.
std::string GermanTwoDigits(unsigned d, bool compound) {
    // An empty result lets a round hundred stand alone. The units come before the tens: 21 is
    // "ein" + "und" + "zwanzig", whatever compound says.
    if (d == 0) return {};
    if (d == 1) return compound ? "ein" : "eins";
    if (d < 20) return kDeOnes[d];
    unsigned u = d % 10;
    std::string text;
    if (u != 0) text = std::string(u == 1 ? "ein" : kDeOnes[u]) + "und";
    return text + kDeTens[d / 10];
}

// A group below 1000. A leading hundred on its own is "hundert" (100 to 199); after a
// higher group it is "einhundert" (eintausendeinhundert).
std::string GermanGroup(unsigned k, bool leading, bool compound) {
    std::string text;
    unsigned h = k / 100;
    if (h == 1)
        text = leading ? "hundert" : "einhundert";
    else if (h > 1)
        text = std::string(kDeOnes[h]) + "hundert";
    text += GermanTwoDigits(k % 100, compound);
    return text;
}

std::string GermanBelowMillion(unsigned n, bool leading) {
    unsigned t = n / 1000, r = n % 1000;
    std::string text;
    if (t > 0) text = GermanGroup(t, leading, true) + "tausend";
    // The rest counts as leading only if no thousands precede it: 100 gives "hundert", but 1100
    // gives "eintausendeinhundert". With r equal to 0 nothing is added.
    if (r > 0) text += GermanGroup(r, leading && t == 0, false);
    return text;
}

std::string GermanWords(uint64_t v) {
    if (v == 0) return "null";
    static constexpr struct {
        uint64_t scale;
        const char* one;
        const char* many;
    } kScales[] = {{1'000'000'000ULL, "Milliarde", "Milliarden"},
                   {1'000'000ULL, "Million", "Millionen"}};
    std::string text;
    for (const auto& s : kScales) {
        if (v >= s.scale) {
            auto count = static_cast<unsigned>(v / s.scale);
            std::string part;
            // A single million or billion needs the feminine "eine" and the singular noun, which
            // GermanGroup does not supply.
            if (count == 1) {
                part = std::string("eine ") + s.one;
            } else {
                part = GermanGroup(count, true, true);
                if (count % 100 == 1) part += "e"; // hunderteine Millionen
                part = part + " " + s.many;
            }
            Join(text, part);
            v %= s.scale;
        }
    }
    // The part below a million is leading only when no scale word came before it, so 1000100 ends
    // in "eintausend" without affecting the form of a plain 100, and 1000100 closes with
    // "einhundert".
    if (v > 0) Join(text, GermanBelowMillion(static_cast<unsigned>(v), text.empty()));
    return text;
}

std::string GermanOrdinal(std::string text) {
    // Large ordinals are written as one word: "zwei Millionen" -> "zweimillionste".
    static constexpr struct {
        const char* tail;
        const char* stem;
    } kScaleTails[] = {{" Millionen", "millionste"},
                       {" Million", "millionste"},
                       {" Milliarden", "milliardste"},
                       {" Milliarde", "milliardste"}};
    for (const auto& s : kScaleTails) {
        // Applies only when the number ends in a scale word. For "eine Milliarde zwei Millionen"
        // the count "zwei" is cut off and joined to the stem, giving "eine Milliarde
        // zweimillionste".
        if (EndsWith(text, s.tail)) {
            text.resize(text.size() - std::string_view(s.tail).size());
            size_t space = text.rfind(' ');
            std::string count = text.substr(space == std::string::npos ? 0 : space + 1);
            text.resize(space == std::string::npos ? 0 : space + 1);
            // One million is "millionste", without a count before it.
            if (count == "eine") count.clear();
            return text + count + s.stem;
        }
    }
    static constexpr struct {
        const char* tail;
        const char* replacement;
    } kEndings[] = {{"null", "nullte"},       {"eins", "erste"}, {"drei", "dritte"},
                    {"acht", "achte"},        {"ig", "igste"},   {"hundert", "hundertste"},
                    {"tausend", "tausendste"}};
    // Only the end of the text is looked at, so compounds work too: "hunderteins" becomes
    // "hunderterste". Numbers with no listed ending take "te", as in "vierte".
    for (const auto& e : kEndings) {
        if (EndsWith(text, e.tail)) {
            text.resize(text.size() - std::string_view(e.tail).size());
            return text + e.replacement;
        }
    }
    return text + "te";
}

// Spanish ---------------------------------------------------------------------------------

const char* const kEsOnes[30] = {
    "cero",         "uno",         "dos",        "tres",        "cuatro",     "cinco",
    "seis",         "siete",       "ocho",       "nueve",       "diez",       "once",
    "doce",         "trece",       "catorce",    "quince",      "dieciséis",  "diecisiete",
    "dieciocho",    "diecinueve",  "veinte",     "veintiuno",   "veintidós",  "veintitrés",
    "veinticuatro", "veinticinco", "veintiséis", "veintisiete", "veintiocho", "veintinueve"};
const char* const kEsTens[10] = {"",          "",        "",        "treinta", "cuarenta",
                                 "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
const char* const kEsHundreds[10] = {
    "",           "ciento",      "doscientos",  "trescientos", "cuatrocientos",
    "quinientos", "seiscientos", "setecientos", "ochocientos", "novecientos"};

// `apocope`: the number stands before a noun (mil, millones), where uno becomes un.
std::string SpanishTwoDigits(unsigned d, bool apocope) {
    if (d == 0) return {};
    // Numbers up to 29 are single words from the table; from 31 on tens and units are joined by
    // "y". Before a noun 21 becomes "veintiún" and 31 "treinta y un".
    if (d <= 29) {
        if (apocope && d == 1) return "un";
        if (apocope && d == 21) return "veintiún";
        return kEsOnes[d];
    }
    std::string text = kEsTens[d / 10];
    unsigned u = d % 10;
    if (u != 0) text += std::string(" y ") + (apocope && u == 1 ? "un" : kEsOnes[u]);
    return text;
}

std::string SpanishGroup(unsigned k, bool apocope) {
    // Exactly 100 is "cien", while 101 is "ciento uno". For 0 both parts are empty and so is the
    // result, which lets callers join it without a test.
    if (k == 100) return "cien";
    std::string text = kEsHundreds[k / 100];
    Join(text, SpanishTwoDigits(k % 100, apocope));
    return text;
}

std::string SpanishBelowMillion(unsigned n, bool apocope) {
    unsigned t = n / 1000, r = n % 1000;
    std::string text;
    // One thousand is just "mil", with no "un" before it.
    if (t == 1)
        text = "mil";
    else if (t > 1)
        text = SpanishGroup(t, true) + " mil";
    Join(text, SpanishGroup(r, apocope));
    return text;
}

std::string SpanishWords(uint64_t v) {
    if (v == 0) return "cero";
    std::string text;
    if (v >= 1'000'000) {
        auto m = static_cast<unsigned>(v / 1'000'000); // below a million millions
        // The count of millions may itself contain thousands: 1000000000 gives a count of 1000 and
        // reads "mil millones". The count stands before a noun, hence the short forms.
        text = m == 1 ? "un millón" : SpanishBelowMillion(m, true) + " millones";
        v %= 1'000'000;
    }
    if (v > 0) Join(text, SpanishBelowMillion(static_cast<unsigned>(v), false));
    return text;
}

// French ----------------------------------------------------------------------------------

const char* const kFrOnes[20] = {"zéro",   "un",    "deux",     "trois",    "quatre",
                                 "cinq",   "six",   "sept",     "huit",     "neuf",
                                 "dix",    "onze",  "douze",    "treize",   "quatorze",
                                 "quinze", "seize", "dix-sept", "dix-huit", "dix-neuf"};
const char* const kFrTens[6] = {"", "", "vingt", "trente", "quarante", "cinquante"};

// A group below 1000. `plural`: the group ends the number or stands before a noun
// (millions), so a final "cent" or "quatre-vingt" takes its "s"; before "mille" it does not.
std::string FrenchGroup(unsigned k, bool plural) {
    std::string text;
    if (k >= 100) {
        unsigned h = k / 100;
        // The hundreds are removed before the test, so the "s" is added only when nothing follows:
        // 200 is "deux cents" and 201 "deux cent un". Before "mille" the caller passes plural as
        // false.
        k %= 100;
        text = h == 1 ? "cent" : std::string(kFrOnes[h]) + " cent";
        if (h > 1 && k == 0 && plural) text += "s";
        if (k == 0) return text;
    }
    std::string part;
    if (k >= 20) {
        unsigned u;
        if (k < 60) {
            part = kFrTens[k / 10];
            u = k % 10;
        } else if (k < 80) {
            part = "soixante";
            // The sixties and seventies count on from sixty, so u runs to 19 and picks the teens:
            // 75 is "soixante-quinze" and 71 "soixante et onze".
            u = k - 60;
        } else {
            part = "quatre-vingt";
            u = k - 80;
            if (u == 0) {
                if (plural) part += "s";
            } else {
                part += std::string("-") + kFrOnes[u];
            }
            // The eighties and nineties are already complete, and zero keeps the shared code below
            // from adding the unit twice or using "et": 81 is "quatre-vingt-un".
            u = 0;
        }
        if (u == 1 || u == 11)
            part += std::string(" et ") + kFrOnes[u];
        else if (u > 0)
            part += std::string("-") + kFrOnes[u];
    } else {
        part = kFrOnes[k];
    }
    Join(text, part);
    return text;
}

std::string FrenchWords(uint64_t v) {
    if (v == 0) return "zéro";
    static constexpr struct {
        uint64_t scale;
        const char* name;
    } kScales[] = {{1'000'000'000ULL, "milliard"}, {1'000'000ULL, "million"}};
    std::string text;
    for (const auto& s : kScales) {
        if (v >= s.scale) {
            auto count = static_cast<unsigned>(v / s.scale);
            Join(text, FrenchGroup(count, true) + " " + s.name + (count > 1 ? "s" : ""));
            v %= s.scale;
        }
    }
    unsigned t = static_cast<unsigned>(v / 1000), r = static_cast<unsigned>(v % 1000);
    // 1000 is "mille" alone. FrenchGroup would return "zéro" for 0, so both groups are tested
    // before the call.
    if (t > 0) Join(text, t == 1 ? std::string("mille") : FrenchGroup(t, false) + " mille");
    if (r > 0) Join(text, FrenchGroup(r, true));
    return text;
}

std::string FrenchOrdinal(uint64_t v, std::string text) {
    // Only the numbers 0 and 1 themselves are special; 21 goes through the rules below and becomes
    // "vingt et unième".
    if (v == 0) return "zéro";
    if (v == 1) return "premier";
    // Ordinals of multiples keep no plural "s": deux centième, quatre-vingtième.
    if (EndsWith(text, "cents") || EndsWith(text, "vingts") || EndsWith(text, "ons") ||
        EndsWith(text, "ards"))
        text.pop_back();
    // Runs after the plural "s" is gone. The stem then adapts to the ending: "quatre" loses its e,
    // "neuf" turns to "neuv" and "cinq" to "cinqu" before "ième" is added.
    if (EndsWith(text, "e"))
        text.pop_back();
    else if (EndsWith(text, "f"))
        text.back() = 'v';
    else if (EndsWith(text, "q"))
        text += "u";
    return text + "ième";
}

const char* MinusWord(int lang) {
    switch (lang) {
    case LANG_SPANISH:
        return "menos";
    case LANG_FRENCH:
        return "moins";
    // Covers English and German, which share the word.
    default:
        return "minus";
    }
}

int WordsLanguage(int primaryLanguage) {
    // Reduces a full locale identifier to its primary language. Languages without a word builder
    // fall back to English.
    int lang = primaryLanguage & 0x3FF;
    switch (lang) {
    case LANG_GERMAN:
    case LANG_SPANISH:
    case LANG_FRENCH:
        return lang;
    default:
        return LANG_ENGLISH;
    }
}

std::string CardinalWords(uint64_t v, int lang) {
    switch (lang) {
    case LANG_GERMAN:
        return GermanWords(v);
    case LANG_SPANISH:
        return SpanishWords(v);
    case LANG_FRENCH:
        return FrenchWords(v);
    default:
        return EnglishWords(v);
    }
}

std::string OrdinalWords(uint64_t v, int lang) {
    // The ordinal is derived from the finished cardinal text by changing its end. French also
    // needs the number itself for 0 and 1, and Spanish returns the cardinal words unchanged.
    std::string cardinal = CardinalWords(v, lang);
    switch (lang) {
    case LANG_GERMAN:
        return GermanOrdinal(cardinal);
    case LANG_SPANISH:
        return cardinal;
    case LANG_FRENCH:
        return FrenchOrdinal(v, cardinal);
    default:
        return EnglishOrdinal(cardinal);
    }
}

WideString CapitalizeFirst(const std::string& utf8) {
    WideString w = platform::Utf8ToWide(utf8);
    // Done on UTF-16, where an accented first letter is one unit rather than several UTF-8 bytes.
    if (!w.empty()) w[0] = platform::SimpleUpperChar(w[0]);
    return w;
}

WideString Words(int64_t n, int primaryLanguage, bool ordinal) {
    int lang = WordsLanguage(primaryLanguage);
    uint64_t mag = Magnitude(n);
    // Numbers too large for words are returned as plain signed digits, in the ordinal form as
    // well.
    if (mag > kWordsLimit) return platform::Utf8ToWide(std::to_string(n));
    std::string text = ordinal ? OrdinalWords(mag, lang) : CardinalWords(mag, lang);
    // The minus word is added before capitalizing, so it takes the capital letter: -5 gives "Minus
    // five".
    if (n < 0) text = std::string(MinusWord(lang)) + " " + text;
    return CapitalizeFirst(text);
}

} // namespace

WideString NumberToWordsW(int64_t n, int primaryLanguage) {
    return Words(n, primaryLanguage, false);
}

WideString NumberToOrdinalWordsW(int64_t n, int primaryLanguage) {
    return Words(n, primaryLanguage, true);
}

AnsiString NumberToWords(int64_t n, int primaryLanguage) {
    // Converts the finished UTF-16 text, so both versions follow the same language rules.
    return platform::WideToMultiByte(platform::CP_ACP, NumberToWordsW(n, primaryLanguage));
}

AnsiString NumberToOrdinalWords(int64_t n, int primaryLanguage) {
    return platform::WideToMultiByte(platform::CP_ACP, NumberToOrdinalWordsW(n, primaryLanguage));
}

} // namespace mv
