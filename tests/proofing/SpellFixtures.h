// A spellchecker written for a test: its compiled lexicon in "Spellcheck/Lex/" and its
// description "Spellcheck/<Name>.kvq" under a home folder; and the spellcheck manager pointed
// at such a home.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Options.h"
#include "proofing/LexiconCompiler.h"
#include "proofing/SpellcheckDescription.h"
#include "proofing/SpellcheckManager.h"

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

// Points the spellcheck manager at Home (the user's data in Home too) with the one spellchecker
// Name of Words for Lang, registered through the "Systems" setting; the manager is made anew
// on its next use. The caller restores the hooks and the options.
inline void UseSpellchecker(const std::filesystem::path& Home, uint32_t Lang,
                            const std::vector<std::string>& Words, const std::string& Name = "en") {
    FreeSpellcheckGlobals();
    TSpellcheckHooks Hooks = SpellcheckHooks();
    Hooks.HomeFolder = Home.string();
    Hooks.UserDataFolder = Home.string(); // the user's copies are written in place
    SetSpellcheckHooks(Hooks);
    WriteSpellchecker(Home, Name, Lang, Words);
    Options.Spellcheck.Systems = Name + ".kvq";
}

// Puts the spellcheck hooks and options back as they were at its making, with the manager freed
// (for a test that points the manager at a home of its own).
struct TSpellcheckPutBack {
    TSpellcheckHooks Hooks = SpellcheckHooks();
    TSpellcheckOptions Spelling = Options.Spellcheck;
    TSpellcheckPutBack() = default;
    TSpellcheckPutBack(const TSpellcheckPutBack&) = delete;
    TSpellcheckPutBack& operator=(const TSpellcheckPutBack&) = delete;
    ~TSpellcheckPutBack() {
        FreeSpellcheckGlobals();
        SetSpellcheckHooks(Hooks);
        Options.Spellcheck = Spelling;
    }
};

} // namespace mv::proofing_test
