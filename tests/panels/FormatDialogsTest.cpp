// The font, paragraph and tabs dialogs as a user meets them: opened from their commands on a
// small document, values set, OK; Cancel changes nothing; one Undo takes each change back.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/WriterOutput.h"
#include "foundation/CommandIds.h"
#include "foundation/FormatDescr.h"
#include "foundation/Hooks.h"
#include "foundation/Options.h"
#include "foundation/TabTables.h"
#include "foundation/Units.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/ColorPalForm.h"
#include "panels/EditTabsForm.h"
#include "panels/FontFormatForm.h"
#include "panels/PanelCommands.h"
#include "panels/ParFormatForm.h"
#include "panels/ParFormatRules.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "shell/commands/CommandParams.h"
#include "tests/shell/ShellTestEnv.h"

namespace mv {
namespace format_dialogs_test {

using platform::Application;
using platform::TComponent;

// Runs the formatting commands against a generated document with a small fake main window and
// command host in place of the application's own. A dialog is answered from the global
// Application->OnModalBegin, which must be set before the command or Show function is called,
// because that call returns only when the dialog has closed. Results are read from the dialog's
// record while it is open and from the document afterwards; comparing the RTF before and after
// shows that Cancel or Undo left no trace. The tests of search formats, the full tab table and the
// colour controls bypass the commands and open their windows directly. Options, the tab manager,
// the paragraph clipboard and the foundation hooks are global state shared with other tests.
struct TMain : TInterfaceRefresh, TWindowModes {
    int32_t Tool = 0;
    int32_t ToolMode() override { return Tool; }
};

// Active may be null, which stands for no open document; the commands are then expected to be
// disabled.
struct THost : TCommandHost {
    TDoc* Active = nullptr;
    TDoc* ActiveDoc() override { return Active; }
};

// The whole document as RTF: what "unchanged" means byte for byte.
std::string RtfOf(TDoc& Doc) {
    // O.Target only points at M, so M has to live until the bytes are copied into the string. The
    // copy uses M.Size and does not rely on a terminating zero.
    TMemory M;
    TDocSavingOptions O;
    O.ToMemory = true;
    O.Target = &M;
    O.Format = 0;
    Doc.GetWholeRange(O.Range);
    EXPECT_EQ(DocFiles(Doc).SaveToFile(O), 0);
    return std::string(reinterpret_cast<const char*>(M.Data), size_t(M.Size));
}

// Presses the real button instead of setting the modal result, so the dialog's own validation can
// still refuse to close.
void ClickOk(TStdDlgForm* F) {
    F->DlgButtons()->ButtonsByKind(dbkOK)->Click();
}
void ClickCancel(TStdDlgForm* F) {
    F->DlgButtons()->ButtonsByKind(dbkCancel)->Click();
}

// Types text into an edit as the user does (its change handler runs).
void TypeInto(platform::TEdit* E, const std::string& Text) {
    E->SetFocus();
    E->SetText(Text);
}

class FormatDialogsTest : public ::testing::Test {
protected:
    // Main must stay declared before Env, which is constructed from it: members are built in this
    // order and destroyed in reverse.
    TMain Main;
    test::TShellTestEnv Env{Main};
    THost Host;
    TCommandManager M;
    TPanelCommandWindows Windows;
    TDoc* Doc = nullptr;

    // The document gets the text "Alpha beta" in paragraphs 0 to 2, and is made the host's active
    // one so that the commands have something to act on.
    void SetUp() override {
        M.SetHost(&Host);
        RegisterCommandHandlers(M);
        M.SetCommandWindows(&Windows);
        Doc = &Env.OpenGenerated(3, "Alpha beta");
        Host.Active = Doc;
    }
    void TearDown() override {
        Application->OnModalBegin = nullptr;
        // Windows is declared after M and so is destroyed first; without this the manager would be
        // left with a pointer to a dead object.
        M.SetCommandWindows(nullptr);
    }

    // Runs Command; the dialog it opens gets Answer (a further modal window, such as the
    // tab position dialog, gets the next answers in Then).
    template <class TForm>
    void Run(int32_t Command, std::function<void(TForm*)> Answer,
             std::vector<std::function<void(TComponent*)>> Then = {}, const void* Param = nullptr) {
        // Both counters live on this stack frame and are captured by reference by the handler
        // below.
        int Seen = 0;
        size_t Next = 0;
        Application->OnModalBegin = [&](TComponent* C) {
            // Only the first window of type TForm goes to Answer. A later one, even of the same
            // type, takes the next entry of Then, in the order the windows open.
            if (auto* F = dynamic_cast<TForm*>(C); F && Seen == 0) {
                ++Seen;
                Answer(F);
                return;
            }
            // A fatal assertion leaves only this handler, not the test; it stops Then from being
            // indexed past its end.
            ASSERT_LT(Next, Then.size()) << "an unexpected window";
            Then[Next++](C);
        };
        if (Param)
            EXPECT_TRUE(M.ExecuteWithParam(Command, Param));
        else
            EXPECT_TRUE(M.Execute(Command));
        // The handler refers to locals of this call, so it must be gone before Run returns.
        Application->OnModalBegin = nullptr;
        // A command that opens nothing would otherwise pass unnoticed, as would an answer in Then
        // that no window asked for.
        EXPECT_EQ(Seen, 1) << "the dialog of " << Command << " was not shown";
        EXPECT_EQ(Next, Then.size());
    }

    TCharFormat CharAt(int32_t Par, int32_t Char) {
        TDocPos P;
        MakePos(Par, Char, P);
        TCharFormat F;
        Doc->GetCharFormatAt(P, F);
        return F;
    }
    // Characters 0 to 5 of paragraph 0 are "Alpha"; index 2 is therefore inside the selection and
    // index 7, in "beta", outside it.
    void SelectFirstWord() { Doc->SetSelection(0, 0, 0, 5, 0); }
};

TEST_F(FormatDialogsTest, CommandsAreEnabledWithADocument) {
    for (int32_t Id : {cmFontFormat, cmFindFontFormat, cmReplaceFontFormat, cmParagraphFormat,
                       cmFindParagraphFormat, cmReplaceParagraphFormat, cmTabs, cmTabsAt})
        EXPECT_TRUE(M.IsCommandEnabled(Id)) << Id;
    // With the Format Brush on the paragraph dialog edits the brush; the style sheet waits.
    EXPECT_TRUE(M.IsCommandEnabled(cmStyle));
    Main.Tool = 2;
    EXPECT_TRUE(M.IsCommandEnabled(cmParagraphFormat));
    EXPECT_FALSE(M.IsCommandEnabled(cmStyle));
    // The tool is reset first, so that only the missing document can explain the disabled command
    // below.
    Main.Tool = 0;
    Host.Active = nullptr;
    EXPECT_FALSE(M.IsCommandEnabled(cmFontFormat));
}

TEST_F(FormatDialogsTest, FontDialogFormatsTheSelectionAsOneUndoableChange) {
    SelectFirstWord();
    const std::string Before = RtfOf(*Doc);
    const size_t Undo = Doc->UndoList.size();
    Run<TFontFormatForm>(cmFontFormat, [](TFontFormatForm* F) {
        F->BoldChkBx->SetChecked(true);
        // Sizes are typed in points and kept in half-points, so 14 becomes 28; the untouched text
        // stays at 24, which is 12 pt.
        TypeInto(F->FontSizeEdt, "14");
        F->UStyleCmbBx->SetItemIndex(3); // double
        // The index is set from code here, so the dialog is told of the change explicitly; its
        // handler then updates the record and enables the underline colour.
        F->Manager->ControlChanged(F->UStyleCmbBx);
        EXPECT_TRUE(F->UColorCmbBx->Enabled());
        EXPECT_EQ(F->Rec.Size, 28);
        ClickOk(F);
    });
    const TCharFormat In = CharAt(0, 2), Out = CharAt(0, 7);
    EXPECT_EQ(In.Bold, 1);
    EXPECT_EQ(In.Size, 28);
    EXPECT_EQ(In.Underline, 3);
    EXPECT_EQ(Out.Bold, 0);
    EXPECT_EQ(Out.Size, 24);
    EXPECT_EQ(Out.Underline, 0);
    // Bold, size and underline were three edits in the dialog but must reach the document as a
    // single undo step.
    EXPECT_EQ(Doc->UndoList.size(), Undo + 1);
    Doc->Undo();
    EXPECT_EQ(RtfOf(*Doc), Before);
}

TEST_F(FormatDialogsTest, FontDialogCrossEffectsAndInvalidSize) {
    SelectFirstWord();
    const std::string Before = RtfOf(*Doc);
    Run<TFontFormatForm>(cmFontFormat, [](TFontFormatForm* F) {
        // Emboss on an automatic colour makes it white; Shadow undoes both.
        F->EmbossChkBx->SetChecked(true);
        EXPECT_EQ(F->Rec.Color, 0xFFFFFF);
        EXPECT_EQ(F->ColorCmbBx->SelectedColor(), 0xFFFFFF);
        F->ShadChkBx->SetChecked(true);
        EXPECT_FALSE(F->EmbossChkBx->Checked());
        EXPECT_EQ(F->Rec.Color, AutoColor);
        // Superscript then subscript: only one stays.
        F->SupChkBx->SetChecked(true);
        F->SubChkBx->SetChecked(true);
        EXPECT_FALSE(F->SupChkBx->Checked());
        EXPECT_EQ(F->Rec.Script, 2);
        // "Expanded" from normal spacing gives 1 pt.
        F->Pages->SetActivePage(F->SpacingPage);
        F->IntervalTypeCmbBx->SetItemIndex(1);
        F->Manager->ControlChanged(F->IntervalTypeCmbBx);
        // The record holds twips and the edit hundredths of a point: 1 pt is 20 in the one and 100
        // in the other.
        EXPECT_EQ(F->Rec.Spacing, 20);
        EXPECT_EQ(F->IntervalValUpDnEdt->Value(), 100);
        // An invalid size keeps the last valid value and keeps the dialog open on OK.
        F->Pages->SetActivePage(F->FontPage);
        TypeInto(F->FontSizeEdt, "2000");
        EXPECT_EQ(F->Rec.Size, 24);
        ClickOk(F);
        // mrNone means OK was refused and the dialog is still running, so Cancel has to follow or
        // the modal call would not return.
        EXPECT_EQ(F->ModalResult(), mrNone);
        ClickCancel(F);
    });
    EXPECT_EQ(RtfOf(*Doc), Before);
}

TEST_F(FormatDialogsTest, CancelLeavesEveryDocumentAsItWas) {
    SelectFirstWord();
    const std::string Before = RtfOf(*Doc);
    const size_t Undo = Doc->UndoList.size();
    Run<TFontFormatForm>(cmFontFormat, [](TFontFormatForm* F) {
        F->ItalicChkBx->SetChecked(true);
        ClickCancel(F);
    });
    Run<TParFormatForm>(cmParagraphFormat, [](TParFormatForm* F) {
        F->KeepWithNextChkBx->SetChecked(true);
        ClickCancel(F);
    });
    // The list starts without stops, so this also runs Delete with nothing selected.
    Run<TEditTabsForm>(cmTabs, [](TEditTabsForm* F) {
        F->DeleteClick();
        ClickCancel(F);
    });
    EXPECT_EQ(RtfOf(*Doc), Before);
    EXPECT_EQ(Doc->UndoList.size(), Undo);
}

TEST_F(FormatDialogsTest, ParagraphDialogSetsIndentsAndKeepWithNext) {
    // The selection ends three characters into paragraph 1. Paragraph formats apply to whole
    // paragraphs, so 0 and 1 change completely and 2 stays as it was.
    Doc->SetSelection(0, 0, 1, 3, 0);
    const std::string Before = RtfOf(*Doc);
    const size_t Undo = Doc->UndoList.size();
    Run<TParFormatForm>(cmParagraphFormat, [](TParFormatForm* F) {
        // Left 1 inch shown; an outdent of half an inch keeps the leftmost line there.
        F->LIUpDnEdt->SetValue(TwipsToUnits(1440));
        F->FICmbBx->SetItemIndex(flkOutdent);
        // Called by hand after setting the index, to run the dialog's reaction to a user's choice.
        F->FICmbBx->OnChange(F->FICmbBx);
        EXPECT_EQ(F->Rec.FirstIndent, -720);
        EXPECT_EQ(F->Rec.LeftIndent, 2160);
        F->RIUpDnEdt->SetValue(100); // hundredths of the unit
        TypeInto(F->SpaceBeforeUpDnEdt, "auto");
        EXPECT_EQ(F->Rec.SpaceBefore, AutoSpacing);
        F->LineSpacingCmbBx->SetItemIndex(5); // Multiple: 3 lines
        F->LineSpacingCmbBx->OnChange(F->LineSpacingCmbBx);
        // The edit counts hundredths of a line, the document 240ths: 300 is 3 lines, stored as 3 *
        // 240 = 720 with rule 1.
        EXPECT_EQ(F->LineSpacingValUpDnEdt->Value(), 300);
        F->Pages->SetActivePage(F->BreaksPage);
        F->KeepWithNextChkBx->SetChecked(true);
        ClickOk(F);
    });
    for (int32_t P : {0, 1}) {
        const TParFormat& F = Doc->Par(P).ParFormat;
        EXPECT_EQ(F.LeftIndent, 2160) << P;
        EXPECT_EQ(F.FirstIndent, -720) << P;
        // Converted with the same unit function the dialog's values use, so the check does not
        // depend on which unit is set.
        EXPECT_EQ(F.RightIndent, UnitsToTwips(100)) << P;
        EXPECT_EQ(F.SpaceBefore, AutoSpacing) << P;
        EXPECT_EQ(F.LineSpacing, 720) << P;
        EXPECT_EQ(F.LineSpacingRule, 1) << P;
        EXPECT_EQ(F.KeepWithNext, 1) << P;
    }
    EXPECT_EQ(Doc->Par(2).ParFormat.KeepWithNext, 0);
    EXPECT_EQ(Doc->Par(2).ParFormat.LeftIndent, 0);
    EXPECT_EQ(Doc->UndoList.size(), Undo + 1);
    Doc->Undo();
    EXPECT_EQ(RtfOf(*Doc), Before);
}

TEST_F(FormatDialogsTest, TabsDialogAddsADecimalTabWithADotLeader) {
    const std::string Before = RtfOf(*Doc);
    const size_t Undo = Doc->UndoList.size();
    // Builds an answer for the tab position dialog. Twips is captured by value because the
    // returned function runs long after this call has ended.
    auto Position = [](int32_t Twips) {
        return [Twips](TComponent* C) {
            auto* F = dynamic_cast<TEditTabStopForm*>(C);
            ASSERT_NE(F, nullptr);
            F->TabStopUpDnEdt->SetFocus();
            // The position is typed as text in the current unit and in the edit's own format,
            // since the edit would have to parse whatever a user enters.
            F->TabStopUpDnEdt->SetText(F->TabStopUpDnEdt->FormatValue(TwipsToUnits(Twips)));
            ClickOk(F);
        };
    };
    Run<TEditTabsForm>(cmTabs,
                       [](TEditTabsForm* F) {
                           EXPECT_FALSE(F->EditTabStopBtn->Enabled());
                           // Opens the position dialog on top of this one, so the first entry of
                           // Then runs before AddClick returns; the second AddClick below uses the
                           // other entry.
                           F->AddClick();
                           ASSERT_EQ(F->TabStopLstBx->Count(), 1);
                           F->AlignBtns[tkDecimal]->SetChecked(true);
                           F->LeaderBtns[tlDots]->SetChecked(true);
                           // Adding the same place again only selects it.
                           F->AddClick();
                           EXPECT_EQ(F->TabStopLstBx->Count(), 1);
                           // The existing stop must keep its alignment: a second add that replaced
                           // it would fall back to a new stop's settings.
                           EXPECT_TRUE(F->AlignBtns[tkDecimal]->Checked());
                           ClickOk(F);
                       },
                       {Position(2880), Position(2880)});
    // A paragraph stores only the number of a table registered with the tab manager, and the stops
    // inside are packed, hence the lookup here and the unpacking below.
    const TTabTable* T = TabManager->GetTable(Doc->Par(0).ParFormat.TabTable);
    ASSERT_NE(T, nullptr);
    ASSERT_EQ(T->Count(), 1);
    EXPECT_EQ(UnpackTabStop(T->Tabs[0]), (TTabStopRec{2880, tkDecimal, tlDots}));
    EXPECT_EQ(Doc->UndoList.size(), Undo + 1);
    Doc->Undo();
    EXPECT_EQ(RtfOf(*Doc), Before);
}

// Search formats keep not-set fields: empty edits and grayed boxes stay not set, and "Set
// Undefined State" takes a field back out; the language never comes back set.
TEST_F(FormatDialogsTest, RecordsWithNotSetFields) {
    // The reset leaves every field not set, so the three assigned here are the only ones the
    // dialog can show as known; Italic appears grayed for that reason.
    TCharFormat Font;
    ResetCharFormat(Font);
    Font.Size = 24;
    Font.Bold = 1;
    Font.Language = 1033;
    Application->OnModalBegin = [](TComponent* C) {
        auto* F = dynamic_cast<TFontFormatForm*>(C);
        ASSERT_NE(F, nullptr);
        EXPECT_EQ(F->ItalicChkBx->State(), platform::cbGrayed);
        TypeInto(F->FontSizeEdt, "");
        EXPECT_EQ(F->Rec.Size, NotSet);
        // Unlike clearing the box, which would store "not bold", this removes bold from the search
        // altogether.
        F->SetUndefined(F->BoldChkBx);
        EXPECT_EQ(F->BoldChkBx->State(), platform::cbGrayed);
        ClickOk(F);
    };
    ASSERT_TRUE(ShowFontFormatDialog(Font, fdAllowUndefined, 9000));
    EXPECT_EQ(Font.Size, NotSet);
    EXPECT_EQ(Font.Bold, NotSet);
    EXPECT_EQ(Font.Italic, NotSet);
    EXPECT_EQ(Font.Language, NotSet);

    // Without not-set fields a cleared size keeps its value.
    TCharFormat Plain = DefaultCharFormat;
    // The same empty edit as above, but with flags 0 there is no such thing as a not-set size, so
    // the default one has to survive OK.
    Application->OnModalBegin = [](TComponent* C) {
        auto* F = dynamic_cast<TFontFormatForm*>(C);
        ASSERT_NE(F, nullptr);
        TypeInto(F->FontSizeEdt, "");
        ClickOk(F);
    };
    ASSERT_TRUE(ShowFontFormatDialog(Plain, 0, 9000));
    EXPECT_EQ(Plain.Size, DefaultCharFormat.Size);

    TParFormat Par;
    ResetParFormat(Par);
    Par.OutlineLevel = 3;
    // Page sizes are in twips, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches, leaving 6.5
    // inches between the margins.
    TPageSetup Page{};
    Page.PageWidth = 12240;
    Page.PageHeight = 15840;
    Page.LeftMargin = Page.RightMargin = 1440;
    // The clipboard is filled directly, with an outline level of 0 against the record's 3, so a
    // paste that took the level over would show in the final check.
    ParFormatClipboard.Filled = true;
    ResetParFormat(ParFormatClipboard.ParFormat);
    ParFormatClipboard.ParFormat.OutlineLevel = 0;
    ParFormatClipboard.ParFormat.Alignment = 2;
    Application->OnModalBegin = [](TComponent* C) {
        auto* F = dynamic_cast<TParFormatForm*>(C);
        ASSERT_NE(F, nullptr);
        EXPECT_TRUE(F->LIUpDnEdt->TextW().empty());
        EXPECT_EQ(F->AlignCmbBx->ItemIndex(), -1);
        EXPECT_EQ(F->KeepWithNextChkBx->State(), platform::cbGrayed);
        // Paste takes the alignment but never the outline level.
        F->PasteClick();
        EXPECT_EQ(F->AlignCmbBx->ItemIndex(), 2);
        F->KeepWithNextChkBx->SetChecked(true);
        ClickOk(F);
    };
    ASSERT_TRUE(ShowParFormatDialog(Par, Page, pdAllowUndefined, 10000));
    // The clipboard is global; emptied here so that later tests do not find a format to paste.
    ParFormatClipboard = TParFormatClipboard{};
    EXPECT_EQ(Par.KeepWithNext, 1);
    EXPECT_EQ(Par.Alignment, 2);
    EXPECT_EQ(Par.OutlineLevel, 3);
    EXPECT_EQ(Par.LeftIndent, NotSet);
    EXPECT_EQ(Par.SpaceBefore, NotSet);
    EXPECT_EQ(Par.PageBreakBefore, NotSet);
}

TEST_F(FormatDialogsTest, TabsDialogRefusesAStopBeyondFifty) {
    TTabTable Full;
    for (int32_t i = 0; i < MaxTabs; ++i)
        Full.Add(PackTabStop(100 * (i + 1), tkLeft, tlNone));
    // Registers stops at 100, 200 and so on up to MaxTabs of them, and opens the form on that
    // table without any document.
    TTabsRecord R;
    R.TabTable = TabManager->RegisterTable(Full);
    auto* F = platform::TForm::Create<TEditTabsForm>(nullptr, R, true);
    EXPECT_FALSE(F->DefTabStopUpDnEdt->Visible());
    // Earlier messages may already be in the list, so the test looks for exactly one more.
    const size_t Shown = Env.Messages.Texts.size();
    F->AddClick(); // no position is asked for
    ASSERT_EQ(Env.Messages.Texts.size(), Shown + 1);
    EXPECT_EQ(Env.Messages.Texts.back(),
              "The Number of Tab Positions in a Tab Table cannot exceed 50.");
    EXPECT_EQ(F->Edit.Table.Count(), MaxTabs);
    // Created without an owner, so the test has to delete it.
    delete F;
}

TEST_F(FormatDialogsTest, ColourBoxPicksFromItsPopup) {
    auto* Form = new platform::TForm(nullptr);
    auto* Box = new TColorPalComboBox(Form);
    Box->SetParent(Form);
    Box->SetBounds(10, 10, 120, 22);
    int Changes = 0;
    // Counts picks: the two clicks below raise it to 2, and closing by Escape must leave it there.
    Box->OnChange = [&](platform::TObject*) { ++Changes; };
    Form->Show();
    Box->DropDown();
    TColorPalForm* Pop = Box->PopupForm();
    EXPECT_TRUE(ColorPopupOpen());
    EXPECT_EQ(Pop->ClientHeight(), 148); // 40 colours, one special button
    // Button 0 is the special "Auto" one and the 40 colours follow, so colour n of the palette,
    // counted from 0, is button n + 1.
    ASSERT_EQ(Pop->Buttons.size(), 41u);
    Pop->Buttons[1]->Click(); // black
    EXPECT_FALSE(ColorPopupOpen());
    EXPECT_FALSE(Pop->Visible());
    EXPECT_EQ(Box->SelectedColor(), 0);
    Box->DropDown();
    Pop->Buttons[0]->Click(); // "Auto"
    EXPECT_EQ(Box->SelectedColor(), ColorAuto);
    EXPECT_EQ(Changes, 2);
    // Escape closes without a pick.
    Box->DropDown();
    uint16_t Esc = platform::VK_ESCAPE;
    Pop->KeyDown(Esc, {});
    EXPECT_FALSE(ColorPopupOpen());
    EXPECT_EQ(Changes, 2);
    delete Form;
}

// "More Colors..." picks through the colour dialog; the palette editor replaces the palette
// on OK only.
TEST_F(FormatDialogsTest, MoreColorsAndThePaletteEditor) {
    // The hook is global, so the old one is kept and put back at the end of the test.
    const auto OldDialog = FoundationHooks().RunColorDialog;
    test::SetFoundationHook(&TFoundationHooks::RunColorDialog, [](int32_t& Color) {
        Color = 0x123456;
        return true;
    });
    auto* Form = new platform::TForm(nullptr);
    auto* Box = new TColorPalComboBox(Form);
    Box->SetParent(Form);
    Form->Show();
    Box->DropDown();
    Box->PopupForm()->MoreBtn->Click();
    EXPECT_EQ(Box->SelectedColor(), 0x123456);
    // The picked colour is also remembered in the options, not only in the box.
    EXPECT_EQ(Options.Colors.MoreCols, 0x123456);
    delete Form;

    // With no stored palette the editor starts from the 40 default colours, which is why the last
    // row is 39.
    Options.Colors.ColPal.clear();
    auto Edit = [](bool Confirm) {
        Application->OnModalBegin = [Confirm](TComponent* C) {
            auto* F = dynamic_cast<TEditColPalFrm*>(C);
            ASSERT_NE(F, nullptr);
            EXPECT_EQ(F->List.Selected, 39); // the last row
            F->NewBtn->Click();              // the chosen colour is appended and selected
            EXPECT_EQ(F->List.Selected, 40);
            // Swaps the new colour with the row above, so it moves from 40 to 39 and the selection
            // goes with it; Delete then removes it and leaves the former last default selected at
            // 39.
            F->UpBtn->Click();
            EXPECT_EQ(F->List.Colors[39], 0x123456);
            F->DelBtn->Click();
            EXPECT_EQ(F->List.Colors.size(), 40u);
            EXPECT_EQ(F->List.Selected, 39);
            F->NewBtn->Click();
            Confirm ? ClickOk(F) : ClickCancel(F);
        };
        return ShowCustomizeColorsDialog();
    };
    // Cancel comes first: the palette stays empty, so the second run starts from the same 40 rows
    // and the same checks hold in it.
    EXPECT_FALSE(Edit(false));
    EXPECT_TRUE(Options.Colors.ColPal.empty());
    EXPECT_TRUE(Edit(true));
    // 40 defaults plus the new colour make 41, and the automatic colour is stored in front of
    // them.
    ASSERT_EQ(Options.Colors.ColPal.size(), 42u);
    EXPECT_EQ(Options.Colors.ColPal.front(), ColorAuto);
    EXPECT_EQ(Options.Colors.ColPal.back(), 0x123456);
    Application->OnModalBegin = nullptr;
    test::SetFoundationHook(&TFoundationHooks::RunColorDialog, OldDialog);
}

} // namespace format_dialogs_test
} // namespace mv
