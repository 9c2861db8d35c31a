// A document printed through the system printers' target, into a PDF file by the window
// layer's print job: every sheet arrives, at the size the sheet layout asked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <regex>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "layout/HeadlessRender.h"
#include "layout/SystemPrinterTarget.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace systemprintertest {

TEST(SystemPrinterTarget, PrintsSheetsThroughThePrintJob) {
    TWindowlessRoot env;
    TDoc doc(true);
    SetPlainText(doc, "One\nTwo\nThree");
    doc.Par(1).ParFormat.PageBreakBefore = 1;
    doc.Par(2).ParFormat.PageBreakBefore = 1;
    test::TempDir dir;
    const std::string file = (dir / "system.pdf").string();
    {
        TSystemPrinterTarget target("", 72, file);
        ASSERT_TRUE(target.IsValid());
        PrintJobSettings s;
        s.PagesPerSheetChoice = 1; // two pages a sheet: 2 sheets
        const TPrintOutcome out = PrintDocumentPages(doc, s, {}, target, nullptr, "test");
        ASSERT_EQ(out.Result, prtPrinted) << out.Message;
        EXPECT_EQ(out.SheetsPrinted, 2);
    }
    const std::string pdf = test::ReadFileBytes(file);
    static const std::regex PageObject("/Type\\s*/Page[^s]");
    EXPECT_EQ(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), PageObject),
                            std::sregex_iterator()),
              2);

    // A printer that does not exist: the job reports it and prints nothing.
    TSystemPrinterTarget none("No such printer 9f2c");
    EXPECT_FALSE(none.IsValid());
    const TPrintOutcome out = PrintDocumentPages(doc, PrintJobSettings{}, {}, none, nullptr, "x");
    EXPECT_EQ(out.Result, prtFailed);
    EXPECT_EQ(out.Message, "Cannot initialize printer");
    EXPECT_FALSE(PrintingInProgress);
}

} // namespace systemprintertest
} // namespace mv
