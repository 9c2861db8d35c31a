#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/TextSteps.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

// A compact picture of a text buffer: plain runs as they are, records as [code:value].
std::string Dump(const TMemory& T) {
    std::string S;
    for (int32_t Pos = 0; Pos < T.Size;) {
        if (T.Data[Pos] != 0) {
            const int32_t n = PlainRunLength(T.Data + Pos, T.Size - Pos);
            S.append(reinterpret_cast<const char*>(T.Data + Pos), size_t(n));
            Pos += n;
            continue;
        }
        TControlRecord R;
        EXPECT_TRUE(DecodeControlRecord(T.Bytes(), Pos, R));
        S += "[" + std::to_string(R.Code) + ":" + std::to_string(R.Value) + "]";
        Pos += 8;
    }
    return S;
}

class ParTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    TDoc Doc{true};
    TPar Par{&Doc};
};

TEST_F(ParTest, NormalizeDropsRecordsThatChangeNothing) {
    const int32_t Bold = cfBold, Size = cfSize;
    struct Case {
        const char* Name;
        std::vector<std::pair<int, int32_t>> Before; // records before "ab"
        std::string Expected;
    } Cases[] = {
        {"value already in force", {{Bold, 0}}, "ab[23:2]"},
        {"later record replaces earlier", {{Size, 30}, {Size, 40}}, "[1:40]ab[23:2]"},
        {"later record restores the value", {{Size, 30}, {Size, 24}}, "ab[23:2]"},
        {"different fields both stay", {{Size, 30}, {Bold, 1}}, "[1:30][2:1]ab[23:2]"},
        {"records between characters stand in field order",
         {{Bold, 1}, {Size, 30}},
         "[1:30][2:1]ab[23:2]"},
    };
    for (const Case& C : Cases) {
        TPar P(&Doc);
        for (auto [Code, Value] : C.Before) AddRecord(P, Code, Value);
        AddPlain(P, "ab");
        AddParMark(P);
        P.Normalize();
        EXPECT_EQ(Dump(P.Text), C.Expected) << C.Name;
        EXPECT_TRUE(P.Flags & pfNormalized);
    }
}

TEST_F(ParTest, NormalizeKeepsStateAcrossCharactersAndTrimsTheEnd) {
    // Bold on for "a", then bold off for "b", then a bold record that is already off.
    AddRecord(Par, cfBold, 1);
    AddPlain(Par, "a");
    AddRecord(Par, cfBold, 0);
    AddPlain(Par, "b");
    AddRecord(Par, cfBold, 0);
    AddParMark(Par);
    AddRecord(Par, cfSize, 30);
    AddRecord(Par, cfItalic, 1);
    Par.Normalize();
    EXPECT_EQ(Dump(Par.Text), "[2:1]a[2:0]b[23:2]");

    // A buffer of 15 bytes or less keeps format records at its end.
    TPar Short(&Doc);
    AddPlain(Short, "x");
    AddRecord(Short, cfSize, 30);
    Short.Normalize();
    EXPECT_EQ(Dump(Short.Text), "x[1:30]");

    // Normalising again does nothing while the flag stays.
    const int32_t Size = Par.Text.Size;
    AddRecord(Par, cfBold, 1);
    Par.Normalize();
    EXPECT_EQ(Par.Text.Size, Size + 8);
}

TEST_F(ParTest, FieldMarksMoveInFrontOfFormatRecords) {
    TField Field, Ref;
    Ref.Kind = fkNoteRef;
    AddPlain(Par, "x");
    AddRecord(Par, cfFont, 3);
    AddRecord(Par, rcFieldStart, int32_t(Field.Handle()));
    AddRecord(Par, rcFieldStart, int32_t(Ref.Handle()));
    AddPlain(Par, "y");
    AddRecord(Par, rcFieldEnd, int32_t(Ref.Handle()));
    AddRecord(Par, rcFieldEnd, int32_t(Field.Handle()));
    AddParMark(Par);
    Par.Normalize();
    const std::string F = std::to_string(Field.Handle()), R = std::to_string(Ref.Handle());
    // The note reference encloses the ordinary field that starts and ends with it.
    EXPECT_EQ(Dump(Par.Text), "x[30:" + R + "][30:" + F + "][0:3]y[31:" + F + "][31:" + R +
                                  "][23:2]");
}

TEST_F(ParTest, CharIndexToOffsetSkipsRecordsAndClamps) {
    TField Field;
    AddRecord(Par, cfBold, 1);        // 0..7
    AddPlain(Par, "ab");              // 8, 9   chars 0, 1
    AddRecord(Par, rcFieldStart, int32_t(Field.Handle())); // 10..17
    AddRecord(Par, rcUnicodeChar, 0x263A); // 18..25  char 2
    AddPlain(Par, "c");               // 26     char 3
    AddParMark(Par);                  // 27..34 char 4
    const std::pair<int32_t, int32_t> Cases[] = {{0, 8}, {1, 9}, {2, 18}, {3, 26},
                                                 {4, 27}, {99, 27}, {-5, 8}};
    for (auto [Index, Offset] : Cases)
        EXPECT_EQ(Par.CharIndexToOffset(Index), Offset) << "index " << Index;
}

// A reader that stops at a line's end measures a plain run only up to there and reads a
// record whole however near its end is.
TEST_F(ParTest, TextItemsUpToAnEnd) {
    AddPlain(Par, "abcdef");   // 0..5
    AddRecord(Par, cfBold, 1); // 6..13
    AddPlain(Par, "gh");       // 14, 15
    struct TCase {
        int32_t Pos, End, Len, Code;
    } Cases[] = {
        {0, 3, 3, TTextItem::Plain},  {2, 6, 4, TTextItem::Plain},  {0, 99, 6, TTextItem::Plain},
        {0, 0, 6, TTextItem::Plain},  {6, 7, 8, cfBold},            {14, 15, 1, TTextItem::Plain},
        {14, 16, 2, TTextItem::Plain}, {16, 20, 0, TTextItem::Plain},
    };
    for (const TCase& C : Cases) {
        const TTextItem Item = TextItemAt(Par.Text, C.Pos, C.End);
        EXPECT_EQ(Item.Len, C.Len) << C.Pos << ".." << C.End;
        EXPECT_EQ(Item.Code, C.Code) << C.Pos << ".." << C.End;
    }
}

TEST_F(ParTest, DamagedTextIsReadForwardsAlike) {
    // Stray zero and control bytes: a zero byte that starts no record is no character, and a
    // record's zero bytes followed by plain bytes can look like the end of a record when read
    // backwards. Every reader must agree with the character buffer; the readers leave the bytes
    // alone, normalising drops the stray zero bytes and keeps every character.
    TField Field;
    auto Record = [](int Code, int32_t Value) {
        TMemory M;
        AppendControlRecord(M, Code, Value);
        return std::string(reinterpret_cast<const char*>(M.Data), size_t(M.Size));
    };
    const std::string Bold = Record(cfBold, 1), Mark = Record(rcSpecialChar, scParMark);
    const std::string Stray(1, '\0');
    struct TCase {
        const char* Name;
        std::string Text;
        std::vector<std::pair<int32_t, int32_t>> Offsets; // character index, byte offset
        std::string Normalized;                           // empty: the text stays as it is
    } Cases[] = {
        {"stray zero byte", "ab" + Stray + "cd" + Mark, {{2, 3}, {3, 4}, {4, 5}}, "abcd" + Mark},
        {"record, plain byte, control byte at the end",
         "hello world" + Bold + "a\x01",
         {{11, 19}, {12, 20}},
         {}},
        {"field mark after a record and a control byte",
         "xy" + Bold + "a\x01" + Record(rcFieldStart, int32_t(Field.Handle())) + "z" +
             Record(rcFieldEnd, int32_t(Field.Handle())) + Mark,
         {{2, 10}, {3, 11}, {4, 20}, {5, 29}},
         {}},
        // Deleting the record that changes nothing would bring the stray byte next to bytes
        // that read as a record with it.
        {"stray byte before a record that changes nothing",
         "ab" + Stray + Record(cfBold, 0) + "\005cdefg\001h" + Mark,
         {{2, 11}, {8, 17}, {9, 18}},
         "ab\005cdefg\001h" + Mark},
        // Putting the format records in field order would bring a value whose high byte is 1
        // to the place that ends a record read from the stray byte.
        {"stray byte before format records out of order",
         "ab" + Stray + Bold + Record(cfSize, 0x01000000) + "c" + Mark,
         {{2, 19}, {3, 20}},
         "ab" + Record(cfSize, 0x01000000) + Bold + "c" + Mark},
    };
    for (const TCase& C : Cases) {
        TPar P(&Doc);
        P.Text.Append(C.Text.data(), int32_t(C.Text.size()));
        AppendTextChars(P.Chars, P.Text.Data, P.Text.Size);
        for (auto [Index, Offset] : C.Offsets)
            EXPECT_EQ(P.CharIndexToOffset(Index), Offset) << C.Name << ", index " << Index;
        const std::string Chars(reinterpret_cast<const char*>(P.Chars.Data), size_t(P.Chars.Size));
        P.Normalize();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(P.Text.Data), size_t(P.Text.Size)),
                  C.Normalized.empty() ? C.Text : C.Normalized)
            << C.Name;
        TMemory After;
        AppendTextChars(After, P.Text.Data, P.Text.Size);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(After.Data), size_t(After.Size)), Chars)
            << C.Name;
        P.BuildWideText();
        EXPECT_EQ(P.WideText().size(), size_t(P.CharCount())) << C.Name;
        EXPECT_EQ(P.GetBreakSection(), nullptr) << C.Name;
    }
}

TEST_F(ParTest, FindLinePrefersTheUpperLineAtASoftBreak) {
    AddPlain(Par, "abcd");
    AddRecord(Par, rcSpecialChar, scLineBreak);
    AddPlain(Par, "ef");
    AddParMark(Par);
    auto AddLine = [&](int32_t First, int32_t Count) {
        auto L = std::make_unique<TLine>();
        L->Par = &Par;
        L->FirstChar = First;
        L->CharCount = Count;
        Par.Lines.push_back(std::move(L));
    };
    AddLine(0, 2); // "ab" soft end
    AddLine(2, 3); // "cd" + line break
    AddLine(5, 3); // "ef" + mark
    EXPECT_EQ(Par.FindLine(2, 0, false), 0);
    EXPECT_EQ(Par.FindLine(2, 1, false), 1);
    EXPECT_EQ(Par.FindLine(5, 0, false), 2);  // the line before ends with a break
    EXPECT_EQ(Par.FindLine(5, 0, true), 1);   // unless the line end is preferred
    EXPECT_EQ(Par.FindLine(3, 0, false), 1);
    TPar Empty(&Doc);
    EXPECT_EQ(Empty.FindLine(3, 0, false), 0);
}

TEST_F(ParTest, WideTextReadsEachRunInItsFontsCodePage) {
    // Font 5 is a Japanese font, font 6 a symbol font, font 7 a Thai font, the rest Western.
    test::SetDocumentHook(&TDocumentHooks::FontCharset, [](int32_t Font) -> int32_t {
        return Font == 5 ? 128 : Font == 6 ? 2 : Font == 7 ? 222 : 0;
    });
    AddPlain(Par, "a\xE9");
    AddRecord(Par, cfFont, 5);
    AddPlain(Par, "\x93\xFA\x96\x7B"); // two double-byte characters
    AddRecord(Par, cfFont, 6);
    AddPlain(Par, "\xE9");
    AddRecord(Par, cfFont, 7);
    AddPlain(Par, "\xA1");
    AddRecord(Par, rcUnicodeChar, 0x263A);
    AddRecord(Par, rcSpecialChar, scTab);
    AddRecord(Par, rcCellEnd, 0); // a character each: one unit each
    AddRecord(Par, rcRowEnd, 0);
    AddParMark(Par);
    Par.BuildWideText();
    test::SetDocumentHook(&TDocumentHooks::FontCharset, nullptr);
    EXPECT_EQ(Par.WideText(),
              std::u16string(u"a\u00E9\u65E5\uFEFF\u672C\uFEFF\u00E9\u0E01\u263A\t\x04\x05\x02"));
    EXPECT_EQ(Par.WideText().size(), size_t(Par.CharCount()));
    EXPECT_TRUE(Par.Flags & pfWideTextValid);
    EXPECT_TRUE(Par.Flags & pfHasSymbols);
}

TEST_F(ParTest, BreakSectionLooksPastTrailingFieldMarks) {
    TSection Section(&Doc);
    TField Field;
    AddPlain(Par, "a");
    AddRecord(Par, rcSectionBreak, int32_t(Section.Handle()));
    AddRecord(Par, rcFieldEnd, int32_t(Field.Handle()));
    EXPECT_EQ(Par.GetBreakSection(), &Section);
    TPar Plain(&Doc);
    AddPlain(Plain, "a");
    AddParMark(Plain);
    EXPECT_EQ(Plain.GetBreakSection(), nullptr);
}

TEST_F(ParTest, ListLabelTextOfNumberedAndBulletedParagraphs) {
    TAutoList List;
    List.SingleLevel = 1;
    auto Label = std::make_unique<TPar>(&Doc);
    AddRecord(*Label, rcUnicodeChar, '1');
    AddRecord(*Label, rcUnicodeChar, '.');
    AddRecord(*Label, rcSpecialChar, scTab);
    Par.Extra().LabelPar = std::move(Label);
    Par.ParFormat = DefaultParFormat;
    Par.ParFormat.SetListHandle(List.Handle());
    AddPlain(Par, "Item");
    AddParMark(Par);

    WideString Text;
    Par.GetListLabelText(Text);
    EXPECT_EQ(Text, u"1. ");
    List.Levels[0].Follow = lfNothing;
    Par.GetListLabelText(Text);
    EXPECT_EQ(Text, u"1.");
    List.Levels[0].Follow = lfTab;
    TPar Empty(&Doc);
    Empty.ParFormat = Par.ParFormat;
    Empty.Extra().LabelPar = std::move(Par.Extra().LabelPar);
    AddParMark(Empty);
    Empty.GetListLabelText(Text);
    EXPECT_EQ(Text, u"1.");
    List.Levels[0].NumberFormat = nfBullet;
    Empty.GetListLabelText(Text);
    EXPECT_EQ(Text, u"");
}

TEST_F(ParTest, SymbolCharactersComeFromSymbolFontsFieldsAndUnicode) {
    test::SetDocumentHook(&TDocumentHooks::FontCharset,
                          [](int32_t Font) -> int32_t { return Font == 6 ? 2 : 0; });
    TField Symbol;
    Symbol.FieldType = ftSymbol;
    AddPlain(Par, "a");                        // 0
    AddRecord(Par, rcUnicodeChar, 0x263A);     // 1
    AddRecord(Par, cfFont, 6);
    AddPlain(Par, "bc");                       // 2, 3
    AddRecord(Par, cfFont, 0);
    AddPlain(Par, "d");                        // 4
    AddRecord(Par, rcFieldStart, int32_t(Symbol.Handle()));
    AddPlain(Par, "e");                        // 5
    AddRecord(Par, cfFont, 6);                 // takes effect after the field
    AddPlain(Par, "f");                        // 6
    AddRecord(Par, rcFieldEnd, int32_t(Symbol.Handle()));
    AddPlain(Par, "g");                        // 7
    AddParMark(Par);                           // 8
    const std::vector<int32_t> Indexes = Par.GetSymbolCharIndexes();
    test::SetDocumentHook(&TDocumentHooks::FontCharset, nullptr);
    EXPECT_EQ(Indexes, (std::vector<int32_t>{1, 2, 3, 5, 6, 7}));
    TPar Plain(&Doc);
    AddPlain(Plain, "abc");
    AddParMark(Plain);
    EXPECT_TRUE(Plain.GetSymbolCharIndexes().empty());
}

TEST_F(ParTest, AutomaticNoteReferencesAreNumbered) {
    TField FootText, EndText, Foot, End, Custom, Mark;
    FootText.Kind = EndText.Kind = fkNoteText;
    EndText.NoteKind = 1;
    for (TField* F : {&Foot, &End, &Custom}) F->Kind = fkNoteRef;
    Foot.AutoNumbered = End.AutoNumbered = 1;
    Foot.NoteText = Custom.NoteText = &FootText;
    End.NoteText = &EndText;
    TPar& P = Doc.Par(0);
    for (TField* F : {&Foot, &Custom, &End}) {
        AddPlain(P, "w");
        AddRecord(P, rcFieldStart, int32_t(F->Handle()));
        AddRecord(P, rcSpecialChar, scNoteRefMark);
        AddRecord(P, rcFieldEnd, int32_t(F->Handle()));
    }
    AddParMark(P);
    EXPECT_TRUE(P.HasNoteMark());
    int32_t FootNo = 3, EndNo = 1;
    EXPECT_TRUE(P.NumberNotes(0, FootNo, EndNo));
    EXPECT_EQ(Foot.NumberText, "3");
    EXPECT_EQ(End.NumberText, "i"); // endnotes number in lower-case Roman by default
    EXPECT_EQ(Custom.NumberText, "");
    EXPECT_EQ(FootNo, 4);
    EXPECT_EQ(EndNo, 2);
    FootNo = 3, EndNo = 1;
    EXPECT_FALSE(P.NumberNotes(0, FootNo, EndNo));
    // From the second line on (the layout fake puts four characters on a line): only the
    // endnote reference there is numbered.
    P.Relayout(true, 8640);
    ASSERT_EQ(P.LineCount(), 2);
    FootNo = 7, EndNo = 5;
    EXPECT_TRUE(P.NumberNotes(1, FootNo, EndNo));
    EXPECT_EQ(End.NumberText, "v");
    EXPECT_EQ(Foot.NumberText, "3");
    EXPECT_EQ(FootNo, 7);
    EXPECT_EQ(EndNo, 6);

    // The note's own mark takes the reference's text.
    Mark.Kind = fkNoteNumber;
    AddRecord(Par, rcFieldStart, int32_t(Mark.Handle()));
    AddRecord(Par, cfScript, 1);
    AddPlain(Par, "1");
    AddRecord(Par, rcFieldEnd, int32_t(Mark.Handle()));
    AddPlain(Par, " note");
    AddParMark(Par);
    EXPECT_TRUE(Par.UpdateNoteMarks(&Foot));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Par.Chars.Data), 7), "3 note\x02");
    EXPECT_FALSE(Par.UpdateNoteMarks(&Foot));

    // A mark holding a character record is left alone, and the marks after it are still
    // updated at their own characters.
    TField Held, Second;
    Held.Kind = Second.Kind = fkNoteNumber;
    TPar Two(&Doc);
    AddRecord(Two, rcFieldStart, int32_t(Held.Handle()));
    AddPlain(Two, "1");
    AddRecord(Two, rcUnicodeChar, 0x263A);
    AddRecord(Two, rcFieldEnd, int32_t(Held.Handle()));
    AddPlain(Two, " a ");
    AddRecord(Two, rcFieldStart, int32_t(Second.Handle()));
    AddPlain(Two, "1");
    AddRecord(Two, rcFieldEnd, int32_t(Second.Handle()));
    AddPlain(Two, " b");
    AddParMark(Two);
    Foot.AutoNumbered = 1;
    Foot.NumberText = "42";
    EXPECT_TRUE(Two.UpdateNoteMarks(&Foot));
    TMemory Rebuilt;
    AppendTextChars(Rebuilt, Two.Text.Data, Two.Text.Size);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Two.Chars.Data), size_t(Two.Chars.Size)),
              std::string(reinterpret_cast<char*>(Rebuilt.Data), size_t(Rebuilt.Size)));
    EXPECT_EQ(Two.Chars.Size, 10);
    Foot.AutoNumbered = 0;
    Foot.AutoNumbered = 0;
    Foot.NumberText = "5";
    EXPECT_FALSE(Par.UpdateNoteMarks(&Foot));
}

// A pagination keeps what it read of the references between the pages of one paragraph:
// every page, whether its numbers carry on from the page before, start again or go back,
// leaves the references from its first line on numbered in turn from its counter.
TEST_F(ParTest, NoteNumbersKeptBetweenPagesFollowEveryPagesCounter) {
    TField NoteText;
    NoteText.Kind = fkNoteText;
    NoteText.Range.From.Par = 1; // no note paragraphs: the lines stay
    NoteText.Range.To.Par = 0;
    std::array<TField, 6> Refs;
    TPar& P = Doc.Par(0);
    for (TField& F : Refs) {
        F.Kind = fkNoteRef;
        F.AutoNumbered = 1;
        F.NoteText = &NoteText;
        AddPlain(P, "w");
        AddRecord(P, rcFieldStart, int32_t(F.Handle()));
        AddRecord(P, rcSpecialChar, scNoteRefMark);
        AddRecord(P, rcFieldEnd, int32_t(F.Handle()));
    }
    AddParMark(P);
    P.Relayout(true, 8640);
    ASSERT_GE(P.LineCount(), 3);
    // The first reference each line numbers, read without keeping anything.
    std::array<int32_t, 3> FirstRef{};
    for (int32_t Line = 0; Line < 3; ++Line) {
        int32_t FootNo = 0, EndNo = 0;
        P.NumberNotes(Line, FootNo, EndNo);
        FirstRef[size_t(Line)] = 6 - FootNo;
    }
    ASSERT_LT(FirstRef[0], FirstRef[1]);
    ASSERT_LT(FirstRef[1], FirstRef[2]);
    struct TPage {
        int32_t Line;
        int32_t Start; // 0: carrying on from the page before
        bool Changed;
    };
    const TPage Pages[] = {
        {0, 1, true},  // the first page numbers all
        {1, 0, false}, // carrying on: nothing to change
        {2, 0, false},
        {1, 1, true},  // going back with numbers that start again
        {2, 1, true},  // a page that restarts its numbers
        {2, 1, false}, // the same page again
        {0, 4, true},
    };
    TNoteNumbering Memo;
    int32_t PrevLine = 0, PrevStart = 0;
    for (const TPage& Page : Pages) {
        const int32_t Start =
            Page.Start ? Page.Start
                       : PrevStart + FirstRef[size_t(Page.Line)] - FirstRef[size_t(PrevLine)];
        SCOPED_TRACE(testing::Message() << "line " << Page.Line << " from " << Start);
        int32_t FootNo = Start, EndNo = 0;
        EXPECT_EQ(P.NumberNotes(Page.Line, FootNo, EndNo, &Memo), Page.Changed);
        PrevLine = Page.Line;
        PrevStart = Start;
        const int32_t First = FirstRef[size_t(Page.Line)];
        EXPECT_EQ(FootNo, Start + 6 - First);
        for (int32_t k = First; k < 6; ++k)
            EXPECT_EQ(Refs[size_t(k)].NumberText, std::to_string(Start + k - First));
    }
}

TEST_F(ParTest, SpellStateFollowsTheRunStamp) {
    Services.Proofing.Stamp = 7;
    Par.AddProofedRange(5, 10);
    Par.AddProofedRange(20, 30); // disjoint: dropped
    EXPECT_EQ(Par.ProofedFrom(), 5);
    EXPECT_EQ(Par.ProofedTo(), 10);
    Par.AddProofedRange(8, 15); // touches: union
    EXPECT_EQ(Par.ProofedTo(), 15);
    Par.AddProofedRange(0, 40); // covers: union
    EXPECT_EQ(Par.ProofedFrom(), 0);
    EXPECT_EQ(Par.ProofedTo(), 40);
    EXPECT_TRUE(Par.IsRangeSpellchecked(3, 12));

    Par.AddSpellMark(1, 4, SpellMarkMisspelt);
    Par.AddSpellMark(1, 4, SpellMarkMisspelt);
    Par.AddSpellMark(6, 9, SpellMarkNoSpellchecker);
    EXPECT_EQ(Par.SpellMarkCount(), 2);
    EXPECT_TRUE(Par.HasMisspellings() && Par.HasForeignMarks());

    Services.Proofing.Stamp = 8; // a new run forgets everything
    EXPECT_FALSE(Par.IsRangeSpellchecked(3, 12));
    Par.AddSpellMark(2, 3, SpellMarkMisspelt);
    EXPECT_EQ(Par.SpellMarkCount(), 1);
    EXPECT_EQ(Par.ProofedTo(), 0);
    EXPECT_FALSE(Par.HasForeignMarks());
}

TEST_F(ParTest, LinesMustCutTheTextInOrderWithoutGapOrOverlap) {
    AddPlain(Par, "abcdef");
    AddParMark(Par); // 7 characters
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> Lines; // first character, count
        bool Covers;
    } Cases[] = {
        {{}, true}, // not laid out yet
        {{{0, 2}, {2, 3}, {5, 2}}, true},
        {{{0, 7}}, true},
        {{{0, 2}, {3, 4}}, false},         // a gap
        {{{0, 3}, {2, 5}}, false},         // an overlap
        {{{0, 2}, {2, 3}}, false},         // ends before the mark
        {{{1, 6}}, false},                 // starts late
        {{{0, 2}, {2, -1}, {1, 6}}, false} // a negative count
    };
    for (const Case& C : Cases) {
        Par.Lines.clear();
        for (const auto& [First, Count] : C.Lines) {
            auto L = std::make_unique<TLine>();
            L->Par = &Par;
            L->FirstChar = First;
            L->CharCount = Count;
            Par.Lines.push_back(std::move(L));
        }
        EXPECT_EQ(Par.LinesCoverText(), C.Covers) << C.Lines.size() << " lines";
    }
    Par.Lines.clear();
}

// A paragraph never laid out holds no list of lines: it reads as an empty list, the first line
// appended makes one, and a layout snapshot takes the lines and gives them back in order.
TEST_F(ParTest, LinesReadAndWriteAsAListBeforeAndAfterTheFirstLine) {
    auto Line = [&](int32_t First) {
        auto L = std::make_unique<TLine>();
        L->Par = &Par;
        L->FirstChar = First;
        return L;
    };
    auto Firsts = [&] {
        std::vector<int32_t> V;
        for (const auto& L : Par.Lines)
            V.push_back(L->FirstChar);
        return V;
    };
    const TPar& Const = Par;
    EXPECT_TRUE(Par.Lines.empty());
    EXPECT_EQ(Par.Lines.begin(), Par.Lines.end());
    EXPECT_EQ(Const.Lines.begin(), Const.Lines.end());
    Par.Lines.resize(0);
    Par.Lines.clear();
    EXPECT_EQ(Par.LineCount(), 0);

    for (int32_t First : {0, 4, 9})
        Par.Lines.push_back(Line(First));
    EXPECT_EQ(Firsts(), (std::vector<int32_t>{0, 4, 9}));
    EXPECT_EQ(Const.Lines.back()->FirstChar, 9);
    EXPECT_EQ(Const.Lines[1]->FirstChar, 4);

    TParLayoutSnapshot Snapshot;
    Par.SaveLayout(Snapshot);
    EXPECT_TRUE(Par.Lines.empty());
    Par.Lines.push_back(Line(2)); // a layout with other content
    Par.RestoreLayout(Snapshot);
    EXPECT_EQ(Firsts(), (std::vector<int32_t>{0, 4, 9}));
    EXPECT_TRUE(Snapshot.Lines.empty());
    Par.Lines.resize(1);
    EXPECT_EQ(Firsts(), std::vector<int32_t>{0});
    Par.Lines.clear();
    EXPECT_TRUE(Par.Lines.empty());
    Par.Lines.push_back(Line(3));
    EXPECT_EQ(Firsts(), std::vector<int32_t>{3});
    Par.Lines.clear();
}

TEST_F(ParTest, RelayoutBuildsLinesOrMarksTheParagraphStale) {
    AddPlain(Par, "abc");
    AddParMark(Par);
    Par.ParFormat = DefaultParFormat;
    Par.ParFormat.RightIndent = 1440;
    Par.Relayout(true, 1440 * 3);
    EXPECT_TRUE(Services.Layout.Log.Has("BuildLines 0 0 1536")); // 2 inches, 8 units a pixel
    EXPECT_EQ(Par.LineCount(), 1);
    EXPECT_EQ(Par.Flags & (pfLaidOut | pfNormalized), pfLaidOut | pfNormalized);
    Par.Relayout(false, 0);
    EXPECT_EQ(Par.LineCount(), 0);
    EXPECT_EQ(Par.Flags & (pfLaidOut | pfNormalized), 0);

    // A longer paragraph has several lines; building from a line keeps the lines before it.
    AddPlain(Par, "defghijkl");
    Par.Relayout(true, 1440 * 3);
    ASSERT_EQ(Par.LineCount(), 3);
    const TLine* First = Par.Lines[0].get();
    Par.BuildLines(1, 1536);
    ASSERT_EQ(Par.LineCount(), 3);
    EXPECT_EQ(Par.Lines[0].get(), First);
    EXPECT_EQ(Par.Lines[1]->FirstChar, 4);
    EXPECT_EQ(Par.Lines[2]->FirstChar + Par.Lines[2]->CharCount, Par.CharCount());
    EXPECT_EQ(Par.FindLine(5, 0, false), 1);
}

}  // namespace
}  // namespace mv
