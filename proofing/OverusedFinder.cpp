/*
 * Searches a document for words repeated close together and for overlong sentences, and turns
 * stored word occurrences into a sorted frequency list. The repetition search walks from the caret
 * round the editable range, compares a word with those that follow it and grows a hit to a phrase.
 * The frequency list is filtered first, then either takes a copy of the occurrence store or has
 * inflected forms merged into a new one, and is sorted last. An entry holds just a byte offset to
 * a run of records whose first record carries the count and the unwanted mark, so entries and
 * their store must be kept together.
 */
#include "proofing/OverusedFinder.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "foundation/TextUtils.h"
#include "proofing/OverusedWords.h"
#include "proofing/SpellWords.h"
#include "proofing/WordFrequencies.h"

namespace mv {

namespace {

// This value is 0x400, the bit just above the mask below, so masking turns it into 0. Tests for it
// therefore have to use the unmasked language.
constexpr int32_t FinderNoLanguage = 1024;
constexpr uint32_t FinderPrimaryMask = 0x3FF;
constexpr size_t MaxGroupWords = 256;

// Works on single bytes without asking the code page: from 192 up everything counts as a letter,
// below that just the ASCII letters and digits and the listed codes.
bool IsAlnumByte(uint8_t B) {
    return (B >= '0' && B <= '9') || (B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z') || B >= 192 ||
           B == 138 || B == 140 || B == 142 || B == 154 || B == 156 || B == 158 || B == 159;
}
bool HasAlnum(const std::string& S) {
    return std::any_of(S.begin(), S.end(), [](char C) { return IsAlnumByte(uint8_t(C)); });
}
bool AllDigits(const std::string& S) {
    // The test for empty is needed because all_of is true for an empty string.
    return !S.empty() &&
           std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
}
// Commas and full stops are not in this set, so a phrase does not grow across them.
bool IsPhraseSeparatorByte(uint8_t B) {
    return B == ' ' || B == '-' || B == '"' || B == '\'' || B == '`' || B == 132 || B == 145 ||
           B == 146 || B == 147 || B == 148 || B == 171 || B == 187;
}

// A word of the search: its span and text.
struct TWord {
    TDocSpan Span;
    std::string Text;
    // The end is exclusive: a word at 10 with 4 characters ends at 14. Spans stay within one
    // paragraph, so the paragraph number is not part of it.
    int32_t End() const { return Span.Pos.Char + Span.Count; }
};

class TRepetitionSearch {
public:
    TRepetitionSearch(TDoc& Doc, const TRepetitionOptions& Options) : D(Doc), O(Options) {}

    bool Run(bool Backward, bool PreviousSelected, TRepetition& Found);

private:
    // The word at P (Count 0: none), with its text; Normalize: quotes made straight.
    bool WordAt(const TDocPos& P, TWord& W, bool Normalize);
    void WordText(TWord& W, bool Normalize);
    bool IsRepetition(const std::string& A, const std::string& B);
    bool IsIgnoredPair(const std::string& A, const std::string& B) {
        return Data->IsIgnoredPair(A, B);
    }
    bool PrevPhraseWord(const TWord& S, TWord& X, std::string& Sep);
    bool NextPhraseWord(const TWord& S, TWord& X, std::string& Sep);
    // Grows the two spans to phrases; true when they grew.
    bool ExtendToPhrases(TWord& S1, TWord& S2);
    bool Compare(const TWord& W, int32_t Last, TRepetition& Found);

    TDoc& D;
    const TRepetitionOptions& O;
    // Null until Run meets its first word, then set for the language of each word it examines.
    // Normalizing and comparing both need it, so Run reads a word without normalizing before it
    // knows the language.
    TOverusedWords_LangData* Data = nullptr;
};

// Normalizing comes before the trimming so that quotes it makes straight are stripped as well. The
// span shrinks along with the text: 'tis' in quotes at 10 with 5 characters becomes tis at 11 with
// 3. A word made of quotes alone ends up empty, which callers have to check.
void TRepetitionSearch::WordText(TWord& W, bool Normalize) {
    D.GetSpanText(W.Span, W.Text);
    if (Normalize) W.Text = NormalizeQuotes(W.Text, Data->CodePage());
    while (!W.Text.empty() && W.Text.front() == '\'') {
        W.Text.erase(0, 1);
        ++W.Span.Pos.Char;
        --W.Span.Count;
    }
    while (!W.Text.empty() && W.Text.back() == '\'') {
        W.Text.pop_back();
        --W.Span.Count;
    }
}

bool TRepetitionSearch::WordAt(const TDocPos& P, TWord& W, bool Normalize) {
    D.GetWordAt(P, W.Span);
    W.Text.clear();
    if (W.Span.Count <= 0) return false;
    WordText(W, Normalize);
    return true;
}

// An exact match apart from case is reported under all options; the inflected and homophone tests
// run only when their option is on. Ignored pairs are not considered here, so callers test them
// separately.
bool TRepetitionSearch::IsRepetition(const std::string& A, const std::string& B) {
    if (Data->SameWordIgnoringCase(A, B)) return true;
    if (O.ReportInflected && Data->IsSameWord(A, B)) return true;
    return O.ReportHomophones && (Data->AreInOneGroup(A, B, Data->BuiltInHomophoneIndex) ||
                                  Data->AreInOneGroup(A, B, Data->UserHomophoneIndex));
}

bool TRepetitionSearch::PrevPhraseWord(const TWord& S, TWord& X, std::string& Sep) {
    TDocPos P;
    D.WordLeft(S.Span.Pos, P);
    // The neighbour must leave room for at least one letter and one separator: for a word at 10 it
    // may start at 8 at the latest. A word in another paragraph ends the phrase.
    if (P.Par != S.Span.Pos.Par || P.Char > S.Span.Pos.Char - 2) return false;
    if (D.GetLanguageAt(P.Par, P.Char) == FinderNoLanguage) return false;
    if (!WordAt(P, X, false) || X.Text.empty() || !HasAlnum(X.Text)) return false;
    // Trimming may have changed the neighbour's span, so its end is checked again; at least one
    // character then lies between the two words and Sep can be read.
    if (X.End() >= S.Span.Pos.Char) return false;
    TDocRange R;
    MakeRange(P.Par, X.End(), P.Par, S.Span.Pos.Char, R);
    D.GetRangeText(R, Sep);
    return !Sep.empty() && std::all_of(Sep.begin(), Sep.end(),
                                       [](char C) { return IsPhraseSeparatorByte(uint8_t(C)); });
}

// Mirror of PrevPhraseWord: the step starts from the exclusive end of S, and the text between that
// end and the next word must consist of separators alone.
bool TRepetitionSearch::NextPhraseWord(const TWord& S, TWord& X, std::string& Sep) {
    TDocPos From, P;
    MakePos(S.Span.Pos.Par, S.End(), From);
    D.WordRight(From, P);
    if (P.Par != S.Span.Pos.Par || P.Char <= S.End()) return false;
    if (D.GetLanguageAt(P.Par, P.Char) == FinderNoLanguage) return false;
    if (!WordAt(P, X, false) || X.Text.empty() || !HasAlnum(X.Text)) return false;
    if (X.Span.Pos.Char <= S.End()) return false;
    TDocRange R;
    MakeRange(P.Par, S.End(), P.Par, X.Span.Pos.Char, R);
    D.GetRangeText(R, Sep);
    return !Sep.empty() && std::all_of(Sep.begin(), Sep.end(),
                                       [](char C) { return IsPhraseSeparatorByte(uint8_t(C)); });
}

// Grows both spans in step, first to the left and then to the right, as long as the two neighbours
// repeat each other too. Each round takes one word on both sides, so the phrases keep the same
// number of words.
bool TRepetitionSearch::ExtendToPhrases(TWord& S1, TWord& S2) {
    bool Grew = false;
    for (int Direction = 0; Direction < 2; ++Direction) {
        const bool Back = Direction == 0;
        bool InWeakRun = false;
        TWord Saved1, Saved2;
        bool SavedGrew = Grew;
        for (;;) {
            TWord X1, X2;
            std::string Sep1, Sep2;
            const bool Have = Back ? PrevPhraseWord(S1, X1, Sep1) && PrevPhraseWord(S2, X2, Sep2)
                                   : NextPhraseWord(S1, X1, Sep1) && NextPhraseWord(S2, X2, Sep2);
            if (!Have) break;
            const bool OnePar = S1.Span.Pos.Par == S2.Span.Pos.Par;
            if (Back && OnePar && S1.End() >= X2.Span.Pos.Char) break;
            // Stops the first phrase from running into the second. In "very good very good again"
            // the spans grow to 0-9 and 10-19; the next word for the first would be the "very"
            // ending at 14, beyond the 10 where the second starts. In different paragraphs they
            // cannot meet.
            if (!Back && OnePar && X1.End() >= S2.Span.Pos.Char) break;
            if (!IsRepetition(X1.Text, X2.Text)) break;
            // Numbers and ignored pairs may stand inside a phrase but not at its edge. The state
            // before the first weak word of a row is saved, and a strong word after it makes the
            // row permanent: "red 5 blue" is kept whole, while "red 5" falls back to "red".
            const bool Weak = AllDigits(X1.Text) || IsIgnoredPair(X1.Text, X2.Text);
            if (Weak && !InWeakRun) {
                Saved1 = S1;
                Saved2 = S2;
                SavedGrew = Grew;
                InWeakRun = true;
            } else if (!Weak) {
                InWeakRun = false;
            }
            if (Back) {
                S1.Text = X1.Text + Sep1 + S1.Text;
                // Count is worked out before Pos moves, because End() depends on both. A span at
                // 20 with 5 characters and a new word at 10 gives 25 - 10 = 15, and only then does
                // the start become 10.
                S1.Span.Count = S1.End() - X1.Span.Pos.Char;
                S1.Span.Pos.Char = X1.Span.Pos.Char;
                S2.Text = X2.Text + Sep2 + S2.Text;
                S2.Span.Count = S2.End() - X2.Span.Pos.Char;
                S2.Span.Pos.Char = X2.Span.Pos.Char;
            } else {
                S1.Text += Sep1 + X1.Text;
                S1.Span.Count = X1.End() - S1.Span.Pos.Char;
                S2.Text += Sep2 + X2.Text;
                S2.Span.Count = X2.End() - S2.Span.Pos.Char;
            }
            Grew = true;
        }
        // A phrase never begins or ends with weak words.
        if (InWeakRun) {
            S1 = Saved1;
            S2 = Saved2;
            // The flag goes back with the spans, so growth by weak words alone is not reported as
            // growth.
            Grew = SavedGrew;
        }
    }
    return Grew;
}

// Looks forward from W in both search directions, so Found.First is the earlier of the two places.
// It may go on into later paragraphs, up to the end of Last.
bool TRepetitionSearch::Compare(const TWord& W, int32_t Last, TRepetition& Found) {
    TDocPos Q;
    MakePos(W.Span.Pos.Par, W.End(), Q);
    // Only words with a letter or digit use up the distance. With MinDistance 3, the third such
    // word after W is still compared and the fourth is not; with 0 nothing is found.
    for (int32_t k = 0; k < O.MinDistance;) {
        if (Q.Par >= Last && Q.Char >= D.Par(Q.Par).CharCount() - 1) break;
        TDocPos Next;
        D.WordRight(Q, Next);
        // A step that does not move would repeat for good without raising k.
        if (Next.Par == Q.Par && Next.Char == Q.Char) break;
        Q = Next;
        TWord V;
        if (!WordAt(Q, V, true) || !HasAlnum(V.Text)) continue;
        ++k;
        if (V.Text.empty() || !IsRepetition(W.Text, V.Text) || IsIgnoredPair(W.Text, V.Text))
            continue;
        TWord S1 = W, S2 = V;
        // Two words can be a valid repetition while the phrases they grow into form an ignored
        // pair, so the grown texts are tested again. The search then goes on with the next word
        // after W.
        if (ExtendToPhrases(S1, S2) && IsIgnoredPair(S1.Text, S2.Text)) continue;
        MakeRange(S1.Span.Pos.Par, S1.Span.Pos.Char, S1.Span.Pos.Par, S1.End(), Found.First);
        MakeRange(S2.Span.Pos.Par, S2.Span.Pos.Char, S2.Span.Pos.Par, S2.End(), Found.Second);
        return true;
    }
    return false;
}

// Walks word by word from the caret, wraps once at the edge of the editable range and stops at the
// first word for which Compare finds a partner. Found is left untouched when it returns false.
bool TRepetitionSearch::Run(bool Backward, bool PreviousSelected, TRepetition& Found) {
    TDocPos P = D.Caret;
    // Going back from a selected hit starts at the selection's beginning, so a phrase of several
    // words is passed as a whole.
    if (Backward && PreviousSelected && D.Selection && D.Selection->First()) {
        P = D.Selection->First()->From;
    } else {
        TDocSpan At;
        D.GetWordAt(P, At);
        if (At.Count > 0) {
            if (Backward)
                P = At.Pos;
            else if (P.Char != At.Pos.Char)
                P.Char = At.Pos.Char + At.Count + 1;
        }
    }
    TDocRange Editable;
    D.GetEditableRange(Editable);
    const int32_t First = Editable.From.Par, Last = Editable.To.Par;
    if (First < 0 || Last < First || Last >= D.ParCount()) return false;
    P.Par = std::clamp(P.Par, First, Last);
    P.Char = std::clamp(P.Char, 0, D.Par(P.Par).CharCount());
    // Counter measures paragraphs passed, with the wrap counting twice when the range has several.
    // For paragraphs 0 to 4 and a start in 2, it reads 1 in 3, 2 in 4, 4 in 0, 5 in 1 and 6 back
    // in 2, so the starting paragraph is seen in full before 7 ends the loop.
    for (int32_t Counter = 0; Counter <= Last - First + 2;) {
        const int32_t StartPar = P.Par;
        const TDocPos Before = P;
        TWord W;
        if (Backward) {
            // Backwards the step comes before the reading, so the wrap goes to the very end of the
            // last paragraph and the step to the left then lands on its last word.
            if (P.Par == First && P.Char == 0) {
                MakePos(Last, D.Par(Last).CharCount(), P);
                ++Counter;
            }
            TDocPos Left;
            D.WordLeft(P, Left);
            P = Left;
            WordAt(P, W, false);
        } else {
            // Forwards the word is read before the step, otherwise the one at the starting
            // position would be missed.
            WordAt(P, W, false);
            if (P.Par == Last && P.Char >= D.Par(Last).CharCount() - 1) {
                MakePos(First, 0, P);
                ++Counter;
            } else {
                TDocPos Right;
                D.WordRight(P, Right);
                P = Right;
            }
        }
        if (W.Span.Count > 0) {
            const int32_t Lang = D.GetLanguageAt(W.Span.Pos.Par, W.Span.Pos.Char);
            Data = &GetOverusedWordsData(uint32_t(Lang) & FinderPrimaryMask);
            // The text is read again from the span already trimmed, this time normalized, since
            // the language data is now known.
            WordText(W, true);
            // A plain number cannot start a repetition, though it can lie inside a phrase.
            if (!W.Text.empty() && HasAlnum(W.Text) && !AllDigits(W.Text) &&
                Lang != FinderNoLanguage && Compare(W, Last, Found))
                return true;
        }
        if (P.Par != StartPar) ++Counter;
        // A step that went nowhere ends the pass, so that the search always ends.
        if (P.Par == Before.Par && P.Char == Before.Char) ++Counter;
    }
    return false;
}

// ---- Frequency list -------------------------------------------------------------------------

TWordOccurrence Head(const TMemory& Store, int32_t Offset) {
    return ReadWordOccurrence(Store, Offset);
}

// The records of a run as they lie in a store: the number of records that can be read from
// Offset (its head's count, cut at the end of the store; 0 for an offset outside it).
int32_t RunLength(const TMemory& Store, int32_t Offset) {
    if (Offset < 0 || Offset + WordOccurrenceSize > Store.Size) return 0;
    // The stored count is not relied on for the bounds: a head that says 5 with room for only 3
    // records gives 3, and a negative count gives 0.
    return std::clamp(Head(Store, Offset).Count, 0, (Store.Size - Offset) / WordOccurrenceSize);
}

// Returns copies, so a run stays usable while the store it came from is being extended.
std::vector<TWordOccurrence> ReadRun(const TMemory& Store, int32_t Offset) {
    std::vector<TWordOccurrence> Run(size_t(RunLength(Store, Offset)));
    for (size_t i = 0; i < Run.size(); ++i)
        Run[i] = ReadWordOccurrence(Store, Offset + int32_t(i) * WordOccurrenceSize);
    return Run;
}

// A store written at its end: the block grows by doubling (its Size is the room) and Used
// says how much of it holds records, so that a long list is not copied at every run; Finish
// sets the store's size to what was written.
class TRunWriter {
public:
    // Room is just the first size of the block. Used starts at 0, so old contents are overwritten
    // from the beginning.
    TRunWriter(TMemory& Store, int32_t Room) : Store(Store) { Store.SetSize(Room); }
    int32_t Used = 0;

    // Appends a run with the count in its first record (0 in the others); returns its offset.
    int32_t Append(const std::vector<TWordOccurrence>& Run) {
        const int32_t At = MakeRoom(int32_t(Run.size()));
        for (size_t i = 0; i < Run.size(); ++i) {
            TWordOccurrence R = Run[i];
            R.Count = i == 0 ? int32_t(Run.size()) : 0;
            WriteWordOccurrence(Store, At + int32_t(i) * WordOccurrenceSize, R);
        }
        return At;
    }
    // Appends the run at Offset of another store as it is, counts set as Append sets them.
    int32_t Copy(const TMemory& From, int32_t Offset) {
        // The records are copied as raw bytes and only their count is rewritten, at byte 16 of the
        // record with the lowest byte first: 300 becomes 44, 1, 0, 0. This must match the layout
        // that WriteWordOccurrence produces. The source has to be a different store from the one
        // being written.
        const int32_t Count = RunLength(From, Offset);
        const int32_t At = MakeRoom(Count);
        if (Count == 0) return At;
        std::memcpy(Store.Data + At, From.Data + Offset, size_t(Count) * WordOccurrenceSize);
        for (int32_t i = 0; i < Count; ++i) {
            const uint32_t C = i == 0 ? uint32_t(Count) : 0;
            uint8_t* B = Store.Data + At + i * WordOccurrenceSize + 16;
            for (int k = 0; k < 4; ++k)
                B[k] = uint8_t(C >> (8 * k));
        }
        return At;
    }
    void Finish() { Store.SetSize(Used); }

private:
    // Returns the old end and moves Used on. With 100 bytes of room and Used going from 90 to 130,
    // the store becomes 200; if doubling is not enough, Used itself is the new size. Callers take
    // Store.Data only after this, as resizing may change the block.
    int32_t MakeRoom(int32_t Records) {
        const int32_t At = Used;
        Used += Records * WordOccurrenceSize;
        if (Used > Store.Size)
            Store.SetSize(int32_t(std::clamp<int64_t>(int64_t(Store.Size) * 2, Used, INT32_MAX)));
        return At;
    }
    TMemory& Store;
};

struct TFormOf {
    std::string Form; // lower case
    int32_t Entry = 0;
};

// Merges entries that are forms of one word into a single entry with a joint run and a joint text.
// An entry absorbed by another gets offset -1 and is removed at the end of Run, so indexes stay
// valid during the work.
class TGrouping {
public:
    TGrouping(const TWordFrequencyData& Data, TOverusedWords_LangData& LangData,
              std::vector<TFrequencyEntry>& Entries, TMemory& Occurrences)
        : Doc(Data), L(LangData), E(Entries), Occ(Occurrences) {}

    void Run();

private:
    // The forms of an entry's word: user groups (their number), built-in groups, else rules.
    std::vector<TWordForm> FormsOf(const std::string& Word, size_t& UserCount,
                                   size_t& BuiltInEnd) const;
    void CollectMembers(int32_t W, std::vector<int32_t>& Members, std::set<std::string>& Seen);
    std::string GroupText(int32_t Head, const std::vector<int32_t>& Members) const;
    std::string Lower(const std::string& S) const {
        std::string R = S;
        for (char& C : R)
            C = char(L.CodePage().Lower(uint8_t(C)));
        return R;
    }

    const TWordFrequencyData& Doc;
    TOverusedWords_LangData& L;
    std::vector<TFrequencyEntry>& E;
    TMemory& Occ;
    std::vector<TFormOf> AllForms;
    // Worked means that the entry's offset already points into the new store instead of the
    // document's. Phrase marks entries that are carried over without merging.
    std::vector<bool> Worked, Phrase;
    std::vector<int32_t> Original; // each entry's offset in the document's store
};

// The result has three parts in order: user forms up to UserCount, built-in forms up to
// BuiltInEnd, then forms made by rule. Rules are used only if no built-in group was found: 3 user
// and 2 built-in forms give 3 and 5 with nothing after them, while 3 and none give 3 and 3 with
// rule forms following.
std::vector<TWordForm> TGrouping::FormsOf(const std::string& Word, size_t& UserCount,
                                          size_t& BuiltInEnd) const {
    std::vector<TWordForm> Forms;
    L.CollectGroupForms(Word, 0, Forms, L.UserInflectedIndex, L.UserInflectedGroups);
    UserCount = Forms.size();
    L.CollectGroupForms(Word, 0, Forms, L.BuiltInInflectedIndex, L.BuiltInInflectedGroups);
    BuiltInEnd = Forms.size();
    if (BuiltInEnd == UserCount)
        GetWordForms(Lower(Word), int32_t(L.Language | 0x400), 0, Forms, false);
    return Forms;
}

// Adds to Members the entries that share a form with entry W. Members already holds the starting
// entry, and AllForms must be sorted by now.
void TGrouping::CollectMembers(int32_t W, std::vector<int32_t>& Members,
                               std::set<std::string>& Seen) {
    size_t U = 0, B = 0;
    const std::vector<TWordForm> Forms = FormsOf(E[size_t(W)].Text, U, B);
    const int32_t Lang = int32_t(L.Language | 0x400);
    const int32_t C = GetCaseClass(E[size_t(W)].Text, Lang);
    for (size_t f = Forms.size(); f-- > 0;) {
        const std::string F = Lower(Forms[f].Word);
        // Seen is shared by the whole recursion. A form is looked up once, which also ends the
        // recursion when user groups refer to each other.
        if (!Seen.insert(F).second) continue;
        auto Lo =
            std::lower_bound(AllForms.begin(), AllForms.end(), F,
                             [](const TFormOf& A, const std::string& X) { return A.Form < X; });
        for (auto It = Lo; It != AllForms.end() && It->Form == F; ++It) {
            const int32_t M = It->Entry;
            if (E[size_t(M)].Offset == -1 || Phrase[size_t(M)]) continue;
            if (std::find(Members.begin(), Members.end(), M) != Members.end()) continue;
            // Forms made by rule join only words of the same case class; forms from user or
            // built-in groups join regardless of case.
            if (f >= B && GetCaseClass(E[size_t(M)].Text, Lang) != C) continue;
            Members.push_back(M);
            // User groups chain: a member reached through one brings in its own forms too. The
            // other two sources stop after one step.
            if (f < U) CollectMembers(M, Members, Seen);
        }
    }
}

// Puts the forms of the built-in and user groups first, in group order, then the remaining
// members. Listed forms that are not among the members are left out of the text.
std::string TGrouping::GroupText(int32_t Head, const std::vector<int32_t>& Members) const {
    std::vector<TWordForm> Listed;
    L.CollectGroupForms(E[size_t(Head)].Text, 0, Listed, L.BuiltInInflectedIndex,
                        L.BuiltInInflectedGroups);
    L.CollectGroupForms(E[size_t(Head)].Text, 0, Listed, L.UserInflectedIndex,
                        L.UserInflectedGroups);
    std::vector<std::string> Ordered;
    for (const TWordForm& F : Listed)
        if (std::none_of(Ordered.begin(), Ordered.end(),
                         [&](const std::string& O) { return L.SameWordIgnoringCase(O, F.Word); }))
            Ordered.push_back(F.Word);
    std::vector<std::string> Others;
    for (size_t m = Members.size(); m-- > 0;) {
        const std::string& T = E[size_t(Members[m])].Text;
        if (std::none_of(Ordered.begin(), Ordered.end(),
                         [&](const std::string& O) { return L.SameWordIgnoringCase(O, T); }))
            Others.push_back(T);
    }
    if (Others.size() > 1) {
        const auto Shortest = std::min_element(
            Others.begin(), Others.end(),
            [](const std::string& A, const std::string& B) { return A.size() < B.size(); });
        // Words that begin like the shortest one come first, and words with the same first
        // character go by length. So went, going, go becomes go, going, went.
        const char K = Shortest->empty() ? 0 : Shortest->front();
        auto Before = [&](const std::string& X, const std::string& Y) {
            const bool XK = !X.empty() && X.front() == K, YK = !Y.empty() && Y.front() == K;
            if (XK != YK) return XK;
            const char X0 = X.empty() ? 0 : X.front(), Y0 = Y.empty() ? 0 : Y.front();
            if (X0 == Y0) {
                if (X.size() != Y.size()) return X.size() < Y.size();
                return L.CodePage().Compare(X, Y) < 0;
            }
            return L.CodePage().Compare(X, Y) < 0;
        };
        std::stable_sort(Others.begin(), Others.end(), Before);
    }
    Ordered.insert(Ordered.end(), Others.begin(), Others.end());
    std::string Text;
    size_t Words = 0;
    for (const std::string& W : Ordered) {
        const bool IsMember = std::any_of(Members.begin(), Members.end(), [&](int32_t M) {
            return L.SameWordIgnoringCase(E[size_t(M)].Text, W);
        });
        if (!IsMember) continue;
        // The limit shortens the displayed text only; the occurrences of further members still
        // count in the run.
        if (Words == MaxGroupWords) break;
        // The member's own spelling is shown.
        for (int32_t M : Members)
            if (L.SameWordIgnoringCase(E[size_t(M)].Text, W)) {
                Text += (Words ? " / " : "") + E[size_t(M)].Text;
                break;
            }
        ++Words;
    }
    return Text;
}

void TGrouping::Run() {
    const size_t N = E.size();
    Worked.assign(N, false);
    Phrase.assign(N, false);
    Original.resize(N);
    for (size_t i = 0; i < N; ++i) {
        Original[i] = E[i].Offset;
        Phrase[i] = Head(Doc.Occurrences, E[i].Offset).IsPhrase != 0;
        if (Phrase[i]) continue;
        size_t U = 0, B = 0;
        for (TWordForm& F : FormsOf(E[i].Text, U, B))
            AllForms.push_back({Lower(F.Word), int32_t(i)});
    }
    // The binary search in CollectMembers depends on this order.
    std::stable_sort(AllForms.begin(), AllForms.end(),
                     [](const TFormOf& A, const TFormOf& B) { return A.Form < B.Form; });
    // The document's store is about the size the list's runs need.
    TRunWriter Out(Occ, Doc.Occurrences.Size);
    // Goes from the last entry to the first, so the entry met last in the list keeps its place and
    // absorbs the others.
    for (size_t e = N; e-- > 0;) {
        if (E[e].Offset == -1) continue;
        if (Phrase[e]) {
            E[e].Offset = Out.Copy(Doc.Occurrences, Original[e]);
            Worked[e] = true;
            continue;
        }
        std::vector<int32_t> Members = {int32_t(e)};
        std::set<std::string> Seen;
        CollectMembers(int32_t(e), Members, Seen);
        std::vector<TWordOccurrence> Run;
        bool Unwanted = false;
        for (size_t m = Members.size(); m-- > 0;) {
            const size_t M = size_t(Members[m]);
            // An entry with a higher index may have been merged already and now turn up as a
            // member of this one. Its combined run is then in the new store, while an untouched
            // entry's run is still in the document's.
            std::vector<TWordOccurrence> Part =
                Worked[M] ? ReadRun(Occ, E[M].Offset) : ReadRun(Doc.Occurrences, Original[M]);
            if (!Part.empty() && Part.front().IsUnwanted) Unwanted = true;
            Run.insert(Run.end(), Part.begin(), Part.end());
        }
        // The parts come from different words, so they are put back into document order.
        std::stable_sort(Run.begin(), Run.end(),
                         [](const TWordOccurrence& A, const TWordOccurrence& B) {
                             return A.Par != B.Par ? A.Par < B.Par : A.StartChar < B.StartChar;
                         });
        if (Members.size() > 1) {
            E[e].Text = GroupText(int32_t(e), Members);
            // Starts at 1 because member 0 is the entry that takes over the runs.
            for (size_t m = 1; m < Members.size(); ++m)
                E[size_t(Members[m])].Offset = -1;
        }
        // Sorting may have brought another record to the front, and readers look at the first one
        // only. One unwanted member is enough to mark the whole group.
        if (!Run.empty()) Run.front().IsUnwanted = Unwanted ? 1 : 0;
        E[e].Offset = Out.Append(Run);
        Worked[e] = true;
    }
    Out.Finish();
    E.erase(
        std::remove_if(E.begin(), E.end(), [](const TFrequencyEntry& X) { return X.Offset == -1; }),
        E.end());
}

} // namespace

bool FindRepetition(TDoc& Doc, bool Backward, const TRepetitionOptions& Options,
                    bool PreviousSelected, TRepetition& Found) {
    // Word steps run over the main text and the notes alike, so that the search passes from
    // one story to the next and comes round instead of standing at the end of the caret's.
    TFlagScope WholeText(Doc, dfWholeTextScope);
    TRepetitionSearch Search(Doc, Options);
    return Search.Run(Backward, PreviousSelected, Found);
}

int32_t CountWordsInRange(TDoc& Doc, const TDocRange& Range) {
    std::string Text;
    Doc.GetRangeText(Range, Text);
    int32_t Words = 0;
    bool In = false;
    for (char C : Text) {
        // An apostrophe or byte 146 continues a word but cannot start one, so don't is one word. A
        // hyphen ends it, so well-known counts as two.
        const bool W = IsAlnumByte(uint8_t(C)) || (In && (C == '\'' || C == char(146)));
        if (W && !In) ++Words;
        In = W;
    }
    return Words;
}

bool FindOverlongSentence(TDoc& Doc, bool Backward, int32_t SentSize, TDocRange& Found,
                          int32_t& Words) {
    TDocRange Editable;
    Doc.GetEditableRange(Editable);
    const int32_t First = Editable.From.Par, Last = Editable.To.Par;
    if (First < 0 || Last < First || Last >= Doc.ParCount()) return false;
    TDocPos Start = Doc.Caret;
    const bool Selected = Doc.HasSelection() && Doc.Selection && Doc.Selection->First();
    if (Selected) Start = Doc.Selection->First()->From;
    TDocRange S;
    Doc.GetSentenceRange(Start, S);
    TDocPos P = Doc.Caret;
    const bool Empty = ComparePos(S.From, S.To) == 0;
    // The current sentence is skipped except when searching forward without a selection from a
    // caret at or before its start. That way a hit that is still selected is not found again.
    if (!Empty && !(!Selected && !Backward && ComparePos(S.From, Doc.Caret) >= 0)) {
        if (Backward) {
            P = S.From;
            --P.Char;
        } else {
            P = S.To;
        }
    }
    // Only the paragraph is clamped. Char may be -1 after the step back, which the loop reads as a
    // move to the previous paragraph.
    P.Par = std::clamp(P.Par, First, Last);
    for (int32_t Counter = 0; Counter <= Last - First + 2;) {
        const int32_t Len = Doc.Par(P.Par).CharCount();
        if (Backward) {
            if (P.Char < 0) {
                P.Par = P.Par > First ? P.Par - 1 : Last;
                P.Char = std::max(0, Doc.Par(P.Par).CharCount() - 1);
                ++Counter;
                continue;
            }
        } else if (P.Char >= Len - 1) {
            P.Par = P.Par < Last ? P.Par + 1 : First;
            P.Char = 0;
            ++Counter;
            continue;
        }
        TDocRange R;
        Doc.GetSentenceRange(P, R);
        // A sentence that ends where the search stands (or starts after it, backwards) is
        // behind the search: taking it would leave P where it is, for good.
        const bool None = ComparePos(R.From, R.To) == 0 ||
                          (Backward ? ComparePos(R.From, P) > 0 : ComparePos(R.To, P) <= 0);
        if (None) {
            P.Char += Backward ? -1 : 1;
            continue;
        }
        if (Backward) {
            P = R.From;
            --P.Char;
        } else {
            P = R.To;
            // A sentence may end in a later paragraph; that change happens outside the branch
            // above and has to be counted here.
            if (P.Par != R.From.Par) ++Counter;
        }
        const int32_t N = CountWordsInRange(Doc, R);
        // The limit itself is included: with SentSize 30 a sentence of 30 words is reported and
        // one of 29 is not. Found and Words are set only on success.
        if (N >= SentSize) {
            Found = R;
            Words = N;
            return true;
        }
    }
    return false;
}

void BuildFrequencyList(const TWordFrequencyData& Data, TOverusedWords_LangData& LangData,
                        const TFrequencyOptions& Options, std::vector<TFrequencyEntry>& Entries,
                        TMemory& Occurrences) {
    Entries.clear();
    // The list's store keeps its block from the last build (it is rewritten from the start).
    if (!Data.WordList) {
        Occurrences.Clear();
        return;
    }
    for (const TWordListEntry& W : *Data.WordList) {
        // Entries whose record does not lie fully within the store are dropped, so grouping can
        // read the first record of the rest without checking.
        if (W.Object < 0 || W.Object + WordOccurrenceSize > Data.Occurrences.Size) continue;
        const TWordOccurrence H = ReadWordOccurrence(Data.Occurrences, W.Object);
        if (H.IsNumeral && !Options.ReportNumerals) continue;
        if (H.IsPhrase && !Options.ReportPhrases) continue;
        Entries.push_back({W.Text, W.Object});
    }
    if (Options.GroupInflected) {
        TGrouping(Data, LangData, Entries, Occurrences).Run();
    } else {
        // The store is copied whole because the entries keep the offsets they had in the
        // document's data.
        Occurrences.SetData(Data.Occurrences.Data, Data.Occurrences.Size);
    }
    // Sorting has to come last, since it reads counts and marks from the finished store.
    SortFrequencyList(Entries, Occurrences, LangData, Options);
}

int32_t EntryCount(const TFrequencyEntry& Entry, const TMemory& Occurrences) {
    if (Entry.Offset < 0 || Entry.Offset + WordOccurrenceSize > Occurrences.Size) return 0;
    return ReadWordOccurrence(Occurrences, Entry.Offset).Count;
}

bool EntryIsUnwanted(const TFrequencyEntry& Entry, const TMemory& Occurrences) {
    if (Entry.Offset < 0 || Entry.Offset + WordOccurrenceSize > Occurrences.Size) return false;
    return ReadWordOccurrence(Occurrences, Entry.Offset).IsUnwanted != 0;
}

namespace {
// Sets the unwanted mark of the record at Offset; true when a once-met phrase is to leave
// its list (Unwanted false).
bool MarkUnwantedAt(TMemory& Occurrences, int32_t Offset, bool Unwanted) {
    TWordOccurrence R = ReadWordOccurrence(Occurrences, Offset);
    R.IsUnwanted = Unwanted ? 1 : 0;
    WriteWordOccurrence(Occurrences, Offset, R);
    // Count is that of the first record, so it covers the whole run: clearing the mark makes a
    // phrase with count 1 leave the list, while one with count 2 or a single word stays.
    return !Unwanted && R.IsPhrase && R.Count == 1;
}
} // namespace

bool SetEntryUnwanted(std::vector<TFrequencyEntry>& Entries, TMemory& Occurrences, size_t Index,
                      bool Unwanted) {
    if (Index >= Entries.size()) return false;
    const int32_t Offset = Entries[Index].Offset;
    if (Offset < 0 || Offset + WordOccurrenceSize > Occurrences.Size) return false;
    // Later entries move down by one index when this one is removed. Its records stay in the
    // store, as no offset may shift.
    if (MarkUnwantedAt(Occurrences, Offset, Unwanted))
        Entries.erase(Entries.begin() + std::ptrdiff_t(Index));
    return true;
}

// Does for the document's own data what SetEntryUnwanted does for a built list, but finds the
// entry by text. Only the first match is changed, and returning at once means the loop does not go
// on after an erase.
bool SetUnwantedInFrequencies(TWordFrequencyData& Data, const TOverusedWords_LangData& LangData,
                              const std::string& Text, bool Unwanted) {
    if (!Data.Exists()) return false;
    TWordList& List = *Data.WordList;
    for (size_t i = 0; i < List.size(); ++i) {
        const int32_t Offset = List[i].Object;
        if (Offset < 0 || Offset + WordOccurrenceSize > Data.Occurrences.Size ||
            !LangData.SameWordIgnoringCase(List[i].Text, Text))
            continue;
        if (MarkUnwantedAt(Data.Occurrences, Offset, Unwanted))
            List.erase(List.begin() + std::ptrdiff_t(i));
        return true;
    }
    return false;
}

std::vector<TDocRange> EntryOccurrences(const TFrequencyEntry& Entry, const TMemory& Occurrences) {
    std::vector<TDocRange> Ranges;
    // An offset outside the store gives an empty run and so an empty result.
    for (const TWordOccurrence& R : ReadRun(Occurrences, Entry.Offset)) {
        TDocRange X;
        MakeRange(R.Par, R.StartChar, R.Par, R.EndChar, X);
        Ranges.push_back(X);
    }
    return Ranges;
}

void SortFrequencyList(std::vector<TFrequencyEntry>& Entries, const TMemory& Occurrences,
                       TOverusedWords_LangData& LangData, const TFrequencyOptions& Options) {
    const TLexiconCodePage& Cp = LangData.CodePage();
    // Each entry's count, mark and text in the language's characters are read once, not at
    // every comparison.
    struct TSortKey {
        int32_t Count;
        bool Unwanted;
        WideString Text;
        size_t Entry;
    };
    std::vector<TSortKey> Keys(Entries.size());
    // In an alphabetical sort all counts are set to 0, so the count comparison ties and the text
    // decides.
    for (size_t i = 0; i < Entries.size(); ++i)
        Keys[i] = TSortKey{Options.AlphaSort ? 0 : EntryCount(Entries[i], Occurrences),
                           EntryIsUnwanted(Entries[i], Occurrences), Cp.Widen(Entries[i].Text), i};
    // Alphabetically, or by count (larger first) then text.
    std::stable_sort(Keys.begin(), Keys.end(), [&](const TSortKey& A, const TSortKey& B) {
        if (A.Count != B.Count) return A.Count > B.Count;
        return Cp.Compare(A.Text, B.Text) < 0;
    });
    // A stable partition keeps the sorted order within the unwanted entries and within the rest.
    if (Options.BringUnwantedToTop)
        std::stable_partition(Keys.begin(), Keys.end(),
                              [](const TSortKey& K) { return K.Unwanted; });
    std::vector<TFrequencyEntry> Sorted;
    Sorted.reserve(Entries.size());
    // The keys hold positions in the unsorted list, so entries are moved out to Sorted first;
    // moving them directly into place would overwrite some that are still needed.
    for (const TSortKey& K : Keys)
        Sorted.push_back(std::move(Entries[K.Entry]));
    // Back into the list's own block, as a sort in place leaves them: the window's list and
    // whoever holds a position in it keep their storage across a re-sort.
    std::move(Sorted.begin(), Sorted.end(), Entries.begin());
}

std::string FrequencyListText(const std::vector<TFrequencyEntry>& Entries,
                              const TMemory& Occurrences) {
    std::string Text;
    // One line for each entry, with a tab before the count. The line break goes between entries,
    // so the text does not end with one and an empty list gives an empty string.
    for (size_t i = 0; i < Entries.size(); ++i) {
        if (i) Text += "\r\n";
        Text += Entries[i].Text + "\t" + FormatNumberSpaced(EntryCount(Entries[i], Occurrences));
    }
    return Text;
}

} // namespace mv
