// Journeys through the e-book, batch and web-page commands: a typed document saved as an
// eBook from the File menu with a title and an author typed into the dialog, a small folder
// tree converted through the Batch Conversion dialog, and a document saved as a web page.
#include <filesystem>
#include <fstream>
#include <string>

#include "document/Doc.h"
#include "files/UnpackedZip.h"
#include "panels/BatConvForm.h"
#include "panels/EbookForm.h"
#include "panels/SaveAsWebForm.h"
#include "shell/commands/CommandIds.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/TestSupport.h"

namespace mv::journey {
namespace {

namespace fs = std::filesystem;

class EbookJourneys : public TJourney {};

std::string PackagePart(const std::string& Book, const std::string& Part) {
    const std::string Bytes = test::ReadFileBytes(Book);
    TUnpackedZip Zip(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()),
        "/x/");
    std::vector<uint8_t> Data;
    if (!Zip.ExtractToMemory("/x/" + Part, Data, 1 << 20)) return {};
    return std::string(Data.begin(), Data.end());
}

TEST_F(EbookJourneys, SaveAsEbookWithTitleAndAuthor) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type a paragraph", [&] { Type("Once upon a time there was a book."); });
    const std::vector<std::string> Typed = Describe(Doc());
    const std::string Book = PathOf("journey.epub");
    Step("Save as eBook from the File menu: a title and an author, Save", [&] {
        AnswerDialogs({AnswerFileDialog(Book), [](platform::TComponent* D) {
                           auto* F = dynamic_cast<TEbookForm*>(D);
                           ASSERT_NE(F, nullptr);
                           RetypeEdit(F->Edits[efTitle], "Journey Book");
                           RetypeEdit(F->Edits[efAuthor], "Ann Writer");
                           PressDialogButton(D, dbkOK);
                       }});
        Menu(cmSaveAsEBook);
    });
    ASSERT_TRUE(fs::exists(Book));
    const std::string Opf = PackagePart(Book, "Ops/content.opf");
    EXPECT_NE(Opf.find("<dc:title>Journey Book</dc:title>"), std::string::npos) << Opf;
    EXPECT_NE(Opf.find("opf:file-as=\"Writer, Ann\" opf:role=\"aut\">Ann Writer</dc:creator>"),
              std::string::npos)
        << Opf;
    EXPECT_NE(PackagePart(Book, "Ops/001.html").find("Once upon a time"), std::string::npos);
    EXPECT_EQ(Describe(Doc()), Typed) << "the export leaves the document as it was";
    Step("Save as eBook again, then Cancel", [&] {
        AnswerDialogs({AnswerFileDialog(PathOf("second.epub")), [](platform::TComponent* D) {
                           auto* F = dynamic_cast<TEbookForm*>(D);
                           ASSERT_NE(F, nullptr);
                           EXPECT_EQ(F->Edits[efTitle]->Text(), "Journey Book")
                               << "the document's metadata is remembered";
                           PressDialogButton(D, dbkCancel);
                       }});
        Menu(cmSaveAsEBook);
    });
    EXPECT_FALSE(fs::exists(PathOf("second.epub")));
}

TEST_F(EbookJourneys, BatchConversionOfASmallTree) {
    const fs::path Src = PathOf("tree"), Dst = PathOf("converted");
    fs::create_directories(Src / "sub");
    fs::create_directories(Dst);
    std::ofstream(Src / "a.rtf") << "{\\rtf1 First document\\par}";
    std::ofstream(Src / "sub" / "b.rtf") << "{\\rtf1 Second document\\par}";
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("Batch Conversion from the File menu: RTF with subfolders to DOCX", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TBatConvForm*>(D);
            ASSERT_NE(F, nullptr);
            F->SrcPathEdt->SetText(Src.string());
            F->DestPathEdt->SetText(Dst.string());
            PressControl(F->TypeChkBx[0]);
            if (!F->SubFoldChkBx->Checked()) PressControl(F->SubFoldChkBx);
            F->DestFmtCmbBx->SetItemIndex(2);
            PressDialogButton(D, dbkOK);
        }});
        Menu(cmBatchConversion);
    });
    EXPECT_TRUE(fs::exists(Dst / "a.docx"));
    EXPECT_TRUE(fs::exists(Dst / "sub" / "b.docx"));
}

TEST_F(EbookJourneys, SaveAsWebPageWithATitle) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type a paragraph", [&] { Type("A page for the web."); });
    const std::string Page = PathOf("journey.htm");
    Step("Save as Web Page from the File menu: a title, Save", [&] {
        AnswerDialogs({AnswerFileDialog(Page), [](platform::TComponent* D) {
                           auto* F = dynamic_cast<TSaveAsWebForm*>(D);
                           ASSERT_NE(F, nullptr);
                           RetypeEdit(F->TitleEdt, "Journey Page");
                           PressDialogButton(D, dbkOK);
                       }});
        Menu(cmSaveAsWebPage);
    });
    const std::string Html = test::ReadFileBytes(Page);
    EXPECT_NE(Html.find("<title>Journey Page</title>"), std::string::npos) << Html;
    EXPECT_NE(Html.find("A page for the web."), std::string::npos) << Html;
}

} // namespace
} // namespace mv::journey
