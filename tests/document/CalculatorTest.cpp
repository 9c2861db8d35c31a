// The expression calculator: a table of expressions with their clipboard texts or errors
// (with the error span), nesting that can never exhaust the stack, and the command on a
// document: the selection's paragraph parts added up, the error span selected, the question
// when nothing is selected and the detection of an expression around the caret.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/Calculator.h"
#include "document/Doc.h"
#include "document/Services.h"
#include "foundation/Hooks.h"
#include "foundation/MsgBox.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"

namespace mv {
namespace {

// The clipboard text of an expression, or "error: <message> @<pos>+<length>".
std::string Calc(const std::string& Expr, char Separator = '.') {
    TCalcContext Ctx;
    Ctx.DecimalSeparator = Separator;
    long double Value = 0;
    if (!CalcEvaluate(Ctx, Expr, Value))
        return "error: " + Ctx.ErrorMessage + " @" + std::to_string(Ctx.ErrorPos) + "+" +
               std::to_string(Ctx.ErrorLength);
    return CalcFormatResult(Value, Ctx);
}

TEST(CalculatorTest, ExpressionsGiveTheirResultsOrErrors) {
    const struct {
        const char* Expr;
        char Separator;
        const char* Expected;
    } Cases[] = {
        {"2(3+4)", '.', "14"}, // implicit multiplication
        {"(2)(3) 4", '.', "24"},
        {"1.5E+3", '.', "1500"}, // one number, not 1.5E plus 3
        {"2e3 - 1", '.', "1999"},
        {"2 e", '.', "error: invalid number \"e\" @2+1"},
        {"200 + 10%", '.', "220"},
        {"200 - 10%", '.', "180"},
        {"10% + 5", '.', "15"}, // a percentage at the top is its number
        {"50 * 10%", '.', "5"}, // among factors, its hundredth
        {"-5 + 3", '.', "-2"},
        {"-(2+3)", '.', "-5"},
        {"5 + -3", '.', "error: expression expected @4+0"},
        {"8 : 2 \xB7 2", '.', "8"}, // ":" divides, the middle dot multiplies
        {"/4", '.', "0.25"},        // a leading division gives the reciprocal
        {"1/3", '.', "0.333333"},
        {"5 dollars", '.', "$5"},
        {"$5", '.', "$5"},
        {"5 USD", '.', "USD5"},
        {"5 euro", '.', "5 \x80"},
        {"\x80"
         "5 + 2",
         '.', "7 \x80"},
        {"5 EUR", '.', "5 EUR"},
        {"\xA3"
         "3",
         '.',
         "\xA3"
         "3"},
        {"3\xA5", '.', "3\xA5"},
        {"12,50 + 0.25", '.', "12.75"}, // both marks read as the decimal separator
        {"12,50 + 0.25", ',', "12,75"}, // and the result is written with it
        {"10.50 + 1", '.', "11.50"},    // two decimals kept
        {"10.5 + 1", '.', "11.5"},
        {"3.00 * 2", '.', "6.00"},
        {"4 * 0.5", '.', "2"},
        {"1e10", '.', "1.000000e+10"}, // ten thousand million: exponent notation
        {"9999999999", '.', "9999999999"},
        {"123456 * 123456", ',', "1,524138e+10"},
        {"1/0", '.', "error: division by zero @1+2"},
        {"7 + 4 / (2-2)", '.', "error: division by zero @6+7"},
        {"6 / 0 * 2", '.', "error: division by zero @2+3"}, // the span stops at the divisor
        {"3 - 2", '.', "1"},
        {"-0", '.', "0"}, // never "-0"
        {"(2+3", '.', "error: closing bracket \")\" expected @4+0"},
        {"()", '.', "error: expression expected @1+0"},
        {"", '.', "error: expression expected @0+0"},
        {"1e4000 * 1e4000", '.', "error: overflow @0+15"},
        {"12.5.3", '.', "error: invalid number \"12.5.3\" @0+6"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Expr);
        EXPECT_EQ(Calc(C.Expr, C.Separator), C.Expected);
    }
}

TEST(CalculatorTest, ALongInvalidNumberIsShortenedInTheMessage) {
    const std::string Long(100, 'x');
    EXPECT_EQ(Calc(Long), "error: invalid number \"" + std::string(64, 'x') + "...\" @0+100");
}

// Item 4 of the issue: no text can exhaust the stack; deep nesting is refused.
TEST(CalculatorTest, DeepNestingEndsInAnErrorNotAStackOverflow) {
    const int N = 100000;
    const std::string Balanced = std::string(N, '(') + "1" + std::string(N, ')');
    std::string Signs;
    for (int i = 0; i < N / 2; ++i)
        Signs += "-(";
    Signs += "1" + std::string(N / 2, ')');
    const struct {
        std::string Expr;
        const char* Message;
    } Cases[] = {
        {std::string(N, '('), "closing bracket \")\" expected"},
        {std::string(N, '-'), "expression expected"},
        {Balanced, "expression too complex"},
        {Signs, "expression too complex"},
        {"1" + std::string(N, '%'), "expression too complex"},
    };
    for (const auto& C : Cases) {
        TCalcContext Ctx;
        long double Value;
        EXPECT_FALSE(CalcEvaluate(Ctx, C.Expr, Value));
        EXPECT_EQ(Ctx.ErrorMessage, C.Message);
        EXPECT_EQ(Ctx.Nesting, 0);
    }
    // Nesting people write still works.
    EXPECT_EQ(Calc(std::string(60, '(') + "2+3" + std::string(60, ')') + "*2"), "10");
}

TEST(CalculatorTest, ScannersFindOperatorsAtDepthZero) {
    const std::string E = "-(1+2)*3 + 4e-2";
    TCalcToken T = CalcFindAddOp(E, 0, int32_t(E.size()), true);
    EXPECT_TRUE(T.Leading);
    EXPECT_EQ(T.OpPos, 0);
    T = CalcFindAddOp(E, 1, int32_t(E.size()), false);
    EXPECT_EQ(T.Op, '+');
    EXPECT_EQ(T.OpPos, 9); // not the one in brackets, not the exponent's sign
    T = CalcFindAddOp(E, 10, int32_t(E.size()), false);
    EXPECT_EQ(T.Op, ' ');
    EXPECT_EQ(T.OpPos, int32_t(E.size()));

    const std::string M = "3x (2)4";
    T = CalcFindMulOp(M, 0, int32_t(M.size()), true);
    EXPECT_TRUE(T.Implicit);
    EXPECT_EQ(T.OpPos, 1); // a letter right after a digit
    // An opening bracket after a letter is no multiplication; a digit after ")" is.
    T = CalcFindMulOp(M, 1, int32_t(M.size()), false);
    EXPECT_TRUE(T.Implicit);
    EXPECT_EQ(T.OpPos, 6);
}

// ---- The command on a document -------------------------------------------------------------

// Saves a range as the text of its paragraph (what the plain-text writer gives for it).
class TTextFiles : public TDocFileServices {
public:
    std::vector<std::string> Saved;
    bool SaveRange(TDoc& Doc, const TDocRange& Range, int32_t Format, TMemory& Out) override {
        if (Format != 6) return false;
        std::string S;
        Doc.GetRangeText(Range, S);
        Saved.push_back(S);
        Out.Append(S.data(), int32_t(S.size()));
        Out.Append("\r\n", 2);
        return true;
    }
};

class TClipboardShell : public test::TFakeShell, public TDesktopQueries, public TClipboardExchange {
public:
    std::vector<std::string> Results;
    uint32_t Locale = 0;
    void PutCalculationResult(const std::string& Text) override { Results.push_back(Text); }
    uint32_t UserDefaultLocale() override { return Locale; }
};

using TRecordingPresenter = test::TMessageRecorder;

std::vector<int32_t> PlayedSounds;

class CalculateCommandTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    TClipboardShell Shell;
    TTextFiles Files;
    TRecordingPresenter Presenter;
    std::unique_ptr<TDoc> Doc;

    void SetUp() override {
        test::SetDocumentShell(&Shell);
        test::SetDocumentHook(&TDocumentHooks::Files, &Files);
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Presenter);
        test::SetFoundationHook(&TFoundationHooks::PlayEvent,
                                [](int32_t Id) { PlayedSounds.push_back(Id); });
        PlayedSounds.clear();
        MessageDlgInfo = TMessageDlgInfo{};
        Doc = std::make_unique<TDoc>(false);
    }
    void TearDown() override {
        Doc.reset();
        test::SetFoundationHook(&TFoundationHooks::PlayEvent, nullptr);
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, nullptr);
        test::SetDocumentHook(&TDocumentHooks::Files, nullptr);
    }
    void Build(const std::vector<std::string>& Texts) {
        test::SetPlainBody(*Doc, Texts);
        Doc->SetFlag(dfSectionBoundsStale);
        Doc->Selection->Clear();
        MakePos(0, 0, Doc->Caret);
    }
    std::string Selected() {
        if (!Doc->HasSelection()) return "";
        std::string S;
        Doc->GetRangeText(*Doc->Selection->First(), S);
        return S;
    }
};

TEST_F(CalculateCommandTest, TheSelectedPartsAreAddedUpOntoTheClipboard) {
    Build({"Costs: 10.50", "1 + 2", "and 4"});
    const std::string Before = test::ParagraphSnapshot(*Doc);
    // From "10.50" over the whole second paragraph (with its mark) to "and" excluded.
    Doc->SetSelection(0, 7, 2, 0, 0);
    EXPECT_TRUE(Doc->CalculateExpression());
    ASSERT_EQ(Shell.Results.size(), 1u);
    EXPECT_EQ(Shell.Results[0], "13.50"); // 10.50 + 3, two decimals kept
    EXPECT_EQ(Files.Saved, (std::vector<std::string>{"10.50", "1 + 2"}));
    EXPECT_EQ(PlayedSounds, std::vector<int32_t>{2660});
    EXPECT_TRUE(Presenter.Errors.empty());
    // The document did not change and recorded nothing.
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    EXPECT_TRUE(Doc->UndoList.empty());
    EXPECT_FALSE(Doc->Modified);
}

TEST_F(CalculateCommandTest, NumbersFollowTheUsersDecimalSeparator) {
    Build({"12,50 + 0.25"});
    const struct {
        uint32_t Locale;
        const char* Expected;
    } Cases[] = {{0x0409, "12.75"}, {0x0407, "12,75"}}; // English (US), German
    for (const auto& C : Cases) {
        Shell.Locale = C.Locale;
        Shell.Results.clear();
        Doc->SetSelection(0, 0, 0, 12, 0);
        EXPECT_TRUE(Doc->CalculateExpression());
        EXPECT_EQ(Shell.Results, std::vector<std::string>{C.Expected});
    }
}

TEST_F(CalculateCommandTest, AFailingPartSelectsItsErrorSpanAndGivesNoResult) {
    Build({"Sum 6 + 1/0 here", "2 + 2"});
    Doc->SetSelection(1, 0, 1, 5, 0);
    Doc->SetSelection(0, 4, 0, 11, 4); // a second range: "6 + 1/0"
    ASSERT_EQ(Doc->Selection->Count(), 2);
    EXPECT_FALSE(Doc->CalculateExpression());
    EXPECT_TRUE(Shell.Results.empty());
    EXPECT_EQ(std::count(PlayedSounds.begin(), PlayedSounds.end(), 2660), 0);
    ASSERT_EQ(Presenter.Errors.size(), 1u);
    EXPECT_EQ(Presenter.Errors[0], "Calculation error: division by zero.");
    // The division is selected, the caret at its start.
    EXPECT_EQ(Selected(), "/0");
    EXPECT_EQ(Doc->Caret.Par, 0);
    EXPECT_EQ(Doc->Caret.Char, 9);
    EXPECT_TRUE(Services.Layout.Log.Has("ScrollCaretIntoView 1"));
}

// An error at a point (no span) selects nothing: the caret stands at the point.
TEST_F(CalculateCommandTest, AnErrorAtAPointLeavesTheCaretThere) {
    Build({"5 + -3"});
    Doc->SetSelection(0, 0, 0, 6, 0);
    EXPECT_FALSE(Doc->CalculateExpression());
    ASSERT_EQ(Presenter.Errors.size(), 1u);
    EXPECT_EQ(Presenter.Errors[0], "Calculation error: expression expected.");
    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(Doc->Caret.Char, 4);
}

TEST_F(CalculateCommandTest, WithoutASelectionItAsksAndDetectsOrRefuses) {
    Build({"We paid 12 + 30 dollars today.", "No numbers here at all."});
    MakePos(0, 12, Doc->Caret); // inside "+"'s neighbourhood

    Presenter.Answer = mbNo;
    EXPECT_FALSE(Doc->CalculateExpression());
    ASSERT_EQ(Presenter.Questions.size(), 1u);
    EXPECT_EQ(Presenter.Questions[0],
              "No calculable expression is currently selected in this document.\rWould you "
              "like Mervolin to try to detect, then select such an expression in the document?");
    ASSERT_EQ(Presenter.Infos.size(), 1u);
    EXPECT_EQ(Presenter.Infos[0], "The \"calculate expression\" operation can only be applied "
                                  "to a selection of text.\rMake a selection and try again.");

    // Yes: the expression is found and selected; nothing is computed yet.
    Presenter.Answer = mbYes;
    EXPECT_FALSE(Doc->CalculateExpression());
    EXPECT_EQ(Selected(), "12 + 30 dollars");
    EXPECT_TRUE(Shell.Results.empty());
    // Calculating the detected selection.
    EXPECT_TRUE(Doc->CalculateExpression());
    EXPECT_EQ(Shell.Results, std::vector<std::string>{"$42"});

    // Nothing to find.
    Doc->Selection->Clear();
    MakePos(1, 5, Doc->Caret);
    Presenter.Infos.clear();
    EXPECT_FALSE(Doc->CalculateExpression());
    ASSERT_EQ(Presenter.Infos.size(), 1u);
    EXPECT_EQ(Presenter.Infos[0], "Mervolin could not detect any calculable expression in this "
                                  "document.\rPlease, select the desired expression manually "
                                  "and try again.");
    EXPECT_FALSE(Doc->HasSelection());
}

TEST_F(CalculateCommandTest, DetectionLooksAtMostSixtyFourCharactersAroundTheCaret) {
    const std::string Far = "1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16"; // 38 characters
    const struct {
        std::string Text;
        int32_t Caret;
        std::string Expected;
    } Cases[] = {
        // The caret at the start: the whole 38 characters are within reach.
        {Far + " is the sum", 0, Far},
        // The caret at the end of a long run: only the last 64 characters are read.
        {Far + "+" + Far, 77, (Far + "+" + Far).substr(13)},
        // Leading slashes and colons are no part of what is selected.
        {"Ratio: 3/4", 10, "3/4"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        Build({C.Text});
        MakePos(0, C.Caret, Doc->Caret);
        EXPECT_TRUE(Doc->DetectExpression());
        EXPECT_EQ(Selected(), C.Expected);
    }
}

} // namespace
} // namespace mv
