// Compiles UTF-8 word lists (one word per line) into a spellchecker's lexicon and writes the
// description that names it.
//
//   mv_lexcompile --lang=LANGID --lexicon=OUT.zlx --description=OUT.kvq WORDLIST...
//
// LANGID is the language identifier (hexadecimal with 0x, or decimal). Words go into the
// language's ANSI code page; a word with a character the code page lacks is dropped and
// counted, and so are fragments that are not words by themselves (a leading or trailing
// hyphen, a space, a slash or a control character).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "proofing/LexiconCompiler.h"
#include "proofing/SpellcheckDescription.h"

namespace {

using namespace mv;

bool IsWholeWord(const std::string& W) {
    if (W.empty() || W.front() == '-' || W.back() == '-') return false;
    for (unsigned char C : W)
        if (C < 0x20 || C == 0x7F || C == ' ' || C == '/') return false;
    return true;
}

std::string BaseName(const std::string& Path) {
    const size_t Slash = Path.find_last_of('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

int Usage(const char* Program) {
    std::fprintf(stderr,
                 "usage: %s --lang=LANGID --lexicon=OUT.zlx --description=OUT.kvq WORDLIST...\n",
                 Program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    uint32_t Lang = 0;
    std::string LexiconPath, DescriptionPath;
    std::vector<std::string> Lists;
    for (int i = 1; i < argc; ++i) {
        const std::string Arg = argv[i];
        if (Arg.rfind("--lang=", 0) == 0)
            Lang = uint32_t(std::strtoul(Arg.c_str() + 7, nullptr, 0));
        else if (Arg.rfind("--lexicon=", 0) == 0)
            LexiconPath = Arg.substr(10);
        else if (Arg.rfind("--description=", 0) == 0)
            DescriptionPath = Arg.substr(14);
        else if (Arg.rfind("--", 0) == 0)
            return Usage(argv[0]);
        else
            Lists.push_back(Arg);
    }
    if (Lang == 0 || LexiconPath.empty() || DescriptionPath.empty() || Lists.empty())
        return Usage(argv[0]);

    std::vector<std::string> Words;
    size_t Fragments = 0;
    for (const std::string& Name : Lists) {
        std::ifstream In(Name, std::ios::binary);
        if (!In) {
            std::cerr << "cannot read " << Name << "\n";
            return 1;
        }
        std::string Line;
        while (std::getline(In, Line)) {
            if (!Line.empty() && Line.back() == '\r') Line.pop_back();
            if (IsWholeWord(Line))
                Words.push_back(std::move(Line));
            else if (!Line.empty())
                ++Fragments;
        }
    }
    size_t Dropped = 0;
    std::vector<std::string> Entries = WordsToLexiconCodePage(Words, Lang, &Dropped);
    TLexiconCompileStats Stats;
    if (const int Error =
            WriteCompiledLexicon(LexiconPath, std::move(Entries), Lang, false, &Stats)) {
        std::cerr << "cannot write " << LexiconPath << ": error " << Error << "\n";
        return 1;
    }
    TSpellcheckDescription D;
    D.Language = Lang;
    D.Fixed.push_back(BaseName(LexiconPath));
    std::string Why;
    if (!SaveSpellcheckDescription(DescriptionPath, D, &Why)) {
        std::cerr << "cannot write " << DescriptionPath << ": " << Why << "\n";
        return 1;
    }
    // Data files of the program: everyone reads them.
    namespace fs = std::filesystem;
    const fs::perms Readable = fs::perms::owner_read | fs::perms::owner_write |
                               fs::perms::group_read | fs::perms::others_read;
    std::error_code Ignored;
    fs::permissions(LexiconPath, Readable, Ignored);
    fs::permissions(DescriptionPath, Readable, Ignored);
    std::printf("%s: %zu words, %zu duplicates, %zu outside the code page, %zu fragments\n",
                BaseName(LexiconPath).c_str(), Stats.Written, Stats.Duplicates, Dropped, Fragments);
    return 0;
}
