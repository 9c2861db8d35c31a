// The menu customisation dialog: access keys made unique, the "(Empty)" placeholder and the
// 64-item limit, the column length of long drop-down menus, and the dialog driven as a user
// drives it: add and rename an item, OK, and the stored menu read back by a new start holds
// it; switching the hot-key display keeps the edits; "Restore Default" and a damaged stored
// menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <tuple>

#include "foundation/CommandIds.h"
#include "foundation/MenuBytes.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/ui/MenuRes.h"
#include "foundation/ui/StrEditFrm.h"
#include "panels/CustomizeMenuForm.h"
#include "panels/MenuRules.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/HotKeys.h"
#include "shell/MainMenu.h"
#include "shell/ToolbarManager.h"
#include "shell/commands/CommandManager.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/support/UiInput.h"

namespace mv {
namespace {

using platform::TMenuItem;

TEST(MenuRulesTest, AccessKeys) {
    struct TCase {
        const char* Caption;
        char Key;
    };
    const TCase Cases[] = {
        {"&Copy", 'C'},      {"Cu&t", 'T'}, {"A&&B &Copy", 'C'}, {"Save && Close", 0}, {"Plain", 0},
        {"&x\tCtrl+X", 'X'}, {"Trail&", 0}, {"&&&Go", 'G'},      {"Tab\t&Key", 0},
        {"Trail&\tCtrl+T", 0}, // a lone "&" before the hot key marks nothing
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(MenuAccelerator(C.Caption), C.Key) << C.Caption;

    struct TMove {
        const char* Caption;
        const char* Taken;
        const char* Result;
    };
    const TMove Moves[] = {
        {"Cu&t", "CT", "C&ut"},                  // the key moves to the first free letter
        {"Cu&t", "CX", "Cu&t"},                  // a free key stays
        {"&Copy\tCtrl+C", "C", "C&opy\tCtrl+C"}, // the hot-key part is kept
        {"R&&&D", "D", "&R&&D"},                 // "&&" stays a literal ampersand
        {"&Ab", "AB", "Ab"},                     // nothing free: no key
        {"Plain", "P", "Plain"},                 // no key to make unique
        {"&A.B", "A", "A.&B"},                   // a key is a letter or digit, never a mark
    };
    for (const TMove& M : Moves)
        EXPECT_EQ(UniqueAcceleratorCaption(M.Caption, M.Taken), M.Result) << M.Caption;
}

TEST(MenuRulesTest, ColumnLengthOfALongMenu) {
    struct TCase {
        int32_t Count, Below, Above, Height, Expected;
    };
    const TCase Cases[] = {
        {10, 400, 100, 20, 0},  // fits below
        {30, 400, 200, 20, 15}, // 19 fit: two columns of 15
        {20, 100, 406, 20, 0},  // the room above is larger: 20 fit
        {100, 206, 0, 20, 10},  // 10 fit: ten columns of 10
        {101, 206, 0, 20, 10},  // eleven columns, ten in each
        {5, 3, 3, 20, 1},       // not one fits: one item a column
        {0, 400, 0, 20, 0},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(MenuColumnLength(C.Count, C.Below, C.Above, C.Height, 6), C.Expected)
            << C.Count << " items, " << C.Below << "/" << C.Above;
}

TEST(MenuRulesTest, EmptyPlaceholderAndDuplicates) {
    platform::TPopupMenu Menu(nullptr);
    auto* Sub = new TMenuItem(nullptr);
    Menu.Items()->Add(Sub);
    FixEmptyPlaceholder(Sub);
    ASSERT_EQ(Sub->Count(), 1);
    EXPECT_TRUE(IsEmptyPlaceholder(Sub->Items(0)));
    EXPECT_FALSE(Sub->Items(0)->Enabled());
    FixEmptyPlaceholder(Sub); // one item stays as it is
    EXPECT_EQ(Sub->Count(), 1);
    auto Add = [](TMenuItem* Parent, int32_t Tag, const char* Caption) {
        auto* I = new TMenuItem(nullptr);
        I->SetTag(Tag);
        I->SetCaption(Caption);
        Parent->Add(I);
        return I;
    };
    TMenuItem* Copy = Add(Sub, cmCopy, "&Copy");
    TMenuItem* Cut = Add(Sub, cmCut, "Cu&t");
    FixEmptyPlaceholder(Sub);
    EXPECT_EQ(Sub->Count(), 2);
    EXPECT_EQ(Sub->IndexOf(Copy), 0);
    EXPECT_EQ(MenuItemDepth(Cut), 1);

    TMenuItem* Again = Add(Sub, cmCut, "Cu&t");
    MakeUniqueAccelerator(Again);
    EXPECT_EQ(Again->Caption(), "C&ut");
    const auto Marks = FindDuplicateItems(Sub);
    ASSERT_EQ(Marks.size(), 1u);
    EXPECT_EQ(Marks[0].first, Cut);
    EXPECT_EQ(Marks[0].second, Again);
}

// Menus show the hot keys the manager holds, as the program's host gives them.
struct TKeyTextHost : test::TDialogTestHost {
    std::string FirstKeyText(int32_t Command) override {
        const std::vector<KeyCode> Keys = GetHotKeyManager().GetCommandKeys(Command);
        return Keys.empty() ? std::string() : GetHotKeyManager().KeyCodeToText(Keys.front());
    }
};

class CustomizeMenuTest : public test::TDialogTest {
protected:
    void SetUp() override {
        TDialogTest::SetUp();
        Manager.SetHost(&KeyHost);
        SavedMenu = Options.Internal.MainMenu;
        SavedShow = Options.Internal.ShowHotKeys;
        Options.Internal.MainMenu.clear();
        Options.Internal.ShowHotKeys = true;
    }
    void TearDown() override {
        Options.Internal.MainMenu = SavedMenu;
        Options.Internal.ShowHotKeys = SavedShow;
        TDialogTest::TearDown();
    }
    static TCustomizeMenuFrm& Dialog(platform::TForm& F) {
        return dynamic_cast<TCustomizeMenuFrm&>(F);
    }
    // Chooses the command list's line of Command in "All Commands".
    static void PickCommand(TCustomizeMenuFrm& D, int32_t Command) {
        test::Pick(D.CmdCmbBx, 8);
        const auto It = std::find(D.ListCommands.begin(), D.ListCommands.end(), Command);
        ASSERT_NE(It, D.ListCommands.end());
        D.CmdLstBx->SetItemIndex(int(It - D.ListCommands.begin()));
    }
    // The stored menu built as the next start builds it.
    static TMenuItem* StoredItem(platform::TPopupMenu& Into, int32_t Command) {
        const std::vector<uint8_t>& S = Options.Internal.MainMenu;
        EXPECT_TRUE(LoadStoredMenu(&Into, std::span<const uint8_t>(S.data(), S.size()), "MAIN"));
        return FindMenuItemByTag(&Into, Command);
    }
    std::vector<uint8_t> SavedMenu;
    bool SavedShow = true;
    TKeyTextHost KeyHost;
};

// Add "Bold" after the first item of the first menu, rename it, OK: the stored menu holds it,
// and a start that reads the settings written at the end builds it.
TEST_F(CustomizeMenuTest, AddedAndRenamedItemIsThereAfterARestart) {
    Run(
        cmCustomizeMenus,
        [](platform::TForm& F) {
            TCustomizeMenuFrm& D = Dialog(F);
            ASSERT_NE(D.Current, nullptr);
            TMenuItem* Menu = D.Current->Parent();
            const int Count = Menu->Count();
            PickCommand(D, cmBold);
            D.AddBtn->Click();
            ASSERT_EQ(Menu->Count(), Count + 1);
            EXPECT_EQ(D.Current->Tag(), cmBold);
            EXPECT_EQ(Menu->IndexOf(D.Current), 1);
            EXPECT_TRUE(D.Modified);
            platform::Application->OnModalBegin = [](platform::TComponent* C) {
                auto* E = dynamic_cast<TStrEditForm*>(C);
                ASSERT_NE(E, nullptr);
                EXPECT_EQ(E->Caption(), "Rename Menu Item");
                E->StrEdt->SetText("");
                test::PressOk(*E);
                EXPECT_EQ(E->ModalResult(), platform::mrNone) << "an empty caption is refused";
                E->StrEdt->SetText("Bold &9");
                test::PressOk(*E);
            };
            D.RenClick();
            const std::string Caption = D.Current->Caption();
            EXPECT_EQ(Caption.substr(0, Caption.find('\t')), "Bold &9");
            test::PressOk(F);
        },
        1);
    EXPECT_EQ(Env.Messages.Infos,
              std::vector<std::string>{"Please specify a nonempty menu item caption."});
    ASSERT_FALSE(Options.Internal.MainMenu.empty());

    // The options go to the settings store at the end and come back at the next start.
    const std::filesystem::path Registry = Env.Dir / "registry";
    TOptionsHolder Holder;
    {
        TRegistryEx Reg(Registry);
        Reg.Path = OptionsRootKey;
        Holder.WriteOptions(Options, Reg);
    }
    const std::vector<uint8_t> Written = Options.Internal.MainMenu;
    Options.Internal.MainMenu.clear();
    {
        TRegistryEx Reg(Registry);
        Reg.Path = OptionsRootKey;
        Holder.ReadOptions(Options, Reg);
    }
    EXPECT_EQ(Options.Internal.MainMenu, Written);
    platform::TPopupMenu Next(nullptr);
    ASSERT_NE(StoredItem(Next, cmBold), nullptr);
    TMenuItem* Item = Next.Items()->Items(0)->Items(1);
    EXPECT_EQ(Item->Tag(), cmBold);
    EXPECT_EQ(Item->Caption(), "Bold &9");
}

// The 64-item limit, the placeholder of a new submenu and the moves.
TEST_F(CustomizeMenuTest, SubmenuLimitsAndPlaceholders) {
    Run(cmCustomizeMenus, [](platform::TForm& F) {
        TCustomizeMenuFrm& D = Dialog(F);
        platform::Application->OnModalBegin = [](platform::TComponent* C) {
            auto* E = dynamic_cast<TStrEditForm*>(C);
            ASSERT_NE(E, nullptr);
            E->StrEdt->SetText("&More");
            test::PressOk(*E);
        };
        D.NewSubMenuClick();
        ASSERT_TRUE(IsEmptyPlaceholder(D.Current));
        TMenuItem* Sub = D.Current->Parent();
        EXPECT_FALSE(D.DelBtn->Enabled());
        EXPECT_FALSE(D.RenBtn->Enabled());
        // Separators fill it up to 64 items; the placeholder goes with the first of them.
        PickCommand(D, 2147483647);
        D.AddBtn->Click();
        ASSERT_EQ(Sub->Count(), 1);
        EXPECT_TRUE(Sub->Items(0)->IsLine());
        while (Sub->Count() < MaxSubmenuItems && D.AddBtn->Enabled())
            D.AddBtn->Click();
        EXPECT_EQ(Sub->Count(), MaxSubmenuItems);
        EXPECT_FALSE(D.AddBtn->Enabled());
        EXPECT_FALSE(D.NewSubMenuBtn->Enabled());
        // Down at the last item is off; Up moves it.
        D.SelectItem(Sub->Items(MaxSubmenuItems - 1));
        EXPECT_FALSE(D.DownBtn->Enabled());
        // Removing every item brings "(Empty)" back.
        while (!IsEmptyPlaceholder(D.Current) && D.DelBtn->Enabled())
            D.DelBtn->Click();
        ASSERT_EQ(Sub->Count(), 1);
        EXPECT_TRUE(IsEmptyPlaceholder(Sub->Items(0)));
        test::PressCancel(F);
    });
    EXPECT_TRUE(Options.Internal.MainMenu.empty()) << "Cancel stores nothing";
}

// Items dragged in the painted menu: moved below another item, removed when let go outside
// the menu, kept when Esc cancelled that drag.
TEST_F(CustomizeMenuTest, DraggingMovesAndRemovesItems) {
    Run(cmCustomizeMenus, [](platform::TForm& F) {
        TCustomizeMenuFrm& D = Dialog(F);
        TMenuItem* Menu = D.Work->Items()->Items(0);
        ASSERT_GT(Menu->Count(), 4);
        auto Mouse = [&D](TPoint P, test::TMouseKind Kind, platform::TShiftState Shift = {}) {
            test::SendMouse(D.MenuView, platform::mbLeft, P.X, P.Y, Shift, Kind);
        };
        auto Middle = [&D](TMenuItem* I, int Dy = 0) {
            const TRect R = D.ItemRect(I);
            return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2 + Dy};
        };
        const platform::TShiftState Held{platform::ssLeft};
        // The first item dragged onto the lower half of the third goes after it.
        TMenuItem* Moved = Menu->Items(0);
        TMenuItem* Third = Menu->Items(2);
        if (Third->IsLine()) Third = Menu->Items(3);
        const int ThirdAt = Menu->IndexOf(Third);
        Mouse(Middle(Moved), test::TMouseKind::Down);
        Mouse(Middle(Third, 2), test::TMouseKind::Move, Held);
        EXPECT_EQ(D.Drag.Parent, Menu);
        EXPECT_EQ(D.Drag.Index, ThirdAt + 1);
        EXPECT_EQ(D.MenuView->Cursor(), platform::crDrag);
        Mouse(Middle(Third, 2), test::TMouseKind::Up);
        EXPECT_EQ(D.MenuView->Cursor(), platform::crDefault);
        EXPECT_EQ(Menu->IndexOf(Moved), ThirdAt);
        EXPECT_EQ(Menu->IndexOf(Third), ThirdAt - 1);
        EXPECT_TRUE(D.Modified);
        // Let go outside the menu: removed; with Esc pressed first: kept.
        const int Count = Menu->Count();
        for (bool Escape : {true, false}) {
            Mouse(Middle(Moved), test::TMouseKind::Down);
            Mouse(TPoint{D.MenuView->Width() - 2, D.MenuView->Height() - 2}, test::TMouseKind::Move,
                  Held);
            EXPECT_EQ(D.MenuView->Cursor(), platform::TCursor(crDragRmv));
            if (Escape) test::SendKey(D.MenuView, platform::VK_ESCAPE);
            // Esc ended the drag: the usual pointer again.
            if (Escape) EXPECT_EQ(D.MenuView->Cursor(), platform::crDefault);
            Mouse(TPoint{D.MenuView->Width() + 40, 10}, test::TMouseKind::Up);
            EXPECT_EQ(Menu->Count(), Escape ? Count : Count - 1);
            EXPECT_EQ(Menu->IndexOf(Moved) >= 0, Escape);
        }
        EXPECT_EQ(F.ModalResult(), platform::mrNone) << "Esc ended the drag, not the dialog";
        // After Esc the drag is over: moving on to a drop place and letting go there moves
        // nothing. A program-wide Esc key is given up when the drag starts, so Esc reaches it.
        TMenuItem* First = Menu->Items(0);
        Third = Menu->Items(2);
        if (Third->IsLine()) Third = Menu->Items(3);
        GetHotKeyManager().RegisterEscHotKey();
        Mouse(Middle(First), test::TMouseKind::Down);
        EXPECT_FALSE(GetHotKeyManager().EscRegistered);
        Mouse(Middle(Third, 2), test::TMouseKind::Move, Held);
        ASSERT_EQ(D.Drag.Parent, Menu);
        test::SendKey(D.MenuView, platform::VK_ESCAPE);
        EXPECT_EQ(D.Drag.Item, nullptr);
        Mouse(Middle(Third, 3), test::TMouseKind::Move, Held);
        Mouse(Middle(Third, 3), test::TMouseKind::Up);
        EXPECT_EQ(Menu->IndexOf(First), 0);
        EXPECT_EQ(F.ModalResult(), platform::mrNone);
        test::PressCancel(F);
    });
}

// The command list draws its lines as the toolbar dialog does: a command new in this version
// has its image cell framed in red.
TEST_F(CustomizeMenuTest, NewCommandsAreFramedInTheCommandList) {
    InitToolbarManager();
    Manager.NewCommands = {cmBold};
    Run(cmCustomizeMenus, [](platform::TForm& F) {
        TCustomizeMenuFrm& D = Dialog(F);
        PickCommand(D, cmBold);
        D.CmdLstBx->SetTopIndex(D.CmdLstBx->ItemIndex());
        const platform::TBitmapPixels Image = test::GrabImage(D.CmdLstBx);
        // Red in the image cells' column (the only new command is on show).
        int Red = 0;
        for (int Y = 0; Y < Image.Height; ++Y)
            for (int X = 0; X < 30 && X < Image.Width; ++X)
                Red += (Image.Pixels[size_t(Y * Image.Width + X)] & 0xFFFFFF) == 0xFF0000u;
        EXPECT_GT(Red, 20);
        test::PressCancel(F);
    });
    Manager.NewCommands.clear();
    DoneToolbarManager();
}

// The font colour tool's line shows the tool's colour below its image, as its button does.
TEST_F(CustomizeMenuTest, FontColorLineShowsTheToolsColour) {
    InitToolbarManager();
    const int32_t Saved = Options.Internal.FontCol;
    Options.Internal.FontCol = 0x0000FF00; // green (0x00BBGGRR)
    Run(cmCustomizeMenus, [](platform::TForm& F) {
        TCustomizeMenuFrm& D = Dialog(F);
        PickCommand(D, cmToolFontColor);
        D.CmdLstBx->SetTopIndex(D.CmdLstBx->ItemIndex());
        const platform::TBitmapPixels Image = test::GrabImage(D.CmdLstBx);
        int Green = 0;
        for (int Y = 0; Y < Image.Height; ++Y)
            for (int X = 0; X < 30 && X < Image.Width; ++X)
                Green += (Image.Pixels[size_t(Y * Image.Width + X)] & 0xFFFFFF) == 0x00FF00u;
        EXPECT_GE(Green, 10);
        test::PressCancel(F);
    });
    Options.Internal.FontCol = Saved;
    DoneToolbarManager();
}

// Marked duplicates and the lit current item: a new selection clears the marks, and while a
// drag runs the item under the mouse is selected but not lit (the item it came from is framed).
TEST_F(CustomizeMenuTest, MarksAndLightingFollowTheSelection) {
    Run(cmCustomizeMenus, [this](platform::TForm& F) {
        TCustomizeMenuFrm& D = Dialog(F);
        TMenuItem* Menu = D.Current->Parent();
        PickCommand(D, cmBold);
        D.AddBtn->Click();
        D.AddBtn->Click();
        ASSERT_EQ(D.Duplicates.size(), 1u);
        ASSERT_EQ(Env.Messages.Infos.size(), 1u);
        EXPECT_NE(Env.Messages.Infos[0].find(Manager.GetCommandHint(cmBold, false)),
                  std::string::npos)
            << "the message names the command twice in the menu";
        D.UpBtn->Click();
        EXPECT_TRUE(D.Duplicates.empty()) << "selecting the moved item clears the marks";

        // An item's background at its right end (clear of the text and of a drop mark's
        // caps), against that of the submenu's last item, which is never lit here.
        auto Lit = [&D](TMenuItem* I) {
            const platform::TBitmapPixels Image = test::GrabImage(D.MenuView);
            auto Back = [&](TMenuItem* Item) {
                const TRect R = D.ItemRect(Item);
                return Image.Pixels[size_t((R.Top + R.Bottom) / 2 * Image.Width + R.Right - 2)];
            };
            return Back(I) != Back(I->Parent()->Items(I->Parent()->Count() - 1));
        };
        TMenuItem* First = Menu->Items(0);
        TMenuItem* Target = Menu->Items(3);
        ASSERT_FALSE(Target->IsLine());
        D.SelectItem(Target);
        EXPECT_TRUE(Lit(Target));
        const TRect From = D.ItemRect(First), To = D.ItemRect(Target);
        test::SendMouse(D.MenuView, platform::mbLeft, From.Left + 8, From.Top + 3, {},
                        test::TMouseKind::Down);
        test::SendMouse(D.MenuView, platform::mbLeft, To.Left + 8, To.Top + 3, {platform::ssLeft},
                        test::TMouseKind::Move);
        EXPECT_EQ(D.Current, Target);
        EXPECT_FALSE(Lit(Target));
        test::SendKey(D.MenuView, platform::VK_ESCAPE);
        EXPECT_TRUE(Lit(D.Current));
        test::PressCancel(F);
    });
}

// The hot-key display switched after an edit keeps the edit; Cancel puts the option back.
TEST_F(CustomizeMenuTest, HotKeyDisplayKeepsTheEdits) {
    Run(cmCustomizeMenus, [](platform::TForm& F) {
        TCustomizeMenuFrm& D = Dialog(F);
        PickCommand(D, cmBold);
        D.AddBtn->Click();
        TMenuItem* Added = D.Current;
        EXPECT_NE(Added->Caption().find('\t'), std::string::npos) << "shows its hot key";
        D.ShowHotKeyChkBx->SetChecked(false);
        EXPECT_FALSE(Options.Internal.ShowHotKeys);
        ASSERT_EQ(D.Current, Added) << "the added item is still there";
        EXPECT_EQ(Added->Caption().find('\t'), std::string::npos);
        test::PressCancel(F);
    });
    EXPECT_TRUE(Options.Internal.ShowHotKeys);
}

// "Restore Default" discards the stored menu at once: after Cancel as after OK the built-in
// menu is the one kept, and the next opening shows it.
TEST_F(CustomizeMenuTest, RestoreDefaultTakesEffectAtOnce) {
    platform::TPopupMenu Custom(nullptr);
    LoadMenuResource(&Custom, "MAIN", true);
    Custom.Items()->Items(0)->Items(0)->SetCaption("&Changed");
    Env.Messages.Answer = mbYes;
    for (bool Ok : {false, true}) {
        SaveMenuItems(&Custom, Options.Internal.MainMenu);
        Run(cmCustomizeMenus, [Ok](platform::TForm& F) {
            TCustomizeMenuFrm& D = Dialog(F);
            EXPECT_EQ(D.Work->Items()->Items(0)->Items(0)->Caption().substr(0, 8), "&Changed");
            D.RestoreBtn->Click();
            EXPECT_TRUE(Options.Internal.MainMenu.empty()) << "the stored menu is gone at once";
            EXPECT_NE(D.Work->Items()->Items(0)->Items(0)->Caption().substr(0, 8), "&Changed");
            EXPECT_FALSE(D.Modified);
            Ok ? test::PressOk(F) : test::PressCancel(F);
        });
        EXPECT_TRUE(Options.Internal.MainMenu.empty()) << (Ok ? "after OK" : "after Cancel");
        Run(cmCustomizeMenus, [](platform::TForm& F) {
            EXPECT_NE(Dialog(F).Work->Items()->Items(0)->Items(0)->Caption().substr(0, 8),
                      "&Changed");
            test::PressCancel(F);
        });
    }
}

// A line of the command list dragged onto the lower half of a menu item is added after it; let
// go outside the painted menu it adds nothing.
TEST_F(CustomizeMenuTest, CommandDraggedFromTheListIsAddedWhereItIsLetGo) {
    Run(cmCustomizeMenus, [](platform::TForm& F) {
        TCustomizeMenuFrm& D = Dialog(F);
        PickCommand(D, cmBold);
        const int Line = D.CmdLstBx->ItemIndex();
        TMenuItem* Menu = D.Work->Items()->Items(0);
        TMenuItem* Target = Menu->Items(1);
        const int Count = Menu->Count();
        const TRect Row = D.CmdLstBx->ItemRect(Line);
        EXPECT_EQ(Row.Height(), 24) << "lines as tall as the toolbar dialog's, with the images";
        EXPECT_EQ(intptr_t(D.CmdLstBx->Items().Objects(Line)), cmBold);
        const TPoint From{(Row.Left + Row.Right) / 2, (Row.Top + Row.Bottom) / 2};
        // The item's lower half, in the list's coordinates.
        const TRect R = D.ItemRect(Target);
        const TPoint Over = D.CmdLstBx->ScreenToClient(
            D.MenuView->ClientToScreen(TPoint{(R.Left + R.Right) / 2, R.Bottom - 2}));
        const platform::TShiftState Held{platform::ssLeft};
        auto Mouse = [&D](TPoint P, test::TMouseKind Kind, platform::TShiftState Shift = {}) {
            test::SendMouse(D.CmdLstBx, platform::mbLeft, P.X, P.Y, Shift, Kind);
        };
        // Outside the painted menu: nothing.
        Mouse(From, test::TMouseKind::Down);
        Mouse(TPoint{From.X, From.Y + 5}, test::TMouseKind::Move, Held);
        EXPECT_EQ(D.CmdLstBx->Cursor(), platform::crNoDrop);
        Mouse(TPoint{From.X, From.Y + 5}, test::TMouseKind::Up);
        EXPECT_EQ(D.CmdLstBx->Cursor(), platform::crDefault);
        EXPECT_EQ(Menu->Count(), Count);
        D.CmdLstBx->SetItemIndex(Line);
        Mouse(From, test::TMouseKind::Down);
        Mouse(Over, test::TMouseKind::Move, Held);
        EXPECT_EQ(D.Drag.Parent, Menu);
        EXPECT_EQ(D.Drag.Index, 2);
        EXPECT_EQ(D.CmdLstBx->Cursor(), platform::crDrag);
        Mouse(Over, test::TMouseKind::Up);
        ASSERT_EQ(Menu->Count(), Count + 1);
        EXPECT_EQ(Menu->Items(2)->Tag(), cmBold);
        EXPECT_EQ(D.Current, Menu->Items(2));
        EXPECT_TRUE(D.Modified);
        // Let go over the first item's upper half: the command becomes the menu's first.
        PickCommand(D, cmItalic);
        const TRect ItalicRow = D.CmdLstBx->ItemRect(D.CmdLstBx->ItemIndex());
        const TPoint ItalicAt{(ItalicRow.Left + ItalicRow.Right) / 2,
                              (ItalicRow.Top + ItalicRow.Bottom) / 2};
        const TRect Top = D.ItemRect(Menu->Items(0));
        const TPoint AtTop = D.CmdLstBx->ScreenToClient(
            D.MenuView->ClientToScreen(TPoint{(Top.Left + Top.Right) / 2, Top.Top + 2}));
        Mouse(ItalicAt, test::TMouseKind::Down);
        Mouse(AtTop, test::TMouseKind::Move, Held);
        EXPECT_EQ(D.Drag.Index, 0);
        Mouse(AtTop, test::TMouseKind::Up);
        ASSERT_EQ(Menu->Count(), Count + 2);
        EXPECT_EQ(Menu->Items(0)->Tag(), cmItalic);
        test::PressCancel(F);
    });
}

// The dialog takes the room a large screen gives it, and every item of a long menu can be
// brought into the scroll box's view with the keys.
TEST_F(CustomizeMenuTest, GrowsAndScrollsToEveryItem) {
    Run(cmCustomizeMenus, [](platform::TForm& F) {
        TCustomizeMenuFrm& D = Dialog(F);
        const int W = std::min(780, platform::Screen->Width() * 8 / 10);
        const int H = std::min(520, platform::Screen->Height() * 8 / 10);
        EXPECT_EQ(F.ClientWidth(), W);
        EXPECT_GT(F.ClientHeight(), H - 24); // the command list grows by whole lines
        EXPECT_LE(F.ClientHeight(), H);
        TMenuItem* Edit = D.Work->Items()->Items(1);
        ASSERT_GT(Edit->Count(), 20);
        const int Box = D.ScrlBx->Height() - D.HorzBar->Height();
        // The vertical bar is usable exactly when the painted menu is taller than the box.
        EXPECT_EQ(D.VertBar->Enabled(), D.MenuView->Height() > Box);
        D.SelectItem(Edit->Items(0));
        EXPECT_TRUE(D.VertBar->Enabled());
        for (int I = 0; I < Edit->Count(); ++I) {
            if (I > 0) test::SendKey(D.MenuView, platform::VK_DOWN);
            ASSERT_EQ(D.Current, Edit->Items(I));
            const TRect R = D.ItemRect(Edit->Items(I));
            EXPECT_GE(R.Top + D.MenuView->Top(), 0) << I;
            EXPECT_LE(R.Bottom + D.MenuView->Top(), Box) << "item " << I << " out of view";
        }
        // Right on an item without a submenu goes on to the next menu.
        ASSERT_EQ(Edit->Items(0)->Count(), 0);
        D.SelectItem(Edit->Items(0));
        test::SendKey(D.MenuView, platform::VK_RIGHT);
        ASSERT_NE(D.Current, nullptr);
        EXPECT_EQ(D.Current->Parent(), D.Work->Items()->Items(2));
        test::PressCancel(F);
    });
}

// A stored menu that fits the box: neither scroll bar is usable.
TEST_F(CustomizeMenuTest, ShortMenuLeavesTheScrollBarsOff) {
    platform::TPopupMenu Small(nullptr);
    auto* File = new TMenuItem(nullptr);
    File->SetCaption("&File");
    Small.Items()->Add(File);
    auto* Bold = new TMenuItem(nullptr);
    Bold->SetTag(cmBold);
    Bold->SetCaption("&Bold");
    File->Add(Bold);
    SaveMenuItems(&Small, Options.Internal.MainMenu);
    Run(cmCustomizeMenus, [](platform::TForm& F) {
        TCustomizeMenuFrm& D = Dialog(F);
        ASSERT_EQ(D.Work->Items()->Count(), 1);
        EXPECT_FALSE(D.VertBar->Enabled());
        EXPECT_FALSE(D.HorzBar->Enabled());
        test::PressCancel(F);
    });
}

// Items show their hot key apart from the label: a one-item menu is as wide as its label, six
// spaces and its key, against a one-item menu of a label alone.
TEST_F(CustomizeMenuTest, HotKeysStandApartFromTheLabel) {
    platform::TPopupMenu Small(nullptr);
    for (const auto& [Bar, Command, Caption] :
         {std::tuple{"&File", cmCustomizeMenus, "Menus"}, std::tuple{"&Edit", cmCopy, "Copy"}}) {
        auto* Menu = new TMenuItem(nullptr);
        Menu->SetCaption(Bar);
        Small.Items()->Add(Menu);
        auto* Item = new TMenuItem(nullptr);
        Item->SetTag(Command);
        Item->SetCaption(Caption);
        Menu->Add(Item);
    }
    SaveMenuItems(&Small, Options.Internal.MainMenu);
    Run(cmCustomizeMenus, [](platform::TForm& F) {
        TCustomizeMenuFrm& D = Dialog(F);
        ASSERT_EQ(D.Work->Items()->Count(), 2);
        const TMenuItem* Plain = D.Work->Items()->Items(0)->Items(0);
        const TMenuItem* Keyed = D.Work->Items()->Items(1)->Items(0);
        const auto Shown = [](const TMenuItem* I) {
            const std::string C = I->Caption();
            const size_t Tab = C.find('\t');
            return Tab == std::string::npos ? C : C.substr(0, Tab) + "      " + C.substr(Tab + 1);
        };
        ASSERT_EQ(Plain->Caption().find('\t'), std::string::npos) << Plain->Caption();
        ASSERT_NE(Keyed->Caption().find('\t'), std::string::npos) << Keyed->Caption();
        platform::TCanvas& C = D.MenuView->Canvas();
        const auto Width = [&C](const std::string& S) {
            return C.TextWidth(platform::TStrings::ToWide(S));
        };
        EXPECT_EQ(D.ItemRect(Keyed).Width() - D.ItemRect(Plain).Width(),
                  Width(Shown(Keyed)) - Width(Shown(Plain)));
        test::PressCancel(F);
    });
}

// A damaged stored menu: the dialog shows the built-in menu and OK stores a sound one.
TEST_F(CustomizeMenuTest, DamagedStoredMenuFallsBackToTheBuiltInOne) {
    Options.Internal.MainMenu = {0x01, 0x02, 0xFF, 0xFF, 0xFF, 0x7F, 0x00};
    Run(cmCustomizeMenus, [](platform::TForm& F) {
        TCustomizeMenuFrm& D = Dialog(F);
        EXPECT_GT(D.Work->Items()->Count(), 3);
        ASSERT_NE(D.Current, nullptr);
        D.MoveClick(1);
        test::PressOk(F);
    });
    platform::TPopupMenu Next(nullptr);
    EXPECT_NE(StoredItem(Next, cmBold), nullptr);
}

} // namespace
} // namespace mv
