#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/NoteCommands.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/Selection.h"
#include "foundation/Fonts.h"
#include "foundation/Styles.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

class NoteCommandsTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    std::unique_ptr<TStyleManager> OwnStyles;
    std::unique_ptr<TDoc> Doc;

    void SetUp() override {
        if (!StyleManager) {
            OwnStyles = std::make_unique<TStyleManager>();
            StyleManager = OwnStyles.get();
        }
        Doc = std::make_unique<TDoc>(false);
        // "Normal" only: the note styles are fetched.
        Doc->Styles->Styles.clear();
        auto Normal = std::make_unique<TStyle>(Doc->Styles.get());
        Normal->Name = Normal->DisplayName = "Normal";
        Normal->BuiltInId = 0;
        ResetCharFormat(Normal->CharFormat);
        ResetParFormat(Normal->ParFormat);
        Doc->Styles->Add(std::move(Normal));
        test::SetPlainBody(*Doc, std::vector<std::string>{"hello world", "second"});
        for (int32_t p = 0; p < Doc->ParCount(); ++p)
            Doc->Par(p).ParFormat.Style = 0;
        Doc->UpdateSectionBounds();
    }
    void TearDown() override {
        Doc.reset();
        if (OwnStyles) StyleManager = nullptr;
    }

    TPerformResult Insert(int32_t Par, int32_t Char, uint8_t Story,
                          const std::u16string& Mark = u"", const std::string& Font = "") {
        if (Par >= 0) Doc->SetCaretAt(Par, Char, 0, 4); // Par -1: the caret or selection as is
        TInsertNote_Options O;
        O.Story = Story;
        O.Mark = Mark;
        O.MarkFont = Font;
        return Doc->PerformOperation(opInsertNote, TOpArgs{std::any(O)});
    }
    std::vector<TField*> NoteTexts() {
        std::vector<TField*> L;
        for (int32_t p = Doc->StoryFirstPar(stFootnotes); p < Doc->ParCount(); ++p)
            for (const auto& F : Doc->Fields) {
                int32_t First, Last;
                if (F->Kind == fkNoteText && Doc->FindFieldParSpan(F.get(), First, Last) &&
                    First == p)
                    L.push_back(F.get());
            }
        return L;
    }
    int32_t FieldCount(uint8_t Kind, uint8_t Type = 255) {
        int32_t n = 0;
        for (const auto& F : Doc->Fields)
            n += F->Kind == Kind && (Type == 255 || F->FieldType == Type);
        return n;
    }
    // Undo gives back exactly Before; redo exactly what the operation made.
    void CheckUndoRedo(const std::string& Before) {
        const std::string After = test::ParagraphSnapshot(*Doc);
        Doc->Undo();
        EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
        Doc->Redo();
        EXPECT_EQ(test::ParagraphSnapshot(*Doc), After);
    }
};

TEST_F(NoteCommandsTest, AFootnoteGoesInWithItsStyledTextAndUndoesExactly) {
    const std::string Before = test::ParagraphSnapshot(*Doc);
    ASSERT_TRUE(Insert(0, 5, 1).Recorded());
    EXPECT_EQ(Doc->StoryCounts[stBody], 2);
    EXPECT_EQ(Doc->StoryCounts[stFootnotes], 1);
    EXPECT_EQ(Doc->LastOperation()->Kind, NotesKind);

    // The reference: the automatic number after "hello".
    const int32_t N = Doc->StoryFirstPar(stFootnotes);
    EXPECT_EQ(Doc->Par(0).Chars.Data[5], scNoteRefMark);
    EXPECT_EQ(test::PlainText(*Doc, 0), "hello world");
    ASSERT_EQ(NoteTexts().size(), 1u);
    TField* Text = NoteTexts()[0];
    ASSERT_NE(Text->NoteRef, nullptr);
    EXPECT_EQ(Text->NoteRef->Kind, fkNoteRef);
    EXPECT_EQ(Text->NoteRef->NoteText, Text);
    EXPECT_EQ(Text->NoteRef->AutoNumbered, 1);
    EXPECT_EQ(Text->NoteKind, 0);
    EXPECT_EQ(FieldCount(fkNoteNumber), 1);
    // The note text: mark, space, paragraph mark, in "Footnote Text"; the caret after the space.
    EXPECT_EQ(Doc->Par(N).CharCount(), 3);
    EXPECT_EQ(Doc->Par(N).Chars.Data[0], scNoteRefMark);
    EXPECT_EQ(Doc->Par(N).Chars.Data[1], ' ');
    const int32_t Style = Doc->Styles->IndexOfBuiltIn(bsFootnoteText);
    ASSERT_NE(Style, -1);
    EXPECT_EQ(Doc->Par(N).ParFormat.Style, Style);
    EXPECT_EQ(Doc->Caret.Par, N);
    EXPECT_EQ(Doc->Caret.Char, 2);
    // Both marks take the footnote mark format (superscript); the text after them does not
    // (the format looked up is the one of the character before the position).
    const struct {
        int32_t Par, Char, Script;
    } Marks[] = {{0, 6, 1}, {0, 7, 0}, {N, 1, 1}, {N, 2, 0}};
    Doc->SetFlag(dfPlainFormatLookup);
    for (const auto& M : Marks) {
        TCharFormat F;
        TDocPos At;
        MakePos(M.Par, M.Char, At);
        Doc->GetCharFormatAt(At, F);
        EXPECT_EQ(F.Script, M.Script) << M.Par << " " << M.Char;
    }
    Doc->ClearFlag(dfPlainFormatLookup);

    CheckUndoRedo(Before);
}

TEST_F(NoteCommandsTest, ASelectionGivesWayAndNotesFollowTheirReferences) {
    ASSERT_TRUE(Insert(1, 6, 1).Recorded());
    TField* Later = NoteTexts()[0];
    // A word selected before the first reference is replaced by the new one.
    Doc->SetSelection(0, 6, 0, 11, 0);
    const std::string Before = test::ParagraphSnapshot(*Doc);
    ASSERT_TRUE(Insert(-1, 0, 1).Recorded());
    EXPECT_EQ(test::PlainText(*Doc, 0), "hello ");
    EXPECT_EQ(Doc->Par(0).CharCount(), 8); // "hello ", the mark, the paragraph mark
    const std::vector<TField*> Notes = NoteTexts();
    ASSERT_EQ(Notes.size(), 2u);
    EXPECT_NE(Notes[0], Later);
    EXPECT_EQ(Notes[1], Later);
    CheckUndoRedo(Before);
}

TEST_F(NoteCommandsTest, CustomMarks) {
    // Without a font: plain characters in both places.
    const std::string Before = test::ParagraphSnapshot(*Doc);
    ASSERT_TRUE(Insert(0, 5, 2, u"*").Recorded());
    EXPECT_EQ(Doc->StoryCounts[stEndnotes], 1);
    EXPECT_EQ(FieldCount(fkField, ftSymbol), 0);
    const int32_t N = Doc->StoryFirstPar(stEndnotes);
    EXPECT_EQ(NoteTexts()[0]->NoteKind, 1);
    EXPECT_EQ(NoteTexts()[0]->NoteRef->AutoNumbered, 0);
    EXPECT_EQ(Doc->Par(0).Chars.Data[5], UnicodeCharByte);
    EXPECT_EQ(Doc->Par(N).Chars.Data[0], UnicodeCharByte);
    EXPECT_EQ(Doc->Par(N).ParFormat.Style, Doc->Styles->IndexOfBuiltIn(bsEndnoteText));
    CheckUndoRedo(Before);
    Doc->Undo();

    // With a font: a SYMBOL field around the mark in the reference and in the note text.
    ASSERT_TRUE(Insert(0, 5, 1, u"\xF0A7", "Wingdings").Recorded());
    EXPECT_EQ(FieldCount(fkField, ftSymbol), 2);
    for (const auto& F : Doc->Fields)
        if (F->Kind == fkField && F->FieldType == ftSymbol) {
            EXPECT_EQ(F->Code, BuildSymbolCode(0xF0A7, "Wingdings"));
        }
    EXPECT_EQ(Doc->Caret.Char, 2);
}

TEST_F(NoteCommandsTest, AMarkInASymbolFontTakesTheSymbolCharset) {
    // Two known families, one of them a symbol font; the locale of the mark has another charset.
    // The font manager gives the default records its fonts: the tests after this one keep
    // theirs.
    struct TRestoreDefaults {
        TCharFormat Default = DefaultCharFormat, Label = MarkLabelFormat,
                    Caption = ObjectCaptionFormat, Writer = WriterCharBase;
        ~TRestoreDefaults() {
            DefaultCharFormat = Default;
            MarkLabelFormat = Label;
            ObjectCaptionFormat = Caption;
            WriterCharBase = Writer;
        }
    } RestoreDefaults;
    TFontManager Manager;
    struct TRestore {
        TFontManager* Old = FontManager;
        ~TRestore() { FontManager = Old; }
    } Restore;
    FontManager = &Manager;
    Manager.Families.clear();
    for (auto [Name, Charset] : {std::pair{"NoteMarkPlain", 0}, std::pair{"NoteMarkSymbol", 2}}) {
        auto F = std::make_unique<TFontFamily>();
        F->Name = Name;
        F->Charset = Charset;
        Manager.Families.push_back(std::move(F));
    }
    // The charsets the mark font was registered with.
    auto CharsetsOf = [&](const std::string& Name) {
        std::vector<int32_t> L;
        for (const auto& R : Manager.RegFonts)
            if (R->Name == Name) L.push_back(R->Charset);
        return L;
    };
    ASSERT_TRUE(Insert(0, 5, 1, u"*", "NoteMarkSymbol").Recorded());
    EXPECT_EQ(CharsetsOf("NoteMarkSymbol"), std::vector<int32_t>{2});
    Doc.reset(); // before the fonts it refers to go
}

TEST_F(NoteCommandsTest, ConvertingMovesRestylesAndKeepsTheOrder) {
    ASSERT_TRUE(Insert(1, 2, 1).Recorded());
    ASSERT_TRUE(Insert(0, 2, 1).Recorded());
    const std::vector<TField*> Notes = NoteTexts();
    ASSERT_EQ(Notes.size(), 2u);
    const std::string Before = test::ParagraphSnapshot(*Doc);

    ASSERT_TRUE(Doc->PerformOperation(opConvertNotes, TOpArgs{std::any(Notes)}).Recorded());
    EXPECT_EQ(Doc->StoryCounts[stFootnotes], 0);
    EXPECT_EQ(Doc->StoryCounts[stEndnotes], 2);
    EXPECT_EQ(NoteTexts(), Notes);
    const int32_t Style = Doc->Styles->IndexOfBuiltIn(bsEndnoteText);
    ASSERT_NE(Style, -1);
    for (int32_t p = Doc->StoryFirstPar(stEndnotes); p < Doc->ParCount(); ++p)
        EXPECT_EQ(Doc->Par(p).ParFormat.Style, Style);
    for (TField* N : Notes)
        EXPECT_EQ(N->NoteKind, 1);
    EXPECT_EQ(Doc->Caret.Par, Doc->StoryFirstPar(stEndnotes));
    CheckUndoRedo(Before);

    // And back: endnotes become footnotes in the same order.
    ASSERT_TRUE(Doc->PerformOperation(opConvertNotes, TOpArgs{std::any(Notes)}).Recorded());
    EXPECT_EQ(Doc->StoryCounts[stFootnotes], 2);
    EXPECT_EQ(Doc->StoryCounts[stEndnotes], 0);
    EXPECT_EQ(NoteTexts(), Notes);
    for (TField* N : Notes)
        EXPECT_EQ(N->NoteKind, 0);
}

} // namespace
} // namespace mv
