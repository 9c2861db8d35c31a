// Dialog base classes run offscreen: the button row's places, closing through Cancel,
// Enter and Esc with key preview, help topics, floating windows and the form manager.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/ValidCmp.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"

namespace mv {
namespace {

namespace mr = mv::platform;

// A standard dialog with an edit, built the way dialogs build their layout.
class TTestDialog : public TStdDlgForm {
public:
    // Each digit in Indexes asks for one button: 0 is OK, 1 is Cancel and 2 is Apply. The default
    // row has OK and Cancel.
    explicit TTestDialog(platform::TComponent* AOwner, const char* Indexes = "01") : TStdDlgForm(AOwner) {
        BeginLoading();
        SetClientSize(300, 200);
        DlgButtons()->SetButtonIndexes(Indexes);
        Edit = new platform::TEdit(this);
        Edit->SetParent(this);
        Edit->SetBounds(10, 10, 100, 21);
        EndLoading();
    }
    // The base class runs first because it settles the modal result for the clicked button.
    // Setting mrNone afterwards takes that result back and keeps the dialog open; in the other
    // order it would be overwritten.
    void ButtonsClick(platform::TObject* Sender) override {
        TStdDlgForm::ButtonsClick(Sender);
        Clicks.push_back(Sender);
        if (KeepOpenOnCancel && Sender == DlgButtons()->ButtonsByKind(dbkCancel))
            SetModalResult(mr::mrNone);
    }
    // Key is passed by reference, and zero means that the key is used up. It is recorded before
    // that, so PreviewKeys lists F5 although the edit never gets it.
    void KeyDown(uint16_t& Key, platform::TShiftState Shift) override {
        PreviewKeys.push_back(Key);
        if (Key == platform::VK_F5) Key = 0; // the form takes it; the edit never sees it
        TStdDlgForm::KeyDown(Key, Shift);
    }
    platform::TEdit* Edit = nullptr;
    // Senders in the order of their clicks, which lets tests prove that closing does not click
    // Cancel twice.
    std::vector<platform::TObject*> Clicks;
    std::vector<uint16_t> PreviewKeys;
    // Makes the dialog refuse to close through Cancel, as a real dialog might when it still has
    // something to ask.
    bool KeepOpenOnCancel = false;
};

class FormBaseTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The handlers capture locals of the test that set them, while the application object and
        // the hooks are shared by the tests that follow.
        platform::Application->OnModalBegin = nullptr;
        SetFoundationUiHooks(TFoundationUiHooks());
    }
};

TEST_F(FormBaseTest, ButtonRowIsPlacedAndFollowsTheClientSize) {
    std::unique_ptr<TTestDialog> d(platform::TForm::Create<TTestDialog>(nullptr, "021"));
    TDlgButtons* row = d->DlgButtons();
    TDlgButton* ok = row->ButtonsByKind(dbkOK);
    TDlgButton* apply = row->ButtonsByKind(dbkApply);
    TDlgButton* cancel = row->ButtonsByKind(dbkCancel);
    ASSERT_TRUE(ok && apply && cancel);
    EXPECT_EQ(ok->Caption(), "OK");
    EXPECT_EQ(cancel->Caption(), "Cancel");
    EXPECT_EQ(apply->Caption(), "Apply");
    EXPECT_TRUE(ok->Default());
    EXPECT_TRUE(cancel->Cancel());
    // OK, Apply, Cancel from left to right, 6 apart, 8 from the right and bottom edges.
    EXPECT_EQ(ok->BoundsRect(), (TRect{300 - 8 - 3 * 74 - 12, 170, 300 - 8 - 2 * 74 - 12, 192}));
    // Worked through for a client width of 300: three buttons of 74 and two gaps of 6 put OK at 58
    // to 132, Apply at 138 and Cancel at 218 to 292. The top is 200 - 8 - 22 = 170.
    EXPECT_EQ(apply->Left(), ok->Left() + 80);
    EXPECT_EQ(cancel->Left() + cancel->Width(), 292);
    // The row hangs on the right and bottom edges, so a new client size moves the buttons without
    // the row being built again.
    d->SetClientSize(400, 250);
    EXPECT_EQ(cancel->Left() + cancel->Width(), 392);
    EXPECT_EQ(cancel->Top(), 250 - 8 - 22);

    // New indexes are followed by CreateButtons(), which builds the row again. The buttons are
    // looked up afresh afterwards, because the pointers taken above belong to the old row.
    row->SetButtonIndexes("0");
    row->CreateButtons();
    EXPECT_NE(row->ButtonsByKind(dbkOK), nullptr);
    EXPECT_EQ(row->ButtonsByKind(dbkCancel), nullptr);
    EXPECT_EQ(row->ButtonsByKind(dbkOK)->Left(), 400 - 8 - 74);
}

TEST_F(FormBaseTest, EnterEscAndKeyPreview) {
    struct Case {
        uint16_t Key;
        mr::TModalResult Expected;
        uint8_t LastKind;
    };
    const Case cases[] = {{platform::VK_RETURN, mr::mrOk, dbkOK}, {platform::VK_ESCAPE, mr::mrCancel, dbkCancel}};
    for (const Case& c : cases) {
        std::unique_ptr<TTestDialog> d(platform::TForm::Create<TTestDialog>(nullptr));
        d->SetKeyPreview(true);
        std::vector<uint16_t> editKeys;
        d->Edit->OnKeyDown = [&](platform::TObject*, uint16_t& Key, platform::TShiftState) { editKeys.push_back(Key); };
        // ShowModal() returns only once the dialog is closed, so the keys have to be sent from
        // inside, when the modal state begins.
        platform::Application->OnModalBegin = [&](platform::TComponent*) {
            d->Edit->SetFocus();
            platform::SendKey(d->Edit, platform::VK_F5);
            platform::SendKey(d->Edit, 'A', {}, u'a');
            // This key ends the dialog, so it must come last.
            platform::SendKey(d->Edit, c.Key);
        };
        EXPECT_EQ(d->ShowModal(), c.Expected);
        EXPECT_EQ(d->DlgButtons()->LastClickedKind(), c.LastKind);
        ASSERT_EQ(d->Clicks.size(), 1u); // Esc's click is not repeated on closing
        EXPECT_EQ(d->Edit->Text(), "a");
        // Enter and Esc are in neither list: they turn into button clicks before the form's key
        // preview. F5 stops at the form, and A passes through both.
        EXPECT_EQ(d->PreviewKeys, (std::vector<uint16_t>{platform::VK_F5, 'A'}));
        EXPECT_EQ(editKeys, (std::vector<uint16_t>{'A'}));
    }
}

TEST_F(FormBaseTest, CloseBoxRunsTheCancelHandling) {
    std::unique_ptr<TTestDialog> d(platform::TForm::Create<TTestDialog>(nullptr));
    d->KeepOpenOnCancel = true;
    int step = 0;
    platform::TTimer t(nullptr);
    t.SetInterval(10);
    // ShowModal() blocks this test, so a timer drives it: the first tick tries to close and is
    // refused, the second checks that the dialog is still open and closes it.
    t.OnTimer = [&](platform::TObject*) {
        if (step == 0) {
            d->Close(); // refused: the cancel handling keeps the dialog open
        } else if (step == 1) {
            EXPECT_TRUE(d->IsModal());
            EXPECT_EQ(d->Clicks.size(), 1u);
            d->KeepOpenOnCancel = false;
            d->Close(); // Cancel was the last click: closes without a second click
        }
        ++step;
    };
    EXPECT_EQ(d->ShowModal(), mr::mrCancel);
    // Stopped before step is compared, as a further tick would still raise it.
    t.SetEnabled(false);
    EXPECT_EQ(step, 2);
    EXPECT_EQ(d->Clicks.size(), 1u);

    // A row without Cancel: the close box closes at once.
    std::unique_ptr<TTestDialog> ok(platform::TForm::Create<TTestDialog>(nullptr, "0"));
    platform::Application->OnModalBegin = [&](platform::TComponent*) { ok->Close(); };
    EXPECT_EQ(ok->ShowModal(), mr::mrCancel);
    // The result is mrCancel as with a Cancel button, but no click is reported because the row has
    // no button to press.
    EXPECT_TRUE(ok->Clicks.empty());
}

// ShowModalDialog() creates the form itself from the type, so the test cannot prepare an instance.
// It needs only this constructor and gets at the form through OnModalBegin.
class TAnswerDialog : public TStdDlgForm {
public:
    explicit TAnswerDialog(platform::TComponent* AOwner) : TStdDlgForm(AOwner) {}
};

TEST_F(FormBaseTest, ShowModalDialogIsTrueOnlyForOk) {
    // The four ways to end a dialog: the OK button, Cancel, a result set directly and a click
    // whose sender is no button of the row. The last counts as OK; mrYes does not, although it
    // sounds like agreement.
    std::vector<std::function<void(TAnswerDialog*)>> answers = {
        [](TAnswerDialog* d) { d->DlgButtons()->ButtonsByKind(dbkOK)->Click(); },
        [](TAnswerDialog* d) { d->DlgButtons()->ButtonsByKind(dbkCancel)->Click(); },
        [](TAnswerDialog* d) { d->SetModalResult(mr::mrYes); },
        [](TAnswerDialog* d) { d->ButtonsClick(d); }, // a double click in a list, say
    };
    std::vector<bool> results;
    for (auto& answer : answers) {
        platform::Application->OnModalBegin = [&](platform::TComponent* m) { answer(dynamic_cast<TAnswerDialog*>(m)); };
        results.push_back(ShowModalDialog<TAnswerDialog>());
    }
    EXPECT_EQ(results, (std::vector<bool>{true, false, false, true}));
}

TEST_F(FormBaseTest, HelpTopicAddsTheActivePage) {
    std::vector<int32_t> topics;
    TFoundationUiHooks host;
    host.ShowHelpTopic = [&](int32_t t) { topics.push_back(t); };
    SetFoundationUiHooks(host);
    std::unique_ptr<TFormEx> f(platform::TForm::Create<TFormEx>(nullptr));
    EXPECT_EQ(f->Font().Name(), "MS Sans Serif");
    EXPECT_EQ(f->Font().Height(), -11);
    f->Help(); // no topic: nothing opens
    // Setting a topic also adds the help icon to the window's border.
    f->SetHelpTopic(500);
    EXPECT_TRUE(f->BorderIcons() & platform::biHelp);
    f->Help();
    auto* pages = new platform::TPageControl(f.get());
    pages->SetParent(f.get());
    for (int i = 0; i < 3; ++i)
        (new platform::TTabSheet(f.get()))->SetPageControl(pages);
    // The index of the active page is added to the form's topic: 500 + 2 gives 502. Without a page
    // control the topic is used as it stands.
    pages->SetActivePageIndex(2);
    f->Help();
    EXPECT_EQ(topics, (std::vector<int32_t>{500, 502}));
}

TEST_F(FormBaseTest, FloatingWindowPlacement) {
    // Saved positions off the screen are pulled back inside.
    EXPECT_EQ(ClampFloatingPosition(-50, 5000, 200, 100, {0, 0}, 1024, 768), (TPoint{0, 668}));
    // The window is 200 by 100 on a 1024 by 768 screen, so the left edge may reach 824 and the top
    // 668. Each coordinate is limited on its own.
    EXPECT_EQ(ClampFloatingPosition(2000, -3, 200, 100, {0, 0}, 1024, 768), (TPoint{824, 0}));
    EXPECT_EQ(ClampFloatingPosition(100, 120, 200, 100, {0, 0}, 1024, 768), (TPoint{100, 120}));

    int docked = 0;
    TFoundationUiHooks host;
    // Stands in for the host that docks the window, and counts how often it is asked.
    host.PlaceFormAtBottom = [&](platform::TForm* Form, bool Above) {
        ++docked;
        EXPECT_TRUE(Above);
        Form->SetBounds(10, 20, Form->Width(), Form->Height());
    };
    SetFoundationUiHooks(host);
    std::unique_ptr<TFloatingNonModalForm> f(platform::TForm::Create<TFloatingNonModalForm>(nullptr));
    f->AboveStatusBar = true;
    f->ShowFloating();
    f->ShowFloating(); // already visible: nothing
    EXPECT_EQ(docked, 1);
    // ShowCount rises with real showings, not with calls, so the second call above leaves it at 1.
    EXPECT_EQ(f->ShowCount, 1);
    f->Hide();
    f->ShowFloating(); // only the first showing places the window
    EXPECT_EQ(docked, 1);
    EXPECT_EQ(f->ShowCount, 2);
}

TEST_F(FormBaseTest, FormManagerKeepsTheEditedControlAndCollectsInvalidEdits) {
    std::unique_ptr<platform::TForm> f(platform::TForm::Create<platform::TForm>(nullptr));
    // The form owns the manager and the edits, so none of them is freed here, apart from the one
    // edit deleted on purpose at the end.
    auto* m = new TDlgFormManager(f.get());
    std::vector<TValidationEdit*> edits;
    for (int i = 0; i < 5; ++i) {
        auto* e = new TValidationEdit(f.get());
        e->SetParent(f.get());
        m->AddValidationEdit(e);
        edits.push_back(e);
    }
    // ControlChanged: the edit being changed is not rewritten, every other control is.
    std::vector<TValidationEdit*> rewritten;
    platform::TObject* readFrom = nullptr;
    // ControlChanged() reads from the changed control first and then writes to the others. While
    // it writes, ChangingControl names the edit being typed in and IsIncluded() is false for it,
    // so the user's text is not overwritten.
    m->OnGetDataFromControls = [&](platform::TObject* s) { readFrom = s; };
    m->OnSetDataToControls = [&](platform::TObject*) {
        EXPECT_EQ(m->ChangingControl, edits[1]);
        for (TValidationEdit* e : edits)
            if (m->IsIncluded(e)) rewritten.push_back(e);
    };
    m->ControlChanged(edits[1]); // not active: nothing
    EXPECT_EQ(readFrom, nullptr);
    m->Active = true;
    m->ControlChanged(edits[1]);
    EXPECT_EQ(readFrom, edits[1]);
    EXPECT_EQ(rewritten, (std::vector<TValidationEdit*>{edits[0], edits[2], edits[3], edits[4]}));
    // The exclusion lasts only for the call; a leftover entry would keep that edit from being
    // refreshed next time.
    EXPECT_TRUE(m->ExcludedControls.empty());
    EXPECT_EQ(m->ChangingControl, nullptr);

    // Invalid: edits 0 to 3; hidden, disabled and empty ones are skipped.
    for (int i = 0; i < 4; ++i)
        edits[i]->SetText("x");
    // Of the four invalid edits three drop out, each for a different reason: hidden, disabled,
    // empty. Only edits[0] is left to be collected.
    edits[1]->SetVisible(false);
    edits[2]->SetEnabled(false);
    edits[3]->SetText("");
    edits[4]->SetText("0.5");
    m->CollectInvalidEdits();
    EXPECT_EQ(m->ExcludedControls, (std::vector<platform::TControl*>{edits[0]}));
    EXPECT_FALSE(m->HasValue(edits[0]));
    EXPECT_TRUE(m->HasValue(edits[4]));
    // With validation off, collecting must also empty the list from the run before; otherwise
    // edits[0] would stay excluded.
    m->ValidationOff = true;
    m->CollectInvalidEdits();
    EXPECT_TRUE(m->ExcludedControls.empty());

    // Five edits were registered, so four remain. edits[0] dangles from here on and must not be
    // used.
    delete edits[0]; // a freed edit leaves the manager's lists
    EXPECT_EQ(m->RegisteredEdits.size(), 4u);
}

TEST_F(FormBaseTest, NonFlickListBoxColoursAndEmptyArea) {
    std::unique_ptr<platform::TForm> f(platform::TForm::Create<platform::TForm>(nullptr));
    auto* lb = new TNonFlickListBox(f.get());
    lb->SetParent(f.get());
    // The default is a marker that stands for the system's window colour. It has to be resolved
    // before drawing, while a colour set explicitly is passed straight to Color().
    EXPECT_EQ(lb->BackColor(), TNonFlickListBox::SystemWindowColor);
    EXPECT_EQ(lb->ResolvedBackColor(), platform::clWindow);
    lb->SetBackColor(0x00123456);
    EXPECT_EQ(lb->Color(), 0x00123456);
    lb->SetBounds(0, 0, 100, 200);
    for (int i = 0; i < 3; ++i)
        lb->Items().Add("item");
    // The area starts below the last item and ends at the client's bottom. With items 13 high,
    // three of them would put its top at 39.
    TRect r = lb->EmptyArea();
    EXPECT_EQ(r.Top, 3 * lb->ItemHeight());
    EXPECT_EQ(r.Bottom, lb->ClientHeight());
}

TEST_F(FormBaseTest, EditMessagesBecomeCommands) {
    std::vector<int32_t> run;
    TFoundationUiHooks host;
    host.RunCommand = [&](int32_t c) { run.push_back(c); };
    SetFoundationUiHooks(host);
    std::unique_ptr<TCommandForm> f(platform::TForm::Create<TCommandForm>(nullptr));
    for (uint32_t m : {WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR})
        EXPECT_TRUE(f->EditMessage(m));
    // A message outside the four is reported as not handled and runs no command, so run keeps its
    // four entries.
    EXPECT_FALSE(f->EditMessage(0x0100));
    EXPECT_EQ(run, (std::vector<int32_t>{3420, 3340, 3360, 3200}));
}

} // namespace
} // namespace mv
