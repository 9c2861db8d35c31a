// The word-completion cache of a spellchecker: the words and phrases word completion has
// collected, each with its count, kept beside the spellchecker's lexicons in "Lex/" under the
// description's name with the extension ".cache". A 20-byte header (magic and the sizes of
// the four parts) is followed by one zlib stream holding the words text, the word counts,
// the phrases text and the phrase counts. A text is its entries each followed by CR LF,
// then a 0 byte; counts are 32-bit little-endian, in the order of the entries.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mv {

constexpr uint32_t CompletionCacheMagic = 0xBFE54B04;
constexpr size_t CompletionCacheHeaderSize = 20;
// The largest inflated content the reader accepts.
constexpr uint32_t CompletionCacheMaxContent = 64u << 20;

// A completion list in its sorted order, with one count per entry.
struct TCompletionList {
    std::vector<std::string> Items;
    std::vector<uint32_t> Counts;
    bool operator==(const TCompletionList&) const = default;
};

// The cache file of the description file DescriptionPath: "Lex/NAME.cache" beside it.
std::string CompletionCachePath(const std::string& DescriptionPath);

// The bytes of a cache holding both lists (compressed at level 6). Entries holding a CR, LF
// or 0 byte cannot be stored and are left out with their counts.
std::vector<uint8_t> BuildCompletionCache(const TCompletionList& Words,
                                          const TCompletionList& Phrases);
// Reads a whole cache file's bytes; false (both lists empty) when the magic, a size, the
// stream or a list does not agree with the header.
bool ParseCompletionCache(std::span<const uint8_t> Bytes, TCompletionList& Words,
                          TCompletionList& Phrases);

// Writes the cache atomically when both lists have entries: 0 when written, -1 when one is
// empty (an existing file is left as it is), else the system's error number.
int WriteCompletionCache(const std::string& Path, const TCompletionList& Words,
                         const TCompletionList& Phrases);
// Reads the cache; false when it is absent, 20 bytes or shorter, or damaged: the lists then
// start empty.
bool ReadCompletionCache(const std::string& Path, TCompletionList& Words, TCompletionList& Phrases);

} // namespace mv
