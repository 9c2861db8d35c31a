// The system printers' print job, run into a PDF file (no printer is needed): sheets of
// changing size and orientation, and a printer that does not exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>

#include "platform/gdi/DeviceContext.h"
#include "platform/ui/Printers.h"
#include "tests/support/TestSupport.h"

namespace mv::platform {
namespace printerstest {

// A print job is taken through SetSheet, Begin, AddSheet and End with a PDF file as its output,
// and the pages are then counted by searching the file's bytes for page objects. A second SetSheet
// between two pages changes the format within the running job. A job for an unknown printer is
// refused at SetSheet and Begin.
int PdfPages(const std::string& Pdf) {
    // The last class keeps the page tree's "/Type /Pages" from being counted as a page.
    static const std::regex PageObject("/Type\\s*/Page[^s]");
    return int(std::distance(std::sregex_iterator(Pdf.begin(), Pdf.end(), PageObject),
                             std::sregex_iterator()));
}

TEST(PrinterJob, SheetsOfChangingSizeIntoAPdfFile) {
    test::TempDir dir;
    const std::string file = (dir / "job.pdf").string();
    TPrinterJob job("", 72, file);
    ASSERT_TRUE(job.IsValid());
    std::string error;
    TPrintSheetInfo info;
    // At 72 dpi 20 units make one pixel: 12240 / 20 = 612 and 15840 / 20 = 792.
    ASSERT_TRUE(job.SetSheet(TPrintSheetSetup{12240, 15840, false, 0}, info, error)) << error;
    EXPECT_EQ(info.Dpi, 72);
    EXPECT_EQ(info.PixelWidth, 612);
    EXPECT_EQ(info.PixelHeight, 792);
    ASSERT_TRUE(job.Begin("test", error)) << error;
    TDeviceContext portrait(info.PixelWidth, info.PixelHeight);
    portrait.FillRect(TRect{10, 10, 100, 100}, clBlack);
    ASSERT_TRUE(job.AddSheet(portrait, error)) << error;
    // The two sizes are passed already swapped along with the flag. The call fills info anew, so
    // the next surface has to be created after it to be 792 pixels wide.
    ASSERT_TRUE(job.SetSheet(TPrintSheetSetup{15840, 12240, true, 0}, info, error)) << error;
    EXPECT_EQ(info.PixelWidth, 792);
    TDeviceContext landscape(info.PixelWidth, info.PixelHeight);
    ASSERT_TRUE(job.AddSheet(landscape, error)) << error;
    ASSERT_TRUE(job.End(error)) << error;
    EXPECT_EQ(job.SheetsSent(), 2);
    EXPECT_EQ(PdfPages(test::ReadFileBytes(file)), 2);
}

TEST(PrinterJob, AnUnknownPrinterFailsWithAMessage) {
    TPrinterJob job("No such printer 9f2c", 300);
    EXPECT_FALSE(job.IsValid());
    std::string error;
    TPrintSheetInfo info;
    EXPECT_FALSE(job.SetSheet(TPrintSheetSetup{12240, 15840, false, 0}, info, error));
    EXPECT_EQ(error, "Cannot initialize printer");
    EXPECT_FALSE(job.Begin("test", error));
    TRect margins;
    EXPECT_FALSE(PrinterMinMargins("No such printer 9f2c", 12240, 15840, false, margins));
    EXPECT_TRUE(PrinterPaperSizes("No such printer 9f2c").empty());
    // Listing the printers works with or without any.
    const auto names = PrinterNames();
    // May be empty; a name that is given must be one of those listed.
    const std::string def = DefaultPrinterName();
    EXPECT_TRUE(def.empty() || std::find(names.begin(), names.end(), def) != names.end());
}

} // namespace printerstest
} // namespace mv::platform
