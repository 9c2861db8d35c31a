// The page numbers, picture and font scaling dialogs from their commands on a small
// document, and the font size list dialog: each change one undoable step, Cancel leaving the
// document as it was.
#include <gtest/gtest.h>

#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Hooks.h"
#include "document/Operations.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/ui/Hooks.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/ObjFrmat.h"
#include "panels/PageNumFrm.h"
#include "panels/PgnFmtFrm.h"
#include "panels/ScaleFont.h"
#include "platform/ui/StdCtrls.h"
#include "tests/panels/DialogTestEnv.h"

namespace mv {
namespace {

// A picture of 2000 x 1000 twips between two words.
constexpr const char* PictureRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet{\\s0\\f0\\fs24 Normal;}}"
    "\\pard\\s0\\f0\\fs24 One {\\pict\\pngblip\\picwgoal2000\\pichgoal1000 89504e470d0a1a0a} two"
    "\\par}";

// Hands the document layer a prompts object owned by the fixture, so a question asked while a
// command runs reaches the test. A test opens a document, runs a command whose callback works the
// dialog, then compares the RTF and the undo state with those taken before.
class SmallDialogsTest : public test::TDialogTest {
protected:
    void SetUp() override {
        TDialogTest::SetUp();
        // The hooks are read after the base SetUp and written back with one field changed, so
        // whatever the base class installed stays in force.
        TDocumentHooks H = DocumentHooks();
        H.UserPrompts = &Prompts;
        SetDocumentHooks(H);
    }
    // The document hooks hold the address of this member, so it has to live as long as a command
    // can ask a question.
    TPanelUserPrompts Prompts;
};

TEST_F(SmallDialogsTest, PageNumbersAtTheBottomOutside) {
    Open();
    // The header and footer areas open, as the view command makes them.
    Doc->ToggleHeaderFooter(nullptr, 0, nullptr);
    // Taken after the header and footer areas are opened, so that the comparison at the end covers
    // what the command did and not the toggle.
    const std::string Before = Rtf();
    // UndoIndex is the position of the last entry, so adding one gives a count that works for an
    // empty history too.
    const int32_t Entries = Doc->UndoIndex + 1;
    EXPECT_TRUE(Run(cmInsertPageNumbers, [&](platform::TForm& F) {
        // The cast to a reference throws when another form opens, so a wrong dialog cannot pass
        // unnoticed.
        auto& P = dynamic_cast<TPageNumForm&>(F);
        test::Pick(P.PosCmbBx, 1);
        test::Pick(P.AlignCmbBx, 1);
        EXPECT_FALSE(P.FacingPages());
        test::Pick(P.AlignCmbBx, test::RowOf(P.AlignCmbBx, "Outside"));
        EXPECT_TRUE(P.FacingPages()) << "outside numbers preview a pair of pages";
        test::PressOk(F);
    }));
    // Row 1 of the position box is stored as it stands and means the foot of the page, as the
    // footer group in the RTF below confirms. "Outside" is looked up by its text and is stored as
    // 4.
    EXPECT_EQ(Options.PageNum.PageNumPos, 1);
    EXPECT_EQ(Options.PageNum.PageNumAlign, 4);
    const TSection& S = *Doc->Sections.front();
    // Outside numbers change sides between left and right pages, so the section needs separate odd
    // and even footers. That is why the RTF is searched for \footerr, the footer of right-hand
    // pages, and not for \footer.
    EXPECT_EQ(S.PageSetup.DifferentOddEven, 1) << "outside numbers on facing pages";
    const std::string After = Rtf();
    EXPECT_NE(After.find("\\footerr"), std::string::npos) << After;
    EXPECT_NE(After.find("PAGE"), std::string::npos) << After;
    // The history may grow by more than one entry here, yet the single Undo below has to bring it
    // back to Entries and reset the odd and even setting as well.
    EXPECT_GT(Doc->UndoIndex + 1, Entries);
    Doc->Undo();
    EXPECT_EQ(Doc->UndoIndex + 1, Entries);
    EXPECT_EQ(Doc->Sections.front()->PageSetup.DifferentOddEven, 0);

    // Cancel changes neither the document nor the placement.
    Options.PageNum.PageNumAlign = 2;
    // The stored alignment was just set to 2, which differs from the row 0 picked here, so a
    // dialog that saved its choice on Cancel would be caught.
    EXPECT_TRUE(Run(cmInsertPageNumbers, [&](platform::TForm& F) {
        test::Pick(dynamic_cast<TPageNumForm&>(F).AlignCmbBx, 0);
        test::PressCancel(F);
    }));
    EXPECT_EQ(Options.PageNum.PageNumAlign, 2);
    EXPECT_EQ(Rtf(), Before);
}

// Needs no document or window: the sample texts and the merging of the dialog's choice into a
// section's settings are plain functions.
TEST(PageNumberFormatRules, SamplesAndResult) {
    const char* Samples[PageNumberFormatCount] = {
        "1, 2, 3, 4, 5, 6, 7, ...", "a, b, c, d, e, f, g, ...", "A, B, C, D, E, F, G, ...",
        "i, ii, iii, iv, v, vi, vii, ...", "I, II, III, IV, V, VI, VII, ..."};
    for (int32_t F = 0; F < PageNumberFormatCount; ++F)
        EXPECT_EQ(PageNumberFormatSample(F), Samples[F]) << F;

    // In is what the section holds, Format and Start are what the dialog's controls say, and a
    // Start of -1 means continuing from the previous section. In the third row the low byte of
    // 0x1203 is already 3, so choosing format 3 is no change; choosing 1 in the fourth gives
    // 0x1201, with 0x1200 kept.
    struct TCase {
        TPageNumberSettings In;
        int32_t Format, Start;
        bool Changed;
        TPageNumberSettings Out;
    } Cases[] = {
        {{0, -1}, 0, -1, false, {0, -1}},        // nothing changed
        {{0, -1}, 0, 1, true, {0, 1}},           // "Start at:" shows 1
        {{0x1203, 7}, 3, 7, false, {0x1203, 7}}, // other bytes left alone
        {{0x1203, 7}, 1, 7, true, {0x1201, 7}},  // only the low byte replaced
        {{4, 12}, 4, -1, true, {4, -1}},         // continue from the previous
    };
    for (const TCase& C : Cases) {
        // Starts as the opposite of the expected answer, so the function has to write the flag in
        // both cases; one that left it untouched would fail.
        bool Changed = !C.Changed;
        const TPageNumberSettings Out = PageNumberFormatResult(C.In, C.Format, C.Start, Changed);
        EXPECT_EQ(Changed, C.Changed) << C.In.Format << " " << C.Format;
        EXPECT_EQ(Out.Format, C.Out.Format) << C.In.Format << " " << C.Format;
        EXPECT_EQ(Out.Start, C.Out.Start) << C.In.Format << " " << C.Format;
    }
}

TEST_F(SmallDialogsTest, PageNumberingFormatIsOneUndoableStep) {
    Open();
    ASSERT_TRUE(Manager.IsCommandEnabled(cmPageNumberingFormat));
    const std::string Before = Rtf();
    const size_t Undos = Doc->UndoList.size();
    // This reference is used again after the command and after Undo, so the test relies on both
    // editing the section object in place and not replacing it.
    const TSection& S = *Doc->Sections.front();
    // The checks on the freshly opened dialog rest on this: -1 is shown as the "continue" button
    // checked and an empty number box.
    ASSERT_EQ(S.PageNumberStart, -1);

    // OK with nothing changed, and Cancel after changes, leave the section alone.
    EXPECT_TRUE(Run(cmPageNumberingFormat, [&](platform::TForm& F) {
        auto& P = dynamic_cast<TPgnFmtForm&>(F);
        EXPECT_TRUE(P.ContRadBtn->Checked());
        EXPECT_EQ(P.InitNumUpDnEdt->Text(), "");
        test::PressOk(F);
    }));
    EXPECT_TRUE(Run(cmPageNumberingFormat, [&](platform::TForm& F) {
        auto& P = dynamic_cast<TPgnFmtForm&>(F);
        test::Pick(P.NumFmtCmbBx, 4);
        P.RestartRadBtn->SetChecked(true);
        test::PressCancel(F);
    }));
    EXPECT_EQ(Doc->UndoList.size(), Undos);
    EXPECT_EQ(Rtf(), Before);

    EXPECT_TRUE(Run(cmPageNumberingFormat, [&](platform::TForm& F) {
        auto& P = dynamic_cast<TPgnFmtForm&>(F);
        test::Pick(P.NumFmtCmbBx, 3);
        P.RestartRadBtn->SetChecked(true);
        // The handler is called by hand, so the number box is tested whether or not SetChecked
        // raises the click itself. The test for an empty handler avoids calling nothing.
        if (P.RestartRadBtn->OnClick) P.RestartRadBtn->OnClick(P.RestartRadBtn);
        EXPECT_EQ(P.InitNumUpDnEdt->Text(), "1") << "Start at: shows 1";
        P.ContRadBtn->SetChecked(true);
        if (P.ContRadBtn->OnClick) P.ContRadBtn->OnClick(P.ContRadBtn);
        EXPECT_EQ(P.InitNumUpDnEdt->Text(), "");
        // Typing a number while continuing chooses "Start at:".
        P.InitNumUpDnEdt->SetText("5");
        EXPECT_TRUE(P.RestartRadBtn->Checked());
        EXPECT_FALSE(P.ContRadBtn->Checked());
        test::PressOk(F);
    }));
    // The format number sits in the low byte, so the mask leaves out whatever the other bytes
    // hold.
    EXPECT_EQ(S.PageNumberFormat & 0xFF, 3);
    EXPECT_EQ(S.PageNumberStart, 5);
    // Format and start number were both changed, and together they make one entry, so one Undo
    // takes back both.
    EXPECT_EQ(Doc->UndoList.size(), Undos + 1);
    EXPECT_EQ(Doc->LastOperation()->Kind, PageNumbersKind);
    Doc->Undo();
    EXPECT_EQ(S.PageNumberStart, -1);
    EXPECT_EQ(Rtf(), Before);

    // A start number out of range keeps the dialog open with the edit's message.
    EXPECT_TRUE(Run(
        cmPageNumberingFormat,
        [&](platform::TForm& F) {
            auto& P = dynamic_cast<TPgnFmtForm&>(F);
            P.InitNumUpDnEdt->SetText("40000");
            test::PressOk(F);
            // mrNone means that OK did not end the dialog. Cancel then has to close it, and the
            // section keeps the settings it had.
            EXPECT_EQ(F.ModalResult(), platform::mrNone) << "stays open";
            test::PressCancel(F);
        },
        1));
    EXPECT_EQ(Rtf(), Before);
}

// The Page Numbers dialog's "&Format..." runs the numbering format command: a change made
// there stays whatever this dialog's end, and its Cancel button then reads "Close".
TEST_F(SmallDialogsTest, PageNumbersFormatButtonKeepsTheNewFormat) {
    Open();
    const TFoundationUiHooks Saved = FoundationUiHooks();
    TFoundationUiHooks H = Saved;
    // The Format button reaches the numbering command through this hook, so clicking it opens a
    // second dialog inside the first one's callback.
    H.RunCommand = [&](int32_t Command) { Manager.Execute(Command); };
    SetFoundationUiHooks(H);
    EXPECT_TRUE(Run(
        cmInsertPageNumbers,
        [&](platform::TForm& F) {
            // The same callback serves both dialogs. The inner one is tried with a pointer cast,
            // which gives null for the outer form where a reference cast would throw.
            if (auto* P = dynamic_cast<TPgnFmtForm*>(&F)) {
                test::Pick(P->NumFmtCmbBx, 4);
                test::PressOk(F);
                return;
            }
            auto& N = dynamic_cast<TPageNumForm&>(F);
            auto* Cancel = N.DlgButtons()->ButtonsByKind(dbkCancel);
            EXPECT_EQ(Cancel->Caption(), "Cancel");
            // Click returns after the inner dialog has been closed with OK, so the caption can be
            // checked on the next line.
            N.FormatBtn->Click();
            EXPECT_EQ(Cancel->Caption(), "Close");
            Cancel->Click();
        },
        2));
    // The hook's lambda captures this fixture; left installed, it would point at a destroyed
    // object once the test is over.
    SetFoundationUiHooks(Saved);
    EXPECT_EQ(Doc->Sections.front()->PageNumberFormat & 0xFF, 4);
}

TEST_F(SmallDialogsTest, PictureAtHalfSizeWithTheAspectLocked) {
    Open(PictureRtf);
    // "One " takes positions 0 to 3 and the picture counts as one character at position 4, so the
    // range from 4 to 5 holds just the picture.
    Doc->SetSelection(0, 4, 0, 5, 0);
    std::vector<TDocObject*> Objects;
    ASSERT_TRUE(Doc->GetSelectedObjects(&Objects));
    ASSERT_EQ(Objects.size(), 1u);
    const TObjectFormat Old = ObjectFormatOf(*Objects[0]);
    ASSERT_EQ(Old.Width, 2000);
    const std::string Before = Rtf();
    EXPECT_TRUE(Run(cmPictureFormat, [&](platform::TForm& F) {
        auto& P = dynamic_cast<TObjectFormatForm&>(F);
        // The lock has to be on before the width is typed, because it is what carries the 50 over
        // to the height.
        P.LockAspectChkBx->SetChecked(true);
        P.ZoomWidthEdt->SetText("50");
        EXPECT_EQ(P.ZoomHeightEdt->Value(), 50) << "the locked height follows";
        EXPECT_TRUE(P.WidthEdt->Enabled());
        EXPECT_NE(P.OrigSizeLbl->Caption().find("Original size: width = "), std::string::npos);
        test::PressOk(F);
    }));
    // The object pointer collected before the command is read again here and after Undo, so the
    // format has to change in the same object.
    const TObjectFormat New = ObjectFormatOf(*Objects[0]);
    EXPECT_EQ(New.ScaleX, 50);
    EXPECT_EQ(New.ScaleY, 50);
    EXPECT_EQ(New.LockAspect, 1);
    Doc->Undo();
    EXPECT_EQ(ObjectFormatOf(*Objects[0]), Old);
    EXPECT_EQ(Rtf(), Before);

    // Cancel, and a selection without pictures.
    EXPECT_TRUE(Run(cmPictureFormat, [&](platform::TForm& F) {
        dynamic_cast<TObjectFormatForm&>(F).ZoomWidthEdt->SetText("300");
        test::PressCancel(F);
    }));
    EXPECT_EQ(Rtf(), Before);
    Doc->SetSelection(0, 0, 0, 3, 0);
    // Any dialog that opened now would fail the test. The command still counts as handled and
    // answers with a message, whose opening words are checked below. The hook is cleared
    // afterwards so that it cannot fire later.
    platform::Application->OnModalBegin = [](platform::TComponent*) { FAIL() << "no dialog"; };
    EXPECT_TRUE(Manager.Execute(cmPictureFormat));
    platform::Application->OnModalBegin = nullptr;
    ASSERT_EQ(Env.Messages.Infos.size(), 1u);
    EXPECT_EQ(Env.Messages.Infos[0].rfind("The \"format picture\" operation", 0), 0u);
}

TEST_F(SmallDialogsTest, FontScaling120Percent) {
    Open();
    Doc->SetSelection(0, 0, 0, 5, 0);
    const std::string Before = Rtf();
    Options.Internal.LastFntScaleFactor = 200;
    EXPECT_TRUE(Run(cmProportionalFontScaling, [&](platform::TForm& F) {
        auto& S = dynamic_cast<TScaleFontForm&>(F);
        EXPECT_EQ(S.PercentageUpDnEdt->Value(), 200) << "the last percentage";
        S.PercentageUpDnEdt->SetText("120");
        test::PressOk(F);
    }));
    EXPECT_EQ(Options.Internal.LastFntScaleFactor, 120);
    TCharFormat Scaled;
    TDocRange R;
    // One character inside the scaled selection is enough to read the new size. Sizes are whole
    // half-points: 24 × 1.2 = 28.8, which is rounded to 29.
    MakeRange(0, 1, 0, 2, R);
    Doc->GetRangeCharFormat(R, Scaled, false);
    EXPECT_EQ(Scaled[cfSize], 29) << "12 pt (24 half-points) scaled to 120 %";
    Doc->Undo();
    EXPECT_EQ(Rtf(), Before);

    // 100 % changes nothing but is remembered; Cancel changes nothing at all.
    const size_t Undos = Doc->UndoList.size();
    // The percentage is stored on OK even when it leaves the text as it is, so 100 replaces the
    // 120 remembered above while the undo list keeps its length.
    EXPECT_TRUE(Run(cmProportionalFontScaling, [&](platform::TForm& F) {
        dynamic_cast<TScaleFontForm&>(F).PercentageUpDnEdt->SetText("100");
        test::PressOk(F);
    }));
    EXPECT_EQ(Options.Internal.LastFntScaleFactor, 100);
    EXPECT_TRUE(Run(cmProportionalFontScaling, [&](platform::TForm& F) {
        dynamic_cast<TScaleFontForm&>(F).PercentageUpDnEdt->SetText("300");
        test::PressCancel(F);
    }));
    EXPECT_EQ(Options.Internal.LastFntScaleFactor, 100);
    EXPECT_EQ(Doc->UndoList.size(), Undos);
    EXPECT_EQ(Rtf(), Before);
}

// Each command of these dialogs is enabled by its own rule.
TEST_F(SmallDialogsTest, EnabledRules) {
    const int32_t Ids[] = {cmPageSettings,      cmColumns,       cmFootnote,
                           cmInsertPageNumbers, cmPictureFormat, cmProportionalFontScaling};
    for (int32_t Id : Ids)
        EXPECT_FALSE(Manager.IsCommandEnabled(Id)) << "no document: " << Id;
    Open();
    for (int32_t Id : Ids)
        EXPECT_TRUE(Manager.IsCommandEnabled(Id)) << Id;
    // Stands for a header or footer area being edited. The document keeps just its address, so the
    // pointer is set back to null before this local goes away.
    TField Area;
    Doc->EditedHeaderFooter = &Area;
    EXPECT_FALSE(Manager.IsCommandEnabled(cmColumns));
    EXPECT_FALSE(Manager.IsCommandEnabled(cmFootnote));
    EXPECT_TRUE(Manager.IsCommandEnabled(cmPageSettings));
    Doc->EditedHeaderFooter = nullptr;
    Main.Tool = 2; // the Format Brush
    EXPECT_FALSE(Manager.IsCommandEnabled(cmProportionalFontScaling));
    EXPECT_TRUE(Manager.IsCommandEnabled(cmPictureFormat));
    Main.Tool = 0;
}

TEST_F(SmallDialogsTest, FontSizeListDialog) {
    // Starting from the defaults makes the Default button's state predictable: disabled at first,
    // enabled once a size has been added.
    Options.General.FontSizes = DefaultFontSizes();
    platform::Application->OnModalBegin = [](platform::TComponent* C) {
        auto& F = dynamic_cast<TFontSizesForm&>(*C);
        EXPECT_FALSE(F.DefaultBtn->Enabled());
        F.UpDnEdt->SetText("10.5");
        F.AddBtn->Click();
        EXPECT_EQ(F.LstBx->Items().Strings(F.LstBx->ItemIndex()), "10.5");
        EXPECT_TRUE(F.DefaultBtn->Enabled());
        F.LstBx->SetItemIndex(0);
        F.RemoveBtn->Click(); // 8 pt goes
        test::PressOk(F);
    };
    EXPECT_TRUE(ShowFontSizesDialog());
    platform::Application->OnModalBegin = nullptr;
    // Sizes are kept in half-points, so 10.5 becomes 21. With the first entry, 8 pt, removed, two
    // smaller sizes remain before it, which puts it at index 2.
    std::vector<int32_t> Expected = DefaultFontSizes();
    Expected.erase(Expected.begin());
    Expected.insert(Expected.begin() + 2, 21);
    EXPECT_EQ(Options.General.FontSizes, Expected);
}

} // namespace
} // namespace mv
