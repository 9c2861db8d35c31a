// The footnote dialog from its command on a small document: an endnote in Roman numbers
// inserted with its settings as one undoable change, footnotes converted to endnotes through
// the conversion dialog, and Cancel leaving the document as it was.
#include <gtest/gtest.h>

#include "document/Fields.h"
#include "document/PerformOp.h"
#include "foundation/CommandIds.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/ConvertNotes.h"
#include "panels/FontFormatForm.h"
#include "panels/Footnotes.h"
#include "panels/InsertSymbolFrm.h"
#include "platform/base/Encoding.h"
#include "platform/ui/StdCtrls.h"
#include "tests/panels/DialogTestEnv.h"

namespace mv {
namespace {

// Plays the user in the footnote dialog: a callback passed to Run receives the modal form as it
// opens, sets its controls and presses a button. The effect is then read back from the document's
// note fields, the first section's endnote settings, the RTF text and the undo list. Kind 0 means
// footnotes and 1 endnotes, both in NoteCount and as the index into the dialog's Settings. When
// the dialog opens further forms, the same callback receives those too, so it has to tell them
// apart by type before treating the form as the footnote dialog.
class FootnotesTest : public test::TDialogTest {
protected:
    // Frees the symbol window before the base class tears down, so a window opened by one test is
    // not left for the next.
    void TearDown() override {
        FreeInsertSymbolWindow();
        test::TDialogTest::TearDown();
    }
    // A note also has a reference field, so only the fkNoteText fields are counted; the comparison
    // adds 1 or 0 for a field.
    int NoteCount(uint8_t Kind) {
        int N = 0;
        for (const auto& F : Doc->Fields)
            N += F->Kind == fkNoteText && F->NoteKind == Kind;
        return N;
    }
    // Goes through PerformOperation without a dialog. Char is an index into paragraph 0, valid for
    // the text as it stands at the time of the call.
    void InsertFootnote(int32_t Char) {
        Doc->SetCaretAt(0, Char, -1, 0);
        TInsertNote_Options Note;
        Note.Story = 1;
        Doc->PerformOperation(opInsertNote, TOpArgs{std::any(Note)});
    }
};

TEST_F(FootnotesTest, EndnoteInRomanNumbersIsOneUndo) {
    Open();
    const std::string Before = Rtf();
    const int32_t OldFormat = Doc->Sections.front()->EndnoteSettings.NumberFormat;
    // The test picks format 1 below; if the section already had it, the checks after OK and after
    // Undo would prove nothing.
    ASSERT_NE(OldFormat, 1);
    EXPECT_TRUE(Run(cmFootnote, [&](platform::TForm& F) {
        auto& N = dynamic_cast<TFootnoteFrm&>(F);
        EXPECT_FALSE(N.ConvertBtn->Enabled()) << "no notes to convert";
        // From here the dialog edits Settings[1], and the controls that belong to footnotes alone
        // switch off.
        N.EndRadBtn->SetChecked(true);
        EXPECT_EQ(N.Kind(), 1);
        EXPECT_TRUE(N.EndLocatCmbBx->Enabled());
        EXPECT_FALSE(N.FootLocatCmbBx->Enabled());
        EXPECT_EQ(N.NumberingCmbBx->Items().Count(), 2) << "no page restart for endnotes";
        test::Pick(N.NumFmtCmbBx, 1);
        EXPECT_EQ(N.NumFmtCmbBx->Items().Strings(1), "I, II, III, IV, V, VI, VII...");
        // With Roman numbers picked above, the start is typed in the same notation: "III" is read
        // as 3.
        N.StartAtUpDnEdt->SetText("III");
        EXPECT_EQ(N.Settings[1].StartNumber, 3);
        N.InsBtn->Click();
    }));
    EXPECT_EQ(NoteCount(1), 1);
    EXPECT_EQ(NoteCount(0), 0);
    const TSection& S = *Doc->Sections.front();
    EXPECT_EQ(S.EndnoteSettings.NumberFormat, 1);
    EXPECT_EQ(S.EndnoteSettings.StartNumber, 3);
    // The note and the section's settings changed together, so a single step has to restore both.
    Doc->Undo();
    EXPECT_EQ(NoteCount(1), 0);
    EXPECT_EQ(Doc->Sections.front()->EndnoteSettings.NumberFormat, OldFormat);
    EXPECT_EQ(Rtf(), Before) << "one undo takes the note and its settings back";
}

TEST_F(FootnotesTest, FootnotesConvertedToEndnotes) {
    Open();
    // Inserted from back to front: a note at 5 leaves position 2 where it was, while the other
    // order would shift the later place.
    InsertFootnote(5);
    InsertFootnote(2);
    ASSERT_EQ(NoteCount(0), 2);
    const std::string Before = Rtf();
    EXPECT_TRUE(Run(
        cmFootnote,
        [&](platform::TForm& F) {
            // The conversion form opens from inside the click on ConvertBtn, while the footnote
            // dialog is still up. It must be handled and left here, because the reference cast
            // below throws std::bad_cast for a form of another type.
            if (auto* C = dynamic_cast<TConvertNotesForm*>(&F)) {
                EXPECT_TRUE(C->F2ERadBtn->Checked());
                EXPECT_FALSE(C->E2FRadBtn->Enabled()) << "no endnotes";
                EXPECT_FALSE(C->SwapRadBtn->Enabled());
                test::PressOk(F);
                return;
            }
            auto& N = dynamic_cast<TFootnoteFrm&>(F);
            ASSERT_TRUE(N.ConvertBtn->Enabled());
            N.ConvertBtn->Click();
            // The conversion is already in the document at this point, so the button offers
            // "Close", and pressing it does not take the conversion back.
            EXPECT_EQ(N.CancelBtn->Caption(), "Close");
            N.CancelBtn->Click();
        },
        2));
    EXPECT_EQ(NoteCount(0), 0);
    EXPECT_EQ(NoteCount(1), 2);
    Doc->Undo();
    EXPECT_EQ(Rtf(), Before) << "one undo converts them back";
}

TEST_F(FootnotesTest, CancelLeavesTheDocument) {
    Open();
    const std::string Before = Rtf();
    const size_t Undos = Doc->UndoList.size();
    EXPECT_TRUE(Run(cmFootnote, [&](platform::TForm& F) {
        auto& N = dynamic_cast<TFootnoteFrm&>(F);
        // Both picks go to the footnotes, since the kind has not been switched yet; Settings[0]
        // must still hold them once the endnotes are shown.
        test::Pick(N.NumFmtCmbBx, 2);
        test::Pick(N.NumberingCmbBx, 2);
        N.EndRadBtn->SetChecked(true);
        EXPECT_EQ(N.Settings[0].Restart, 2);
        EXPECT_EQ(N.NumberingCmbBx->ItemIndex(), 0) << "the endnotes' own rule shows";
        N.CancelBtn->Click();
    }));
    EXPECT_EQ(Rtf(), Before);
    // Equal RTF alone would not reveal an empty undo step left behind by the cancelled dialog.
    EXPECT_EQ(Doc->UndoList.size(), Undos);
}

// "&Symbol..." makes a symbol of another face the custom mark (typing turns it back into text),
// "F&ont..." edits the kind's reference-mark format; both reach the inserted note.
TEST_F(FootnotesTest, SymbolAndFontButtonsMakeTheMark) {
    std::vector<char16_t> Chars;
    bool HasMap = false;
    GetFaceCharacters("DejaVu Sans", Chars, HasMap);
    if (!HasMap || std::find(Chars.begin(), Chars.end(), u'\u03A9') == Chars.end())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    Open();
    // The remembered symbol is preset to an omega in this face, so the first picker can be
    // accepted unchanged. The language starts at 0 so that the check at the end shows it was
    // written.
    Options.Internal.Ftn_CustomMarkFont = "DejaVu Sans";
    Options.Internal.Ftn_CustMarkSymb = 0x3A9;
    Options.Internal.Ftn_CustomMarkLang = 0;
    Doc->SetCaretAt(0, 5, -1, 0);
    int Picked = 0;
    EXPECT_TRUE(Run(
        cmFootnote,
        [&](platform::TForm& F) {
            if (auto* P = dynamic_cast<TInsertSymbolForm*>(&F)) {
                EXPECT_EQ(P->PickerMode(), 1);
                EXPECT_EQ(P->CharMap->FontName, "DejaVu Sans");
                // The second picker gets another character by its code in decimal: 0x3A3 is typed
                // as "931".
                if (++Picked == 2) P->CodeEdt->SetText(std::to_string(0x3A3)); // a sigma
                P->InsertBtn->Click();
                return;
            }
            if (auto* Font = dynamic_cast<TFontFormatForm*>(&F)) {
                EXPECT_EQ(Font->PreviewText(), u"1") << "the note number as the dialog shows it";
                Font->BoldChkBx->SetChecked(true);
                test::PressOk(F);
                return;
            }
            auto& N = dynamic_cast<TFootnoteFrm&>(F);
            ASSERT_TRUE(N.SymbBtn->Enabled());
            ASSERT_TRUE(N.FntBtn->Enabled());
            N.SymbBtn->Click();
            EXPECT_EQ(N.CustomMarkEdtW->Text(), "\u03A9");
            EXPECT_EQ(N.CustomMarkEdtW->Font().Name(), "DejaVu Sans");
            EXPECT_EQ(N.Options.MarkFont, "DejaVu Sans");
            // Typing must drop both the stored face and the edit's own font, or the asterisk would
            // be drawn in the symbol's face.
            N.CustomMarkEdtW->SetText("*");
            EXPECT_TRUE(N.Options.MarkFont.empty()) << "typed text is no symbol";
            EXPECT_NE(N.CustomMarkEdtW->Font().Name(), "DejaVu Sans");
            N.SymbBtn->Click();
            EXPECT_EQ(N.CustomMarkEdtW->Text(), "\u03A3");
            N.FntBtn->Click();
            EXPECT_EQ(N.Options.FootnoteRefFormat.Bold, 1);
            EXPECT_NE(N.Options.EndnoteRefFormat.Bold, 1) << "only the kind's format";
            // The preview text is a global lent to the font dialog; left filled, it would show up
            // in a later, unrelated font dialog.
            EXPECT_TRUE(FontPreviewText.empty());
            N.InsBtn->Click();
        },
        4));
    EXPECT_EQ(Options.Internal.Ftn_CustMarkSymb, 0x3A3) << "remembered for the next time";
    EXPECT_EQ(Options.Internal.Ftn_CustomMarkLang, int32_t(platform::UserDefaultLcid()));
    ASSERT_EQ(NoteCount(0), 1);
    EXPECT_EQ(Doc->FootnoteMarkFormat.Bold, 1);
    for (const auto& Fld : Doc->Fields)
        if (Fld->Kind == fkNoteRef) EXPECT_EQ(Fld->AutoNumbered, 0) << "a custom mark";
}

} // namespace
} // namespace mv
