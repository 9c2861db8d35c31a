// The clip library tab: its tree (each folder's picture by its kind and open state) and list
// over a library on disk (the folder of "RecentClip" chosen, list and thumbnail rows, the empty
// folder's row), the preview of a picture and of a document (margins trimmed, "(None)" for a
// damaged clip), the rename and delete commands, the drag's data object, and page trimming as
// a pure function.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/CommandIds.h"
#include "foundation/Hooks.h"
#include "foundation/Options.h"
#include "foundation/ui/StrEditFrm.h"
#include "panels/ClipLibPanel.h"
#include "panels/ControlBoardForm.h"
#include "panels/ImagePreviewForm.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"
#include "tests/panels/ClipFixtures.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

using test::WriteFile;
using test::WritePicture;

class ClipLibPanelTest : public test::TDialogTest {
protected:
    fs::path Lib;
    std::unique_ptr<platform::TPanel> Sheet;
    TClipLibPanel* Panel = nullptr;
    TClipLibraryOptions Kept = Options.ClipLib;
    bool KeptBoard = Options.View.ControlBoard;
    int32_t KeptTab = Options.View.ControlBoardTab;

    void SetUp() override {
        TDialogTest::SetUp();
        Lib = Env.Dir / "Clip Library";
        WriteFile(Lib / "Letters" / "Greeting.rtf",
                  "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Dear reader,\\par}");
        WriteFile(Lib / "Letters" / "Farewell with a rather long name for a clip.rtf",
                  "{\\rtf1\\ansi Goodbye\\par}");
        WriteFile(Lib / "Letters" / "Broken.bmp", "BM not a picture");
        fs::create_directories(Lib / "Empty");
        WritePicture(Lib / "Images" / "red.bmp", 100, 50);
        WritePicture(Lib / "Symbols" / "dot.bmp", 20, 20);
        Options.ClipLib = TClipLibraryOptions{};
        Options.ClipLib.Folder = Lib.string();
        Options.ClipLib.RecentClip = (Lib / "Letters" / "Greeting.rtf").string();
        Options.View.ControlBoard = true;
        Options.View.ControlBoardTab = cbtClipLibrary;
        Sheet = std::make_unique<platform::TPanel>(nullptr);
        Sheet->SetBounds(0, 0, 172, 700);
        Panel = new TClipLibPanel(Sheet.get());
        Panel->SetParent(Sheet.get());
        Panel->SetAlign(platform::alClient);
        MarkClipLibraryForRescan(true);
        Panel->Refresh();
    }
    void TearDown() override {
        Sheet.reset();
        Options.ClipLib = Kept;
        Options.View.ControlBoard = KeptBoard;
        Options.View.ControlBoardTab = KeptTab;
        InlinePreviewCache().Clear();
        TDialogTest::TearDown();
    }
    // Selects the tree node of the folder named Name below the root.
    void SelectFolder(const std::string& Name) {
        platform::TTreeNode* Root = Panel->Tree->TopItem(0);
        for (int i = 0; i < Root->Count(); ++i)
            if (Root->Item(i)->Text() == Name) {
                Panel->Tree->SetSelected(Root->Item(i));
                Panel->Tree->OnChange(Panel->Tree, Root->Item(i));
                return;
            }
        FAIL() << "no folder " << Name;
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> R;
        for (int i = 0; i < Panel->List->Count(); ++i)
            R.push_back(Panel->List->Items().Strings(i));
        return R;
    }
};

TEST_F(ClipLibPanelTest, TreeListAndModes) {
    ASSERT_EQ(ClipLibPanel(), Panel);
    ASSERT_EQ(Panel->Tree->TopCount(), 1);
    platform::TTreeNode* Root = Panel->Tree->TopItem(0);
    std::vector<std::string> Folders;
    for (int i = 0; i < Root->Count(); ++i)
        Folders.push_back(Root->Item(i)->Text());
    EXPECT_EQ(Folders, (std::vector<std::string>{"Empty", "Letters", "Images", "Symbols"}));
    // The folder of "RecentClip", its clip highlighted, in list mode.
    ASSERT_NE(Panel->GetSelectedFolder(), nullptr);
    EXPECT_EQ(Panel->GetSelectedFolder()->Name, "Letters");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Broken.bmp",
                                                "Farewell with a rather long name for a clip.rtf",
                                                "Greeting.rtf"}));
    EXPECT_EQ(Panel->List->ItemIndex(), 2);
    EXPECT_FALSE(Panel->ThumbMode());
    EXPECT_FALSE(Panel->ThumbBox->Visible());
    EXPECT_EQ(Panel->List->ItemHeight(), 17);
    // A long name is cut in the row and shown whole as the hint.
    const TRect Long = Panel->List->ItemRect(1);
    EXPECT_EQ(Panel->HintAt(Long.Left + 30, Long.Top + 3),
              "Farewell with a rather long name for a clip");
    const TRect Short = Panel->List->ItemRect(2);
    EXPECT_EQ(Panel->HintAt(Short.Left + 30, Short.Top + 3), "");

    SelectFolder("Empty");
    EXPECT_EQ(Rows(), std::vector<std::string>{"(No clips in this folder)"});
    EXPECT_FALSE(Panel->List->Enabled());
    EXPECT_FALSE(Panel->PreviewBtn->Visible());
    EXPECT_EQ(Options.ClipLib.RecentClip, "");
    // The preview button shows the small preview picture the toolbars have.
    if (!BoardGlyph(290).Empty()) {
        EXPECT_FALSE(Panel->PreviewBtn->Glyph().Empty());
    }

    SelectFolder("Images");
    EXPECT_TRUE(Panel->ThumbMode());
    EXPECT_TRUE(Panel->ThumbBox->Visible());
    EXPECT_EQ(Panel->List->ItemHeight(), 42);
    // Thumbnails stand in columns about 50 pixels wide.
    EXPECT_EQ(Panel->List->Columns(), std::max(1, (Panel->Width() - 4) / 50));
    EXPECT_GT(Panel->List->Columns(), 1);
    EXPECT_EQ(Options.ClipLib.RecentClip, (Lib / "Images" / "red.bmp").string());
    // Thumbnails off: the same folder as a list.
    Panel->ThumbBox->SetChecked(false);
    Panel->ThumbBox->Click();
    EXPECT_FALSE(Options.ClipLib.Thumbnails);
    EXPECT_EQ(Panel->List->ItemHeight(), 17);
    EXPECT_EQ(Panel->List->Columns(), 0) << "a list scrolls up and down";
    Panel->ThumbBox->SetChecked(true);
    Panel->ThumbBox->Click();

    // Symbols with thumbnails: 34-pixel rows and no preview area.
    SelectFolder("Symbols");
    EXPECT_EQ(Panel->List->ItemHeight(), 34);
    EXPECT_FALSE(Panel->PreviewArea->Visible());
}

// A rescan that rebuilds the tree opens the folder of "RecentClip" again when it was open,
// and leaves it closed when the user closed it.
TEST_F(ClipLibPanelTest, ARebuiltTreeKeepsTheFolderOpenOrClosed) {
    fs::create_directories(Lib / "Letters" / "Old");
    MarkClipLibraryForRescan(true);
    Panel->Refresh();
    const auto Letters = [&] { return Panel->Tree->Selected(); };
    ASSERT_NE(Letters(), nullptr);
    ASSERT_EQ(Panel->GetSelectedFolder()->Name, "Letters");
    for (const bool Open : {true, false}) {
        Letters()->SetExpanded(Open);
        fs::create_directories(Lib / (Open ? "New" : "Newer"));
        MarkClipLibraryForRescan(true);
        Panel->Refresh();
        ASSERT_EQ(Panel->GetSelectedFolder()->Name, "Letters");
        EXPECT_EQ(Letters()->Expanded(), Open);
    }
}

// Each folder's node shows one of six distinct folder pictures: 4 in Symbols + 2 in Images
// + 1 while open, below the top folders too, following the node as it opens and closes.
TEST_F(ClipLibPanelTest, TreePicturesFollowFolderKindAndOpenState) {
    WritePicture(Lib / "Images" / "Animals" / "cat.bmp", 10, 10);
    fs::create_directories(Lib / "Symbols" / "Arrows" / "Bent");
    fs::create_directories(Lib / "Letters" / "Old");
    MarkClipLibraryForRescan(true);
    Panel->Refresh();
    ASSERT_EQ(Panel->Tree->Images(), Panel->TreeImages);
    ASSERT_EQ(Panel->TreeImages->Count(), 6);
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j)
            EXPECT_FALSE(Panel->TreeImages->Image(i).Pixels == Panel->TreeImages->Image(j).Pixels)
                << "pictures " << i << " and " << j << " are the same";

    const auto NodeOf = [&](const std::vector<std::string>& Names) {
        platform::TTreeNode* N = Panel->Tree->TopItem(0);
        for (const std::string& Name : Names) {
            platform::TTreeNode* Next = nullptr;
            for (int i = 0; i < N->Count(); ++i)
                if (N->Item(i)->Text() == Name) Next = N->Item(i);
            if (!Next) return static_cast<platform::TTreeNode*>(nullptr);
            N = Next;
        }
        return N;
    };
    // The folder of "RecentClip" was opened by the refresh.
    ASSERT_EQ(Panel->GetSelectedFolder()->Name, "Letters");
    EXPECT_TRUE(NodeOf({"Letters"})->Expanded());
    EXPECT_EQ(NodeOf({"Letters"})->ImageIndex(), 1);

    const struct {
        std::vector<std::string> Path;
        int Closed;
    } Cases[] = {
        {{}, 0},
        {{"Letters"}, 0},
        {{"Letters", "Old"}, 0},
        {{"Images"}, 2},
        {{"Images", "Animals"}, 2},
        {{"Symbols"}, 4},
        {{"Symbols", "Arrows"}, 4},
        {{"Symbols", "Arrows", "Bent"}, 4},
    };
    for (const auto& C : Cases) {
        platform::TTreeNode* N = NodeOf(C.Path);
        ASSERT_NE(N, nullptr) << testing::PrintToString(C.Path);
        N->SetExpanded(false);
        EXPECT_EQ(N->ImageIndex(), C.Closed) << testing::PrintToString(C.Path);
        N->SetExpanded(true);
        EXPECT_EQ(N->ImageIndex(), C.Closed + 1) << testing::PrintToString(C.Path);
    }
    // A rebuilt tree gives every node its picture again, closed ones without the open mark.
    MarkClipLibraryForRescan(true);
    Panel->Refresh();
    for (const auto& C : Cases) {
        platform::TTreeNode* N = NodeOf(C.Path);
        ASSERT_NE(N, nullptr);
        EXPECT_EQ(N->ImageIndex(), C.Closed + int(N->Expanded())) << testing::PrintToString(C.Path);
    }
}

TEST_F(ClipLibPanelTest, PreviewOfPictureDocumentAndDamagedClip) {
    // The document clip: its page, trimmed, in the preview.
    EXPECT_EQ(Panel->PreviewPath(), Options.ClipLib.RecentClip);
    EXPECT_TRUE(Panel->PreviewHolds());
    // A damaged clip shows "(None)".
    Panel->List->SetItemIndex(0);
    Panel->List->Click();
    EXPECT_EQ(Options.ClipLib.RecentClip, (Lib / "Letters" / "Broken.bmp").string());
    EXPECT_FALSE(Panel->PreviewHolds());
    EXPECT_EQ(RenderClipImage(Options.ClipLib.RecentClip), nullptr);
    // A picture at its own size for the preview window.
    SelectFolder("Images");
    EXPECT_TRUE(Panel->PreviewHolds());
    std::unique_ptr<platform::TDeviceContext> Full = RenderClipImage(Options.ClipLib.RecentClip);
    ASSERT_NE(Full, nullptr);
    EXPECT_EQ(Full->Width(), 100);
    EXPECT_EQ(Full->Height(), 50);
    // Too small a panel leaves no room for the preview area.
    Sheet->SetBounds(0, 0, 172, 300);
    Panel->ArrangeControls();
    EXPECT_FALSE(Panel->PreviewArea->Visible());
}

// The preview button opens the highlighted clip at full size whether or not the preview
// area shows it ("Preview" is left as it was); a clip that does not read opens nothing.
TEST_F(ClipLibPanelTest, PreviewButtonOpensTheClipWithThePreviewShownOrNot) {
    const std::string Greeting = (Lib / "Letters" / "Greeting.rtf").string();
    const std::string Broken = (Lib / "Letters" / "Broken.bmp").string();
    for (const bool Shown : {true, false}) {
        Options.ClipLib.Preview = Shown;
        Panel->PreviewBox->SetChecked(Shown);
        Panel->ArrangeControls();
        for (const std::string& Clip : {Greeting, Broken}) {
            Panel->List->SetItemIndex(Clip == Greeting ? 2 : 0);
            Panel->List->Click();
            ASSERT_EQ(Options.ClipLib.RecentClip, Clip);
            int Opened = 0;
            platform::Application->OnModalBegin = [&](platform::TComponent* W) {
                ++Opened;
                auto* F = dynamic_cast<TImagePreviewForm*>(W);
                ASSERT_NE(F, nullptr);
                EXPECT_FALSE(F->Sizeable());
                F->SetModalResult(platform::mrCancel);
            };
            Panel->FullPreview();
            platform::Application->OnModalBegin = nullptr;
            EXPECT_EQ(Opened, Clip == Greeting ? 1 : 0) << Shown << " " << Clip;
            EXPECT_EQ(Options.ClipLib.Preview, Shown);
        }
    }
}

TEST_F(ClipLibPanelTest, RenameAndDeleteCommands) {
    ASSERT_TRUE(Manager.IsCommandEnabled(cmRenameClip));
    ASSERT_TRUE(Manager.IsCommandEnabled(cmDeleteClip));
    EXPECT_TRUE(Run(cmRenameClip, [](platform::TForm& F) {
        auto& Edit = dynamic_cast<TStrEditForm&>(F);
        EXPECT_EQ(Edit.StrEdt->Text(), "Greeting");
        Edit.StrEdt->SetText("Welcome");
        test::PressOk(F);
    }));
    const fs::path Renamed = Lib / "Letters" / "Welcome.rtf";
    EXPECT_TRUE(fs::exists(Renamed));
    EXPECT_FALSE(fs::exists(Lib / "Letters" / "Greeting.rtf"));
    EXPECT_EQ(Options.ClipLib.RecentClip, Renamed.string());
    Panel->Refresh();
    EXPECT_EQ(Rows()[2], "Welcome.rtf");
    EXPECT_EQ(Panel->List->ItemIndex(), 2);

    // Delete: No keeps the clip, Yes removes it and the one before it becomes current.
    Env.Messages.Answer = mbNo;
    Manager.Execute(cmDeleteClip);
    EXPECT_TRUE(fs::exists(Renamed));
    Env.Messages.Answer = mbYes;
    Manager.Execute(cmDeleteClip);
    EXPECT_FALSE(fs::exists(Renamed));
    EXPECT_EQ(Options.ClipLib.RecentClip,
              (Lib / "Letters" / "Farewell with a rather long name for a clip.rtf").string());
    Panel->Refresh();
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_EQ(Panel->List->ItemIndex(), 1);

    // Another tab on the board: the clip commands are off.
    Options.View.ControlBoardTab = cbtStyles;
    EXPECT_FALSE(Manager.IsCommandEnabled(cmDeleteClip));
}

// A short pull on a clip starts the drag with the program's drag-start sound, copying only.
TEST_F(ClipLibPanelTest, DraggingAClipSoundsItsStart) {
    SelectFolder("Letters");
    std::vector<int32_t> Sounds;
    const auto OldPlay = FoundationHooks().PlayEvent;
    test::SetFoundationHook(&TFoundationHooks::PlayEvent,
                            [&](int32_t Id) { Sounds.push_back(Id); });
    uint32_t AllowedSeen = 0;
    size_t SoundsAtLoop = 0;
    platform::SetDragLoopForTests(
        [&](const platform::TDataObject& Data, uint32_t Allowed, uint32_t& Effect) {
            AllowedSeen = Allowed;
            SoundsAtLoop = Sounds.size();
            EXPECT_TRUE(Data.HasFormat(ClipLibDragFormat));
            Effect = platform::deNone;
            return platform::TDragResult{};
        });
    const bool KeptDrag = Options.Edit.DragDrop;
    Options.Edit.DragDrop = true;
    Panel->List->OnMouseDown(Panel->List, platform::mbLeft, {platform::ssLeft}, 10, 5);
    Panel->List->OnMouseMove(Panel->List, {platform::ssLeft}, 13, 6);
    platform::SetDragLoopForTests(nullptr);
    test::SetFoundationHook(&TFoundationHooks::PlayEvent, OldPlay);
    Options.Edit.DragDrop = KeptDrag;
    EXPECT_EQ(AllowedSeen, uint32_t(platform::deCopy));
    EXPECT_EQ(Sounds, std::vector<int32_t>{10000});
    EXPECT_EQ(SoundsAtLoop, 1u) << "sounded as the drag begins";
}

// The dragged object offers the private format alone, with no data.
TEST(ClipDragData, OffersOnlyThePrivateFormat) {
    std::unique_ptr<platform::TDataObject> Data = MakeClipDragData();
    EXPECT_EQ(Data->Formats(), std::vector<std::string>{ClipLibDragFormat});
    std::vector<uint8_t> Bytes{1};
    EXPECT_FALSE(Data->GetData("text/plain", Bytes));
    EXPECT_TRUE(Data->HasFormat(ClipLibDragFormat));
}

// A page with its text in a block: each edge stops where its probe, 5 pixels inside, meets
// the block; a page filled to its edges keeps them; a blank page shrinks to its bottom right
// corner (the edges keep 10 pixels apart).
TEST(TrimPageMargins, Table) {
    struct TCase {
        TRect Block; // the non-background pixels; empty: a blank page
        TRect Expected;
    };
    const TCase Cases[] = {
        {{30, 40, 60, 70}, {25, 35, 64, 74}},
        {{0, 0, 100, 120}, {0, 0, 100, 120}},
        {{70, 20, 90, 50}, {65, 15, 94, 54}},
        {{}, {95, 115, 100, 120}},
    };
    for (const TCase& C : Cases) {
        platform::TDeviceContext Page(100, 120);
        Page.FillRect(TRect{0, 0, 100, 120}, 0xFFFFFF);
        if (C.Block.Right > C.Block.Left) Page.FillRect(C.Block, 0x000000);
        const TRect R = TrimPageMargins(Page, 0xFFFFFF);
        EXPECT_EQ(R.Left, C.Expected.Left) << C.Block.Left << "," << C.Block.Top;
        EXPECT_EQ(R.Top, C.Expected.Top) << C.Block.Left << "," << C.Block.Top;
        EXPECT_EQ(R.Right, C.Expected.Right) << C.Block.Left << "," << C.Block.Top;
        EXPECT_EQ(R.Bottom, C.Expected.Bottom) << C.Block.Left << "," << C.Block.Top;
    }
}

} // namespace
} // namespace mv
