/*
 * Answers locale questions for a Windows-style numeric identifier by turning it into an ICU locale
 * name and asking ICU. PartsOf does the lookup for the code page, language name and measurement
 * system, IcuLocale builds on it for number symbols and date pictures, and CollatorFor uses it for
 * comparison and sort keys. Results that are costly to build stay in function-local caches: one
 * per thread for code pages, the others shared behind a mutex. Where ICU gives no answer the
 * functions return a neutral value, such as 0, an empty string, the unchanged text or a fixed
 * picture, and throw no error of their own.
 */
#include "platform/base/Locale.h"

#include <unicode/casemap.h>
#include <unicode/coll.h>
#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/edits.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/ulocdata.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/base/Encoding.h"

namespace mv::platform {

namespace {

// A locale name taken apart. An empty name means the identifier is unknown, and then the other
// fields are empty too, so callers test the name alone.
struct LocaleParts {
    std::string name; // ICU name, empty when unknown
    std::string language;
    // Filled only when the name itself carries a script tag; ICU does not infer one from the
    // language here.
    std::string script;
    std::string country;
};

// Splits the locale name of an identifier into its subtags, each read with a fresh error code so
// that one failure leaves only its own field empty.
LocaleParts PartsOf(uint32_t lcid) {
    LocaleParts p;
    // Only the low 16 bits name the language; sort-order bits above them are dropped, so
    // 0x00010407 is looked up as 0x0407.
    lcid &= 0xFFFF;
    if (lcid == 0) return p;
    p.name = LcidToLocaleName(lcid);
    // The root locale counts as unknown, so callers take their own fallback instead of treating
    // root as a language.
    if (p.name.empty() || p.name == "root") {
        p.name.clear();
        return p;
    }
    char buf[ULOC_FULLNAME_CAPACITY];
    UErrorCode err = U_ZERO_ERROR;
    uloc_getLanguage(p.name.c_str(), buf, sizeof buf, &err);
    if (U_SUCCESS(err)) p.language = buf;
    err = U_ZERO_ERROR;
    uloc_getScript(p.name.c_str(), buf, sizeof buf, &err);
    if (U_SUCCESS(err)) p.script = buf;
    err = U_ZERO_ERROR;
    uloc_getCountry(p.name.c_str(), buf, sizeof buf, &err);
    if (U_SUCCESS(err)) p.country = buf;
    return p;
}

// Languages whose ANSI code page is not Windows-1252, by code page. A language with a
// script of its own and no code page at all is listed under 0; a language written in
// several scripts is decided by the script (below).
struct LangPage {
    const char* language;
    uint32_t codePage;
};
// Chinese and Serbian are absent because ComputeLocaleAnsiCodePage answers for them before it
// scans this table. A 0 entry matters: without it the language would fall through to 1252.
constexpr LangPage kLanguagePages[] = {
    {"th", 874},   {"ja", 932},   {"ko", 949},  {"cs", 1250}, {"hu", 1250}, {"pl", 1250},
    {"ro", 1250},  {"hr", 1250},  {"sk", 1250}, {"sl", 1250}, {"sq", 1250}, {"bs", 1250},
    {"tk", 1250},  {"ru", 1251},  {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251},
    {"kk", 1251},  {"ky", 1251},  {"tt", 1251}, {"mn", 1251}, {"tg", 1251}, {"ba", 1251},
    {"sah", 1251}, {"el", 1253},  {"tr", 1254}, {"az", 1254}, {"uz", 1254}, {"he", 1255},
    {"yi", 1255},  {"ar", 1256},  {"fa", 1256}, {"ur", 1256}, {"ps", 1256}, {"ug", 1256},
    {"prs", 1256}, {"ckb", 1256}, {"sd", 1256}, {"et", 1257}, {"lv", 1257}, {"lt", 1257},
    {"vi", 1258},  {"hi", 0},     {"bn", 0},    {"ta", 0},    {"te", 0},    {"kn", 0},
    {"ml", 0},     {"mr", 0},     {"gu", 0},    {"pa", 0},    {"or", 0},    {"as", 0},
    {"sa", 0},     {"kok", 0},    {"ne", 0},    {"si", 0},    {"ka", 0},    {"hy", 0},
    {"am", 0},     {"km", 0},     {"lo", 0},    {"bo", 0},    {"dv", 0},    {"syr", 0},
    {"ii", 0},     {"iu", 0},     {"chr", 0},   {"ti", 0},    {"my", 0},
};

// Decides in order: Chinese by script or region, then the script tag, then the language table,
// then 1252. The script must come before the table, since it overrides the language's usual page:
// az with Cyrl gives 1251, while az without a script gives the table's 1254. A result of 0 means
// either an unknown locale or a language without an ANSI page.
uint32_t ComputeLocaleAnsiCodePage(uint32_t lcid) {
    LocaleParts p = PartsOf(lcid);
    if (p.name.empty()) return 0;
    const std::string& s = p.script;
    if (p.language == "zh") {
        if (s == "Hant" || p.country == "TW" || p.country == "HK" || p.country == "MO") return 950;
        return 936;
    }
    if (s == "Cyrl") return 1251;
    if (s == "Arab") return 1256;
    // These scripts have no ANSI page, so mn with Mong gives 0 although the table lists mn under
    // 1251.
    if (s == "Mong" || s == "Cans" || s == "Tfng") return 0;
    // Latin script also bypasses the table: iu with Latn gives 1252, not the 0 its table entry
    // holds.
    if (s == "Latn") {
        if (p.language == "sr" || p.language == "bs") return 1250;
        if (p.language == "az" || p.language == "uz") return 1254;
        return 1252;
    }
    if (p.language == "sr") return 1251; // Serbian without a script tag is Cyrillic
    for (const LangPage& lp : kLanguagePages)
        if (p.language == lp.language) return lp.codePage;
    return 1252;
}

} // namespace

uint32_t LocaleAnsiCodePage(uint32_t lcid) {
    // Typing and replacing ask for every insertion; the answer depends on the identifier
    // alone, and looking the locale up costs several ICU calls.
    thread_local std::map<uint32_t, uint32_t> known;
    // Masking before the lookup gives identifiers that differ only in their high bits one entry,
    // and bounds the map at 65536 entries per thread. Being per thread, the map needs no lock.
    lcid &= 0xFFFF;
    const auto it = known.find(lcid);
    if (it != known.end()) return it->second;
    const uint32_t cp = ComputeLocaleAnsiCodePage(lcid);
    known.emplace(lcid, cp);
    return cp;
}

// Gives the locale's display name in English, whatever language the program runs in. A name longer
// than the buffer makes ICU report an overflow, which ends as an empty result.
WideString LocaleLanguageName(uint32_t lcid) {
    LocaleParts p = PartsOf(lcid);
    if (p.name.empty()) return {};
    UChar buf[256];
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = uloc_getDisplayName(p.name.c_str(), "en", buf, 256, &err);
    if (U_FAILURE(err) || n <= 0) return {};
    return WideString(reinterpret_cast<const char16_t*>(buf), static_cast<size_t>(n));
}

// Returns 1 for the US system and 0 for the rest, so the separate UK system, an unknown identifier
// and an ICU failure all count as 0.
int LocaleMeasurementSystem(uint32_t lcid) {
    LocaleParts p = PartsOf(lcid);
    if (p.name.empty()) return 0;
    UErrorCode err = U_ZERO_ERROR;
    UMeasurementSystem ms = ulocdata_getMeasurementSystem(p.name.c_str(), &err);
    if (U_FAILURE(err)) return 0;
    return ms == UMS_US ? 1 : 0;
}

namespace {
// Unknown identifiers become en_US here, so number symbols and date pictures still come from a
// real locale. CollatorFor falls back to the root locale instead.
icu::Locale IcuLocale(uint32_t lcid) {
    LocaleParts p = PartsOf(lcid);
    if (p.name.empty()) return icu::Locale("en_US");
    return icu::Locale(p.name.c_str());
}
} // namespace

char16_t LocaleDecimalSeparator(uint32_t lcid) {
    // Text scans ask this per word; the locale's symbols take far longer to build than to
    // look up, so each language's separator is kept once found.
    static std::mutex Lock;
    // Keyed by the whole identifier, high bits included, though IcuLocale looks at the low 16
    // only.
    static std::unordered_map<uint32_t, char16_t> Known;
    {
        std::lock_guard<std::mutex> Guard(Lock);
        if (const auto It = Known.find(lcid); It != Known.end()) return It->second;
    }
    // The full stop stays when ICU fails or has an empty symbol, and that answer is kept like a
    // found one.
    char16_t Sep = u'.';
    UErrorCode err = U_ZERO_ERROR;
    icu::DecimalFormatSymbols sym(IcuLocale(lcid), err);
    if (U_SUCCESS(err)) {
        const icu::UnicodeString& s =
            sym.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
        if (s.length() > 0) Sep = static_cast<char16_t>(s.charAt(0));
    }
    // The symbols were built without the lock, so two threads may have worked out the same
    // language at once. Both hold the same value, and emplace keeps the entry that came first.
    std::lock_guard<std::mutex> Guard(Lock);
    Known.emplace(lcid, Sep);
    return Sep;
}

// Reads the group sizes from ICU's number format. Primary is the group next to the decimal
// separator and Secondary the size of the groups further left: Hindi has 3 and 2, as in 12,34,567.
// On failure the default-constructed value is returned.
TDigitGrouping LocaleDigitGrouping(uint32_t lcid) {
    TDigitGrouping g;
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> nf(icu::NumberFormat::createInstance(IcuLocale(lcid), err));
    auto* df = dynamic_cast<icu::DecimalFormat*>(nf.get());
    if (U_FAILURE(err) || !df) return g;
    g.Primary = df->isGroupingUsed() ? df->getGroupingSize() : 0;
    if (g.Primary < 0) g.Primary = 0;
    int32_t second = df->getSecondaryGroupingSize();
    // ICU gives no positive secondary size when all groups are alike, so the primary is repeated:
    // English becomes 3 and 3.
    g.Secondary = second > 0 ? second : g.Primary;
    return g;
}

namespace {
// One collator per locale and strength; collation through a const collator is thread-safe.
// Keyed by the locale's name, so identifiers of no known locale (from files) share the root
// collator instead of each adding one.
const icu::Collator* CollatorFor(uint32_t lcid, bool ignoreCase) {
    // One lock covers both maps and the creation of a collator, so a locale and strength is built
    // once even when several threads ask together.
    static std::mutex mtx;
    // A shortcut from identifier to collator that avoids the name lookup. It owns nothing: its
    // pointers lead into cache, whose entries are never erased, so they stay valid for callers
    // after the lock is released.
    static std::map<std::pair<uint32_t, bool>, const icu::Collator*> byId;
    static std::map<std::pair<std::string, bool>, std::unique_ptr<icu::Collator>> cache;
    std::lock_guard<std::mutex> lock(mtx);
    const auto id = std::make_pair(lcid & 0xFFFF, ignoreCase);
    if (auto known = byId.find(id); known != byId.end()) return known->second;
    LocaleParts p = PartsOf(lcid);
    auto key = std::make_pair(p.name, ignoreCase);
    auto it = cache.find(key);
    if (it != cache.end()) return byId[id] = it->second.get();
    UErrorCode err = U_ZERO_ERROR;
    icu::Locale loc = p.name.empty() ? icu::Locale::getRoot() : icu::Locale(p.name.c_str());
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(loc, err));
    // A locale ICU cannot serve gets the root collator. If that fails as well, a null is stored
    // and returned from then on, and callers must handle it.
    if (U_FAILURE(err) || !c) {
        err = U_ZERO_ERROR;
        c.reset(icu::Collator::createInstance(icu::Locale::getRoot(), err));
    }
    if (c) {
        err = U_ZERO_ERROR;
        // Secondary strength ignores case but still tells accents apart; tertiary tells case apart
        // too. Non-ignorable handling makes spaces and punctuation count as characters. Both are
        // set before the collator is shared, because later users only get a const pointer.
        c->setStrength(ignoreCase ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
        c->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, err);
    }
    // Taken before the move in the next line, which leaves c empty.
    const icu::Collator* result = c.get();
    cache[key] = std::move(c);
    byId[id] = result;
    return result;
}
} // namespace

// Returns -1, 0 or 1. Of the flags only NORM_IGNORECASE is read. A 0 means equal for the collator,
// not identical text: with that flag, "a" and "A" give 0. Without a collator, or when ICU fails,
// the code units are compared directly.
int CompareStringLocale(uint32_t lcid, uint32_t flags, std::u16string_view a,
                        std::u16string_view b) {
    const icu::Collator* c = CollatorFor(lcid, (flags & NORM_IGNORECASE) != 0);
    if (!c) return a < b ? -1 : (a == b ? 0 : 1);
    UErrorCode err = U_ZERO_ERROR;
    UCollationResult r =
        c->compare(reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                   reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()), err);
    if (U_FAILURE(err)) return a < b ? -1 : (a == b ? 0 : 1);
    return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

// Builds a byte string whose plain byte order is the collation order, so that sorting many strings
// costs one ICU call each instead of one per comparison. Keys can be compared with each other only
// when made with the same locale and case flag.
std::string CollationKey(uint32_t lcid, uint32_t flags, std::u16string_view s) {
    const icu::Collator* c = CollatorFor(lcid, (flags & NORM_IGNORECASE) != 0);
    const auto* text = reinterpret_cast<const UChar*>(s.data());
    const auto size = static_cast<int32_t>(s.size());
    // A first guess: 5 code units get 26 bytes. When the key needs more, getSortKey returns the
    // full size, the buffer is enlarged to it and the second attempt fits.
    std::string key(s.size() * 2 + 16, '\0');
    if (c) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int32_t needed = c->getSortKey(text, size, reinterpret_cast<uint8_t*>(key.data()),
                                                 static_cast<int32_t>(key.size()));
            if (needed <= 0) break;
            if (size_t(needed) <= key.size()) {
                key.resize(size_t(needed) - 1); // without its closing zero byte
                return key;
            }
            key.assign(size_t(needed), '\0');
        }
    }
    // No collator: the code units, high byte first, order as the plain comparison does.
    key.clear();
    // For 0x0102 the bytes are 01 then 02; with the low byte first, 0x0201 would sort before
    // 0x0102.
    for (char16_t ch : s) {
        key.push_back(static_cast<char>(ch >> 8));
        key.push_back(static_cast<char>(ch & 0xFF));
    }
    return key;
}

// Maps one code unit to one code unit. Half of a surrogate pair is no character by itself and
// stays, as does a character whose capital lies above 0xFFFF. Only simple mappings apply, so ß is
// unchanged and does not become SS.
char16_t SimpleUpperChar(char16_t ch) {
    if (U16_IS_SURROGATE(ch)) return ch;
    UChar32 u = u_toupper(ch);
    return u <= 0xFFFF ? static_cast<char16_t>(u) : ch;
}

char16_t SimpleLowerChar(char16_t ch) {
    if (U16_IS_SURROGATE(ch)) return ch;
    UChar32 u = u_tolower(ch);
    return u <= 0xFFFF ? static_cast<char16_t>(u) : ch;
}

// Keeps the length, so indexes into the text remain valid in the result. Pairs are mapped as one
// character: U+10428, stored as D801 DC28, becomes U+10400, stored as D801 DC00. An unpaired
// surrogate falls through to SimpleUpperChar, which leaves it.
WideString SimpleUpperCase(std::u16string_view text) {
    WideString out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        char16_t c = out[i];
        if (U16_IS_LEAD(c) && i + 1 < out.size() && U16_IS_TRAIL(out[i + 1])) {
            UChar32 cp = U16_GET_SUPPLEMENTARY(c, out[i + 1]);
            UChar32 up = u_toupper(cp);
            if (up > 0xFFFF) { // stays a pair, so the length is kept
                out[i] = static_cast<char16_t>(U16_LEAD(up));
                out[i + 1] = static_cast<char16_t>(U16_TRAIL(up));
            }
            ++i;
            continue;
        }
        out[i] = SimpleUpperChar(c);
    }
    return out;
}

namespace {

// One full case mapping through ICU with the edits that say which source units became which
// result units.
WideString MapCaseLocale(std::u16string_view text, uint32_t lcid, bool upper,
                         std::vector<int32_t>* offsets) {
    // Offsets gets one entry per source unit plus a last one for the end. Upper-casing "straße" to
    // "STRASSE" gives 0, 1, 2, 3, 4, 6, 7: ß starts at 4, takes two units and pushes e to 6. Empty
    // text gives the single entry 0.
    const int32_t n = int32_t(text.size());
    if (offsets) offsets->assign(size_t(n) + 1, 0);
    if (n == 0) return WideString();
    // The language is what selects the special rules; an unknown identifier gets the root.
    const std::string name = lcid != 0 ? LcidToLocaleName(lcid) : std::string();
    const std::string id = name.empty() ? std::string() : icu::Locale(name.c_str()).getName();
    const UChar* src = reinterpret_cast<const UChar*>(text.data());
    icu::Edits edits;
    std::u16string out(size_t(n) + 16, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode err = U_ZERO_ERROR;
        edits.reset();
        UChar* dest = reinterpret_cast<UChar*>(out.data());
        const int32_t cap = int32_t(out.size());
        const int32_t len =
            upper ? icu::CaseMap::toUpper(id.c_str(), 0, src, n, dest, cap, &edits, err)
                  : icu::CaseMap::toLower(id.c_str(), 0, src, n, dest, cap, &edits, err);
        // ICU reports the full length needed when the buffer is short. A result that then fills
        // the buffer exactly only draws a warning about the missing terminator, which U_FAILURE
        // does not count.
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(size_t(len), u'\0');
            continue;
        }
        if (U_FAILURE(err)) break;
        out.resize(size_t(len));
        if (offsets) {
            UErrorCode itErr = U_ZERO_ERROR;
            icu::Edits::Iterator it = edits.getFineIterator();
            while (it.next(itErr)) {
                const int32_t s = it.sourceIndex(), d = it.destinationIndex();
                // In an unchanged stretch units map one to one. In a changed one the first unit
                // points at the start of the replacement and later units at its end, so no offset
                // lands inside it: the second half of a changed surrogate pair maps to just behind
                // the new pair.
                const int32_t oldLen = it.oldLength(), newLen = it.newLength();
                for (int32_t k = 0; k < oldLen && s + k < n; ++k)
                    (*offsets)[size_t(s + k)] = it.hasChange() ? (k == 0 ? d : d + newLen) : d + k;
            }
            (*offsets)[size_t(n)] = len;
        }
        return WideString(out);
    }
    // ICU refused: the text stays as it is.
    if (offsets)
        for (int32_t k = 0; k <= n; ++k)
            (*offsets)[size_t(k)] = k;
    return WideString(text);
}

} // namespace

// Full mapping by the language's rules, so the length may change: ß becomes SS, and in Turkish i
// becomes İ. Callers that carry positions over to the result need offsets.
WideString UpperCaseLocale(std::u16string_view text, uint32_t lcid, std::vector<int32_t>* offsets) {
    return MapCaseLocale(text, lcid, true, offsets);
}

WideString LowerCaseLocale(std::u16string_view text, uint32_t lcid, std::vector<int32_t>* offsets) {
    return MapCaseLocale(text, lcid, false, offsets);
}

bool IsAlphaChar(char32_t ch) {
    return u_isalpha(UChar32(ch));
}

bool IsAlphaNumericChar(char32_t ch) {
    return u_isalnum(UChar32(ch));
}

// Compares with full case folding and no locale, so "STRASSE" equals "straße" although the lengths
// differ. An ICU error counts as unequal.
bool CaseFoldEqual(std::u16string_view a, std::u16string_view b) {
    UErrorCode err = U_ZERO_ERROR;
    int r = u_strCaseCompare(reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
                             reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()),
                             U_FOLD_CASE_DEFAULT, &err);
    return U_SUCCESS(err) && r == 0;
}

namespace {
WideString FromUnicodeString(const icu::UnicodeString& s) {
    return WideString(reinterpret_cast<const char16_t*>(s.getBuffer()), size_t(s.length()));
}

// Copies ICU's list (which may start at an offset, as weekdays do at 1) into Out.
void CopyNames(const icu::UnicodeString* list, int32_t count, int32_t first, size_t want,
               std::vector<WideString>& out) {
    // All or nothing: a list that is too short leaves out empty, so a caller finds either the full
    // set or none. For weekdays the count is 8, first is 1 and want is 7, which just fits.
    if (!list || count < first + int32_t(want)) return;
    out.reserve(want);
    for (size_t i = 0; i < want; ++i)
        out.push_back(FromUnicodeString(list[size_t(first) + i]));
}
} // namespace

namespace {
// Days run from Sunday and months from January, in ICU's order. If the symbols cannot be loaded,
// all lists stay empty.
TLocaleDateNames MakeLocaleDateNames(uint32_t lcid) {
    TLocaleDateNames n;
    icu::Locale locale(LcidToLocaleName(lcid).c_str());
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(locale, status);
    if (U_FAILURE(status)) return n;
    int32_t count = 0;
    const icu::UnicodeString* list = symbols.getShortWeekdays(count);
    CopyNames(list, count, 1, 7, n.ShortDays); // ICU's weekdays start at index 1
    list = symbols.getWeekdays(count);
    CopyNames(list, count, 1, 7, n.Days);
    list = symbols.getShortMonths(count);
    CopyNames(list, count, 0, 12, n.ShortMonths);
    list = symbols.getMonths(count);
    CopyNames(list, count, 0, 12, n.Months);
    list = symbols.getAmPmStrings(count);
    CopyNames(list, count, 0, 2, n.AmPm);
    return n;
}
} // namespace

TLocaleDateNames LocaleDateNames(uint32_t lcid) {
    // Every date picture with a name in it asks: made once per locale.
    static std::mutex lock;
    static std::map<uint32_t, TLocaleDateNames> cache;
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto it = cache.find(lcid);
        if (it != cache.end()) return it->second;
    }
    // Made outside the lock, so a slow load does not hold up threads asking for other locales.
    TLocaleDateNames n = MakeLocaleDateNames(lcid);
    std::lock_guard<std::mutex> guard(lock);
    // Dropping the whole cache cannot disturb a caller, since results are handed out as copies.
    if (cache.size() >= 256) cache.clear(); // any number of identifiers may be asked for
    cache.emplace(lcid, n);
    return n;
}

// The time is counted from the start of 1970 and formatted in UTC, so 0 gives 1 January 1970
// whatever time zone the machine is set to. Styles other than Short give the full form with the
// weekday.
WideString FormatLocaleDate(uint32_t lcid, TLocaleDateStyle style, double unixMilliseconds) {
    icu::Locale locale(LcidToLocaleName(lcid).c_str());
    std::unique_ptr<icu::DateFormat> f(icu::DateFormat::createDateInstance(
        style == TLocaleDateStyle::Short ? icu::DateFormat::kShort : icu::DateFormat::kFull,
        locale));
    if (!f) return {};
    // The formatter takes ownership of the new time zone object.
    f->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
    icu::UnicodeString out;
    f->format(UDate(unixMilliseconds), out);
    return FromUnicodeString(out);
}

// Uses the title form, which can differ from the capital: ǆ becomes ǅ, not Ǆ. The result may be
// longer than the text, as ß becomes Ss.
WideString TitleCaseFirstChar(std::u16string_view text, uint32_t lcid) {
    if (text.empty()) return WideString();
    size_t first = 1;
    // A surrogate pair is taken whole; cutting it would hand ICU half a character.
    if (text.size() > 1 && U16_IS_LEAD(text[0]) && U16_IS_TRAIL(text[1])) first = 2;
    icu::UnicodeString head(reinterpret_cast<const UChar*>(text.data()), int32_t(first));
    // No break iterator work and no lower-casing: only this one character changes.
    head.toTitle(nullptr, IcuLocale(lcid),
                 U_TITLECASE_NO_LOWERCASE | U_TITLECASE_NO_BREAK_ADJUSTMENT);
    WideString out = FromUnicodeString(head);
    out.append(text.substr(first));
    return out;
}

namespace {

// An ICU date pattern in the notation of the date-time pictures. Fields the pictures have
// no letter for (eras, time zones, quarters ...) are left out.
WideString PatternToPicture(const icu::UnicodeString& pattern) {
    // Walks the pattern once, turning each run of one letter into the matching picture field. For
    // example "h:mm:ss a" becomes "h:mm:ss tt", and "EEEE, MMMM d, y" becomes "dddd, MMMM d,
    // yyyy".
    WideString out;
    const int32_t n = pattern.length();
    int32_t i = 0;
    // Writes one character of literal text. A bare letter would be taken for a field in the
    // picture, so letters are quoted.
    auto literal = [&](char16_t c) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            out += u'\'';
            out += c;
            out += u'\'';
        } else if (c == u'\'') {
            out += u"''";
        } else {
            out += c;
        }
    };
    while (i < n) {
        const char16_t c = pattern.charAt(i);
        if (c == u'\'') {
            // '' is a quote; 'text' is literal text ('' inside it is a quote too).
            if (i + 1 < n && pattern.charAt(i + 1) == u'\'') {
                literal(u'\'');
                i += 2;
                continue;
            }
            // Past the opening quote, text is copied up to the closing one, or to the end of the
            // pattern if there is none.
            ++i;
            while (i < n) {
                const char16_t q = pattern.charAt(i);
                if (q == u'\'') {
                    if (i + 1 < n && pattern.charAt(i + 1) == u'\'') {
                        literal(u'\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal(q);
                ++i;
            }
            continue;
        }
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
            // Pictures are 8-bit text: the no-break spaces of newer locale data become spaces.
            out += c == u'\u202F' || c == u'\u00A0' ? u' ' : c;
            ++i;
            continue;
        }
        int32_t run = 1;
        while (i + run < n && pattern.charAt(i + run) == c)
            ++run;
        // The run is passed before the switch, so the default case can skip the separators that
        // follow the field.
        i += run;
        auto repeat = [&](char16_t letter, int32_t count) { out.append(size_t(count), letter); };
        switch (c) {
        case u'y':
        case u'u':
            // A single y in ICU means the year in full, so only yy gives two digits; y, yyy and
            // yyyy all give yyyy.
            repeat(u'y', run == 2 ? 2 : 4);
            break;
        case u'M':
        case u'L':
            // Five letters ask ICU for the narrow one-letter month, which becomes the short name
            // MMM.
            repeat(u'M', run >= 5 ? 3 : run);
            break;
        case u'd':
            repeat(u'd', std::min(run, 2));
            break;
        case u'E':
        case u'c':
        case u'e':
            // One or two letters of c or e stand for the weekday as a number and write nothing; E
            // means a name at any length. Four letters give the full name, other lengths the short
            // one.
            if (run >= 3 || c == u'E') repeat(u'd', run == 4 ? 4 : 3);
            break;
        // H counts hours from 0 and k from 1; both become H. In the same way h and K below become
        // h.
        case u'H':
        case u'k':
            repeat(u'H', std::min(run, 2));
            break;
        case u'h':
        case u'K':
            repeat(u'h', std::min(run, 2));
            break;
        case u'm':
            repeat(u'm', std::min(run, 2));
            break;
        case u's':
            repeat(u's', std::min(run, 2));
            break;
        case u'a':
        case u'b':
        case u'B':
            repeat(u't', 2);
            break;
        // For "d MMMM y G" the era goes together with the space before it, leaving "d MMMM yyyy".
        default:
            // Dropped with the spaces or commas that joined it to the rest.
            while (!out.empty() && (out.back() == u' ' || out.back() == u','))
                out.pop_back();
            while (i < n && (pattern.charAt(i) == u' ' || pattern.charAt(i) == u','))
                ++i;
            break;
        }
    }
    while (!out.empty() && out.back() == u' ')
        out.pop_back();
    return out;
}

// The first text between two fields of a picture (outside quotes), or Default.
WideString FirstSeparator(const WideString& picture, const char16_t* fallback) {
    // In "dd/MM/yyyy" the first field ends at 2 and the next starts at 3, so the result is "/";
    // "d. M. yyyy" gives ". ". The fallback is used when there is no second field or when quoted
    // text comes first after the separator.
    size_t i = 0;
    auto isField = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    while (i < picture.size() && !isField(picture[i]))
        ++i;
    while (i < picture.size() && isField(picture[i]))
        ++i;
    size_t start = i;
    while (i < picture.size() && !isField(picture[i]) && picture[i] != u'\'')
        ++i;
    if (i > start && i < picture.size() && picture[i] != u'\'')
        return picture.substr(start, i - start);
    return fallback;
}

// A null formatter also fails the cast, so a format ICU could not create ends as an empty picture,
// which the caller replaces with a fixed one.
WideString PictureOf(const icu::DateFormat* f) {
    const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(f);
    if (!simple) return WideString();
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return PatternToPicture(pattern);
}

} // namespace

TLocaleDateTimePictures LocaleDateTimePictures(uint32_t lcid) {
    // Every date picture asks for them: made once per locale, the formatters are costly.
    static std::mutex lock;
    static std::map<uint32_t, TLocaleDateTimePictures> cache;
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto it = cache.find(lcid);
        if (it != cache.end()) return it->second;
    }
    // The three formatters are built without the lock; threads that miss together each build their
    // own, and the first to store wins.
    const icu::Locale locale = IcuLocale(lcid);
    TLocaleDateTimePictures p;
    std::unique_ptr<icu::DateFormat> shortDate(
        icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
    std::unique_ptr<icu::DateFormat> longDate(
        icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale));
    std::unique_ptr<icu::DateFormat> time(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
    p.ShortDate = PictureOf(shortDate.get());
    p.LongDate = PictureOf(longDate.get());
    p.Time = PictureOf(time.get());
    if (p.ShortDate.empty()) p.ShortDate = u"dd/MM/yyyy";
    if (p.LongDate.empty()) p.LongDate = u"dddd, d MMMM yyyy";
    if (p.Time.empty()) p.Time = u"HH:mm:ss";
    // Read only after the defaults are in place, so there is always a picture to take the
    // separator from.
    p.DateSeparator = FirstSeparator(p.ShortDate, u"/");
    p.TimeSeparator = FirstSeparator(p.Time, u":");
    std::lock_guard<std::mutex> guard(lock);
    if (cache.size() >= 256) cache.clear(); // any number of identifiers may be asked for
    cache.emplace(lcid, p);
    return p;
}

} // namespace mv::platform
