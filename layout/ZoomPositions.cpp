// Character widths of a line at the document's zoom. Fonts at other sizes round their widths
// differently, so the line is measured again at the zoom and the rounding error of the
// layout positions scaled down is handed out a pixel at a time where the zoomed glyphs need
// it: the text neither drifts from the layout positions nor squeezes its glyphs.
#include <algorithm>
#include <array>

#include "document/Doc.h"
#include "layout/DocLayout.h"
#include "layout/LineLayout.h"
#include "layout/LineLayoutState.h"
#include "layout/Page.h"

namespace mv {

int32_t CurrentZoomKey(const TDoc& Doc) {
    const TDocLayout& L = DocLayout(Doc);
    return L.LayoutZoom * 65536 + L.Zoom;
}

namespace {

// The line measured again at the zoom: its boundaries in zoomed pixels.
void MeasureAtZoom(TLine& Line, std::vector<int32_t>& Zoomed) {
    TPar& Par = *Line.Par;
    TDoc& Doc = *Par.Doc;
    TLayoutRun R;
    // The pass measures into the line itself; what it changes is put back afterwards. The
    // per-character buffers are moved aside rather than copied (a line of a long paragraph
    // holds hundreds of positions).
    std::vector<int32_t> Positions = std::move(Line.Positions);
    TMemory Widths = std::move(Line.ZoomWidths);
    TLine Saved = Line;
    Line.Positions = std::move(Zoomed);
    {
        TFlagScope Zoomed(Doc, dfZoomedLayout);
        R.ZoomPass = true;
        R.BeginParagraph(Par);
        TCharFormat F;
        DocLayout(Doc).GetLineFormat(F, Line.StartFormat);
        R.LoadFormat(F);
        R.SelectFont();
        R.Measure(Line, Line.TextLength);
        Line.Hyphenated = Saved.Hyphenated;
        R.Finish(Line);
    }
    Zoomed.swap(Line.Positions);
    Line = std::move(Saved);
    // The scratch copy is on no page: its end need not look for itself in the page's lists.
    Saved.Page = nullptr;
    Line.Positions = std::move(Positions);
    Line.ZoomWidths = std::move(Widths);
}

} // namespace

void FormatForZoom(TLine& Line) {
    if (!Line.Par || !Line.Par->Doc) return;
    TDoc& Doc = *Line.Par->Doc;
    const TDocLayout& Layout = DocLayout(Doc);
    const int32_t Key = CurrentZoomKey(Doc);
    if (Line.ZoomKey == Key && Line.ZoomWidths.Size == Line.CharCount * 4) return;

    // Scratch buffers kept from line to line: the boundaries measured at the zoom, each
    // character's share of a pixel left over (in 800ths) and whether it was widened.
    thread_local std::vector<int32_t> ZP, Rem;
    thread_local std::vector<uint8_t> Widened;
    MeasureAtZoom(Line, ZP);
    const int32_t Count = Line.CharCount;
    ZP.resize(size_t(Count) + 1, ZP.empty() ? 0 : ZP.back());

    const int32_t Zoom = std::max(1, Layout.LayoutZoom);
    const int32_t FontZoom = std::max(1, Layout.Zoom);
    const bool EqualZooms = Zoom == FontZoom;
    const int32_t* P = Line.Positions.data();
    const uint8_t* Chars = Line.Par->Chars.Data + Line.FirstChar;

    Line.ZoomStart = int32_t(DivHalfUp(int64_t(P[0]) * Zoom, FontZoom) / 8);
    Line.ZoomWidths.SetSize(Count * 4);
    int32_t* W = reinterpret_cast<int32_t*>(Line.ZoomWidths.Data);
    Widened.assign(size_t(Count), 0);
    Rem.resize(size_t(Count));
    const int32_t* Z = ZP.data();
    int32_t* R = Rem.data();
    uint8_t* Wide = Widened.data();
    auto Measured = [&](int32_t i) { return Z[i + 1] - Z[i]; };

    int64_t Acc = int64_t(P[0]) * Zoom / 800;
    int32_t Err = 0;
    int32_t LastTab = -1;
    for (int32_t i = 0; i < Count; ++i) {
        if (Chars[i] == scTab) {
            const int64_t End = int64_t(P[i + 1]) * Zoom / 800;
            W[i] = int32_t(std::max<int64_t>(0, End - Acc));
            Acc += W[i];
            Err = 0;
            LastTab = i;
            continue;
        }
        const int64_t G = int64_t(P[i + 1] - P[i]) * Zoom;
        W[i] = int32_t(G / 800);
        const int32_t Left = int32_t(G % 800);
        R[i] = Left;
        Acc += W[i];
        Err += Left;
        const int32_t M = Measured(i);
        if (Left < 160 && EqualZooms && W[i] - M > std::max(1, M / 10)) {
            --W[i];
            --Acc;
            Err += 80000 / Zoom;
        }
        if (Err >= 800 || (i == Count - 1 && Err > 400)) {
            int32_t Chosen = i;
            int32_t Best = Measured(i) - W[i];
            for (int32_t j = i - 1; j >= std::max(i - 5, LastTab + 1); --j) {
                const int32_t D = Measured(j) - W[j];
                const bool Tie = (D == Best && D > 0) || (D == 0 && Best < 0);
                if (Tie) {
                    // Characters after the last tab: their remainders are known.
                    if (!Wide[j] && R[j] > R[Chosen]) {
                        Chosen = j;
                        Best = D;
                    }
                } else if (D > Best) {
                    Chosen = j;
                    Best = D;
                }
            }
            if (Best >= 0 || Err >= 1040) {
                ++W[Chosen];
                ++Acc;
                Err -= 800;
                Wide[Chosen] = 1;
            }
        }
    }
    Line.ZoomKey = Key;
}

void ReleaseZoomWidths(const TPage& Page) {
    for (TLine* Line : Page.Lines)
        if (Line) {
            Line->ZoomWidths = TMemory();
            Line->ZoomKey = NotSet;
        }
}

int32_t GetCharX(TLine& Line, int32_t Index) {
    FormatForZoom(Line);
    const std::span<const int32_t> W = ZoomWidthsOf(Line);
    Index = std::clamp(Index, 0, int32_t(W.size()));
    int64_t Sum = 0;
    for (int32_t i = 0; i < Index; ++i)
        Sum += W[size_t(i)];
    const int32_t FontZoom = Line.Par && Line.Par->Doc ? DocLayout(*Line.Par->Doc).Zoom : 100;
    if (FontZoom == 100 || FontZoom <= 0) return int32_t(Sum) + Line.ZoomStart;
    const int64_t Scaled = Sum * 100;
    int64_t X = Scaled / FontZoom;
    if (Scaled % FontZoom >= 50) ++X;
    return int32_t(X) + Line.ZoomStart;
}

namespace {

// The last boundary a position may take on the line: never behind the paragraph mark.
int32_t LastBoundary(const TLine& Line) {
    const bool LastOfPar = Line.Par && Line.LineIndex == Line.Par->LineCount() - 1;
    return std::max(0, Line.CharCount - (LastOfPar ? 1 : 0));
}

} // namespace

int32_t CharAtX(TLine& Line, int32_t X) {
    const int32_t Last = LastBoundary(Line);
    int32_t Prev = GetCharX(Line, 0);
    if (X <= Prev) return 0;
    for (int32_t i = 1; i <= Line.CharCount; ++i) {
        const int32_t Cur = GetCharX(Line, i);
        if (Cur >= X) {
            const int32_t Hit = X - Prev < Cur - X ? i - 1 : i;
            return std::min(Hit, Last);
        }
        Prev = Cur;
    }
    return Last;
}

bool GetColumnBlockRange(TLine& Line, int32_t X1, int32_t X2, int32_t& First, int32_t& Last) {
    if (X1 == X2) return false;
    const int32_t L = std::min(X1, X2), R = std::max(X1, X2);
    const int32_t Limit = LastBoundary(Line);
    First = Limit;
    for (int32_t i = 0; i <= Limit; ++i) {
        const int32_t X = GetCharX(Line, i);
        const int32_t Next = i < Line.CharCount ? GetCharX(Line, i + 1) : X;
        if (i == Limit || std::abs(L - X) < std::abs(Next - L)) {
            First = i;
            break;
        }
    }
    Last = 0;
    int32_t BestDist = INT32_MAX;
    for (int32_t i = 0; i <= Limit; ++i) {
        const int32_t D = std::abs(GetCharX(Line, i) - R);
        if (D < BestDist) {
            BestDist = D;
            Last = i;
        }
    }
    return true;
}

} // namespace mv
