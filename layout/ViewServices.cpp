// The document's layout services for the page view, caret geometry and repainting: each
// answer comes from the layout companion of the document.
#include <algorithm>

#include "document/Doc.h"
#include "layout/DocLayout.h"
#include "layout/LayoutServices.h"

namespace mv {

// Answers the page view's calls on a document by forwarding them to the object that DocLayout
// returns for it, so no state is kept here. Repainting a text range is the exception: RedrawRange
// and PaintRangeAt both go through RepaintLines, which turns the range into single lines and
// paints each through PaintLineAt. A caret-hidden flag travels along that path, and only
// RedrawRange acts on it.
void TDocLayoutServices::LocatePosition(TDoc& Doc, TDocPos& Pos, bool PreferLineEnd) {
    DocLayout(Doc).LocatePosition(Pos, PreferLineEnd);
}

void TDocLayoutServices::ArrangePages(TDoc& Doc) {
    DocLayout(Doc).ArrangePages();
}

void TDocLayoutServices::GetPageRect(TDoc& Doc, int32_t PageIndex, TRect& R) {
    DocLayout(Doc).GetPageRect(PageIndex, R);
}

int32_t TDocLayoutServices::GetFirstVisiblePage(TDoc& Doc) {
    return DocLayout(Doc).GetFirstVisiblePage();
}

int32_t TDocLayoutServices::GetLastVisiblePage(TDoc& Doc) {
    return DocLayout(Doc).GetLastVisiblePage();
}

int32_t TDocLayoutServices::GetBestVisiblePage(TDoc& Doc) {
    return DocLayout(Doc).GetNearestVisiblePage();
}

bool TDocLayoutServices::IsRangeVisible(TDoc& Doc, const TDocRange& Range) {
    return DocLayout(Doc).IsRangeVisible(Range);
}

void TDocLayoutServices::SetUpdateRegion(TDoc& Doc, const TRect& R) {
    DocLayout(Doc).SetUpdateRegion(R);
}

void TDocLayoutServices::PaintVisiblePages(TDoc& Doc) {
    DocLayout(Doc).PaintVisiblePages(nullptr);
}

void TDocLayoutServices::PaintPage(TDoc& Doc, int32_t Page, int32_t FromPar) {
    DocLayout(Doc).PaintPage(Page, FromPar);
}

// The layout takes the flag in the opposite sense, so it is inverted on the way in and back again
// on the way out; CaretHidden is both input and result.
void TDocLayoutServices::PaintLineAt(TDoc& Doc, bool& CaretHidden, const TDocPos& Pos) {
    bool Shown = !CaretHidden;
    DocLayout(Doc).PaintLineAt(Shown, Pos);
    CaretHidden = !Shown;
}

void TDocLayoutServices::RedrawRange(TDoc& Doc, const TDocRange& Range) {
    // A line drawn over the caret hid it: the idle pass shows it again.
    if (RepaintLines(Doc, Range) && Doc.Flag(dfReady) && Doc.Window())
        Doc.Window()->ScheduleCaretShow();
}

// Paints like RedrawRange but drops the result, so no caret show is scheduled here.
void TDocLayoutServices::PaintRangeAt(TDoc& Doc, const TDocRange& Range) {
    RepaintLines(Doc, Range);
}

bool TDocLayoutServices::RepaintLines(TDoc& Doc, const TDocRange& Range) {
    // Every placed line that shares a character with the range, painted again.
    bool Hidden = false;
    // The clamps let a range reach outside the document; with no paragraphs Last is -1 and nothing
    // is painted.
    const int32_t Last = std::min(Range.To.Par, Doc.ParCount() - 1);
    for (int32_t p = std::max(0, Range.From.Par); p <= Last; ++p) {
        TPar& P = Doc.Par(p);
        // Only the range's own end paragraphs are cut at its characters; those between count from
        // 0 to CharCount.
        const int32_t From = p == Range.From.Par ? Range.From.Char : 0;
        const int32_t To = p == Range.To.Par ? Range.To.Char : P.CharCount();
        for (int32_t i = 0; i < P.LineCount(); ++i) {
            const TLine& Line = *P.Lines[size_t(i)];
            // Both tests are strict, so a line that merely touches the range is painted too: with
            // FirstChar 10 and CharCount 5, From 15 paints it and From 16 skips it.
            if (Line.FirstChar + Line.CharCount < From || Line.FirstChar > To) continue;
            TDocPos At;
            MakePos(p, Line.FirstChar, At);
            At.Line = i;
            // Hidden carries over from line to line, so each call starts from the caret state the
            // previous one left.
            PaintLineAt(Doc, Hidden, At);
        }
    }
    return Hidden;
}

void TDocLayoutServices::RepaintView(TDoc& Doc) {
    DocLayout(Doc).RepaintView();
}

void TDocLayoutServices::UpdateCaretPos(TDoc& Doc) {
    DocLayout(Doc).UpdateCaretPos();
}

void TDocLayoutServices::UpdateCaretShape(TDoc& Doc) {
    DocLayout(Doc).UpdateCaretShape();
}

void TDocLayoutServices::CalcScrollToRect(TDoc& Doc, const TRect& R, int Mode, TPoint& Origin) {
    DocLayout(Doc).CalcScrollToRect(R, Mode, Origin);
}

void TDocLayoutServices::ScrollCaretIntoView(TDoc& Doc, int Mode) {
    DocLayout(Doc).ScrollCaretIntoView(Mode);
}

void TDocLayoutServices::ScrollViewVertically(TDoc& Doc, int32_t Y) {
    DocLayout(Doc).ScrollViewY(Y);
}

void TDocLayoutServices::ScrollViewHorizontally(TDoc& Doc, int32_t X) {
    DocLayout(Doc).ScrollViewX(X);
}

} // namespace mv
