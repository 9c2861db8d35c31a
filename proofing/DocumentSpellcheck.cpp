// The document spellcheck: one run walks ranges of text position by position, cuts the unit
// at each (TSpellcheckManager::FindWordAt), checks it with the spellchecker of its language
// and, by mode, shows the dialog and replaces the word, marks it for painting, or places the
// caret on it. Replacements of one run are chained so that one Undo reverts them all.
#include "proofing/DocumentSpellcheck.h"
#include "proofing/DocProofing.h"
#include "proofing/SpellWords.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/ReplaceText.h"
#include "document/Services.h"
#include "foundation/CodePages.h"
#include "foundation/Formats.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "platform/base/Clock.h"
#include "platform/base/Encoding.h"
#include "proofing/Autocorrect.h"

namespace mv {

// The number is the run's change count and the string is either the caution about uncoded text or
// empty, in that order.
const char* const SpellcheckCompleteFmt = "Spellchecking complete.\r%d change(s) made.%s";
const char* const NoSpellcheckerFmt = "No spellchecker is installed for language %s.";
const char* const NoLanguageCodingText =
    "No specific language coding could be found for any fragment of this document.\rPlease "
    "specify which language you wish Mervolin to use.";

namespace {

// The language value of text without a language. Such words are counted apart, and they never
// bring up the message about a missing spellchecker.
constexpr int32_t NoLanguage = 1024;
constexpr int OpNameSpellcheck = 39;
const char* const SpellcheckProgressText = "Spellchecking ...";
// The mode of the caret scrolls: 1 brings a found word into view, 0 the caret at a run's end.
constexpr int ScrollToWord = 1, ScrollToCaret = 0;

// Runs in progress (the main window's flag: the background step waits while one runs).
int& RunsInProgress() {
    // A count and not a flag, because the rerun after the language question starts while the outer
    // run is still in its scope: the inner end takes 2 back to 1, and the background step keeps
    // waiting.
    static int Count = 0;
    return Count;
}

// Marks a run in progress in the document and in the program for its length.
class TRunningScope {
public:
    // The earlier value is kept and put back, so a nested run does not clear the document's mark
    // while the outer one is still going.
    explicit TRunningScope(TDoc& D) : P(DocProofing(D)), Was(P.SpellRunning) {
        P.SpellRunning = true;
        ++RunsInProgress();
    }
    ~TRunningScope() {
        P.SpellRunning = Was;
        --RunsInProgress();
    }
    TRunningScope(const TRunningScope&) = delete;
    TRunningScope& operator=(const TRunningScope&) = delete;

private:
    TDocProofing& P;
    bool Was;
};

const char* const UncodedCaution =
    "\r\rCaution! All text fragments with no specific language coding have been skipped over "
    "by the spellchecker.\rIf you wish Mervolin to check over such uncoded fragments of text, "
    "please select them first, then apply the appropriate language coding to them.\rLaunch "
    "spellchecking again.";
const char* const RemainderOfDocument =
    "Mervolin has finished checking the current selection. Would you like to spellcheck the "
    "remainder of this document?";
const char* const RemainderOfHeaderFooter =
    "Mervolin has finished checking the current selection. Would you like to spellcheck the "
    "remainder of this header/footer?";
const char* const HeadersFootersAfterBody =
    "Mervolin has finished checking the body of this document. Would you like to spellcheck "
    "its headers and footers now?";
const char* const OtherHeadersFooters =
    "Mervolin has finished checking the active header/footer. Would you like to spellcheck "
    "the other headers/footers of this document now?";
constexpr uint8_t RemainderOfDocumentQuestion = 14, RemainderOfHeaderFooterQuestion = 29,
                  HeadersFootersAfterBodyQuestion = 30, OtherHeadersFootersQuestion = 31;
constexpr int32_t HeaderFooterCommand = 7200, NextHeaderFooterCommand = 7401;

TSpellcheckClock& ClockSlot() {
    static TSpellcheckClock C;
    return C;
}
// Uses the clock set through SetSpellcheckClock, or the system's tick count while none is set.
uint32_t Now() {
    return ClockSlot() ? ClockSlot()() : platform::GetTickCount();
}

// The bytes that end a token when ranges are widened. 0 is not among them, and CharAt answers 0
// outside the paragraph, so a loop that looks for a blank needs its own bound.
bool IsTokenBlank(uint8_t B) {
    return (B >= 2 && B <= 9) || B == 12 || (B >= 19 && B <= 21) || B == 32;
}

// The state of one run. Ranges and Current say what is walked, At where the walk stands, and Span,
// Text, Lang and SC describe the unit found there. SpellcheckStepAt fills these, and
// CheckFoundWord, ReplaceCurrentWord and CheckDoubled work on them. The counters go on over
// several CheckRanges calls, so the remainder of the text and the headers and footers add to the
// same totals.
class TRun {
public:
    TRun(TDoc& D, int Mode) : D(D), Mode(Mode), M(GetSpellcheckManager()) {}

    TDoc& D;
    const int Mode;
    TSpellcheckManager& M;
    std::vector<TDocRange> Ranges;
    size_t Current = 0;
    TDocPos At{};
    TCheckSpan Span;
    // Replacement carries the first suggestion or the dialog's answer from CheckFoundWord to the
    // caller that does the replacing.
    std::string Text, Replacement;
    int32_t Lang = 0;
    TSpellchecker* SC = nullptr;
    // Changes counts replacements and also marks set, so in a background run a value above 0 means
    // that errors were found.
    int Changes = 0, Words = 0, NoLang = 0;
    // Stopped says that a search placed the caret on a hit; Cancelled ends the walk and the later
    // passes as well.
    bool Stopped = false, Cancelled = false;
    // Languages met without a spellchecker, each entered once, so that the interactive run warns
    // about a language a single time.
    std::vector<int32_t> Reported;
    // The last word checked with a spellchecker, and that spellchecker.
    TDocSpan LastWord{};
    TSpellchecker* LastChecker = nullptr;
    // Paragraphs visited, for the progress display of the interactive run.
    int32_t ParCounter = 0, LastCounted = -1;

    void SetRanges(const TCompoundFragment& F) {
        Ranges.clear();
        for (int32_t i = 0; i < F.Count(); ++i)
            Ranges.push_back(*F.Ranges(i));
    }
    TCompoundFragment Fragment() const {
        TCompoundFragment F;
        F.SetCount(int32_t(Ranges.size()));
        for (size_t i = 0; i < Ranges.size(); ++i)
            *F.Ranges(int32_t(i)) = Ranges[i];
        return F;
    }
    void ExpandRangesToTokens();
    void CheckRanges();
    void SpellcheckStep();
    void SpellcheckStepAt();
    int CheckFoundWord(const std::string& Word, const TDocSpan& S, int Flags);
    void ReplaceCurrentWord(const std::string& With);
    void CheckDoubled();

private:
    int32_t ParLen(int32_t P) const { return D.Par(P).CharCount(); }
    uint8_t CharAt(int32_t P, int32_t C) const {
        return C >= 0 && C < ParLen(P) ? D.Par(P).Chars.Data[C] : 0;
    }
    std::string_view ParText(int32_t P) const {
        const TPar& Par = D.Par(P);
        return {reinterpret_cast<const char*>(Par.Chars.Data), size_t(Par.CharCount())};
    }
    void NextPar() {
        ++At.Par;
        At.Char = 0;
    }
    // Goes one character beyond the unit, as the character that ended it need not be looked at: a
    // unit of 5 characters at 4 ends before 9, and the walk goes on at 10. Past the paragraph's
    // end it moves to the next paragraph.
    void AdvancePast() {
        At.Char = Span.Pos.Char + Span.Count + 1;
        if (At.Par < D.ParCount() && At.Char >= ParLen(At.Par)) NextPar();
    }
    // The word counts as still being typed when it is the tracked one, or when the caret is inside
    // it or at either end and the window's typed character belongs to a word. For a word from 4 to
    // 9 that is a caret from 4 to 9 inclusive.
    bool IsTypedWord(const TDocSpan& S) const {
        if (IsTrackedWordAt(D, S.Pos)) return true;
        return D.Window() && D.Window()->TypedCharIsWordChar() && D.Caret.Par == S.Pos.Par &&
               D.Caret.Char >= S.Pos.Char && D.Caret.Char <= S.Pos.Char + S.Count;
    }
    void Select(const TDocSpan& S) {
        D.SetSelection(S.Pos.Par, S.Pos.Char, S.Pos.Par, S.Pos.Char + S.Count, 0);
    }
    void Mark(const TDocSpan& S, int32_t Color) {
        D.Par(S.Pos.Par).AddSpellMark(S.Pos.Char, S.Pos.Char + S.Count, Color);
    }
    void ScrollIntoView(int ScrollMode) { CaretGeometry().ScrollCaretIntoView(D, ScrollMode); }
    // An ordinal number with the language's ending ("1st", "2nd") is no word to check.
    bool IsOrdinal(const std::string& Word) const {
        TTextSpan Suffix;
        GetAutocorrectManager().GetLangOptions(uint32_t(Lang)).FindOrdinalSuffix(
            Word, TTextSpan{0, int32_t(Word.size())}, Suffix);
        return Suffix.Len > 0;
    }
    // Ends a search with the caret on its hit. Setting Current to the number of ranges stops both
    // loops in CheckRanges, and Stopped keeps RunDocumentSpellcheck from going on with the text
    // before the start. It needs at least one range, which holds during a walk.
    void StopAt(const TDocPos& Caret) {
        D.ClearSelection(0);
        D.SetCaretAt(Caret.Par, Caret.Char, -1, 0);
        ScrollIntoView(ScrollToWord);
        At = Ranges.back().To;
        Current = Ranges.size();
        Stopped = true;
    }
};

// Widens the ranges to whole tokens, joins those that now touch or overlap, and drops empty ones.
// The ranges must be in text order, since each is compared with the one before it only.
void TRun::ExpandRangesToTokens() {
    for (TDocRange& R : Ranges) {
        while (R.From.Char > 0 && !IsTokenBlank(CharAt(R.From.Par, R.From.Char - 1)))
            --R.From.Char;
        // Stops before the paragraph's last character, so a range is not widened over it.
        while (R.To.Par < D.ParCount() && R.To.Char < ParLen(R.To.Par) - 1 &&
               !IsTokenBlank(CharAt(R.To.Par, R.To.Char)))
            ++R.To.Char;
    }
    // Goes backwards so that erasing an entry does not shift those still to be compared. Ranges 0
    // to 7 and 5 to 12 become 0 to 12; a range lying wholly inside its predecessor just goes.
    for (size_t i = Ranges.size(); i-- > 1;) {
        if (ComparePos(Ranges[i].From, Ranges[i - 1].To) <= 0) {
            if (ComparePos(Ranges[i].To, Ranges[i - 1].To) > 0) Ranges[i - 1].To = Ranges[i].To;
            Ranges.erase(Ranges.begin() + std::ptrdiff_t(i));
        }
    }
    // The last remaining range stays even when it is empty, because the callers take the first and
    // last range without asking whether there is one.
    for (size_t i = Ranges.size(); i-- > 0 && Ranges.size() > 1;)
        if (IsRangeEmpty(Ranges[i])) Ranges.erase(Ranges.begin() + std::ptrdiff_t(i));
}

void TRun::CheckRanges() {
    if (Ranges.empty() || (Ranges.size() == 1 && IsRangeEmpty(Ranges[0]))) return;
    if (Mode == smInteractive) {
        int32_t Total = 0;
        for (const TDocRange& R : Ranges)
            Total += R.To.Par - R.From.Par + 1;
        ProgressReport().BeginProgress(Total, SpellcheckProgressText);
    }
    for (Current = 0; Current < Ranges.size() && !Cancelled; ++Current) {
        At = Ranges[Current].From;
        // The bounds are read anew for each step, because a replacement moves the end of the range
        // and StopAt moves Current. The test of Current has to come before the range is looked up,
        // since after StopAt it lies past the last one.
        while (!Cancelled && Current < Ranges.size() && At.Par < D.ParCount() &&
               ComparePos(At, Ranges[Current].To) < 0)
            SpellcheckStep();
    }
}

void TRun::SpellcheckStep() {
    if (Mode == smInteractive) ProgressReport().SetProgress(ParCounter);
    SpellcheckStepAt();
    // Compared after the step, so a paragraph is counted when the walk is first seen in it and not
    // once for each of its words.
    if (At.Par != LastCounted) {
        ++ParCounter;
        LastCounted = At.Par;
    }
}

// Handles the unit at At. Each path has to move At forward, stop the search or cancel the run,
// since the loop in CheckRanges ends no other way. The quick ways out come first: text already
// checked, no unit, a unit to skip, no spellchecker, and text that is no word to check. What is
// left goes to CheckFoundWord, whose answer decides the rest.
void TRun::SpellcheckStepAt() {
    TPar& P = D.Par(At.Par);
    const int32_t Len = P.CharCount();
    // Marking runs pass over text whose check is still valid, but take over what it had found, so
    // that the state at the end of the pass also covers the parts not checked again. The check of
    // a word just typed does not use this shortcut.
    if ((Mode == smBackground || Mode == smRange) && !D.Flag(dfSpellCheckTracked) &&
        P.IsRangeSpellchecked(At.Char, std::min(At.Char + 1, Len))) {
        TDocProofing& Proofing = DocProofing(D);
        Proofing.SpellFoundErrors |= P.HasMisspellings();
        Proofing.SpellFoundUnknown |= P.HasForeignMarks();
        if (P.ProofedTo() >= Len)
            NextPar();
        else
            At.Char = std::max(P.ProofedTo(), At.Char + 1);
        // At has moved by at least one character here, even where the checked part ends behind it:
        // with At at 5 and a checked end of 3 it goes to 6, with an end of 40 to 40.
        return;
    }
    M.FindWordAt(D, At, Span, Lang);
    // A unit that starts before At is not checked from its middle. With At at 7 and a unit of 6
    // characters at 3, At goes to 9, and the empty-span branch below then takes it to 10.
    if (Span.Count > 0 && Span.Pos.Char < At.Char) {
        At.Char = std::max(Span.Pos.Char + Span.Count, At.Char);
        Span.Count = 0;
        Span.Skip = false;
    }
    if (Span.Count == 0) {
        if (++At.Char >= Len) NextPar();
        return;
    }
    if (Span.Skip) {
        AdvancePast();
        return;
    }
    // Counted before the spellchecker is looked up. At the end the run compares Words with NoLang
    // to learn whether all the text was uncoded.
    ++Words;
    if (Lang == NoLanguage) ++NoLang;
    SC = M.GetSpellchecker(uint32_t(Lang), true);
    if (!SC) {
        const bool Known = std::find(Reported.begin(), Reported.end(), Lang) != Reported.end();
        const TCheckSpan S = Span;
        AdvancePast();
        if (Mode == smInteractive && Lang != NoLanguage && !Known) {
            Select(S);
            ScrollIntoView(ScrollToWord);
            char Msg[256];
            std::snprintf(Msg, sizeof Msg, NoSpellcheckerFmt,
                          GetLanguageName(uint32_t(Lang)).c_str());
            ShowWarningMsg(Msg);
        } else if (Mode == smBackground || Mode == smRange) {
            if (Lang == NoLanguage) {
                // Uncoded text gets the paragraph's flag but no mark on the word, unlike a word
                // whose language is known and has no spellchecker.
                D.Par(S.Pos.Par).ResetSpellState();
                D.Par(S.Pos.Par).Extra().HasForeignMarks = 1;
            } else {
                Mark(S, SpellMarkNoSpellchecker);
            }
        } else if (Mode == smNextUncheckable) {
            // This search stops at the start of the word, while the one for misspelt words stops
            // at its end.
            StopAt(S.Pos);
        }
        // The uncoded value is entered too. A background run reads a filled list as unknown text
        // found.
        if (!Known) Reported.push_back(Lang);
        return;
    }
    D.GetSpanText(Span, Text);
    // The word being typed waits until it is finished, unless the user chose it to be checked
    // from the spelling menu.
    if (Text.empty() || D.IsNumberingLabel(Span, Text) || IsOrdinal(Text) ||
        (IsTypedWord(Span) && !M.SingleWordCheck)) {
        AdvancePast();
        return;
    }
    // Kept for CollectTypedPhrases, which runs after the walk, when Span may already describe
    // something else.
    LastWord = Span;
    LastChecker = SC;
    // Only the interactive run asks for suggestions and the dialog; the others pass 2 for a quiet
    // check. Of the answers, 0 goes on, 1 replaces the word, 2 marks it or stops the search, and
    // any other cancels the run.
    const int R = CheckFoundWord(Text, Span, Mode == smInteractive ? 0 : 2);
    switch (R) {
    case 0:
        AdvancePast();
        break;
    case 1: {
        ReplaceCurrentWord(Replacement);
        // Span and Text take over the new word, so the doubled-word check below looks at the text
        // as it now stands. A word at 10 replaced by one of 7 characters gives Count 7 and At 18.
        Span.Count = int32_t(Replacement.size());
        At.Char = Span.Pos.Char + Span.Count + 1;
        Text = Replacement;
        break;
    }
    case 2:
        if (Mode == smNextMisspelt) {
            // The caret stands where the last search left it. Going past this word lets a repeated
            // search find the next one instead of stopping here again.
            if (D.Caret.Par == Span.Pos.Par && D.Caret.Char == Span.Pos.Char + Span.Count) {
                AdvancePast();
                break;
            }
            TDocPos End = Span.Pos;
            End.Char += Span.Count;
            StopAt(End);
            return;
        }
        Mark(Span, SpellMarkMisspelt);
        ++Changes;
        AdvancePast();
        // The quiet runs leave out the doubled-word check for a word just marked, which could mark
        // the same span and count it a second time.
        if (Mode != smInteractive) return;
        break;
    default:
        Cancelled = true;
        return;
    }
    CheckDoubled();
}

// Looks whether the word just handled ends a doubled pair. The spellchecker cuts the pair, which
// is then judged as a unit of its own, because some repetitions are correct. It relies on the
// order of the mode values: modes above smNextMisspelt are left out.
void TRun::CheckDoubled() {
    if (Cancelled || Mode > smNextMisspelt || !(Options.Spellcheck.Flags2 & spReportDoubled) ||
        !SC || Span.Count == 0)
        return;
    const int32_t Par = Span.Pos.Par;
    const std::string Pair =
        SC->DoubledWord(ParText(Par), size_t(Span.Pos.Char), size_t(Span.Count));
    if (Pair.empty()) return;
    TDocSpan PairSpan = Span;
    // The pair ends where the word ends, so its start is counted back from there. For "the the"
    // with the second word at 14, that is 14 + 3 - 7 = 10.
    PairSpan.Pos.Char = Span.Pos.Char + Span.Count - int32_t(Pair.size());
    PairSpan.Count = int32_t(Pair.size());
    int Q = SpellWrong;
    // Without a suggestion list this only asks for a verdict on the pair. If it stays wrong, the
    // words around the pair get a say.
    SC->CheckAndSuggest(Pair, uint32_t(Lang), Q, nullptr);
    if (Q == SpellWrong)
        Q = SC->ContextCheck(ParText(Par), size_t(PairSpan.Pos.Char), Pair.size(), uint32_t(Lang),
                             nullptr);
    // Outside the interactive run nothing is replaced, so a pair to be replaced everywhere is
    // treated as an error to mark or stop at.
    if (Q == SpellReplaceAll && Mode != smInteractive) Q = SpellWrong;
    auto ReplacePair = [&] {
        // The selection has to come first, because ReplaceCurrentWord replaces what is selected.
        Select(PairSpan);
        ReplaceCurrentWord(Replacement);
        At.Par = Par;
        At.Char = PairSpan.Pos.Char + int32_t(Replacement.size()) + 1;
    };
    if (Q == SpellCorrect) return;
    if (Q == SpellReplaceAll) {
        TSuggestionList S;
        S.Scratch = true;
        // The same question again, now with a list, to get the replacement. With no suggestion the
        // text put in is empty and the pair is removed.
        SC->CheckAndSuggest(Pair, uint32_t(Lang), Q, &S);
        Replacement = S.Items.empty() ? std::string() : S.Items[0];
        ReplacePair();
        return;
    }
    switch (Mode) {
    case smInteractive: {
        // The dialog offers the single word in place of the pair. CheckFoundWord leaves this value
        // alone when it is called with flag 1.
        Replacement = Text;
        const int A = CheckFoundWord(Pair, PairSpan, 1);
        if (A == 1) ReplacePair();
        if (A == 3) Cancelled = true;
        break;
    }
    case smNextMisspelt: {
        TDocPos End = Span.Pos;
        End.Char += Span.Count;
        StopAt(End);
        break;
    }
    default:
        // Only the second word of the pair is marked, not the whole pair.
        Mark(Span, SpellMarkMisspelt);
        ++Changes;
    }
}

// Gets a verdict on the word and, unless quiet, the user's answer. Flag 1 says that the caller
// already holds the text to be wrong, as for a doubled pair, so the word check is left out; flag 2
// asks for no suggestions and no dialog. It returns the code that the switch in SpellcheckStepAt
// reads.
int TRun::CheckFoundWord(const std::string& Word, const TDocSpan& S, int Flags) {
    TSpellcheckQuery Q;
    int R;
    if (Flags & 1)
        R = SpellWrong;
    else if (Flags & 2)
        R = SC->CheckWord(Word, uint32_t(Lang), !D.Flag(dfSpellCheckTracked), nullptr);
    else {
        // The suggestions see the quotes around the word.
        const TWordPlace Place{ParText(S.Pos.Par), size_t(S.Pos.Char), size_t(S.Count)};
        TWordUnderCheck Published(GetSpellcheckManager(), Place);
        R = SC->CheckWord(Word, uint32_t(Lang), true, &Q.Suggestions);
    }
    // A word found wrong by itself is looked at again with the text around it, which can change
    // the verdict. A doubled pair gets here too.
    if (R == SpellWrong)
        R = SC->ContextCheck(ParText(S.Pos.Par), size_t(S.Pos.Char), size_t(S.Count),
                             uint32_t(Lang), (Flags & 2) ? nullptr : &Q.Suggestions);
    if (!(Flags & 1)) Replacement = Q.Suggestions.Items.empty() ? "" : Q.Suggestions.Items[0];
    if (R == SpellCorrect) return 0;
    // Comes before the replace-all case, so a quiet run reports such a word as wrong and leaves
    // the text as it is.
    if (Flags & 2) return 2;
    // Needed before the return of 1 as well as for the dialog, since the caller's replacement
    // works on the selection.
    Select(S);
    if (R == SpellReplaceAll) return 1;
    ScrollIntoView(ScrollToWord);
    Q.Checker = SC;
    Q.Language = Lang;
    Q.Word = Word;
    Q.Doubled = (Flags & 1) != 0;
    Q.Replacement = Replacement;
    TSpellcheckDialogs* Dialogs = SpellcheckHooks().Dialogs;
    const int A = Dialogs ? Dialogs->SpellcheckDialog(D, Q) : SpellDialogLeave;
    // The dialog may have edited the text in the query; it is taken over only when the user chose
    // to change the word. For other answers the first suggestion stays in Replacement.
    if (A == SpellDialogChange) Replacement = Q.Replacement;
    return A;
}

// Puts the new text in place of the selection, or at the caret if nothing is selected, as an
// operation that can be undone. The ranges are corrected before the text changes, while the old
// end of the word is still known.
void TRun::ReplaceCurrentWord(const std::string& With) {
    const TDocRange Replaced =
        D.Selection && D.Selection->First() ? *D.Selection->First() : TDocRange{D.Caret, D.Caret};
    // Replacing 5 characters by 7 gives 2, so a range that ended at 40 in this paragraph now ends
    // at 42. Positions in other paragraphs and before the word's end stay.
    const int32_t Delta = int32_t(With.size()) - (Replaced.To.Char - Replaced.From.Char);
    // The ranges still to check that lie behind the word move with the text.
    auto Shift = [&](TDocPos& P) {
        if (P.Par == Replaced.To.Par && P.Char >= Replaced.To.Char) P.Char += Delta;
    };
    // Ranges before Current are finished and need no correction. In the mode that only replaces a
    // word there are none at all.
    for (size_t i = Current; i < Ranges.size(); ++i) {
        Shift(Ranges[i].From);
        Shift(Ranges[i].To);
    }
    // The mode that only replaces a word has looked up no spellchecker, so the code page of US
    // English (0x0409) is used there.
    const TLexiconCodePage& Cp = SC ? SC->CodePage() : TLexiconCodePage(0x0409);
    const WideString W = Cp.Widen(With);
    TMemory Buffer;
    for (const char16_t C : W)
        Buffer.AppendWord(uint16_t(C));
    {
        TFlagScope Flags(D, {45, 83, 81});
        const bool ReplaceSel = Options.Edit.ReplaceSel;
        // Switched on for this one operation, so that the typed text replaces the selected word
        // whatever the user has chosen for typing; the user's setting is put back afterwards.
        Options.Edit.ReplaceSel = true;
        const uint16_t F = efUnicodeText;
        D.PerformOperation(opTypeFormattedText, {&std::as_const(Buffer), F});
        Options.Edit.ReplaceSel = ReplaceSel;
    }
    if (TOperation* Op = D.LastOperation()) {
        Op->Kind = OpNameSpellcheck;
        // Tested before the count is raised: with a count of 0 the operation begins an undo step
        // of its own, and with a higher one it is undone together with the operation before it.
        if (Changes > 0) Op->UndoWithPrevious = 1;
    }
    ++Changes;
}

// The spell marks of the paragraphs a check covers, kept before it to find what it changed.
struct TMarksBefore {
    int32_t Par = 0;
    std::vector<TSpellMark> Marks;
};

// Two ranges can share a paragraph. As they come in text order, comparing with the last one kept
// is enough to take each paragraph's marks once, as they were before the check.
std::vector<TMarksBefore> MarksOf(TDoc& D, const std::vector<TDocRange>& Ranges) {
    std::vector<TMarksBefore> Kept;
    for (const TDocRange& R : Ranges)
        for (int32_t p = std::max(0, R.From.Par); p <= R.To.Par && p < D.ParCount(); ++p)
            if (Kept.empty() || Kept.back().Par < p) Kept.push_back({p, D.Par(p).SpellMarks()});
    return Kept;
}

// Marks that came or went are painted by the window's next paint: the lines they lie on
// are marked for it (the lines paint their marks).
void InvalidateChangedMarks(TDoc& D, const std::vector<TMarksBefore>& Before) {
    // Without a window there is nothing to paint.
    if (!D.Window()) return;
    auto Same = [](const TSpellMark& A, const TSpellMark& B) {
        return A.From == B.From && A.To == B.To && A.Color == B.Color;
    };
    auto Invalidate = [&](int32_t Par, const TSpellMark& M) {
        TPar& P = D.Par(Par);
        for (int32_t i = 0; i < P.LineCount(); ++i) {
            const TLine& L = *P.Lines[size_t(i)];
            // A line that ends exactly where the mark begins is still painted, one that begins at
            // the mark's end is not. For a mark from 10 to 14, a line from 0 with 10 characters is
            // included and a line starting at 14 is left out.
            if (L.FirstChar + L.CharCount < M.From || L.FirstChar >= M.To) continue;
            TDocPos At;
            MakePos(Par, L.FirstChar, At);
            At.Line = i;
            DocLayout(D).InvalidateLineAt(At);
        }
    };
    for (const TMarksBefore& B : Before) {
        if (B.Par >= D.ParCount()) continue;
        // The marks are compared both ways: old ones missing now have to vanish from the screen,
        // new ones have to appear. Marks equal in place and colour cause no painting.
        const std::vector<TSpellMark>& Now = D.Par(B.Par).SpellMarks();
        for (const TSpellMark& M : B.Marks)
            if (std::none_of(Now.begin(), Now.end(), [&](auto& N) { return Same(M, N); }))
                Invalidate(B.Par, M);
        for (const TSpellMark& M : Now)
            if (std::none_of(B.Marks.begin(), B.Marks.end(), [&](auto& O) { return Same(M, O); }))
                Invalidate(B.Par, M);
    }
}

// Some header or footer paragraph holds text.
bool HasHeaderFooterText(const TDoc& D) {
    if (D.StoryCounts[stHeadersFooters] <= 0) return false;
    const int32_t First = D.StoryFirstPar(stHeadersFooters), Last = D.StoryLastPar(stHeadersFooters);
    for (int32_t p = std::max(0, First); p <= Last && p < D.ParCount(); ++p) {
        const TPar& P = D.Par(p);
        // Blanks and control characters do not count, so an area without visible text brings up no
        // question.
        for (int32_t c = 0; c < P.CharCount(); ++c)
            if (P.Chars.Data[c] > ' ') return true;
    }
    return false;
}

// The header pass, then the footer pass: each area met while the header/footer editing moves
// to the next area is checked once (an area shown again on a later page is not asked about
// twice; the area the run started in was checked already).
void CheckHeadersAndFooters(TDoc& D, TRun& Run, bool StartedInHeaderFooter) {
    std::vector<const TField*> Checked;
    // Opens the header or footer of the first page for editing. False when that page has no such
    // area or the document did not switch to it, and the pass is then left out.
    auto EditFirstPageArea = [&](bool Header) {
        TField* H = nullptr;
        TField* F = nullptr;
        Pagination().GetPageAreas(D, 0, H, F);
        TField* Area = Header ? H : F;
        if (Area) D.EditHeaderFooter(Area, 0);
        return Area != nullptr && D.EditedHeaderFooter == Area;
    };
    bool Editing;
    if (StartedInHeaderFooter) {
        Checked.push_back(D.EditedHeaderFooter);
        Editing = EditFirstPageArea(true);
    } else {
        D.ClearSelection(0);
        D.SetCaretAt(0, 0, -1, 0);
        // The same command is sent again at the end to leave the header/footer editing, but only
        // if it was opened here.
        CommandSink().ExecuteCommand(HeaderFooterCommand);
        Editing = D.EditedHeaderFooter != nullptr;
    }
    auto Pass = [&] {
        // A pass ends when the editing is left, the run is cancelled, or the command for the next
        // area changes nothing.
        while (D.EditedHeaderFooter) {
            const TField* Area = D.EditedHeaderFooter;
            const int32_t Page = D.EditedHeaderFooterPage;
            if (std::find(Checked.begin(), Checked.end(), Area) == Checked.end()) {
                Checked.push_back(Area);
                TDocRange R;
                D.GetCurrentStoryRange(R);
                // The caller's run is used again, so that its change and word counts go into the
                // closing message and a cancel ends everything.
                Run.Ranges.assign(1, R);
                Run.CheckRanges();
            }
            if (Run.Cancelled) return;
            CommandSink().ExecuteCommand(NextHeaderFooterCommand);
            // Area and page are both compared, since the same area can appear again on a later
            // page and that still is a step forward.
            if (D.EditedHeaderFooter == Area && D.EditedHeaderFooterPage == Page) return;
        }
    };
    if (Editing) Pass();
    if (!Run.Cancelled && EditFirstPageArea(false)) Pass();
    if (!StartedInHeaderFooter && D.EditedHeaderFooter)
        CommandSink().ExecuteCommand(HeaderFooterCommand);
}

// No word of the run had a language: the user is told so and asked for one, which the text
// (the selection, else the whole editable text, widened to whole tokens) then gets; true when
// a language was given and the run is to start again.
bool AskLanguageAndCode(TDoc& D, const TCompoundFragment* SelectionAtStart,
                        const TDocRange& Editable, const TDocPos& CaretStart) {
    ShowInfoMsg(NoLanguageCodingText);
    // The low 16 bits of a locale identifier hold the language, so 0x00010407 becomes 0x0407.
    uint32_t Lang = platform::UserDefaultLcid() & 0xFFFF;
    TSpellcheckDialogs* Dialogs = SpellcheckHooks().Dialogs;
    if (!Dialogs || !Dialogs->ChooseTextLanguage(Lang)) return false;
    // Used only to widen ranges to whole tokens; nothing is checked with it.
    TRun Widen(D, smInteractive);
    if (SelectionAtStart)
        Widen.SetRanges(*SelectionAtStart);
    else
        Widen.Ranges.assign(1, Editable);
    Widen.ExpandRangesToTokens();
    TCompoundFragment Coded = Widen.Fragment();
    TCharFormat Change;
    ResetCharFormat(Change);
    Change.Language = int32_t(Lang);
    D.PerformOperation(opFormatFont, TOpArgs{TOpArg(&Coded), std::monostate{}, Change, uint8_t(0)});
    // The run starts again on what it was started on.
    if (SelectionAtStart && SelectionAtStart->Count() > 0) {
        // The rerun reads the selection from the document, so it has to be there again before this
        // returns.
        D.Selection = std::make_unique<TCompoundFragment>(*SelectionAtStart);
        D.Caret = SelectionAtStart->Last()->To;
    } else {
        D.ClearSelection(0);
        D.SetCaretAt(CaretStart.Par, CaretStart.Char, -1, 0);
    }
    return true;
}

// The place where the next background slice starts. A document without proofing state is at its
// beginning, and asking does not create that state.
TDocPos BackgroundPos(const TDoc& D) {
    TDocPos P;
    const TDocProofing* Proofing = FindDocProofing(D);
    MakePos(Proofing ? Proofing->SpellNextPar : 0, Proofing ? Proofing->SpellCounter : 0, P);
    return P;
}

void SetBackgroundPos(TDoc& D, const TDocPos& P) {
    TDocProofing& Proofing = DocProofing(D);
    Proofing.SpellNextPar = P.Par;
    Proofing.SpellCounter = P.Char;
}

// A word the user has just typed and that was found correct: the phrases that end with it
// (with one and two words before it) are counted for word completion.
void CollectTypedPhrases(TDoc& D, const TRun& Run) {
    TSpellchecker* SC = Run.LastChecker;
    const TDocSpan& W = Run.LastWord;
    // Words under 3 characters are not collected, nor is anything while the host does not report a
    // typed word under check.
    if (!SC || W.Count < 3 || W.Pos.Par < 0 || W.Pos.Par >= D.ParCount() ||
        !SpellHost().CheckingTypedWord())
        return;
    const TPar& P = D.Par(W.Pos.Par);
    const std::string_view Text(reinterpret_cast<const char*>(P.Chars.Data), size_t(P.CharCount()));
    // The span was noted during the walk, so both ends are held inside the paragraph as it is now
    // before the text is cut.
    const size_t From = size_t(std::clamp(W.Pos.Char, 0, P.CharCount()));
    const size_t To = size_t(std::clamp(W.Pos.Char + W.Count, int32_t(From), P.CharCount()));
    SC->CollectCompletionPhrases(Text.substr(0, From), Text.substr(From, To - From));
}

} // namespace

void SetSpellcheckClock(TSpellcheckClock Clock) {
    ClockSlot() = std::move(Clock);
}

// Chooses the ranges by mode, widens them where the mode needs it, checks them, and then deals
// with the text not yet covered: from the document's start for a run or search without a hit, or
// the rest after a selection if the user agrees. Marking runs record what they covered. The
// background mode repeats this slice by slice until its time is used up, and the interactive mode
// ends with the language question or the closing message.
void RunDocumentSpellcheck(TDoc& Doc, int Mode, const TDocRange* Range, const std::string* Text) {
    if (Doc.ParCount() == 0) return;
    TRun Run(Doc, Mode);
    if (Mode == smReplaceWord) {
        // Without a text or a selection nothing is replaced.
        if (Text && Doc.HasSelection()) Run.ReplaceCurrentWord(*Text);
        return;
    }
    const uint32_t Started = Now();
    const TDocPos CaretStart = Doc.Caret;
    const uint8_t StartStory = Doc.StoryOfPar(std::clamp(CaretStart.Par, 0, Doc.ParCount() - 1));
    TDocRange Editable;
    Doc.GetEditableRange(Editable);
    const bool Selection = Mode == smInteractive && Doc.HasSelection();
    std::unique_ptr<TCompoundFragment> SelectionAtStart;
    // A copy, because the run selects each word it stops at and so loses the user's selection.
    if (Selection) SelectionAtStart = Doc.GetSelectionFragment();
    const TRunningScope Running(Doc);
    TFlagScope Flags(Doc);
    if (Mode == smInteractive) {
        Flags.On(74);
        // Marks the run for the rest of the program (count fields in headers and footers wait).
        Flags.On(dfWholeDocProofing);
    }

    // Goes round again in the background mode only; the other modes leave at the first pass.
    for (;;) {
        Run.Ranges.assign(1, TDocRange{Doc.Caret, Editable.To});
        switch (Mode) {
        case smInteractive:
            if (Selection) Run.SetRanges(*Doc.Selection);
            break;
        case smBackground: {
            TDocRange& R = Run.Ranges[0];
            R.From = BackgroundPos(Doc);
            R.To = R.From;
            int32_t Taken = 0;
            while (Taken < BackgroundSliceChars && ComparePos(R.To, Editable.To) < 0) {
                // Reaching the paragraph's last character moves on to the next paragraph without
                // adding to Taken. A paragraph of 31 characters entered at 0 thus uses up 30, and
                // one holding a single character uses up nothing.
                const int32_t End = Doc.Par(R.To.Par).CharCount() - 1;
                if (R.To.Char >= End) {
                    if (R.To.Par >= Editable.To.Par) {
                        R.To = Editable.To;
                        break;
                    }
                    MakePos(R.To.Par + 1, 0, R.To);
                } else {
                    const int32_t Move = std::min(BackgroundSliceChars - Taken, End - R.To.Char);
                    R.To.Char += Move;
                    Taken += Move;
                }
            }
            if (ComparePos(R.To, Editable.To) > 0) R.To = Editable.To;
            // Stored before the range is widened to whole tokens; if that carries the end further,
            // the position is moved on below, so that the next slice does not start inside a word.
            SetBackgroundPos(Doc, R.To);
            break;
        }
        case smRange:
            // Without a range given, the check goes from the caret to the end of the editable
            // text.
            if (Range) Run.Ranges[0] = *Range;
            break;
        default: {
            // From the word at or after the caret: the word found two characters on (past a
            // caret at the end of a word) starts the run when it starts before the caret;
            // otherwise the run starts at the caret, so that a word starting there is met
            // first, also a word of one letter, which the look-up does not reach.
            TDocPos From = Doc.Caret;
            const int32_t Len = Doc.Par(From.Par).CharCount();
            From.Char += From.Char < Len - 1 ? 2 : 1;
            TCheckSpan S;
            int32_t L = 0;
            GetSpellcheckManager().FindWordAt(Doc, From, S, L);
            // With the caret at 3 and a unit found that starts at 0, the run starts at 0. With the
            // caret at 5 and a unit starting at 6, it stays at 5.
            From.Char = S.Count > 0 ? std::min(Doc.Caret.Char, S.Pos.Char) : Doc.Caret.Char;
            From.Char = std::clamp(From.Char, 0, Len);
            Run.Ranges[0] = TDocRange{From, Editable.To};
            Doc.SetCaret(Doc.Caret, 4);
        }
        }
        if (Mode != smNextMisspelt && Mode != smNextUncheckable) Run.ExpandRangesToTokens();
        if (Mode == smBackground && !Run.Ranges.empty()) {
            TDocPos B = BackgroundPos(Doc);
            if (B.Par == Run.Ranges.back().To.Par && ComparePos(Run.Ranges.back().To, B) > 0)
                SetBackgroundPos(Doc, Run.Ranges.back().To);
        }
        // Run.Ranges is filled anew for the later passes, so the ranges of the first one are kept
        // for finding the rest and for recording what was checked.
        const std::vector<TDocRange> First = Run.Ranges;
        const bool Marking = Mode == smBackground || Mode == smRange;
        std::vector<TMarksBefore> Before;
        if (Marking) Before = MarksOf(Doc, First);
        Run.CheckRanges();
        if ((Mode == smInteractive && !Selection) ||
            ((Mode == smNextMisspelt || Mode == smNextUncheckable) && !Run.Stopped)) {
            // The rest is the text before the first range as it was widened to whole words,
            // so a word the caret stood in is not met a second time.
            Run.Ranges.assign(1, TDocRange{Editable.From, First.front().From});
            Run.CheckRanges();
        }
        const bool SingleWord = GetSpellcheckManager().SingleWordCheck;
        if (Mode == smInteractive && Selection && !Run.Cancelled && !SingleWord) {
            TCompoundFragment Rest;
            Rest.SetCount(int32_t(First.size()));
            for (size_t i = 0; i < First.size(); ++i)
                *Rest.Ranges(int32_t(i)) = First[i];
            // Turns the checked ranges into the parts around them. If those are all empty the user
            // is not asked.
            Doc.InvertFragment(Rest);
            Run.SetRanges(Rest);
            const bool Empty = std::all_of(Run.Ranges.begin(), Run.Ranges.end(),
                                           [](const TDocRange& R) { return IsRangeEmpty(R); });
            const bool InHeader = StartStory == stHeadersFooters;
            if (!Empty &&
                ShowOptionalMsgDlg(InHeader ? RemainderOfHeaderFooter : RemainderOfDocument,
                                   mtConfirmation,
                                   InHeader ? RemainderOfHeaderFooterQuestion
                                            : RemainderOfDocumentQuestion) == mrYes)
                Run.CheckRanges();
        }
        if (Mode == smInteractive && !Run.Cancelled && !SingleWord && HasHeaderFooterText(Doc)) {
            const bool InHeader = StartStory == stHeadersFooters;
            if (ShowOptionalMsgDlg(InHeader ? OtherHeadersFooters : HeadersFootersAfterBody,
                                   mtConfirmation,
                                   InHeader ? OtherHeadersFootersQuestion
                                            : HeadersFootersAfterBodyQuestion) == mrYes)
                CheckHeadersAndFooters(Doc, Run, InHeader);
        }
        if (Mode == smBackground || Mode == smRange) {
            if (Mode == smBackground) {
                // Raised but not lowered here, so an error found in an early slice still counts
                // when the pass ends. A restart clears both flags.
                if (Run.Changes > 0) DocProofing(Doc).SpellFoundErrors = 1;
                if (!Run.Reported.empty() || Run.NoLang > 0) DocProofing(Doc).SpellFoundUnknown = 1;
            }
            const TDocRange& R = First.front();
            // Records the checked part of each paragraph, which lets later marking runs pass over
            // it. A range from character 15 of paragraph 2 to character 8 of paragraph 4 covers
            // paragraph 2 from 15, all of 3, and 4 up to 8.
            for (int32_t p = R.From.Par; p <= R.To.Par && p < Doc.ParCount(); ++p)
                Doc.Par(p).AddProofedRange(p == R.From.Par ? R.From.Char : 0,
                                           p == R.To.Par ? R.To.Char : Doc.Par(p).CharCount());
            InvalidateChangedMarks(Doc, Before);
        }
        // The difference of unsigned tick counts stays right when the counter wraps round. At
        // least one slice is done per call, so a pass gets on even when time is short.
        if (Mode != smBackground || Now() - Started >= BackgroundCallMs ||
            ComparePos(BackgroundPos(Doc), Editable.To) >= 0)
            break;
        // The flags above already hold what this slice found, so the next one starts counting
        // afresh.
        Run.Changes = 0;
        Run.Reported.clear();
        Run.NoLang = 0;
    }

    // No change in the check of a typed word means that nothing was marked, so its phrases may be
    // counted.
    if (Doc.Flag(dfSpellCheckTracked) && Run.Changes == 0) CollectTypedPhrases(Doc, Run);

    if (Mode == smInteractive) {
        TSpellcheckManager& M = GetSpellcheckManager();
        ProgressReport().EndProgress(!Run.Cancelled);
        // Done for a cancelled run too, so that replace-all choices do not carry over into the
        // next run.
        for (size_t i = 0; i < M.Count(); ++i)
            M.Spellchecker(i).ClearReplaceAll();
        CaretGeometry().ScrollCaretIntoView(Doc, ScrollToCaret);
        MainWindowRefresh().UpdateUI();
        if (!Run.Cancelled && !M.SingleWordCheck) {
            // Words has to be above 0, as an empty text would otherwise count as wholly uncoded.
            // If a language is given the run starts again and shows its own message, so this one
            // returns without any.
            if (Run.Words > 0 && Run.NoLang == Run.Words) {
                if (AskLanguageAndCode(Doc, SelectionAtStart.get(), Editable, CaretStart))
                    RunDocumentSpellcheck(Doc, smInteractive);
                return;
            }
            Doc.ClearSelection(0);
            Doc.SetCaretAt(CaretStart.Par, CaretStart.Char, -1, 0);
            CaretGeometry().ScrollCaretIntoView(Doc, ScrollToWord);
            char Msg[512];
            std::snprintf(Msg, sizeof Msg, SpellcheckCompleteFmt, Run.Changes,
                          Run.NoLang > 0 ? UncodedCaution : "");
            ShowInfoMsg(Msg);
        }
    }
}

bool SpellcheckRunInProgress(const TDoc& Doc) {
    const TDocProofing* Proofing = FindDocProofing(Doc);
    return Proofing && Proofing->SpellRunning;
}

bool SpellcheckRunInProgress() {
    return RunsInProgress() > 0;
}

// State 5 is set by RestartBackgroundSpellcheck and left when a pass reaches the end of the
// editable text.
bool BackgroundSpellcheckRunning(const TDoc& Doc) {
    const TDocProofing* Proofing = FindDocProofing(Doc);
    return Proofing && Proofing->SpellState == 5;
}

void BackgroundSpellcheckStep(TDoc& Doc) {
    // Waits while a run is going on in any document, not just in this one.
    if (!BackgroundSpellcheckRunning(Doc) || SpellcheckRunInProgress()) return;
    TDocRange Editable;
    Doc.GetEditableRange(Editable);
    RunDocumentSpellcheck(Doc, smBackground);
    if (ComparePos(BackgroundPos(Doc), Editable.To) >= 0) {
        TDocProofing& Proofing = DocProofing(Doc);
        // Errors take precedence over unknown text, and 2 means that neither was found. With any
        // of the three the following steps return at once until the check is restarted.
        Proofing.SpellState = Proofing.SpellFoundErrors ? 4 : Proofing.SpellFoundUnknown ? 3 : 2;
        // The status bar's spellcheck icon shows the state the pass ended in.
        MainWindowRefresh().RequestUpdateUI();
    }
}

} // namespace mv
