// The "Batch Conversion" dialog from its command: OK refused without a type and without
// matching files, then a folder tree converted; the dialog keeps its state between uses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/CommandIds.h"
#include "foundation/Hooks.h"
#include "foundation/Options.h"
#include "panels/BatConvForm.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MainServices.h"
#include "tests/panels/FileCommandTestEnv.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

class BatConvFormTest : public test::TFileCommandTest {};

TEST_F(BatConvFormTest, RefusesThenConvertsATree) {
    const fs::path Src = Env.Dir / "batch-src", Dst = Env.Dir / "batch-dst";
    fs::create_directories(Src / "sub");
    fs::create_directories(Dst);
    std::ofstream(Src / "sub" / "b.rtf") << "{\\rtf1 Words\\par}";
    EXPECT_TRUE(Run(cmBatchConversion, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<TBatConvForm&>(Form);
        ASSERT_EQ(F.DestFmtCmbBx->Items().Count(), 6);
        F.SrcPathEdt->SetText(Src.string());
        F.DestPathEdt->SetText(Dst.string());
        test::PressOk(F);
        EXPECT_EQ(F.ModalResult(), platform::mrNone) << "no type checked";
        F.TypeChkBx[0]->SetChecked(true); // RTF
        test::PressOk(F);
        EXPECT_EQ(F.ModalResult(), platform::mrNone) << "no RTF file in the folder itself";
        F.SubFoldChkBx->SetChecked(true);
        F.DestFmtCmbBx->SetItemIndex(4); // TXT
        test::PressOk(F);
    }));
    ASSERT_EQ(Messages.Infos.size(), 3u);
    EXPECT_EQ(Messages.Infos[0], "Please choose at least one document type to convert.");
    EXPECT_NE(Messages.Infos[1].find("does not contain document files"), std::string::npos);
    // The batch ends with its summary, a line a file.
    EXPECT_EQ(Messages.Infos[2], "1 of 1 documents converted.\r\rsub/b.rtf -> sub/b.txt");
    EXPECT_TRUE(fs::exists(Dst / "sub" / "b.txt"));
    EXPECT_TRUE(Options.LoadSave.BatConv_InclSubFldrs);
    EXPECT_EQ(Options.LoadSave.BatConv_DestFmt, "TXT");
    // The next use shows the same choices; a folder that went is the default one again.
    fs::remove_all(Dst);
    EXPECT_TRUE(Run(cmBatchConversion, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<TBatConvForm&>(Form);
        EXPECT_TRUE(F.TypeChkBx[0]->Checked());
        EXPECT_EQ(F.SrcPathEdt->Text(), Src.string());
        EXPECT_NE(F.DestPathEdt->Text(), Dst.string());
        test::PressCancel(F);
    }));
}

// While a document is converted no messages are handled: each status text is painted at once,
// and the status bar shows its panels again at the end.
TEST_F(BatConvFormTest, StatusTextsArePaintedAtOnce) {
    struct TRecordingStatus : TStatusLine {
        std::vector<std::string> Log;
        void SetStatusMode(int Mode) override { Log.push_back("mode " + std::to_string(Mode)); }
        void SetStatusText(const std::string& Text) override { Log.push_back(Text); }
        void RepaintStatusBar() override { Log.push_back("painted"); }
    } Status;
    const TMainServices Old = MainServices();
    TMainServices With = Old;
    With.Status = &Status;
    SetMainServices(With);
    const fs::path Src = Env.Dir / "status-src", Dst = Env.Dir / "status-dst";
    fs::create_directories(Src);
    fs::create_directories(Dst);
    std::ofstream(Src / "a.rtf") << "{\\rtf1 Words\\par}";
    EXPECT_TRUE(Run(cmBatchConversion, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<TBatConvForm&>(Form);
        F.SrcPathEdt->SetText(Src.string());
        F.DestPathEdt->SetText(Dst.string());
        F.TypeChkBx[0]->SetChecked(true);
        F.DestFmtCmbBx->SetItemIndex(4);
        test::PressOk(F);
    }));
    SetMainServices(Old);
    const std::vector<std::string> Expected = {"mode 2", "Converting document 1 of 1 (a.rtf) ...",
                                               "painted", "mode 0"};
    EXPECT_EQ(Status.Log, Expected);
}

// Browse... beside each folder box puts the folder picked into it, starting from the folder
// shown; a source folder that went is the default one at the next use.
TEST_F(BatConvFormTest, BrowseFillsTheFolderBoxes) {
    const fs::path Src = Env.Dir / "picked-src", Dst = Env.Dir / "picked-dst";
    fs::create_directories(Src);
    fs::create_directories(Dst);
    std::vector<std::string> Asked, Starts;
    struct TRestore {
        TFoundationHooks Old = FoundationHooks();
        ~TRestore() { SetFoundationHooks(Old); }
    } Restore;
    test::SetFoundationHook(&TFoundationHooks::BrowseForFolder,
                            [&](const std::string& Title, std::string& Folder) {
                                Asked.push_back(Title);
                                Starts.push_back(Folder);
                                Folder = (Asked.size() == 1 ? Src : Dst).string();
                                return true;
                            });
    std::string Shown;
    EXPECT_TRUE(Run(cmBatchConversion, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<TBatConvForm&>(Form);
        Shown = F.SrcPathEdt->Text();
        F.SrcBtn->Click();
        F.DestBtn->Click();
        EXPECT_EQ(F.SrcPathEdt->Text(), Src.string());
        EXPECT_EQ(F.DestPathEdt->Text(), Dst.string());
        test::PressCancel(F);
    }));
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_EQ(Asked[0], "Choose a folder with documents to convert:");
    EXPECT_EQ(Asked[1], "Choose a folder to save converted documents to:");
    EXPECT_EQ(fs::path(Starts[0]) / "", fs::path(Shown) / "") << "the browser starts at the box";
    fs::remove_all(Src);
    EXPECT_TRUE(Run(cmBatchConversion, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<TBatConvForm&>(Form);
        EXPECT_NE(F.SrcPathEdt->Text(), Src.string()) << "a folder that went";
        EXPECT_EQ(F.DestPathEdt->Text(), Dst.string());
        test::PressCancel(F);
    }));
}

} // namespace
} // namespace mv
