// Compiles hyphenation pattern files (a first line naming the encoding, keyword lines, "%"
// or "#" comments and one pattern per line; with several levels, the last one holds the
// syllable patterns) into the program's hyphenation data file.
//
//   mv_hyphcompile OUTPUT LANG=PATTERNFILE...
//
// LANG is the primary language number (9 English, 7 German, ...). Patterns are written in
// the language's ANSI code page; a pattern that code page cannot hold, or one that is more
// than letters, digits and dots, is left out.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"
#include "proofing/HyphFormat.h"

namespace {

using namespace mv;

// An empty file still counts as read: it gives true and empty Data. False means only that the file
// could not be opened.
bool ReadFile(const std::string& Name, std::string& Data) {
    std::ifstream in(Name, std::ios::binary);
    if (!in) return false;
    Data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The file's text as UTF-16 by the encoding named on its first line.
bool DecodeText(const std::string& Name, const std::string& Encoding, std::string_view Bytes,
                WideString& Text) {
    // Encoding names must match exactly, case included, so "utf-8" ends in the error branch.
    if (Encoding == "UTF-8") {
        Text = platform::Utf8ToWide(Bytes);
    } else if (Encoding == "ISO8859-1") {
        Text.clear();
        // ISO 8859-1 bytes equal the first 256 Unicode code points. The cast through uint8_t
        // matters where char is signed: byte 0xE9 must become 0x00E9, not 0xFFE9.
        for (char c : Bytes)
            Text += char16_t(uint8_t(c));
    } else if (Encoding == "KOI8-R" && platform::IsCodePageSupported(20866)) {
        Text = platform::MultiByteToWide(20866, Bytes);
    } else if (Encoding == "ISO8859-15" && platform::IsCodePageSupported(28605)) {
        Text = platform::MultiByteToWide(28605, Bytes);
    } else {
        // KOI8-R and ISO8859-15 also end here when the platform lacks their code page.
        std::cerr << Name << ": unknown encoding \"" << Encoding << "\"\n";
        return false;
    }
    return true;
}

bool IsPatternChar(char16_t C) {
    return (C >= u'0' && C <= u'9') || C == u'.' || platform::IsAlphaChar(C);
}

bool CompileFile(const std::string& Name, uint32_t Lang, THyphBlock& Block) {
    std::string data;
    if (!ReadFile(Name, data)) {
        std::cerr << Name << ": cannot read\n";
        return false;
    }
    // Stops at the first CR or LF, so either line ending works. With no line end at all, the whole
    // file is taken as the encoding name and the body passed on is empty.
    const size_t eol = data.find_first_of("\r\n");
    std::string encoding = data.substr(0, eol);
    while (!encoding.empty() && (encoding.back() == ' ' || encoding.back() == '\t'))
        encoding.pop_back();
    WideString text;
    if (!DecodeText(Name, encoding,
                    std::string_view(data).substr(eol == std::string::npos ? data.size() : eol),
                    text))
        return false;
    // A language identifier holds the primary language in its low ten bits and the sublanguage
    // above them; sublanguage 1 is the default one. German, 7, becomes 0x407.
    uint32_t codePage = platform::LocaleAnsiCodePage(1u << 10 | Lang);
    if (codePage == 0) codePage = 1252;

    const std::vector<std::string> lines = SplitHyphLines(platform::WideToUtf8(text));
    std::vector<std::string> level;
    size_t dropped = 0;
    for (const std::string& utf8 : lines) {
        const WideString line = platform::Utf8ToWide(utf8);
        size_t b = 0;
        while (b < line.size() && (line[b] == u' ' || line[b] == u'\t'))
            ++b;
        // The token ends at a blank or "%", so "a1b % note" yields "a1b", and a line starting with
        // "%" yields an empty token, skipped below.
        size_t e = b;
        while (e < line.size() && line[e] != u' ' && line[e] != u'\t' && line[e] != u'%')
            ++e;
        const WideString token = line.substr(b, e - b);
        if (token.empty() || token[0] == u'#' || token[0] == u'%') continue;
        if (token == u"NEXTLEVEL") {
            // Discards the patterns of the level just finished, so only those after the last
            // NEXTLEVEL remain. The dropped count is kept and covers all levels.
            level.clear();
            continue;
        }
        // Keyword lines (LEFTHYPHENMIN 2, NOHYPHEN ...) are upper case.
        if (token[0] >= u'A' && token[0] <= u'Z') continue;
        WideString lower;
        bool ok = true;
        for (char16_t c : token) {
            ok = ok && IsPatternChar(c);
            lower += platform::SimpleLowerChar(c);
        }
        bool lost = false;
        const AnsiString pattern = platform::WideToMultiByte(codePage, lower, '?', &lost);
        // The last test drops tokens without a letter, such as "1." or ".".
        if (!ok || lost || pattern.find_first_not_of("0123456789.") == std::string::npos) {
            ++dropped;
            continue;
        }
        level.push_back(pattern);
    }
    std::cout << Name << ": " << level.size() << " patterns for language " << Lang << " (code page "
              << codePage << "), " << dropped << " left out\n";
    // Assigned only on success, and replaces what the block held: a later file for the same
    // language wins over an earlier one.
    Block.Patterns = std::move(level);
    return true;
}

} // namespace

// Exits with 2 for a malformed command line and 1 when a file cannot be compiled or written.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " OUTPUT LANG=PATTERNFILE...\n";
        return 2;
    }
    std::map<uint32_t, THyphBlock> blocks;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0) {
            std::cerr << "expected LANG=PATTERNFILE, got \"" << arg << "\"\n";
            return 2;
        }
        // Keeps the primary language only, so a full identifier works too: 1033 (0x409) gives 9.
        const uint32_t lang = uint32_t(std::stoul(arg.substr(0, eq))) & 0x3FF;
        // The first failure ends the run before the output is touched.
        if (!CompileFile(arg.substr(eq + 1), lang, blocks[lang])) return 1;
    }
    const std::vector<uint8_t> file = BuildHyphDataFile(blocks);
    const std::string out = argv[1];
    const std::string temp = out + ".tmp";
    {
        // Written under a temporary name first, so a failed write leaves an existing output as it
        // was. The enclosing block closes the stream before the rename.
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        if (!f) {
            std::cerr << temp << ": cannot write\n";
            return 1;
        }
    }
    if (std::rename(temp.c_str(), out.c_str()) != 0) {
        std::cerr << out << ": cannot write\n";
        return 1;
    }
    return 0;
}
