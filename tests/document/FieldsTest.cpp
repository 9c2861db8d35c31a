// Fields in the text: positions and lookups, the field steps, and what happens to field marks
// when text around or inside them is deleted, replaced, typed or moved. Documents are written
// in a small notation: "[A" and "]A" are the start and end marks of field A (upper-case
// letters: ordinary fields, lower-case: bookmarks, digits: note references), "|" ends a
// paragraph.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>

#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/FieldSteps.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "foundation/Options.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

class FieldsTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    std::unique_ptr<TDoc> Doc = std::make_unique<TDoc>(false);
    std::map<char, TField*> Named;

    // Builds the body from the notation.
    void Build(const std::string& Text) {
        Doc->Paragraphs.clear();
        Doc->Fields.clear();
        Named.clear();
        auto P = std::make_unique<TPar>(Doc.get());
        auto EndPar = [&] {
            AddParMark(*P);
            P->ParFormat = DefaultParFormat;
            Doc->Paragraphs.push_back(std::move(P));
            P = std::make_unique<TPar>(Doc.get());
        };
        for (size_t i = 0; i < Text.size(); ++i) {
            const char C = Text[i];
            if (C == '|') {
                EndPar();
            } else if ((C == '[' || C == ']') && i + 1 < Text.size()) {
                const char N = Text[++i];
                if (!Named.count(N)) {
                    auto F = std::make_unique<TField>();
                    F->Kind = std::islower(uint8_t(N))   ? fkBookmark
                              : std::isdigit(uint8_t(N)) ? fkNoteRef
                                                         : fkField;
                    F->Code = std::string(1, N);
                    Named[N] = F.get();
                    Doc->Fields.push_back(std::move(F));
                }
                AddRecord(*P, C == '[' ? rcFieldStart : rcFieldEnd, int32_t(Named[N]->Handle()));
            } else {
                AddPlain(*P, std::string(1, C));
            }
        }
        EndPar();
        Doc->StoryCounts = {Doc->ParCount(), 0, 0, 0};
        Doc->ReindexParagraphs(0);
        Doc->SetFlag(dfFieldPositionsStale);
        Doc->SetFlag(dfFieldListUnsorted);
        Doc->Selection->Clear();
        MakePos(0, 0, Doc->Caret);
    }

    // The body in the notation (fields no longer listed show as "?").
    std::string Text() {
        std::string S;
        for (int32_t p = 0; p < Doc->ParCount(); ++p) {
            if (p > 0) S += '|';
            TPar& P = Doc->Par(p);
            P.Normalize();
            for (int32_t Pos = 0; Pos < P.Text.Size;) {
                const TTextItem R = TextItemAt(P.Text, Pos);
                if (R.Code == rcFieldStart || R.Code == rcFieldEnd) {
                    const TField* F = FieldOfHandle(TObjectHandle(uint32_t(R.Value)));
                    S += R.Code == rcFieldStart ? '[' : ']';
                    S += F && !F->Code.empty() ? F->Code[0] : '?';
                } else if (R.Code == TTextItem::Plain) {
                    S.append(reinterpret_cast<const char*>(P.Text.Data + Pos), size_t(R.Len));
                }
                Pos += R.Len;
            }
        }
        return S;
    }

    std::string ListedFields() {
        std::string S;
        for (const auto& F : Doc->Fields)
            S += F->Code;
        std::sort(S.begin(), S.end());
        return S;
    }

    static TDocPos Pos(int32_t P, int32_t C) {
        TDocPos R;
        MakePos(P, C, R);
        return R;
    }
};

// ---- Positions and lookups ---------------------------------------------------------------------

TEST_F(FieldsTest, NestedFieldsAreFoundInnermostFirst) {
    Build("ab[Acd[Bef]Bgh]Aij|k[Cl]C[Dm]D");
    TField *A = Named['A'], *B = Named['B'], *C = Named['C'];
    EXPECT_EQ(Doc->GetFieldRange(A).From.Char, 2);
    EXPECT_EQ(Doc->GetFieldRange(A).To.Char, 8);
    EXPECT_TRUE(B->StartNested && B->EndNested);
    EXPECT_FALSE(A->StartNested || A->EndNested);

    const struct {
        int32_t Par, Char;
        char Found; // 0: none
    } Cases[] = {
        {0, 1, 0},   {0, 2, 'A'}, {0, 3, 'A'}, {0, 4, 'B'}, {0, 5, 'B'},
        {0, 6, 'A'}, {0, 7, 'A'}, {0, 8, 0},   {1, 1, 'C'}, {1, 2, 'D'},
    };
    for (const auto& K : Cases) {
        TDocRange R{};
        TField* F = Doc->FindFieldAt(Pos(K.Par, K.Char), &R);
        EXPECT_EQ(F ? F->Code[0] : 0, K.Found) << K.Par << "," << K.Char;
        if (F) {
            EXPECT_TRUE(RangesEqual(R, F->Range));
        }
    }
    // Kind, type and excluded types narrow the search to the outer field.
    B->FieldType = ftPage;
    TFieldTypeSet NoPage;
    NoPage.set(ftPage);
    EXPECT_EQ(Doc->FindFieldAt(Pos(0, 4), nullptr, NoPage), A);
    EXPECT_EQ(Doc->FindFieldAt(Pos(0, 4), nullptr, {}, ftPage), B);
    EXPECT_EQ(Doc->FindFieldAt(Pos(0, 4), nullptr, {}, 255, fkBookmark), nullptr);
    EXPECT_EQ(Doc->FindFieldAt(Pos(1, 1), nullptr, {}, 255, fkField), C);
}

// The binary search over the start-sorted list finds what a walk through the text finds:
// the innermost field open at each position, over random nestings across paragraphs.
TEST_F(FieldsTest, LookupsAgreeWithAWalkThroughTheText) {
    std::mt19937 Rng(7);
    auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
    for (int Run = 0; Run < 300; ++Run) {
        std::string T;
        std::vector<char> Open;
        char Next = 'A';
        for (int Step = Pick(5, 30); Step > 0 || !Open.empty(); --Step) {
            const int What = Step <= 0 ? 2 : Pick(0, 5);
            if (What == 0 && Next <= 'Z') {
                T += '[';
                T += Next;
                Open.push_back(Next++);
            } else if (What == 1 && !Open.empty()) {
                T += ']';
                T += Open.back();
                Open.pop_back();
            } else if (What == 2 && !Open.empty() && Step <= 0) {
                T += ']';
                T += Open.back();
                Open.pop_back();
            } else if (What == 3 && Step > 2) {
                T += '|';
            } else {
                T += char('a' + Pick(0, 25));
            }
        }
        Build(T);
        for (int32_t p = 0; p < Doc->ParCount(); ++p) {
            // The fields open in front of each character, innermost last.
            std::vector<TField*> Stack;
            for (int32_t q = 0; q < p; ++q) {
                const TMemory& Q = Doc->Par(q).Text;
                for (int32_t At = 0; At < Q.Size;) {
                    const TTextItem R = TextItemAt(Q, At);
                    if (R.Code == rcFieldStart)
                        Stack.push_back(FieldOfHandle(TObjectHandle(uint32_t(R.Value))));
                    else if (R.Code == rcFieldEnd)
                        Stack.pop_back();
                    At += R.Len;
                }
            }
            TPar& P = Doc->Par(p);
            P.Normalize();
            int32_t Char = 0;
            for (int32_t At = 0; At < P.Text.Size;) {
                const TTextItem R = TextItemAt(P.Text, At);
                if (R.Code == rcFieldStart) {
                    Stack.push_back(FieldOfHandle(TObjectHandle(uint32_t(R.Value))));
                } else if (R.Code == rcFieldEnd) {
                    Stack.pop_back();
                } else if (R.Chars() > 0) {
                    TField* Expected = Stack.empty() ? nullptr : Stack.back();
                    TField* Found = Doc->FindFieldAt(Pos(p, Char));
                    ASSERT_EQ(Found, Expected) << T << " at " << p << "," << Char;
                    Char += R.Chars();
                }
                At += R.Len;
            }
        }
    }
}

TEST_F(FieldsTest, OfTwoFieldsOverOneRangeTheLaterWinsAndBookmarksAreStructural) {
    Build("a[A[Bbc]B]A[xd]x");
    EXPECT_EQ(Doc->FindFieldAt(Pos(0, 1)), Named['B']);
    EXPECT_EQ(Doc->FindFieldAt(Pos(0, 3)), nullptr) << "a bookmark is no field of any kind";
    EXPECT_EQ(Doc->FindFieldAt(Pos(0, 3), nullptr, {}, 255, fkBookmark), Named['x']);

    std::vector<TField*> In;
    TCompoundFragment F;
    F.SetRange(0, 2, 0, 4);
    Doc->GetFieldsInFragment(F, fkField, 255, In);
    EXPECT_EQ(In.size(), 2u);
    In.clear();
    F.SetRange(0, 3, 0, 3); // an empty range shares nothing
    Doc->GetFieldsInFragment(F, fkBookmark, 255, In);
    EXPECT_TRUE(In.empty());

    Doc->Fields.clear();
    int32_t First = 0, Last = 0;
    Doc->SetFlag(dfFieldPositionsStale);
    Doc->FindFieldSpan(TDocRange{Pos(0, 0), Pos(0, 1)}, First, Last);
    EXPECT_EQ(First, -1);
    EXPECT_EQ(Last, -1);
}

TEST_F(FieldsTest, BookmarkNamesAreSortedUnlessDocumentOrderIsAsked) {
    const int32_t Old = Options.Internal.BkmkSort;
    for (int32_t Sort : {0, 1}) {
        Options.Internal.BkmkSort = Sort;
        Build("[zA]z[bB]b[yC]y");
        Named['z']->Code = "Zeta";
        Named['b']->Code = "beta";
        Named['y']->Code = "Alpha";
        Doc->UpdateFieldPositions();
        std::string Names;
        for (const TBookmarkEntry& E : Doc->BookmarkNames)
            Names += E.Name + " ";
        EXPECT_EQ(Names, Sort == 0 ? "Alpha beta Zeta " : "Zeta beta Alpha ");
    }
    Options.Internal.BkmkSort = Old;
}

TEST_F(FieldsTest, AOneParagraphRescanKeepsTheNestingOfFieldsOpenAcrossIt) {
    Build("[Aab|c[Bd]Be]A");
    Doc->UpdateFieldPositions();
    ASSERT_TRUE(Named['B']->StartNested);
    Doc->RescanFieldPositions(1);
    EXPECT_TRUE(Named['B']->StartNested);
    EXPECT_TRUE(Named['B']->EndNested);
    EXPECT_EQ(Doc->FindFieldAt(Pos(1, 1)), Named['B']);
}

TEST_F(FieldsTest, NoteReferencesHeaderFooterFieldsAndTheFieldAtTheCaret) {
    Build("a[Rb]Rc[Dd]D|[Pe]Pf");
    TField Endnote;
    Endnote.NoteKind = 1;
    Named['R']->Kind = fkNoteRef;
    Named['R']->NoteText = &Endnote;
    Named['P']->FieldType = ftPage;
    Named['D']->FieldType = ftDate;
    Doc->StoryCounts = {1, 0, 0, 1};
    Doc->SetFlag(dfFieldPositionsStale);

    const struct {
        int32_t From, To;
        uint8_t NoteKind;
        bool Has;
    } Refs[] = {{0, 2, 255, true},
                {1, 2, 1, true},
                {1, 2, 0, false},
                {2, 4, 255, false},
                {0, 1, 255, false}};
    for (const auto& C : Refs)
        EXPECT_EQ(Doc->RangeHasNoteRef(TDocRange{Pos(0, C.From), Pos(0, C.To)}, C.NoteKind), C.Has)
            << C.From << "-" << C.To << " kind " << int(C.NoteKind);

    TFieldTypeSet Page, Date;
    Page.set(ftPage);
    Date.set(ftDate);
    EXPECT_TRUE(Doc->HeaderFooterHasFieldTypes(Page));
    EXPECT_FALSE(Doc->HeaderFooterHasFieldTypes(Date));

    // The caret, or the start of a selection the caret lies outside of.
    Doc->Caret = Pos(0, 3);
    EXPECT_EQ(Doc->GetFieldAtCaret(nullptr), Named['D']);
    EXPECT_EQ(Doc->GetFieldAtCaret(nullptr, ftPage), nullptr);
    Doc->Selection->SetRange(0, 1, 0, 2);
    Doc->Caret = Pos(0, 4);
    EXPECT_EQ(Doc->GetFieldAtCaret(nullptr), nullptr) << "a note reference is no field";
}

// ---- Field steps ------------------------------------------------------------------------------

TEST_F(FieldsTest, MarksGoBackAmongOtherMarksWhereTheyStood) {
    // Removing a field and undoing it puts each mark back at its place among the marks
    // that share its position.
    for (char Victim : {'A', 'B', 'C'}) {
        Build("a[A[B[Cb]C]B]Ac");
        const std::string Start = Text();
        test::RunOperation(*Doc, okRemoveFields, [&] { Doc->RemoveField(Named[Victim]); });
        EXPECT_EQ(ListedFields().find(Victim), std::string::npos);
        Doc->Undo();
        EXPECT_EQ(Text(), Start) << Victim;
        Doc->Redo();
        Doc->Undo();
        EXPECT_EQ(Text(), Start) << Victim;
        EXPECT_EQ(ListedFields(), "ABC");
    }

    // ... also when the paragraph is brought into canonical form in between, which moves a
    // note reference's start in front of a bookmark start once the removed end no longer
    // stands between them.
    for (const char* Start : {"[Ax[k]A[1y]1z]k", "[kx[1y]1[A]A]kz"}) {
        Build(Start);
        test::RunOperation(*Doc, okRemoveFields, [&] { Doc->RemoveField(Named['A']); });
        const std::string After = Text();
        Doc->Undo();
        EXPECT_EQ(Text(), Start);
        Doc->Redo();
        EXPECT_EQ(Text(), After) << Start;
    }

    // Removing a field that is no longer there changes nothing.
    Build("a[Ab]Ac");
    TField* A = Named['A'];
    test::RunOperation(*Doc, okRemoveFields, [&] { Doc->RemoveField(A); });
    EXPECT_EQ(test::RunOperation(*Doc, okRemoveFields, [&] { Doc->RemoveField(A); }), nullptr);
    Doc->Undo();
    EXPECT_EQ(Text(), "a[Ab]Ac");

    // A new field encloses the fields that touch its ends, and comes back there.
    Build("a[Ab]A[Bc]Bd");
    test::RunOperation(*Doc, 0, [&] {
        auto F = std::make_unique<TField>();
        F->Code = "N";
        Doc->InsertFieldMarks(std::move(F), 0, 1, 0, 3);
    });
    EXPECT_EQ(Text(), "a[N[Ab]A[Bc]B]Nd");
    Doc->Undo();
    EXPECT_EQ(Text(), "a[Ab]A[Bc]Bd");
    EXPECT_EQ(ListedFields(), "AB");
    Doc->Redo();
    EXPECT_EQ(Text(), "a[N[Ab]A[Bc]B]Nd");
}

TEST_F(FieldsTest, InsertingAFieldOfATypeWrapsAPlaceholderBetweenItsNeighbours) {
    Build("x[Bab]B[Ccd]Cy");
    MakePos(0, 3, Doc->Caret);
    ASSERT_TRUE(
        Doc->PerformOperation(opInsertField, TOpArgs{uint8_t(ftPage), std::string("\\* roman")})
            .Recorded());
    const std::string After = Text();
    // The placeholder has made way for the computed result (the first page in lower-case
    // Roman).
    EXPECT_EQ(After, "x[Bab]B[Pi]P[Ccd]Cy");
    TField* F = Doc->FindFieldAt(Pos(0, 3), nullptr, {}, ftPage);
    ASSERT_TRUE(F);
    EXPECT_EQ(F->Code, "PAGE \\* roman");
    EXPECT_EQ(Doc->Caret.Char, 4) << "the caret ends after the field";
    Doc->Undo();
    EXPECT_EQ(Text(), "x[Bab]B[Ccd]Cy");
    Doc->Redo();
    EXPECT_EQ(Text(), After);
    EXPECT_EQ(Doc->Caret.Char, 4) << "redo gives the caret back";

    Build("ab");
    MakePos(0, 1, Doc->Caret);
    Doc->PerformOperation(opInsertField, TOpArgs{uint8_t(ftNumWords), std::string()});
    EXPECT_EQ(Text(), "a[N1]Nb"); // the word count of "aab" over its placeholder "a"
    EXPECT_EQ(Doc->Fields.front()->Code, "NUMWORDS");
}

TEST_F(FieldsTest, AFieldInsertedInsideOneOfItsTypeLeavesACaretThatRedoGivesBack) {
    // The update that computes the new field also updates the enclosing PAGE field, whose
    // result replaces the new field; with paragraph breaks inside it, the new field's last
    // known range lies past the document's end.
    const struct {
        const char* Body;
        int32_t Par, Char;
    } Cases[] = {
        {"x[Pab]Py", 0, 2},
        {"x[Pab|cd|ef]Py", 2, 1},
    };
    for (const auto& K : Cases) {
        Doc = std::make_unique<TDoc>(false);
        Build(K.Body);
        Named['P']->FieldType = ftPage;
        Named['P']->Code = "PAGE";
        MakePos(K.Par, K.Char, Doc->Caret);
        ASSERT_TRUE(Doc->PerformOperation(opInsertField, TOpArgs{uint8_t(ftPage), std::string()})
                        .Recorded());
        const std::string After = Text();
        EXPECT_EQ(After, "x[P1]Py") << K.Body;
        // Behind the result that took the new field in, before and after undo and redo.
        for (int Round = 0; Round < 2; ++Round) {
            EXPECT_EQ(Doc->Caret.Par, 0) << K.Body << " round " << Round;
            EXPECT_EQ(Doc->Caret.Char, 2) << K.Body << " round " << Round;
            Doc->Undo();
            EXPECT_EQ(Text(), K.Body);
            Doc->Redo();
            EXPECT_EQ(Text(), After);
        }
    }
}

TEST_F(FieldsTest, CodeAndTypeChangesAreUndone) {
    Build("a[Ab]A[Bc]B");
    TField *A = Named['A'], *B = Named['B'];
    A->FieldType = ftPage;
    A->Code = "PAGE";
    Doc->PerformOperation(opEditFieldCode, TOpArgs{std::any(A), std::string("PAGE \\* ROMAN")});
    EXPECT_EQ(A->Code, "PAGE \\* ROMAN");
    Doc->PerformOperation(opChangeFieldTypes,
                          TOpArgs{std::any(std::vector<TField*>{A, B}), uint8_t(ftNumPages),
                                  std::any(std::vector<std::string>{"\\* roman", ""})});
    EXPECT_EQ(A->FieldType, ftNumPages);
    EXPECT_EQ(A->Code, "NUMPAGES \\* roman");
    EXPECT_EQ(B->Code, "NUMPAGES");
    Doc->Undo();
    EXPECT_EQ(A->Code, "PAGE \\* ROMAN");
    EXPECT_EQ(A->FieldType, ftPage);
    EXPECT_EQ(B->Code, "B");
    Doc->Undo();
    EXPECT_EQ(A->Code, "PAGE");
}

TEST_F(FieldsTest, RemovingATableOfContentsTakesItsLinksAndPageReferences) {
    Build("[Ta[Hb]H[Pc]P]T[Xd]X");
    Named['T']->FieldType = ftToc;
    Named['H']->FieldType = ftHyperlink;
    Named['P']->FieldType = ftPageRef;
    Named['X']->FieldType = ftHyperlink;
    test::RunOperation(*Doc, okRemoveFields, [&] { Doc->RemoveTocField(Named['T']); });
    EXPECT_EQ(Text(), "abc[Xd]X");
    Doc->Undo();
    EXPECT_EQ(Text(), "[Ta[Hb]H[Pc]P]T[Xd]X");
}

// ---- Marks across edits ------------------------------------------------------------------------

enum TEditKind { Delete, Replace, Type, Move };

struct TMarkCase {
    const char* Start;
    TEditKind Edit;
    int32_t P1, C1, P2, C2; // the range (Type: the caret; Move: the range)
    const char* Text;       // the text typed or put in (Move: the target as "p,c")
    std::vector<int> Flags; // state flags pushed around the edit
    const char* Result;
};

TEST_F(FieldsTest, MarksAcrossDeletionsReplacementsInsertionsAndMoves) {
    const TMarkCase Cases[] = {
        // A range holding a whole field or bookmark removes it.
        {"xy[Aab]Acd", Delete, 0, 1, 0, 5, "", {}, "xd"},
        {"x[kab]ky", Delete, 0, 0, 0, 3, "", {}, "y"},
        // Only the start inside: the field starts at the deletion point.
        {"x[Aab]Acd", Delete, 0, 0, 0, 2, "", {}, "[Ab]Acd"},
        // Only the end inside: the field ends there.
        {"ab[Acd]Aef", Delete, 0, 3, 0, 5, "", {}, "ab[Ac]Af"},
        // A field starting at the range's end and an empty bookmark at its start stay.
        {"ab[Acd]A", Delete, 0, 0, 0, 2, "", {}, "[Acd]A"},
        {"ab[k]kcd", Delete, 0, 2, 0, 3, "", {}, "ab[k]kd"},
        // ... also next to a note reference that goes with the text: undo puts the bookmark
        // back in front of it, although its start alone would sort after the reference's.
        {"[k]k[1x]1y", Delete, 0, 0, 0, 1, "", {}, "[k]ky"},
        // An end mark that would begin a paragraph ends the one before.
        {"ab[Acd|ef]Agh", Delete, 1, 0, 1, 2, "", {}, "ab[Acd]A|gh"},
        // Across paragraphs, the outer marks close up at the deletion point.
        {"a[Ab|c]A[Bd|e]Bf", Delete, 0, 2, 1, 2, "", {}, "a[Ab]A[B|e]Bf"},
        // Replacing exactly a field's text: kept around the new text only with flag 83.
        {"x[Aab]Ay", Replace, 0, 1, 0, 3, "QQ", {dfMoveFields2}, "x[AQQ]Ay"},
        {"x[Aab]Ay", Replace, 0, 1, 0, 3, "QQ", {}, "xQQy"},
        // The end of a field inside the replaced range follows the new text.
        {"x[Aab]Ay", Replace, 0, 2, 0, 4, "Z", {}, "x[AaZ]A"},
        // Typing where a field starts goes in front of it; where it ends, after it.
        {"ab[Acd]A", Type, 0, 2, 0, 2, "Q", {}, "abQ[Acd]A"},
        {"ab[Acd]Aef", Type, 0, 4, 0, 4, "Q", {}, "ab[Acd]AQef"},
        {"ab[A]Acd", Type, 0, 2, 0, 2, "Q", {}, "abQ[A]Acd"},
        // Into a bookmark, unless flag 85 lifts bookmarks too.
        {"ab[kcd]k", Type, 0, 2, 0, 2, "Q", {}, "ab[kQcd]k"},
        {"ab[kcd]k", Type, 0, 2, 0, 2, "Q", {dfLiftBookmarks}, "abQ[kcd]k"},
        {"ab|[k]kcd", Type, 1, 0, 1, 0, "\r", {dfLiftBookmarks}, "ab||[k]kcd"},
        // A field inside moved text goes with it; a cut one stays where the text left.
        {"ab[Acd]Aef|gh", Move, 0, 2, 0, 4, "1,1", {}, "abef|g[Acd]Ah"},
        {"x[Aab]Ay|z", Move, 0, 0, 0, 2, "1,0", {}, "[Ab]Ay|xaz"},
        {"xy|a[Bb]B", Move, 0, 0, 0, 1, "1,1", {}, "y|ax[Bb]B"},
    };
    for (const TMarkCase& C : Cases) {
        Build(C.Start);
        const std::string Before = Text();
        const std::string Fields = ListedFields();
        TMemory T;
        T.Append(C.Text, int32_t(std::strlen(C.Text)));
        {
            TFlagScope Flags(*Doc);
            for (int F : C.Flags)
                Flags.On(F);
            switch (C.Edit) {
            case Delete:
                Doc->PerformOperation(opDeleteText, TOpArgs{std::monostate{}, Pos(C.P1, C.C1),
                                                            Pos(C.P2, C.C2), uint16_t(0)});
                break;
            case Replace:
                Doc->PerformOperation(opReplaceRangeText,
                                      TOpArgs{Pos(C.P1, C.C1), Pos(C.P2, C.C2), &T, uint16_t(0)});
                break;
            case Type:
                Doc->Caret = Pos(C.P1, C.C1);
                Doc->PerformOperation(opTypeFormattedText, TOpArgs{&T, uint16_t(0)});
                break;
            case Move: {
                int32_t tp = 0, tc = 0;
                std::sscanf(C.Text, "%d,%d", &tp, &tc);
                Doc->PerformOperation(opMoveText,
                                      TOpArgs{std::monostate{}, Pos(C.P1, C.C1), Pos(C.P2, C.C2),
                                              Pos(tp, tc), uint16_t(0)});
                break;
            }
            }
        }
        EXPECT_EQ(Text(), C.Result) << C.Start << " edit " << int(C.Edit);
        Doc->Undo();
        EXPECT_EQ(Text(), Before) << C.Start << " undone";
        EXPECT_EQ(ListedFields(), Fields) << C.Start << " undone";
        Doc->Redo();
        EXPECT_EQ(Text(), C.Result) << C.Start << " redone";
    }
}

TEST_F(FieldsTest, AFieldTakenOutByADeletionLivesAsLongAsItsStep) {
    Build("xy[Aab]Acd");
    const TObjectHandle H = Named['A']->Handle();
    Doc->PerformOperation(opDeleteText,
                          TOpArgs{std::monostate{}, Pos(0, 1), Pos(0, 5), uint16_t(0)});
    EXPECT_TRUE(Doc->Fields.empty());
    EXPECT_NE(FieldOfHandle(H), nullptr);
    Doc->Undo();
    ASSERT_EQ(Doc->Fields.size(), 1u);
    Doc->Redo();
    Doc->ClearUndoHistory();
    EXPECT_EQ(FieldOfHandle(H), nullptr);
}

} // namespace
} // namespace mv
