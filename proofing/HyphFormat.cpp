#include "proofing/HyphFormat.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace mv {

namespace {

uint32_t ReadU32(const uint8_t* P) {
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

void AppendU32(std::string& S, uint32_t V) {
    for (int i = 0; i < 4; ++i)
        S.push_back(char((V >> (8 * i)) & 0xFF));
}

void AppendU32(std::vector<uint8_t>& S, uint32_t V) {
    for (int i = 0; i < 4; ++i)
        S.push_back(uint8_t((V >> (8 * i)) & 0xFF));
}

// A front-coded line takes this many characters of the word before it when its first byte is
// below "Z"; the count is the byte minus "0".
constexpr uint8_t FrontCodeLimit = 'Z';
constexpr size_t MaxSharedPrefix = FrontCodeLimit - 1 - '0';

// Reads a 32-bit count at Pos and the text that follows; false when either is cut short.
bool ReadCountedText(std::string_view In, size_t& Pos, std::string_view& Text) {
    if (In.size() - Pos < 4) return false;
    const uint32_t n = ReadU32(reinterpret_cast<const uint8_t*>(In.data() + Pos));
    Pos += 4;
    if (n > In.size() - Pos) return false;
    Text = In.substr(Pos, n);
    Pos += n;
    return true;
}

} // namespace

std::vector<std::string> SplitHyphLines(std::string_view Text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c != '\r' && c != '\n') continue;
        lines.emplace_back(Text.substr(start, i - start));
        if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < Text.size()) lines.emplace_back(Text.substr(start));
    return lines;
}

size_t HyphValueSize(size_t WordLength) {
    if (WordLength >= 1 && WordLength <= 24) return (WordLength + 7) / 8;
    return 4;
}

bool ParseHyphBlock(std::string_view In, THyphBlock& Block) {
    Block = THyphBlock{};
    size_t pos = 0;
    std::string_view patterns, words;
    if (!ReadCountedText(In, pos, patterns) || !ReadCountedText(In, pos, words)) return false;
    if (In.size() - pos < 4) return false; // the unused field
    pos += 4;
    // Every exception line has a value of at least one byte after the texts, which bounds the
    // number of lines before any is made (a CR LF pair ends one line).
    size_t lines = 0;
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] == '\n' ||
            (words[i] == '\r' && (i + 1 == words.size() || words[i + 1] != '\n')))
            ++lines;
    if (lines > In.size() - pos) return false;
    Block.Patterns = SplitHyphLines(patterns);

    // Front coding: a line starting below "Z" reuses the start of the word before it.
    std::string previous;
    for (std::string& line : SplitHyphLines(words)) {
        std::string word;
        if (!line.empty() && uint8_t(line[0]) < FrontCodeLimit) {
            const int shared = std::max(0, int(uint8_t(line[0])) - '0');
            word = previous.substr(0, std::min<size_t>(size_t(shared), previous.size()));
            word.append(line, 1, std::string::npos);
        } else {
            word = std::move(line);
        }
        previous = word;
        Block.Exceptions.push_back(THyphException{std::move(word), 0});
    }
    for (THyphException& e : Block.Exceptions) {
        const size_t n = HyphValueSize(e.Word.size());
        if (In.size() - pos < n) return false;
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= uint32_t(uint8_t(In[pos + i])) << (8 * i);
        pos += n;
        e.Points = v;
    }
    return true;
}

bool InflateHyphBlock(std::span<const uint8_t> Input, std::string& Output, size_t MaxOutput) {
    Output.clear();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    // zlib counts in 32-bit units; blocks are far smaller, so a larger input is cut there.
    z.next_in = const_cast<Bytef*>(Input.data());
    z.avail_in = uInt(std::min<size_t>(Input.size(), 0xFFFFFFFFu));
    char buffer[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        const size_t got = sizeof buffer - z.avail_out;
        if (Output.size() + got > MaxOutput) {
            rc = Z_MEM_ERROR;
            break;
        }
        Output.append(buffer, got);
        // Input used up without the stream's end: the block is cut short.
        if (rc == Z_OK && z.avail_in == 0 && got == 0) rc = Z_DATA_ERROR;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) Output.clear();
    return rc == Z_STREAM_END;
}

bool FindHyphDirEntry(std::span<const uint8_t> Directory, uint32_t Lang, THyphDirEntry& Entry) {
    for (size_t i = 0; i + HyphDirEntrySize <= Directory.size(); i += HyphDirEntrySize) {
        const uint8_t* p = Directory.data() + i;
        if (ReadU32(p) != Lang) continue;
        Entry = THyphDirEntry{Lang, ReadU32(p + 4), ReadU32(p + 8)};
        return true;
    }
    return false;
}

std::string BuildHyphBlock(const THyphBlock& Block) {
    std::string patterns;
    for (const std::string& p : Block.Patterns)
        patterns += p + "\n";
    std::string words;
    const std::string* previous = nullptr;
    for (const THyphException& e : Block.Exceptions) {
        size_t shared = 0;
        if (previous)
            while (shared < MaxSharedPrefix && shared < previous->size() &&
                   shared < e.Word.size() && (*previous)[shared] == e.Word[shared])
                ++shared;
        // Every line carries its count, so that no word is taken for a front-coded one.
        words += char('0' + shared);
        words.append(e.Word, shared, std::string::npos);
        words += "\n";
        previous = &e.Word;
    }
    std::string out;
    AppendU32(out, uint32_t(patterns.size()));
    out += patterns;
    AppendU32(out, uint32_t(words.size()));
    out += words;
    AppendU32(out, 0);
    for (const THyphException& e : Block.Exceptions)
        for (size_t i = 0; i < HyphValueSize(e.Word.size()); ++i)
            out.push_back(char((e.Points >> (8 * i)) & 0xFF));
    return out;
}

std::vector<uint8_t> BuildHyphDataFile(const std::map<uint32_t, THyphBlock>& Blocks) {
    std::vector<uint8_t> file;
    AppendU32(file, HyphDataSignature);
    std::vector<uint8_t> dir;
    for (const auto& [lang, block] : Blocks) {
        const std::string raw = BuildHyphBlock(block);
        uLongf size = compressBound(uLong(raw.size()));
        std::vector<uint8_t> packed(size);
        compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), Z_BEST_COMPRESSION);
        AppendU32(dir, lang);
        AppendU32(dir, uint32_t(file.size()));
        AppendU32(dir, uint32_t(size));
        file.insert(file.end(), packed.begin(), packed.begin() + long(size));
    }
    file.insert(file.end(), dir.begin(), dir.end());
    AppendU32(file, uint32_t(dir.size()));
    return file;
}

} // namespace mv
