#include <gtest/gtest.h>

#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/Lists.h"
#include "files/LoadState.h"
#include "files/ReaderRoutines.h"
#include "foundation/Styles.h"
#include "platform/base/Encoding.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

TEST(ReaderRoutinesTest, LanguageIdsAndPartNames) {
    const int32_t User = int32_t(platform::UserDefaultLcid());
    const std::pair<int32_t, int32_t> Ids[] = {{0, User}, {9, 1033},    {99, 1123}, {100, 100},
                                               {1, 1025}, {1036, 1036}, {-5, -5}};
    for (auto [In, Out] : Ids)
        EXPECT_EQ(MapImportedLanguageId(In), Out) << In;

    const std::pair<const char*, const char*> Paths[] = {
        {"word/document.xml", "word\\document.xml"},
        {"a//b", "a\\b"},
        {"a\\\\\\b", "a\\\\b"}, // three become two: pairs are replaced left to right
        {"/x/", "\\x\\"},
        {"", ""},
    };
    for (auto [In, Out] : Paths)
        EXPECT_EQ(NormalizePathSeparators(In), Out) << In;
}

std::unique_ptr<TStyle> MakeStyle(TStyleList& L, int32_t FileNumber, int32_t BasedOn) {
    auto S = std::make_unique<TStyle>(&L);
    S->FileNumber = FileNumber;
    S->BasedOn = BasedOn;
    ResetCharFormat(S->CharFormat);
    return S;
}

TEST(ReaderRoutinesTest, StyleNumbersAndInheritance) {
    TStyleList L;
    // File numbers 10, 20, 10 (a duplicate: the last one wins), 30.
    for (int32_t N : {10, 20, 10, 30})
        L.Add(MakeStyle(L, N, -1));
    EXPECT_EQ(FindStyleBySourceNumber(L, 10), 2);
    EXPECT_EQ(FindStyleBySourceNumber(L, 30), 3);
    EXPECT_EQ(FindStyleBySourceNumber(L, 99), 0);
    L[1].NextStyle = 30;
    L[3].NextStyle = 77;
    ResolveStyleNumbers(L);
    EXPECT_EQ(L[1].NextStyle, 3);
    EXPECT_EQ(L[3].NextStyle, 0);
    for (int32_t I = 0; I < L.Count(); ++I)
        EXPECT_EQ(L[I].ParFormat.Style, I);

    // 0 on itself; 1 -> 2 -> 3 -> 1 a cycle; toggles resolved along the chain.
    L[0].BasedOn = 0;
    L[1].BasedOn = 2;
    L[2].BasedOn = 3;
    L[3].BasedOn = 1;
    TCharFormat Defaults;
    ResetCharFormat(Defaults);
    Defaults.Bold = 0;
    Defaults.Italic = 1;
    ResolveStyleInheritance(L, Defaults);
    EXPECT_EQ(L[0].BasedOn, -1);
    // No chain loops any more.
    for (int32_t I = 0; I < L.Count(); ++I) {
        int32_t B = L[I].BasedOn, Steps = 0;
        while (L.IsValidIndex(B) && Steps <= L.Count())
            B = L[B].BasedOn, ++Steps;
        EXPECT_LE(Steps, L.Count() - 1) << I;
    }

    TStyleList T;
    T.Add(MakeStyle(T, 0, -1));
    T.Add(MakeStyle(T, 1, 0));
    T.Add(MakeStyle(T, 2, 1));
    T[0].CharFormat.Bold = 1;
    T[2].CharFormat.Bold = 129;   // toggles the base's bold: off
    T[2].CharFormat.Italic = 129; // no base sets it: the default (1) toggled
    T[1].CharFormat.Shadow = 129; // the default is not set: bit 0 of its low bits toggled
    ResolveStyleInheritance(T, Defaults);
    EXPECT_EQ(T[2].CharFormat.Bold, 0);
    EXPECT_EQ(T[2].CharFormat.Italic, 0);
    EXPECT_EQ(T[1].CharFormat.Shadow, (Defaults.Shadow & 0x7F) ^ 1);
}

// Cycles of bases are cut without making new ones, and toggles settle along chains of any
// length (a file may hold 100,000 styles each based on the one before).
TEST(ReaderRoutinesTest, CyclesCutAndLongChainsSettled) {
    TCharFormat Defaults;
    ResetCharFormat(Defaults);
    Defaults.Bold = 0;
    const auto NoLoops = [](const TStyleList& L) {
        for (int32_t I = 0; I < L.Count(); ++I) {
            int32_t B = L[I].BasedOn, Steps = 0;
            while (L.IsValidIndex(B) && Steps <= L.Count())
                B = L[B].BasedOn, ++Steps;
            if (Steps >= L.Count()) return false;
        }
        return true;
    };
    // The first style leads into the cycle 1 <-> 2; two cycles 3 -> 4 -> 5 -> 3 and 6 <-> 7.
    TStyleList L;
    for (int32_t B : {1, 2, 1, 4, 5, 3, 7, 6, 0})
        L.Add(MakeStyle(L, L.Count(), B));
    ResolveStyleInheritance(L, Defaults);
    EXPECT_TRUE(NoLoops(L));
    EXPECT_EQ(L[0].BasedOn, 1);  // untouched: it is in no cycle
    EXPECT_EQ(L[2].BasedOn, -1); // based on the cycle's lowest; the first style leads to it
    EXPECT_EQ(L[5].BasedOn, 0);  // 5 was based on 3, the lowest of its cycle
    EXPECT_EQ(L[4].BasedOn, 5);
    EXPECT_EQ(L[7].BasedOn, 0);
    EXPECT_EQ(L[8].BasedOn, 0);

    constexpr int32_t N = 100000;
    TStyleList C;
    C.Add(MakeStyle(C, 0, -1));
    for (int32_t I = 1; I < N; ++I)
        C.Add(MakeStyle(C, I, I - 1));
    C[0].CharFormat.Bold = 1;
    C[N - 1].CharFormat.Bold = 129;     // toggles the bold of the root, far up the chain
    C[N / 2].CharFormat.Italic = 129;   // nothing above sets it: the default toggled
    C[N / 2 + 1].CharFormat.Italic = 129; // toggles the toggled value back
    ResolveStyleInheritance(C, Defaults);
    EXPECT_EQ(C[N - 1].CharFormat.Bold, 0);
    EXPECT_EQ(C[N / 2].CharFormat.Italic, (Defaults.Italic & 0x7F) ^ 1);
    EXPECT_EQ(C[N / 2 + 1].CharFormat.Italic, Defaults.Italic & 0x7F);
    EXPECT_EQ(C[N - 1].BasedOn, N - 2);
}

TEST(ReaderRoutinesTest, FieldsOpenedAndClosedWhileReading) {
    test::TFakeServices Services;
    TDoc Doc(true);
    TDocLoadState State;
    State.Doc = &Doc;
    State.CurPar = &Doc.Par(0);

    TField* Page = ImportFieldCode(State, " page  \\* arabe", 255);
    ASSERT_NE(Page, nullptr);
    EXPECT_EQ(Page->FieldType, FieldTypeOfKeyword("PAGE"));
    EXPECT_EQ(Page->Code, "PAGE  \\* ARABIC");
    EXPECT_TRUE(IsFieldAtParStart(State, Page));

    // Switch words in German and Spanish (Windows-1252), a quote inside a word, a keyword
    // given by the caller, codes that make no field.
    std::string Code;
    int32_t Kind = 255;
    ASSERT_TRUE(NormalizeImportedFieldCode("numpages \\* r\xF6mischgrossbuchstaben", Kind, Code));
    EXPECT_EQ(Code, "NUMPAGES \\* ROMANUPPER");
    Kind = 255;
    ASSERT_TRUE(NormalizeImportedFieldCode("PAGE \\* \"ar\xE1"
                                           "bigo\"",
                                           Kind, Code));
    EXPECT_EQ(Code, "PAGE \\* \"ARABIC\"");
    Kind = FieldTypeOfKeyword("PAGE");
    ASSERT_TRUE(NormalizeImportedFieldCode("\x01page\x02 \\* mergeformat\r\n", Kind, Code));
    EXPECT_EQ(Code, "PAGE \\* mergeformat");
    // A type byte beyond the table (a damaged Word field entry) is found from the keyword:
    // the sets of field types have 96 bits, and looking up a larger number threw.
    for (int32_t OutOfTable : {96, 200, 254, -2}) {
        Kind = OutOfTable;
        ASSERT_TRUE(NormalizeImportedFieldCode("page", Kind, Code)) << OutOfTable;
        EXPECT_EQ(Kind, FieldTypeOfKeyword("PAGE")) << OutOfTable;
        EXPECT_EQ(Code, "PAGE");
    }
    Kind = 200;
    EXPECT_FALSE(NormalizeImportedFieldCode("nosuchfield x", Kind, Code));
    // A type inside the table is the file's word: its keyword replaces the code's.
    Kind = FieldTypeOfKeyword("TOC");
    ASSERT_TRUE(NormalizeImportedFieldCode("inhaltsverzeichnis \\o", Kind, Code));
    EXPECT_EQ(Kind, FieldTypeOfKeyword("TOC"));
    EXPECT_EQ(Code, "TOC \\o");
    for (const char* Bad : {"", " \t\r\n ", "nosuchfield x", "? x"}) {
        Kind = 255;
        EXPECT_FALSE(NormalizeImportedFieldCode(Bad, Kind, Code)) << Bad;
        EXPECT_EQ(ImportFieldCode(State, Bad, 255), nullptr) << Bad;
    }

    test::AddPlain(Doc.Par(0), "x");
    TField* Date = ImportFieldCode(State, "DATE", 255);
    ASSERT_NE(Date, nullptr);
    EXPECT_FALSE(IsFieldAtParStart(State, Date)); // text stands before it
    ASSERT_EQ(State.OpenFields.size(), 2u);

    Doc.Fields.push_back(nullptr); // an entry a reader emptied
    CloseOpenFields(State);
    EXPECT_TRUE(State.OpenFields.empty());
    EXPECT_EQ(Doc.Fields.size(), 2u);
    // The end records follow, the most recently opened field first.
    std::vector<std::pair<int, uint32_t>> Marks;
    const TMemory& Text = Doc.Par(0).Text;
    for (int32_t Pos = 0; Pos < Text.Size;) {
        TTextItem It = TextItemAt(Text, Pos);
        if (It.Code == 30 || It.Code == 31) Marks.emplace_back(It.Code, uint32_t(It.Value));
        Pos += It.Len;
    }
    const std::vector<std::pair<int, uint32_t>> Expected = {
        {30, Page->Handle()}, {30, Date->Handle()}, {31, Date->Handle()}, {31, Page->Handle()}};
    EXPECT_EQ(Marks, Expected);
}

TEST(ReaderRoutinesTest, ListsBySourceId) {
    test::TFakeServices Services;
    TDoc Doc(true);
    for (int32_t Id : {5, 7}) {
        auto L = std::make_unique<TAutoList>();
        L->ListId = Id;
        Doc.Lists.push_back(std::move(L));
    }
    EXPECT_EQ(FindListBySourceId(Doc, 7), Doc.Lists[1].get());
    EXPECT_EQ(FindListBySourceId(Doc, 6), nullptr);
    EXPECT_EQ(FindListBySourceId(Doc, -1), nullptr);
    EXPECT_TRUE(AddOverrideToImportedList(Doc, 5, 12));
    EXPECT_FALSE(AddOverrideToImportedList(Doc, 6, 13));
    EXPECT_EQ(Doc.Lists[0]->OverrideIds, std::vector<int32_t>{12});
}

} // namespace
} // namespace mv
