/*
 * Converts the case, keyboard layout or font character set of text through opConvertText and
 * checks the text, formats, field positions and undo steps that result. Build writes paragraphs
 * directly as bytes and control records, the Convert helpers pack range, mode and flags into the
 * operation's arguments, and Text reads a paragraph back as UTF-16. Snapshots taken before a
 * conversion are compared after Undo, so a conversion has to be reversible down to its records.
 * Some tests replace global services such as LayoutManager and FontManager, and helper objects
 * restore these on leaving the scope.
 */
#include <gtest/gtest.h>

#include <any>
#include <cstring>
#include <map>

#include "document/ConvertText.h"
#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/ReplaceText.h"
#include "document/Sections.h"
#include "foundation/CodePages.h"
#include "foundation/Fonts.h"
#include "foundation/Languages.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "platform/base/Encoding.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddRecord;

constexpr uint32_t ConvEnglish = 0x0409, ConvGerman = 0x0407, ConvTurkish = 0x041F,
                   ConvGreek = 0x0408, ConvRussian = 0x0419;

using TConvCapturePresenter = test::TMessageRecorder;

// A font manager over the installed fonts for one test; the default formats it changes come
// back afterwards.
class TConvInstalledFonts {
public:
    // Manager is already built when this body runs, so the global pointer is set to a complete
    // object.
    TConvInstalledFonts()
        : OldDefault(DefaultCharFormat), OldLabel(MarkLabelFormat), OldCaption(ObjectCaptionFormat),
          OldWriter(WriterCharBase), OldManager(FontManager) {
        FontManager = &Manager;
    }
    // This body runs before the members are destroyed, so FontManager stops pointing at Manager
    // while Manager still exists.
    ~TConvInstalledFonts() {
        FontManager = OldManager;
        DefaultCharFormat = OldDefault;
        MarkLabelFormat = OldLabel;
        ObjectCaptionFormat = OldCaption;
        WriterCharBase = OldWriter;
    }

private:
    // Taken before the manager's constructor changes the default formats.
    TCharFormat OldDefault, OldLabel, OldCaption, OldWriter;
    TFontManager* OldManager;

public:
    // Has to stay declared after the saved formats. Members are built in declaration order, so
    // moving it up would save the values its constructor has already changed.
    TFontManager Manager;
};

// Keyboard layouts of our own: Refresh gives the listed ones, ConvertChar maps by a table.
class TFakeLayouts : public TLayoutManager {
public:
    // The low 16 bits of a handle are the language: 0x04190419 gives 0x0419, the value of
    // ConvRussian.
    std::vector<uint32_t> Handles;
    int32_t Active = 0;
    std::map<std::pair<int32_t, char16_t>, char16_t> Keys; // (target, char) -> char
    std::vector<int32_t> Activated;

    // Rebuilds the list from Handles and sets Current back to Active, so a layout chosen by
    // ActivateLayout lasts only until the next Refresh.
    void Refresh() override {
        Layouts.clear();
        for (uint32_t H : Handles) {
            auto L = std::make_unique<TLayout>();
            L->Layout = H;
            L->Charset = GetLocaleCharset(H & 0xFFFF, false);
            Layouts.push_back(std::move(L));
        }
        Current = Active;
    }
    // The source layout is ignored and a character without an entry comes back unchanged, so a
    // test lists only the keys it uses.
    char16_t ConvertChar(char16_t c, int32_t, int32_t target) const override {
        auto It = Keys.find({target, c});
        return It == Keys.end() ? c : It->second;
    }
    // Accepts whatever index it is given and logs it, which lets a test check both the target and
    // the number of switches.
    bool ActivateLayout(int32_t index) override {
        Activated.push_back(index);
        Current = index;
        return true;
    }
};

class ConvertTextTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    std::unique_ptr<TDoc> Doc = std::make_unique<TDoc>(false);
    TConvCapturePresenter Presenter;
    TMsgDlgPresenter* OldPresenter = nullptr;
    // Read while the fixture is built, before a test body changes the option.
    bool OldFmtWithoutSel = Options.Edit.FmtWithoutSel;

    void SetUp() override {
        // Presenter dies with the fixture, so TearDown needs the previous hook to put back.
        OldPresenter = MsgDlgPresenter();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Presenter);
    }
    void TearDown() override {
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
        Options.Edit.FmtWithoutSel = OldFmtWithoutSel;
    }

    // Appends text: bytes of code page 1252 where it has the character, else Unicode
    // character records.
    static void AddText(TPar& P, std::u16string_view T) {
        for (char16_t U : T) {
            // ASCII has the same bytes in code page 1252, so no conversion is needed here.
            if (U < 0x80) {
                const char B = char(U);
                // Text mixes bytes with control records while Chars holds one byte per character.
                // Both have to grow together, or character positions no longer match the text.
                P.Text.Append(&B, 1);
                P.Chars.Append(&B, 1);
            } else if (platform::CodePageHasChar(1252, U)) {
                // Code page 1252 has single-byte characters, so one UTF-16 unit gives exactly the
                // one byte appended below.
                const AnsiString B = platform::WideToMultiByte(1252, std::u16string_view(&U, 1));
                P.Text.Append(B.data(), 1);
                P.Chars.Append(B.data(), 1);
            } else {
                AddRecord(P, rcUnicodeChar, int32_t(U));
            }
        }
    }
    // One paragraph per text, in the language given, each with its own alignment.
    void Build(std::initializer_list<std::u16string_view> Texts, uint32_t Lang = ConvEnglish) {
        // Undo steps and fields refer to the old body, so they go before its paragraphs do. This
        // also lets a test call Build several times.
        Doc->ClearUndoHistory();
        Doc->Fields.clear();
        Doc->Paragraphs.clear();
        int a = 0;
        for (std::u16string_view T : Texts) {
            auto P = std::make_unique<TPar>(Doc.get());
            P->ParFormat = DefaultParFormat;
            // Neighbouring paragraphs get different values (0, 1, 2, 3, then 0 again), so a format
            // that ends up on the wrong paragraph shows.
            P->ParFormat.Alignment = a++ % 4;
            // Comes first in the text so that the language applies from character 0; the case
            // mapping depends on it.
            AddRecord(*P, cfLanguage, int32_t(Lang));
            AddText(*P, T);
            AddParMark(*P);
            Doc->Paragraphs.push_back(std::move(P));
        }
        Doc->StoryCounts = {int32_t(Texts.size()), 0, 0, 0};
        // The list was filled directly, so the paragraphs get their indexes only here.
        Doc->ReindexParagraphs(0);
        Doc->Selection->Clear();
        MakePos(0, 0, Doc->Caret);
    }
    // The text of a paragraph without its mark, as UTF-16.
    WideString Text(int32_t p = 0) {
        TPar& P = Doc->Par(p);
        // Clearing the flag makes BuildWideText work from the current bytes and records instead of
        // keeping text built before the conversion.
        P.Flags &= uint8_t(~pfWideTextValid);
        P.BuildWideText();
        WideString W = P.WideText();
        // The last character is the paragraph mark; dropping it lets tests compare with plain
        // literals.
        if (!W.empty()) W.pop_back();
        return W;
    }
    // The range sits in the second slot, so the document's selection plays no part in what is
    // converted.
    TPerformResult Convert(const TDocRange& R, uint8_t Mode, uint16_t Flags = 0) {
        return Doc->PerformOperation(opConvertText,
                                     TOpArgs{std::monostate{}, std::any(R), Mode, Flags});
    }
    // With the first two slots empty the document decides itself: its selection or, without one,
    // the text at the caret.
    TPerformResult ConvertSelection(uint8_t Mode, uint16_t Flags = 0) {
        return Doc->PerformOperation(opConvertText,
                                     TOpArgs{std::monostate{}, std::monostate{}, Mode, Flags});
    }
    // The fifth argument carries the layout choice. The casts give mode and flags the same types
    // as in Convert.
    TPerformResult ConvertLayouts(const TDocRange& R, const TLayoutChoice& Choice) {
        return Doc->PerformOperation(opConvertText, TOpArgs{std::monostate{}, std::any(R),
                                                            uint8_t(cmKeyboardLayout), uint16_t(0),
                                                            std::any(Choice)});
    }
    int UnicodeRecords(int32_t p = 0) {
        int N = 0;
        TPar& P = Doc->Par(p);
        // Moves on by the length of each item, because plain characters and control records differ
        // in size. A scan byte by byte could take data inside a record for the start of another.
        for (int32_t Pos = 0; Pos < P.Text.Size;) {
            const TTextItem R = TextItemAt(P.Text, Pos);
            N += R.Code == rcUnicodeChar;
            Pos += R.Len;
        }
        return N;
    }
};

TEST_F(ConvertTextTest, ModesAndLanguages) {
    struct TCase {
        uint8_t Mode;
        uint32_t Lang;
        const char16_t* From;
        const char16_t* To;
    } Cases[] = {
        {cmInvertCase, ConvEnglish, u"hELLO wORLD", u"Hello World"},
        {cmSentenceCase, ConvEnglish, u"tHE NASA probe", u"The NASA probe"},
        {cmSentenceCase, ConvEnglish, u"THE PROBE.", u"The probe."},
        {cmSentenceCase, ConvEnglish, u"one. TWO three", u"One. TWO three"},
        {cmHeadingCase, ConvEnglish, u"the NASA probe", u"The NASA Probe"},
        {cmHeadingCase, ConvEnglish, u"THE PROBE", u"The Probe"},
        {cmUpperCase, ConvGerman, u"stra\u00DFe", u"STRASSE"},
        {cmLowerCase, ConvEnglish, u"MiXeD 42", u"mixed 42"},
        {cmUpperCase, ConvTurkish, u"istanbul \u0131rmak", u"\u0130STANBUL IRMAK"},
        {cmLowerCase, ConvTurkish, u"\u0130ZM\u0130R IRMAK", u"izmir \u0131rmak"},
        {cmUpperCase, ConvEnglish, u"istanbul", u"ISTANBUL"},
        {cmLowerCase, ConvEnglish, u"\u0130", u"i\u0307"},
        {cmInvertCase, ConvTurkish, u"iI", u"\u0130\u0131"},
        {cmLowerCase, ConvGreek, u"\u039F\u0394\u039F\u03A3", u"\u03BF\u03B4\u03BF\u03C2"},
        {cmLowerCase, ConvGreek, u"\u03A3\u039F\u03A3 \u03A3", u"\u03C3\u03BF\u03C2 \u03C3"},
        {cmSentenceCase, ConvGreek, u"\u039F\u0394\u039F\u03A3.", u"\u039F\u03B4\u03BF\u03C2."},
        {cmHeadingCase, ConvEnglish, u"\u043C\u0438\u0440 \u0434\u0440\u0443\u0433",
         u"\u041C\u0438\u0440 \u0414\u0440\u0443\u0433"}, // words held as Unicode records
    };
    for (const TCase& C : Cases) {
        Build({C.From}, C.Lang);
        const std::string Before = test::ParagraphSnapshot(*Doc);
        // AddText makes one character from each UTF-16 unit, so the literal's length is also the
        // end of the range. The result may be longer, as with "STRASSE".
        const int32_t N = int32_t(std::u16string_view(C.From).size());
        ASSERT_TRUE(Convert(test::Rng(0, 0, 0, N), C.Mode).Recorded()) << int(C.Mode);
        const WideString After = Text();
        EXPECT_EQ(After, C.To) << int(C.Mode) << " " << platform::WideToUtf8(C.From);
        // The kind of the undo step follows the mode, so the step also tells which conversion was
        // made.
        EXPECT_EQ(Doc->LastOperation()->Kind, 29 + C.Mode);
        Doc->Undo();
        // The snapshot is compared rather than the text, so leftover or missing control records
        // fail the case too.
        EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before) << platform::WideToUtf8(C.From);
        Doc->Redo();
        EXPECT_EQ(Text(), After);
    }
}

TEST_F(ConvertTextTest, CharactersOutsideTheCodePageBecomeUnicodeRecords) {
    // Upper case of a ConvTurkish i is a capital dotted I, which code page 1252 lacks.
    Build({u"ipek"}, ConvTurkish);
    ASSERT_TRUE(Convert(test::Rng(0, 0, 0, 4), cmUpperCase).Recorded());
    EXPECT_EQ(Text(), u"\u0130PEK");
    // Only the dotted capital needs a record; "PEK" stays as plain bytes.
    EXPECT_EQ(UnicodeRecords(), 1);
    // And back: the small i is a plain byte again, the text as it was.
    ASSERT_TRUE(Convert(test::Rng(0, 0, 0, 4), cmLowerCase).Recorded());
    EXPECT_EQ(Text(), u"ipek");
    EXPECT_EQ(UnicodeRecords(), 0);
    // The sharp s grows into two bytes: the paragraph grows by a character.
    Build({u"ma\u00DF!"}, ConvGerman);
    ASSERT_TRUE(Convert(test::Rng(0, 0, 0, 3), cmUpperCase).Recorded());
    EXPECT_EQ(Text(), u"MASS!");
    // The count includes the mark: M, A, S, S, "!" and the mark make 6, where there were 5 before.
    EXPECT_EQ(Doc->Par(0).CharCount(), 6);
}

TEST_F(ConvertTextTest, ALanguageRecordInsideTheRangeSwitchesTheMapping) {
    Build({u"ii"}, ConvEnglish);
    TPar& P = Doc->Par(0);
    // "ii" in ConvEnglish, then "ii" in ConvTurkish.
    P.Text.Delete(P.Text.Size - ControlRecordSize, ControlRecordSize);
    P.Chars.Delete(P.Chars.Size - 1, 1);
    AddRecord(P, cfLanguage, int32_t(ConvTurkish));
    AddText(P, u"ii");
    AddRecord(P, cfLanguage, int32_t(ConvEnglish));
    AddText(P, u"i");
    AddParMark(P);
    // The buffers were edited directly, so the paragraph has to be told before its text is used
    // again.
    P.TextChanged();
    const std::string Before = test::ParagraphSnapshot(*Doc);
    // The range takes in both pairs. The first follows English and gives "II", the second follows
    // Turkish and gives two dotted capitals; the fifth letter lies outside.
    ASSERT_TRUE(Convert(test::Rng(0, 0, 0, 4), cmUpperCase).Recorded());
    EXPECT_EQ(Text(), u"II\u0130\u0130i") << "the character after the range stays";
    // The language records inside and behind the range have to survive the rewriting of the text,
    // or the characters would change language.
    EXPECT_EQ(test::FormatAt(*Doc, 0, 4).Language, int32_t(ConvEnglish));
    EXPECT_EQ(test::FormatAt(*Doc, 0, 2).Language, int32_t(ConvTurkish));
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
}

TEST_F(ConvertTextTest, ThreeParagraphsKeepTheirMarksFormatsAndFields) {
    Build({u"first par", u"middle one", u"last words"});
    // A value Build doesn't set, so a paragraph remade from default formats would be noticed.
    Doc->Par(0).ParFormat.SpaceAfter = 120;
    // Bookmarks inside, reaching out of the range at either end or both, starting where the
    // range starts, and a hyperlink inside.
    auto Add = [&](uint8_t Kind, int32_t fp, int32_t fc, int32_t tp, int32_t tc) {
        auto F = std::make_unique<TField>();
        F->Kind = Kind;
        F->FieldType = Kind == fkField ? uint8_t(ftHyperlink) : uint8_t(0);
        // Bookmarks are named after the current number of fields, which keeps the names apart: b0,
        // b1 and so on.
        F->Code = Kind == fkField ? "HYPERLINK \"x\"" : "b" + std::to_string(Doc->Fields.size());
        return Doc->InsertFieldMarks(std::move(F), fp, fc, tp, tc);
    };
    TField* Inside = Add(fkBookmark, 1, 0, 1, 6);
    TField* OutStart = Add(fkBookmark, 0, 0, 0, 8);
    TField* OutEnd = Add(fkBookmark, 2, 2, 2, 9);
    TField* AtStart = Add(fkBookmark, 0, 6, 1, 3);
    TField* Across = Add(fkBookmark, 0, 6, 2, 6);
    TField* Link = Add(fkField, 1, 7, 1, 10);
    TField* AtEnd = Add(fkBookmark, 2, 1, 2, 4);
    // Inserting fields may leave undo steps; clearing them makes sure the Undo below takes back
    // the conversion.
    Doc->ClearUndoHistory();
    auto Ranges = [&] {
        std::string S;
        // Brings the positions up to date with the marks in the text before they are read.
        Doc->UpdateFieldPositions();
        // Asks through the pointers kept from the insertion, so the same field objects have to
        // survive conversion, Undo and Redo.
        for (TField* F : {Inside, OutStart, OutEnd, AtStart, Across, Link, AtEnd}) {
            const TDocRange R = Doc->GetFieldRange(F);
            S += std::to_string(R.From.Par) + ":" + std::to_string(R.From.Char) + "-" +
                 std::to_string(R.To.Par) + ":" + std::to_string(R.To.Char) + " ";
        }
        return S;
    };
    const std::string FieldsBefore = Ranges();
    const std::string Before = test::ParagraphSnapshot(*Doc);
    const size_t FieldCount = Doc->Fields.size();

    // From inside the first paragraph to inside the last.
    ASSERT_TRUE(Convert(test::Rng(0, 6, 2, 4), cmUpperCase).Recorded());
    ASSERT_EQ(Doc->ParCount(), 3);
    EXPECT_EQ(Text(0), u"first PAR");
    EXPECT_EQ(Text(1), u"MIDDLE ONE");
    EXPECT_EQ(Text(2), u"LAST words");
    // 0, 1 and 2 are the alignments Build gave the three paragraphs, so none of them took over a
    // neighbour's format.
    EXPECT_EQ(Doc->Par(0).ParFormat.Alignment, 0);
    EXPECT_EQ(Doc->Par(0).ParFormat.SpaceAfter, 120);
    EXPECT_EQ(Doc->Par(1).ParFormat.Alignment, 1);
    EXPECT_EQ(Doc->Par(2).ParFormat.Alignment, 2);
    EXPECT_EQ(Doc->Fields.size(), FieldCount);
    EXPECT_EQ(Ranges(), FieldsBefore) << "the marks stay where they were";

    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    EXPECT_EQ(Ranges(), FieldsBefore);
    Doc->Redo();
    EXPECT_EQ(Text(2), u"LAST words");
    EXPECT_EQ(Ranges(), FieldsBefore);

    // Within one paragraph: a bookmark that is exactly the range, one that starts with it
    // and reaches out, and a field ending with it.
    Doc->Undo();
    TField* Exact = Add(fkBookmark, 1, 2, 1, 5);
    TField* Out = Add(fkBookmark, 1, 2, 1, 9);
    TField* Ends = Add(fkField, 1, 3, 1, 5);
    Doc->ClearUndoHistory();
    auto Single = [&] {
        std::string S = Ranges();
        for (TField* F : {Exact, Out, Ends}) {
            const TDocRange R = Doc->GetFieldRange(F);
            S += std::to_string(R.From.Char) + "-" + std::to_string(R.To.Char) + " ";
        }
        return S;
    };
    const std::string SingleBefore = Single();
    const std::string SnapBefore = test::ParagraphSnapshot(*Doc);
    // Characters 2 to 4 of "middle one" are "ddl". Field marks meet at both ends of this range,
    // and their positions have to come out unchanged.
    ASSERT_TRUE(Convert(test::Rng(1, 2, 1, 5), cmUpperCase).Recorded());
    EXPECT_EQ(Text(1), u"miDDLe one");
    EXPECT_EQ(Single(), SingleBefore);
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), SnapBefore);
    // Goes through the step once more and ends on the original text, from which the next
    // conversion starts.
    Doc->Redo();
    Doc->Undo();

    // A range given backwards, starting after a paragraph mark.
    ASSERT_TRUE(Convert(test::Rng(2, 4, 0, 10), cmUpperCase).Recorded());
    ASSERT_EQ(Doc->ParCount(), 3);
    EXPECT_EQ(Text(0), u"first par");
    EXPECT_EQ(Text(1), u"MIDDLE ONE");
    EXPECT_EQ(Text(2), u"LAST words");
    Doc->Undo();

    // A range that ends after paragraph marks loses them; whole paragraphs stay paragraphs.
    ASSERT_TRUE(Convert(test::Rng(0, 0, 3, 0), cmUpperCase).Recorded());
    ASSERT_EQ(Doc->ParCount(), 3);
    EXPECT_EQ(Text(0), u"FIRST PAR");
    EXPECT_EQ(Text(2), u"LAST WORDS");
    EXPECT_EQ(Single(), SingleBefore);
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), SnapBefore);
}

TEST_F(ConvertTextTest, ASectionBreakInsideTheRangeStays) {
    Build({u"one", u"two", u"three"});
    Doc->Sections.clear();
    std::vector<TSection*> S;
    for (int i = 0; i < 2; ++i) {
        Doc->Sections.push_back(std::make_unique<TSection>(Doc.get()));
        Doc->Sections.back()->SetDefaults();
        S.push_back(Doc->Sections.back().get());
    }
    // The first paragraph ends the first section.
    TPar& P0 = Doc->Par(0);
    // The paragraph mark is exchanged for a section break, which also ends a paragraph, so the
    // number of paragraphs stays the same.
    P0.Text.Delete(P0.Text.Size - ControlRecordSize, ControlRecordSize);
    P0.Chars.Delete(P0.Chars.Size - 1, 1);
    // The record carries the section's handle, by which GetBreakSection finds the section again.
    AddRecord(P0, rcSectionBreak, int32_t(S[0]->Handle()));
    P0.TextChanged();
    // The paragraphs now divide differently between the sections, so the section bounds have to be
    // worked out anew.
    Doc->SetFlag(dfSectionBoundsStale);
    const std::string Before = test::ParagraphSnapshot(*Doc);
    // Starts before the break and ends two paragraphs on, so the break lies in the middle of the
    // converted text.
    ASSERT_TRUE(Convert(test::Rng(0, 1, 2, 2), cmUpperCase).Recorded());
    EXPECT_EQ(Text(0), u"oNE");
    EXPECT_EQ(Text(1), u"TWO");
    EXPECT_EQ(Text(2), u"THree");
    ASSERT_EQ(Doc->Sections.size(), 2u);
    // The same section object is expected, not a copy with equal settings.
    EXPECT_EQ(Doc->Par(0).GetBreakSection(), S[0]);
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    EXPECT_EQ(Doc->Sections.size(), 2u);
}

TEST_F(ConvertTextTest, WithoutASelectionTheWordAtTheCaretIsConverted) {
    Options.Edit.FmtWithoutSel = true;
    Build({u"one two three"});
    Doc->Selection->SetRange(0, 5, 0, 5); // a caret inside "two"
    MakePos(0, 5, Doc->Caret);
    // efSelectResult is passed, yet an empty selection stays empty afterwards: the converted word
    // does not become selected.
    ASSERT_TRUE(ConvertSelection(cmUpperCase, efSelectResult).Recorded());
    EXPECT_EQ(Text(), u"one TWO three");
    EXPECT_EQ(Doc->Caret.Par, 0);
    EXPECT_EQ(Doc->Caret.Char, 5) << "the caret stays where it was";
    EXPECT_TRUE(Doc->Selection->IsEmpty());
    // As the program leaves it after typing or a click: the selection cleared (an empty range at
    // the document's start) and only the caret placed. The caret's word changes, not the first.
    Build({u"one two three", u"four five"});
    Doc->Selection->Clear();
    MakePos(1, 6, Doc->Caret);
    ASSERT_TRUE(ConvertSelection(cmUpperCase, efSelectResult).Recorded());
    EXPECT_EQ(Text(0), u"one two three");
    EXPECT_EQ(Text(1), u"four FIVE");
    // Sentence case takes the sentence before the caret.
    Build({u"ONE TWO. three four"});
    // Position 8 is just behind the full stop of "ONE TWO.", so that sentence is converted and
    // "three four" is left alone.
    Doc->Selection->SetRange(0, 8, 0, 8);
    MakePos(0, 8, Doc->Caret);
    ASSERT_TRUE(ConvertSelection(cmSentenceCase).Recorded());
    EXPECT_EQ(Text(), u"One two. three four");
    // The conversions above found their text at the caret, so no message may have been shown.
    EXPECT_TRUE(Presenter.Texts.empty());

    // Without the option an empty selection is refused with a message.
    Options.Edit.FmtWithoutSel = false;
    Build({u"one two"});
    Doc->Selection->SetRange(0, 5, 0, 5);
    MakePos(0, 5, Doc->Caret);
    EXPECT_EQ(ConvertSelection(cmLowerCase).Status, TPerformStatus::NothingChanged);
    ASSERT_EQ(Presenter.Texts.size(), 1u);
    // The message names the mode that was asked for, here lower case.
    EXPECT_EQ(Presenter.Texts[0], "The \"lower case\" operation can only be applied to a "
                                  "selection of text.\rMake a selection and try again.");
    EXPECT_TRUE(Doc->UndoList.empty());
}

TEST_F(ConvertTextTest, SeveralRangesInOneParagraphFollowTheLengthChanges) {
    Build({u"\u00DF\u00DF ab cd"}, ConvGerman);
    // Makes room for both ranges before they are filled in.
    Doc->Selection->SetCount(2);
    MakeRange(0, 0, 0, 2, *Doc->Selection->Ranges(0));
    MakeRange(0, 6, 0, 8, *Doc->Selection->Ranges(1));
    MakePos(0, 8, Doc->Caret);
    const std::string Before = test::ParagraphSnapshot(*Doc);
    // Both sharp s grow to "SS", which adds two characters before the second range. "cd" moves
    // from 6-8 to 8-10, the first range grows from 0-2 to 0-4 and the caret goes from 8 to 10.
    ASSERT_TRUE(ConvertSelection(cmUpperCase, efSelectResult).Recorded());
    EXPECT_EQ(Text(), u"SSSS ab CD");
    // The caret and the selection moved with the text.
    EXPECT_EQ(Doc->Caret.Char, 10);
    ASSERT_EQ(Doc->Selection->Count(), 2);
    EXPECT_EQ(Doc->Selection->Ranges(0)->To.Char, 4);
    EXPECT_EQ(Doc->Selection->Ranges(1)->From.Char, 8);
    EXPECT_EQ(Doc->Selection->Ranges(1)->To.Char, 10);
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
}

TEST_F(ConvertTextTest, KeyboardLayouts) {
    TLayoutManager* Old = LayoutManager;
    TFakeLayouts Layouts;
    LayoutManager = &Layouts;
    // Puts the global manager back however the test ends, even when an ASSERT leaves it early.
    // Restore is declared after Layouts and so is destroyed first, while the fake still exists.
    struct TRestore {
        TLayoutManager* Old;
        ~TRestore() { LayoutManager = Old; }
    } Restore{Old};

    // One layout: refused with the message, nothing changes.
    Layouts.Handles = {0x04090409};
    Build({u"ghbdtn"});
    const std::string Before = test::ParagraphSnapshot(*Doc);
    EXPECT_EQ(ConvertLayouts(test::Rng(0, 0, 0, 6), TLayoutChoice{}).Status,
              TPerformStatus::NothingChanged);
    ASSERT_EQ(Presenter.Texts.size(), 1u);
    EXPECT_EQ(Presenter.Texts[0], "The \"convert between keyboard layouts\" operation requires "
                                  "at least two keyboard layouts to be installed.");
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);

    // Two layouts, the ConvEnglish one active: the target is the one before it (the last).
    Layouts.Handles = {0x04090409, 0x04190419};
    Layouts.Active = 0;
    const std::u16string_view From = u"ghbdtn", To = u"\u043F\u0440\u0438\u0432\u0435\u0442";
    // Maps the keys for target 1 only: "ghbdtn" is what the keys of the Russian word give on an
    // English layout.
    for (size_t i = 0; i < From.size(); ++i)
        Layouts.Keys[{1, From[i]}] = To[i];
    ASSERT_TRUE(ConvertLayouts(test::Rng(0, 0, 0, 6), TLayoutChoice{}).Recorded());
    EXPECT_EQ(Text(), To);
    EXPECT_EQ(test::FormatAt(*Doc, 0, 0).Language, 0x0419) << "the target layout's language";
    EXPECT_EQ(test::FormatAt(*Doc, 0, 6).Language, int32_t(ConvEnglish));
    // The target layout is switched on once, so that typing goes on in the language of the
    // converted text.
    EXPECT_EQ(Layouts.Activated, std::vector<int32_t>{1});
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);

    // Chosen through the dialog: the default answer is cancel, which stops.
    TLayoutChoice Ask;
    Ask.How = 1;
    EXPECT_EQ(ConvertLayouts(test::Rng(0, 0, 0, 6), Ask).Status, TPerformStatus::NothingChanged);
    // An explicit pair.
    TLayoutChoice Pair;
    Pair.How = 2;
    Pair.FromLayout = 0;
    Pair.ToLayout = 1;
    // Only "ghb" is converted; "dtn" stays although the table has entries for those letters too.
    ASSERT_TRUE(ConvertLayouts(test::Rng(0, 0, 0, 3), Pair).Recorded());
    EXPECT_EQ(Text(), u"\u043F\u0440\u0438dtn");

    // With fonts: the text moves to the target's character set, as bytes of its code page.
    TConvInstalledFonts Fonts;
    const int32_t Times = Fonts.Manager.TimesFont;
    Build({u"ghbdtn"});
    // Placed before the language record, so the font applies to the paragraph from its first
    // character.
    InsertControlRecord(Doc->Par(0).Text, 0, cfFont, Times);
    Doc->Par(0).TextChanged();
    const std::string WithFont = test::ParagraphSnapshot(*Doc);
    ASSERT_TRUE(ConvertLayouts(test::Rng(0, 0, 0, 3), TLayoutChoice{}).Recorded());
    EXPECT_EQ(Text(), u"\u043F\u0440\u0438dtn");
    // Code page 1251 has these letters, so with a Russian font they are plain bytes and need no
    // Unicode records.
    EXPECT_EQ(UnicodeRecords(), 0);
    const TRegFont* F = Fonts.Manager.RegFont(test::FormatAt(*Doc, 0, 0).Font);
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->Charset, CodePageToCharset(1251));
    // Character 3 is the first one behind the range, so the original font has to be set again
    // there.
    EXPECT_EQ(test::FormatAt(*Doc, 0, 3).Font, Times);
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), WithFont);
}

TEST_F(ConvertTextTest, FontCharacterSetKeepsTheBytesAndMovesTheFonts) {
    TConvInstalledFonts Fonts;
    const int32_t Times = Fonts.Manager.TimesFont, Arial = Fonts.Manager.ArialFont;
    Build({u"abc\u00E9f"});
    TPar& P = Doc->Par(0);
    InsertControlRecord(P.Text, 0, cfFont, Times);
    // "c" and after in Arial.
    InsertControlRecord(P.Text, P.CharIndexToOffset(2), cfFont, Arial);
    P.TextChanged();
    const std::string Before = test::ParagraphSnapshot(*Doc);
    const TMemory BytesBefore = P.Chars;
    TLayoutChoice Cyrillic;
    // A negative value names a code page rather than a locale: -1251 asks for the character set of
    // 1251.
    Cyrillic.LocaleOrCodePage = -1251;
    ASSERT_TRUE(
        Doc->PerformOperation(opConvertText,
                              TOpArgs{std::monostate{}, std::any(test::Rng(0, 1, 0, 4)),
                                      uint8_t(cmFontCharset), uint16_t(0), std::any(Cyrillic)})
            .Recorded());
    EXPECT_EQ(Doc->LastOperation()->Kind, 35);
    // The bytes are equal but their meaning moves with the font: E9 is an accented e in code page
    // 1252 and a Cyrillic letter in 1251.
    EXPECT_EQ(std::memcmp(P.Chars.Data, BytesBefore.Data, size_t(P.Chars.Size)), 0)
        << "the bytes stay";
    const int32_t Russian = CodePageToCharset(1251);
    EXPECT_EQ(test::FormatAt(*Doc, 0, 0).Font, Times);
    // Character 1 was in Times and character 3 in Arial. Each should get the font of the same name
    // in the Russian character set, so the range must not end up in a single font.
    EXPECT_EQ(Fonts.Manager.RegFont(test::FormatAt(*Doc, 0, 1).Font)->Charset, Russian);
    EXPECT_EQ(Fonts.Manager.GetRegFontName(test::FormatAt(*Doc, 0, 1).Font),
              Fonts.Manager.GetRegFontName(Times));
    EXPECT_EQ(Fonts.Manager.RegFont(test::FormatAt(*Doc, 0, 3).Font)->Charset, Russian);
    EXPECT_EQ(Fonts.Manager.GetRegFontName(test::FormatAt(*Doc, 0, 3).Font),
              Fonts.Manager.GetRegFontName(Arial));
    EXPECT_EQ(test::FormatAt(*Doc, 0, 4).Font, Arial) << "the text after keeps its font";
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
}

// Kind 36 of opcode 24 runs the expression calculator: the result goes to the clipboard and
// the document records nothing.
class TConvCalcFiles : public TDocFileServices {
public:
    // Gives the plain text of the range without a line end, and reports success for format 6 only.
    bool SaveRange(TDoc& D, const TDocRange& Range, int32_t Format, TMemory& Out) override {
        std::string S;
        D.GetRangeText(Range, S);
        Out.Append(S.data(), int32_t(S.size()));
        return Format == 6;
    }
};
class TConvCalcShell : public test::TFakeShell, public TClipboardExchange {
public:
    std::vector<std::string> Results;
    void PutCalculationResult(const std::string& Text) override { Results.push_back(Text); }
};

TEST_F(ConvertTextTest, TheCalculationKindRunsTheCalculatorAndRecordsNothing) {
    TConvCalcFiles Files;
    TConvCalcShell Shell;
    test::SetDocumentHook(&TDocumentHooks::Files, &Files);
    test::SetDocumentShell(&Shell);
    Build({u"2(3+4)"});
    Doc->Selection->SetRange(0, 0, 0, 6);
    // Mode 7 is the calculation. Both leading slots are empty, so the six selected characters are
    // what gets calculated.
    const TPerformResult R = Doc->PerformOperation(
        opConvertText, TOpArgs{std::monostate{}, std::monostate{}, uint8_t(7), uint16_t(0)});
    // Files and Shell are locals, so the hooks go back before the checks: a failing ASSERT below
    // would leave the test early.
    test::SetDocumentShell(&Services.Shell);
    test::SetDocumentHook(&TDocumentHooks::Files, nullptr);
    // The calculation succeeds, but since the document is untouched the status is the same as for
    // a refused conversion.
    EXPECT_EQ(R.Status, TPerformStatus::NothingChanged);
    EXPECT_TRUE(Doc->UndoList.empty());
    ASSERT_EQ(Shell.Results.size(), 1u);
    EXPECT_EQ(Shell.Results[0], "14");
}

// The shell's language commands ask for the current language: without a typing language it is
// the one at the selection's start, or at the caret when nothing is selected.
TEST_F(ConvertTextTest, CurrentLanguageIsTheCaretsWithoutASelection) {
    Build({u"one two"}, ConvEnglish);
    auto P = std::make_unique<TPar>(Doc.get());
    P->ParFormat = DefaultParFormat;
    AddRecord(*P, cfLanguage, int32_t(ConvGerman));
    AddText(*P, u"drei vier");
    AddParMark(*P);
    Doc->Paragraphs.push_back(std::move(P));
    // The second paragraph was added after Build, so the count and the indexes have to be brought
    // up to date again.
    Doc->StoryCounts = {2, 0, 0, 0};
    Doc->ReindexParagraphs(0);
    // A typing language would be the answer by itself; unsetting it makes the lookup go to the
    // text.
    Doc->CurCharFormat.Language = NotSet;
    Doc->Selection->Clear();
    // The cleared selection lies in the English paragraph and the caret in the German one, so the
    // answer shows which of the two was used.
    MakePos(1, 3, Doc->Caret);
    EXPECT_EQ(uint32_t(Doc->GetCurrentLanguage()), ConvGerman);
    // The selection reaches into the German paragraph, but the language at its start counts.
    Doc->Selection->SetRange(0, 1, 1, 2);
    EXPECT_EQ(uint32_t(Doc->GetCurrentLanguage()), ConvEnglish);
}

} // namespace
} // namespace mv
