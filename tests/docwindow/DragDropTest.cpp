// Drag and drop on document windows: the selection moved or copied inside a window with the
// mouse (one undoable operation), moved into another window through the system's drag (one
// undo takes back both halves), drops of text and files from outside, and the drops that are
// refused.
#include "platform/ui/DragDrop.h"
#include "document/Operations.h"
#include "docwindow/Clipboard.h"
#include "docwindow/HitTest.h"
#include "files/DocFileServices.h"
#include "platform/base/Clock.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Keys.h"
#include "tests/docwindow/WindowFixture.h"
#include "tests/support/Messages.h"

namespace mv::test {
namespace dragdrop {

constexpr uint32_t L = MK_LBUTTON;

class TDropHost : public TRecordingHost {
public:
    std::vector<std::string> Files;
    int Mode = 0;
    bool OpenDroppedFiles(TDoc&, const std::vector<std::string>& F, int M) override {
        Files = F;
        Mode = M;
        return true;
    }
};

platform::TItemsDataObject TextData(const std::string& Text) {
    return platform::TItemsDataObject({{cf::Text, std::vector<uint8_t>(Text.begin(), Text.end())}});
}

class DragDropTest : public WindowFixture {
protected:
    DragDropTest() {
        SetDocumentHook(&TDocumentHooks::Files, static_cast<TDocFileServices*>(&FileDocServices()));
        SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
        TDocWindowServices H;
        H.Use(Drops);
        SetDocWindowServices(H);
        Options.Edit.SelWholeWords = false;
        Options.Edit.WiseCutPaste = false;
        Options.Edit.DragDrop = true;
    }
    ~DragDropTest() override {
        platform::SetDragLoopForTests(nullptr);
        Second.reset();
        SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, nullptr);
    }

    // A second document with its own window.
    TDoc& OpenSecond(const std::string& Body) {
        const std::string Bytes =
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 " + Body + "}";
        Second = std::make_unique<TDoc>(false);
        TDocOpeningOptions O;
        O.Source = 1;
        O.Format = dfmtRtf;
        O.Buffer = reinterpret_cast<const uint8_t*>(Bytes.data());
        O.Size = int32_t(Bytes.size());
        DocFiles(*Second).NoQuestions = true;
        EXPECT_TRUE(LoadDocument(*Second, O));
        TDocForm* F = DocFormOf(*Second);
        F->SetClientSize(600, 400);
        F->Show();
        F->RefreshLayout();
        if (F->FViewWidth == 0) F->UpdateViewRect(TRect{0, 0, 600, 400});
        DocLayout(*Second).ArrangePages();
        return *Second;
    }
    static std::string Text(TDoc& D) {
        std::string S;
        for (int32_t p = 0; p < D.ParCount(); ++p) {
            TDocRange R;
            MakeRange(p, 0, p, D.Par(p).CharCount() - 1, R);
            std::string Part;
            D.GetRangeText(R, Part);
            if (p) S += "|";
            S += Part;
        }
        return S;
    }
    // Selects characters From..To of paragraph 0, presses inside the selection with Keys and
    // drags to client point To.
    void PressAndDrag(int32_t From, int32_t End, TPoint Target, uint32_t Keys = L) {
        Doc->SetSelection(0, From, 0, End, 0);
        const TPoint Press = MidOf(0, From + 1);
        Form().WMLButtonDown(Keys, Press.X, Press.Y);
        ASSERT_TRUE(Form().FFlags & dwDragPending);
        Move(Press.X + 8, Press.Y, Keys);
        Move(Target.X, Target.Y, Keys);
    }
    // A pointer move: the pointer goes there first (the drag asks where it is).
    void Move(int32_t X, int32_t Y, uint32_t Keys = L) {
        platform::SetCursorPos(Form().View()->ClientToScreen(TPoint{X, Y}));
        Form().WMMouseMove(Keys, X, Y);
    }
    void Release(TPoint P) { Form().WMLButtonUp(0, P.X, P.Y); }

    TDropHost Drops;
    TMessageRecorder Messages;
    std::unique_ptr<TDoc> Second;
};

TEST_F(DragDropTest, MoveInsideTheDocumentIsOneOperation) {
    OpenView("Alpha beta gamma delta");
    const TPoint End = PointAt(0, 22);
    PressAndDrag(6, 11, End); // "beta "
    EXPECT_TRUE(Form().FFlags & dwInsertMarkShown);
    EXPECT_EQ(Drops.Status, 2); // the drag feedback in the status bar
    Release(End);
    EXPECT_EQ(Text(*Doc), "Alpha gamma deltabeta ");
    EXPECT_FALSE(Form().FFlags & (dwDragPending | dwInsertMarkShown));
    EXPECT_EQ(Doc->UndoList.size(), 1u);
    Doc->Undo();
    EXPECT_EQ(Text(*Doc), "Alpha beta gamma delta");
}

TEST_F(DragDropTest, CtrlCopiesAndTheCopyCanBeUndone) {
    OpenView("Alpha beta gamma delta");
    const TPoint Start = PointAt(0, 0);
    PressAndDrag(6, 11, Start, L | MK_CONTROL);
    EXPECT_TRUE(Form().FFlags & dwDragCopies);
    Release(Start);
    EXPECT_EQ(Text(*Doc), "beta Alpha beta gamma delta");
    Doc->Undo();
    EXPECT_EQ(Text(*Doc), "Alpha beta gamma delta");
}

TEST_F(DragDropTest, EscEndsTheDragWithoutADrop) {
    OpenView("Alpha beta gamma delta");
    const TPoint End = PointAt(0, 22);
    PressAndDrag(6, 11, End);
    ASSERT_TRUE(Form().FFlags & dwInsertMarkShown);
    Press(platform::VK_ESCAPE);
    EXPECT_FALSE(Form().FFlags & (dwDragPending | dwInsertMarkShown));
    Release(End);
    EXPECT_EQ(Text(*Doc), "Alpha beta gamma delta");
    EXPECT_TRUE(Doc->UndoList.empty());
}

// Dragged whole words land at the nearer end of the word pointed at.
TEST_F(DragDropTest, WholeWordsLandBetweenWords) {
    Options.Edit.SelWholeWords = true;
    struct {
        int32_t At;
        const char* After;
    } Cases[] = {
        {12, "Alpha beta gamma delta"}, // "gamma" 11..16: its start is where "beta " ends
        {15, "Alpha gammabeta  delta"},
        {18, "Alpha gamma beta delta"},
    };
    for (const auto& C : Cases) {
        OpenView("Alpha beta gamma delta");
        const TPoint P = PointAt(0, C.At);
        PressAndDrag(6, 11, P);
        Release(P);
        EXPECT_EQ(Text(*Doc), C.After) << C.At;
    }
}

// Text dragged in from outside lands where it is pointed at, inside a word too: only the
// window's own whole-word selection snaps to the ends of words (the document's selection,
// empty or a whole word, says nothing of what is dragged in).
TEST_F(DragDropTest, DropsFromOutsideLandAtThePointInsideWords) {
    Options.Edit.SelWholeWords = true;
    for (const bool Selected : {false, true}) {
        OpenView("Alpha gamma delta");
        if (Selected) Doc->SetSelection(0, 12, 0, 17, 0);
        platform::DeliverDrag(Form().View(), TextData("beta"), PointAt(0, 8), L,
                              platform::deCopy | platform::deMove, true);
        EXPECT_EQ(Text(*Doc), "Alpha gabetamma delta") << Selected;
    }
}

TEST_F(DragDropTest, TheViewScrollsOnlyNearItsEdges) {
    OpenView(LongBody(30));
    Doc->SetSelection(0, 0, 0, 9, 0);
    const TPoint At = MidOf(0, 2);
    Form().WMLButtonDown(L, At.X, At.Y);
    const TRect V = Form().FViewRect;
    Move(V.Left + 100, (V.Top + V.Bottom) / 2);
    EXPECT_FALSE(Form().FFlags & dwAutoScrollTimer);
    Move(V.Left + 100, V.Bottom - 4);
    EXPECT_TRUE(Form().FFlags & dwAutoScrollTimer);
    EXPECT_TRUE(Form().FFlags & dwDragPending);
    // Before the delay the tick scrolls nothing; the view moves once it ran out.
    const TPoint Before = DL().ScrollPos;
    Form().FAutoScrollStartTick = platform::GetTickCount();
    Form().WMTimer(3);
    EXPECT_EQ(DL().ScrollPos, Before);
    Form().FAutoScrollStartTick = platform::GetTickCount() - 1000;
    Form().WMTimer(3);
    EXPECT_GT(DL().ScrollPos.Y, Before.Y);
    EXPECT_TRUE(Form().FFlags & dwInsertMarkShown);
    Press(platform::VK_ESCAPE);
}

TEST_F(DragDropTest, BackOverItsWindowTheDragGoesOnInside) {
    OpenView("Alpha beta gamma delta");
    int Loops = 0;
    platform::SetDragLoopForTests(
        [&](const platform::TDataObject& Data, uint32_t Allowed, uint32_t& Effect) {
            ++Loops;
            // The pointer comes back over the window: its own target ends the system drag.
            Effect = platform::DeliverDrag(Form().View(), Data, PointAt(0, 3), L, Allowed, false);
            EXPECT_EQ(Effect, uint32_t(platform::deNone));
            return platform::TDragResult::Canceled;
        });
    PressAndDrag(6, 11, TPoint{-40, -40});
    EXPECT_EQ(Loops, 1);
    EXPECT_TRUE(Form().FFlags & dwDragPending);
    EXPECT_FALSE(Form().FFlags & dwDragHandedOver);
    const TPoint End = PointAt(0, 22);
    Move(End.X, End.Y);
    Release(End);
    EXPECT_EQ(Text(*Doc), "Alpha gamma deltabeta ");
}

// A press inside the selection and a release without a move: the selection goes (Ctrl on one
// of several ranges: only that range), the caret stays at the press.
TEST_F(DragDropTest, AClickInsideTheSelectionWithoutAMove) {
    for (const uint32_t Keys : {L, L | MK_CONTROL}) {
        OpenView("Alpha beta gamma delta");
        Doc->SetSelection(0, 11, 0, 16, 0);
        const TPoint P = PointAt(0, 13);
        Form().WMLButtonDown(Keys, P.X, P.Y);
        Form().WMLButtonUp(Keys & ~L, P.X, P.Y);
        EXPECT_FALSE(Doc->HasSelection()) << Keys;
        EXPECT_EQ(Doc->Caret.Char, 13) << Keys;
    }
    OpenView("Alpha beta gamma delta");
    Doc->SetSelection(0, 0, 0, 5, 0);
    TDocRange Second;
    MakeRange(0, 11, 0, 16, Second);
    Doc->Selection->Insert(1, Second);
    const TPoint P = MidOf(0, 13);
    Form().WMLButtonDown(L | MK_CONTROL, P.X, P.Y);
    Form().WMLButtonUp(MK_CONTROL, P.X, P.Y);
    ASSERT_EQ(Doc->Selection->Count(), 1);
    EXPECT_EQ(Doc->Selection->First()->From.Char, 0);
    EXPECT_EQ(Doc->Selection->First()->To.Char, 5);
    EXPECT_TRUE(Doc->UndoList.empty());
}

// Dropped on itself, a move changes nothing (both ends included) and a copy goes in at the
// ends but not strictly inside.
TEST_F(DragDropTest, DropOnTheSelectionItself) {
    struct {
        int32_t At;
        uint32_t Keys;
        const char* After;
    } Cases[] = {
        {6, L, "Alpha beta gamma delta"},
        {8, L, "Alpha beta gamma delta"},
        {11, L, "Alpha beta gamma delta"},
        {8, L | MK_CONTROL, "Alpha beta gamma delta"},
        {11, L | MK_CONTROL, "Alpha beta beta gamma delta"},
    };
    for (const auto& C : Cases) {
        OpenView("Alpha beta gamma delta");
        const TPoint P = PointAt(0, C.At);
        PressAndDrag(6, 11, PointAt(0, 20), C.Keys);
        Move(P.X, P.Y, C.Keys);
        Release(P);
        EXPECT_EQ(Text(*Doc), C.After) << C.At << " " << C.Keys;
        EXPECT_EQ(Doc->UndoList.size(), std::string(C.After) == "Alpha beta gamma delta" ? 0u : 1u);
        if (std::string(C.After) == "Alpha beta gamma delta") {
            EXPECT_FALSE(Doc->HasSelection());
        }
    }
}

TEST_F(DragDropTest, MoveIntoAnotherWindowIsUndoneInBothByOneUndo) {
    OpenView("Alpha beta gamma delta");
    TDoc& B = OpenSecond("First second");
    TDocForm& FormB = *DocFormOf(B);
    // The client point of B's text end, from its caret geometry there.
    TDocPos P;
    P.Par = 0;
    P.Char = 12;
    DocLayout(B).LocatePosition(P, false);
    B.Caret = P;
    DocLayout(B).UpdateCaretPos();
    const TPoint Target = FormB.ViewToClient(
        TPoint{DocLayout(B).CaretX, DocLayout(B).CaretY + DocLayout(B).CaretHeight / 2});
    B.SetCaretAt(0, 0, 0, 4);

    uint32_t Answer = platform::deNone;
    platform::SetDragLoopForTests(
        [&](const platform::TDataObject& Data, uint32_t Allowed, uint32_t& Effect) {
            EXPECT_TRUE(Data.HasFormat(cf::Rtf));
            EXPECT_TRUE(Data.HasFormat(cf::UnicodeText));
            Effect = Answer = platform::DeliverDrag(FormB.View(), Data, Target, L, Allowed, true);
            return Effect ? platform::TDragResult::Dropped : platform::TDragResult::Canceled;
        });
    PressAndDrag(6, 11, TPoint{-40, -40}); // beyond the window
    EXPECT_EQ(Answer, uint32_t(platform::deMove));
    EXPECT_EQ(Text(*Doc), "Alpha gamma delta");
    EXPECT_EQ(Text(B), "First secondbeta ");
    EXPECT_FALSE(Form().FFlags & (dwDragPending | dwDragHandedOver));
    ASSERT_NE(B.LastOperation(), nullptr);
    EXPECT_EQ(B.LastOperation()->Kind, okDragDrop);
    EXPECT_EQ(Doc->LastOperation()->Kind, okDragDrop);

    B.Undo();
    EXPECT_EQ(Text(B), "First second");
    EXPECT_EQ(Text(*Doc), "Alpha beta gamma delta");
    Doc->Redo();
    EXPECT_EQ(Text(B), "First secondbeta ");
    EXPECT_EQ(Text(*Doc), "Alpha gamma delta");
}

TEST_F(DragDropTest, DropsFromOutsideAnswerByKeysAndInsertAtThePoint) {
    struct {
        uint32_t Keys;
        uint32_t Allowed;
        uint32_t Effect;
    } Cases[] = {
        {L, platform::deCopy | platform::deMove, platform::deMove},
        {L | MK_CONTROL, platform::deCopy | platform::deMove, platform::deCopy},
        {L | MK_CONTROL | MK_SHIFT, platform::deCopy | platform::deMove, platform::deMove},
        {L, platform::deCopy, platform::deCopy},
        {L, platform::deLink, platform::deNone},
    };
    for (const auto& C : Cases) {
        OpenView("Alpha gamma");
        const uint32_t Effect = platform::DeliverDrag(Form().View(), TextData("beta "),
                                                      PointAt(0, 6), C.Keys, C.Allowed, true);
        EXPECT_EQ(Effect, C.Effect) << C.Keys << " " << C.Allowed;
        EXPECT_EQ(Text(*Doc), C.Effect ? "Alpha beta gamma" : "Alpha gamma");
        EXPECT_FALSE(Form().FFlags & (dwDragPending | dwOleDragOver | dwInsertMarkShown));
    }
}

TEST_F(DragDropTest, DroppedFilesGoToTheShellByCtrl) {
    OpenView("Alpha gamma");
    const platform::TItemsDataObject Files(
        {platform::TItemsDataObject::FileList({"/tmp/a picture.png", "/tmp/b.txt"}),
         {cf::Text, {'x'}}});
    platform::DeliverDrag(Form().View(), Files, PointAt(0, 6), L, platform::deCopy, true);
    EXPECT_EQ(Drops.Mode, 1);
    EXPECT_EQ(Drops.Files, (std::vector<std::string>{"/tmp/a picture.png", "/tmp/b.txt"}));
    EXPECT_EQ(Doc->Caret.Char, 6);
    platform::DeliverDrag(Form().View(), Files, PointAt(0, 6), L | MK_CONTROL, platform::deCopy,
                          true);
    EXPECT_EQ(Drops.Mode, 2);
    EXPECT_EQ(Text(*Doc), "Alpha gamma");
}

TEST_F(DragDropTest, RefusedDropsChangeNothing) {
    // The option off: nothing can be dropped.
    OpenView("Alpha gamma");
    Options.Edit.DragDrop = false;
    EXPECT_EQ(platform::DeliverDrag(Form().View(), TextData("beta "), PointAt(0, 6), L,
                                    platform::deCopy | platform::deMove, true),
              uint32_t(platform::deNone));
    EXPECT_EQ(Text(*Doc), "Alpha gamma");
    Options.Edit.DragDrop = true;
    // Data that nothing can paste.
    const platform::TItemsDataObject Unknown({{"application/x-unknown", {1, 2, 3}}});
    EXPECT_EQ(platform::DeliverDrag(Form().View(), Unknown, PointAt(0, 6), L,
                                    platform::deCopy | platform::deMove, true),
              uint32_t(platform::deNone));
    EXPECT_EQ(Text(*Doc), "Alpha gamma");
    EXPECT_FALSE(Form().FFlags & (dwDragPending | dwOleDragOver));
    // A damaged picture is offered as pasteable but goes nowhere: the drop answers no effect,
    // so that a moving source does not delete what never arrived.
    const platform::TItemsDataObject Damaged({{cf::Png, {0x89, 'P', 'N', 'G', 0, 0}}});
    EXPECT_EQ(platform::DeliverDrag(Form().View(), Damaged, PointAt(0, 6), L,
                                    platform::deCopy | platform::deMove, true),
              uint32_t(platform::deNone));
    EXPECT_EQ(Text(*Doc), "Alpha gamma");
}

TEST_F(DragDropTest, ALastNoteMarkIsNotDragged) {
    OpenView("Alpha{\\chftn{\\footnote \\pard\\plain \\chftn Note text}} gamma");
    int32_t NotePar = -1;
    for (int32_t p = 0; p < Doc->ParCount(); ++p)
        if (Doc->StoryOfPar(p) == stFootnotes) NotePar = p;
    if (NotePar < 0) GTEST_SKIP() << "the reader made no footnote";
    // The note's whole text with its final mark, dropped in the body.
    Doc->SetSelection(NotePar, 0, NotePar, Doc->Par(NotePar).CharCount(), 0);
    Doc->SetCaretAt(0, 2, 0, 0);
    const std::string Before = Text(*Doc);
    Form().FFlags |= dwDragPending;
    Form().DropSelection(dwDragPending | dwInsertMarkShown, THitInfo{});
    EXPECT_EQ(Text(*Doc), Before);
    ASSERT_EQ(Messages.Infos.size(), 1u);
    EXPECT_EQ(Messages.Infos[0], "Sorry, but this action is not possible when the selection "
                                 "includes the last paragraph mark of a footnote/endnote.");
}

TEST_F(DragDropTest, BreaksAreNotDroppedIntoNotes) {
    OpenView("Alpha\\page beta gamma{\\chftn{\\footnote \\pard\\plain \\chftn Note text}}");
    int32_t NotePar = -1, BreakPar = -1, BreakChar = -1;
    for (int32_t p = 0; p < Doc->ParCount(); ++p) {
        if (Doc->StoryOfPar(p) == stFootnotes) NotePar = p;
        for (int32_t c = 0; c < Doc->Par(p).CharCount() && BreakPar < 0; ++c)
            if (Doc->Par(p).Chars.Data[c] == 8) BreakPar = p, BreakChar = c;
    }
    if (NotePar < 0 || BreakPar < 0) GTEST_SKIP() << "the reader made no footnote or break";
    // The body's start through the page break (no note reference), dropped into the note.
    Doc->SetSelection(0, 0, BreakPar, BreakChar + 1, 0);
    Doc->SetCaretAt(NotePar, 2, 0, 0);
    const std::string Before = Text(*Doc);
    Form().DropSelection(dwDragPending | dwInsertMarkShown, THitInfo{});
    EXPECT_EQ(Text(*Doc), Before);
    ASSERT_EQ(Messages.Infos.size(), 1u);
    EXPECT_EQ(Messages.Infos[0], "Sorry, but this action is not possible in footnotes/endnotes.");
}

} // namespace dragdrop
} // namespace mv::test
