// The registry of loaded lexicons: one object per lexicon file, shared by every spellchecker
// that names it and counted by reference. Loading asks the user what to do with an obsolete
// or unreadable lexicon and creates a missing user dictionary; releasing the last reference
// writes a modified user dictionary back, and when that fails keeps the words added in this
// run in a new user dictionary in the user's data folder.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "proofing/SpellcheckLexicon.h"

namespace mv {

// The name "My Dictionary N.tlx" with the first number from 1 that no file in Folder has.
std::string NewUserDictionaryName(const std::string& Folder);

struct TLexiconRequest {
    std::string Path;         // full path of the lexicon file
    uint32_t Lang = 0;        // the spellchecker's language
    bool Editable = false;    // a user dictionary
    std::string LanguageName; // for the obsolete-format question
};

struct TLexiconLoadOutcome {
    TSpellcheckLexicon* Lexicon = nullptr; // null: the entry stays without lexicon
    bool RemoveEntry = false;              // the user chose to drop the name from the list
};

class TLexiconRegistry {
public:
    TLexiconRegistry() = default;
    TLexiconRegistry(const TLexiconRegistry&) = delete;
    TLexiconRegistry& operator=(const TLexiconRegistry&) = delete;

    // The lexicon loaded from Path, or null.
    TSpellcheckLexicon* Find(const std::string& Path) const;
    size_t Size() const { return loaded_.size(); }

    // Shares the lexicon of the request's path or loads it (see the header comment), taking
    // one reference on what it returns.
    TLexiconLoadOutcome Load(const TLexiconRequest& Request);
    // Drops one reference; at zero a modified text lexicon is written back and the lexicon
    // freed. Lexicons this registry does not hold are left alone.
    void Release(TSpellcheckLexicon* Lexicon);

    // Where the words of a user dictionary that cannot be written are kept (empty: the
    // user's data folder).
    std::string FallbackFolder;

private:
    TSpellcheckLexicon* Register(std::unique_ptr<TSpellcheckLexicon> Lexicon);
    void WriteBack(const TSpellcheckLexicon& Lexicon);
    std::map<std::string, std::unique_ptr<TSpellcheckLexicon>> loaded_;
};

} // namespace mv
