// A spellchecker written for a test: its compiled lexicon in "Spellcheck/Lex/" and its
// description "Spellcheck/<Name>.kvq" under a home folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "proofing/LexiconCompiler.h"
#include "proofing/SpellcheckDescription.h"

namespace mv::proofing_test {

inline void WriteSpellchecker(const std::filesystem::path& Home, const std::string& Name,
                              uint32_t Lang, const std::vector<std::string>& Words) {
    std::filesystem::create_directories(Home / "Spellcheck" / "Lex");
    const std::string Lex = (Home / "Spellcheck" / "Lex" / (Name + ".zlx")).string();
    ASSERT_EQ(WriteCompiledLexicon(Lex, Words, Lang), 0);
    TSpellcheckDescription D;
    D.Language = Lang;
    D.Fixed = {Name + ".zlx"};
    ASSERT_TRUE(SaveSpellcheckDescription((Home / "Spellcheck" / (Name + ".kvq")).string(), D));
}

} // namespace mv::proofing_test
