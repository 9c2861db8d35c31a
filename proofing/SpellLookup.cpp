// Word lookup: the normalisation and ignore options of CheckWord, clitics, the lexicon set
// with its capitalisation rule, the language rules (Swiss German "ss", Canadian French
// capitals, "Mc"/"Mac" names, compounds, Roman numerals), exclusions, the replace-all list,
// the autocorrect keys and the check of a word with its neighbours.
#include <algorithm>

#include "foundation/Options.h"
#include "foundation/TextUtils.h"
#include "platform/base/Encoding.h"
#include "proofing/SpellWords.h"

namespace mv {

namespace {

// Compared without regard to case. No other entry ends in an apostrophe, so the bare one matches
// just words such as "dogs'", and at most one entry can fit a word whatever the order here.
constexpr const char* Clitics[] = {"'", "'d", "'ll", "'re", "'s", "'ve"};
// Full language identifiers, sublanguage included. 3084 and 1036 share the primary language 12, so
// code that tells them apart must compare the whole value and not Primary().
constexpr uint32_t SwissGerman = 2055, CanadianFrench = 3084, FrenchFrance = 1036;
// Canadian French capital vowels and their accented forms (Windows-1252).
constexpr const char* CapitalVowelGroups[] = {"A\xC0\xC1\xC2", "E\xC8\xC9\xCA", "I\xCC\xCD\xCE",
                                              "O\xD2\xD3\xD4", "U\xD9\xDA\xDB"};
// Each group above holds four forms, so four positions already mean 4 * 4 * 4 * 4 = 256 spellings
// in LookupWithLanguageRules. Every further position would multiply that by four.
constexpr int MaxCapitalVowels = 4;
// CheckAndSuggest passes this plus one to RomanToInt and accepts results up to this value. Suggest
// in SpellSuggest.cpp writes the same limit as 2501 and 2500, so change both together.
constexpr int32_t MaxRomanValue = 2500;

// The low ten bits of a Windows language identifier hold the primary language: 3084 and 1036 both
// give 12, and 2055 gives 7.
uint32_t Primary(uint32_t Lang) {
    return Lang & 0x3FF;
}

// Bytes are compared through the code page's upper-case table, so accented letters follow the
// lexicon's code page. The length test comes first because the index subtracts End.size() from
// S.size(). An End as long as S also matches, so callers that need a stem left over compare the
// sizes themselves.
bool EndsWithIgnoringCase(const TLexiconCodePage& Cp, std::string_view S, std::string_view End) {
    if (End.size() > S.size()) return false;
    for (size_t i = 0; i < End.size(); ++i)
        if (Cp.Upper(uint8_t(S[S.size() - End.size() + i])) != Cp.Upper(uint8_t(End[i])))
            return false;
    return true;
}

// The codes ContextCheck steps over between two words. The carriage return (13) is left out on
// purpose of the rule there: it is a soft line end and counts as a word character.
bool IsBlankCode(uint8_t B) {
    return B == 12 || B == 19 || B == 20 || B == 21 || B == 32;
}
// ContextCheck passes over these codes without ending the word and without copying them, so "bo",
// code 2, "ok" is read as "book".
bool IsInvisibleCode(uint8_t B) {
    return B == 2 || B == 3 || B == 4 || B == 5 || B == 10 || B == 11 || B == 16 || B == 17;
}
// Includes the single quotes as well as the double ones. ContextCheck uses it to join a neighbour
// that is just a quote without a blank in between.
bool IsQuoteChar(uint8_t B) {
    return B == 34 || B == 39 || B == 96 || B == 132 || B == 145 || B == 146 || B == 147 ||
           B == 148 || B == 171 || B == 187;
}

} // namespace

// Four codes count in every code page. Code 180 depends on the page: it counts if Cp widens it to
// the same text as AnsiToWideAcp does, since elsewhere the byte may be a letter.
bool IsApostrophe(uint8_t B, const TLexiconCodePage& Cp) {
    if (B == 39 || B == 96 || B == 145 || B == 146) return true;
    if (B != 180) return false;
    return Cp.Widen("\xB4") == platform::AnsiToWideAcp("\xB4");
}

// Works byte for byte, so length and positions stay the same. The double quotes are tested first,
// and other bytes than quotes and apostrophes pass unchanged.
std::string NormalizeQuotes(std::string Word, const TLexiconCodePage& Cp) {
    for (char& c : Word) {
        const uint8_t b = uint8_t(c);
        if (b == 132 || b == 147 || b == 148 || b == 171 || b == 187)
            c = '"';
        else if (IsApostrophe(b, Cp))
            c = '\'';
    }
    return Word;
}

// Start and Len mark the letters between the parentheses. In "book(s)" they are 5 and 1, with "("
// at 4 and ")" at 6. The range tests come before the reads at Start - 1 and Start + Len, and the
// length is compared by subtraction so that a huge Len cannot wrap round.
bool IsParenthesisedPluralSuffix(std::string_view Paragraph, size_t Start, size_t Len,
                                 uint32_t Lang) {
    if (Start == 0 || Start > Paragraph.size() || Len > Paragraph.size() - Start ||
        Start + Len >= Paragraph.size() || Paragraph[Start - 1] != '(' ||
        Paragraph[Start + Len] != ')')
        return false;
    // Lowering the ASCII letters is enough, as the suffixes compared below are plain ASCII. "(S)"
    // and "(ES)" are therefore accepted too.
    std::string text(Paragraph.substr(Start, Len));
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (Primary(Lang) == 9) return text == "s" || text == "es";
    if (Primary(Lang) == 12) return text == "e" || text == "s";
    return false;
}

bool IsElisionLanguage(uint32_t Lang) {
    return Primary(Lang) == 12 || Primary(Lang) == 16;
}

// Edits Word in place to the form the lexicons are asked for. Every replacement of the first loop
// is one byte for one byte; the clitic and the ligatures can change the length. ContextCheck calls
// it without StripClitics for the neighbours and with it for a second try at a phrase.
void TSpellchecker::PrepareWordForLookup(std::string& Word, uint32_t Lang, bool StripClitics) {
    for (char& c : Word) {
        if (c == '\r')
            c = '-';
        else if (IsApostrophe(uint8_t(c), cp_))
            c = '\'';
    }
    const uint32_t p = Primary(Lang);
    // Primary languages 9 (English) and 19 (Dutch). A final apostrophe comes off in both, but of
    // the longer clitics Dutch loses just "'s". The size test and the one in the loop leave at
    // least one character standing.
    if (StripClitics && (p == 9 || p == 19) && Word.size() > 2) {
        if (Word.back() == '\'') {
            Word.pop_back();
        } else {
            for (const char* clitic : Clitics) {
                const std::string_view c(clitic);
                if (c.size() < Word.size() && EndsWithIgnoringCase(cp_, Word, c) &&
                    (p == 9 || c == "'s")) {
                    Word.resize(Word.size() - c.size());
                    // One clitic comes off per call: "he'd've" becomes "he'd".
                    break;
                }
            }
        }
    }
    // Done after the clitic is gone. The result is ignored here, while CheckWord records it in the
    // manager's flags.
    if (p == 9 || p == 12) SpellAutocorrect().ExpandLigatures(Lang, Word);
}

// Checks one word, normalised on its own copy. The result is SpellCorrect, SpellWrong or
// SpellReplaceAll. The early returns of steps 1 to 4 leave Suggestions as the caller passed it;
// the list is first cleared in CheckAndSuggest. For an unknown English or Dutch word with a clitic
// the method calls itself with the stem.
int TSpellchecker::CheckWord(std::string Word, uint32_t Lang, bool UseCache,
                             TSuggestionList* Suggestions) {
    if (!lexLoaded_ && !LoadLexicons(false)) return SpellWrong;
    // 1. Soft line ends and apostrophes; the first apostrophe as typed is given back later.
    char typedApostrophe = '\'';
    bool apostropheSeen = false;
    for (char& c : Word) {
        if (c == '\r') {
            c = '-';
        } else if (IsApostrophe(uint8_t(c), cp_)) {
            // The first apostrophe decides. If it is the straight one, the default stays, even
            // when a later one is typographic.
            if (!apostropheSeen && c != '\'') typedApostrophe = c;
            apostropheSeen = true;
            c = '\'';
        }
    }
    // 2. Ligatures written out.
    mgr_.Flags &= uint8_t(~0x08);
    const uint32_t p = Primary(Lang);
    if ((p == 9 || p == 12) && SpellAutocorrect().ExpandLigatures(Lang, Word)) mgr_.Flags |= 0x08;
    // Copied now because the call for the stem in step 6 clears the manager's bit and sets it anew
    // for the stem, while step 7 needs the answer for this word.
    const bool ligatures = (mgr_.Flags & 0x08) != 0;
    // Word[0] just below and Word.back() in step 6 need at least one character.
    if (Word.empty()) return SpellCorrect;
    // 3. Words already found correct.
    auto& cached = correct_[uint8_t(Word[0])];
    // The sets are split by first byte and hold the normalised word, so a word typed with code 146
    // finds the entry made with a straight apostrophe. The returns of step 4 come before step 8
    // and do not add to the set.
    if (UseCache && cached.count(Word)) return SpellCorrect;
    // 4. The ignore options, and numbers.
    const uint16_t flags = Options.Spellcheck.Flags2;
    // Holds whatever the options say. Hyphens and periods alone pass as well, so "10-12", "3.5"
    // and "--" are all correct.
    if (std::all_of(Word.begin(), Word.end(),
                    [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }))
        return SpellCorrect;
    if ((flags & spIgnoreCapitalized) && StartsUpper(cp_, Word)) return SpellCorrect;
    if ((flags & spIgnoreAllCaps) && IsAllUpper(cp_, Word)) return SpellCorrect;
    if ((flags & spIgnoreWithNumbers) &&
        std::any_of(Word.begin(), Word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return SpellCorrect;
    if ((flags & spIgnoreMixedCase) && LexCaseClasses(cp_, Word).MixedPart) return SpellCorrect;
    // 5. French checks with or without unaccented capitals.
    uint32_t checkLang = Lang;
    // The region of the French asked for is dropped: the autocorrect option alone chooses between
    // the two. Just 3084 turns on the search for accented capitals in LookupWithLanguageRules.
    // Lang keeps the original value for the ligatures in step 7.
    if (p == 12)
        checkLang = SpellAutocorrect().AcceptUnaccentedCapitals() ? CanadianFrench : FrenchFrance;
    int result = SpellWrong;
    CheckAndSuggest(Word, checkLang, result, Suggestions);
    // A list marked Scratch is left as CheckAndSuggest filled it: no clitic is added back and no
    // apostrophe restored.
    const bool ranked = Suggestions && !Suggestions->Scratch;
    // 6. Clitics.
    if (result != SpellCorrect && (p == 9 || p == 19) &&
        !(p == 9 && Word.back() == '\'' && UpperOf(cp_, Word.substr(0, Word.size() - 1)) == "O")) {
        // In Dutch just "'s" gets past the test below. English "O'" does not enter the loop, as
        // its stem "O" would otherwise be checked as a word of its own.
        for (const char* clitic : Clitics) {
            const std::string_view c(clitic);
            if (!(c.size() < Word.size() && EndsWithIgnoringCase(cp_, Word, c) &&
                  (p == 9 || c == "'s")))
                continue;
            // "Rock'LL" is cut into the stem "Rock", typed "'LL" and letters "LL". For a bare
            // final apostrophe letters is empty.
            const std::string stem = Word.substr(0, Word.size() - c.size());
            const std::string typed = Word.substr(stem.size()); // the clitic as typed
            const std::string letters = typed.substr(1);
            // If the stem goes as far as CheckAndSuggest, the list is cleared and filled for the
            // stem alone, which is why the clitic has to be put back on the suggestions below.
            result = CheckWord(stem, Lang, UseCache, Suggestions);
            if (result == SpellCorrect) {
                // A known stem with the clitic in capitals is still wrong unless the stem is in
                // capitals too: "Rock'S" is refused and "Rock's" is put first in the list, while
                // "ROCK'S" passes. The bare apostrophe has no letters to judge.
                if (c.size() > 1 && IsAllUpper(cp_, letters) && !IsAllUpper(cp_, stem)) {
                    result = SpellWrong;
                    if (ranked)
                        Suggestions->Items.insert(Suggestions->Items.begin(),
                                                  stem + typedApostrophe + LowerOf(cp_, letters));
                    // Leaves before step 7, so the suggestion above already carries the apostrophe
                    // as typed.
                    return result;
                }
            } else if (ranked) {
                // A suggestion for the stem gets the clitic as typed, or in lower case when
                // capitals would not match it: "'LL" on "rock" gives "rock'll". The straight
                // apostrophe written here is exchanged in step 7.
                for (std::string& s : Suggestions->Items) {
                    if (IsAllUpper(cp_, letters) && !IsAllUpper(cp_, s))
                        s += "'" + LowerOf(cp_, letters);
                    else
                        s += typed;
                }
            }
            break;
        }
    }
    // 7. Suggestions with ligatures and the apostrophe as typed.
    if (result != SpellCorrect && ranked) {
        // Ligatures go back in for French, or when the typed word had some. With 146 typed first,
        // every straight apostrophe in the suggestions becomes 146, also in words that did not
        // have one as typed.
        for (std::string& s : Suggestions->Items) {
            if (p == 12 || ligatures) SpellAutocorrect().ApplyLigatures(Lang, s);
            std::replace(s.begin(), s.end(), '\'', typedApostrophe);
        }
    }
    // 8. Remembered as correct.
    if (result == SpellCorrect && UseCache) cached.insert(Word);
    return result;
}

// A word is excluded by an entry with a hyphen in front, "-colour" for "colour", in a text
// lexicon. A word that itself begins with a hyphen is looked up as it stands. One hit in any
// lexicon of the set is enough, so the backward order does not change the result.
bool TSpellchecker::IsExcluded(const std::string& Word) const {
    for (size_t i = set_.size(); i-- > 0;) {
        const TSpellcheckLexicon* lex = set_[i];
        if (lex->Kind() != TLexiconKind::Text || lex->Count() == 0) continue;
        if (!Word.empty() && Word[0] == '-') {
            if (lex->FindEntry(Word) >= 0) return true;
        } else if (lex->FindEntry("-" + Word) >= 0) {
            return true;
        }
    }
    return false;
}

// Gives the verdict on one spelling in a fixed order: replace-all list, exclusions, lexicons with
// the language rules, Roman numerals and "&", compounds. Result is set on every path. Suggestions
// may be null when just the verdict is wanted, as in ContextCheck.
void TSpellchecker::CheckAndSuggest(const std::string& Word, uint32_t Lang, int& Result,
                                    TSuggestionList* Suggestions) {
    if (!lexLoaded_ && !LoadLexicons(false)) {
        Result = SpellWrong;
        return;
    }
    if (Suggestions) Suggestions->Clear();
    // The replace-all list of the spellcheck dialog comes first.
    const auto ra = std::lower_bound(replaceAll_.begin(), replaceAll_.end(), Word,
                                     [](const std::pair<std::string, std::string>& P,
                                        const std::string& W) { return P.first < W; });
    // The binary search needs replaceAll_ sorted by the bytes of its first members. The match is
    // exact, case included, and wins even over a word the lexicons know.
    if (ra != replaceAll_.end() && ra->first == Word) {
        Result = SpellReplaceAll;
        if (Suggestions) Suggestions->Add(ra->second);
        return;
    }
    TLookupContext c;
    c.Lang = Lang;
    c.Sugg = Suggestions;
    c.Excluded = IsExcluded(Word);
    Result = SpellWrong;
    // An excluded word skips every way of being accepted, Roman numerals and compounds included.
    // It stays SpellWrong and goes to Suggest, which takes the word itself out of the list at its
    // end.
    if (!c.Excluded) {
        // The autocorrect keys and the counting of completion words apply to the word as typed.
        // Both are switched off again before compounds and suggestions, so that parts and trial
        // spellings neither match a key nor raise a count.
        c.AcKeys = true;
        c.Collect = CollectsWords && SpellHost().CheckingTypedWord();
        if (LookupWithLanguageRules(c, Word)) Result = SpellCorrect;
        c.Collect = false;
        c.AcKeys = false;
        if (Result != SpellCorrect) {
            // Capitals are required: "XIV" is 14 and passes, while "xiv" stays wrong and gets
            // "XIV" suggested in step 13 of Suggest.
            const bool roman = std::all_of(Word.begin(), Word.end(), [](char ch) {
                return std::string_view("CDILMVX").find(ch) != std::string_view::npos;
            });
            if ((roman && RomanToInt(Word, MaxRomanValue + 1) <= MaxRomanValue) || Word == "&")
                Result = SpellCorrect;
        }
        const uint32_t p = Primary(Lang);
        // A suggestion at this point comes from an autocorrect key, and then the word is not taken
        // for a compound.
        if (Result != SpellCorrect && IsCompoundLanguage(p) &&
            (!Suggestions || Suggestions->Items.empty()) &&
            Word.find_first_of("'-") == std::string::npos) {
            // Inside a compound the parts are not typed with the capitals of their own entries:
            // "tür" in "Haustür" has to match an entry "Tür".
            c.CaseRule = false;
            // Indexed by the offset where a tail begins. It belongs to this word and context and
            // must not be reused for another.
            std::vector<uint8_t> failed(Word.size() + 1, 0);
            if (IsCompoundWord(c, Word, 0, failed)) Result = SpellCorrect;
            c.CaseRule = true;
        }
    }
    // SpellReplaceAll has returned earlier with its own suggestion. The context is handed on with
    // its Direct count, so that the replacement of an autocorrect key keeps its place at the front
    // in RankSuggestions.
    if (Result == SpellWrong && Suggestions) Suggest(c, Word);
}

// Has three modes. With Wildcard the search goes to MatchWildcard. In SuggestionMode all lexicons
// are read and every matching entry or its corrections go into the list. Otherwise the first
// fitting entry ends the search and the list is left alone, except for the replacement of an
// autocorrect key.
bool TSpellchecker::LookupWord(TLookupContext& C, const std::string& Word) {
    if (C.Wildcard) return MatchWildcard(C, Word);
    if (Word.empty()) return false;
    bool found = false;
    // The keys come as one more lexicon after the real ones, so a word that is in a lexicon is
    // accepted before its key is seen.
    const size_t count = set_.size() + (C.AcKeys ? 1 : 0);
    for (size_t li = 0; li < count; ++li) {
        TSpellcheckLexicon* lex = li < set_.size() ? set_[li] : acKeys_.get();
        const bool keys = lex == acKeys_.get();
        const auto [a, z] = lex->EqualRange(Word);
        if (a >= z) continue;
        if (C.SuggestionMode) {
            found = true;
            for (int64_t i = a; i < z; ++i) {
                if (keys) {
                    AddReplacementSuggestion(C, Word, lex->Word(uint32_t(i)));
                } else if (lex->IsMisspellingEntry(uint32_t(i))) {
                    // Direct and Corrections go up just when Add returns true. RankSuggestions
                    // uses the two counts to find these items at the front of the list.
                    const auto corrections = lex->Corrections(uint32_t(i));
                    if (corrections.empty() && C.Sugg) C.Sugg->Add("");
                    for (std::string_view fix : corrections)
                        if (C.Sugg && C.Sugg->Add(fix)) ++C.Corrections;
                } else if (C.Sugg && C.Sugg->Add(lex->Word(uint32_t(i)))) {
                    ++C.Direct;
                }
            }
            continue;
        }
        for (int64_t i = a; i < z; ++i) {
            // Entries stored as misspellings do not make a word correct; they serve the suggestion
            // mode above.
            if (lex->IsMisspellingEntry(uint32_t(i))) continue;
            const std::string_view entry = lex->Word(uint32_t(i));
            // Several entries can be equal to the word apart from case. One that does not fit is
            // passed over, and a later one may still fit.
            if (C.CaseRule && !IsCaseCompatible(lex->CodePage(), Word, entry)) continue;
            if (keys) {
                // An autocorrect key is not a word; its replacement is a suggestion.
                AddReplacementSuggestion(C, Word, entry);
                // Outside the suggestion mode found is still false here, so the word stays wrong
                // although its key matched.
                return found;
            }
            // The lexicon's spelling is counted, not the typed one.
            if (C.Collect) CountCompletionWord(entry);
            return true;
        }
    }
    return found;
}

// Key is the spelling stored in acKeys_, so the pair is found by exact comparison. Without a list
// or a pair nothing happens.
void TSpellchecker::AddReplacementSuggestion(TLookupContext& C, const std::string& Word,
                                             std::string_view Key) {
    if (!C.Sugg) return;
    const auto it = std::find_if(acPairs_.begin(), acPairs_.end(),
                                 [&](const auto& P) { return P.first == Key; });
    if (it == acPairs_.end()) return;
    std::string rep = NormalizeQuotes(it->second, cp_);
    // Typed capitals are carried over: with "teh" replaced by "the", "Teh" gives "The" and "TEH"
    // gives "THE". A word typed just like the key takes the replacement as stored, and so does a
    // pair whose two sides Compare finds equal, where the case itself is the correction.
    if (Key != Word && cp_.Compare(Key, rep) != 0) {
        if (IsAllUpper(cp_, Word))
            rep = UpperOf(cp_, rep);
        else if (StartsUpper(cp_, Word))
            rep = FirstUpperOf(cp_, rep);
    }
    if (C.Sugg->Add(rep)) ++C.Direct;
}

// Tries the word as it stands, then the spellings the language allows for it, and stops at the
// first hit. The Swiss German and Canadian French rules ask for the exact language; the "Mc" and
// "Mac" rule applies to every language.
bool TSpellchecker::LookupWithLanguageRules(TLookupContext& C, const std::string& Word) {
    if (LookupWord(C, Word)) return true;
    if (C.Lang == SwissGerman) {
        std::string w = Word;
        bool replaced = false;
        // Starts at 1, so a word cannot begin with the new letter. All pairs are replaced before
        // the lookup: "Strasse" becomes "Stra\xDFe", and a spelling with some pairs kept is not
        // tried. The size is read anew in each round because the word shrinks.
        for (size_t i = 1; i + 1 < w.size(); ++i)
            if (w[i] == 's' && w[i + 1] == 's') {
                w.replace(i, 2, "\xDF");
                replaced = true;
            }
        if (replaced && LookupWord(C, w)) return true;
    }
    if (C.Lang == CanadianFrench && !IsAllLower(cp_, Word)) {
        std::vector<size_t> at;
        std::vector<const char*> group;
        GroupPositions(Word, CapitalVowelGroups, MaxCapitalVowels, at, group);
        std::string w = Word;
        auto tryAll = [&](auto& self, size_t k) -> bool {
            // The unchanged spelling is skipped, as it was looked up first. With the two E of
            // "ETE" as positions there are 4 * 4 = 16 spellings and so at most 15 lookups.
            if (k == at.size()) return k > 0 && w != Word && LookupWord(C, w);
            for (const char* m = group[k]; *m; ++m) {
                w[at[k]] = *m;
                if (self(self, k + 1)) return true;
            }
            w[at[k]] = Word[at[k]];
            return false;
        };
        if (!at.empty() && tryAll(tryAll, 0)) return true;
    }
    // Accepts names with a capital rest: "McDONALD" is looked up as "McDonald" and "MacDONALD" as
    // "MacDonald". The "c" or "ac" must be in lower case, so "MCDONALD" does not come in here.
    // More than four characters ensure that the substrings below exist.
    if (Word.size() > 4 && Word[0] == 'M') {
        if (Word[1] == 'c' && IsAllUpper(cp_, Word.substr(2)) &&
            LookupWord(C, "Mc" + Word.substr(2, 1) + LowerOf(cp_, Word.substr(3))))
            return true;
        if (Word[1] == 'a' && Word[2] == 'c' && IsAllUpper(cp_, Word.substr(3)) &&
            LookupWord(C, "Mac" + Word.substr(3, 1) + LowerOf(cp_, Word.substr(4))))
            return true;
    }
    return false;
}

// Answers whether the part of Word from From on can be cut into known words. The whole word, From
// 0, is not looked up here because CheckAndSuggest has already tried it.
bool TSpellchecker::IsCompoundWord(TLookupContext& C, const std::string& Word, size_t From,
                                   std::vector<uint8_t>& Failed) {
    // Every element has at least 3 characters (the whole word at least 2); the tails that
    // failed are remembered, so a word of many short dictionary parts stays linear.
    const size_t len = Word.size() - From;
    if (len < (From == 0 ? 2u : 3u)) return false;
    if (From > 0 && Failed[From]) return false;
    if (From > 0 && LookupWithLanguageRules(C, Word.substr(From))) return true;
    // Two parts of three need six characters. The shortest head is tried first and leaves at least
    // three: for the seven of "Haustür" the heads are "Hau" and then "Haus", and "Haus" with "tür"
    // succeeds.
    if (len >= 6)
        for (size_t head = 3; head + 3 <= len; ++head)
            if (LookupWithLanguageRules(C, Word.substr(From, head)) &&
                IsCompoundWord(C, Word, From + head, Failed))
                return true;
    if (From > 0) Failed[From] = 1;
    return false;
}

// Returns the earlier word, the blanks and the word itself, or an empty string if the word is not
// doubled. For "the the" with Start 4 and Len 3 the result is all seven characters.
std::string TSpellchecker::DoubledWord(std::string_view Paragraph, size_t Start, size_t Len) const {
    if (Len == 0 || Start > Paragraph.size() || Len > Paragraph.size() - Start) return {};
    size_t blanks = Start;
    while (blanks > 0 && Paragraph[blanks - 1] == ' ')
        --blanks;
    // There must be a blank between the words, and room before it for a word of the same length.
    if (blanks == Start || blanks < Len) return {};
    const std::string_view word = Paragraph.substr(Start, Len);
    const std::string_view prev = Paragraph.substr(blanks - Len, Len);
    // The previous unit must be a whole word of that length.
    if (blanks - Len > 0) {
        // In "bathe the" the three characters before the blank are also "the", but the "a" in
        // front of them shows that they are the end of a longer word.
        const uint8_t b = uint8_t(Paragraph[blanks - Len - 1]);
        if (b != ' ' &&
            std::find(wordAlphabet_.begin(), wordAlphabet_.end(), b) != wordAlphabet_.end())
            return {};
    }
    if (UpperOf(cp_, std::string(prev)) != UpperOf(cp_, std::string(word))) return {};
    // Repeated numbers such as "10 10" or "-5 -5" are not reported. Len is above zero here, so
    // word[0] exists.
    const bool number =
        std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        ((word[0] == '-' || word[0] == '+') && word.size() > 1 &&
         std::all_of(word.begin() + 1, word.end(), [](char c) { return c >= '0' && c <= '9'; }));
    if (number) return {};
    return std::string(Paragraph.substr(blanks - Len, Start + Len - (blanks - Len)));
}

// Accepts a word that is wrong alone but right together with its neighbours, such as "hoc" in "ad
// hoc". Up to three words on each side are joined to it and each phrase goes through
// CheckAndSuggest. Suggestions is written just in the parenthesised plural case at the end.
int TSpellchecker::ContextCheck(std::string_view Paragraph, size_t Start, size_t Len, uint32_t Lang,
                                TSuggestionList* Suggestions) {
    if (Start > Paragraph.size() || Len > Paragraph.size() - Start) return SpellWrong;
    if (!lexLoaded_ && !LoadLexicons(false)) return SpellWrong;
    std::string word(Paragraph.substr(Start, Len));
    for (char& c : word) {
        if (c == '\r')
            c = '-';
        else if (IsApostrophe(uint8_t(c), cp_))
            c = '\'';
    }
    // Word characters for the neighbours: the language's set without the blank, with "-" and
    // soft line ends.
    auto isWordChar = [&](uint8_t B) {
        if (B == '-' || B == '\r') return true;
        if (B == ' ') return false;
        return std::find(wordAlphabet_.begin(), wordAlphabet_.end(), B) != wordAlphabet_.end();
    };
    // The word characters ending at Pos, leaving out the invisible codes.
    auto charsLeftOf = [&](size_t& Pos) {
        std::string w;
        while (Pos > 0) {
            const uint8_t b = uint8_t(Paragraph[Pos - 1]);
            // Pos moves back over invisible codes too, so it ends at the first byte of the word
            // and the next call goes on from there.
            if (!IsInvisibleCode(b) && !isWordChar(b)) break;
            if (!IsInvisibleCode(b)) w.insert(w.begin(), char(b));
            --Pos;
        }
        return w;
    };
    auto wordLeftOf = [&](size_t& Pos) {
        while (Pos > 0 && IsBlankCode(uint8_t(Paragraph[Pos - 1])))
            --Pos;
        std::string w = charsLeftOf(Pos);
        // Clitics stay on the neighbours, since a phrase in the lexicon may contain one. Soft line
        // ends become hyphens, which the hyphen count below relies on.
        PrepareWordForLookup(w, Lang, false);
        return w;
    };
    auto wordRightOf = [&](size_t& Pos) {
        while (Pos < Paragraph.size() && IsBlankCode(uint8_t(Paragraph[Pos])))
            ++Pos;
        std::string w;
        while (Pos < Paragraph.size()) {
            const uint8_t b = uint8_t(Paragraph[Pos]);
            if (!IsInvisibleCode(b) && !isWordChar(b)) break;
            if (!IsInvisibleCode(b)) w.push_back(char(b));
            ++Pos;
        }
        PrepareWordForLookup(w, Lang, false);
        return w;
    };
    std::vector<std::string> before, after;
    // The nearest word comes first. Punctuation between the words gives an empty string without
    // moving on, and the break is what ends the loop there, so phrases do not reach across a
    // comma.
    for (size_t pos = Start; before.size() < 3;) {
        std::string w = wordLeftOf(pos);
        if (w.empty()) break;
        before.push_back(std::move(w));
    }
    for (size_t pos = Start + Len; after.size() < 3;) {
        std::string w = wordRightOf(pos);
        if (w.empty()) break;
        after.push_back(std::move(w));
    }
    const bool english = Primary(Lang) == 9;
    auto joined = [](std::string A, const std::string& B) {
        const bool quote = (A.size() == 1 && IsQuoteChar(uint8_t(A[0]))) ||
                           (B.size() == 1 && IsQuoteChar(uint8_t(B[0])));
        return A + (quote ? "" : " ") + B;
    };
    auto hyphens = [](const std::string& S) { return size_t(std::count(S.begin(), S.end(), '-')); };
    // With three words on each side there are 4 * 4 - 1 = 15 phrases. The pair 0, 0 would be the
    // word without its neighbours.
    for (size_t i = 0; i <= before.size(); ++i)
        for (size_t j = 0; j <= after.size(); ++j) {
            if (i == 0 && j == 0) continue;
            std::string phrase = word;
            size_t dropLeft = 0, dropRight = 0;
            // Going outwards from the nearest neighbour keeps the phrase in the order of the text.
            for (size_t k = 0; k < i; ++k) {
                phrase = joined(before[k], phrase);
                dropLeft += hyphens(before[k]);
            }
            for (size_t k = 0; k < j; ++k) {
                phrase = joined(phrase, after[k]);
                dropRight += hyphens(after[k]);
            }
            // A neighbour may be the end of a longer hyphenated word. The phrase is cut at its
            // hyphens so that outer pieces can be left out. Empty pieces are kept, so joining all
            // of them gives the phrase back unchanged.
            std::vector<std::string> pieces;
            for (size_t s = 0, e; s <= phrase.size(); s = e + 1) {
                e = phrase.find('-', s);
                if (e == std::string::npos) e = phrase.size();
                pieces.push_back(phrase.substr(s, e - s));
            }
            // For "semi-ad" before "hoc" the pieces are "semi" and "ad hoc": l = 0 tries "semi-ad
            // hoc" and l = 1 tries "ad hoc". The hyphens of the neighbours set the limits, so the
            // checked word itself is not cut away.
            for (size_t l = 0; l <= dropLeft; ++l)
                for (size_t r = 0; r <= dropRight && l + r < pieces.size(); ++r) {
                    std::string variant;
                    for (size_t k = l; k < pieces.size() - r; ++k)
                        variant += (k > l ? "-" : "") + pieces[k];
                    int result = SpellWrong;
                    CheckAndSuggest(variant, Lang, result, nullptr);
                    if (result != SpellCorrect && english &&
                        variant.find('\'') != std::string::npos) {
                        // A second try without the clitic, so that "ad hoc's" is accepted through
                        // "ad hoc".
                        PrepareWordForLookup(variant, Lang, true);
                        CheckAndSuggest(variant, Lang, result, nullptr);
                    }
                    if (result == SpellCorrect) return SpellCorrect;
                }
        }
    // A parenthesised plural: "book(s)".
    const std::string lw = LowerOf(cp_, word);
    // Start of at least 2 leaves room for a stem before the parenthesis. For "book(s)" pos becomes
    // 4, the stem read to its left is "book", and "books" is checked.
    if (english && Start >= 2 && IsParenthesisedPluralSuffix(Paragraph, Start, Len, Lang)) {
        size_t pos = Start - 1;
        const std::string stem = charsLeftOf(pos);
        if (!stem.empty()) {
            int result = SpellWrong;
            CheckAndSuggest(stem + word, Lang, result, nullptr);
            if (result == SpellCorrect) return SpellCorrect;
            if (Suggestions) {
                // The other ending is tried in the same case: "box(s)" fails as "boxs", but
                // "boxes" is known, so "es" is offered.
                const std::string other = word == "es"   ? "s"
                                          : word == "ES" ? "S"
                                          : word == "S"  ? "ES"
                                          : word == "s"  ? "es"
                                                         : (lw == "s" ? "es" : "s");
                CheckAndSuggest(stem + other, Lang, result, nullptr);
                if (result == SpellCorrect) {
                    // Replaces whatever the list held. The suggestion is the ending alone because
                    // that is the word under check; the result stays SpellWrong.
                    Suggestions->Items.assign(1, other);
                }
            }
        }
    }
    return SpellWrong;
}

} // namespace mv
