// The footnote dialog from its command on a small document: an endnote in Roman numbers
// inserted with its settings as one undoable change, footnotes converted to endnotes through
// the conversion dialog, and Cancel leaving the document as it was.
#include <gtest/gtest.h>

#include "document/Fields.h"
#include "document/PerformOp.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/ConvertNotes.h"
#include "panels/Footnotes.h"
#include "platform/ui/StdCtrls.h"
#include "shell/commands/CommandIds.h"
#include "tests/panels/DialogTestEnv.h"

namespace mv {
namespace {

class FootnotesTest : public test::TDialogTest {
protected:
    int NoteCount(uint8_t Kind) {
        int N = 0;
        for (const auto& F : Doc->Fields)
            N += F->Kind == fkNoteText && F->NoteKind == Kind;
        return N;
    }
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
    ASSERT_NE(OldFormat, 1);
    EXPECT_TRUE(Run(cmFootnote, [&](platform::TForm& F) {
        auto& N = dynamic_cast<TFootnoteFrm&>(F);
        EXPECT_FALSE(N.ConvertBtn->Enabled()) << "no notes to convert";
        N.EndRadBtn->SetChecked(true);
        EXPECT_EQ(N.Kind(), 1);
        EXPECT_TRUE(N.EndLocatCmbBx->Enabled());
        EXPECT_FALSE(N.FootLocatCmbBx->Enabled());
        EXPECT_EQ(N.NumberingCmbBx->Items().Count(), 2) << "no page restart for endnotes";
        test::Pick(N.NumFmtCmbBx, 1);
        EXPECT_EQ(N.NumFmtCmbBx->Items().Strings(1), "I, II, III, IV, V, VI, VII...");
        N.StartAtUpDnEdt->SetText("III");
        EXPECT_EQ(N.Settings[1].StartNumber, 3);
        N.InsBtn->Click();
    }));
    EXPECT_EQ(NoteCount(1), 1);
    EXPECT_EQ(NoteCount(0), 0);
    const TSection& S = *Doc->Sections.front();
    EXPECT_EQ(S.EndnoteSettings.NumberFormat, 1);
    EXPECT_EQ(S.EndnoteSettings.StartNumber, 3);
    Doc->Undo();
    EXPECT_EQ(NoteCount(1), 0);
    EXPECT_EQ(Doc->Sections.front()->EndnoteSettings.NumberFormat, OldFormat);
    EXPECT_EQ(Rtf(), Before) << "one undo takes the note and its settings back";
}

TEST_F(FootnotesTest, FootnotesConvertedToEndnotes) {
    Open();
    InsertFootnote(5);
    InsertFootnote(2);
    ASSERT_EQ(NoteCount(0), 2);
    const std::string Before = Rtf();
    EXPECT_TRUE(Run(
        cmFootnote,
        [&](platform::TForm& F) {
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
        test::Pick(N.NumFmtCmbBx, 2);
        test::Pick(N.NumberingCmbBx, 2);
        N.EndRadBtn->SetChecked(true);
        EXPECT_EQ(N.Settings[0].Restart, 2);
        EXPECT_EQ(N.NumberingCmbBx->ItemIndex(), 0) << "the endnotes' own rule shows";
        N.CancelBtn->Click();
    }));
    EXPECT_EQ(Rtf(), Before);
    EXPECT_EQ(Doc->UndoList.size(), Undos);
}

} // namespace
} // namespace mv
