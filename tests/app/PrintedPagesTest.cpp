// What a printed page shows of a document read from a file, judged on the PDF's pixels: the
// parts the screen shows are on paper too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/LoadDocument.h"
#include "layout/Printing.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace printed_pages_test {

// A grey-level picture (0 black) from a binary PPM file as pdftoppm writes it.
struct TGrey {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;
};

TGrey ReadPpm(const std::string& Bytes) {
    std::istringstream In(Bytes);
    std::string Magic;
    int W = 0, H = 0, Max = 0;
    In >> Magic >> W >> H >> Max;
    In.get();
    if (Magic != "P6" || W <= 0 || H <= 0 || Max != 255) return {};
    TGrey G{W, H, std::vector<uint8_t>(size_t(W) * size_t(H))};
    for (uint8_t& P : G.Pixels) {
        unsigned char Rgb[3] = {};
        In.read(reinterpret_cast<char*>(Rgb), 3);
        P = uint8_t((Rgb[0] + Rgb[1] + Rgb[2]) / 3);
    }
    return In ? G : TGrey{};
}

// The longest run of dark pixels along any row.
int LongestDarkRow(const TGrey& G) {
    int Best = 0;
    for (int Y = 0; Y < G.Height; ++Y) {
        int Run = 0;
        for (int X = 0; X < G.Width; ++X) {
            Run = G.Pixels[size_t(Y) * size_t(G.Width) + size_t(X)] < 160 ? Run + 1 : 0;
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

// The page's footnote is printed below the separator line the screen shows above it (two
// inches long); the text alone has no dark row half that long.
TEST(PrintedPages, TheFootnoteSeparatorIsPrinted) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftoppm is not installed: the printed page cannot be looked at";
    TStartupRoot Root;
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
        const std::string Rtf =
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 " + C.Body + "}";
        TDoc Doc(true);
        TDocOpeningOptions O;
        O.Source = 1;
        O.Format = dfmtRtf;
        O.Buffer = reinterpret_cast<const uint8_t*>(Rtf.data());
        O.Size = int32_t(Rtf.size());
        DocFiles(Doc).NoQuestions = true;
        ASSERT_TRUE(LoadDocument(Doc, O)) << C.What;

        test::TempDir Dir;
        TPdfPrinterTarget Target((Dir / "printed.pdf").string());
        TSilentHost Host;
        const TPrintOutcome Out =
            PrintDocumentPages(Doc, PrintJobSettings{}, {}, Target, &Host, "test");
        ASSERT_EQ(Out.Result, prtPrinted) << C.What << ": " << Out.Message;
        const std::string Command = "pdftoppm -r 96 -f 1 -l 1 -singlefile '" +
                                    (Dir / "printed.pdf").string() + "' '" +
                                    (Dir / "page").string() + "'";
        ASSERT_EQ(std::system(Command.c_str()), 0) << C.What;
        const TGrey Page = ReadPpm(test::ReadFileBytes(Dir / "page.ppm"));
        ASSERT_GT(Page.Width, 0) << C.What;
        if (C.Separator)
            EXPECT_GE(LongestDarkRow(Page), 150) << C.What;
        else
            EXPECT_LT(LongestDarkRow(Page), 75) << C.What;
    }
}

} // namespace printed_pages_test
} // namespace mv
