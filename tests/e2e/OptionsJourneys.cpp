// Journeys through the Options dialog: opened from its menu, every page visited, a setting
// changed and confirmed (the document window's caption shows the full path at once), Cancel
// leaving the settings as they were, the colour scheme page applying and saving a scheme, and
// the document formats dialog reached from the General page, the file associations
// dialog taking and giving back an extension on a desktop of the journey's own, and the
// Optional Messages dialog switching a question off with an assumed answer.
#include <string>
#include <vector>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/MessageDlgForm.h"
#include "foundation/ui/OptionalMsgFrm.h"
#include "foundation/ui/StrEditFrm.h"
#include "panels/ColorPalForm.h"
#include "panels/ColorSchemeEdit.h"
#include "panels/DocFmtAssocFrm.h"
#include "panels/OptEdFrm.h"
#include "panels/OptionsRules.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/MdiClient.h"
#include "platform/ui/StdCtrls.h"
#include "shell/FileAssoc.h"
#include "shell/MainForm.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/DialogOracle.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/shell/FakeDesktop.h"

namespace mv::journey {
namespace {

// Works the Options dialog and the dialogs around it with scripted answers, then checks the global
// settings, the window or the fake desktop for the effect. A step hands over its answers before it
// sends the menu command: AnswerDialogs takes one handler for each dialog in the order they open,
// and AnswerEveryDialog takes a single handler that tells the dialogs apart by type. Dialogs can
// nest, so a second handler may run while the first is still inside a button press. The settings
// are shared with the other journeys, which is why tests note values at the start and put several
// of them back at the end. Within the class, Options is the helper that casts the dialog, so the
// global settings are written mv::Options.
class OptionsDialog : public TJourney {
protected:
    static void Ok(platform::TComponent* Dialog) { PressDialogButton(Dialog, dbkOK); }
    static void Cancel(platform::TComponent* Dialog) { PressDialogButton(Dialog, dbkCancel); }
    // Throws instead of using a fatal assertion, which needs a function returning void; there
    // would be no form to return a reference to.
    static TOptionsEditorForm& Options(platform::TComponent* Dialog) {
        auto* F = dynamic_cast<TOptionsEditorForm*>(Dialog);
        if (!F) throw std::runtime_error("the Options dialog was expected");
        return *F;
    }
    // Clicks through the tabs from the first to the last.
    static void VisitEveryPage(TOptionsEditorForm& F) {
        for (int I = 0; I < F.Pages->PageCount(); ++I) {
            F.Pages->SetActivePageIndex(I);
            EXPECT_EQ(F.Pages->ActivePage()->Caption(), OptionsPageNames[size_t(I)]);
        }
    }
};

TEST_F(OptionsDialog, ChangeASettingAndSeeItTakeEffect) {
    const std::string File = WriteRtf("caption.rtf", "Some text");
    Step("open a document with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    // Serves twice: as the value Cancel must keep, and to decide how many presses the next step
    // needs.
    const bool FullPaths = mv::Options.General.FullPaths;
    const std::string UserName = mv::Options.General.UsrName;
    Step("Options from the menu: every page, a user name, then Cancel", [&] {
        AnswerDialogs({[this](platform::TComponent* D) {
            TOptionsEditorForm& F = Options(D);
            VisitEveryPage(F);
            F.Pages->SetActivePageIndex(opGeneral);
            // Ctrl+Tab to the next page: Help follows it to that page's topic.
            F.UserNameEdt->SetFocus();
            Key(platform::VK_TAB, Ctrl);
            EXPECT_EQ(F.Pages->ActivePageIndex(), opGeneral + 1);
            // A page's topic is the base topic plus the page's index, so moving one page on raises
            // it by one.
            EXPECT_EQ(F.HelpTopic(), OptionsHelpTopic + opGeneral + 1);
            F.Pages->SetActivePageIndex(opGeneral);
            // An edit and a check box are both changed, so Cancel has to drop a text and a switch.
            RetypeEdit(F.UserNameEdt, "Nobody");
            PressControl(F.Box("FullPathsChkBx"));
            Cancel(D);
        }});
        Menu(cmOptions);
    });
    EXPECT_EQ(mv::Options.General.UsrName, UserName) << "Cancel keeps the settings";
    EXPECT_EQ(mv::Options.General.FullPaths, FullPaths);

    Step("Options: show full paths on, OK", [&] {
        AnswerDialogs({[FullPaths](platform::TComponent* D) {
            TOptionsEditorForm& F = Options(D);
            // A press toggles the box, and it must end up on. If it starts on, two presses take it
            // off and on again; if it starts off, the single press below is enough.
            if (FullPaths) PressControl(F.Box("FullPathsChkBx"));
            PressControl(F.Box("FullPathsChkBx"));
            Ok(D);
        }});
        Menu(cmOptions);
    });
    EXPECT_TRUE(mv::Options.General.FullPaths);
    // The document was opened before the change, so the caption must be rebuilt by the dialog's OK
    // and not by opening the file again.
    EXPECT_NE(Form().Caption().find(File), std::string::npos) << Form().Caption();

    Step("Options: show full paths off again, OK", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            // The step before left the box on, so one press turns it off.
            PressControl(Options(D).Box("FullPathsChkBx"));
            Ok(D);
        }});
        Menu(cmOptions);
    });
    EXPECT_EQ(Form().Caption().find(File), std::string::npos) << Form().Caption();

    // Drag & Drop off: files dragged from the desktop are no longer taken; on again, they are.
    const bool DragDrop = mv::Options.Edit.DragDrop;
    // Each pass of the loop presses the box once without looking at its state; the passes give off
    // and then on only from this start.
    ASSERT_TRUE(DragDrop) << "the journeys start with Drag & Drop on";
    for (const bool On : {false, true}) {
        Step(On ? "Options: Drag & Drop on, OK" : "Options: Drag & Drop off, OK", [&] {
            AnswerDialogs({[](platform::TComponent* D) {
                TOptionsEditorForm& F = Options(D);
                F.Pages->SetActivePageIndex(opEdit);
                PressControl(F.Box("DragDropChkBx"));
                Ok(D);
            }});
            Menu(cmOptions);
        });
        EXPECT_EQ(mv::Options.Edit.DragDrop, On);
        // A null drop target means the window isn't registered for drops. The option has to change
        // the registration, not just the stored value.
        EXPECT_EQ(platform::DropTargetOf(Main().MdiClient) != nullptr, On)
            << "the main window takes dropped files as the option says";
    }
}

TEST_F(OptionsDialog, ColourSchemeAppliedSavedAndKept) {
    // Both the colours in use and the list of own schemes are noted: the first is put back by hand
    // at the end, the second must come back through the dialog.
    const std::string Colors = mv::Options.Colors.Colors;
    const auto UserSchemes = mv::Options.Colors.UsrSchemes;
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("Colors page: Deep Blue, Apply, Cancel", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            TOptionsEditorForm& F = Options(D);
            F.Pages->SetActivePageIndex(opColors);
            F.Colors->ColorSchemeCmbBx->SetItemIndex(1);
            // Called by hand after the index is set from code, so that the page takes over the
            // chosen scheme.
            F.Colors->SchemeChosen();
            PressControl(F.Colors->ApplyBtn);
            // Apply writes to the global settings while the dialog is still open, so Cancel has
            // something to take back.
            EXPECT_FALSE(mv::Options.Colors.Colors.empty());
            Cancel(D);
        }});
        Menu(cmOptions);
    });
    EXPECT_EQ(mv::Options.Colors.Colors, Colors) << "Cancel takes the applied colours back";

    Step("Colors page: Mustard Mood with a ruler colour saved as mine, OK", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
                           TOptionsEditorForm& F = Options(D);
                           F.Pages->SetActivePageIndex(opColors);
                           TColorSchemePage& P = *F.Colors;
                           P.ColorSchemeCmbBx->SetItemIndex(2);
                           P.SchemeChosen();
                           // One colour of its own, so that no built-in scheme matches.
                           P.ColorElementLstBx->SetItemIndex(csRulerText);
                           P.ElementChosen();
                           P.ColorCmbBx->SetSelectedColor(0x123456);
                           // The colour was set from code, so the change handler is run by hand to
                           // carry it into the scheme.
                           P.ColorCmbBx->OnChange(P.ColorCmbBx);
                           // Opens the name dialog, which the second handler answers; only after
                           // that does this handler go on to OK.
                           PressControl(P.SaveColSchemeAsBtn);
                           Ok(D);
                       },
                       [](platform::TComponent* D) {
                           auto* Name = dynamic_cast<TStrEditForm*>(D);
                           ASSERT_NE(Name, nullptr);
                           RetypeEdit(Name->StrEdt, "Journey Mustard");
                           Ok(D);
                       }});
        Menu(cmOptions);
    });
    ASSERT_FALSE(mv::Options.Colors.UsrSchemes.empty());
    // A new scheme is added at the end of the list, as a pair of name and colours.
    EXPECT_EQ(mv::Options.Colors.UsrSchemes.back().first, "Journey Mustard");
    // Saving a scheme also leaves it in use.
    EXPECT_EQ(mv::Options.Colors.Colors, mv::Options.Colors.UsrSchemes.back().second);

    Step("Colors page: back to Standard, delete my scheme, OK", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            TOptionsEditorForm& F = Options(D);
            F.Pages->SetActivePageIndex(opColors);
            TColorSchemePage& P = *F.Colors;
            // Own schemes come after the built-in ones, so the last row is the scheme just saved.
            P.ColorSchemeCmbBx->SetItemIndex(P.ColorSchemeCmbBx->Items().Count() - 1);
            P.SchemeChosen();
            PressControl(P.DelColSchemeAsBtn);
            // Deleting comes first and Standard is chosen afterwards, so the dialog ends on a
            // scheme that still exists.
            P.ColorSchemeCmbBx->SetItemIndex(0);
            P.SchemeChosen();
            Ok(D);
        }});
        Menu(cmOptions);
    });
    EXPECT_EQ(mv::Options.Colors.UsrSchemes, UserSchemes);
    // Standard is stored as an empty text, not as a list of its colours.
    EXPECT_TRUE(mv::Options.Colors.Colors.empty());
    // The step above always ends on Standard, so the colours in use at the start are put back by
    // hand.
    mv::Options.Colors.Colors = Colors;
}

TEST_F(OptionsDialog, DocumentFormatsFromTheGeneralPage) {
    const std::string Before = mv::Options.General.DefDocTemplates.DefDocFmt;
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("Options: Formats & Templates, DOCX by default, OK, OK", [&] {
        // One handler for all dialogs is used because their number isn't fixed: a message about a
        // template may or may not come up. What is neither of the two known forms is treated as a
        // message and answered with Return.
        AnswerEveryDialog([](platform::TComponent* D) {
            if (auto* M = dynamic_cast<TDocFmtAssocForm*>(D)) {
                // Row 2 is DOCX and row 0 is RTF, as the checks after the two steps show.
                M->DocFmtCmbBx->SetItemIndex(2);
                M->DefaultFormatChosen();
                Ok(D);
                return;
            }
            if (auto* F = dynamic_cast<TOptionsEditorForm*>(D)) {
                // The press opens the formats dialog, which comes to this same handler and takes
                // the branch above; OK for the Options dialog follows once it has closed.
                PressControl(F->FormatsBtn);
                Ok(D);
                return;
            }
            AnswerMessage(platform::VK_RETURN)(D); // a template file not found
        });
        Menu(cmOptions);
    });
    EXPECT_EQ(mv::Options.General.DefDocTemplates.DefDocFmt, "DOCX");
    Step("Document Formats & Templates from its menu: back, OK", [&] {
        // Here the formats dialog is opened directly by its own command, so no branch for the
        // Options dialog is needed.
        AnswerEveryDialog([Before](platform::TComponent* D) {
            if (auto* M = dynamic_cast<TDocFmtAssocForm*>(D)) {
                M->DocFmtCmbBx->SetItemIndex(0);
                M->DefaultFormatChosen();
                Ok(D);
                return;
            }
            AnswerMessage(platform::VK_RETURN)(D);
        });
        Menu(cmDocumentFormatsAndTemplates);
    });
    EXPECT_EQ(mv::Options.General.DefDocTemplates.DefDocFmt, "RTF");
    // The dialog was set to RTF whatever the default was before, so the noted value is put back.
    mv::Options.General.DefDocTemplates.DefDocFmt = Before;
}

TEST_F(OptionsDialog, FileAssociationsTakenAndGivenBack) {
    test::TUserFolders Desktop;
    // Another program holds the type at the start, so that dissociating has an earlier owner to
    // give it back to.
    Desktop.Desktop.Defaults["text/rtf"] = "other.desktop";
    Step("File Associations from the menu: associate RTF, Yes, OK, Close", [&] {
        // The press on the associate button raises a question and then a message. The two answers
        // after this handler meet them while it is still running.
        AnswerDialogs({[](platform::TComponent* D) {
                           auto* F = dynamic_cast<TAssociateForm*>(D);
                           ASSERT_NE(F, nullptr);
                           // With no extension taken yet there is nothing to dissociate.
                           EXPECT_FALSE(F->UnAssocBtn->Enabled());
                           F->CmbBx->SetFocus();
                           F->CmbBx->SetText("RTF");
                           PressControl(F->AssocBtn);
                           ASSERT_EQ(F->LstBx->Count(), 1);
                           // The extension typed in capitals is listed in small letters.
                           EXPECT_EQ(F->LstBx->Items().Strings(0), "rtf");
                           // The dialog is left through its cancel button, yet the association
                           // stays: it takes effect when confirmed, not on closing.
                           Cancel(D); // "Close"
                       },
                       AnswerMessage('Y'), AnswerMessage(platform::VK_RETURN)});
        Menu(cmFileAssociations);
    });
    EXPECT_EQ(Desktop.Desktop.Defaults["text/rtf"], DesktopEntryId);
    Step("File Associations: dissociate rtf, Yes, OK, Close", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
                           auto* F = dynamic_cast<TAssociateForm*>(D);
                           ASSERT_NE(F, nullptr);
                           PressControl(F->UnAssocBtn);
                           // The only entry is gone, and the list is disabled with it.
                           EXPECT_FALSE(F->LstBx->Enabled());
                           Cancel(D);
                       },
                       AnswerMessage('Y'), AnswerMessage(platform::VK_RETURN)});
        Menu(cmFileAssociations);
    });
    // The earlier owner is restored, rather than the entry being left empty.
    EXPECT_EQ(Desktop.Desktop.Defaults["text/rtf"], "other.desktop");

    // Run from a removable drive the program leaves the desktop's associations alone and says
    // which operation it refused, by the command's hint.
    const TDriveServices SavedDrives = DriveServices();
    const std::string SavedFile = ProgramFileName, SavedDrive = ProgramDrive;
    // Every path counts as removable from here on, whatever the drive really is.
    DriveServices().IsRemovableDrivePath = [](const std::string&) { return true; };
    SetProgramLocation("/media/u/STICK/Mervolin/mervolin", "/media/u/STICK");
    std::string Told;
    Step("File Associations from a removable drive: refused, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* Box) {
            // The text is read before the answer closes the box. AnswerMessage only makes a
            // handler, so it is called at once with the same box.
            if (auto* Shown = dynamic_cast<TMessageDlgWindow*>(Box)) Told = Shown->Logic().Text;
            AnswerMessage(platform::VK_RETURN)(Box);
        }});
        Menu(cmFileAssociations);
    });
    // Both the drive functions and the program's location are put back, since later journeys share
    // them.
    DriveServices() = SavedDrives;
    SetProgramLocation(SavedFile, SavedDrive);
    EXPECT_NE(Told.find("The \"File associations\" operation is not possible when Mervolin is "
                        "used on a removable drive."),
              std::string::npos)
        << Told;
    EXPECT_EQ(Desktop.Desktop.Defaults["text/rtf"], "other.desktop");
}

// The Optional Messages dialog from the General page: question 8 (the page size check before
// two-sided printing) switched off with Ignore assumed is kept after OK and OK, and Cancel in
// the dialog keeps it. A question the Options dialog asks itself, answered with "Do not ask
// again", stays remembered after the Options dialog's OK.
TEST_F(OptionsDialog, OptionalMessagesSwitchedOffAndKept) {
    // A reference, so the checks below see what each dialog stored; Before is a copy taken for
    // putting the answers back.
    std::vector<uint8_t>& Answers = mv::Options.Internal.OptMsgs;
    const std::vector<uint8_t> Before = Answers;
    // Covers the entries used below, 8 and 40.
    ASSERT_GE(Answers.size(), 48u);
    ASSERT_EQ(Answers[8], 0) << "the journeys start with every question asked";
    constexpr int Question8Item = 13; // its place in the dialog's list
    // A click on the item's text, then Space toggles its box.
    const auto ToggleQuestion8 = [](TOptionalMsgForm& M) {
        // The list isn't in the order of the question numbers: item 13 stands for question 8. This
        // stops the toggle from hitting another question if the order changes.
        ASSERT_EQ(M.QuestionOf(Question8Item), 8);
        const TRect R = M.ChkLstBx->ItemRect(Question8Item);
        const int X = (R.Left + R.Right) / 2, Y = (R.Top + R.Bottom) / 2;
        M.ChkLstBx->SetFocus();
        test::SendMouse(M.ChkLstBx, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
        test::SendMouse(M.ChkLstBx, platform::mbLeft, X, Y, {}, test::TMouseKind::Up);
        test::SendKey(M.ChkLstBx, platform::VK_SPACE);
    };
    const auto OpenFromGeneralPage = [](platform::TComponent* D) {
        TOptionsEditorForm& F = Options(D);
        F.Pages->SetActivePageIndex(opGeneral);
        PressControl(F.OptMsgsBtn);
        Ok(D);
    };

    TOracleFaults Faults;
    bool HiddenWhileAsked = false;
    std::vector<std::string> Offered;
    Step("Options: Optional Messages, question 8 off with Ignore assumed, OK, OK", [&] {
        AnswerEveryDialog([&](platform::TComponent* D) {
            auto* M = dynamic_cast<TOptionalMsgForm*>(D);
            // The handler runs twice. The Options dialog comes first and is sent on to its button,
            // whose press opens the Optional Messages dialog and brings the handler back with that
            // one.
            if (!M) return OpenFromGeneralPage(D);
            // The dialog's faults and the hidden answer box are noted before the toggle changes
            // the window, and checked once the step is over.
            Faults = WindowFaults(M);
            HiddenWhileAsked = !M->AnswerCmbBx->Visible() && !M->Lbl2->Visible();
            ToggleQuestion8(*M);
            ASSERT_TRUE(M->AnswerCmbBx->Visible());
            for (int I = 0; I < M->AnswerCmbBx->Items().Count(); ++I)
                Offered.push_back(M->AnswerCmbBx->Items().Strings(I));
            EXPECT_EQ(M->AnswerCmbBx->ItemIndex(), 0) << "No is assumed at first";
            M->AnswerCmbBx->SetFocus();
            // One key down moves from "No" in row 0 to "Ignore" in row 1.
            test::SendKey(M->AnswerCmbBx, platform::VK_DOWN);
            Ok(D);
        });
        Menu(cmOptions);
    });
    EXPECT_EQ(Faults, TOracleFaults{});
    EXPECT_TRUE(HiddenWhileAsked) << "no assumed answer for a question that is asked";
    EXPECT_EQ(Offered, (std::vector<std::string>{"No", "Ignore"}));
    // The top bit says the question is no longer asked and the low bits hold the assumed button:
    // 0x80 + 6 gives 0x86. An entry of 0 means the question is asked.
    EXPECT_EQ(Answers[8], 0x86) << "not asked, Ignore (button 6) assumed";

    Step("Options: Optional Messages, question 8 asked again, Cancel, OK", [&] {
        AnswerEveryDialog([&](platform::TComponent* D) {
            auto* M = dynamic_cast<TOptionalMsgForm*>(D);
            if (!M) return OpenFromGeneralPage(D);
            ToggleQuestion8(*M);
            EXPECT_FALSE(M->AnswerCmbBx->Visible());
            // Only the inner dialog is cancelled; the Options dialog is still closed with OK,
            // which must not store the dropped change.
            Cancel(D);
        });
        Menu(cmOptions);
    });
    EXPECT_EQ(Answers[8], 0x86) << "Cancel keeps the answers";

    ASSERT_TRUE(mv::Options.Edit.ViduzIrir) << "the journeys start with Viduz Irir on";
    // A remembered answer would keep the question from coming up, and the next step needs it to
    // appear.
    ASSERT_EQ(Answers[40], 0);
    Step("Options: Spellcheck As-You-Type off, Do not ask again, Yes, OK", [&] {
        AnswerEveryDialog([](platform::TComponent* D) {
            // Messages are sorted out first, because Options(D) throws for a window of another
            // type.
            if (auto* W = dynamic_cast<TMessageDlgWindow*>(D)) {
                ASSERT_NE(W->DontAskChkBx(), nullptr);
                // Ticked before Yes is pressed, as that press closes the window and stores the
                // answer together with the tick.
                PressControl(W->DontAskChkBx());
                PressControl(W->ButtonOf(mbYes));
                return;
            }
            TOptionsEditorForm& F = Options(D);
            F.Pages->SetActivePageIndex(opSpellcheck);
            // Switching this box off raises the question handled above, so the handler is entered
            // again before OK is pressed here.
            PressControl(F.SpellBoxes[0]);
            Ok(D);
        });
        Menu(cmOptions);
    });
    // No step pressed a box for this setting: it went off through the Yes to the question.
    EXPECT_FALSE(mv::Options.Edit.ViduzIrir);
    // Button 0 adds nothing to the top bit, so Yes is stored as plain 0x80, which still differs
    // from the 0 of a question that is asked.
    EXPECT_EQ(Answers[40], 0x80) << "not asked again, Yes (button 0) assumed";

    Step("Options: Spellcheck As-You-Type on, Viduz Irir too, OK", [&] {
        AnswerEveryDialog([](platform::TComponent* D) {
            // Answers Yes to whatever is asked on the way back; the step also works if no question
            // comes.
            if (auto* W = dynamic_cast<TMessageDlgWindow*>(D)) {
                PressControl(W->ButtonOf(mbYes));
                return;
            }
            TOptionsEditorForm& F = Options(D);
            F.Pages->SetActivePageIndex(opSpellcheck);
            PressControl(F.SpellBoxes[0]);
            Ok(D);
        });
        Menu(cmOptions);
    });
    EXPECT_TRUE(mv::Options.Edit.ViduzIrir);
    // Puts back all answers at once, so later journeys are asked their questions again.
    Answers = Before;
}

} // namespace
} // namespace mv::journey
