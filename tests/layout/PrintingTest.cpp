// Printing: the two-sided settings list, booklet sizes, page ranges and page lists, and whole
// print jobs into PDF files (page count, sheet size and text), with the job's questions, a
// failing printer and the state the job must leave as it found it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Sections.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "layout/HeadlessRender.h"
#include "layout/Page.h"
#include "layout/Printing.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"
#include "tests/document/Fakes.h"
#include "tests/panels/PanelTestDocs.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace printingtest {

// ---- Settings ------------------------------------------------------------------------------

TEST(PrintSettings, TwoSidedDigitsAndTheStoredList) {
    EXPECT_EQ((TwoSidedPrinterInfo{1, 0, 1}).ToDigits(), "101");
    EXPECT_EQ(TwoSidedPrinterInfo::FromDigits("013"), (TwoSidedPrinterInfo{0, 1, 3}));
    EXPECT_EQ(TwoSidedPrinterInfo::FromDigits("1"), TwoSidedPrinterInfo{});

    TTwoSidedSettingsList list = TTwoSidedSettingsList::FromOption("Laser||101||Inkjet||002||");
    ASSERT_EQ(list.Lines.size(), 4u);
    TwoSidedPrinterInfo info;
    ASSERT_TRUE(list.Find("Inkjet", info));
    EXPECT_EQ(info, (TwoSidedPrinterInfo{0, 0, 2}));
    EXPECT_FALSE(list.Find("Other", info));
    EXPECT_EQ(info, TwoSidedPrinterInfo{});
    // An edited printer moves to the top with its new digits.
    list.Put("Inkjet", TwoSidedPrinterInfo{0, 0, 1});
    EXPECT_EQ(list.ToOption(), "Inkjet||001||Laser||101||");
    list.Put("New", TwoSidedPrinterInfo{1, 1, 0});
    EXPECT_EQ(list.ToOption(), "New||110||Inkjet||001||Laser||101||");
    EXPECT_TRUE(TTwoSidedSettingsList::FromOption("").Lines.empty());
    // Written and read back unchanged.
    EXPECT_EQ(TTwoSidedSettingsList::FromOption(list.ToOption()).Lines, list.Lines);
}

TEST(PrintSettings, BookletSizes) {
    const struct {
        int32_t Stored, Read;
    } cases[] = {
        {70, 64}, {10, 8}, {2, 4}, {64, 64}, {65, 64}, {4, 4}, {BookletSizeMax, BookletSizeMax}};
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeBookletSize(c.Stored), c.Read) << c.Stored;
    EXPECT_EQ(BookletSizeOfIndex(0), 4);
    EXPECT_EQ(BookletSizeOfIndex(15), 64);
    EXPECT_EQ(BookletSizeOfIndex(16), BookletSizeMax);
    EXPECT_EQ(BookletIndexOfSize(BookletSizeMax), 16);
    EXPECT_EQ(BookletIndexOfSize(12), 2);
    EXPECT_EQ(ParseCopies("3"), 3);
    EXPECT_EQ(ParseCopies("x"), 1);
    EXPECT_EQ(ParseCopies(""), 1);
    EXPECT_EQ(PrintDocumentTitle("C:\\Docs\\Letter.rtf"), "Letter.rtf");
    EXPECT_EQ(PrintDocumentTitle("/home/u/a b.rtf"), "a b.rtf");
}

// ---- Page ranges ---------------------------------------------------------------------------

TEST(PageRanges, TypedRanges) {
    const struct {
        const char* Text;
        int32_t Pages;
        bool Valid;
        std::vector<int32_t> List; // one-based pages
    } cases[] = {
        {"1-3, 5;7", 9, true, {1, 2, 3, 5, 7}},
        {"1 - 3", 9, true, {1, 2, 3}},
        {" 2 ", 9, true, {2}},
        {"", 9, true, {}},
        {"9", 9, true, {9}},
        {"3-3,1-2", 9, true, {3, 1, 2}},
        {"1-3,2", 9, true, {1, 2, 3, 2}},
        {"4,", 9, true, {4}},
        {"3-1", 9, false, {}},
        {"0", 9, false, {}},
        {"12", 9, false, {}},
        {"1-12", 9, false, {}},
        {"a", 9, false, {}},
        {"1-x", 9, false, {}},
        {"1,,2", 9, false, {}},
        {"1-2-3", 9, false, {}},
        {"-2", 9, false, {}},
    };
    for (const auto& c : cases) {
        std::vector<TPageRange> ranges;
        EXPECT_EQ(ParsePageRangeText(c.Text, c.Pages, ranges), c.Valid) << c.Text;
        std::vector<int32_t> list = BuildPageList(ranges, pfAllPages, false);
        for (int32_t& p : list)
            ++p;
        EXPECT_EQ(list, c.List) << c.Text;
    }
}

TEST(PageRanges, KindsFiltersAndReverse) {
    std::vector<TPageRange> r;
    // Five pages, one of them an envelope page: "All pages" is four.
    ASSERT_TRUE(ParsePageRanges(prAllPages, "", 5, 1, 2, r));
    EXPECT_EQ(r, (std::vector<TPageRange>{{0, 3}}));
    ASSERT_TRUE(ParsePageRanges(prCurrentPage, "", 5, 1, 2, r));
    EXPECT_EQ(r, (std::vector<TPageRange>{{2, 2}}));
    ASSERT_TRUE(ParsePageRanges(prSelection, "", 5, 1, 2, r));
    EXPECT_TRUE(r.empty());
    // Typed ranges may name the envelope pages.
    ASSERT_TRUE(ParsePageRanges(prPages, "5", 5, 1, 2, r));
    EXPECT_FALSE(ParsePageRanges(prPages, "6", 5, 1, 2, r));

    const std::vector<TPageRange> six{{0, 5}};
    const struct {
        TPageFilter Filter;
        bool Reverse;
        std::vector<int32_t> List;
    } cases[] = {
        {pfAllPages, false, {0, 1, 2, 3, 4, 5}}, {pfOddPages, false, {0, 2, 4}},
        {pfOddPages, true, {4, 2, 0}},           {pfEvenPages, false, {1, 3, 5}},
        {pfEvenPages, true, {5, 3, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildPageList(six, c.Filter, c.Reverse), c.List);
}

// ---- Print jobs into PDF -------------------------------------------------------------------

std::string Slurp(const std::filesystem::path& F) {
    std::ifstream In(F, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

int PdfPages(const std::string& Pdf) {
    static const std::regex PageObject("/Type\\s*/Page[^s]");
    return int(std::distance(std::sregex_iterator(Pdf.begin(), Pdf.end(), PageObject),
                             std::sregex_iterator()));
}

// The text of a PDF file by pdftotext; empty (and Available false) without the tool.
std::string PdfText(const std::filesystem::path& F, bool& Available) {
    Available = std::system("command -v pdftotext >/dev/null 2>&1") == 0;
    if (!Available) return {};
    const std::filesystem::path out = F.string() + ".txt";
    const std::string cmd = "pdftotext -layout '" + F.string() + "' '" + out.string() + "'";
    if (std::system(cmd.c_str()) != 0) return {};
    return Slurp(out);
}

// A host that records the job's questions and answers them as told.
class TRecordingHost : public TPrintHost {
public:
    int32_t FitAnswer = mrYes;
    std::vector<uint8_t> FitIndexes;
    std::string FitText;
    std::vector<int32_t> Prompts;
    bool PromptAnswer = true;
    std::vector<std::string> Infos;
    int32_t ProgressTotal = 0, ProgressDone = 0;
    bool Ended = false;

    int32_t AskMarginFit(const std::string& Text, uint8_t Index) override {
        FitIndexes.push_back(Index);
        FitText = Text;
        return FitAnswer;
    }
    bool AskTurnPaper(const std::string&, int32_t Sheets, int32_t Step,
                      const TwoSidedPrinterInfo&) override {
        Prompts.push_back(Step * 1000 + Sheets);
        return PromptAnswer;
    }
    void ShowInfo(const std::string& Text) override { Infos.push_back(Text); }
    void BeginProgress(int32_t Total, const std::string&) override { ProgressTotal = Total; }
    void SetProgress(int32_t Done) override { ProgressDone = Done; }
    void EndProgress(bool) override { Ended = true; }
};

class PrintJob : public ::testing::Test {
protected:
    // A document of Pages Letter pages, page k holding "Page k".
    void MakeDoc(int32_t Pages) {
        Doc = std::make_unique<TDoc>(true);
        std::string text;
        for (int32_t i = 1; i <= Pages; ++i)
            text += "Page " + std::to_string(i) + (i < Pages ? "\n" : "");
        SetPlainText(*Doc, text);
        for (int32_t i = 1; i < Pages; ++i)
            Doc->Par(i).ParFormat.PageBreakBefore = 1;
    }
    TPrintOutcome Print(const PrintJobSettings& S, TPrinterTarget& Target,
                        const std::vector<TPageRange>& Ranges = {}) {
        return PrintDocumentPages(*Doc, S, Ranges, Target, &Host, "test");
    }

    TWindowlessRoot Env;
    std::unique_ptr<TDoc> Doc;
    TRecordingHost Host;
    test::TempDir Dir;
};

TEST_F(PrintJob, PagesGoToPdfWithTheirSizeAndText) {
    MakeDoc(5);
    const int32_t zoom = DocLayout(*Doc).Zoom;
    const std::filesystem::path file = Dir / "job.pdf";
    TPdfPrinterTarget target(file.string());
    PrintJobSettings s;
    s.PageFilter = pfOddPages;
    s.ReverseOrder = true;
    const TPrintOutcome out = Print(s, target);
    ASSERT_EQ(out.Result, prtPrinted) << out.Message;
    EXPECT_EQ(out.SheetsPrinted, 3);
    EXPECT_EQ(DocLayout(*Doc).PageCount(), 5);
    const std::string pdf = Slurp(file);
    EXPECT_EQ(PdfPages(pdf), 3);
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 612 792 ]"), std::string::npos);
    EXPECT_EQ(Host.ProgressTotal, 3);
    EXPECT_EQ(Host.ProgressDone, 3);
    EXPECT_TRUE(Host.Ended);
    EXPECT_GT(Doc->Printed, 0); // the time PRINTDATE fields show
    // The job leaves the document's zoom and flags as they were.
    EXPECT_EQ(DocLayout(*Doc).Zoom, zoom);
    EXPECT_FALSE(Doc->Flag(dfPrintDrawing));
    EXPECT_FALSE(PrintingInProgress);

    bool tool = false;
    const std::string text = PdfText(file, tool);
    if (!tool) GTEST_SKIP() << "pdftotext is not installed: the text of the PDF is not checked";
    const size_t p5 = text.find("Page 5"), p3 = text.find("Page 3"), p1 = text.find("Page 1");
    ASSERT_NE(p5, std::string::npos) << text;
    ASSERT_NE(p3, std::string::npos);
    ASSERT_NE(p1, std::string::npos);
    EXPECT_LT(p5, p3);
    EXPECT_LT(p3, p1);
    EXPECT_EQ(text.find("Page 2"), std::string::npos);
}

// Text in a font that is not installed is printed in its own script: the face standing in
// reads the run's bytes in the font's character set, and the letters are the text's own
// (Cyrillic bytes of a Cyrillic font, never the Western letters of the same bytes).
TEST_F(PrintJob, TextInAFontThatIsNotInstalledPrintsInItsOwnScript) {
    Doc = test::LoadRtfText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Pragmatica;}"
                            "{\\f2\\fcharset161 Unknown Greek Face;}}"
                            "\\f1 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\f2 \\'e1\\'e2\\'e3\\par}");
    ASSERT_NE(Doc, nullptr);
    const std::filesystem::path file = Dir / "script.pdf";
    TPdfPrinterTarget target(file.string());
    const TPrintOutcome out = Print(PrintJobSettings(), target);
    ASSERT_EQ(out.Result, prtPrinted) << out.Message;
    bool tool = false;
    const std::string text = PdfText(file, tool);
    if (!tool) GTEST_SKIP() << "pdftotext is not installed: the text of the PDF is not checked";
    EXPECT_NE(text.find("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"), std::string::npos)
        << text; // Привет
    EXPECT_NE(text.find("\xCE\xB1\xCE\xB2\xCE\xB3"), std::string::npos) << text; // αβγ
}

TEST_F(PrintJob, TwoPagesPerSheetOnLandscapeSheets) {
    MakeDoc(5);
    const std::filesystem::path file = Dir / "nup.pdf";
    TPdfPrinterTarget target(file.string(), 96);
    PrintJobSettings s;
    s.PagesPerSheetChoice = 1;
    s.Copies = 2;
    const TPrintOutcome out = Print(s, target, {{0, 2}});
    ASSERT_EQ(out.Result, prtPrinted) << out.Message;
    // Three pages two to a sheet, twice: the second copy goes on beside the first one's end.
    const std::string pdf = Slurp(file);
    EXPECT_EQ(PdfPages(pdf), 3);
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 792 612 ]"), std::string::npos);
    ASSERT_EQ(target.PageSizes.size(), 3u);
    EXPECT_EQ(target.PageSizes[0].Width, 792);
    bool tool = false;
    const std::string text = PdfText(file, tool);
    if (!tool) GTEST_SKIP() << "pdftotext is not installed: the text of the PDF is not checked";
    // Sheets are separated by form feeds; the first holds pages 1 and 2 side by side.
    const std::string first = text.substr(0, text.find('\f'));
    EXPECT_NE(first.find("Page 1"), std::string::npos) << text;
    EXPECT_NE(first.find("Page 2"), std::string::npos) << text;
    EXPECT_EQ(first.find("Page 3"), std::string::npos) << text;
}

TEST_F(PrintJob, LandscapePagesAmongPortraitOnesAreTurned) {
    Doc = std::make_unique<TDoc>(true);
    SetPlainText(*Doc, "Upright\nTurned");
    // The second page lies in a landscape section of its own.
    TPar& first = Doc->Par(0);
    first.Text.SetSize(first.Text.Size - 8);
    first.Chars.SetSize(first.Chars.Size - 1);
    auto section = std::make_unique<TSection>(Doc.get());
    section->SetDefaults();
    section->PageSetup = Doc->Sections.back()->PageSetup;
    section->Format.BreakKind = sbNextPage;
    test::AddRecord(first, rcSectionBreak, int32_t(section->Handle()));
    first.TextChanged();
    Doc->Sections.insert(Doc->Sections.begin(), std::move(section));
    TPageSetup& wide = Doc->Sections.back()->PageSetup;
    std::swap(wide.PageWidth, wide.PageHeight);
    wide.Orientation = 1;
    Doc->SetFlag(dfSectionBoundsStale);
    Doc->UpdateSectionBounds();

    const std::filesystem::path file = Dir / "turned.pdf";
    TPdfPrinterTarget target(file.string(), 96);
    PrintJobSettings s;
    s.PagesPerSheetChoice = 1;
    const TPrintOutcome out = Print(s, target);
    ASSERT_EQ(out.Result, prtPrinted) << out.Message;
    ASSERT_EQ(DocLayout(*Doc).PageCount(), 2);
    // Both share one landscape sheet; the turned page arrives as a picture.
    const std::string pdf = Slurp(file);
    EXPECT_EQ(PdfPages(pdf), 1);
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 792 612 ]"), std::string::npos);
    EXPECT_NE(pdf.find("/Subtype /Image"), std::string::npos);
    bool tool = false;
    const std::string text = PdfText(file, tool);
    if (!tool) GTEST_SKIP() << "pdftotext is not installed: the text of the PDF is not checked";
    EXPECT_NE(text.find("Upright"), std::string::npos) << text;
    EXPECT_EQ(text.find("Turned"), std::string::npos) << text;
}

TEST_F(PrintJob, BookletPrintsSpreadsOnADuplexPrinter) {
    MakeDoc(6);
    const std::filesystem::path file = Dir / "booklet.pdf";
    TPdfPrinterTarget target(file.string(), 96);
    PrintJobSettings s;
    s.Booklet = true;
    s.TwoSided = true;
    s.PagesPerSheetChoice = 1;
    s.Printer.IsDuplex = 1;
    const TPrintOutcome out = Print(s, target);
    ASSERT_EQ(out.Result, prtPrinted) << out.Message;
    EXPECT_EQ(PdfPages(Slurp(file)), 4);
    EXPECT_EQ(Host.ProgressTotal, 8);
    bool tool = false;
    const std::string text = PdfText(file, tool);
    if (!tool) GTEST_SKIP() << "pdftotext is not installed: the text of the PDF is not checked";
    // The second sheet side holds the spread (2, 7): page 2 left, the blank page 7 right.
    std::vector<std::string> sheets;
    for (size_t at = 0, ff; (ff = text.find('\f', at)) != std::string::npos; at = ff + 1)
        sheets.push_back(text.substr(at, ff - at));
    ASSERT_GE(sheets.size(), 4u) << text;
    EXPECT_NE(sheets[0].find("Page 1"), std::string::npos) << text;
    EXPECT_NE(sheets[1].find("Page 2"), std::string::npos) << text;
    EXPECT_NE(sheets[2].find("Page 6"), std::string::npos) << text;
    EXPECT_NE(sheets[2].find("Page 3"), std::string::npos) << text;
    EXPECT_LT(sheets[2].find("Page 6"), sheets[2].find("Page 3")) << text;
}

// The sheets of a PDF file's text (pdftotext ends each with a form feed).
std::vector<std::string> PdfSheets(const std::string& Text) {
    std::vector<std::string> sheets;
    for (size_t at = 0, ff; (ff = Text.find('\f', at)) != std::string::npos; at = ff + 1)
        sheets.push_back(Text.substr(at, ff - at));
    return sheets;
}

// Sheets of a duplex printer: a printer document of its own (a collated copy) starts in the
// first slot of a new sheet, and a sheet side holding only blank slots still comes out, so
// that the next copy's front does not land on the back of the one before.
TEST_F(PrintJob, NewDocumentsStartAtTheFirstSlotAndBlankBacksComeOut) {
    MakeDoc(3);
    const std::filesystem::path file = Dir / "copies.pdf";
    TPdfPrinterTarget target(file.string(), 96);
    PrintJobSettings s;
    s.TwoSided = true;
    s.Printer.IsDuplex = 1;
    s.PagesPerSheetChoice = 1;
    s.Copies = 2;
    TPrintOutcome out = Print(s, target);
    ASSERT_EQ(out.Result, prtPrinted) << out.Message;
    EXPECT_EQ(target.DocumentsStarted, 2);
    EXPECT_EQ(PdfPages(Slurp(file)), 4);

    MakeDoc(1);
    const std::filesystem::path bookletFile = Dir / "cover.pdf";
    TPdfPrinterTarget booklet(bookletFile.string(), 96);
    s.Booklet = true;
    out = Print(s, booklet);
    ASSERT_EQ(out.Result, prtPrinted) << out.Message;
    // Per copy a front with the page and an empty back.
    EXPECT_EQ(PdfPages(Slurp(bookletFile)), 4);

    bool tool = false;
    const std::string text = PdfText(file, tool);
    if (!tool) GTEST_SKIP() << "pdftotext is not installed: the text of the PDF is not checked";
    std::vector<std::string> sheets = PdfSheets(text);
    ASSERT_EQ(sheets.size(), 4u) << text;
    // The second copy's first sheet holds pages 1 and 2, left to right.
    const size_t p1 = sheets[2].find("Page 1"), p2 = sheets[2].find("Page 2");
    ASSERT_NE(p1, std::string::npos) << text;
    ASSERT_NE(p2, std::string::npos) << text;
    EXPECT_LT(p1, p2);
    EXPECT_NE(sheets[3].find("Page 3"), std::string::npos) << text;

    sheets = PdfSheets(PdfText(bookletFile, tool));
    ASSERT_EQ(sheets.size(), 4u);
    EXPECT_NE(sheets[0].find("Page 1"), std::string::npos);
    EXPECT_EQ(sheets[1].find("Page"), std::string::npos);
    EXPECT_NE(sheets[2].find("Page 1"), std::string::npos);
    EXPECT_EQ(sheets[3].find("Page"), std::string::npos);
}

// A page painted for printing fills no line backgrounds: the paper is blank already, and a
// line's box would cut into the lines around it that reach into it.
TEST_F(PrintJob, PrintedLinesLeaveThePaperAsItIs) {
    MakeDoc(1);
    TDocLayout& layout = DocLayout(*Doc);
    layout.PaginateAll();
    ASSERT_EQ(layout.PageCount(), 1);
    TPage& page = *layout.Pages[0];
    platform::TDeviceContext dc(layout.TwipsToZoomedX(page.Width),
                                layout.TwipsToZoomedY(page.Height));
    const TColor paper = RGBColor(200, 220, 240);
    dc.FillRect(TRect{0, 0, dc.Width(), dc.Height()}, paper);
    {
        TFlagScope printing(*Doc, dfPrintDrawing);
        page.Paint(dc, 0, NotSet, 0);
    }
    dc.Flush();
    const platform::TDib dib = dc.GetDIBits(TRect{0, 0, dc.Width(), dc.Height()}, 24);
    int32_t white = 0, text = 0;
    for (int32_t y = 0; y < dib.Height(); ++y)
        for (int32_t x = 0; x < dib.Width(); ++x) {
            const TColor c = dib.GetPixel(x, y);
            white += c == clWhite;
            text += c != paper;
        }
    EXPECT_GT(text, 0) << "the line was painted";
    EXPECT_EQ(white, 0);
}

TEST_F(PrintJob, ManualTwoSidedAsksBeforeEachPassAndStopsOnCancel) {
    MakeDoc(5);
    TPdfPrinterTarget target((Dir / "manual.pdf").string(), 96);
    PrintJobSettings s;
    s.TwoSided = true;
    s.Printer.PaperFlags = 1;
    TPrintOutcome out = Print(s, target);
    ASSERT_EQ(out.Result, prtPrinted) << out.Message;
    EXPECT_EQ(Host.Prompts, (std::vector<int32_t>{3, 1003}));
    // Pages 1, 3, 5, a blank page; then pages 4 and 2.
    EXPECT_EQ(out.SheetsPrinted, 6);
    EXPECT_EQ(target.DocumentsStarted, 2);

    Host.Prompts.clear();
    Host.PromptAnswer = false;
    TPdfPrinterTarget second((Dir / "manual2.pdf").string(), 96);
    out = Print(s, second);
    EXPECT_EQ(out.Result, prtCancelled);
    EXPECT_EQ(Host.Prompts, (std::vector<int32_t>{3}));
    EXPECT_EQ(out.SheetsPrinted, 0);
    EXPECT_FALSE(PrintingInProgress);
}

TEST_F(PrintJob, MarginsOutsideThePrintableAreaAsk) {
    MakeDoc(2);
    PrintJobSettings s;
    // Minimum margins of 2 inches against the document's 1 inch.
    TPdfPrinterTarget target((Dir / "fit.pdf").string(), 96);
    target.MinMargins = TRect{2880, 2880, 2880, 2880};
    Host.FitAnswer = mrCancel;
    TPrintOutcome out = Print(s, target);
    EXPECT_EQ(out.Result, prtCancelled);
    EXPECT_EQ(Host.FitIndexes, (std::vector<uint8_t>{24}));
    EXPECT_EQ(Host.FitText.rfind("The margins of section 1 are set outside", 0), 0u);
    EXPECT_EQ(out.SheetsPrinted, 0);

    // With several pages per sheet the other question; Yes prints scaled.
    Host.FitIndexes.clear();
    Host.FitAnswer = mrYes;
    s.PagesPerSheetChoice = 1;
    TPdfPrinterTarget nup((Dir / "fit2.pdf").string(), 96);
    nup.MinMargins = TRect{2880, 2880, 2880, 2880};
    out = Print(s, nup);
    EXPECT_EQ(out.Result, prtPrinted) << out.Message;
    EXPECT_EQ(Host.FitIndexes, (std::vector<uint8_t>{25}));
    EXPECT_EQ(out.SheetsPrinted, 1);

    // Margins inside the printable area ask nothing.
    Host.FitIndexes.clear();
    TPdfPrinterTarget fine((Dir / "fit3.pdf").string(), 96);
    fine.MinMargins = TRect{360, 360, 360, 360};
    EXPECT_EQ(Print(PrintJobSettings{}, fine).Result, prtPrinted);
    EXPECT_TRUE(Host.FitIndexes.empty());
}

TEST_F(PrintJob, BookletOnAnOddNumberOfColumnsIsRefused) {
    MakeDoc(4);
    // Landscape pages two to a sheet stack in one column.
    for (auto& sec : Doc->Sections) {
        TPageSetup& ps = sec->PageSetup;
        std::swap(ps.PageWidth, ps.PageHeight);
        ps.Orientation = 1;
    }
    DocLayout(*Doc).ResetPages();
    TPdfPrinterTarget target((Dir / "odd.pdf").string(), 96);
    PrintJobSettings s;
    s.Booklet = true;
    s.PagesPerSheetChoice = 1;
    const TPrintOutcome out = Print(s, target);
    EXPECT_EQ(out.Result, prtRefused);
    ASSERT_EQ(Host.Infos.size(), 1u);
    EXPECT_EQ(Host.Infos[0].rfind("Sorry but Landscape mode documents", 0), 0u);
    EXPECT_EQ(out.SheetsPrinted, 0);
}

// A printer that fails at its second page.
class TFailingTarget : public TPdfPrinterTarget {
public:
    using TPdfPrinterTarget::TPdfPrinterTarget;
    int Pages = 0;
    bool Aborted = false;
    platform::TDeviceContext* StartPage(std::string& Error) override {
        if (++Pages == 2) {
            Error = "The printer is out of paper";
            return nullptr;
        }
        return TPdfPrinterTarget::StartPage(Error);
    }
    void AbortDocument() override {
        Aborted = true;
        TPdfPrinterTarget::AbortDocument();
    }
};

TEST_F(PrintJob, AFailingPrinterReportsAndLeavesDocumentAndSettings) {
    MakeDoc(3);
    DocLayout(*Doc).PaginateAll();
    const TPrintOptions before = Options.Print;
    const int32_t zoom = DocLayout(*Doc).Zoom, dpi = DocLayout(*Doc).ZoomedDpiY;
    const int32_t pages = DocLayout(*Doc).PageCount();
    const bool noUpdates = Doc->Flag(dfNoWindowUpdates);
    Doc->Printed = 1234.5;
    TFailingTarget target((Dir / "fail.pdf").string(), 96);
    PrintJobSettings s;
    s.Copies = 2;
    const TPrintOutcome out = Print(s, target);
    EXPECT_EQ(out.Result, prtFailed);
    EXPECT_EQ(out.Message, "The printer is out of paper");
    EXPECT_TRUE(target.Aborted);
    EXPECT_EQ(out.SheetsPrinted, 1);
    EXPECT_EQ(DocLayout(*Doc).Zoom, zoom);
    EXPECT_EQ(DocLayout(*Doc).ZoomedDpiY, dpi);
    EXPECT_EQ(DocLayout(*Doc).PageCount(), pages);
    EXPECT_FALSE(Doc->Flag(dfPrintDrawing));
    EXPECT_EQ(Doc->Flag(dfNoWindowUpdates), noUpdates);
    EXPECT_FALSE(PrintingInProgress);
    EXPECT_EQ(Doc->Printed, 1234.5);
    EXPECT_EQ(Options.Print.Collate, before.Collate);
    EXPECT_EQ(Options.Print.TwoSided, before.TwoSided);
    EXPECT_EQ(Options.Print.PrnDuplexInfoEx, before.PrnDuplexInfoEx);
    EXPECT_EQ(Options.Print.BookletSize, before.BookletSize);
    // A file that cannot be made fails at the start.
    TPdfPrinterTarget nowhere((Dir / "no/such/folder/x.pdf").string(), 96);
    const TPrintOutcome none = Print(PrintJobSettings{}, nowhere);
    EXPECT_EQ(none.Result, prtFailed);
    EXPECT_FALSE(none.Message.empty());
    EXPECT_FALSE(PrintingInProgress);
}

TEST_F(PrintJob, NothingToPrint) {
    MakeDoc(2);
    TPdfPrinterTarget target((Dir / "none.pdf").string(), 96);
    PrintJobSettings s;
    s.PageFilter = pfEvenPages;
    EXPECT_EQ(Print(s, target, {{0, 0}}).Result, prtRefused);
    EXPECT_FALSE(std::filesystem::exists(Dir / "none.pdf"));
}

} // namespace printingtest
} // namespace mv

namespace mv {
namespace printingtest {

// ---- Minimum margins -----------------------------------------------------------------------

TEST(MinMargins, CachedPerPrinterAndPageWithATimeout) {
    using namespace std::chrono_literals;
    TMinMarginsCache cache;
    int calls = 0;
    const TMinMarginsCache::TQuery quick = [&](const std::string&, int32_t, int32_t, bool Landscape,
                                               TRect& M) {
        ++calls;
        M = Landscape ? TRect{100, 200, 300, 400} : TRect{360, 360, 360, 360};
        return true;
    };
    EXPECT_EQ(cache.Get("Laser", 12240, 15840, false, quick, 2000ms), (TRect{360, 360, 360, 360}));
    EXPECT_EQ(cache.PrinterName, "Laser");
    // The same page again comes from the cache.
    EXPECT_EQ(cache.Get("Laser", 12240, 15840, false, quick, 2000ms), (TRect{360, 360, 360, 360}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cache.Get("Laser", 12240, 15840, true, quick, 2000ms), (TRect{100, 200, 300, 400}));
    EXPECT_EQ(calls, 2);

    // A printer that never answers in time: the newest margins of the same orientation.
    const TMinMarginsCache::TQuery slow = [](const std::string&, int32_t, int32_t, bool, TRect& M) {
        std::this_thread::sleep_for(300ms);
        M = TRect{1, 1, 1, 1};
        return true;
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(cache.Get("Laser", 11906, 16838, false, slow, 30ms), (TRect{360, 360, 360, 360}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 250ms);
    EXPECT_EQ(cache.Entries.size(), 2u);
    // Without anything cached for that printer a late answer gives an empty rectangle.
    EXPECT_EQ(cache.Get("Other", 11906, 16838, false, slow, 30ms), TRect{});
    EXPECT_EQ(cache.PrinterName, "Laser");

    // A printer that cannot tell is remembered as such; another printer starts afresh.
    const TMinMarginsCache::TQuery failing = [&](const std::string&, int32_t, int32_t, bool,
                                                 TRect&) {
        ++calls;
        return false;
    };
    EXPECT_EQ(cache.Get("Inkjet", 11906, 16838, false, failing, 2000ms), TRect{});
    EXPECT_EQ(cache.PrinterName, "Inkjet");
    ASSERT_EQ(cache.Entries.size(), 1u);
    const int before = calls;
    EXPECT_EQ(cache.Get("Inkjet", 11906, 16838, false, failing, 2000ms), TRect{});
    EXPECT_EQ(calls, before);
    std::this_thread::sleep_for(350ms); // let the late workers finish before the test ends
}

} // namespace printingtest
} // namespace mv
