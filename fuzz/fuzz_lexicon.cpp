// Lexicon files (proofing/SpellcheckLexicon), the word-completion cache
// (proofing/CompletionCache) and spellchecker descriptions (proofing/SpellcheckDescription):
// the input is the whole file, read as a compiled lexicon, as a cache and, when small, as a
// text lexicon and a description. A few words are looked up in what was read, also with one
// character left to the wildcard join of the spelling suggestions.
//
// Checked: a compiled lexicon that loads has entries that fill its word area exactly and
// index ranges inside its entries; a cache that loads is written back and reads the same.
#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "proofing/CompletionCache.h"
#include "proofing/SpellcheckDescription.h"
#include "proofing/SpellcheckLexicon.h"
#include "proofing/SpellcheckManager.h"

using namespace mv;

namespace {

constexpr const char* Target = "fuzz_lexicon";
const char* const Words[] = {"apple",    "Apple", "polish",
                             "POLISHED", "teh",   "\xE9t\xE9",
                             "-ism",     "a",     "\xCF\xF0\xE8\xE2\xE5\xF2",
                             "zz\tz"};

const uint8_t TextAlphabet[] = {'\'', '-', 'A', 'a', 'B', 'b', 'e', 'l', 'p', 't', 'z', 0xE9};

void LookUpAll(const TSpellcheckLexicon& Lex) {
    for (const char* w : Words) {
        Lex.Lookup(w, true);
        const int64_t at = Lex.FindEntry(w);
        if (at >= int64_t(Lex.Count())) fuzz::Fail(Target, "entry index outside the lexicon");
        if (at >= 0) Lex.Corrections(uint32_t(at));
        // One character inserted (first and second place) or replaced, by the join.
        const std::string word(w);
        for (size_t k = 0; k < 3; ++k) {
            std::string cand = word;
            if (k < 2)
                cand.insert(std::min(k, cand.size()), 1, '\x01');
            else
                cand[0] = '\x01';
            std::vector<std::string_view> found;
            WildcardJoin(Lex,
                         Lex.Alphabet().empty() ? std::span<const uint8_t>(TextAlphabet)
                                                : std::span<const uint8_t>(Lex.Alphabet()),
                         cand, found);
            for (std::string_view f : found)
                if (f.size() != cand.size())
                    fuzz::Fail(Target, "a wildcard match of another length");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::span<const uint8_t> bytes(Data, Size);
    // The language from the header's field when there is one, so that code pages vary.
    const uint32_t lang =
        Size >= 20 ? uint32_t(fuzz::LeadingBytes(fuzz::AsText(Data + 16, 4), 2)) : 0x0409;
    TSpellcheckLexicon lex(lang, TLexiconKind::Compiled);
    if (lex.ParseCompiled(bytes)) {
        uint64_t area = 0;
        for (uint32_t i = 0; i < lex.Count(); ++i) {
            const std::string_view w = lex.Word(i);
            if (w.empty()) fuzz::Fail(Target, "empty entry");
            if (!lex.HasCorrectionEntries()) area += w.size() + 1;
        }
        if (!lex.HasCorrectionEntries() && area != lex.WordAreaSize())
            fuzz::Fail(Target, "entries do not fill the word area");
        for (int b = 0; b < 256; ++b) {
            const uint32_t first = lex.FirstOfByte(uint8_t(b)), last = lex.LastOfByte(uint8_t(b));
            if ((first != LexiconNoEntry && first >= lex.Count()) ||
                (last != LexiconNoEntry && last >= lex.Count()))
                fuzz::Fail(Target, "index range outside the entries");
        }
        LookUpAll(lex);
    }

    TCompletionList words, phrases;
    if (ParseCompletionCache(bytes, words, phrases)) {
        TCompletionList w2, p2;
        if (!ParseCompletionCache(BuildCompletionCache(words, phrases), w2, p2) || w2 != words ||
            p2 != phrases)
            fuzz::Fail(Target, "a cache written back reads differently");
    }

    if (Size <= 4096) {
        TSpellcheckLexicon text(lang);
        text.ParseText(fuzz::AsText(Data, Size));
        LookUpAll(text);
        TSpellcheckLexicon again(lang);
        again.ParseText(text.TextFileBytes());
        if (again.Count() != text.Count())
            fuzz::Fail(Target, "a text lexicon written back differs");

        // The same bytes as a spellchecker's description file.
        const TSpellcheckDescription d =
            LoadSpellcheckDescription(fuzz::WriteScratchFile("fuzz.kvq", fuzz::AsText(Data, Size)));
        if (d.Fixed.size() > MaxDescriptionLexicons || d.Editable.size() > MaxDescriptionLexicons)
            fuzz::Fail(Target, "more lexicons than a description names");
    }
    return 0;
}
