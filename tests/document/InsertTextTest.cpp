#include <gtest/gtest.h>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/InsertText.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/ReplaceText.h"
#include "document/Sections.h"
#include "document/TextSteps.h"
#include "foundation/CodePages.h"
#include "foundation/Fonts.h"
#include "platform/base/Handles.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

class InsertTextTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    std::unique_ptr<TDoc> Doc = std::make_unique<TDoc>(false);

    void Build(std::initializer_list<const char*> Texts) {
        test::SetPlainBody(*Doc, Texts);
    }
    TPerformResult Type(const std::string& S, int32_t Par, int32_t Char) {
        MakePos(Par, Char, Doc->Caret);
        TMemory Text;
        Text.Append(S.data(), int32_t(S.size()));
        const TMemory* T = &Text;
        return Doc->PerformOperation(opTypeFormattedText, TOpArgs{T, uint16_t(0)});
    }
    std::string Chars(int32_t Par) {
        const TPar& P = Doc->Par(Par);
        return std::string(reinterpret_cast<const char*>(P.Chars.Data), size_t(P.Chars.Size));
    }
};

TEST_F(InsertTextTest, TypedBreaksAndSpecialBytes) {
    struct TCase {
        std::string Typed;
        int32_t Pars;           // paragraphs afterwards
        std::string FirstChars; // character bytes of the first paragraph
    } Cases[] = {
        {"a\r\n\r\nb", 3, "xa\x02"}, // two CR LF pairs: two marks
        {"a\r\rb", 2, "xa\x02"},     // CR CR is one break
        {"a\n\rb", 2, "xa\x02"},     // so is LF CR
        {"a\tb\x05\xA0"
         "c",
         1,
         "xa\tb\x0C"
         "cy\x02"}, // tab, dropped control, no-break space
        {"\x96\x97\x1F", 1, std::string("x\x0F\x0E\x10y\x02")},
    };
    for (const TCase& C : Cases) {
        Build({"xy"});
        Doc->UndoList.clear();
        Doc->UndoIndex = -1;
        ASSERT_TRUE(Type(C.Typed, 0, 1).Recorded());
        EXPECT_EQ(Doc->ParCount(), C.Pars) << C.Typed;
        EXPECT_EQ(Chars(0), C.FirstChars) << C.Typed;
        Doc->Undo();
        EXPECT_EQ(Doc->ParCount(), 1);
        EXPECT_EQ(test::PlainText(*Doc), "xy");
    }
}

TEST_F(InsertTextTest, TypedSectionBreakMakesAnOwnedSection) {
    Doc.reset();
    const size_t Live = TObjectHandles::LiveCount();
    Doc = std::make_unique<TDoc>(false);
    Build({"abcd"});
    ASSERT_TRUE(Type(std::string("\x0C\x00\x02", 3), 0, 2).Recorded());
    ASSERT_EQ(Doc->ParCount(), 2);
    ASSERT_EQ(Doc->Sections.size(), 2u);
    EXPECT_EQ(Doc->Sections.front()->Format.Kind(), 2);
    EXPECT_EQ(Doc->Par(0).GetBreakSection(), Doc->Sections.front().get());
    Doc->Undo();
    EXPECT_EQ(Doc->Sections.size(), 1u);
    Doc->Redo();
    EXPECT_EQ(Doc->Sections.size(), 2u);
    Doc->Undo();
    Doc->ClearRedo(); // the held section goes with the cut-off operation
    Doc.reset();
    EXPECT_EQ(TObjectHandles::LiveCount(), Live);
}

TEST_F(InsertTextTest, SpacingClasses) {
    Build({"ab (cd) 12:30 \"q\""});
    struct TCase {
        int32_t Char;
        uint8_t Left, Right;
    } Cases[] = {
        {0, scOpening, scWord},  // paragraph start
        {2, scWord, scSpace},    // after a word, before a space
        {3, scSpace, scOpening}, // before "("
        {4, scOpening, scWord},  // after "("
        {6, scWord, scClosing},  // before ")"
        {10, scWord, scClosing}, // 12:30 stays together around the colon
        {11, scOpening, scWord},
        {14, scSpace, scOpening},   // a straight quote after a space opens
        {16, scWord, scClosing},    // and one after a word closes
        {17, scClosing, scClosing}, // the paragraph's end
    };
    for (const TCase& C : Cases) {
        std::array<uint8_t, 5> K{};
        Doc->ClassifySpacingAt(0, C.Char, K, nullptr);
        EXPECT_EQ(K[0], C.Left) << C.Char;
        EXPECT_EQ(K[1], C.Right) << C.Char;
    }
}

// An opening mark inside a link that starts before it counts as a word character; outside a
// link it opens.
TEST_F(InsertTextTest, OpeningMarksInsideALinkCountAsWordCharacters) {
    Build({"see http://example.com/a(b c (d"});
    std::array<uint8_t, 5> K{};
    Doc->ClassifySpacingAt(0, 25, K, nullptr); // after the "(" of the address
    EXPECT_EQ(K[0], scWord);
    Doc->ClassifySpacingAt(0, 30, K, nullptr); // after the "(" before "d"
    EXPECT_EQ(K[0], scOpening);
}

// A straight quote right after an opening quote of the language (a guillemet) closes.
TEST_F(InsertTextTest, AStraightQuoteAfterAnOpeningQuoteCloses) {
    Build({"a \xAB\"b ("});
    std::array<uint8_t, 5> K{};
    Doc->ClassifySpacingAt(0, 4, K, nullptr); // after the quote that follows the guillemet
    EXPECT_EQ(K[0], scClosing);
    Doc->ClassifySpacingAt(0, 3, K, nullptr); // after the guillemet itself
    EXPECT_EQ(K[0], scOpening);
}

TEST_F(InsertTextTest, SmartSpacesOnInsertAndDelete) {
    // A word put directly after another word gets one space.
    Build({"hello world"});
    TMemory Word;
    Word.Append("there", 5);
    TDocPos At;
    MakePos(0, 11, At);
    auto Op = test::RunOperation(*Doc, okTextInput, [&] {
        Doc->UpdateInsertFormat(At, true);
        Doc->InsertFormattedText(Word, At, efAdjustSpaces);
    });
    ASSERT_NE(Op, nullptr);
    EXPECT_EQ(test::PlainText(*Doc), "hello world there");

    // Deleting a word between two spaces leaves one space.
    Build({"one two three"});
    TDocPos From, To;
    MakePos(0, 4, From);
    MakePos(0, 7, To);
    test::RunOperation(*Doc, okDeleteText,
                       [&] { Doc->DeleteText(nullptr, From, To, efAdjustSpaces); });
    EXPECT_EQ(test::PlainText(*Doc), "one three");
}

TEST_F(InsertTextTest, NoteTextsFollowTheOrderOfTheirReferences) {
    Build({"ab", "n2", "n1"});
    Doc->StoryCounts = {1, 2, 0, 0};
    TField* Texts[2];
    TField* Refs[2];
    for (int i = 0; i < 2; ++i) {
        auto R = std::make_unique<TField>();
        auto T = std::make_unique<TField>();
        R->Kind = fkNoteRef;
        T->Kind = fkNoteText;
        R->NoteText = T.get();
        T->NoteRef = R.get();
        Refs[i] = R.get();
        Texts[i] = T.get();
        Doc->Fields.push_back(std::move(R));
        Doc->Fields.push_back(std::move(T));
    }
    // References 1 then 2 in the body; the note texts stand 2 then 1.
    TPar& Body = Doc->Par(0);
    Body.Text.Clear();
    Body.Chars.Clear();
    for (int i = 0; i < 2; ++i) {
        AddRecord(Body, rcFieldStart, int32_t(Refs[i]->Handle()));
        AddRecord(Body, rcSpecialChar, scNoteRefMark);
        AddRecord(Body, rcFieldEnd, int32_t(Refs[i]->Handle()));
    }
    AddParMark(Body);
    for (int i = 0; i < 2; ++i) {
        TPar& N = Doc->Par(2 - i);
        N.Text.Clear();
        N.Chars.Clear();
        AddRecord(N, rcFieldStart, int32_t(Texts[i]->Handle()));
        AddPlain(N, "n" + std::to_string(i + 1));
        AddParMark(N);
        AddRecord(N, rcFieldEnd, int32_t(Texts[i]->Handle()));
    }
    ASSERT_TRUE(Type("x", 0, 2).Recorded()); // any insertion re-sorts
    EXPECT_EQ(test::PlainText(*Doc, 1), "n1");
    EXPECT_EQ(test::PlainText(*Doc, 2), "n2");
    Doc->Undo();
    EXPECT_EQ(test::PlainText(*Doc, 1), "n2");
}

// A font manager over the installed fonts for one test; the default formats it changes and
// the coverage hook come back afterwards.
class TInstalledFonts {
public:
    TInstalledFonts()
        : OldDefault(DefaultCharFormat), OldLabel(MarkLabelFormat), OldCaption(ObjectCaptionFormat),
          OldWriter(WriterCharBase), OldManager(FontManager),
          OldCovers(DocumentHooks().FontCovers) {
        FontManager = &Manager;
    }
    ~TInstalledFonts() {
        FontManager = OldManager;
        test::SetDocumentHook(&TDocumentHooks::FontCovers, OldCovers);
        DefaultCharFormat = OldDefault;
        MarkLabelFormat = OldLabel;
        ObjectCaptionFormat = OldCaption;
        WriterCharBase = OldWriter;
    }
private:
    // Declared before the manager, so that they are taken before its constructor changes the
    // default formats.
    TCharFormat OldDefault, OldLabel, OldCaption, OldWriter;
    TFontManager* OldManager;
    bool (*OldCovers)(int32_t, char16_t);

public:
    TFontManager Manager;
};

TEST_F(InsertTextTest, InsertedSymbolsTakeTheCharacterSetOfTheirCodePage) {
    TInstalledFonts Fonts;
    const int32_t Russian = CodePageToCharset(1251);
    struct TCase {
        int32_t Code;
        const char* FontName;
        const char* Family; // of the symbol's font afterwards (null: the typing font's)
        int32_t Charset;    // of the symbol's font afterwards
    } Cases[] = {
        {0x0416, "", nullptr, Russian},      // the typing font's Cyrillic variant
        {0x0416, "Arial", "Arial", Russian}, // the named font's Cyrillic variant
        {0x00E9, "Arial", "Arial", CodePageToCharset(1252)},
    };
    for (const TCase& C : Cases) {
        Build({"ab"});
        DefaultCharFormat.Font = Fonts.Manager.TimesFont;
        Doc->TypingFormat.Font = Fonts.Manager.TimesFont;
        MakePos(0, 1, Doc->Caret);
        ASSERT_TRUE(Doc->PerformOperation(opInsertSymbol,
                                          TOpArgs{C.Code, std::string(C.FontName), uint8_t(0)})
                        .Recorded());
        TPar& P = Doc->Par(0);
        P.Normalize();
        ASSERT_EQ(P.CharCount(), 4) << C.Code;
        TCharFormat F = DefaultCharFormat;
        ApplyCharFormatRecords(F, P.Text.Bytes(), P.CharIndexToOffset(1));
        const TRegFont* R = Fonts.Manager.RegFont(F.Font);
        ASSERT_NE(R, nullptr);
        if (C.Family) {
            EXPECT_EQ(Fonts.Manager.GetRegFontName(F.Font), C.Family)
                << C.Code << " " << C.FontName;
        }
        EXPECT_EQ(R->Charset, C.Charset) << C.Code << " " << C.FontName;
        P.BuildWideText();
        EXPECT_EQ(P.WideText()[1], char16_t(C.Code)) << C.Code << " " << C.FontName;
        // The text after the symbol keeps its font.
        TCharFormat After = DefaultCharFormat;
        ApplyCharFormatRecords(After, P.Text.Bytes(), P.CharIndexToOffset(2));
        EXPECT_EQ(After.Font, Fonts.Manager.TimesFont);
        Doc->Undo();
        EXPECT_EQ(test::PlainText(*Doc), "ab");
    }
}

// A private-use character from a symbol font goes in as a SYMBOL field naming its code and
// font (one undo takes both back); into several selected ranges with the progress shown.
TEST_F(InsertTextTest, PrivateUseSymbolsBecomeSymbolFields) {
    TInstalledFonts Fonts;
    Build({"ab"});
    MakePos(0, 1, Doc->Caret);
    ASSERT_TRUE(Doc->PerformOperation(opInsertSymbol,
                                      TOpArgs{int32_t(0xF041), std::string("Symbol"), uint8_t(0)})
                    .Recorded());
    Doc->UpdateFieldPositions();
    const TField* Symbol = nullptr;
    for (const auto& F : Doc->Fields)
        if (F->Kind == fkField && F->FieldType == ftSymbol) Symbol = F.get();
    ASSERT_NE(Symbol, nullptr) << "a SYMBOL field";
    EXPECT_EQ(Symbol->Code, "SYMBOL 61505 \\f \"Symbol\" \\u");
    EXPECT_EQ(Symbol->Range.From.Char, 1);
    EXPECT_EQ(Symbol->Range.To.Char, 2);
    Doc->Undo();
    EXPECT_EQ(test::PlainText(*Doc), "ab");
    Doc->UpdateFieldPositions();
    EXPECT_TRUE(Doc->Fields.empty());

    // An ordinary character stays plain text.
    ASSERT_TRUE(Doc->PerformOperation(opInsertSymbol,
                                      TOpArgs{int32_t(0x00E9), std::string("Arial"), uint8_t(0)})
                    .Recorded());
    Doc->UpdateFieldPositions();
    EXPECT_TRUE(Doc->Fields.empty());
    Doc->Undo();

    // Two selected ranges each take the symbol.
    Build({"abcd"});
    Doc->SetSelection(0, 0, 0, 1, 0);
    Doc->SetSelection(0, 2, 0, 3, 4);
    ASSERT_EQ(Doc->Selection->Count(), 2);
    Services.Shell.Log.Clear();
    ASSERT_TRUE(Doc->PerformOperation(opInsertSymbol,
                                      TOpArgs{int32_t('z'), std::string(), uint8_t(0)})
                    .Recorded());
    EXPECT_EQ(test::PlainText(*Doc), "zbzd");
    EXPECT_TRUE(Services.Shell.Log.Has("BeginProgress 2 Performing insert symbol ..."));
}

TEST_F(InsertTextTest, FallbackFontsComeFromTheDocumentTheStandardFacesAndTheInstalledFamilies) {
    TInstalledFonts Fonts;
    Build({"ab"});
    TCharFormat F = DefaultCharFormat;
    F.Font = Fonts.Manager.ArialFont;
    std::string Name;

    // A hook that knows only one registered font covers a private-use character no installed
    // family has: reached through the list of every registered font.
    static int32_t Only = -1;
    Only = Fonts.Manager.RegisterFont("Courier New", 0, false);
    test::SetDocumentHook(&TDocumentHooks::FontCovers,
                          +[](int32_t N, char16_t) { return N == Only; });
    if (!Fonts.Manager.FamiliesCovering(u'\uE123').empty()) GTEST_SKIP() << "U+E123 is covered";
    Doc->GetFallbackFont(u'\uE123', F, Name);
    EXPECT_EQ(Name, "Courier New");

    // The font manager's answer: the format's font, then a font of the document.
    test::SetDocumentHook(&TDocumentHooks::FontCovers, +[](int32_t N, char16_t Ch) {
        return FontManager->FontCovers(N, Ch);
    });
    Doc->GetFallbackFont(u'A', F, Name);
    EXPECT_EQ(Name, "Arial");
    const int32_t Dejavu = Fonts.Manager.RegisterFont("DejaVu Sans", 0, false);
    if (!Fonts.Manager.RegFont(Dejavu)->Installed) GTEST_SKIP() << "DejaVu Sans is not installed";
    // No font of the document or standard face has a chess king: an installed family does.
    Doc->GetFallbackFont(u'\u2654', F, Name);
    EXPECT_EQ(Name, "DejaVu Sans");
    Doc->GetFallbackFont(char16_t(0xDC00), F, Name);
    EXPECT_EQ(Name, "");
}

// Pasted text with characters its font lacks (Chinese in a Latin face): the text keeps its
// font's face throughout, so the Latin text after them (and what is typed next) is not in the
// face that has the Chinese characters; the screen and the printer draw those with it.
TEST_F(InsertTextTest, CharactersTheFontLacksNeverChangeTheTextsFace) {
    TInstalledFonts Fonts;
    test::SetDocumentHook(&TDocumentHooks::FontCovers,
                          +[](int32_t, char16_t Ch) { return Ch < 0x2E80; });
    Build({"ab"});
    DefaultCharFormat.Font = Fonts.Manager.TimesFont;
    Doc->TypingFormat.Font = Fonts.Manager.TimesFont;
    const std::u16string Pasted = u"x \u4E2D\u6587 end.";
    TMemory Text;
    for (char16_t C : Pasted) {
        const uint8_t Bytes[2] = {uint8_t(C & 0xFF), uint8_t(C >> 8)};
        Text.Append(reinterpret_cast<const char*>(Bytes), 2);
    }
    TDocPos At;
    MakePos(0, 1, At);
    ASSERT_NE(test::RunOperation(*Doc, okTextInput,
                                 [&] {
                                     Doc->UpdateInsertFormat(At, true);
                                     Doc->InsertFormattedText(Text, At, efUnicodeText);
                                 }),
              nullptr);
    TPar& P = Doc->Par(0);
    P.Normalize();
    P.BuildWideText();
    ASSERT_EQ(P.WideText().substr(0, Pasted.size() + 2), u"a" + Pasted + u"b");
    for (int32_t Char = 1; Char <= int32_t(Pasted.size()); ++Char) {
        TCharFormat F = DefaultCharFormat;
        ApplyCharFormatRecords(F, P.Text.Bytes(), P.CharIndexToOffset(Char));
        EXPECT_EQ(Fonts.Manager.GetRegFontName(F.Font), "Times New Roman") << "character " << Char;
    }
}

} // namespace
} // namespace mv
