// Journeys with the toolbar customisation and the floating toolbars: a button added in the
// Toolbars dialog shows on the toolbar after Apply and goes again with Cancel, OK keeps it; the
// Status Bar dialog takes a panel away at once; the bullets toolbar comes with a click on a
// list label, which shows inverted while the text shows no selection, and goes on a key; side
// by side shows its floating toolbar, whose buttons leave the keyboard in the document.
#include <algorithm>
#include <string>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/MenuRes.h"
#include "panels/CustomizeToolbarForm.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolWindows.h"
#include "shell/DocDispatcher.h"
#include "shell/FloatingToolbar.h"
#include "shell/MainForm.h"
#include "shell/MainMenu.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarRow.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

// Drives the toolbar and status bar dialogs, and the toolbars that float over a document, and
// checks the visible result after each step. A step that opens a dialog first hands its handler to
// AnswerDialogs and then issues the menu command, so the order inside a step matters. Handlers
// work on the dialog's own controls, while the checks read the toolbar manager, the options, the
// floating toolbars or the document's text. The helpers that handlers call are static, so lambdas
// that capture nothing can use them.
class ToolbarCustomizing : public TJourney {
protected:
    // Uses EXPECT because ASSERT cannot leave a function that returns a value. Callers therefore
    // repeat the null check with ASSERT before they touch a control.
    static TCustomizeToolbarForm* Dialog(platform::TComponent* D) {
        auto* F = dynamic_cast<TCustomizeToolbarForm*>(D);
        EXPECT_NE(F, nullptr);
        return F;
    }
    // The row is set before the handler is called by hand, so the handler finds the new index.
    static void Pick(platform::TComboBox* Box, int Row) {
        Box->SetItemIndex(Row);
        if (Box->OnChange) Box->OnChange(Box);
    }
    static void Pick(platform::TListBox* List, int Row) {
        List->SetItemIndex(Row);
        if (List->OnClick) List->OnClick(List);
    }
    // Find on the Formatting toolbar: chosen in "All Commands" and added before its first entry.
    static void AddFind(TCustomizeToolbarForm* F) {
        // The order counts: the toolbar and the entry to insert before are chosen first, then the
        // category whose commands are searched below.
        Pick(F->ToolbarCmb, 1);
        Pick(F->InstalledLst, 0);
        // "All Commands" is taken as the last category, whatever the number of categories before
        // it.
        Pick(F->CategoryCmb, F->CategoryCmb->Items().Count() - 1);
        int Row = -1;
        // An index in AvailableRows is also the row in the list box, so the position found here
        // can be picked directly.
        for (size_t I = 0; I < F->AvailableRows.size(); ++I)
            if (F->AvailableRows[I] == cmFind) Row = int(I);
        // A failure here leaves only this helper; the calling handler goes on and still presses
        // its dialog button.
        ASSERT_GE(Row, 0);
        Pick(F->AvailableLst, Row);
        PressControl(F->AddBtn);
    }
    // The row of a toolbar (main or overflow) that holds a command's button.
    static TToolbarRow* RowWith(int Toolbar, int32_t Command) {
        TToolbarManager& M = GetToolbarManager();
        // Rows are searched from 0 up and the first match wins; nullptr means that no row of the
        // toolbar has the command.
        for (int R = 0; R < M.RowCount(Toolbar); ++R)
            if (M.Row(Toolbar, R)->Find(Command)) return M.Row(Toolbar, R);
        return nullptr;
    }
    static bool OnFormatting(int32_t Command) { return RowWith(1, Command) != nullptr; }
    // The share of dark pixels in a band of the document view as shown (caret hidden).
    double DarkShare(const TRect& Band) {
        // The caret would add dark pixels of its own to the count, so it is hidden for the grab
        // and shown again straight after.
        Main().HideDocCaret();
        const platform::TBitmapPixels Shot = platform::GrabPixels(Form().View(), true);
        Main().ShowDocCaret();
        int Dark = 0, All = 0;
        // The band is clipped to the picture, with right and bottom exclusive: X from 5 to 8 reads
        // columns 5, 6 and 7.
        for (int Y = std::max(0, Band.Top); Y < std::min(Shot.Height, Band.Bottom); ++Y)
            for (int X = std::max(0, Band.Left); X < std::min(Shot.Width, Band.Right); ++X) {
                const uint32_t C = Shot.Pixels[size_t(Y) * size_t(Shot.Width) + size_t(X)];
                // Dark means that the three colour channels add up to less than 384, an average
                // below 128. Grey 127 gives 381 and counts; grey 128 gives 384 and does not.
                Dark += ((C >> 16) & 255) + ((C >> 8) & 255) + (C & 255) < 3 * 128;
                ++All;
            }
        // A band with no pixel inside the picture yields 0 instead of a division by zero.
        return All ? double(Dark) / All : 0;
    }
};

TEST_F(ToolbarCustomizing, AddAButtonApplyCancelAndOk) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    // Without this the later checks would prove nothing, since Find could have been on the toolbar
    // from the start.
    ASSERT_FALSE(OnFormatting(cmFind));
    Step("Toolbars from the View menu: Find on Formatting, Apply, then Cancel", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            TCustomizeToolbarForm* F = Dialog(D);
            ASSERT_NE(F, nullptr);
            AddFind(F);
            PressDialogButton(D, dbkApply);
            // Checked inside the handler, while the dialog is still open, to tell the effect of
            // Apply from that of closing.
            EXPECT_TRUE(OnFormatting(cmFind)) << "Apply shows the button";
            PressDialogButton(D, dbkCancel);
        }});
        Menu(cmCustomizeToolbars);
    });
    EXPECT_FALSE(OnFormatting(cmFind)) << "Cancel takes the applied button away";
    Step("Toolbars again: Find on Formatting, OK", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            TCustomizeToolbarForm* F = Dialog(D);
            ASSERT_NE(F, nullptr);
            AddFind(F);
            PressDialogButton(D, dbkOK);
        }});
        Menu(cmCustomizeToolbars);
    });
    EXPECT_TRUE(OnFormatting(cmFind));
    // Takes away the button that OK has just kept, this time through the dialog's own reset.
    Step("Toolbars again: Restore Default, OK", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            TCustomizeToolbarForm* F = Dialog(D);
            ASSERT_NE(F, nullptr);
            PressControl(F->RestoreBtn);
            PressDialogButton(D, dbkOK);
        }});
        Menu(cmCustomizeToolbars);
    });
    EXPECT_FALSE(OnFormatting(cmFind));
}

TEST_F(ToolbarCustomizing, StatusBarDialogTakesAPanelAwayAtOnce) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    const uint16_t Before = Options.View.SBarPanels;
    Step("Status Bar: uncheck Modified, then Cancel", [&] {
        AnswerDialogs({[Before](platform::TComponent* D) {
            auto* F = dynamic_cast<TCustomizeStatusBar*>(D);
            ASSERT_NE(F, nullptr);
            F->ItemsLst->SetChecked(2, false);
            F->ItemsLst->ClickCheck();
            // Row 2 of the list stands for bit 1 << 2, which is 4: panels 0x1F would become 0x1B.
            // The check runs before Cancel, so it sees the change made by the click alone.
            EXPECT_EQ(Options.View.SBarPanels, Before & ~4);
            PressDialogButton(D, dbkCancel);
        }});
        Menu(cmCustomizeStatusBar);
    });
    EXPECT_EQ(Options.View.SBarPanels, Before);
}

TEST_F(ToolbarCustomizing, BulletsToolbarFromAListLabelClosesOnAKey) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type two paragraphs", [&] { Type("Apples\nPears"); });
    Step("select both", [&] { Key('A', Ctrl); });
    Step("Bullets on the Formatting toolbar", [&] {
        TToolbarRow* Row = RowWith(1, cmBullets);
        ASSERT_NE(Row, nullptr);
        const TRect B = Row->ItemRect(cmBullets);
        test::SendMouse(Row, platform::mbLeft, B.Left + 4, B.Top + 4);
        test::SendMouse(Row, platform::mbLeft, B.Left + 4, B.Top + 4, {}, test::TMouseKind::Up);
    });
    // The next step clicks on the list label, so there has to be one.
    ASSERT_TRUE(Doc().Par(0).ParFormat.HasList());
    Step("click the first bullet", [&] {
        const TPoint P = PointAt(0, 0);
        // The label lies left of the paragraph's first character, so the click goes 12 pixels to
        // the left of it.
        Click(TPoint{P.X - 12, P.Y});
    });
    // This pointer is used again after the key press, so the test relies on the toolbar being
    // hidden then, not destroyed.
    TBulletModeForm* Bar = GetFloatingToolbars().BulletsBar();
    ASSERT_NE(Bar, nullptr);
    EXPECT_TRUE(Bar->Visible());
    EXPECT_TRUE(Form().BulletMode());
    EXPECT_TRUE(platform::IsNonActivatingToolWindow(*Bar));
    {
        // The clicked bullet shows selected (inverted), the paragraph's text does not.
        const TPoint P = PointAt(0, 0);
        // The band is 7 by 5 pixels, so at least 29 of its 35 must be dark. The text band below is
        // 28 by 5, so at most 69 of 140 may be.
        EXPECT_GT(DarkShare(TRect{P.X - 10, P.Y - 2, P.X - 3, P.Y + 3}), 0.8);
        EXPECT_LT(DarkShare(TRect{P.X + 2, P.Y - 2, P.X + 30, P.Y + 3}), 0.5);
    }
    Step("press a key", [&] { Key('X'); });
    EXPECT_FALSE(Bar->Visible());
    EXPECT_FALSE(Form().BulletMode());
    EXPECT_EQ(Text(Doc()), "Apples|Pears") << "the key closed the toolbar and typed nothing";
}

TEST_F(ToolbarCustomizing, SideBySideToolbarKeepsTheFocusInTheDocument) {
    AllowMaximized(true);
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("another with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("View Side by Side from the Window menu", [&] { Menu(cmSideBySide); });
    TFloatingToolbar* Bar = GetFloatingToolbars().SideBySideBar();
    ASSERT_NE(Bar, nullptr);
    EXPECT_TRUE(Bar->Visible());
    EXPECT_TRUE(platform::IsNonActivatingToolWindow(*Bar));
    ASSERT_NE(Bar->Button(cmSideBySide), nullptr);
    EXPECT_EQ(Bar->Button(cmSideBySide)->Caption(), "Close Side by Side");
    Step("Tile vertically on the floating toolbar", [&] {
        platform::TSpeedButton* B = Bar->Button(cmSideBySideVertical);
        ASSERT_NE(B, nullptr);
        ClickOn(B);
    });
    // True stands for the vertical arrangement.
    EXPECT_TRUE(Options.Internal.SideBySide_Orientation);
    EXPECT_TRUE(Form().View()->Focused()) << "the keyboard stays in the document";
    Step("type into the document", [&] { Type("Kept"); });
    EXPECT_EQ(Text(Doc()), "Kept");
    // The command that opened the view also closes it. The toolbar is fetched anew for the click,
    // and afterwards the getter returns null.
    Step("Close Side by Side on the floating toolbar",
         [&] { ClickOn(GetFloatingToolbars().SideBySideBar()->Button(cmSideBySide)); });
    EXPECT_EQ(GetFloatingToolbars().SideBySideBar(), nullptr);
    EXPECT_FALSE(GetDocDispatcher().HasFlag(ddfSideBySide));
}

// A right click on a toolbar opens the toolbars' menu, which knows the toolbar it came from:
// on the Formatting toolbar it offers "Customize Toolbars".
TEST_F(ToolbarCustomizing, RightClickOnAToolbarOpensTheToolbarsMenu) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    TToolbarRow* Row = RowWith(1, cmBold);
    ASSERT_NE(Row, nullptr);
    // Set only inside the handler, so it stays false if the menu never came or the item is missing
    // or hidden.
    bool Customize = false;
    Step("right-click the Formatting toolbar", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* Popup = dynamic_cast<platform::TPopupMenu*>(D);
            ASSERT_NE(Popup, nullptr) << "the toolbars' menu was expected";
            EXPECT_EQ(Popup->PopupComponent(), Row);
            platform::TMenuItem* Item = FindMenuItemByTag(Popup, cmCustomizeToolbars);
            Customize = Item && Item->Visible();
            Popup->CloseMenu();
        }});
        const TRect R = Row->ItemRect(cmBold);
        // Aims at the middle of the Bold button, in the row's own coordinates: edges 40 and 64
        // give 52.
        test::SendContextMenu(Row, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    });
    EXPECT_TRUE(Customize);
}

} // namespace
} // namespace mv::journey
