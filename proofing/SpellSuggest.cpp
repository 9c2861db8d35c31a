// Spelling suggestions: the lexicon forms and stored corrections of the word, then edits of
// it that are looked up (English prefixes and endings, transpositions, deletions, one
// character inserted or replaced by a wildcard join over each lexicon, "f" to "ph", French
// accents, three-character permutations, two words, splits at punctuation, Roman numerals),
// ranked by the user's word counts and the priority words and cut to six.
#include <algorithm>

#include "foundation/TextUtils.h"
#include "proofing/SpellWords.h"

namespace mv {

namespace {

// Applied at the very end of RankSuggestions, after duplicates are gone. Scratch lists are not
// ranked and so not cut.
constexpr size_t MaxSuggestions = 6;
// Suggest makes its edits at every position of the word and looks each one up, so the length
// limits the work. A longer word is cut to this before the edits.
constexpr size_t MaxEffectiveLength = 63;
// Stands for the one unknown character of a candidate. WildcardJoin looks for the first one, so a
// candidate carries just one.
constexpr char Wildcard = '\x01';
// Worth as much as five typings: a priority word with no count is placed above another word typed
// four times.
constexpr int PriorityBonus = 5;
// With five forms in the largest group, seven positions can mean 5 to the power of 7, or 78125
// spellings.
constexpr int MaxFrenchVowels = 7;

constexpr const char* NegativePrefixes[] = {"AB", "DIS", "IL", "IM", "IN", "IR", "NON", "UN"};
// French vowels and their accented forms (Windows-1252), last member tried first.
constexpr const char* FrenchVowelGroups[] = {"a\xE0\xE2", "e\xE8\xE9\xEA\xEB", "i\xEE\xEF", "o\xF4",
                                             "u\xF9\xFB\xFC"};
// Opening and closing typographic quotes by autocorrect quote style.
constexpr uint8_t QuotePairs[4][2] = {{147, 148}, {171, 187}, {132, 147}, {187, 171}};

// One row of the table that SuggestPrefixForms reads. Space and Hyphen are independent, so a
// prefix can give two suggestions, one, or none.
struct TPrefixForm {
    const char* Prefix;
    bool Space; // also suggested with a blank
    int Hyphen; // 0 never, 1 depends, 2 always
};
// The order matters. First letters ascend, because the search stops at the first row whose letter
// lies beyond the word's. A longer prefix stands before a shorter one that begins it, "COUNTER"
// before "CO" and "PROTO" before "PRO", because the first match ends the search.
constexpr TPrefixForm PrefixForms[] = {
    {"AGRO", false, 1},  {"ALL", true, 2},    {"ANTI", false, 1},   {"AUTO", false, 2},
    {"BACK", true, 2},   {"BIO", false, 1},   {"CON", false, 0},    {"COUNTER", true, 1},
    {"CO", false, 2},    {"DE", false, 1},    {"ECO", false, 2},    {"EX", false, 2},
    {"FORE", false, 0},  {"HALF", true, 2},   {"INTER", false, 1},  {"KILO", false, 0},
    {"MICRO", false, 1}, {"MID", false, 1},   {"MINI", false, 1},   {"MONO", false, 1},
    {"MULTI", false, 1}, {"NEO", false, 1},   {"NEURO", false, 1},  {"NON", false, 1},
    {"OFF", true, 2},    {"OUT", true, 2},    {"OVER", true, 1},    {"PRE", false, 1},
    {"PROTO", false, 2}, {"PRO", false, 1},   {"PSEUDO", false, 1}, {"QUARTER", true, 2},
    {"QUASI", false, 2}, {"RE", false, 1},    {"SELF", true, 2},    {"SEMI", false, 1},
    {"SUB", false, 1},   {"SUPER", false, 1}, {"TRANS", false, 1},  {"ULTRA", false, 1},
    {"UN", false, 0}};

bool IsVowel(char C) {
    return std::string_view("AEIOUaeiou").find(C) != std::string_view::npos;
}

// The position keeps its case: the new character there is upper case when the old one was.
char InCaseOf(const TLexiconCodePage& Cp, char New, char Old) {
    return IsUpperByte(Cp, uint8_t(Old)) ? char(Cp.Upper(uint8_t(New)))
                                         : char(Cp.Lower(uint8_t(New)));
}

// The word with its accented capital vowels (grave, acute, circumflex) made plain.
std::string StripCapitalAccents(std::string Word) {
    for (char& ch : Word) {
        const uint8_t b = uint8_t(ch);
        // b keeps the original byte, so a letter already changed is not tested again. Lower-case
        // accents and other capitals, such as 0xC7, stay as they are.
        if (b >= 0xC0 && b <= 0xC2) ch = 'A';
        if (b >= 0xC8 && b <= 0xCA) ch = 'E';
        if (b >= 0xCC && b <= 0xCE) ch = 'I';
        if (b >= 0xD2 && b <= 0xD4) ch = 'O';
        if (b >= 0xD9 && b <= 0xDB) ch = 'U';
    }
    return Word;
}

} // namespace

// Appends to Out the entries that equal Candidate with its wildcard replaced by one character of
// Alphabet. The entries and the candidates are both searched by halves, so Alphabet must be in the
// order of the code page's Compare, as the lexicon is. Out is not cleared, and its views are those
// returned by the lexicon.
void WildcardJoin(const TSpellcheckLexicon& Lex, std::span<const uint8_t> Alphabet,
                  const std::string& Candidate, std::vector<std::string_view>& Out) {
    const size_t w = Candidate.find(Wildcard);
    if (w == std::string::npos || Alphabet.empty() || Lex.Count() == 0) return;
    const TLexiconCodePage& cp = Lex.CodePage();
    int64_t lo = 0, hi = Lex.Count();
    // With a known first character the search can start from that byte's range of a compiled
    // lexicon. A wildcard in front leaves the first byte open, and then all entries are searched.
    if (Lex.Kind() == TLexiconKind::Compiled && w > 0) {
        std::tie(lo, hi) = Lex.ByteRange(uint8_t(Candidate[0]));
        if (lo >= hi) return;
    }
    std::string cand = Candidate;
    const std::u16string prefix = cp.Widen(std::string_view(Candidate).substr(0, w));
    const std::u16string suffix = cp.Widen(std::string_view(Candidate).substr(w + 1));
    // Candidates are widened when first needed and kept for later comparisons. One that is built
    // holds at least its alphabet character, so an empty one means not built yet.
    std::vector<std::u16string> made(Alphabet.size());
    auto candidate = [&](size_t A) -> const std::u16string& {
        if (made[A].empty())
            made[A] = prefix +
                      cp.Widen(std::string_view(reinterpret_cast<const char*>(&Alphabet[A]), 1)) +
                      suffix;
        return made[A];
    };
    // The entries [Lo, Hi) can only equal candidates [ALo, AHi): split the entries at their
    // middle and the candidates around that entry by binary search, then recurse.
    auto join = [&](auto& self, int64_t Lo, int64_t Hi, size_t ALo, size_t AHi) -> void {
        if (Lo >= Hi || ALo >= AHi) return;
        // Each call settles the middle entry and stops when no entries or no candidates are left,
        // so stretches of the lexicon that no candidate can reach are dropped whole.
        const int64_t mid = Lo + (Hi - Lo) / 2;
        const std::string_view entry = Lex.Word(uint32_t(mid));
        size_t lb = ALo, ub = AHi;
        for (size_t a = ALo, z = AHi; a < z;) {
            const size_t m = a + (z - a) / 2;
            if (cp.Compare(candidate(m), entry) < 0)
                a = lb = m + 1;
            else
                z = m;
            lb = a;
        }
        // The first search has found the first candidate not below the entry; this one finds the
        // first above it. The candidates from lb up to ub equal the entry, and there are none if
        // the two meet.
        for (size_t a = lb, z = AHi; a < z;) {
            const size_t m = a + (z - a) / 2;
            if (cp.Compare(candidate(m), entry) <= 0)
                a = m + 1;
            else
                z = m;
            ub = a;
        }
        if (ub < lb) ub = lb;
        // Candidates equal to the middle entry go to both halves, because the entries next to it
        // may compare equal as well, for example in another case. Searching the left half first
        // gives the hits in lexicon order.
        self(self, Lo, mid, ALo, ub);
        // Entries of another length can still compare equal, so the byte length is tested too.
        // Stored misspellings are not offered.
        if (lb < ub && entry.size() == cand.size() && !Lex.IsMisspellingEntry(uint32_t(mid)))
            Out.push_back(entry);
        self(self, mid + 1, Hi, lb, AHi);
    };
    join(join, lo, hi, 0, Alphabet.size());
}

// Runs the join over each lexicon of the set; the autocorrect keys take no part. Hits go into the
// list in the entry's own spelling, with no case rule and without raising Direct, so
// RankSuggestions is free to reorder them.
bool TSpellchecker::MatchWildcard(TLookupContext& C, const std::string& Candidate) {
    bool found = false;
    std::vector<std::string_view> hits;
    for (TSpellcheckLexicon* lex : set_) {
        hits.clear();
        // A compiled lexicon brings its own alphabet. The others are searched with the
        // spellchecker's word characters.
        if (lex->Kind() == TLexiconKind::Compiled)
            WildcardJoin(*lex, lex->Alphabet(), Candidate, hits);
        else
            WildcardJoin(*lex, wordAlphabet_, Candidate, hits);
        for (std::string_view h : hits) {
            found = true;
            if (C.Sugg) C.Sugg->Add(h);
        }
    }
    return found;
}

// Looks up one edited spelling and suggests it as made, not as the lexicon writes it. The case
// rule is changed for this lookup alone and then put back, so callers need not restore it.
bool TSpellchecker::TryCandidate(TLookupContext& C, const std::string& Candidate, bool CaseRule) {
    const bool keep = C.CaseRule;
    C.CaseRule = CaseRule;
    const bool found = LookupWord(C, Candidate);
    C.CaseRule = keep;
    if (found && C.Sugg) C.Sugg->Add(Candidate);
    return found;
}

// Tries every combination of accents on the vowels GroupPositions finds. It has to run in
// suggestion mode, since LookupWord then adds the entries itself. The case rule is saved, switched
// off and restored.
void TSpellchecker::SuggestFrenchAccents(TLookupContext& C, const std::string& Word) {
    std::vector<size_t> at;
    std::vector<const char*> groups;
    GroupPositions(Word, FrenchVowelGroups, MaxFrenchVowels, at, groups);
    if (at.empty()) return;
    std::string w = Word;
    const bool keep = C.CaseRule;
    C.CaseRule = false;
    auto visit = [&](auto& self, size_t k) -> void {
        if (k == at.size()) {
            if (w != Word) LookupWord(C, w);
            return;
        }
        const std::string_view g(groups[k]);
        // Each group contains the plain vowel as well, so words with just some vowels accented are
        // reached. Three positions of "e" give 5 * 5 * 5 = 125 spellings, and the typed one is
        // skipped above.
        for (size_t m = g.size(); m-- > 0;) {
            w[at[k]] = g[m];
            self(self, k + 1);
        }
        w[at[k]] = Word[at[k]];
    };
    visit(visit, 0);
    C.CaseRule = keep;
}

// Uses a context and a list of its own, so the caller's suggestions and counts stay untouched. On
// false Word is unchanged.
bool TSpellchecker::LookupDictionaryForm(uint32_t Lang, std::string& Word) {
    TSuggestionList Forms;
    TLookupContext D;
    D.Lang = Lang;
    D.Sugg = &Forms;
    D.SuggestionMode = true;
    D.CaseRule = false;
    if (!LookupWord(D, Word) || Forms.Items.empty()) return false;
    // Word takes the first form found, and just when its own case does not fit that form:
    // "american" becomes "American" if that is the entry.
    if (!IsCaseCompatible(cp_, Word, Forms.Items[0])) Word = Forms.Items[0];
    return true;
}

// Handles the first prefix of the table that fits and leaves at least three characters. True means
// such a prefix was found, even if the rest is unknown and nothing was suggested.
bool TSpellchecker::SuggestPrefixForms(TLookupContext& C, const std::string& Word,
                                       size_t& SkipSplit) {
    const std::string upper = UpperOf(cp_, Word);
    for (const TPrefixForm& f : PrefixForms) {
        const std::string_view p(f.Prefix);
        if (upper.empty() || p[0] > upper[0]) break;
        // The subtraction is reached after the prefix has matched, so the word is at least as long
        // as the prefix and the result cannot wrap round.
        if (upper.compare(0, p.size(), p) != 0 || Word.size() - p.size() <= 2) continue;
        // Set before the rest is looked up, so step 10 of Suggest does not split at this place in
        // any case. Whether a blank is offered here is up to the Space column.
        SkipSplit = p.size();
        const std::string typed = Word.substr(0, p.size());
        std::string rest = Word.substr(p.size());
        // The rest in its dictionary form when its case does not fit.
        if (!LookupDictionaryForm(C.Lang, rest)) return true;
        const TLexCaseParts parts = LexCaseClasses(cp_, rest);
        bool hyphen = f.Hyphen == 2;
        // For rows marked 1 the hyphen is used when the spellchecker's language is not 1033, US
        // English, or when the rest is capitalised, or is in capitals with no lower-case word
        // behind it. So "antiamerican" gives "anti-American" if the lexicon has "American".
        if (!hyphen && f.Hyphen == 1) {
            bool lowerFound = false;
            if (parts.AllUpper) {
                TLookupContext e;
                // This context has no list, so the lookup just answers whether the lower-case form
                // is a word.
                e.Lang = C.Lang;
                lowerFound = LookupWord(e, LowerOf(cp_, rest));
            }
            hyphen = lang_ != 1033 || parts.CapitalizedPart || (parts.AllUpper && !lowerFound);
        }
        // A hyphen separates two equal vowels: "antiinflammatory" gives "anti-inflammatory". The
        // prefixes named in the test are exempt, so "reenter" gets no hyphen from this rule.
        if (!hyphen && !rest.empty() && IsVowel(rest[0]) &&
            cp_.Upper(uint8_t(rest[0])) == cp_.Upper(uint8_t(typed.back())) && p != "CO" &&
            p != "DE" && p != "PRE" && p != "PRO" && p != "RE")
            hyphen = true;
        if (hyphen) C.Sugg->Add(typed + "-" + rest);
        if (f.Space) C.Sugg->Add(typed + " " + rest);
        return true;
    }
    return false;
}

// Fills C.Sugg, which must not be null, for a word found wrong. The steps run from the closest
// forms to freer edits. What steps 1 and 2 find must come first in the list, because
// RankSuggestions takes the items counted in Direct and Corrections from the front. The mode flags
// of C are switched on and off between the steps, so a new step has to go where the mode suits it.
void TSpellchecker::Suggest(TLookupContext& C, const std::string& Word) {
    TSuggestionList& s = *C.Sugg;
    const bool ranked = !s.Scratch;
    const uint32_t primary = C.Lang & 0x3FF;
    std::string base = Word;
    // One final period comes off, so the edits work on "etc" for "etc.". Step 1 still looks up the
    // word as typed.
    if (!base.empty() && base.back() == '.') base.pop_back();
    if (base.size() > MaxEffectiveLength) base.resize(MaxEffectiveLength);
    const size_t L = base.size();
    const bool upperFirst = StartsUpper(cp_, Word);
    const bool allUpper = IsAllUpper(cp_, Word);
    // Items already in the list, such as the replacement of an autocorrect key, come before this
    // index and are not capitalised in step 1.
    const size_t directFrom = s.Items.size();

    // 1. The lexicon forms of the word itself and the corrections stored with it.
    C.SuggestionMode = true;
    LookupWord(C, Word);
    if (ranked && upperFirst)
        for (size_t i = directFrom; i < s.Items.size(); ++i)
            if (IsAllLower(cp_, s.Items[i])) s.Items[i] = FirstUpperOf(cp_, s.Items[i]);
    // 2. French accents.
    if (primary == 12) {
        const size_t from = s.Items.size();
        SuggestFrenchAccents(C, base);
        for (size_t i = from; i < s.Items.size(); ++i) {
            if (allUpper)
                s.Items[i] = UpperOf(cp_, s.Items[i]);
            else if (upperFirst && IsAllLower(cp_, s.Items[i]))
                s.Items[i] = FirstUpperOf(cp_, s.Items[i]);
        }
    }
    // From here on a lookup has to be a plain yes or no that skips stored misspellings;
    // TryCandidate adds the hits itself.
    C.SuggestionMode = false;
    const size_t directCount = s.Items.size();

    // 3. English prefixes and endings.
    if (primary == 9 && L >= 6) {
        const std::string upper = UpperOf(cp_, base);
        for (const char* pp : NegativePrefixes) {
            const std::string_view p(pp);
            // At least four characters must follow the prefix. "inpossible" has "IN" with
            // "possible" behind it, and exchanging it for "im" finds "impossible".
            if (upper.compare(0, p.size(), p) != 0 || p.size() + 4 > L) continue;
            for (const char* qq : NegativePrefixes) {
                std::string q(qq);
                if (q == p) continue;
                // The new prefix takes its first letter's case from the word's first letter and
                // the rest from the second, so "Inpossible" gives "Impossible" and "INPOSSIBLE"
                // stays in capitals.
                for (size_t i = 0; i < q.size(); ++i)
                    q[i] = char((i == 0 ? IsUpperByte(cp_, uint8_t(base[0]))
                                        : IsUpperByte(cp_, uint8_t(base[1])))
                                    ? cp_.Upper(uint8_t(q[i]))
                                    : cp_.Lower(uint8_t(q[i])));
                TryCandidate(C, q + base.substr(p.size()));
            }
        }
        const std::string al = allUpper ? "AL" : "al";
        // The three endings exclude each other: "basicly" becomes "basically", "economy" becomes
        // "economics" and "countrys" becomes "countries". L is at least 6 here, so the offsets
        // from the end are in range.
        if (upper.compare(L - 3, 3, "CLY") == 0)
            TryCandidate(C, base.substr(0, L - 2) + al + base.substr(L - 2));
        else if (upper.back() == 'Y')
            TryCandidate(C, base.substr(0, L - 1) + (allUpper ? "ICS" : "ics"));
        else if (upper.compare(L - 2, 2, "YS") == 0)
            TryCandidate(C, base.substr(0, L - 2) + (allUpper ? "IES" : "ies"));
    }
    // 4. Transpositions, each position keeping its case.
    for (size_t i = 0; i + 1 < L; ++i) {
        std::string c = base;
        // The letters change places but the capitals do not: "Hte" becomes "The", not "tHe".
        c[i] = InCaseOf(cp_, base[i + 1], base[i]);
        c[i + 1] = InCaseOf(cp_, base[i], base[i + 1]);
        TryCandidate(C, c);
    }
    // 5. Deletions; a hyphen or apostrophe removed between letters joins the parts (e-Mail).
    if (L > 2)
        for (size_t i = 0; i < L; ++i) {
            std::string c = base;
            c.erase(i, 1);
            if (TryCandidate(C, c)) continue;
            const char removed = base[i];
            // In "e-Mail" the hyphen at 1 goes and "eMail" is left. If that is unknown, the letter
            // now at that place takes the case of the one before it, which gives "email". The
            // letter after it must have the same case as the one before, unless the word ends
            // there; this keeps the change to a single capital at the joint.
            if (i >= 1 && (removed == '\'' || removed == '-') && i + 1 < L &&
                IsLetterByte(cp_, uint8_t(c[i - 1])) && IsLetterByte(cp_, uint8_t(c[i])) &&
                (i + 2 == L ||
                 (i + 1 < c.size() && IsLetterByte(cp_, uint8_t(c[i + 1])) &&
                  IsUpperByte(cp_, uint8_t(c[i + 1])) == IsUpperByte(cp_, uint8_t(c[i - 1]))))) {
                c[i] = InCaseOf(cp_, c[i], c[i - 1]);
                TryCandidate(C, c);
            }
        }
    // 6. One character inserted or replaced: a wildcard join per position.
    C.Wildcard = true;
    // One more position than characters, since a letter may be missing at either end. With
    // Wildcard set, LookupWord passes the candidate to MatchWildcard, which adds the hits.
    for (size_t i = 0; i <= L; ++i) {
        std::string c = base;
        c.insert(c.begin() + ptrdiff_t(i), Wildcard);
        LookupWord(C, c);
    }
    if (L > 1)
        for (size_t i = 0; i < L; ++i) {
            std::string c = base;
            c[i] = Wildcard;
            LookupWord(C, c);
        }
    // Must be off again before the next TryCandidate, because LookupWord tests this flag first.
    C.Wildcard = false;
    // 7. "f" spelt "ph".
    for (size_t i = 0; i < L; ++i)
        if (base[i] == 'f' || base[i] == 'F')
            TryCandidate(C, base.substr(0, i) + "ph" + base.substr(i + 1), false);
    // 8. English "y" and "ie" endings.
    if (primary == 9 && L >= 4)
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"y", "ie"}, {"ie", "y"}})
            if (from.size() + 4 <= L && LowerOf(cp_, base.substr(L - from.size())) == from)
                TryCandidate(C, base.substr(0, L - from.size()) + to, false);
    // 9. Three characters in another order.
    if (L >= 3)
        for (size_t i = 0; i + 2 < L; ++i) {
            // Three characters have five other orders. Step 4 has tried the two that swap
            // neighbours, and the remaining three are tried here: "abc" gives "cba", "bca" and
            // "cab".
            const char a = base[i], b = base[i + 1], c3 = base[i + 2];
            for (const auto& order : {std::array<char, 3>{c3, b, a}, std::array<char, 3>{b, c3, a},
                                      std::array<char, 3>{c3, a, b}}) {
                std::string c = base;
                for (size_t k = 0; k < 3; ++k)
                    c[i + k] = InCaseOf(cp_, order[k], base[i + k]);
                TryCandidate(C, c);
            }
        }
    // 10. Two words.
    const bool compound = IsCompoundLanguage(primary);
    // Not done for compound languages, where words are written together anyway, nor when the
    // lexicon holds corrections for the word, nor across an apostrophe or hyphen.
    if (!compound && C.Corrections == 0 && base.find_first_of("'-") == std::string::npos) {
        size_t skip = 0;
        if (primary == 9) SuggestPrefixForms(C, base, skip);
        // Without a list in this context the halves are just tested and do not become suggestions
        // of their own.
        TLookupContext check;
        check.Lang = C.Lang;
        for (size_t j = 1; j < L; ++j) {
            if (j == skip) continue;
            const std::string head = base.substr(0, j), tail = base.substr(j);
            // A tail found in suffixWords_ is no second word, so no split is offered in front of
            // it. The list is searched with the tail in lower case.
            if (std::find(suffixWords_.begin(), suffixWords_.end(), LowerOf(cp_, tail)) !=
                suffixWords_.end())
                continue;
            // Both halves must be words: "alot" is split at j = 1 into "a lot".
            if (LookupWord(check, head) && LookupWord(check, tail)) s.Add(head + " " + tail);
        }
    }
    // 11. A missing blank after a period.
    TLookupContext check;
    check.Lang = C.Lang;
    // Needs exactly one period inside, with at least two characters on each side. "end.the" has it
    // at 3 and gives "end. The", capitalised as the start of a sentence.
    if (L >= 5 && std::count(base.begin(), base.end(), '.') == 1) {
        const size_t p = base.find('.');
        if (p >= 2 && p + 3 <= L) {
            const std::string head = base.substr(0, p);
            std::string tail = base.substr(p + 1);
            if (LookupWord(check, head) && LookupWord(check, tail))
                s.Add(head + ". " + (IsAllLower(cp_, tail) ? FirstUpperOf(cp_, tail) : tail));
        }
    }
    // 12. A missing blank at punctuation.
    if (L >= 3) {
        const std::string_view marks("!\"(),:;?\x84\x93\x94\xAB\xBB");
        size_t at = std::string::npos, n = 0;
        for (size_t i = 0; i < L; ++i)
            if (marks.find(base[i]) != std::string_view::npos) {
                at = i;
                ++n;
            }
        // Two marks or more, or one at either end of the word, give no suggestion, as it would not
        // be clear where the blank belongs.
        if (n == 1 && at > 0 && at + 1 < L) {
            const std::string head = base.substr(0, at);
            std::string tail = base.substr(at + 1);
            const uint8_t m = uint8_t(base[at]);
            if (LookupWord(check, head) && LookupWord(check, tail)) {
                // Opening marks belong to the word behind them, so the blank goes in front:
                // "see(this" gives "see (this".
                if (m == '(' || m == 132 || m == 147 || m == 171) {
                    s.Add(head + " " + char(m) + tail);
                } else if (m == '!' || m == '?') {
                    // A sentence ends here, so the next word gets a capital: "Stop!now" gives
                    // "Stop! Now".
                    s.Add(head + char(m) + " " +
                          (IsAllLower(cp_, tail) ? FirstUpperOf(cp_, tail) : tail));
                } else if (m == '"') {
                    // Inside straight quotes the user writes straight ones: they stay.
                    char open = '"', close = '"';
                    if (SpellAutocorrect().ReplacesStraightQuotes(C.Lang) &&
                        !IsInsideStraightQuotes(mgr_.WordUnderCheck)) {
                        // The clamp keeps the index inside the four rows of QuotePairs, whatever
                        // number the style has.
                        const int style = std::clamp(SpellAutocorrect().QuoteStyle(C.Lang), 0, 3);
                        open = char(QuotePairs[style][0]);
                        close = char(QuotePairs[style][1]);
                    }
                    // A straight quote does not show whether it opens or closes, so both readings
                    // are offered, with the blank before the quote and after it.
                    s.Add(head + " " + open + tail);
                    s.Add(head + close + " " + tail);
                } else {
                    // The other marks, such as comma and colon, close the word before them:
                    // "one,two" gives "one, two".
                    s.Add(head + char(m) + " " + tail);
                }
            }
        }
    }
    // 13. Roman numerals typed in lower case.
    if (!allUpper) {
        // "xiv" gives "XIV". The limit is the one CheckAndSuggest uses, so a suggested numeral is
        // not refused when it is checked.
        const std::string up = UpperOf(cp_, base);
        const bool roman = !up.empty() && std::all_of(up.begin(), up.end(), [](char ch) {
            return std::string_view("CDILMVX").find(ch) != std::string_view::npos;
        });
        if (roman && RomanToInt(up, 2501) <= 2500) s.Add(up);
    }
    (void)directCount;
    if (ranked) RankSuggestions(C, Word);
    // An excluded word may still stand in a lexicon, and its entry with the hyphen may be found as
    // well, so both are taken out. This comes after the cut, and the list can therefore end up
    // shorter than six.
    if (C.Excluded) {
        auto same = [&](const std::string& S) {
            return cp_.Compare(S, Word) == 0 || cp_.Compare(S, "-" + Word) == 0;
        };
        s.Items.erase(std::remove_if(s.Items.begin(), s.Items.end(), same), s.Items.end());
    }
}

// Makes Place the manager's current word for as long as this object lives. Just the address is
// kept, so Place must outlive the object. The earlier value is saved, which lets such objects be
// nested.
TWordUnderCheck::TWordUnderCheck(TSpellcheckManager& Manager, const TWordPlace& Place)
    : manager_(Manager), saved_(Manager.WordUnderCheck) {
    manager_.WordUnderCheck = &Place;
}

// Puts back what was there before. Nested objects have to end in reverse order, as local variables
// do, or an outdated pointer would be restored.
TWordUnderCheck::~TWordUnderCheck() {
    manager_.WordUnderCheck = saved_;
}

// The nearest double quote before the word decides, and if there is none, the nearest one after
// it. Typographic quotes give false, and so do a text without quotes, a null Place and a Start
// beyond the paragraph.
bool IsInsideStraightQuotes(const TWordPlace* Place) {
    if (!Place || Place->Start > Place->Paragraph.size()) return false;
    const std::string_view P = Place->Paragraph;
    // -1 no double quote, 0 typographic, 1 straight.
    auto Kind = [](uint8_t B) {
        if (B == '"') return 1;
        return B == 132 || B == 147 || B == 148 || B == 171 || B == 187 ? 0 : -1;
    };
    for (size_t i = Place->Start; i-- > 0;)
        if (const int K = Kind(uint8_t(P[i])); K >= 0) return K == 1;
    for (size_t i = Place->Start + Place->Length + 1; i < P.size(); ++i)
        if (const int K = Kind(uint8_t(P[i])); K >= 0) return K == 1;
    return false;
}

// Orders the list in place. The first k items are the word's own forms and stored corrections and
// stay in front; the items after them are sorted by score. Then come capitals, the plain Canadian
// French forms, duplicates and the cut, in that order, since each of these steps can create
// doubles that a later one removes.
void TSpellchecker::RankSuggestions(TLookupContext& C, const std::string& Word) {
    std::vector<std::string>& items = C.Sugg->Items;
    size_t k = size_t(C.Direct + C.Corrections);
    if (!items.empty() && items[0].empty()) {
        items.erase(items.begin());
        if (k > 0) --k;
    }
    items.erase(std::remove(items.begin(), items.end(), std::string()), items.end());
    // The counts were made while items were added, and items have been removed since. The clamp
    // keeps the loops below inside the list.
    k = std::min(k, items.size());
    const bool allLower = IsAllLower(cp_, Word), allUpper = IsAllUpper(cp_, Word);
    // Capitalised or all-capital forms of other words go last for a word typed otherwise.
    if (items.size() >= 2)
        for (size_t i = items.size() - 1; i-- > k;) {
            // The loop begins at the last item but one, as the last would just move to its own
            // place. Going backwards means that moved items land behind i and are not visited
            // twice; several moved items end up in reverse order.
            const std::string& sug = items[i];
            const bool sameWord = cp_.Compare(sug, Word) == 0;
            const TLexCaseParts parts = LexCaseClasses(cp_, sug);
            if (!sameWord &&
                ((parts.CapitalizedPart && allLower) || (IsAllUpper(cp_, sug) && !allUpper))) {
                // Copied before the erase because sug refers to the element that is being removed.
                std::string moved = sug;
                items.erase(items.begin() + ptrdiff_t(i));
                items.push_back(std::move(moved));
            }
        }
    // Scores: how often the user typed it, and the commonest words.
    if (items.size() > size_t(C.Direct) + 1) {
        // The loader must be done before the completion lists and the priority words are read
        // below.
        WaitForLoaderThread();
        auto countIn = [&](const TCompletionList& L, const std::string& S) -> int64_t {
            auto it = std::lower_bound(
                L.Items.begin(), L.Items.end(), S,
                [&](const std::string& A, const std::string& B) { return cp_.Compare(A, B) < 0; });
            // Compare can find different spellings equal, so the run of equal items is searched
            // for the exact one. A word without a count gives 0.
            for (; it != L.Items.end() && cp_.Compare(*it, S) == 0; ++it)
                if (*it == S) {
                    const size_t i = size_t(it - L.Items.begin());
                    return i < L.Counts.size() ? L.Counts[i] : 0;
                }
            return 0;
        };
        auto score = [&](const std::string& S) {
            int64_t v = countIn(CompletionWords, S) + countIn(CompletionPhrases, S);
            // Needs priority_ sorted by the same Compare. Unlike the counts, the bonus goes to
            // every spelling that Compare finds equal.
            if (std::binary_search(priority_.begin(), priority_.end(), S,
                                   [&](const std::string& A, const std::string& B) {
                                       return cp_.Compare(A, B) < 0;
                                   }))
                v += PriorityBonus;
            return v;
        };
        // Each item is scored once and then sorted. The sort is stable, so equal scores keep the
        // order in which the steps of Suggest found them, with the moved capitalised forms last. A
        // higher score can still bring such a form forward.
        std::vector<std::pair<int64_t, std::string>> scored;
        for (size_t i = k; i < items.size(); ++i)
            scored.emplace_back(score(items[i]), items[i]);
        std::stable_sort(scored.begin(), scored.end(),
                         [](const auto& A, const auto& B) { return A.first > B.first; });
        for (size_t i = k; i < items.size(); ++i)
            items[i] = scored[i - k].second;
        // The corrections stand between Direct and k. They are sorted among themselves and stay
        // ahead of all edits, whatever those score.
        if (C.Corrections >= 2) {
            const size_t from = std::min<size_t>(size_t(C.Direct), items.size());
            const size_t to = std::min(k, items.size());
            std::vector<std::pair<int64_t, std::string>> fixes;
            for (size_t i = from; i < to; ++i)
                fixes.emplace_back(score(items[i]), items[i]);
            std::stable_sort(fixes.begin(), fixes.end(),
                             [](const auto& A, const auto& B) { return A.first > B.first; });
            for (size_t i = from; i < to; ++i)
                items[i] = fixes[i - from].second;
        }
    }
    // The typed word's capitalisation on the suggestions that are not its own forms.
    const size_t direct = std::min<size_t>(size_t(C.Direct), items.size());
    // The word's own forms keep the capitals of the lexicon. Corrections and edits follow the
    // typed word: all capitals, or a first capital if the item is in lower case.
    for (size_t i = direct; i < items.size(); ++i) {
        if (allUpper)
            items[i] = UpperOf(cp_, items[i]);
        else if (StartsUpper(cp_, Word) && IsAllLower(cp_, items[i]))
            items[i] = FirstUpperOf(cp_, items[i]);
    }
    // Canadian French: capitals without accents as well.
    if (C.Lang == 3084)
        for (size_t i = items.size(); i-- > 0;) {
            // "\xC9T\xC9" gets "ETE" right behind it unless the list already has that. Running
            // from the back means an insertion does not shift the items still to be visited.
            const std::string plain = StripCapitalAccents(items[i]);
            if (std::find(items.begin(), items.end(), plain) == items.end())
                items.insert(items.begin() + ptrdiff_t(i) + 1, plain);
        }
    // Duplicates made by the case changes, then the cut.
    std::vector<std::string> unique;
    // The first of several equal items stays, so the ranking is kept. The strings are moved out,
    // which is why the search looks in unique and not in items.
    for (std::string& sug : items)
        if (std::find(unique.begin(), unique.end(), sug) == unique.end())
            unique.push_back(std::move(sug));
    items = std::move(unique);
    // Cut after the duplicates are gone, so that doubles do not use up places.
    if (items.size() > MaxSuggestions) items.resize(MaxSuggestions);
}

} // namespace mv
