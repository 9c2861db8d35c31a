// Printing a document: the job's settings (taken from the print dialog), the two-sided
// settings of every printer met so far, page ranges and the page list, and the print job that
// paints pages sheet by sheet onto a printer target. The dialogs sit on top of this; the job
// itself asks its few questions through TPrintHost, so that it runs without any window.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"

namespace mv::platform {
class TDeviceContext;
}

namespace mv {

class TDoc;

// Set from the moment a job's settings are applied until the job is cleaned up. While it is
// set, document windows and rulers paint from the image captured at the job's start.
extern bool PrintingInProgress;

// ---- Two-sided settings ------------------------------------------------------------------

// How one printer prints two-sided.
struct TwoSidedPrinterInfo {
    uint8_t IsDuplex = 0; // 1: the printer prints both sides itself
    uint8_t Binding = 0;  // 0 book, 1 tablet
    // Bit 0: prints on the upper side of a sheet from the input tray; bit 1: sheets leave the
    // printer printed side up.
    uint8_t PaperFlags = 0;

    // Three digits, each value plus '0' ("101": duplex, book, flags 1).
    std::string ToDigits() const;
    // A text shorter than three characters reads as "000".
    static TwoSidedPrinterInfo FromDigits(std::string_view Digits);
    bool operator==(const TwoSidedPrinterInfo&) const = default;
};

// The two-sided settings of every printer met so far: lines in pairs, a printer name followed
// by its three digits, the most recently edited printer first. The option "PrnDuplexInfoEx"
// stores the lines with "||" between them.
class TTwoSidedSettingsList {
public:
    std::vector<std::string> Lines;

    static TTwoSidedSettingsList FromOption(std::string_view Stored);
    std::string ToOption() const;
    // The printer's settings; false (and "000") when the list has no line for it.
    bool Find(std::string_view Printer, TwoSidedPrinterInfo& Info) const;
    // Removes the printer's old two lines and puts the name and the new digits at the top.
    void Put(std::string_view Printer, const TwoSidedPrinterInfo& Info);
};

// ---- Booklet size ------------------------------------------------------------------------

constexpr int32_t BookletSizeMax = 2147483647; // one booklet of all pages
// The value as the settings read it: MaxInt stays, above 64 becomes 64, anything else is
// lowered to a multiple of 4 (at least 4).
int32_t NormalizeBookletSize(int32_t Value);
// The booklet box: items "4", "8", ... "64", "Max" (index 16).
int32_t BookletSizeOfIndex(int32_t Index);
int32_t BookletIndexOfSize(int32_t Size);

// ---- Job settings and page ranges --------------------------------------------------------

enum TPageFilter : uint8_t { pfAllPages = 0, pfOddPages = 1, pfEvenPages = 2 };
enum TPrintRangeKind : uint8_t { prAllPages = 0, prCurrentPage = 1, prSelection = 2, prPages = 3 };

// The settings of the job in progress, taken from the dialog when the user confirms it.
struct PrintJobSettings {
    TPageFilter PageFilter = pfAllPages;
    bool ReverseOrder = false;
    bool Booklet = false;
    int32_t Copies = 1;
    bool Collate = true;
    int32_t PagesPerSheetChoice = 0; // 0..5: 1, 2, 4, 6, 8, 16 pages
    int32_t PaperSizeChoice = 0;     // 0 same as the document, else 1 + predefined paper row
    // Two-sided printing (the option's value for this job) and the printer's settings.
    bool TwoSided = false;
    TwoSidedPrinterInfo Printer;
    int32_t BookletSize = BookletSizeMax;
    bool CutGrid = true;
    int32_t EnvelopePages = 0;
    // The time PRINTDATE fields show for this job (a day count with the time as its fraction);
    // 0: the moment the job starts. The print command sets it before it updates the fields.
    double PrintTime = 0;
};

// Copies typed in the copies box: 1 when the text is not a number.
int32_t ParseCopies(std::string_view Text);

// A pair of zero-based first and last page.
struct TPageRange {
    int32_t First = 0;
    int32_t Last = 0;
    bool operator==(const TPageRange&) const = default;
};

// Reads the text of the "Pages:" box: blanks are ignored, "," and ";" separate ranges, a
// range is one page or "first-last". Each pair must satisfy 1 <= first <= last <= PageCount
// (envelope pages included); a number that cannot be read counts as 0. An empty text gives
// no pairs. False when the text is invalid (Ranges then holds nothing).
bool ParsePageRangeText(std::string_view Text, int32_t PageCount, std::vector<TPageRange>& Ranges);
// The pairs of a print range: all pages but the envelope pages, the caret page, nothing for a
// selection, or the typed ranges.
bool ParsePageRanges(TPrintRangeKind Kind, std::string_view Text, int32_t PageCount,
                     int32_t EnvelopePages, int32_t CaretPage, std::vector<TPageRange>& Ranges);
// The zero-based pages in print order: every page of each pair in turn (overlaps print more
// than once) that passes the filter, reversed at the end with ReverseOrder.
std::vector<int32_t> BuildPageList(const std::vector<TPageRange>& Ranges, TPageFilter Filter,
                                   bool ReverseOrder);

// ---- Printer target ----------------------------------------------------------------------

// A sheet the job asks the printer for: size in twips as the page layout sees it.
struct TSheetRequest {
    int32_t Width = 0;
    int32_t Height = 0;
    bool Landscape = false;
    // Duplex mode for printers that make both sides: 0 leave, 1 simplex, 2 vertical (long
    // edge), 3 horizontal (short edge).
    int32_t Duplex = 0;
    // A predefined paper row (the actual paper chosen), -1 for none.
    int32_t PaperRow = -1;
};

// What the printer reports for a sheet once it is set up.
struct TPrinterSheet {
    int32_t DpiX = 96;
    int32_t DpiY = 96;
    int32_t PhysicalWidth = 0; // device pixels
    int32_t PhysicalHeight = 0;
    int32_t OffsetX = 0; // physical offset of the printable area, device pixels
    int32_t OffsetY = 0;
    TRect MinMargins{}; // the printer's minimum margins in twips (left, top, right, bottom)
};

// Where a job's sheets go: a printer, or a PDF file. Device coordinates count device pixels
// from the printable area's corner. Failures return false with a message in Error.
class TPrinterTarget {
public:
    virtual ~TPrinterTarget() = default;
    virtual std::string PrinterName() const = 0;
    // Sets the next sheets up; called only when the sheet changes.
    virtual bool SetupSheet(const TSheetRequest& Request, TPrinterSheet& Sheet,
                            std::string& Error) = 0;
    virtual bool StartDocument(const std::string& Title, std::string& Error) = 0;
    // The device context of a new page, null on failure.
    virtual platform::TDeviceContext* StartPage(std::string& Error) = 0;
    virtual bool EndPage(std::string& Error) = 0;
    virtual bool EndDocument(std::string& Error) = 0;
    // Called instead of EndDocument when the job stops on a failure.
    virtual void AbortDocument() {}
    // The job is over and every document ended: the target finishes its output.
    virtual bool EndJob(std::string& /*Error*/) { return true; }
};

// Prints into a PDF file at a chosen resolution: every page of the file has the size of its
// sheet; nothing limits the printable area unless MinMargins says so (tests use it).
class TPdfPrinterTarget : public TPrinterTarget {
public:
    explicit TPdfPrinterTarget(std::string FileName, int32_t Dpi = 288);
    ~TPdfPrinterTarget() override;

    TRect MinMargins{}; // twips
    // Pages written so far and the size of each in points.
    struct TPageSize {
        double Width;
        double Height;
    };
    std::vector<TPageSize> PageSizes;
    int32_t DocumentsStarted = 0;

    std::string PrinterName() const override { return "PDF"; }
    bool SetupSheet(const TSheetRequest& Request, TPrinterSheet& Sheet,
                    std::string& Error) override;
    bool StartDocument(const std::string& Title, std::string& Error) override;
    platform::TDeviceContext* StartPage(std::string& Error) override;
    bool EndPage(std::string& Error) override;
    bool EndDocument(std::string& Error) override;
    void AbortDocument() override;
    bool EndJob(std::string& Error) override;

private:
    std::string FFileName;
    int32_t FDpi;
    double FSheetWidthPt = 612, FSheetHeightPt = 792;
    std::unique_ptr<platform::TDeviceContext> FDC;
    bool FPageOpen = false;
};

// ---- Minimum margins -----------------------------------------------------------------------

// Minimum margins the default printer reported for one page size and orientation.
struct TCachedMinMargins {
    int32_t PageWidth = 0; // twips
    int32_t PageHeight = 0;
    bool Landscape = false;
    TRect Margins{}; // twips; empty when the printer could not tell
};

// The minimum margins of the default printer, remembered per page size and orientation for
// the run (a printer query may take long, or never answer). The cache belongs to one printer
// (initially "?"); asking about another printer starts it afresh.
class TMinMarginsCache {
public:
    // Asks the printer: true with Margins in twips, false when it cannot tell.
    using TQuery = std::function<bool(const std::string& Printer, int32_t Width, int32_t Height,
                                      bool Landscape, TRect& Margins)>;

    std::string PrinterName = "?";
    std::vector<TCachedMinMargins> Entries;

    // The cache's answer for the page when it has one (newest first); otherwise Query runs on a
    // worker thread for at most Timeout. Its answer (an empty rectangle for a failure) is
    // cached; when it is late, the newest cached margins of the printer in the same
    // orientation stand in (an empty rectangle when there are none) and nothing is cached, so
    // that a later call asks again.
    TRect Get(const std::string& Printer, int32_t Width, int32_t Height, bool Landscape,
              const TQuery& Query, std::chrono::milliseconds Timeout);
};

// The program's cache.
TMinMarginsCache& MinMarginsCache();

// ---- The job -----------------------------------------------------------------------------

// What the job asks around it. Every method has a harmless default: the questions go to the
// program's message boxes, the turn-the-paper prompt counts as confirmed, progress goes to
// the shell's progress display.
class TPrintHost {
public:
    virtual ~TPrintHost() = default;
    // The margin question: Text is the question, Index the optional question's number (24 or
    // 25). mrYes scales, mrNo prints as is, mrCancel stops.
    virtual int32_t AskMarginFit(const std::string& Text, uint8_t Index);
    // Before pass Step (0 or 1) of two-sided printing by hand: true goes on.
    virtual bool AskTurnPaper(const std::string& PrinterName, int32_t SheetCount, int32_t Step,
                              const TwoSidedPrinterInfo& Info);
    virtual void ShowInfo(const std::string& Text);
    virtual void BeginProgress(int32_t Total, const std::string& Text);
    virtual void SetProgress(int32_t Done);
    virtual void EndProgress(bool Complete);
};

enum TPrintResult : uint8_t {
    prtPrinted = 0,   // every sheet went to the target
    prtCancelled = 1, // the user stopped at a question or a prompt
    prtRefused = 2,   // nothing to print, or a booklet on an odd number of columns
    prtFailed = 3,    // the printer or the file failed; Message says why
};

struct TPrintOutcome {
    TPrintResult Result = prtPrinted;
    std::string Message;
    int32_t SheetsPrinted = 0; // printer pages ended
};

// Prints the pages of Ranges (empty: all pages but the envelope pages) of Doc with Settings on
// Target: applies the job (PrintingInProgress, the printing flags, the printer's resolution as
// zoom), lays the sheets out, prints them in the order the settings ask for and restores the
// document's zoom, view and flags whatever happens. A failing target ends the job with its
// message; the document and the options stay as they were.
TPrintOutcome PrintDocumentPages(TDoc& Doc, const PrintJobSettings& Settings,
                                 const std::vector<TPageRange>& Ranges, TPrinterTarget& Target,
                                 TPrintHost* Host = nullptr, const std::string& Title = {});

// The document name the job shows: the file name after the last "\", "/" or ":".
std::string PrintDocumentTitle(std::string_view FileName);

} // namespace mv
