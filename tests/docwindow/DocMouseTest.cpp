// Mouse buttons on a document window: clicks, Shift, Ctrl and Alt presses, double and triple
// clicks, the selection bar, dragging by each granularity, the mouse tools, the middle button
// and plain-text addresses opened by the link rules.
#include <filesystem>
#include <functional>

#include "document/DocFlags.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Selection.h"
#include "docwindow/HitTest.h"
#include "foundation/Hooks.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "platform/system/Process.h"
#include "tests/docwindow/WindowFixture.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestSupport.h"

namespace mv::test {
namespace docmouse {

constexpr uint32_t L = MK_LBUTTON;

const char* const Text = "One two three. Four five six. Seven eight.\\par "
                         "Second paragraph here.\\par Third one.";

struct TRangeText {
    int32_t FromPar, FromChar, ToPar, ToChar;
    friend bool operator==(const TRangeText&, const TRangeText&) = default;
};

std::ostream& operator<<(std::ostream& O, const TRangeText& R) {
    return O << "(" << R.FromPar << "," << R.FromChar << ")-(" << R.ToPar << "," << R.ToChar << ")";
}

// Records the message boxes and answers the questions.
class TBoxes : public TMsgDlgPresenter {
public:
    TMessageButton Answer = mbNo;
    std::vector<std::string> Questions, Errors;
    TModalResult ShowModal(TMessageDlgForm& Form) override {
        if (Form.Kind == mtError) {
            Errors.push_back(Form.Text);
            return mv::mrOk;
        }
        Questions.push_back(Form.Text);
        return Form.AnswerClick(Answer);
    }
    void ShowPlainMessageBox(const std::string&, const std::string&) override {}
    void Clear() {
        Questions.clear();
        Errors.clear();
    }
};

class DocMouseTest : public WindowFixture {
protected:
    // In the selection bar, left of the line holding the character.
    TPoint BarOf(int32_t Par, int32_t Char) {
        TPoint P = PointAt(Par, Char);
        TLine& Line = *Doc->Par(Par).Lines[size_t(Doc->Par(Par).FindLine(Char, 0, false))];
        P = PointAt(Par, Line.FirstChar);
        P.X -= 30;
        return P;
    }
    void Click(TPoint P, uint32_t Keys = L) {
        Form().WMLButtonDown(Keys, P.X, P.Y);
        Form().WMLButtonUp(Keys & ~L, P.X, P.Y);
    }
    void DoubleClick(TPoint P, uint32_t Keys = L) {
        Click(P, Keys);
        Form().WMLButtonDblClk(Keys, P.X, P.Y);
        Form().WMLButtonUp(Keys & ~L, P.X, P.Y);
    }
    // The selection, or the caret when nothing is selected.
    TRangeText Sel() {
        if (!Doc->HasSelection())
            return {Doc->Caret.Par, Doc->Caret.Char, Doc->Caret.Par, Doc->Caret.Char};
        const TDocRange& R = *Doc->Selection->First();
        return {R.From.Par, R.From.Char, R.To.Par, R.To.Char};
    }
    TRangeText Word(int32_t Par, int32_t Char) {
        TDocPos P;
        P.Par = Par;
        P.Char = Char;
        TDocSpan W;
        Doc->GetWordAt(P, W);
        return {Par, W.Pos.Char, Par, W.Pos.Char + W.Count};
    }
    TRangeText Sentence(int32_t Par, int32_t Char) {
        TDocPos P;
        P.Par = Par;
        P.Char = Char;
        TDocRange R;
        Doc->GetSentenceRange(P, R);
        return {R.From.Par, R.From.Char, R.To.Par, R.To.Char};
    }
    TRangeText WholePar(int32_t Par) { return {Par, 0, Par, Doc->Par(Par).CharCount()}; }
    TRangeText LineOf(int32_t Par, int32_t Line) {
        const TLine& Ln = *Doc->Par(Par).Lines[size_t(Line)];
        return {Par, Ln.FirstChar, Par, Ln.FirstChar + Ln.CharCount};
    }
};

// Presses by kind and modifier, each checked on the selection it leaves.
TEST_F(DocMouseTest, ClicksSelectByTheirKind) {
    Open(Text);
    // "five" is characters 20..23, its sentence "Four five six. "; "." ends "three" at 13.
    struct Case {
        const char* Name;
        std::function<void()> Act;
        std::function<TRangeText()> Expected;
    } Cases[] = {
        {"a click places the caret", [&] { Click(PointAt(0, 5)); },
         [&] {
             return TRangeText{0, 5, 0, 5};
         }},
        {"Shift+click with nothing selected selects from the caret",
         [&] {
             Click(PointAt(0, 4));
             Click(PointAt(0, 8), L | MK_SHIFT);
         },
         [&] {
             return TRangeText{0, 4, 0, 8};
         }},
        {"Ctrl+click with nothing selected selects the sentence",
         [&] { Click(MidOf(0, 21), L | MK_CONTROL); }, [&] { return Sentence(0, 21); }},
        {"a double click selects the word", [&] { DoubleClick(MidOf(0, 21)); },
         [&] { return Word(0, 21); }},
        {"a double click on punctuation selects that character", [&] { DoubleClick(MidOf(0, 13)); },
         [&] {
             return TRangeText{0, 13, 0, 14};
         }},
        {"a double click on a space selects the word found there",
         [&] { DoubleClick(MidOf(0, 3)); },
         [&] {
             THitInfo H;
             const TPoint P = MidOf(0, 3);
             Form().HitTest(P.X, P.Y, H);
             return Word(0, H.Pos.Char);
         }},
        {"a third press soon after a double click selects the paragraph",
         [&] {
             DoubleClick(MidOf(0, 21));
             Click(MidOf(0, 21));
         },
         [&] { return WholePar(0); }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Doc->SetCaretAt(2, 0, LineHintEarlier, 4);
        Form().FLastDblClickTick = 0;
        Form().FMoveCountdown = 0;
        C.Act();
        EXPECT_EQ(Sel(), C.Expected());
        Form().FFlags &= ~(dwMouseSelecting | dwDragPending | dwDownInSelection);
    }
}

// A double click arms three pointer moves for the triple click; the third move ends it.
TEST_F(DocMouseTest, ThirdPressCountsOnlyWithinThreeMoves) {
    Open(Text);
    for (int Moves : {2, 3}) {
        SCOPED_TRACE(Moves);
        Doc->SetCaretAt(2, 0, LineHintEarlier, 4);
        const TPoint P = MidOf(0, 21);
        DoubleClick(P);
        Form().FFlags &= ~dwMouseSelecting;
        for (int i = 0; i < Moves; ++i)
            Form().WMMouseMove(0, P.X, P.Y);
        Form().WMLButtonDown(L, P.X, P.Y);
        if (Moves < 3) {
            EXPECT_EQ(Sel(), WholePar(0));
            EXPECT_EQ(Form().FMouseSelMode, 3);
        } else {
            EXPECT_EQ(Form().FLastDblClickTick, 0u);
            EXPECT_EQ(Sel(), Word(0, 21)) << "a press inside the selection keeps it for a drag";
            EXPECT_TRUE(Form().FFlags & dwDragPending);
        }
        Form().FFlags = 0;
    }
}

// The selection bar selects lines; Ctrl or a triple click there selects the story.
TEST_F(DocMouseTest, SelectionBarSelectsLinesAndTheStory) {
    Open(Text);
    TRangeText Story;
    {
        Doc->SelectAll();
        Story = Sel();
    }
    struct Case {
        const char* Name;
        std::function<void()> Act;
        std::function<TRangeText()> Expected;
    } Cases[] = {
        {"a click selects the line",
         [&] {
             Click(BarOf(1, 3));
             EXPECT_EQ(Doc->Caret.Par, 1);
             EXPECT_EQ(Doc->Caret.Char, 0);
         },
         [&] { return LineOf(1, 0); }},
        {"Ctrl+click with nothing selected selects the story",
         [&] { Click(BarOf(1, 3), L | MK_CONTROL); }, [&] { return Story; }},
        {"a triple click selects the story",
         [&] {
             Form().WMLButtonDblClk(L, BarOf(1, 3).X, BarOf(1, 3).Y);
             Form().WMLButtonUp(0, BarOf(1, 3).X, BarOf(1, 3).Y);
             Click(BarOf(1, 3));
         },
         [&] { return Story; }},
        {"a drag down the bar selects whole lines",
         [&] {
             const TPoint A = BarOf(0, 0), B = BarOf(2, 0);
             Form().WMLButtonDown(L, A.X, A.Y);
             Form().WMMouseMove(L, B.X, B.Y);
             Form().WMLButtonUp(0, B.X, B.Y);
         },
         [&] {
             return (TRangeText{0, 0, 2, Doc->Par(2).CharCount()});
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Doc->SetCaretAt(2, 0, LineHintEarlier, 4);
        Form().FLastDblClickTick = 0;
        C.Act();
        EXPECT_EQ(Sel(), C.Expected());
        Form().FFlags = 0;
    }
}

// Dragging down by lines or by paragraphs: the anchor stays at the start of what was pressed,
// the caret goes to the end of the line or paragraph under the pointer.
TEST_F(DocMouseTest, DragsDownByLinesAndParagraphsPutTheCaretAtTheirEnd) {
    Open(Text);
    for (const bool Paragraphs : {false, true}) {
        SCOPED_TRACE(Paragraphs ? "paragraphs" : "lines");
        Doc->SetCaretAt(1, 2, LineHintEarlier, 4);
        Form().FLastDblClickTick = 0;
        const TPoint A = BarOf(0, 0), B = MidOf(2, 3);
        if (Paragraphs)
            Form().WMLButtonDblClk(L, A.X, A.Y);
        else
            Form().WMLButtonDown(L, A.X, A.Y);
        EXPECT_EQ(Form().FMouseSelMode, Paragraphs ? 3 : 2);
        Form().WMMouseMove(L, B.X, B.Y);
        Form().WMLButtonUp(0, B.X, B.Y);
        EXPECT_EQ(Sel(), (TRangeText{0, 0, 2, Doc->Par(2).CharCount()}));
        EXPECT_EQ(Doc->SelAnchor.Par, 0);
        EXPECT_EQ(Doc->SelAnchor.Char, 0);
        EXPECT_EQ(Doc->Caret.Par, 2);
        EXPECT_GE(Doc->Caret.Char, Doc->Par(2).CharCount() - 1);
        Form().FFlags = 0;
    }
}

// Shift+click extending a selection made by keys after an earlier mouse drag whose anchors
// lie beyond the document (it was shortened since): the selection extends from its own anchor.
TEST_F(DocMouseTest, ShiftClickAfterTheDocumentShrankUsesTheSelectionAnchor) {
    Open(Text);
    const bool OldWhole = Options.Edit.SelWholeWords;
    Options.Edit.SelWholeWords = true;
    TDocPos Stale;
    Stale.Par = 40;
    Stale.Char = 3;
    Form().FMouseAnchors.Start = Form().FMouseAnchors.End = Stale;
    Doc->SetSelection(0, 4, 0, 7, 0);
    MakePos(0, 4, Doc->SelAnchor);
    Click(MidOf(1, 9), L | MK_SHIFT);
    Options.Edit.SelWholeWords = OldWhole;
    const TRangeText S = Sel();
    EXPECT_EQ(S.FromPar, 0);
    EXPECT_EQ(S.FromChar, 4);
    EXPECT_EQ(S.ToPar, 1);
}

// The right button's press hides the popups like the left one's.
TEST_F(DocMouseTest, RightPressHidesThePopups) {
    Open(Text);
    const TPoint P = MidOf(0, 2);
    int Hidden = 0;
    struct THooks : TEditHooks {
        int* Count;
        void HidePopupWindows() override { ++*Count; }
    } Hooks;
    Hooks.Count = &Hidden;
    SetDocumentHook(&TDocumentHooks::Edit, &Hooks); // the fixture puts the old hooks back
    Form().WMRButtonDown(MK_RBUTTON, P.X, P.Y);
    EXPECT_EQ(Hidden, 1);
    Form().WMLButtonDown(L, P.X, P.Y);
    EXPECT_EQ(Hidden, 2);
    SetDocumentHook(&TDocumentHooks::Edit, static_cast<TEditHooks*>(nullptr));
}

// Dragging up in paragraph mode: the anchor stays at the end of the paragraph pressed, the
// caret goes to the start of the paragraph under the pointer.
TEST_F(DocMouseTest, ParagraphDragUpwardsKeepsTheAnchorAtTheEnd) {
    Open(Text);
    const TPoint A = BarOf(2, 0), B = MidOf(0, 5);
    Form().WMLButtonDblClk(L, A.X, A.Y);
    EXPECT_EQ(Form().FMouseSelMode, 3);
    Form().WMMouseMove(L, B.X, B.Y);
    EXPECT_EQ(Sel(), (TRangeText{0, 0, 2, Doc->Par(2).CharCount()}));
    EXPECT_EQ(Doc->SelAnchor.Par, 2);
    EXPECT_EQ(Doc->SelAnchor.Char, Doc->Par(2).CharCount());
    EXPECT_EQ(Doc->Caret.Par, 0);
    EXPECT_EQ(Doc->Caret.Char, 0);
}

// Ctrl+click and drag on in sentence mode extends by whole sentences, both ways.
TEST_F(DocMouseTest, SentenceDragExtendsBySentences) {
    Open(Text);
    const TPoint A = MidOf(0, 21);
    Form().WMLButtonDown(L | MK_CONTROL, A.X, A.Y);
    EXPECT_EQ(Form().FMouseSelMode, 1);
    const TPoint Later = MidOf(0, 32), Earlier = MidOf(0, 5);
    Form().WMMouseMove(L | MK_CONTROL, Later.X, Later.Y);
    EXPECT_EQ(Sel(), (TRangeText{Sentence(0, 21).FromPar, Sentence(0, 21).FromChar,
                                 Sentence(0, 32).ToPar, Sentence(0, 32).ToChar}));
    Form().WMMouseMove(L | MK_CONTROL, Earlier.X, Earlier.Y);
    EXPECT_EQ(Sel(), (TRangeText{Sentence(0, 5).FromPar, Sentence(0, 5).FromChar,
                                 Sentence(0, 21).ToPar, Sentence(0, 21).ToChar}));
    EXPECT_EQ(Doc->Caret.Char, Sentence(0, 5).FromChar) << "the caret at the moving end";
}

// Character drags extend the selection; a drag into another story leaves it alone, and a
// drag past the bottom of the view keeps extending into the text below.
TEST_F(DocMouseTest, CharacterDragStaysInItsStory) {
    std::string Long;
    for (int i = 0; i < 60; ++i)
        Long += "Line of text number " + std::to_string(i) + ".\\par ";
    Open(Long, 800, 300);
    const TPoint A = MidOf(0, 2);
    Form().WMLButtonDown(L, A.X, A.Y);
    EXPECT_TRUE(Form().FFlags & dwMouseSelecting);
    const TPoint B = MidOf(1, 4);
    Form().WMMouseMove(L, B.X, B.Y);
    EXPECT_EQ(Sel().FromPar, 0);
    EXPECT_EQ(Sel().ToPar, 1);
    // Below the view: the window holds the capture, the pointer still hits the text below.
    Form().WMMouseMove(L, B.X, 340);
    EXPECT_GT(Sel().ToPar, 1);
    Form().WMLButtonUp(0, B.X, 340);
}

// A press inside the selection arms a drag; a release without a move collapses the
// selection at the press point. Shift+press starts no drag.
TEST_F(DocMouseTest, PressInsideTheSelection) {
    Open(Text);
    Doc->SetSelection(0, 4, 0, 13, 0);
    const TPoint P = PointAt(0, 8);
    Form().WMLButtonDown(L, P.X, P.Y);
    EXPECT_TRUE(Form().FFlags & dwDragPending);
    EXPECT_TRUE(Form().FFlags & dwDownInSelection);
    const int Updates = Shell.Log.Count("RequestUpdateUI");
    Form().WMLButtonUp(0, P.X, P.Y);
    EXPECT_FALSE(Doc->HasSelection());
    EXPECT_EQ(Doc->Caret.Char, 8);
    // The menus follow the selection that went away.
    EXPECT_GT(Shell.Log.Count("RequestUpdateUI"), Updates);

    Form().FFlags = 0;
    Doc->SetSelection(0, 4, 0, 13, 0);
    Form().WMLButtonDown(L | MK_SHIFT, P.X, P.Y);
    EXPECT_FALSE(Form().FFlags & dwDragPending);
    EXPECT_FALSE(Form().FFlags & dwMouseSelecting);
}

// Alt starts a column block only on a plain press outside header and footer editing.
TEST_F(DocMouseTest, AltPressStartsAColumnBlockOnlyAlone) {
    Open(Text);
    const TPoint P = PointAt(0, 5);
    struct Case {
        uint32_t Keys;
        bool Block;
    } Cases[] = {{L | TDocForm::MK_ALT, true},
                 {L | TDocForm::MK_ALT | MK_SHIFT, false},
                 {L | TDocForm::MK_ALT | MK_CONTROL, false},
                 {L, false}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Keys);
        Form().FFlags = 0;
        Form().WMLButtonDown(C.Keys, P.X, P.Y);
        EXPECT_EQ((Form().FFlags & dwColumnBlock) != 0, C.Block);
        if (C.Block) {
            EXPECT_EQ(Form().FColumnBlock.Anchor.Char, 5);
        }
    }
    // Moving with the column block selects the rectangle of text down to the pointer.
    Form().FFlags = 0;
    Doc->SetCaretAt(0, 0, LineHintEarlier, 4);
    Form().WMLButtonDown(L | TDocForm::MK_ALT, P.X, P.Y);
    const TPoint Q = PointAt(2, 8);
    Form().WMMouseMove(L | TDocForm::MK_ALT, Q.X, Q.Y);
    ASSERT_TRUE(Doc->HasSelection());
    EXPECT_TRUE(Doc->Selection->ColumnBlock);
    EXPECT_GE(Doc->Selection->Count(), 3);
    Form().FFlags = 0;
}

// A right double click zooms out at the point with the magnifying glass, and only with it.
TEST_F(DocMouseTest, RightDoubleClickZoomsOutOnlyWithTheMagnifier) {
    struct TZoomHost : TRecordingHost {
        int Zooms = 0;
        bool ExecuteWithParam(int32_t Command, const void*) override {
            if (Command == 206200) ++Zooms;
            return true;
        }
    } ZoomHost;
    TDocWindowServices H;
    H.Use(ZoomHost);
    SetDocWindowServices(H);
    Open(Text);
    const TPoint P = MidOf(0, 5);
    Form().WMRButtonDblClk(MK_RBUTTON, P.X, P.Y);
    EXPECT_EQ(ZoomHost.Zooms, 0);
    ZoomHost.Tool = 3;
    Form().WMRButtonDblClk(MK_RBUTTON, P.X, P.Y);
    EXPECT_EQ(ZoomHost.Zooms, 1);
    ZoomHost.Tool = 0;
    Doc.reset();
    H.Use(Host);
    SetDocWindowServices(H);
}

// A press and a double click forget the x kept for Up and Down and the Page Up/Down caret
// rectangle.
TEST_F(DocMouseTest, PressesForgetTheKeyboardsRememberedPlaces) {
    Open(Text);
    const TPoint P = MidOf(0, 21);
    for (const bool Double : {false, true}) {
        SCOPED_TRACE(Double);
        Form().FDesiredX = 77;
        Form().FPageKeyRect = TRect{1, 2, 30, 40};
        if (Double)
            Form().WMLButtonDblClk(L, P.X, P.Y);
        else
            Form().WMLButtonDown(L, P.X, P.Y);
        Form().WMLButtonUp(0, P.X, P.Y);
        EXPECT_EQ(Form().FDesiredX, kNone);
        EXPECT_TRUE(Form().FPageKeyRect.IsEmpty());
        Form().FFlags = 0;
    }
}

// A click right of a line that ends with a line break puts the caret before the break; the
// pointer resting where it was pressed then selects nothing.
TEST_F(DocMouseTest, PressBeyondALineBreakSelectsNothingWhileThePointerRests) {
    Open("abc\\line def\\par");
    ASSERT_EQ(Doc->Par(0).LineCount(), 2);
    const TPoint E = PointAt(0, 3);
    const TPoint P{E.X + 60, E.Y};
    Form().WMLButtonDown(L, P.X, P.Y);
    EXPECT_EQ(Doc->Caret.Char, 3);
    Form().WMMouseMove(L, P.X, P.Y);
    EXPECT_FALSE(Doc->HasSelection());
    Form().WMLButtonUp(0, P.X, P.Y);
}

// The mouse tools: the format tools select silently and format what was selected on the
// release; the picker takes the format under the pointer and ends; the magnifier zooms.
TEST_F(DocMouseTest, MouseToolsAfterTheSelection) {
    Open(Text);
    const TPoint A = MidOf(0, 4), B = MidOf(0, 10);
    struct Case {
        int Tool;
        const char* Command; // the command the release (or press) runs; null: none
        bool ClickSound;
    } Cases[] = {{0, nullptr, true},
                 {2, "Execute 15550", false},
                 {4, "Execute 12500", false},
                 {5, "Execute 12520", false},
                 {6, "Execute 700", false}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Tool);
        Host.Tool = C.Tool;
        Host.Log.Clear();
        Form().FFlags = 0;
        Doc->SetCaretAt(2, 0, LineHintEarlier, 4);
        Form().WMLButtonDown(L, A.X, A.Y);
        Form().WMMouseMove(L, B.X, B.Y);
        Form().WMLButtonUp(0, B.X, B.Y);
        EXPECT_EQ(Host.Log.Has("PlayEvent 13000"), C.ClickSound);
        if (C.Command) {
            EXPECT_TRUE(Host.Log.Has(C.Command)) << C.Command;
        }
        if (C.Tool == 6) {
            EXPECT_FALSE(Doc->HasSelection()) << "the picker selects nothing";
        }
    }
    Host.Tool = 0;
}

// The middle button: auto-scrolling with the pointer showing the direction from the anchor.
TEST_F(DocMouseTest, MiddleButtonShapesThePointerByDirection) {
    Open(Text, 400, 400); // narrower than the page: every column counts
    Form().WMMButtonDown(MK_MBUTTON, 200, 200);
    EXPECT_TRUE(Form().FFlags & dwMiddleScroll);
    EXPECT_EQ(Form().FAnchorPoint, (TPoint{200, 200}));
    struct Case {
        int X, Y, Shape;
    } Cases[] = {{150, 150, 28}, {200, 150, 29}, {250, 150, 30}, {150, 200, 31},
                 {210, 210, 32}, {250, 200, 33}, {150, 250, 34}, {200, 250, 35},
                 {250, 250, 36}, {216, 184, 32}, {217, 183, 30}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.X << "," << C.Y);
        Form().WMMouseMove(MK_MBUTTON, C.X, C.Y);
        EXPECT_EQ(Form().FMouseCursor, C.Shape);
    }
    // A page that fits the view scrolls only up and down: the column is always the middle.
    DL().FitMode = 1;
    Form().WMMouseMove(MK_MBUTTON, 150, 150);
    EXPECT_EQ(Form().FMouseCursor, 29);
}

// A double click in a header area's band starts editing it; a click after a Click & Type
// double click first undoes that formatting.
TEST_F(DocMouseTest, ClickAfterClickAndTypeUndoesItFirst) {
    Open(Text);
    Doc->SetFlag(dfClickAndTypeRecorded);
    Click(PointAt(0, 5));
    EXPECT_TRUE(Host.Log.Has("Execute 3840"));
    EXPECT_FALSE(Doc->Flag(dfClickAndTypeRecorded));
    EXPECT_EQ(Sel(), (TRangeText{0, 5, 0, 5}));
}

// Ctrl+click on an address written as plain text opens it by the rules hyperlinks follow:
// web and mail addresses at once, other kinds after the warning, programs never.
TEST_F(DocMouseTest, CtrlClickOnAddressFollowsTheLinkRules) {
    test::TempDir Dir;
    const std::string Script = (Dir.path() / "run.sh").string();
    WriteFileBytes(Dir.path() / "run.sh", "echo hi");
    platform::TRecordingLauncher Launcher;
    platform::TScopedProcessLauncher Scoped{&Launcher};
    TBoxes Boxes;
    TLinkHost LinkHost;
    TMemory AnswerBuffer;
    TOptionalAnswerBuffer Answers{AnswerBuffer};
    const TFoundationHooks OldHooks = FoundationHooks();
    struct TRestore {
        TFoundationHooks Hooks;
        ~TRestore() { SetFoundationHooks(Hooks); }
    } Restore{OldHooks};
    SetFoundationHook(&TFoundationHooks::OptionalAnswers, &Answers);
    SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Boxes);
    SetFoundationHook(&TFoundationHooks::LinkHost, &LinkHost);
    Boxes.Answer = mbYes;

    struct Case {
        std::string Address;
        std::string Launched; // empty: nothing starts
        bool Asked;
    } Cases[] = {
        {"www.example.com", "http://www.example.com", false},
        {"joe@example.com", "MAILTO:joe@example.com", false},
        {"ftp://example.com/f.zip", "ftp://example.com/f.zip", true},
        {"file://" + Script, "", false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Address);
        Open("See " + C.Address + " now");
        Launcher.Requests.clear();
        Boxes.Clear();
        Host.Log.Clear();
        Click(MidOf(0, 6), L | MK_CONTROL);
        std::vector<std::string> Started;
        for (const auto& R : Launcher.Requests)
            Started.push_back(R.Argv.back());
        EXPECT_EQ(Started, C.Launched.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{C.Launched});
        EXPECT_EQ(!Boxes.Questions.empty(), C.Asked);
        EXPECT_FALSE(Doc->HasSelection());
    }
}

// The pointer while hovering: by what lies under it, the tool, and the slant of the text.
TEST_F(DocMouseTest, HoverPointerByKindAndTool) {
    Open("Plain {\\i slanted} words\\par Second line", 1200, 600);
    Doc->SetSelection(1, 0, 1, 6, 0);
    struct Case {
        const char* Name;
        int Tool;
        std::function<TPoint()> Where;
        int32_t Shape;
    } Cases[] = {
        {"upright text", 0, [&] { return MidOf(0, 2); }, 1},
        {"slanted text", 0, [&] { return MidOf(0, 8); }, 2},
        {"selection bar", 0, [&] { return BarOf(0, 0); }, 3},
        {"selected text", 0, [&] { return MidOf(1, 2); }, platform::crArrow},
        {"outside the page", 0,
         [&] {
             return TPoint{1190, MidOf(0, 2).Y};
         },
         platform::crArrow},
        {"format brush", 2, [&] { return MidOf(0, 8); }, 8},
        {"format brush in the bar", 2, [&] { return BarOf(0, 0); }, 10},
        {"highlighter", 4, [&] { return MidOf(0, 2); }, 15},
        {"font colour", 5, [&] { return MidOf(0, 8); }, 20},
        {"format picker", 6, [&] { return MidOf(0, 2); }, 27},
        {"hand", 1, [&] { return MidOf(0, 2); }, 11},
        {"magnifier", 3, [&] { return MidOf(0, 2); }, 13},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Host.Tool = C.Tool;
        const TPoint P = C.Where();
        Form().WMMouseMove(0, P.X, P.Y);
        EXPECT_EQ(Form().FMouseCursor, C.Shape);
    }
    Host.Tool = 0;
    // Program cursors come from the resources and become the window's pointer.
    EXPECT_EQ(Form().Cursor(), 13);
}

// A double click on a page's header area begins editing it; one on the dimmed body then
// goes back to the body with the caret where the click was.
TEST_F(DocMouseTest, DoubleClicksSwitchBetweenBodyAndHeader) {
    Open("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\header Head text\\par}"
         "\\f0\\fs24 Body text here\\par}");
    int32_t BodyPar = -1;
    for (int32_t p = 0; p < Doc->ParCount(); ++p)
        if (Doc->StoryOfPar(p) == 0) {
            BodyPar = p;
            break;
        }
    ASSERT_GE(BodyPar, 0);
    const TPoint InBody = PointAt(BodyPar, 2);
    // Find the header band above the body text.
    TPoint InHeader{InBody.X, -1};
    for (int32_t y = InBody.Y; y > InBody.Y - 200 && InHeader.Y < 0; --y) {
        THitInfo H;
        Form().HitTest(InBody.X, y, H);
        if (H.Kind == hkHeader) InHeader.Y = y;
    }
    ASSERT_GE(InHeader.Y, 0) << "no header band above the text";
    Form().WMLButtonDblClk(L, InHeader.X, InHeader.Y);
    EXPECT_NE(Doc->EditedHeaderFooter, nullptr);

    Form().FFlags = 0;
    const TPoint Back = PointAt(BodyPar, 2);
    Form().WMLButtonDblClk(L, Back.X, Back.Y);
    EXPECT_EQ(Doc->EditedHeaderFooter, nullptr);
    EXPECT_EQ(Doc->Caret.Par, BodyPar);
    EXPECT_EQ(Doc->Caret.Char, 2);
}

// The page's own area is the one edited: a double click on the footer band edits the footer
// of that page; while it is edited a press on the header band switches to the header.
TEST_F(DocMouseTest, HeaderAndFooterBandsEditTheirOwnArea) {
    Open("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\header Head text\\par}"
         "{\\footer Foot text\\par}\\f0\\fs24 Body text here\\par}");
    // (Editing an area builds the pages anew: each is looked up when needed.)
    auto Pg = [&]() -> TPage& { return *DL().Pages[0]; };
    ASSERT_NE(Pg().Header, nullptr);
    ASSERT_NE(Pg().Footer, nullptr);
    // The header band above the body, the footer band near the page's bottom.
    const TRect R = Pg().ScreenRect;
    const int32_t X = R.Left + R.Width() / 2;
    auto Band = [&](uint8_t Kind) {
        for (int32_t y = R.Top; y < R.Bottom; ++y) {
            const TPoint C = Form().ViewToClient(TPoint{X, y});
            THitInfo H;
            Form().HitTest(C.X, C.Y, H);
            if (H.Kind == Kind) return C;
        }
        return TPoint{-1, -1};
    };
    const TPoint Foot = Band(hkFooter);
    ASSERT_GE(Foot.Y, 0);
    Form().WMLButtonDblClk(L, Foot.X, Foot.Y);
    EXPECT_EQ(Doc->EditedHeaderFooter, Pg().Footer);
    EXPECT_EQ(Doc->EditedHeaderFooterPage, 0);
    Form().WMLButtonUp(0, Foot.X, Foot.Y);
    Form().FFlags = 0;
    // (Editing may have scrolled the view: the band is looked up again.)
    const TPoint Head = Band(hkHeader);
    ASSERT_GE(Head.X, 0);
    Form().WMLButtonDown(L, Head.X, Head.Y);
    Form().WMLButtonUp(0, Head.X, Head.Y);
    EXPECT_EQ(Doc->EditedHeaderFooter, Pg().Header);
    EXPECT_EQ(Doc->EditedHeaderFooterPage, 0);
}

// Double clicks on note marks go between a note's reference and its text.
TEST_F(DocMouseTest, DoubleClickOnNoteMarksJumps) {
    Open("Text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Note body.} more");
    TField* Ref = nullptr;
    for (const auto& F : Doc->Fields)
        if (F->Kind == fkNoteRef) Ref = F.get();
    ASSERT_NE(Ref, nullptr);
    ASSERT_NE(Ref->NoteText, nullptr);
    const TDocRange RefRange = Doc->GetFieldRange(Ref);
    const TDocRange NoteRange = Doc->GetFieldRange(Ref->NoteText);
    const TPoint OnRef = MidOf(RefRange.From.Par, RefRange.From.Char);
    Form().WMLButtonDblClk(L, OnRef.X, OnRef.Y);
    EXPECT_EQ(Doc->Caret.Par, NoteRange.From.Par);
    EXPECT_EQ(Doc->Caret.Char, NoteRange.From.Char);
    EXPECT_FALSE(Doc->HasSelection());
}

// With Click & Type on, a double click below the text adds the empty lines and formats the
// last; a press right after it first takes that formatting back.
TEST_F(DocMouseTest, ClickAndTypeDoubleClickAndTheUndoingPress) {
    struct TKeepOption {
        bool Old = Options.Edit.ClickType;
        ~TKeepOption() { Options.Edit.ClickType = Old; }
    } Keep;
    Options.Edit.ClickType = true;
    Open("Only line");
    const int32_t Before = Doc->ParCount();
    const TPoint Line = PointAt(0, 0);
    TPoint Below{Line.X, Line.Y + 60};
    // The middle of the text column: centre of the line's paragraph width.
    THitInfo H;
    for (int32_t x = Line.X; x < Line.X + 700; x += 4) {
        Form().HitTest(x, Below.Y, H);
        if (H.ClickAndType.Offered && H.ClickAndType.Cursor == 25) {
            Below.X = x;
            break;
        }
    }
    ASSERT_TRUE(H.ClickAndType.Offered && H.ClickAndType.Cursor == 25) << "no centre zone found";
    Form().WMLButtonDblClk(L, Below.X, Below.Y);
    EXPECT_GT(Doc->ParCount(), Before);
    EXPECT_EQ(Doc->Par(Doc->ParCount() - 1).ParFormat.Alignment, 1);
    EXPECT_TRUE(Doc->Flag(dfClickAndTypeRecorded));
    Form().WMLButtonUp(0, Below.X, Below.Y);
    Host.Log.Clear();
    Click(PointAt(0, 2));
    EXPECT_TRUE(Host.Log.Has("Execute 3840"));
    EXPECT_FALSE(Doc->Flag(dfClickAndTypeRecorded));
}

// A picture with the mouse: a press selects it, the pointer over its handles shows the sizing
// directions, and a drag on a handle resizes it on the release.
TEST_F(DocMouseTest, PictureSelectedThenResizedByItsHandle) {
    Open("a{\\pict\\emfblip\\picwgoal1440\\pichgoal1440 0a0b0c}b\\par");
    THitInfo H;
    for (int32_t Y = 0; Y < 400 && !H.OverObject; Y += 4)
        for (int32_t X = 0; X < 700 && !H.OverObject; X += 4)
            Form().HitTest(X, Y, H);
    ASSERT_TRUE(H.OverObject);
    const TRect R = H.ObjectRect;
    const TPoint Mid = Form().ViewToClient(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    Click(Mid);
    ASSERT_TRUE(Doc->IsObjectSelected());

    const TPoint Corner = Form().ViewToClient(TPoint{R.Right - 6, R.Bottom - 1});
    Form().WMMouseMove(0, Corner.X, Corner.Y);
    EXPECT_EQ(Form().FMouseCursor, platform::crSizeNWSE);
    Form().WMMouseMove(0, Mid.X, Mid.Y);
    EXPECT_EQ(Form().FMouseCursor, platform::crArrow);

    TDocObject* Picture = H.Object;
    ASSERT_NE(Picture, nullptr);
    Form().WMLButtonDown(L, Corner.X, Corner.Y);
    EXPECT_TRUE(Form().FFlags & dwResizing);
    const int32_t W = R.Right - R.Left;
    Form().WMMouseMove(L, Corner.X + W, Corner.Y);
    Form().WMLButtonUp(0, Corner.X + W, Corner.Y);
    EXPECT_FALSE(Form().FFlags & dwResizing);
    EXPECT_GT(Picture->ScaleX, 150) << "twice as wide";
}

// Ctrl with a double click adds the word as a further range; a SYMBOL field takes the double
// click itself and shows its character in the Insert Symbol window.
TEST_F(DocMouseTest, CtrlDoubleClickAddsAndSymbolFieldsOpenTheirWindow) {
    struct TSymbolHost : TRecordingHost, TDocWindowPanels {
        std::string Font;
        int32_t Code = 0;
        void ShowInsertSymbol(const std::string& F, int32_t C) override {
            Font = F;
            Code = C;
        }
    } SymbolHost;
    // Back to the fixture's host before this one goes, also on an early return.
    struct TUseHost {
        TDocWindowServices Back = DocWindowServices();
        explicit TUseHost(TSymbolHost& H) { SetDocWindowServices(TDocWindowServices{}.Use(H)); }
        ~TUseHost() { SetDocWindowServices(Back); }
    } Use(SymbolHost);

    Open(Text);
    Doc->SetSelection(0, 0, 0, 3, 0);
    DoubleClick(MidOf(0, 21), L | MK_CONTROL);
    ASSERT_EQ(Doc->Selection->Count(), 2);
    const TDocRange& Added = *Doc->Selection->Ranges(1);
    EXPECT_EQ((TRangeText{Added.From.Par, Added.From.Char, Added.To.Par, Added.To.Char}),
              Word(0, 21));

    Open("x{\\field{\\*\\fldinst SYMBOL 65 \\\\f \"Times New Roman\"}{\\fldrslt A}}y");
    Form().FFlags = 0;
    DoubleClick(MidOf(0, 1));
    EXPECT_EQ(SymbolHost.Code, 65);
    EXPECT_EQ(SymbolHost.Font, "Times New Roman");
    EXPECT_TRUE(Doc->HasSelection()) << "the field is selected";
}

} // namespace docmouse
} // namespace mv::test
