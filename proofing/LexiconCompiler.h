// Compiles a word list into a compiled lexicon: the entries sorted by the language's
// case-insensitive collation (the collator lookup uses), front-coded with shared-prefix bytes
// and first-letter case toggles, and deflated behind the 24-byte header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

struct TLexiconCompileStats {
    size_t Written = 0;    // entries in the lexicon
    size_t Duplicates = 0; // entries given more than once, written once
    size_t Refused = 0;    // entries that cannot be stored (see CompileLexicon)
};

// The bytes of a compiled lexicon of Entries (8-bit strings in the code page of Lang). With
// Corrections, an entry may be a word, a TAB and corrections separated by TABs. Entries that
// are empty, hold a 0, 0x7F, CR or LF byte, or (without Corrections) a TAB, or whose word is
// empty, are refused and counted. An empty list gives an empty result.
std::vector<uint8_t> CompileLexicon(std::vector<std::string> Entries, uint32_t Lang,
                                    bool Corrections = false,
                                    TLexiconCompileStats* Stats = nullptr);

// UTF-8 words in the code page of Lang; a word with a character the code page lacks is left
// out and counted in *Dropped.
std::vector<std::string> WordsToLexiconCodePage(const std::vector<std::string>& Utf8Words,
                                                uint32_t Lang, size_t* Dropped = nullptr);

// Compiles and writes the lexicon to Path atomically: 0, or the system's error number
// (EINVAL for a list with nothing to write).
int WriteCompiledLexicon(const std::string& Path, std::vector<std::string> Entries, uint32_t Lang,
                         bool Corrections = false, TLexiconCompileStats* Stats = nullptr);

// Deflates Data as one zlib stream at the given level.
std::string DeflateLexiconData(std::string_view Data, int Level);

} // namespace mv
