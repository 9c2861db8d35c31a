/*
 * Loads word lists from plain text or from a compressed compiled format and answers lookups in
 * them by binary search. LoadLexiconFile picks the parser by the file's first bytes; both parsers
 * leave entries that Range then searches, and FindEntry and Lookup build on Range. The search
 * works only while the entries stand in the order of TLexiconCodePage::Compare, so loading, adding
 * and searching must use the same language and flags. Words added to a text lexicon mark it
 * Modified, and SaveTextLexicon writes the whole list back.
 */
#include "proofing/SpellcheckLexicon.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/Encoding.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Locale.h"
#include "platform/base/SafeSave.h"
#include "proofing/HyphFormat.h"

namespace mv {

const char* const LexiconLoadErrorFmt =
    "Error loading spellcheck dictionary \"%s\".\r\rDo you wish to retain this dictionary and "
    "make another attempt later?";
const char* const UserDictCreatedFmt =
    "The \"%s\" user dictionary could not be found. Mervolin has created one for you so that you "
    "can still add custom entries to the Mervolin lexicon.";
const char* const LexiconWriteErrorFmt = "Error writing file \"%s\"";
// Takes three strings: the dictionary, then the spellchecker's name twice.
const char* const ObsoleteLexiconFmt =
    "The \"%s\" dictionary is required by the %s spellchecker. The installed version of this "
    "dictionary is of a now obsolete format and cannot be used by this release of "
    "Mervolin.\r\rIf this dictionary was installed with an older version of Mervolin, please "
    "visit our site to download the latest Mervolin setup file. Then run the setup file to "
    "update the spellcheck dictionaries.\r\rIf this dictionary was installed as a separate "
    "spellcheck add-on to Mervolin, please download the more recent version of this dictionary "
    "available from our site and install it on your system.\r\rClick \"Yes\" if you want "
    "Mervolin to try to load this dictionary whenever it is required again. Please bear in mind "
    "that Mervolin will be able to load this dictionary only after it has been updated (using "
    "either of the two ways described above).\r\rClick \"No\" if you think that you no longer "
    "need this dictionary and want to remove it from the list of dictionaries used by the "
    "Mervolin %s spellchecker.";
const char* const AddedWordsKeptFmt =
    "The words added to it since it was loaded have been saved in the new user dictionary "
    "\"%s\".";

namespace {

// The largest lexicon file read at all.
constexpr uint64_t LexiconMaxFileSize = 512u << 20;
// Deflate cannot expand data by more than this factor, so a header claiming more inflated
// bytes than the stream could give is damaged.
constexpr uint64_t LexDeflateMaxRatio = 1032;

// Case is ignored, and hyphens and apostrophes sort as ordinary symbols. Compiled files are
// searched in the order they were stored in, so other flags here would make the binary search miss
// their words.
constexpr uint32_t LexCompareFlags = platform::NORM_IGNORECASE | platform::SORT_STRINGSORT;

// Characters in these code pages may take two bytes, so bytes from 0x80 up cannot be mapped one at
// a time.
bool IsDoubleByteCodePage(uint32_t Cp) {
    return Cp == 932 || Cp == 936 || Cp == 949 || Cp == 950;
}

} // namespace

// Only the low 16 bits of Lang count. A language for which no ANSI code page is reported uses
// 1252.
TLexiconCodePage::TLexiconCodePage(uint32_t Lang) : lang_(Lang & 0xFFFF) {
    const uint32_t cp = platform::LocaleAnsiCodePage(lang_);
    codePage_ = cp != 0 ? cp : 1252;
    singleByte_ = !IsDoubleByteCodePage(codePage_);
    // The tables depend on the code page alone; every lexicon of a code page shares them.
    static std::mutex mtx;
    static std::map<uint32_t, TLexiconCodePage> made;
    std::lock_guard<std::mutex> lock(mtx);
    // A kept object also carries the language that first needed its code page, so only the tables
    // are taken from it and lang_ stays the caller's.
    if (const auto it = made.find(codePage_); it != made.end()) {
        wide_ = it->second.wide_;
        upper_ = it->second.upper_;
        lower_ = it->second.lower_;
        return;
    }
    // Every byte starts as its own character and its own case partner. One that does not decode to
    // exactly one UTF-16 unit keeps these values and so never counts as a letter.
    for (int b = 0; b < 256; ++b) {
        upper_[b] = lower_[b] = uint8_t(b);
        wide_[b] = char16_t(b);
    }
    for (int b = 0; b < 256; ++b) {
        if (!singleByte_ && b >= 0x80) break; // lead and trail bytes stay as they are
        const std::string one(1, char(b));
        const WideString w = platform::MultiByteToWide(codePage_, one);
        if (w.size() != 1) continue;
        wide_[b] = w[0];
        // The case partner of the byte's character, when it has a byte of its own here.
        auto partner = [&](char16_t Ch) -> uint8_t {
            if (Ch == w[0]) return uint8_t(b);
            bool lossy = false;
            // In code page 1252, 0xE4 (ä) gets 0xC4 (Ä) as its upper form, but the capital of 0x83
            // (ƒ) has no byte there, so 0x83 stays its own partner. Without the lossy test, the
            // substituted "?" would be taken for the partner.
            const std::string back =
                platform::WideToMultiByte(codePage_, std::u16string_view(&Ch, 1), '?', &lossy);
            return !lossy && back.size() == 1 ? uint8_t(back[0]) : uint8_t(b);
        };
        upper_[b] = partner(platform::SimpleUpperChar(w[0]));
        lower_[b] = partner(platform::SimpleLowerChar(w[0]));
    }
    made.emplace(codePage_, *this);
}

// In a single-byte code page the result has one unit for each byte, so positions agree.
// Double-byte text must be decoded as a whole to keep lead and trail bytes together.
WideString TLexiconCodePage::Widen(std::string_view Bytes) const {
    if (!singleByte_) return platform::MultiByteToWide(codePage_, Bytes);
    WideString out(Bytes.size(), u'\0');
    for (size_t i = 0; i < Bytes.size(); ++i)
        out[i] = wide_[uint8_t(Bytes[i])];
    return out;
}

// The result is negative, zero or positive as A sorts before, with or after B. Zero means equal
// apart from case, as "Haus" and "haus" are. A comes already widened so that a search converts its
// word only once.
int TLexiconCodePage::Compare(std::u16string_view A, std::string_view B) const {
    if (!singleByte_) return platform::CompareStringLocale(lang_, LexCompareFlags, A, Widen(B));
    // Lookups compare one word with many entries: the entry is widened into a buffer that
    // lives with the thread instead of a new string each time.
    thread_local WideString wide;
    wide.resize(B.size());
    for (size_t i = 0; i < B.size(); ++i)
        wide[i] = wide_[uint8_t(B[i])];
    return platform::CompareStringLocale(lang_, LexCompareFlags, A, wide);
}

int TLexiconCodePage::Compare(std::string_view A, std::string_view B) const {
    return platform::CompareStringLocale(lang_, LexCompareFlags, Widen(A), Widen(B));
}

int TLexiconCodePage::Compare(std::u16string_view A, std::u16string_view B) const {
    return platform::CompareStringLocale(lang_, LexCompareFlags, A, B);
}

// Splits S at spaces, apostrophes and hyphens and judges the capitals of each part. "Jean-Paul"
// has two capitalized parts and no mixed one; "McDonald" has a mixed part, with two capitals
// beside small letters; "USA" is neither mixed nor capitalized. Digits and signs count as neither
// case.
TLexCaseParts LexCaseClasses(const TLexiconCodePage& Cp, std::string_view S) {
    TLexCaseParts r;
    size_t start = 0;
    // The bound includes S.size() so that an empty string or a trailing separator yields an empty
    // last part, which changes no flag; start then passes the end and the loop stops.
    while (start <= S.size()) {
        size_t end = S.find_first_of(" '-", start);
        if (end == std::string_view::npos) end = S.size();
        const std::string_view part = S.substr(start, end - start);
        int capitals = 0, smalls = 0;
        bool restLower = true;
        for (size_t i = 0; i < part.size(); ++i) {
            const uint8_t b = uint8_t(part[i]);
            const bool isUpper = Cp.Lower(b) != b, isLower = Cp.Upper(b) != b;
            capitals += isUpper;
            smalls += isLower;
            if (i > 0 && isUpper) restLower = false;
        }
        if (!part.empty()) {
            const uint8_t b0 = uint8_t(part[0]);
            const bool startsUpper = Cp.Lower(b0) != b0;
            if (capitals > 0 && smalls > 0 && (!startsUpper || capitals > 1)) r.MixedPart = true;
            if (startsUpper && restLower) r.CapitalizedPart = true;
        }
        if (capitals > 0) r.AllLower = false;
        if (smalls > 0) r.AllUpper = false;
        start = end + 1;
    }
    return r;
}

// Expects two strings already equal apart from case. "Haus" and "HAUS" are accepted for the entry
// "haus", and "HAUS" for "Haus", but "haus" is refused for "Haus" and "Usa" for "USA".
bool IsCaseCompatible(const TLexiconCodePage& Cp, std::string_view Word, std::string_view Entry) {
    // This must come before the mixed-case test, or "McDonald" would not match its own entry.
    if (Word == Entry) return true;
    const TLexCaseParts w = LexCaseClasses(Cp, Word);
    if (w.MixedPart) return false;
    const TLexCaseParts e = LexCaseClasses(Cp, Entry);
    if (e.AllLower) return true;
    return e.CapitalizedPart && (w.CapitalizedPart || w.AllUpper);
}

TSpellcheckLexicon::TSpellcheckLexicon(uint32_t Lang, TLexiconKind Kind) : kind_(Kind), cp_(Lang) {
    first_.fill(LexiconNoEntry);
    last_.fill(LexiconNoEntry);
}

// starts_ holds one offset more than there are entries, the end of the last one: three entries
// have four offsets.
uint32_t TSpellcheckLexicon::Count() const {
    if (kind_ == TLexiconKind::Text) return uint32_t(text_.size());
    return starts_.empty() ? 0 : uint32_t(starts_.size() - 1);
}

// The view points into the lexicon's own storage, so it must not be kept across an addition or a
// new parse. An index past the end gives an empty view.
std::string_view TSpellcheckLexicon::Word(uint32_t I) const {
    if (I >= Count()) return {};
    if (kind_ == TLexiconKind::Text) return text_[I];
    return std::string_view(area_.data() + starts_[I]); // 0-terminated inside the area
}

// An entry longer than its first string and that string's 0 has corrections behind it. "teh" with
// the correction "the" takes 8 bytes, more than the 4 of "teh" alone.
bool TSpellcheckLexicon::IsMisspellingEntry(uint32_t I) const {
    if (kind_ != TLexiconKind::Compiled || !corrections_ || I >= Count()) return false;
    return Word(I).size() + 1 < starts_[I + 1] - starts_[I];
}

// For "teh" stored at offset 0, pos starts at 4 and end is 7; "the" is read and pos moves to 8,
// which ends the loop. Empty corrections are skipped.
std::vector<std::string_view> TSpellcheckLexicon::Corrections(uint32_t I) const {
    std::vector<std::string_view> out;
    if (!IsMisspellingEntry(I)) return out;
    size_t pos = starts_[I] + Word(I).size() + 1;
    const size_t end = starts_[I + 1] - 1; // the entry's own terminating 0
    while (pos < end) {
        const std::string_view c(area_.data() + pos);
        if (!c.empty()) out.push_back(c);
        pos += c.size() + 1;
    }
    return out;
}

// Returns the half-open run [first, second) of entries equal to Word apart from case, or {0, 0}
// when there is none. "polish" gives the run holding both "Polish" and "polish".
std::pair<int64_t, int64_t> TSpellcheckLexicon::Range(std::string_view Word) const {
    if (Word.empty()) return {0, 0};
    // Signed bounds let hi be -1, for an empty lexicon or when the search moves below entry 0.
    int64_t lo = 0, hi = int64_t(Count()) - 1;
    if (kind_ == TLexiconKind::Compiled) {
        const uint8_t b = uint8_t(Word[0]);
        if (first_[b] == LexiconNoEntry || last_[b] == LexiconNoEntry) return {0, 0};
        lo = first_[b];
        hi = std::min<int64_t>(last_[b], hi);
    }
    const WideString w = cp_.Widen(Word);
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        const int c = cp_.Compare(w, this->Word(uint32_t(mid)));
        if (c == 0) {
            // The run of entries equal to the word, which may differ in case.
            int64_t a = mid, z = mid + 1;
            while (a > lo && cp_.Compare(w, this->Word(uint32_t(a - 1))) == 0)
                --a;
            while (z <= hi && cp_.Compare(w, this->Word(uint32_t(z))) == 0)
                ++z;
            return {a, z};
        }
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return {0, 0};
}

// Gives the first entry of the run, whatever its case and even if it is a misspelling, or -1.
int64_t TSpellcheckLexicon::FindEntry(std::string_view Word) const {
    const auto [a, z] = Range(Word);
    return a < z ? a : -1;
}

// A proper entry wins over a misspelling entry wherever they stand in the run, so the loop cannot
// stop at the first misspelling. The case rule is not applied to misspellings; a word that fails
// it against every proper entry is NotFound when the run has no misspelling.
TLexiconMatch TSpellcheckLexicon::Lookup(std::string_view Word, bool CaseRule) const {
    const auto [a, z] = Range(Word);
    bool misspelling = false;
    for (int64_t i = a; i < z; ++i) {
        if (IsMisspellingEntry(uint32_t(i))) {
            misspelling = true;
            continue;
        }
        if (!CaseRule || IsCaseCompatible(cp_, Word, this->Word(uint32_t(i))))
            return TLexiconMatch::Found;
    }
    return misspelling ? TLexiconMatch::Misspelling : TLexiconMatch::NotFound;
}

// Inserts behind any equal entries without checking for duplicates. Only the text list changes,
// and a compiled lexicon does not read its words from there.
void TSpellcheckLexicon::AddWord(std::string_view Word) {
    auto at = std::upper_bound(
        text_.begin(), text_.end(), Word,
        [&](std::string_view W, const std::string& E) { return cp_.Compare(W, E) < 0; });
    text_.insert(at, std::string(Word));
    added_.emplace_back(Word);
    Modified = true;
}

// Sorts once for the whole batch. An empty batch returns early so that Modified is not set for
// nothing.
void TSpellcheckLexicon::AddWords(const std::vector<std::string>& Words) {
    if (Words.empty()) return;
    // The sort is stable and the new words come after the entries, so that equal words stand
    // as one-by-one insertion leaves them.
    text_.insert(text_.end(), Words.begin(), Words.end());
    SortInLexiconOrder(text_, cp_, [](const std::string& W) -> std::string_view { return W; });
    added_.insert(added_.end(), Words.begin(), Words.end());
    Modified = true;
}

// Line breaks stand only between words: "a" and "b" give "a\r\nb", and an empty list gives an
// empty file.
std::string TSpellcheckLexicon::TextFileBytes() const {
    std::string out;
    for (size_t i = 0; i < text_.size(); ++i) {
        if (i > 0) out += "\r\n";
        out += text_[i];
    }
    return out;
}

void TSpellcheckLexicon::ParseText(std::string_view Bytes) {
    kind_ = TLexiconKind::Text;
    text_.clear();
    area_.clear();
    starts_.clear();
    alphabet_.clear();
    for (std::string& line : SplitHyphLines(Bytes)) {
        if (line.empty()) continue;
        if (line[0] == '#' || line[0] == ';') {
            Modified = true; // written back without its comments
            continue;
        }
        text_.push_back(std::move(line));
    }
    // The file may be in any order, but Range needs lexicon order. Equal words keep their order
    // from the file.
    std::stable_sort(text_.begin(), text_.end(), [&](const std::string& A, const std::string& B) {
        return cp_.Compare(A, B) < 0;
    });
}

// Rebuilds the entries from a deflated stream in which each one may reuse the start of the one
// before. On any failure the entries and index are dropped, so the lexicon then answers as an
// empty one.
bool TSpellcheckLexicon::ParseCompiled(std::span<const uint8_t> Bytes) {
    kind_ = TLexiconKind::Compiled;
    text_.clear();
    area_.clear();
    starts_.clear();
    alphabet_.clear();
    first_.fill(LexiconNoEntry);
    last_.fill(LexiconNoEntry);
    auto fail = [&] {
        area_.clear();
        area_.shrink_to_fit();
        starts_.clear();
        starts_.shrink_to_fit();
        first_.fill(LexiconNoEntry);
        last_.fill(LexiconNoEntry);
        return false;
    };
    if (Bytes.size() < CompiledLexiconHeaderSize) return fail();
    const uint8_t* h = Bytes.data();
    if (LexReadU32(h) != CompiledLexiconMagic) return fail();
    // n is the number of entries, s the inflated size and w the size of the word area. For n = 10,
    // both s and w must be at least 20. The checks run before anything is inflated or reserved.
    const uint32_t n = LexReadU32(h + 4), s = LexReadU32(h + 8), w = LexReadU32(h + 12);
    const uint32_t lang = LexReadU32(h + 16);
    const std::span<const uint8_t> packed = Bytes.subspan(CompiledLexiconHeaderSize);
    // Every entry takes at least one byte and its end mark in the stream; the word area holds
    // at least those bytes.
    if (s > LexiconMaxStreamSize || uint64_t(s) > packed.size() * LexDeflateMaxRatio + 64 ||
        n == 0 || n > s / 2 || w < uint64_t(n) * 2 || w == 0xFFFFFFFFu)
        return fail();
    // The file's language overrides the caller's, because case toggling, the first-letter index
    // and the searches below depend on it.
    if ((lang & 0xFFFF) != cp_.Lang()) cp_ = TLexiconCodePage(lang);
    corrections_ = h[20] != 0;

    std::string stream;
    if (!InflateHyphBlock(packed, stream, s) || stream.size() != s) return fail();

    // w is only the header's claim, so the reservation is capped at four times the stream; the
    // area can still grow up to w.
    area_.reserve(std::min<uint64_t>(w, uint64_t(s) * 4));
    starts_.reserve(size_t(n) + 1);
    std::string entry, prev;
    size_t pos = 0;
    uint32_t count = 0;
    while (pos < stream.size()) {
        if (count == n) return fail(); // more entries than the header says
        // The first entry has no length byte. In later ones a byte up to LexiconMaxPrefix tells
        // how much of the previous entry is reused, and a higher byte already belongs to the text.
        // After "walk", a shared length of 4 and the bytes "ing" give "walking".
        size_t shared = 0;
        if (count > 0 && uint8_t(stream[pos]) <= LexiconMaxPrefix) {
            shared = uint8_t(stream[pos++]);
            if (shared > prev.size()) return fail();
        }
        const size_t end = stream.find(char(LexiconEntryEnd), pos);
        if (end == std::string::npos) return fail(); // no end mark
        std::string_view fresh(stream.data() + pos, end - pos);
        if (fresh.empty()) return fail();
        // A closing 0 flips the case of the first letter. After "polish", a shared length of 6 and
        // a lone 0 give "Polish", which is why the text is tested for emptiness before the 0 is
        // removed.
        const bool toggle = count > 0 && fresh.back() == '\0';
        if (toggle) fresh.remove_suffix(1);
        entry.assign(prev, 0, shared);
        entry.append(fresh);
        // A 0 inside the entry would make Word stop early and the rest pass for corrections.
        if (entry.empty() || entry.find('\0') != std::string::npos) return fail();
        if (toggle) entry[0] = char(cp_.ToggleCase(uint8_t(entry[0])));
        if (area_.size() + entry.size() + 1 > w) return fail(); // more bytes than the header
        starts_.push_back(uint32_t(area_.size()));
        area_.append(entry);
        area_.push_back('\0');
        const uint8_t b = uint8_t(entry[0]);
        // Positions are kept by first byte. As the order ignores case, the span from first_ to
        // last_ may also enclose entries that begin with other bytes.
        if (first_[b] == LexiconNoEntry) first_[b] = count;
        last_[b] = count;
        prev.swap(entry);
        ++count;
        pos = end + 1;
    }
    if (count != n || area_.size() != w) return fail();
    // The closing offset gives the last entry an end, which IsMisspellingEntry and Corrections
    // read at I + 1.
    starts_.push_back(w);

    // Either case of a first letter finds the entries of both.
    for (int c = 32; c < 256; ++c) {
        const uint8_t up = cp_.Upper(uint8_t(c)), low = cp_.Lower(uint8_t(c));
        if (up == low) continue;
        if (first_[up] == LexiconNoEntry) {
            first_[up] = first_[low];
            last_[up] = last_[low];
        } else if (first_[low] == LexiconNoEntry) {
            first_[low] = first_[up];
            last_[low] = last_[up];
        } else {
            first_[up] = first_[low] = std::min(first_[up], first_[low]);
            last_[up] = last_[low] = std::max(last_[up], last_[low]);
        }
    }

    bool seen[256] = {};
    for (char c : area_)
        seen[uint8_t(c)] = true;
    for (int b = 32; b < 256; ++b)
        if (seen[b]) alphabet_.push_back(uint8_t(b));
    // Letters that differ only in case compare equal and keep their byte order.
    std::stable_sort(alphabet_.begin(), alphabet_.end(), [&](uint8_t A, uint8_t B) {
        return cp_.Compare(std::string_view(reinterpret_cast<const char*>(&A), 1),
                           std::string_view(reinterpret_cast<const char*>(&B), 1)) < 0;
    });

    // Tabs separate a misspelling from its corrections. Turning them into 0 makes Word end at the
    // misspelling, and as no length changes, starts_ stays valid. It has to wait until the entries
    // are read, as a 0 inside one is refused there.
    if (corrections_) std::replace(area_.begin(), area_.end(), '\t', '\0');
    return true;
}

// Out is null unless the result is Loaded. Missing is told apart from Failed, which covers a file
// that cannot be read and a damaged compiled one.
TLexiconLoad LoadLexiconFile(const std::string& Path, uint32_t Lang,
                             std::unique_ptr<TSpellcheckLexicon>& Out) {
    Out.reset();
    platform::TFileInfo info;
    if (!platform::GetFileInfo(Path, info)) return TLexiconLoad::Missing;
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(Path, bytes, LexiconMaxFileSize)) return TLexiconLoad::Failed;
    // A file shorter than the compiled header gets 0 and is read as text, so an empty file loads
    // as a lexicon without words.
    const uint32_t magic = bytes.size() >= CompiledLexiconHeaderSize ? LexReadU32(bytes.data()) : 0;
    if (magic == ObsoleteLexiconMagic) return TLexiconLoad::Obsolete;
    auto lex = std::make_unique<TSpellcheckLexicon>(Lang);
    lex->Path = Path;
    if (magic == CompiledLexiconMagic) {
        if (!lex->ParseCompiled(bytes)) return TLexiconLoad::Failed;
    } else {
        lex->ParseText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    Out = std::move(lex);
    return TLexiconLoad::Loaded;
}

// Meant for text lexicons: a compiled one has no text list and would be written as an empty file.
// Modified is left as it is, and the result is that of SaveFileSafely.
int SaveTextLexicon(const TSpellcheckLexicon& Lexicon) {
    return platform::SaveFileSafely(Lexicon.Path, Lexicon.TextFileBytes());
}

} // namespace mv
