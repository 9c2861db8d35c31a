// Journeys through the Bullets and Numbering dialog: a numbered list starting at 3 made from
// "List...", Cancel leaving the document byte for byte as it was, and a list format loaded
// from the dialog's List Gallery.
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "files/DocFiles.h"
#include "files/WriterOutput.h"
#include "foundation/CommandIds.h"
#include "foundation/Fonts.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/ControlBoardForm.h"
#include "panels/ListForm.h"
#include "panels/ListGallery.h"
#include "panels/ListManager.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/ToolbarCombos.h"
#include "shell/ToolbarManager.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/DescribeDoc.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

// Plays the list dialog's journeys against a real document: text is typed or loaded, the dialog is
// worked through its own controls, and the result is read back from the document model. Each step
// hands its handler to AnswerDialogs before it sends the menu command or key that opens the
// dialog, because the handler has to be waiting when the dialog appears and must press the button
// that closes it. The dialog helpers are static so that handlers without captures can call them,
// while the two readers of the document, its saved bytes and its label texts, need the fixture.
// The later tests carry the same document state from step to step, so their steps can't be
// reordered.
class ListDialogs : public TJourney {
protected:
    // A wrong dialog type records a failure here but still returns null, so callers assert on the
    // result before using it.
    static TListForm* ListDialog(platform::TComponent* D) {
        auto* F = dynamic_cast<TListForm*>(D);
        EXPECT_NE(F, nullptr);
        return F;
    }
    // Chooses a tab as the user does.
    static void ChooseTab(platform::TPageControl* Tabs, int Index) {
        Tabs->SetActivePageIndex(Index);
        // Called by hand, so that the page's change handling runs even if setting the index from
        // code doesn't raise it.
        Tabs->Change();
    }
    // Takes the first row that begins with Prefix. rfind with position 0 can match at the start
    // only, so "1, 2, 3" finds "1, 2, 3, ..." but not "(1, 2, 3". Without a match the selection
    // stays as it was and the test fails.
    static void Choose(platform::TComboBox* Box, const std::string& Prefix) {
        for (int I = 0; I < Box->Items().Count(); ++I)
            if (Box->Items().Strings(I).rfind(Prefix, 0) == 0) {
                Box->SetItemIndex(I);
                if (Box->OnChange) Box->OnChange(Box);
                return;
            }
        ADD_FAILURE() << "no row " << Prefix;
    }
    // Saves the whole document to memory, so that two states can be compared with a plain ==.
    std::string Rtf() {
        TMemory M;
        TDocSavingOptions O;
        O.ToMemory = true;
        O.Target = &M;
        O.Format = 0;
        Doc().GetWholeRange(O.Range);
        EXPECT_EQ(DocFiles(Doc()).SaveToFile(O), 0);
        // The size is passed explicitly, so a zero byte would not cut the copy short, and the copy
        // is made before M goes out of scope.
        return std::string(reinterpret_cast<const char*>(M.Data), size_t(M.Size));
    }
    WideString Label(int32_t Par) {
        WideString L;
        Doc().Par(Par).GetListLabelText(L);
        return L;
    }
};

TEST_F(ListDialogs, NumberedListFromThreeThenCancelThenGallery) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type three paragraphs", [&] { Type("Apples\nPears\nPlums"); });
    Step("select everything", [&] { Key('A', Ctrl); });
    Step("List...: simple numbered, \"1, 2, 3\", start at 3, OK", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            TListForm* F = ListDialog(D);
            ASSERT_NE(F, nullptr);
            ChooseTab(F->TabCtrl1, 1);
            Choose(F->NumStyleCmbBx, "1, 2, 3");
            RetypeEdit(F->StartAtUpDnEdt, "3");
            PressDialogButton(D, dbkOK);
        }});
        Menu(cmList);
    });
    // Numbering counts on from the typed start: paragraphs 0, 1 and 2 get 3, 4 and 5. The trailing
    // space belongs to the label text.
    EXPECT_EQ(Label(0), u"3. ");
    EXPECT_EQ(Label(1), u"4. ");
    EXPECT_EQ(Label(2), u"5. ");

    // Taken after the list was applied, so the comparison below covers the list's own data as well
    // as the text.
    const std::string Before = Rtf();
    Step("List...: another kind, other indents and a new start, then Cancel", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            TListForm* F = ListDialog(D);
            ASSERT_NE(F, nullptr);
            // Changes are made on the tab the dialog opens with and then the tab itself is
            // switched, so Cancel has both kinds of change to drop.
            RetypeEdit(F->StartAtUpDnEdt, "7");
            RetypeEdit(F->IndentParTextUpDnEdt, "3");
            ChooseTab(F->TabCtrl1, 0);
            PressDialogButton(D, dbkCancel);
        }});
        Menu(cmList);
    });
    EXPECT_EQ(Rtf(), Before) << "Cancel leaves the document byte for byte as it was";

    Step("List...: load a bulleted list from the List Gallery, whole list, OK", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            TListForm* F = ListDialog(D);
            ASSERT_NE(F, nullptr);
            ChooseTab(F->TabCtrl1, 0);
            // The gallery shows the bulleted lists: the second one.
            F->LstBx->SetItemIndex(2);
            PressControl(F->LstBx);
            // Set once more because the press may have landed on another row; the gallery button
            // must find item 2 chosen.
            F->LstBx->SetItemIndex(2);
            PressControl(F->GalleryBtns[0]);
            ASSERT_NE(F->Lists.Current(), nullptr);
            EXPECT_EQ(F->Lists.Kind, 0);
            PressDialogButton(D, dbkOK);
        }});
        Menu(cmList);
    });
    ASSERT_TRUE(Doc().Par(0).ParFormat.HasList());
    const TAutoList* L = Doc().Par(0).ParFormat.GetList();
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(L->GetKind(), 0);
    // The pointers are compared, not the contents: the first and the last paragraph must share one
    // list object, which shows that the whole list was changed.
    EXPECT_EQ(Doc().Par(2).ParFormat.GetList(), L);
    Step("undo", [&] { Key('Z', Ctrl); });
    // A single undo brings the numbered list back, start value included.
    EXPECT_EQ(Label(0), u"3. ");
}

TEST_F(ListDialogs, ListsTabSelectsTheParagraphsOfAList) {
    Step("open a document of four paragraphs", [&] {
        AnswerDialogs({AnswerFileDialog(WriteRtf("four.rtf", "One|Two|Three|Four"))});
        Key('O', Ctrl);
    });
    Step("select the first two paragraphs", [&] {
        // Ends at offset 3 of paragraph 1, the length of "Two". The selection is set directly and
        // not by keys, so the current format is refreshed by hand before the dialog opens.
        Doc().SetSelection(0, 0, 1, 3, 0);
        Doc().UpdateCurrentFormat();
    });
    Step("List...: simple numbered, OK", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            TListForm* F = ListDialog(D);
            ASSERT_NE(F, nullptr);
            ChooseTab(F->TabCtrl1, 1);
            PressDialogButton(D, dbkOK);
        }});
        Menu(cmList);
    });
    ASSERT_TRUE(Doc().Par(1).ParFormat.HasList());
    // Moves the caret out of the list, so that the selection checked at the end can only come from
    // the toolbar command.
    Step("caret into the last paragraph", [&] { Key(platform::VK_END, Ctrl); });
    // An earlier journey may have left the board shown (the option is kept).
    if (!Options.View.ControlBoard)
        Step("control board from the View menu", [&] { Menu(cmControlBoard); });
    TControlBoardHost* Board = ControlBoardHost();
    ASSERT_NE(Board, nullptr);
    Step("the Lists tab", [&] {
        platform::TControl* Tab = Board->TabButton(cbtLists);
        ASSERT_NE(Tab, nullptr);
        ASSERT_TRUE(Tab->Enabled());
        ClickOn(Tab);
    });
    platform::TWinControl* Panel = Board->Panel(cbtLists);
    ASSERT_NE(Panel, nullptr);
    platform::TListBox* Lists = ListBoxIn(Panel);
    ASSERT_NE(Lists, nullptr);
    // Two paragraphs in one list make one row, not two.
    ASSERT_EQ(Lists->Count(), 1);
    EXPECT_EQ(Lists->Items().Strings(0), "List 1");
    Step("click the list's miniature", [&] {
        const TRect R = Lists->ItemRect(0);
        const int X = (R.Left + R.Right) / 2, Y = (R.Top + R.Bottom) / 2;
        test::SendMouse(Lists, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
        test::SendMouse(Lists, platform::mbLeft, X, Y, {}, test::TMouseKind::Up);
    });
    Step("Select list in document from the tab's toolbar", [&] {
        platform::TControl* Select = Board->ToolButton(cmSelectListInDocument);
        ASSERT_NE(Select, nullptr);
        ClickOn(Select);
    });
    ASSERT_EQ(Doc().Selection->Count(), 1); // the two touching paragraphs, joined
    // The range runs from paragraph 0 to paragraph 1; paragraph 3, where the caret was, is no
    // longer part of it.
    EXPECT_EQ(Doc().Selection->First()->From.Par, 0);
    EXPECT_EQ(Doc().Selection->Last()->To.Par, 1);
}

// Enter in a bulleted list: the new item and its bullet keep the font typed in, as outside a
// list.
TEST_F(ListDialogs, EnterInABulletedListKeepsTheFont) {
    Options.Autocorrect.AsYouType = true; // as the program starts
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    TToolbarCombos& Boxes = GetToolbarManager().Combos();
    TToolbarComboBox* Font = Boxes.Find(FontBoxCommand);
    TToolbarComboBox* Size = Boxes.Find(SizeBoxCommand);
    ASSERT_NE(Font, nullptr);
    ASSERT_NE(Size, nullptr);
    Step("Liberation Sans in the font box", [&] {
        Font->SetFocus();
        // Selecting the old text first makes the typed name replace it; Return then commits the
        // choice.
        Font->SelectAll();
        TypeTo(Font, "Liberation Sans");
        KeyTo(Font, platform::VK_RETURN);
    });
    Step("16 in the size box", [&] {
        Size->SetFocus();
        Size->SelectAll();
        TypeTo(Size, "16");
        KeyTo(Size, platform::VK_RETURN);
    });
    // Font, size and bullets are all set while the paragraph is still empty, so the text and the
    // bullet have to take them from the current format.
    Step("bullets with Ctrl+Shift+B", [&] { Key('B', CtrlShift); });
    Step("type apple, Enter, banana", [&] {
        Type("apple");
        Key(platform::VK_RETURN);
        Type("banana");
    });
    ASSERT_EQ(Doc().ParCount(), 2);
    EXPECT_TRUE(Doc().Par(1).ParFormat.HasList());
    const std::vector<std::string> All = Describe(Doc());
    // The search leaves out the first letter of "apple", so it works whether or not as-you-type
    // correction makes it a capital.
    EXPECT_EQ(FormatOf(All[1], "banana"), FormatOf(All[0], "pple")) << All[0] << "\n" << All[1];
    TCharFormat Typed;
    // Offset 2 of paragraph 1 lies inside "banana", away from the edges of the text.
    Doc().GetCharFormatAt(TDocPos{1, 2, 0, 0}, Typed);
    EXPECT_EQ(FontManager->GetRegFontName(Typed.Font), "Liberation Sans");
    // Sizes are kept in half points: 16 typed in the box is stored as 32.
    EXPECT_EQ(Typed.Size, 32);
    // Each bullet is drawn in its item's font and size.
    for (int32_t Item = 0; Item < 2; ++Item) {
        const TPar& P = Doc().Par(Item);
        // Checked first because the label is dereferenced just below.
        ASSERT_TRUE(P.LabelPar() && P.LabelPar()->CharCount() > 0) << "item " << Item;
        // Item 0 serves as the reference, so the pass for item 1 is the one that compares two
        // different bullets.
        EXPECT_EQ(test::DescribeWrittenPar(*P.LabelPar()),
                  test::DescribeWrittenPar(*Doc().Par(0).LabelPar()));
        std::printf("label %d: %s\n", Item, test::DescribeWrittenPar(*P.LabelPar()).c_str());
    }
}

} // namespace
} // namespace mv::journey
