// Typing keeps the derived state of the document up to date step by step instead of rebuilding
// it: the field positions of the edited paragraph, the list labels, the order of the note texts.
// After each edit of the table (inside and around fields, notes, bookmarks and list items) the
// state kept equals the state computed afresh; undo gives back the text byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace incremental_edit_test {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

class IncrementalEditTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    std::unique_ptr<TDoc> Doc = std::make_unique<TDoc>(false);

    void SetUp() override { Services.Layout.MakeLines = false; }

    // Body:  0 "one [note A] two"           list item
    //        1 "three [bookmark four]"      list item
    //        2 "five [field six] [note B] seven"  list item
    //        3 "eight"
    // Footnotes: the texts of A and B, in that order.
    void Build() {
        Doc = std::make_unique<TDoc>(false);
        TDoc& D = *Doc;
        D.Paragraphs.clear();
        auto NewPar = [&] {
            auto P = std::make_unique<TPar>(&D);
            P->ParFormat = DefaultParFormat;
            return P;
        };
        auto Field = [&](uint8_t Kind) {
            D.Fields.push_back(std::make_unique<TField>());
            D.Fields.back()->Kind = Kind;
            return D.Fields.back().get();
        };
        std::vector<std::unique_ptr<TPar>> Notes;
        auto Note = [&](TPar& P) {
            TField* Ref = Field(fkNoteRef);
            TField* Text = Field(fkNoteText);
            Ref->NoteText = Text;
            Text->NoteRef = Ref;
            AddRecord(P, rcFieldStart, int32_t(Ref->Handle()));
            AddRecord(P, rcSpecialChar, scNoteRefMark);
            AddRecord(P, rcFieldEnd, int32_t(Ref->Handle()));
            auto N = NewPar();
            AddRecord(*N, rcFieldStart, int32_t(Text->Handle()));
            AddPlain(*N, "note " + std::to_string(Notes.size()));
            AddParMark(*N);
            AddRecord(*N, rcFieldEnd, int32_t(Text->Handle()));
            Notes.push_back(std::move(N));
        };
        auto P0 = NewPar();
        AddPlain(*P0, "one ");
        Note(*P0);
        AddPlain(*P0, " two");
        auto P1 = NewPar();
        AddPlain(*P1, "three ");
        TField* Bookmark = Field(fkBookmark);
        Bookmark->Code = "mark";
        AddRecord(*P1, rcFieldStart, int32_t(Bookmark->Handle()));
        AddPlain(*P1, "four");
        AddRecord(*P1, rcFieldEnd, int32_t(Bookmark->Handle()));
        auto P2 = NewPar();
        AddPlain(*P2, "five ");
        TField* Plain = Field(fkField);
        AddRecord(*P2, rcFieldStart, int32_t(Plain->Handle()));
        AddPlain(*P2, "six");
        AddRecord(*P2, rcFieldEnd, int32_t(Plain->Handle()));
        AddPlain(*P2, " ");
        Note(*P2);
        AddPlain(*P2, " seven");
        auto P3 = NewPar();
        AddPlain(*P3, "eight");
        for (auto* P : {&P0, &P1, &P2, &P3}) {
            AddParMark(**P);
            D.Paragraphs.push_back(std::move(*P));
        }
        for (auto& N : Notes)
            D.Paragraphs.push_back(std::move(N));
        D.StoryCounts = {4, int32_t(D.Paragraphs.size()) - 4, 0, 0};
        D.ReindexParagraphs(0);

        auto L = std::make_unique<TAutoList>();
        L->SingleLevel = 1;
        L->Levels[0].NumberFormat = nfDecimal;
        L->Levels[0].LevelText = {char16_t(0), u'.'};
        const uint32_t List = L->Handle();
        D.Lists.push_back(std::move(L));
        for (int32_t p = 0; p < 3; ++p)
            D.Par(p).ParFormat.SetListHandle(List);

        D.SetFlag(dfSectionBoundsStale);
        D.FieldStaleFirst = D.FieldStaleLast = NotSet;
        D.SetFlag(dfFieldPositionsStale);
        D.UpdateFieldPositions();
        D.UpdateListNumbers();
        D.SortNoteTexts();
        D.Selection->Clear();
        MakePos(0, 0, D.Caret);
    }

    // The bytes of every paragraph and list label.
    std::string Bytes() {
        std::string S;
        for (int32_t p = 0; p < Doc->ParCount(); ++p) {
            TPar& P = Doc->Par(p);
            P.Normalize();
            S.append(reinterpret_cast<const char*>(P.Text.Data), size_t(P.Text.Size));
            S += '|';
            if (P.LabelPar())
                S.append(reinterpret_cast<const char*>(P.LabelPar()->Text.Data),
                         size_t(P.LabelPar()->Text.Size));
            S += '\n';
        }
        return S;
    }

    // The range and nesting of every field, by handle (the field list's order may change).
    std::string Positions() {
        Doc->UpdateFieldPositions();
        std::map<uint32_t, std::string> ByHandle;
        for (const auto& F : Doc->Fields)
            ByHandle[F->Handle()] =
                std::to_string(F->Range.From.Par) + "," + std::to_string(F->Range.From.Char) + "-" +
                std::to_string(F->Range.To.Par) + "," + std::to_string(F->Range.To.Char) + "/" +
                std::to_string(F->StartNested) + std::to_string(F->EndNested) + " ";
        std::string S;
        for (const auto& [H, Text] : ByHandle)
            S += Text;
        return S;
    }

    // Compares the state kept with the state rebuilt from the text; empty when they agree.
    std::string Rebuilt() {
        TDoc& D = *Doc;
        std::string Bad;
        const std::string Kept = Positions(), Before = Bytes();
        D.FieldStaleFirst = D.FieldStaleLast = NotSet;
        D.SetFlag(dfFieldPositionsStale);
        if (Positions() != Kept) Bad += "field positions: " + Kept + " / " + Positions() + "; ";
        D.UpdateListNumbers();
        D.NoteOrderStale = true;
        D.SortNoteTexts();
        if (Bytes() != Before) Bad += "labels or note order:\n" + Before + "--\n" + Bytes();
        return Bad;
    }
};

TEST_F(IncrementalEditTest, KeptStateEqualsRebuiltStateAfterEachEdit) {
    struct TCase {
        const char* Name;
        TDocPos From, To; // To == From: typing
        const char* Text;
    };
    const TCase Cases[] = {
        {"typing inside a list item before a note", {0, 1}, {0, 1}, "x"},
        {"typing right after a note reference", {0, 5}, {0, 5}, "y"},
        {"typing at the end of a list item", {1, 10}, {1, 10}, "z"},
        {"typing inside a bookmark", {1, 8}, {1, 8}, "q"},
        {"typing where a bookmark starts", {1, 6}, {1, 6}, "w"},
        {"typing inside a field", {2, 6}, {2, 6}, "v"},
        {"typing in a note text", {5, 2}, {5, 2}, "n"},
        {"typing in a paragraph outside the list", {3, 2}, {3, 2}, "k"},
        {"deleting plain text in a list item", {2, 0}, {2, 2}, nullptr},
        {"deleting the whole text of a list item", {1, 0}, {1, 10}, nullptr},
        {"deleting a bookmark's start with text", {1, 4}, {1, 7}, nullptr},
        {"deleting a whole field", {2, 4}, {2, 9}, nullptr},
        {"deleting the first note's reference", {0, 3}, {0, 6}, nullptr},
        {"deleting across paragraphs", {0, 7}, {2, 2}, nullptr},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Build();
        ASSERT_EQ(Rebuilt(), "");
        const std::string Start = Bytes();
        const std::string StartPositions = Positions();
        if (C.Text) {
            TMemory T;
            T.Append(C.Text, int32_t(std::strlen(C.Text)));
            MakePos(C.From.Par, C.From.Char, Doc->Caret);
            Doc->PerformOperation(opTypeFormattedText, TOpArgs{&T, uint16_t(0)});
        } else {
            Doc->PerformOperation(opDeleteText,
                                  TOpArgs{std::monostate{}, C.From, C.To, uint16_t(0)});
        }
        ASSERT_NE(Bytes(), Start) << "the edit did nothing";
        EXPECT_EQ(Rebuilt(), "");
        const std::string After = Bytes();
        Doc->Undo();
        EXPECT_EQ(Bytes(), Start);
        EXPECT_EQ(Positions(), StartPositions);
        EXPECT_EQ(Rebuilt(), "");
        Doc->Redo();
        EXPECT_EQ(Bytes(), After);
        EXPECT_EQ(Rebuilt(), "");
    }
}

// Typing leaves the note texts alone (no document walk) until a mark or paragraph moves.
TEST_F(IncrementalEditTest, TypingLeavesTheNoteOrderClean) {
    Build();
    EXPECT_FALSE(Doc->NoteOrderStale);
    TMemory T;
    T.AppendByte('x');
    MakePos(2, 1, Doc->Caret);
    Doc->PerformOperation(opTypeFormattedText, TOpArgs{&T, uint16_t(0)});
    EXPECT_FALSE(Doc->NoteOrderStale);
    EXPECT_FALSE(Doc->Flag(dfFieldPositionsStale));
    // Undo and redo of typing move no mark either.
    Doc->Undo();
    EXPECT_FALSE(Doc->NoteOrderStale);
    EXPECT_EQ(Rebuilt(), "");
    Doc->Redo();
    EXPECT_FALSE(Doc->NoteOrderStale);
    EXPECT_EQ(Rebuilt(), "");
    Doc->PerformOperation(opDeleteText,
                          TOpArgs{std::monostate{}, TDocPos{0, 3}, TDocPos{0, 6}, uint16_t(0)});
    EXPECT_EQ(Rebuilt(), "");
}

} // namespace incremental_edit_test
} // namespace mv
