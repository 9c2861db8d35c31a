#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/ReplaceText.h"
#include "document/Sections.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

class ReplaceTextTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    std::unique_ptr<TDoc> Doc = std::make_unique<TDoc>(false);

    void Build(std::initializer_list<const char*> Texts) {
        Doc->Paragraphs.clear();
        int a = 0;
        for (const char* T : Texts) {
            auto P = std::make_unique<TPar>(Doc.get());
            P->ParFormat = DefaultParFormat;
            P->ParFormat.Alignment = a++ % 4; // each paragraph its own format
            AddPlain(*P, T);
            AddParMark(*P);
            Doc->Paragraphs.push_back(std::move(P));
        }
        Doc->StoryCounts = {int32_t(Texts.size()), 0, 0, 0};
        Doc->ReindexParagraphs(0);
    }
    TPerformResult Delete(int32_t fp, int32_t fc, int32_t tp, int32_t tc, uint16_t Flags = 0,
                          TCompoundFragment* Fragment = nullptr) {
        TDocPos F, T;
        MakePos(fp, fc, F);
        MakePos(tp, tc, T);
        MakePos(fp, fc, Doc->Caret);
        TOpArg First = Fragment ? TOpArg(Fragment) : TOpArg(std::monostate{});
        return Doc->PerformOperation(opDeleteText, TOpArgs{First, F, T, Flags});
    }
    std::string All() {
        std::string S;
        for (int32_t p = 0; p < Doc->ParCount(); ++p)
            S += test::PlainText(*Doc, p) + "/";
        return S;
    }
};

TEST_F(ReplaceTextTest, DeletingAcrossParagraphsCarriesTheFirstFormat) {
    Build({"abc", "def"});
    Delete(0, 1, 1, 1);
    EXPECT_EQ(All(), "aef/");
    EXPECT_EQ(Doc->Par(0).ParFormat.Alignment, 0) << "the joined paragraph keeps the first one's";
    Doc->Undo();
    EXPECT_EQ(All(), "abc/def/");
    EXPECT_EQ(Doc->Par(1).ParFormat.Alignment, 1);

    Build({"abc", "def"});
    Delete(0, 0, 1, 1); // from the start of A: B's format stays
    EXPECT_EQ(All(), "ef/");
    EXPECT_EQ(Doc->Par(0).ParFormat.Alignment, 1);
}

TEST_F(ReplaceTextTest, TheFinalMarkOfTheStoryIsProtected) {
    struct TCase {
        int32_t fp, fc;
        uint16_t Flags;
        const char* Rest;
    } Cases[] = {
        {1, 1, 0, "abc/d/"},           // the last mark stays
        {1, 0, 0, "abc//"},            // whole last paragraph: its mark stays
        {1, 0, efTakeLastPar, "abc/"}, // with 0x80 the paragraph goes with its mark
        {0, 0, efTakeLastPar, "/"},    // not from the story's first paragraph
    };
    for (const TCase& C : Cases) {
        Build({"abc", "def"});
        // The end lies after the final mark: one past the last paragraph.
        Delete(C.fp, C.fc, 2, 0, C.Flags);
        EXPECT_EQ(All(), C.Rest) << C.fp << "," << C.fc << " " << C.Flags;
        Doc->Undo();
        EXPECT_EQ(All(), "abc/def/");
    }
}

TEST_F(ReplaceTextTest, DeletingToTheEndFromTheFirstSectionKeepsItsSettings) {
    struct TCase {
        int32_t fp, fc, tp, tc;
        uint16_t Flags;
        bool FirstSettings; // the section left last has the first section's settings
    } Cases[] = {
        {0, 1, 3, 0, 0, true},                 // to the story end
        {0, 1, 3, 0, efNoSectionMerge, false}, // 0x0800: the last section's stay
        {0, 1, 1, 1, 0, false},                // not to the end
    };
    for (const TCase& C : Cases) {
        Build({"abc", "def", "ghi"});
        Doc->Sections.clear();
        std::vector<TSection*> S;
        for (int i = 0; i < 2; ++i) {
            Doc->Sections.push_back(std::make_unique<TSection>(Doc.get()));
            Doc->Sections.back()->SetDefaults();
            S.push_back(Doc->Sections.back().get());
        }
        S[0]->Format.ColumnCount = 2;
        S[0]->PageSetup.LeftMargin = 2000;
        TPar& P0 = Doc->Par(0);
        P0.Text.Clear();
        P0.Chars.Clear();
        AddPlain(P0, "abc");
        AddRecord(P0, rcSectionBreak, int32_t(S[0]->Handle()));
        Doc->SetFlag(dfSectionBoundsStale);
        const TSectionFormat LastFormat = S[1]->Format;
        const TPageSetup LastSetup = S[1]->PageSetup;

        Delete(C.fp, C.fc, C.tp, C.tc, C.Flags);
        ASSERT_EQ(Doc->Sections.size(), 1u);
        ASSERT_EQ(Doc->Sections[0].get(), S[1]);
        EXPECT_EQ(S[1]->Format.ColumnCount, C.FirstSettings ? 2 : 1) << C.tp << " " << C.Flags;
        EXPECT_EQ(S[1]->PageSetup.LeftMargin, C.FirstSettings ? 2000 : LastSetup.LeftMargin)
            << C.tp << " " << C.Flags;
        Doc->Undo();
        EXPECT_EQ(All(), "abc/def/ghi/");
        ASSERT_EQ(Doc->Sections.size(), 2u);
        EXPECT_EQ(S[1]->Format.ColumnCount, LastFormat.ColumnCount);
        EXPECT_EQ(S[1]->PageSetup.LeftMargin, LastSetup.LeftMargin);
        EXPECT_EQ(S[0]->Format.ColumnCount, 2);
    }
}

TEST_F(ReplaceTextTest, SeveralRangesGoLastFirst) {
    Build({"0123456789"});
    TCompoundFragment F;
    F.SetCount(2);
    MakeRange(0, 1, 0, 3, *F.Ranges(0));
    MakeRange(0, 6, 0, 8, *F.Ranges(1));
    ASSERT_TRUE(Delete(0, 0, 0, 0, 0, &F).Recorded());
    EXPECT_EQ(All(), "034589/");
    EXPECT_EQ(Doc->UndoList.back()->SubOperations.size(), 2u);
    Doc->Undo();
    EXPECT_EQ(All(), "0123456789/");
}

TEST_F(ReplaceTextTest, DeletingANoteReferenceDeletesItsText) {
    Build({"ab", "first note", "second note"});
    Doc->StoryCounts = {1, 2, 0, 0};
    TField* Refs[2];
    for (int i = 0; i < 2; ++i) {
        auto R = std::make_unique<TField>();
        auto T = std::make_unique<TField>();
        R->Kind = fkNoteRef;
        T->Kind = fkNoteText;
        R->NoteText = T.get();
        T->NoteRef = R.get();
        Refs[i] = R.get();
        TPar& N = Doc->Par(1 + i);
        N.Text.Clear();
        N.Chars.Clear();
        AddRecord(N, rcFieldStart, int32_t(T->Handle()));
        AddPlain(N, i == 0 ? "first note" : "second note");
        AddParMark(N);
        AddRecord(N, rcFieldEnd, int32_t(T->Handle()));
        Doc->Fields.push_back(std::move(R));
        Doc->Fields.push_back(std::move(T));
    }
    TPar& B = Doc->Par(0);
    B.Text.Clear();
    B.Chars.Clear();
    AddPlain(B, "a");
    for (TField* R : Refs) {
        AddRecord(B, rcFieldStart, int32_t(R->Handle()));
        AddRecord(B, rcSpecialChar, scNoteRefMark);
        AddRecord(B, rcFieldEnd, int32_t(R->Handle()));
    }
    AddPlain(B, "b");
    AddParMark(B);

    Delete(0, 1, 0, 2); // the first reference
    EXPECT_EQ(Doc->StoryCounts[1], 1);
    EXPECT_EQ(test::PlainText(*Doc, 1), "second note");
    EXPECT_EQ(Doc->Fields.size(), 2u);
    Doc->Undo();
    EXPECT_EQ(Doc->StoryCounts[1], 2);
    EXPECT_EQ(test::PlainText(*Doc, 1), "first note");
    EXPECT_EQ(Doc->Fields.size(), 4u);
}

TEST_F(ReplaceTextTest, ReplacingTakesTheLookOfTheReplacedText) {
    Build({""});
    TPar& P = Doc->Par(0);
    P.Text.Clear();
    P.Chars.Clear();
    AddPlain(P, "ab");
    AddRecord(P, cfBold, 1);
    AddPlain(P, "cd");
    AddRecord(P, cfBold, 0);
    AddPlain(P, "ef");
    AddParMark(P);
    TMemory Text;
    Text.Append("XYZ", 3);
    TDocPos F, T;
    MakePos(0, 2, F);
    MakePos(0, 4, T);
    const TMemory* Tx = &Text;
    ASSERT_TRUE(
        Doc->PerformOperation(opReplaceRangeText, TOpArgs{F, T, Tx, uint16_t(0)}).Recorded());
    EXPECT_EQ(test::PlainText(*Doc), "abXYZef");
    TCharFormat At;
    TDocPos Q;
    for (auto [Char, Bold] : {std::pair{1, 0}, {2, 1}, {4, 1}, {5, 0}}) {
        MakePos(0, Char, Q);
        At = DefaultCharFormat;
        ApplyCharFormatRecords(At, Doc->Par(0).Text.Bytes(), Doc->Par(0).CharIndexToOffset(Char));
        EXPECT_EQ(At.Bold, Bold) << Char;
    }
    EXPECT_EQ(Doc->Caret.Char, 5);
}

TEST_F(ReplaceTextTest, ReplacingOverAParagraphMarkTakesItInsideTheStory) {
    struct TCase {
        int32_t fp, fc, tp, tc;
        const char* Result;
    } Cases[] = {
        {0, 2, 0, 4, "abXdef/"},  // "c" and the mark in the middle of the story: as Delete
        {0, 3, 0, 4, "abcXdef/"}, // the mark alone
        {0, 2, 1, 0, "abXdef/"},  // the same end given as the next paragraph's start
        {1, 2, 1, 4, "abc/deX/"}, // after the story's final mark: the mark stays
        {1, 2, 2, 0, "abc/deX/"}, // the same, one past the last paragraph
    };
    for (const TCase& C : Cases) {
        Build({"abc", "def"});
        TMemory Text;
        Text.Append("X", 1);
        TDocPos F, T;
        MakePos(C.fp, C.fc, F);
        MakePos(C.tp, C.tc, T);
        MakePos(C.fp, C.fc, Doc->Caret);
        const TMemory* Tx = &Text;
        ASSERT_TRUE(
            Doc->PerformOperation(opReplaceRangeText, TOpArgs{F, T, Tx, uint16_t(0)}).Recorded());
        EXPECT_EQ(All(), C.Result) << C.fp << "," << C.fc << "-" << C.tp << "," << C.tc;
        Doc->Undo();
        EXPECT_EQ(All(), "abc/def/");
    }
}

TEST_F(ReplaceTextTest, MovingText) {
    struct TCase {
        int32_t fc, tc, Target;
        const char* Result;
    } Cases[] = {
        {1, 3, 3, "abcdef/"}, // onto its own end: nothing
        {1, 3, 2, "abcdef/"}, // inside itself: nothing
        {0, 2, 4, "cdabef/"}, // forward in the same paragraph
        {3, 5, 1, "adebcf/"}, // backward
    };
    for (const TCase& C : Cases) {
        Build({"abcdef"});
        Doc->UndoList.clear();
        Doc->UndoIndex = -1;
        TDocPos F, T, D;
        MakePos(0, C.fc, F);
        MakePos(0, C.tc, T);
        MakePos(0, C.Target, D);
        Doc->PerformOperation(opMoveText,
                              TOpArgs{std::monostate{}, F, T, D, uint16_t(efSelectResult)});
        EXPECT_EQ(All(), C.Result) << C.fc << "-" << C.tc << " to " << C.Target;
        if (Doc->CanUndo()) {
            EXPECT_FALSE(Doc->Selection->IsEmpty());
            Doc->Undo();
        }
        EXPECT_EQ(All(), "abcdef/");
    }
}

// A drag of a selection of several ranges: the ranges arrive at the drop point, each a
// paragraph of its own in document order (after a break when the point is inside a
// paragraph); moving takes them away from where they were. One undo step puts all back.
TEST_F(ReplaceTextTest, SeveralRangesMoveAndDuplicateAsParagraphs) {
    struct TCase {
        int32_t Op, TargetPar, TargetChar;
        const char* Result;
    } Cases[] = {
        {opDuplicateText, 1, 0, "one two three/one/five/four five/"},
        {opMoveText, 1, 0, " two three/one/five/four /"},
        {opMoveText, 0, 8, " two /one/five/three/four /"},
        {opDuplicateText, 0, 8, "one two /one/five/three/four five/"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Result);
        Build({"one two three", "four five"});
        Doc->UndoList.clear();
        Doc->UndoIndex = -1;
        Doc->SetSelection(0, 0, 0, 3, 0);
        Doc->SetSelection(1, 5, 1, 9, 4);
        ASSERT_EQ(Doc->Selection->Count(), 2);
        TDocPos Target;
        MakePos(C.TargetPar, C.TargetChar, Target);
        const TDocPos From = Doc->Selection->First()->From, To = Doc->Selection->Last()->To;
        EXPECT_TRUE(Doc->PerformOperation(C.Op, TOpArgs{Doc->Selection.get(), From, To, Target,
                                                        uint16_t(efSelectResult)})
                        .Recorded());
        EXPECT_EQ(All(), C.Result);
        ASSERT_TRUE(Doc->CanUndo());
        Doc->Undo();
        EXPECT_EQ(All(), "one two three/four five/");
    }
}

// Moving several ranges carries the fields that lie wholly inside them (a link, a bookmark)
// to the target; a field only partly inside, or empty at a range's end, stays where it was.
// Undo puts every field back.
TEST_F(ReplaceTextTest, SeveralRangesMoveWithTheirFields) {
    Build({"one two three", "four five"});
    TField* Link = nullptr;
    TField* Mark = nullptr;
    TField* Across = nullptr;
    TField* Tail = nullptr;
    auto NewField = [&](uint8_t Kind, uint8_t Type, const char* Code) {
        auto Fd = std::make_unique<TField>();
        Fd->Kind = Kind;
        Fd->FieldType = Type;
        Fd->Code = Code;
        TField* F = Fd.get();
        Doc->Fields.push_back(std::move(Fd));
        return F;
    };
    Link = NewField(fkField, 88, "HYPERLINK \"http://two.example\"");
    Mark = NewField(fkBookmark, 0, "Five");
    Across = NewField(fkBookmark, 0, "Across");
    Tail = NewField(fkBookmark, 0, "Tail"); // empty, where the first range ends
    const std::map<char, TField*> ByLetter = {{'L', Link}, {'M', Mark}, {'A', Across}, {'T', Tail}};
    auto Fill = [&](TPar& P, std::initializer_list<std::pair<int, const char*>> Items) {
        P.Text.Clear();
        P.Chars.Clear();
        for (const auto& [Code, Text] : Items) {
            if (Code < 0)
                AddPlain(P, Text);
            else
                AddRecord(P, Code, int32_t(ByLetter.at(Text[0])->Handle()));
        }
        AddParMark(P);
    };
    Fill(Doc->Par(0), {{-1, "one "},
                       {rcFieldStart, "L"},
                       {-1, "two"},
                       {rcFieldEnd, "L"},
                       {rcFieldStart, "T"},
                       {rcFieldEnd, "T"},
                       {-1, " th"},
                       {rcFieldStart, "A"},
                       {-1, "ree"}});
    Fill(Doc->Par(1), {{-1, "fo"},
                       {rcFieldEnd, "A"},
                       {-1, "ur "},
                       {rcFieldStart, "M"},
                       {-1, "five"},
                       {rcFieldEnd, "M"}});
    Doc->SetFlag(dfFieldPositionsStale);
    Doc->UpdateFieldPositions();
    Doc->UndoList.clear();
    Doc->UndoIndex = -1;
    Doc->SetSelection(0, 4, 0, 7, 0);
    Doc->SetSelection(1, 5, 1, 9, 4);
    ASSERT_EQ(Doc->Selection->Count(), 2);
    TDocPos Target;
    MakePos(1, 0, Target);
    const TDocPos From = Doc->Selection->First()->From, To = Doc->Selection->Last()->To;
    ASSERT_TRUE(Doc->PerformOperation(opMoveText,
                                      TOpArgs{Doc->Selection.get(), From, To, Target, uint16_t(0)})
                    .Recorded());
    EXPECT_EQ(All(), "one  three/two/five/four /");
    auto TextOf = [&](uint8_t Kind, const std::string& Code) {
        for (const auto& F : Doc->Fields)
            if (F->Kind == Kind && F->Code == Code) {
                std::string T;
                Doc->GetRangeText(Doc->GetFieldRange(F.get()), T);
                return T;
            }
        return std::string("(gone)");
    };
    EXPECT_EQ(Doc->Fields.size(), 4u);
    EXPECT_EQ(TextOf(fkField, Link->Code), "two");
    EXPECT_EQ(TextOf(fkBookmark, "Five"), "five");
    // The empty bookmark where the first range ended stays at its place.
    const TDocRange T = Doc->GetFieldRange(Tail);
    EXPECT_EQ(std::vector<int32_t>({T.From.Par, T.From.Char, T.To.Par, T.To.Char}),
              std::vector<int32_t>({0, 4, 0, 4}));
    // The bookmark from "three" into "four" now holds the moved paragraphs too.
    const TDocRange A = Doc->GetFieldRange(Across);
    EXPECT_EQ(std::vector<int32_t>({A.From.Par, A.From.Char, A.To.Par, A.To.Char}),
              std::vector<int32_t>({0, 7, 3, 2}));
    Doc->Undo();
    EXPECT_EQ(All(), "one two three/four five/");
    EXPECT_EQ(Doc->Fields.size(), 4u);
    EXPECT_EQ(TextOf(fkField, Link->Code), "two");
    EXPECT_EQ(TextOf(fkBookmark, "Five"), "five");
}

// Smart deletion of several moved ranges: a range on word boundaries closes up the spaces it
// leaves, and a target after it in its paragraph follows.
TEST_F(ReplaceTextTest, SeveralRangesMovedWithSmartDeletion) {
    struct TCase {
        uint16_t Flags;
        const char* Result;
    } Cases[] = {
        {0, "aa  cc /bb/gg/dd/ee  hh/"},
        {efSmartDelete, "aa cc /bb/gg/dd/ee hh/"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Flags);
        Build({"aa bb cc dd", "ee gg hh"});
        Doc->UndoList.clear();
        Doc->UndoIndex = -1;
        Doc->SetSelection(0, 3, 0, 5, 0);
        Doc->SetSelection(1, 3, 1, 5, 4);
        TDocPos Target;
        MakePos(0, 9, Target);
        const TDocPos From = Doc->Selection->First()->From, To = Doc->Selection->Last()->To;
        ASSERT_TRUE(Doc->PerformOperation(opMoveText,
                                          TOpArgs{Doc->Selection.get(), From, To, Target, C.Flags})
                        .Recorded());
        EXPECT_EQ(All(), C.Result);
        Doc->Undo();
        EXPECT_EQ(All(), "aa bb cc dd/ee gg hh/");
    }
}

TEST_F(ReplaceTextTest, DuplicatingLeavesFieldsOutAndRefusesObjects) {
    Build({"ab", "cd"});
    auto Fd = std::make_unique<TField>();
    TPar& P = Doc->Par(0);
    P.Text.Clear();
    P.Chars.Clear();
    AddRecord(P, rcFieldStart, int32_t(Fd->Handle()));
    AddPlain(P, "ab");
    AddRecord(P, rcFieldEnd, int32_t(Fd->Handle()));
    AddParMark(P);
    Doc->Fields.push_back(std::move(Fd));
    TDocPos F, T, D;
    MakePos(0, 0, F);
    MakePos(0, 2, T);
    MakePos(1, 1, D);
    ASSERT_TRUE(
        Doc->PerformOperation(opDuplicateText, TOpArgs{std::monostate{}, F, T, D, uint16_t(0)})
            .Recorded());
    EXPECT_EQ(All(), "ab/cabd/");
    EXPECT_EQ(Doc->Fields.size(), 1u);

    TCompoundFragment Two;
    Two.SetCount(2);
    MakeRange(0, 0, 0, 1, *Two.Ranges(0));
    MakeRange(1, 0, 1, 1, *Two.Ranges(1));
    // Two ranges duplicate too, each a paragraph of its own at the target.
    EXPECT_TRUE(
        Doc->PerformOperation(opDuplicateText, TOpArgs{&Two, F, T, D, uint16_t(0)}).Recorded());
    EXPECT_EQ(All(), "ab/c/a/c/abd/");
}

// Moving a word forward over spaces with the spaces adjusted: the place the word left lies
// among the spaces that closing up in front of the word removes, and is not adjusted again
// (at its old index it would now split the moved word).
TEST_F(ReplaceTextTest, MovingWithSpacesSkipsAPointInsideRemovedSpaces) {
    Build({"ab  word   X"});
    TDocPos F, T, D;
    MakePos(0, 4, F);
    MakePos(0, 8, T);
    MakePos(0, 11, D);
    ASSERT_TRUE(Doc->PerformOperation(opMoveText, TOpArgs{std::monostate{}, F, T, D,
                                                          uint16_t(efAdjustSpaces)})
                    .Recorded());
    EXPECT_EQ(All(), "ab word X/");
    Doc->Undo();
    EXPECT_EQ(All(), "ab  word   X/");
}

// Text duplicated into a note (or a header or footer being edited) leaves its section and
// column breaks behind: a section break arrives as a plain paragraph end.
TEST_F(ReplaceTextTest, DuplicatingIntoANoteDropsBreaks) {
    Build({"ac", "b", "note"});
    Doc->StoryCounts = {2, 1, 0, 0};
    Doc->Sections.clear();
    std::vector<TSection*> S;
    for (int i = 0; i < 2; ++i) {
        Doc->Sections.push_back(std::make_unique<TSection>(Doc.get()));
        Doc->Sections.back()->SetDefaults();
        S.push_back(Doc->Sections.back().get());
    }
    TPar& P0 = Doc->Par(0);
    P0.Text.Clear();
    P0.Chars.Clear();
    AddPlain(P0, "a");
    AddRecord(P0, rcSpecialChar, scColumnBreak);
    AddPlain(P0, "c");
    AddRecord(P0, rcSectionBreak, int32_t(S[0]->Handle()));
    Doc->SetFlag(dfSectionBoundsStale);
    TDocPos F, T, D;
    MakePos(0, 0, F);
    MakePos(1, 1, T);
    MakePos(2, 2, D);
    ASSERT_TRUE(
        Doc->PerformOperation(opDuplicateText, TOpArgs{std::monostate{}, F, T, D, uint16_t(0)})
            .Recorded());
    EXPECT_EQ(Doc->Sections.size(), 2u);
    ASSERT_EQ(Doc->StoryCounts[1], 2);
    for (int32_t p = 2; p < Doc->ParCount(); ++p)
        for (int32_t c = 0; c < Doc->Par(p).CharCount(); ++c) {
            EXPECT_NE(Doc->Par(p).Chars.Data[c], SectionBreakCharByte) << p << " " << c;
            EXPECT_NE(Doc->Par(p).Chars.Data[c], uint8_t(scColumnBreak)) << p << " " << c;
        }
    EXPECT_EQ(test::PlainText(*Doc, 2), "noac");
    EXPECT_EQ(test::PlainText(*Doc, 3), "bte");
    Doc->Undo();
    EXPECT_EQ(Doc->StoryCounts[1], 1);
    EXPECT_EQ(test::PlainText(*Doc, 2), "note");
}

} // namespace
} // namespace mv
