// The layout of the hyphenation data file "Hyphenation.dat": a signature, one deflated block
// of patterns and exception words per language, and a directory at the end. Reading and
// writing live here without any other part of the program, so that the build tool that makes
// the file shares them with the reader.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

constexpr uint32_t HyphDataSignature = 0xAA07C3D2;
constexpr size_t HyphDirEntrySize = 12;
// The largest block the reader inflates; the largest real blocks are some hundred kilobytes.
constexpr size_t HyphMaxBlockSize = 2u << 20;

// One exception word with its break points: bit n set means a break after n letters.
struct THyphException {
    std::string Word;
    uint32_t Points = 0;
};

// A language's block, inflated.
struct THyphBlock {
    std::vector<std::string> Patterns;      // in file order
    std::vector<THyphException> Exceptions; // in file order
};

struct THyphDirEntry {
    uint32_t Lang = 0;
    uint32_t Offset = 0;
    uint32_t Size = 0;
};

// Lines of a text separated by CR, LF or CR LF; a final line break ends the last line
// without starting an empty one.
std::vector<std::string> SplitHyphLines(std::string_view Text);
// Bytes that hold the points of an exception word of that many characters.
size_t HyphValueSize(size_t WordLength);

// The inflated content of a block; false when it is cut short or its counts do not fit.
bool ParseHyphBlock(std::string_view Inflated, THyphBlock& Block);
// Inflates a deflated stream of at most Input.size() bytes into at most MaxOutput bytes;
// false for a broken stream or one that inflates to more.
bool InflateHyphBlock(std::span<const uint8_t> Input, std::string& Output,
                      size_t MaxOutput = HyphMaxBlockSize);
// Looks a language up in the directory bytes (D / 12 entries); false when absent.
bool FindHyphDirEntry(std::span<const uint8_t> Directory, uint32_t Lang, THyphDirEntry& Entry);

// The inflated form of a block (exception words front-coded in the given order).
std::string BuildHyphBlock(const THyphBlock& Block);
// A whole data file with one deflated block per language, in language order.
std::vector<uint8_t> BuildHyphDataFile(const std::map<uint32_t, THyphBlock>& Blocks);

} // namespace mv
