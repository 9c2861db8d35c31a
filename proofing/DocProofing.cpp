/*
 * Keeps a document's state for the background spellcheck and for the word being typed.
 * TrackWordAtCaret records the word at the caret, which checks then pass over; CheckTrackedWord
 * has it checked later and restarts the background check, whose pass runs while SpellState is 5.
 * The state lives in a companion that DocProofing creates on first request, whereas
 * FindDocProofing and IsTrackedWordAt only look it up and accept that there is none. Checking and
 * painting go out through the document's services.
 */
#include "proofing/DocProofing.h"

#include <algorithm>
#include <memory>

#include "document/Doc.h"
#include "foundation/Options.h"
#include "platform/base/Clock.h"

namespace mv {

namespace {
bool AutoSpellcheckOn() {
    return (Options.Spellcheck.Flags2 & (1u << 7)) != 0;
}
} // namespace

// The found flags are cleared here because the background slices only ever raise them. The pass
// starts at paragraph 0, or at the first paragraph of the header or footer being edited.
void TDocProofing::RestartBackgroundSpellcheck() {
    if (Doc.Flag(dfNoSpellRestart) || !OpenDocList().IsOpenDocument(Doc)) return;
    SpellFoundUnknown = 0;
    SpellFoundErrors = 0;
    TrackedWordActive = 0;
    if (SpellState == 1) Doc.SetFlag(dfSpellMarksStale);
    SpellState = 5;
    SpellNextPar = 0;
    int32_t First, Last;
    if (Doc.EditedHeaderFooter && Doc.FindFieldParSpan(Doc.EditedHeaderFooter, First, Last))
        SpellNextPar = First;
    SpellCounter = 0;
    MainWindowRefresh().RequestUpdateUI();
}

void TDocProofing::RefreshSpellingMarks() {
    if (SpellState == 1) return;
    Doc.ClearFlag(dfSpellMarksStale);
    const TRect View = Doc.Window() ? Doc.Window()->ViewRect() : TRect{};
    PagePainting().SetUpdateRegion(Doc, TRect{0, 0, View.Width(), View.Height()});
    PagePainting().PaintVisiblePages(Doc);
}

void TDocProofing::TrackWordAtCaret(bool Redraw) {
    if (!AutoSpellcheckOn()) return;
    if (Doc.Flag(dfTrackWords)) {
        ProofingServices().FindWordAt(Doc, Doc.Caret, TrackedWord, TrackedWordExtra);
        TrackedWordActive = TrackedWord.Count > 0 ? 1 : 0;
    }
    if (TrackedWordActive && Redraw) {
        // Marks already drawn on lines above the caret's line vanish.
        TDocPos Word = TrackedWord.Pos;
        CaretGeometry().LocatePosition(Doc, Word, false);
        // True when the word wraps, so that it starts on a line above the caret's. The range
        // painted then ends at the first character of the caret's line, which leaves that line
        // itself out.
        if (Word.Par < Doc.Caret.Par || (Word.Par == Doc.Caret.Par && Word.Line < Doc.Caret.Line)) {
            TDocRange R;
            R.From = Word;
            R.To = Doc.Caret;
            if (Doc.Caret.Par >= 0 && Doc.Caret.Par < Doc.ParCount() && Doc.Caret.Line > 0 &&
                Doc.Caret.Line < Doc.Par(Doc.Caret.Par).LineCount())
                R.To.Char = Doc.Par(Doc.Caret.Par).Lines[size_t(Doc.Caret.Line)]->FirstChar;
            else if (Doc.Caret.Line == 0)
                R.To.Char = 0;
            PagePainting().PaintRangeAt(Doc, R);
        }
    }
    TrackedSince = platform::GetTickCount();
}

void TDocProofing::CheckTrackedWord(bool Redraw) {
    if (!TrackedWordActive) return;
    const TDocPos Word = TrackedWord.Pos;
    if (Word.Par >= 0 && Word.Par < Doc.ParCount() && !Doc.IsParDimmed(Word.Par)) {
        TPar& P = Doc.Par(Word.Par);
        TDocRange R;
        // From the start of the line holding the character before the word.
        const int32_t Before = std::max(0, Word.Char - 1);
        const int32_t Line = P.LineCount() > 0 ? P.FindLine(Before, 0, false) : 0;
        const int32_t LineStart =
            P.LineCount() > 0 ? P.Lines[size_t(std::clamp(Line, 0, P.LineCount() - 1))]->FirstChar
                              : 0;
        MakeRange(Word.Par, LineStart, Word.Par, Word.Char + TrackedWord.Count, R);
        // Cleared before the check, because IsTrackedWordAt would otherwise still report the word
        // as being typed and the run would pass over it.
        TrackedWordActive = 0;
        {
            // The check of a word just typed: the spellchecker may count it for completion.
            TFlagScope Checking(Doc, dfSpellCheckTracked);
            ProofingServices().RunSpellcheck(Doc, 2, R);
        }
        if (Redraw) {
            TDocRange Paint = R;
            // Painting reaches to the start of the line after the word's end. On the paragraph's
            // last line it reaches to the next paragraph, if that is paginated and in the same
            // story.
            const int32_t EndLine = P.LineCount() > 0 ? P.FindLine(R.To.Char, 0, false) : 0;
            if (EndLine + 1 < P.LineCount()) {
                Paint.To.Char = P.Lines[size_t(EndLine + 1)]->FirstChar;
            } else if (Word.Par + 1 < Doc.ParCount() &&
                       Doc.StoryOfPar(Word.Par + 1) == Doc.StoryOfPar(Word.Par) &&
                       Doc.Par(Word.Par + 1).IsPaginated()) {
                MakePos(Word.Par + 1, 0, Paint.To);
            }
            PagePainting().PaintRangeAt(Doc, Paint);
        }
    } else {
        // The paragraph is gone or dimmed, so the word is dropped unchecked.
        TrackedWordActive = 0;
    }
    RestartBackgroundSpellcheck();
}

TDocProofing& DocProofing(TDoc& Doc) {
    if (TDocCompanion* C = Doc.Companion(TCompanionSlot::Proofing))
        return static_cast<TDocProofing&>(*C);
    auto Proofing = std::make_unique<TDocProofing>(Doc);
    // The reference is taken before the pointer is moved into the document; the object itself
    // stays where it is.
    TDocProofing& Result = *Proofing;
    Doc.SetCompanion(TCompanionSlot::Proofing, std::move(Proofing));
    return Result;
}

const TDocProofing* FindDocProofing(const TDoc& Doc) {
    return static_cast<const TDocProofing*>(Doc.Companion(TCompanionSlot::Proofing));
}

// Compares the start only, so the word still matches while its length changes with typing.
bool IsTrackedWordAt(const TDoc& Doc, const TDocPos& Pos) {
    const TDocProofing* P = FindDocProofing(Doc);
    return P && P->TrackedWordActive && P->TrackedWord.Pos.Par == Pos.Par &&
           P->TrackedWord.Pos.Char == Pos.Char;
}

} // namespace mv
