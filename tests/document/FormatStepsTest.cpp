/*
 * Checks that steps which change formats, styles, tabs, lists and objects give the expected result
 * and can be undone and redone without loss. BuildDoc fills a small document with known styles and
 * paragraphs. Two tests create step objects and call their Redo and Undo directly; the others run
 * an edit through RunOperation and leave undoing to the document. Take copies the compared state
 * into a TSnapshot, so equality there means equal bytes. Ranges exclude their end, and characters
 * are counted without the format records between them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/FormatSteps.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "document/TextSteps.h"
#include "foundation/Fonts.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

using test::AddParMark;
using test::Rng;
using test::FormatAt;
using test::AddPlain;
using test::AddRecord;

// Everything a formatting step may touch, byte for byte.
struct TSnapshot {
    // Texts holds the raw buffers with their format records, so a leftover record shows up even
    // when the readable text is the same.
    std::vector<std::string> Texts, Chars, ParFormats;
    std::vector<std::string> StyleFormats;
    int32_t DefaultTab = 0;
    std::string Lists;
    bool operator==(const TSnapshot&) const = default;
};

// The length is passed along because the data may hold zero bytes, at which a C string would end.
std::string Bytes(const void* P, size_t N) {
    return std::string(static_cast<const char*>(P), N);
}

TSnapshot Take(TDoc& Doc) {
    TSnapshot S;
    for (int32_t p = 0; p < Doc.ParCount(); ++p) {
        TPar& P = Doc.Par(p);
        S.Texts.push_back(Bytes(P.Text.Data, size_t(P.Text.Size)));
        S.Chars.push_back(Bytes(P.Chars.Data, size_t(P.Chars.Size)));
        S.ParFormats.push_back(Bytes(&P.ParFormat, sizeof(TParFormat)));
    }
    // The display name goes in front of the formats, so a renamed or moved style changes the
    // snapshot too. State that is not gathered in this function is not compared, so a step that
    // changes more needs it added here.
    for (int32_t i = 0; i < Doc.Styles->Count(); ++i) {
        const TStyle& St = (*Doc.Styles)[i];
        S.StyleFormats.push_back(St.DisplayName + Bytes(&St.CharFormat, sizeof(TCharFormat)) +
                                 Bytes(&St.ParFormat, sizeof(TParFormat)));
    }
    S.DefaultTab = Doc.DefaultTab;
    for (const auto& L : Doc.Lists)
        for (const TListLevel& Lv : L->Levels)
            S.Lists += Bytes(&Lv.CharFormat, sizeof(TCharFormat)) +
                       Bytes(&Lv.ParFormat, sizeof(TParFormat));
    return S;
}

// The character format in force at a character.
std::unique_ptr<TStyle> MakeStyle(TStyleList& L, const std::string& Name, int32_t BasedOn) {
    // A BasedOn of -1 means no base. The formats are reset so that the style states only what the
    // caller sets afterwards.
    auto S = std::make_unique<TStyle>(&L);
    S->Name = S->DisplayName = Name;
    S->BasedOn = BasedOn;
    ResetCharFormat(S->CharFormat);
    ResetParFormat(S->ParFormat);
    return S;
}

// Styles: 0 Normal, 1 Heading 1 (bold, 16 pt), 2 Quote (italic, based on Normal), 3 Quote
// Child (based on Quote). Three paragraphs: plain text with a bold word, a hyperlink field
// around a Unicode character, and plain text in Quote.
TField* BuildDoc(TDoc& Doc) {
    // The order of the Add calls gives the indexes that BasedOn, the paragraphs and the tests
    // refer to, so a further style belongs at the end.
    TStyleList& L = *Doc.Styles;
    L.Add(MakeStyle(L, "Normal", -1));
    auto H = MakeStyle(L, "Heading 1", 0);
    H->BuiltInId = 1;
    H->CharFormat.Bold = 1;
    H->CharFormat.Size = 32;
    L.Add(std::move(H));
    auto Q = MakeStyle(L, "Quote", 0);
    Q->CharFormat.Italic = 1;
    L.Add(std::move(Q));
    L.Add(MakeStyle(L, "Quote Child", 2));

    Doc.Paragraphs.clear();
    for (int i = 0; i < 3; ++i) {
        Doc.Paragraphs.push_back(std::make_unique<TPar>(&Doc));
        Doc.Par(i).Index = i;
        Doc.Par(i).ParFormat = DefaultParFormat;
    }
    Doc.StoryCounts = {3, 0, 0, 0};
    TPar& A = Doc.Par(0);
    // Characters 6 to 10 are the bold word and character 17 is the paragraph mark; the ranges in
    // the tests depend on these numbers.
    AddPlain(A, "Hello ");
    AddRecord(A, cfBold, 1);
    AddPlain(A, "world");
    AddRecord(A, cfBold, 0);
    AddPlain(A, " again");
    AddParMark(A);
    auto F = std::make_unique<TField>();
    F->Kind = fkField;
    F->FieldType = ftHyperlink;
    // Taken before the move, after which F is empty. The document owns the field from then on.
    TField* Link = F.get();
    Doc.Fields.push_back(std::move(F));
    TPar& B = Doc.Par(1);
    AddRecord(B, cfSize, 30);
    AddPlain(B, "Sec");
    AddRecord(B, rcFieldStart, int32_t(Link->Handle()));
    AddRecord(B, rcUnicodeChar, 0x2122);
    AddPlain(B, "ond");
    AddRecord(B, rcFieldEnd, int32_t(Link->Handle()));
    AddParMark(B);
    AddPlain(Doc.Par(2), "Third paragraph");
    AddParMark(Doc.Par(2));
    Doc.Par(2).ParFormat.Style = 2;
    for (int i = 0; i < 3; ++i)
        Doc.Par(i).Normalize();
    Doc.Sections[0]->LastPar = 2;
    return Link;
}

class FormatStepsTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    TDoc Doc{true};

    void SetUp() override { BuildDoc(Doc); }

    // The result is nullptr when Fn records no operation, which the tab test relies on.
    template <class F> TOperation* Run(F&& Fn) { return test::RunOperation(Doc, 0, Fn); }
};

// Every formatting step puts back exactly what was there, and redo gives exactly the result
// of the first application.
TEST_F(FormatStepsTest, UndoAndRedoRestoreEveryByte) {
    struct TCase {
        const char* Name;
        std::function<void(TDoc&)> Apply;
    };
    const std::vector<TCase> Cases = {
        {"bold inside a paragraph",
         [](TDoc& D) {
             TCharFormat F;
             ResetCharFormat(F);
             F.Bold = 1;
             // Covers "llo wor", so the range starts in plain text and ends inside the word that
             // is already bold.
             const TDocRange R = Rng(0, 2, 0, 9);
             D.FormatFont(nullptr, &R, 0, F);
         }},
        {"size and italic over three paragraphs",
         [](TDoc& D) {
             TCharFormat F;
             ResetCharFormat(F);
             F.Size = 40;
             F.Italic = 1;
             const TDocRange R = Rng(0, 3, 2, 4);
             D.FormatFont(nullptr, &R, 0, F);
         }},
        {"font over a field",
         [](TDoc& D) {
             TCharFormat F;
             ResetCharFormat(F);
             F.Font = 5;
             // Starts in the bold word and ends inside the hyperlink field, so the field is only
             // partly covered.
             const TDocRange R = Rng(0, 8, 1, 5);
             D.FormatFont(nullptr, &R, 0, F);
         }},
        {"paragraph alignment and indent",
         [](TDoc& D) {
             TParFormat P;
             ResetParFormat(P);
             P.Alignment = 2;
             P.LeftIndent = 720;
             const TDocRange R = Rng(0, 0, 2, 3);
             D.FormatParagraphs(nullptr, &R, P);
         }},
        {"heading style",
         [](TDoc& D) {
             const TDocRange R = Rng(0, 0, 1, 1);
             D.ApplyStyle(nullptr, &R, 1, true, nullptr, nullptr);
         }},
        {"growing mixed sizes",
         [](TDoc& D) {
             ResetCharFormat(D.CurCharFormat);
             // Paragraph 1 has a size record of 30 and the others have none, so undo cannot
             // restore the range from one old size.
             const TDocRange R = Rng(0, 1, 2, 5);
             D.StepCharFormat(nullptr, &R, cfSize, 4);
         }},
        {"tabs and default tab width",
         [](TDoc& D) {
             // FormatTabs is given no range; it works on the paragraphs of the selection, which
             // therefore has to be set first.
             D.Selection->SetRange(0, 1, 2, 2);
             TFormatTabsRequest Req;
             Req.DefaultTab = 360;
             Req.TabTable = 3;
             D.FormatTabs(Req);
         }},
        {"deleting a style from the sheet",
         [](TDoc& D) {
             auto Info = std::make_unique<TFormatStyleListInfo>();
             Info->Styles = std::make_unique<TStyleList>(&D);
             // The new sheet is a copy of the current one with the style removed, while Deleted
             // names the index it had in the old sheet. Paragraph 2 uses this style, so the step
             // has to change the paragraph as well as the sheet.
             Info->Styles->Assign(*D.Styles);
             Info->Styles->DeleteStyle(2);
             Info->Deleted = {2};
             D.FormatStyleList(D.Selection.get(), nullptr, std::move(Info));
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A fresh document for each case keeps the edits of one out of the next.
        TDoc D(true);
        BuildDoc(D);
        const TSnapshot Before = Take(D);
        // Without a recorded operation, the Undo below would have nothing to take back.
        ASSERT_NE(test::RunOperation(D, 0, [&] { C.Apply(D); }), nullptr);
        const TSnapshot After = Take(D);
        // An edit without effect would pass the later comparisons without proving anything.
        EXPECT_FALSE(After == Before);
        D.Undo();
        EXPECT_TRUE(Take(D) == Before);
        D.Redo();
        EXPECT_TRUE(Take(D) == After);
        // The second undo shows that redo left the step holding the old state again.
        D.Undo();
        EXPECT_TRUE(Take(D) == Before);
    }
}

TEST_F(FormatStepsTest, BoldInsideParagraphKeepsTheTextAfterIt) {
    TPar& P = Doc.Par(2); // "Third paragraph"
    TCharFormat F;
    ResetCharFormat(F);
    F.Bold = 1;
    // Characters 2 to 5 are "ird" and the space, so plain text remains on both sides of the new
    // bold run.
    const TDocRange R = Rng(2, 2, 2, 6);
    Run([&] { Doc.FormatFont(nullptr, &R, 0, F); });
    for (int32_t c = 0; c < P.CharCount(); ++c)
        EXPECT_EQ(FormatAt(Doc, 2, c).Bold, c >= 2 && c < 6 ? 1 : 0) << "char " << c;
    Doc.Undo();
    EXPECT_EQ(P.Text.Size, 15 + 8); // plain text and the paragraph mark, no stray records
}

TEST_F(FormatStepsTest, FontChangeKeepsEachRunsCharacterSet) {
    // The font manager gives the default records its fonts: keep ours.
    const TCharFormat OldDefault = DefaultCharFormat, OldLabel = MarkLabelFormat,
                      OldCaption = ObjectCaptionFormat, OldWriter = WriterCharBase;
    TFontManager Manager;
    // Put back at once, ahead of the text and edits below. The other three records are restored at
    // the end of the test.
    DefaultCharFormat = OldDefault;
    TFontManager* const OldManager = FontManager;
    FontManager = &Manager;
    // Emptied so that the order of the Reg calls gives the font numbers used in font records: 1 is
    // then the Cyrillic Times.
    Manager.RegFonts.clear();
    auto Reg = [&](int32_t Id, int32_t Charset) {
        auto R = std::make_unique<TRegFont>();
        R->FontId = Id;
        R->Charset = Charset;
        Manager.RegFonts.push_back(std::move(R));
    };
    Reg(0, 0);   // 0 Times, Western
    Reg(0, 204); // 1 Times, Cyrillic
    Reg(1, 0);   // 2 Arial, Western
    // Makes fonts 0 and 1 one face and font 2 another. The lambda captures nothing, so it reaches
    // Manager through the global pointer, and a number without a registered font stands for
    // itself.
    test::SetFoundationHook(&TFoundationHooks::FontFaceId, [](int32_t N) {
        const TRegFont* R = FontManager ? FontManager->RegFont(N) : nullptr;
        return R ? R->FontId : N;
    });

    TPar& P = Doc.Par(2);
    P.Text.Clear();
    P.Chars.Clear();
    AddPlain(P, "abc");
    AddRecord(P, cfFont, 1);
    AddPlain(P, "def");
    AddParMark(P);
    P.Flags = 0;
    P.Normalize();
    TCharFormat F;
    ResetCharFormat(F);
    F.Font = 2;
    // Takes in the six letters and the paragraph mark.
    const TDocRange R = Rng(2, 0, 2, 7);
    Run([&] { Doc.FormatFont(nullptr, &R, 0, F); });
    // "abc" is Western, which Arial has as font 2. "def" is Cyrillic, and face 1 with character
    // set 204 is not registered yet, so it has to be added behind fonts 0 to 2.
    EXPECT_EQ(FormatAt(Doc, 2, 1).Font, 2);
    const int32_t Cyrillic = FormatAt(Doc, 2, 4).Font;
    ASSERT_GE(Cyrillic, 3); // the Cyrillic variant of Arial was added
    EXPECT_EQ(Manager.RegFonts[size_t(Cyrillic)]->FontId, 1);
    EXPECT_EQ(Manager.RegFonts[size_t(Cyrillic)]->Charset, 204);
    Doc.Undo();
    EXPECT_EQ(FormatAt(Doc, 2, 1).Font, 0);
    EXPECT_EQ(FormatAt(Doc, 2, 4).Font, 1);

    // The hook and the font manager pointer are global, while Manager ends with this function, so
    // neither may stay in place after it.
    test::SetFoundationHook(&TFoundationHooks::FontFaceId, nullptr);
    FontManager = OldManager;
    MarkLabelFormat = OldLabel;
    ObjectCaptionFormat = OldCaption;
    WriterCharBase = OldWriter;
}

TEST_F(FormatStepsTest, ParagraphChangesLayOutAtOnceOnlyWithoutNeighbourEffects) {
    struct TCase {
        int Field;
        int32_t Value;
        bool AtOnce;
    };
    // Alignment concerns the paragraph alone, so the step lays it out at once. Space after and
    // keep with next can move the neighbours too, so no single-paragraph layout is expected for
    // them.
    for (const TCase C : {TCase{pfAlignment, 1, true}, TCase{pfSpaceAfter, 240, false},
                          TCase{pfKeepWithNext, 1, false}}) {
        SCOPED_TRACE(C.Field);
        // Cleared in each round, since a line logged for the case before would otherwise satisfy
        // the check.
        Services.Layout.Log.Clear();
        auto Step = std::make_unique<TFormatParsOperation>(&Doc);
        Step->AddEntry(1, {{C.Field, C.Value}});
        Step->Redo();
        EXPECT_EQ(Doc.Par(1).ParFormat[C.Field], C.Value);
        EXPECT_EQ(Services.Layout.Log.Has("ReformatParagraph 1 0"), C.AtOnce);
        Step->Undo();
        // BuildDoc gave paragraph 1 the default format, so the default is the old value here.
        EXPECT_EQ(Doc.Par(1).ParFormat[C.Field], DefaultParFormat[C.Field]);
    }
}

TEST_F(FormatStepsTest, ListsAreRenumberedWhenTheRangeReachesAParagraphEnd) {
    // The numbering pass gives a list paragraph its label; no pass, no label.
    Doc.Lists.push_back(std::make_unique<TAutoList>());
    Doc.Lists[0]->Levels[0].LevelText = u"*";
    Doc.Par(2).ParFormat.SetListHandle(Doc.Lists[0]->Handle());
    TCharFormat F;
    ResetCharFormat(F);
    F.Italic = 1;
    // The text has 15 characters, 0 to 14, and the mark is character 15. Middle stops at 5, while
    // ToEnd runs to 16 and takes in the mark, which is what brings on the numbering pass.
    const TDocRange Middle = Rng(2, 0, 2, 5), ToEnd = Rng(2, 6, 2, 16);
    Run([&] { Doc.FormatFont(nullptr, &Middle, 0, F); });
    EXPECT_EQ(Doc.Par(2).LabelPar(), nullptr);
    Run([&] { Doc.FormatFont(nullptr, &ToEnd, 0, F); });
    ASSERT_NE(Doc.Par(2).LabelPar(), nullptr);
    EXPECT_TRUE(Doc.Par(2).HasListLabel());
}

TEST_F(FormatStepsTest, DeletedStylesMoveToNamesakeAncestorOrNormal) {
    // Paragraph 0 Quote Child (deleted, no namesake: to its kept ancestor Quote), paragraph 1
    // Heading 1 (deleted, with a namesake in the new sheet), paragraph 2 Quote (kept, its
    // index shifts down).
    Doc.Par(0).ParFormat.Style = 3;
    Doc.Par(1).ParFormat.Style = 1;
    Doc.Par(2).ParFormat.Style = 2;
    auto Info = std::make_unique<TFormatStyleListInfo>();
    TStyleList& New = *(Info->Styles = std::make_unique<TStyleList>(&Doc));
    New.Assign(*Doc.Styles);
    // Heading 1 is deleted and added again at the end; Quote Child is deleted.
    auto H = std::make_unique<TStyle>(&New, New[1]);
    // Deleted from the back, because removing 1 first would shift Quote Child from 3 to 2.
    New.DeleteStyle(3);
    New.DeleteStyle(1);
    New.Add(std::move(H));
    // These are indexes in the old sheet. They do not refer to New, where index 1 is now Quote.
    Info->Deleted = {1, 3};
    const TSnapshot Before = Take(Doc);
    Run([&] { Doc.FormatStyleList(Doc.Selection.get(), nullptr, std::move(Info)); });
    ASSERT_EQ(Doc.Styles->Count(), 3);        // Normal, Quote, Heading 1
    // The base of Quote Child is old index 2, which is kept and has become 1 in the new sheet.
    EXPECT_EQ(Doc.Par(0).ParFormat.Style, 1); // Quote
    EXPECT_EQ(Doc.Par(1).ParFormat.Style, 2); // Heading 1 by name
    EXPECT_EQ(Doc.Par(2).ParFormat.Style, 1); // Quote, shifted down
    Doc.Undo();
    EXPECT_TRUE(Take(Doc) == Before);
    EXPECT_EQ(Doc.Styles->Count(), 4);
}

TEST_F(FormatStepsTest, DeletedStyleWithoutKeptAncestorGoesToIndexZero) {
    Doc.Par(0).ParFormat.Style = 3;
    auto Info = std::make_unique<TFormatStyleListInfo>();
    TStyleList& New = *(Info->Styles = std::make_unique<TStyleList>(&Doc));
    New.Assign(*Doc.Styles);
    (*Doc.Styles)[2].BasedOn = -1; // Quote has no base; Quote and Quote Child both go
    New.DeleteStyle(3);
    New.DeleteStyle(2);
    Info->Deleted = {2, 3};
    Run([&] { Doc.FormatStyleList(Doc.Selection.get(), nullptr, std::move(Info)); });
    EXPECT_EQ(Doc.Par(0).ParFormat.Style, 0);
}

TEST_F(FormatStepsTest, TabStepGivesTheSelectionsParagraphsTheTable) {
    Doc.Selection->SetRange(1, 0, 2, 3);
    TFormatTabsRequest Req;
    Req.TabTable = 7;
    Run([&] { Doc.FormatTabs(Req); });
    // The selection covers paragraphs 1 and 2. The second is covered only in part but still gets
    // the table, while paragraph 0 keeps -1.
    EXPECT_EQ(Doc.Par(0).ParFormat.TabTable, -1);
    EXPECT_EQ(Doc.Par(1).ParFormat.TabTable, 7);
    EXPECT_EQ(Doc.Par(2).ParFormat.TabTable, 7);
    EXPECT_EQ(Doc.DefaultTab, 720);
    // A request that changes nothing records nothing.
    Req.TabTable = 7;
    Req.DefaultTab = 720;
    EXPECT_EQ(Run([&] { Doc.FormatTabs(Req); }), nullptr);
}

TEST_F(FormatStepsTest, ExchangeStepsSwapBothWays) {
    Doc.Lists.push_back(std::make_unique<TAutoList>());
    Doc.Lists.push_back(std::make_unique<TAutoList>());
    // Two lists are used so that exchanging the content of L2 does not disturb the level that
    // another step changes in L.
    TAutoList* L = Doc.Lists[0].get();
    TAutoList* L2 = Doc.Lists[1].get();
    TDocObject Object(&Doc);
    Object.Width = 100;
    Doc.DefaultLanguage = 0x409;

    TCharFormat Red;
    ResetCharFormat(Red);
    Red.Color = 0xFF;
    auto Other = std::make_unique<TAutoList>();
    Other->SingleLevel = 1;
    auto Image = std::make_unique<TDocObjectImage>(&Object);
    Image->Packed = {1, 2, 3};
    // Kept to tell by its address which image the object holds after the exchange.
    TDocObjectImage* const NewImage = Image.get();

    // Declared after Object, so the steps that were given its address are destroyed before it.
    std::vector<std::unique_ptr<TSubOperation>> Steps;
    Steps.push_back(std::make_unique<TChangeDefLangOperation>(&Doc, 0x407));
    Steps.push_back(
        std::make_unique<TChangeHyphOptionsOperation>(&Doc, std::array<int32_t, 3>{1, 2, 3}));
    // Of these values 200 goes to Width, 60 to ScaleY and the last 0 to LockAspect.
    Steps.push_back(std::make_unique<TFormatObjectOperation>(
        &Doc, &Object, std::array<int32_t, 5>{200, 300, 50, 60, 0}, 0));
    Steps.push_back(std::make_unique<TFormatListLevelOperation>(&Doc, L, 2, Red));
    Steps.push_back(std::make_unique<TFormatAutoListOperation>(&Doc, L2, std::move(Other)));
    Steps.push_back(
        std::make_unique<TChangeObjectImageOperation>(&Doc, &Object, std::move(Image), 0));
    for (auto& S : Steps)
        S->Redo();
    EXPECT_EQ(Doc.DefaultLanguage, 0x407);
    EXPECT_EQ(Doc.HyphenationSettings, (std::array<int32_t, 3>{1, 2, 3}));
    EXPECT_EQ(Object.Width, 200);
    EXPECT_EQ(Object.ScaleY, 60);
    EXPECT_EQ(Object.LockAspect, 0);
    EXPECT_EQ(L->Levels[2].CharFormat.Color, 0xFF);
    EXPECT_EQ(L2->SingleLevel, 1);
    EXPECT_EQ(Object.Image.get(), NewImage);
    // Undone in reverse order, so that each step finds the state its Redo left; two of them work
    // on the same object.
    for (auto It = Steps.rbegin(); It != Steps.rend(); ++It)
        (*It)->Undo();
    EXPECT_EQ(Doc.DefaultLanguage, 0x409);
    EXPECT_EQ(Doc.HyphenationSettings, (std::array<int32_t, 3>{}));
    EXPECT_EQ(Object.Width, 100);
    EXPECT_EQ(Object.LockAspect, 1);
    // The level had not been changed before the step, so a newly made TListLevel supplies the old
    // colour.
    EXPECT_EQ(L->Levels[2].CharFormat.Color, TListLevel().CharFormat.Color);
    EXPECT_EQ(L2->SingleLevel, 0);
    EXPECT_NE(Object.Image.get(), NewImage);
}

} // namespace
} // namespace mv
