/*
 * Checks which character, paragraph and line spacing formats a document reports for a position or
 * a range. Apart from the line spacing test, the tests build paragraphs by appending text and
 * format records in reading order, so a record governs the text added after it, and then query the
 * document. Positions count characters, not records, and lie between them: position 2 follows the
 * second character. When a range holds differing values, the query answers NotSet for that one
 * field and still reports the others.
 */
#include <gtest/gtest.h>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Selection.h"
#include "foundation/Styles.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

class FormatQueriesTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    TDoc Doc{true};

    // Starts without paragraphs, so the first NewPar becomes paragraph 0 and the second paragraph
    // 1, as the tests assume.
    void SetUp() override {
        Doc.Paragraphs.clear();
    }
    // Keeps the story count and the indexes in step with each append. The paragraph sits behind a
    // unique_ptr, so the reference stays good when a later call grows the vector.
    TPar& NewPar() {
        Doc.Paragraphs.push_back(std::make_unique<TPar>(&Doc));
        Doc.StoryCounts = {Doc.ParCount(), 0, 0, 0};
        Doc.ReindexParagraphs();
        return *Doc.Paragraphs.back();
    }
    TField* NewField(uint8_t Kind, uint8_t Type = 0) {
        Doc.Fields.push_back(std::make_unique<TField>());
        Doc.Fields.back()->Kind = Kind;
        Doc.Fields.back()->FieldType = Type;
        return Doc.Fields.back().get();
    }
    static int32_t H(const TField* F) { return int32_t(F->Handle()); }
    TCharFormat At(int32_t Par, int32_t Char) {
        TCharFormat F;
        Doc.GetParCharFormat(Par, Char, F);
        return F;
    }
};

TEST_F(FormatQueriesTest, PositionTakesTheFormatOfTheCharacterBefore) {
    TPar& P = NewPar(); // "a" plain, "b" bold
    AddPlain(P, "a");
    AddRecord(P, cfBold, 1);
    AddPlain(P, "b");
    // Bold ends before the paragraph mark, so position 3, right after the mark, reports 0.
    AddRecord(P, cfBold, 0);
    AddParMark(P);
    EXPECT_EQ(At(0, 0).Bold, 0); // index 0: the first character
    EXPECT_EQ(At(0, 1).Bold, 0);
    EXPECT_EQ(At(0, 2).Bold, 1);
    EXPECT_EQ(At(0, 3).Bold, 0); // after the paragraph mark
    EXPECT_TRUE(Doc.IsItalicAt(0, 1) == false);
}

// The letters of "res" are characters 1 to 3, so position 4 follows the italic s and is also the
// end of the field; there the format behind the field wins.
TEST_F(FormatQueriesTest, FieldEndGivesWayToTheFormatAfterTheField) {
    // "x" [field: italic "res"] plain "y"
    TField* F = NewField(fkField, 31);
    TPar& P = NewPar();
    AddPlain(P, "x");
    AddRecord(P, rcFieldStart, H(F));
    AddRecord(P, cfItalic, 1);
    AddPlain(P, "res");
    AddRecord(P, rcFieldEnd, H(F));
    AddRecord(P, cfItalic, 0);
    AddPlain(P, "y");
    AddParMark(P);
    EXPECT_EQ(At(0, 3).Italic, 1);             // inside the result
    EXPECT_EQ(At(0, 4).Italic, 0);             // right after the field
    EXPECT_TRUE(Doc.IsItalicAt(0, 2));
    {
        TFlagScope Plain(Doc, dfPlainFormatLookup);
        EXPECT_EQ(At(0, 4).Italic, 1); // plain lookup keeps the result's format
    }
    // A bookmark is structural: its end does not move the lookup.
    TField* B = NewField(fkBookmark);
    TPar& Q = NewPar();
    AddRecord(Q, cfItalic, 1);
    AddPlain(Q, "ab");
    // Position 2 follows b at the bookmark's end, and the italic of b stands although the next
    // record turns it off.
    AddRecord(Q, rcFieldEnd, H(B));
    AddRecord(Q, cfItalic, 0);
    AddPlain(Q, "c");
    AddParMark(Q);
    EXPECT_EQ(At(1, 2).Italic, 1);
}

TEST_F(FormatQueriesTest, ParagraphOpeningWithLongFieldTakesTheStyleFormat) {
    // Emptied so that the style pushed below gets index 0, the one the paragraph names.
    Doc.Styles->Styles.clear();
    auto Style = std::make_unique<TStyle>(Doc.Styles.get());
    Style->CharFormat = DefaultCharFormat;
    Style->CharFormat.Size = 28;
    Style->CharFormat.Bold = 1;
    Doc.Styles->Styles.push_back(std::move(Style));
    TField* Toc = NewField(fkField, ftToc);
    TPar& P = NewPar();
    P.ParFormat.Style = 0;
    // The records inside the field set size 16 and a language. At position 0 the size 28 and bold
    // come from the style, while the language still comes from the record.
    AddRecord(P, rcFieldStart, H(Toc));
    AddRecord(P, cfSize, 16);
    AddRecord(P, cfLanguage, 0x0407);
    AddPlain(P, "Entry");
    AddParMark(P);
    AddRecord(P, rcFieldEnd, H(Toc)); // the field reaches the paragraph's end
    const TCharFormat F = At(0, 0);
    EXPECT_EQ(F.Size, 28);
    EXPECT_EQ(F.Bold, 1);
    EXPECT_EQ(F.Language, 0x0407);

    // A short field at the start is stepped over: the format after it applies.
    TField* Short = NewField(fkField, 31);
    TPar& Q = NewPar();
    AddRecord(Q, rcFieldStart, H(Short));
    AddRecord(Q, cfSize, 16);
    AddPlain(Q, "12");
    AddRecord(Q, rcFieldEnd, H(Short));
    AddRecord(Q, cfSize, 40);
    AddPlain(Q, " text");
    AddParMark(Q);
    EXPECT_EQ(At(1, 0).Size, 40);
}

TEST_F(FormatQueriesTest, SymbolFieldTakesItsSizeFromThePlainLookup) {
    TField* Sym = NewField(fkField, ftSymbol);
    TPar& P = NewPar();
    AddRecord(P, cfSize, 30);
    AddRecord(P, rcFieldStart, H(Sym));
    AddPlain(P, "S");
    // S keeps 30 and T gets 10. Position 2 follows T at the field's end, where the lookup for an
    // ordinary field would move on to the 50.
    AddRecord(P, cfSize, 10);
    AddPlain(P, "T");
    AddRecord(P, rcFieldEnd, H(Sym));
    AddRecord(P, cfSize, 50);
    AddPlain(P, "u");
    AddParMark(P);
    EXPECT_EQ(At(0, 2).Size, 10); // not the size after the field
    EXPECT_EQ(At(0, 1).Size, 30);
    EXPECT_EQ(At(0, 3).Size, 50);
}

TEST_F(FormatQueriesTest, RangeFormatMarksDifferingFieldsNotSet) {
    TPar& P = NewPar(); // "ab" plain, "cd" bold, 16 half-points throughout
    AddRecord(P, cfSize, 16);
    AddPlain(P, "ab");
    AddRecord(P, cfBold, 1);
    AddPlain(P, "cd");
    AddParMark(P);
    // Records do not carry over from the paragraph before: P ends in bold, but e and f are plain.
    TPar& Q = NewPar(); // 30 half-points
    AddRecord(Q, cfSize, 30);
    AddPlain(Q, "ef");
    AddParMark(Q);

    // The end of a range is exclusive. In the third case b is plain and c bold, so bold is NotSet
    // while both share size 16. The last case takes in no character of Q, so its 30 does not
    // count.
    struct Case {
        int32_t FromPar, FromChar, ToPar, ToChar;
        int32_t Bold, Size;
    } Cases[] = {
        {0, 0, 0, 2, 0, 16},           // plain part
        {0, 2, 0, 4, 1, 16},           // bold part
        {0, 1, 0, 3, NotSet, 16},      // half bold
        {0, 3, 1, 1, NotSet, NotSet},  // over the paragraph boundary
        {0, 0, 1, 0, NotSet, 16},      // ends at the start of the next paragraph
    };
    for (const Case& C : Cases) {
        TDocRange R;
        MakeRange(C.FromPar, C.FromChar, C.ToPar, C.ToChar, R);
        TCharFormat F;
        Doc.GetRangeCharFormat(R, F, false);
        EXPECT_EQ(F.Bold, C.Bold) << C.FromChar << ".." << C.ToPar << "," << C.ToChar;
        EXPECT_EQ(F.Size, C.Size) << C.FromChar << ".." << C.ToPar << "," << C.ToChar;
        EXPECT_EQ(F.Italic, 0);
    }

    // Merging keeps what both share.
    TDocRange A, B;
    MakeRange(0, 0, 0, 1, A);
    MakeRange(1, 0, 1, 1, B);
    TCharFormat F;
    Doc.GetRangeCharFormat(A, F, false);
    // Passing true merges the range into what F already holds: a gives 16 and e gives 30, so the
    // size becomes NotSet, while both are plain.
    Doc.GetRangeCharFormat(B, F, true);
    EXPECT_EQ(F.Size, NotSet);
    EXPECT_EQ(F.Bold, 0);

    EXPECT_TRUE(Doc.RangeFormatDiffers(A, At(1, 1)));
    TCharFormat Bold = At(0, 4);
    TDocRange Cd;
    MakeRange(0, 3, 0, 4, Cd);
    EXPECT_FALSE(Doc.RangeFormatDiffers(Cd, Bold));
    MakeRange(0, 1, 0, 4, Cd); // crosses the bold record
    EXPECT_TRUE(Doc.RangeFormatDiffers(Cd, At(0, 1)));
    EXPECT_FALSE(Doc.RangeFormatDiffers(Cd, Bold));
}

TEST_F(FormatQueriesTest, OneFaceInTwoCharacterSetsCountsAsTheSameFont) {
    // Integer division gives 4 for fonts 40 and 41 and 5 for font 50. The query reports the first
    // font's number, 40, not the face.
    test::SetFoundationHook(&TFoundationHooks::FontFaceId,
                            [](int32_t N) { return N / 10; }); // 40 and 41 are one face
    TPar& P = NewPar();
    AddRecord(P, cfFont, 40);
    AddPlain(P, "ab");
    AddRecord(P, cfFont, 41);
    AddPlain(P, "cd");
    AddRecord(P, cfFont, 50);
    AddPlain(P, "e");
    AddParMark(P);
    TDocRange R;
    TCharFormat F;
    MakeRange(0, 0, 0, 4, R);
    Doc.GetRangeCharFormat(R, F, false);
    EXPECT_EQ(F.Font, 40);
    MakeRange(0, 0, 0, 5, R);
    Doc.GetRangeCharFormat(R, F, false);
    EXPECT_EQ(F.Font, NotSet);
    test::SetFoundationHook(&TFoundationHooks::FontFaceId, nullptr);
}

TEST_F(FormatQueriesTest, RangeParagraphFormatIsTheCommonOne) {
    for (int i = 0; i < 3; ++i) {
        TPar& P = NewPar();
        AddPlain(P, "x");
        AddParMark(P);
        P.ParFormat.Alignment = i == 2 ? 1 : 3;
        P.ParFormat.LeftIndent = 720;
    }
    TDocRange R;
    TParFormat F;
    MakeRange(0, 0, 1, 1, R);
    Doc.GetRangeParFormat(R, F, false);
    EXPECT_EQ(F.Alignment, 3);
    // Ends before the first character of paragraph 2, yet that paragraph counts, unlike in a
    // character format query: its alignment 1 meets the 3 of paragraph 1.
    MakeRange(1, 0, 2, 0, R);
    Doc.GetRangeParFormat(R, F, false);
    EXPECT_EQ(F.Alignment, NotSet);
    EXPECT_EQ(F.LeftIndent, 720);
}

TEST_F(FormatQueriesTest, LineSpacingRules) {
    // Values are in twips, heights in pixels: 240 * 96 / 1440 = 16. Under rule 0 a negative value
    // is the exact height and a positive one a minimum.
    auto Spacing = [&](int32_t Rule, int32_t Value, int32_t Height, int32_t FontHeight) {
        TParFormat P = DefaultParFormat;
        P.LineSpacingRule = Rule;
        P.LineSpacing = Value;
        return Doc.GetLineSpacing(Height, FontHeight, P);
    };
    EXPECT_EQ(Spacing(0, -240, 30, 20), 16); // exactly 12 pt at 96 dpi, any font
    EXPECT_EQ(Spacing(0, -240, 5, 4), 16);
    EXPECT_EQ(Spacing(0, 240, 10, 8), 16);   // at least 12 pt
    EXPECT_EQ(Spacing(0, 240, 30, 20), 30);
    // Rule 1 takes 240 as one line and adds the surplus in font heights: 19 + 16 * (480 - 240) /
    // 240 = 35. Value 0 gives 19 - 30 = -11, which is raised to 1.
    EXPECT_EQ(Spacing(1, 480, 19, 16), 35);  // double adds one font height
    EXPECT_EQ(Spacing(1, 240, 19, 16), 19);
    EXPECT_EQ(Spacing(1, 0, 19, 30), 1);     // never below one pixel
    EXPECT_EQ(Spacing(7, 480, 19, 16), 19);
}

}  // namespace
}  // namespace mv
