/*
 * Works out envelope sizes, places on the paper and page order, and builds and prints envelope
 * pages. BuildEnvelopeDocument creates a separate document, fills it through
 * AddEnvelopesToDocument and lays it out, so its pages can be counted and printed.
 * PrintEnvelopePages spells out copies as a list of single-page ranges and wraps the printer in a
 * TEnvelopeFeedTarget. Its SetupSheet chooses the paper and shifts the sheet's offsets so that
 * each page lands where the feed method wants it.
 */
#include "panels/EnvelopeRules.h"

#include <algorithm>
#include <cmath>

#include "document/Doc.h"
#include "document/Par.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "layout/DocLayout.h"

namespace mv {

// Row 0 of the result is FirstEnvelopeSize in the paper table. EnvelopeSizeRow and
// EnvelopeSizeOfRow use the same shift, so the three must change together.
std::vector<std::string> EnvelopeSizeNames() {
    std::vector<std::string> Names;
    for (int Row = FirstEnvelopeSize; Row <= LastEnvelopeSize; ++Row)
        Names.push_back(GetPaperSizeName(Row, true));
    return Names;
}

int32_t EnvelopeSizeRow(int32_t Width, int32_t Height) {
    const int Row = FindEnvelopeSize(Width, Height);
    return Row < 0 ? -1 : Row - FirstEnvelopeSize;
}

// Row must be one that EnvelopeSizeNames lists; it is not checked here. The sides are sorted, so
// Width is the longer one however the table stores them.
void EnvelopeSizeOfRow(int32_t Row, int32_t& Width, int32_t& Height) {
    const TPredefinedPageInfo& P = PaperSizes()[size_t(FirstEnvelopeSize + Row)];
    Width = std::max(P.Width, P.Height);
    Height = std::min(P.Width, P.Height);
}

bool EnvelopeFeedLandscape(int32_t FeedMethod) {
    return FeedMethod >= 3 && FeedMethod <= 5;
}

TPoint EnvelopeFeedOffset(int32_t FeedMethod, bool FaceUp, int32_t PaperW, int32_t PaperH,
                          int32_t EnvW, int32_t EnvH) {
    // An envelope larger than the paper leaves no spare room instead of a negative one, so it
    // starts at the edge. On 12240 x 15840 paper, a 13680 x 5940 envelope gives SpareW 0 and
    // SpareH 9900.
    const int32_t SpareW = std::max(0, PaperW - EnvW), SpareH = std::max(0, PaperH - EnvH);
    switch (FeedMethod) {
    case 1:
        return {SpareW / 2, 0};
    case 2:
        return {SpareW, 0};
    case 4:
        return {0, SpareH / 2};
    case 3:
        return FaceUp ? TPoint{0, SpareH} : TPoint{0, 0};
    case 5:
        return FaceUp ? TPoint{0, 0} : TPoint{0, SpareH};
    default:
        return {0, 0};
    }
}

TEnvelopePaper EnvelopeSheet(const std::vector<TEnvelopePaper>& Papers, int32_t EnvW, int32_t EnvH,
                             bool Landscape) {
    const TEnvelopePaper* Best = nullptr;
    int64_t BestArea = 0;
    for (const TEnvelopePaper& P : Papers) {
        const int32_t Short = std::min(P.Width, P.Height), Long = std::max(P.Width, P.Height);
        if (Short <= 0) continue;
        // Papers are compared by their sorted sides, so a paper listed with its longer side first
        // is still judged correctly.
        const int32_t Across = Landscape ? Long : Short, Down = Landscape ? Short : Long;
        if (EnvW > Across || EnvH > Down) continue;
        // The product needs 64 bits: 50000 x 50000 twips is already 2,500,000,000.
        const int64_t Area = int64_t(Short) * Long;
        // Only a strictly smaller area replaces the choice, so of two equal papers the one listed
        // first wins.
        if (!Best || Area < BestArea) {
            Best = &P;
            BestArea = Area;
        }
    }
    if (!Best) return {EnvW, EnvH};
    const int32_t Short = std::min(Best->Width, Best->Height);
    const int32_t Long = std::max(Best->Width, Best->Height);
    return Landscape ? TEnvelopePaper{Long, Short} : TEnvelopePaper{Short, Long};
}

std::vector<int32_t> EnvelopePrintOrder(int32_t Pages, int32_t Copies, bool Collate) {
    std::vector<int32_t> Order;
    // Zero or negative copies count as one.
    Copies = std::max(1, Copies);
    // With 2 pages and 3 copies, collated gives 0 1 0 1 0 1, otherwise 0 0 0 1 1 1.
    if (Collate) {
        for (int32_t C = 0; C < Copies; ++C)
            for (int32_t P = 0; P < Pages; ++P)
                Order.push_back(P);
    } else {
        for (int32_t P = 0; P < Pages; ++P)
            for (int32_t C = 0; C < Copies; ++C)
                Order.push_back(P);
    }
    return Order;
}

void AddEnvelopesToDocument(TDoc& Doc, const std::vector<std::string>& Addresses,
                            const std::string& ReturnAddress) {
    for (const std::string& Address : Addresses) {
        // The last paragraph is looked up again for each address, because the envelope before it
        // has lengthened the text.
        const int32_t Last = Doc.StoryLastPar(stBody);
        Doc.SetCaretAt(Last, std::max(0, Doc.Par(Last).CharCount() - 1), 0, 4);
        // The only section of an empty document becomes the first envelope.
        const bool Empty = Last == 0 && Doc.Par(0).CharCount() <= 1;
        Doc.CreateEnvelope(Address, ReturnAddress, Empty ? 1 : 0);
    }
    Doc.UpdateSectionBounds();
}

std::unique_ptr<TDoc> BuildEnvelopeDocument(const std::vector<std::string>& Addresses,
                                            const std::string& ReturnAddress) {
    if (Addresses.empty()) return nullptr;
    auto Doc = std::make_unique<TDoc>(true);
    Doc->InitNewDocument();
    AddEnvelopesToDocument(*Doc, Addresses, ReturnAddress);
    // Paragraphs are formatted first, then the old pages are dropped and new ones built from the
    // formatted text. PrintBtnClick relies on this when it asks for the page count.
    DocLayout(*Doc).ReformatAll();
    DocLayout(*Doc).ResetPages();
    DocLayout(*Doc).PaginateAll();
    return Doc;
}

TEnvelopeFeedTarget::TEnvelopeFeedTarget(TPrinterTarget& Inner, int32_t FeedMethod, bool FaceUp,
                                         std::vector<TEnvelopePaper> Papers)
    : FInner(Inner), FFeedMethod(FeedMethod), FFaceUp(FaceUp), FPapers(std::move(Papers)) {}

bool TEnvelopeFeedTarget::SetupSheet(const TSheetRequest& Request, TPrinterSheet& Sheet,
                                     std::string& Error) {
    // The smallest paper that holds the envelope (or the envelope's own size), turned as the
    // feed method says.
    TSheetRequest R = Request;
    R.Landscape = EnvelopeFeedLandscape(FFeedMethod);
    const TEnvelopePaper Paper = EnvelopeSheet(FPapers, Request.Width, Request.Height, R.Landscape);
    R.Width = Paper.Width;
    R.Height = Paper.Height;
    R.PaperRow = -1;
    // The inner target must set up the sheet first, since its resolution and physical size are
    // needed to place the envelope.
    if (!FInner.SetupSheet(R, Sheet, Error)) return false;
    // The envelope in device pixels on the paper the printer reports.
    const int32_t EnvW = int32_t(std::lround(Request.Width * double(Sheet.DpiX) / 1440.0));
    // There are 1440 twips to the inch, so a side of 13680 twips at 600 dpi is 9.5 inches or 5700
    // pixels.
    const int32_t EnvH = int32_t(std::lround(Request.Height * double(Sheet.DpiY) / 1440.0));
    const TPoint At = EnvelopeFeedOffset(FFeedMethod, FFaceUp, Sheet.PhysicalWidth,
                                         Sheet.PhysicalHeight, EnvW, EnvH);
    // Lowering the offsets moves the painted page right and down to the envelope's corner.
    Sheet.OffsetX -= At.X;
    Sheet.OffsetY -= At.Y;
    return true;
}

TPrintOutcome PrintEnvelopePages(TDoc& Doc, int32_t First, int32_t Count, int32_t Copies,
                                 bool Collate, TPrinterTarget& Target,
                                 const std::vector<TEnvelopePaper>& Papers, TPrintHost* Host) {
    std::vector<TPageRange> Ranges;
    for (const int32_t P : EnvelopePrintOrder(Count, Copies, Collate))
        Ranges.push_back({First + P, First + P});
    PrintJobSettings Settings;
    // The ranges already repeat each page for its copies, so the job itself must print once. Two
    // collated copies of pages 4 and 5 are the ranges 4, 5, 4, 5.
    Settings.Copies = 1;
    const TEnvelopeOptions& Env = Options.Internal.Envelopes;
    TEnvelopeFeedTarget Feed(Target, Env.FeedMethod, Env.FeedFace, Papers);
    return PrintDocumentPages(Doc, Settings, Ranges, Feed, Host, "Mervolin - Envelopes");
}

} // namespace mv
