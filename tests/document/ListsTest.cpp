/*
 * Checks list numbering: the labels that paragraphs get from their list and level, the commands
 * that apply, copy, change, merge and remove lists, and the reading of labels typed by hand. A
 * test builds plain paragraphs, adds a list to the document, and either joins paragraphs to it
 * directly or performs a list command on the selection. Direct changes show in the labels only
 * after UpdateListNumbers, while the commands are expected to leave the labels up to date
 * themselves. Undo is checked against a snapshot of the paragraphs taken before the command. Tests
 * that install their own layout, shell or message hooks put the former ones back before their
 * local objects go.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/ReplaceText.h"
#include "foundation/Styles.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

// ASCII view of UTF-16 text; placeholders show as digits in braces.
std::string Ascii(const WideString& W) {
    // Codes 0 to 8 are the level placeholders; code 9 is already a real tab and stays a character.
    // Other characters are cut to one byte, so the result is readable only for ASCII text.
    std::string S;
    for (char16_t c : W)
        S += c < 9 ? "{" + std::to_string(int(c)) + "}" : std::string(1, char(c));
    return S;
}

// Widens byte by byte without decoding, so it suits ASCII literals only; a byte from 0x80 up could
// be sign-extended to a different character.
WideString W(const std::string& S) {
    return WideString(S.begin(), S.end());
}

// The fixture keeps one document for a whole test. Loops over cases call Build again on that same
// document instead of making a new one, so a case must set up all the state it depends on.
class ListsTest : public ::testing::Test {
protected:
    // Declared before Doc, so the fake services exist before the document is made and are
    // destroyed after it.
    test::TFakeServices Services;
    std::unique_ptr<TDoc> Doc = std::make_unique<TDoc>(false);

    // Most tests look only at label text, so the fake layout makes no lines. A test that needs to
    // see lines kept or dropped switches this on for itself.
    void SetUp() override { Services.Layout.MakeLines = false; }

    // Body paragraphs with these texts, each with its paragraph mark.
    void Build(const std::vector<std::string>& Texts) {
        test::SetPlainBody(*Doc, Texts);
        // The body was replaced without an operation, so whatever the document remembered about
        // the former paragraphs is reset by hand: the section bounds, the selection and the caret.
        Doc->SetFlag(dfSectionBoundsStale);
        Doc->Selection->Clear();
        MakePos(0, 0, Doc->Caret);
    }

    // A list whose level n reads "<number of level 0>.<...>.<number of level n>." (or
    // "<number>." alone for a one-level list), indented 360 twips a level.
    TAutoList* AddList(bool Single, int32_t Format = nfDecimal) {
        // The document owns the list through a unique_ptr, so the raw pointer returned stays good
        // when more lists are added, for as long as this list remains in Doc->Lists.
        auto L = std::make_unique<TAutoList>();
        L->SingleLevel = Single ? 1 : 0;
        for (int n = 0; n < ListLevelCount; ++n) {
            TListLevel& Lv = L->Levels[size_t(n)];
            Lv.NumberFormat = Format;
            // A one-level list starts at k = n, so each level shows just its own number. For n = 2
            // the text is {2}. in a one-level list and {0}.{1}.{2}. in a multilevel one.
            for (int k = Single ? n : 0; k <= n; ++k) {
                Lv.LevelText += char16_t(k);
                Lv.LevelText += u'.';
            }
            Lv.ParFormat.FirstIndent = -360;
            Lv.ParFormat.LeftIndent = 360 * (n + 1);
        }
        Doc->Lists.push_back(std::move(L));
        return Doc->Lists.back().get();
    }

    // One paragraph "x" with a format record in front.
    void SetParagraph(int32_t Language, int Field = cfLanguage) {
        // Build gives the paragraph a plain body; the record has to stand before the text, so the
        // content is cleared and written again. Text and Chars describe the same characters and
        // are cleared together, and the paragraph mark, lost with them, is added back.
        Build({""});
        TPar& P = Doc->Par(0);
        P.Text.Clear();
        P.Chars.Clear();
        AddRecord(P, Field, Language);
        AddPlain(P, "x");
        AddParMark(P);
    }

    // Writes the format directly, with no operation and nothing to undo. The paragraph refers to
    // its list by handle, and its label stays as it was until UpdateListNumbers runs.
    void Join(int32_t Par, TAutoList* L, int32_t Level) {
        Doc->Par(Par).ParFormat.SetListHandle(L->Handle());
        Doc->Par(Par).ParFormat.ListLevel = Level;
    }

    // The label's characters (Unicode records, tab, plain bytes).
    std::string Label(int32_t Par) {
        // A paragraph without a label gives an empty string, so leaving a list can be tested by
        // comparing with "".
        const TPar& P = Doc->Par(Par);
        std::string S;
        if (!P.LabelPar()) return S;
        const TMemory& T = P.LabelPar()->Text;
        // Format records match none of the branches and are stepped over by their length, so the
        // result holds the visible characters alone. A special character other than a tab shows as
        // '?', which makes an unexpected one fail the comparison.
        for (int32_t Pos = 0; Pos < T.Size;) {
            const TTextItem R = TextItemAt(T, Pos);
            if (R.Code == rcUnicodeChar)
                S += char(R.Value);
            else if (R.Code == rcSpecialChar)
                S += R.Value == scTab ? '\t' : '?';
            else if (R.Code == TTextItem::Plain)
                S.append(reinterpret_cast<const char*>(T.Data + Pos), size_t(R.Len));
            Pos += R.Len;
        }
        return S;
    }
    // One entry for each paragraph, with "" where there is no label, so a comparison also catches
    // a label on a paragraph that should have none.
    std::vector<std::string> Labels() {
        std::vector<std::string> V;
        for (int32_t p = 0; p < Doc->ParCount(); ++p)
            V.push_back(Label(p));
        return V;
    }

    // CharCount includes the paragraph mark, so the range ends behind the mark of the last
    // paragraph and covers whole paragraphs.
    void Select(int32_t FromPar, int32_t ToPar) {
        Doc->Selection->SetRange(FromPar, 0, ToPar, Doc->Par(ToPar).CharCount());
    }
    TPerformResult Perform(uint8_t Opcode, const TOpArgs& Args) {
        return Doc->PerformOperation(Opcode, Args);
    }
};

// Letters repeat past the alphabet: 28 is 26 + 2, so the second letter stands twice, "BB". Decimal
// keeps a minus sign while the ordinal drops it, -2 giving "2nd". Roman zero, bullets, no
// numbering and the unlisted format 12 all give empty text.
TEST_F(ListsTest, NumbersInEveryFormat) {
    // 0x409 is the Windows language identifier for US English, which the English suffixes and
    // number words below depend on.
    SetParagraph(0x409);
    struct TCase {
        int32_t Format, N;
        const char* Text;
    } Cases[] = {
        {nfDecimal, 7, "7"},
        {nfDecimal, -3, "-3"},
        {nfUpperRoman, 14, "XIV"},
        {nfLowerRoman, 4, "iv"},
        {nfUpperLetter, 28, "BB"},
        {nfLowerLetter, 1, "a"},
        {nfOrdinal, 21, "21st"},
        {nfOrdinal, -2, "2nd"},
        {nfCardinalText, 21, "Twenty-one"},
        {nfOrdinalText, 2, "Second"},
        {nfDecimalZero, 5, "05"},
        {nfDecimalZero, 10, "10"},
        {nfBullet, 3, ""},
        {nfNone, 3, ""},
        {12, 3, ""},
        {nfUpperRoman, 0, ""},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(Ascii(Doc->FormatListNumber(0, C.N, C.Format)), C.Text)
            << "format " << C.Format << " n " << C.N;
    // The word formats speak the language at the paragraph's end.
    SetParagraph(0x407);
    // 0x407 is German, where an ordinal is the number with a full stop, so the "3rd" of English
    // becomes "3.".
    EXPECT_EQ(Ascii(Doc->FormatListNumber(0, 3, nfOrdinal)), "3.");
}

TEST_F(ListsTest, LevelsRestartUnlessToldNotTo) {
    // Levels 0, 1, 1, 0, 1: the level-0 item restarts level 1.
    for (bool NoRestart : {false, true}) {
        SCOPED_TRACE(NoRestart);
        Build({"a", "b", "c", "d", "e"});
        TAutoList* L = AddList(false);
        // Items b and c take 1.1. and 1.2., then d starts item 2. Normally e begins again at 2.1.;
        // with NoRestart level 1 counts on from 2 to 3, giving 2.3.
        L->Levels[1].NoRestart = NoRestart;
        const int32_t Levels[] = {0, 1, 1, 0, 1};
        for (int32_t p = 0; p < 5; ++p)
            Join(p, L, Levels[p]);
        Doc->UpdateListNumbers();
        EXPECT_EQ(Labels(), (std::vector<std::string>{"1.\t", "1.1.\t", "1.2.\t", "2.\t",
                                                      NoRestart ? "2.3.\t" : "2.1.\t"}));
    }
}

TEST_F(ListsTest, NumberingCases) {
    struct TCase {
        const char* Name;
        bool Single;
        std::vector<int32_t> Levels;
        std::vector<std::string> Expected;
        // Lambdas without captures convert to this plain function pointer. Setup runs after
        // AddList has filled the levels and before the numbering pass, so it can replace any
        // default of the list.
        void (*Setup)(TAutoList&);
    } Cases[] = {
        // An item after a lower-level one without an item of its own level counts as the
        // second.
        {"lower level first", false, {1, 0}, {"1.1.\t", "2.\t"}, [](TAutoList&) {}},
        // Level 1 after a level-2 item that followed a level-0 one: the level-0 item ends
        // the search, the level-2 item makes it the second.
        {"deeper first", false, {0, 2, 1}, {"1.\t", "1.1.1.\t", "1.2.\t"}, [](TAutoList&) {}},
        // A deeper item below a new level-0 item shows the middle level restarted, though no
        // item of the middle level came since.
        {"middle level restarts",
         false,
         {0, 1, 1, 0, 2},
         {"1.\t", "1.1.\t", "1.2.\t", "2.\t", "2.1.1.\t"},
         [](TAutoList&) {}},
        // Without restarts the deeper levels count on below a new level-0 item.
        {"no restart deep",
         false,
         {0, 2, 0, 2},
         {"1.\t", "1.1.1.\t", "2.\t", "2.1.2.\t"},
         [](TAutoList& L) { L.Levels[2].NoRestart = 1; }},
        // Legal numbering shows the other levels' numbers in decimal.
        {"legal",
         false,
         {0, 0, 1},
         {"I.\t", "II.\t", "2.1.\t"},
         [](TAutoList& L) {
             L.Levels[0].NumberFormat = nfUpperRoman;
             L.Levels[1].NumberFormat = nfLowerLetter;
             L.Levels[1].Legal = 1;
         }},
        {"without legal",
         false,
         {0, 0, 1},
         {"I.\t", "II.\t", "II.a.\t"},
         [](TAutoList& L) {
             // The same levels without Legal: each number keeps the format of its own level, so
             // the third label is "II.a.".
             L.Levels[0].NumberFormat = nfUpperRoman;
             L.Levels[1].NumberFormat = nfLowerLetter;
         }},
        // A one-level list numbers every paragraph on level 0, whatever its level.
        {"one level", true, {0, 3, 8}, {"1.\t", "2.\t", "3.\t"}, [](TAutoList&) {}},
        {"start and space",
         true,
         {0, 0},
         {"5) ", "6) "},
         [](TAutoList& L) {
             // Counting begins at Start, so the two items are 5 and 6, and lfSpace puts a space
             // where the other cases have a tab.
             L.Levels[0].Start = 5;
             L.Levels[0].LevelText = {char16_t(0), u')'};
             L.Levels[0].Follow = lfSpace;
         }},
        {"nothing follows",
         true,
         {0},
         {"1."},
         [](TAutoList& L) { L.Levels[0].Follow = lfNothing; }},
        // A tab in the level text (code 9, just past the level placeholders) is text.
        {"literal tab",
         true,
         {0},
         {"1\tx"},
         [](TAutoList& L) {
             // Only codes below 9 stand for levels, so the tab here must come out as a character
             // of the label. With lfNothing no second tab follows, which leaves exactly "1", the
             // tab and "x".
             L.Levels[0].LevelText = {char16_t(0), u'\t', u'x'};
             L.Levels[0].Follow = lfNothing;
         }},
        {"bullet",
         true,
         {0, 0},
         {"*\t", "*\t"},
         [](TAutoList& L) {
             // The level text has no placeholder, so the item count has nowhere to show and both
             // labels are the same.
             L.Levels[0].NumberFormat = nfBullet;
             L.Levels[0].LevelText = u"*";
         }},
        {"leading zero",
         true,
         std::vector<int32_t>(10, 0),
         {"01.\t", "02.\t", "03.\t", "04.\t", "05.\t", "06.\t", "07.\t", "08.\t", "09.\t", "10.\t"},
         [](TAutoList& L) { L.Levels[0].NumberFormat = nfDecimalZero; }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Build(std::vector<std::string>(C.Levels.size(), "text"));
        TAutoList* L = AddList(C.Single);
        C.Setup(*L);
        for (size_t p = 0; p < C.Levels.size(); ++p)
            Join(int32_t(p), L, C.Levels[p]);
        Doc->UpdateListNumbers();
        EXPECT_EQ(Labels(), C.Expected);
    }
}

// The paragraphs of the two lists alternate, which shows that an item of one list neither advances
// nor restarts the count of the other.
TEST_F(ListsTest, TwoListsCountApartAndLeavingEmptiesTheLabel) {
    Build({"a", "b", "c", "d"});
    TAutoList* A = AddList(true);
    TAutoList* B = AddList(true, nfLowerLetter);
    Join(0, A, 0);
    Join(1, B, 0);
    Join(2, A, 0);
    Join(3, B, 0);
    Doc->UpdateListNumbers();
    EXPECT_EQ(Labels(), (std::vector<std::string>{"1.\t", "a.\t", "2.\t", "b.\t"}));
    // Handle 0 means no list. Paragraph 1 loses its label, and paragraph 3, which was the second
    // item of B, becomes its first and changes from "b." to "a.".
    Doc->Par(1).ParFormat.List = 0;
    Doc->UpdateListNumbers();
    EXPECT_EQ(Labels(), (std::vector<std::string>{"1.\t", "", "2.\t", "a.\t"}));
    EXPECT_FALSE(Doc->Par(1).HasListLabel());
}

TEST_F(ListsTest, LabelRecordsCarryTheLabelFormatAndSwitchBack) {
    Build({"x"});
    TAutoList* L = AddList(true);
    L->Levels[0].CharFormat.Color = 0xFF;
    Join(0, L, 0);
    Doc->UpdateListNumbers();
    ASSERT_NE(Doc->Par(0).LabelPar(), nullptr);
    // The expected bytes: the level's colour, the two characters of "1.", the colour set back,
    // then the tab. The switch back comes before the tab, so the level's colour covers only the
    // number text.
    TMemory Want;
    AppendControlRecord(Want, cfColor, 0xFF);
    AppendControlRecord(Want, rcUnicodeChar, '1');
    AppendControlRecord(Want, rcUnicodeChar, '.');
    AppendControlRecord(Want, cfColor, DefaultCharFormat.Color);
    AppendControlRecord(Want, rcSpecialChar, scTab);
    const TPar& Lab = *Doc->Par(0).LabelPar();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Lab.Text.Data), size_t(Lab.Text.Size)),
              std::string(reinterpret_cast<const char*>(Want.Data), size_t(Want.Size)));
    // Chars holds one byte a character: 0x12 for each of the two Unicode records and 9 for the
    // tab. The colour records are not characters and add nothing here.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Lab.Chars.Data), size_t(Lab.Chars.Size)),
              std::string("\x12\x12\x09"));
    EXPECT_TRUE(Lab.Flags & pfListLabel);
    // The label is a paragraph of its own and must lead back to the paragraph it belongs to.
    EXPECT_EQ(Lab.OwnerPar(), &Doc->Par(0));
}

TEST_F(ListsTest, BulletsDropTheParagraphEndsEmphasisNumbersKeepIt) {
    // The paragraph is bold and underlined up to its end. A bullet ignores that bold unless its
    // level sets bold itself, a number takes it over, and the underline reaches neither.
    struct TCase {
        int32_t Format;
        int32_t LevelBold;
        bool Bold;
    } Cases[] = {{nfBullet, NotSet, false}, {nfBullet, 1, true}, {nfDecimal, NotSet, true}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Format);
        Build({""});
        TPar& P = Doc->Par(0);
        P.Text.Clear();
        P.Chars.Clear();
        AddRecord(P, cfBold, 1);
        AddRecord(P, cfUnderline, 1);
        AddPlain(P, "bold");
        AddParMark(P);
        TAutoList* L = AddList(true, C.Format);
        L->Levels[0].CharFormat.Bold = C.LevelBold;
        Join(0, L, 0);
        Doc->UpdateListNumbers();
        // The format in force at the label's first character.
        const TMemory& T = P.LabelPar()->Text;
        // Steps over the records in front of the first label character. Applying just those
        // records to the default format gives the format that character is drawn with.
        int32_t At = 0;
        while (At < T.Size && TextItemAt(T, At).Code != rcUnicodeChar)
            At += TextItemAt(T, At).Len;
        TCharFormat F = DefaultCharFormat;
        ApplyCharFormatRecords(F, T.Bytes(), At);
        EXPECT_EQ(F.Bold == 1, C.Bold);
        EXPECT_EQ(F.Underline, 0);
    }
}

TEST_F(ListsTest, AnUnchangedLabelIsNotRebuilt) {
    Build({"a", "b"});
    TAutoList* L = AddList(true);
    Join(0, L, 0);
    Join(1, L, 0);
    // Labels need real lines here, since the test tells an untouched label by the lines it still
    // has.
    Services.Layout.MakeLines = true;
    Doc->UpdateListNumbers();
    ASSERT_FALSE(Doc->Par(1).LabelPar()->Lines.empty());
    // A pass that changes no label leaves the labels' and the paragraphs' lines alone.
    Doc->Par(1).Flags |= pfLaidOut;
    // The first pass may have logged its own layout calls. Clearing the log makes the check below
    // speak for the second pass only.
    Services.Layout.Log.Clear();
    Doc->UpdateListNumbers();
    EXPECT_TRUE(Doc->Par(1).Flags & pfLaidOut);
    EXPECT_FALSE(Doc->Par(1).LabelPar()->Lines.empty());
    EXPECT_FALSE(Services.Layout.Log.HasPrefix("BuildLines"));
    // A new number does.
    Doc->Par(0).ParFormat.List = 0;
    Doc->UpdateListNumbers();
    // Paragraph 0 left the list, so this label changes from "2." to "1."; a changed label must
    // also take the laid-out mark from its paragraph, or the old line would stay.
    EXPECT_FALSE(Doc->Par(1).Flags & pfLaidOut);
    EXPECT_EQ(Label(1), "1.\t");
}

// Lays a paragraph out on one line: 10 units a character, a tab to the next multiple of 100.
class TMeasuringLayout : public test::TFakeLayout {
public:
    // Positions gets one entry more than there are characters: the left edge of each and the end
    // of the last. The width arguments are ignored because everything goes on one line.
    void BuildLines(TPar& Par, int32_t, int32_t) override {
        Par.Lines.clear();
        auto L = std::make_unique<TLine>();
        L->Par = &Par;
        L->CharCount = Par.CharCount();
        int32_t X = 0;
        L->Positions.push_back(X);
        for (int32_t i = 0; i < Par.CharCount(); ++i) {
            // After "1." X is 20, so the tab goes to (20 / 100 + 1) * 100 = 100. A tab that starts
            // exactly on a stop moves on to the next one, from 100 to 200.
            X = Par.Chars.Data[i] == scTab ? (X / 100 + 1) * 100 : X + 10;
            L->Positions.push_back(X);
        }
        Par.Lines.push_back(std::move(L));
    }
};

TEST_F(ListsTest, CentredAndRightNumbersMoveLeftOfTheirTabStop) {
    TMeasuringLayout Layout;
    test::SetDocumentLayout(&Layout);
    // "1." is 20 units wide, so right alignment (2) moves it left by 20 and centring (1) by 10. A
    // following space belongs to the width, making it 30 and the shifts 30 and 15. A following tab
    // does not count, and its end stays at 100.
    struct TCase {
        uint8_t Align;
        uint8_t Follow;
        int32_t Shift;
        std::vector<int32_t> Positions;
    } Cases[] = {
        {0, lfTab, 0, {0, 10, 20, 100}},
        {2, lfTab, 20, {-20, -10, 0, 100}}, // the tab still reaches its stop
        {1, lfTab, 10, {-10, 0, 10, 100}},
        {2, lfSpace, 30, {-30, -20, -10, 0}}, // the space counts
        {1, lfSpace, 15, {-15, -5, 5, 15}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(int(C.Align) * 10 + C.Follow);
        Build({"x"});
        TAutoList* L = AddList(true);
        L->Levels[0].NumberAlignment = C.Align;
        L->Levels[0].Follow = C.Follow;
        Join(0, L, 0);
        Doc->UpdateListNumbers();
        const TPar& Lab = *Doc->Par(0).LabelPar();
        EXPECT_EQ(Lab.LabelShift(), C.Shift);
        EXPECT_EQ(Lab.LabelAlign(), C.Align);
        ASSERT_EQ(Lab.Lines.size(), 1u);
        EXPECT_EQ(Lab.Lines[0]->Positions, C.Positions);
    }
    // The layout used so far is a local object, so the fixture's own must be installed again
    // before this one goes out of scope.
    test::SetDocumentLayout(&Services.Layout);
}

TEST_F(ListsTest, APictureBulletStandsInTheLabel) {
    Build({"x"});
    TAutoList* L = AddList(true, nfBullet);
    auto Pic = std::make_unique<TDocPicture>(Doc.get());
    Pic->Height = 240;
    // The level holds a plain pointer and does not own the picture; the test keeps it alive and
    // can change its height between passes.
    L->Levels[0].PictureBullet = Pic.get();
    Join(0, L, 0);
    Doc->UpdateListNumbers();
    const TPar& Lab = *Doc->Par(0).LabelPar();
    // The picture takes the place of the whole level text: no placeholder or full stop remains,
    // only the picture character and the tab.
    ASSERT_EQ(Lab.CharCount(), 2);
    EXPECT_EQ(Lab.Chars.Data[0], PictureCharByte);
    EXPECT_EQ(Lab.Chars.Data[1], scTab);
    EXPECT_GT(Lab.BulletScaleX(), 0);
    // Equal scales in both directions keep the proportions of the picture.
    EXPECT_EQ(Lab.BulletScaleX(), Lab.BulletScaleY());
    // A picture without a height (nothing to scale by) keeps its own size.
    for (const int32_t Height : {0, -240}) {
        Pic->Height = Height;
        Doc->UpdateListNumbers();
        const TPar& Flat = *Doc->Par(0).LabelPar();
        EXPECT_EQ(Flat.BulletScaleX(), 100) << Height;
        EXPECT_EQ(Flat.BulletScaleY(), 100) << Height;
    }
    // The level still points to the picture, so the document takes it over here; otherwise the
    // pointer would dangle once the test's local variable is gone.
    Doc->Objects.push_back(std::move(Pic));
}

TEST_F(ListsTest, EnterInAnEmptyListItemEndsTheList) {
    Build({"item", ""});
    TAutoList* L = AddList(true);
    Join(0, L, 0);
    Join(1, L, 0);
    Doc->UpdateListNumbers();
    MakePos(1, 0, Doc->Caret);
    TMemory Enter;
    Enter.AppendByte(13);
    ASSERT_TRUE(Doc->PerformOperation(opTypeFormattedText,
                                      TOpArgs{&static_cast<const TMemory&>(Enter), uint16_t(0)})
                    .Recorded());
    // Enter still adds its paragraph. The empty item leaves the list and the new paragraph starts
    // outside it too, while the item above keeps its number.
    ASSERT_EQ(Doc->ParCount(), 3);
    EXPECT_TRUE(Doc->Par(0).ParFormat.HasList());
    EXPECT_FALSE(Doc->Par(1).ParFormat.HasList());
    EXPECT_FALSE(Doc->Par(2).ParFormat.HasList());
    EXPECT_EQ(Labels(), (std::vector<std::string>{"1.\t", "", ""}));
}

TEST_F(ListsTest, StyleControlledParagraphsAreLeftAlone) {
    Build({"a", "b"});
    TAutoList* L = AddList(true);
    TAutoList* Other = AddList(true);
    Doc->Styles = std::make_unique<TStyleList>(Doc.get());
    // Styles are referred to by index in the order they are added: this one is 0 and carries no
    // list, the next is 1 and carries Other.
    Doc->Styles->Add(std::make_unique<TStyle>(Doc->Styles.get()));
    auto Listed = std::make_unique<TStyle>(Doc->Styles.get());
    Listed->ParFormat.SetListHandle(Other->Handle());
    Listed->Name = "Listed";
    Doc->Styles->Add(std::move(Listed));
    Doc->Par(0).ParFormat.Style = 0;
    Doc->Par(1).ParFormat.Style = 1;
    Join(1, Other, 0);
    Select(0, 1);
    // Both paragraphs are selected, but the list of paragraph 1 comes from its style, so the
    // command changes paragraph 0 alone. Removing the list below follows the same rule.
    Perform(opApplyList, TOpArgs{std::any(L)});
    EXPECT_EQ(Doc->Par(0).ParFormat.List, int32_t(L->Handle()));
    EXPECT_EQ(Doc->Par(1).ParFormat.List, int32_t(Other->Handle()));
    Perform(opRemoveList, TOpArgs{});
    EXPECT_FALSE(Doc->Par(0).ParFormat.HasList());
    EXPECT_EQ(Doc->Par(1).ParFormat.List, int32_t(Other->Handle()));
    // Mixed styles may be formatted directly; one list-carrying style may not, and the
    // question's Yes opens that style's list format dialog (No opens nothing).
    struct TListPrompts : test::TFakeShell, TUserPrompts {
        std::vector<int32_t> Edited;
        void EditStyleListFormat(TDoc&, int32_t Style) override { Edited.push_back(Style); }
    } Prompts;
    // The hooks are kept whole and changed in a copy, so restoring them is a single call. That has
    // to happen before Prompts and Boxes, both local, are destroyed.
    const TDocumentHooks Kept = DocumentHooks();
    TDocumentHooks Hooks = Kept;
    Hooks.SetShell(&Prompts);
    SetDocumentHooks(Hooks);
    test::TMessageRecorder Boxes;
    TMsgDlgPresenter* OldBoxes = MsgDlgPresenter();
    test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Boxes);
    EXPECT_TRUE(Doc->CanFormatListDirectly());
    Select(1, 1);
    Boxes.Answer = mbNo;
    EXPECT_FALSE(Doc->CanFormatListDirectly());
    EXPECT_TRUE(Prompts.Edited.empty());
    Boxes.Answer = mbYes;
    EXPECT_FALSE(Doc->CanFormatListDirectly());
    EXPECT_EQ(Prompts.Edited, std::vector<int32_t>{1});
    // Three calls but two questions: the selection with mixed styles was accepted without asking.
    EXPECT_EQ(Boxes.Questions.size(), 2u);
    test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldBoxes);
    SetDocumentHooks(Kept);
}

TEST_F(ListsTest, TypedLabels) {
    // Kinds lists each numbering format the label can be read as, and Numbers gives the value
    // under the format at the same index. "C)" is Roman 100 or the third letter; "12)" fits both
    // decimal formats, but the leading zero of "05." leaves one. In "aa." the letter repeats, so
    // it is 26 + 1 = 27. A label needs closing punctuation, and ten digits are too many.
    struct TCase {
        const char* Label;
        bool Ok;
        const char* Pattern;
        std::vector<int32_t> Kinds, Numbers;
    } Cases[] = {
        {"1.", true, "{0}.", {nfDecimal}, {1}},
        {"12)", true, "{0})", {nfDecimal, nfDecimalZero}, {12, 12}},
        {"05.", true, "{0}.", {nfDecimalZero}, {5}},
        {"(3)", true, "({0})", {nfDecimal}, {3}},
        {"iv.", true, "{0}.", {nfLowerRoman}, {4}},
        {"C)", true, "{0})", {nfUpperRoman, nfUpperLetter}, {100, 3}},
        {"aa.", true, "{0}.", {nfLowerLetter}, {27}},
        {"Iv.", true, "{0}.", {nfUpperRoman}, {4}},
        {"1", false, "", {}, {}},
        {"(1.", false, "", {}, {}},
        {"-)", false, "", {}, {}},
        {"1a.", false, "", {}, {}},
        {"().", false, "", {}, {}},
        {".", false, "", {}, {}},
        {"1234567890.", false, "", {}, {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        WideString Pattern;
        std::vector<int32_t> Kinds, Numbers;
        EXPECT_EQ(ParseTypedListLabel(W(C.Label), Pattern, Kinds, Numbers), C.Ok);
        // For a refused label only the return value matters; the outputs are not compared.
        if (!C.Ok) continue;
        EXPECT_EQ(Ascii(Pattern), C.Pattern);
        EXPECT_EQ(Kinds, C.Kinds);
        EXPECT_EQ(Numbers, C.Numbers);
    }
}

TEST_F(ListsTest, LevelNumbersAndSampleTexts) {
    // The result holds the places of the placeholders in the level text, counted from 1: here 1
    // and 3. The next case has level 2 at places 2 and 4 and reports only the first. A text
    // without placeholders gives an empty string.
    EXPECT_EQ(BuildLevelNumbers({char16_t(0), u'.', char16_t(1), u'.'}), std::string("\x01\x03"));
    EXPECT_EQ(BuildLevelNumbers({u'(', char16_t(2), u')', char16_t(2)}), std::string("\x02"));
    EXPECT_EQ(BuildLevelNumbers(u"*"), "");

    Build({"x"});
    TAutoList* L = AddList(false);
    L->Levels[0].NumberFormat = nfUpperRoman;
    L->Levels[0].Start = 3;
    L->Levels[1].NumberFormat = nfBullet;
    WideString Text;
    std::vector<std::pair<WideString, int32_t>> Numbers;
    // The sample uses each level's Start value: 3 on level 0 gives III, and the other two levels
    // start at 1.
    Doc->GetListLevelText(*L, 2, Text, &Numbers);
    // Level 2 shows level 0 in its format and the bullet level in decimal.
    EXPECT_EQ(Ascii(Text), "III.1.1.");
    // Each pair is the text of one number and the level it came from, in the order of the level
    // text.
    ASSERT_EQ(Numbers.size(), 3u);
    EXPECT_EQ(Ascii(Numbers[0].first), "III");
    EXPECT_EQ(Numbers[0].second, 0);
    EXPECT_EQ(Numbers[2].second, 2);
    L->Levels[2].Legal = 1;
    Doc->GetListLevelText(*L, 2, Text, nullptr);
    EXPECT_EQ(Ascii(Text), "3.1.1.");
    // In a one-level list the sample for level 2 shows the third item, 1 + 2 = 3, which is "c" in
    // lower letters.
    TAutoList* One = AddList(true, nfLowerLetter);
    Doc->GetListLevelText(*One, 2, Text, nullptr);
    EXPECT_EQ(Ascii(Text), "c.");
}

// ---- Commands ----------------------------------------------------------------------------

TEST_F(ListsTest, ApplyingAListRemovesTypedLabels) {
    // A recognised label goes together with the space or tab behind it. "- -x" stays whole, first
    // dash included, and so does the number of fourteen digits, yet both paragraphs still join the
    // list and are numbered.
    struct TCase {
        std::vector<std::string> Texts;
        std::vector<std::string> After;
    } Cases[] = {
        {{"1. one", "2. two", "3. three"}, {"one", "two", "three"}},
        {{"a)\tfirst", "(b) second", "iv. x"}, {"first", "second", "x"}},
        {{"- item", "- -x", "* 1", "12345678901234. x"},
         {"item", "- -x", "1", "12345678901234. x"}},
    };
    for (const TCase& C : Cases) {
        Build(C.Texts);
        TAutoList* L = AddList(true);
        Select(0, int32_t(C.Texts.size()) - 1);
        const std::string Before = test::ParagraphSnapshot(*Doc);
        EXPECT_TRUE(Perform(opApplyList, TOpArgs{std::any(L)}).Recorded());
        for (size_t p = 0; p < C.Texts.size(); ++p) {
            EXPECT_EQ(test::PlainText(*Doc, int32_t(p)), C.After[p]);
            EXPECT_EQ(Doc->Par(int32_t(p)).ParFormat.List, int32_t(L->Handle()));
            EXPECT_EQ(Label(int32_t(p)), std::to_string(p + 1) + ".\t");
        }
        EXPECT_EQ(Doc->UndoList.back()->Kind, 60);
        // One undo has to bring back the typed labels and take the list away, since both belong to
        // the same operation.
        Doc->Undo();
        EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
        EXPECT_EQ(Label(0), "");
    }
}

TEST_F(ListsTest, ApplyingAMultilevelListTakesLevelsFromIndents) {
    for (int Distinct : {3, 1}) {
        SCOPED_TRACE(Distinct);
        Build({"a", "b", "c"});
        // With three different indents, 0, 720 and 1440, the paragraphs get levels 0, 1 and 2.
        // When all have 720 there is nothing to tell levels apart, and each goes to level 0
        // although it is indented.
        for (int32_t p = 0; p < 3; ++p)
            Doc->Par(p).ParFormat.LeftIndent = Distinct == 3 ? 720 * p : 720;
        TAutoList* L = AddList(false);
        Select(0, 2);
        Perform(opApplyList, TOpArgs{std::any(L)});
        for (int32_t p = 0; p < 3; ++p) {
            const int32_t Level = Distinct == 3 ? p : 0;
            EXPECT_EQ(Doc->Par(p).ParFormat.ListLevel, Level);
            // The old indent serves only to choose the level; afterwards it is replaced by the
            // level's own, so 1440 becomes 1080 on level 2.
            EXPECT_EQ(Doc->Par(p).ParFormat.LeftIndent, 360 * (Level + 1));
        }
        EXPECT_EQ(Labels(), Distinct == 3 ? (std::vector<std::string>{"1.\t", "1.1.\t", "1.1.1.\t"})
                                          : (std::vector<std::string>{"1.\t", "2.\t", "3.\t"}));
    }
}

TEST_F(ListsTest, ANewParagraphTakesTheIndentsItsListAlreadyHas) {
    Build({"a", "b", "c"});
    TAutoList* L = AddList(true);
    Join(0, L, 0);
    Join(1, L, 0);
    // The items differ on purpose from the level's 360 and -360. A paragraph added to the list
    // must look like the items already there, not like the definition.
    Doc->Par(0).ParFormat.LeftIndent = Doc->Par(1).ParFormat.LeftIndent = 1000;
    Doc->Par(0).ParFormat.FirstIndent = Doc->Par(1).ParFormat.FirstIndent = -200;
    Select(2, 2);
    Perform(opApplyList, TOpArgs{std::any(L)});
    EXPECT_EQ(Doc->Par(2).ParFormat.LeftIndent, 1000);
    EXPECT_EQ(Doc->Par(2).ParFormat.FirstIndent, -200);
    EXPECT_EQ(Label(2), "3.\t");
}

TEST_F(ListsTest, RemovingAListTakesTheNeighboursIndents) {
    Build({"before", "a", "b", "after"});
    Doc->Par(0).ParFormat.LeftIndent = 0;
    Doc->Par(3).ParFormat.LeftIndent = 0;
    TAutoList* L = AddList(true);
    for (int32_t p : {1, 2}) {
        Join(p, L, 0);
        Doc->Par(p).ParFormat.LeftIndent = 360;
        Doc->Par(p).ParFormat.FirstIndent = -360;
    }
    Doc->UpdateListNumbers();
    const std::string Before = test::ParagraphSnapshot(*Doc);
    Select(1, 2);
    EXPECT_TRUE(Perform(opRemoveList, TOpArgs{}).Recorded());
    // The items had 360 and -360 from the list. With the list gone they line up with the
    // paragraphs around the block, whose left indent is 0, and lose the hanging first line.
    for (int32_t p : {1, 2}) {
        EXPECT_FALSE(Doc->Par(p).ParFormat.HasList());
        EXPECT_EQ(Doc->Par(p).ParFormat.LeftIndent, 0);
        EXPECT_EQ(Doc->Par(p).ParFormat.FirstIndent, 0);
        EXPECT_EQ(Label(p), "");
    }
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"", "1.\t", "2.\t", ""}));
}

TEST_F(ListsTest, DeletingAListTakesEveryParagraphOut) {
    Build({"a", "b", "c"});
    TAutoList* L = AddList(true);
    Join(0, L, 0);
    Join(2, L, 0);
    Doc->UpdateListNumbers();
    const std::string Before = test::ParagraphSnapshot(*Doc);
    // The caret stands in the one paragraph outside the list, which shows that the command goes by
    // the list it is given and not by the selection.
    MakePos(1, 0, Doc->Caret);
    EXPECT_TRUE(Perform(opDeleteList, TOpArgs{std::any(L)}).Recorded());
    EXPECT_FALSE(Doc->Par(0).ParFormat.HasList());
    EXPECT_FALSE(Doc->Par(2).ParFormat.HasList());
    EXPECT_EQ(Labels(), (std::vector<std::string>{"", "", ""}));
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"1.\t", "", "2.\t"}));
}

TEST_F(ListsTest, DeletingAListTakesItFromTheStylesToo) {
    Build({"a", "b"});
    TAutoList* L = AddList(true);
    Doc->Styles = std::make_unique<TStyleList>(Doc.get());
    Doc->Styles->Add(std::make_unique<TStyle>(Doc->Styles.get()));
    auto Listed = std::make_unique<TStyle>(Doc->Styles.get());
    Listed->Name = "Listed";
    Listed->ParFormat.SetListHandle(L->Handle());
    Doc->Styles->Add(std::move(Listed));
    // Paragraph 0 has both the style and the list, paragraph 1 the list alone. Deleting must clear
    // the style's reference as well as both paragraphs, and undo must bring all of them back.
    Doc->Par(0).ParFormat.Style = 1;
    Join(0, L, 0);
    Join(1, L, 0);
    Doc->UpdateListNumbers();
    ASSERT_TRUE(Doc->IsListUsedByStyle(L));
    EXPECT_TRUE(Perform(opDeleteList, TOpArgs{std::any(L)}).Recorded());
    EXPECT_FALSE(Doc->IsListUsedByStyle(L));
    EXPECT_FALSE(Doc->Par(0).ParFormat.HasList());
    EXPECT_FALSE(Doc->Par(1).ParFormat.HasList());
    Doc->Undo();
    EXPECT_TRUE(Doc->IsListUsedByStyle(L));
    EXPECT_EQ(Labels(), (std::vector<std::string>{"1.\t", "2.\t"}));
}

TEST_F(ListsTest, AListCopyNumbersTheSelectionOnItsOwn) {
    Build({"a", "b", "c"});
    TAutoList* L = AddList(true);
    for (int32_t p = 0; p < 3; ++p)
        Join(p, L, 0);
    Doc->UpdateListNumbers();
    Select(2, 2);
    EXPECT_TRUE(Perform(opApplyListCopy, TOpArgs{std::any(L)}).Recorded());
    ASSERT_EQ(Doc->Lists.size(), 2u);
    // Only the selected paragraph moves to the copy, where counting begins again at 1; the two
    // items before it keep the original list and their numbers.
    EXPECT_EQ(Doc->Par(2).ParFormat.List, int32_t(Doc->Lists[1]->Handle()));
    EXPECT_EQ(Doc->Par(1).ParFormat.List, int32_t(L->Handle()));
    EXPECT_EQ(Labels(), (std::vector<std::string>{"1.\t", "2.\t", "1.\t"}));
    Doc->Undo();
    EXPECT_EQ(Labels(), (std::vector<std::string>{"1.\t", "2.\t", "3.\t"}));
    // The copy leaves the document with the undo and comes back with the redo.
    ASSERT_EQ(Doc->Lists.size(), 1u);
    // The original is still the same object after the undo, so L can go on being used.
    EXPECT_EQ(Doc->Lists[0].get(), L);
    Doc->Redo();
    ASSERT_EQ(Doc->Lists.size(), 2u);
    EXPECT_EQ(Doc->Par(2).ParFormat.List, int32_t(Doc->Lists[1]->Handle()));
}

TEST_F(ListsTest, NumberFontGrowsAndShrinksBySteps) {
    // Sizes are in half points. From 20, 15 % would be 3, less than the least step of 4, so it
    // grows to 24 or shrinks to 16; from 40 the step is 6. The size stays within 2 and 2000: 1990
    // stops at 2000, and a size already at its limit changes nothing. Without a size on the level,
    // the paragraph's size is the starting point.
    struct TCase {
        int32_t ParSize;
        int32_t LevelSize;
        bool Grow;
        int32_t Expected; // NotSet: nothing changes
    } Cases[] = {
        {20, NotSet, true, 24},     // 10 pt grows by the smallest step of 2 pt
        {40, NotSet, true, 46},     // 15 %
        {NotSet, 2, false, NotSet}, // 1 pt is the least
        {20, NotSet, false, 16},    {NotSet, 2000, true, NotSet}, {NotSet, 1990, true, 2000},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.ParSize) + " " + std::to_string(C.LevelSize));
        Build({""});
        TPar& P = Doc->Par(0);
        P.Text.Clear();
        P.Chars.Clear();
        if (C.ParSize != NotSet) AddRecord(P, cfSize, C.ParSize);
        AddPlain(P, "x");
        AddParMark(P);
        TAutoList* L = AddList(true);
        L->Levels[0].CharFormat.Size = C.LevelSize;
        Join(0, L, 0);
        Doc->UpdateListNumbers();
        bool Changes = true;
        // With false as the last argument the call only reports whether a change is possible. Had
        // it changed the size, the operation below would take a second step, from 24 to 28 in the
        // first case.
        Doc->ScaleListNumberFont(C.Grow, Changes, false);
        EXPECT_EQ(Changes, C.Expected != NotSet);
        const TPerformResult R =
            Perform(opScaleListNumberFont, TOpArgs{uint8_t(C.Grow), std::any(&Changes)});
        // An operation that changes nothing must not be recorded, or an undo would appear to do
        // nothing.
        EXPECT_EQ(R.Recorded(), C.Expected != NotSet);
        EXPECT_EQ(L->Levels[0].CharFormat.Size, C.Expected != NotSet ? C.Expected : C.LevelSize);
        if (!R.Recorded()) continue;
        Doc->Undo();
        // Undo restores the level's own value, so a level that had no size is NotSet again instead
        // of keeping the size worked out from the paragraph.
        EXPECT_EQ(L->Levels[0].CharFormat.Size, C.LevelSize);
    }
}

TEST_F(ListsTest, ChangingTheDefinitionRenumbersAndReindents) {
    Build({"a", "b"});
    TAutoList* L = AddList(true);
    Select(0, 1);
    Perform(opApplyList, TOpArgs{std::any(L)});
    ASSERT_EQ(Doc->Par(1).ParFormat.LeftIndent, 360);
    TAutoList New;
    // The edited definition is a separate copy. The command carries its contents over into L,
    // whose handle the paragraphs keep using, so they need not join a new list.
    New.Assign(*L);
    New.Levels[0].NumberFormat = nfUpperLetter;
    New.Levels[0].ParFormat.LeftIndent = 900;
    const std::string Before = test::ParagraphSnapshot(*Doc);
    EXPECT_TRUE(Perform(opChangeListDefinition, TOpArgs{std::any(L), std::any(&New)}).Recorded());
    EXPECT_EQ(Labels(), (std::vector<std::string>{"A.\t", "B.\t"}));
    // Both paragraphs had 360 from applying the list; the changed level indent must reach the
    // existing items, not just those added later.
    EXPECT_EQ(Doc->Par(0).ParFormat.LeftIndent, 900);
    EXPECT_EQ(Doc->Par(1).ParFormat.LeftIndent, 900);
    Doc->Undo();
    EXPECT_EQ(L->Levels[0].NumberFormat, nfDecimal);
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"1.\t", "2.\t"}));
}

TEST_F(ListsTest, ListOpcodesCheckTheirListAndAreAvailable) {
    Build({"a"});
    TAutoList Foreign;
    for (uint8_t Op : {opApplyList, opRemoveList, opDeleteList, opApplyListCopy,
                       opScaleListNumberFont, opChangeListDefinition})
        EXPECT_TRUE(IsOperationAvailable(Op)) << int(Op);
    // A list that is not the document's is refused, and nothing changes.
    EXPECT_EQ(int(Perform(opApplyList, TOpArgs{std::any(&Foreign)}).Status),
              int(TPerformStatus::NotAvailable));
    // std::any gives its value back only as the exact type stored, so a value that is no list
    // pointer has to be refused like a foreign list.
    EXPECT_EQ(int(Perform(opApplyList, TOpArgs{std::any(1)}).Status),
              int(TPerformStatus::NotAvailable));
    // The refused commands must not leave an entry in the undo list.
    EXPECT_TRUE(Doc->UndoList.empty());
}

// Bullets join at any distance. Numbers need the same start and must be near: a single old item
// reaches 10 paragraphs, so 10 joins and 11 does not. For items 0 and 3 the reach is 6, counted
// from the nearer item: 9 - 3 = 6 joins, 10 - 3 = 7 stays apart.
TEST_F(ListsTest, InsertedListsJoinAMatchingListNearby) {
    struct TCase {
        const char* Name;
        int32_t Format;
        std::vector<int32_t> OldPars, InPars; // of 20 paragraphs
        bool Joins;
        int32_t Start = 1; // of the inserted list
    } Cases[] = {
        {"bullets anywhere", nfBullet, {0, 1}, {17, 18}, true},
        {"numbers touching", nfDecimal, {0, 1}, {2, 3}, true},
        {"numbers after", nfDecimal, {5, 6}, {3, 4}, true},
        {"numbers far from one block", nfDecimal, {0, 1}, {16, 17}, false},
        {"single item within ten", nfDecimal, {0}, {10, 11}, true},
        {"single item beyond ten", nfDecimal, {0}, {11, 12}, false},
        // Items 0 and 3: twice the average distance is 6.
        {"spread list within reach", nfDecimal, {0, 3}, {9, 10}, true},
        {"spread list out of reach", nfDecimal, {0, 3}, {10, 11}, false},
        {"other start", nfDecimal, {0, 1}, {2, 3}, false, 5},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Build(std::vector<std::string>(20, "t"));
        TAutoList* Old = AddList(true, C.Format);
        TAutoList* In = AddList(true, C.Format);
        In->Levels[0].Start = C.Start;
        for (int32_t p : C.OldPars)
            Join(p, Old, 0);
        for (int32_t p : C.InPars)
            Join(p, In, 0);
        // Names the lists that may be merged; the merge works through this set and leaves it
        // empty, so the same list is not considered again later.
        Doc->InsertedLists = {In};
        Doc->UpdateListNumbers();
        {
            // The merge runs inside an open operation. Open is declared after Op, so it ends first
            // while the operation it points to still exists, and the block closes both before the
            // results are checked.
            TOperation Op(Doc.get(), 60);
            TOperationScope Open(*Doc, &Op);
            Doc->MergeInsertedLists(nullptr);
        }
        EXPECT_TRUE(Doc->InsertedLists.empty());
        for (int32_t p : C.InPars)
            EXPECT_EQ(Doc->Par(p).ParFormat.List, int32_t((C.Joins ? Old : In)->Handle()));
    }
}

// A numbered paragraph dragged to just after a matching list joins it; without selecting
// the moved text (a move that leaves no selection) it keeps its own list.
TEST_F(ListsTest, MovedListItemJoinsTheMatchingListItLandsBeside) {
    for (const uint16_t Flags : {uint16_t(efSelectResult), uint16_t(0)}) {
        SCOPED_TRACE(Flags);
        Build(std::vector<std::string>(12, "t"));
        TAutoList* Old = AddList(true, nfDecimal);
        TAutoList* In = AddList(true, nfDecimal);
        Join(0, Old, 0);
        Join(1, Old, 0);
        Join(10, In, 0);
        Doc->UpdateListNumbers();
        TDocPos From, To, Target;
        MakePos(10, 0, From);
        // The moved range includes the paragraph mark, so the whole paragraph travels and arrives
        // as paragraph 2, directly behind the items of Old.
        MakePos(10, Doc->Par(10).CharCount(), To);
        MakePos(2, 0, Target);
        ASSERT_TRUE(
            Doc->PerformOperation(opMoveText, TOpArgs{std::monostate{}, From, To, Target, Flags})
                .Recorded());
        EXPECT_EQ(Doc->Par(2).ParFormat.List,
                  int32_t(((Flags & efSelectResult) ? Old : In)->Handle()));
    }
}

TEST_F(ListsTest, FullSelectionAndStyleUse) {
    Build({"a", "b", "c"});
    TAutoList* L = AddList(false);
    Join(0, L, 0);
    Join(2, L, 1);
    Select(0, 0);
    // Given a level, only the items of that level must be selected, and paragraph 0 is the only
    // one on level 0. With NotSet every level counts, so the unselected paragraph 2 makes the
    // answer false.
    EXPECT_TRUE(Doc->IsListFullySelected(L, 0));
    EXPECT_FALSE(Doc->IsListFullySelected(L, NotSet));
    Select(0, 2);
    EXPECT_TRUE(Doc->IsListFullySelected(L, NotSet));
    EXPECT_FALSE(Doc->IsListFullySelected(AddList(true), NotSet)); // no paragraphs
    EXPECT_FALSE(Doc->IsListUsedByStyle(L));
    Doc->Styles = std::make_unique<TStyleList>(Doc.get());
    Doc->Styles->Add(std::make_unique<TStyle>(Doc->Styles.get()));
    (*Doc->Styles)[0].ParFormat.SetListHandle(L->Handle());
    // No paragraph has this style, yet the reference from the style alone counts as use.
    EXPECT_TRUE(Doc->IsListUsedByStyle(L));
}

} // namespace
} // namespace mv
