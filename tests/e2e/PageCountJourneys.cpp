// Fields that count pages follow the layout: the footer's "Page N of M" after the page
// orientation changed the number of pages, on screen and in the saved file; Update Fields
// (Shift+F9) brings the counts of the text and of the footer up to date at once.
#include <fstream>
#include <string>

#include "document/Doc.h"
#include "layout/DocLayout.h"
#include "shell/commands/CommandIds.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/TestSupport.h"

namespace mv::journey {
namespace {

class PageCount : public TJourney {
protected:
    int32_t Pages() { return DocLayout(Doc()).PageCount(); }
    std::string Footer() { return Text(Doc(), stHeadersFooters); }
    static std::string Of(int32_t N) { return "of " + std::to_string(N); }
    // Some pages whose footer reads "Page N of M", with the page count in the text as well.
    std::string WriteCountedDocument() {
        std::string Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 "
                          "{\\footer Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of "
                          "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}"
                          "This document has {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}} "
                          "pages.\\par ";
        for (int I = 0; I < 150; ++I)
            Rtf += "Line " + std::to_string(I + 1) +
                   " of a long letter that fills the pages with words and more words.\\par ";
        Rtf += "}";
        const std::string P = PathOf("counted.rtf");
        std::ofstream(P, std::ios::binary) << Rtf;
        return P;
    }
};

TEST_F(PageCount, FooterFollowsTheOrientationAndUpdateFieldsCountsAtOnce) {
    const std::string File = WriteCountedDocument();
    Step("open the document with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    Step("Update Fields with Shift+F9", [&] { Key(platform::VK_F9, Shift); });
    const int32_t Portrait = Pages();
    ASSERT_GT(Portrait, 1);
    EXPECT_NE(Footer().find(Of(Portrait)), std::string::npos) << Footer();
    EXPECT_NE(Text(Doc()).find("has " + std::to_string(Portrait) + " pages"), std::string::npos);

    Step("File > Change Page Orientation", [&] { Menu(cmChangePageOrientation); });
    const int32_t Landscape = Pages();
    ASSERT_NE(Landscape, Portrait);
    EXPECT_NE(Footer().find(Of(Landscape)), std::string::npos)
        << "the footer after the orientation changed: " << Footer();

    Step("a page break at the end with Ctrl+End, Ctrl+Enter", [&] {
        Key(platform::VK_END, Ctrl);
        Key(platform::VK_RETURN, Ctrl);
    });
    Step("Update Fields with Shift+F9", [&] { Key(platform::VK_F9, Shift); });
    const int32_t More = Pages();
    ASSERT_EQ(More, Landscape + 1);
    EXPECT_NE(Footer().find(Of(More)), std::string::npos) << Footer();
    EXPECT_NE(Text(Doc()).find("has " + std::to_string(More) + " pages"), std::string::npos);

    Step("save with Ctrl+S", [&] { Key('S', Ctrl); });
    const std::string Written = test::ReadFileBytes(File);
    const size_t FooterAt = Written.find("{\\footer");
    ASSERT_NE(FooterAt, std::string::npos);
    const std::string SavedFooter = Written.substr(FooterAt, Written.find("}\\", FooterAt) - FooterAt);
    EXPECT_NE(SavedFooter.find("{\\fldrslt{\\f1 " + std::to_string(More) + "}}"),
              std::string::npos)
        << "the saved footer: " << SavedFooter;
}

} // namespace
} // namespace mv::journey
