// Journeys with the clip library: the Clip Library Options dialog opened by its command (the
// button the Clip Library tab carries), the clip-name popup switched on through its check box
// and the dialog closed; the switch holds at once, the document is untouched. The Clip Library
// tab: the selection added as a clip and typed back by name through the popup at the caret; a
// picture clip dragged from the tab into the document; a folder typed by name, listed with its
// picture and opened with Enter; the tab's folders opened and closed with the keys, each
// showing the picture of its kind and state.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "document/Doc.h"
#include "document/Par.h"
#include "docwindow/DocForm.h"
#include "foundation/Colors.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/FormBase.h"
#include "panels/CharMap.h"
#include "panels/ClipLibOptions.h"
#include "panels/ClipLibPanel.h"
#include "panels/ClipNamePopupForm.h"
#include "panels/ControlBoardForm.h"
#include "panels/InsertSymbolFrm.h"
#include "platform/gdi/Graphic.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

class ClipLibrary : public TJourney {};

TEST_F(ClipLibrary, OptionsSwitchThePopupOn) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type a line", [&] { Type("Clips"); });
    const std::string Typed = Text(Doc());
    const bool Before = Options.ClipLib.ReplaceAsYouType;
    std::string Shown;
    Step("Clip Library Options: replace clip names as you type, then Close", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TOrganizeClipLibForm*>(D);
            if (!F) throw std::runtime_error("another dialog showed");
            Shown = F->LocatEdt->Text();
            ClickOn(F->RplcChkBx);
            ClickOn(F->DlgButtons()->ButtonsByKind(dbkCancel));
        }});
        GetCommandManager().Execute(cmClipLibraryOptions);
    });
    EXPECT_EQ(Shown, Options.ClipLib.Folder);
    EXPECT_NE(Options.ClipLib.ReplaceAsYouType, Before) << "the change holds without OK";
    EXPECT_EQ(Text(Doc()), Typed);
    Options.ClipLib.ReplaceAsYouType = Before;
}

// The library in the journey's own folder; the options it touches are put back afterwards.
class ClipLibraryTab : public TJourney {
protected:
    TClipLibraryOptions Kept;
    bool KeptBoard = false;
    int32_t KeptTab = 0;
    void SetUp() override {
        TJourney::SetUp();
        Kept = Options.ClipLib;
        KeptBoard = Options.View.ControlBoard;
        KeptTab = Options.View.ControlBoardTab;
        Options.ClipLib.Folder = PathOf("Clip Library");
        Options.ClipLib.RecentClip.clear();
        MarkClipLibraryForRescan(true);
    }
    void TearDown() override {
        platform::SetDragLoopForTests(nullptr);
        HideClipNamePopup();
        Options.ClipLib = Kept;
        MarkClipLibraryForRescan(true);
        // The board as the journeys after this one expect it.
        Options.View.ControlBoard = KeptBoard;
        Options.View.ControlBoardTab = KeptTab;
        TJourney::TearDown();
    }
    TClipLibPanel* OpenTab() {
        if (!Options.View.ControlBoard)
            Step("control board from the View menu", [&] { Menu(cmControlBoard); });
        TControlBoardHost* Board = ControlBoardHost();
        EXPECT_NE(Board, nullptr);
        if (!Board) return nullptr;
        Step("the Clip Library tab", [&] {
            platform::TControl* Tab = Board->TabButton(cbtClipLibrary);
            ASSERT_NE(Tab, nullptr);
            ASSERT_TRUE(Tab->Enabled());
            ClickOn(Tab);
        });
        return dynamic_cast<TClipLibPanel*>(Board->Panel(cbtClipLibrary));
    }
    static std::vector<std::string> Rows(TClipLibPanel& P) {
        std::vector<std::string> R;
        for (int i = 0; i < P.List->Count(); ++i)
            R.push_back(P.List->Items().Strings(i));
        return R;
    }
};

// The selection goes into the library under a name; typing "*" and the name's first letters
// offers it under the caret, and Enter puts it in place of the typed request.
TEST_F(ClipLibraryTab, AddSelectionThenInsertItByName) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type a greeting", [&] { Type("Kind regards from us"); });
    TClipLibPanel* Panel = OpenTab();
    ASSERT_NE(Panel, nullptr);
    EXPECT_EQ(Rows(*Panel), std::vector<std::string>{"(No clips in this folder)"});
    Step("select the line with Shift+Home", [&] { Key(platform::VK_HOME, Shift); });
    const std::string Clip = Options.ClipLib.Folder + "/Regards.rtf";
    Step("Add to Clip Library under the name Regards", [&] {
        AnswerDialogs({AnswerFileDialog(Clip)});
        Menu(cmAddToClipLibrary);
    });
    ASSERT_TRUE(std::filesystem::exists(Clip));
    EXPECT_EQ(Options.ClipLib.RecentClip, Clip);
    EXPECT_EQ(Rows(*Panel), std::vector<std::string>{"Regards.rtf"});
    EXPECT_EQ(Panel->List->ItemIndex(), 0);
    EXPECT_EQ(Panel->PreviewPath(), Clip);

    Options.ClipLib.ReplaceAsYouType = true;
    Step("a new line with End and Enter", [&] {
        Key(platform::VK_END);
        Key(platform::VK_RETURN);
    });
    Step("type *reg", [&] { Type("*reg"); });
    TReplaceClipFileNameForm* Popup = ClipNamePopupForm();
    ASSERT_NE(Popup, nullptr);
    ASSERT_TRUE(Popup->Showing);
    ASSERT_EQ(Popup->Entries, std::vector<std::string>{Clip});
    Step("Enter takes the clip", [&] { Key(platform::VK_RETURN); });
    EXPECT_FALSE(Popup->Showing);
    EXPECT_EQ(Text(Doc()), "Kind regards from us|Kind regards from us");
    // One undo takes back the clip with the request it replaced.
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Text(Doc()).find("|Kind"), std::string::npos) << Text(Doc());
}

// A selection saved with Save Selection As into the library's folder shows in the Clip
// Library tab at once, although the most recent clip stays the one added before.
TEST_F(ClipLibraryTab, SaveSelectionAsIntoTheLibraryShowsTheNewClip) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type a line", [&] { Type("Best wishes"); });
    TClipLibPanel* Panel = OpenTab();
    ASSERT_NE(Panel, nullptr);
    Step("select the line with Shift+Home", [&] { Key(platform::VK_HOME, Shift); });
    const std::string First = Options.ClipLib.Folder + "/Wishes.rtf";
    Step("Add to Clip Library under the name Wishes", [&] {
        AnswerDialogs({AnswerFileDialog(First)});
        Menu(cmAddToClipLibrary);
    });
    ASSERT_EQ(Rows(*Panel), std::vector<std::string>{"Wishes.rtf"});
    const std::string Second = Options.ClipLib.Folder + "/Greeting.rtf";
    Step("Save Selection As into the library's folder", [&] {
        AnswerDialogs({AnswerFileDialog(Second)});
        GetCommandManager().Execute(cmSaveSelectionAs);
    });
    ASSERT_TRUE(std::filesystem::exists(Second));
    EXPECT_EQ(Options.ClipLib.RecentClip, First);
    std::vector<std::string> Shown = Rows(*Panel);
    std::sort(Shown.begin(), Shown.end());
    EXPECT_EQ(Shown, (std::vector<std::string>{"Greeting.rtf", "Wishes.rtf"}));
}

// The desktop's colours change while a document clip is previewed: the preview is drawn
// again on the new page colour (a repaint alone would show the old picture).
TEST_F(ClipLibraryTab, ThePreviewFollowsANewPageColour) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type a line", [&] { Type("Preview me"); });
    TClipLibPanel* Panel = OpenTab();
    ASSERT_NE(Panel, nullptr);
    Step("select the line with Shift+Home", [&] { Key(platform::VK_HOME, Shift); });
    const std::string Clip = Options.ClipLib.Folder + "/Preview.rtf";
    Step("Add to Clip Library under the name Preview", [&] {
        AnswerDialogs({AnswerFileDialog(Clip)});
        Menu(cmAddToClipLibrary);
    });
    ASSERT_EQ(Panel->PreviewPath(), Clip);
    ASSERT_TRUE(Panel->PreviewHolds());
    const auto Corner = [&] {
        const platform::TBitmapPixels P = test::GrabImage(Panel->PreviewImage);
        return P.Empty() ? 0u : P.Pixels[size_t(P.Height - 2) * size_t(P.Width) + 1];
    };
    const uint32_t Before = Corner();
    const std::string Kept = Options.Colors.Colors;
    TColorScheme Scheme;
    Scheme.LoadFromText(Kept);
    Scheme.Colors[csPageBackground] = 0x3060C0;
    Options.Colors.Colors = Scheme.SaveToText();
    Step("the desktop changes its theme",
         [&] { platform::Application->NotifySystemColorsChange(); });
    EXPECT_NE(Corner(), Before) << "the clip preview kept the old page colour";
    Options.Colors.Colors = Kept;
    Step("and back", [&] { platform::Application->NotifySystemColorsChange(); });
    EXPECT_EQ(Corner(), Before);
}

// A clip dragged from the tab's list into the document goes in where it is dropped.
TEST_F(ClipLibraryTab, DragAClipIntoTheDocument) {
    const std::string Folder = Options.ClipLib.Folder + "/Images";
    std::filesystem::create_directories(Folder);
    const std::string Picture = Folder + "/Dot.bmp";
    {
        platform::TBitmap B;
        B.SetSize(8, 8);
        for (int Y = 0; Y < 8; ++Y)
            for (int X = 0; X < 8; ++X)
                B.SetPixel(X, Y, 0x0000FF00);
        B.SaveToFile(Picture);
    }
    Options.ClipLib.RecentClip = Picture;
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type two words", [&] { Type("left right"); });
    TClipLibPanel* Panel = OpenTab();
    ASSERT_NE(Panel, nullptr);
    ASSERT_EQ(Rows(*Panel), std::vector<std::string>{"Dot.bmp"});
    const size_t Objects = Doc().Objects.size();
    const int32_t Chars = Doc().Par(0).CharCount();
    uint32_t Dropped = platform::deNone;
    platform::SetDragLoopForTests(
        [&](const platform::TDataObject& Data, uint32_t Allowed, uint32_t& Effect) {
            Effect = Dropped = platform::DeliverDrag(Form().View(), Data, PointAt(0, 5),
                                                     platform::dkLButton, Allowed, true);
            return platform::TDragResult::Dropped;
        });
    Step("drag the clip between the words", [&] {
        const TRect R = Panel->List->ItemRect(0);
        const int X = (R.Left + R.Right) / 2, Y = (R.Top + R.Bottom) / 2;
        test::SendMouse(Panel->List, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
        test::SendMouse(Panel->List, platform::mbLeft, X + 3, Y + 2, {platform::ssLeft},
                        test::TMouseKind::Move);
        test::SendMouse(Panel->List, platform::mbLeft, X + 3, Y + 2, {}, test::TMouseKind::Up);
    });
    EXPECT_EQ(Dropped, uint32_t(platform::deCopy));
    EXPECT_EQ(Doc().Objects.size(), Objects + 1) << "the picture went in";
    EXPECT_EQ(Doc().Par(0).CharCount(), Chars + 1);
    EXPECT_EQ(Text(Doc()).substr(0, 5), "left ") << "in at the drop point";
}

// "**" and a folder's first letters list the folders, each with its folder picture; Enter on
// the highlighted folder lists its clips.
TEST_F(ClipLibraryTab, TypedFolderRequestListsFoldersWithTheirPicture) {
    const std::string Folder = Options.ClipLib.Folder + "/Images";
    std::filesystem::create_directories(Folder);
    const std::string Picture = Folder + "/Dot.bmp";
    {
        platform::TBitmap B;
        B.SetSize(8, 8);
        B.SaveToFile(Picture);
    }
    MarkClipLibraryForRescan(true);
    Options.ClipLib.ReplaceAsYouType = true;
    Options.ClipLib.Thumbnails = false;
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type See **ima", [&] { Type("See **ima"); });
    TReplaceClipFileNameForm* Popup = ClipNamePopupForm();
    ASSERT_NE(Popup, nullptr);
    ASSERT_TRUE(Popup->Showing) << "the popup stays when its window comes up";
    ASSERT_EQ(Popup->Entries, std::vector<std::string>{Folder + "/"});
    EXPECT_EQ(Popup->MainLbl->Caption(), "Press Enter to open highlighted folder:");
    EXPECT_FALSE(Popup->PreviewBtn->Visible());
    // The folder picture stands at the row's left, before the name at 22.
    const platform::TBitmapPixels Shot = platform::GrabPixels(Popup->LstBx, true);
    ASSERT_GE(Shot.Width, 22);
    ASSERT_GE(Shot.Height, 16);
    std::set<uint32_t> Colours;
    const TRect Row = Popup->LstBx->ItemRect(0);
    for (int Y = Row.Top + 1; Y < Row.Bottom - 1; ++Y)
        for (int X = Row.Left + 3; X < Row.Left + 19; ++X)
            Colours.insert(Shot.Pixels[size_t(Y * Shot.Width + X)]);
    EXPECT_GT(Colours.size(), 1u) << "no folder picture drawn";
    Step("Enter opens the folder", [&] { Key(platform::VK_RETURN); });
    EXPECT_TRUE(Popup->Showing);
    EXPECT_EQ(Popup->Entries, std::vector<std::string>{Picture});
    EXPECT_EQ(Popup->MainLbl->Caption(), "Press Enter to insert highlighted clip:");
    EXPECT_EQ(Text(Doc()), "See **ima") << "opening a folder leaves the request typed";
}

// The tree shows each folder with its picture: the open root, the closed Images folder, and
// the Images folder opened and closed again with the arrow keys.
TEST_F(ClipLibraryTab, FolderPicturesFollowTheKeysThatOpenAndCloseThem) {
    const std::string Folder = Options.ClipLib.Folder + "/Images/Animals";
    std::filesystem::create_directories(Folder);
    {
        platform::TBitmap B;
        B.SetSize(8, 8);
        B.SaveToFile(Folder + "/Cat.bmp");
    }
    MarkClipLibraryForRescan(true);
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    TClipLibPanel* Panel = OpenTab();
    ASSERT_NE(Panel, nullptr);
    ASSERT_EQ(Panel->Tree->Images(), Panel->TreeImages);
    ASSERT_EQ(Panel->TreeImages->Count(), 6);
    platform::TTreeNode* Root = Panel->Tree->TopItem(0);
    ASSERT_EQ(Panel->Tree->Selected(), Root);
    ASSERT_EQ(Root->Count(), 1);
    platform::TTreeNode* Images = Root->Item(0);
    EXPECT_EQ(Root->ImageIndex(), 1) << "the open plain folder";
    EXPECT_EQ(Images->ImageIndex(), 2) << "the closed folder of pictures";
    Step("Down to the Images folder", [&] { KeyTo(Panel->Tree, platform::VK_DOWN); });
    ASSERT_EQ(Panel->Tree->Selected(), Images);
    Step("Right opens it", [&] { KeyTo(Panel->Tree, platform::VK_RIGHT); });
    EXPECT_TRUE(Images->Expanded());
    EXPECT_EQ(Images->ImageIndex(), 3) << "the open folder of pictures";
    EXPECT_EQ(Images->Item(0)->ImageIndex(), 2) << "its closed subfolder";
    Step("Left closes it", [&] { KeyTo(Panel->Tree, platform::VK_LEFT); });
    EXPECT_FALSE(Images->Expanded());
    EXPECT_EQ(Images->ImageIndex(), 2);
}

// A symbol sent from the symbols window to the library lands in its "Symbols" folder, and the
// tab's list, highlighting it, takes the keys.
TEST_F(ClipLibraryTab, SymbolAddedFromTheSymbolWindowIsHighlighted) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    TClipLibPanel* Panel = OpenTab();
    ASSERT_NE(Panel, nullptr);
    Step("Insert Symbol from the menu", [&] { Menu(cmInsertSymbol); });
    TInsertSymbolForm* W = InsertSymbolWindow();
    ASSERT_NE(W, nullptr);
    const std::string Face = W->CharMap->FontName;
    Step("type the code of the copyright sign", [&] {
        KeyTo(W->CodeEdt, 'A', Ctrl);
        TypeTo(W->CodeEdt, "169");
    });
    if (W->CharMap->SelectedChar() != u'\u00A9') GTEST_SKIP() << Face << " has no copyright sign";
    Step("Add to Clip Library", [&] { ClickOn(W->AddToClipLibBtn); });
    char Name[64];
    std::snprintf(Name, sizeof Name, " (#%05d).rtf", 169);
    const std::string Clip = Options.ClipLib.Folder + "/Symbols/" + Face + Name;
    ASSERT_TRUE(std::filesystem::exists(Clip));
    EXPECT_EQ(Options.ClipLib.RecentClip, Clip);
    ASSERT_NE(Panel->GetSelectedFolder(), nullptr);
    EXPECT_EQ(Panel->GetSelectedFolder()->Name, "Symbols");
    EXPECT_EQ(Rows(*Panel), std::vector<std::string>{Face + Name});
    EXPECT_TRUE(Panel->List->Focused()) << "the list takes the keys";
    Step("close the symbol window", [&] { ClickOn(W->CloseBtn); });
    EXPECT_EQ(Text(Doc()), "") << "the document is not touched";
}

} // namespace
} // namespace mv::journey
