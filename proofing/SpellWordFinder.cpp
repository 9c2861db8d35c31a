// Cutting the unit to check out of a paragraph (TSpellcheckManager::FindWordAt). The word
// scan is widened to take hyphens and periods in, then the unit is narrowed again by what
// the lexicons know: hyphenated words are kept whole or split, elisions are split at the
// apostrophe in French and Italian, abbreviations keep their period when it is part of
// them, and words glued to their neighbours by punctuation without a blank are joined.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Words.h"
#include "foundation/Options.h"
#include "foundation/TextUtils.h"
#include "proofing/DocProofing.h"
#include "proofing/SpellWords.h"
#include "proofing/SpellcheckManager.h"

namespace mv {

namespace {

constexpr uint8_t ScSkipped = 16; // a special character the span text leaves out

bool IsQuoteByte(uint8_t B) {
    switch (B) {
    case 34:
    case 39:
    case 96:
    case 132:
    case 145:
    case 146:
    case 147:
    case 148:
    case 171:
    case 187:
        return true;
    default:
        return false;
    }
}

// These bytes let JoinPunctuatedNeighbours step from one word to the next. Quotes count as well,
// so a run such as a period followed by a closing quote can be crossed one byte at a time.
bool IsJoiningPunctuation(uint8_t B) {
    switch (B) {
    case 33:
    case 40:
    case 41:
    case 44:
    case 46:
    case 58:
    case 59:
    case 63:
        return true;
    default:
        return IsQuoteByte(B);
    }
}

// This is a subset of IsQuoteByte, so an apostrophe at either end of a word is stripped as a quote
// before CutSteps counts the ones inside it.
bool IsSplitApostrophe(uint8_t B) {
    return B == 39 || B == 96 || B == 145 || B == 146;
}

bool IsSplitHyphen(uint8_t B) {
    return B == 45 || B == 13;
}

// An empty string is not a number. The cast to uint8_t matters because passing a negative char to
// std::isdigit is undefined.
bool IsWholeNumber(std::string_view S) {
    return !S.empty() &&
           std::all_of(S.begin(), S.end(), [](char c) { return std::isdigit(uint8_t(c)) != 0; });
}

// The low ten bits hold the primary language, so regional variants compare equal: 0x0409 and
// 0x0809 both give 9, the value tested for English below.
uint32_t PrimaryOf(int32_t Lang) {
    return uint32_t(Lang) & 0x3FFu;
}

// "U.S.A.", "e.g.": single characters each followed by hyphens or periods, ending with '.'.
bool IsDottedInitials(std::string_view S) {
    // Leading periods go here, but the trailing strip below leaves periods alone, because the
    // final one is what the test depends on.
    while (!S.empty() && (S.front() == '-' || S.front() == '.' || IsQuoteByte(uint8_t(S.front()))))
        S.remove_prefix(1);
    while (!S.empty() && (S.back() == '-' || IsQuoteByte(uint8_t(S.back()))))
        S.remove_suffix(1);
    if (S.empty() || S.back() != '.') return false;
    size_t i = 0;
    while (i < S.size()) {
        if (S[i] == '-' || S[i] == '.') return false;
        ++i;
        // A character must be followed by at least one hyphen or period. "e.g." passes as two such
        // pairs, while "etc." fails at once because 't' follows 'e'.
        const size_t Run = i;
        while (i < S.size() && (S[i] == '-' || S[i] == '.'))
            ++i;
        if (i == Run) return false;
    }
    return true;
}

// The word around Pos, with the bytes of Extra counting as word characters.
void WordWith(TDoc& D, const TDocPos& Pos, std::string_view Extra, TDocSpan& Span) {
    if (Extra.empty()) {
        D.GetWordAt(Pos, Span);
        return;
    }
    Span.Pos = Pos;
    Span.Count = 0;
    if (Pos.Par < 0 || Pos.Par >= D.ParCount()) return;
    const TWordScanner S(D.Par(Pos.Par), TWordMode::Normal, EditHooks().ApostrophesDelimitWords());
    auto Delim = [&](int32_t i) {
        // Symbols are tested before Extra, so a symbol whose code happens to equal a hyphen or
        // period still ends the word.
        if (i < 0 || i >= S.Count() || S.IsSymbol(i)) return true;
        if (Extra.find(char(S.At(i))) != std::string_view::npos) return false;
        return S.IsDelim(i);
    };
    const int32_t N = S.Count();
    const int32_t c = std::clamp(Pos.Char, 0, N);
    int32_t e = c;
    // The scan stops short of the paragraph's last character, so that one is not taken into a word
    // by this loop.
    while (e < N - 1 && !Delim(e))
        ++e;
    // Starting from c itself lets a position just behind a word find that word: e stays at c and s
    // moves left.
    int32_t s = c;
    while (s > 0 && !Delim(s - 1))
        --s;
    // High bytes that are not alphanumeric are trimmed from the front. If that carries s past the
    // requested position, the check below reports no word.
    while (s < e && S.At(s) >= 0x80 && !S.IsAlnum(s))
        ++s;
    if (e <= s || s > c) return;
    Span.Pos.Char = s;
    Span.Count = e - s;
}

const std::string_view HyphensAndPeriods("-\r.", 3);
const std::string_view Hyphens("-\r", 2);

// One cut: the span, its working text and the spellchecker of its language.
class TWordCutter {
public:
    TWordCutter(TSpellcheckManager& M, TDoc& D, const TDocPos& Pos, TCheckSpan& Span)
        : M(M), D(D), Pos(Pos), Span(Span) {}

    // CutSteps looks this up from Lang on each run, so Lang must be set before CutWordAt. It stays
    // null when there is no spellchecker for the language.
    TSpellchecker* SC = nullptr;
    int32_t Lang = 0;
    // Holds the unit as it was before joining, and is meaningful only while Widened is true.
    TDocSpan Unwidened{};
    bool Widened = false;

    void CutWordAt();

private:
    TSpellcheckManager& M;
    TDoc& D;
    // A copy of the requested position, which stays fixed while Span.Pos moves; the splits use it
    // to decide which part to keep.
    const TDocPos Pos;
    TCheckSpan& Span;
    // Working text of Span without the ScSkipped characters, so it can be shorter than Span.Count.
    // The narrowing steps must change both together; joining widens Span alone and leaves W at the
    // narrower unit.
    std::string W;

    // Returns 0 outside the paragraph, which matches none of the punctuation tests, so callers may
    // look one past either end.
    uint8_t At(int32_t Char) const {
        const TPar& P = D.Par(Span.Pos.Par);
        return Char >= 0 && Char < P.CharCount() ? P.Chars.Data[Char] : 0;
    }
    std::string_view ParText() const {
        const TPar& P = D.Par(Span.Pos.Par);
        return {reinterpret_cast<const char*>(P.Chars.Data), size_t(P.CharCount())};
    }
    bool SpanCoversPos() const {
        return Pos.Char >= Span.Pos.Char && Pos.Char <= Span.Pos.Char + Span.Count;
    }
    // An empty string counts as wrong, so AllHyphenPartsCorrect fails on a doubled, leading or
    // trailing hyphen. SC must not be null here.
    bool IsWordCorrect(const std::string& S) const {
        return !S.empty() && SC->CheckWord(S, uint32_t(Lang), true, nullptr) == SpellCorrect;
    }
    void DropFirstChar() {
        ++Span.Pos.Char;
        --Span.Count;
        if (!W.empty()) W.erase(0, 1);
        // Skipped characters have no counterpart in W, so they are passed over here to keep the
        // start of the span on the character that W now starts with.
        while (Span.Count > 0 && At(Span.Pos.Char) == ScSkipped) {
            ++Span.Pos.Char;
            --Span.Count;
        }
    }
    void DropLastChar() {
        --Span.Count;
        if (!W.empty()) W.pop_back();
        while (Span.Count > 0 && At(Span.Pos.Char + Span.Count - 1) == ScSkipped)
            --Span.Count;
    }
    void StripLeading() {
        while (!W.empty() && Span.Count > 0 &&
               (W.front() == '-' || W.front() == '.' || IsQuoteByte(uint8_t(W.front()))))
            DropFirstChar();
    }
    void StripTrailing(bool Periods) {
        while (!W.empty() && Span.Count > 0 &&
               (W.back() == '-' || (Periods && W.back() == '.') || IsQuoteByte(uint8_t(W.back()))))
            DropLastChar();
    }
    void SplitWordAt(bool Apostrophes, int Count);
    bool AllHyphenPartsCorrect() const;
    bool CheckHyphenatedWhole();
    void JoinPunctuatedNeighbours();
    bool CutSteps(); // false: return without joining
};

// Keeps the part that holds Pos. A separator before Pos cuts away everything up to and including
// itself; the first one at or after Pos ends the part. For "dell'arte" at 10 with Pos.Char 16, the
// apostrophe at 14 gives Gone 5, leaving "arte" at 15 with Count 4. With Pos.Char 12, Kept is 4
// and "dell" remains.
void TWordCutter::SplitWordAt(bool Apostrophes, int Count) {
    int32_t Skipped = 0;
    int Cuts = 0;
    for (int32_t i = Span.Pos.Char; i < Span.Pos.Char + Span.Count; ++i) {
        const uint8_t B = At(i);
        if (B == ScSkipped) {
            ++Skipped;
            continue;
        }
        if (!(Apostrophes ? IsSplitApostrophe(B) : IsSplitHyphen(B))) continue;
        if (i < Pos.Char) {
            const int32_t Gone = i + 1 - Span.Pos.Char;
            // Gone counts paragraph characters, so the skipped ones seen since the span start are
            // subtracted to get the length in W. The count restarts at the new span start. The
            // loop's end does not move, since Pos.Char grows by as much as Count shrinks.
            W.erase(0, size_t(std::clamp<int32_t>(Gone - Skipped, 0, int32_t(W.size()))));
            Span.Count -= Gone;
            Span.Pos.Char = i + 1;
            Skipped = 0;
            if (++Cuts >= Count) break;
        } else {
            const int32_t Kept = i - Span.Pos.Char;
            W.resize(size_t(std::clamp<int32_t>(Kept - Skipped, 0, int32_t(W.size()))));
            Span.Count = Kept;
            break;
        }
    }
}

bool TWordCutter::AllHyphenPartsCorrect() const {
    size_t From = 0;
    for (;;) {
        const size_t To = W.find('-', From);
        if (!IsWordCorrect(W.substr(From, To - From))) return false;
        if (To == std::string::npos) return true;
        From = To + 1;
    }
}

// True means the word in W is checked as one unit, false that it is to be split at its hyphens.
// Verdicts reached through the lexicon are cached per spellchecker under the exact text of W.
bool TWordCutter::CheckHyphenatedWhole() {
    if (W.size() < 3) return IsWordCorrect(W);
    // Neither this answer nor the next one is cached, because both depend on the place in the
    // document or on current typing and not on the text of the word.
    if (IsTrackedWordAt(D, Span.Pos)) return true;
    if (D.Window() && D.Window()->TypedCharIsWordChar() && D.Caret.Par == Span.Pos.Par &&
        D.Caret.Char >= Span.Pos.Char && D.Caret.Char <= Span.Pos.Char + Span.Count)
        return true;
    if (SC->HyphenatedWhole.count(W)) return true;
    if (SC->HyphenatedSplit.count(W)) return false;

    TSuggestionList Sugg;
    Sugg.Scratch = true;
    int Result;
    {
        // The ignore options are switched off for this one call so that they cannot influence the
        // result, then restored, since Options is shared by the whole program.
        const uint16_t Saved = Options.Spellcheck.Flags2;
        Options.Spellcheck.Flags2 &=
            uint16_t(~(spIgnoreCapitalized | spIgnoreAllCaps | spIgnoreWithNumbers |
                       spIgnoreMixedCase | spCaseRule));
        Result = SC->CheckWord(W, uint32_t(Lang), false, &Sugg);
        Options.Spellcheck.Flags2 = Saved;
    }
    const TLexiconCodePage& Cp = SC->CodePage();
    bool Whole = Result == SpellCorrect;
    // For an unknown compound, a suggestion that survives the filters below keeps it whole, so
    // that it can be corrected as a unit. The filters discount suggestions that say nothing
    // against a word whose parts are correct by themselves.
    if (!Whole) {
        const bool English = PrimaryOf(Lang) == 9;
        const std::string Upper = UpperOf(Cp, W);
        std::string Plain = W;
        Plain.erase(std::remove(Plain.begin(), Plain.end(), '-'), Plain.end());
        auto& Items = Sugg.Items;
        // An English compound such as "cat-like" is split when its parts are correct, whatever was
        // suggested.
        if (English && W.size() > 5 && Upper.ends_with("-LIKE") && AllHyphenPartsCorrect()) {
            Items.clear();
        } else if (English && Sugg.Has(Plain)) {
            // For "some-thing", the suggestion "something" is discounted because both parts are
            // words. Other suggestions stay and still keep the compound whole.
            if (AllHyphenPartsCorrect()) Items.erase(std::find(Items.begin(), Items.end(), Plain));
        } else {
            // A suggestion that is the word itself with its hyphens elsewhere.
            for (size_t k = Items.size(); k-- > 0;) {
                if (Items[k].size() != W.size()) continue;
                std::string S = Items[k];
                S.erase(std::remove(S.begin(), S.end(), '-'), S.end());
                // Puts the hyphens of W into the bare suggestion. For W "ab-cde" and suggestion
                // "abc-de", "abcde" becomes "ab-cde" and matches, so the suggestion differs only
                // in where the hyphen stands.
                for (size_t i = 0; i < W.size(); ++i)
                    if (W[i] == '-') S.insert(std::min(i, S.size()), 1, '-');
                if (LowerOf(Cp, S) == LowerOf(Cp, W) && AllHyphenPartsCorrect())
                    Items.erase(Items.begin() + std::ptrdiff_t(k));
            }
        }
        Whole = !Items.empty();
    }
    // With two or more wrong parts the compound stays whole; with one, splitting isolates the part
    // that is wrong. Empty parts from doubled or outer hyphens are not counted.
    if (!Whole && !W.ends_with('.')) {
        int Wrong = 0;
        size_t From = 0;
        for (;;) {
            const size_t To = W.find('-', From);
            const std::string Part = W.substr(From, To - From);
            if (!Part.empty() && !IsWordCorrect(Part)) ++Wrong;
            if (To == std::string::npos) break;
            From = To + 1;
        }
        if (Wrong >= 2) Whole = true;
    }
    (Whole ? SC->HyphenatedWhole : SC->HyphenatedSplit).insert(W);
    return Whole;
}

// Runs from the widest reading to the narrowest and stops at the first one the lexicon accepts. On
// a true return the unit goes on to JoinPunctuatedNeighbours, which does nothing for an empty
// span.
bool TWordCutter::CutSteps() {
    SC = M.GetSpellchecker(uint32_t(Lang), true);
    if (!SC) {
        D.GetWordAt(Pos, Span);
        return false;
    }
    WordWith(D, Pos, HyphensAndPeriods, Span);
    if (Span.Count == 0) return false;

    D.GetSpanText(Span, W);
    const TLexiconCodePage& Cp = SC->CodePage();
    // One byte replaces another in W only, so its length still agrees with the span.
    if (IsApostrophe(180, Cp)) std::replace(W.begin(), W.end(), '\xB4', '\'');
    if (W.find_first_not_of("-.") == std::string::npos) W.clear();
    if (W.empty()) Span.Count = 0;
    if (W.empty() || IsWordCorrect(W)) return true;

    // English "o'" stands as it is.
    if (PrimaryOf(Lang) == 9 && W.size() >= 2) {
        const uint8_t Last = uint8_t(W.back());
        if ((Last == '"' || IsSplitApostrophe(Last)) &&
            UpperOf(Cp, W.substr(0, W.size() - 1)) == "O")
            return true;
    }
    const size_t N = W.size();
    StripLeading();
    StripTrailing(false);
    // Stripping can move the span off Pos, for example when Pos lies behind a closing quote. There
    // is then nothing left to split, and FindWordAt drops a span that still misses Pos.
    if (W.empty() || !SpanCoversPos() || (W.size() != N && IsWordCorrect(W))) return true;
    // A word known with a period added is accepted as it stands, without being split.
    if (IsWordCorrect(W + ".")) return true;

    // Counted after the outer quotes and hyphens are gone, so these are mostly inner marks;
    // periods at the end still count. A and H also serve as the limit on left-hand cuts in
    // SplitWordAt.
    int P = 0, H = 0, A = 0;
    for (char c : W) {
        if (c == '.') ++P;
        if (c == '-') ++H;
        if (IsSplitApostrophe(uint8_t(c))) ++A;
    }
    // Decides on the word stripped of its trailing periods, then puts them back: true when
    // the stripped word is to be checked as it is.
    auto WithoutFinalPeriods = [&](bool Hyphenated) {
        const TCheckSpan SavedSpan = Span;
        const std::string SavedW = W;
        StripTrailing(true);
        if (!W.empty()) {
            if (W.find('-') != std::string::npos) {
                if (CheckHyphenatedWhole()) return true;
            } else if (!Hyphenated && IsWordCorrect(W)) {
                return true;
            }
        }
        Span = SavedSpan;
        W = SavedW;
        return false;
    };
    if (A > 0 && IsElisionLanguage(uint32_t(Lang))) {
        if (P > 0 && W.ends_with('.')) {
            if (WithoutFinalPeriods(false)) return true;
        } else if (H > 0 && CheckHyphenatedWhole()) {
            return true;
        }
        SplitWordAt(true, A);
    }
    // P and H still describe the word before the apostrophe split. A separator that was cut away
    // does no harm, since SplitWordAt then finds nothing to cut.
    if (P == 0 && H == 0) return true;
    if (H > 0) {
        if (P > 0 && W.ends_with('.')) {
            if (WithoutFinalPeriods(true)) return true;
        } else if (CheckHyphenatedWhole()) {
            return true;
        }
        SplitWordAt(false, H);
    }
    if (P > 0) {
        // Counted afresh because the splits may have removed periods along with the parts they cut
        // off.
        const auto P2 = std::count(W.begin(), W.end(), '.');
        // A single final period that the lexicon does not accept as part of the word ends the
        // sentence: "house." becomes "house".
        if (P2 == 1 && W.ends_with('.') && !IsWordCorrect(W)) {
            StripTrailing(true);
        } else if (P2 <= 1 || IsWordCorrect(W)) {
        } else if (P2 >= 3 && W.find("...") != std::string::npos) {
            // An ellipsis: the words on either side are separate units.
            WordWith(D, Pos, Hyphens, Span);
            D.GetSpanText(Span, W);
            if (W.size() == 1 && IsQuoteByte(uint8_t(W[0]))) Span.Count = 0;
            // Returning false matters here: a period is joining punctuation, so joining would tie
            // the two sides of "wait...what" together again.
            return false;
        } else {
            const TCheckSpan SavedSpan = Span;
            const std::string SavedW = W;
            StripTrailing(true);
            // The final period is dropped if the rest is correct or the text is not dotted
            // initials, so "foo.bar." becomes "foo.bar". "U.S.A." gets its period back when
            // "U.S.A" is not accepted.
            if (!W.empty() && (IsWordCorrect(W) || !IsDottedInitials(SavedW))) return true;
            Span = SavedSpan;
            W = SavedW;
        }
    }
    // The cuts can leave a quote, hyphen or period at the new start of the unit.
    StripLeading();
    return true;
}

// Grows the span over neighbours that touch it through punctuation, first to the right, then to
// the left. In "red,green" with the unit "red" at 0, E steps past the comma to 4, "green" starts
// there, and Count becomes 4 + 5 - 0 = 9.
void TWordCutter::JoinPunctuatedNeighbours() {
    if (Span.Count == 0 || IsWholeNumber(W)) return;
    const TDocSpan Before = Span;
    const std::string_view Text = ParText();
    const uint32_t L = uint32_t(Lang);
    if (IsParenthesisedPluralSuffix(Text, size_t(Span.Pos.Char), size_t(Span.Count), L)) return;
    const bool Elision = IsElisionLanguage(L);
    const TLexiconCodePage& Cp = SC->CodePage();
    if (Elision && IsApostrophe(At(Span.Pos.Char + Span.Count), Cp)) return;

    const int32_t ParLen = int32_t(Text.size());
    // Numbers and words starting with an apostrophe are not joined. E stays where it is, so the
    // loop goes on only if another joining mark stands there.
    auto Skipped = [&](const std::string& T) {
        return T.empty() || IsWholeNumber(T) || IsApostrophe(uint8_t(T[0]), Cp);
    };
    TDocPos At0 = Span.Pos;
    int32_t E = Span.Pos.Char + Span.Count;
    while (E < ParLen - 2 && IsJoiningPunctuation(At(E))) {
        ++E;
        TDocSpan N;
        At0.Char = E;
        D.GetWordAt(At0, N);
        // No word starts right here, but the next character may be more punctuation, as in a
        // period followed by a quote. A blank ends the loop because it is not a joining mark.
        if (N.Count == 0 || N.Pos.Char != E) continue;
        std::string T;
        D.GetSpanText(N, T);
        if (Skipped(T)) continue;
        if (IsParenthesisedPluralSuffix(Text, size_t(N.Pos.Char), size_t(N.Count), L)) break;
        Span.Count = N.Pos.Char + N.Count - Span.Pos.Char;
        E += N.Count;
    }
    E = Span.Pos.Char;
    while (E > 1 && IsJoiningPunctuation(At(E - 1))) {
        --E;
        TDocSpan N;
        At0.Char = E;
        D.GetWordAt(At0, N);
        if (N.Count == 0 || N.Pos.Char + N.Count != E) continue;
        std::string T;
        D.GetSpanText(N, T);
        if (Skipped(T)) continue;
        if (IsParenthesisedPluralSuffix(Text, size_t(N.Pos.Char), size_t(N.Count), L)) break;
        // In French and Italian a left neighbour ending in an apostrophe is an elided word, which
        // stays a unit of its own.
        if (Elision && IsApostrophe(uint8_t(T.back()), Cp)) break;
        Span.Count += Span.Pos.Char - N.Pos.Char;
        Span.Pos.Char = N.Pos.Char;
        E = N.Pos.Char;
    }
    Widened = Span.Pos.Char != Before.Pos.Char || Span.Count != Before.Count;
    if (Widened) Unwidened = Before;
}

void TWordCutter::CutWordAt() {
    Widened = false;
    if (CutSteps()) JoinPunctuatedNeighbours();
}

// The ordinary fields whose roman-numeral results are never checked.
const TFieldTypeSet& NumberFieldsExcluded() {
    static const TFieldTypeSet Set = [] {
        TFieldTypeSet S;
        // Starts with every type set and then takes the listed ones out, so the result names the
        // field types that FindFieldAt should match.
        S.set();
        for (int T : {26, 27, 28, 33, 37, 65, 66, 69, 72})
            S.reset(size_t(T));
        return S;
    }();
    return Set;
}

} // namespace

// Fills Span with the unit to check at Pos; a Count of 0 means nothing to check. The early returns
// leave LangId untouched and FoundChecker null.
void TSpellcheckManager::FindWordAt(TDoc& Doc, const TDocPos& Pos, TCheckSpan& Span,
                                    int32_t& LangId) {
    Span.Skip = false;
    Span.Pos = Pos;
    Span.Count = 0;
    FoundChecker = nullptr;
    if (Pos.Par < 0 || Pos.Par >= Doc.ParCount()) return;
    if (Options.Spellcheck.Flags2 & spIgnoreAddresses) {
        Doc.GetAddressAt(Pos, Span);
        if (Span.Count == 0) Doc.GetFilePathAt(Pos, Span);
        if (Span.Count > 0) {
            Span.Skip = true;
            return;
        }
        Span.Count = 0;
    }
    // This global option is off during the scan and put back on the last line, so a return added
    // in between must restore it too.
    const bool TreatURLs = Options.Edit.TreatURLsAsWords;
    Options.Edit.TreatURLsAsWords = false;
    TFlagScope Flag(Doc, dfPlainFormatLookup);

    TWordCutter C(*this, Doc, Pos, Span);
    C.Lang = Doc.GetLanguageAt(Pos.Par, Pos.Char);
    C.CutWordAt();
    if (Span.Count > 0) {
        // The unit may start in a different language from the one at Pos. It is then cut once more
        // with that language's spellchecker, and the second result stands without another language
        // test.
        const int32_t L = Doc.GetLanguageAt(Span.Pos.Par, Span.Pos.Char + 1);
        if (L != C.Lang) {
            C.Lang = L;
            C.CutWordAt();
        }
        if (Pos.Char < Span.Pos.Char || Pos.Char > Span.Pos.Char + Span.Count) Span.Count = 0;
    }
    LangId = C.Lang;
    FoundChecker = C.SC;

    bool Done = false;
    if (Span.Count > 0) {
        std::string T;
        Doc.GetSpanText(Span, T);
        for (char& c : T)
            c = char(std::toupper(uint8_t(c)));
        // The text was upper-cased first, so "xiv" is tested as "XIV". A numeral inside one of the
        // matched fields is generated text and is not checked.
        if (!T.empty() && RomanToInt(T, -1) > 0 &&
            Doc.FindFieldAt(Span.Pos, nullptr, NumberFieldsExcluded(), 255, fkField)) {
            Span.Count = 0;
            Done = true;
        }
    }
    if (!Done && Span.Count > 0) {
        const uint8_t Story = Doc.StoryOfPar(Span.Pos.Par);
        const uint8_t K = (Story == stFootnotes || Story == stEndnotes) ? fkNoteNumber : fkNoteRef;
        // The lookup uses the last character of the unit, which after joining may belong to a
        // neighbour and not to the word at Pos.
        TDocPos Last = Span.Pos;
        Last.Char = Span.Pos.Char + Span.Count - 1;
        TDocRange R{};
        TField* F = Doc.FindFieldAt(Last, &R, {}, 255, K);
        if (!F) F = Doc.FindFieldAt(Last, &R, {}, 255, fkField);
        if (F) {
            // The joined neighbours are given up before the comparison, so that the field is
            // measured against the original unit. The cast copies the position and count and
            // leaves Skip alone.
            if (C.Widened) static_cast<TDocSpan&>(Span) = C.Unwidened;
            if (ComparePos(R.From, Span.Pos) > 0) {
                if (R.From.Par == Span.Pos.Par)
                    Span.Count = std::min(Span.Count, R.From.Char - Span.Pos.Char);
            } else {
                Span.Count = 0;
            }
        }
    }
    Options.Edit.TreatURLsAsWords = TreatURLs;
}

} // namespace mv
