// What envelope printing computes without a window: the size box's rows, where an envelope
// lies on the printer's paper for each feed method, the order of the printed pages with and
// without collation, the hidden document of envelope pages, and the print job on a printer
// or into a PDF file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layout/Printing.h"

namespace mv {

class TDoc;

// The envelope sizes offered (rows of the predefined paper table, landscape names).
std::vector<std::string> EnvelopeSizeNames();
// The box row of the envelope of this size (width the longer side); -1 for "custom".
int32_t EnvelopeSizeRow(int32_t Width, int32_t Height);
// The size of a box row: Width the longer side.
void EnvelopeSizeOfRow(int32_t Row, int32_t& Width, int32_t& Height);

// Feed methods 3-5 feed the envelope turned: the paper is set up landscape.
bool EnvelopeFeedLandscape(int32_t FeedMethod);
// Where the envelope's corner lies on paper of PaperW x PaperH (any unit, the envelope in the
// same): 1 centred across, 2 at the right edge, 4 centred down, 3 face up and 5 face down at
// the bottom edge, all others at the top-left corner.
TPoint EnvelopeFeedOffset(int32_t FeedMethod, bool FaceUp, int32_t PaperW, int32_t PaperH,
                          int32_t EnvW, int32_t EnvH);
// A paper a printer offers, in twips, portrait (the shorter side first).
struct TEnvelopePaper {
    int32_t Width = 0;
    int32_t Height = 0;
};
// The sheet an envelope of EnvW x EnvH twips (EnvW the longer side) is printed on: the
// smallest of the printer's Papers (by area) that holds it as the feed method turns the paper
// (landscape: the longer side across), else a sheet of the envelope's own size. Out: the sheet
// as it is set up (landscape: the longer side as its width).
TEnvelopePaper EnvelopeSheet(const std::vector<TEnvelopePaper>& Papers, int32_t EnvW, int32_t EnvH,
                             bool Landscape);

// Zero-based pages in print order: collated, the whole range once per copy; else each page
// as many times as copies.
std::vector<int32_t> EnvelopePrintOrder(int32_t Pages, int32_t Copies, bool Collate);

// A windowless document with one envelope section per address (the return address unless
// empty), laid out; null when no address is given.
std::unique_ptr<TDoc> BuildEnvelopeDocument(const std::vector<std::string>& Addresses,
                                            const std::string& ReturnAddress);
// Adds one envelope per address at the end of the main text of Doc.
void AddEnvelopesToDocument(TDoc& Doc, const std::vector<std::string>& Addresses,
                            const std::string& ReturnAddress);

// A printer target that places each envelope on the paper by the feed method (the job then
// paints there instead of the printable area's corner).
class TEnvelopeFeedTarget : public TPrinterTarget {
public:
    // Papers: what the printer offers (empty: each sheet takes the envelope's size).
    TEnvelopeFeedTarget(TPrinterTarget& Inner, int32_t FeedMethod, bool FaceUp,
                        std::vector<TEnvelopePaper> Papers = {});
    std::string PrinterName() const override { return FInner.PrinterName(); }
    bool SetupSheet(const TSheetRequest& Request, TPrinterSheet& Sheet,
                    std::string& Error) override;
    bool StartDocument(const std::string& Title, std::string& Error) override {
        return FInner.StartDocument(Title, Error);
    }
    platform::TDeviceContext* StartPage(std::string& Error) override {
        return FInner.StartPage(Error);
    }
    bool EndPage(std::string& Error) override { return FInner.EndPage(Error); }
    bool EndDocument(std::string& Error) override { return FInner.EndDocument(Error); }
    void AbortDocument() override { FInner.AbortDocument(); }
    bool EndJob(std::string& Error) override { return FInner.EndJob(Error); }

private:
    TPrinterTarget& FInner;
    int32_t FFeedMethod;
    bool FFaceUp;
    std::vector<TEnvelopePaper> FPapers;
};

// Prints Count pages of Doc from First (zero-based) on Target in the order of copies and
// collation, each placed by the feed method of the settings on the sheet EnvelopeSheet picks
// from Papers.
TPrintOutcome PrintEnvelopePages(TDoc& Doc, int32_t First, int32_t Count, int32_t Copies,
                                 bool Collate, TPrinterTarget& Target,
                                 const std::vector<TEnvelopePaper>& Papers = {},
                                 TPrintHost* Host = nullptr);

} // namespace mv
