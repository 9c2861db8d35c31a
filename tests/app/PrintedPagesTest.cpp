// What a printed page shows of a document read from a file, judged on the PDF's pixels: the
// parts the screen shows are on paper too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/LoadDocument.h"
#include "layout/Printing.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace printed_pages_test {

// The longest run of dark pixels along any row.
int LongestDarkRow(const test::TGreyImage& G) {
    int Best = 0;
    for (int Y = 0; Y < G.Height; ++Y) {
        int Run = 0;
        for (int X = 0; X < G.Width; ++X) {
            Run = G.At(X, Y) < 160 ? Run + 1 : 0;
            Best = std::max(Best, Run);
        }
    }
    return Best;
}

class TSilentHost : public TPrintHost {
public:
    void ShowInfo(const std::string&) override {}
    void BeginProgress(int32_t, const std::string&) override {}
    void SetProgress(int32_t) override {}
    void EndProgress(bool) override {}
};

// A document's header: Times New Roman, and the symbol font as other programs name it.
const char* const Header = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}"
                           "{\\f1\\fnil\\fcharset2 Symbol;}}";
// A bulleted list whose bullet is a Unicode bullet in the symbol font, as other programs write
// it (the indents alone without the list in the "plain" variant).
const char* const BulletList =
    "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\leveljc0\\levelfollow0"
    "\\levelstartat1{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\f1\\fi-360\\li720}\\listid1}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";

// The first printed page of an RTF document, as a PDF file looked at by pdftoppm at 96 dpi.
test::TGreyImage PrintedPage(const std::string& Rtf) {
    TDoc Doc(true);
    EXPECT_TRUE(test::LoadRtfFromMemory(Doc, Rtf));
    // The list labels, as an opened document's window has them made.
    Doc.UpdateListNumbers();
    test::TempDir Dir;
    TPdfPrinterTarget Target((Dir / "printed.pdf").string());
    TSilentHost Host;
    const TPrintOutcome Out =
        PrintDocumentPages(Doc, PrintJobSettings{}, {}, Target, &Host, "test");
    EXPECT_EQ(Out.Result, prtPrinted) << Out.Message;
    return test::RasterizePdfPage(Dir / "printed.pdf", 1, 96);
}

int DarkPixels(const test::TGreyImage& G) {
    return int(std::count_if(G.Pixels.begin(), G.Pixels.end(), [](uint8_t P) { return P < 128; }));
}

class PrintedPages : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HavePdfToPpm())
            GTEST_SKIP() << "pdftoppm is not installed: the printed page cannot be looked at";
    }
    TStartupRoot Root;
};

// The page's footnote is printed below the separator line the screen shows above it (two
// inches long); the text alone has no dark row half that long.
TEST_F(PrintedPages, TheFootnoteSeparatorIsPrinted) {
    struct TCase {
        const char* What;
        std::string Body;
        bool Separator;
    };
    const TCase Cases[] = {
        {"a footnote",
         "Text with a note{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} Note.}\\par ", true},
        {"no footnote", "Text without a note.\\par ", false},
    };
    for (const TCase& C : Cases) {
        const test::TGreyImage Page =
            PrintedPage(std::string(Header) + "\\f0\\fs24 " + C.Body + "}");
        ASSERT_GT(Page.Width, 0) << C.What;
        if (C.Separator)
            EXPECT_GE(LongestDarkRow(Page), 150) << C.What;
        else
            EXPECT_LT(LongestDarkRow(Page), 75) << C.What;
    }
}

// Characters the paragraph's font lacks are printed with ink: the page with them has clearly
// more dark pixels than the same page without them.
TEST_F(PrintedPages, CharactersTheFontLacksArePrinted) {
    struct TCase {
        const char* What;
        std::string With, Without;
    };
    const TCase Cases[] = {
        {"bullets in the symbol font",
         std::string(BulletList) +
             "\\f0\\fs24\\pard\\ls1\\fi-360\\li720 One\\par Two\\par Three\\par ",
         "\\f0\\fs24\\pard\\fi-360\\li720 One\\par Two\\par Three\\par "},
        {"CJK text in a Latin font", "\\f0\\fs24 CJK: \\u26085?\\u26412?\\u35486? end.\\par ",
         "\\f0\\fs24 CJK: end.\\par "},
    };
    for (const TCase& C : Cases) {
        const test::TGreyImage With = PrintedPage(std::string(Header) + C.With + "}");
        const test::TGreyImage Without = PrintedPage(std::string(Header) + C.Without + "}");
        ASSERT_GT(With.Width, 0) << C.What;
        ASSERT_GT(Without.Width, 0) << C.What;
        EXPECT_GT(DarkPixels(With), DarkPixels(Without) + 30) << C.What;
    }
}

} // namespace printed_pages_test
} // namespace mv
