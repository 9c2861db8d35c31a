#include "tests/docwindow/WindowFixture.h"

#include "document/Operations.h"
#include "docwindow/Ruler.h"
#include "foundation/ConstTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/Messages.h"
#include "tests/support/UiInput.h"

namespace mv::test {

namespace docform_test {

// Which controls a window shows.
std::string Shown(TDocForm& F) {
    std::string S;
    auto Add = [&](const char* Name, const platform::TControl* C) {
        if (C && C->Visible()) S += std::string(S.empty() ? "" : " ") + Name;
    };
    Add("Ruler", F.Ruler);
    Add("VerRuler", F.VerRuler);
    Add("HBar", F.HorScrlBar95);
    Add("VBar", F.VerScrlBar95);
    Add("ViewPanel", F.ViewPanel);
    Add("PagePanel", F.PageScrlPanel);
    return S;
}

// Dark pixels of a grabbed image inside a rectangle.
int ImageInk(const platform::TBitmapPixels& Image, const TRect& R) {
    int N = 0;
    for (int32_t Y = std::max(0, R.Top); Y < std::min(R.Bottom, int32_t(Image.Height)); ++Y)
        for (int32_t X = std::max(0, R.Left); X < std::min(R.Right, int32_t(Image.Width)); ++X) {
            const uint32_t P = Image.Pixels[size_t(Y) * size_t(Image.Width) + size_t(X)];
            if (((P >> 16) & 0xFF) + ((P >> 8) & 0xFF) + (P & 0xFF) < 200) ++N;
        }
    return N;
}

} // namespace docform_test

using namespace docform_test;

// A document read into a window owns it; the window knows its document.
TEST_F(WindowFixture, DocumentOwnsItsWindow) {
    TDocForm& F = Open("one\\par two");
    EXPECT_EQ(&F.Doc(), Doc.get());
    EXPECT_EQ(Doc->Window(), static_cast<TDocWindow*>(&F));
}

// The controls each option set shows, and the view rectangle they leave.
TEST_F(WindowFixture, ControlPlacementFollowsTheOptions) {
    struct TCase {
        uint8_t ScrollBars;
        bool Draft, WrapToWnd, FullScreen;
        const char* Shown;
    };
    const TCase Cases[] = {
        {3, false, false, false, "Ruler VerRuler HBar VBar ViewPanel PagePanel"},
        {2, false, false, false, "Ruler VerRuler VBar ViewPanel PagePanel"},
        {1, false, false, false, "Ruler VerRuler HBar"},
        {0, false, false, false, "Ruler VerRuler"},
        // Draft view: no vertical ruler; the page panel is the corner square beside the bar.
        {3, true, false, false, "Ruler HBar VBar ViewPanel PagePanel"},
        {2, true, false, false, "Ruler VBar ViewPanel"},
        // Lines wrapped to the window never need a horizontal bar.
        {3, true, true, false, "Ruler VBar ViewPanel"},
        // Full screen with "FS_GUI" 0 hides everything.
        {3, false, false, true, ""},
    };
    // A narrow window, so that the page is wider than the view.
    TDocForm& F = Open("text", 300, 400);
    const int32_t S = TDocForm::ScrollBarSize(), R = TRuler::Size;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Shown));
        Options.View.Flags.ScrollBars = C.ScrollBars;
        Options.View.Draft_WrapToWnd = C.WrapToWnd;
        Options.View.FS_GUI = 0;
        Host.Full = C.FullScreen;
        Doc->ViewMode = C.Draft ? 1 : 0;
        F.ArrangeControls();
        EXPECT_EQ(Shown(F), C.Shown);
        const bool Rulers = !C.FullScreen, VerRuler = Rulers && !C.Draft;
        const bool HBar = F.HorScrlBar95->Visible(), VBar = F.VerScrlBar95->Visible();
        const TRect V = F.ViewRect();
        EXPECT_EQ(V.Left, VerRuler ? R : 0);
        EXPECT_EQ(V.Top, Rulers ? R : 0);
        EXPECT_EQ(V.Right, 300 - (VBar ? S : 0) - (VerRuler ? R : 0));
        EXPECT_EQ(V.Bottom, 400 - (Rulers ? R : 0) - (HBar ? S : 0));
        // The controls do not overlap the scroll bars' corner.
        if (HBar) {
            EXPECT_EQ(F.HorScrlBar95->BoundsRect().Right, 300 - (VBar ? S : 0));
        }
        if (VBar && F.PageScrlPanel->Visible()) {
            EXPECT_EQ(F.VerScrlBar95->BoundsRect().Bottom, F.PageScrlPanel->Top());
        }
    }
}

// The horizontal bar shows only when the view is narrower than the widest page plus 20.
TEST_F(WindowFixture, HorizontalBarNeedsThePageWiderThanTheViewLess20) {
    TDocForm& F = Open("text", 900, 400);
    const int32_t Page = DL().MaxPageMetrics.WidthZoomed;
    ASSERT_GT(Page, 100);
    const int32_t Around = 900 - F.ViewRect().Width();
    for (int32_t Extra : {19, 20, 21}) {
        F.SetClientSize(Page + Extra + Around, 400);
        F.ArrangeControls();
        EXPECT_EQ(F.HorScrlBar95->Visible(), Extra < 20) << Extra;
    }
}

// Windows step down the cascade and start again at the top left near the area's end.
TEST_F(WindowFixture, CascadePlacement) {
    TDocForm& F = Open("text");
    Host.ClientArea = TPoint{400, 300};
    struct TCase {
        int Children;
        int Left;
    };
    const TCase Cases[] = {{1, 6}, {2, 28}, {3, 50}, {4, 72}, {5, 94}, {6, 6}};
    for (const TCase& C : Cases) {
        Host.Children = C.Children;
        F.PlaceInCascade();
        EXPECT_EQ(F.Left(), C.Left) << C.Children;
        EXPECT_EQ(F.Top(), C.Left) << C.Children;
    }
    // The restored rectangle ends 12 pixels inside the area.
    Host.Children = 1;
    F.PlaceInCascade();
    EXPECT_EQ(F.Left() + F.Width(), 400 - 12);
}

// The caret is shown at the idle pass after it was re-created, never with a selection.
TEST_F(WindowFixture, CaretWaitsForTheIdlePass) {
    TDocForm& F = Open("one two three");
    F.View()->SetFocus();
    Pump();
    ASSERT_TRUE(F.HasFocus());
    F.RecreateCaret();
    EXPECT_FALSE(F.WindowFlags() & dwCaretShown);
    EXPECT_TRUE(F.WindowFlags() & dwCaretPending);
    EXPECT_FALSE(F.View()->CaretShown());
    F.IdleShowCaret();
    EXPECT_TRUE(F.WindowFlags() & dwCaretShown);
    EXPECT_FALSE(F.WindowFlags() & dwCaretPending);
    EXPECT_TRUE(F.View()->CaretShown());
    // The system caret stands where the document placed it.
    const TRect C = F.View()->CaretRect();
    const TPoint At = DL().SystemCaretPos();
    EXPECT_EQ(C.Left, At.X);
    EXPECT_EQ(C.Top, At.Y);
    EXPECT_EQ(C.Height(), DL().CaretHeight);
    // Losing the focus hides and destroys it.
    F.ViewExit();
    EXPECT_FALSE(F.View()->CaretShown());
    EXPECT_FALSE(F.WindowFlags() & dwCaretShown);
    F.View()->SetFocus();
    Pump();

    Doc->SetSelection(0, 0, 0, 3, 0);
    F.RecreateCaret();
    EXPECT_FALSE(F.WindowFlags() & dwCaretShown);
    EXPECT_FALSE(F.WindowFlags() & dwCaretPending);
    F.IdleShowCaret();
    EXPECT_FALSE(F.WindowFlags() & dwCaretShown);
}

// Closing asks to save only a document with changes of its own.
TEST_F(WindowFixture, CloseQueryAnswers) {
    TMessageRecorder Messages;
    TMsgDlgPresenter* OldPresenter = MsgDlgPresenter();
    SetFoundationHook(&TFoundationHooks::MsgDlgPresenter,
                      static_cast<TMsgDlgPresenter*>(&Messages));
    TDocForm& F = Open("text");

    EXPECT_TRUE(F.FormCloseQuery());
    EXPECT_TRUE(Messages.Questions.empty());

    Doc->SetModified(true);
    Doc->ClearFlag(dfNewDocument);
    struct TCase {
        TMessageButton Answer;
        bool Closes;
    };
    // Yes saves: without a save dialog the save fails, so the window stays.
    for (const TCase& C : {TCase{mbCancel, false}, TCase{mbNo, true}, TCase{mbYes, false}}) {
        Messages.Clear();
        Messages.Answer = C.Answer;
        EXPECT_EQ(F.FormCloseQuery(), C.Closes) << int(C.Answer);
        ASSERT_EQ(Messages.Questions.size(), 1u);
        EXPECT_NE(Messages.Questions[0].find("has been modified. Save changes?"),
                  std::string::npos);
    }

    // The only change is the header and footer opened for editing: nothing is asked.
    int Kind = 0;
    while (Kind < OperationNameCount && OperationName(Kind) != "Header and Footer")
        ++Kind;
    ASSERT_LT(Kind, OperationNameCount);
    Doc->UndoList.clear();
    Doc->UndoList.push_back(std::make_unique<TOperation>(Doc.get(), Kind));
    Messages.Clear();
    Messages.Answer = mbCancel;
    EXPECT_TRUE(F.FormCloseQuery());
    EXPECT_TRUE(Messages.Questions.empty());
    Doc->UndoList.clear();

    // Closing hands the document to the document list and plays the close sound.
    F.FormClose();
    EXPECT_TRUE(Host.Log.Has("CloseDocument"));
    EXPECT_TRUE(Host.Log.Has("PlayEvent 2040"));
    SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
}

// A window is never smaller than 100 x 100 pixels.
TEST_F(WindowFixture, WindowSizeHasAMinimum) {
    TDocForm& F = Open("text");
    int32_t W = 40, H = 250;
    F.WMWindowPosChanging(W, H, false);
    EXPECT_EQ(W, 100);
    EXPECT_EQ(H, 250);
    EXPECT_EQ(F.ViewRect().Bottom,
              250 - TRuler::Size - (F.HorScrlBar95->Visible() ? TDocForm::ScrollBarSize() : 0));
}

// View and client coordinates differ by the view's corner and the scroll position.
TEST_F(WindowFixture, ViewAndClientCoordinates) {
    TDocForm& F = Open(LongBody(60));
    DL().SetScrollPos(TPoint{0, 300});
    const TRect V = F.ViewRect();
    const TPoint P = F.ClientToView(TPoint{V.Left + 5, V.Top + 7});
    EXPECT_EQ(P.X, DL().ScrollPos.X + 5);
    EXPECT_EQ(P.Y, 307);
    const TPoint Back = F.ViewToClient(P);
    EXPECT_EQ(Back.X, V.Left + 5);
    EXPECT_EQ(Back.Y, V.Top + 7);
    EXPECT_TRUE(F.IntersectsView(TRect{V.Right - 1, V.Top, V.Right + 10, V.Top + 1}));
    EXPECT_FALSE(F.IntersectsView(TRect{V.Right, V.Top, V.Right + 10, V.Top + 1}));
}

// ---- Through the toolkit's own events ----------------------------------------------------------

// What the user sees: the shown window holds the document's text, and the caret after the
// idle pass.
TEST_F(WindowFixture, ShownWindowShowsTextAndCaret) {
    TDocForm& F = Open("Hello world, the document window shows its text.", 700, 500);
    F.View()->SetFocus();
    test::ProcessEvents();
    F.RecreateCaret();
    F.IdleShowCaret();
    const platform::TBitmapPixels Image = test::GrabImage(F.View());
    ASSERT_EQ(Image.Width, F.View()->Width());
    EXPECT_GT(ImageInk(Image, F.ViewRect()), 100);
    EXPECT_TRUE(F.View()->CaretShown());
}

// An edit repaints its page whole, whatever strip the window's last paint covered: text typed
// into a note at a page's foot stayed unseen after a paint of a strip above it.
TEST_F(WindowFixture, APagePaintIsNotNarrowedByTheWindowsLastPaint) {
    TDocForm& F = Open(LongBody(20), 700, 500);
    DL().PaginateAll();
    DL().ArrangePages();
    test::ProcessEvents();
    const TRect V = F.ViewRect();
    const TRect Below{V.Left, V.Top + 80, V.Right, V.Bottom};
    ASSERT_GT(ImageInk(test::GrabImage(F.View()), Below), 100);
    // The text below the strip wiped off the window, as if never painted.
    platform::TDeviceContext* DC = F.Canvas();
    ASSERT_NE(DC, nullptr);
    DC->FillRect(Below, clWhite);
    DC->Flush();
    ASSERT_EQ(ImageInk(test::GrabImage(F.View()), Below), 0);
    const TRect Strip{V.Left, V.Top, V.Right, V.Top + 20};
    F.WMPaint(Strip);
    DL().PaintPage(0, NotSet);
    EXPECT_GT(ImageInk(test::GrabImage(F.View()), Below), 100);
    // The window's own record of what it last painted is left as it was.
    EXPECT_EQ(DL().InvalidRegion, Strip);
}

// The wheel and the scroll bar scroll the view through real input events.
TEST_F(WindowFixture, WheelAndScrollBarThroughInputEvents) {
    const int32_t Kept = TDocForm::WheelScrollLines;
    TDocForm::WheelScrollLines = 3;
    TDocForm& F = Open(LongBody(200), 700, 500);
    DL().PaginateAll();
    DL().ArrangePages();
    test::ProcessEvents();
    const TRect V = F.ViewRect();
    test::SendWheel(F.View(), -120, (V.Left + V.Right) / 2, (V.Top + V.Bottom) / 2);
    EXPECT_EQ(DL().ScrollPos.Y, 48);
    test::SendWheel(F.View(), 120, (V.Left + V.Right) / 2, (V.Top + V.Bottom) / 2);
    EXPECT_EQ(DL().ScrollPos.Y, 0);
    // A click in the bar below its thumb scrolls down; the bar and the view agree.
    platform::TScrollBar* Bar = F.VerScrlBar95;
    test::SendMouse(Bar, platform::mbLeft, Bar->Width() / 2, Bar->Height() - 30);
    test::SendMouse(Bar, platform::mbLeft, Bar->Width() / 2, Bar->Height() - 30, {},
                    TMouseKind::Up);
    test::ProcessEvents();
    EXPECT_GT(DL().ScrollPos.Y, 0);
    EXPECT_EQ(DL().ScrollPos.Y, Bar->Position());
    // The scroll bar does not keep the focus.
    EXPECT_FALSE(Bar->Focused());
    TDocForm::WheelScrollLines = Kept;
}

// Deactivating the window ends the mouse mode that holds the mouse.
TEST_F(WindowFixture, DeactivationCancelsPanning) {
    TDocForm& F = Open(LongBody(80), 700, 500);
    test::ProcessEvents();
    F.StartPan(100, 100);
    ASSERT_TRUE(F.View()->HasCapture());
    test::SendWindowDeactivate(F.View());
    test::ProcessEvents();
    EXPECT_FALSE(F.WindowFlags() & dwPanning);
    EXPECT_FALSE(F.View()->HasCapture());
}

// Keys and input-method text stay with the page view: Tab and the arrows do not move the focus
// to the scroll bars, Esc and Enter close nothing.
TEST_F(WindowFixture, KeysStayWithTheView) {
    TDocForm& F = Open("text", 700, 500);
    F.View()->SetFocus();
    test::ProcessEvents();
    for (uint16_t Key : {uint16_t(platform::VK_RETURN), uint16_t(platform::VK_ESCAPE),
                         uint16_t(platform::VK_TAB), uint16_t(platform::VK_LEFT), uint16_t('A')})
        test::SendKey(F.View(), Key);
    test::SendImeCommit(F.View(), u"\u00e9");
    test::ProcessEvents();
    EXPECT_TRUE(F.Visible());
    EXPECT_TRUE(F.View()->Focused());
}

// The view buttons show the view mode; the page buttons run their commands.
TEST_F(WindowFixture, ViewAndPageButtons) {
    TDocForm& F = Open("text", 700, 500);
    test::ProcessEvents();
    EXPECT_TRUE(F.PrintLayoutSpdBtn->Down());
    EXPECT_FALSE(F.DraftSpdBtn->Down());
    EXPECT_TRUE(F.PgUpSpdBtn->Visible());
    EXPECT_EQ(F.PgDnSpdBtn->Tag(), 4226);
    test::SendMouse(F.PgDnSpdBtn, platform::mbLeft, 5, 5);
    test::SendMouse(F.PgDnSpdBtn, platform::mbLeft, 5, 5, {}, TMouseKind::Up);
    EXPECT_TRUE(Host.Log.Has("Execute 4226"));
    Doc->ViewMode = vmDraft;
    F.ArrangeControls();
    EXPECT_TRUE(F.DraftSpdBtn->Down());
    EXPECT_FALSE(F.PrintLayoutSpdBtn->Down());
    EXPECT_FALSE(F.PgUpSpdBtn->Visible());
}

} // namespace mv::test

namespace mv::test {

// Text read into a window ends with a paragraph mark even when the file's last paragraph has
// none, so that the caret can stand after the last letter and its last word is whole.
TEST_F(WindowFixture, WindowedDocumentEndsWithAParagraphMark) {
    Open("one\\par two");
    ASSERT_EQ(Doc->ParCount(), 2);
    EXPECT_EQ(Doc->Par(1).CharCount(), 4);
    EXPECT_EQ(Doc->Par(1).Chars.Data[3], 2);
}

} // namespace mv::test

namespace mv::test {

// The window's icon follows the type of its file: a new document shows the RTF type's icon,
// a named one its own extension's (the file need not exist).
TEST_F(WindowFixture, IconFollowsTheFileType) {
    TDocForm& F = Open("text\\par");
    const struct {
        const char* FileName;
        bool New;
        const char* Type;
    } Rows[] = {
        {"", true, ".rtf"},
        {"/tmp/missing/letter.txt", false, ".txt"},
        {"/tmp/missing/Letter.DOCX", false, ".DOCX"},
        {"/tmp/missing.dir/noext", false, ".rtf"},
    };
    for (const auto& R : Rows) {
        Doc->FileName = R.FileName;
        if (R.New)
            Doc->SetFlag(dfNewDocument);
        else
            Doc->ClearFlag(dfNewDocument);
        F.UpdateIcon();
        EXPECT_EQ(F.IconType(), R.Type) << R.FileName;
    }
}

} // namespace mv::test
