/*
 * Turns a spellchecker's description into an INI file and back, with one general section and one
 * section for each kind of lexicon. Loading and saving share the section names but spell the keys
 * out separately, so a key renamed on one side must be renamed on the other. Saved values pass
 * through a TIniFile, and an EFileError from its UpdateFile becomes the false result.
 */
#include "proofing/SpellcheckDescription.h"

#include "foundation/Exceptions.h"
#include "foundation/Settings.h"

namespace mv {

namespace {

constexpr const char* DescGeneral = "General";
constexpr const char* DescFixed = "Fixed Lexicons";
constexpr const char* DescEditable = "Editable Lexicons";

// Keys count from 1 and gaps close up: with Count = 3 and an empty Lexicon2 the result holds two
// names, which the next save numbers Lexicon1 and Lexicon2.
std::vector<std::string> ReadLexiconNames(TIniFile& Ini, const char* Section) {
    std::vector<std::string> names;
    Ini.OpenKey(Section);
    const int32_t count = Ini.ReadInteger("Count", 0, MaxDescriptionLexicons, 0);
    for (int32_t i = 1; i <= count; ++i) {
        std::string name = Ini.ReadString("Lexicon" + std::to_string(i), "");
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

void WriteLexiconNames(TIniFile& Ini, const char* Section, const std::vector<std::string>& Names) {
    Ini.OpenKey(Section);
    Ini.WriteInteger("Count", int32_t(Names.size()));
    for (size_t i = 0; i < Names.size(); ++i)
        Ini.WriteString("Lexicon" + std::to_string(i + 1), Names[i]);
}

} // namespace

// "Spellcheck/en.kvq" gives "Spellcheck/Lex/"; a path without a slash gives the relative "Lex/".
std::string LexiconFolderOf(const std::string& DescriptionPath) {
    const size_t slash = DescriptionPath.rfind('/');
    return (slash == std::string::npos ? std::string() : DescriptionPath.substr(0, slash + 1)) +
           "Lex/";
}

TSpellcheckDescription LoadSpellcheckDescription(const std::string& Path) {
    TSpellcheckDescription d;
    TIniFile ini(Path, false);
    ini.OpenKey(DescGeneral);
    d.Language = uint32_t(ini.ReadInteger("Language", 0, 0xFFFF, 0));
    d.CollectsWords = ini.ReadBool("ViduzIrirCollectsWords", true);
    d.Fixed = ReadLexiconNames(ini, DescFixed);
    d.Editable = ReadLexiconNames(ini, DescEditable);
    return d;
}

bool SaveSpellcheckDescription(const std::string& Path, const TSpellcheckDescription& D,
                               std::string* Error) {
    TIniFile ini(Path, true);
    ini.OpenKey(DescGeneral);
    ini.WriteInteger("Language", int32_t(D.Language));
    ini.WriteBool("ViduzIrirCollectsWords", D.CollectsWords);
    WriteLexiconNames(ini, DescFixed, D.Fixed);
    WriteLexiconNames(ini, DescEditable, D.Editable);
    try {
        ini.UpdateFile();
    } catch (const EFileError& e) {
        if (Error) *Error = e.what();
        return false;
    }
    return true;
}

} // namespace mv
