/*
 * Drives the hyphenation dialogs, the pattern list behind them and the box that picks a break.
 * Tests that open a dialog first put a handler in Application->OnModalBegin; the handler is given
 * the form, works its controls and sets the modal result, and the test then checks what the
 * opening call returned and what the document, options or language data hold. The fixture sends
 * message boxes to a recorder that answers from Messages.Answer, so the answer must be set before
 * the click that asks. The tests at the end use no fixture and cover the pattern rules and the
 * proposed file name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "document/Hooks.h"
#include "document/Par.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"
#include "foundation/Formats.h"
#include "foundation/Hooks.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/HyphenationForms.h"
#include "panels/ProofingDialogs.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Forms.h"
#include "proofing/Hyphenation.h"
#include "tests/panels/PanelTestDocs.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

using platform::Application;

// Returns the main text as UTF-8 so that a document can be compared before and after Undo;
// formatting takes no part in that comparison.
std::string HyphBodyText(TDoc& Doc) {
    TDocRange R;
    Doc.GetMainTextRange(R);
    WideString W;
    Doc.GetRangeTextW(R, false, W);
    return platform::WideToUtf8(W);
}

// Clicks the real button instead of setting mrOk, so the dialog's own checks run and may leave the
// modal result at mrNone.
void HyphClickOk(TStdDlgForm* Form) {
    Form->DlgButtons()->ButtonsByKind(dbkOK)->Click();
}

// Replaces the message presenter for the length of one test. The destructor's body runs while the
// members still exist, so the hook stops pointing at Messages before Messages is destroyed.
class HyphenationFormsTest : public ::testing::Test {
protected:
    HyphenationFormsTest() {
        // Must be read before the hook is replaced, or the destructor would put back the recorder
        // itself.
        OldPresenter = MsgDlgPresenter();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
    }
    ~HyphenationFormsTest() override {
        // The handlers capture locals of the test by reference, so none may stay installed once
        // the test has ended.
        Application->OnModalBegin = nullptr;
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
    }
    // Declared first, so it is built before the recorder and destroyed after it.
    TWindowlessRoot Root;
    test::TMessageRecorder Messages;
    TMsgDlgPresenter* OldPresenter = nullptr;
};

// Set in the options dialog and applied with OK: the document's settings change as one step
// that one Undo takes back; Cancel changes nothing.
TEST_F(HyphenationFormsTest, OptionsSetAndAppliedAsOneUndoableStep) {
    auto Doc = test::LoadRtfText(
        "{\\rtf1\\ansi\\hyphcaps0\\hyphhotz720\\hyphconsec2{\\fonttbl{\\f0 Arial;}}\\f0 "
        "Some text.\\par}");
    ASSERT_TRUE(Doc);
    // A copy, not a reference, because the settings change below. The three values are the flags,
    // the zone and the limit of consecutive lines: 0, 720 and 2 from the RTF above.
    const auto Before = Doc->HyphenationSettings;
    ASSERT_EQ(Before[0], 0);
    ASSERT_EQ(Before[1], 720);
    ASSERT_EQ(Before[2], 2);
    Application->OnModalBegin = [](platform::TComponent* M) {
        auto* Form = dynamic_cast<THyphOptForm*>(M);
        ASSERT_NE(Form, nullptr);
        EXPECT_FALSE(Form->AutoChkBx->Checked());
        EXPECT_EQ(Form->ConsecHyphLimitUpDnEdt->Text(), "2");
        Form->AutoChkBx->SetChecked(true);
        Form->CapsChkBx->SetChecked(true);
        // "No limit" in any case reads as 0; a zone out of range keeps the dialog open.
        Form->ConsecHyphLimitUpDnEdt->SetText("nO LiMiT");
        // The zone is kept as the dialog wrote it and put back later, so the test need not know
        // the unit shown; the 720 expected at the end proves the round trip.
        const std::string Zone = Form->HyphZoneUpDnEdt->Text();
        Form->HyphZoneUpDnEdt->SetText("0");
        HyphClickOk(Form);
        EXPECT_EQ(Form->ModalResult(), platform::mrNone);
        Form->HyphZoneUpDnEdt->SetText(Zone);
        HyphClickOk(Form);
        EXPECT_EQ(Form->ModalResult(), platform::mrOk);
    };
    const size_t Steps = Doc->UndoList.size();
    RunHyphenationCommand(*Doc, ShowHyphenationOptionsDialog);
    // Both check boxes end up in the first value as combined flags, the zone is unchanged, and "No
    // limit" turned the 2 into 0.
    EXPECT_EQ(Doc->HyphenationSettings,
              (std::array<int32_t, 3>{TDoc::HyphAutomatic | TDoc::HyphCapitals, 720, 0}));
    EXPECT_EQ(Doc->UndoList.size(), Steps + 1);
    Doc->Undo();
    EXPECT_EQ(Doc->HyphenationSettings, Before);

    // The document is back at Before here, so a check box change that leaked through Cancel would
    // show in the comparison below.
    Application->OnModalBegin = [](platform::TComponent* M) {
        auto* Form = dynamic_cast<THyphOptForm*>(M);
        ASSERT_NE(Form, nullptr);
        Form->AutoChkBx->SetChecked(true);
        Form->SetModalResult(platform::mrCancel);
    };
    RunHyphenationCommand(*Doc, ShowHyphenationOptionsDialog);
    EXPECT_EQ(Doc->HyphenationSettings, Before);
}

// Starts with automatic hyphenation on and presses Manual twice, answering No and then Yes. Only
// the Yes closes the dialog, with HyphOptManual as the result and Automatic cleared in the
// caller's options.
TEST_F(HyphenationFormsTest, ZeroShowsNoLimitAndManualAsksToSwitchAutomaticOff) {
    THyphOptions O;
    O.Automatic = true;
    O.Zone = 360;
    O.Limit = 0;
    int Asked = 0;
    Application->OnModalBegin = [&](platform::TComponent* M) {
        auto* Form = dynamic_cast<THyphOptForm*>(M);
        ASSERT_NE(Form, nullptr);
        EXPECT_EQ(Form->ConsecHyphLimitUpDnEdt->Text(), "No limit");
        // The box already shows "No limit", so it is moved to 4 first; the following 0 is then a
        // real change that has to be turned back into words.
        Form->ConsecHyphLimitUpDnEdt->SetText("4");
        Form->ConsecHyphLimitUpDnEdt->SetText("0");
        EXPECT_EQ(Form->ConsecHyphLimitUpDnEdt->Text(), "No limit");
        // No: back to the dialog, automatic hyphenation still on.
        Messages.Answer = mbNo;
        Form->ManualBtnClick();
        // Counted between the two clicks: 1 here and 2 after the dialog show that each click asked
        // exactly once.
        Asked = int(Messages.Questions.size());
        EXPECT_EQ(Form->ModalResult(), platform::mrNone);
        EXPECT_TRUE(Form->AutoChkBx->Checked());
        Messages.Answer = mbYes;
        Form->ManualBtnClick();
        EXPECT_NE(Form->ModalResult(), platform::mrNone);
    };
    EXPECT_EQ(ShowHyphenationOptionsDialog(O, 0x409), HyphOptManual);
    EXPECT_EQ(Asked, 1);
    ASSERT_EQ(Messages.Questions.size(), 2u);
    EXPECT_NE(Messages.Questions[0].find("Manual and Automatic hyphenation cannot be run "
                                         "concurrently."),
              std::string::npos);
    EXPECT_FALSE(O.Automatic);
    // The limit went in as 0, was shown as "No limit" and must come back as 0, not as the 4 typed
    // in between.
    EXPECT_EQ(O.Limit, 0);
    EXPECT_EQ(O.Zone, 360);
}

// Cancel in the options dialog takes back what its customisation dialog changed; OK keeps it.
// OK in the customisation dialog with a pattern not added asks first.
TEST_F(HyphenationFormsTest, CustomisedWordsKeptOnOkTakenBackOnCancel) {
    // This is the manager's shared data, not a copy, so the test saves the forms and the Changed
    // flag and restores both at the end. Key 9 is the primary language of the 0x409 passed to the
    // dialog: 0x409 & 0x3FF = 9.
    TLangHyphData& Data = GetHyphManager().GetLangData(9);
    const auto Forms = Data.UserForms;
    const bool Changed = Data.Changed;
    // Cancel has to run first. After an OK run the pattern would already be in the list, so Add
    // would be disabled and the check for its absence would fail.
    for (const bool Ok : {false, true}) {
        // One handler serves two nested dialogs: the Customize click below opens the second one,
        // which enters this handler again and takes the first branch.
        Application->OnModalBegin = [&](platform::TComponent* M) {
            if (auto* C = dynamic_cast<TCustomizeHyphForm*>(M)) {
                // Typed with stray blanks on purpose; both the list and the question must show the
                // normalised "zyx-wvu-tsr".
                C->PatternEdt->SetText(" zyx-wvu - tsr ");
                EXPECT_TRUE(C->AddBtn->Enabled());
                C->DlgButtons()->ButtonsByKind(dbkOK)->Click(); // asks; No keeps it open
                EXPECT_EQ(C->ModalResult(), platform::mrNone);
                C->AddBtnClick();
                EXPECT_EQ(C->PatternLstBx->Items().Strings(C->PatternLstBx->ItemIndex()),
                          "zyx-wvu-tsr");
                EXPECT_FALSE(C->AddBtn->Enabled());
                // The pattern is in the list now, so this OK closes without asking, which is why
                // one question is expected in total.
                C->DlgButtons()->ButtonsByKind(dbkOK)->Click();
                EXPECT_EQ(C->ModalResult(), platform::mrOk);
                return;
            }
            auto* Form = dynamic_cast<THyphOptForm*>(M);
            ASSERT_NE(Form, nullptr);
            Form->CustomizeBtn->Click();
            Form->SetModalResult(Ok ? platform::mrOk : platform::mrCancel);
        };
        Messages.Answer = mbNo;
        // Drops the questions of the previous round, so the count of 1 below holds for each round
        // by itself.
        Messages.Clear();
        THyphOptions O;
        O.Zone = 360;
        EXPECT_EQ(ShowHyphenationOptionsDialog(O, 0x409), Ok ? HyphOptOk : HyphOptCancel);
        ASSERT_EQ(Messages.Questions.size(), 1u);
        EXPECT_NE(Messages.Questions[0].find("without adding the \"zyx-wvu-tsr\" pattern"),
                  std::string::npos);
        const bool Has = std::find(Data.UserForms.begin(), Data.UserForms.end(), "zyx-wvu-tsr") !=
                         Data.UserForms.end();
        EXPECT_EQ(Has, Ok);
        // OK must set the flag; Cancel must leave it as it was before the test, whether that was
        // set or not.
        EXPECT_EQ(Data.Changed, Ok || Changed);
    }
    Data.SetUserLines(Forms);
    Data.Changed = Changed;
}

// Patterns saved one a line load back into both lists; a file with control characters is
// refused with a message and changes nothing.
TEST_F(HyphenationFormsTest, PatternFilesSaveLoadAndRefuseDamage) {
    test::TempDir Dir;
    // A separate object instead of the manager's data, so nothing needs restoring afterwards.
    TLangHyphData Data(9);
    Data.SetUserLines({"ta-ble", "com-bi-na-tion"});
    TCustomizeHyphForm Form(nullptr, Data, "");
    EXPECT_EQ(Form.PatternLstBx->Count(), 2);
    const std::string Saved = (Dir / "saved.txt").string();
    ASSERT_TRUE(Form.SavePatterns(Saved));
    // Mixes CR LF with LF, blanks, doubled and trailing hyphens and an empty line. The temporary
    // stream is closed at the end of this statement, so the file is complete before it is loaded.
    std::ofstream(Dir / "other.txt", std::ios::binary) << " draught \r\nwa--ter-\n\nta-ble\n";
    ASSERT_TRUE(Form.LoadPatterns((Dir / "other.txt").string()));
    // Loading replaces the list instead of adding to it: "com-bi-na-tion" is gone. The result is
    // sorted, and "wa--ter-" has become "wa-ter".
    EXPECT_EQ(Form.List.Forms, (std::vector<AnsiString>{"draught", "ta-ble", "wa-ter"}));
    std::ofstream(Dir / "bad.txt", std::ios::binary) << "ta-ble\n\x01\x02zz\n";
    EXPECT_FALSE(Form.LoadPatterns((Dir / "bad.txt").string()));
    ASSERT_EQ(Messages.Errors.size(), 1u);
    EXPECT_EQ(Form.List.Forms.size(), 3u);
    ASSERT_TRUE(Form.LoadPatterns(Saved));
    EXPECT_EQ(Form.List.Forms, (std::vector<AnsiString>{"com-bi-na-tion", "ta-ble"}));
    // Keys are the forms without hyphens, held in the same order as Forms, so an index is valid
    // for both lists.
    EXPECT_EQ(Form.List.Keys, (std::vector<AnsiString>{"combination", "table"}));
}

// The box's selection: the last suggestion within the limits; a click picks the nearest
// boundary, clamped into the limits.
TEST_F(HyphenationFormsTest, BoxSelectsWithinTheLimits) {
    THyphenationBox Box(nullptr);
    Box.SetWord("hyphenation", {2, 6, 9}, 1, 3, 1252); // breaks allowed after 2..8 letters
    // The suggestion at 9 lies beyond the last allowed boundary, 8, so the one before it is
    // selected.
    EXPECT_EQ(Box.Selected(), 6);
    EXPECT_EQ(Box.PointAt(0), 2) << "left of the left limit: the first allowed boundary";
    EXPECT_EQ(Box.PointAt(Box.BoundaryX(4) + 1), 4);
    // Boundary 11 is the end of the word; a point 50 pixels further right still gives 8.
    EXPECT_EQ(Box.PointAt(Box.BoundaryX(11) + 50), 8);
    Box.SetWord("hyphenation", {9}, 1, 3, 1252);
    // The sole suggestion is outside the limits, so nothing is selected.
    EXPECT_EQ(Box.Selected(), -1);
    Box.SetWord("ab", {}, 1, 2, 1252);
    // The limits leave no boundary in a two-letter word, so there is no nearest one and the result
    // is -1.
    EXPECT_EQ(Box.PointAt(5), -1);
}

// The function's result tells whether the dialog was answered, and Chosen tells how: Yes gives the
// selected boundary, No gives -1 with a true result, and Cancel gives false.
TEST_F(HyphenationFormsTest, ManualDialogGivesTheChosenPoint) {
    struct TCase {
        int ClickAt; // boundary clicked, -1 none
        platform::TModalResult Result;
        bool Ok;
        int32_t Chosen;
    };
    // With suggestions 2 and 6, no click leaves the last one, 6, selected. Boundary 4 is not a
    // suggestion but can still be clicked and confirmed.
    const TCase Cases[] = {{-1, platform::mrYes, true, 6},
                           {4, platform::mrYes, true, 4},
                           {4, platform::mrNo, true, -1},
                           {4, platform::mrCancel, false, 99}};
    for (const TCase& C : Cases) {
        Application->OnModalBegin = [&](platform::TComponent* M) {
            auto* Form = dynamic_cast<TManualHyphForm*>(M);
            ASSERT_NE(Form, nullptr);
            EXPECT_TRUE(Form->Lbl2->Visible());
            EXPECT_TRUE(Form->YesBtn->Enabled());
            if (C.ClickAt >= 0)
                Form->Box->MouseDown(platform::mbLeft, {}, Form->Box->BoundaryX(C.ClickAt), 5);
            Form->SetModalResult(C.Result);
        };
        // 99 cannot be a boundary of an 11-letter word, so finding it afterwards proves that
        // Cancel did not write to Chosen.
        int32_t Chosen = 99;
        EXPECT_EQ(ShowManualHyphenationDialog("hyphenation", 9, {2, 6}, 1, 2, Chosen), C.Ok);
        EXPECT_EQ(Chosen, C.Chosen) << C.ClickAt << " " << C.Result;
    }
    // Without suggestions nothing is selected and only "Don't Hyphenate" can be the answer.
    Application->OnModalBegin = [&](platform::TComponent* M) {
        auto* Form = dynamic_cast<TManualHyphForm*>(M);
        ASSERT_NE(Form, nullptr);
        EXPECT_FALSE(Form->Lbl2->Visible());
        EXPECT_FALSE(Form->YesBtn->Enabled());
        // A click alone makes Yes available, even though no break was suggested.
        Form->Box->MouseDown(platform::mbLeft, {}, Form->Box->BoundaryX(3), 5);
        EXPECT_TRUE(Form->YesBtn->Enabled());
        Form->SetModalResult(platform::mrYes);
    };
    int32_t Chosen = -1;
    EXPECT_TRUE(ShowManualHyphenationDialog("hyphenation", 9, {}, 1, 2, Chosen));
    EXPECT_EQ(Chosen, 3);
}

// Manual hyphenation of a document: the word at a line end is offered, and the optional
// hyphen goes where the user clicked; one Undo takes the run back.
TEST_F(HyphenationFormsTest, ManualHyphenationInsertsAnOptionalHyphenWhereConfirmed) {
    // Gives the document code the dialog services as its proofing hook, since HyphenateRange below
    // is expected to open the manual dialog.
    test::SetDocumentHook(&TDocumentHooks::Proofing, &ProofingDialogServices());
    // The text is 3240 - 360 - 360 = 2520 twips wide, or 1.75 inches, so at 12 points the long
    // word does not fit behind "Words ".
    auto Doc =
        test::LoadRtfText("{\\rtf1\\ansi\\paperw3240\\margl360\\margr360{\\fonttbl{\\f0 Arial;}}"
                          "\\f0\\fs24\\lang1033 Words internationalization words.\\par}");
    ASSERT_TRUE(Doc);
    const std::string Before = HyphBodyText(*Doc);
    std::string Offered;
    int32_t Chosen = -1;
    Application->OnModalBegin = [&](platform::TComponent* M) {
        auto* Form = dynamic_cast<TManualHyphForm*>(M);
        if (!Form) {
            ADD_FAILURE() << "not the manual hyphenation dialog";
            return;
        }
        // Kept to prove that the dialog opened: if no word is offered, the handler does not run
        // and this stays empty.
        Offered = Form->Caption();
        // A click far right: the last break that still fits on the line.
        Form->Box->MouseDown(platform::mbLeft, {}, Form->Box->Width() + 100, 5);
        Chosen = Form->Box->Selected();
        EXPECT_EQ(Chosen, Form->Box->LastAllowed());
        Form->SetModalResult(platform::mrYes);
    };
    Doc->SelectAll();
    const auto R = Doc->HyphenateRange(Doc->HyphenationSettings);
    EXPECT_FALSE(R.Cancelled);
    ASSERT_FALSE(Offered.empty()) << "no word was offered";
    // The optional hyphen stands after the chosen letters of "internationalization".
    ASSERT_GT(Chosen, 1);
    std::vector<int32_t> Hyphens;
    const TPar& P = Doc->Par(0);
    for (int32_t I = 0; I < P.Chars.Size; ++I)
        if (P.Chars.Data[I] == scOptionalHyphen) Hyphens.push_back(I);
    // "Words " fills positions 0 to 5, so the long word starts at 6 and the hyphen stands at 6 +
    // Chosen; a choice of 5 would put it at 11. Comparing whole vectors also rules out a second
    // hyphen.
    EXPECT_EQ(Hyphens, std::vector<int32_t>{6 + Chosen}) << Offered;
    Doc->Undo();
    EXPECT_EQ(HyphBodyText(*Doc), Before);
}

} // namespace
} // namespace mv

namespace mv {
namespace {

// Follows one list through its life. Add, FindPrefix and Delete return an index into the sorted
// list, with -1 for no match or an empty list.
TEST(HyphUserListTest, PatternsNormaliseAddReplaceAndDelete) {
    struct TCase {
        const char* Text;
        const char* Form;
    };
    const TCase Cases[] = {{" com - bi--na-tion ", "com-bi-na-tion"},
                           {"---draught-", "draught"},
                           {"a---b", "a-b"},
                           {" - ", ""}};
    for (const TCase& C : Cases)
        EXPECT_EQ(THyphUserList::Normalise(C.Text), C.Form) << C.Text;

    THyphUserList L;
    EXPECT_EQ(L.Add("ta-ble", -1), 0);
    // Also 0, because "combination" sorts before "table" and pushes it to index 1.
    EXPECT_EQ(L.Add("com-bi-na-tion", -1), 0);
    EXPECT_EQ(L.Keys, (std::vector<AnsiString>{"combination", "table"}));
    // The prefix is matched against the key without regard to case, so "TA" finds "table".
    EXPECT_EQ(L.FindPrefix("TA"), 1);
    EXPECT_EQ(L.FindPrefix("x"), -1);
    // A form equal to one in the list cannot be added; one with the selected form's key
    // replaces it.
    EXPECT_FALSE(L.CanAdd("ta-ble"));
    EXPECT_FALSE(L.CanAdd(""));
    // The key "table" is already there, but the hyphens stand elsewhere, so it counts as a
    // different form.
    EXPECT_TRUE(L.CanAdd("tab-le"));
    EXPECT_TRUE(L.Replaces(1, "Tab-le"));
    EXPECT_FALSE(L.Replaces(0, "tab-le"));
    // With entry 1 selected and the same key, the new form takes that entry's place, so the list
    // keeps two entries.
    EXPECT_EQ(L.Add("Tab-le", 1), 1);
    EXPECT_EQ(L.Forms, (std::vector<AnsiString>{"com-bi-na-tion", "Tab-le"}));
    EXPECT_EQ(L.Keys.size(), 2u);
    // Deleting the last form selects the one before it.
    EXPECT_EQ(L.Delete(1), 0);
    EXPECT_EQ(L.Delete(0), -1);
    EXPECT_TRUE(L.Forms.empty());
}

// The folder starts empty, so number 1 is proposed; once a file of that name exists, the next call
// moves on to 2.
TEST(HyphUserListTest, ProposedSaveNameSkipsExistingFiles) {
    test::TempDir Dir;
    const std::string Folder = Dir.path().string();
    EXPECT_EQ(std::filesystem::path(ProposedHyphPatternsFileName(Folder)).filename(),
              "Hyphenation Patterns 1.txt");
    std::ofstream(std::filesystem::path(Folder) / "Hyphenation Patterns 1.txt") << "x";
    EXPECT_EQ(std::filesystem::path(ProposedHyphPatternsFileName(Folder)).filename(),
              "Hyphenation Patterns 2.txt");
}

} // namespace
} // namespace mv
