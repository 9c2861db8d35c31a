// Journeys with the program's file dialogs: in the Open dialog the user names a file and its
// preview shows beside the list, switches the preview to page layout, shows it full screen and
// opens the file; the user edits the dialog's folder history from its "Folders:" list; Insert
// Picture previews the chosen picture before it goes in; Save Picture As saves it in the type
// the user picks.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "files/SaveSelection.h"
#include "panels/DocPreviewForm.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"

#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/FilePreviewPanel.h"
#include "panels/FolderHistoryForm.h"
#include "platform/ui/Keys.h"
#include "platform/ui/StdCtrls.h"
#include "shell/DocDispatcher.h"
#include "shell/FileDialogs.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"
#include "tests/support/UiWindows.h"

namespace mv::journey {
namespace {

class FileDialogs : public TJourney {
protected:
    template <class T> static T& As(platform::TComponent* Dialog) {
        auto* D = dynamic_cast<T*>(Dialog);
        if (!D) throw std::runtime_error("another dialog showed");
        return *D;
    }
    // How many colours a control shows: a painted page or picture has several, an empty
    // area one or two.
    static size_t ColoursOf(platform::TControl* Control) {
        const platform::TBitmapPixels P = test::GrabImage(Control);
        return std::set<uint32_t>(P.Pixels.begin(), P.Pixels.end()).size();
    }
};

TEST_F(FileDialogs, PreviewAFileInTheOpenDialogThenOpenIt) {
    const std::string Letter = WriteRtf("letter.rtf", "Dear Ann,|the plans are ready.");
    const int32_t Mode = Options.Internal.OpenDlgPreview;
    Options.Internal.OpenDlgPreview = 1;
    Step("Open from the File menu: name the letter, see it, page layout, Open", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* Open = dynamic_cast<TFileDialogExtras*>(D);
            auto* Dialog = dynamic_cast<platform::TOpenDialog*>(D);
            ASSERT_NE(Dialog, nullptr);
            ASSERT_NE(Open, nullptr);
            auto* Panel = dynamic_cast<TFilePreviewPanel*>(Open->Preview());
            ASSERT_NE(Panel, nullptr) << "the Open dialog shows the preview panel";
            EXPECT_TRUE(Panel->Visible());
            Dialog->ChangeFolder(PathOf(""));
            Dialog->SetFileNameText("letter.rtf");
            test::ProcessEvents();
            EXPECT_TRUE(Panel->PreviewValid());
            EXPECT_EQ(Panel->LastFile(), Letter);
            test::SendKey(Panel->ModeCombo, platform::VK_DOWN);
            test::ProcessEvents();
            EXPECT_EQ(Options.Internal.OpenDlgPreview, 2);
            EXPECT_TRUE(Panel->PreviewValid());
            AnswerFileDialog(Letter)(D);
        }});
        Menu(cmOpenDocument);
    });
    ASSERT_EQ(DocCount(), 1);
    EXPECT_TRUE(GetDocDispatcher().PreviewedPassword.empty());
    Options.Internal.OpenDlgPreview = Mode;
}

// The Open dialog's "Document properties" preview: the chosen file's title, author and a long
// comment as a small page, labels in dark blue left of values that wrap, and it scrolls.
TEST_F(FileDialogs, SeeADocumentsPropertiesInTheOpenDialog) {
    std::string Comment;
    for (int I = 0; I < 12; ++I)
        Comment += "a comment that runs on and on ";
    WriteRtf("memo.rtf",
             "{\\info{\\title Plans}{\\author Ann}{\\doccomm " + Comment + "}}Body text");
    const int32_t Mode = Options.Internal.OpenDlgPreview;
    Options.Internal.OpenDlgPreview = 1;
    bool Blue = false, Scrolls = false;
    size_t Colours = 0;
    Step("Open: name the memo, choose Document properties, see them, Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& Dialog = As<platform::TOpenDialog>(D);
            auto* Panel = dynamic_cast<TFilePreviewPanel*>(As<TFileDialogExtras>(D).Preview());
            ASSERT_NE(Panel, nullptr);
            Dialog.ChangeFolder(PathOf(""));
            Dialog.SetFileNameText("memo.rtf");
            test::ProcessEvents();
            for (int I = 0; I < 2; ++I)
                test::SendKey(Panel->ModeCombo, platform::VK_DOWN);
            test::ProcessEvents();
            EXPECT_EQ(Options.Internal.OpenDlgPreview, 3);
            ASSERT_TRUE(Panel->PreviewValid());
            Scrolls = Panel->ScrollBar->Visible();
            const platform::TBitmapPixels P = test::GrabImage(Panel->PaintBox);
            Colours = std::set<uint32_t>(P.Pixels.begin(), P.Pixels.end()).size();
            Blue = std::any_of(P.Pixels.begin(), P.Pixels.end(), [](uint32_t Px) {
                const uint32_t R = (Px >> 16) & 0xFF, G = (Px >> 8) & 0xFF, B = Px & 0xFF;
                return R < 40 && G < 40 && B > 100 && B < 160;
            });
            CancelDialog()(D);
        }});
        Menu(cmOpenDocument);
    });
    EXPECT_TRUE(Blue) << "the labels in dark blue";
    EXPECT_GT(Colours, 3u);
    EXPECT_TRUE(Scrolls) << "the properties page scrolls like a document";
    EXPECT_EQ(DocCount(), 0);
    Options.Internal.OpenDlgPreview = Mode;
}

// A long document in the Open dialog's preview: the wheel over it scrolls down through its
// pages, and the preview shows the part scrolled to.
TEST_F(FileDialogs, ScrollALongDocumentInTheOpenDialogsPreview) {
    std::string Body;
    for (int I = 0; I < 200; ++I)
        Body += "Line " + std::to_string(I) + " of a long report.|";
    const std::string Report = WriteRtf("report.rtf", Body);
    const int32_t Mode = Options.Internal.OpenDlgPreview;
    Options.Internal.OpenDlgPreview = 1;
    int32_t Before = -1, After = -1;
    bool Changed = false;
    Step("Open from the File menu: name the report, wheel down over its preview, Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& Dialog = As<platform::TOpenDialog>(D);
            auto* Panel = dynamic_cast<TFilePreviewPanel*>(As<TFileDialogExtras>(D).Preview());
            ASSERT_NE(Panel, nullptr);
            Dialog.ChangeFolder(PathOf(""));
            Dialog.SetFileNameText("report.rtf");
            test::ProcessEvents();
            ASSERT_TRUE(Panel->PreviewValid());
            ASSERT_TRUE(Panel->ScrollBar->Visible()) << "a document's preview scrolls";
            const platform::TBitmapPixels Top = test::GrabImage(Panel->PaintBox);
            Before = Panel->ScrollBar->Position();
            for (int I = 0; I < 5; ++I)
                test::SendWheel(Panel->PaintBox, -120, Panel->PaintBox->Width() / 2,
                                Panel->PaintBox->Height() / 2);
            test::ProcessEvents();
            After = Panel->ScrollBar->Position();
            Changed = test::GrabImage(Panel->PaintBox).Pixels != Top.Pixels;
            CancelDialog()(D);
        }});
        Menu(cmOpenDocument);
    });
    EXPECT_EQ(Before, 0);
    EXPECT_GT(After, 0);
    EXPECT_TRUE(Changed) << "the preview shows the part scrolled to";
    EXPECT_EQ(DocCount(), 0);
    Options.Internal.OpenDlgPreview = Mode;
}

// The Preview button beside the preview shows the selected document's pages full screen;
// Escape closes the window and the dialog goes on.
TEST_F(FileDialogs, PreviewAFileFullScreenFromTheOpenDialog) {
    const std::string Letter = WriteRtf("memo.rtf", "Memo|the plans are ready.");
    const int32_t Mode = Options.Internal.OpenDlgPreview;
    Options.Internal.OpenDlgPreview = 1;
    size_t Pages = 0, Colours = 0;
    Step("Open: select the memo, Preview, see its page, Escape, Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
                           auto& Dialog = As<platform::TOpenDialog>(D);
                           auto* Panel =
                               dynamic_cast<TFilePreviewPanel*>(As<TFileDialogExtras>(D).Preview());
                           ASSERT_NE(Panel, nullptr);
                           EXPECT_FALSE(Panel->PreviewBtn->Visible()) << "nothing to show yet";
                           Dialog.ChangeFolder(PathOf(""));
                           Dialog.SetFileNameText("memo.rtf");
                           test::ProcessEvents();
                           ASSERT_TRUE(Panel->PreviewBtn->Visible());
                           EXPECT_GE(ColoursOf(Panel->PaintBox), 3u) << "the page shows beside";
                           ClickOn(Panel->PreviewBtn);
                           test::ProcessEvents();
                           EXPECT_TRUE(Dialog.Running()) << "the dialog stays open";
                           Dialog.CloseDialog(false);
                       },
                       [&](platform::TComponent* D) {
                           auto& F = As<TDocPreviewForm>(D);
                           Pages = F.PageTops().size();
                           Colours = ColoursOf(F.View);
                           KeyTo(&F, platform::VK_ESCAPE);
                       }});
        Menu(cmOpenDocument);
    });
    EXPECT_EQ(Pages, 1u);
    EXPECT_GE(Colours, 3u) << "the page shows, with its text";
    EXPECT_EQ(DocCount(), 0);
    Options.Internal.OpenDlgPreview = Mode;
}

// Insert Picture shows the picture the user points at, scaled into the preview with its size
// in pixels, and inserts it.
TEST_F(FileDialogs, PreviewAPictureInInsertPictureThenInsertIt) {
    const std::filesystem::path Png = CorpusDir() / "images/png/basn2c08.png";
    if (CorpusDir().empty() || !std::filesystem::exists(Png))
        GTEST_SKIP() << "corpus picture images/png/basn2c08.png not found";
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    const size_t Objects = Doc().Objects.size();
    std::string Info;
    size_t Colours = 0;
    Step("Insert Picture: point at a picture, see it, Insert", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& Dialog = As<platform::TOpenDialog>(D);
            auto* Panel = dynamic_cast<TFilePreviewPanel*>(As<TFileDialogExtras>(D).Preview());
            ASSERT_NE(Panel, nullptr) << "the picture dialog shows the preview";
            EXPECT_TRUE(Panel->IsPictureDialog());
            EXPECT_FALSE(Panel->ModeCombo->Visible());
            Dialog.ChangeFolder(Png.parent_path().string());
            Dialog.SetFileNameText(Png.filename().string());
            test::ProcessEvents();
            EXPECT_TRUE(Panel->PreviewValid());
            Info = Panel->InfoLabel->Caption();
            Colours = ColoursOf(Panel->PaintBox);
            AnswerFileDialog(Png.string())(D);
        }});
        Menu(cmInsertPicture);
    });
    EXPECT_EQ(Info.rfind(" (32x32), ", 0), 0u) << Info;
    EXPECT_GT(Colours, 10u) << "the picture's colours show";
    EXPECT_EQ(Doc().Objects.size(), Objects + 1) << "the picture went in";
}

// Save Picture As offers the seven picture types beside a preview: picking PNG gives the
// suggested name its extension, a name typed without one gets it too, and the file holds the
// picture.
TEST_F(FileDialogs, SaveAPictureAsPngFromItsDialog) {
    const std::filesystem::path Png = CorpusDir() / "images/png/basn2c08.png";
    if (CorpusDir().empty() || !std::filesystem::exists(Png))
        GTEST_SKIP() << "corpus picture images/png/basn2c08.png not found";
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    std::string OpenTitle, OpenFilter;
    Step("Insert Picture", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            OpenTitle = As<platform::TOpenDialog>(D).Title;
            OpenFilter = As<platform::TOpenDialog>(D).Filter;
            AnswerFileDialog(Png.string())(D);
        }});
        Menu(cmInsertPicture);
    });
    // The main window's picture dialog, with every kind it reads and then all files.
    EXPECT_EQ(OpenTitle, "Open Picture");
    EXPECT_EQ(OpenFilter.rfind("Windows Bitmaps (*.bmp)|*.bmp|", 0), 0u) << OpenFilter;
    EXPECT_TRUE(OpenFilter.ends_with("|All Files (*.*)|*.*")) << OpenFilter;
    std::string Suggested, Renamed, AsJpeg, SelectedType;
    int Filters = 0;
    Step("select it, Save Picture As with Ctrl+Shift+Alt+F12: PNG, a bare name, Save", [&] {
        Key('A', Ctrl);
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& Dialog = As<platform::TOpenDialog>(D);
            auto* Panel = dynamic_cast<TFilePreviewPanel*>(As<TFileDialogExtras>(D).Preview());
            ASSERT_NE(Panel, nullptr) << "the picture save dialog shows the preview";
            EXPECT_TRUE(Panel->IsPictureDialog());
            EXPECT_EQ(Dialog.Title, "Save Picture As");
            Filters = int(std::count(Dialog.Filter.begin(), Dialog.Filter.end(), '|') + 1) / 2;
            Suggested = Dialog.FileNameText();
            SelectedType = PictureFileExtensions[Dialog.CurrentFilterIndex() - 1];
            Dialog.SelectFilter(4);
            AsJpeg = Dialog.FileNameText();
            Dialog.SelectFilter(6);
            test::ProcessEvents();
            Renamed = Dialog.FileNameText();
            AnswerFileDialog(PathOf("plan"))(D);
        }});
        Key(platform::VK_F12, {platform::ssCtrl, platform::ssShift, platform::ssAlt});
    });
    EXPECT_EQ(Filters, 7);
    // The suggested name has the extension of the type selected at the start.
    EXPECT_EQ(std::filesystem::path(Suggested).extension(), "." + SelectedType) << Suggested;
    EXPECT_EQ(std::filesystem::path(AsJpeg).extension(), ".jpg") << AsJpeg;
    EXPECT_EQ(std::filesystem::path(Renamed).stem(), std::filesystem::path(Suggested).stem());
    EXPECT_EQ(std::filesystem::path(Renamed).extension(), ".png") << Suggested << " -> " << Renamed;
    std::ifstream In(PathOf("plan.png"), std::ios::binary);
    ASSERT_TRUE(In) << "the picture was saved under the name with the type's extension";
    const std::string Bytes{std::istreambuf_iterator<char>(In), {}};
    EXPECT_EQ(Bytes.substr(0, 4), "\x89PNG");
}

// The Open dialog's "Folders:" list ends with "Edit History List...": the editor lists the
// folders alphabetically; a folder removed there is gone from the list after OK, and Cancel
// keeps the history as it was.
TEST_F(FileDialogs, EditTheFolderHistoryFromTheOpenDialog) {
    namespace fs = std::filesystem;
    TFileList& History = TDocDispatcher::OpenFolders();
    const TFileList Kept = History;
    for (const char* Name : {"beta", "alpha", "gamma"})
        fs::create_directories(PathOf(Name));
    const std::string Alpha = PathOf("alpha") + "/", Beta = PathOf("beta") + "/",
                      Gamma = PathOf("gamma") + "/";
    History.Locked = false;
    History.Items = {Gamma, Beta, Alpha};
    // The dialog's list: the folders (shortened to the box, their own names kept), the
    // separator and the three commands; the folders as the whole paths they stand for.
    const auto Folders = [&](platform::TOpenDialog& D) {
        std::vector<std::string> Shown;
        for (auto It = D.HistoryItems.begin(); It != D.HistoryItems.end() - 4; ++It) {
            const std::string Name = fs::path(It->substr(0, It->size() - 1)).filename().string();
            Shown.push_back(PathOf(Name) + "/");
        }
        return Shown;
    };
    // In the Open dialog: "Edit History List...", then the editor's answer, then Cancel.
    const auto EditThen = [&](std::vector<std::string>& After) {
        return [&](platform::TComponent* C) {
            auto& D = As<platform::TOpenDialog>(C);
            EXPECT_EQ(Folders(D), (std::vector<std::string>{Gamma, Beta, Alpha}));
            EXPECT_TRUE(test::ChooseFileDialogFolderRow(int(D.HistoryItems.size()) - 1));
            test::ProcessEvents();
            After = Folders(D);
            D.CloseDialog(false);
        };
    };
    // In the editor: the listed folders, the middle one removed, then OK or Cancel.
    const auto RemoveBeta = [&](TDlgButtonKind Button) {
        return [this, &Alpha, &Beta, &Gamma, Button](platform::TComponent* C) {
            auto& F = As<TEdtFldrHistoryLstFrm>(C);
            EXPECT_EQ(F.Folders(), (std::vector<std::string>{Alpha, Beta, Gamma}));
            ClickOn(F.LstBx); // the list takes the keys
            KeyTo(F.LstBx, platform::VK_DOWN);
            EXPECT_EQ(F.LstBx->ItemIndex(), 1);
            ClickOn(F.DelBtn);
            EXPECT_EQ(F.Folders(), (std::vector<std::string>{Alpha, Gamma}));
            ClickOn(F.DlgButtons()->ButtonsByKind(Button));
        };
    };
    std::vector<std::string> Shown;
    Step("Open, Folders: Edit History List..., remove a folder, Cancel", [&] {
        AnswerDialogs({EditThen(Shown), RemoveBeta(dbkCancel)});
        Menu(cmOpenDocument);
    });
    EXPECT_EQ(Shown, (std::vector<std::string>{Gamma, Beta, Alpha}));
    EXPECT_EQ(History.Items, (std::vector<std::string>{Gamma, Beta, Alpha}));
    Step("Open, Folders: Edit History List..., remove a folder, OK", [&] {
        AnswerDialogs({EditThen(Shown), RemoveBeta(dbkOK)});
        Menu(cmOpenDocument);
    });
    EXPECT_EQ(Shown, (std::vector<std::string>{Alpha, Gamma})) << "the list follows at once";
    EXPECT_EQ(History.Items, (std::vector<std::string>{Alpha, Gamma}));
    History = Kept;
}

// A folder too long for the "Folders:" box shows shortened, its inner folders as "...", its
// own name kept; choosing it still goes into the whole folder.
TEST_F(FileDialogs, ALongHistoryFolderShowsShortenedInTheOpenDialog) {
    namespace fs = std::filesystem;
    TFileList& History = TDocDispatcher::OpenFolders();
    const TFileList Kept = History;
    std::string Deep = PathOf("");
    for (const char* Name : {"first-folder-with-a-rather-long-name-of-its-own",
                             "second-folder-with-a-rather-long-name-of-its-own",
                             "third-folder-with-a-rather-long-name-of-its-own", "reports"})
        Deep += std::string(Deep.back() == '/' ? "" : "/") + Name;
    fs::create_directories(Deep);
    History.Locked = false;
    History.Items = {Deep + "/"};
    std::string Row, Entered;
    int RowWidth = 0, BoxWidth = 0;
    Step("Open: the Folders list shows the long folder shortened; choose it, Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* C) {
            auto& D = As<platform::TOpenDialog>(C);
            test::ProcessEvents();
            ASSERT_FALSE(D.HistoryItems.empty());
            Row = D.HistoryItems[0];
            RowWidth = D.HistoryTextWidth(Row);
            BoxWidth = D.HistoryWidth();
            EXPECT_TRUE(test::ChooseFileDialogFolderRow(0));
            test::ProcessEvents();
            Entered = D.CurrentFolder();
            D.CloseDialog(false);
        }});
        Menu(cmOpenDocument);
    });
    EXPECT_NE(Row.find("..."), std::string::npos) << Row;
    EXPECT_EQ(Row.size() >= 9 ? Row.substr(Row.size() - 8) : Row, "reports/") << Row;
    EXPECT_GT(BoxWidth, 0);
    EXPECT_LT(RowWidth, BoxWidth) << Row;
    EXPECT_EQ(fs::weakly_canonical(Entered), fs::weakly_canonical(Deep));
    History = Kept;
}

} // namespace
} // namespace mv::journey
