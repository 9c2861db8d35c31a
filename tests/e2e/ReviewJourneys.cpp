// Journeys through commands that hand over to a dialog of another command: a list command on a
// style-controlled list offers the style's list format, whose dialog opens on the style and
// changes the style's list on OK (one undo takes it back).
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/MessageDlgForm.h"
#include "panels/EditStyleForm.h"
#include "panels/ListForm.h"
#include "panels/StyleListForm.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/FloatingToolbar.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"

namespace mv::journey {
namespace {

// Gives a paragraph a style with a numbered list, then edits that list starting from the
// paragraph's number and checks that the style itself changed. The dialogs open out of one
// another, and their answers are queued in the order of opening. StyleList reads the list from the
// style and Label reads what the paragraph shows, so a change made to the paragraph alone would be
// noticed.
class Review : public TJourney {
protected:
    // The list dialog: the gallery tab Page of its first tab row, OK.
    static TDialogAnswer ListGalleryPage(int Page) {
        // Page is captured by value because the answer runs after this function has returned.
        return [Page](platform::TComponent* D) {
            auto* L = dynamic_cast<TListForm*>(D);
            ASSERT_NE(L, nullptr);
            L->TabCtrl1->SetActivePageIndex(Page);
            // Called after the page is set, so that the dialog takes up the new tab before OK is
            // pressed.
            L->TabCtrl1->Change();
            PressDialogButton(D, dbkOK);
        };
    }
    const TAutoList* StyleList(int32_t Style) { return (*Doc().Styles)[Style].ParFormat.GetList(); }
    std::u16string Label(int32_t Par) {
        WideString W;
        Doc().Par(Par).GetListLabelText(W);
        return W;
    }
};

TEST_F(Review, ListCommandOnAStyleControlledListEditsTheStylesList) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type a paragraph", [&] { Type("A step"); });
    Step("Style dialog: New \"Steps\" with a numbered list from List..., Apply", [&] {
        // New opens the style editor, whose List button opens the list dialog. Apply is pressed
        // only after both have closed, when the new style exists.
        AnswerDialogs({[](platform::TComponent* D) {
                           auto* F = dynamic_cast<TEditStyleListForm*>(D);
                           ASSERT_NE(F, nullptr);
                           PressControl(F->NewBtn);
                           PressControl(F->ApplyBtn);
                       },
                       [](platform::TComponent* D) {
                           auto* E = dynamic_cast<TEditStyleForm*>(D);
                           ASSERT_NE(E, nullptr);
                           RetypeEdit(E->StyleNameEdt, "Steps");
                           PressControl(E->ListBtn);
                           PressDialogButton(D, dbkOK);
                       },
                       ListGalleryPage(1)});
        Menu(cmStyle);
    });
    const int32_t Steps = Doc().Styles->IndexOfDisplayName("Steps");
    ASSERT_GE(Steps, 0);
    const TAutoList* Numbered = StyleList(Steps);
    ASSERT_NE(Numbered, nullptr);
    ASSERT_EQ(Doc().Par(0).ParFormat.Style, Steps);
    // Only the first character is compared, since the label may have punctuation after the number.
    EXPECT_EQ(Label(0).substr(0, 1), u"1");
    const std::vector<std::string> Before = Describe(Doc());

    Step("click the number", [&] {
        const TPoint P = PointAt(0, 0);
        // The number stands to the left of the text, so the click goes 12 pixels left of the
        // paragraph's first character.
        Click(TPoint{P.X - 12, P.Y});
    });
    TBulletModeForm* Bar = GetFloatingToolbars().BulletsBar();
    ASSERT_NE(Bar, nullptr);
    ASSERT_NE(Bar->Button(cmEditListFormat), nullptr);
    {
        const TPoint P = PointAt(0, 0);
        // The toolbar's bounds are in screen coordinates and the clicked point is in the view's,
        // so the point is converted before the two are compared.
        const TPoint Clicked = Form().View()->ClientToScreen(TPoint{P.X - 12, P.Y});
        const TRect Area{Bar->Left(), Bar->Top(), Bar->Left() + Bar->Width(),
                         Bar->Top() + Bar->Height()};
        EXPECT_FALSE(Area.Contains(Clicked)) << "the toolbar leaves the clicked number free";
    }
    // Starts at -1, which no style index matches, so the check below also fails if the list dialog
    // never opened.
    int32_t OpenedOn = -1;
    Step("Edit list format on the bullets toolbar: Yes, then a bulleted list, OK", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
                           auto* Box = dynamic_cast<TMessageDlgWindow*>(D);
                           ASSERT_NE(Box, nullptr);
                           PressControl(Box->ButtonOf(mbYes));
                       },
                       [&OpenedOn](platform::TComponent* D) {
                           auto* L = dynamic_cast<TListForm*>(D);
                           ASSERT_NE(L, nullptr);
                           OpenedOn = L->Options.StyleIndex;
                           ListGalleryPage(0)(D);
                       }});
        ClickOn(Bar->Button(cmEditListFormat));
    });
    EXPECT_EQ(OpenedOn, Steps) << "the list dialog opens on the controlling style";
    const TAutoList* Changed = StyleList(Steps);
    ASSERT_NE(Changed, nullptr);
    // The old pointer is only compared, not read through, as the style now has another list.
    EXPECT_NE(Changed, Numbered);
    EXPECT_TRUE(Changed->IsBulletLevel(0)) << "the style's list is the chosen bulleted one";
    EXPECT_EQ(Doc().Par(0).ParFormat.Style, Steps);
    EXPECT_NE(Label(0).substr(0, 1), u"1") << "the paragraph follows its style's new list";

    // The snapshot was taken with the numbered list in place, so a single undo must bring back
    // both the style's list and the paragraph's look.
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Describe(Doc()), Before) << "one undo takes the style's list change back";
}

} // namespace
} // namespace mv::journey
