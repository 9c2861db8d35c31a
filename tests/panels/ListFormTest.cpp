// The Bullets and Numbering dialog: its rules as tables (placeholders, indents, level types)
// and the dialog driven from "List..." on a small document.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "foundation/CommandIds.h"
#include "foundation/Links.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/BulPicSize.h"
#include "panels/ControlBoardForm.h"
#include "panels/FontFormatForm.h"
#include "panels/LevelTextEdit.h"
#include "panels/ListForm.h"
#include "panels/ListFormRules.h"
#include "panels/ListGallery.h"
#include "panels/ListManager.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/support/UiInput.h"

namespace mv {
namespace {

WideString W(const char16_t* S, size_t N) {
    return WideString(S, N);
}

TEST(ListFormRules, PlaceholderInsertionAndRemoval) {
    struct {
        WideString Before;
        int32_t Level, Format;
        WideString After;
    } Cases[] = {
        {u".", 0, nfDecimal, W(u"\x00.", 2)},              // a lone separator stays last
        {u"(.", 0, nfDecimal, W(u"(\x00.", 3)},            // after another separator: before it
        {u"a.", 0, nfDecimal, W(u"a.\x00", 3)},            // after a letter: at the end
        {u"", 2, nfLowerRoman, W(u"\x02", 1)},             // empty text
        {W(u"\x00.", 2), 0, nfUpperRoman, W(u"\x00.", 2)}, // already there
        {W(u"\x00.\x01.", 4), 1, nfNone, W(u"\x00..", 3)}, // "(None)" removes it
        {W(u"\x00.\x00", 3), 0, nfNone, u"."},             // every occurrence
    };
    for (const auto& C : Cases) {
        TListLevel L;
        L.LevelText = C.Before;
        SetLevelNumberFormat(L, C.Level, C.Format);
        EXPECT_EQ(L.LevelText, C.After) << int(C.Format);
        EXPECT_EQ(L.NumberFormat, C.Format);
    }
    // "I, II, III" cannot count from 0.
    TListLevel L;
    L.Start = 0;
    L.LevelText = W(u"\x00.", 2);
    SetLevelNumberFormat(L, 0, nfUpperRoman);
    EXPECT_EQ(L.Start, 1);
    L.Start = 0;
    SetLevelNumberFormat(L, 0, nfDecimalZero);
    EXPECT_EQ(L.Start, 0);
    // Typing the placeholder away makes the level "(None)".
    EXPECT_TRUE(LevelTextEdited(L, 0, u"x."));
    EXPECT_EQ(L.NumberFormat, nfNone);
    EXPECT_FALSE(LevelTextEdited(L, 0, u"y"));
}

TEST(ListFormRules, IndentArithmetic) {
    struct {
        int32_t First, Left;
        bool Text; // the text position edit, else the number position edit
        int32_t Value, WantFirst, WantLeft;
    } Cases[] = {
        {-360, 720, true, 1080, -720, 1080},    // number stays at 360
        {-360, 720, false, 0, -720, 720},       // text stays at 720
        {NotSet, NotSet, true, 500, -500, 500}, // unset indents count as 0
        {NotSet, 300, false, 100, -200, 300},   {200, 0, false, 200, 200, 0},
    };
    for (const auto& C : Cases) {
        TParFormat P;
        ResetParFormat(P);
        P.FirstIndent = C.First;
        P.LeftIndent = C.Left;
        if (C.Text)
            SetTextPosition(P, C.Value);
        else
            SetNumberPosition(P, C.Value);
        EXPECT_EQ(P.FirstIndent, C.WantFirst) << C.Value;
        EXPECT_EQ(P.LeftIndent, C.WantLeft) << C.Value;
    }
}

TEST(ListFormRules, SwitchingAnOutlineLevelTypeRestoresItsOtherVersion) {
    TListDialogLists D;
    D.Working[2] = std::make_unique<TAutoList>();
    TListLevel& L = D.Working[2]->Levels[3];
    L.NumberFormat = nfLowerLetter;
    L.LevelText = W(u"(\x03)", 3);
    D.BulletStore[3].NumberFormat = nfBullet;
    D.BulletStore[3].LevelText = u"-";
    D.SwitchLevelType(3, true);
    EXPECT_EQ(L.LevelText, u"-");
    L.LevelText = u"+"; // edited while bulleted
    D.SwitchLevelType(3, false);
    EXPECT_EQ(L.NumberFormat, nfLowerLetter);
    EXPECT_EQ(L.LevelText, W(u"(\x03)", 3));
    D.SwitchLevelType(3, true);
    EXPECT_EQ(L.LevelText, u"+");
}

class ListDialogTest : public test::TDialogTest {
protected:
    void SetUp() override {
        TDialogTest::SetUp();
        ListGallery().Free();
        Options.ListGallery.clear();
        Options.ClipLib.Folder.clear();
        Options.Internal.DefBulList = Options.Internal.DefNumList = Options.Internal.DefOutlList =
            0;
        Open("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
             "{\\stylesheet{\\s0\\f0\\fs24 Normal;}}"
             "\\pard\\s0\\f0\\fs24 One\\par Two\\par Three\\par}");
        Doc->SetSelection(0, 0, 1, 3, 0);
    }
    void TearDown() override {
        ListGallery().Free();
        TDialogTest::TearDown();
    }
    WideString Label(int32_t Par) {
        WideString L;
        Doc->Par(Par).GetListLabelText(L);
        return L;
    }
    static TListForm& Form(platform::TForm& F) {
        auto* L = dynamic_cast<TListForm*>(&F);
        EXPECT_NE(L, nullptr);
        return *L;
    }
};

TEST_F(ListDialogTest, NumberedListStartingAtThree) {
    EXPECT_TRUE(Manager.IsCommandEnabled(cmList));
    Run(cmList, [](platform::TForm& F) {
        TListForm& L = Form(F);
        EXPECT_EQ(L.Caption(), "List");
        EXPECT_FALSE(L.NumLvlPanel->Visible()); // no list yet: the explanation shows
        EXPECT_TRUE(L.NoListPanel->Visible());
        L.TabCtrl1->SetActivePageIndex(1);
        L.ControlChange(L.TabCtrl1);
        ASSERT_TRUE(L.NumLvlPanel->Visible());
        test::Pick(L.NumStyleCmbBx, test::RowOf(L.NumStyleCmbBx, "1, 2, 3"));
        L.StartAtUpDnEdt->SetText("3");
        test::PressOk(F);
    });
    EXPECT_EQ(Label(0), u"3. "); // the label with its follower
    EXPECT_EQ(Label(1), u"4. ");
    EXPECT_FALSE(Doc->Par(2).ParFormat.HasList());
    // One undo takes the list away again.
    Doc->Undo();
    EXPECT_FALSE(Doc->Par(0).ParFormat.HasList());
}

// The dialog shows the indents the selected paragraphs of the list agree on; without the
// selection every paragraph of the list counts.
TEST_F(ListDialogTest, TheShownIndentsAreThoseOfTheSelectedParagraphs) {
    auto Made = std::make_unique<TAutoList>();
    Made->SingleLevel = true;
    Made->Levels[0].ParFormat.FirstIndent = -200;
    Made->Levels[0].ParFormat.LeftIndent = 300;
    TAutoList* L = Made.get();
    Doc->Lists.push_back(std::move(Made));
    for (int32_t p = 0; p < 3; ++p) {
        TParFormat& F = Doc->Par(p).ParFormat;
        F.SetListHandle(L->Handle());
        F.ListLevel = 0;
        F.FirstIndent = -360;
        F.LeftIndent = p == 2 ? 1440 : 720;
    }
    Doc->SetSelection(0, 0, 1, 3, 0);
    const std::unique_ptr<TAutoList> Selected = ListWithParagraphIndents(*Doc, *L, true);
    EXPECT_EQ(Selected->Levels[0].ParFormat.FirstIndent, -360);
    EXPECT_EQ(Selected->Levels[0].ParFormat.LeftIndent, 720);
    // The whole list disagrees on the left indent: the definition keeps its own.
    const std::unique_ptr<TAutoList> Whole = ListWithParagraphIndents(*Doc, *L, false);
    EXPECT_EQ(Whole->Levels[0].ParFormat.LeftIndent, 300);
}

TEST_F(ListDialogTest, CancelLeavesTheDocumentAsItWas) {
    // A list first, then a dialog full of changes that is cancelled.
    Run(cmList, [](platform::TForm& F) {
        TListForm& L = Form(F);
        L.TabCtrl1->SetActivePageIndex(0);
        L.ControlChange(L.TabCtrl1);
        test::PressOk(F);
    });
    ASSERT_TRUE(Doc->Par(0).ParFormat.HasList());
    const std::string Before = Rtf();
    const size_t Lists = Doc->Lists.size(), Objects = Doc->Objects.size();
    Run(cmList, [](platform::TForm& F) {
        TListForm& L = Form(F);
        ASSERT_TRUE(L.BulLvlPanel->Visible());
        L.IndentTextUpDnEdt->SetText("5");
        L.TabCtrl1->SetActivePageIndex(2);
        L.ControlChange(L.TabCtrl1);
        test::PressCancel(F);
    });
    EXPECT_EQ(Rtf(), Before);
    EXPECT_EQ(Doc->Lists.size(), Lists);
    EXPECT_EQ(Doc->Objects.size(), Objects);
}

// The level text editor: a sunken frame (grey over the window colour outside, dark grey over
// silver inside) and the caret pointer of the program over it.
TEST_F(ListDialogTest, TheLevelTextEditorsFrameAndPointer) {
    Run(cmList, [](platform::TForm& F) {
        TListForm& L = Form(F);
        L.TabCtrl1->SetActivePageIndex(1);
        L.ControlChange(L.TabCtrl1);
        TLevelTextEdit* E = L.LevelTextEdt;
        ASSERT_TRUE(E->Visible());
        test::ProcessEvents();
        const platform::TBitmapPixels Img = test::GrabImage(E);
        ASSERT_FALSE(Img.Empty());
        const auto At = [&](int X, int Y) {
            return Img.Pixels[size_t(Y) * size_t(Img.Width) + size_t(X)] & 0xFFFFFF;
        };
        const int Y = Img.Height / 2, W = Img.Width;
        const uint32_t Window = At(W - 4, 3);
        EXPECT_EQ(At(0, Y), 0x808080u);
        EXPECT_EQ(At(1, Y), 0x404040u);
        EXPECT_EQ(At(W - 2, Y), 0xC0C0C0u);
        EXPECT_EQ(At(W - 1, Y), Window);
        test::SendMouse(E, platform::mbLeft, 10, Y, {}, test::TMouseKind::Move);
        EXPECT_EQ(E->Cursor(), crNormCar);
        test::PressCancel(F);
    });
}

TEST_F(ListDialogTest, MixedSelectionAndTheLevelTextEditor) {
    // Paragraph 0 in a list, paragraph 1 not: the selection is a mix.
    Doc->SetSelection(0, 0, 0, 1, 0);
    Run(cmList, [](platform::TForm& F) {
        Form(F).TabCtrl1->SetActivePageIndex(1);
        Form(F).ControlChange(Form(F).TabCtrl1);
        test::PressOk(F);
    });
    Doc->SetSelection(0, 0, 1, 3, 0);
    Doc->UpdateCurrentFormat();
    // OK on the mix as it stands changes nothing.
    const std::string Mixed = Rtf();
    Run(cmList, [](platform::TForm& F) { test::PressOk(F); });
    EXPECT_EQ(Rtf(), Mixed);
    Run(cmList, [](platform::TForm& F) {
        TListForm& L = Form(F);
        EXPECT_TRUE(L.NoListPanel->Visible());
        EXPECT_EQ(L.ApplyCmbBx, nullptr); // no "Apply changes to:" for a mix
        L.TabCtrl1->SetActivePageIndex(1);
        L.ControlChange(L.TabCtrl1);
        // Typing the placeholder away switches the style to "(None)".
        TLevelTextTokens& T = L.LevelTextEdt->Tokens();
        T.SetCaret(1);
        T.Backspace();
        L.ControlChange(L.LevelTextEdt);
        EXPECT_EQ(L.NumStyleCmbBx->ItemIndex(), 0);
        EXPECT_FALSE(L.StartAtUpDnEdt->Enabled());
        test::Pick(L.NumStyleCmbBx, test::RowOf(L.NumStyleCmbBx, "a, b, c"));
        test::PressOk(F);
    });
    EXPECT_EQ(Label(0), u"a. ");
    EXPECT_EQ(Label(1), u"b. ");
}

// The gallery shows its lists as cells as high as the preview, four side by side, scrolled
// sideways; the Apply box sits below the list box.
TEST_F(ListDialogTest, GalleryCellsAreAsHighAsThePreviewAndFourAcross) {
    Run(cmList, [](platform::TForm& F) {
        TListForm& L = Form(F);
        ASSERT_GT(L.LstBx->Count(), 4);
        const TRect First = L.LstBx->ItemRect(0), Second = L.LstBx->ItemRect(1);
        EXPECT_EQ(First.Bottom - First.Top, L.PreviewPntBx->Height());
        EXPECT_EQ(Second.Top, First.Top);
        EXPECT_EQ(Second.Left, First.Right);
        EXPECT_NEAR(First.Right - First.Left, L.LstBx->ClientWidth() / 4, 1);
        // Scrolling to the fifth item brings it into view beside the others.
        L.LstBx->SetItemIndex(4);
        const TRect Fifth = L.LstBx->ItemRect(4);
        EXPECT_EQ(Fifth.Top, First.Top);
        EXPECT_GE(Fifth.Left, 0);
        EXPECT_LE(Fifth.Right, L.LstBx->ClientWidth() + 1);
        EXPECT_GE(L.LstBx->ClientHeight(), L.PreviewPntBx->Height());
        if (L.ApplyCmbBx) EXPECT_GE(L.ApplyCmbBx->Top(), L.LstBx->Top() + L.LstBx->Height());
        test::PressCancel(F);
    });
}

TEST_F(ListDialogTest, GalleryCommandsChangeTheGalleryAtOnce) {
    Run(cmList, [](platform::TForm& F) {
        TListForm& L = Form(F);
        TListGallery& G = ListGallery();
        // The "no list" entry first, then every gallery list while no list is defined.
        ASSERT_EQ(L.GalleryItems.size(), 20u);
        EXPECT_EQ(L.GalleryItems[0], nullptr);
        // The default button's hint names the highlighted list's kind, and no kind without one.
        L.LstBx->SetItemIndex(8);
        L.RefreshControls();
        EXPECT_EQ(L.GalleryBtns[6]->Hint(), "Set as default simple numbered list format");
        L.LstBx->SetItemIndex(0);
        L.RefreshControls();
        EXPECT_EQ(L.GalleryBtns[6]->Hint(), "Set highlighted list format as default");
        // Deleting the default bulleted list is refused with a message naming its kind.
        L.LstBx->SetItemIndex(1);
        L.RefreshControls();
        EXPECT_TRUE(L.RunGalleryCommand(cmGalleryDeleteList));
        EXPECT_EQ(G.Kind(0).size(), 7u);
        // Loading a numbered entry defines the list; moving it right keeps it the default.
        L.LstBx->SetItemIndex(8);
        L.RefreshControls();
        EXPECT_TRUE(L.RunGalleryCommand(cmGalleryLoadList));
        ASSERT_NE(L.Lists.Current(), nullptr);
        EXPECT_EQ(L.Lists.Kind, 1);
        TAutoList* Default = G.DefaultList(1);
        L.LstBx->SetItemIndex(1); // first numbered entry among the numbered lists shown
        L.RefreshControls();
        EXPECT_EQ(L.GalleryItems[1], Default);
        EXPECT_FALSE(L.GalleryCommandEnabled(cmGalleryMoveLeft));
        EXPECT_TRUE(L.RunGalleryCommand(cmGalleryMoveRight));
        EXPECT_EQ(G.DefaultList(1), Default);
        EXPECT_EQ(Options.Internal.DefNumList, 1);
        EXPECT_TRUE(Options.Internal.LstGal_Modified);
        EXPECT_EQ(L.DlgButtons()->ButtonsByKind(dbkCancel)->Caption(), "Close");
        test::PressCancel(F);
    });
    // Closing keeps the gallery change; the document is untouched.
    EXPECT_EQ(Options.Internal.DefNumList, 1);
    EXPECT_FALSE(Doc->Par(0).ParFormat.HasList());
    ASSERT_EQ(Env.Messages.Texts.size(), 1u);
    EXPECT_NE(Env.Messages.Texts[0].find("default simple bulleted list"), std::string::npos);
}

} // namespace
} // namespace mv

namespace mv {
namespace {

TEST(ListManagerLayout, RowsColumnsAndHeights) {
    struct {
        int32_t Height, Width;
        int32_t Rows, Columns, ItemHeight;
    } Cases[] = {
        {330, 279, 2, 1, 150}, // (330 - 30) / 2
        {330, 280, 2, 2, 140}, // room for the scroll bar: (300 - 17 - 2) / 2
        {100, 200, 1, 1, 70},  // lower than one row still lays out one
        {630, 420, 4, 3, 145},
    };
    for (const auto& C : Cases) {
        const TListManagerLayout L = ComputeListManagerLayout(C.Height, C.Width, 24, 17);
        EXPECT_EQ(L.Rows, C.Rows) << C.Height << "x" << C.Width;
        EXPECT_EQ(L.Columns, C.Columns) << C.Height << "x" << C.Width;
        EXPECT_EQ(L.ItemHeight, C.ItemHeight) << C.Height << "x" << C.Width;
        EXPECT_EQ(L.ListHeight, L.Rows * L.ItemHeight + 4);
    }
}

// On a wide board the Lists tab shows its miniatures in columns of 140 pixels or more.
TEST_F(ListDialogTest, AWideListsTabShowsColumns) {
    Run(cmList, [](platform::TForm& F) {
        Form(F).TabCtrl1->SetActivePageIndex(1);
        Form(F).ControlChange(Form(F).TabCtrl1);
        test::PressOk(F);
    });
    ASSERT_EQ(ListsToShow(*Doc, 3).size(), 1u);
    Options.View.ControlBoard = true;
    Options.View.ControlBoardTab = cbtLists;
    Options.View.LstMan_ShowLists = 3;
    const int32_t SavedWidth = Options.View.ControlBoardWidth;
    Options.View.ControlBoardWidth = 440;
    // The board shows the command manager's document.
    struct THost : TCommandHost {
        TDoc* Active = nullptr;
        TDoc* ActiveDoc() override { return Active; }
    } Host;
    Host.Active = Doc;
    GetCommandManager().SetHost(&Host);
    TControlBoardHost Board;
    platform::TForm* Window = platform::TForm::Create<platform::TForm>(nullptr);
    Window->SetBounds(0, 0, 900, 500);
    auto* Place = new platform::TPanel(Window);
    Place->SetParent(Window);
    Place->SetBounds(0, 0, 440, 500);
    Window->Show();
    Board.Update(*Place, true);
    platform::TWinControl* Panel = Board.Panel(cbtLists);
    ASSERT_NE(Panel, nullptr);
    test::ProcessEvents();
    platform::TListBox* Box = nullptr;
    for (int i = 0; i < Panel->ControlCount() && !Box; ++i)
        Box = dynamic_cast<platform::TListBox*>(Panel->Controls(i));
    ASSERT_NE(Box, nullptr);
    ASSERT_GE(Box->Count(), 1);
    EXPECT_GE(Box->Columns(), 2);
    const TRect R = Box->ItemRect(0);
    EXPECT_LE(R.Right - R.Left, Box->ClientWidth() / 2 + 1) << "a column, not the whole width";
    Board.Update(*Place, false);
    delete Window;
    GetCommandManager().SetHost(nullptr);
    Options.View.ControlBoardWidth = SavedWidth;
}

// The lists tab brings a list the caret is in into view just enough, a whole column at a
// time when the miniatures stand in columns.
TEST(ListManagerLayout, TopItemBringsTheHighlightIntoView) {
    struct {
        int32_t Highlight, Top, Rows, Visible, Expected;
    } Cases[] = {
        {3, 2, 1, 4, 2}, // in view: unchanged
        {1, 4, 1, 4, 1}, // above, one column: up to it
        {9, 2, 1, 4, 6}, // below: it becomes the last visible
        {5, 6, 2, 4, 4}, // above, columns of 2: the top of its column
        {9, 0, 2, 4, 6}, // below: the smallest multiple of 2 from 9 - 4 + 1
        {8, 0, 3, 6, 3}, // 8 - 6 + 1 = 3 is a multiple of 3
        {7, 0, 3, 6, 3}, // 7 - 6 + 1 = 2 goes up to 3
        {0, 0, 3, 6, 0},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ListPanelTopFor(C.Highlight, C.Top, C.Rows, C.Visible), C.Expected)
            << C.Highlight << " from " << C.Top << ", " << C.Rows << " rows, " << C.Visible;
}

// The tab lists the lists in the order of their first paragraphs, then the lists that only a
// style carries; the filter keeps one kind.
TEST_F(ListDialogTest, ListsTabOrderIsTheParagraphsThenTheStyles) {
    auto Make = [&](bool Outline) {
        auto L = std::make_unique<TAutoList>();
        L->SingleLevel = !Outline;
        TAutoList* P = L.get();
        Doc->Lists.push_back(std::move(L));
        return P;
    };
    TAutoList* First = Make(false);
    TAutoList* Second = Make(false);
    TAutoList* OfStyle = Make(true);
    Doc->Par(0).ParFormat.SetListHandle(Second->Handle());
    Doc->Par(2).ParFormat.SetListHandle(First->Handle());
    auto Style = std::make_unique<TStyle>(Doc->Styles.get());
    Style->Name = Style->DisplayName = "Outlined";
    Style->ParFormat.SetListHandle(OfStyle->Handle());
    Doc->Styles->Add(std::move(Style));
    EXPECT_EQ(ListsToShow(*Doc, 3), (std::vector<TAutoList*>{Second, First, OfStyle}));
    EXPECT_EQ(ListsToShow(*Doc, 2), std::vector<TAutoList*>{OfStyle});
    EXPECT_EQ(ListsToShow(*Doc, First->GetKind()), (std::vector<TAutoList*>{Second, First}));
}

// A document without lists: the tab shows "<No list in document>" in grey, and its box
// can't be chosen.
TEST_F(ListDialogTest, ListsTabWithoutListsIsGreyAndDisabled) {
    ASSERT_TRUE(ListsToShow(*Doc, 3).empty());
    Options.View.ControlBoard = true;
    Options.View.ControlBoardTab = cbtLists;
    Options.View.LstMan_ShowLists = 3;
    struct THost : TCommandHost {
        TDoc* Active = nullptr;
        TDoc* ActiveDoc() override { return Active; }
    } Host;
    Host.Active = Doc;
    GetCommandManager().SetHost(&Host);
    TControlBoardHost Board;
    platform::TForm* Window = platform::TForm::Create<platform::TForm>(nullptr);
    Window->SetBounds(0, 0, 600, 500);
    auto* Place = new platform::TPanel(Window);
    Place->SetParent(Window);
    Place->SetBounds(0, 0, 200, 500);
    Window->Show();
    Board.Update(*Place, true);
    platform::TWinControl* Panel = Board.Panel(cbtLists);
    ASSERT_NE(Panel, nullptr);
    test::ProcessEvents();
    platform::TListBox* Box = nullptr;
    for (int i = 0; i < Panel->ControlCount() && !Box; ++i)
        Box = dynamic_cast<platform::TListBox*>(Panel->Controls(i));
    ASSERT_NE(Box, nullptr);
    ASSERT_EQ(Box->Count(), 1);
    EXPECT_EQ(Box->Items().Strings(0), "<No list in document>");
    EXPECT_FALSE(Box->Enabled());
    // The row's text is grey: nothing in the row is as dark as window text.
    const platform::TBitmapPixels Pixels = test::GrabImage(Box);
    const TRect R = Box->ItemRect(0);
    int Darkest = 255 * 3;
    for (int y = R.Top; y < R.Bottom && y < Pixels.Height; ++y)
        for (int x = R.Left; x < R.Right && x < Pixels.Width; ++x) {
            const uint32_t P = Pixels.Pixels[size_t(y) * size_t(Pixels.Width) + size_t(x)];
            Darkest =
                std::min<int>(Darkest, int((P >> 16) & 255) + int((P >> 8) & 255) + int(P & 255));
        }
    EXPECT_GT(Darkest, 3 * 0x40) << "the row is drawn in window text, not grey";
    Board.Update(*Place, false);
    delete Window;
    GetCommandManager().SetHost(nullptr);
}

TEST_F(ListDialogTest, ListsTabSelectsAndRemovesAList) {
    Run(cmList, [](platform::TForm& F) {
        Form(F).TabCtrl1->SetActivePageIndex(1);
        Form(F).ControlChange(Form(F).TabCtrl1);
        test::PressOk(F);
    });
    ASSERT_EQ(ListsToShow(*Doc, 3).size(), 1u);
    EXPECT_TRUE(ListsToShow(*Doc, 0).empty());
    TAutoList* L = ListsToShow(*Doc, 1)[0];
    EXPECT_FALSE(Manager.IsCommandEnabled(cmSelectListInDocument));
    SetHighlightedList(*Doc, L);
    EXPECT_EQ(HighlightedList(*Doc), L);
    ASSERT_TRUE(Manager.IsCommandEnabled(cmSelectListInDocument));
    // Select list in document: both list paragraphs, not the third.
    Doc->SetSelection(2, 0, 2, 1, 0);
    EXPECT_TRUE(Manager.Execute(cmSelectListInDocument));
    // The two touching paragraphs become one range.
    ASSERT_EQ(Doc->Selection->Count(), 1);
    EXPECT_EQ(Doc->Selection->First()->From.Par, 0);
    EXPECT_EQ(Doc->Selection->First()->From.Char, 0);
    EXPECT_EQ(Doc->Selection->Last()->To.Par, 1);
    // Every paragraph of the list is selected: no new copy of it for the selection.
    EXPECT_FALSE(Manager.IsCommandEnabled(cmApplyListTemplateAsNewList));
    // Remove highlighted list format: the paragraphs leave the list; one undo brings it back.
    EXPECT_TRUE(Manager.Execute(cmRemoveHighlightedList));
    EXPECT_FALSE(Doc->Par(0).ParFormat.HasList());
    EXPECT_TRUE(ListsToShow(*Doc, 3).empty());
    Doc->Undo();
    EXPECT_TRUE(Doc->Par(1).ParFormat.HasList());
    // A highlighted list without paragraphs in reach tells so.
    auto Orphan = std::make_unique<TAutoList>();
    SetHighlightedList(*Doc, Orphan.get());
    Doc->Lists.push_back(std::move(Orphan));
    Env.Messages.Clear();
    SelectListParagraphs(*Doc);
    ASSERT_EQ(Env.Messages.Texts.size(), 1u);
    EXPECT_EQ(Env.Messages.Texts[0].rfind("Sorry but this list", 0), 0u);
    SetHighlightedList(*Doc, nullptr);
}

} // namespace
} // namespace mv

namespace mv {
namespace {

TEST(BulletPictureSize, ProposalIsTheFirstFontSizeThatReachesThePicture) {
    // 96 dpi: half-points * 96 / 144 pixels.
    auto Px = [](int32_t HalfPoints) { return (HalfPoints * 96 + 72) / 144; };
    struct {
        int32_t PicPx, PicTwips, Want;
    } Cases[] = {
        {1, 15, 2},    // the smallest size already reaches it
        {16, 240, 15}, // 15 pt: 25 half-points of 85 % give 17 px
        {1400, 21000, 1236},
        {3000, 45000, 2000}, // none reaches it: the picture's own height, at most 2000
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ProposedBulletPictureSize(C.PicPx, C.PicTwips, Px), C.Want) << C.PicPx;
}

TEST_F(ListDialogTest, TheFontDialogPreviewsTheLevelsNumber) {
    WideString Seen;
    Run(
        cmList,
        [&](platform::TForm& F) {
            if (auto* Font = dynamic_cast<TFontFormatForm*>(&F)) {
                Seen = Font->PreviewText();
                test::PressCancel(F);
                return;
            }
            TListForm& L = Form(F);
            L.TabCtrl1->SetActivePageIndex(1);
            L.TabCtrl1Change(L.TabCtrl1);
            test::Pick(L.NumStyleCmbBx, test::RowOf(L.NumStyleCmbBx, "I, II, III"));
            L.NumFntBtn->Click();
            EXPECT_TRUE(FontPreviewText.empty()) << "given back after the font dialog";
            test::PressCancel(F);
        },
        2);
    EXPECT_EQ(Seen.substr(0, 2), u"I.") << "not the selected text";
}

TEST_F(ListDialogTest, ExplanationsAndTheStyleHint) {
    TGenerateListPreviewOptions Opt;
    Opt.Style = &(*Doc->Styles)[0];
    Opt.StyleIndex = 0;
    struct {
        TListChoice Choice;
        const TStyle* Style;
        int Shown; // which of NoListLbl1..4
    } Cases[] = {{TListChoice::None, nullptr, 1},
                 {TListChoice::Mixed, nullptr, 2},
                 {TListChoice::None, Opt.Style, 3}};
    for (const auto& C : Cases) {
        TGenerateListPreviewOptions O = Opt;
        O.Style = C.Style;
        O.StyleIndex = C.Style ? 0 : -1;
        int Opened = 0;
        platform::Application->OnModalBegin = [&](platform::TComponent* D) {
            auto* L = dynamic_cast<TListForm*>(D);
            ASSERT_NE(L, nullptr);
            ++Opened;
            const platform::TLabel* Labels[4] = {L->NoListLbl1, L->NoListLbl2, L->NoListLbl3,
                                                 L->NoListLbl4};
            for (int K = 0; K < 4; ++K)
                EXPECT_EQ(Labels[K]->Visible(), K + 1 == C.Shown) << C.Shown << " " << K;
            EXPECT_FALSE(L->StyleHintLbl->Visible());
            // An outline list for a style without an associated list: the hint shows; for a
            // numbered list it does not.
            L->TabCtrl1->SetActivePageIndex(2);
            L->TabCtrl1Change(L->TabCtrl1);
            EXPECT_EQ(L->StyleHintLbl->Visible(), C.Style != nullptr);
            EXPECT_TRUE(L->PrevLvlNumLbl->Visible());
            L->TabCtrl1->SetActivePageIndex(1);
            L->TabCtrl1Change(L->TabCtrl1);
            EXPECT_FALSE(L->StyleHintLbl->Visible());
            EXPECT_FALSE(L->PrevLvlNumLbl->Visible());
            test::PressCancel(*L);
        };
        TListDialogResult Result;
        EXPECT_FALSE(ShowListDialog(C.Choice, nullptr, 0, *Doc, "List", 0, O,
                                    ldfGallery | ldfNoListItem, Result));
        platform::Application->OnModalBegin = nullptr;
        EXPECT_EQ(Opened, 1);
    }
}

// The picture chooser starts in the clip library's "Bullets" folder when it holds pictures,
// else in "Checkmarks", else in the user's pictures folder.
TEST_F(ListDialogTest, BulletPicturesStartInTheClipFoldersElseThePicturesFolder) {
    namespace fs = std::filesystem;
    const fs::path Lib = Env.Dir / "cliplib";
    fs::create_directories(Lib / "Images" / "Bullets");
    fs::create_directories(Lib / "Images" / "Checkmarks");
    Options.ClipLib.Folder = Lib.string();
    std::string Pictures;
    GetSpecialFolder(CSIDL_MYPICTURES, Pictures);
    ASSERT_FALSE(Pictures.empty());
    EXPECT_EQ(BulletPictureFolder(), Pictures) << "both clip folders empty";
    std::ofstream(Lib / "Images" / "Checkmarks" / "tick.png") << "x";
    EXPECT_EQ(BulletPictureFolder(), (Lib / "Images" / "Checkmarks").string());
    std::ofstream(Lib / "Images" / "Bullets" / "dot.png") << "x";
    EXPECT_EQ(BulletPictureFolder(), (Lib / "Images" / "Bullets").string());
    Options.ClipLib.Folder.clear();
}

TEST_F(ListDialogTest, PictureSizeDialogLimitsAndCancel) {
    TAutoList List;
    List.SingleLevel = 1;
    List.Levels[0].NumberFormat = nfBullet;
    List.Levels[0].LevelText = u"x";
    List.Levels[0].CharFormat.Size = 24;
    struct {
        const char* Typed;
        bool Accepted;
    } Cases[] = {{"2000", true}, {"1", false}, {"2001", false}, {"2", true}};
    for (const auto& C : Cases) {
        int Shown = 0;
        platform::Application->OnModalBegin = [&](platform::TComponent* D) {
            ++Shown;
            auto* F = dynamic_cast<TBulPicSizeFrm*>(D);
            ASSERT_NE(F, nullptr);
            EXPECT_TRUE(F->FixedSizeRadBtn->Checked());
            EXPECT_EQ(F->SizeUpDnEdt->Value(), 12);
            F->SizeUpDnEdt->SetText(C.Typed);
            test::PressOk(*F);
            if (F->ModalResult() == platform::mrNone) test::PressCancel(*F);
        };
        const bool Ok = ShowBulletPictureSizeDialog(List, 0, *Doc, {}, 0);
        platform::Application->OnModalBegin = nullptr;
        EXPECT_EQ(Shown, 1);
        EXPECT_EQ(Ok, C.Accepted) << C.Typed;
        EXPECT_EQ(List.Levels[0].CharFormat.Size, C.Accepted ? std::stoi(C.Typed) * 2 : 24)
            << C.Typed;
        List.Levels[0].CharFormat.Size = 24;
    }
    // Variable size: the field becomes not set; Cancel leaves it alone.
    platform::Application->OnModalBegin = [&](platform::TComponent* D) {
        auto* F = dynamic_cast<TBulPicSizeFrm*>(D);
        ASSERT_NE(F, nullptr);
        F->VarSizeRadBtn->SetChecked(true);
        F->ControlChange(F->VarSizeRadBtn);
        EXPECT_FALSE(F->SizeUpDnEdt->Enabled());
        test::PressCancel(*F);
    };
    EXPECT_FALSE(ShowBulletPictureSizeDialog(List, 0, *Doc, {}, 0));
    platform::Application->OnModalBegin = nullptr;
    EXPECT_EQ(List.Levels[0].CharFormat.Size, 24);
}

} // namespace
} // namespace mv
