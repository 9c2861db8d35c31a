#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "files/LoadFixups.h"
#include "files/LoadState.h"
#include "foundation/Styles.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

// A windowless document of plain body paragraphs and a load state over it.
struct TFixupDoc {
    test::TFakeServices Services;
    TDoc Doc{true};
    TDocLoadState State;

    explicit TFixupDoc(std::initializer_list<std::string> Texts) {
        test::SetPlainBody(Doc, Texts);
        State.Doc = &Doc;
        State.DefaultCharFormat = DefaultCharFormat;
        State.DefaultParFormat = DefaultParFormat;
        Doc.FormatCode = dfmtRtf;
    }
    TAutoList* AddList(int32_t NumberFormat, const std::string& Before, const std::string& After) {
        auto L = std::make_unique<TAutoList>();
        L->SingleLevel = 1;
        L->Levels[0].NumberFormat = NumberFormat;
        L->Levels[0].TextBefore = Before;
        L->Levels[0].TextAfter = After;
        TAutoList* Raw = L.get();
        Doc.Lists.push_back(std::move(L));
        return Raw;
    }
    void SetList(int32_t Par, const TAutoList* L, int32_t Level) {
        Doc.Par(Par).ParFormat.SetListHandle(L ? L->Handle() : NoHandle);
        Doc.Par(Par).ParFormat.ListLevel = Level;
    }
    TStyle& AddStyle(TStyleList& List, const std::string& Name, int32_t BuiltIn, int32_t BasedOn) {
        auto S = std::make_unique<TStyle>(&List);
        S->Name = Name;
        S->BuiltInId = BuiltIn;
        S->BasedOn = BasedOn;
        ResetCharFormat(S->CharFormat);
        ResetParFormat(S->ParFormat);
        return List[List.Add(std::move(S))];
    }
};

// Two pictures in a "_PictureBullets" bookmark in the last paragraph; a list level refers to
// picture 1 and shows the second picture; the bookmark's text goes, but the bullets' pictures
// stay objects of the document.
TEST(LoadFixupsTest, PictureBulletsComeFromTheBookmark) {
    TFixupDoc F({"text", ""});
    TPar& Last = F.Doc.Par(1);
    Last.Text.Clear();
    Last.Chars.Clear();
    auto Bookmark = std::make_unique<TField>();
    Bookmark->Kind = fkBookmark;
    Bookmark->Code = PictureBulletsBookmark;
    std::array<TDocObject*, 2> Pictures{};
    AddRecord(Last, rcFieldStart, int32_t(Bookmark->Handle()));
    for (TDocObject*& P : Pictures) {
        auto Pic = std::make_unique<TDocPicture>(&F.Doc);
        P = Pic.get();
        AddRecord(Last, rcPicture, int32_t(Pic->Handle()));
        F.Doc.Objects.push_back(std::move(Pic));
    }
    AddRecord(Last, rcFieldEnd, int32_t(Bookmark->Handle()));
    AddParMark(Last); // the load completed the last paragraph before the fix-ups
    F.Doc.Fields.push_back(std::move(Bookmark));
    F.Doc.SetFlag(dfFieldPositionsStale);
    TAutoList* L = F.AddList(nfBullet, "", "");
    L->Levels[0].ReaderByte = PendingPictureBullet;
    L->Levels[0].ReaderValue = 1;
    L->Levels[1].ReaderByte = PendingPictureBullet;
    L->Levels[1].ReaderValue = 2; // out of range: no picture

    ApplyPictureBullets(F.State);
    EXPECT_EQ(L->Levels[0].PictureBullet, Pictures[1]);
    EXPECT_EQ(L->Levels[1].PictureBullet, nullptr);
    EXPECT_EQ(F.Doc.FindBookmark(PictureBulletsBookmark), nullptr);
    EXPECT_TRUE(F.Doc.Fields.empty());
    ASSERT_EQ(F.Doc.ParCount(), 2);
    EXPECT_EQ(F.Doc.Par(1).CharCount(), 1); // its mark
    EXPECT_EQ(test::PlainText(F.Doc, 0), "text");
    // The bullet's picture is still an object of the document.
    EXPECT_EQ(ObjectOfHandle(Pictures[1]->Handle()), Pictures[1]);
    EXPECT_EQ(F.Doc.Objects.size(), 1u);

    // Without the bookmark nothing happens.
    TFixupDoc Plain({"text"});
    ApplyPictureBullets(Plain.State);
    EXPECT_EQ(test::PlainText(Plain.Doc, 0), "text");
}

// Word 97 styles keep only what differs from their base; the list stays even when the base
// has the same one.
TEST(LoadFixupsTest, ImportedStylesAreReducedToDifferences) {
    TFixupDoc F({"x"});
    TAutoList* L = F.AddList(nfDecimal, "", ".");
    TStyleList& Styles = *F.Doc.Styles;
    Styles.Styles.clear();
    TStyle& Normal = F.AddStyle(Styles, "Normal", 0, -1);
    Normal.CharFormat = DefaultCharFormat;
    Normal.CharFormat.Size = 22;
    Normal.ParFormat = DefaultParFormat;
    Normal.ParFormat.SetListHandle(L->Handle());
    TStyle& Heading = F.AddStyle(Styles, "heading 1", 1, 0);
    Heading.CharFormat = Normal.CharFormat;
    Heading.CharFormat.Bold = 1;
    Heading.ParFormat = Normal.ParFormat;

    ReduceImportedStyles(F.State); // not asked for: nothing changes
    EXPECT_EQ(Heading.CharFormat.Font, DefaultCharFormat.Font);

    F.State.ReduceStyles = true;
    ReduceImportedStyles(F.State);
    EXPECT_EQ(Heading.CharFormat.Font, NotSet);
    EXPECT_EQ(Heading.CharFormat.Size, NotSet);
    EXPECT_EQ(Heading.CharFormat.Bold, 1);
    EXPECT_EQ(Heading.ParFormat.List, int32_t(L->Handle()));
    // Normal is reduced against the defaults.
    EXPECT_EQ(Normal.CharFormat.Size, 22);
    EXPECT_EQ(Normal.CharFormat.Bold, NotSet);
}

// Styles name their lists by override numbers of the file; headings get outline levels; the
// paragraphs follow their styles.
TEST(LoadFixupsTest, StylesGetListsAndOutlineLevels) {
    TFixupDoc F({"a", "b", "c"});
    TAutoList* L = F.AddList(nfDecimal, "", ".");
    L->OverrideIds = {3, 5};
    TStyleList& Styles = *F.Doc.Styles;
    Styles.Styles.clear();
    TStyle& Normal = F.AddStyle(Styles, "Normal", 0, -1);
    Normal.CharFormat.Language = 1033;
    TStyle& Heading = F.AddStyle(Styles, "heading 2", 2, 0);
    Heading.ParFormat.List = 5; // an override number
    Heading.ParFormat.ListLevel = 12;
    TStyle& Unknown = F.AddStyle(Styles, "list", -1, 0);
    Unknown.ParFormat.List = 9; // no list has it
    F.Doc.Par(1).ParFormat.Style = 1;
    F.Doc.Par(1).ParFormat.OutlineLevel = 9;
    F.Doc.Par(2).ParFormat.Style = 0;
    F.State.ListTableRead = true;

    FixStylesAfterLoad(F.State);
    EXPECT_EQ(Normal.CharFormat.Language, NotSet);
    EXPECT_EQ(Normal.ParFormat.List, 0);
    EXPECT_EQ(Heading.ParFormat.List, int32_t(L->Handle()));
    EXPECT_EQ(Heading.ParFormat.ListLevel, 0);
    EXPECT_EQ(Heading.ParFormat.OutlineLevel, 1);
    EXPECT_EQ(Unknown.ParFormat.List, 0);
    const TParFormat& P = F.Doc.Par(1).ParFormat;
    EXPECT_EQ(P.List, int32_t(L->Handle()));
    EXPECT_EQ(P.ListLevel, 0);
    EXPECT_EQ(P.OutlineLevel, 1);
    EXPECT_FALSE(F.Doc.Par(2).ParFormat.HasList());
}

// Old numbering gives each paragraph a list of its own; consecutive numbered paragraphs
// become one list (numbered 1, 2, 3), lower levels join it as levels, and equal bullet lists
// become one.
TEST(LoadFixupsTest, OldParagraphNumberingBecomesLists) {
    TFixupDoc F({"one", "two", "sub", "three", "gap", "dot", "dot again"});
    TAutoList* First = F.AddList(nfDecimal, "", ".");
    F.SetList(0, First, 0);
    F.SetList(1, F.AddList(nfDecimal, "", "."), 0);
    F.SetList(2, F.AddList(nfLowerLetter, "(", ")"), 1);
    F.SetList(3, F.AddList(nfDecimal, "", "."), 0);
    F.SetList(5, F.AddList(nfBullet, "\xB7", ""), 0);
    F.SetList(6, F.AddList(nfBullet, "\xB7", ""), 0);
    for (int32_t p : {0, 1, 2, 3})
        F.Doc.Par(p).ParFormat.LeftIndent = 360;
    First->Levels[0].ParFormat.LeftIndent = 360;

    ConvertParagraphNumbering(F.State);
    ASSERT_EQ(F.Doc.Lists.size(), 2u);
    TAutoList* Numbers = F.Doc.Lists[0].get();
    EXPECT_EQ(Numbers, First);
    for (int32_t p : {0, 1, 2, 3})
        EXPECT_EQ(F.Doc.Par(p).ParFormat.List, int32_t(Numbers->Handle())) << p;
    EXPECT_FALSE(F.Doc.Par(4).ParFormat.HasList());
    EXPECT_EQ(F.Doc.Par(2).ParFormat.ListLevel, 1);
    EXPECT_EQ(Numbers->SingleLevel, 0);
    EXPECT_EQ(Numbers->Levels[0].LevelText, std::u16string(u"\0.", 2));
    EXPECT_EQ(Numbers->Levels[1].NumberFormat, nfLowerLetter);
    EXPECT_EQ(Numbers->Levels[1].LevelText, std::u16string(u"(\x01)", 3));
    // Level 2 had no text: it continues level 1, indented further, showing its number.
    EXPECT_EQ(Numbers->Levels[2].NumberFormat, nfLowerLetter);
    EXPECT_EQ(Numbers->Levels[2].LevelText, std::u16string(u"(\x01)(\x02)", 6));
    TAutoList* Bullets = F.Doc.Lists[1].get();
    EXPECT_EQ(F.Doc.Par(5).ParFormat.List, int32_t(Bullets->Handle()));
    EXPECT_EQ(F.Doc.Par(6).ParFormat.List, int32_t(Bullets->Handle()));
    EXPECT_EQ(Bullets->Levels[0].LevelText, u"\u00B7");

    // A level with neither text gets ".".
    TFixupDoc Bare({"a"});
    TAutoList* L = Bare.AddList(nfUpperRoman, "", "");
    Bare.SetList(0, L, 0);
    ConvertParagraphNumbering(Bare.State);
    EXPECT_EQ(L->Levels[0].TextAfter, ".");
    EXPECT_EQ(L->Levels[0].LevelText, std::u16string(u"\0.", 2));
}

int32_t SymbolForFontSeven(int32_t Font) {
    return Font == 7 ? 2 : 0;
}

// A bullet in a symbol font moves to the private-use range; unset indents become 0.
TEST(LoadFixupsTest, SymbolBulletsMoveToThePrivateUseRange) {
    test::SetDocumentHook(&TDocumentHooks::FontCharset, &SymbolForFontSeven);
    TFixupDoc F({"a"});
    TAutoList* Symbol = F.AddList(nfBullet, "", "");
    Symbol->Levels[0].LevelText = u"\u00B7";
    Symbol->Levels[0].CharFormat.Font = 7;
    TAutoList* Plain = F.AddList(nfBullet, "", "");
    Plain->Levels[0].LevelText = u"\u00B7";
    Plain->Levels[0].CharFormat.Font = 3;
    TAutoList* Numbered = F.AddList(nfDecimal, "", "");
    Numbered->Levels[0].LevelText = u"\u00B7";
    Numbered->Levels[0].CharFormat.Font = 7;
    FixSymbolBullets(F.State);
    test::SetDocumentHook(&TDocumentHooks::FontCharset, nullptr);
    EXPECT_EQ(Symbol->Levels[0].LevelText, u"\uF0B7");
    EXPECT_EQ(Plain->Levels[0].LevelText, u"\u00B7");
    EXPECT_EQ(Numbered->Levels[0].LevelText, u"\u00B7");
    EXPECT_EQ(Symbol->Levels[4].ParFormat.FirstIndent, 0);
    EXPECT_EQ(Symbol->Levels[4].ParFormat.LeftIndent, 0);
}

// Text in the "Footnote Reference" character style becomes a field of kind 4 around the run;
// a run right after a note reference's start becomes that reference's mark.
TEST(LoadFixupsTest, NoteReferenceStylesBecomeFields) {
    TFixupDoc F({""});
    F.State.Styles = std::make_unique<TStyleList>(&F.Doc);
    TStyle& Ref = F.AddStyle(*F.State.Styles, "footnote reference", 38, -1);
    Ref.FileNumber = 17;
    Ref.CharFormat.Script = 1;
    F.State.UsesCharStyles = true;
    TPar& P = F.Doc.Par(0);
    P.Text.Clear();
    P.Chars.Clear();
    AddPlain(P, "ab");
    AddRecord(P, cfCharStyle, 17);
    AddPlain(P, "1");
    AddRecord(P, cfCharStyle, 0);
    AddPlain(P, "cd");
    // A note reference whose mark is followed by the styled run.
    auto NoteRef = std::make_unique<TField>();
    NoteRef->Kind = fkNoteRef;
    TField* NoteRefRaw = NoteRef.get();
    AddRecord(P, rcFieldStart, int32_t(NoteRef->Handle()));
    AddRecord(P, rcFieldEnd, int32_t(NoteRef->Handle()));
    AddRecord(P, cfCharStyle, 17);
    AddPlain(P, "*");
    AddParMark(P);
    F.Doc.Fields.push_back(std::move(NoteRef));

    ConvertNoteReferenceStyles(F.State);
    EXPECT_EQ(F.Doc.FootnoteMarkFormat.Script, 1);
    ASSERT_EQ(F.Doc.Fields.size(), 2u);
    TField* Number = F.Doc.Fields[1].get();
    EXPECT_EQ(Number->Kind, fkNoteNumber);
    const TDocRange R = F.Doc.GetFieldRange(Number);
    EXPECT_EQ(R.From.Char, 2);
    EXPECT_EQ(R.To.Char, 3);
    const TDocRange N = F.Doc.GetFieldRange(NoteRefRaw);
    EXPECT_EQ(N.From.Char, 5);
    EXPECT_EQ(N.To.Char, 6);
    EXPECT_EQ(test::PlainText(F.Doc, 0), "ab1cd*");

    // Without character styles in the file nothing but the mark format changes.
    TFixupDoc G({"x"});
    G.State.Styles = std::make_unique<TStyleList>(&G.Doc);
    G.AddStyle(*G.State.Styles, "Endnote Reference", 42, -1).CharFormat.Bold = 1;
    ConvertNoteReferenceStyles(G.State);
    EXPECT_EQ(G.Doc.EndnoteMarkFormat.Bold, 1);
    EXPECT_TRUE(G.Doc.Fields.empty());
}

} // namespace
} // namespace mv
