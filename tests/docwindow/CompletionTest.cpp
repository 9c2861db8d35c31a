#include "docwindow/Completion.h"

#include "document/PerformOp.h"
#include "document/Selection.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Keys.h"
#include "platform/ui/StdCtrls.h"
#include "tests/docwindow/WindowFixture.h"

namespace mv::test {

namespace completiontest {


WideString W(const char* S) {
    WideString R;
    for (; *S; ++S)
        R.push_back(char16_t(uint8_t(*S)));
    return R;
}

std::vector<TCompletionCandidate> Candidates(std::initializer_list<const char*> Texts) {
    std::vector<TCompletionCandidate> R;
    int32_t i = 0;
    for (const char* T : Texts)
        R.push_back({W(T), i++});
    return R;
}

// Records what accepting asks of the completion lists.
class TCompletionHost : public TRecordingHost, public TDocWindowCompletion {
public:
    void AddCompletionUse(int32_t Index, int32_t Delta) override {
        Log.Add("Use " + std::to_string(Index) + " " + std::to_string(Delta));
    }
    void LowerCompletionUse(const WideString& Text) override {
        Log.Add("Lower " + platform::TStrings::ToAnsi(Text));
    }
    void CompletionDataChanged() override { Log.Add("Changed"); }
    void CollectCompletionWords(TDoc&, const TDocRange& R) override {
        Log.Add("Collect " + std::to_string(R.From.Char) + ".." + std::to_string(R.To.Char));
    }
};

class CompletionFixture : public WindowFixture {
protected:
    CompletionFixture() {
        TDocWindowServices H;
        H.Use(CHost);
        SetDocWindowServices(H);
    }
    ~CompletionFixture() override { FreeViduzIrirPopup(); }

    // A window on one paragraph with the caret at its end.
    TDocForm& OpenAtEnd(const std::string& Text) {
        TDocForm& F = Open(Text + "\\par");
        Doc->SetCaretAt(0, int32_t(Text.size()), LineHintLater, 4);
        return F;
    }
    TCompletionHost CHost;
};

} // namespace completiontest

using namespace completiontest;

// The popup opens below the caret, five pixels left of the typed prefix, with the best
// candidate selected; an empty list hides it again.
TEST_F(CompletionFixture, ShowsCandidatesAtTheCaret) {
    TDocForm& F = OpenAtEnd("hello wor");
    ShowViduzIrirPopup(F, Candidates({"world", "worship"}), TDocPos{0, 6});
    ASSERT_TRUE(ViduzIrirPopupShown());
    TViduzIrirForm& P = *ViduzIrirForm();
    EXPECT_EQ(ViduzIrirCount(), 2);
    EXPECT_EQ(ViduzIrirIndex(), 0);
    EXPECT_EQ(P.LstBx->Items().GetW(0), W("world"));
    EXPECT_TRUE(CHost.Log.Has("PlayEvent 2190"));

    TDocLayout& L = DL();
    const TPoint Caret = F.ClientToScreen(F.ViewToClient(TPoint{L.CaretX, L.CaretY}));
    EXPECT_EQ(P.Top(), Caret.Y + L.CaretHeight);
    EXPECT_LT(P.Left(), Caret.X - 5);      // left of the typed "wor"
    EXPECT_GT(P.Left(), Caret.X - 5 - 60); // but not far
    EXPECT_EQ(P.Width(), P.LstBx->Width() + 4);
    EXPECT_EQ(P.Height(), P.LstBx->Height() + 4);
    EXPECT_EQ(P.LstBx->Height(), 2 * P.LstBx->ItemHeight() + 4);
    EXPECT_TRUE(ViduzIrirOwns(&P));
    EXPECT_TRUE(ViduzIrirOwns(P.LstBx));
    EXPECT_FALSE(ViduzIrirOwns(&F));

    ShowViduzIrirPopup(F, {}, TDocPos{0, 6});
    EXPECT_FALSE(ViduzIrirPopupShown());
}

// The prefix start defaults to the start of the word before the caret: after a separator
// (a typographic quote or the euro sign too, which the paragraph holds as Windows-1252 bytes)
// or at the paragraph's start.
TEST_F(CompletionFixture, PrefixStartDefaultsToTheWordBeforeTheCaret) {
    struct Row {
        const char* Rtf;
        int32_t Caret, Start;
    };
    const Row Rows[] = {
        {"say hel", 7, 4},
        {"hel", 3, 0},
        {"say \\'93hel", 8, 5},
        {"5\\'80hel", 5, 2},
    };
    for (const Row& R : Rows) {
        TDocForm& F = Open(std::string(R.Rtf) + "\\par");
        Doc->SetCaretAt(0, R.Caret, LineHintLater, 4);
        ShowViduzIrirPopup(F, std::vector<WideString>{W("hello")});
        EXPECT_EQ(ViduzIrirPrefixStart().Char, R.Start) << R.Rtf;
        EXPECT_EQ(ViduzIrirCandidates().front().WordIndex, -1);
        HideViduzIrirPopup();
    }
}

// Navigation keys move the selection with wrap-around at both ends; Page keys move by the
// visible rows less one.
TEST_F(CompletionFixture, NavigationWraps) {
    TDocForm& F = OpenAtEnd("x");
    std::vector<TCompletionCandidate> Many;
    for (int i = 0; i < 200; ++i)
        Many.push_back({W(("x" + std::to_string(i)).c_str()), i});
    ShowViduzIrirPopup(F, Many, TDocPos{0, 0});
    const int32_t Rows = ViduzIrirRows();
    ASSERT_GT(Rows, 2);
    ASSERT_LT(Rows, 200);
    struct Row {
        int32_t From;
        uint16_t Key;
        int32_t To;
    };
    const Row Rows_[] = {
        {0, platform::VK_UP, 199},     {199, platform::VK_DOWN, 0}, {5, platform::VK_DOWN, 6},        {5, platform::VK_UP, 4},
        {5, platform::VK_HOME, 0},     {5, platform::VK_END, 199},  {0, platform::VK_NEXT, Rows - 1}, {199, platform::VK_NEXT, 199},
        {Rows, platform::VK_PRIOR, 1}, {1, platform::VK_PRIOR, 0},
    };
    for (const Row& R : Rows_) {
        ViduzIrirSelect(R.From);
        EXPECT_TRUE(ViduzIrirNavigate(R.Key));
        EXPECT_EQ(ViduzIrirIndex(), R.To) << R.From << " key " << R.Key;
        EXPECT_EQ(ViduzIrirRemembered(), Many[size_t(R.To)].Text);
    }
    EXPECT_FALSE(ViduzIrirNavigate(platform::VK_LEFT));
    HideViduzIrirPopup();
    EXPECT_FALSE(ViduzIrirNavigate(platform::VK_DOWN));
    EXPECT_TRUE(ViduzIrirRemembered().empty());
}

// An update keeps the candidate the user chose while it is still offered, else it selects
// the best one again.
TEST_F(CompletionFixture, UpdateKeepsTheChosenCandidate) {
    TDocForm& F = OpenAtEnd("wo");
    ShowViduzIrirPopup(F, Candidates({"word", "world", "work"}), TDocPos{0, 0});
    ViduzIrirNavigate(platform::VK_DOWN);
    ShowViduzIrirPopup(F, Candidates({"wore", "world"}), TDocPos{0, 0});
    EXPECT_EQ(ViduzIrirIndex(), 1);
    ShowViduzIrirPopup(F, Candidates({"wore", "wort"}), TDocPos{0, 0});
    EXPECT_EQ(ViduzIrirIndex(), 0);
    EXPECT_EQ(CHost.Log.Count("PlayEvent 2190"), 1); // the sound only when it opens
}

// Near the bottom of the work area the popup opens above the caret with the order reversed,
// so that the best candidate, selected, is nearest to the caret.
TEST_F(CompletionFixture, OpensAboveTheCaretNearTheBottom) {
    TDocForm& F = OpenAtEnd("wo");
    const TRect Work = platform::Screen->WorkAreaRect();
    TDocLayout& L = DL();
    const TPoint Caret = F.ClientToScreen(F.ViewToClient(TPoint{L.CaretX, L.CaretY}));
    F.SetBounds(F.Left(), F.Top() + (Work.Bottom - 10 - Caret.Y - L.CaretHeight), F.Width(),
                F.Height());
    const TPoint Moved = F.ClientToScreen(F.ViewToClient(TPoint{L.CaretX, L.CaretY}));
    if (Moved.Y + L.CaretHeight + 20 <= Work.Bottom) GTEST_SKIP() << "window not movable here";
    ShowViduzIrirPopup(F, Candidates({"word", "world", "work"}), TDocPos{0, 0});
    TViduzIrirForm& P = *ViduzIrirForm();
    EXPECT_EQ(P.Top(), Moved.Y - P.Height());
    EXPECT_EQ(ViduzIrirIndex(), 2);
    EXPECT_EQ(P.LstBx->Items().GetW(2), W("word"));
    EXPECT_EQ(ViduzIrirCandidates()[2].Text, W("word"));
}

// Accepting replaces the typed prefix with the candidate as one operation: one undo brings
// the prefix back.
TEST_F(CompletionFixture, AcceptReplacesThePrefixAndUndoesInOneStep) {
    TDocForm& F = OpenAtEnd("hello wor");
    ShowViduzIrirPopup(F, Candidates({"world", "worship"}), TDocPos{0, 6});
    ASSERT_EQ(Doc->Caret.Char, 9);
    const size_t Ops = Doc->UndoList.size();
    F.AcceptCompletion();
    EXPECT_EQ(PlainText(*Doc), "hello world");
    EXPECT_EQ(Doc->Caret.Char, 11);
    EXPECT_EQ(Doc->UndoList.size(), Ops + 1);
    EXPECT_FALSE(ViduzIrirPopupShown());
    EXPECT_TRUE(CHost.Log.Has("Use 0 2"));
    EXPECT_TRUE(CHost.Log.Has("Changed"));
    EXPECT_TRUE(CHost.Log.Has("Collect 6..11"));
    EXPECT_TRUE(CHost.Log.Has("PlayEvent 2200"));
    Doc->Undo();
    EXPECT_EQ(PlainText(*Doc), "hello wor");
}

// The popup serves one window: accepting in another window (its Enter while the popup shows)
// leaves both documents alone; the served window then takes the candidate.
TEST_F(CompletionFixture, AcceptInAnotherWindowChangesNothing) {
    TDocForm& Served = OpenAtEnd("hello wor");
    std::unique_ptr<TDoc> ServedDoc = std::move(Doc);
    TDocForm& Other = OpenAtEnd("hello wor");
    ShowViduzIrirPopup(Served, Candidates({"world"}), TDocPos{0, 6});
    ASSERT_TRUE(ViduzIrirPopupShown());
    Other.AcceptCompletion();
    EXPECT_EQ(PlainText(*Doc), "hello wor");
    EXPECT_EQ(PlainText(*ServedDoc), "hello wor");
    EXPECT_TRUE(ViduzIrirPopupShown());
    Served.AcceptCompletion();
    EXPECT_EQ(PlainText(*ServedDoc), "hello world");
    EXPECT_EQ(PlainText(*Doc), "hello wor");
}

// A phrase lowers the counts of its leading words; a double click in the list accepts the
// item under it.
TEST_F(CompletionFixture, PhraseAcceptedByDoubleClick) {
    TDocForm& F = OpenAtEnd("in Ne");
    std::vector<TCompletionCandidate> C = {{W("New York City"), -1}, {W("Newton"), 4}};
    ShowViduzIrirPopup(F, C, TDocPos{0, 3});
    ViduzIrirForm()->LstBxDblClick();
    EXPECT_EQ(PlainText(*Doc), "in New York City");
    EXPECT_TRUE(CHost.Log.Has("Lower New"));
    EXPECT_TRUE(CHost.Log.Has("Lower New York"));
    EXPECT_FALSE(CHost.Log.HasPrefix("Use "));
    EXPECT_FALSE(ViduzIrirPopupShown());
}

namespace completiontest {
std::vector<std::pair<int, int32_t>> AutocorrectCalls;
bool RecordAutocorrect(TDoc&, TOpCall& C) {
    AutocorrectCalls.emplace_back(C.Args.Get<uint8_t>(0), C.Args.Get<TDocPos>(1).Char);
    return false;
}
} // namespace completiontest

// Accepting a phrase runs autocorrect once, at its first separator, and leaves the caret after
// the inserted text.
TEST_F(CompletionFixture, AcceptRunsAutocorrectAtTheFirstSeparator) {
    if (IsOperationAvailable(opAutoCorrectTyping)) GTEST_SKIP() << "autocorrect is installed";
    RegisterOperationMethod(opAutoCorrectTyping, &RecordAutocorrect);
    AutocorrectCalls.clear();
    TDocForm& F = OpenAtEnd("in Ne");
    ShowViduzIrirPopup(F, Candidates({"New York, NY"}), TDocPos{0, 3});
    F.AcceptCompletion();
    RegisterOperationMethod(opAutoCorrectTyping, nullptr);
    EXPECT_EQ(PlainText(*Doc), "in New York, NY");
    ASSERT_EQ(AutocorrectCalls.size(), 1u);
    EXPECT_EQ(AutocorrectCalls[0], (std::pair<int, int32_t>{' ', 7}));
    EXPECT_EQ(Doc->Caret.Char, 15);
}

TEST(CompletionTables, PhrasePrefixesAndTypedLength) {
    struct Row {
        const char* Text;
        std::vector<const char*> Prefixes;
        int32_t Typed;
    };
    const Row Rows[] = {
        {"word", {}, 4},
        {"New York City", {"New", "New York"}, 5},
        {"a, b", {"a"}, 3},
        {"it's done", {"it's"}, 5},
    };
    for (const Row& R : Rows) {
        std::vector<WideString> Expected;
        for (const char* P : R.Prefixes)
            Expected.push_back(W(P));
        EXPECT_EQ(CompletionPhrasePrefixes(W(R.Text)), Expected) << R.Text;
        EXPECT_EQ(CompletionTypedLength(W(R.Text)), R.Typed) << R.Text;
    }
    EXPECT_TRUE(IsCompletionSeparator(u' '));
    EXPECT_TRUE(IsCompletionSeparator(u'{'));
    EXPECT_FALSE(IsCompletionSeparator(u'\''));
    EXPECT_FALSE(IsCompletionSeparator(u'7'));
    EXPECT_TRUE(IsCompletionSeparator(char16_t(0x201C)));
    EXPECT_FALSE(IsCompletionSeparator(char16_t(0xBF), false));
    EXPECT_TRUE(IsCompletionSeparator(char16_t(0xBF), true));
    EXPECT_TRUE(IsCompletionQuote(char16_t(0x2019)));
}

} // namespace mv::test

namespace mv::test {

namespace completiontest {
// A host whose spellchecker offers one completion for any word.
class TOfferingHost : public TCompletionHost {
public:
    std::vector<WideString> FindCompletions(TDoc&) override { return {W("world")}; }
};
} // namespace completiontest

// Typing a letter shows the completion popup; Enter then accepts the candidate instead of
// splitting the paragraph, and Down moves in the popup's list instead of the caret.
TEST_F(CompletionFixture, TypingOffersAndEnterAccepts) {
    completiontest::TOfferingHost Offering;
    TDocWindowServices H;
    H.Use(Offering);
    SetDocWindowServices(H);
    TDocForm& F = OpenAtEnd("hello wo");
    F.CNKeyDown('R', {});
    F.CNChar('r');
    ASSERT_TRUE(ViduzIrirPopupShown());
    const TDocPos CaretBefore = Doc->Caret;
    EXPECT_EQ(F.CNKeyDown(platform::VK_DOWN, {}), 1);
    EXPECT_EQ(Doc->Caret.Par, CaretBefore.Par);
    EXPECT_EQ(Doc->Caret.Char, CaretBefore.Char);
    EXPECT_EQ(F.CNKeyDown(platform::VK_RETURN, {}), 1);
    EXPECT_EQ(Doc->ParCount(), 1);
    const TPar& P = Doc->Par(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(P.Chars.Data), size_t(P.CharCount())),
              "hello world\x02");
    EXPECT_FALSE(ViduzIrirPopupShown());
}

} // namespace mv::test
