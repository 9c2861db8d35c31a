// Journeys through the customisation dialogs: a hot key given to Bold in the Hot Keys dialog
// and pressed in a document, and an item added to a menu in the Menus dialog, shown by the
// main menu after OK and taken away again with "Restore Default".
#include <string>
#include <vector>

#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/CustomizeMenuForm.h"
#include "panels/HotKeysForm.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/HotKeys.h"
#include "shell/MainForm.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarRow.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

const platform::TShiftState CtrlAlt{platform::ssCtrl, platform::ssAlt};

class Customize : public TJourney {
protected:
    static void Ok(platform::TComponent* Dialog) { PressDialogButton(Dialog, dbkOK); }
    // Picks a line of a list as a click does.
    static void PressLine(platform::TListBox* List, int Line) {
        List->SetItemIndex(Line);
        if (List->OnClick) List->OnClick(List);
    }
};

TEST_F(Customize, HotKeyGivenToBoldInTheHotKeysDialog) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type two words", [&] { Type("Plain words"); });
    Step("select the last word with Ctrl+Shift+Left", [&] { Key(platform::VK_LEFT, CtrlShift); });
    Step("Hot Keys from the Tools menu: Bold's keys removed, Ctrl+Alt+K for Bold and Ctrl+Alt+J "
         "for Draft view, Assign, OK", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            auto* F = dynamic_cast<THotKeysFrm*>(D);
            ASSERT_NE(F, nullptr);
            PressLine(F->CategoryLst, 7); // All Commands
            for (const auto& [Command, Key] : {std::pair{cmBold, 'K'}, std::pair{cmDraftView, 'J'}}) {
                int Line = -1;
                for (size_t I = 0; I < F->Entries.size(); ++I)
                    if (F->Entries[I].Target.Command == Command) Line = int(I);
                ASSERT_GE(Line, 0);
                PressLine(F->CommandLst, Line);
                ASSERT_EQ(F->CommandLst->ItemIndex(), Line);
                // Bold's own keys go first, so that the new key is its first.
                while (Command == cmBold && F->RemoveBtn->Enabled())
                    PressControl(F->RemoveBtn);
                PressControl(F->KeyEdt);
                test::SendKey(F->KeyEdt, Key, CtrlAlt);
                ASSERT_TRUE(F->AssignBtn->Enabled());
                PressControl(F->AssignBtn);
            }
            Ok(D);
        }});
        Menu(cmHotKeysDialog);
    });
    const KeyCode CtrlAltK = MakeKeyCode(kcCtrl | kcAlt, 'K');
    EXPECT_EQ(GetHotKeyManager().FindKeyCommand(CtrlAltK), cmBold);
    // The hints name the new keys at once: the toolbar's Bold button and the window's Draft
    // view button.
    TToolbarManager& Bars = GetToolbarManager();
    ASSERT_TRUE(Bars.Settings.ShowHotKeys);
    const TToolbarRow::TButton* BoldBtn = nullptr;
    for (int R = 0; R < Bars.RowCount(1) && !BoldBtn; ++R)
        BoldBtn = Bars.Row(1, R)->Find(cmBold);
    ASSERT_NE(BoldBtn, nullptr);
    EXPECT_NE(BoldBtn->Hint.find("Ctrl+Alt+K"), std::string::npos) << BoldBtn->Hint;
    EXPECT_NE(Form().DraftSpdBtn->Hint().find("Ctrl+Alt+J"), std::string::npos)
        << Form().DraftSpdBtn->Hint();
    const std::string Plain = FormatOf(Describe(Doc())[0], "words");
    Step("Ctrl+Alt+K in the document", [&] { Key('K', CtrlAlt); });
    EXPECT_NE(FormatOf(Describe(Doc())[0], "words"), Plain) << "the selection turned bold";
    EXPECT_EQ(FormatOf(Describe(Doc())[0], "Plain"), Plain);
    GetHotKeyManager().RestoreCommandKeys(cmBold);
    GetHotKeyManager().RestoreCommandKeys(cmDraftView);
}

TEST_F(Customize, ItemAddedInTheMenusDialogShowsInTheMenu) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("Menus from the Tools menu: Bold after the first item, OK", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            auto* F = dynamic_cast<TCustomizeMenuFrm*>(D);
            ASSERT_NE(F, nullptr);
            // A click on the first item of the first menu.
            const TRect R = F->ItemRect(F->Work->Items()->Items(0)->Items(0));
            test::SendMouse(F->MenuView, platform::mbLeft, R.Left + 3, R.Top + 3);
            test::SendMouse(F->MenuView, platform::mbLeft, R.Left + 3, R.Top + 3, {},
                            test::TMouseKind::Up);
            F->CmdCmbBx->SetItemIndex(8); // All Commands
            F->CmdCmbBx->OnChange(F->CmdCmbBx);
            int Line = -1;
            for (size_t I = 0; I < F->ListCommands.size(); ++I)
                if (F->ListCommands[I] == cmBold) Line = int(I);
            ASSERT_GE(Line, 0);
            PressLine(F->CmdLstBx, Line);
            PressControl(F->AddBtn);
            // Keys walk the painted menu: Up goes back to the first item, Down to the new one.
            PressControl(F->MenuView);
            test::SendKey(F->MenuView, platform::VK_UP);
            test::SendKey(F->MenuView, platform::VK_DOWN);
            EXPECT_EQ(F->Current->Tag(), cmBold);
            Ok(D);
        }});
        Menu(cmCustomizeMenus);
    });
    platform::TMenuItem* First = Main().Menu()->Items()->Items(0);
    ASSERT_GT(First->Count(), 1);
    EXPECT_EQ(First->Items(1)->Tag(), cmBold);
    EXPECT_FALSE(Options.Internal.MainMenu.empty());
    // The Edit menu's last item, reached with the keys, lies in the scroll box's view; Restore
    // Default takes effect at once, so Cancel after it keeps the built-in menu.
    bool LastInView = false;
    Step("Menus again: End in the Edit menu, Restore Default, Yes, Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
                           auto* F = dynamic_cast<TCustomizeMenuFrm*>(D);
                           ASSERT_NE(F, nullptr);
                           PressControl(F->MenuView);
                           test::SendKey(F->MenuView, platform::VK_RIGHT);
                           test::SendKey(F->MenuView, platform::VK_END);
                           platform::TMenuItem* Edit = F->Work->Items()->Items(1);
                           ASSERT_EQ(F->Current, Edit->Items(Edit->Count() - 1));
                           const TRect R = F->ItemRect(F->Current);
                           const TPoint Top = F->ScrlBx->ScreenToClient(
                               F->MenuView->ClientToScreen(TPoint{R.Left, R.Top}));
                           LastInView = Top.Y >= 0 && Top.Y + R.Height() <=
                                                          F->ScrlBx->Height() - F->HorzBar->Height();
                           PressControl(F->RestoreBtn);
                           PressDialogButton(D, dbkCancel);
                       },
                       AnswerMessage('Y')});
        Menu(cmCustomizeMenus);
    });
    EXPECT_TRUE(LastInView) << "the Edit menu's last item is out of reach";
    EXPECT_TRUE(Options.Internal.MainMenu.empty()) << "Restore Default waited for OK";
    Step("Menus again: OK", [&] {
        AnswerDialogs({[](platform::TComponent* D) { Ok(D); }});
        Menu(cmCustomizeMenus);
    });
    EXPECT_NE(Main().Menu()->Items()->Items(0)->Items(1)->Tag(), cmBold);
    EXPECT_TRUE(Options.Internal.MainMenu.empty());
}

// Esc during a drag in the Menus dialog ends that drag: the item stays, letting go later
// moves nothing, and the dialog stays open, so OK stores no change.
TEST_F(Customize, EscEndsADragInTheMenusDialog) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    const int32_t FirstCommand = int32_t(Main().Menu()->Items()->Items(0)->Items(0)->Tag());
    bool StillOpen = false;
    Step("Menus: drag the first item down, Esc, go on and let go, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TCustomizeMenuFrm*>(D);
            ASSERT_NE(F, nullptr);
            platform::TMenuItem* Menu = F->Work->Items()->Items(0);
            const TRect From = F->ItemRect(Menu->Items(0));
            const TRect To = F->ItemRect(Menu->Items(Menu->Count() > 3 ? 3 : Menu->Count() - 1));
            const platform::TShiftState Held{platform::ssLeft};
            test::SendMouse(F->MenuView, platform::mbLeft, From.Left + 8, From.Top + 3);
            test::SendMouse(F->MenuView, platform::mbLeft, To.Left + 8, To.Bottom - 3, Held,
                            test::TMouseKind::Move);
            test::SendKey(F->MenuView, platform::VK_ESCAPE);
            test::SendMouse(F->MenuView, platform::mbLeft, To.Left + 8, To.Bottom - 2, Held,
                            test::TMouseKind::Move);
            test::SendMouse(F->MenuView, platform::mbLeft, To.Left + 8, To.Bottom - 2, {},
                            test::TMouseKind::Up);
            StillOpen = F->Visible() && F->ModalResult() == platform::mrNone;
            EXPECT_FALSE(F->Modified);
            Ok(D);
        }});
        Menu(cmCustomizeMenus);
    });
    EXPECT_TRUE(StillOpen) << "Esc closed the dialog instead of ending the drag";
    EXPECT_EQ(Main().Menu()->Items()->Items(0)->Items(0)->Tag(), FirstCommand);
    EXPECT_TRUE(Options.Internal.MainMenu.empty()) << "the cancelled drag was stored";
}

} // namespace
} // namespace mv::journey
