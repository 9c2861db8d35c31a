/*
 * Packs the word and phrase lists of word completion into one compressed cache file and unpacks
 * them again. Building turns each list into a text part and a count part, joins the four,
 * compresses them together and puts their sizes in front. Parsing goes the other way and distrusts
 * the header: the sizes are checked against the packed length before anything is inflated, and
 * each list must then agree with its own counts. Writing and reading add the file access, and a
 * failed read leaves both lists empty.
 */
#include "proofing/CompletionCache.h"

#include <string_view>

#include "platform/base/SafeSave.h"
#include "proofing/HyphFormat.h"
#include "proofing/LexiconCompiler.h"
#include "proofing/SpellcheckLexicon.h"

namespace mv {

namespace {

// Deflate cannot expand data by more than about this factor, so a header that claims more is
// refused before memory is spent on it. With 10 packed bytes at most 10 * 1032 + 64 = 10384 bytes
// of content are believed.
constexpr uint64_t CacheDeflateMaxRatio = 1032;
constexpr int CacheDeflateLevel = 6;

// The length 3 is given explicitly because a view made from the bare literal would end at its 0
// byte, and entries holding a 0 would then pass.
bool IsStorableItem(std::string_view S) {
    return S.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// The list's text and count parts, leaving out what cannot be stored.
void AppendListParts(const TCompletionList& L, std::string& Text, std::string& Counts) {
    // Text and count are appended in the same turn, so an entry left out takes its count with it
    // and the two parts stay in step. An entry without a count is stored with 0.
    for (size_t i = 0; i < L.Items.size(); ++i) {
        if (!IsStorableItem(L.Items[i])) continue;
        Text += L.Items[i];
        Text += "\r\n";
        LexAppendU32(Counts, i < L.Counts.size() ? L.Counts[i] : 0);
    }
    // Written for an empty list too, so a text part has at least one byte; the reader refuses one
    // without this ending.
    Text.push_back('\0');
}

// Reads one list from its text (ending in its 0) and count parts; false when the entries are
// not each ended by CR LF (with no other CR or LF) or their number differs from the counts'.
bool ParseListParts(std::string_view Text, std::string_view Counts, TCompletionList& L) {
    if (Text.empty() || Text.back() != '\0' || Counts.size() % 4 != 0) return false;
    Text.remove_suffix(1);
    if (Text.find('\0') != std::string_view::npos) return false;
    const size_t n = Counts.size() / 4;
    L.Items.reserve(n);
    L.Counts.reserve(n);
    size_t pos = 0;
    while (pos < Text.size()) {
        const size_t end = Text.find("\r\n", pos);
        // Stops at the first entry beyond the number of counts, so the count read below stays
        // inside its part.
        if (end == std::string_view::npos || L.Items.size() == n) return false;
        const std::string_view item = Text.substr(pos, end - pos);
        // A lone CR or LF is never written; the writer could not store it again.
        if (!IsStorableItem(item)) return false;
        L.Items.emplace_back(item);
        // The number of counts read so far is the index of the next one: the third entry reads
        // bytes 8 to 11.
        L.Counts.push_back(
            LexReadU32(reinterpret_cast<const uint8_t*>(Counts.data()) + 4 * L.Counts.size()));
        pos = end + 2;
    }
    return L.Items.size() == n;
}

} // namespace

std::string CompletionCachePath(const std::string& DescriptionPath) {
    const size_t slash = DescriptionPath.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "" : DescriptionPath.substr(0, slash + 1);
    std::string name = DescriptionPath.substr(folder.size());
    const size_t dot = name.rfind('.');
    // "Dict/en.us.dic" becomes "Dict/Lex/en.us.cache", as only the last extension goes. A name
    // whose only dot comes first keeps it, so ".dic" gives ".dic.cache".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return folder + "Lex/" + name + ".cache";
}

std::vector<uint8_t> BuildCompletionCache(const TCompletionList& Words,
                                          const TCompletionList& Phrases) {
    std::string wordText, wordCounts, phraseText, phraseCounts;
    AppendListParts(Words, wordText, wordCounts);
    AppendListParts(Phrases, phraseText, phraseCounts);
    std::string file;
    LexAppendU32(file, CompletionCacheMagic);
    LexAppendU32(file, uint32_t(wordText.size()));
    LexAppendU32(file, uint32_t(wordCounts.size()));
    LexAppendU32(file, uint32_t(phraseText.size()));
    LexAppendU32(file, uint32_t(phraseCounts.size()));
    file +=
        DeflateLexiconData(wordText + wordCounts + phraseText + phraseCounts, CacheDeflateLevel);
    return std::vector<uint8_t>(file.begin(), file.end());
}

bool ParseCompletionCache(std::span<const uint8_t> Bytes, TCompletionList& Words,
                          TCompletionList& Phrases) {
    Words = {};
    Phrases = {};
    if (Bytes.size() <= CompletionCacheHeaderSize ||
        LexReadU32(Bytes.data()) != CompletionCacheMagic)
        return false;
    uint64_t sizes[4];
    uint64_t total = 0;
    for (int i = 0; i < 4; ++i) {
        // The sizes are widened to 64 bits so that the sum of four 32-bit values cannot wrap round
        // and slip under the limits below.
        sizes[i] = LexReadU32(Bytes.data() + 4 + 4 * i);
        total += sizes[i];
    }
    const std::span<const uint8_t> packed = Bytes.subspan(CompletionCacheHeaderSize);
    if (total > CompletionCacheMaxContent || total > packed.size() * CacheDeflateMaxRatio + 64)
        return false;
    std::string content;
    if (!InflateHyphBlock(packed, content, size_t(total)) || content.size() != total) return false;
    const std::string_view all(content);
    const size_t a = size_t(sizes[0]), b = size_t(sizes[1]), c = size_t(sizes[2]),
                 d = size_t(sizes[3]);
    // The content is exactly as long as the four sizes together, so none of these cuts starts
    // beyond its end.
    if (!ParseListParts(all.substr(0, a), all.substr(a, b), Words) ||
        !ParseListParts(all.substr(a + b, c), all.substr(a + b + c, d), Phrases)) {
        Words = {};
        Phrases = {};
        return false;
    }
    return true;
}

int WriteCompletionCache(const std::string& Path, const TCompletionList& Words,
                         const TCompletionList& Phrases) {
    if (Words.Items.empty() || Phrases.Items.empty()) return -1;
    const std::vector<uint8_t> bytes = BuildCompletionCache(Words, Phrases);
    return platform::SaveFileSafely(
        Path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool ReadCompletionCache(const std::string& Path, TCompletionList& Words,
                         TCompletionList& Phrases) {
    Words = {};
    Phrases = {};
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(Path, bytes, CompletionCacheMaxContent)) return false;
    return ParseCompletionCache(bytes, Words, Phrases);
}

} // namespace mv
