// The "Save as Web Page" command from its command: the file dialog, the dialog's title,
// keywords and author on the page, Cancel leaving the web-page options as they were, a missing
// background picture refused, and a picture file that cannot be written failing the save with
// a message instead of a page reported saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/Hooks.h"
#include "formats/html/HtmlWriter.h"
#include "foundation/CommandIds.h"
#include "foundation/Hooks.h"
#include "foundation/Links.h"
#include "foundation/Options.h"
#include "panels/SaveAsWebForm.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"
#include "tests/panels/FileCommandTestEnv.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

constexpr const char* WebPictureRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet{\\s0\\f0\\fs24 Normal;}}"
    "\\pard\\s0\\f0\\fs24 One {\\pict\\pngblip\\picwgoal2000\\pichgoal1000 89504e470d0a1a0a} two"
    "\\par}";

constexpr const char* TwoPicturesRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
    "\\pard One {\\pict\\pngblip\\picwgoal2000\\pichgoal1000 89504e470d0a1a0a} two"
    "{\\pict\\pngblip\\picwgoal1000\\pichgoal1000 89504e470d0a1a0b}\\par}";

class SaveAsWebFormTest : public test::TFileCommandTest {
protected:
    void SetUp() override {
        TFileCommandTest::SetUp();
        test::SetFilesHook(&TFilesHooks::HtmlWriter, &WriteHtml);
        test::SetFilesHook(&TFilesHooks::PictureConverter,
                           [](TDocObject&, int32_t Type, std::vector<uint8_t>& Data) {
                               // PNG, GIF and JPEG files of three sizes.
                               if (Type != 3 && Type != 4 && Type != 5) return false;
                               Data.assign(size_t(Type) * 100, uint8_t('0' + Type));
                               return true;
                           });
        Options.SaveAsWeb = TSaveAsWebOptions{};
        Options.SaveAsWeb.DefImgFmt = 0; // PNG only
    }
    // The command with the file dialog answered with File and the dialog with Answer.
    void SaveAsWeb(const std::string& File, const std::function<void(TSaveAsWebForm&)>& Answer) {
        EXPECT_EQ(RunWithFile<TSaveAsWebForm>(cmSaveAsWebPage, File, Answer), 1);
    }
};

TEST_F(SaveAsWebFormTest, TitleKeywordsAndAuthorOnThePage) {
    Open();
    const std::string Page = (Env.Dir / "page.htm").string();
    SaveAsWeb(Page, [](TSaveAsWebForm& F) {
        EXPECT_EQ(F.TitleEdt->Text(), "First paragraph") << "the suggested title";
        F.TitleEdt->SetText("A <Page>");
        F.KeywordsEdt->SetText("one, two");
        F.AuthorEdt->SetText("Ann");
        test::PressOk(F);
    });
    const std::string Html = test::ReadFileBytes(Page);
    EXPECT_NE(Html.find("<title>A &lt;Page&gt;</title>"), std::string::npos) << Html;
    EXPECT_NE(Html.find("content=\"one, two\""), std::string::npos) << Html;
    EXPECT_NE(Html.find("content=\"Ann\""), std::string::npos) << Html;
    EXPECT_EQ(Options.SaveAsWeb.KWrds, "one, two");
}

TEST_F(SaveAsWebFormTest, CancelAndAMissingBackgroundChangeNothing) {
    Open();
    const std::string Page = (Env.Dir / "none.htm").string();
    SaveAsWeb(Page, [](TSaveAsWebForm& F) {
        F.KeywordsEdt->SetText("changed");
        F.SepFldrChkBx->SetChecked(false);
        test::PressCancel(F);
    });
    EXPECT_FALSE(fs::exists(Page));
    EXPECT_EQ(Options.SaveAsWeb.KWrds, "");
    EXPECT_TRUE(Options.SaveAsWeb.SepFldr);
    Options.SaveAsWeb.BkImg = (Env.Dir / "gone.png").string();
    SaveAsWeb(Page, [](TSaveAsWebForm& F) {
        EXPECT_TRUE(F.ClearPictBtn->Enabled());
        test::PressOk(F);
        EXPECT_EQ(F.ModalResult(), platform::mrNone) << "a missing background is refused";
        EXPECT_EQ(F.ActiveControl(), F.PictEdit) << "the picture box takes the focus";
        test::PressCancel(F);
    });
    ASSERT_EQ(Messages.Texts.size(), 1u);
    EXPECT_NE(Messages.Texts[0].find("Cannot open file"), std::string::npos);
    EXPECT_FALSE(fs::exists(Page));
}

// Browse starts in the user's pictures folder while no background picture is set, else in the
// picture's own folder.
TEST_F(SaveAsWebFormTest, BrowseStartsInThePicturesFolder) {
    Open();
    std::string Pictures;
    GetSpecialFolder(CSIDL_MYPICTURES, Pictures);
    ASSERT_FALSE(Pictures.empty());
    const std::string Page = (Env.Dir / "browse.htm").string();
    std::vector<std::string> Started;
    SaveAsWeb(Page, [&](TSaveAsWebForm& F) {
        const auto Outer = platform::Application->OnModalBegin;
        platform::Application->OnModalBegin = [&](platform::TComponent* C) {
            if (auto* D = dynamic_cast<platform::TOpenDialog*>(C)) {
                Started.push_back(D->InitialDir);
                D->CloseDialog(false, {});
            }
        };
        F.BrowseBtn->Click();
        Options.SaveAsWeb.BkImg = (Env.Dir / "sub" / "back.png").string();
        F.BrowseBtn->Click();
        platform::Application->OnModalBegin = Outer;
        test::PressCancel(F);
    });
    EXPECT_EQ(Started, (std::vector<std::string>{Pictures, (Env.Dir / "sub").string()}));
}

TEST_F(SaveAsWebFormTest, PictureThatCannotBeWrittenFailsTheSave) {
    Open(WebPictureRtf);
    const std::string Page = (Env.Dir / "pic.htm").string();
    // A file stands where the pictures' folder would go.
    std::ofstream(Env.Dir / "pic_files") << "in the way";
    SaveAsWeb(Page, [](TSaveAsWebForm& F) { test::PressOk(F); });
    ASSERT_FALSE(Messages.Texts.empty());
    EXPECT_NE(Messages.Texts.back().find("Cannot create file"), std::string::npos);
    EXPECT_EQ(test::ReadFileBytes(Env.Dir / "pic_files"), "in the way") << "nothing overwritten";
    // With the folder free, the picture is written beside the page; a file of its name that
    // is there already is left alone and the picture takes the next name.
    fs::create_directories(Env.Dir / "pic2_files");
    std::ofstream(Env.Dir / "pic2_files" / "Img00001.png") << "keep";
    Messages.Texts.clear();
    const std::string Page2 = (Env.Dir / "pic2.htm").string();
    SaveAsWeb(Page2, [](TSaveAsWebForm& F) { test::PressOk(F); });
    EXPECT_TRUE(Messages.Texts.empty());
    EXPECT_EQ(test::ReadFileBytes(Env.Dir / "pic2_files" / "Img00001.png"), "keep");
    EXPECT_TRUE(fs::exists(Env.Dir / "pic2_files" / "Img00002.png"));
    EXPECT_NE(test::ReadFileBytes(Page2).find("pic2_files/Img00002.png"), std::string::npos);
}

// The picture list: a row per picture numbered from 1 in a separate folder, a format for all
// and for one, renaming (to another picture's name renames that one), and the page written
// with the names and formats shown.
TEST_F(SaveAsWebFormTest, PictureListNamesAndFormatsThePictureFiles) {
    Open(TwoPicturesRtf);
    const std::string Page = (Env.Dir / "list.htm").string();
    SaveAsWeb(Page, [](TSaveAsWebForm& F) {
        ASSERT_TRUE(F.ImagesGrp->Visible());
        ASSERT_EQ(F.ImgLstBx->Count(), 2);
        EXPECT_TRUE(F.ImgNumChkBx->Checked());
        EXPECT_FALSE(F.ImgNumChkBx->Enabled()) << "a separate folder numbers from 1";
        EXPECT_EQ(F.ImgFileNameEdt->Text(), "Img00001.png");
        // Optimal: the JPEG files are the smallest here.
        test::Pick(F.DefImgFmtCmbBx, 3);
        EXPECT_EQ(F.ImgLstBx->Items().Strings(1), "Img00002.jpg");
        EXPECT_EQ(F.ImgFmtCmbBx->ItemIndex(), 2);
        // The first picture in GIF, named "front" (the extension follows the format).
        test::Pick(F.ImgFmtCmbBx, 1);
        F.ImgFileNameEdt->SetText("front");
        EXPECT_TRUE(F.RenameSelected());
        EXPECT_EQ(F.ImgLstBx->Items().Strings(0), "front.gif");
        // The second takes the name "FRONT.gif": the first is renamed apart.
        test::Pick(F.ImgLstBx, 1);
        F.ImgFileNameEdt->SetText("FRONT.gif");
        EXPECT_TRUE(F.RenameSelected());
        EXPECT_EQ(F.ImgLstBx->Items().Strings(1), "FRONT.gif");
        EXPECT_NE(F.ImgLstBx->Items().Strings(0), "front.gif");
        // A name no file can have is refused.
        F.ImgFileNameEdt->SetText(std::string(300, 'n'));
        EXPECT_FALSE(F.RenameSelected());
        EXPECT_EQ(F.ImgFileNameEdt->Text(), "FRONT.gif");
        test::PressOk(F);
    });
    ASSERT_EQ(Messages.Texts.size(), 1u);
    EXPECT_NE(Messages.Texts[0].find("could not create file"), std::string::npos);
    const std::string Html = test::ReadFileBytes(Page);
    EXPECT_NE(Html.find("src=\"list_files/FRONT.gif\""), std::string::npos) << Html;
    EXPECT_EQ(test::ReadFileBytes(Env.Dir / "list_files" / "FRONT.gif"), std::string(400, '4'));
    EXPECT_NE(Html.find("src=\"list_files/Img00003.gif\""), std::string::npos) << Html;
    EXPECT_EQ(Options.SaveAsWeb.DefImgFmt, 3);
}

// The background preview: the colour (the window colour for none), the picture tiled from the
// top-left corner at a page's scale, and the frame in a text colour that shows on it.
TEST_F(SaveAsWebFormTest, BackgroundPreviewShowsColourAndTiledPicture) {
    Open();
    // A 2 x 2 picture: a red and a blue column.
    const std::string Png = (Env.Dir / "tile.png").string();
    const std::string Hex = "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a73"
                            "0000001049444154789c63f8cf0004ff192014001bf203fdd696f22b0000000049"
                            "454e44ae426082";
    std::string Bytes;
    for (size_t I = 0; I + 1 < Hex.size(); I += 2)
        Bytes += char(std::stoi(Hex.substr(I, 2), nullptr, 16));
    test::WriteFileBytes(Png, Bytes);
    const struct {
        TColor Background;
        bool Picture;
        TColor Inside; // at (4, 3) and (5, 3)
        TColor Next;
    } Cases[] = {
        {0x000000, false, 0x000000, 0x000000},
        {0x00FFFF, false, 0x00FFFF, 0x00FFFF},
        {0x000000, true, 0x0000FF, 0xFF0000},
    };
    for (const auto& C : Cases) {
        Options.SaveAsWeb.BkClr = int32_t(C.Background);
        Options.SaveAsWeb.BkImg = C.Picture ? Png : std::string();
        SaveAsWeb((Env.Dir / "bk.htm").string(), [&](TSaveAsWebForm& F) {
            platform::TDeviceContext Dc(110, 86);
            platform::TCanvas Canvas;
            Canvas.SetHandle(&Dc);
            F.PaintBackground(Canvas, 110, 86);
            EXPECT_EQ(Canvas.Pixel(4, 3) & 0xFFFFFF, C.Inside) << C.Picture;
            EXPECT_EQ(Canvas.Pixel(5, 3) & 0xFFFFFF, C.Next) << C.Picture;
            if (!C.Picture)
                EXPECT_NE(Canvas.Pixel(0, 0) & 0xFFFFFF, C.Background) << "the frame shows";
            test::PressCancel(F);
        });
    }
}

// Without pictures the dialog has no "Images" group and is shorter by its height.
TEST_F(SaveAsWebFormTest, NoPicturesNoImagesGroup) {
    Open();
    int Shorter = 0;
    SaveAsWeb((Env.Dir / "plain.htm").string(), [&](TSaveAsWebForm& F) {
        EXPECT_FALSE(F.ImagesGrp->Visible());
        Shorter = F.ImagesGrp->Top() + F.ImagesGrp->Height() - F.ClientHeight();
        test::PressCancel(F);
    });
    EXPECT_GT(Shorter, 0);
}

} // namespace
} // namespace mv
