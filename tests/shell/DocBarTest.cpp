/*
 * Checks the document bar at two levels. The layout tests call pure geometry functions: a
 * TDocBarInput goes through LayoutDocBar, and the resulting layout is then handed to the
 * scrolling, insertion-point and drop functions. The window tests open three documents in a real
 * main form, send mouse and drop events to its bar, and compare the document list with the
 * captions shown. Much of what the bar shows is read after UpdateUI, which brings it in line with
 * documents and options. The command manager and Options are shared state, set up before the main
 * form is created.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "docwindow/DididoVori.h"
#include "foundation/Options.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "shell/DocBar.h"
#include "shell/DocBarLayout.h"
#include "shell/DocDispatcher.h"
#include "shell/IdleProcessing.h"
#include "shell/MainForm.h"
#include "shell/ToolbarImages.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "tests/shell/MainFormTestEnv.h"
#include "tests/support/UiInput.h"

namespace mv {
namespace DocBarTest {

// Packs the arguments into an input. By default the bar is unscrolled and has no active button,
// which is marked by -1.
TDocBarInput Bar(int32_t Align, int32_t Rows, int32_t W, int32_t H, int32_t N, int32_t First = 0,
                 int32_t Active = -1) {
    TDocBarInput In;
    In.Align = Align;
    In.Rows = Rows;
    In.Width = W;
    In.Height = H;
    In.Count = N;
    In.FirstVisible = First;
    In.ActiveIndex = Active;
    return In;
}

TEST(DocBarLayoutTest, ButtonsRowsArrowsAndScrolling) {
    // The widths follow from a margin of 3 on either side. A bar 600 wide leaves 594, and three
    // columns filling it get 198 each. A bar 500 wide leaves 494, too little for ten buttons of
    // 80; two arrows of 14 reduce it to 466, which holds five columns of 93. With button 9 to be
    // shown, the first one is then 9 - 5 + 1 = 5. A first button of 30 among 20, seven shown, is
    // pulled back to 13.
    struct TCase {
        const char* Name;
        TDocBarInput In;
        bool Ensure;
        int32_t Columns, EmptyRows, First, Width;
        bool Arrows, BackEnabled, ForwardEnabled;
        std::vector<TRect> Shown; // the first shown buttons
    } Cases[] = {
        {"one row, three on a wide bar: 160 each",
         Bar(dbaBottom, 1, 600, 28, 3),
         false,
         3,
         0,
         0,
         160,
         false,
         false,
         false,
         {{3, 3, 163, 25}, {163, 3, 323, 25}, {323, 3, 483, 25}}},
        {"two rows, three: all in the lower row",
         Bar(dbaTop, 2, 600, 52, 3),
         false,
         3,
         1,
         0,
         160,
         false,
         false,
         false,
         {{3, 27, 163, 49}, {163, 27, 323, 49}}},
        {"two rows, five: three above, two below",
         Bar(dbaBottom, 2, 600, 50, 5),
         false,
         3,
         0,
         0,
         198,
         false,
         false,
         false,
         {{3, 3, 201, 25}, {201, 3, 399, 25}, {399, 3, 597, 25}, {3, 25, 201, 47}}},
        {"too many for 80 pixels: arrows",
         Bar(dbaBottom, 1, 500, 28, 10),
         false,
         5,
         0,
         0,
         93,
         true,
         false,
         true,
         {{17, 3, 110, 25}}},
        {"the active button scrolled into view",
         Bar(dbaBottom, 1, 500, 28, 10, 0, 9),
         true,
         5,
         0,
         5,
         93,
         true,
         true,
         false,
         {}},
        {"left, all fit",
         Bar(dbaLeft, 1, 100, 400, 3),
         false,
         17,
         0,
         0,
         94,
         false,
         false,
         false,
         {{3, 3, 97, 25}, {3, 25, 97, 47}}},
        {"left, too many: up and down arrows",
         Bar(dbaLeft, 1, 100, 200, 20, 30),
         false,
         7,
         0,
         13,
         94,
         true,
         true,
         false,
         {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TDocBarLayout L = LayoutDocBar(C.In, C.Ensure);
        EXPECT_EQ(L.Columns, C.Columns);
        EXPECT_EQ(L.EmptyRows, C.EmptyRows);
        EXPECT_EQ(L.FirstVisible, C.First);
        EXPECT_EQ(L.ButtonWidth, C.Width);
        EXPECT_EQ(L.ScrollShown, C.Arrows);
        EXPECT_EQ(L.ScrollBackEnabled, C.BackEnabled);
        EXPECT_EQ(L.ScrollForwardEnabled, C.ForwardEnabled);
        std::vector<TRect> Shown;
        // Collects no more buttons than the case lists, so a case may give just the leading ones,
        // and an empty list leaves the rectangles unchecked.
        for (int32_t i = 0; i < C.In.Count && Shown.size() < C.Shown.size(); ++i)
            if (L.Shown(i)) Shown.push_back(L.Buttons[size_t(i)]);
        EXPECT_EQ(Shown, C.Shown);
    }
    // The arrows' places: left and right of a bottom bar; up and down of a left one.
    const TDocBarLayout Row = LayoutDocBar(Bar(dbaBottom, 1, 500, 28, 10), false);
    EXPECT_EQ(Row.ScrollBack, (TRect{3, 3, 17, 25}));
    // The right arrow is 14 wide and ends at the margin, 500 - 3 = 497. The five buttons end at 17
    // + 5 * 93 = 482, and the odd pixel left by the division stays between them and the arrow.
    EXPECT_EQ(Row.ScrollForward, (TRect{483, 3, 497, 25}));
    const TDocBarLayout Column = LayoutDocBar(Bar(dbaLeft, 1, 100, 200, 20), false);
    EXPECT_EQ(Column.ScrollBack, (TRect{3, 5, 97, 24})); // (164 mod 22) / 2 + 14 high
    EXPECT_EQ(Column.ScrollForward, (TRect{3, 24 + 7 * 22, 97, 197}));

    // An arrow scrolls by a page less one, never past either end.
    const TDocBarInput In = Bar(dbaBottom, 1, 500, 28, 10);
    // Five buttons are shown, so a step is 4 and one button stays in view as a landmark. From 4
    // the next step would give 8, but the last full page starts at 10 - 5 = 5.
    EXPECT_EQ(ScrollDocBar(In, Row, 1), 4);
    TDocBarInput Later = In;
    Later.FirstVisible = 4;
    const TDocBarLayout AtFour = LayoutDocBar(Later, false);
    EXPECT_EQ(ScrollDocBar(Later, AtFour, 1), 5);
    EXPECT_EQ(ScrollDocBar(Later, AtFour, -1), 0);
}

TEST(DocBarLayoutTest, InsertionPointsAndWhatADropDoes) {
    const TDocBarInput In = Bar(dbaBottom, 1, 600, 28, 3);
    const TDocBarLayout L = LayoutDocBar(In, false);
    // The middle of a button decides the side: button 0 spans 3 to 163, so 82 gives index 0 and 84
    // gives index 1. Mark is the edge where the button would go in, or the far edge of the last
    // button for index 3. The bar's width and height are themselves outside, so X = 600 and Y = 28
    // give -1.
    struct TPointCase {
        int32_t X, Y, Index;
        TPoint Mark;
    } Points[] = {
        {10, 10, 0, {3, 3}},    {82, 10, 0, {3, 3}}, {84, 10, 1, {163, 3}}, {300, 20, 2, {323, 3}},
        {590, 10, 3, {483, 3}}, {10, -1, -1, {}},    {10, 28, -1, {}},      {600, 10, -1, {}},
    };
    for (const TPointCase& P : Points) {
        // Declared anew for each point, so the outside cases can expect an untouched Mark rather
        // than one left from the point before.
        TPoint Mark;
        EXPECT_EQ(DocBarInsertionPointAt(In, L, P.X, P.Y, Mark), P.Index) << P.X << "," << P.Y;
        EXPECT_EQ(Mark, P.Mark) << P.X << "," << P.Y;
    }
    // Two rows, the buttons in the lower one: the upper row drops into it too.
    const TDocBarInput Two = Bar(dbaTop, 2, 600, 52, 3);
    const TDocBarLayout L2 = LayoutDocBar(Two, false);
    TPoint Mark;
    // Y = 8 lies in the empty upper row. X = 200 is past the middle of button 0 (83) and before
    // that of button 1 (243), hence index 1.
    EXPECT_EQ(DocBarInsertionPointAt(Two, L2, 200, 8, Mark), 1);
    EXPECT_EQ(DocBarInsertionPointAt(Two, L2, 200, 40, Mark), 1);
    EXPECT_EQ(Mark, (TPoint{163, 27}));
    // A left bar: by the vertical middles.
    const TDocBarInput Left = Bar(dbaLeft, 1, 100, 400, 3);
    const TDocBarLayout LL = LayoutDocBar(Left, false);
    // Buttons are 22 high, with middles at 14, 36 and 58, so Y = 30 falls between the first two.
    // Below the last one the mark is its bottom, 3 + 3 * 22 = 69.
    EXPECT_EQ(DocBarInsertionPointAt(Left, LL, 50, 30, Mark), 1);
    EXPECT_EQ(Mark, (TPoint{3, 25}));
    EXPECT_EQ(DocBarInsertionPointAt(Left, LL, 50, 300, Mark), 3);
    EXPECT_EQ(Mark, (TPoint{3, 69}));

    // To is the index after the button has been taken out of the list. Button 0 dropped at
    // insertion point 3 therefore ends at 2, while button 2 dropped at point 0 needs no
    // correction. An insertion point equal to From or From + 1 changes nothing.
    struct TDropCase {
        int32_t From, X, Y;
        TDocBarDrop::TKind Kind;
        int32_t To;
    } Drops[] = {
        {0, 10, 10, TDocBarDrop::Nothing, -1},  // its own place
        {0, 100, 10, TDocBarDrop::Nothing, -1}, // just after itself
        {0, 590, 10, TDocBarDrop::Move, 2},     // to the end
        {2, 10, 10, TDocBarDrop::Move, 0},      // to the front
        {1, 300, 10, TDocBarDrop::Nothing, -1},     {0, 300, 10, TDocBarDrop::Move, 1},
        {1, 10, 27 + 10, TDocBarDrop::Nothing, -1}, // 10 pixels off: kept
        {1, 10, 27 + 11, TDocBarDrop::Close, -1},   // 11 pixels below the bar: closed
        {1, -11, 10, TDocBarDrop::Close, -1},
    };
    // Distance is counted from the last pixel inside the bar, which is 27 for a height of 28. That
    // is why the cases are written as 27 + 10 and 27 + 11.
    for (const TDropCase& D : Drops) {
        const TDocBarDrop Drop = DocBarDropAt(In, L, D.From, D.X, D.Y);
        EXPECT_EQ(Drop.Kind, D.Kind) << D.From << " at " << D.X << "," << D.Y;
        EXPECT_EQ(Drop.To, D.To) << D.From << " at " << D.X << "," << D.Y;
    }
}

TEST(DocBarLayoutTest, CaptionsEndInDotsWhenWiderThanTheButton) {
    auto Width = [](const std::string& Text) {
        int32_t W = 0;
        for (const char C : Text)
            if ((uint8_t(C) & 0xC0) != 0x80) W += 6; // 6 pixels a character
        return W;
    };
    EXPECT_EQ(FitDocBarCaption("abcdefghijkl", 100, Width), "abcdefghijkl"); // 72 = 100 - 28
    // Thirteen letters measure 78, more than the 72 available, so the caption is shortened.
    EXPECT_EQ(FitDocBarCaption("abcdefghijklm", 100, Width), "abcdefghij...");
    // A character of several bytes is never cut in two.
    EXPECT_EQ(FitDocBarCaption("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 60, Width),
              "\xC3\xA9\xC3\xA9\xC3\xA9...");
    // With a button narrower than the 28 pixels set aside, no letter fits and the dots alone
    // remain.
    EXPECT_EQ(FitDocBarCaption("abc", 20, Width), "...");
}

// The setup is done in the constructor, in a fixed order: host and handlers first, then the
// options, then the main form, so that the form is created with both in place. The documents are
// opened last and the bar is refreshed once, leaving "three" active.
class DocBarWindowTest : public ::testing::Test, protected test::TMainFormTestEnv {
protected:
    DocBarWindowTest() {
        GetCommandManager().SetHost(&Host);
        RegisterCommandHandlers(GetCommandManager());
        Options.View.DocBar = true;
        Options.View.DocBarAlign = dbaBottom;
        Options.View.DocBarRows = 1;
        CreateMain(true);
        Main->DocBar->SetGlyphLookup(nullptr);
        for (const char* Name : {"one.rtf", "two.rtf", "three.rtf"})
            EXPECT_TRUE(GetDocDispatcher().OpenFile(WriteRtf(Name)));
        Main->UpdateUI();
    }
    // The order in the dispatcher's list, as opposed to what the bar shows. Tests compare it with
    // Captions to see that a drag changed both.
    std::vector<std::string> Order() {
        std::vector<std::string> Names;
        for (const auto& D : GetDocDispatcher().Docs)
            Names.push_back(std::filesystem::path(D->FileName).stem().string());
        return Names;
    }
    std::vector<std::string> Captions() {
        std::vector<std::string> Names;
        for (int32_t i = 0; i < Main->DocBar->ButtonCount(); ++i)
            Names.push_back(Main->DocBar->ShownCaption(i));
        return Names;
    }
    // A press in the middle of button From, moves by (Dx, Dy) in two steps, and the release.
    void DragButton(int32_t From, int32_t Dx, int32_t Dy) {
        TDocBar* Bar = Main->DocBar;
        const TRect R = Bar->ButtonRect(From);
        const int32_t X = (R.Left + R.Right) / 2, Y = (R.Top + R.Bottom) / 2;
        test::SendMouse(Bar, platform::mbLeft, X, Y);
        // The left button must be reported as held during the moves. The halfway step makes the
        // drag arrive in pieces, as a hand would make it.
        test::SendMouse(Bar, platform::mbLeft, X + Dx / 2, Y + Dy / 2, {platform::ssLeft},
                        test::TMouseKind::Move);
        test::SendMouse(Bar, platform::mbLeft, X + Dx, Y + Dy, {platform::ssLeft},
                        test::TMouseKind::Move);
        // Read before the release, since the release ends the drag.
        Dragged = Bar->Dragging();
        test::SendMouse(Bar, platform::mbLeft, X + Dx, Y + Dy, {}, test::TMouseKind::Up);
    }
    // The body of a destructor runs before the members are destroyed, so the manager is freed
    // while the Host it was given still exists.
    ~DocBarWindowTest() override { FreeCommandManager(); }
    bool Dragged = false;
    // Lets commands act on whichever document is active at the time of the call.
    struct TActiveDocHost : TCommandHost {
        TDoc* ActiveDoc() override { return GetActiveDoc(); }
    } Host;
};

TEST_F(DocBarWindowTest, AUserReordersActivatesAndClosesByDraggingTheButtons) {
    TDocBar* Bar = Main->DocBar;
    ASSERT_TRUE(Bar->Visible());
    EXPECT_EQ(Bar->Align(), platform::alBottom);
    EXPECT_EQ(Bar->Height(), 22 + 6);
    ASSERT_EQ(Captions(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(Bar->ActiveIndex(), 2);

    // Four pixels are a click (activating the document); five start a drag.
    DragButton(0, 4, 0);
    // The press and release still count as a click, so the first document becomes active although
    // the mouse moved.
    EXPECT_FALSE(Dragged);
    EXPECT_EQ(GetActiveDoc(), GetDocDispatcher().Docs[0].get());
    Main->UpdateUI();
    EXPECT_EQ(Bar->ActiveIndex(), 0);
    // The steps are 2 and then 3 pixels, so the threshold is measured from the press and not from
    // the previous move. The drop lands just behind the button's own middle, which leaves the
    // order as it was.
    DragButton(0, 5, 0);
    EXPECT_TRUE(Dragged);
    EXPECT_EQ(Order(), (std::vector<std::string>{"one", "two", "three"}));

    // Dropped behind the last button: the document goes to the end of the list and the bar.
    const TRect Last = Bar->ButtonRect(2);
    // The distance runs from the middle of button 0, where DragButton presses, to 2 pixels inside
    // the right edge of the last button. That is past its middle, so the insertion point is the
    // end.
    DragButton(0, Last.Right - 2 - (Bar->ButtonRect(0).Left + Bar->ButtonRect(0).Right) / 2, 0);
    EXPECT_EQ(Order(), (std::vector<std::string>{"two", "three", "one"}));
    // Checked both before and after UpdateUI: the drop itself reorders the bar, and the refresh
    // must not undo it.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"two", "three", "one"}));
    EXPECT_EQ(Bar->ActiveIndex(), 2); // "one" is still the active document
    Main->UpdateUI();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"two", "three", "one"}));

    // Dragged 11 pixels below the bottom bar: the document closes.
    const TRect Two = Bar->ButtonRect(0);
    // The drag ends at Y = Height + 11. With a bar 28 high and the button's middle at 14, Dy is 25
    // and the release is at 39, beyond the distance at which a button is kept.
    DragButton(0, 0, Bar->Height() - (Two.Top + Two.Bottom) / 2 + 11);
    Main->UpdateUI();
    EXPECT_EQ(Order(), (std::vector<std::string>{"three", "one"}));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"three", "one"}));
}

TEST_F(DocBarWindowTest, AnObjectDraggedFromElsewhereActivatesTheDocumentItRestsOver) {
    TDocBar* Bar = Main->DocBar;
    platform::TDropTarget& Target = Bar->DropTarget();
    platform::TItemsDataObject Text({{"text/plain", {'h', 'i'}}});
    // Drop targets are given screen points, so the middle of the button is converted from the
    // bar's own coordinates.
    auto Over = [&](int32_t Button) {
        const TRect R = Bar->ButtonRect(Button);
        return Bar->ClientToScreen({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    };
    const uint32_t Both = platform::deCopy | platform::deMove;
    // Entering, the effect is the source's, even off the buttons.
    EXPECT_EQ(Target.DragEnter(Text, 0, Bar->ClientToScreen({Bar->Width() - 2, 2}), Both),
              platform::deMove);
    EXPECT_EQ(Target.DragEnter(Text, platform::dkControl, Over(0), Both), platform::deCopy);
    // A source that offers just a link gets no effect, because neither a copy nor a move is
    // allowed.
    EXPECT_EQ(Target.DragEnter(Text, 0, Over(0), platform::deLink), platform::deNone);
    EXPECT_EQ(Target.DragEnter(Text, 0, Over(0), Both), platform::deMove);
    EXPECT_EQ(Target.DragOver(platform::dkControl, Over(0), Both), platform::deCopy);
    // Resting over a button that is not active marks its document as the one waiting to be
    // activated.
    EXPECT_EQ(Main->DropHoverDoc(), GetDocDispatcher().Docs[0].get());
    // Over the active document's button nothing waits to be activated.
    EXPECT_EQ(Target.DragOver(0, Over(2), Both), platform::deMove);
    EXPECT_EQ(Main->DropHoverDoc(), nullptr);
    // The same point gave a move on entering. Once the object moves over the bar, a place without
    // a button refuses it.
    EXPECT_EQ(Target.DragOver(0, Bar->ClientToScreen({Bar->Width() - 2, 2}), Both),
              platform::deNone);
    // A drop takes nothing; one without files is answered with a word at the next idle pass.
    EXPECT_EQ(Target.DragOver(0, Over(1), Both), platform::deMove);
    // Returning no effect after a promised move tells the source that nothing was taken, so it has
    // no reason to delete its text. The drop also ends the wait for activation.
    EXPECT_EQ(Target.Drop(Text, 0, Over(1), Both), platform::deNone);
    EXPECT_EQ(Main->DropHoverDoc(), nullptr);
    EXPECT_TRUE(Main->Idle().Requests.DropOnDocBarRefused);
    Options.Edit.DragDrop = false;
    EXPECT_EQ(Target.DragEnter(Text, 0, Over(0), Both), platform::deNone);
}

// The Didido Vori's window has a button while it is shown: named after the bank, with the image
// of "Append to Didido Vori" instead of a file-type icon.
TEST_F(DocBarWindowTest, TheDididoVoriHasAButtonWhileItsWindowIsShown) {
    // A guard object, so the bank is freed even when one of the fatal checks below leaves the test
    // early.
    struct TFreeBank {
        ~TFreeBank() { FreeStandingDididoVori(); }
    } FreeBank;
    std::vector<std::string> Looked;
    // Records which names the bar asks a picture for. The empty picture returned is enough,
    // because the check is that the bank's name is not among them.
    Main->DocBar->SetGlyphLookup([&](const std::string& Name) {
        Looked.push_back(Name);
        return platform::TBitmapPixels{};
    });
    GetCommandManager().Execute(cmDididoVoriWindow);
    Main->UpdateUI();
    ASSERT_EQ(Captions(), (std::vector<std::string>{"one", "two", "three", "Didido Vori"}));
    EXPECT_EQ(std::count(Looked.begin(), Looked.end(), DididoVoriName), 0);
    TToolbarButtonImages Images;
    Images.LoadImages(false);
    const int32_t Append = Images.ImageIndexOf(cmAppendToDididoVori);
    // Image is called with this index next, so a missing image must stop the test here.
    ASSERT_GE(Append, 0);
    EXPECT_EQ(Main->DocBar->ButtonGlyph(3).Pixels, Images.Images()->Image(Append).Pixels);
    // The same command hides the window again, and the button goes at the refresh.
    GetCommandManager().Execute(cmDididoVoriWindow);
    Main->UpdateUI();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(DocBarWindowTest, TheInnerEdgeSetsOneToFiveRows) {
    TDocBar* Bar = Main->DocBar;
    // The bottom bar's inner edge is its top: dragged up, the bar takes more rows.
    test::SendMouse(Bar, platform::mbLeft, 50, 0);
    // Y is relative to the bar's present top. That top moves up as the bar grows, so the same Y
    // means a different distance from the outer edge after each change.
    auto MoveTo = [&](int Y) {
        test::SendMouse(Bar, platform::mbLeft, 50, Y, {platform::ssLeft}, test::TMouseKind::Move);
    };
    MoveTo(-22); // 50 pixels from the outer edge: two rows
    EXPECT_EQ(Options.View.DocBarRows, 2);
    EXPECT_EQ(Bar->Height(), 2 * 22 + 6);
    // Far more than five rows' worth of height, so the count stops at 5.
    MoveTo(-400);
    EXPECT_EQ(Options.View.DocBarRows, 5);
    // Below the outer edge the distance is negative, and the count stops at 1.
    MoveTo(Bar->Height() + 50);
    EXPECT_EQ(Options.View.DocBarRows, 1);
    test::SendMouse(Bar, platform::mbLeft, 50, 0, {}, test::TMouseKind::Up);
    EXPECT_EQ(Bar->Height(), 22 + 6);
    // A press on the inner edge resizes the bar and must not be taken for the drag of a button.
    EXPECT_EQ(Order(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(DocBarWindowTest, TheBarFollowsItsOptions) {
    TDocBar* Bar = Main->DocBar;
    Options.View.DocBarAlign = dbaLeft;
    Options.View.DocBarWidth = 120;
    // Options are plain values; setting them does nothing to the bar until the regions are
    // arranged again.
    Main->ArrangeRegions();
    EXPECT_EQ(Bar->Align(), platform::alLeft);
    EXPECT_EQ(Bar->Width(), 120);
    // The buttons run from margin to margin, 3 to 120 - 3 = 117, and the second starts one button
    // height lower, at 3 + 22 = 25.
    EXPECT_EQ(Bar->ButtonRect(1), (TRect{3, 25, 117, 47}));
    Options.View.DocBarAlign = dbaTop;
    Options.View.DocBarRows = 3;
    Options.View.DocBarFileExts = true;
    Main->ArrangeRegions();
    Main->UpdateDocBar(true, false);
    EXPECT_EQ(Bar->Align(), platform::alTop);
    // A top bar is 2 pixels higher than a bottom bar with as many rows, which adds 6: three rows
    // make 74 and not 72.
    EXPECT_EQ(Bar->Height(), 3 * 22 + 8);
    EXPECT_EQ(Bar->ShownCaption(0), "one.rtf");
    // A document renamed (Save As) shows its new name at the next refresh.
    GetDocDispatcher().Docs[1]->FileName = (Dir / "renamed.rtf").string();
    // Changing FileName alone does not tell the bar, so the captions are first marked for renewal
    // and then shown by the refresh.
    Main->UpdateDocCaptions();
    Main->UpdateUI();
    EXPECT_EQ(Bar->ShownCaption(1), "renamed.rtf");
    Options.View.DocBar = false;
    Main->ArrangeRegions();
    EXPECT_FALSE(Bar->Visible());
}

} // namespace DocBarTest
} // namespace mv
