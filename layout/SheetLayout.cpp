#include "layout/SheetLayout.h"

#include <algorithm>
#include <climits>

namespace mv {

const char* const LandscapeBookletMessage =
    "Sorry but Landscape mode documents cannot be printed as booklets.\r\rTo print this "
    "document as a booklet, please change its orientation to Portrait.\rIf this document "
    "already has Portrait page orientation, please try to print again with a different number "
    "of pages per sheet side.";

namespace {

constexpr TSheetGridSize Grids1[] = {{1, 1}};
constexpr TSheetGridSize Grids2[] = {{1, 2}, {2, 1}};
constexpr TSheetGridSize Grids4[] = {{2, 2}};
constexpr TSheetGridSize Grids6[] = {{2, 3}, {3, 2}};
constexpr TSheetGridSize Grids8[] = {{2, 4}, {4, 2}};
constexpr TSheetGridSize Grids16[] = {{2, 8}, {4, 4}, {8, 2}};

const TPagesPerSheetChoice Choices[PagesPerSheetChoiceCount] = {
    {1, false, Grids1}, {2, true, Grids2}, {4, true, Grids4},
    {6, false, Grids6}, {8, true, Grids8}, {16, true, Grids16},
};

int32_t RoundUp(int64_t A, int64_t B) {
    return int32_t((A + B - 1) / B * B);
}

} // namespace

const TPagesPerSheetChoice& PagesPerSheetChoice(int32_t Index) {
    return Choices[std::clamp(Index, 0, PagesPerSheetChoiceCount - 1)];
}

TSheetGrid ChooseSheetGrid(int32_t Choice, int32_t SheetWidth, int32_t SheetHeight,
                           int32_t LargestWidth, int32_t LargestHeight) {
    const TPagesPerSheetChoice& c = PagesPerSheetChoice(Choice);
    const int32_t shortSide = std::min(SheetWidth, SheetHeight);
    const int32_t longSide = std::max(SheetWidth, SheetHeight);
    const double lw = std::max(1, LargestWidth), lh = std::max(1, LargestHeight);
    TSheetGrid best;
    bool found = false;
    for (int orientation = 0; orientation < 2; ++orientation) {
        const int32_t w = orientation == 0 ? shortSide : longSide;
        const int32_t h = orientation == 0 ? longSide : shortSide;
        for (const TSheetGridSize& g : c.Grids) {
            const double scale = std::min(w / lw / g.Columns, h / lh / g.Rows);
            if (!found || scale > best.Scale) {
                found = true;
                best = TSheetGrid{g.Columns, g.Rows, orientation == 1, w, h, scale};
            }
        }
    }
    return best;
}

void LargestPage(std::span<const TSheetPage> Pages, bool AllLandscape, int32_t& Width,
                 int32_t& Height) {
    Width = Height = 0;
    for (const TSheetPage& p : Pages) {
        const bool turn = p.Landscape && !AllLandscape;
        Width = std::max(Width, turn ? p.Height : p.Width);
        Height = std::max(Height, turn ? p.Width : p.Height);
    }
}

double LimitFitFactor(double F, int32_t Margin, int32_t Minimum, int32_t Extent) {
    if (Margin >= Minimum || Extent <= 0) return F;
    const double f = (double(Extent) + 2.0 * Margin - 2.0 * Minimum) / Extent;
    return f < F ? f : F;
}

// ---- Booklets ------------------------------------------------------------------------------

std::vector<int32_t> BookletSlots(int32_t Length, int32_t BookletSize, int32_t PagesPerSide,
                                  int32_t Columns) {
    std::vector<int32_t> slots;
    const int32_t P = std::max(2, PagesPerSide);
    if (Length <= 0) return slots;
    const int32_t size =
        BookletSize == BookletSizeMax ? RoundUp(Length, 4) : std::max(4, BookletSize / 4 * 4);
    // Spreads: the pairs of facing pages of each folded booklet, outer sheet first.
    std::vector<int32_t> spreads;
    for (int32_t start = 0; start < Length; start += size) {
        const int32_t n = std::min(size, RoundUp(Length - start, 4));
        for (int32_t j = 0; j < n / 2; ++j) {
            const int32_t outer = start + n - 1 - j, inner = start + j;
            spreads.push_back(j % 2 == 0 ? outer : inner);
            spreads.push_back(j % 2 == 0 ? inner : outer);
        }
    }
    while (spreads.size() % size_t(2 * P) != 0)
        spreads.push_back(INT_MAX);
    // Side k takes the spreads at k * 2 + r * S (r = 0 .. P/2 - 1), so that the sheets, cut
    // apart, stack into booklets. The stride S is twice the number of sides: every spread
    // then lands on exactly one side. (A stride taken from the page count alone,
    // roundup(roundup(length, 4) div (P / 2), 4), comes out at half of that for 16 pages a
    // side when the length rounds to 36, 68, ... pages, and then prints some pages twice
    // and leaves the last spreads out.)
    const int32_t sides = int32_t(spreads.size()) / P;
    const int32_t stride = 2 * sides;
    const int32_t h = std::max(1, Columns / 2);
    for (int32_t k = 0; k < sides; ++k)
        for (int32_t q = 0; q < P / 2; ++q) {
            // Back sides mirror the spreads within their row.
            const int32_t r = k % 2 == 0 ? q : q + h - 1 - 2 * (q % h);
            const size_t at = size_t(k * 2 + r * stride);
            slots.push_back(spreads[at]);
            slots.push_back(spreads[at + 1]);
        }
    return slots;
}

// ---- Print orders --------------------------------------------------------------------------

namespace {

class TPlanBuilder {
public:
    std::vector<TPrintStep> Steps;
    void Add(TPrintStepKind Kind, int32_t Value = 0, int32_t Step = 0) {
        Steps.push_back(TPrintStep{Kind, Value, Step});
    }
    void Slot(int32_t V) { Add(psSlot, V); }
};

int32_t CeilDiv(int32_t A, int32_t B) {
    return (A + B - 1) / B;
}

// Two-sided by hand, one page per sheet.
void ManualOnePerSheet(TPlanBuilder& B, const TPrintOrderParams& Q) {
    const int32_t L = Q.Length, copies = Q.Copies, flags = Q.PaperFlags & 3;
    const int32_t sheets = CeilDiv(L, 2) * copies;
    auto repeat = [&](auto&& Emit) {
        // Collated: the caller repeats the whole pass; otherwise each item repeats.
        for (int32_t c = 0; c < (Q.Collate ? 1 : copies); ++c)
            Emit();
    };
    auto firstPass = [&] {
        const bool blank = L % 2 == 1;
        if (flags == 1 || flags == 2) {
            for (int32_t i = 0; i < L; ++i)
                if ((i % 2 == 0) == (flags == 1)) repeat([&] { B.Slot(i); });
            if (blank) repeat([&] { B.Add(psBlankPage); });
        } else {
            if (blank) repeat([&] { B.Add(psBlankPage); });
            for (int32_t i = L - 1; i >= 0; --i)
                if ((i % 2 == 1) == (flags == 3)) repeat([&] { B.Slot(i); });
        }
    };
    auto secondPass = [&] {
        for (int32_t i = L - 1; i >= 0; --i)
            if ((i % 2 == 1) == (flags <= 1)) repeat([&] { B.Slot(i); });
    };
    B.Add(psPrompt, sheets, 0);
    B.Add(psStartDoc);
    for (int32_t c = 0; c < (Q.Collate ? copies : 1); ++c)
        firstPass();
    B.Add(psEndDoc);
    B.Add(psPrompt, sheets, 1);
    B.Add(psStartDoc);
    for (int32_t c = 0; c < (Q.Collate ? copies : 1); ++c)
        secondPass();
    B.Add(psEndDoc);
}

// Prints side K (P slots) of a slot sequence; CutAfter: -1 no cut-line steps, else the value
// set after every slot (-2: by the side's parity, fronts only).
void PrintSide(TPlanBuilder& B, int32_t K, int32_t P, int32_t CutAfter) {
    for (int32_t s = K * P; s < K * P + P; ++s) {
        B.Slot(s);
        if (CutAfter == -2)
            B.Add(psCutLines, K % 2 == 0 ? 1 : 0);
        else if (CutAfter >= 0)
            B.Add(psCutLines, CutAfter);
    }
}

// The two passes over sides of P slots (two-sided by hand with several pages a side, and
// booklets by hand). BlankSides: add the blank page that stands for a missing back side.
void ManualSides(TPlanBuilder& B, const TPrintOrderParams& Q, int32_t Length, bool BlankSides,
                 int32_t CutAfter, int32_t Sheets) {
    const int32_t P = Q.PagesPerSide, flags = Q.PaperFlags & 3;
    const int32_t sides = CeilDiv(Length, P);
    const int32_t rest = Length % (2 * P);
    const bool blank = BlankSides && rest >= 1 && rest <= P;
    B.Add(psPrompt, Sheets, 0);
    B.Add(psStartDoc);
    for (int32_t c = 0; c < Q.Copies; ++c) {
        if (flags == 1 || flags == 2) {
            for (int32_t k = 0; k < sides; ++k)
                if ((k % 2 == 0) == (flags == 1)) PrintSide(B, k, P, CutAfter);
            if (blank) B.Add(psBlankPage);
        } else {
            if (blank) B.Add(psBlankPage);
            for (int32_t k = sides - 1; k >= 0; --k)
                if ((k % 2 == 1) == (flags == 3)) PrintSide(B, k, P, CutAfter);
        }
    }
    B.Add(psEndDoc);
    B.Add(psPrompt, Sheets, 1);
    B.Add(psStartDoc);
    for (int32_t c = 0; c < Q.Copies; ++c)
        for (int32_t k = sides - 1; k >= 0; --k)
            if ((k % 2 == 1) == (flags <= 1)) PrintSide(B, k, P, CutAfter);
    B.Add(psEndDoc);
}

} // namespace

std::vector<TPrintStep> BuildPrintPlan(const TPrintOrderParams& Q) {
    TPlanBuilder B;
    const int32_t L = Q.Length, P = std::max(1, Q.PagesPerSide);
    const int32_t copies = std::max(1, Q.Copies);
    TPrintOrderParams q = Q;
    q.Copies = copies;
    q.PagesPerSide = P;
    if (L <= 0) return {};

    if (Q.Booklet) {
        if (Q.Columns % 2 != 0) return {};
        const std::vector<int32_t> slots = BookletSlots(L, Q.BookletSize, P, Q.Columns);
        const int32_t n = int32_t(slots.size());
        B.Add(psProgress, copies * n);
        if (Q.Duplex) {
            // Cut lines fall on front sides: set after each slot by the slot's side.
            B.Add(psStartDoc);
            for (int32_t c = 0; c < copies; ++c)
                for (int32_t s = 0; s < n; ++s) {
                    B.Slot(s);
                    B.Add(psCutLines, (s / P) % 2 == 0 ? 1 : 0);
                }
            B.Add(psEndDoc);
        } else if (L == 1) {
            // The single page lands in the second slot, the front cover's place of a spread.
            B.Add(psStartDoc);
            for (int32_t c = 0; c < copies; ++c) {
                B.Add(psSkipSlot);
                B.Slot(0);
            }
            B.Add(psEndDoc);
            return B.Steps;
        } else {
            ManualSides(B, q, n, false, 1, n / (2 * P) * copies);
        }
        // Slot values are positions in the slot list; turn them into page-list positions.
        for (TPrintStep& s : B.Steps)
            if (s.Kind == psSlot)
                s.Value = slots[size_t(s.Value)] >= L ? L : slots[size_t(s.Value)];
        return B.Steps;
    }

    B.Add(psProgress, copies * L);
    if (!Q.TwoSided || (Q.Duplex && !Q.Booklet)) {
        // One pass; a printer marked duplex makes both sides itself (or, without two-sided
        // printing, is set to one side), a collated copy there being a document of its own.
        const bool docPerCopy = Q.Duplex && Q.Collate;
        if (!docPerCopy) B.Add(psStartDoc);
        if (Q.Collate) {
            for (int32_t c = 0; c < copies; ++c) {
                if (docPerCopy) B.Add(psStartDoc);
                // With several pages a sheet a copy goes on where the one before ended.
                for (int32_t i = 0; i < L; ++i)
                    B.Slot(i);
                if (docPerCopy) B.Add(psEndDoc);
            }
        } else {
            for (int32_t i = 0; i < L; ++i)
                for (int32_t c = 0; c < copies; ++c)
                    B.Slot(i);
        }
        if (!docPerCopy) B.Add(psEndDoc);
        return B.Steps;
    }
    if (P == 1) {
        if (L == 1) {
            B.Add(psStartDoc);
            for (int32_t c = 0; c < copies; ++c)
                B.Slot(0);
            B.Add(psEndDoc);
        } else {
            ManualOnePerSheet(B, q);
        }
        return B.Steps;
    }
    if (L <= P) {
        // Everything fits on one side: one document, the copies one after the other.
        B.Add(psStartDoc);
        for (int32_t c = 0; c < copies; ++c)
            for (int32_t i = 0; i < L; ++i)
                B.Slot(i);
        B.Add(psEndDoc);
        return B.Steps;
    }
    ManualSides(B, q, L, true, -1, CeilDiv(L, 2 * P) * copies);
    return B.Steps;
}

std::vector<int32_t> PlannedPositions(const std::vector<TPrintStep>& Plan, int32_t Length) {
    std::vector<int32_t> out;
    for (const TPrintStep& s : Plan) {
        if (s.Kind == psSlot)
            out.push_back(s.Value < Length ? s.Value : -1);
        else if (s.Kind == psBlankPage)
            out.push_back(-1);
    }
    return out;
}

} // namespace mv
