/*
 * Finds completions for the word or phrase being typed before the caret. FindCompletions sets up a
 * TPass with the paragraph's text and the language's checker, and RunPass takes it through the
 * steps: settle the typed text, collect entries that begin with it, adjust, score, sort, group and
 * cut them. The steps share the pass's List and rely on their order. For English a second pass
 * searches the other variant's list for the same typed text, and its accepted finds are merged by
 * score. The word and phrase lists must be sorted by the code page's Compare, as they are searched
 * by bisection.
 */
#include "proofing/WordCompletion.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "document/Doc.h"
#include "foundation/Options.h"
#include "foundation/SystemRoutines.h"
#include "platform/base/Clock.h"
#include "proofing/Autocorrect.h"
#include "proofing/EnglishWordForms.h"
#include "proofing/SpellWords.h"
#include "proofing/SpellcheckManager.h"

namespace mv {

namespace {

// MaxTyped limits how far before the caret the typed text may begin, MaxCollected how long a
// phrase may grow while nearby text is read.
constexpr int32_t MaxTyped = 63, MaxCollected = 62;
// The low ten bits of a language number give the primary language: both 1033 and 2057 masked with
// 0x3FF give 9.
constexpr uint32_t WcPrimaryMask = 0x3FF, WcLangEnglish = 9, WcLangFrench = 12;
constexpr uint32_t WcUsEnglish = 1033, WcUkEnglish = 2057;
// A known phrase that includes the last two words before the typed text weighs three times as much
// as one with the last word alone.
constexpr int32_t ContextWeight2 = 60, ContextWeight1 = 20, NearbyWordGain = 3;
constexpr uint16_t CheckOptionsCleared = 0x01 | 0x02 | 0x04 | 0x08;

bool IsQuoteByte(uint8_t B) {
    return B == 34 || B == 39 || B == 96 || B == 132 || (B >= 145 && B <= 148) || B == 171 ||
           B == 187;
}
// Each of these is a quote byte as well, so the scans that skip quotes also skip apostrophes.
bool IsApostropheByte(uint8_t B) {
    return B == 39 || B == 96 || B == 145 || B == 146;
}

// Clears spellcheck option bits for its lifetime.
class TCheckOptionsScope {
public:
    // The whole flag word is saved and put back, so other changes made to it during the scope are
    // lost as well.
    explicit TCheckOptionsScope(uint16_t Bits) : saved_(Options.Spellcheck.Flags2) {
        Options.Spellcheck.Flags2 = uint16_t(saved_ & ~Bits);
    }
    ~TCheckOptionsScope() { Options.Spellcheck.Flags2 = saved_; }
    // A copy would restore the flags a second time, perhaps after they were changed on purpose.
    TCheckOptionsScope(const TCheckOptionsScope&) = delete;
    TCheckOptionsScope& operator=(const TCheckOptionsScope&) = delete;

private:
    uint16_t saved_;
};

// The text of one paragraph with its character classes for one pass.
struct TParText {
    // A view into the paragraph's own bytes: the paragraph must not change while a pass uses it.
    std::string_view Text;
    std::vector<uint8_t> Symbol; // one flag per character
    // Set for the second try in languages with elision, so that in "l'arb" the part "arb" can be
    // tried on its own.
    bool ApostropheSeparates = false;

    // The cast turns a negative index into a huge one, which the size test then refuses.
    bool IsSymbol(int32_t I) const { return size_t(I) < Symbol.size() && Symbol[size_t(I)]; }
    bool IsSep(int32_t I) const {
        // Places outside the text count as separators, so scans stop at both ends without tests of
        // their own.
        if (I < 0 || I >= int32_t(Text.size())) return true;
        const uint8_t B = uint8_t(Text[size_t(I)]);
        return AutocorrectSeparators()[B] || IsSymbol(I) ||
               (ApostropheSeparates && IsApostropheByte(B));
    }
    bool IsQuote(int32_t I) const {
        return I >= 0 && I < int32_t(Text.size()) && IsQuoteByte(uint8_t(Text[size_t(I)]));
    }
    bool IsWord(int32_t I) const { return !IsSep(I); }
};

// The word that ends before Pos (separators skipped): [Begin, End), empty when none.
void WordBefore(const TParText& P, int32_t Pos, int32_t& Begin, int32_t& End) {
    // In "the big d" with Pos 8, End steps back over the space to 7 and Begin runs on to 4, giving
    // "big".
    End = Pos;
    while (End > 0 && P.IsSep(End - 1))
        --End;
    Begin = End;
    while (Begin > 0 && P.IsWord(Begin - 1))
        --Begin;
}

std::string_view ParBytes(TPar& P) {
    return std::string_view(reinterpret_cast<const char*>(P.Chars.Data), size_t(P.CharCount()));
}

struct TScored {
    std::string Text;
    // Index into the word list of the pass's checker, or -1 for none. A form derived from a
    // candidate keeps the index and so shares its use count.
    int32_t Object = -1;
    int32_t Score = 0;
};

// Everything one pass works on.
struct TPass {
    TPass(TDoc& D, TSpellchecker& Checker, const TParText& Text, int32_t ParIndex, int32_t Caret,
          uint32_t Lang)
        : Doc(D), SC(Checker), Cp(Checker.CodePage()), Par(Text), ParIndex(ParIndex), Caret(Caret),
          Lang(Lang) {}
    TDoc& Doc;
    TSpellchecker& SC;
    const TLexiconCodePage& Cp;
    // A copy, so that changing ApostropheSeparates in one pass leaves another pass's text alone;
    // the vector of flags is copied with it.
    TParText Par;
    int32_t ParIndex = 0;
    int32_t Caret = 0;
    uint32_t Lang = 0;
    // The typed text and its span start (character index in the caret's paragraph).
    std::string T;
    int32_t SpanStart = 0;
    std::vector<TScored> List;
    bool SentenceStart = false;
    bool PeriodBefore = false;
    // The most candidates a pass keeps (10 in French, else 6).
    size_t MaxCount = 6;

    uint32_t UseCount(const TScored& C) const {
        // A candidate without a list entry counts as never used.
        return C.Object >= 0 && size_t(C.Object) < SC.CompletionWords.Counts.size()
                   ? SC.CompletionWords.Counts[size_t(C.Object)]
                   : 0;
    }
};

// Compares an entry with the typed text over the shorter length (case ignored); an entry
// shorter than T orders before it.
int PrefixCompare(const TLexiconCodePage& Cp, std::string_view E, std::string_view T) {
    // Zero means that E begins with T, so in a sorted list the matches form one unbroken run. With
    // T "car", "ca" gives -1 and "card" gives 0.
    const size_t n = std::min(E.size(), T.size());
    const int c = Cp.Compare(E.substr(0, n), T.substr(0, n));
    if (c != 0) return c;
    return E.size() < T.size() ? -1 : 0;
}

// The candidate as the user's typing asks for it.
std::string AdaptCase(const TLexiconCodePage& Cp, const std::string& E, const std::string& T) {
    // An entry that already begins exactly as typed keeps its own spelling. Otherwise "HOU" turns
    // "house" into "HOUSE" and "Hou" turns it into "House", while an entry with capitals of its
    // own is left alone in the last case.
    if (E.compare(0, T.size(), T) == 0) return E;
    if (IsAllUpper(Cp, T) && !IsAllLower(Cp, T)) return UpperOf(Cp, E);
    if (StartsUpper(Cp, T) && IsAllLower(Cp, E)) return FirstUpperOf(Cp, E);
    return E;
}

// Adds entry Index of the completion word list with its case adapted to the typed text T.
void AddCompletionCandidate(TPass& S, const std::string& T, int32_t Index) {
    std::string Text = AdaptCase(S.Cp, S.SC.CompletionWords.Items[size_t(Index)], T);
    // Two entries differing only in case may adapt to one text: it is offered once.
    if (std::any_of(S.List.begin(), S.List.end(), [&](const TScored& C) { return C.Text == Text; }))
        return;
    S.List.push_back({std::move(Text), Index, 0});
}

bool SearchCompletions(TPass& S, const std::string& T) {
    // Emptied before the length test, so a text of one or two characters leaves no candidates from
    // an earlier search.
    S.List.clear();
    if (T.size() <= 2) return false;
    const auto& Items = S.SC.CompletionWords.Items;
    // Goes to the first entry of the matching run; the loop then walks to its end.
    auto it = std::lower_bound(
        Items.begin(), Items.end(), T,
        [&](const std::string& E, const std::string& X) { return PrefixCompare(S.Cp, E, X) < 0; });
    for (; it != Items.end() && PrefixCompare(S.Cp, *it, T) == 0; ++it)
        AddCompletionCandidate(S, T, int32_t(it - Items.begin()));
    return !S.List.empty();
}

// Pass 0 (or 1): the longest tail of the last characters before the caret that begins a known
// word or phrase.
void FindTypedText(TPass& S) {
    const TParText& P = S.Par;
    int32_t Start = std::max(0, S.Caret - MaxTyped);
    // When the limit of 63 falls inside a word, the rest of that word is skipped, since typed text
    // has to begin at the start of a word.
    if (Start > 0 && P.IsWord(Start - 1) && P.IsWord(Start))
        while (Start < S.Caret && P.IsWord(Start))
            ++Start;
    while (Start < S.Caret && (P.IsSep(Start) || P.IsQuote(Start)))
        ++Start;
    // The longest tail is tried first and each failure drops its first word: "see the hou", then
    // "the hou", then "hou". If nothing matches, T and SpanStart keep the last tail tried, and the
    // second English pass searches for that one.
    while (Start < S.Caret) {
        S.SpanStart = Start;
        S.T = NormalizeQuotes(std::string(P.Text.substr(size_t(Start), size_t(S.Caret - Start))),
                              S.Cp);
        if (SearchCompletions(S, S.T)) return;
        while (Start < S.Caret && P.IsWord(Start))
            ++Start;
        while (Start < S.Caret && (P.IsSep(Start) || P.IsQuote(Start)))
            ++Start;
    }
}

bool HasCapital(const TLexiconCodePage& Cp, std::string_view S) {
    return std::any_of(S.begin(), S.end(), [&](char c) { return IsUpperByte(Cp, uint8_t(c)); });
}

// A phrase candidate whose beginning the user more often went on otherwise is dropped.
void DropOutrunPhrases(TPass& S) {
    const auto& Phrases = S.SC.CompletionPhrases;
    // The start of the run of phrases that begin with the typed text, used again for every
    // candidate.
    const auto First = std::lower_bound(
        Phrases.Items.begin(), Phrases.Items.end(), S.T,
        [&](const std::string& E, const std::string& X) { return PrefixCompare(S.Cp, E, X) < 0; });
    // Walking down lets an entry be erased without moving those still to be looked at.
    for (size_t i = S.List.size(); i-- > 0;) {
        const TScored& C = S.List[i];
        if (C.Text.find(' ') == std::string::npos || C.Text.size() <= S.T.size()) continue;
        // A phrase with capitals that the user typed just as it is spelt is spared, except at a
        // sentence start.
        const bool Exact = HasCapital(S.Cp, C.Text) && C.Text.compare(0, S.T.size(), S.T) == 0;
        const uint32_t Use = S.UseCount(C);
        for (auto it = First; it != Phrases.Items.end() && PrefixCompare(S.Cp, *it, S.T) == 0;
             ++it) {
            if (it->size() <= S.T.size()) continue;
            // A phrase that agrees with the candidate over the shorter length goes on the same way
            // and is no rival. With "in the" typed, "in the morning" used 5 times drops "in the
            // end" used twice.
            const size_t n = std::min(it->size(), C.Text.size());
            if (S.Cp.Compare(std::string_view(*it).substr(0, n),
                             std::string_view(C.Text).substr(0, n)) == 0)
                continue;
            if (Phrases.Counts[size_t(it - Phrases.Items.begin())] > Use &&
                (S.SentenceStart || !Exact)) {
                S.List.erase(S.List.begin() + std::ptrdiff_t(i));
                // C refers to the erased element, so the inner loop has to end here.
                break;
            }
        }
    }
}

bool InList(const std::vector<std::string>& L, const std::string& W) {
    return std::find(L.begin(), L.end(), W) != L.end();
}

int32_t IndexOf(const TPass& S, const std::string& Text) {
    for (size_t i = 0; i < S.List.size(); ++i)
        if (S.List[i].Text == Text) return int32_t(i);
    return -1;
}

// After a plural determiner the candidates also come as plurals; after a singular one a
// plural candidate becomes its singular.
// The word before Pos in its paragraph, as the document's word-left movement finds it (empty
// when that movement leaves the paragraph or finds nothing before Pos).
TDocSpan DocWordBefore(TDoc& Doc, int32_t ParIndex, int32_t Char) {
    // Callers take a Count of 0 as no word. The result is tested twice, because both the movement
    // and the word found at its target can end up outside the paragraph or not before Char.
    TDocPos At, Left;
    MakePos(ParIndex, Char, At);
    Doc.WordLeft(At, Left);
    TDocSpan W;
    W.Count = 0;
    if (Left.Par != ParIndex || Left.Char >= Char) return W;
    Doc.GetWordAt(Left, W);
    if (W.Pos.Par != ParIndex || W.Pos.Char >= Char) W.Count = 0;
    return W;
}

// Fits the candidates to the determiner in front of them; when both lists match, the singular
// wins. It runs before scoring because it changes the texts that scoring looks for.
void ApplyNumber(TPass& S) {
    const TParText& P = S.Par;
    if (S.SpanStart == 0) return;
    // P1: the word before the typed text, when it ends at least one character before it.
    const TDocSpan P1 = DocWordBefore(S.Doc, S.ParIndex, S.SpanStart);
    const int32_t Begin = P1.Pos.Char, End = P1.Pos.Char + P1.Count;
    if (P1.Count <= 0 || End > S.SpanStart - 1) return;
    const std::string L1 =
        LowerOf(S.Cp, std::string(P.Text.substr(size_t(Begin), size_t(End - Begin))));
    // L2: from the word before P1 (one further when it ends where P1 starts) to P1's end.
    std::string L2 = L1;
    // For "a pair of sho" L1 is "of" and L2 is "pair of", so a determiner of two words can match
    // too.
    TDocSpan P0 = DocWordBefore(S.Doc, S.ParIndex, Begin);
    if (P0.Count > 0 && P0.Pos.Char + P0.Count == Begin)
        P0 = DocWordBefore(S.Doc, S.ParIndex, P0.Pos.Char);
    if (P0.Count > 0)
        L2 = LowerOf(S.Cp,
                     std::string(P.Text.substr(size_t(P0.Pos.Char), size_t(End - P0.Pos.Char))));
    const auto& Sing = S.SC.SingularDeterminers;
    const auto& Plur = S.SC.PluralDeterminers;
    const bool Singular = InList(Sing, L1) || InList(Sing, L2);
    const bool English = (S.Lang & WcPrimaryMask) == WcLangEnglish;
    // A derived form counts only if the checker knows it, as the rules below merely add or cut an
    // "s".
    auto Accepted = [&](const std::string& W) {
        return S.SC.CheckWord(W, S.Lang, true, nullptr) == SpellCorrect;
    };
    auto EndsInS = [](const std::string& W) {
        return !W.empty() && (W.back() == 's' || W.back() == 'S');
    };
    if (!Singular && (InList(Plur, L1) || InList(Plur, L2))) {
        // Fixed before the loop: plurals added for English land behind this count and are not
        // visited themselves.
        const size_t Count = S.List.size();
        for (size_t i = Count; i-- > 0;) {
            // A copy, since push_back may move the list's storage while C is still needed.
            const TScored C = S.List[i];
            if (EndsInS(C.Text)) continue;
            const std::string Plural =
                C.Text + (IsAllUpper(S.Cp, C.Text) && !IsAllLower(S.Cp, C.Text) ? "S" : "s");
            if (!Accepted(Plural)) continue;
            const int32_t Have = IndexOf(S, Plural);
            // English offers the plural beside the singular. Other languages put it in the
            // singular's place, or drop the singular when the plural is already listed.
            if (English) {
                if (Have < 0) S.List.push_back({Plural, C.Object, 0});
            } else if (Have < 0) {
                S.List[i].Text = Plural;
            } else {
                S.List.erase(S.List.begin() + std::ptrdiff_t(i));
            }
        }
    } else if (Singular) {
        for (size_t i = S.List.size(); i-- > 0;) {
            const std::string& W = S.List[i].Text;
            if (!EndsInS(W)) continue;
            // "houses" gives "house". A cut that leaves no known word keeps the candidate as it
            // was.
            const std::string One = W.substr(0, W.size() - 1);
            if (!Accepted(One)) continue;
            if (IndexOf(S, One) < 0)
                S.List[i].Text = One;
            else
                S.List.erase(S.List.begin() + std::ptrdiff_t(i));
        }
    }
}

uint32_t PhraseCount(const TPass& S, const std::string& Phrase) {
    const auto& Items = S.SC.CompletionPhrases.Items;
    auto it = std::lower_bound(
        Items.begin(), Items.end(), Phrase,
        [&](const std::string& E, const std::string& X) { return S.Cp.Compare(E, X) < 0; });
    // Several entries can compare equal, for instance when they differ in case; the highest count
    // among them is taken.
    uint32_t Count = 0;
    for (; it != Items.end() && S.Cp.Compare(*it, Phrase) == 0; ++it)
        Count = std::max(Count, S.SC.CompletionPhrases.Counts[size_t(it - Items.begin())]);
    return Count;
}

// Scores by the phrases typed before in this context.
void ScoreByContext(TPass& S) {
    const TParText& P = S.Par;
    const int32_t End = S.SpanStart;
    int32_t WordBegin = 0, WordEnd = 0;
    WordBefore(P, End, WordBegin, WordEnd);
    std::string C1, C2;
    if (WordBegin < WordEnd) {
        auto Text = [&](int32_t From) {
            // The text runs up to the typed text with its separators, so a candidate can be
            // appended directly. For "in the hou", C1 is "the " and C2 is "in the ".
            return NormalizeQuotes(std::string(P.Text.substr(size_t(From), size_t(End - From))),
                                   S.Cp);
        };
        C1 = Text(WordBegin);
        int32_t PrevBegin = 0, PrevEnd = 0;
        WordBefore(P, WordBegin, PrevBegin, PrevEnd);
        // With a single word in front C2 equals C1, and the size test below keeps that phrase from
        // being counted twice.
        C2 = PrevBegin < PrevEnd ? Text(PrevBegin) : C1;
    }
    bool Any = false;
    for (TScored& C : S.List) {
        C.Score = 0;
        if (C2.empty()) continue;
        // If "in the house" was used 2 times and "the house" 5 times, "house" scores 60 * 2 + 20 *
        // 5 = 220.
        C.Score = ContextWeight2 * int32_t(PhraseCount(S, C2 + C.Text));
        if (!C1.empty() && C1.size() < C2.size())
            C.Score += ContextWeight1 * int32_t(PhraseCount(S, C1 + C.Text));
        Any = Any || C.Score > 0;
    }
    // No candidate continues a known phrase, so plain use decides; the added 1 keeps unused words
    // above zero.
    if (!Any)
        for (TScored& C : S.List)
            C.Score = int32_t(S.UseCount(C)) + 1;
}

// Scores by use near the caret: paragraphs read outward from the caret's, alternately one above
// and one below, within the time budget. Words compare ignoring case, quotes made straight.
void ScoreByNearbyUse(TPass& S, uint32_t Budget) {
    if (S.List.empty()) return;
    // The budget is in milliseconds and is tested between paragraphs, so a paragraph once begun is
    // read to its end.
    const uint64_t Until = platform::GetTickCount64() + Budget;
    const std::array<uint8_t, 256>& Separators = AutocorrectSeparators();
    // Each byte as compared: quotes made straight, then lower case.
    std::array<uint8_t, 256> Fold{};
    for (int B = 0; B < 256; ++B) {
        const std::string N = NormalizeQuotes(std::string(1, char(B)), S.Cp);
        // Worked out once per byte, so comparing text is a table look-up. A quote that does not
        // become exactly one byte stands for itself.
        Fold[size_t(B)] = S.Cp.Lower(N.size() == 1 ? uint8_t(N[0]) : uint8_t(B));
    }
    std::vector<std::string> Folded;
    size_t MaxLen = 0;
    for (const TScored& C : S.List) {
        std::string F;
        for (char Ch : C.Text)
            F += char(Fold[uint8_t(Ch)]);
        // Text longer than the longest candidate cannot match, so it is passed over without a
        // search.
        MaxLen = std::max(MaxLen, F.size());
        Folded.push_back(std::move(F));
    }
    // W is raw paragraph text and is folded during the comparison; the candidates were folded
    // beforehand.
    auto Find = [&](const uint8_t* W, size_t Len) -> int32_t {
        for (size_t i = 0; i < Folded.size(); ++i) {
            const std::string& F = Folded[i];
            if (F.size() != Len) continue;
            size_t k = 0;
            while (k < Len && uint8_t(F[k]) == Fold[W[k]])
                ++k;
            if (k == Len) return int32_t(i);
        }
        return -1;
    };
    const int32_t Count = S.Doc.ParCount();
    // Up begins at the caret's own paragraph. From paragraph 5 the order is 5, 6, 4, 7, 3; when
    // one side runs out, the other goes on alone.
    int32_t Up = S.ParIndex, Down = S.ParIndex + 1;
    bool TakeUp = true;
    while ((Up >= 0 || Down < Count) && platform::GetTickCount64() <= Until) {
        int32_t Index;
        if ((TakeUp && Up >= 0) || Down >= Count)
            Index = Up--;
        else
            Index = Down++;
        TakeUp = !TakeUp;
        TPar& Par = S.Doc.Par(Index);
        const uint8_t* Text = Par.Chars.Data;
        const int32_t Len = Par.CharCount();
        auto Sep = [&](int32_t I) { return I < 0 || I >= Len || Separators[Text[I]]; };
        int32_t i = 0;
        while (i < Len) {
            while (i < Len && Sep(i))
                ++i;
            const int32_t Begin = i;
            while (i < Len && !Sep(i))
                ++i;
            if (Begin == i || size_t(i - Begin) > MaxLen) continue;
            // The word that ends at the caret is the one being typed and must not count as a use
            // of itself.
            if (Index == S.ParIndex && i == S.Caret) continue;
            const int32_t Hit = Find(Text + Begin, size_t(i - Begin));
            if (Hit < 0) continue;
            S.List[size_t(Hit)].Score += NearbyWordGain;
            // Phrases grown from the word over single spaces.
            int32_t Previous = Hit, End = i;
            while (End + 1 < Len && Text[End] == ' ' && !Sep(End + 1)) {
                int32_t Next = End + 1;
                // A hyphen does not end a word here, so phrases with hyphenated words can match.
                while (Next < Len && (!Sep(Next) || Text[Next] == '-'))
                    ++Next;
                if (Next - Begin > MaxCollected || size_t(Next - Begin) > MaxLen) break;
                End = Next;
                const int32_t Match = Find(Text + Begin, size_t(End - Begin));
                if (Match >= 0) {
                    S.List[size_t(Match)].Score += 1;
                    S.List[size_t(Previous)].Score -= NearbyWordGain;
                    Previous = Match;
                }
            }
        }
    }
}

// The sort order of the candidates: the higher score first; at equal scores the one used more
// often; then the shorter.
bool RanksBefore(const TPass& S, const TScored& A, const TScored& B) {
    if (A.Score != B.Score) return A.Score > B.Score;
    const uint32_t UA = S.UseCount(A), UB = S.UseCount(B);
    if (UA != UB) return UA > UB;
    return A.Text.size() < B.Text.size();
}

void SortCandidates(TPass& S) {
    // Candidates equal in score, use and length keep the order in which they were collected.
    std::stable_sort(S.List.begin(), S.List.end(),
                     [&](const TScored& A, const TScored& B) { return RanksBefore(S, A, B); });
}

// The forms of one word follow the first of them, in their order: candidates that share a
// form and the case class of their dictionary spelling.
void GroupInflectedCandidates(TPass& S, const TCompletionFormsLookup& Lookup) {
    // One or two candidates already stand together, and without a look-up function there is
    // nothing to group by.
    if (!Lookup || S.List.size() <= 2) return;
    std::vector<std::vector<std::string>> Forms;
    std::vector<int32_t> CaseClasses;
    // Looked up once per candidate in list order; both vectors must stay parallel to List.
    for (const TScored& C : S.List) {
        Forms.push_back(Lookup(C.Text, S.Lang));
        CaseClasses.push_back(GetCaseClass(S.SC.GetProperCase(C.Text), int32_t(S.Lang)));
    }
    auto AreFormsOfOneWord = [&](size_t A, size_t B) {
        if (CaseClasses[A] != CaseClasses[B]) return false;
        for (const std::string& F : Forms[A])
            if (!F.empty() && std::binary_search(Forms[B].begin(), Forms[B].end(), F)) return true;
        return false;
    };
    for (size_t i = 0; i < S.List.size(); ++i) {
        size_t Put = i + 1;
        for (size_t j = i + 1; j < S.List.size(); ++j)
            if (AreFormsOfOneWord(i, j)) {
                // Moves entry j up to Put and shifts those between down by one, keeping their
                // order. The same turn is made in all three vectors, or forms and case classes
                // would belong to the wrong candidates.
                std::rotate(S.List.begin() + std::ptrdiff_t(Put),
                            S.List.begin() + std::ptrdiff_t(j),
                            S.List.begin() + std::ptrdiff_t(j + 1));
                std::rotate(Forms.begin() + std::ptrdiff_t(Put), Forms.begin() + std::ptrdiff_t(j),
                            Forms.begin() + std::ptrdiff_t(j + 1));
                std::rotate(CaseClasses.begin() + std::ptrdiff_t(Put),
                            CaseClasses.begin() + std::ptrdiff_t(j),
                            CaseClasses.begin() + std::ptrdiff_t(j + 1));
                ++Put;
            }
        // Goes on behind the group, so its members do not start groups of their own.
        i = Put - 1;
    }
}

// The shortest candidate shown: the typed text and the added length of the options.
size_t MinCandidateLength(const TPass& S) {
    // The clamp asks for at least one character more than was typed. With "hou" typed and an added
    // length of 2, "house" is long enough and "hour" is not.
    return S.T.size() + size_t(std::clamp(Options.Edit.ViduzIrir_SuggAddedLength, 1, 20));
}

// A candidate too little longer than the typed text is dropped, with the weak ones after it.
void ApplyLengthRule(TPass& S) {
    const size_t MinLen = MinCandidateLength(S);
    for (size_t i = S.List.size(); i-- > 0;) {
        if (i >= S.List.size() || S.List[i].Text.size() >= MinLen) continue;
        // With "hour" too short at score 40, later candidates below 20 go with it. This relies on
        // the sort having been done; grouping may have moved some entries since.
        const int32_t Half = PercentOf(S.List[i].Score, 50);
        for (size_t j = S.List.size(); j-- > i + 1;)
            if (S.List[j].Score < Half) S.List.erase(S.List.begin() + std::ptrdiff_t(j));
        S.List.erase(S.List.begin() + std::ptrdiff_t(i));
    }
}

// A phrase whose first word is offered already is dropped.
void DropPhraseDuplicates(TPass& S) {
    // Only candidates ranked above the phrase are compared, so the first is never dropped and a
    // phrase ahead of its first word stays.
    for (size_t i = S.List.size(); i-- > 1;) {
        const std::string& C = S.List[i].Text;
        const size_t Space = C.find(' ');
        if (Space == std::string::npos) continue;
        const std::string First = C.substr(0, Space);
        const bool Exact = HasCapital(S.Cp, C) && C.compare(0, S.T.size(), S.T) == 0;
        for (size_t j = 0; j < i; ++j) {
            const std::string& O = S.List[j].Text;
            if (S.Cp.Compare(O, First) != 0) continue;
            // Inside a sentence the phrase goes only if the offered word is all lower case and the
            // phrase is not one with capitals typed as spelt. So "house of cards" is dropped after
            // "house".
            if (S.SentenceStart || (IsAllLower(S.Cp, O) && !Exact)) {
                S.List.erase(S.List.begin() + std::ptrdiff_t(i));
                break;
            }
        }
    }
}

TDocPos SpanPos(const TPass& S) {
    TDocPos P;
    MakePos(S.ParIndex, S.SpanStart, P);
    return P;
}

// Steps of one pass: the typed text, then the candidates ranked and cut.
void RunPass(TPass& S, const TCompletionFormsLookup& Lookup, uint32_t Budget,
             bool TypedGiven = false) {
    // The second English source searches the typed text the main pass settled on.
    if (TypedGiven)
        SearchCompletions(S, S.T);
    else
        FindTypedText(S);
    // Needs the span start settled just above; the two phrase filters read the flag.
    S.SentenceStart = S.Doc.IsSentenceStart(SpanPos(S));
    S.PeriodBefore = S.SpanStart > 0 && S.Par.Text[size_t(S.SpanStart - 1)] == '.';
    if (S.PeriodBefore) S.List.clear();
    if (S.List.empty()) return;
    DropOutrunPhrases(S);
    ApplyNumber(S);
    // Only candidates long enough are ever shown: with none, scoring is not needed.
    const size_t MinLen = MinCandidateLength(S);
    if (std::none_of(S.List.begin(), S.List.end(),
                     [&](const TScored& C) { return C.Text.size() >= MinLen; })) {
        S.List.clear();
        return;
    }
    // Sets each score anew, so it must come before the nearby use, which only adds to it.
    ScoreByContext(S);
    ScoreByNearbyUse(S, Budget);
    SortCandidates(S);
    GroupInflectedCandidates(S, Lookup);
    // Works on the ranked list, as it also removes weak candidates that stand after a short one.
    ApplyLengthRule(S);
    DropPhraseDuplicates(S);
    if (S.List.size() > S.MaxCount) S.List.resize(S.MaxCount);
}

// The caret stands before more word characters: true when the joined word is unknown and the
// rest after the caret is a known word.
bool IsInsideMisspeltWord(TPass& S) {
    const TParText& P = S.Par;
    // The word around the caret is bounded by separators and quotes: W is all of it, R the part
    // after the caret. Before "tree", typing "hou" gives the unknown "houtree" with the known rest
    // "tree", so completing makes sense; in "ho" before "use" the whole is a known word and
    // nothing is offered.
    int32_t End = S.Caret;
    while (End < int32_t(P.Text.size()) && !P.IsSep(End) && !P.IsQuote(End))
        ++End;
    int32_t Begin = S.Caret;
    while (Begin > 0 && !P.IsSep(Begin - 1) && !P.IsQuote(Begin - 1))
        --Begin;
    const std::string R(P.Text.substr(size_t(S.Caret), size_t(End - S.Caret)));
    const std::string W(P.Text.substr(size_t(Begin), size_t(End - Begin)));
    TCheckOptionsScope Cleared(CheckOptionsCleared);
    if (S.SC.CheckWord(W, S.Lang, true, nullptr) == SpellCorrect) return false;
    if (S.SC.CheckWord(R, S.Lang, true, nullptr) == SpellCorrect) return true;
    // A rest the checker refuses still counts when the completion list holds it.
    const auto& Items = S.SC.CompletionWords.Items;
    return std::binary_search(
        Items.begin(), Items.end(), R,
        [&](const std::string& A, const std::string& B) { return S.Cp.Compare(A, B) < 0; });
}

} // namespace

void TWordCompletion::Clear() {
    Candidates.clear();
    Objects.clear();
    Checker = nullptr;
    Typed = TDocSpan{};
}

void TWordCompletion::FindCompletions(TDoc& Doc, bool Overwrite) {
    // Done first, so each early return below leaves an empty result and not the previous one.
    Clear();
    if (!Options.Edit.ViduzIrir || Overwrite || Doc.HasSelection()) return;
    const TDocPos Caret = Doc.Caret;
    // SearchCompletions needs three characters, so nearer the paragraph start nothing can be
    // found.
    if (Caret.Char < 3 || Caret.Par < 0 || Caret.Par >= Doc.ParCount()) return;
    TPar& Par = Doc.Par(Caret.Par);
    if (Caret.Char > Par.CharCount()) return;
    const uint32_t Lang = uint32_t(Doc.GetLanguageAt(Caret.Par, Caret.Char));
    TSpellchecker* SC = GetSpellcheckManager().GetSpellchecker(Lang, true);
    if (!SC || !SC->CompletionListsReady() || SC->CompletionWords.Items.empty()) return;

    TPass S(Doc, *SC, TParText{}, Caret.Par, Caret.Char, Lang);
    S.Par.Text = ParBytes(Par);
    S.Par.Symbol.assign(S.Par.Text.size(), 0);
    // Turns the list of symbol positions into one flag per character; positions outside the text
    // are ignored.
    for (int32_t I : Par.GetSymbolCharIndexes())
        if (I >= 0 && size_t(I) < S.Par.Symbol.size()) S.Par.Symbol[size_t(I)] = 1;
    // Something must have been typed directly before the caret. When word characters also follow
    // it, only the case of IsInsideMisspeltWord goes on.
    if (S.Par.IsSep(Caret.Char - 1)) return;
    if (!S.Par.IsSep(Caret.Char) && !S.Par.IsQuote(Caret.Char) && !IsInsideMisspeltWord(S)) return;

    const uint32_t Primary = Lang & WcPrimaryMask;
    const size_t MaxCount = Primary == WcLangFrench ? 10 : 6;
    S.MaxCount = MaxCount;
    RunPass(S, FormsLookup, NearbyScanBudget);
    // Tried only after the normal pass found nothing, so words that contain an apostrophe are
    // completed whole first.
    if (S.List.empty() && IsElisionLanguage(Lang)) {
        S.Par.ApostropheSeparates = true;
        RunPass(S, FormsLookup, NearbyScanBudget);
    }

    // The other English variant offers what the caret language's list lacks.
    TSpellchecker* Other = nullptr;
    if (Primary == WcLangEnglish && !S.PeriodBefore) {
        // US English asks the UK checker, and every other English asks the US one. The same
        // checker, or one without a ready list, counts as none.
        Other = GetSpellcheckManager().GetSpellchecker(
            Lang == WcUsEnglish ? WcUkEnglish : WcUsEnglish, true);
        if (Other == SC ||
            (Other && (!Other->CompletionListsReady() || Other->CompletionWords.Items.empty())))
            Other = nullptr;
    }
    if (Other) {
        TPass O(Doc, *Other, S.Par, Caret.Par, Caret.Char, Lang);
        O.MaxCount = MaxCount;
        O.Par.ApostropheSeparates = false;
        // Takes over the typed text and its start so that both lists describe the same span and
        // can be merged.
        O.T = S.T;
        O.SpanStart = S.SpanStart;
        RunPass(O, FormsLookup, NearbyScanBudget, true);
        for (size_t i = O.List.size(); i-- > 0;) {
            TScored C = O.List[i];
            const int32_t Have = IndexOf(S, C.Text);
            // A text already listed with the same or a higher score stays as it is.
            if (Have >= 0 && S.List[size_t(Have)].Score >= C.Score) continue;
            if (Have >= 0) S.List.erase(S.List.begin() + Have);
            bool Accepted;
            {
                // The inner block ends the scope, so the options are back before the candidate is
                // placed.
                TCheckOptionsScope Cleared(CheckOptionsCleared | 0x20);
                Accepted = SC->CheckWord(C.Text, Lang, true, nullptr) == SpellCorrect;
                if (!Accepted) {
                    // A word of several parts counts when every part is known.
                    std::vector<std::string> Parts;
                    std::string Part;
                    // The added space closes the last part: "well-known" gives "well" and "known".
                    for (char ch : C.Text + ' ') {
                        if (ch == ' ' || ch == '-') {
                            if (!Part.empty()) Parts.push_back(Part);
                            Part.clear();
                        } else {
                            Part += ch;
                        }
                    }
                    // A single part is the word that was just refused, so at least two are needed.
                    Accepted = Parts.size() > 1 &&
                               std::all_of(Parts.begin(), Parts.end(), [&](const std::string& W) {
                                   return SC->CheckWord(W, Lang, true, nullptr) == SpellCorrect;
                               });
                }
            }
            if (!Accepted) continue;
            // The index belongs to the other checker's list and would point at an unrelated entry
            // in this one.
            C.Object = -1;
            // Goes before the first candidate with a lower score, behind those with the same
            // score.
            auto At = std::find_if(S.List.begin(), S.List.end(),
                                   [&](const TScored& M) { return M.Score < C.Score; });
            S.List.insert(At, C);
        }
        // The inserted words may stand apart from their related forms, so the list is grouped
        // again.
        GroupInflectedCandidates(S, FormsLookup);
    }
    if (S.List.size() > MaxCount) S.List.resize(MaxCount);
    if (S.List.empty()) return;

    // Set only when there are candidates. Candidates and Objects are filled together and share
    // their indexes.
    Checker = SC;
    for (const TScored& C : S.List) {
        Candidates.push_back(C.Text);
        Objects.push_back(C.Object);
    }
    MakePos(Caret.Par, S.SpanStart, Typed.Pos);
    // The span runs from the start of the typed text to the caret; characters after the caret are
    // not part of it.
    Typed.Count = Caret.Char - S.SpanStart;
}

TWordCompletion& GetWordCompletion() {
    // One shared instance, so a new search replaces the candidates of the one before, whichever
    // document it was for.
    static TWordCompletion Instance;
    return Instance;
}

} // namespace mv
