#include "document/SpellHooks.h"

#include <algorithm>

#include "document/Doc.h"
#include "foundation/Options.h"
#include "platform/base/Clock.h"

namespace mv {

namespace {
bool AutoSpellcheckOn() {
    return (Options.Spellcheck.Flags2 & (1u << 7)) != 0;
}
}  // namespace

void TDoc::RestartBackgroundSpellcheck() {
    if (Flag(dfNoSpellRestart) || !OpenDocList().IsOpenDocument(*this)) return;
    SpellFoundUnknown = 0;
    SpellFoundErrors = 0;
    TrackedWordActive = 0;
    if (SpellState == 1) SetFlag(dfSpellMarksStale);
    SpellState = 5;
    SpellNextPar = 0;
    int32_t First, Last;
    if (EditedHeaderFooter && FindFieldParSpan(EditedHeaderFooter, First, Last))
        SpellNextPar = First;
    SpellCounter = 0;
    MainWindowRefresh().RequestUpdateUI();
}

void TDoc::RefreshSpellingMarks() {
    if (SpellState == 1) return;
    ClearFlag(dfSpellMarksStale);
    const TRect View = Window() ? Window()->ViewRect() : TRect{};
    PagePainting().SetUpdateRegion(*this, TRect{0, 0, View.Width(), View.Height()});
    PagePainting().PaintVisiblePages(*this);
}

void TDoc::TrackWordAtCaret(bool Redraw) {
    if (!AutoSpellcheckOn()) return;
    if (Flag(dfTrackWords)) {
        ProofingServices().FindWordAt(*this, Caret, TrackedWord, TrackedWordExtra);
        TrackedWordActive = TrackedWord.Count > 0 ? 1 : 0;
    }
    if (TrackedWordActive && Redraw) {
        // Marks already drawn on lines above the caret's line vanish.
        TDocPos Word = TrackedWord.Pos;
        CaretGeometry().LocatePosition(*this, Word, false);
        if (Word.Par < Caret.Par || (Word.Par == Caret.Par && Word.Line < Caret.Line)) {
            TDocRange R;
            R.From = Word;
            R.To = Caret;
            if (Caret.Par >= 0 && Caret.Par < ParCount() && Caret.Line > 0 &&
                Caret.Line < Par(Caret.Par).LineCount())
                R.To.Char = Par(Caret.Par).Lines[size_t(Caret.Line)]->FirstChar;
            else if (Caret.Line == 0)
                R.To.Char = 0;
            PagePainting().PaintRangeAt(*this, R);
        }
    }
    TrackedSince = platform::GetTickCount();
}

void TDoc::CheckTrackedWord(bool Redraw) {
    if (!TrackedWordActive) return;
    const TDocPos Word = TrackedWord.Pos;
    if (Word.Par >= 0 && Word.Par < ParCount() && !IsParDimmed(Word.Par)) {
        TPar& P = Par(Word.Par);
        TDocRange R;
        // From the start of the line holding the character before the word.
        const int32_t Before = std::max(0, Word.Char - 1);
        const int32_t Line = P.LineCount() > 0 ? P.FindLine(Before, 0, false) : 0;
        const int32_t LineStart =
            P.LineCount() > 0 ? P.Lines[size_t(std::clamp(Line, 0, P.LineCount() - 1))]->FirstChar : 0;
        MakeRange(Word.Par, LineStart, Word.Par, Word.Char + TrackedWord.Count, R);
        TrackedWordActive = 0;
        if (Flag(dfSpellCheckTracked)) ProofingServices().RunSpellcheck(*this, 2, R);
        if (Redraw) {
            TDocRange Paint = R;
            const int32_t EndLine = P.LineCount() > 0 ? P.FindLine(R.To.Char, 0, false) : 0;
            if (EndLine + 1 < P.LineCount()) {
                Paint.To.Char = P.Lines[size_t(EndLine + 1)]->FirstChar;
            } else if (Word.Par + 1 < ParCount() &&
                       StoryOfPar(Word.Par + 1) == StoryOfPar(Word.Par) &&
                       Par(Word.Par + 1).IsPaginated()) {
                MakePos(Word.Par + 1, 0, Paint.To);
            }
            PagePainting().PaintRangeAt(*this, Paint);
        }
    } else {
        TrackedWordActive = 0;
    }
    RestartBackgroundSpellcheck();
}

void GetDictionaryCase(TDoc* Doc, const WideString& Word, uint32_t Language, WideString& Result) {
    (void)Doc;
    if (Word.empty()) {
        Result.clear();
        return;
    }
    if (!ProofingServices().GetProperCase(Language, Word, Result)) Result = Word;
}

}  // namespace mv
