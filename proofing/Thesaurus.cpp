/*
 * Looks words up in a thesaurus kept as an index file and a data file. The first look-up loads the
 * whole index into memory as folded words with offsets; each look-up then searches it by
 * bisection, reads one window of the data file at the offset found and parses the entry there. The
 * parsers work on plain bytes and share the line, number and encoding helpers. A failure yields no
 * meanings and a reason in FError.
 */
#include "proofing/Thesaurus.h"

#include <algorithm>
#include <filesystem>

#include "platform/base/AsciiCase.h"
#include "platform/base/Streams.h"

namespace mv {

namespace {

// The next line of Bytes from At (without its CR LF or LF); false at the end or when the
// line is longer than a line may be.
bool NextLine(std::string_view Bytes, size_t& At, std::string_view& Line) {
    // At may stand one past the size after a last line without a line feed, hence >= and not ==.
    if (At >= Bytes.size()) return false;
    size_t End = Bytes.find('\n', At);
    if (End == std::string_view::npos) End = Bytes.size();
    if (End - At > MaxThesaurusLine) return false;
    Line = Bytes.substr(At, End - At);
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    At = End + 1;
    return true;
}

bool IsUtf8Name(std::string_view Name) {
    std::string N = platform::LowerAscii(Name);
    // "UTF-8" and "utf8" both match; any other name makes the text be read as Latin-1.
    N.erase(std::remove(N.begin(), N.end(), '-'), N.end());
    return N == "utf8";
}

// Latin-1 text as UTF-8; UTF-8 text as it is.
std::string ToUtf8(std::string_view Text, bool Utf8) {
    if (Utf8) return std::string(Text);
    std::string Out;
    Out.reserve(Text.size());
    for (const char C : Text) {
        const uint8_t B = uint8_t(C);
        if (B < 0x80) {
            Out += C;
        } else {
            // A Latin-1 byte from 0x80 up becomes two bytes: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9
            // (0x80 | 0x29).
            Out += char(0xC0 | (B >> 6));
            Out += char(0x80 | (B & 0x3F));
        }
    }
    return Out;
}

bool ParseCount(std::string_view S, int64_t Max, int64_t& Value) {
    // Eighteen digits always fit an int64_t, so the sum below cannot overflow. Signs and blanks
    // are refused like any other non-digit.
    if (S.empty() || S.size() > 18) return false;
    Value = 0;
    for (const char C : S) {
        if (C < '0' || C > '9') return false;
        Value = Value * 10 + (C - '0');
    }
    return Value <= Max;
}

std::vector<std::string_view> SplitBars(std::string_view Line) {
    std::vector<std::string_view> Parts;
    size_t From = 0;
    for (;;) {
        const size_t Bar = Line.find('|', From);
        // Empty fields are kept: "a||b" gives three parts. Even an empty line gives one part, so
        // callers may read Parts[0].
        Parts.push_back(Line.substr(From, Bar == std::string_view::npos ? Bar : Bar - From));
        if (Bar == std::string_view::npos) return Parts;
        From = Bar + 1;
    }
}

// Lower case for the look-up: the index holds lower-case words.
std::string FoldWord(std::string_view Word) {
    return platform::LowerAscii(Word);
}

} // namespace

bool ParseThesaurusIndex(std::string_view Bytes, bool& Utf8,
                         std::vector<std::pair<std::string, int64_t>>& Index) {
    Index.clear();
    size_t At = 0;
    std::string_view Line;
    if (!NextLine(Bytes, At, Line)) return false;
    Utf8 = IsUtf8Name(Line);
    int64_t Count = 0;
    if (!NextLine(Bytes, At, Line) || !ParseCount(Line, 10000000, Count)) return false;
    // The stated count only sizes the reservation. Capping it at a third of the bytes keeps a
    // small file with a huge count from claiming much memory.
    Index.reserve(size_t(std::min<int64_t>(Count, int64_t(Bytes.size() / 3))));
    while (NextLine(Bytes, At, Line)) {
        if (Line.empty()) continue;
        // The last bar separates the offset, so the word itself may contain bars; an empty word is
        // refused.
        const size_t Bar = Line.rfind('|');
        int64_t Offset = 0;
        if (Bar == std::string_view::npos || Bar == 0 ||
            !ParseCount(Line.substr(Bar + 1), INT64_MAX / 2, Offset))
            return false;
        // Converted first, then folded. LookUp folds its key the same way, and the two must stay
        // alike or words are no longer found.
        Index.emplace_back(FoldWord(ToUtf8(Line.substr(0, Bar), Utf8)), Offset);
    }
    // The look-up is a binary search: a file out of order is put in order here.
    if (!std::is_sorted(Index.begin(), Index.end()))
        std::stable_sort(Index.begin(), Index.end(),
                         [](const auto& A, const auto& B) { return A.first < B.first; });
    return true;
}

bool ParseThesaurusEntry(std::string_view Bytes, bool Utf8, std::string& Word,
                         std::vector<TThesaurusMeaning>& Meanings) {
    Meanings.clear();
    size_t At = 0;
    std::string_view Line;
    if (!NextLine(Bytes, At, Line)) return false;
    const size_t Bar = Line.rfind('|');
    int64_t Count = 0;
    if (Bar == std::string_view::npos ||
        !ParseCount(Line.substr(Bar + 1), MaxThesaurusMeanings, Count))
        return false;
    Word = ToUtf8(Line.substr(0, Bar), Utf8);
    for (int64_t i = 0; i < Count; ++i) {
        // A failure here leaves the meanings read so far in Meanings; LookUp clears them.
        if (!NextLine(Bytes, At, Line)) return false;
        const std::vector<std::string_view> Parts = SplitBars(Line);
        TThesaurusMeaning M;
        M.PartOfSpeech = ToUtf8(Parts[0], Utf8);
        for (size_t k = 1; k < Parts.size(); ++k)
            if (!Parts[k].empty()) M.Terms.push_back(ToUtf8(Parts[k], Utf8));
        Meanings.push_back(std::move(M));
    }
    return true;
}

TThesaurus::TThesaurus(std::string DataPath) : FPath(std::move(DataPath)) {}

bool TThesaurus::Present() const {
    // With an error code the tests answer false for an unreachable path instead of throwing.
    std::error_code Ec;
    return std::filesystem::is_regular_file(FPath + ".idx", Ec) &&
           std::filesystem::is_regular_file(FPath + ".dat", Ec);
}

bool TThesaurus::LoadIndex() {
    // FLoaded is set before the attempt, so a failed load is not tried again: later calls see the
    // empty index, and FError keeps the reason.
    if (FLoaded) return !FIndex.empty();
    FLoaded = true;
    std::string Bytes;
    try {
        platform::TFileStream In(FPath + ".idx", platform::TFileStream::fmOpenRead);
        // Seeking to the end gives the size, so the stream must be set back before reading.
        const int64_t Size = In.Seek(0, platform::TSeekOrigin::soEnd);
        // An index of more than 256 MB is not a thesaurus index.
        if (Size < 0 || Size > (int64_t(256) << 20)) {
            FError = "The thesaurus index is too large.";
            return false;
        }
        In.Seek(0, platform::TSeekOrigin::soBeginning);
        Bytes.resize(size_t(Size));
        if (In.Read(Bytes.data(), Size) != Size) {
            FError = "The thesaurus index cannot be read.";
            return false;
        }
    } catch (const std::exception&) {
        FError = "The thesaurus index cannot be opened.";
        return false;
    }
    if (!ParseThesaurusIndex(Bytes, FUtf8, FIndex)) {
        // The parser may have stored entries before it met the damage. They must go, because a
        // non-empty FIndex counts as loaded.
        FIndex.clear();
        FError = "The thesaurus index is damaged.";
        return false;
    }
    return !FIndex.empty();
}

std::vector<TThesaurusMeaning> TThesaurus::LookUp(std::string_view Word) {
    std::vector<TThesaurusMeaning> Meanings;
    if (!LoadIndex()) return Meanings;
    const std::string Key = FoldWord(Word);
    const auto It =
        std::lower_bound(FIndex.begin(), FIndex.end(), Key,
                         [](const auto& E, const std::string& K) { return E.first < K; });
    // lower_bound gives the first word not less than Key, which may be a different word.
    if (It == FIndex.end() || It->first != Key) return Meanings;
    std::string Bytes;
    try {
        platform::TFileStream In(FPath + ".dat", platform::TFileStream::fmOpenRead);
        const int64_t Size = In.Seek(0, platform::TSeekOrigin::soEnd);
        // An offset at the very end would leave no bytes to parse, so it counts as damage too.
        if (It->second >= Size) {
            FError = "The thesaurus data is damaged.";
            return Meanings;
        }
        // One entry: its head line and up to the most meanings' lines.
        const int64_t Window = std::min<int64_t>(Size - It->second, int64_t(MaxThesaurusLine) * 8);
        In.Seek(It->second, platform::TSeekOrigin::soBeginning);
        Bytes.resize(size_t(Window));
        if (In.Read(Bytes.data(), Window) != Window) {
            FError = "The thesaurus data cannot be read.";
            return Meanings;
        }
    } catch (const std::exception&) {
        FError = "The thesaurus data cannot be opened.";
        return Meanings;
    }
    std::string Found;
    // Comparing the head word with Key catches an index whose offset leads to another entry.
    if (!ParseThesaurusEntry(Bytes, FUtf8, Found, Meanings) || FoldWord(Found) != Key) {
        Meanings.clear();
        FError = "The thesaurus data is damaged.";
    }
    return Meanings;
}

} // namespace mv
