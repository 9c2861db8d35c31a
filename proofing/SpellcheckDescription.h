// The description file of a spellchecker (extension "kvq", in "Spellcheck/" under the
// program's home folder): an INI file naming the spellchecker's language, whether it collects
// typed words for completion, and its fixed and editable lexicons. Lexicon names are file
// names in the "Lex/" folder beside the description, or full paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mv {

// The most lexicons of either kind a description names; a larger count is cut there.
constexpr int32_t MaxDescriptionLexicons = 1000;

struct TSpellcheckDescription {
    uint32_t Language = 0;     // LANGID, 0 when absent
    bool CollectsWords = true; // typed words are collected for completion
    std::vector<std::string> Fixed;
    std::vector<std::string> Editable;
    bool operator==(const TSpellcheckDescription&) const = default;
};

// The folder of a description's lexicons, user dictionaries and cache, ending in "/".
std::string LexiconFolderOf(const std::string& DescriptionPath);

// Reads a description; missing counts give no lexicons of that kind, empty names are
// skipped, a missing language gives 0.
TSpellcheckDescription LoadSpellcheckDescription(const std::string& Path);
// Writes the description atomically in its fixed order of sections and keys: true, or false
// with the reason in *Error.
bool SaveSpellcheckDescription(const std::string& Path, const TSpellcheckDescription& D,
                               std::string* Error = nullptr);

} // namespace mv
