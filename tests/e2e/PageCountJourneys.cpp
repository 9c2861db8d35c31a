// Fields that count pages follow the layout: the footer's "Page N of M" after the page
// orientation changed the number of pages, on screen and in the saved file; Update Fields
// (Shift+F9) brings the counts of the text and of the footer up to date at once. A table of
// contents another program left as a placeholder is a field Update Fields leaves alone (it
// is no field whose result is computed); its context menu's Update Entire Table builds it.
#include <fstream>
#include <string>

#include "platform/ui/Menus.h"
#include "tests/support/UiInput.h"

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/ui/DlgButtons.h"
#include "layout/DocLayout.h"
#include "tests/e2e/DialogInput.h"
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

// Three headings on pages of their own after a first page that counts the pages; Placeholder
// puts a table-of-contents field there whose result is only the text "Table of contents" (as
// a generator writes it).
std::string ChaptersRtf(bool Placeholder) {
    std::string Rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}"
        "{\\stylesheet{\\s0\\f0\\fs24 Normal;}{\\s1\\f1\\fs32\\b\\outlinelevel0\\sbasedon0"
        "\\snext0 heading 1;}}\\f0\\fs24 ";
    if (Placeholder)
        Rtf += "\\pard\\plain\\s0\\f0\\fs24 {\\field{\\*\\fldinst TOC \\\\o \"1-1\" \\\\h}"
               "{\\fldrslt Table of contents}}\\par ";
    Rtf += "\\pard\\plain\\s0\\f0\\fs24 This document has {\\field{\\*\\fldinst NUMPAGES}"
           "{\\fldrslt 1}} pages.\\par ";
    for (int C = 1; C <= 3; ++C)
        Rtf += "\\pard\\plain\\s1\\f1\\fs32\\b\\outlinelevel0\\pagebb Chapter " +
               std::to_string(C) + "\\par \\pard\\plain\\s0\\f0\\fs24 Words of chapter " +
               std::to_string(C) + ".\\par ";
    return Rtf + "}";
}

// Update Fields computes the fields whose results are computed; a table of contents is not
// one of them: it keeps its text, and its context menu's Update Entire Table builds it.
TEST_F(PageCount, UpdateFieldsLeavesATableOfContentsToItsOwnMenu) {
    const std::string File = PathOf("placeholder.rtf");
    std::ofstream(File, std::ios::binary) << ChaptersRtf(true);
    Step("open the document with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    Step("Update Fields with Shift+F9", [&] { Key(platform::VK_F9, Shift); });
    ASSERT_EQ(Pages(), 4) << "the chapters begin pages";
    EXPECT_EQ(Text(Doc()).rfind("Table of contents|This document has 4 pages.", 0), 0u)
        << Text(Doc());

    Step("right-click the table, Update Entire Table", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* Popup = dynamic_cast<platform::TPopupMenu*>(D);
            ASSERT_NE(Popup, nullptr) << "the context menu was expected";
            Popup->CloseMenu();
            platform::TMenuItem* Item = Popup->FindItemByTag(cmTocUpdateEntireTable);
            ASSERT_NE(Item, nullptr) << "no Update Entire Table item";
            EXPECT_TRUE(Item->Visible() && Item->Enabled());
            Item->Click();
        }});
        const TPoint At = PointAt(0, 3);
        test::SendMouse(Form().View(), platform::mbRight, At.X, At.Y, {}, test::TMouseKind::Down);
        test::SendMouse(Form().View(), platform::mbRight, At.X, At.Y, {}, test::TMouseKind::Up);
    });
    // The placeholder held no page numbers: the entries carry none either.
    EXPECT_EQ(Text(Doc()).rfind("Chapter 1|Chapter 2|Chapter 3|This document has 4 pages.", 0),
              0u)
        << Text(Doc());
}

// A table of contents made by the program numbers its entries with page references, which
// Update Fields brings up to date when the chapters move to other pages.
TEST_F(PageCount, UpdateFieldsRenumbersTheTableOfContents) {
    const std::string File = PathOf("chapters.rtf");
    std::ofstream(File, std::ios::binary) << ChaptersRtf(false);
    Step("open the document with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    Step("Insert > Table Of Contents at the start, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* D) { PressDialogButton(D, dbkOK); }});
        Key(platform::VK_HOME, Ctrl);
        Menu(cmTableOfContents);
    });
    auto EntryOf = [](int Chapter, int Page) {
        return "Chapter " + std::to_string(Chapter) + "\t" + std::to_string(Page);
    };
    const std::string Built = Text(Doc());
    for (int C = 1; C <= 3; ++C)
        EXPECT_NE(Built.find(EntryOf(C, C + 1)), std::string::npos)
            << "the entry of chapter " << C << " with its page: " << Built;

    Step("a page break before the text with Ctrl+Home, Ctrl+Enter", [&] {
        Key(platform::VK_HOME, Ctrl);
        Key(platform::VK_RETURN, Ctrl);
    });
    Step("Update Fields with Shift+F9", [&] { Key(platform::VK_F9, Shift); });
    const std::string Moved = Text(Doc());
    EXPECT_NE(Moved.find("has 5 pages"), std::string::npos) << Moved;
    for (int C = 1; C <= 3; ++C)
        EXPECT_NE(Moved.find(EntryOf(C, C + 2)), std::string::npos)
            << "the page of chapter " << C << " after Update Fields: " << Moved;
}

} // namespace
} // namespace mv::journey
