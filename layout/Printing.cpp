/*
 * Turns stored settings and typed text into values a print job can use, and writes job pages to a
 * PDF file. Typed page ranges pass through a parser that yields zero-based pairs, which are then
 * expanded into a flat page list. The PDF target keeps one device context open across documents: a
 * sheet is set up first, then documents and pages start and end, and ending or aborting the job
 * releases the context. Printer margins come from a cache that puts slow queries on a worker
 * thread with a time limit. The host defaults pass questions and progress on to the program's
 * dialogs.
 */
#include "layout/Printing.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "document/Doc.h"
#include "document/Sections.h"
#include "document/Services.h"
#include "foundation/Colors.h"
#include "foundation/MsgBox.h"
#include "foundation/Units.h"
#include "layout/DocLayout.h"
#include "layout/SheetLayout.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"

namespace mv {

bool PrintingInProgress = false;

// ---- Two-sided settings ------------------------------------------------------------------

std::string TwoSidedPrinterInfo::ToDigits() const {
    // Adding '0' here and subtracting it in FromDigits are both done modulo 256, so a value above
    // 9 still survives the round trip, though its character is no digit.
    return {char('0' + IsDuplex), char('0' + Binding), char('0' + PaperFlags)};
}

TwoSidedPrinterInfo TwoSidedPrinterInfo::FromDigits(std::string_view Digits) {
    if (Digits.size() < 3) Digits = "000";
    auto digit = [&](size_t i) { return uint8_t(uint8_t(Digits[i]) - uint8_t('0')); };
    return TwoSidedPrinterInfo{digit(0), digit(1), digit(2)};
}

TTwoSidedSettingsList TTwoSidedSettingsList::FromOption(std::string_view Stored) {
    TTwoSidedSettingsList list;
    if (Stored.empty()) return list;
    size_t pos = 0;
    while (true) {
        // "A||101||" splits into "A", "101" and an empty piece. ToOption writes the separator
        // after the last line too, which is why that empty piece has to go.
        const size_t end = Stored.find("||", pos);
        list.Lines.emplace_back(
            Stored.substr(pos, end == std::string_view::npos ? end : end - pos));
        if (end == std::string_view::npos) break;
        pos = end + 2;
    }
    // A text that ends in a line break holds no empty last line.
    if (!list.Lines.empty() && list.Lines.back().empty()) list.Lines.pop_back();
    return list;
}

std::string TTwoSidedSettingsList::ToOption() const {
    std::string out;
    for (const std::string& line : Lines) {
        out += line;
        out += "||";
    }
    return out;
}

bool TTwoSidedSettingsList::Find(std::string_view Printer, TwoSidedPrinterInfo& Info) const {
    // The bound i + 1 < size keeps Lines[i + 1] valid and passes over a last name that has no
    // digits after it.
    for (size_t i = 0; i + 1 < Lines.size(); i += 2)
        if (Lines[i] == Printer) {
            Info = TwoSidedPrinterInfo::FromDigits(Lines[i + 1]);
            return true;
        }
    Info = TwoSidedPrinterInfo{};
    return false;
}

void TTwoSidedSettingsList::Put(std::string_view Printer, const TwoSidedPrinterInfo& Info) {
    // After an erase the next pair has moved to position i, so i advances only when nothing was
    // removed. Going on to the end also clears duplicate entries for the printer.
    for (size_t i = 0; i + 1 < Lines.size();) {
        if (Lines[i] == Printer)
            Lines.erase(Lines.begin() + ptrdiff_t(i), Lines.begin() + ptrdiff_t(i) + 2);
        else
            i += 2;
    }
    // Name and digits go in together; a single line inserted at the front would shift every later
    // pair out of step.
    Lines.insert(Lines.begin(), {std::string(Printer), Info.ToDigits()});
}

// ---- Booklet size ------------------------------------------------------------------------

int32_t NormalizeBookletSize(int32_t Value) {
    // This test must come before the limit of 64, which would otherwise swallow the "Max" value.
    // Of the others, 30 becomes 28, and 3 or a negative value becomes 4.
    if (Value == BookletSizeMax) return Value;
    if (Value > 64) return 64;
    return std::max(4, Value) / 4 * 4;
}

int32_t BookletSizeOfIndex(int32_t Index) {
    return Index < 0 || Index >= 16 ? BookletSizeMax : 4 * (Index + 1);
}

int32_t BookletIndexOfSize(int32_t Size) {
    // Rounds first, so a size between two items picks the lower one: 30 becomes 28 and gives index
    // 6, which BookletSizeOfIndex turns back into 28.
    return Size == BookletSizeMax ? 16 : std::clamp((NormalizeBookletSize(Size) - 4) / 4, 0, 15);
}

// ---- Page ranges -------------------------------------------------------------------------

namespace {

// A whole decimal number with an optional sign; 0 when the text is not one.
int32_t ReadNumber(std::string_view S) {
    // from_chars takes a minus sign but no plus sign, so the plus is removed first.
    if (!S.empty() && S[0] == '+') S.remove_prefix(1);
    int32_t v = 0;
    auto [end, ec] = std::from_chars(S.data(), S.data() + S.size(), v);
    // Requiring the end of the text rejects "12a"; a number too large for 32 bits sets ec and
    // gives 0 as well.
    if (S.empty() || ec != std::errc() || end != S.data() + S.size()) return 0;
    return v;
}

} // namespace

int32_t ParseCopies(std::string_view Text) {
    const int32_t n = ReadNumber(Text);
    // ReadNumber returns 0 both for a failure and for a typed zero, so the text itself decides:
    // "abc" gives 1 and "0" gives 0.
    return n == 0 && Text != "0" ? 1 : n;
}

// With 10 pages, "3-5; 8" becomes the pairs {2, 4} and {7, 7}. One bad range rejects the whole
// text. Characters after the first 1023 are not read.
bool ParsePageRangeText(std::string_view Text, int32_t PageCount, std::vector<TPageRange>& Ranges) {
    Ranges.clear();
    std::string s;
    for (char c : Text.substr(0, 1023))
        if (c != ' ' && c != '\t') s += c == ';' ? ',' : c;
    if (s.empty()) return true;
    std::vector<std::string_view> lines;
    // The pieces in lines are views into s, so s must not change until the loop below is done.
    std::string_view rest = s;
    while (true) {
        const size_t comma = rest.find(',');
        lines.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // A trailing separator makes no empty last line.
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    for (std::string_view line : lines) {
        // Splits at the first dash. An open end such as "-3" or "2-" leaves an empty side that
        // reads as 0, and the range test then fails; an empty piece inside "1,,2" fails the same
        // way.
        const size_t dash = line.find('-');
        TPageRange r;
        if (dash == std::string_view::npos) {
            r.First = r.Last = ReadNumber(line);
        } else {
            r.First = ReadNumber(line.substr(0, dash));
            r.Last = ReadNumber(line.substr(dash + 1));
        }
        if (r.First < 1 || r.First > r.Last || r.Last > PageCount) {
            Ranges.clear();
            return false;
        }
        Ranges.push_back(TPageRange{r.First - 1, r.Last - 1});
    }
    return true;
}

bool ParsePageRanges(TPrintRangeKind Kind, std::string_view Text, int32_t PageCount,
                     int32_t EnvelopePages, int32_t CaretPage, std::vector<TPageRange>& Ranges) {
    Ranges.clear();
    switch (Kind) {
    case prAllPages:
        // With 5 pages of which 1 is an envelope page, this gives {0, 3}. When all pages are
        // envelope pages, Last is -1 and BuildPageList adds nothing for the pair.
        Ranges.push_back(TPageRange{0, PageCount - EnvelopePages - 1});
        return true;
    case prCurrentPage:
        Ranges.push_back(TPageRange{CaretPage, CaretPage});
        return true;
    case prSelection:
        return true;
    case prPages:
        return ParsePageRangeText(Text, PageCount, Ranges);
    }
    return true;
}

std::vector<int32_t> BuildPageList(const std::vector<TPageRange>& Ranges, TPageFilter Filter,
                                   bool ReverseOrder) {
    std::vector<int32_t> list;
    // Pages are zero-based here, so p % 2 == 0 picks the odd page numbers 1, 3, 5. The filter
    // looks at the page's number, not its place in the list: {0, 3} with pfOddPages gives 0, 2, or
    // 2, 0 when reversed.
    for (const TPageRange& r : Ranges)
        for (int32_t p = r.First; p <= r.Last; ++p)
            if (Filter == pfAllPages || (Filter == pfOddPages && p % 2 == 0) ||
                (Filter == pfEvenPages && p % 2 == 1))
                list.push_back(p);
    if (ReverseOrder) std::reverse(list.begin(), list.end());
    return list;
}

std::string PrintDocumentTitle(std::string_view FileName) {
    // The colon covers a drive-relative name: "C:a.rtf" gives "a.rtf". A name ending in a
    // separator gives an empty title.
    const size_t at = FileName.find_last_of("\\/:");
    return std::string(at == std::string_view::npos ? FileName : FileName.substr(at + 1));
}

// ---- PDF target --------------------------------------------------------------------------

TPdfPrinterTarget::TPdfPrinterTarget(std::string FileName, int32_t Dpi)
    : FFileName(std::move(FileName)), FDpi(std::clamp(Dpi, 72, 1200)) {}

// Defined here because the header only forward-declares TDeviceContext, and the unique_ptr needs
// the complete type to delete it.
TPdfPrinterTarget::~TPdfPrinterTarget() = default;

bool TPdfPrinterTarget::SetupSheet(const TSheetRequest& Request, TPrinterSheet& Sheet,
                                   std::string& Error) {
    if (Request.Width <= 0 || Request.Height <= 0) {
        Error = "Cannot initialize printer";
        return false;
    }
    // A twip is 1/20 point and 1/1440 inch: a width of 12240 is 612 points, and 2448 pixels at 288
    // dpi. The pixel product is computed in double so that it cannot overflow 32 bits.
    FSheetWidthPt = Request.Width / 20.0;
    FSheetHeightPt = Request.Height / 20.0;
    Sheet.DpiX = Sheet.DpiY = FDpi;
    Sheet.PhysicalWidth = int32_t(std::lround(double(Request.Width) * FDpi / 1440));
    Sheet.PhysicalHeight = int32_t(std::lround(double(Request.Height) * FDpi / 1440));
    Sheet.OffsetX = Sheet.OffsetY = 0;
    Sheet.MinMargins = MinMargins;
    return true;
}

bool TPdfPrinterTarget::StartDocument(const std::string&, std::string& Error) {
    // Several documents of one job (copies, the passes of two-sided printing) go into one
    // file one after the other.
    ++DocumentsStarted;
    // The count above rises for every document, but only the first creates the context. It takes
    // the size from the latest SetupSheet, so that call belongs before this one.
    if (FDC) return true;
    try {
        FDC = platform::TDeviceContext::CreatePdf(FFileName, FSheetWidthPt, FSheetHeightPt);
    } catch (const std::exception& e) {
        Error = e.what();
        return false;
    }
    return true;
}

platform::TDeviceContext* TPdfPrinterTarget::StartPage(std::string& Error) {
    if (!FDC) {
        Error = "The print document was not started";
        return nullptr;
    }
    // Set for every page, since SetupSheet may have changed the sheet since the context was
    // created or the last page began.
    FDC->SetPageSize(FSheetWidthPt, FSheetHeightPt);
    // Logical units are device pixels at the target's resolution.
    FDC->SetWindowOrg(0, 0);
    FDC->SetViewportOrg(0, 0);
    // FDpi logical units map onto 72 points, one inch: at 288 dpi, x = 144 lands 36 points from
    // the left.
    FDC->SetWindowExt(FDpi, FDpi);
    FDC->SetViewportExt(72, 72);
    FPageOpen = true;
    PageSizes.push_back(TPageSize{FSheetWidthPt, FSheetHeightPt});
    return FDC.get();
}

bool TPdfPrinterTarget::EndPage(std::string& Error) {
    if (!FDC || !FPageOpen) {
        Error = "No page is open";
        return false;
    }
    FDC->NewPage();
    FPageOpen = false;
    return true;
}

bool TPdfPrinterTarget::EndDocument(std::string& Error) {
    // Every document of the job goes into the one file; EndJob finishes it.
    if (FDC && FPageOpen) return EndPage(Error);
    return true;
}

// Succeeds without doing anything when no document was started or the job was aborted. The context
// is released even when writing fails, so a second call does not finish the file twice.
bool TPdfPrinterTarget::EndJob(std::string& Error) {
    if (!FDC) return true;
    const bool ok = FDC->EndDocument();
    FDC.reset();
    if (!ok) Error = "Cannot write the print file " + FFileName;
    return ok;
}

void TPdfPrinterTarget::AbortDocument() {
    // The result is dropped because the job is already failing and this method has no way to
    // report another error.
    if (FDC) FDC->EndDocument();
    FDC.reset();
}

// ---- Minimum margins ---------------------------------------------------------------------

TRect TMinMarginsCache::Get(const std::string& Printer, int32_t Width, int32_t Height,
                            bool Landscape, const TQuery& Query,
                            std::chrono::milliseconds Timeout) {
    // Entries belong to PrinterName alone, so they are searched only when the names match.
    if (Printer == PrinterName)
        for (auto it = Entries.rbegin(); it != Entries.rend(); ++it)
            if (it->PageWidth == Width && it->PageHeight == Height && it->Landscape == Landscape)
                return it->Margins;
    if (!Query) return {};
    // The worker keeps its own share of the answer, so a late one harms nobody.
    struct TAnswer {
        std::mutex Lock;
        std::condition_variable Done;
        bool Finished = false, Ok = false;
        TRect Margins{};
    };
    auto answer = std::make_shared<TAnswer>();
    // The thread is detached and may outlive this call, so everything is captured by value;
    // references to the parameters would dangle. Whatever Query itself refers to must live as long
    // as the thread.
    std::thread([answer, Query, Printer, Width, Height, Landscape] {
        TRect m{};
        bool ok = false;
        // An exception that left the thread function would terminate the program, so it counts as
        // a failed query.
        try {
            ok = Query(Printer, Width, Height, Landscape, m);
        } catch (...) {
            ok = false;
        }
        // Locked only after the query has returned; holding the lock during a slow query would
        // keep the caller from waking at its timeout.
        std::lock_guard<std::mutex> hold(answer->Lock);
        answer->Finished = true;
        answer->Ok = ok;
        answer->Margins = ok ? m : TRect{};
        answer->Done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> wait(answer->Lock);
    // The predicate covers an answer that came before the wait began, as well as spurious
    // wake-ups.
    if (!answer->Done.wait_for(wait, Timeout, [&] { return answer->Finished; })) {
        if (Printer == PrinterName)
            for (auto it = Entries.rbegin(); it != Entries.rend(); ++it)
                if (it->Landscape == Landscape) return it->Margins;
        return {};
    }
    // The switch to another printer happens only once an answer is in, so a timeout leaves the old
    // printer's entries in place.
    if (Printer != PrinterName) {
        Entries.clear();
        PrinterName = Printer;
    }
    // A failed query is stored too, as an empty rectangle, so the same page does not ask this
    // printer again.
    Entries.push_back(TCachedMinMargins{Width, Height, Landscape, answer->Margins});
    return answer->Margins;
}

TMinMarginsCache& MinMarginsCache() {
    // Created on the first call and returned by reference, so all callers share the same entries.
    static TMinMarginsCache cache;
    return cache;
}

// ---- Host defaults -----------------------------------------------------------------------

int32_t TPrintHost::AskMarginFit(const std::string& Text, uint8_t Index) {
    // The dialog's result is returned unchanged, so it must be one of the mr values the job
    // expects.
    return ShowOptionalMsgDlg(Text, mtConfirmation, Index);
}
// Returning true lets a job whose host does not override this go through both passes without
// stopping.
bool TPrintHost::AskTurnPaper(const std::string&, int32_t, int32_t, const TwoSidedPrinterInfo&) {
    return true;
}
void TPrintHost::ShowInfo(const std::string& Text) {
    ShowInfoMsg(Text);
}
void TPrintHost::BeginProgress(int32_t Total, const std::string& Text) {
    ProgressReport().BeginProgress(Total, Text);
}
void TPrintHost::SetProgress(int32_t Done) {
    ProgressReport().SetProgress(Done);
}
void TPrintHost::EndProgress(bool Complete) {
    ProgressReport().EndProgress(Complete);
}

} // namespace mv
