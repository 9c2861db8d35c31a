/*
 * Turns lists of words, or of words with corrections, into the byte image of a compiled lexicon
 * and can save it to disk. Entries are filtered, sorted through an index, and written one by one
 * as the difference from the entry before, so the order decides both correctness and size. The
 * resulting stream is deflated and put behind a header giving its sizes. UTF-8 words must first go
 * through the code page conversion, since the compiler works on single bytes.
 */
#include "proofing/LexiconCompiler.h"

#include <algorithm>
#include <cerrno>
#include <numeric>

#include <zlib.h>

#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"
#include "platform/base/SafeSave.h"
#include "proofing/SpellcheckLexicon.h"

namespace mv {

namespace {

// Byte 0 and LexiconEntryEnd are refused because the stream uses them as toggle mark and
// terminator; inside an entry they would break decoding. A leading TAB would mean an empty word.
bool IsStorableEntry(std::string_view E, bool Corrections) {
    if (E.empty() || (Corrections && E[0] == '\t')) return false;
    for (char c : E) {
        const uint8_t b = uint8_t(c);
        if (b == 0 || b == LexiconEntryEnd || b == '\r' || b == '\n') return false;
        if (b == '\t' && !Corrections) return false;
    }
    return true;
}

// Capped at LexiconMaxPrefix, because the count is stored as one byte that must stay
// distinguishable from a first letter.
size_t CommonPrefix(std::string_view A, std::string_view B) {
    const size_t n = std::min({A.size(), B.size(), size_t(LexiconMaxPrefix)});
    size_t i = 0;
    while (i < n && A[i] == B[i])
        ++i;
    return i;
}

// One entry's coding after the previous entry as decoded: an optional prefix byte, the new
// bytes, and the toggle byte when the first letter's case is to be flipped.
struct TLexCoding {
    size_t Shared = 0;
    std::string_view Fresh;
    bool Toggle = false;
    bool ExplicitPrefix() const {
        // The prefix byte may be dropped only when nothing is shared and the first new byte is too
        // large to be taken for a count. The cast keeps bytes above 0x7F from comparing as
        // negative.
        return Shared > 0 || Fresh.empty() || uint8_t(Fresh[0]) <= LexiconMaxPrefix;
    }
    size_t Cost() const { return ExplicitPrefix() + Fresh.size() + Toggle + 1; }
};

void EmitEntry(std::string& Out, const TLexCoding& C) {
    if (C.ExplicitPrefix()) Out.push_back(char(C.Shared));
    Out.append(C.Fresh);
    if (C.Toggle) Out.push_back('\0');
    Out.push_back(char(LexiconEntryEnd));
}

} // namespace

std::string DeflateLexiconData(std::string_view Data, int Level) {
    uLongf size = compressBound(uLong(Data.size()));
    std::string packed(size, '\0');
    // compress2 takes the buffer's capacity in size and returns the packed length there; on
    // failure the result is empty.
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(Data.data()), uLong(Data.size()), Level) != Z_OK)
        return {};
    packed.resize(size);
    return packed;
}

std::vector<std::string> WordsToLexiconCodePage(const std::vector<std::string>& Utf8Words,
                                                uint32_t Lang, size_t* Dropped) {
    const TLexiconCodePage cp(Lang);
    std::vector<std::string> out;
    out.reserve(Utf8Words.size());
    size_t dropped = 0;
    for (const std::string& w : Utf8Words) {
        bool lossy = false;
        std::string bytes =
            platform::WideToMultiByte(cp.CodePage(), platform::Utf8ToWide(w), '?', &lossy);
        // Tested by the flag, not by looking for "?", so a word that really contains "?" is kept.
        if (lossy)
            ++dropped;
        else
            out.push_back(std::move(bytes));
    }
    if (Dropped) *Dropped = dropped;
    return out;
}

std::vector<uint8_t> CompileLexicon(std::vector<std::string> Entries, uint32_t Lang,
                                    bool Corrections, TLexiconCompileStats* Stats) {
    TLexiconCompileStats stats;
    const TLexiconCodePage cp(Lang);
    std::erase_if(Entries, [&](const std::string& E) {
        const bool bad = !IsStorableEntry(E, Corrections);
        stats.Refused += bad;
        return bad;
    });

    // Sorted by the word (the part lookup compares), case ignored; case variants and
    // corrections then in a fixed order so that equal lists compile to equal files.
    std::vector<WideString> words(Entries.size());
    for (size_t i = 0; i < Entries.size(); ++i)
        words[i] = cp.Widen(std::string_view(Entries[i]).substr(0, Entries[i].find('\t')));
    std::vector<size_t> order(Entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t A, size_t B) {
        const int c = platform::CompareStringLocale(
            cp.Lang(), platform::NORM_IGNORECASE | platform::SORT_STRINGSORT, words[A], words[B]);
        if (c != 0) return c < 0;
        const int t =
            platform::CompareStringLocale(cp.Lang(), platform::SORT_STRINGSORT, words[A], words[B]);
        if (t != 0) return t < 0;
        // The final byte comparison puts identical entries side by side, which the duplicate test
        // against prev relies on.
        return Entries[A] < Entries[B];
    });

    std::string stream, prev;
    uint64_t area = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        const std::string& e = Entries[order[k]];
        if (k > 0 && e == prev) {
            ++stats.Duplicates;
            continue;
        }
        if (stats.Written == 0) {
            stream += e;
            stream.push_back(char(LexiconEntryEnd));
        } else {
            TLexCoding best;
            // After "walk", "walked" shares 4 and has "ed" as new bytes: a cost of 1 + 2 + 1 = 4
            // bytes instead of 7.
            best.Shared = CommonPrefix(prev, e);
            if (best.Shared == e.size()) --best.Shared; // at least one new byte
            best.Fresh = std::string_view(e).substr(best.Shared);
            // The same entry with its first letter in the other case, toggled back on
            // decoding, when that shares more with the previous entry.
            std::string flipped;
            const uint8_t b0 = uint8_t(e[0]);
            for (uint8_t c : {cp.Lower(b0), cp.Upper(b0)}) {
                // The decoder can only toggle, so a variant counts only if toggling it restores
                // the original byte.
                if (c == b0 || cp.ToggleCase(c) != b0) continue;
                std::string s = e;
                s[0] = char(c);
                const size_t shared = CommonPrefix(prev, s);
                if (TLexCoding{shared, std::string_view(s).substr(shared), true}.Cost() >=
                    best.Cost())
                    continue;
                flipped = std::move(s);
                // After "apple", "Apple" becomes prefix 5, toggle, end: 3 bytes instead of at
                // least 6. Fresh must view flipped, because s dies with this iteration.
                best = TLexCoding{shared, std::string_view(flipped).substr(shared), true};
            }
            EmitEntry(stream, best);
        }
        area += e.size() + 1;
        prev = e;
        ++stats.Written;
    }
    if (Stats) *Stats = stats;
    // The sum is kept in 64 bits so that this test sees an overflow of the 32-bit header field.
    // Stats are already filled in when it fails.
    if (stats.Written == 0 || stream.size() > LexiconMaxStreamSize || area >= 0xFFFFFFFFu)
        return {};

    std::string file;
    LexAppendU32(file, CompiledLexiconMagic);
    LexAppendU32(file, uint32_t(stats.Written));
    LexAppendU32(file, uint32_t(stream.size()));
    LexAppendU32(file, uint32_t(area));
    LexAppendU32(file, cp.Lang());
    file.push_back(Corrections ? 1 : 0);
    file.append(3, '\0');
    file += DeflateLexiconData(stream, Z_BEST_COMPRESSION);
    return std::vector<uint8_t>(file.begin(), file.end());
}

int WriteCompiledLexicon(const std::string& Path, std::vector<std::string> Entries, uint32_t Lang,
                         bool Corrections, TLexiconCompileStats* Stats) {
    const std::vector<uint8_t> bytes = CompileLexicon(std::move(Entries), Lang, Corrections, Stats);
    // Also reached when the stream or the decoded area exceeds its limit.
    if (bytes.empty()) return EINVAL;
    return platform::SaveFileSafely(
        Path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace mv
