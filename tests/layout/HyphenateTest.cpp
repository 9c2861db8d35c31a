#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "layout/Hooks.h"
#include "tests/layout/LayoutTestSupport.h"

namespace mv {
namespace {

using test::AddRecord;

// Allows a break after every second letter (not before the last two) in every language but
// the no-proofing one, and remembers the words it was asked about.
class TFakeHyphenator : public THyphenator {
public:
    bool HasData(int32_t Lang) override { return Lang != 1024; }
    void Hyphenate(int32_t, const WideString& Word, std::vector<int32_t>& Points) override {
        if (WhileAsked) std::exchange(WhileAsked, nullptr)();
        Asked.push_back(Word);
        Points.clear();
        for (int32_t i = 2; i + 2 <= int32_t(Word.size()); i += 2)
            Points.push_back(i);
    }
    std::vector<WideString> Asked;
    // Runs once at the next question, while the asking line is mid-way through layout.
    std::function<void()> WhileAsked;
};

// Every line of a paragraph as text with its positions, heights and hyphen.
std::vector<std::string> LinesOf(const TPar& Par) {
    std::vector<std::string> Out;
    for (const auto& L : Par.Lines) {
        std::string S(reinterpret_cast<const char*>(Par.Chars.Data) + L->FirstChar,
                      size_t(L->CharCount));
        for (int32_t X : L->Positions)
            S += " " + std::to_string(X);
        S += " a" + std::to_string(L->Ascent) + " d" + std::to_string(L->Descent) + " h" +
             std::to_string(L->Height) + (L->Hyphenated ? " -" : "");
        Out.push_back(S);
    }
    return Out;
}

class Hyphenation : public test::LayoutFixture {
protected:
    Hyphenation() : OldLayoutHooks(LayoutHooks()) {
        test::SetLayoutHook(&TLayoutHooks::Hyphenator, &Fake);
        Doc->HyphenationSettings = {TDoc::HyphAutomatic | TDoc::HyphCapitals, 0, 0};
    }
    ~Hyphenation() override { SetLayoutHooks(OldLayoutHooks); }

    // Lays out "aa " + Word + " zz" so that "aa " and about half of the word fit.
    void LayWord(const std::string& Word, int32_t Twips = 1600) {
        P().Text.Clear();
        P().Chars.Clear();
        Add("aa " + Word + " zz");
        EndPar();
        Lay(Twips);
    }
    bool AnyHyphenated() {
        for (int32_t i = 0; i < LineCount(); ++i)
            if (Line(i).Hyphenated) return true;
        return false;
    }

    TFakeHyphenator Fake;
    TLayoutHooks OldLayoutHooks;
};

TEST_F(Hyphenation, AnOverflowingWordBreaksAtItsLastFittingPointWithAHyphen) {
    LayWord("abcdefghijklmnopqrstuvwx");
    ASSERT_GE(LineCount(), 2);
    const std::string First = LineText(0);
    ASSERT_GT(First.size(), 3u);
    EXPECT_EQ(First.substr(0, 3), "aa ");
    EXPECT_EQ((First.size() - 3) % 2, 0u) << First; // after an even letter
    EXPECT_TRUE(Line(0).Hyphenated);
    EXPECT_LE(Line(0).Positions.back(), Line(0).MaxWidth); // the hyphen fits as well
    ASSERT_FALSE(Fake.Asked.empty());
    EXPECT_EQ(Fake.Asked[0], u"abcdefghijklmnopqrstuvwx");
}

TEST_F(Hyphenation, SettingsAndWordsThatPreventIt) {
    struct Case {
        const char* Name;
        std::string Word;
        int32_t Options;
        bool Hyphenated;
    } Cases[] = {
        {"automatic off", "abcdefghijklmnopqrstuvwx", TDoc::HyphCapitals, false},
        {"48 letters", std::string(48, 'k'), TDoc::HyphAutomatic, true},
        {"49 letters", std::string(49, 'k'), TDoc::HyphAutomatic, false},
        {"capitals, not allowed", "ABCDEFGHIJKLMNOPQRSTUVWX", TDoc::HyphAutomatic, false},
        {"capitals, allowed", "ABCDEFGHIJKLMNOPQRSTUVWX", TDoc::HyphAutomatic | TDoc::HyphCapitals,
         true},
        {"mixed case", "Abcdefghijklmnopqrstuvwx", TDoc::HyphAutomatic, true},
    };
    for (const Case& C : Cases) {
        Doc->HyphenationSettings[0] = C.Options;
        LayWord(C.Word, C.Word.size() > 40 ? 3000 : 1600);
        EXPECT_EQ(AnyHyphenated(), C.Hyphenated) << C.Name;
        if (!C.Hyphenated && C.Word.size() < 40) {
            EXPECT_EQ(LineText(0), "aa ") << C.Name;
        }
    }
}

TEST_F(Hyphenation, TheParagraphsNoHyphenationFieldPreventsIt) {
    P().ParFormat.NoHyphenation = 1;
    LayWord("abcdefghijklmnopqrstuvwx");
    EXPECT_FALSE(AnyHyphenated());
    EXPECT_EQ(LineText(0), "aa ");
}

TEST_F(Hyphenation, AConsecutiveLineLimitLeavesEveryThirdLineUnhyphenated) {
    Doc->HyphenationSettings[2] = 2;
    for (int i = 0; i < 12; ++i)
        Add("abcdefghijklmnop ");
    EndPar();
    Lay(1500);
    ASSERT_GE(LineCount(), 6);
    int32_t Run = 0, Hyphenated = 0;
    for (int32_t i = 0; i < LineCount(); ++i) {
        Run = Line(i).Hyphenated ? Run + 1 : 0;
        Hyphenated += Line(i).Hyphenated;
        EXPECT_LE(Run, 2) << i;
    }
    EXPECT_GE(Hyphenated, 2);
}

TEST_F(Hyphenation, AWordWithAnOptionalHyphenBreaksThere) {
    Add("aa abcd");
    AddRecord(P(), rcSpecialChar, scOptionalHyphen);
    Add("efghijklmnopqrstuvwx zz");
    EndPar();
    Lay(1600);
    ASSERT_GE(LineCount(), 2);
    EXPECT_EQ(LineText(0), "aa abcd\x10");
    EXPECT_FALSE(Line(0).Hyphenated);
}

TEST_F(Hyphenation, AHyphenationZoneKeepsWordsWholeWhenLittleRoomIsLeft) {
    const std::string Word = "abcdefghijklmnopqrstuvwx";
    LayWord(Word);
    ASSERT_TRUE(Line(0).Hyphenated);
    // The room after "aa " is about 1600 - 3 characters: a zone wider than that prevents it.
    Doc->HyphenationSettings[1] = 1500;
    LayWord(Word);
    EXPECT_EQ(LineText(0), "aa ");
    // On the next line the whole width is room after the line's start.
    EXPECT_TRUE(Line(1).Hyphenated);
    Doc->HyphenationSettings[1] = 360;
    LayWord(Word);
    EXPECT_TRUE(Line(0).Hyphenated);
}

TEST_F(Hyphenation, EnglishEndingsAreHyphenatedWithoutTheirApostrophe) {
    struct Case {
        const char* Word;
        const char16_t* Asked;
    } Cases[] = {
        {"abcdefghijklmnopqrstuv's", u"abcdefghijklmnopqrstuv"},
        {"abcdefghijklmnopqrstuvn'", u"abcdefghijklmnopqrstuvng"},
    };
    for (const Case& C : Cases) {
        Fake.Asked.clear();
        LayWord(C.Word);
        ASSERT_FALSE(Fake.Asked.empty()) << C.Word;
        EXPECT_EQ(Fake.Asked[0], C.Asked) << C.Word;
    }
}

TEST_F(Hyphenation, TheManualDialogLearnsWhereItsLineWouldBreakInTheWord) {
    Doc->HyphenationSettings[0] = 0; // automatic hyphenation off
    TManualHyphenation& M = DocLayout(*Doc).ManualHyphenation;
    M.Running = true;
    M.Par = 0;
    M.Line = 0;
    const std::string Word = "abcdefghijklmnopqrstuvwx";
    LayWord(Word);
    ASSERT_GE(LineCount(), 2);
    EXPECT_TRUE(M.DecisionNeeded);
    EXPECT_EQ(M.Word.From.Char, 3);
    EXPECT_EQ(M.WordLength, int32_t(Word.size()));
    // The line breaks after the last letter that fits with a hyphen, not only at points.
    const std::string First = LineText(0);
    EXPECT_EQ(M.BreakOffset, int32_t(First.size()) - 3);
    EXPECT_TRUE(Line(0).Hyphenated);
    EXPECT_LE(Line(0).Positions.back(), Line(0).MaxWidth);
    // With points after every second letter only, automatic hyphenation breaks no later.
    const int32_t Manual = M.BreakOffset;
    M.Running = false;
    Doc->HyphenationSettings[0] = TDoc::HyphAutomatic;
    LayWord(Word);
    EXPECT_LE(int32_t(LineText(0).size()) - 3, Manual);
    EXPECT_GE(int32_t(LineText(0).size()) - 3, Manual - 1);
    Doc->HyphenationSettings[0] = 0;
    M.Running = true;
    LayWord(Word);
    // Only the dialog's line is hyphenated.
    for (int32_t i = 1; i < LineCount(); ++i)
        EXPECT_FALSE(Line(i).Hyphenated) << i;

    // When the line cannot reach past the word's first letter, nothing is to decide.
    M.DecisionNeeded = true;
    LayWord(Word, 400);
    EXPECT_FALSE(M.DecisionNeeded);
    M.Running = false;
}

// A preview laid out while another document is mid-line: each gets the lines it gets alone.
TEST_F(Hyphenation, ADocumentLaidOutMidLineOfAnotherLeavesBothLinesAsAlone) {
    TDoc Other(true);
    TPar& O = Other.Par(0);
    O.Text.Clear();
    O.Chars.Clear();
    AddRecord(O, cfFont, Arial);
    AddRecord(O, cfSize, 36);
    AddRecord(O, rcSpecialChar, scTab);
    test::AddPlain(O, "Wide text qrstuvwxyzabcdefghijklmnop in another size and font");
    test::AddParMark(O);
    O.TextChanged();
    Other.HyphenationSettings = {0, 0, 0};
    auto LayOther = [&] { O.Relayout(true, 2500); };

    Format(cfSize, 20);
    Add("aa abcdefghijklmnopqrstuvwx	zz yy abcdefghijklmnop");
    EndPar();
    Lay(1600);
    const std::vector<std::string> Alone = LinesOf(P());
    ASSERT_GE(Alone.size(), 2u);
    LayOther();
    const std::vector<std::string> OtherAlone = LinesOf(O);
    ASSERT_GE(OtherAlone.size(), 2u);

    O.Lines.clear();
    Fake.WhileAsked = LayOther;
    Lay(1600);
    EXPECT_FALSE(Fake.WhileAsked); // it ran mid-line
    EXPECT_EQ(LinesOf(P()), Alone);
    EXPECT_EQ(LinesOf(O), OtherAlone);
}

TEST_F(Hyphenation, TheNoProofingLanguageIsNeverHyphenated) {
    P().Text.Clear();
    P().Chars.Clear();
    AddRecord(P(), cfLanguage, 1024);
    Add("aa abcdefghijklmnopqrstuvwx zz");
    EndPar();
    Lay(1600);
    EXPECT_FALSE(AnyHyphenated());
    EXPECT_TRUE(Fake.Asked.empty());
}

} // namespace
} // namespace mv
