#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "foundation/Options.h"
#include "foundation/TabTables.h"
#include "layout/DocLayout.h"
#include "panels/DocPreviewForm.h"
#include "panels/FilePreviewPanel.h"
#include "panels/ImagePreviewForm.h"
#include "platform/base/Encoding.h"
#include "platform/gdi/Graphic.h"
#include "platform/gdi/Picture.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Keys.h"
#include "platform/ui/StdCtrls.h"
#include "shell/DocDispatcher.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

class FilePreviewPanelTest : public ::testing::Test {
protected:
    FilePreviewPanelTest() {
        Rtf = (Dir.path() / "a.rtf").string();
        std::ofstream(Rtf, std::ios::binary)
            << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\info{\\title Plans}"
               "{\\author Ann}}\\f0\\fs24 Some text\\par}";
        Mode = Options.Internal.OpenDlgPreview;
        Panel.SetBounds(0, 0, 260, 320);
    }
    ~FilePreviewPanelTest() override {
        Options.Internal.OpenDlgPreview = Mode;
        GetDocDispatcher().ForgetPreviewed();
    }
    TWindowlessRoot Root;
    test::TempDir Dir;
    std::string Rtf;
    int32_t Mode = 1;
    TExOpenDialog Dialog{nullptr, true};
    TFilePreviewPanel Panel{Dialog};
};

// Each mode previews a document or nothing; a name the dialog points at that is no document
// (a pattern, a folder, a file that is gone) shows nothing.
TEST_F(FilePreviewPanelTest, ModesAndNamesThatShowNothing) {
    const struct {
        int32_t Mode;
        std::string File;
        bool Valid;
    } Cases[] = {{1, Rtf, true},
                 {2, Rtf, true},
                 {3, Rtf, true},
                 {0, Rtf, false},
                 {1, (Dir.path() / "*.rtf").string(), false},
                 {1, Dir.path().string(), false},
                 {1, (Dir.path() / "gone.rtf").string(), false},
                 {1, "", false}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.File + " in mode " + std::to_string(C.Mode));
        Panel.Forget();
        Panel.ModeChange(C.Mode);
        EXPECT_EQ(Options.Internal.OpenDlgPreview, C.Mode);
        Panel.ShowPreview(C.File);
        EXPECT_EQ(Panel.PreviewValid(), C.Valid);
    }
}

// "No preview" drops the preview at once; choosing a mode again builds it again.
TEST_F(FilePreviewPanelTest, SwitchingPreviewOffAndOnRebuilds) {
    Panel.ModeChange(1);
    Panel.ShowPreview(Rtf);
    ASSERT_TRUE(Panel.PreviewValid());
    Panel.ModeChange(0);
    EXPECT_FALSE(Panel.PreviewValid());
    Panel.ModeChange(2);
    EXPECT_TRUE(Panel.PreviewValid());
    EXPECT_EQ(Panel.LastFile(), Rtf);
    // A previewed file is the one whose password the next opening takes.
    EXPECT_EQ(GetDocDispatcher().PreviewedFileName, Rtf);
}

// A long document scrolls in the panel: the bar starts at the top with the changes of the
// area's height, pages are made as the bar reaches them, and at the end the bar's range is the
// column of every page.
TEST_F(FilePreviewPanelTest, ALongDocumentScrollsPageByPage) {
    const std::string Long = (Dir.path() / "long.rtf").string();
    {
        std::ofstream Out(Long, std::ios::binary);
        Out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
        for (int I = 0; I < 300; ++I)
            Out << "Paragraph " << I << " of the long document\\par ";
        Out << "}";
    }
    for (const int32_t Mode : {1, 2}) {
        SCOPED_TRACE(Mode);
        Panel.Forget();
        Panel.ModeChange(Mode);
        Panel.ShowPreview(Long);
        ASSERT_TRUE(Panel.PreviewValid());
        platform::TScrollBar& Bar = *Panel.ScrollBar;
        ASSERT_TRUE(Bar.Visible());
        const int32_t H = Panel.PaintBox->Height();
        EXPECT_EQ(Bar.Position(), 0);
        EXPECT_EQ(Bar.PageSize(), H);
        EXPECT_EQ(Bar.SmallChange(), H * 5 / 100);
        EXPECT_EQ(Bar.LargeChange(), H * 90 / 100);
        EXPECT_GT(Bar.Max(), H);
        EXPECT_FALSE(Panel.AllPagesShown()) << "only what the area shows is made";
        // The wheel down to the end: every page made, the range is their column, the bar at
        // its end.
        EXPECT_TRUE(Panel.PaintBox->DoMouseWheel({}, -120, TPoint{}));
        EXPECT_GT(Bar.Position(), 0);
        for (int Guard = 0;
             Guard < 500 && (!Panel.AllPagesShown() || Bar.Position() < Bar.Max() - H); ++Guard)
            Panel.PaintBox->DoMouseWheel({}, -1200, TPoint{});
        EXPECT_TRUE(Panel.AllPagesShown());
        EXPECT_EQ(Bar.Max(), std::max(Panel.PagesHeight(), H));
        EXPECT_EQ(Bar.Position(), Bar.Max() - H);
    }
    // The properties page scrolls too.
    Panel.ModeChange(3);
    Panel.ShowPreview(Long);
    EXPECT_TRUE(Panel.ScrollBar->Visible());
}

TEST(PreviewWheelTest, WheelMovesBySmallChangesWithinTheRange) {
    const struct {
        int32_t Position;
        int Delta, Lines;
        int32_t Expected;
    } Cases[] = {
        {0, -120, 3, 30},    // towards the user: down by 3 small changes
        {100, 120, 3, 70},   // away: up
        {10, 120, 3, 0},     // never above the top
        {0, -240, 3, 60},    // two notches
        {0, -60, 3, 0},      // less than a notch moves nothing
        {880, -120, 3, 900}, // never beyond the maximum less the page size
        {900, -120, 1, 900}, //
        {0, -120, 0, 10},    // no lines setting: one small change
    };
    for (const auto& C : Cases)
        EXPECT_EQ(PreviewWheelPosition(C.Position, C.Delta, C.Lines, 10, 1000, 100), C.Expected)
            << C.Position << " " << C.Delta << " " << C.Lines;
}

TEST_F(FilePreviewPanelTest, PropertiesListEveryFieldWithNoneForEmptyOnes) {
    Panel.ModeChange(3);
    Panel.ShowPreview(Rtf);
    ASSERT_TRUE(Panel.PreviewValid());
    const auto& L = Panel.PropertyLines();
    ASSERT_GE(L.size(), 6u);
    const std::pair<std::string, std::string> Expected[] = {{"Title:", "Plans"},
                                                            {"Subject:", "(None)"},
                                                            {"Author:", "Ann"},
                                                            {"Keywords:", "(None)"},
                                                            {"Comment:", "(None)"}};
    for (size_t i = 0; i < std::size(Expected); ++i)
        EXPECT_EQ(L[i], Expected[i]);
    EXPECT_EQ(L[5].first, "Created on:");
}

// The properties are a small document: each label and a tab in bold dark blue hanging left of
// its value, "(None)" in silver, an empty line after each; a long value wraps under itself
// instead of running off the page.
TEST(PropertiesPreviewTest, LabelsHangLeftOfValuesThatWrap) {
    TWindowlessRoot Root;
    const std::string Long =
        "A comment long enough to need several lines in a narrow preview beside the file list, "
        "with braces {} and a backslash \\ kept as typed";
    auto Doc = BuildPropertiesDocument(
        {{"Title:", "Plans \xc3\xa9t\xc3\xa9"}, {"Subject:", ""}, {"Comment:", Long}}, 300);
    ASSERT_NE(Doc, nullptr);
    const TPageSetup& PS = Doc->Sections.front()->PageSetup;
    EXPECT_EQ(PS.PageWidth, 300 * 15);
    EXPECT_EQ(PS.PageHeight, 31680);
    for (const int32_t M : {PS.LeftMargin, PS.RightMargin, PS.TopMargin, PS.BottomMargin})
        EXPECT_EQ(M, 105);
    const struct {
        std::string Label, Value;
        int32_t ValueColor;
    } Rows[] = {{"Title:", "Plans \xc3\xa9t\xc3\xa9", AutoColor},
                {"Subject:", "(None)", 0xC0C0C0},
                {"Comment:", Long, AutoColor}};
    DocLayout(*Doc).PaginateAll();
    ASSERT_GE(Doc->ParCount(), 6);
    for (int32_t I = 0; I < 3; ++I) {
        const auto& Row = Rows[I];
        SCOPED_TRACE(Row.Label);
        const int32_t P = 2 * I;
        TDocRange R;
        MakeRange(P, 0, P, std::max(0, Doc->Par(P).CharCount() - 1), R);
        WideString Text;
        Doc->GetRangeTextW(R, false, Text);
        EXPECT_EQ(platform::WideToUtf8(Text), Row.Label + "\t" + Row.Value);
        EXPECT_EQ(Doc->Par(P + 1).CharCount(), 1) << "an empty line after each";
        const TParFormat& PF = Doc->Par(P).ParFormat;
        EXPECT_EQ(PF.LeftIndent, 1728);
        EXPECT_EQ(PF.FirstIndent, -1728);
        const TTabTable* Tabs = TabManager->GetTable(PF.TabTable);
        ASSERT_NE(Tabs, nullptr);
        EXPECT_TRUE(Tabs->HasTabAt(1728));
        TCharFormat Label, Value;
        TDocPos At;
        MakePos(P, 1, At);
        Doc->GetCharFormatAt(At, Label);
        MakePos(P, int32_t(Row.Label.size()) + 2, At);
        Doc->GetCharFormatAt(At, Value);
        EXPECT_EQ(Label.Bold, 1);
        EXPECT_EQ(Label.Color, 0x800000);
        EXPECT_EQ(Label.Size, 18);
        EXPECT_EQ(Value.Bold, 0);
        EXPECT_EQ(Value.Color, Row.ValueColor);
    }
    EXPECT_EQ(Doc->Par(0).LineCount(), 1);
    EXPECT_GE(Doc->Par(4).LineCount(), 3) << "the long comment wraps";
}

// A document loaded after one laid out for reading is shown in Print Layout again, not in the
// reading layout of the one before.
TEST_F(FilePreviewPanelTest, EachLoadStartsFromThePrintLayout) {
    TDocPreviewer P;
    ASSERT_TRUE(P.LoadFile(Rtf, 7));
    P.MakeReadable(200);
    ASSERT_NE(P.RenderPage(0), nullptr);
    EXPECT_EQ(P.Document()->ViewMode, vmDraft);
    ASSERT_TRUE(P.LoadFile(Rtf, 7));
    ASSERT_NE(P.RenderPage(0), nullptr);
    EXPECT_EQ(P.Document()->ViewMode, vmPrintLayout);
}

// In the panel the properties page scrolls like a document's pages.
TEST_F(FilePreviewPanelTest, PropertiesShowAsAPageThatScrolls) {
    Panel.ModeChange(3);
    Panel.ShowPreview(Rtf);
    ASSERT_TRUE(Panel.PreviewValid());
    EXPECT_GT(Panel.PagesHeight(), 0);
    EXPECT_TRUE(Panel.ScrollBar->Visible());
    EXPECT_FALSE(Panel.PreviewBtn->Visible());
}

// The Preview button shows while a document's pages can be shown full size; it opens every page
// of the file in the full-screen window.
TEST_F(FilePreviewPanelTest, PreviewButtonShowsEveryPageFullScreen) {
    const std::string TwoPages = (Dir.path() / "two.rtf").string();
    test::WriteFileBytes(TwoPages, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 One\\page Two\\par}");
    const struct {
        int32_t Mode;
        std::string File;
        bool Button;
    } Cases[] = {{1, TwoPages, true},
                 {2, TwoPages, true},
                 {3, TwoPages, false},
                 {0, TwoPages, false},
                 {1, (Dir.path() / "gone.rtf").string(), false}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.File + " in mode " + std::to_string(C.Mode));
        Panel.Forget();
        Panel.ModeChange(C.Mode);
        Panel.ShowPreview(C.File);
        EXPECT_EQ(Panel.PreviewBtn->Visible(), C.Button);
        int Shown = 0;
        size_t Pages = 0;
        platform::Application->OnModalBegin = [&](platform::TComponent* W) {
            ++Shown;
            auto* F = dynamic_cast<TDocPreviewForm*>(W);
            ASSERT_NE(F, nullptr);
            Pages = F->PageTops().size();
            EXPECT_TRUE(F->PreviewKey(platform::VK_ESCAPE));
        };
        Panel.ShowLargePreview();
        platform::Application->OnModalBegin = nullptr;
        EXPECT_EQ(Shown, C.Button ? 1 : 0);
        if (C.Button) EXPECT_EQ(Pages, 2u);
    }
}

// The picture dialogs' preview: any picture its reader reads, scaled down to fit with its
// proportions kept, its size in pixels above it; a damaged or foreign file shows "(None)".
class PicturePreviewTest : public FilePreviewPanelTest {
protected:
    bool Marked = (Dialog.PictureDialog = true);
    TFilePreviewPanel Pictures{Dialog};
    std::string Write(const std::string& Name, const std::string& Bytes) {
        const std::string Path = (Dir.path() / Name).string();
        test::WriteFileBytes(Path, Bytes);
        return Path;
    }
    static std::string Encoded(int32_t W, int32_t H, const char* Extension) {
        platform::TBitmap B;
        B.SetPixelFormat(platform::TPixelFormat::pf24bit);
        B.SetSize(W, H);
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = 0; X < W; ++X)
                B.SetPixel(X, Y, TColor((X * 255 / W) | ((Y * 255 / H) << 8)));
        const std::vector<uint8_t> Bytes = platform::TPicture::SaveToBytes(B, Extension);
        return std::string(Bytes.begin(), Bytes.end());
    }
};

TEST_F(PicturePreviewTest, PicturesScaledIntoThePanelAndDamagedOnesShowNothing) {
    MV_REQUIRE_CORPUS(Png, "images/png/basn2c08.png");
    const std::string PngBytes = test::ReadFileBytes(Png);
    const std::string Jpeg = Encoded(64, 48, "jpg");
    ASSERT_GT(Jpeg.size(), 200u);
    const struct {
        std::string File;
        int32_t Width, Height; // 0: nothing shows
    } Cases[] = {
        {Png.string(), 32, 32},
        {Write("wide.bmp", Encoded(1200, 300, "bmp")), 1200, 300},
        {Write("photo.jpg", Jpeg), 64, 48},
        {Write("cut.png", PngBytes.substr(0, PngBytes.size() / 2)), 0, 0},
        {Write("cut.jpg", Jpeg.substr(0, Jpeg.size() / 3)), -1, -1}, // partial, or nothing
        {Write("empty.jpg", ""), 0, 0},
        {Write("text.png", "not a picture at all"), 0, 0},
        {Write("picture.xyz", PngBytes), 0, 0},
        {test::CorpusPath("images/png/xcrn0g04.png").string(), 0, 0},
        {test::CorpusPath("images/png/xdtn0g01.png").string(), 0, 0},
        {test::CorpusPath("images/png/xc9n2c08.png").string(), 0, 0},
        {test::CorpusPath("images/png/xs1n0g01.png").string(), 0, 0},
    };
    Options.Internal.OpenDlgPreview = 0; // a picture dialog previews whatever the mode
    EXPECT_FALSE(Pictures.ModeCombo->Visible());
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.File);
        Pictures.ShowPreview(C.File);
        if (C.Width < 0) {
            EXPECT_EQ(Pictures.PreviewValid(), Pictures.Picture() != nullptr);
            continue;
        }
        ASSERT_EQ(Pictures.PreviewValid(), C.Width > 0);
        EXPECT_EQ(Pictures.PreviewBtn->Visible(), C.Width > 0);
        if (C.Width == 0) {
            EXPECT_EQ(Pictures.Picture(), nullptr);
            EXPECT_EQ(Pictures.InfoLabel->Caption(), "");
            continue;
        }
        ASSERT_NE(Pictures.Picture(), nullptr);
        EXPECT_EQ(Pictures.Picture()->Width(), C.Width);
        EXPECT_EQ(Pictures.Picture()->Height(), C.Height);
        const std::string Info = Pictures.InfoLabel->Caption();
        EXPECT_EQ(
            Info.rfind(" (" + std::to_string(C.Width) + "x" + std::to_string(C.Height) + "), ", 0),
            0u)
            << Info;
        const int32_t AW = Pictures.PaintBox->Width() - 4, AH = Pictures.PaintBox->Height() - 4;
        if (C.Width <= AW && C.Height <= AH) {
            EXPECT_EQ(Pictures.ScaledPicture(), nullptr);
            continue;
        }
        const platform::TBitmap* S = Pictures.ScaledPicture();
        ASSERT_NE(S, nullptr);
        EXPECT_LE(S->Width(), AW);
        EXPECT_LE(S->Height(), AH);
        EXPECT_NEAR(double(S->Width()) / S->Height(), double(C.Width) / C.Height, 0.1);
    }
}

// Full size, a picture opens in the picture window; nothing opens without a picture.
TEST_F(PicturePreviewTest, PreviewButtonOpensThePictureWindow) {
    const std::string Bmp = Write("p.bmp", Encoded(40, 30, "bmp"));
    for (const bool Valid : {true, false}) {
        Pictures.ShowPreview(Valid ? Bmp : (Dir.path() / "none.bmp").string());
        int Shown = 0;
        platform::Application->OnModalBegin = [&](platform::TComponent* W) {
            ++Shown;
            auto* F = dynamic_cast<TImagePreviewForm*>(W);
            ASSERT_NE(F, nullptr);
            EXPECT_TRUE(F->Sizeable());
            EXPECT_EQ(F->Caption(), "Preview (zoom: 100%)");
            F->SetModalResult(platform::mrCancel);
        };
        Pictures.ShowLargePreview();
        platform::Application->OnModalBegin = nullptr;
        EXPECT_EQ(Shown, Valid ? 1 : 0);
    }
}

} // namespace
} // namespace mv
