// Hyphenation while breaking lines: when a word overflows the line, its hyphenation points
// (from the proofing subsystem's data, through the layout hook) become break opportunities
// and the line is measured again from its last break opportunity.
#include <algorithm>

#include "document/Doc.h"
#include "layout/DocLayout.h"
#include "layout/Hooks.h"
#include "layout/LineLayoutState.h"
#include "platform/base/Encoding.h"

namespace mv {

namespace {

constexpr int32_t NoProofingLanguage = 1024;
constexpr int32_t MaxHyphenatedLetters = 48;

bool IsApostrophe(char16_t C) {
    return C == 39 || C == 96 || C == 0x2018 || C == 0x2019;
}

// Characters that stand between words (for the retry with the word in front).
bool IsDelimiter(uint8_t C) {
    // Tests the paragraph's bytes, where UnicodeCharByte stands for a character outside the code
    // page. It counts as a letter, so the walk back over delimiters in TryHyphenation stops at it.
    const bool Letter = (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') ||
                        (C >= '0' && C <= '9') || C >= 192 || C == 138 || C == 140 || C == 154 ||
                        C == 156 || C == 159 || C == UnicodeCharByte;
    return !Letter;
}

bool IsAllCapitals(const WideString& Word) {
    const WideString Upper = platform::WideUpperCase(Word);
    const WideString Lower = platform::WideLowerCase(Word);
    // The second comparison rules out words without cased letters: "123" equals its own upper
    // case, but also its own lower case, and so is not taken as capitals.
    return Upper == Word && Lower != Word;
}

} // namespace

// AddChar asks this when a character overflows. True means that HyphWordStart, HyphWordEnd,
// OptionalHyphens and HyphPoints describe a word worth measuring again; Measure then goes back to
// the last break opportunity and IsHyphenationPoint reads these fields. False leaves the line to
// be broken without hyphenation.
bool TLayoutRun::TryHyphenation(int32_t OverflowChar) {
    if (ZoomPass || Rescanning || !Doc || !Par) return false;
    const TParFormat& F = Par->ParFormat;
    if (F.NoHyphenation != 0 && F.NoHyphenation != NotSet) return false;
    const std::array<int32_t, 3>& S = Doc->HyphenationSettings;
    if (!(S[0] & TDoc::HyphAutomatic) && !Manual) return false;
    if (S[2] > 0) {
        int32_t Run = 0;
        for (int32_t i = Line->LineIndex - 1; i >= 0 && Par->Lines[size_t(i)]->Hyphenated; --i)
            ++Run;
        if (Run >= S[2]) return false;
    }

    Par->BuildWideText();
    const uint8_t* Chars = Par->Chars.Data;
    const int32_t LineEnd = Line->FirstChar + Line->CharCount;
    const int32_t BreakChar = Line->FirstChar + Break.Count;
    // Room after the last break opportunity, in twips (the hyphenation zone's measure).
    const int32_t Room = UnitsToTwips(Line->MaxWidth - Line->Positions[size_t(Break.Count)]);
    TManualHyphenation& M = Layout->ManualHyphenation;
    int32_t Pos = OverflowChar;
    for (int Attempt = 0; Attempt < 16; ++Attempt) {
        TDocPos At;
        MakePos(Par->Index, std::min(Pos, std::max(0, Par->CharCount() - 1)), At);
        TDocSpan Word;
        Doc->GetWordAt(At, Word);
        int32_t Start = Word.Pos.Char, Len = Word.Count;
        const bool Found = Word.Pos.Par == Par->Index && Len > 0;
        // The word must begin on this line and reach past the last break opportunity. If it ended
        // before that, a break inside it would give a shorter line than the one already possible.
        if (Found && Len > 1 && Start < LineEnd && Start + Len > BreakChar) {
            bool Qualifies = true;
            TDocSpan Link;
            // A word that is part of a longer link text is not hyphenated; a link that consists of
            // just this word may be.
            Doc->GetLinkTextAt(At, Link);
            if (Link.Count > 0 && Link.Pos.Par == Par->Index && Link.Pos.Char <= Start &&
                Link.Pos.Char + Link.Count >= Start + Len && Link.Count > Len)
                Qualifies = false;
            // An optional hyphen already offers the break.
            for (int32_t i = Start + 1; Qualifies && !Manual && i < OverflowChar && i < Start + Len;
                 ++i)
                if (Chars[i] == scOptionalHyphen) Qualifies = false;
            const int32_t Lang = Doc->GetLanguageAt(Par->Index, Start + 1);
            if (Lang == NoProofingLanguage) Qualifies = false;
            if (Qualifies) {
                // The low ten bits of a locale id are its primary language: French 1036 gives 12,
                // Italian 1040 gives 16 and English 1033 gives 9.
                const int32_t Primary = Lang & 0x3FF;
                // French and Italian: an elided article in front is no part of the word.
                if (Primary == 12 || Primary == 16)
                    for (int32_t i = std::min(OverflowChar, Start + Len) - 1; i > Start; --i)
                        if (IsApostrophe(Par->WideText()[size_t(i)])) {
                            // For "l'homme" at 10 to 16 the apostrophe is found at 11: Len drops
                            // from 7 to 5 and Start becomes 12, so "homme" is looked up.
                            Len -= i + 1 - Start;
                            Start = i + 1;
                            break;
                        }
                // Hyphenation points count letters without optional hyphens. Those are left out of
                // Letters, and their paragraph positions are kept so that IsHyphenationPoint can
                // convert between the two counts.
                WideString Letters;
                OptionalHyphens.clear();
                for (int32_t i = Start; i < Start + Len && i < int32_t(Par->WideText().size());
                     ++i) {
                    if (Chars[i] == scOptionalHyphen)
                        OptionalHyphens.push_back(i);
                    else
                        Letters += Par->WideText()[size_t(i)];
                }
                // English: "n'" (an apostrophe right after the word) reads as "ng".
                const int32_t After = Start + Len;
                if (Primary == 9 && !Letters.empty() && After < int32_t(Par->WideText().size()) &&
                    IsApostrophe(Par->WideText()[size_t(After)]) &&
                    (Letters.back() == 'n' || Letters.back() == 'N'))
                    Letters += 'g';
                else if (Primary == 9 && Letters.size() >= 2) {
                    // The same endings when the apostrophe belongs to the word: "dog's" is looked
                    // up as "dog", "goin'" as "going" and "dogs'" as "dogs".
                    const size_t N = Letters.size();
                    if (IsApostrophe(Letters[N - 2]) &&
                        (Letters[N - 1] == 's' || Letters[N - 1] == 'S'))
                        Letters.resize(N - 2);
                    else if (IsApostrophe(Letters[N - 1]) &&
                             (Letters[N - 2] == 'n' || Letters[N - 2] == 'N'))
                        Letters[N - 1] = 'g';
                    else if (IsApostrophe(Letters[N - 1]))
                        Letters.resize(N - 1);
                }
                const bool Hyphenable =
                    !Letters.empty() && int32_t(Letters.size()) <= MaxHyphenatedLetters;
                bool Decision = false;
                if (Manual) {
                    MakeRange(Par->Index, Start, Par->Index, Start + Len, M.Word);
                    M.WordLength = Len;
                    M.Language = Lang;
                    // The user is asked only about a word of more than three letters, with more
                    // than one of its characters on the line, and when the room left exceeds the
                    // hyphenation zone, if one is set.
                    Decision = Hyphenable && Letters.size() > 3 && LineEnd > Start + 1 &&
                               (S[1] <= 0 || Room > S[1]);
                    M.DecisionNeeded = Decision;
                    // The run reads the word only when this flag says it was reported.
                    Doc->SetFlag(dfHyphenationWordFound, Decision);
                }
                HyphPoints.clear();
                THyphenator& H = Hyphenator();
                if (Hyphenable && H.HasData(Lang)) H.Hyphenate(Lang, Letters, HyphPoints);
                const bool Rescan =
                    !HyphPoints.empty() && ((S[0] & TDoc::HyphCapitals) || !IsAllCapitals(Letters));
                if (!Rescan) HyphPoints.clear();
                // A manual question needs the second measuring even without hyphenation points,
                // because the dialog wants to know where the line would break by width alone.
                if (Rescan || Decision) {
                    HyphWordStart = Start;
                    HyphWordEnd = Start + Len;
                    return true;
                }
            }
        }
        if (Manual) return false;
        // Nothing: try the word in front of delimiters that follow the last opportunity.
        const int32_t From = Found && Start <= Pos ? Start : Pos;
        int32_t Back = From;
        while (Back > BreakChar && Back > Line->FirstChar && IsDelimiter(Chars[Back - 1]))
            --Back;
        // Without delimiters in front, or with none beyond the last break opportunity, there is no
        // earlier word to try. In "input/output", a failed "output" leads to a second attempt at
        // "input".
        if (Back == From || Back <= BreakChar || Back <= Line->FirstChar) return false;
        Pos = Back - 1;
    }
    return false;
}

int32_t TLayoutRun::OptionalHyphensBefore(int32_t Index) const {
    return int32_t(std::count_if(OptionalHyphens.begin(), OptionalHyphens.end(),
                                 [&](int32_t i) { return i < Index; }));
}

// Index is a paragraph position and the points are 1-based letters. With the word at 20 and an
// optional hyphen at 23, index 25 is letter 25 - 20 - 1 + 1 = 5. True allows a break after that
// character.
bool TLayoutRun::IsHyphenationPoint(int32_t Index) const {
    if (Index < HyphWordStart || Index >= HyphWordEnd) return false;
    const int32_t Letter = Index - HyphWordStart - OptionalHyphensBefore(Index) + 1;
    if (Manual) {
        // The dialog asks where the line would break: after any letter but the last.
        const int32_t Letters = HyphWordEnd - HyphWordStart - int32_t(OptionalHyphens.size());
        return Letter < Letters;
    }
    if (!std::binary_search(HyphPoints.begin(), HyphPoints.end(), Letter)) return false;
    const int32_t Zone = Doc->HyphenationSettings[1];
    if (Zone > 0) {
        // Measured from the latest accepted opportunity, which moves along as points are accepted.
        // With a zone of 360 twips and 300 left after that opportunity, the line is short by
        // little enough to stay unhyphenated.
        const int32_t From = Line->Positions[size_t(Break.Count)];
        if (UnitsToTwips(Line->MaxWidth - From) <= Zone) return false;
    }
    return true;
}

// Called as a line under a manual question ends. It withdraws the question when the line stops
// before the word, and otherwise records how many letters stay on the line.
void TLayoutRun::NoteManualBreak() {
    TManualHyphenation& M = Layout->ManualHyphenation;
    if (!Rescanning) return;
    const int32_t End = Line->FirstChar + Line->CharCount;
    if (End <= HyphWordStart + OptionalHyphensBefore(HyphWordStart + 1) || End >= HyphWordEnd) {
        if (End <= HyphWordStart + 1) {
            M.DecisionNeeded = false;
            Doc->ClearFlag(dfHyphenationWordFound);
        }
        return;
    }
    // With the line ending at 27, the word at 20 and one optional hyphen before the end, the
    // offset is 27 - 20 - 1 = 6 letters.
    M.BreakOffset = End - HyphWordStart - OptionalHyphensBefore(End);
}

} // namespace mv
