/*
 * Holds the automatic text corrections of each language: exception lists, replacement pairs,
 * ordinal endings, quote styles, separator tables and ligatures. A language's options are built on
 * first request by laying the user's stored additions and removals over lists read from resources,
 * and saving writes back the differences from those lists. Replacement pairs are lines of key, tab
 * and value kept in the locale's collation order, which the binary search depends on, so a change
 * to them has to keep that order and rebuild the first-letter index. Settings are read and written
 * under a base path that is set for a scope and then restored. The spellchecker reaches the same
 * data through an adapter that asks the global manager at the time of the call.
 */
#include "proofing/Autocorrect.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "foundation/ConstTables.h"
#include "foundation/Options.h"
#include "foundation/Resources.h"
#include "foundation/Settings.h"
#include "foundation/TextUtils.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"
#include "proofing/Hyphenation.h"
#include "proofing/SpellcheckLexicon.h"
#include "proofing/SpellcheckManager.h"

namespace mv {

namespace {

// The low ten bits of a Windows language identifier are its primary language: 0x040C and 0x0C0C
// both give 12, so regional varieties share one set of options.
constexpr uint32_t AcLangMask = 0x3FF;
constexpr uint32_t AcGerman = 7, AcEnglish = 9, AcSpanish = 10, AcFrench = 12;
// Languages whose settings an INI file receives even when they were never asked for.
constexpr uint32_t AcLastSettingsLang = 97;
// A name's position is also its index in FBuiltIn and FSaved and matches the lists array in
// SaveSettings, so the order can only be changed in all of them together.
constexpr const char* AcListNames[] = {"CapSentEx", "OtherEx", "RplcTxt"};

// Adds the default sublanguage to a primary language: 7 becomes 0x407. Collation and code page
// lookups need such a full identifier.
uint32_t AcLcidOf(uint32_t Lang) {
    return Lang | 0x400;
}

std::string AcLangKey(uint32_t Lang) {
    return "Autocorrect\\" + std::to_string(Lang);
}

// Base path for the long lists and their removals. The flags, quote style and separator tables go
// through OptionsRootKey and OpenKey instead.
std::string AcListPath(uint32_t Lang) {
    return std::string(OptionsRootKey) + AcLangKey(Lang) + "\\";
}

// Sets a store's base path for the time of a scope.
class TAcPathScope {
public:
    // Old takes its copy of the path before the body overwrites it. The store has to outlive the
    // scope, which holds just a reference.
    TAcPathScope(TSettingsStorage& S, std::string Path) : S(S), Old(S.Path) {
        S.Path = std::move(Path);
    }
    // Restoring in the destructor also covers early returns and exceptions, so a failed read does
    // not leave the store pointing at a language's key.
    ~TAcPathScope() { S.Path = Old; }
    TAcPathScope(const TAcPathScope&) = delete;
    TAcPathScope& operator=(const TAcPathScope&) = delete;

private:
    TSettingsStorage& S;
    std::string Old;
};

// The key part of a list line; a line without a tab, as in the exception lists, is its own key.
// The view points into the caller's line and is valid no longer than that line.
std::string_view AcKeyOf(std::string_view Line) {
    const size_t tab = Line.find('\t');
    return tab == std::string_view::npos ? Line : Line.substr(0, tab);
}

bool AcIsRplcList(std::string_view List) {
    return List == "RplcTxt";
}

// Changes ASCII letters alone, whatever the locale, to form resource names: CapSentEx becomes
// CAPSENTEX.
std::string AcUpperAscii(std::string_view S) {
    std::string out(S);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return out;
}

// An empty resource counts as missing, and Bytes is then left as it was.
bool AcReadProgramResource(std::string_view Name, std::string& Bytes) {
    const std::span<const uint8_t> data = GetResourceData(Name, "TXT");
    if (data.empty()) return false;
    Bytes.assign(reinterpret_cast<const char*>(data.data()), data.size());
    return true;
}

// Roman numerals: the value of an upper-case numeral in its canonical form, -1 otherwise
// (no "IIII", "VX" or "IC").
int32_t AcRomanValue(std::string_view S) {
    // The longest canonical numeral below 4000 is MMMDCCCLXXXVIII (3888) with 15 letters, so
    // anything longer can be refused before converting.
    if (S.empty() || S.size() > 15) return -1;
    // Converting the value back enforces the canonical form: if IIII is read as 4, it comes back
    // as IV and does not match.
    const int32_t v = RomanToInt(S, -1);
    return v > 0 && IntToRoman(v) == S ? v : -1;
}

// Number stays empty when the word has no leading digits or its Roman letters form no valid
// numeral; Roman is set in the latter case too, so test Number first.
struct TAcOrdinalParts {
    std::string Number; // decimal digits
    std::string Ending;
    bool Roman = false;
};

// Splits a word after its leading number: 21st gives 21 and st, and with Roman numerals allowed
// XIXe gives 19 and e. The numeral letters are taken greedily and in upper case only, so a
// lower-case ending stops the run.
TAcOrdinalParts AcSplitOrdinal(std::string_view Word, bool AllowRoman) {
    TAcOrdinalParts p;
    auto isRoman = [](char C) {
        return std::string_view("CDILMVX").find(C) != std::string_view::npos;
    };
    size_t n = 0;
    if (AllowRoman && !Word.empty() && isRoman(Word[0])) {
        while (n < Word.size() && isRoman(Word[n]))
            ++n;
        p.Roman = true;
        const int32_t v = AcRomanValue(Word.substr(0, n));
        if (v > 0) p.Number = std::to_string(v);
    } else {
        while (n < Word.size() && Word[n] >= '0' && Word[n] <= '9')
            ++n;
        p.Number = std::string(Word.substr(0, n));
    }
    p.Ending = std::string(Word.substr(n));
    return p;
}

// Latin-1 letters without their accents, for comparisons that ignore accents.
char AcStripAccent(uint8_t B) {
    // Each string has 32 letters, one for each code of its range, so the index is the distance
    // from the range's first code: 233 (e with acute) is index 9 of the lower row and gives e.
    // Adding or dropping a letter would shift all that follow.
    static const char* const Upper = "AAAAAAACEEEEIIIIDNOOOOO*OUUUUYTs"; // 192-223
    static const char* const Lower = "aaaaaaaceeeeiiiidnooooo/ouuuuyty"; // 224-255
    if (B >= 192 && B <= 223) return Upper[B - 192];
    if (B >= 224) return Lower[B - 224];
    return char(B);
}

} // namespace

// ---- Front-coded word lists ------------------------------------------------------------------

void LoadResourceList(std::vector<std::string>& List, std::string_view ResourceName) {
    // A missing resource empties List instead of keeping its old contents. The lines are returned
    // as split; expanding their front coding is a separate step.
    std::string bytes;
    List = AcReadProgramResource(ResourceName, bytes) ? SplitResourceLines(bytes)
                                                      : std::vector<std::string>();
}

// Writes four hex digits for each UTF-16 unit, low byte first, after the mark: U+2019 becomes
// 1920. A tab or line break in the text thus cannot break the one-line key and value format, and
// no character depends on the code page.
std::string EncodeStoredValue(std::u16string_view Text) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string out(StoredValueMark);
    for (char16_t c : Text) {
        const uint8_t lo = uint8_t(c & 0xFF), hi = uint8_t(c >> 8);
        out += Hex[lo >> 4];
        out += Hex[lo & 15];
        out += Hex[hi >> 4];
        out += Hex[hi & 15];
    }
    return out;
}

// Accepts the digits with or without the mark and in either case. Decoding stops at the first
// group with a character that is no hex digit, keeping what came before, and an incomplete last
// group is dropped.
std::u16string DecodeStoredValue(std::string_view Stored) {
    if (Stored.substr(0, StoredValueMark.size()) == StoredValueMark)
        Stored.remove_prefix(StoredValueMark.size());
    auto nibble = [](char C) -> int {
        if (C >= '0' && C <= '9') return C - '0';
        if (C >= 'A' && C <= 'F') return C - 'A' + 10;
        if (C >= 'a' && C <= 'f') return C - 'a' + 10;
        return -1;
    };
    std::u16string out;
    for (size_t i = 0; i + 4 <= Stored.size(); i += 4) {
        int d[4];
        for (int k = 0; k < 4; ++k)
            d[k] = nibble(Stored[i + size_t(k)]);
        if (d[0] < 0 || d[1] < 0 || d[2] < 0 || d[3] < 0) break;
        // The first digit pair is the low byte: 1920 gives 0x19 and 0x20, which combine to U+2019.
        out += char16_t((d[0] << 4 | d[1]) | (d[2] << 4 | d[3]) << 8);
    }
    return out;
}

// ---- Spacing tables ------------------------------------------------------------------------

namespace {

// The cast to uint8_t matters because char may be signed, and bytes above 127 would become
// negative indexes. Codes are not range-checked and must lie within 0 to 255.
std::array<uint8_t, 256> AcMakeTable(std::string_view Chars, std::initializer_list<int> Codes) {
    std::array<uint8_t, 256> t{};
    for (char c : Chars)
        t[uint8_t(c)] = 1;
    for (int c : Codes)
        t[size_t(c)] = 1;
    return t;
}

// Looks at the user's locale, not at the language of the text, so the Spanish inverted marks join
// the tables of all languages for such a user.
bool AcUserIsSpanish() {
    return (platform::UserDefaultLcid() & AcLangMask) == AcSpanish;
}

// The options constructor passes a bare primary language, which cannot tell Canadian French from
// other French; the user's locale 0x0C0C decides that instead.
bool AcFrenchDefaults(uint32_t Lang) {
    return (Lang & AcLangMask) == AcFrench && platform::UserDefaultLcid() != 0x0C0C;
}

} // namespace

// All characters that can be separators at all; AcTableFromString drops anything not in here. The
// table is built on the first call, so a later change of the user's locale does not reach it.
const std::array<uint8_t, 256>& AutocorrectSeparators() {
    static const std::array<uint8_t, 256> Table = [] {
        std::array<uint8_t, 256> t =
            AcMakeTable(" !\"#$%()*+,-./:;<=>?@[\\]^_{|}~",
                        {2,  3,  4,  5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15, 17,
                         19, 20, 21, 128, 130, 132, 133, 147, 148, 153, 169, 171, 174, 187});
        if (AcUserIsSpanish()) t[161] = t[191] = 1;
        return t;
    }();
    return Table;
}

// Has opening marks such as ( and [, whose closing partners are in DefaultSepR, while marks like *
// and - are in both. The French defaults take out the dollar sign and codes 128 and 171.
std::array<uint8_t, 256> DefaultSepL(uint32_t Lang) {
    std::array<uint8_t, 256> t = AcMakeTable(
        " #$(*+-/=@[^_{~", {2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 19, 20, 21, 128, 132, 147, 171});
    if (AcUserIsSpanish()) t[161] = t[191] = 1;
    if (AcFrenchDefaults(Lang)) t['$'] = t[128] = t[171] = 0;
    return t;
}

// The counterpart of DefaultSepL with the closing marks and sentence punctuation. The French
// defaults take out !, %, :, ? and code 187, and add the equals sign, which the general table
// lacks.
std::array<uint8_t, 256> DefaultSepR(uint32_t Lang) {
    std::array<uint8_t, 256> t = AcMakeTable(
        " !%)*+,-./:;?@]^_}~", {2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 17, 19, 20, 21, 130, 148, 187});
    if (AcFrenchDefaults(Lang)) {
        for (int c : {int('!'), int('%'), int(':'), int('?'), 187})
            t[size_t(c)] = 0;
        t['='] = 1;
    }
    return t;
}

namespace {

// A stored table: the control codes and the space from the default (they are never stored),
// then the separators among the stored characters (en and em dash as the buffer's codes).
std::array<uint8_t, 256> AcTableFromString(std::string_view Stored,
                                           const std::array<uint8_t, 256>& Default) {
    std::array<uint8_t, 256> t{};
    // These codes have to come from the default because AcTableToString leaves them out; codes 14
    // and 15 are the exception and travel as dashes.
    for (size_t c = 0; c <= 32; ++c)
        t[c] = Default[c];
    for (char ch : Stored) {
        uint8_t c = uint8_t(ch);
        // Undoes the mapping of AcTableToString. Neither default table sets 14 or 15, so the
        // stored string alone decides on the dashes.
        if (c == 150) c = 15;
        if (c == 151) c = 14;
        // Characters outside the separator set are ignored, so a letter in a damaged or
        // hand-edited setting cannot turn into a separator.
        if (AutocorrectSeparators()[c]) t[c] = 1;
    }
    return t;
}

// The inverse of AcTableFromString. The tests for 14 and 15 have to come before the one against
// 32, which would otherwise drop the dashes with the other control codes.
std::string AcTableToString(const std::array<uint8_t, 256>& Table) {
    std::string s;
    for (size_t c = 0; c < 256; ++c) {
        if (!Table[c]) continue;
        if (c == 14)
            s += char(151);
        else if (c == 15)
            s += char(150);
        else if (c > 32)
            s += char(c);
    }
    return s;
}

} // namespace

// ---- TAutocorrectLangOptions ---------------------------------------------------------------

TAutocorrectLangOptions::TAutocorrectLangOptions(uint32_t LangId, TSettingsStorage* Settings,
                                                 const TAutocorrectResources& Resources)
    : Lang(LangId & AcLangMask),
      FResources(Resources ? Resources : TAutocorrectResources(&AcReadProgramResource)) {
    // The code page comes first because the lists below are converted through it. The defaults
    // likewise precede the settings, as each read falls back on the value already in the member.
    FCodePage = TLexiconCodePage(AcLcidOf(Lang)).CodePage();
    // A language with no flags of its own in the table keeps the initial FlagsIndex.
    for (size_t i = 0; i < AutocorrectLangFlags.size(); ++i)
        if (uint32_t(AutocorrectLangFlags[i].Language) == Lang && AutocorrectLangFlags[i].Count > 0)
            FlagsIndex = int32_t(i);
    // Bit 31 stays clear so that the value fits the signed integer it is stored as. French starts
    // with the bit of value 2 off, and other languages with all 31 bits on.
    Flags = Lang == AcFrench ? 0x7FFFFFFD : 0x7FFFFFFF;
    // Style 3, the guillemets pointing inwards, is no language's default here and comes from the
    // settings.
    Quotes = Lang == AcGerman ? 2 : Lang == AcFrench ? 1 : 0;
    SepL = DefaultSepL(Lang);
    SepR = DefaultSepR(Lang);
    if (Settings) {
        TAcPathScope scope(*Settings, OptionsRootKey);
        Settings->OpenKey(AcLangKey(Lang));
        Flags = uint32_t(Settings->ReadInteger("Flags", 0, 0x7FFFFFFF, int32_t(Flags)));
        AllowQuotes = Settings->ReadBool("AllowQuotes", AllowQuotes);
        Quotes = uint8_t(Settings->ReadInteger("Quotes", 0, 3, Quotes));
        // The check keeps the default table when nothing is stored. AcTableFromString takes just
        // codes 0 to 32 from the default, so running it without a stored value would lose the
        // default's printable separators.
        if (Settings->ValueExists("SepL"))
            SepL = AcTableFromString(Settings->ReadString("SepL", ""), SepL);
        if (Settings->ValueExists("SepR"))
            SepR = AcTableFromString(Settings->ReadString("SepR", ""), SepR);
        TwoSentSpcs = Settings->ReadBool("TwoSentSpcs", TwoSentSpcs);
        NonbrSpcs = Settings->ReadBool("NonbrSpcs", NonbrSpcs);
    }
    CapSentEx = MergeList("CapSentEx", Settings);
    OtherEx = MergeList("OtherEx", Settings);
    RplcTxt = MergeList("RplcTxt", Settings);
    std::string bytes;
    // A language with its own resource, such as ORDINALS_9, has a fixed list: the user's stored
    // ordinals are not read and SaveSettings does not write any. Other languages take the list
    // from the settings.
    if (FResources("ORDINALS_" + std::to_string(Lang), bytes)) {
        Ordinals = SplitResourceLines(bytes);
        // Front coding builds a line from the one before it, so empty lines may be removed only
        // after the expansion.
        ExpandFrontCodedList(Ordinals);
        std::erase(Ordinals, std::string());
    } else {
        OrdinalsEditable = true;
        if (Settings) {
            TAcPathScope scope(*Settings, AcListPath(Lang));
            Ordinals = SplitUserHyphLines(Settings->ReadLongString("Ordinals", ""));
        }
    }
    RebuildIndex();
}

TAutocorrectLangOptions::TAutocorrectLangOptions(const TAutocorrectLangOptions& Source) {
    Assign(Source);
}

void TAutocorrectLangOptions::Assign(const TAutocorrectLangOptions& Source) {
    // Self-assignment returns early; otherwise it would needlessly reset the sort flag and advance
    // PairsGeneration.
    if (this == &Source) return;
    Lang = Source.Lang;
    CapSentEx = Source.CapSentEx;
    OtherEx = Source.OtherEx;
    RplcTxt = Source.RplcTxt;
    RunDecisions = Source.RunDecisions;
    Ordinals = Source.Ordinals;
    OrdinalsEditable = Source.OrdinalsEditable;
    FlagsIndex = Source.FlagsIndex;
    Flags = Source.Flags;
    AllowQuotes = Source.AllowQuotes;
    Quotes = Source.Quotes;
    SepL = Source.SepL;
    SepR = Source.SepR;
    TwoSentSpcs = Source.TwoSentSpcs;
    NonbrSpcs = Source.NonbrSpcs;
    FCodePage = Source.FCodePage;
    FResources = Source.FResources;
    // Copies share the cached lists and saved differences through their pointers. That works
    // because such an object is not changed once stored; a newer one replaces the pointer.
    FBuiltIn = Source.FBuiltIn;
    FSaved = Source.FSaved;
    // The ordinals are sorted again at the copy's next lookup. PairsGeneration is not copied
    // either: RebuildIndex advances the target's own count, so a reader that remembers it notices
    // the new pairs.
    FOrdinalsSorted = false;
    RebuildIndex();
}

const TAutocorrectLangOptions::TBuiltInList&
TAutocorrectLangOptions::BuiltIn(std::string_view List) const {
    // List has to be one of AcListNames: the search stops at the last slot without comparing its
    // name.
    size_t index = 0;
    while (index + 1 < std::size(AcListNames) && List != AcListNames[index])
        ++index;
    if (FBuiltIn[index]) return *FBuiltIn[index];
    std::string bytes;
    // Asks for names such as CAPSENTEX_12. A language without its own replacement list falls back
    // on RPLCTXT_DEF, while a missing exception list is simply empty.
    bool found = FResources(AcUpperAscii(List) + "_" + std::to_string(Lang), bytes);
    if (!found && AcIsRplcList(List)) found = FResources("RPLCTXT_DEF", bytes);
    std::vector<std::string> lines = found ? SplitResourceLines(bytes) : std::vector<std::string>();
    ExpandFrontCodedList(lines);
    if (AcIsRplcList(List))
        for (std::string& line : lines) {
            // Plain values are brought into the encoded form the user's lines have. MergeList and
            // SaveSettings compare whole lines, and the same pair in two forms would count as two.
            const size_t tab = line.find('\t');
            if (tab == std::string::npos) continue;
            const std::string_view value = std::string_view(line).substr(tab + 1);
            if (value.substr(0, StoredValueMark.size()) == StoredValueMark) continue;
            line = line.substr(0, tab + 1) +
                   EncodeStoredValue(platform::MultiByteToWide(FCodePage, value));
        }
    std::erase(lines, std::string());
    // Lines keeps the resource's order, while Sorted is in plain byte order for the binary
    // searches of SaveSettings. The locale's collation would not do for those, since
    // std::binary_search compares bytes.
    auto read = std::make_shared<TBuiltInList>();
    read->Sorted = lines;
    std::sort(read->Sorted.begin(), read->Sorted.end());
    read->Lines = std::move(lines);
    FBuiltIn[index] = read;
    return *read;
}

const std::vector<std::string>& TAutocorrectLangOptions::BuiltInList(std::string_view List) const {
    return BuiltIn(List).Lines;
}

// Returns the user's additions plus the built-in lines that were not removed. For pairs the whole
// line is compared, so a changed replacement needs both the removal of the old line and the
// addition of the new one; without the removal the key would appear twice.
std::vector<std::string> TAutocorrectLangOptions::MergeList(std::string_view List,
                                                            TSettingsStorage* Settings) const {
    const bool pairs = AcIsRplcList(List);
    std::vector<std::string> additions, removals;
    if (Settings) {
        TAcPathScope scope(*Settings, AcListPath(Lang));
        additions = SplitUserHyphLines(Settings->ReadLongString(std::string(List), ""));
        removals = SplitUserHyphLines(Settings->ReadLongString(std::string(List) + "_Rmv", ""));
    }
    // Removals go through this as well, because they have to equal the encoded built-in lines to
    // take effect.
    auto toStored = [&](std::string& Line) {
        const size_t tab = Line.find('\t');
        if (!pairs || tab == std::string::npos) return;
        const std::string_view value = std::string_view(Line).substr(tab + 1);
        if (value.substr(0, StoredValueMark.size()) == StoredValueMark) return;
        Line = Line.substr(0, tab + 1) +
               EncodeStoredValue(platform::MultiByteToWide(FCodePage, value));
    };
    // Exception lists ignore case, the replace list does not.
    const TLexiconCodePage cp(AcLcidOf(Lang));
    // The normalized form serves only for comparing, and the list keeps the original spelling. For
    // an exception list, a removal of ETC. also suppresses a built-in etc.
    auto norm = [&](const std::string& Line) {
        if (pairs) return Line;
        std::string s = Line;
        for (char& c : s)
            c = char(cp.Lower(uint8_t(c)));
        return s;
    };
    std::set<std::string> removed, seen;
    for (std::string& r : removals) {
        toStored(r);
        removed.insert(norm(r));
    }
    std::vector<std::string> result;
    for (std::string& a : additions) {
        toStored(a);
        // The additions enter first, so the user's spelling wins over a built-in line that differs
        // only in case.
        if (seen.insert(norm(a)).second) result.push_back(a);
    }
    const std::vector<std::string>& builtIn = BuiltInList(List);
    // Going backwards keeps the last of several built-in lines that compare equal. The decrement
    // inside the condition lets the unsigned index stop at zero, also for an empty list.
    for (size_t i = builtIn.size(); i-- > 0;) {
        const std::string n = norm(builtIn[i]);
        if (!removed.count(n) && seen.insert(n).second) result.push_back(builtIn[i]);
    }
    SortList(result, pairs);
    return result;
}

void TAutocorrectLangOptions::SortList(std::vector<std::string>& List, bool Pairs) const {
    // For pairs these flags must equal those in FindReplacement, or its binary search would run
    // over a list in another order. Exception lists are not searched that way and sort without
    // regard to case.
    const uint32_t flags = platform::SORT_STRINGSORT | (Pairs ? 0 : platform::NORM_IGNORECASE);
    const uint32_t lcid = AcLcidOf(Lang);
    std::vector<std::pair<std::u16string, std::string>> keyed;
    keyed.reserve(List.size());
    // The std::move only passes a reference. The line is emptied inside emplace_back, after its
    // key was converted, whatever the order of the arguments.
    for (std::string& line : List)
        keyed.emplace_back(platform::MultiByteToWide(FCodePage, AcKeyOf(line)), std::move(line));
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& A, const auto& B) {
        const int c = platform::CompareStringLocale(lcid, flags, A.first, B.first);
        // Lines whose keys the collation holds equal are ordered by their bytes, so the result
        // does not depend on the order they came in.
        return c != 0 ? c < 0 : A.second < B.second;
    });
    for (size_t i = 0; i < List.size(); ++i)
        List[i] = std::move(keyed[i].second);
}

void TAutocorrectLangOptions::RebuildIndex() {
    // The count changes with each rebuild, so a reader that keeps positions in RplcTxt can tell
    // that they are out of date.
    ++PairsGeneration;
    FirstIndex.fill(NoIndex);
    LastIndex.fill(NoIndex);
    LongestKey = 0;
    const TLexiconCodePage cp(AcLcidOf(Lang));
    // Walking from the end, the first hit for a letter is its last position and later hits lower
    // FirstIndex. With the keys abotu, Adn and teh, the letter a gets 0 to 1, t gets 2 to 2, and
    // LongestKey is 5 bytes. Collation can sort an accented initial between plain ones, so an
    // entry within a range may still begin with another letter.
    for (size_t i = RplcTxt.size(); i-- > 0;) {
        const std::string_view key = AcKeyOf(RplcTxt[i]);
        LongestKey = std::max(LongestKey, key.size());
        if (key.empty()) continue;
        const uint8_t c = cp.Lower(uint8_t(key[0]));
        if (LastIndex[c] == NoIndex) LastIndex[c] = int32_t(i);
        FirstIndex[c] = int32_t(i);
    }
}

// Returns the position of a key in RplcTxt, or -1. The list has to be in the order SortList gives
// pairs. The collation decides equality, so the key found may differ in its bytes from the one
// asked for.
int32_t TAutocorrectLangOptions::FindReplacement(std::string_view Key) const {
    const uint32_t lcid = AcLcidOf(Lang);
    const std::u16string wide = platform::MultiByteToWide(FCodePage, Key);
    auto compare = [&](size_t I) {
        return platform::CompareStringLocale(
            lcid, platform::SORT_STRINGSORT,
            platform::MultiByteToWide(FCodePage, AcKeyOf(RplcTxt[I])), wide);
    };
    size_t lo = 0, hi = RplcTxt.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const int c = compare(mid);
        if (c < 0) {
            lo = mid + 1;
        } else if (c > 0) {
            hi = mid;
        } else {
            if (AcKeyOf(RplcTxt[mid]) == Key) return int32_t(mid);
            // Keys the collation holds equal: the one with exactly these bytes is preferred.
            if (mid > 0 && compare(mid - 1) == 0 && AcKeyOf(RplcTxt[mid - 1]) == Key)
                return int32_t(mid - 1);
            if (mid + 1 < RplcTxt.size() && compare(mid + 1) == 0 &&
                AcKeyOf(RplcTxt[mid + 1]) == Key)
                return int32_t(mid + 1);
            // No neighbour has exactly these bytes either, so the entry equal by collation is the
            // answer.
            return int32_t(mid);
        }
    }
    return -1;
}

// An index out of range gives an empty pair, and a line without a tab gives a key with empty
// values. Pair is reset first, so a caller can reuse one object in a loop.
void TAutocorrectLangOptions::GetPair(size_t Index, TReplaceText_Pair& Pair) const {
    Pair = TReplaceText_Pair{};
    if (Index >= RplcTxt.size()) return;
    const std::string& line = RplcTxt[Index];
    const size_t tab = line.find('\t');
    Pair.Key = line.substr(0, tab);
    if (tab == std::string::npos) return;
    Pair.Stored = line.substr(tab + 1);
    // A value without the mark is plain text in the language's code page and is converted rather
    // than decoded.
    Pair.Replacement =
        std::string_view(Pair.Stored).substr(0, StoredValueMark.size()) == StoredValueMark
            ? DecodeStoredValue(Pair.Stored)
            : platform::MultiByteToWide(FCodePage, Pair.Stored);
}

void TAutocorrectLangOptions::SetReplacement(std::string_view Key, std::string_view Value8) {
    SetReplacementW(Key, platform::MultiByteToWide(FCodePage, Value8));
}

// Removing a line keeps the order, so no sort is needed, but all later positions shift and the
// index has to follow.
void TAutocorrectLangOptions::DeletePair(size_t Index) {
    if (Index >= RplcTxt.size()) return;
    RplcTxt.erase(RplcTxt.begin() + std::ptrdiff_t(Index));
    RebuildIndex();
}

// Drops the user's own pairs as well as restoring changed ones. The built-in list comes in
// resource order and has to be sorted before it can be indexed or searched.
void TAutocorrectLangOptions::RestoreDefaultPairs() {
    RplcTxt = BuiltInList("RplcTxt");
    SortList(RplcTxt, true);
    RebuildIndex();
}

// Replaces the entry FindReplacement finds or appends a new one. Key must hold no tab, as a line
// is split at its first one.
void TAutocorrectLangOptions::SetReplacementW(std::string_view Key, std::u16string_view Value) {
    std::string line = std::string(Key) + '\t' + EncodeStoredValue(Value);
    const int32_t at = FindReplacement(Key);
    if (at >= 0)
        RplcTxt[size_t(at)] = std::move(line);
    else
        RplcTxt.push_back(std::move(line));
    // Needed after a replacement too: the new line may carry a key with other bytes, which can
    // change its place among equal keys. The index is built from the final positions, hence last.
    SortList(RplcTxt, true);
    RebuildIndex();
}

// ---- Ordinals --------------------------------------------------------------------------------

void TAutocorrectLangOptions::SortOrdinals() {
    // Sorting waits for the first lookup and then runs once, until Assign clears the flag.
    if (FOrdinalsSorted) return;
    FOrdinalsSorted = true;
    const uint32_t lcid = AcLcidOf(Lang);
    std::vector<std::tuple<size_t, std::u16string, std::string>> keyed;
    // The first sort key is the number of digits: 11th sorts before 1st, so FindOrdinalSuffix
    // meets the most specific number first.
    for (std::string& e : Ordinals)
        keyed.emplace_back(AcSplitOrdinal(e, true).Number.size(),
                           platform::MultiByteToWide(FCodePage, e), std::move(e));
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& A, const auto& B) {
        if (std::get<0>(A) != std::get<0>(B)) return std::get<0>(A) > std::get<0>(B);
        return platform::CompareStringLocale(lcid, platform::NORM_IGNORECASE, std::get<1>(A),
                                             std::get<1>(B)) < 0;
    });
    for (size_t i = 0; i < Ordinals.size(); ++i)
        Ordinals[i] = std::move(std::get<2>(keyed[i]));
}

// Finds the ending to set as a suffix by matching the word's last digits with the longest listed
// number. With the entries 11th and 1st, 21st does not end in 11, matches 1 and yields st. The
// word 11st matches the number of 11th, whose ending differs, and the search then stops before the
// shorter 1st could accept it.
void TAutocorrectLangOptions::FindOrdinalSuffix(std::string_view Word, TTextSpan WordSpan,
                                                TTextSpan& SuffixSpan) {
    // An empty span at the end of the word is the answer for no suffix, and all early returns
    // leave it so.
    SuffixSpan = TTextSpan{WordSpan.Start + WordSpan.Len, 0};
    if (Ordinals.empty()) return;
    SortOrdinals();
    const TLexiconCodePage cp(AcLcidOf(Lang));
    auto lower = [&](std::string_view S) {
        std::string out(S);
        for (char& c : out)
            c = char(cp.Lower(uint8_t(c)));
        return out;
    };
    const TAcOrdinalParts word = AcSplitOrdinal(Word, Lang == AcEnglish || Lang == AcFrench);
    if (word.Number.empty() || word.Ending.empty()) return;
    if (word.Roman) {
        // After a Roman numeral the ending must be wholly in lower case, while after digits case
        // matters in French alone.
        for (char c : word.Ending)
            if (cp.Lower(uint8_t(c)) != uint8_t(c)) return;
        // Higher values are more likely abbreviations or words: CDs splits into 400 and s and
        // leaves here, while XIXe passes with 19.
        if (std::stoi(word.Number) > 30) return;
        if (Lang == AcFrench) {
            static const char* const Articles[] = {"le",    "les", "ce",  "ces", "cet",
                                                   "cette", "de",  "des", "me",  "mes"};
            const std::string w = lower(Word);
            for (const char* a : Articles)
                if (w == a) return;
        }
    }
    const std::string lowerEnding = lower(word.Ending);
    size_t applied = 0;
    for (const std::string& entry : Ordinals) {
        const TAcOrdinalParts e = AcSplitOrdinal(entry, true);
        // Once a number of some length has matched, shorter ones are no longer tried, even though
        // that entry's ending did not fit. This relies on the order made by SortOrdinals.
        if (applied > 0 && e.Number.size() < applied) break;
        if (e.Number.empty() || word.Number.size() < e.Number.size() ||
            !std::string_view(word.Number).ends_with(e.Number))
            continue;
        if (applied == 0) applied = e.Number.size();
        if (lower(e.Ending) != lowerEnding) continue;
        if (Lang == AcFrench && e.Ending != word.Ending) continue;
        const std::string w = lower(Word);
        // The exception list is compared with the whole word, ignoring case, so a listed word gets
        // no suffix whichever entry matches.
        const bool excepted = std::any_of(OtherEx.begin(), OtherEx.end(),
                                          [&](const std::string& X) { return lower(X) == w; });
        if (excepted) continue;
        const int32_t len = int32_t(word.Ending.size());
        // Counted back from the end of the span: 21st at position 100 gives start 102 and length
        // 2.
        SuffixSpan = TTextSpan{WordSpan.Start + WordSpan.Len - len, len};
        return;
    }
}

// ---- Quotes ----------------------------------------------------------------------------------

bool TAutocorrectLangOptions::IsOpeningQuote(char16_t Ch) const {
    // The mark U+201C opens in every style but 2, where it closes a quotation begun with U+201E.
    // Style 3 swaps the guillemets.
    return Ch == u'\u201E' || (Ch == u'\u201C' && Quotes != 2) ||
           Ch == (Quotes == 3 ? u'\u00BB' : u'\u00AB');
}

bool TAutocorrectLangOptions::IsClosingQuote(char16_t Ch) const {
    // The mirror of IsOpeningQuote. Within one style no mark is both opening and closing, and a
    // change to one method needs the matching change in the other.
    return Ch == u'\u201D' || (Ch == u'\u201C' && Quotes == 2) ||
           Ch == (Quotes == 3 ? u'\u00AB' : u'\u00BB');
}

bool TAutocorrectLangOptions::IsOpeningMark(char16_t Ch) const {
    return IsOpeningQuote(Ch) || Ch == u'(' || Ch == u'[' || Ch == u'{';
}

bool TAutocorrectLangOptions::IsClosingMark(char16_t Ch) const {
    return IsClosingQuote(Ch) || Ch == u')' || Ch == u']' || Ch == u'}';
}

// ---- Ligatures -------------------------------------------------------------------------------

// The ligature bytes are those of code page 1252; in other code pages the same bytes are other
// letters, so words there are left alone.
void TAutocorrectLangOptions::ApplyLigatures(std::string_view Word, std::string& Result) const {
    // Set first so that the early returns hand back the word unchanged. Word must not be a view of
    // Result, whose old contents are gone after this line.
    Result = std::string(Word);
    if (FCodePage != 1252) return;
    if (Lang == AcFrench && !(Flags & acfLigatureConversion)) return;
    const bool ignoreAccents = Lang == AcFrench && (Flags & acfFrenchUnaccentedCaps);
    // Compares equal-length words without regard to case, and to accents too when French capitals
    // may go without them.
    auto sameWord = [&](std::string_view Run, std::string_view Listed) {
        if (Run.size() != Listed.size()) return false;
        for (size_t i = 0; i < Run.size(); ++i) {
            uint8_t a = uint8_t(Run[i]), b = uint8_t(Listed[i]);
            if (ignoreAccents) {
                a = uint8_t(AcStripAccent(a));
                b = uint8_t(AcStripAccent(b));
            }
            // Upper and lower case of the Latin-1 letters differ in bit 0x20 alone, as 201 and 233
            // do; std::tolower does not cover them in the default C locale.
            if (std::tolower(a) != std::tolower(b) && !(a >= 192 && b >= 192 && (a ^ b) == 0x20))
                return false;
        }
        return true;
    };
    auto convert = [&](std::string Run) {
        if (Lang == AcFrench) {
            // Words in which ae or oe are separate letters. The whole run has to match, so an
            // inflected form not listed here is still converted.
            static const char* const Kept[] = {"Caen",         "Defoe", "Groenland", "groenlandais",
                                               "maelstr\xF6m", "maerl", "maestoso",  "maestria",
                                               "maestro",      "reggae"};
            for (const char* k : Kept)
                if (sameWord(Run, k)) return Run;
        }
        // An oe before a doubled l, f, t, s, n or m is normally left alone, as in coefficient. The
        // two French words listed are converted despite their double s.
        const bool guard =
            !(Lang == AcFrench && (sameWord(Run, "loess") || sameWord(Run, "loessique")));
        // Runs from the end so that erasing a letter shifts only the part already handled.
        for (size_t i = Run.size(); i-- > 1;) {
            if (Run[i] != 'e' && Run[i] != 'E') continue;
            const char p = Run[i - 1];
            char lig = 0;
            if (p == 'a' || p == 'A') {
                // The case follows the first vowel: OE and Oe both become code 140, and oe becomes
                // 156.
                lig = p == 'A' ? char(198) : char(230);
            } else if (p == 'o' || p == 'O') {
                const bool doubled =
                    i + 2 < Run.size() &&
                    std::tolower(uint8_t(Run[i + 1])) == std::tolower(uint8_t(Run[i + 2])) &&
                    std::string_view("lftsnm").find(char(std::tolower(uint8_t(Run[i + 1])))) !=
                        std::string_view::npos;
                if (guard && doubled) continue;
                lig = p == 'O' ? char(140) : char(156);
            } else {
                continue;
            }
            // The ligature takes the place of the first vowel and the e is dropped, so coeur
            // shrinks from five bytes to four. The index then steps back past the ligature.
            Run[i - 1] = lig;
            Run.erase(i, 1);
            --i;
            if (i == 0) break;
        }
        return Run;
    };
    std::string out;
    size_t i = 0;
    while (i < Word.size()) {
        size_t j = i;
        // Control codes are copied as they are and split the word into runs. A vowel pair with a
        // control code between its letters is not joined, and the word lists are compared with
        // each run by itself.
        const bool control = uint8_t(Word[i]) < 32;
        while (j < Word.size() && (uint8_t(Word[j]) < 32) == control)
            ++j;
        const std::string run(Word.substr(i, j - i));
        out += control ? run : convert(run);
        i = j;
    }
    Result = std::move(out);
}

bool TAutocorrectLangOptions::ExpandLigatures(std::string& Word) const {
    // In other code pages the ligature bytes are other letters; Word then stays unchanged and the
    // result is false.
    if (FCodePage != 1252) return false;
    return ExpandLigatureBytes(TLexiconCodePage(AcLcidOf(Lang)), Word);
}

// ---- Saving ----------------------------------------------------------------------------------

void TAutocorrectLangOptions::SaveSettings(TSettingsStorage& Storage) const {
    {
        // The block ends this scope before the next one starts, so that the second saves and
        // restores the store's own path and not this one.
        TAcPathScope scope(Storage, OptionsRootKey);
        Storage.OpenKey(AcLangKey(Lang));
        // Masking bit 31 keeps the stored number non-negative and within the range the constructor
        // reads.
        Storage.WriteInteger("Flags", int32_t(Flags & 0x7FFFFFFF));
        Storage.WriteBool("AllowQuotes", AllowQuotes);
        Storage.WriteInteger("Quotes", Quotes);
        Storage.WriteString("SepL", AcTableToString(SepL));
        Storage.WriteString("SepR", AcTableToString(SepR));
        Storage.WriteBool("TwoSentSpcs", TwoSentSpcs);
        Storage.WriteBool("NonbrSpcs", NonbrSpcs);
    }
    TAcPathScope scope(Storage, AcListPath(Lang));
    const std::vector<std::string>* lists[] = {&CapSentEx, &OtherEx, &RplcTxt};
    for (size_t l = 0; l < 3; ++l) {
        // The differences are worked out again only when the list has changed since the last save.
        // The comparison is with the lines themselves, so direct changes to the public lists are
        // noticed too.
        if (!FSaved[l] || FSaved[l]->Lines != *lists[l]) {
            const TBuiltInList& builtIn = BuiltIn(AcListNames[l]);
            // A byte-sorted copy is needed because the list itself is in collation order, which
            // std::binary_search cannot use.
            std::vector<std::string> inCurrent = *lists[l];
            std::sort(inCurrent.begin(), inCurrent.end());
            std::vector<std::string> additions, removals;
            // Whole lines are compared, so a built-in pair with a new replacement is written as an
            // addition of the new line and a removal of the old. MergeList needs both to rebuild
            // the list.
            for (const std::string& line : *lists[l])
                if (!std::binary_search(builtIn.Sorted.begin(), builtIn.Sorted.end(), line))
                    additions.push_back(line);
            for (const std::string& line : builtIn.Lines)
                if (!std::binary_search(inCurrent.begin(), inCurrent.end(), line))
                    removals.push_back(line);
            auto saved = std::make_shared<TSavedList>();
            saved->Lines = *lists[l];
            saved->Additions = JoinUserHyphLines(additions);
            saved->Removals = JoinUserHyphLines(removals);
            FSaved[l] = std::move(saved);
        }
        // Written even when the differences come from the cache, since Storage may be another
        // store than at the last save.
        Storage.WriteLongString(AcListNames[l], FSaved[l]->Additions);
        Storage.WriteLongString(std::string(AcListNames[l]) + "_Rmv", FSaved[l]->Removals);
    }
    if (OrdinalsEditable) Storage.WriteLongString("Ordinals", JoinUserHyphLines(Ordinals));
}

// ---- TAutocorrectManager -------------------------------------------------------------------

TAutocorrectManager::TAutocorrectManager(TSettingsStorage* Settings,
                                         TAutocorrectResources Resources)
    : FSettings(Settings), FResources(std::move(Resources)) {}

TAutocorrectManager::~TAutocorrectManager() = default;

// Looked up at each call, so an OptionsHolder created after the manager is still found. With
// neither store the result is null, and the options then consist of built-in data and defaults.
TSettingsStorage* TAutocorrectManager::Source() {
    if (FSettings) return FSettings;
    return OptionsHolder ? &OptionsHolder->GetStorage() : nullptr;
}

// Masks the identifier, so 0x0407 and 0x0807 share one object. Each is held by a unique_ptr, so
// references returned earlier stay valid when the vector grows.
TAutocorrectLangOptions& TAutocorrectManager::GetLangOptions(uint32_t LangId) {
    const uint32_t lang = LangId & AcLangMask;
    for (auto& l : FLanguages)
        if (l->Lang == lang) return *l;
    FLanguages.push_back(std::make_unique<TAutocorrectLangOptions>(lang, Source(), FResources));
    return *FLanguages.back();
}

void TAutocorrectManager::SaveSettings(TSettingsStorage& Storage, bool WritingIni) {
    // Options are loaded on demand, so without this step a language not used in the session would
    // be left out of the INI file. Loading it from the source store puts it into FLanguages, which
    // is then written below.
    if (WritingIni)
        if (TSettingsStorage* source = Source(); source && source != &Storage)
            for (uint32_t lang = 0; lang <= AcLastSettingsLang; ++lang) {
                bool stored;
                {
                    TAcPathScope scope(*source, OptionsRootKey);
                    // An INI file may hold only the sub-keys of the lists.
                    stored = source->KeyExists(AcLangKey(lang));
                    for (const char* list : AcListNames)
                        stored = stored || source->KeyExists(AcLangKey(lang) + "\\" + list) ||
                                 source->KeyExists(AcLangKey(lang) + "\\" + list + "_Rmv");
                    stored = stored || source->KeyExists(AcLangKey(lang) + "\\Ordinals");
                }
                if (stored) GetLangOptions(lang);
            }
    for (const auto& l : FLanguages)
        l->SaveSettings(Storage);
}

// Clears the decisions of the languages loaded so far. They are not cleared by EndDocumentRun and
// stay readable until the next run begins.
void TAutocorrectManager::BeginDocumentRun() {
    NoticeUsed = false;
    for (auto& l : FLanguages)
        l->RunDecisions.clear();
}

void TAutocorrectManager::EndDocumentRun() {
    NoticeUsed = false;
}

// ---- The global manager and what the spellchecker reads --------------------------------------

namespace {

std::unique_ptr<TAutocorrectManager> AcGlobalManager;

// Holds no state and asks for the manager at each call, so it keeps working after
// FreeAutocorrectManager, at the cost of creating a new manager.
class TAcManagerSpellData : public TSpellAutocorrectData {
public:
    bool ExpandLigatures(uint32_t Lang, std::string& Word) override {
        return GetAutocorrectManager().GetLangOptions(Lang).ExpandLigatures(Word);
    }
    void ApplyLigatures(uint32_t Lang, std::string& Word) override {
        // A separate string is needed because ApplyLigatures assigns its result before it has
        // finished reading the word.
        std::string out;
        GetAutocorrectManager().GetLangOptions(Lang).ApplyLigatures(Word, out);
        Word = std::move(out);
    }
    // The two lists are joined without sorting or removing duplicates.
    std::vector<std::string> Exceptions(uint32_t Lang) override {
        const TAutocorrectLangOptions& o = GetAutocorrectManager().GetLangOptions(Lang);
        std::vector<std::string> all = o.CapSentEx;
        all.insert(all.end(), o.OtherEx.begin(), o.OtherEx.end());
        return all;
    }
    std::vector<std::pair<std::string, std::string>> Replacements(uint32_t Lang) override {
        const TAutocorrectLangOptions& o = GetAutocorrectManager().GetLangOptions(Lang);
        std::vector<std::pair<std::string, std::string>> pairs;
        pairs.reserve(o.RplcTxt.size());
        TReplaceText_Pair p;
        for (size_t i = 0; i < o.RplcTxt.size(); ++i) {
            o.GetPair(i, p);
            // The spellchecker works in the language's code page, so a replacement with characters
            // outside it cannot be passed on exactly.
            pairs.emplace_back(p.Key, platform::WideToMultiByte(o.CodePage(), p.Replacement));
        }
        return pairs;
    }
    bool AcceptUnaccentedCapitals() override {
        // Reads the French options whatever language is being checked, creating them if they were
        // not loaded yet.
        return (GetAutocorrectManager().GetLangOptions(AcFrench).Flags & acfFrenchUnaccentedCaps) !=
               0;
    }
    bool ReplacesStraightQuotes(uint32_t Lang) override {
        return GetAutocorrectManager().GetLangOptions(Lang).AllowQuotes;
    }
    int QuoteStyle(uint32_t Lang) override {
        return GetAutocorrectManager().GetLangOptions(Lang).Quotes;
    }
};

} // namespace

// Creates the manager on first use. The reference, and those to its language options, hold until
// FreeAutocorrectManager; a later call starts anew from the stored settings.
TAutocorrectManager& GetAutocorrectManager() {
    if (!AcGlobalManager) AcGlobalManager = std::make_unique<TAutocorrectManager>();
    return *AcGlobalManager;
}

// Unlike GetAutocorrectManager it creates nothing and returns null when there is no manager, for
// callers that should not cause the settings to be loaded.
TAutocorrectManager* ExistingAutocorrectManager() {
    return AcGlobalManager.get();
}

// Changes that were not written by SaveSettings are lost here. Calling it without a manager does
// nothing.
void FreeAutocorrectManager() {
    AcGlobalManager.reset();
}

TSpellAutocorrectData& AutocorrectSpellData() {
    static TAcManagerSpellData data;
    return data;
}

} // namespace mv
