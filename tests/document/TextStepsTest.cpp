/*
 * Checks the undoable text steps: removing, fast replacing and moving text, and sorting and moving
 * paragraphs. A test fills the fixture's document, constructs a step with positions in it and
 * calls Redo, which makes the change and leaves the step holding what Undo needs. A snapshot taken
 * before the change is the measure for Undo, and in several tests one taken after it is the
 * measure for a repeated Redo. Positions are a paragraph and a character index, and the end of a
 * text range is exclusive.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "document/TextSteps.h"
#include "platform/base/Handles.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

std::string Snapshot(TDoc& Doc) { return test::ParagraphSnapshot(Doc); }

class TextStepsTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the services outlive the
    // document. Steps keep a pointer to Doc and are locals of a test, so they go before it.
    test::TFakeServices Services;
    TDoc Doc{true};

    // Replaces the document's paragraphs: each string one paragraph with its mark.
    void Build(std::initializer_list<const char*> Texts) {
        Doc.Paragraphs.clear();
        for (const char* T : Texts) {
            auto P = std::make_unique<TPar>(&Doc);
            P->ParFormat = DefaultParFormat;
            AddPlain(*P, T);
            AddParMark(*P);
            Doc.Paragraphs.push_back(std::move(P));
        }
        // The paragraphs were pushed in directly, so the counts are set by hand: all belong to the
        // first story. Two strings give {2, 0, 0, 0}.
        Doc.StoryCounts = {int32_t(Texts.size()), 0, 0, 0};
        Doc.ReindexParagraphs(0);
    }
    // Returns the step already applied, so the caller's next call on it is Undo. While applied it
    // owns the removed sections and fields, and destroying it then drops them for good.
    std::unique_ptr<TInsDelOperation> Remove(int32_t fp, int32_t fc, int32_t tp, int32_t tc) {
        TDocPos F, T;
        MakePos(fp, fc, F);
        MakePos(tp, tc, T);
        auto S = std::make_unique<TInsDelOperation>(&Doc, true, F, T, tp - fp, 0, NotSet, true);
        S->Redo();
        return S;
    }
    // Starts from the default format and applies the records found in the bytes before the
    // character. A record directly in front of the character counts too: with "abc", bold off,
    // "def", index 3 is "d" and gives Bold 0.
    TCharFormat FormatAt(int32_t Par, int32_t Char) {
        TCharFormat F = DefaultCharFormat;
        TPar& P = Doc.Par(Par);
        ApplyCharFormatRecords(F, P.Text.Bytes(), P.CharIndexToOffset(Char));
        return F;
    }
};

TEST_F(TextStepsTest, RemovingABoldStartKeepsTheFollowingLookAndUndoRestoresIt) {
    Build({""});
    TPar& P = Doc.Par(0);
    // Build left a paragraph mark here. Bytes and character entries are cleared together so that
    // they stay in step, and the mark is added again last.
    P.Text.Clear();
    P.Chars.Clear();
    AddRecord(P, cfBold, 1);
    AddPlain(P, "abc");
    AddRecord(P, cfBold, 0);
    AddPlain(P, "def");
    AddParMark(P);
    const std::string Before = Snapshot(Doc);

    auto S = Remove(0, 0, 0, 4); // "abcd"
    EXPECT_EQ(test::PlainText(Doc), "ef");
    // The range covered both bold records, yet "ef" was not bold before and must not become so.
    EXPECT_EQ(FormatAt(0, 0).Bold, 0);
    // Format records take no character index, so only a, b, c and d count.
    EXPECT_EQ(S->CharCount, 4);
    S->Undo();
    EXPECT_EQ(Snapshot(Doc), Before);
    EXPECT_EQ(FormatAt(0, 2).Bold, 1);
    EXPECT_EQ(FormatAt(0, 3).Bold, 0);
}

TEST_F(TextStepsTest, RemoveAndPutBackRoundTripsForManyRanges) {
    // Each case: the range, the text that remains.
    struct TCase {
        // Start paragraph and character, then the end. {0, 2, 1, 1} removes "cd", the first mark
        // and "e", which joins "ab" and "f" to "abf". Rest0 is the text of paragraph 0 alone.
        int32_t fp, fc, tp, tc;
        const char* Rest0;
    } Cases[] = {{0, 1, 0, 3, "ad"},
                 {0, 0, 0, 4, ""},
                 {0, 2, 1, 1, "abf"},
                 {0, 0, 2, 0, "ghi"},
                 {0, 4, 1, 0, "abcdef"},
                 {1, 0, 2, 3, "abcd"},
                 // the held text starts with a separator: redo and undo begin at a mark
                 {0, 4, 1, 1, "abcdf"},
                 {0, 4, 2, 1, "abcdhi"}};
    for (const TCase& C : Cases) {
        Build({"abcd", "ef", "ghi"});
        Doc.Par(1).ParFormat.Alignment = 2;
        Doc.Par(2).ParFormat.LeftIndent = 720;
        const std::string Before = Snapshot(Doc);
        auto S = Remove(C.fp, C.fc, C.tp, C.tc);
        EXPECT_EQ(test::PlainText(Doc, 0), C.Rest0)
            << C.fp << "," << C.fc << "-" << C.tp << "," << C.tc;
        const std::string After = Snapshot(Doc);
        S->Undo();
        EXPECT_EQ(Snapshot(Doc), Before);
        S->Redo();
        EXPECT_EQ(Snapshot(Doc), After);
    }
}

TEST_F(TextStepsTest, JoiningParagraphsTakesTheSecondFormat) {
    Build({"ab", "cd"});
    Doc.Par(0).ParFormat.Alignment = 1;
    Doc.Par(1).ParFormat.Alignment = 2;
    // Character 2 of "ab" is its mark, so only the mark goes. The joined paragraph ends with the
    // second mark and takes the format that belongs to it.
    auto S = Remove(0, 2, 1, 0);
    ASSERT_EQ(Doc.ParCount(), 1);
    EXPECT_EQ(test::PlainText(Doc), "abcd");
    EXPECT_EQ(Doc.Par(0).ParFormat.Alignment, 2);
    EXPECT_EQ(Doc.StoryCounts[0], 1);
    S->Undo();
    ASSERT_EQ(Doc.ParCount(), 2);
    EXPECT_EQ(Doc.Par(0).ParFormat.Alignment, 1);
    EXPECT_EQ(Doc.Par(1).ParFormat.Alignment, 2);
    EXPECT_EQ(Doc.Par(1).Index, 1);
}

TEST_F(TextStepsTest, RemovingTheLastParagraphsOfAStoryRestoresEachFormat) {
    Build({"ab", "cd", "ef"});
    Doc.Par(1).ParFormat.Alignment = 1;
    Doc.Par(2).ParFormat.Alignment = 3;
    const std::string Before = Snapshot(Doc);
    // Paragraph 3 does not exist; as an exclusive end it takes in the last mark, so no paragraph
    // is left to join with.
    auto S = Remove(1, 0, 3, 0); // runs past the last paragraph
    ASSERT_EQ(Doc.ParCount(), 1);
    EXPECT_EQ(Doc.StoryCounts[0], 1);
    S->Undo();
    EXPECT_EQ(Snapshot(Doc), Before);
}

TEST_F(TextStepsTest, KeptFieldMarksStayAndTheTextGoesBackAfterThem) {
    Build({""});
    auto Field = std::make_unique<TField>();
    // Read before the move below, which leaves Field null. Both marks carry this value to refer to
    // the field.
    const int32_t H = int32_t(Field->Handle());
    Doc.Fields.push_back(std::move(Field));
    TPar& P = Doc.Par(0);
    P.Text.Clear();
    P.Chars.Clear();
    AddPlain(P, "ab");
    AddRecord(P, rcFieldStart, H);
    AddPlain(P, "cd");
    AddRecord(P, rcFieldEnd, H);
    AddParMark(P);
    const std::string Before = Snapshot(Doc);
    TDocPos F, T;
    MakePos(0, 2, F);
    MakePos(0, 3, T);
    // Built directly because Remove passes NotSet where this needs 1. The field start has no
    // character index, so position 2 is "c".
    TInsDelOperation S(&Doc, true, F, T, 0, 0, 1, true);
    S.Redo();
    EXPECT_EQ(test::PlainText(Doc), "abd");
    EXPECT_EQ(Doc.Fields.size(), 1u) << "the field start stayed, so the field stays listed";
    // The plain text does not show field marks, so the raw bytes are searched.
    EXPECT_NE(std::memchr(Doc.Par(0).Text.Data, rcFieldStart, size_t(Doc.Par(0).Text.Size)),
              nullptr);
    S.Undo();
    EXPECT_EQ(Snapshot(Doc), Before);
}

TEST_F(TextStepsTest, HeldSectionsFieldsAndObjectsAreOwnedByTheStep) {
    // Taken with the fixture's document alive, so its own section is already counted. The block
    // below must release everything it creates.
    const size_t Live = TObjectHandles::LiveCount();
    {
        Build({"ab", "cd"});
        auto Sec = std::make_unique<TSection>(&Doc);
        Sec->SetDefaults();
        TSection* SecRaw = Sec.get();
        Doc.Sections.insert(Doc.Sections.begin(), std::move(Sec));
        TPar& P = Doc.Par(0);
        // Cuts off the paragraph mark, one record and one character entry, so that the section
        // break ends the paragraph instead.
        P.Text.SetSize(P.Text.Size - ControlRecordSize);
        P.Chars.SetSize(P.Chars.Size - 1);
        AddRecord(P, rcSectionBreak, int32_t(SecRaw->Handle()));
        auto Field = std::make_unique<TField>();
        auto Pic = std::make_unique<TDocPicture>(&Doc);
        TPar& Q = Doc.Par(1);
        Q.Text.Clear();
        Q.Chars.Clear();
        AddRecord(Q, rcFieldStart, int32_t(Field->Handle()));
        AddRecord(Q, rcPicture, int32_t(Pic->Handle()));
        AddRecord(Q, rcFieldEnd, int32_t(Field->Handle()));
        AddPlain(Q, "x");
        AddParMark(Q);
        Doc.Fields.push_back(std::move(Field));
        Doc.Objects.push_back(std::move(Pic));
        Doc.SetFlag(dfSectionBoundsStale);
        const std::string Before = Snapshot(Doc);

        // The picture takes a character index and the field marks do not, so the end (1, 1) lies
        // just before "x".
        auto S = Remove(0, 1, 1, 1); // "b", the break, the field and the picture
        EXPECT_EQ(Doc.Sections.size(), 1u);
        EXPECT_TRUE(Doc.Fields.empty());
        EXPECT_EQ(Doc.Objects.size(), 1u) << "objects stay listed while held";
        EXPECT_EQ(S->Objects.Sections.size(), 1u);
        S->Undo();
        EXPECT_EQ(Snapshot(Doc), Before);
        EXPECT_EQ(Doc.Sections.size(), 2u);
        // The same object must come back, not a copy, since the break record refers to it by
        // handle.
        EXPECT_EQ(Doc.Sections.front().get(), SecRaw);
        EXPECT_EQ(Doc.Fields.size(), 1u);
        S->Redo();
        S.reset(); // cut off while holding the text: the objects go with it
        EXPECT_TRUE(Doc.Objects.empty());
    }
    EXPECT_EQ(TObjectHandles::LiveCount(), Live);
}

TEST_F(TextStepsTest, FastReplaceExchangesPlainBytesOnly) {
    Build({""});
    TPar& P = Doc.Par(0);
    P.Text.Clear();
    P.Chars.Clear();
    AddPlain(P, "12");
    AddRecord(P, cfBold, 1);
    AddPlain(P, "34");
    AddParMark(P);
    // Replaces as many characters as the new text has: "a" takes the place of "2", then "b" and
    // "c" those of "3" and "4" beyond the bold record.
    TFastReplaceTextOperation S(&Doc, 0, 1, "abc");
    S.Redo();
    EXPECT_EQ(test::PlainText(Doc), "1abc");
    EXPECT_EQ(S.Text, "234");
    S.Undo();
    EXPECT_EQ(test::PlainText(Doc), "1234");
}

TEST_F(TextStepsTest, SortUndoRedoGiveTheSameOrderEachTime) {
    Build({"pear", "apple", "fig", "apple", "kiwi"});
    const std::string Before = Snapshot(Doc);
    // Both ends are included: "pear" reaches index 4 only if "kiwi" is sorted too.
    TSortParsOperation S(&Doc, 0, 4, false);
    S.Redo();
    const std::string Sorted = Snapshot(Doc);
    EXPECT_EQ(test::PlainText(Doc, 0), "apple");
    EXPECT_EQ(test::PlainText(Doc, 4), "pear");
    for (int i = 0; i < 2; ++i) {
        S.Undo();
        EXPECT_EQ(Snapshot(Doc), Before);
        S.Redo();
        EXPECT_EQ(Snapshot(Doc), Sorted);
    }
    // Starts from the ascending order the loop left behind, so the first paragraph must change
    // from "apple" to "pear".
    TSortParsOperation D(&Doc, 0, 4, true);
    D.Redo();
    EXPECT_EQ(test::PlainText(Doc, 0), "pear");
}

TEST_F(TextStepsTest, MoveParagraphsGoesAndComesBack) {
    Build({"a", "b", "c", "d"});
    const std::string Before = Snapshot(Doc);
    // First paragraph, count, and target index counted before the move: 4 is the end although two
    // paragraphs remain once a and b are taken out. The result is c, d, a, b.
    TMoveParsOperation Down(&Doc, 0, 2, 4); // a, b to the end
    Down.Redo();
    EXPECT_EQ(test::PlainText(Doc, 0), "c");
    EXPECT_EQ(test::PlainText(Doc, 3), "b");
    Down.Undo();
    EXPECT_EQ(Snapshot(Doc), Before);
    TMoveParsOperation Up(&Doc, 3, 1, 1); // d after a
    Up.Redo();
    EXPECT_EQ(test::PlainText(Doc, 1), "d");
    Up.Undo();
    EXPECT_EQ(Snapshot(Doc), Before);
}

TEST_F(TextStepsTest, MoveTextStepMovesAndMovesBack) {
    struct TCase {
        // Start, end and target, all counted before the move. In the first case "ab" goes to 4, in
        // front of "e", which gives "cdabef". The third carries a paragraph mark along, so "a" and
        // "y" join.
        int32_t fp, fc, tp, tc, dp, dc;
        const char* P0;
    } Cases[] = {{0, 0, 0, 2, 0, 4, "cdabef"},
                 {0, 3, 0, 5, 0, 1, "adebcf"},
                 {0, 1, 1, 1, 2, 1, "ay"},
                 {2, 0, 2, 1, 0, 2, "abzcdef"}};
    for (const TCase& C : Cases) {
        Build({"abcdef", "xy", "z"});
        const std::string Before = Snapshot(Doc);
        TDocPos F, T, D;
        MakePos(C.fp, C.fc, F);
        MakePos(C.tp, C.tc, T);
        MakePos(C.dp, C.dc, D);
        TMoveTextOperation S(&Doc, F, T, D);
        S.Redo();
        EXPECT_EQ(test::PlainText(Doc, 0), C.P0);
        const std::string After = Snapshot(Doc);
        S.Undo();
        EXPECT_EQ(Snapshot(Doc), Before) << C.P0;
        S.Redo();
        EXPECT_EQ(Snapshot(Doc), After) << C.P0;
    }
}

} // namespace
} // namespace mv
