// Journeys with the full previews of list miniatures: in the Bullets and Numbering dialog the
// mouse resting on a cramped outline item of the List Gallery brings the "Full preview" button
// over it; a click opens the item's full preview, which a key closes again. The control board's
// Lists tab offers the same over its outline lists.
#include <set>
#include <string>

#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/ControlBoardForm.h"
#include "panels/ListForm.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Keys.h"
#include "platform/ui/StdCtrls.h"
#include "shell/ListPreviews.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

class ListFullPreview : public TJourney {
protected:
    // The idle pass, as it runs while the dialog waits for the user.
    static void Rest() {
        test::ProcessEvents();
        bool Done = true;
        platform::Application->DoIdle(Done);
        test::ProcessEvents();
    }
    // The number of colours a window shows (a blank window shows one or two).
    static size_t Colours(platform::TControl* Window) {
        const platform::TBitmapPixels P = test::GrabImage(Window);
        return std::set<uint32_t>(P.Pixels.begin(), P.Pixels.end()).size();
    }
};

TEST_F(ListFullPreview, ACrampedGalleryItemOpensItsFullPreviewAndAKeyClosesIt) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("List...: mouse on an outline list of the gallery, Full preview, a key, Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TListForm*>(D);
            ASSERT_NE(F, nullptr);
            // Whatever fails below, the dialog closes.
            struct TClose {
                platform::TComponent* D;
                ~TClose() { PressDialogButton(D, dbkCancel); }
            } Close{D};
            F->TabCtrl1->SetActivePageIndex(2);
            F->TabCtrl1->Change();
            test::ProcessEvents();
            TListPreviews& Previews = GetListPreviews();
            Rest(); // the gallery painted: its outline miniatures show a few levels only
            int Item = 0;
            while (Item < int(F->GalleryItems.size()) && !F->GalleryItems[size_t(Item)])
                ++Item;
            ASSERT_LT(Item, int(F->GalleryItems.size())) << "an outline list in the gallery";
            F->LstBx->SetTopIndex(Item);
            Rest();
            ASSERT_TRUE(F->GalleryInfo[size_t(Item)].Cramped)
                << "an outline item is cramped; item " << Item << " of " << F->GalleryItems.size()
                << ", full " << F->GalleryInfo[size_t(Item)].FullWidth << "x"
                << F->GalleryInfo[size_t(Item)].FullHeight;

            // The mouse over the gallery's frame around the item offers nothing.
            const TRect Row = F->LstBx->ItemRect(Item);
            platform::SetCursorPos(F->LstBx->ClientToScreen({Row.Left + 1, Row.Top + 1}));
            Rest();
            EXPECT_TRUE(!Previews.ButtonWindow() || !Previews.ButtonWindow()->Visible());

            platform::SetCursorPos(
                F->LstBx->ClientToScreen({(Row.Left + Row.Right) / 2, (Row.Top + Row.Bottom) / 2}));
            Rest();
            platform::TForm* Button = Previews.ButtonWindow();
            ASSERT_TRUE(Button && Button->Visible()) << "the Full preview button";
            const TPoint Corner = F->LstBx->ClientToScreen({Row.Right - 3, Row.Bottom - 3});
            EXPECT_EQ(Button->Left(), Corner.X - 30);
            EXPECT_EQ(Button->Top(), Corner.Y - 30);

            // Moving onto the button leaves it where it is.
            platform::SetCursorPos({Button->Left() + 5, Button->Top() + 5});
            Rest();
            EXPECT_TRUE(Button->Visible());
            ASSERT_GT(Button->ControlCount(), 0);
            ClickOn(Button->Controls(0));
            test::ProcessEvents();
            platform::TForm* Full = Previews.FullPreview();
            ASSERT_TRUE(Full && Full->Visible()) << "the full preview";
            EXPECT_FALSE(Button->Visible());
            EXPECT_EQ(Full->Height(), F->GalleryInfo[size_t(Item)].FullHeight + 2);
            EXPECT_EQ(Full->Width(), F->GalleryInfo[size_t(Item)].FullWidth + 2);
            EXPECT_GT(Colours(Full), 3u) << "the full preview shows the list's levels";
            // No button while the full preview is open.
            Rest();
            EXPECT_FALSE(Button->Visible());

            KeyTo(Full, 'A');
            test::ProcessEvents();
            EXPECT_EQ(Previews.FullPreview(), nullptr) << "a key closes the full preview";
        }});
        Menu(cmList);
    });
    // The dialog gone, its previews left the registry: the idle pass offers nothing.
    Step("rest the mouse where the gallery was", [&] {});
    EXPECT_TRUE(!GetListPreviews().ButtonWindow() || !GetListPreviews().ButtonWindow()->Visible());
}

TEST_F(ListFullPreview, TheListsTabOffersTheFullPreviewOfAnOutlineList) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type three paragraphs", [&] { Type("One\nTwo\nThree"); });
    Step("select everything", [&] { Key('A', Ctrl); });
    Step("List...: an outline list, OK", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            auto* F = dynamic_cast<TListForm*>(D);
            ASSERT_NE(F, nullptr);
            F->TabCtrl1->SetActivePageIndex(2);
            F->TabCtrl1->Change();
            PressDialogButton(D, dbkOK);
        }});
        Menu(cmList);
    });
    if (!Options.View.ControlBoard)
        Step("control board from the View menu", [&] { Menu(cmControlBoard); });
    TControlBoardHost* Board = ControlBoardHost();
    ASSERT_NE(Board, nullptr);
    Step("the Lists tab", [&] { ClickOn(Board->TabButton(cbtLists)); });
    platform::TWinControl* Panel = Board->Panel(cbtLists);
    ASSERT_NE(Panel, nullptr);
    platform::TListBox* Lists = ListBoxIn(Panel);
    ASSERT_NE(Lists, nullptr);
    ASSERT_EQ(Lists->Count(), 1);
    TListPreviews& Previews = GetListPreviews();
    Step("rest the mouse on the list's miniature", [&] {
        const TRect R = Lists->ItemRect(0);
        platform::SetCursorPos(Lists->ClientToScreen({(R.Left + R.Right) / 2, R.Bottom - 20}));
    });
    platform::TForm* Button = Previews.ButtonWindow();
    ASSERT_TRUE(Button && Button->Visible()) << "the Full preview button over the outline list";
    // Inside the miniature's bottom-right corner (the miniature is framed 4 pixels in).
    const TRect R = Lists->ItemRect(0);
    EXPECT_EQ(Button->Left(), Lists->ClientToScreen({R.Right - 4 - 30, 0}).X);
    EXPECT_EQ(Button->Top(), Lists->ClientToScreen({0, R.Bottom - 4 - 30}).Y);
    Step("click the Full preview button", [&] { ClickOn(Button->Controls(0)); });
    platform::TForm* Full = Previews.FullPreview();
    ASSERT_TRUE(Full && Full->Visible()) << "the full preview";
    EXPECT_GT(Colours(Full), 3u);
    Step("Escape closes the full preview", [&] { KeyTo(Full, platform::VK_ESCAPE); });
    EXPECT_EQ(Previews.FullPreview(), nullptr);
    Step("the mouse leaves the tab", [&] { platform::SetCursorPos({0, 0}); });
    EXPECT_FALSE(Button->Visible());
}

} // namespace
} // namespace mv::journey
