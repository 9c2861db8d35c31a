#include <any>
#include <cstring>

#include "document/DocObjects.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "foundation/Hooks.h"
#include "foundation/Options.h"
#include "layout/LineLayout.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Keys.h"
#include "tests/docwindow/WindowFixture.h"
#include "tests/support/Hooks.h"

namespace mv::test {
namespace mouseselect {

// A host that also answers the key state, keeps the status text and the zoom command's
// record, and notes the name the next operation was given when a tool's command ran.
class THost : public TRecordingHost {
public:
    WideString StatusText;
    bool ZoomCalled = false;
    TDocForm::TZoomAtPointParam Zoom;
    TDoc* Doc = nullptr;
    std::vector<int> KindsAtExecute;
    std::function<void(int32_t)> OnExecute;

    void SetStatusText(const WideString& Text) override { StatusText = Text; }
    bool Execute(int32_t Command) override {
        if (Doc) KindsAtExecute.push_back(Doc->KindOverride());
        if (OnExecute) OnExecute(Command);
        return TRecordingHost::Execute(Command);
    }
    bool ExecuteWithParam(int32_t Command, const void* Param) override {
        Log.Add("ExecuteWithParam " + std::to_string(Command));
        ZoomCalled = Command == 206200;
        if (ZoomCalled) std::memcpy(&Zoom, Param, sizeof Zoom);
        return true;
    }
};

class MouseSelectTest : public WindowFixture {
protected:
    MouseSelectTest() : OldWholeWords(Options.Edit.SelWholeWords) {
        TDocWindowServices H;
        H.Use(Host);
        SetDocWindowServices(H);
    }
    ~MouseSelectTest() override { Options.Edit.SelWholeWords = OldWholeWords; }

    TDocForm& OpenLaidOut(const std::string& Rtf) {
        TDocForm& F = Open(Rtf);
        Host.Doc = Doc.get();
        DL().PaginateAll();
        return F;
    }
    TDocRange Sel(int32_t i = 0) const { return *Doc->Selection->Ranges(i); }

    THost Host;
    bool OldWholeWords;
};

TDocPos At(int32_t Par, int32_t Char) {
    TDocPos P;
    MakePos(Par, Char, P);
    return P;
}

std::string Text(const TDocRange& R) {
    return std::to_string(R.From.Par) + ":" + std::to_string(R.From.Char) + "-" +
           std::to_string(R.To.Par) + ":" + std::to_string(R.To.Char);
}

} // namespace mouseselect

using namespace mouseselect;

// Dragging extends the selection by whole words from the mouse anchor, in both directions,
// keeping a double-clicked word and stopping after a paragraph mark.
TEST_F(MouseSelectTest, ExtendSelectionSnapsToWholeWords) {
    // alpha 0-5, beta 6-10, gamma 11-16, mark 16 | delta 0-5, epsilon 6-13, mark 13 | end
    OpenLaidOut("alpha beta gamma\\par delta epsilon\\par end");
    TDocForm& F = Form();
    struct TRow {
        const char* Name;
        bool WholeWords;
        uint8_t Mode;
        TDocPos Start, End; // the range selected when the mode began
        TDocPos Pos;        // the pointer
        const char* Selected;
        TDocPos SelAnchor;
    } Rows[] = {
        {"backwards from mid-word", true, 0, At(0, 8), At(0, 8), At(0, 2), "0:0-0:10", At(0, 10)},
        {"forwards from mid-word", true, 0, At(0, 2), At(0, 2), At(0, 13), "0:0-0:16", At(0, 0)},
        {"into the next paragraph", true, 0, At(0, 2), At(0, 2), At(1, 8), "0:0-1:13", At(0, 0)},
        {"to a paragraph start", true, 0, At(0, 2), At(0, 2), At(1, 0), "0:0-0:17", At(0, 0)},
        {"from after a mark", true, 0, At(0, 17), At(0, 17), At(1, 8), "1:0-1:13", At(1, 0)},
        {"from a word's end", true, 0, At(0, 5), At(0, 5), At(0, 13), "0:5-0:16", At(0, 5)},
        {"to a word's start", true, 0, At(0, 2), At(0, 2), At(0, 6), "0:0-0:6", At(0, 0)},
        {"word mode leftwards", true, 4, At(0, 6), At(0, 10), At(0, 2), "0:0-0:10", At(0, 10)},
        {"word mode inside the word", true, 4, At(0, 6), At(0, 10), At(0, 7), "0:6-0:10", At(0, 6)},
        {"word mode rightwards", true, 4, At(0, 6), At(0, 10), At(0, 13), "0:6-0:16", At(0, 6)},
        {"word mode without the option", false, 4, At(0, 6), At(0, 10), At(1, 2), "0:6-1:5",
         At(0, 6)},
        {"characters backwards", false, 0, At(0, 8), At(0, 8), At(0, 2), "0:2-0:8", At(0, 8)},
        {"characters forwards", false, 0, At(0, 8), At(0, 8), At(1, 3), "0:8-1:3", At(0, 8)},
    };
    for (const TRow& R : Rows) {
        SCOPED_TRACE(R.Name);
        Options.Edit.SelWholeWords = R.WholeWords;
        // The state a press (or double click) leaves behind.
        Doc->SetSelection(R.Start.Par, R.Start.Char, R.End.Par, R.End.Char, 0);
        Doc->SelAnchor = R.Start;
        F.FMouseSelMode = R.Mode;
        F.FMouseAnchors.Start = R.Start;
        F.FMouseAnchors.End = R.End;
        F.ExtendSelection(R.Pos);
        ASSERT_EQ(Doc->Selection->Count(), 1);
        EXPECT_EQ(Text(Sel()), R.Selected);
        EXPECT_EQ(Text({Doc->SelAnchor, Doc->SelAnchor}), Text({R.SelAnchor, R.SelAnchor}));
        // Moving on to the same place changes nothing.
        const TDocRange Before = Sel();
        F.ExtendSelection(R.Pos);
        EXPECT_EQ(Text(Sel()), Text(Before));
    }
}

// Ctrl held while dragging adds the dragged range to the ranges selected before.
TEST_F(MouseSelectTest, ExtendSelectionWithCtrlAddsARange) {
    OpenLaidOut("alpha beta gamma\\par delta epsilon\\par end");
    TDocForm& F = Form();
    Options.Edit.SelWholeWords = true;
    Doc->SetSelection(1, 0, 1, 5, 0);
    F.FMouseSelMode = 0;
    F.FMouseAnchors.Start = F.FMouseAnchors.End = At(0, 2);
    const TFoundationHooks OldFoundationHooks = FoundationHooks();
    test::SetFoundationHook(&TFoundationHooks::IsKeyDown,
                            [](int32_t Key) { return Key == platform::VK_CONTROL; });
    F.ExtendSelection(At(0, 8));
    ASSERT_EQ(Doc->Selection->Count(), 2);
    EXPECT_EQ(Text(Sel(0)), "0:0-0:10");
    EXPECT_EQ(Text(Sel(1)), "1:0-1:5");
    // Dragging on replaces the range of this drag, not the earlier one.
    F.ExtendSelection(At(0, 13));
    ASSERT_EQ(Doc->Selection->Count(), 2);
    EXPECT_EQ(Text(Sel(0)), "0:0-0:16");
    EXPECT_EQ(Text(Sel(1)), "1:0-1:5");
    SetFoundationHooks(OldFoundationHooks);
}

// A column block takes from every line the characters between both x positions; a line that
// ends left of the block gives no range and is recorded as an empty line.
TEST_F(MouseSelectTest, ColumnBlockOverLinesOfDifferentLengths) {
    OpenLaidOut("abcdefghij\\par ab\\par abcdefghij");
    TDocForm& F = Form();
    for (int32_t Zoom : {100, 200}) {
        SCOPED_TRACE(Zoom);
        DL().SetZoom(Zoom);
        DL().PaginateAll();
        ASSERT_FALSE(Doc->Par(0).Lines.empty());
        TLine& L0 = *Doc->Par(0).Lines[0];
        const int32_t X3 = DL().ZoomY(GetCharX(L0, 3)), X7 = DL().ZoomY(GetCharX(L0, 7));
        struct TRow {
            const char* Name;
            TDocPos Anchor, Current;
            int32_t AnchorX, CurrentX;
            std::vector<std::string> Ranges;
            std::vector<int32_t> EmptyLines;
        } Rows[] = {
            {"downwards", At(0, 3), At(2, 7), X3, X7, {"0:3-0:7", "2:3-2:7"}, {1}},
            {"upwards, right to left", At(2, 7), At(0, 3), X7, X3, {"0:3-0:7", "2:3-2:7"}, {1}},
            {"two lines", At(0, 3), At(1, 1), X3, X7, {"0:3-0:7"}, {1}},
            // Both x alike: no line has characters; only the placeholder stays.
            {"no width", At(0, 3), At(2, 3), X3, X3, {"0:0-0:0"}, {0, 0, 0}},
        };
        for (const TRow& R : Rows) {
            SCOPED_TRACE(R.Name);
            Doc->SetCaret(At(0, 0), 4);
            F.FColumnBlock = TColumnBlockState{};
            F.FColumnBlock.Anchor = F.FColumnBlock.Current = R.Anchor;
            F.FColumnBlock.AnchorX = F.FColumnBlock.CurrentX = R.AnchorX;
            TColumnBlockState S = F.FColumnBlock;
            S.Current = R.Current;
            S.CurrentX = R.CurrentX;
            F.SelectColumnBlock(S);
            std::vector<std::string> Got;
            for (int32_t i = 0; i < Doc->Selection->Count(); ++i)
                Got.push_back(Text(Sel(i)));
            EXPECT_EQ(Got, R.Ranges);
            EXPECT_EQ(Doc->Selection->ColumnBlock, R.AnchorX != R.CurrentX);
            EXPECT_EQ(F.ColumnBlockEmptyLines, R.EmptyLines);
            // The block's ends are whole lines.
            const TDocPos& First = F.FColumnBlock.First;
            const TDocPos& Last = F.FColumnBlock.Last;
            EXPECT_EQ(First.Char, 0);
            EXPECT_EQ(Last.Char, Doc->Par(Last.Par).CharCount());
            // The same pointer state again changes nothing.
            Doc->SetCaret(At(0, 0), 4);
            F.SelectColumnBlock(S);
            EXPECT_FALSE(Doc->HasSelection());
        }
    }
}

// Within a paragraph of several lines the block takes only the lines from the pressed one to
// the one under the pointer.
TEST_F(MouseSelectTest, ColumnBlockWithinAWrappedParagraph) {
    std::string Words;
    for (int i = 0; i < 60; ++i)
        Words += "abcdefghij ";
    OpenLaidOut(Words);
    TDocForm& F = Form();
    TPar& P = Doc->Par(0);
    ASSERT_GE(P.LineCount(), 4);
    TLine& L1 = *P.Lines[1];
    TLine& L2 = *P.Lines[2];
    ASSERT_EQ(P.Chars.Data[L1.FirstChar], 'a');
    ASSERT_EQ(P.Chars.Data[L2.FirstChar], 'a');
    TDocPos A = At(0, L1.FirstChar + 3), C = At(0, L2.FirstChar + 7);
    A.Line = 1;
    C.Line = 2;
    F.FColumnBlock = TColumnBlockState{};
    F.FColumnBlock.Anchor = F.FColumnBlock.Current = A;
    F.FColumnBlock.AnchorX = F.FColumnBlock.CurrentX = DL().ZoomY(GetCharX(L1, 3));
    TColumnBlockState S = F.FColumnBlock;
    S.Current = C;
    S.CurrentX = DL().ZoomY(GetCharX(L2, 7));
    F.SelectColumnBlock(S);
    ASSERT_EQ(Doc->Selection->Count(), 2);
    EXPECT_EQ(Text(Sel(0)), Text({At(0, L1.FirstChar + 3), At(0, L1.FirstChar + 7)}));
    EXPECT_EQ(Text(Sel(1)), Text({At(0, L2.FirstChar + 3), At(0, L2.FirstChar + 7)}));
    EXPECT_TRUE(F.ColumnBlockEmptyLines.empty());
    EXPECT_EQ(F.FColumnBlock.First.Char, L1.FirstChar);
    EXPECT_EQ(F.FColumnBlock.Last.Char, L2.FirstChar + L2.CharCount);
}

// The format brush, highlighter and font colour tools run their commands on the new
// selection; the highlighter and font colour name the operation and clear the selection.
TEST_F(MouseSelectTest, MouseToolsRunTheirCommands) {
    OpenLaidOut("alpha beta gamma");
    TDocForm& F = Form();
    struct TRow {
        int Tool;
        const char* Command; // logged command, "" none
        int Kind;            // the operation name in force while it ran
        bool KeepsSelection;
    } Rows[] = {
        {0, "", 0, true},
        {1, "", 0, true},
        {2, "Execute 15550", 255, true},
        {3, "", 0, true},
        {4, "Execute 12500", 11, false},
        {5, "Execute 12520", 12, false},
        {6, "", 0, true},
    };
    for (const TRow& R : Rows) {
        SCOPED_TRACE(R.Tool);
        Host.Log.Calls.clear();
        Host.KindsAtExecute.clear();
        Host.Tool = R.Tool;
        Doc->SetSelection(0, 0, 0, 5, 0);
        F.ApplyMouseTool();
        if (*R.Command) {
            EXPECT_EQ(Host.Log.Calls, std::vector<std::string>{R.Command});
            EXPECT_EQ(Host.KindsAtExecute, std::vector<int>{R.Kind});
        } else {
            EXPECT_TRUE(Host.Log.Calls.empty());
        }
        EXPECT_EQ(Doc->HasSelection(), R.KeepsSelection);
        // A command that recorded nothing leaves no name for a later operation.
        EXPECT_EQ(Doc->KindOverride(), 255);
    }
}

// The operation the highlighter's command performs is named "highlight" and undoes.
TEST_F(MouseSelectTest, HighlighterOperationIsNamedAndUndoes) {
    OpenLaidOut("alpha beta gamma");
    Host.Tool = 4;
    Host.OnExecute = [&](int32_t) {
        TCharFormat CF;
        ResetCharFormat(CF);
        CF.Size = 40;
        TDocRange R = Sel();
        Doc->PerformOperation(opFormatFont, TOpArgs{std::monostate{}, R, CF, uint8_t(0)});
    };
    Doc->SetSelection(0, 0, 0, 5, 0);
    Form().ApplyMouseTool();
    ASSERT_TRUE(Doc->CanUndo());
    EXPECT_EQ(Doc->LastOperation()->Kind, 11);
    Doc->Undo();
    EXPECT_FALSE(Doc->CanUndo());
}

// The resize band follows the pointer within 5 % and 1000 % of the object's own size; a
// corner of an object that keeps its aspect keeps the aspect of its present scale.
TEST_F(MouseSelectTest, ResizeBandLimitsAndAspect) {
    OpenLaidOut("x");
    TDocForm& F = Form();
    auto Pic = std::make_unique<TDocPicture>(Doc.get());
    Pic->Width = 1440; // one inch by half an inch
    Pic->Height = 720;
    TDocPicture* Obj = Pic.get();
    Doc->Objects.push_back(std::move(Pic));
    const int32_t W = DL().TwipsToZoomedX(1440), H = DL().TwipsToZoomedY(720);
    const int32_t MinW = std::max(1, DL().TwipsToZoomedX(1440 * 5 / 100));
    const int32_t MaxW = DL().TwipsToZoomedX(1440 * 1000 / 100);
    const int32_t MinH = std::max(1, DL().TwipsToZoomedY(720 * 5 / 100));
    const TRect Press{100, 100, 100 + W, 100 + H};
    struct TRow {
        const char* Name;
        uint8_t Handle;
        bool Lock;
        TPoint To; // the dragged point, view coordinates
        TRect Expected;
    } Rows[] = {
        {"right edge doubled", 5, true, {100 + 2 * W, 0}, {100, 100, 100 + 2 * W, 100 + H}},
        {"right edge past the maximum",
         5,
         true,
         {100 + 50 * W, 0},
         {100, 100, 100 + MaxW, 100 + H}},
        {"left edge past the right",
         4,
         true,
         {100 + 3 * W, 0},
         {100 + W - MinW, 100, 100 + W, 100 + H}},
        {"top edge up", 2, true, {0, 60}, {100, 60, 100 + W, 100 + H}},
        {"bottom edge past the top", 7, true, {0, 0}, {100, 100, 100 + W, 100 + MinH}},
        {"bottom right made narrow",
         8,
         true,
         {120, 100 + 2 * H},
         {100, 100, 100 + 4 * H, 100 + 2 * H}},
        {"top left made narrow",
         1,
         true,
         {100 + W - 10, 100},
         {100 + W - 2 * H, 100, 100 + W, 100 + H}},
        {"top left made flat",
         1,
         true,
         {100 - W, 100 + H - 4},
         {100 - W, 100 + H - W, 100 + W, 100 + H}},
        {"bottom right without the lock",
         8,
         false,
         {120, 100 + 2 * H},
         {100, 100, 120, 100 + 2 * H}},
    };
    ASSERT_EQ(W, 2 * H); // the rows expect the 2:1 aspect
    for (const TRow& R : Rows) {
        SCOPED_TRACE(R.Name);
        Obj->LockAspect = R.Lock;
        F.FResize = TResizeState{};
        F.FResize.Object = Obj;
        F.FResize.Handle = R.Handle;
        F.FResize.MinWidth = MinW;
        F.FResize.MaxWidth = MaxW;
        F.FResize.MinHeight = MinH;
        F.FResize.MaxHeight = DL().TwipsToZoomedY(720 * 1000 / 100);
        F.FResize.PressRect = F.FResize.Rect = Press;
        const TPoint C = F.ViewToClient(R.To);
        F.TrackResize(C.X, C.Y);
        EXPECT_EQ(F.FResize.Rect, R.Expected);
        EXPECT_TRUE(F.FResize.Drawn);
        F.TrackResize(C.X, C.Y); // the band is erased and drawn again
        EXPECT_TRUE(F.FResize.Drawn);
        EXPECT_EQ(F.FResize.Rect, R.Expected);
    }
}

// Doubling a picture's width by its right handle shows 200 % and 100 % and, at the release,
// becomes one undoable "format picture" operation; an unchanged size records nothing.
TEST_F(MouseSelectTest, ResizeStatusTextAndFinalSize) {
    OpenLaidOut("x");
    TDocForm& F = Form();
    auto Pic = std::make_unique<TDocPicture>(Doc.get());
    Pic->Width = 1440;
    Pic->Height = 720;
    TDocPicture* Obj = Pic.get();
    TPar& P = Doc->Par(0);
    P.Text.Clear();
    P.Chars.Clear();
    AddRecord(P, rcPicture, int32_t(Obj->Handle()));
    AddParMark(P);
    Doc->Objects.push_back(std::move(Pic));
    Doc->SetSelection(0, 0, 0, 1, 0);

    const int32_t W = DL().TwipsToZoomedX(1440), H = DL().TwipsToZoomedY(720);
    F.FResize.Object = Obj;
    F.FResize.Pos = At(0, 0);
    F.FResize.Handle = 5;
    F.FResize.MinWidth = F.FResize.MinHeight = 1;
    F.FResize.MaxWidth = F.FResize.MaxHeight = 10000;
    F.FResize.PressRect = F.FResize.Rect = TRect{10, 10, 10 + W, 10 + H};
    EXPECT_FALSE(F.ApplyResize());
    EXPECT_FALSE(Doc->CanUndo());

    const TPoint C = F.ViewToClient(TPoint{10 + 2 * W, 10});
    F.TrackResize(C.X, C.Y);
    EXPECT_EQ(Host.StatusText, platform::Utf8ToWide("Picture size: 200% on width, 100% on height"));
    ASSERT_TRUE(F.ApplyResize());
    EXPECT_EQ(Obj->ScaleX, 200);
    EXPECT_EQ(Obj->ScaleY, 100);
    EXPECT_EQ(Doc->LastOperation()->Kind, 37);
    Doc->Undo();
    EXPECT_EQ(Obj->ScaleX, 100);

    // The scales written stay within 5 to 1000 %.
    F.FResize.Rect = TRect{10, 10, 10 + 20 * W, 11};
    ASSERT_TRUE(F.ApplyResize());
    EXPECT_EQ(Obj->ScaleX, 1000);
    EXPECT_EQ(Obj->ScaleY, 5);
}

// The magnifying glass hands the zoom command the point, the page under it and the step, and
// sounds its event; without a point it zooms at the view's centre.
TEST_F(MouseSelectTest, ZoomAtPointFillsTheRecord) {
    OpenLaidOut("alpha beta gamma");
    TDocForm& F = Form();
    TRect Page;
    DL().GetPageRect(0, Page);
    const TPoint Inside = F.ViewToClient(TPoint{Page.Left + 30, Page.Top + 40});
    const TPoint Below = F.ViewToClient(TPoint{Page.Left + 30, Page.Bottom + 40});
    const TRect V = F.FViewRect;
    const TPoint Centre{(V.Left + V.Right) / 2, (V.Top + V.Bottom) / 2};
    struct TRow {
        TPoint Point; // kNone x: no point
        bool ZoomIn;
        uint32_t Keys;
        int32_t Step;
        const char* Sound;
    } Rows[] = {
        {Inside, true, MK_LBUTTON, 25, "PlayEvent 10120"},
        {Inside, false, MK_RBUTTON | MK_SHIFT, 100, "PlayEvent 10100"},
        {Inside, true, MK_LBUTTON | MK_CONTROL, 10, "PlayEvent 10120"},
        {Inside, true, MK_CONTROL | MK_SHIFT, 10, "PlayEvent 10120"},
        {{kNone, 0}, false, 0, 25, "PlayEvent 10100"},
        {Below, true, 0, 25, "PlayEvent 10120"},
    };
    for (const TRow& R : Rows) {
        SCOPED_TRACE(R.Step);
        Host.Log.Calls.clear();
        Host.ZoomCalled = false;
        F.ZoomAtPoint(R.Point.X, R.Point.Y, R.ZoomIn, R.Keys);
        ASSERT_TRUE(Host.ZoomCalled);
        const TPoint P = R.Point.X == kNone ? Centre : R.Point;
        EXPECT_EQ(Host.Zoom.ZoomIn, R.ZoomIn ? 1 : 0);
        EXPECT_EQ(Host.Zoom.ViewPoint, (TPoint{P.X - V.Left, P.Y - V.Top}));
        EXPECT_EQ(Host.Zoom.Step, R.Step);
        const TPoint VP = F.ClientToView(P);
        if (R.Point == Inside) {
            ASSERT_TRUE(Page.Contains(VP));
        }
        if (Page.Contains(VP)) {
            EXPECT_EQ(Host.Zoom.Page, 0);
            EXPECT_EQ(Host.Zoom.PagePoint, (TPoint{VP.X - Page.Left, VP.Y - Page.Top}));
        } else {
            // Outside every page the point stays in view coordinates.
            EXPECT_EQ(Host.Zoom.Page, kNone);
            EXPECT_EQ(Host.Zoom.PagePoint, VP);
        }
        EXPECT_EQ(Host.Log.Calls, (std::vector<std::string>{"ExecuteWithParam 206200", R.Sound}));
    }
}

// The resize band is a one-pixel frame drawn inverted: every edge changes, the inside does
// not, and drawing it again puts the pixels back.
TEST_F(MouseSelectTest, ResizeBandIsAnInvertedFrame) {
    TDocForm& F = OpenLaidOut("Some text");
    Pump(); // the view's first paint makes its image
    platform::TDeviceContext* DC = F.Canvas();
    ASSERT_NE(DC, nullptr);
    const TPoint C0{F.FViewRect.Left + 40, F.FViewRect.Top + 40};
    const TPoint V = F.ClientToView(C0);
    F.FResize = TResizeState{};
    F.FResize.Pos.Par = -1;
    F.FResize.Rect = TRect{V.X, V.Y, V.X + 20, V.Y + 10};
    const TPoint Samples[] = {{0, 0}, {19, 0}, {10, 0}, {10, 9}, {0, 5}, {19, 5}, {10, 5}};
    std::vector<TColor> Before;
    for (const TPoint& P : Samples)
        Before.push_back(DC->GetPixel(C0.X + P.X, C0.Y + P.Y));
    F.DrawResizeBand();
    EXPECT_TRUE(F.FResize.Drawn);
    for (size_t i = 0; i < std::size(Samples); ++i) {
        const bool Edge = i + 1 < std::size(Samples);
        EXPECT_EQ(DC->GetPixel(C0.X + Samples[i].X, C0.Y + Samples[i].Y) != Before[i], Edge)
            << Samples[i].X << "," << Samples[i].Y;
    }
    F.DrawResizeBand();
    EXPECT_FALSE(F.FResize.Drawn);
    for (size_t i = 0; i < std::size(Samples); ++i)
        EXPECT_EQ(DC->GetPixel(C0.X + Samples[i].X, C0.Y + Samples[i].Y), Before[i]);
}

} // namespace mv::test
