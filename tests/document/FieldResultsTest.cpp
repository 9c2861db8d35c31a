/*
 * Checks the text that fields compute to, first through the formatting functions with tables of
 * inputs, then through the field update run on small documents. The document tests share a fixture
 * that installs a fake layout in the global document hooks before it creates the document and
 * restores the old hooks afterwards. Marked-up strings become paragraphs and fields, which are
 * then given lines on fake pages, updated by an operation and read back between their marks.
 * Building has to come before placing, because it replaces the paragraphs and with them their
 * lines. Fields are addressed by their number in the list the fixture was given, through pointers
 * the document owns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/FieldResults.h"
#include "document/Hooks.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/Sections.h"
#include "document/TextSteps.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/Styles.h"
#include "platform/base/Encoding.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

constexpr uint32_t kEnglishUS = 0x0409;
constexpr uint32_t kFrench = 0x040C;
constexpr uint32_t kGerman = 0x0407;
constexpr uint32_t kGreek = 0x0408;
constexpr uint32_t kRussian = 0x0419;
constexpr uint32_t kTurkish = 0x041F;

// The user's own date forms and separators come from the environment: the tests fix them
// to those of the United States.
class UserLocaleGuard {
public:
    UserLocaleGuard() {
        // The old value is copied at once, since setenv may invalidate the pointer getenv
        // returned.
        if (const char* Old = std::getenv("LC_ALL")) Saved = Old, HadValue = true;
        setenv("LC_ALL", "en_US.UTF-8", 1);
    }
    ~UserLocaleGuard() {
        if (HadValue)
            setenv("LC_ALL", Saved.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    std::string Saved;
    // Tells a variable that was unset from one that was set to an empty string, so that the
    // destructor restores the right one of the two.
    bool HadValue = false;
};

// An impossible date is reported as a failed expectation, but the test goes on with whatever T
// then holds.
TDateTime At(int Y, int M, int D, int H = 0, int Mi = 0, int S = 0) {
    TDateTime T = 0;
    EXPECT_TRUE(TryEncodeDateTime(Y, M, D, H, Mi, S, 0, T));
    return T;
}

// ---- Number formats --------------------------------------------------------------------------

TEST(FieldNumberFormats, StylesAndNoteFormats) {
    // Letters repeat instead of counting on in a second place: 26 letters are used up at 26, so 27
    // is aa and 28 is BB, not ab and AB. Zero has no letter or roman form and gives empty text.
    struct Styled {
        int32_t N, Style;
        const char* Expected;
    };
    for (const Styled& C : {Styled{9, 0, "9"}, Styled{-3, 0, "-3"}, Styled{27, 1, "aa"},
                            Styled{28, 2, "BB"}, Styled{0, 1, ""}, Styled{4, 3, "iv"},
                            Styled{1999, 4, "MCMXCIX"}, Styled{6, 7, "VI"}, Styled{0, 4, ""}})
        EXPECT_EQ(FormatNumberStyled(C.N, C.Style), C.Expected) << C.N << " " << C.Style;

    // These format numbers are not the style numbers above: 3 means small roman numerals there and
    // capital letters here. The note marks run through four symbols and then double: for 6, (6 -
    // 1) % 4 = 1 picks the dagger and (6 - 1) / 4 + 1 = 2 repeats it. Zero and negative numbers
    // give no mark.
    struct Nfc {
        int32_t N, Format;
        const char16_t* Expected;
    };
    for (const Nfc& C : {Nfc{12, 0, u"12"}, Nfc{3, 1, u"III"}, Nfc{3, 2, u"iii"}, Nfc{28, 3, u"BB"},
                         Nfc{28, 4, u"bb"}, Nfc{1, 9, u"*"}, Nfc{2, 9, u"\u2020"},
                         Nfc{3, 9, u"\u2021"}, Nfc{4, 9, u"\u00A7"}, Nfc{5, 9, u"**"},
                         Nfc{6, 23, u"\u2020\u2020"}, Nfc{0, 9, u""}, Nfc{-2, 9, u""}})
        EXPECT_EQ(FormatNumberByNfc(C.N, C.Format), C.Expected) << C.N << " " << C.Format;
}

// SetNoteNumber returns whether anything changed, so the same call made twice is true and then
// false. The kind of the field that NoteText points to chooses between the section's footnote and
// endnote settings.
TEST(FieldNumberFormats, NoteMarksTakeTheirSectionsFormat) {
    TSection Section(nullptr);
    Section.FootnoteSettings.NumberFormat = 9; // symbols
    Section.EndnoteSettings.NumberFormat = 2;
    TField Ref, Endnote;
    Endnote.NoteKind = 1;
    EXPECT_TRUE(SetNoteNumber(&Ref, &Section, 6));
    EXPECT_EQ(Ref.NumberText, "\x86\x86"); // two daggers in the program's code page
    EXPECT_EQ(Ref.NoteNumber, 6);
    EXPECT_FALSE(SetNoteNumber(&Ref, &Section, 6));
    // Linking the reference to an endnote changes the format from symbols to small roman numerals.
    // The call is true again although the number is still 6, because the text differs.
    Ref.NoteText = &Endnote;
    EXPECT_TRUE(SetNoteNumber(&Ref, &Section, 6));
    EXPECT_EQ(Ref.NumberText, "vi");
}

// The default style applies only when the code names none. The case switch works on the finished
// number, so roman with Upper gives vi and then VI. Letters win over roman numerals in this order
// of switches too.
TEST(FieldNumberFormats, FieldCodeChoosesTheStyleAndCase) {
    struct Case {
        const char* Code;
        int32_t N, Default;
        const char16_t* Expected;
    };
    for (const Case& C :
         {Case{"PAGE", 6, 0, u"6"}, Case{"PAGE", 6, 4, u"VI"}, Case{"PAGE \\* roman", 6, 0, u"vi"},
          Case{"PAGE \\* ROMAN", 6, 0, u"VI"}, Case{"PAGE \\* alphabetic \\* roman", 2, 0, u"b"},
          Case{"PAGE \\* roman \\* Upper", 6, 0, u"VI"},
          Case{"PAGE \\* ALPHABETIC \\* Lower", 3, 0, u"c"}}) {
        TField F;
        F.Code = C.Code;
        EXPECT_EQ(FormatFieldNumber(F, C.N, C.Default), C.Expected) << C.Code;
    }
}

// ---- Case switches ---------------------------------------------------------------------------

TEST(FieldCaseSwitches, WorkForEveryScriptUnderTheLanguagesRules) {
    // The language matters for single letters: Turkish i becomes a dotted capital. The result can
    // also be longer than the text, as the German sharp s becomes SS, so a caller must not count
    // on equal lengths.
    struct Case {
        const char* Code;
        const char16_t* Text;
        uint32_t Lang;
        const char16_t* Expected;
    };
    // Caps and FirstCap also lower the letters they do not raise: STREET becomes Street. An
    // apostrophe or hyphen starts a new word, but a digit already counts as the start of one, so
    // 2nd keeps its small n. The Deseret letters take two UTF-16 units each and must be converted
    // as pairs.
    for (const Case& C : {
             Case{"PAGE \\* Upper", u"istanbul", kTurkish, u"\u0130STANBUL"},
             Case{"PAGE \\* Upper", u"stra\u00DFe", kGerman, u"STRASSE"},
             Case{"PAGE \\* Lower", u"\u00C9COLE", kFrench, u"\u00E9cole"},
             Case{"PAGE \\* Caps",
                  u"\u043C\u043E\u0441\u043A\u0432\u0430 \u0438 \u043F\u0438\u0442\u0435\u0440",
                  kRussian,
                  u"\u041C\u043E\u0441\u043A\u0432\u0430 \u0418 \u041F\u0438\u0442\u0435\u0440"},
             Case{"PAGE \\* FirstCap",
                  u"\u0391\u0398\u0397\u039D\u0391 \u0395\u039B\u039B\u0391\u0394\u0391", kGreek,
                  u"\u0391\u03B8\u03B7\u03BD\u03B1 \u03B5\u03BB\u03BB\u03B1\u03B4\u03B1"},
             Case{"PAGE \\* Caps", u"o'neil 2nd-STREET", kEnglishUS, u"O'Neil 2nd-Street"},
             Case{"PAGE \\* Caps", u"\U00010428\U00010429 x", kEnglishUS,
                  u"\U00010400\U00010429 X"},
             Case{"PAGE \\* FirstCap", u"", kEnglishUS, u""},
             Case{"PAGE \\* Caps", u"", kEnglishUS, u""},
             // Precedence: Upper before Lower before FirstCap before Caps.
             Case{"DATE \\* Caps \\* Upper", u"ab cd", kEnglishUS, u"AB CD"},
             Case{"DATE \\* Caps \\* FirstCap", u"ab cd", kEnglishUS, u"Ab cd"},
             // Names that merely contain a switch word are no switches.
             Case{"PAGEREF Upper \\h", u"abc", kEnglishUS, u"abc"},
             Case{"PAGEREF MyCapsMark \\p", u"abc", kEnglishUS, u"abc"},
             Case{"STYLEREF \"Lower heading\"", u"Abc", kEnglishUS, u"Abc"},
         }) {
        TField F;
        F.Code = C.Code;
        EXPECT_EQ(ApplyCaseSwitch(F, C.Text, C.Lang), C.Expected) << C.Code;
    }
}

// ---- Date pictures ---------------------------------------------------------------------------

TEST(FieldDatePictures, PicturesInTheLanguageKeepEveryCharacter) {
    UserLocaleGuard User;
    const TDateTime First = At(2024, 3, 1, 14, 7, 9);
    // The second day of the month shows that the French ordinal belongs to the first alone, and
    // its morning hour gives the AM form.
    const TDateTime Second = At(2024, 3, 2, 9, 5, 0);
    struct Case {
        const char16_t* Picture;
        uint32_t Lang;
        TDateTime Value;
        const char16_t* Expected;
    };
    // French writes the first of the month as 1er for a single d, but dd stays 01. Russian months
    // take the genitive beside a day. Text in single quotes is copied as it stands, and hh turns
    // 14 hours into 02. The forms ddddd, dddddd and ttttt and the empty picture follow the user's
    // settings, whatever language is passed.
    for (const Case& C : {
             Case{u"'le' d MMMM yyyy", kFrench, First, u"le 1er mars 2024"},
             Case{u"'le' d MMMM yyyy", kFrench, Second, u"le 2 mars 2024"},
             Case{u"dd/MM/yyyy", kFrench, First, u"01/03/2024"},
             Case{u"dddd d", kFrench, First, u"vendredi 1er"},
             Case{u"d MMMM yyyy", kRussian, First, u"1 \u043C\u0430\u0440\u0442\u0430 2024"},
             Case{u"dddd", kGreek, First,
                  u"\u03A0\u03B1\u03C1\u03B1\u03C3\u03BA\u03B5\u03C5\u03AE"},
             Case{u"", kEnglishUS, First, u"3/1/24"},
             Case{u"ddddd", kGerman, First, u"3/1/24"}, // the user's short date
             Case{u"dddddd", kEnglishUS, First, u"Friday, March 1, 2024"},
             Case{u"ttttt", kEnglishUS, First, u"2:07:09 PM"},
             Case{u"h:mm tt", kEnglishUS, Second, u"9:05 AM"},
             Case{u"HH 'Uhr'", kGerman, First, u"14 Uhr"},
             Case{u"hh 'h' mm", kFrench, First, u"02 h 07"},
             Case{u"d MMMM yyyy, HH:mm", kFrench, First, u"1er mars 2024, 14:07"},
         })
        EXPECT_EQ(FormatDateTimeLocale(C.Picture, C.Lang, C.Value), C.Expected)
            << platform::WideToUtf8(C.Picture);
}

// A value of 0 means there is no date, as for a document never printed, and gives empty text even
// when the code has a picture. Case switches apply to the finished date, so MMMM with Upper gives
// MARCH.
TEST(FieldDatePictures, FieldCodePictureListDefaultsAndEmptyDates) {
    UserLocaleGuard User;
    const TDateTime T = At(2024, 3, 5, 14, 7, 9);
    struct Case {
        uint8_t Type;
        const char* Code;
        uint32_t Lang;
        TDateTime Value;
        const char16_t* Expected;
    };
    for (const Case& C : {
             Case{31, "DATE \\@ \"dd.MM.yyyy\"", kGerman, T, u"05.03.2024"},
             // The last picture counts.
             Case{31, "DATE \\@ \"yyyy\" \\@ \"MMMM\"", kEnglishUS, T, u"March"},
             Case{31, "DATE \\@ \"MMMM\" \\* Upper", kEnglishUS, T, u"MARCH"},
             // Without a picture: the language's first date (or time) picture; a foreign
             // language starts at its third picture.
             Case{31, "DATE", kEnglishUS, T, u"3/5/24"},
             Case{32, "TIME", kEnglishUS, T, u"14:07"},
             Case{31, "DATE", kGerman, T, u"05 M\u00E4rz 2024"},
             Case{23, "PRINTDATE \\@ \"yyyy\"", kEnglishUS, 0, u""},
         }) {
        TField F;
        F.FieldType = C.Type;
        F.Code = C.Code;
        EXPECT_EQ(FormatFieldDateTime(F, C.Lang, C.Value), C.Expected) << C.Code;
    }
}

// ---- The update over a document -----------------------------------------------------------------

// The fake layout with pages that the document can ask about: a line's page index and the
// body paragraphs a page shows.
class TPagedLayout : public test::TFakeLayout {
public:
    int32_t PageIndexOf(const TDoc&, const TPage* Page) override {
        // The fake pages are not real TPage objects. The cast serves to compare addresses, and the
        // result must not be dereferenced.
        for (size_t i = 0; i < Pages.size(); ++i)
            if (reinterpret_cast<const TPage*>(Pages[i].get()) == Page) return int32_t(i);
        return -1;
    }
    int32_t FirstBodyParOfPage(TDoc& Doc, int32_t Page) override {
        return BodyPar(Doc, Page, true);
    }
    int32_t LastBodyParOfPage(TDoc& Doc, int32_t Page) override {
        return BodyPar(Doc, Page, false);
    }

private:
    // Searches the body story only. The first match ends the search when First is set; otherwise
    // each later match replaces the one before, which leaves the last. A page without body
    // paragraphs gives -1.
    int32_t BodyPar(TDoc& Doc, int32_t Page, bool First) {
        int32_t Found = -1;
        for (int32_t p = 0; p <= Doc.StoryLastPar(stBody); ++p)
            for (const auto& L : Doc.Par(p).Lines)
                if (L->Page && PageIndexOf(Doc, L->Page) == Page) {
                    if (First) return p;
                    Found = p;
                }
        return Found;
    }
};

// Describes one field for Build. Type matters for fkField entries; the tests pass 0 for bookmarks,
// note references and headers.
struct TFieldDef {
    uint8_t Kind;
    uint8_t Type;
    const char* Code;
};

class FieldUpdateTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    TPagedLayout Layout;
    // Copied while the fixture is constructed, before SetUp changes the global hooks, so that
    // TearDown can put them back.
    TDocumentHooks Saved = DocumentHooks();
    std::unique_ptr<TDoc> Doc;
    // The pointers do not own the fields. An update may delete a nested field, after which its
    // entry may be compared but not followed.
    std::vector<TField*> F; // by the number the paragraph texts use

    void SetUp() override {
        TDocumentHooks H = DocumentHooks();
        H.SetLayout(&Layout);
        SetDocumentHooks(H);
        Doc = std::make_unique<TDoc>(false);
    }
    void TearDown() override {
        // The document is destroyed while the fake layout is still installed, so anything its
        // destruction asks of the hooks reaches the layout it was made with.
        Doc.reset();
        SetDocumentHooks(Saved);
    }

    // Paragraphs from texts in which "{n" starts field n and "}n" ends it; a paragraph whose
    // text ends in "|s" closes section s of Sections (made as needed, the document's own
    // section stays the last). The last HeaderFooterPars paragraphs are the headers-and-footers
    // story, the others the body.
    void Build(const std::vector<TFieldDef>& Defs, const std::vector<std::string>& Texts,
               int SectionCount = 1, int HeaderFooterPars = 0) {
        F.clear();
        for (const TFieldDef& D : Defs) {
            auto Field = std::make_unique<TField>();
            Field->Kind = D.Kind;
            Field->FieldType = D.Type;
            Field->Code = D.Code;
            // The pointer has to be taken before the move, which leaves Field empty.
            F.push_back(Field.get());
            Doc->Fields.push_back(std::move(Field));
        }
        std::vector<TSection*> Secs;
        // New sections go in front of the document's own. With two sections the new one gets index
        // 0 and the document's own moves to 1, closing without a break in the text.
        for (int i = 1; i < SectionCount; ++i) {
            Doc->Sections.insert(Doc->Sections.begin() + (i - 1),
                                 std::make_unique<TSection>(Doc.get()));
            Doc->Sections[size_t(i - 1)]->SetDefaults();
        }
        // Collected after the insertions, so that the numbers in the texts match the final order
        // of the sections.
        for (auto& S : Doc->Sections)
            Secs.push_back(S.get());
        Doc->Paragraphs.clear();
        for (const std::string& T : Texts) {
            auto P = std::make_unique<TPar>(Doc.get());
            P->ParFormat = DefaultParFormat;
            bool Closed = false;
            for (size_t i = 0; i < T.size(); ++i) {
                if ((T[i] == '{' || T[i] == '}') && i + 1 < T.size()) {
                    const TField* Fld = F[size_t(T[i + 1] - '0')];
                    // A mark in the text refers to its field by handle, and the start and end
                    // marks carry the same one.
                    AddRecord(*P, T[i] == '{' ? rcFieldStart : rcFieldEnd, int32_t(Fld->Handle()));
                    ++i;
                } else if (T[i] == '|' && i + 1 < T.size()) {
                    AddRecord(*P, rcSectionBreak, int32_t(Secs[size_t(T[i + 1] - '0')]->Handle()));
                    Closed = true;
                    ++i;
                } else {
                    AddPlain(*P, std::string(1, T[i]));
                }
            }
            // A section break ends its paragraph in place of the paragraph mark, so a paragraph
            // has one or the other.
            if (!Closed) AddParMark(*P);
            Doc->Paragraphs.push_back(std::move(P));
        }
        // The counts say how many paragraphs each story takes, in text order. Four texts with
        // three for headers and footers give 1, 0, 0, 3.
        Doc->StoryCounts = {int32_t(Texts.size()) - HeaderFooterPars, 0, 0, HeaderFooterPars};
        Doc->ReindexParagraphs(0);
        // The paragraphs were put in directly, so nothing has marked the derived data as out of
        // date. The flags force the section bounds and field positions to be worked out anew, once
        // the paragraphs have their indexes.
        Doc->SetFlag(dfSectionBoundsStale);
        Doc->UpdateSectionBounds();
        Doc->SetFlag(dfFieldPositionsStale);
        Doc->FieldStaleFirst = Doc->FieldStaleLast = NotSet;
        Doc->UpdateFieldPositions();
    }

    // Puts paragraph Par on one line at Top on page Page (pages made as needed).
    void Place(int32_t Par, int32_t Page, int32_t Top = 0) {
        while (int32_t(Layout.Pages.size()) <= Page)
            Layout.AddPage();
        TPar& P = Doc->Par(Par);
        P.Lines.clear();
        auto L = std::make_unique<TLine>();
        L->Par = &P;
        // The length is kept twice: in characters, and as the size of the stored text.
        L->CharCount = P.CharCount();
        L->TextLength = P.Text.Size;
        L->Top = Top;
        L->Page = reinterpret_cast<TPage*>(Layout.Pages[size_t(Page)].get());
        P.Lines.push_back(std::move(L));
    }

    // The range ends with the last body paragraph, so headers and footers are left out and tests
    // of those pass a range of their own.
    TPerformResult Update(const TFieldTypeSet& Types = UpdatableFieldTypes()) {
        TDocRange All;
        const int32_t Last = Doc->StoryLastPar(stBody);
        MakeRange(0, 0, Last, Doc->Par(Last).CharCount(), All);
        return Doc->PerformOperation(opUpdateFields, TOpArgs{std::monostate{}, All, Types});
    }
    WideString Result(int n) {
        WideString W;
        Doc->GetRangeTextW(Doc->GetFieldRange(F[size_t(n)]), true, W);
        return W;
    }
    std::string Utf8Result(int n) { return platform::WideToUtf8(Result(n)); }
    // The field marks of a paragraph in text order: "s" start, "e" end and the field's number.
    std::string MarkOrder(int32_t Par) {
        // Finds the marks by walking the stored text, not through the fields' positions, and so
        // shows the true nesting. A field that is not in F would appear with the number F.size().
        const TPar& P = Doc->Par(Par);
        std::string Out;
        for (int32_t Pos = 0; Pos < P.Text.Size;) {
            const TTextItem It = TextItemAt(P.Text, Pos);
            if (It.Code == rcFieldStart || It.Code == rcFieldEnd) {
                const TField* Fld = FieldOfHandle(TObjectHandle(uint32_t(It.Value)));
                const auto At = std::find(F.begin(), F.end(), Fld);
                Out += std::string(Out.empty() ? "" : " ") + (It.Code == rcFieldStart ? "s" : "e") +
                       std::to_string(At - F.begin());
            }
            // Moving on by at least one keeps an item of length zero from looping forever.
            Pos += std::max<int32_t>(It.Len, 1);
        }
        return Out;
    }
};

// Characters outside the code page must survive as they are, and case switches must work on them
// too. Undo and redo are compared by snapshots of the paragraphs, which have to match exactly.
TEST_F(FieldUpdateTest, PropertiesKeepEveryUtf16CharacterAndUndoRestoresTheOldResults) {
    Build({{fkField, 15, "TITLE"},
           {fkField, 17, "AUTHOR \\* Upper"},
           {fkField, 18, "KEYWORDS"},
           {fkField, 23, "PRINTDATE"}},
          {"T:{0old}0 A:{1x}1 K:{2kw}2 P:{3p}3."});
    Doc->Title = u"\u041E\u0442\u0447\u0451\u0442 \u10D0"; // Cyrillic and Georgian
    Doc->Author = u"zo\u00EB \u0142\u00F3d\u017A";
    const std::string Before = test::ParagraphSnapshot(*Doc);

    EXPECT_TRUE(Update().Recorded());
    EXPECT_EQ(Result(0), Doc->Title);
    EXPECT_EQ(Result(1), u"ZO\u00CB \u0141\u00D3D\u0179");
    EXPECT_EQ(Result(2), u"(None)"); // an empty property
    EXPECT_EQ(Result(3), u"(None)"); // never printed
    const std::string After = test::ParagraphSnapshot(*Doc);

    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    EXPECT_EQ(Result(0), u"old");
    Doc->Redo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), After);

    // Nothing changed: nothing is recorded.
    EXPECT_EQ(Update().Status, TPerformStatus::NothingChanged);
}

TEST_F(FieldUpdateTest, InPlaceOverwriteOnlyForAsciiLettersAndDigits) {
    // The saved results of undo and redo are written back as they are: the text decides
    // whether the old characters are overwritten in place. A character whose low byte names
    // an ASCII letter (U+0141 and 0x41 'A') is no ASCII letter.
    struct Case {
        const char* Old;
        const char16_t* New;
        bool InPlace;
    };
    for (const Case& C :
         {Case{"ab", u"cd", true}, Case{"ab", u"\u0141\u0142", false},
          Case{"12", u"\u0661\u0662", false}, Case{"ab", u"a b", false}, Case{"a", u"bc", false}}) {
        // A new document for each case keeps the last operation and the field list free of the
        // case before.
        Doc = std::make_unique<TDoc>(false);
        Build({{fkField, 15, "TITLE"}}, {std::string("x{0") + C.Old + "}0y"});
        // While the flag is set the update takes SavedResult instead of computing the title. This
        // lets the test choose the new text freely.
        F[0]->SavedResult = C.New;
        Doc->SetFlag(dfRestoringFieldResults);
        EXPECT_TRUE(Update().Recorded()) << C.Old;
        Doc->ClearFlag(dfRestoringFieldResults);
        EXPECT_EQ(Result(0), C.New) << C.Old;
        const TOperation* Op = Doc->LastOperation();
        ASSERT_NE(Op, nullptr);
        // An overwrite in place shows as exactly one suboperation, of the fast kind. It needs
        // equal length and plain letters or digits: ab to cd qualifies, a to bc does not.
        const bool Fast = Op->SubOperations.size() == 1 &&
                          dynamic_cast<TFastReplaceTextOperation*>(Op->SubOperations[0].get());
        EXPECT_EQ(Fast, C.InPlace) << C.Old;
        Doc->Undo();
        EXPECT_EQ(Utf8Result(0), C.Old);
    }
}

// The new text takes over the format of the old result, not that of the text around it. May grows
// to March, so the two added characters have to become bold as well.
TEST_F(FieldUpdateTest, ReplacedResultKeepsItsCharacterFormat) {
    Build({{fkField, 21, "CREATEDATE \\@ \"MMMM\""}, {fkField, 21, "CREATEDATE \\@ \"yyyy\""}},
          {"a{0X}0 {1Y}1"});
    Doc->Created = At(2024, 3, 5);
    // The first result is bold.
    {
        // Build cannot express formats, so the paragraph is written again by hand with the same
        // two fields and bold switched on and off inside the first.
        TPar& P = Doc->Par(0);
        P.Text.Clear();
        P.Chars.Clear();
        AddPlain(P, "a");
        AddRecord(P, rcFieldStart, int32_t(F[0]->Handle()));
        AddRecord(P, cfBold, 1);
        AddPlain(P, "May");
        AddRecord(P, cfBold, 0);
        AddRecord(P, rcFieldEnd, int32_t(F[0]->Handle()));
        AddPlain(P, " ");
        AddRecord(P, rcFieldStart, int32_t(F[1]->Handle()));
        AddPlain(P, "1999");
        AddRecord(P, rcFieldEnd, int32_t(F[1]->Handle()));
        AddParMark(P);
        // Both steps are needed after writing the text directly: the paragraph has to learn of its
        // new content, and the field positions found by Build no longer hold.
        P.TextChanged();
        Doc->SetFlag(dfFieldPositionsStale);
    }
    EXPECT_TRUE(Update().Recorded());
    EXPECT_EQ(Result(0), u"March");
    EXPECT_EQ(Result(1), u"2024");
    const TDocRange R = Doc->GetFieldRange(F[0]);
    for (int32_t c = R.From.Char; c < R.To.Char; ++c)
        EXPECT_EQ(test::FormatAt(*Doc, 0, c).Bold, 1) << c;
    // The character right after the result must stay plain, or the bold would have leaked out of
    // the field.
    EXPECT_EQ(test::FormatAt(*Doc, 0, R.To.Char).Bold, 0);
    EXPECT_EQ(test::PlainText(*Doc), "aMarch 2024");
}

// The first paragraph closes section 0, so the other two lie in the second section. With one
// paragraph per page, the three pages give c for NUMPAGES in letters.
TEST_F(FieldUpdateTest, PageNumbersFollowSectionRestartsAndStyles) {
    Build({{fkField, 33, "PAGE"},
           {fkField, 33, "PAGE \\* ROMAN"},
           {fkField, 33, "PAGE"},
           {fkField, 65, "SECTION"},
           {fkField, 26, "NUMPAGES \\* alphabetic"}},
          {"one {0?}0|0", "two", "three {1?}1 {2?}2 {3?}3 {4?}4"}, 2);
    Place(0, 0);
    Place(1, 1);
    Place(2, 2);
    TSection& Second = *Doc->SectionOfPar(1);
    // The restart counts from the section's first page: page index 1 shows 5, so index 2 shows 6,
    // or VI where the code asks for ROMAN.
    Second.PageNumberStart = 5;
    EXPECT_TRUE(Update().Recorded());
    EXPECT_EQ(Result(0), u"1");
    EXPECT_EQ(Result(1), u"VI"); // third page, second section restarts at 5 on page 2
    EXPECT_EQ(Result(2), u"6");
    EXPECT_EQ(Result(3), u"2");
    EXPECT_EQ(Result(4), u"c");
    // The section's own number style unless the code names one.
    Second.PageNumberFormat = 3;
    Place(2, 2); // the edit laid the paragraph out again
    Update();
    EXPECT_EQ(Result(1), u"VI");
    EXPECT_EQ(Result(2), u"vi");
}

// The \p switch gives a relative position when bookmark and field share a page and "on page n"
// otherwise. Page indexes start at 0, so the bookmark on index 1 is reported as page 2.
TEST_F(FieldUpdateTest, PageReferences) {
    Build({{fkBookmark, 0, "Target"},
           {fkField, 37, "PAGEREF Target"},
           {fkField, 37, "PAGEREF Target \\p"},
           {fkField, 37, "PAGEREF Target \\p"},
           {fkField, 37, "PAGEREF Target \\p"},
           {fkField, 37, "PAGEREF Missing"},
           {fkBookmark, 0, "Upper"},
           {fkField, 37, "PAGEREF Upper \\p"},
           {fkBookmark, 0, "roman"},
           {fkField, 37, "PAGEREF roman"}},
          {"a {1?}1", "b {0T}0 {2?}2 {6U}6 {8R}8", "c {3?}3", "d {4?}4 {5?}5 {7?}7 {9?}9"});
    Place(0, 0);
    // The heights are set against the paragraph order: the bookmark's paragraph comes first in the
    // text but lies at 100, below the next one at 50. So "below" can only come from the layout.
    Place(1, 1, 100);
    Place(2, 1, 50); // higher on the same page than the bookmark
    Place(3, 2);
    EXPECT_TRUE(Update().Recorded());
    EXPECT_EQ(Utf8Result(1), "2");
    // Where the bookmark lies seen from the field.
    EXPECT_EQ(Utf8Result(2), "above"); // same line, the bookmark starts first
    EXPECT_EQ(Utf8Result(3), "below"); // the bookmark's line lies lower on the page
    EXPECT_EQ(Utf8Result(4), "on page 2");
    EXPECT_EQ(Utf8Result(5), "?");
    // Names that look like switches change nothing.
    EXPECT_EQ(Utf8Result(7), "on page 2");
    EXPECT_EQ(Utf8Result(9), "2");
}

// A reference finds its note through the bookmark around the note's mark. A bookmark that holds no
// note and one that does not exist give the same message.
TEST_F(FieldUpdateTest, NoteReferences) {
    Build({{fkBookmark, 0, "Auto"},
           {fkNoteRef, 0, ""},
           {fkBookmark, 0, "Custom"},
           {fkNoteRef, 0, ""},
           {fkBookmark, 0, "Plain"},
           {fkField, 72, "NOTEREF Auto"},
           {fkField, 72, "NOTEREF Custom \\f"},
           {fkField, 72, "NOTEREF Plain"},
           {fkField, 72, "NOTEREF Nowhere"},
           {fkField, 72, "NOTEREF Auto \\f"}},
          {"a{0{13}1}0 b{2{3#}3}2 {4text}4", "{5?}5 {6?}6 {7?}7 {8?}8 {9?}9"});
    // For an automatically numbered note the result is NumberText, here 12, and not the 3 that
    // stands between the marks. The custom note has no such number and gives its own text, #.
    F[1]->AutoNumbered = 1;
    F[1]->NumberText = "12";
    // The custom mark is superscript.
    const TDocRange Mark = Doc->GetFieldRange(F[3]);
    TCharFormat Sup;
    ResetCharFormat(Sup);
    Sup.Script = 1;
    test::RunOperation(*Doc, 9, [&] { Doc->FormatFont(nullptr, &Mark, 0, Sup); });
    // Stops the test if the mark did not become superscript, since the format check at the end
    // would then mean nothing.
    ASSERT_EQ(test::FormatAt(*Doc, 0, Mark.From.Char).Script, 1);

    EXPECT_TRUE(Update().Recorded());
    EXPECT_EQ(Utf8Result(5), "12");
    EXPECT_EQ(Utf8Result(6), "#");
    EXPECT_EQ(Utf8Result(7), "Note reference not found!");
    EXPECT_EQ(Utf8Result(8), "Note reference not found!");
    // "\f" gives the result the mark's own format.
    EXPECT_EQ(test::FormatAt(*Doc, 1, Doc->GetFieldRange(F[6]).From.Char).Script, 1);
    EXPECT_EQ(test::FormatAt(*Doc, 1, Doc->GetFieldRange(F[5]).From.Char).Script, 0);
}

TEST_F(FieldUpdateTest, StyleReferences) {
    // Returns the index of the new style in the list, which is the value a paragraph stores as its
    // style.
    auto AddStyle = [&](const char* Name) {
        auto S = std::make_unique<TStyle>(Doc->Styles.get());
        S->Name = Name;
        return Doc->Styles->Add(std::move(S));
    };
    Build({{fkField, 10, "STYLEREF Head"},
           {fkField, 10, "STYLEREF Head \\n"},
           {fkField, 10, "STYLEREF Missing"},
           {fkField, 10, "STYLEREF Other \\n"},
           {fkField, 10, "STYLEREF Empty"},
           {fkField, 10, "STYLEREF \"EMPTY,x\""}},
          {"Intro", "Chapter", "", "{0?}0 {1?}1 {2?}2 {3?}3 {4?}4 {5?}5", "Other text"});
    AddStyle("Normal"); // the style of the other paragraphs
    const int32_t Head = AddStyle("Head"), Other = AddStyle("Other"), Empty = AddStyle("Empty");
    // Every paragraph first gets the neutral style, so that only those set below can match a
    // reference.
    for (int32_t p = 0; p < Doc->ParCount(); ++p)
        Doc->Par(p).ParFormat.Style = 0;
    Doc->Par(0).ParFormat.Style = Head;
    Doc->Par(1).ParFormat.Style = Head;
    Doc->Par(2).ParFormat.Style = Empty; // holds only its mark: no match
    Doc->Par(4).ParFormat.Style = Other;
    // The chapter heading is numbered "2.1." and a tab.
    auto List = std::make_unique<TAutoList>();
    // The handle is read before the list is moved into the document. The paragraph keeps the
    // handle, not a pointer.
    Doc->Par(1).ParFormat.List = int32_t(List->Handle());
    Doc->Par(1).ParFormat.ListLevel = 0;
    Doc->Lists.push_back(std::move(List));
    auto Label = std::make_unique<TPar>(Doc.get());
    for (char16_t C : std::u16string(u"2.1."))
        AddRecord(*Label, rcUnicodeChar, int32_t(C));
    // The label is stored in a paragraph of its own beside the text, and \n reads the number from
    // there.
    Doc->Par(1).Extra().LabelPar = std::move(Label);

    EXPECT_TRUE(Update().Recorded());
    // The search goes backwards from the field first, so Chapter is found before Intro. It turns
    // to the text after the field when nothing lies before it, as for Other.
    EXPECT_EQ(Utf8Result(0), "Chapter"); // the nearest one before the field
    EXPECT_EQ(Utf8Result(1), "2.1");     // follower and trailing full stop removed
    EXPECT_EQ(Utf8Result(2), "No paragraph with style \"Missing\" could be found!");
    // Found after the field, but without a label.
    EXPECT_EQ(Utf8Result(3),
              "The closest paragraph with style \"Other\" does not include numbering!");
    EXPECT_EQ(Utf8Result(4), "No paragraph with style \"Empty\" could be found!");
    // The style is found by a name in another case, and the message names it as the code
    // writes it (cut at the comma).
    EXPECT_EQ(Utf8Result(5), "No paragraph with style \"EMPTY\" could be found!");
}

// For a header the search begins with the page being laid out, taking its first matching
// paragraph, or its last with \l. Page 2 holds B and C and gives one each. Page 3 has no match, so
// both fall back to C, the nearest before it.
TEST_F(FieldUpdateTest, StyleReferenceOnAPageBeingLaidOut) {
    Build({{fkField, 10, "STYLEREF Head"}, {fkField, 10, "STYLEREF Head \\l"}},
          {"A", "B", "C", "{0?}0 {1?}1"});
    int32_t Head = 0;
    // Head ends up with the index of the style added last, which is the one the references name.
    for (const char* Name : {"Normal", "Head"}) {
        auto S = std::make_unique<TStyle>(Doc->Styles.get());
        S->Name = Name;
        Head = Doc->Styles->Add(std::move(S));
    }
    for (int p = 0; p < 4; ++p)
        Doc->Par(p).ParFormat.Style = 0;
    for (int p = 0; p < 3; ++p)
        Doc->Par(p).ParFormat.Style = Head;
    struct Case {
        int32_t PageNumber;
        const char *First, *Last;
    };
    for (const Case& C : {Case{2, "B", "C"}, Case{1, "A", "A"}, Case{3, "C", "C"}}) {
        // Placed again in each round, because the update before has edited the text and the layout
        // must match it.
        Place(0, 0);
        Place(1, 1);
        Place(2, 1);
        Place(3, 2);
        Doc->SetFlag(dfHeaderFooterPage);
        {
            // Tells the update which page it works for, counted from 1, so 2 means layout index 1.
            // It is kept in a block of its own so that it ends before the flag is cleared and the
            // results are read.
            TFieldsPageScope ForPage(*Doc, C.PageNumber, nullptr);
            Update();
        }
        Doc->ClearFlag(dfHeaderFooterPage);
        EXPECT_EQ(Utf8Result(0), C.First) << C.PageNumber;
        EXPECT_EQ(Utf8Result(1), C.Last) << C.PageNumber;
    }
}

// Sizes are rounded down in units of 1024: 5000 / 1024 is 4.88 and gives 4, and in megabytes
// nothing is left but 0. FILENAME drops the folder unless \p asks for the full path.
TEST_F(FieldUpdateTest, FileSizeAndName) {
    const std::filesystem::path Path = std::filesystem::temp_directory_path() / "five.rtf";
    {
        std::ofstream Out(Path, std::ios::binary);
        Out << std::string(5000, 'x');
    }
    Build({{fkField, 69, "FILESIZE"},
           {fkField, 69, "FILESIZE \\k"},
           {fkField, 69, "FILESIZE \\m"},
           {fkField, 29, "FILENAME"},
           {fkField, 29, "FILENAME \\p \\* Upper"}},
          {"{0?}0 {1?}1 {2?}2 {3?}3 {4?}4"});
    Doc->FileName = Path.string();
    EXPECT_TRUE(Update().Recorded());
    EXPECT_EQ(Utf8Result(0), "5000");
    EXPECT_EQ(Utf8Result(1), "4");
    EXPECT_EQ(Utf8Result(2), "0");
    EXPECT_EQ(Utf8Result(3), "five.rtf");
    std::string Upper = Path.string();
    for (char& c : Upper)
        c = char(std::toupper(uint8_t(c)));
    EXPECT_EQ(Utf8Result(4), Upper);
    std::filesystem::remove(Path);
}

// Fields the program does not compute, such as links and sequences, keep their text, but computed
// fields inside them are still updated. The undo at the end has to bring back the nested field
// that the outer result replaced.
TEST_F(FieldUpdateTest, NestedFieldsAndTypesTheProgramDoesNotCompute) {
    Build({{fkField, 88, "HYPERLINK \"http://example.com\""},
           {fkField, 17, "AUTHOR"},
           {fkField, 12, "SEQ Figure"},
           {fkField, 15, "TITLE"},
           {fkField, 17, "AUTHOR"},
           {fkField, 88, "HYPERLINK \"http://example.com\""},
           {fkField, 17, "AUTHOR"},
           {fkBookmark, 0, "Before"},
           {fkField, 17, "AUTHOR"},
           {fkBookmark, 0, "After"}},
          {"{0see {1old}1 here}0 {2seq}2", "{3a{4b}4c}3", "{5{6old}6}5 {7x}7{8old}8{9y}9"});
    Doc->Author = u"Me";
    Doc->Title = u"Title";
    const std::string Before = test::ParagraphSnapshot(*Doc);
    // All bits are set, so types outside the usual updatable ones are offered as well and have to
    // be left alone.
    TFieldTypeSet All;
    All.set();
    EXPECT_TRUE(Update(All).Recorded());
    // The inner result changes inside the link, which still encloses it.
    EXPECT_EQ(Utf8Result(1), "Me");
    EXPECT_EQ(Utf8Result(0), "see Me here");
    EXPECT_EQ(Utf8Result(2), "seq"); // sequences keep the result they were read with
    // An outer computed result replaces the inner field with its own text.
    EXPECT_EQ(Utf8Result(3), "Title");
    // The pointer is only compared here. The inner field was removed with the text it stood in, so
    // its entry in F must not be followed.
    EXPECT_EQ(std::count_if(Doc->Fields.begin(), Doc->Fields.end(),
                            [&](const auto& P) { return P.get() == F[4]; }),
              0);
    // A link around exactly the result stays around it; the marks of neighbours that touch
    // the result stay outside it.
    EXPECT_EQ(Utf8Result(5), "Me");
    // Fields 7, 8 and 9 touch without a space between them. An insertion on the wrong side of a
    // mark would show as a changed order, such as s8 before e7.
    EXPECT_EQ(MarkOrder(2), "s5 s6 e6 e5 s7 e7 s8 e8 s9 e9");
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
}

// The field needs no separate update: inserting it between a and b puts the computed title there
// at once.
TEST_F(FieldUpdateTest, InsertingAFieldComputesItsResult) {
    Build({}, {"ab"});
    Doc->Title = u"Report";
    Doc->SetCaretAt(0, 1, 0, 0);
    EXPECT_TRUE(
        Doc->PerformOperation(opInsertField, TOpArgs{uint8_t(15), std::string()}).Recorded());
    ASSERT_EQ(Doc->Fields.size(), 1u);
    // Build was given no fields, so the list is filled here for Utf8Result to find the new one.
    F = {Doc->Fields[0].get()};
    EXPECT_EQ(Utf8Result(0), "Report");
    EXPECT_EQ(test::PlainText(*Doc), "aReportb");
}

TEST_F(FieldUpdateTest, HeadersAndFootersTakeStoredCountsAndSimpleResultsOnly) {
    Build({{fkField, 26, "NUMPAGES"}, {fkField, 26, "NUMPAGES"}, {fkField, 26, "NUMPAGES"}},
          {"{2?}2", "{0?}0", "{1a", "b}1"}, 1, 3);
    Place(0, 0);
    Place(0, 1);
    Layout.AddPage();
    // The stored count differs from the three pages of the layout, so the result shows which of
    // the two was used: 7 in the header story, 3 in the body.
    Doc->StoredPageCount = 7;
    TDocRange Headers;
    // Paragraph 0 is the body and 1 to 3 are the header story, so the field in paragraph 0 must
    // stay as it is.
    MakeRange(1, 0, 3, Doc->Par(3).CharCount(), Headers);
    TFieldTypeSet Types;
    Types.set(26);
    EXPECT_TRUE(Doc->PerformOperation(opUpdateFields, TOpArgs{std::monostate{}, Headers, Types})
                    .Recorded());
    EXPECT_EQ(Utf8Result(0), "7");
    // Spans two paragraphs: not updated there.
    EXPECT_EQ(test::PlainText(*Doc, 2), "a");
    EXPECT_EQ(test::PlainText(*Doc, 3), "b");
    EXPECT_EQ(Utf8Result(2), "?"); // outside the range
    Update(Types);
    EXPECT_EQ(Utf8Result(2), "3"); // the body counts the page list
}

// Header and footer results are rescanned for field positions in their own paragraphs only,
// so that the page fields of every page's header do not leave the whole document to rescan:
// a result of the same length replaced in place, and one whose length changes.
TEST_F(FieldUpdateTest, HeaderResultsKeepFieldPositionsCurrent) {
    // Both fields start as 0, so 7 replaces a text of the same length and 12 makes it longer.
    for (const int32_t Pages : {7, 12}) {
        SCOPED_TRACE(Pages);
        Doc = std::make_unique<TDoc>(false);
        Build({{fkField, 26, "NUMPAGES"}, {fkField, 26, "NUMPAGES"}}, {"body", "{00}0 {10}1"}, 1,
              1);
        Place(0, 0);
        Doc->StoredPageCount = Pages;
        TDocRange Header;
        MakeRange(1, 0, 1, Doc->Par(1).CharCount(), Header);
        TFieldTypeSet Types;
        Types.set(26);
        {
            // As a page's header fields are brought up to date for painting.
            TOperationScope Unrecorded(*Doc, nullptr);
            Doc->UpdateFields(Header, Types);
            // The flag has to be clear already, without a full rescan. The positions read below
            // are therefore those the update itself kept.
            EXPECT_FALSE(Doc->Flag(dfFieldPositionsStale));
        }
        const std::string Number = std::to_string(Pages);
        EXPECT_EQ(F[1]->Range.From.Par, 1);
        // Field marks take no character position, so the second field starts after the first
        // number and one space: at 2 for 7, at 3 for 12.
        EXPECT_EQ(F[1]->Range.From.Char, int32_t(Number.size()) + 1);
        EXPECT_EQ(Utf8Result(0), Number);
        EXPECT_EQ(Utf8Result(1), Number);
    }
}

// An operation made while a header is edited keeps the page-dependent results the header
// showed (its texts as UTF-16, a character outside the code page included); restoring them
// gives the fields those results again whatever the page count says meanwhile, as undo does
// before it takes the steps back.
TEST_F(FieldUpdateTest, OperationsInAnEditedHeaderKeepItsPageResults) {
    Build({{fkHeaderFooter, 0, ""}, {fkField, 26, "NUMPAGES"}}, {"body", "{0{1?}1}0"}, 1, 1);
    TPar& H = Doc->Par(1);
    // Written by hand because Build adds single bytes only, and the result has to begin with
    // U+2020 as a UTF-16 record.
    H.Text.Clear();
    H.Chars.Clear();
    AddRecord(H, rcFieldStart, int32_t(F[0]->Handle()));
    AddRecord(H, rcFieldStart, int32_t(F[1]->Handle()));
    AddRecord(H, rcUnicodeChar, 0x2020);
    AddPlain(H, "7");
    AddRecord(H, rcFieldEnd, int32_t(F[1]->Handle()));
    AddRecord(H, rcFieldEnd, int32_t(F[0]->Handle()));
    AddParMark(H);
    H.TextChanged();
    Doc->SetFlag(dfFieldPositionsStale);
    Doc->UpdateFieldPositions();
    Place(0, 0);
    // Has to be set before the operation is created, because the constructor is what records the
    // edited header and the results shown in it.
    Doc->EditedHeaderFooter = F[0];

    TOperation Op(Doc.get(), okTextInput);
    EXPECT_EQ(Op.HeaderFooterBefore, F[0]);
    ASSERT_TRUE(Op.FieldResultsBefore);
    // Only NUMPAGES is recorded. The header field that encloses it has no page-dependent result of
    // its own.
    ASSERT_EQ(Op.FieldResultsBefore->Count(), 1);
    EXPECT_EQ(Op.FieldResultsBefore->Get(0), u"\u20207");
    EXPECT_EQ(Op.FieldResultsBefore->GetObject(0), F[1]);

    Doc->StoredPageCount = 9;
    TDocRange Header;
    MakeRange(1, 0, 1, Doc->Par(1).CharCount(), Header);
    TFieldTypeSet Types;
    Types.set(26);
    {
        TOperationScope Unrecorded(*Doc, nullptr);
        Doc->UpdateFields(Header, Types);
    }
    // Makes sure the header really shows something else by now; otherwise the restore below could
    // pass without doing anything.
    ASSERT_EQ(Utf8Result(1), "9");
    Op.RestoreFieldResults(Op.FieldResultsBefore.get(), F[0]);
    EXPECT_EQ(Result(1), u"\u20207");
    // The restore works through this flag and has to clear it again, or later updates would go on
    // using saved results instead of computing them.
    EXPECT_FALSE(Doc->Flag(dfRestoringFieldResults));
    Doc->EditedHeaderFooter = nullptr;
}

// Pagination needs a request, and does not run while the whole document is being proofed. The
// request is dropped in that case too, so it is not carried out later. Only the third case counts
// the two pages.
TEST_F(FieldUpdateTest, CountFieldsRefreshAfterPaginationWhenAsked) {
    Build({{fkField, 26, "NUMPAGES"}, {fkField, 66, "SECTIONPAGES"}}, {"body", "{0?}0 {1?}1"}, 1,
          1);
    Place(0, 0);
    Layout.AddPage();
    struct Case {
        bool Asked, WholeDocProofing, Paginates;
    };
    for (const Case& C :
         {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
        // The log, the stored count and both flags are set anew for each case, so that a
        // pagination in one cannot be taken for one in the next.
        Layout.Log.Clear();
        Doc->StoredPageCount = 0;
        Doc->SetFlag(dfHeaderFooterFieldsDue, C.Asked);
        Doc->SetFlag(dfWholeDocProofing, C.WholeDocProofing);
        Doc->RefreshCountFields();
        EXPECT_EQ(Layout.Log.HasPrefix("Paginate 0"), C.Paginates) << C.Asked;
        EXPECT_EQ(Doc->StoredPageCount, C.Paginates ? 2 : 0) << C.Asked;
        EXPECT_FALSE(Doc->Flag(dfHeaderFooterFieldsDue));
        EXPECT_FALSE(Doc->Flag(dfStoredCounts));
        Doc->ClearFlag(dfWholeDocProofing);
    }
    EXPECT_EQ(Doc->Sections.back()->SectionPageCount, 2);
}

// Draft view has no pages to count, so NUMPAGES needs a page layout for a while: one reset to
// enter it and one to return. TITLE needs no pages and must not pay for that.
TEST_F(FieldUpdateTest, DraftViewIsLaidOutAsPagesForPageResultsOnly) {
    Build({{fkField, 26, "NUMPAGES"}, {fkField, 15, "TITLE"}}, {"{0?}0 {1?}1"});
    Doc->Title = u"T";
    struct Case {
        uint8_t Type;
        int Resets;
    };
    for (const Case& C : {Case{15, 0}, Case{26, 2}}) {
        Doc->ViewMode = vmDraft;
        Layout.Log.Clear();
        TFieldTypeSet Types;
        Types.set(C.Type);
        Update(Types);
        EXPECT_EQ(Layout.Log.Count("ResetPages"), C.Resets) << int(C.Type);
        EXPECT_EQ(Doc->ViewMode, 1);
        // These flags serve the temporary switch of view. One left set would change how the
        // document behaves after the update.
        for (int Flag : {dfStoreScrollOnly, dfNoFitArrange, dfNoZoomRepaint, dfPaginateToEnd})
            EXPECT_FALSE(Doc->Flag(Flag)) << Flag;
    }
    // No paragraph was placed and no page added, so the fake layout counts 0 pages.
    EXPECT_EQ(Utf8Result(0), "0");
    EXPECT_EQ(Utf8Result(1), "T");
}

TEST_F(FieldUpdateTest, CaretMovesWithTheRewrittenResult) {
    struct Case {
        int32_t Caret;
        const char16_t* Title;
        int32_t Expected;
    };
    // The old result ab takes characters 0 to 2. Replacing it with Longer adds 4, so a caret at 3
    // moves to 7. With X the result ends at 1, which holds back a caret that stood at 2, and a
    // caret at the start stays there.
    for (const Case& C : {Case{3, u"Longer", 7}, // after the result: by the difference
                          Case{1, u"X", 1},      // inside: no further than the new end
                          Case{2, u"X", 1}, Case{0, u"Longer", 0}}) {
        Doc = std::make_unique<TDoc>(false);
        Build({{fkField, 15, "TITLE"}}, {"{0ab}0cd"});
        Doc->Title = C.Title;
        Doc->SetCaretAt(0, C.Caret, 0, 0);
        EXPECT_TRUE(Update().Recorded());
        EXPECT_EQ(Doc->Caret.Par, 0);
        EXPECT_EQ(Doc->Caret.Char, C.Expected) << C.Caret;
    }
}

} // namespace
} // namespace mv
