/*
 * Sends character and paragraph format requests through a TDoc with a fixed three-paragraph body
 * and reads the outcome back character by character. A test fills a request, passes it to the
 * document inside Run, and then looks at the recorded operation or, where Run gives null, at the
 * typing format in CurCharFormat. Selection, caret and the global Options.Edit.FmtWithoutSel
 * together decide which text a request reaches, so the tests place them before acting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/FormatSteps.h"
#include "document/Operations.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

using test::AddParMark;
using test::Rng;
using test::FormatAt;
using test::AddPlain;
using test::AddRecord;

// Starts from the reset state, so a test names only the fields it wants changed; starting from
// DefaultCharFormat would carry concrete values for the others too.
TCharFormat Request() {
    TCharFormat F;
    ResetCharFormat(F);
    return F;
}

// Proofing that finds a five-character unit at the start of every paragraph.
class TUnitProofing : public TProofingServices {
public:
    // Ignores Pos.Char: for "Hello world" the span is characters 0 to 4 even when the caret stands
    // at 5.
    void FindWordAt(TDoc&, const TDocPos& Pos, TDocSpan& Span, int32_t& Extra) override {
        MakePos(Pos.Par, 0, Span.Pos);
        Span.Count = 5;
        Extra = 0;
    }
};

class CharFormattingTest : public ::testing::Test {
protected:
    // Declared before Doc, so it is built first and outlives the document.
    test::TFakeServices Services;
    TDoc Doc{true};
    // Copied before a test body changes the global Options; TearDown puts it back so that font
    // sizes and switches don't leak into other tests.
    TOptions SavedOptions = Options;

    // 0 "Hello world", 1 empty, 2 "abcdef" with "abc" at 10 pt and "def" at 12 pt.
    void SetUp() override {
        Doc.Paragraphs.clear();
        for (int i = 0; i < 3; ++i) {
            Doc.Paragraphs.push_back(std::make_unique<TPar>(&Doc));
            // The paragraphs are pushed straight into the list, so their index and the story count
            // below are set by hand.
            Doc.Par(i).Index = i;
            Doc.Par(i).ParFormat = DefaultParFormat;
        }
        Doc.StoryCounts = {3, 0, 0, 0};
        AddPlain(Doc.Par(0), "Hello world");
        AddParMark(Doc.Par(0));
        AddParMark(Doc.Par(1));
        // Sizes are in half points: 20 is 10 pt and 24 is 12 pt. A record holds for the text after
        // it until the next record of its kind.
        AddRecord(Doc.Par(2), cfSize, 20);
        AddPlain(Doc.Par(2), "abc");
        AddRecord(Doc.Par(2), cfSize, 24);
        AddPlain(Doc.Par(2), "def");
        AddParMark(Doc.Par(2));
        // SetUp also runs again inside some tests, so the typing format of the previous case has
        // to go as well.
        Doc.CurCharFormat = DefaultCharFormat;
    }
    void TearDown() override { Options = SavedOptions; }

    // Gives null when the call recorded no operation, which is how the tests tell a pure
    // typing-format change from a change of the text.
    template <class F> TOperation* Run(F&& Fn) { return test::RunOperation(Doc, 0, Fn); }
    // Puts caret and empty selection at one place. Selection->Clear() doesn't do that: it leaves
    // the empty range at the document's start.
    void CaretAt(int32_t P, int32_t C) {
        MakePos(P, C, Doc.Caret);
        Doc.Selection->SetRange(P, C, P, C);
    }
};

TEST_F(CharFormattingTest, ExclusiveAttributesFavourTheHigherField) {
    struct TCase {
        std::vector<int> On;
        std::vector<int> Expect; // fields expected on afterwards, of 4, 5, 9..14
    };
    // Strike and double strike exclude each other, as do small and all caps. Shadow and outline
    // may stand together, but both give way to emboss. Engrave stays beside all caps, since the
    // two don't compete.
    const TCase Cases[] = {
        {{cfStrike, cfDoubleStrike}, {cfDoubleStrike}},
        {{cfShadow, cfOutline, cfEmboss}, {cfEmboss}},
        {{cfShadow, cfOutline}, {cfShadow, cfOutline}},
        {{cfSmallCaps, cfAllCaps, cfEngrave}, {cfAllCaps, cfEngrave}},
    };
    const int Watched[] = {cfStrike, cfDoubleStrike, cfSmallCaps, cfAllCaps,
                           cfShadow, cfOutline,      cfEmboss,    cfEngrave};
    for (const TCase& C : Cases) {
        SetUp();
        TCharFormat F = Request();
        for (int n : C.On)
            F[n] = 1;
        const TDocRange R = Rng(0, 0, 0, 5);
        Run([&] { Doc.FormatFont(nullptr, &R, 0, F); });
        const TCharFormat Got = FormatAt(Doc, 0, 2);
        // Fields that were not requested are checked too, so a rival left on or a stray attribute
        // fails the case.
        for (int n : Watched) {
            const bool On = std::find(C.Expect.begin(), C.Expect.end(), n) != C.Expect.end();
            EXPECT_EQ(Got[n], On ? 1 : 0) << "field " << n;
        }
    }
}

TEST_F(CharFormattingTest, CaretInsideAWordFormatsTheWord) {
    Options.Edit.FmtWithoutSel = true;
    TCharFormat Bold = Request();
    Bold.Bold = 1;
    CaretAt(0, 2);
    ASSERT_NE(Run([&] { Doc.FormatFont(Doc.Selection.get(), nullptr, 0, Bold); }), nullptr);
    // The caret at 2 is inside "Hello": characters 0 to 4 turn bold, the space at 5 and the "w" at
    // 6 don't.
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(FormatAt(Doc, 0, c).Bold, c < 5 ? 1 : 0) << c;

    // At the word's first character only the typing format changes.
    TCharFormat Italic = Request();
    Italic.Italic = 1;
    CaretAt(0, 6);
    Doc.SetFlag(dfReady);
    EXPECT_EQ(Run([&] { Doc.FormatFont(Doc.Selection.get(), nullptr, 0, Italic); }), nullptr);
    EXPECT_EQ(Doc.CurCharFormat.Italic, 1);
    EXPECT_TRUE(Doc.Flag(dfCaretFormatChanged));
    EXPECT_EQ(FormatAt(Doc, 0, 7).Italic, 0);

    // With the option off the word is left alone.
    Options.Edit.FmtWithoutSel = false;
    // Position 8 is inside "world", where the option would have made the word bold.
    CaretAt(0, 8);
    EXPECT_EQ(Run([&] { Doc.FormatFont(Doc.Selection.get(), nullptr, 0, Bold); }), nullptr);
}

TEST_F(CharFormattingTest, ALanguageReachesTheUnitBeforeTheCaret) {
    TUnitProofing Proofing;
    const TDocumentHooks Old = DocumentHooks();
    test::SetDocumentHook(&TDocumentHooks::Proofing, &Proofing);
    // With the option off the caret's word is not a target, so a change of the text can only come
    // from the unit the proofing service reports.
    Options.Edit.FmtWithoutSel = false;
    Doc.SetFlag(dfApplyingLanguage);
    TCharFormat Lang = Request();
    Lang.Language = 0x407;
    CaretAt(0, 5); // just after "Hello"
    ASSERT_NE(Run([&] { Doc.FormatFont(Doc.Selection.get(), nullptr, 0, Lang); }), nullptr);
    EXPECT_EQ(FormatAt(Doc, 0, 0).Language, 0x407);
    EXPECT_EQ(FormatAt(Doc, 0, 4).Language, 0x407);
    EXPECT_NE(FormatAt(Doc, 0, 5).Language, 0x407);
    SetDocumentHooks(Old);
}

TEST_F(CharFormattingTest, CaretInAnEmptyParagraphFormatsItsMark) {
    Options.Edit.FmtWithoutSel = true;
    TCharFormat Italic = Request();
    Italic.Italic = 1;
    CaretAt(1, 0);
    // The mark is character 0 of a paragraph without text, so the change is recorded there.
    ASSERT_NE(Run([&] { Doc.FormatFont(Doc.Selection.get(), nullptr, 0, Italic); }), nullptr);
    EXPECT_EQ(FormatAt(Doc, 1, 0).Italic, 1);
}

// Typing and Enter leave the selection cleared (an empty range at the document's start) and
// only the caret moves: a format or paragraph change without a selection acts at the caret.
TEST_F(CharFormattingTest, WithoutASelectionTheCaretIsWhereTheFormatGoes) {
    Options.Edit.FmtWithoutSel = true;
    struct TCase {
        int32_t Par, Char;
        bool ViaSelection; // the selection passed as the fragment, or nothing passed
    };
    const TCase Cases[] = {{1, 0, false}, {1, 0, true}, {2, 1, false}};
    for (const TCase& C : Cases) {
        // A fresh body for each case; the size set by the previous one would otherwise still be
        // there.
        SetUp();
        MakePos(C.Par, C.Char, Doc.Caret);
        Doc.Selection->Clear();
        TCharFormat Size = Request();
        Size.Size = 32;
        const TCompoundFragment* Frag = C.ViaSelection ? Doc.Selection.get() : nullptr;
        ASSERT_NE(Run([&] { Doc.FormatFont(Frag, nullptr, 0, Size); }), nullptr) << C.Par;
        EXPECT_EQ(FormatAt(Doc, C.Par, C.Char).Size, 32) << C.Par;
        EXPECT_NE(FormatAt(Doc, 0, 0).Size, 32) << "the first paragraph took the format";
        // "Hello world" has eleven characters, so 11 is its mark.
        EXPECT_NE(FormatAt(Doc, 0, 11).Size, 32) << "the first paragraph's mark took it";
    }
    // The paragraph format goes to the caret's paragraph too.
    SetUp();
    MakePos(2, 3, Doc.Caret);
    Doc.Selection->Clear();
    TParFormat Centre;
    ResetParFormat(Centre);
    Centre.Alignment = 1;
    Run([&] { Doc.FormatParagraphs(nullptr, nullptr, Centre); });
    EXPECT_EQ(Doc.Par(2).ParFormat.Alignment, 1);
    EXPECT_NE(Doc.Par(0).ParFormat.Alignment, 1);
}

TEST_F(CharFormattingTest, StepsOfTheTypingFormat) {
    Options.General.FontSizes = {16, 20, 24, 36};
    Options.Edit.FmtWithoutSel = true;
    struct TCase {
        int32_t Field, Value, Step, Expect;
    };
    // Steps of 2000 and -2000 go to the neighbour in FontSizes: 24 gives 36 or 20, and the ends 36
    // and 16 stay. 2110 and 2050 work as percentages: 110% of 24 is 26.4, giving 26, and 50% is
    // 12. Small steps are added and held within limits: 3 - 10 ends at 2. The spacing rows fit an
    // odd value being moved away from zero first: 3 becomes 4, and -3 becomes -4, which plus 10 is
    // 6.
    const TCase Cases[] = {
        {cfSize, 24, 2000, 36},         {cfSize, 24, -2000, 20},
        {cfSize, 36, 2000, 36},         {cfSize, 16, -2000, 16},
        {cfSize, 24, 2110, 26},         {cfSize, 24, 2050, 12},
        {cfSize, 2000, 1, 2000},        {cfSize, 3, -10, 2},
        {cfSpacing, 3, 0, 4},           {cfSpacing, -3, 10, 6},
        {cfSpacing, 19999, 100, 20000}, {cfVertOffset, 995, 10, 1000},
        {cfScale, 100, 10, 110},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Field << " " << C.Value << " " << C.Step);
        // This is a word's first character, so even with the option on only the typing format
        // steps and Run gives null.
        CaretAt(0, 0);
        Doc.CurCharFormat[C.Field] = C.Value;
        EXPECT_EQ(Run([&] { Doc.StepCharFormat(Doc.Selection.get(), nullptr, C.Field, C.Step); }),
                  nullptr);
        EXPECT_EQ(Doc.CurCharFormat[C.Field], C.Expect);
    }
}

TEST_F(CharFormattingTest, StepsOverASelection) {
    // One value over the selection: a step landing on it records nothing.
    Doc.Selection->SetRange(0, 0, 0, 5);
    // The step starts from the typing format, not from the text's own 24: 2000 is the largest
    // size, so 2000 + 1 stays 2000.
    Doc.CurCharFormat.Size = 2000;
    EXPECT_EQ(Run([&] { Doc.StepCharFormat(Doc.Selection.get(), nullptr, cfSize, 1); }), nullptr);
    Doc.CurCharFormat.Size = 24;
    Run([&] { Doc.StepCharFormat(Doc.Selection.get(), nullptr, cfSize, 2); });
    EXPECT_EQ(FormatAt(Doc, 0, 0).Size, 26);
    EXPECT_EQ(FormatAt(Doc, 0, 6).Size, 24);

    // Mixed sizes: each run grows from its own size.
    Doc.CurCharFormat.Size = NotSet;
    // The range covers "bc" at 20 and "de" at 24, hence two suboperations giving 22 and 26; "a"
    // and "f" lie outside and keep their sizes.
    const TDocRange R = Rng(2, 1, 2, 5);
    TOperation* Op = Run([&] { Doc.StepCharFormat(nullptr, &R, cfSize, 2); });
    ASSERT_NE(Op, nullptr);
    EXPECT_EQ(Op->SubOperations.size(), 2u);
    const int32_t Expect[] = {20, 22, 22, 26, 26, 24};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(FormatAt(Doc, 2, c).Size, Expect[c]) << c;
}

TEST_F(CharFormattingTest, FormatBrushAppliesStyleOrFormats) {
    TStyleList& Sheet = *Doc.Styles;
    for (const char* Name : {"Normal", "Title"}) {
        auto S = std::make_unique<TStyle>(&Sheet);
        S->Name = S->DisplayName = Name;
        ResetCharFormat(S->CharFormat);
        ResetParFormat(S->ParFormat);
        Sheet.Add(std::move(S));
    }
    // "Title" was added second, so 1 is also the style number expected in the paragraph format.
    Sheet[1].CharFormat.Size = 40;
    Doc.Selection->SetRange(0, 0, 0, 5);
    const std::string Title = "title", Missing = "Nothing";
    // The name is found although its case differs. Only "Hello" is selected, yet character 8 takes
    // the style's size: a style goes to the whole paragraph.
    Run([&] { Doc.ApplyFormatBrush(Request(), TParFormat{}, &Title); });
    EXPECT_EQ(Doc.Par(0).ParFormat.Style, 1);
    EXPECT_EQ(FormatAt(Doc, 0, 8).Size, 40);
    EXPECT_EQ(Run([&] { Doc.ApplyFormatBrush(Request(), TParFormat{}, &Missing); }), nullptr);

    TCharFormat Red = Request();
    Red.Color = 0xFF;
    TParFormat Centre;
    ResetParFormat(Centre);
    Centre.Alignment = 1;
    Doc.Selection->SetRange(2, 0, 2, 2);
    // Without a style name the colour goes to the two selected characters only, while the
    // alignment goes to their paragraph.
    Run([&] { Doc.ApplyFormatBrush(Red, Centre, nullptr); });
    EXPECT_EQ(FormatAt(Doc, 2, 1).Color, 0xFF);
    EXPECT_EQ(FormatAt(Doc, 2, 2).Color, AutoColor);
    EXPECT_EQ(Doc.Par(2).ParFormat.Alignment, 1);
}

} // namespace
} // namespace mv
