#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "foundation/Options.h"
#include "panels/FilePreviewPanel.h"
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

} // namespace
} // namespace mv
