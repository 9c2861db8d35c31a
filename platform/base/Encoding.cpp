/*
 * Converts text between byte encodings and UTF-16 through ICU, with shortcuts for UTF-8 and plain
 * ASCII, and maps Windows locale numbers to locale names and back. A code page number is first
 * resolved, so that CP_ACP becomes the process-wide ANSI page, and then turned into a private
 * clone of a cached converter. Conversions treat a page without a converter as 1252 and replace
 * what they cannot map. An empty result stands for empty input as well as for failure. Upper and
 * lower casing take their rules from the locale number.
 */
#include "platform/base/Encoding.h"

#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace mv::platform {

namespace {

std::atomic<uint32_t> g_ansiCodePage{1252};

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// ICU converter names tried for a Windows code page number, in order.
std::vector<std::string> CandidateNames(uint32_t cp) {
    switch (cp) {
        case CP_UTF8: return {"UTF-8"};
        case CP_UTF16LE: return {"UTF-16LE"};
        case 1201: return {"UTF-16BE"};
        case CP_MACROMAN: return {"macintosh"};
        case CP_USASCII: return {"US-ASCII"};
        case 874: return {"windows-874-2000", "windows-874", "ibm-874"};
        case 932: return {"windows-932", "ibm-943_P15A-2003", "Shift_JIS"};
        case 936: return {"windows-936", "GBK"};
        case 949: return {"windows-949", "ibm-1363"};
        case 950: return {"windows-950", "Big5"};
        case 28591: return {"ISO-8859-1"};
        default: break;
    }
    std::string n = std::to_string(cp);
    // 28592 gives ISO-8859-2 and 28605 gives ISO-8859-15. Other numbers try three prefixes in
    // turn: 437 is tried as windows-437, then ibm-437, then cp437.
    if (cp >= 28592 && cp <= 28605) return {"ISO-8859-" + std::to_string(cp - 28590)};
    return {"windows-" + n, "ibm-" + n, "cp" + n};
}

UConverter* OpenConverter(uint32_t cp) {
    for (const auto& name : CandidateNames(cp)) {
        UErrorCode err = U_ZERO_ERROR;
        UConverter* c = ucnv_open(name.c_str(), &err);
        if (U_SUCCESS(err) && c) return c;
        if (c) ucnv_close(c);
    }
    return nullptr;
}

// Has to happen before the cache look-up: stored under CP_ACP, a converter would go on serving the
// old page after SetAnsiCodePage.
uint32_t Resolve(uint32_t cp) { return cp == CP_ACP ? g_ansiCodePage.load() : cp; }

// Converters are cached per code page; conversions run on the main thread mostly, but the
// cache is locked so worker threads may convert too (each call clones its own converter).
ConverterPtr Converter(uint32_t cp) {
    // Prototypes live for the whole process and are closed at exit.
    struct Cache {
        std::mutex mtx;
        std::map<uint32_t, UConverter*> map;
        ~Cache() {
            for (auto& [cp, c] : map)
                if (c) ucnv_close(c);
        }
    };
    static Cache store;
    auto& cache = store.map;
    std::lock_guard<std::mutex> lock(store.mtx);
    auto it = cache.find(cp);
    UConverter* proto = nullptr;
    if (it != cache.end()) {
        proto = it->second;
    } else {
        proto = OpenConverter(cp);
        cache[cp] = proto;  // remembers failures too
    }
    if (!proto) return nullptr;
    UErrorCode err = U_ZERO_ERROR;
    // The prototype is never converted with, so each clone starts in a fresh state, and callbacks
    // or substitutes set on the clone do not reach other callers. Cloning stays under the lock.
    UConverter* c = ucnv_clone(proto, &err);
    if (U_FAILURE(err)) {
        if (c) ucnv_close(c);
        return nullptr;
    }
    return ConverterPtr(c);
}

ConverterPtr ConverterOrFallback(uint32_t cp) {
    ConverterPtr c = Converter(Resolve(cp));
    if (!c) c = Converter(1252);
    return c;
}

// Code pages whose bytes below 0x80 are ASCII and never part of a longer sequence: text in
// them made only of such bytes converts one byte to one character without a converter.
bool AsciiCompatible(uint32_t cp) {
    return (cp >= 1250 && cp <= 1258) || cp == 874 || cp == CP_USASCII || cp == CP_MACROMAN ||
           cp == 28591 || (cp >= 28592 && cp <= 28605);
}

template <class TChar> bool AllAscii(const TChar* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (uint32_t(std::make_unsigned_t<TChar>(p[i])) >= 0x80) return false;
    return true;
}

}  // namespace

uint32_t AnsiCodePage() { return g_ansiCodePage.load(); }

// CP_ACP is refused because it would resolve to itself; an unsupported page leaves the current one
// in place.
void SetAnsiCodePage(uint32_t codePage) {
    if (codePage != CP_ACP && IsCodePageSupported(codePage)) g_ansiCodePage.store(codePage);
}

bool IsCodePageSupported(uint32_t codePage) { return Converter(Resolve(codePage)) != nullptr; }

WideString MultiByteToWide(uint32_t codePage, std::string_view bytes) {
    if (bytes.empty()) return {};
    uint32_t cp = Resolve(codePage);
    if (cp == CP_UTF8) return Utf8ToWide(bytes);
    // Most text is plain ASCII: cloning a converter would cost more than the conversion.
    if (AsciiCompatible(cp) && AllAscii(bytes.data(), bytes.size()))
        return WideString(bytes.begin(), bytes.end());
    ConverterPtr conv = ConverterOrFallback(cp);
    if (!conv) return {};
    UErrorCode err = U_ZERO_ERROR;
    // Malformed or unmapped bytes become the substitution character instead of ending the
    // conversion with an error.
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &err);
    err = U_ZERO_ERROR;
    std::u16string out(bytes.size() * 2 + 4, u'\0');
    int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar*>(out.data()),
                              static_cast<int32_t>(out.size()), bytes.data(),
                              static_cast<int32_t>(bytes.size()), &err);
    // Ten bytes got 24 units above. If the buffer was too small, ICU still returns the full length
    // in n, so the second try is sized exactly, with one unit for the terminator.
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<size_t>(n) + 1, u'\0');
        err = U_ZERO_ERROR;
        ucnv_resetToUnicode(conv.get());
        n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar*>(out.data()),
                          static_cast<int32_t>(out.size()), bytes.data(),
                          static_cast<int32_t>(bytes.size()), &err);
    }
    if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) return {};
    out.resize(static_cast<size_t>(n));
    return out;
}

namespace {
struct SubstContext {
    bool used = false;
};

void UnmappableCallback(const void* context, UConverterFromUnicodeArgs* args,
                        const UChar* /*codeUnits*/, int32_t /*length*/, UChar32 /*codePoint*/,
                        UConverterCallbackReason reason, UErrorCode* err) {
    // ICU also calls back on reset and close, and the close comes after WideToMultiByte's ctx has
    // ended, since conv is declared before it. Hence the context is touched only for these three
    // reasons. The error must be cleared before the substitute is written, or ICU would write
    // nothing.
    if (reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR) {
        auto* ctx = static_cast<SubstContext*>(const_cast<void*>(context));
        ctx->used = true;
        *err = U_ZERO_ERROR;
        ucnv_cbFromUWriteSub(args, 0, err);
    }
}
}  // namespace

// usedDefault becomes true only on the converter path: for UTF-8 an unpaired surrogate turns into
// U+FFFD and the flag stays false. defaultChar plays no part there either.
AnsiString WideToMultiByte(uint32_t codePage, std::u16string_view text, char defaultChar,
                           bool* usedDefault) {
    if (usedDefault) *usedDefault = false;
    if (text.empty()) return {};
    uint32_t cp = Resolve(codePage);
    if (cp == CP_UTF8) return WideToUtf8(text);
    if (AsciiCompatible(cp) && AllAscii(text.data(), text.size()))
        return AnsiString(text.begin(), text.end());
    ConverterPtr conv = ConverterOrFallback(cp);
    if (!conv) return {};
    SubstContext ctx;
    UErrorCode err = U_ZERO_ERROR;
    char sub[1] = {defaultChar};
    // A refusal is ignored: a converter that does not take a one-byte substitute, such as UTF-16,
    // keeps its own, and err is cleared for the next call.
    ucnv_setSubstChars(conv.get(), sub, 1, &err);
    err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(conv.get(), UnmappableCallback, &ctx, nullptr, nullptr, &err);
    err = U_ZERO_ERROR;
    // Four bytes for each UTF-16 unit plus 8: three units get 20 bytes.
    std::string out(text.size() * 4 + 8, '\0');
    int32_t n = ucnv_fromUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()),
                                reinterpret_cast<const UChar*>(text.data()),
                                static_cast<int32_t>(text.size()), &err);
    if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) return {};
    out.resize(static_cast<size_t>(n));
    if (usedDefault) *usedDefault = ctx.used;
    return out;
}

bool CodePageHasChar(uint32_t codePage, char32_t ch) {
    char16_t buf[2];
    size_t len = 1;
    // U+1F600 leaves 0xF600 after the subtraction; its upper bits 0x3D give 0xD83D and the lower
    // ten, 0x200, give 0xDE00.
    if (ch >= 0x10000) {
        buf[0] = char16_t(0xD800 + ((ch - 0x10000) >> 10));
        buf[1] = char16_t(0xDC00 + ((ch - 0x10000) & 0x3FF));
        len = 2;
    } else {
        buf[0] = char16_t(ch);
    }
    bool used = false;
    AnsiString bytes = WideToMultiByte(codePage, std::u16string_view(buf, len), '?', &used);
    if (used || bytes.empty()) return false;
    // Converting back catches what the flag misses: in UTF-8 a lone 0xD800 is written as U+FFFD
    // without setting used, and the comparison then fails. A real '?' passes, since it does not
    // set the flag.
    WideString back = MultiByteToWide(codePage, bytes);
    return back == std::u16string_view(buf, len);
}

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The bound is tested before the next unit is read, so a high surrogate at the end of the
        // text falls to the branch below and becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // U+00E9 becomes C3 A9, U+20AC becomes E2 82 AC and U+1F600 becomes F0 9F 98 80.
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

WideString Utf8ToWide(std::string_view text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    return WideString(reinterpret_cast<const char16_t*>(u.getBuffer()),
                      static_cast<size_t>(u.length()));
}

namespace {
icu::Locale LocaleFor(uint32_t lcid) {
    if (lcid == 0) return icu::Locale::getRoot();
    std::string name = LcidToLocaleName(lcid);
    return name.empty() ? icu::Locale::getRoot() : icu::Locale(name.c_str());
}
}  // namespace

// The result can differ in length from the input: ß becomes SS, so offsets into text do not carry
// over.
WideString WideUpperCase(std::u16string_view text, uint32_t lcid) {
    icu::UnicodeString u(reinterpret_cast<const UChar*>(text.data()),
                         static_cast<int32_t>(text.size()));
    u.toUpper(LocaleFor(lcid));
    return WideString(reinterpret_cast<const char16_t*>(u.getBuffer()),
                      static_cast<size_t>(u.length()));
}

// The text is lowered as a whole because a letter can depend on its neighbours: a capital sigma at
// the end of a word becomes ς, elsewhere σ.
WideString WideLowerCase(std::u16string_view text, uint32_t lcid) {
    icu::UnicodeString u(reinterpret_cast<const UChar*>(text.data()),
                         static_cast<int32_t>(text.size()));
    u.toLower(LocaleFor(lcid));
    return WideString(reinterpret_cast<const char16_t*>(u.getBuffer()),
                      static_cast<size_t>(u.length()));
}

std::string LcidToLocaleName(uint32_t lcid) {
    char buf[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = uloc_getLocaleForLCID(lcid, buf, sizeof buf, &err);
    if (U_FAILURE(err) || n <= 0) return {};
    return std::string(buf, static_cast<size_t>(n));
}

// ICU separates with underscores: de-DE becomes de_DE and gives 0x0407. Zero stands for a name
// that cannot be resolved.
uint32_t LocaleNameToLcid(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (c == '-') c = '_';
    char canon[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode err = U_ZERO_ERROR;
    uloc_canonicalize(s.c_str(), canon, sizeof canon, &err);
    // A canonical form that fills the buffer exactly comes back without its terminator.
    if (U_FAILURE(err) || err == U_STRING_NOT_TERMINATED_WARNING) return 0;
    return uloc_getLCID(canon);
}

uint32_t UserDefaultLcid() {
    const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* v : vars) {
        const char* val = std::getenv(v);
        if (!val || !*val) continue;
        std::string s(val);
        // de_DE.UTF-8 and de_DE@euro both become de_DE, as neither encoding nor modifier is wanted
        // for the number.
        size_t cut = s.find_first_of(".@");
        if (cut != std::string::npos) s.resize(cut);
        // C or POSIX ends the search with the default 0x0409 (US English) rather than trying the
        // variables after it. A name without a number does go on to the next.
        if (s == "C" || s == "POSIX") break;
        uint32_t id = LocaleNameToLcid(s);
        if (id) return id;
    }
    return 0x0409;
}

}  // namespace mv::platform
