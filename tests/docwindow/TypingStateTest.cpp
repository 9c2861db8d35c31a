// What typing and the arrow keys leave in the document (the typed-character count, the
// word-character flag) and how they scroll the caret into view; the wanted x of Up and Down
// inside a header; the Spanish separators of word completion.
#include <cstdlib>
#include <optional>

#include "tests/docwindow/WindowFixture.h"

#include "document/Selection.h"
#include "document/Services.h"
#include "docwindow/Completion.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "platform/ui/SystemMetrics.h"
#include "tests/support/Hooks.h"

namespace mv::test {

namespace TypingState {

using platform::TShiftState;

class TypingFixture : public WindowFixture {
protected:
    ~TypingFixture() override { FreeViduzIrirPopup(); }
    TRect CaretRect() {
        TRect R;
        DL().GetCaretRect(R);
        return R;
    }
};

// Sets an environment variable for the scope of a test and puts the old value back.
class TScopedEnv {
public:
    TScopedEnv(const char* Name, const char* Value) : Name(Name) {
        if (const char* Old = std::getenv(Name)) Kept = Old;
        setenv(Name, Value, 1);
    }
    ~TScopedEnv() {
        if (Kept)
            setenv(Name, Kept->c_str(), 1);
        else
            unsetenv(Name);
    }

private:
    const char* Name;
    std::optional<std::string> Kept;
};

// Counts the typed characters that continue the word being typed (the proofing library is
// asked to track the word at the caret).
class TWordCharSeen : public TProofingServices {
public:
    TWordCharSeen() : Old(DocumentHooks().Proofing) {
        SetDocumentHook(&TDocumentHooks::Proofing, static_cast<TProofingServices*>(this));
    }
    ~TWordCharSeen() override { SetDocumentHook(&TDocumentHooks::Proofing, Old); }
    void TrackWordAtCaret(TDoc&, bool Continues) override {
        if (Continues) ++Tracked;
    }
    int Tracked = 0;

private:
    TProofingServices* Old;
};

WideString Wide(const char* S) {
    WideString R;
    for (; *S; ++S)
        R.push_back(char16_t(uint8_t(*S)));
    return R;
}

} // namespace TypingState

using namespace TypingState;
using namespace platform;

// Each typed character counts once; a word character continues the word being typed. The
// window's word-character flag serves only the checks right after the character: then it is
// down again, so a later check of the caret's word does not take it for one being typed. Keys
// that type nothing count nothing.
TEST_F(TypingFixture, TypedCharactersAreCounted) {
    TWordCharSeen Seen;
    OpenView("one", 600, 400);
    Doc->SetCaretAt(0, 3, 0, 4);
    EXPECT_EQ(Form().TypedCharCount(), 0);
    Type(" tw");
    EXPECT_EQ(Form().TypedCharCount(), 3);
    EXPECT_EQ(Seen.Tracked, 2) << "t and w continue the word";
    EXPECT_FALSE(Form().TypedCharIsWordChar());
    Type(".");
    EXPECT_EQ(Form().TypedCharCount(), 4);
    EXPECT_EQ(Seen.Tracked, 2) << "the full stop ends it";
    EXPECT_FALSE(Form().TypedCharIsWordChar());
    Press(VK_LEFT);
    Press(VK_HOME);
    EXPECT_EQ(Form().TypedCharCount(), 4);
}

// Typing, Left and Right scroll the caret into view with a fifth of the view's width to
// spare beside it; Home and Ctrl+Right bring it just inside.
TEST_F(TypingFixture, HorizontalMovesKeepASideMargin) {
    struct Row {
        const char* Name;
        uint16_t Key; // 0: type a letter
        TShiftState Shift;
        bool Margin;
    };
    const Row Rows[] = {
        {"typing", 0, {}, true},
        {"Right", VK_RIGHT, {}, true},
        {"Left", VK_LEFT, {}, true},
        {"End", VK_END, {}, false},
        {"Ctrl+Right", VK_RIGHT, TShiftState{platform::ssCtrl}, false},
    };
    std::string Line;
    for (int i = 0; i < 30; ++i)
        Line += "word" + std::to_string(i) + " ";
    for (const Row& R : Rows) {
        OpenView(Line + "\\par " + Line, 260, 400);
        ASSERT_EQ(DL().FitMode, 0) << R.Name;
        // A caret to the right of the view, which shows the left part of the page; the key
        // moves it further right (Left comes back from one character further on).
        DL().SetScrollPos(TPoint{0, 0});
        const int32_t Start = R.Key == VK_LEFT ? 42 : R.Key == VK_END ? 0 : 40;
        Doc->SetCaretAt(0, Start, 0, 4);
        DL().SetScrollPos(TPoint{0, DL().ScrollPos.Y});
        if (R.Key == 0)
            Type("x");
        else
            Press(R.Key, R.Shift);
        const TRect V = DL().VisibleRect();
        const TRect C = CaretRect();
        ASSERT_GT(DL().ScrollPos.X, 0) << R.Name << ": the view scrolled";
        ASSERT_LE(C.Right, V.Right) << R.Name;
        if (R.Margin)
            EXPECT_LE(C.Right, V.Right - V.Width() / 5 + 1) << R.Name;
        else
            EXPECT_EQ(C.Right, V.Right) << R.Name;
    }
}

// With "DiscrVerScroll" on, Down onto a line below the view scrolls a third of the free
// height further; without it the caret line ends at the view's bottom.
TEST_F(TypingFixture, DiscreteScrollOption) {
    for (const bool Discrete : {false, true}) {
        OpenView(LongBody(40), 600, 300);
        Options.Edit.DiscrVerScroll = Discrete;
        DL().PaginateAll();
        // Walk down until the view scrolls for the first time.
        int Guard = 0;
        while (DL().ScrollPos.Y == 0 && Guard++ < 200)
            Press(VK_DOWN);
        ASSERT_GT(DL().ScrollPos.Y, 0);
        const TRect V = DL().VisibleRect();
        const TRect C = CaretRect();
        if (Discrete)
            EXPECT_LE(C.Bottom, V.Bottom - (V.Height() - C.Height()) / 3 + 1);
        else
            EXPECT_EQ(C.Bottom, V.Bottom);
    }
}

// Up and Down inside a header follow the caret's own x from line to line, not the x the run
// of presses started with.
TEST_F(TypingFixture, HeaderLinesTakeTheWantedXAgain) {
    const std::string Rtf = "{\\rtf1{\\fonttbl{\\f0 Courier New;}}\\f0\\fs24"
                            "{\\header\\pard abcdefgh\\par ab\\par abcdefgh\\par}"
                            "body\\par}";
    OpenView(Rtf, 700, 500);
    DL().PaginateAll();
    Doc->ToggleHeaderFooter(nullptr, 0, nullptr);
    ASSERT_NE(Doc->EditedHeaderFooter, nullptr);
    TDocRange Area;
    Doc->GetCurrentStoryRange(Area);
    ASSERT_GE(Area.To.Par - Area.From.Par, 2);
    const int32_t First = Area.From.Par;
    Doc->SetCaretAt(First, 6, 0, 4);
    // Without the area the remembered x would hold across the short line and come back to 6.
    Press(VK_DOWN);
    EXPECT_EQ(Doc->Caret.Par, First + 1);
    EXPECT_EQ(Doc->Caret.Char, 2);
    Press(VK_DOWN);
    EXPECT_EQ(Doc->Caret.Par, First + 2);
    EXPECT_EQ(Doc->Caret.Char, 2) << "the wanted x is the short line's end";
}

// Accepting a completion counts the characters it added beyond the typed phrase start.
TEST_F(TypingFixture, AcceptedCompletionIsCounted) {
    TDocForm& F = OpenView("in Ne\\par", 600, 400);
    Doc->SetCaretAt(0, 5, LineHintLater, 4);
    ShowViduzIrirPopup(F, {{Wide("New York City"), -1}}, TDocPos{0, 3});
    const int32_t Before = Form().TypedCharCount();
    F.AcceptCompletion();
    EXPECT_EQ(Form().TypedCharCount() - Before, CompletionTypedLength(Wide("New York City")));
    EXPECT_EQ(Form().TypedCharCount() - Before, 5);
}

// The inverted question mark typed by a Spanish-speaking user ends a word.
TEST_F(TypingFixture, InvertedMarkTypedBySpanishUser) {
    for (const char* Locale : {"es_ES", "en_US"}) {
        TScopedEnv Env("LC_ALL", Locale);
        TWordCharSeen Seen;
        OpenView("a", 600, 400);
        Doc->SetCaretAt(0, 1, 0, 4);
        Form().CNChar(0xBF);
        EXPECT_EQ(Seen.Tracked, Locale[0] != 'e' || Locale[1] != 's' ? 1 : 0) << Locale;
    }
}

// The inverted marks separate words only for a Spanish-speaking user.
TEST(TypingSeparators, SpanishMarksFollowTheUsersLanguage) {
    for (const char* Locale : {"es_ES.UTF-8", "es_MX", "en_US.UTF-8", "de_DE"}) {
        TScopedEnv Env("LC_ALL", Locale);
        const bool Spanish = Locale[0] == 'e' && Locale[1] == 's';
        EXPECT_EQ(UserLanguageIsSpanish(), Spanish) << Locale;
        EXPECT_EQ(IsCompletionSeparator(char16_t(0xBF)), Spanish) << Locale;
        EXPECT_EQ(IsCompletionSeparator(char16_t(0xA1)), Spanish) << Locale;
        EXPECT_TRUE(IsCompletionSeparator(u'?')) << Locale;
        // The phrase prefixes of a completion follow the same table.
        EXPECT_EQ(CompletionTypedLength(Wide("si\xBFno")), Spanish ? 3 : 5) << Locale;
    }
}

// Unless a test sets its own, the wheel scrolls by the system's lines per notch.
TEST_F(TypingFixture, WheelTakesTheSystemsLines) {
    ASSERT_EQ(TDocForm::WheelScrollLines, 0);
    TDocForm& F = Open(LongBody(80), 700, 500);
    DL().PaginateAll();
    DL().ArrangePages();
    DL().SetScrollPos(TPoint{0, 600});
    ASSERT_EQ(DL().ScrollPos.Y, 600);
    const TRect V = F.ViewRect();
    F.WMMouseWheel(0, -120, F.ClientToScreen(TPoint{(V.Left + V.Right) / 2, V.Top + 10}));
    EXPECT_EQ(DL().ScrollPos.Y, 600 + platform::WheelScrollLines() * 16);
}

} // namespace mv::test
