// The window layer run offscreen: key mapping, the idle hook, timers, modal forms answered by
// the modal hook, key and mouse delivery, owner-drawn lists, painting through the drawing
// layer and screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <Qt>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/TestSupport.h"

namespace mv::platform {
namespace {

// Runs the event loop until Done() or the time runs out; false on time-out.
bool PumpUntil(const std::function<bool()>& Done, int Milliseconds = 3000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
    TTimer watchdog(nullptr); // keeps HandleMessage from waiting forever
    watchdog.SetInterval(20);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Application->HandleMessage();
    }
    return true;
}

uint32_t At(const TBitmapPixels& p, int x, int y) {
    return p.Pixels.at(size_t(y) * p.Width + x);
}

class UiTest : public ::testing::Test {
protected:
    void TearDown() override {
        Application->OnIdle = nullptr;
        Application->OnModalBegin = nullptr;
    }
};

TEST(KeyMapping, ToolkitKeysGiveVirtualKeys) {
    struct Case {
        int Key;
        bool Keypad;
        uint32_t Scan;
        uint16_t Vk;
    };
    const Case cases[] = {
        {Qt::Key_A, false, 0, 'A'},
        {Qt::Key_Z, false, 0, 'Z'},
        {Qt::Key_7, false, 0, '7'},
        {Qt::Key_F5, false, 0, VK_F5},
        {Qt::Key_Return, false, 0, VK_RETURN},
        {Qt::Key_Enter, true, 0, VK_RETURN},
        {Qt::Key_Backtab, false, 0, VK_TAB},
        {Qt::Key_PageUp, false, 0, VK_PRIOR},
        {Qt::Key_Delete, false, 0, VK_DELETE},
        {Qt::Key_Control, false, 0, VK_CONTROL},
        {Qt::Key_5, true, 0, uint16_t(VK_NUMPAD0 + 5)},
        {Qt::Key_Asterisk, true, 0, VK_MULTIPLY},
        {Qt::Key_Asterisk, false, 0, '8'}, // Shift+8 on the main block
        {Qt::Key_Exclam, false, 0, '1'},
        {Qt::Key_Semicolon, false, 0, VK_OEM_1},
        {Qt::Key_Question, false, 0, VK_OEM_2},
        {0x0444, false, 38, 'A'}, // a Cyrillic letter on the key where A is
        {0x0444, false, 0, 0},    // unknown without a scan code
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromToolkitKey(c.Key, c.Keypad, c.Scan), c.Vk)
            << "toolkit key 0x" << std::hex << c.Key;
    for (uint16_t vk : {uint16_t('Q'), uint16_t(VK_ESCAPE), uint16_t(VK_F5), uint16_t(VK_OEM_4),
                        uint16_t(VK_NUMPAD0 + 3), uint16_t(VK_LEFT)})
        EXPECT_EQ(VirtualKeyFromToolkitKey(ToolkitKeyFromVirtualKey(vk),
                                           vk >= VK_NUMPAD0 && vk <= VK_DIVIDE, 0),
                  vk);
    TShiftState s = ShiftStateFromToolkit(Qt::ShiftModifier | Qt::ControlModifier, Qt::LeftButton);
    EXPECT_TRUE(s.Contains(ssShift) && s.Contains(ssCtrl) && s.Contains(ssLeft));
    EXPECT_FALSE(s.Contains(ssAlt) || s.Contains(ssRight));
}

TEST(KeyMapping, ShortCutText) {
    struct Case {
        TShortCut Sc;
        const char* Text;
    };
    const Case cases[] = {{TShortCut('S' | scCtrl), "Ctrl+S"},
                          {TShortCut(VK_F5 | scShift | scCtrl), "Shift+Ctrl+F5"},
                          {TShortCut(VK_BACK | scAlt), "Alt+BkSp"},
                          {TShortCut(VK_DELETE), "Del"},
                          {0, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(ShortCutToText(c.Sc), c.Text);
        EXPECT_EQ(TextToShortCut(c.Text), c.Sc) << c.Text;
    }
    EXPECT_EQ(TextToShortCut("ctrl+shift+a"), TShortCut('A' | scCtrl | scShift));
    EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
}

TEST(Strings, LinesAndSortedLists) {
    TStringList l;
    l.SetText("b\r\na\nc\r\rd");
    ASSERT_EQ(l.Count(), 5);
    EXPECT_EQ(l.Strings(3), "");
    l.Delete(3);
    l.SetSorted(true);
    EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\nd\r\n");
    EXPECT_EQ(l.Add("B"), 1); // duplicates (ignoring case) are dropped
    EXPECT_EQ(l.Count(), 4);
    l.SetCaseSensitive(true);
    l.Sort();
    int idx = -1;
    EXPECT_FALSE(l.Find(u"bb", idx));
    EXPECT_EQ(idx, 2);
    l.AddObject("\xE9t\xE9", &idx); // 8-bit text in the program's code page
    EXPECT_EQ(l.GetW(l.IndexOfObject(&idx)), u"\u00E9t\u00E9");
}

// The window system shows a caption as the program sets it: the program's title is not
// added to every window's caption (the main window's caption names the program already).
TEST(Captions, TheProgramTitleIsNotAddedToWindowCaptions) {
    const std::string Kept = Application->Title();
    Application->SetTitle("Program");
    EXPECT_EQ(Application->Title(), "Program");
    EXPECT_NE(QGuiApplication::applicationDisplayName().toStdString(), "Program");
    Application->SetTitle(Kept);
}

TEST(Components, OwnersAndParentsFreeWhatTheyHold) {
    auto form = std::make_unique<TForm>(nullptr);
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    auto* other = std::make_unique<TForm>(nullptr).release(); // owns a control on the panel
    auto* edit = new TEdit(other);
    edit->SetParent(panel);
    auto* label = new TLabel(form.get());
    label->SetParent(panel);
    label->SetFocusControl(edit);
    EXPECT_EQ(other->ComponentCount(), 1);
    delete panel; // takes its children with it
    EXPECT_EQ(other->ComponentCount(), 0);
    EXPECT_EQ(form->ComponentCount(), 0);
    EXPECT_EQ(form->ControlCount(), 0);
    delete other;
}

// A loading step may free components of its owner that come after it in the list (a
// button row making its buttons anew does); those are skipped, the others still load.
TEST(Components, LoadedStepMayFreeLaterSiblings) {
    struct TCounted : TComponent {
        using TComponent::TComponent;
        int* Count = nullptr;
        std::vector<TComponent*> Victims;
        void Loaded() override {
            ++*Count;
            for (TComponent* v : Victims)
                delete v;
            Victims.clear();
        }
    };
    TComponent owner(nullptr);
    int loaded = 0;
    auto make = [&] {
        auto* c = new TCounted(&owner);
        c->Count = &loaded;
        return c;
    };
    TCounted* freer = make();
    for (int i = 0; i < 3; ++i)
        freer->Victims.push_back(make());
    make();
    owner.BeginLoading();
    owner.EndLoading();
    EXPECT_EQ(loaded, 2); // the freer and the last one
    EXPECT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(owner.ComponentState() & csLoading, 0u);
}

// A fixed border keeps the user from resizing a form, never the program.
TEST_F(UiTest, FixedBorderFormsResizeThemselves) {
    for (TFormBorderStyle style : {bsDialog, bsSingle, bsToolWindow, bsSizeable}) {
        SCOPED_TRACE(int(style));
        TForm f(nullptr);
        f.SetBorderStyle(style);
        f.SetBounds(10, 20, 400, 150);
        EXPECT_EQ(f.Width(), 400);
        EXPECT_EQ(f.Height(), 150);
        f.SetClientHeight(90);
        EXPECT_EQ(f.ClientHeight(), 90);
        f.Show();
        f.SetClientSize(200, 300); // growing while shown, as a message box unfolds
        EXPECT_EQ(f.ClientWidth(), 200);
        EXPECT_EQ(f.ClientHeight(), 300);
        EXPECT_EQ(GrabPixels(&f).Height, 300);
        f.Hide();
    }
}

// Controls without a window paint below their windowed siblings whatever the order they
// were made in; among themselves the later one is on top.
TEST_F(UiTest, PaintedControlsLieUnderWindowedSiblings) {
    TForm f(nullptr);
    f.SetClientSize(120, 60);
    auto fill = [](TCanvas& c, const TRect& r, TColor color) {
        c.Brush().Color = color;
        c.FillRect(r);
    };
    auto* windowed = new TCustomControl(&f);
    windowed->SetParent(&f);
    windowed->SetBounds(0, 0, 60, 60);
    windowed->OnPaint = [&](TObject*) { fill(windowed->Canvas(), windowed->ClientRect(), clBlue); };
    auto* red = new TPaintBox(&f);
    red->SetParent(&f);
    red->SetBounds(0, 0, 100, 60);
    red->OnPaint = [&](TObject*) { fill(red->Canvas(), red->ClientRect(), clRed); };
    auto* green = new TPaintBox(&f);
    green->SetParent(&f);
    green->SetBounds(40, 0, 80, 30);
    green->OnPaint = [&](TObject*) { fill(green->Canvas(), green->ClientRect(), clLime); };
    f.Show();
    TBitmapPixels px = GrabPixels(&f);
    EXPECT_EQ(At(px, 50, 10), test::PixelArgb(clBlue)); // windowed above both painted boxes
    EXPECT_EQ(At(px, 80, 10), test::PixelArgb(clLime)); // the later painted box above the earlier
    EXPECT_EQ(At(px, 80, 50), test::PixelArgb(clRed));
    // Bringing a painted control to the front lifts it above the other painted ones only.
    red->BringToFront();
    px = GrabPixels(&f);
    EXPECT_EQ(At(px, 50, 10), test::PixelArgb(clBlue));
    EXPECT_EQ(At(px, 80, 10), test::PixelArgb(clRed));
    // Sending the windowed control to the back keeps it above the painted ones.
    windowed->SendToBack();
    EXPECT_EQ(At(GrabPixels(&f), 50, 10), test::PixelArgb(clBlue));
    f.Hide();
}

TEST_F(UiTest, IdleRunsOnceEachTimeTheQueueRunsEmpty) {
    std::vector<std::string> seq;
    int idles = 0;
    Application->OnIdle = [&](TObject*, bool& Done) {
        ++idles;
        seq.push_back("idle");
        Done = true;
    };
    Application->ProcessMessages(); // nothing pending
    seq.clear();
    idles = 0;
    for (int i = 0; i < 3; ++i)
        QMetaObject::invokeMethod(
            qApp, [&] { seq.push_back("event"); }, Qt::QueuedConnection);
    ASSERT_TRUE(PumpUntil([&] { return idles > 0; }));
    EXPECT_EQ((std::vector<std::string>{"event", "event", "event", "idle"}), seq);

    // A handler that is not done is called again at once, without further events.
    idles = 0;
    Application->OnIdle = [&](TObject*, bool& Done) { Done = ++idles >= 5; };
    ASSERT_TRUE(PumpUntil([&] { return idles >= 5; }));
    EXPECT_EQ(idles, 5);
    // Done: nothing more happens while nothing else does (the watchdog timer's ticks each
    // allow one more call, no more).
    Application->OnIdle = [&](TObject*, bool& Done) {
        ++idles;
        Done = true;
    };
    idles = 0;
    TTimer tick(nullptr);
    int ticks = 0;
    tick.SetInterval(30);
    tick.OnTimer = [&](TObject*) { ++ticks; };
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 4; }));
    EXPECT_LE(idles, 3 * ticks);
    EXPECT_GE(idles, ticks - 1);
}

TEST_F(UiTest, TimersFireAndStop) {
    TTimer t(nullptr);
    int n = 0;
    t.SetInterval(5);
    t.OnTimer = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &t);
        ++n;
    };
    ASSERT_TRUE(PumpUntil([&] { return n >= 3; }));
    t.SetEnabled(false);
    int frozen = n;
    int other = 0;
    TTimer probe(nullptr);
    probe.SetInterval(40);
    probe.OnTimer = [&](TObject*) { ++other; };
    ASSERT_TRUE(PumpUntil([&] { return other >= 2; }));
    EXPECT_EQ(n, frozen);

    // Window timers report their numbers.
    TForm f(nullptr);
    std::vector<uint32_t> ids;
    f.OnWindowTimer = [&](TObject*, uint32_t id) { ids.push_back(id); };
    f.SetTimer(7, 5);
    f.SetTimer(1002, 5);
    ASSERT_TRUE(PumpUntil([&] {
        return std::count(ids.begin(), ids.end(), 7u) >= 2 &&
               std::count(ids.begin(), ids.end(), 1002u) >= 2;
    }));
    f.KillTimer(7);
    ids.clear();
    ASSERT_TRUE(PumpUntil([&] { return ids.size() >= 3; }));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 7u), 0);
}

// A dialog with OK (default) and Cancel (cancel) buttons.
struct Dialog {
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TButton* Ok;
    TButton* Cancel;
    TEdit* Edit;
    Dialog() {
        Form->SetBorderStyle(bsDialog);
        Form->SetPosition(poScreenCenter);
        Form->SetCaption("Dialog");
        Form->SetClientSize(240, 100);
        Edit = new TEdit(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(8, 8, 200, 21);
        Ok = new TButton(Form.get());
        Ok->SetParent(Form.get());
        Ok->SetCaption("OK");
        Ok->SetModalResult(mrOk);
        Ok->SetDefault(true);
        Ok->SetBounds(80, 68, 75, 23);
        Cancel = new TButton(Form.get());
        Cancel->SetParent(Form.get());
        Cancel->SetCaption("Cancel");
        Cancel->SetModalResult(mrCancel);
        Cancel->SetCancel(true);
        Cancel->SetBounds(160, 68, 75, 23);
    }
};

TEST_F(UiTest, ModalFormAnsweredFromTheHook) {
    struct Case {
        std::function<void(Dialog&)> Answer;
        TModalResult Expected;
    };
    const Case cases[] = {
        {[](Dialog& d) { d.Ok->Click(); }, mrOk},
        {[](Dialog& d) { SendKey(d.Edit, VK_RETURN); }, mrOk},
        {[](Dialog& d) { SendKey(d.Edit, VK_ESCAPE); }, mrCancel},
        {[](Dialog& d) { d.Form->Close(); }, mrCancel},
        {[](Dialog& d) { d.Form->SetModalResult(mrRetry); }, mrRetry},
    };
    for (const Case& c : cases) {
        Dialog d;
        bool inDialogKey = false;
        d.Ok->OnClick = [&](TObject*) { inDialogKey = d.Form->InDialogKey(); };
        int idleDuringModal = 0;
        Application->OnIdle = [&](TObject*, bool&) { ++idleDuringModal; };
        TComponent* seen = nullptr;
        Application->OnModalBegin = [&](TComponent* m) {
            seen = m;
            EXPECT_TRUE(d.Form->Visible());
            EXPECT_TRUE(d.Form->IsModal());
            c.Answer(d);
        };
        EXPECT_EQ(d.Form->ShowModal(), c.Expected);
        EXPECT_EQ(seen, d.Form.get());
        EXPECT_FALSE(d.Form->Visible());
        EXPECT_FALSE(d.Form->IsModal());
        EXPECT_GT(idleDuringModal, 0);
        if (c.Expected == mrOk) {
            EXPECT_EQ(inDialogKey, &c == &cases[1]);
        }
    }
}

TEST_F(UiTest, ModalCloseQueryAndOnCloseCanRefuse) {
    Dialog d;
    int queries = 0, closes = 0;
    d.Form->OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = ++queries > 1; };
    d.Form->OnClose = [&](TObject*, TCloseAction& Action) {
        if (++closes == 1) Action = caNone;
    };
    TTimer t(nullptr);
    t.SetInterval(10);
    t.OnTimer = [&](TObject*) { d.Form->Close(); };
    EXPECT_EQ(d.Form->ShowModal(), mrCancel);
    EXPECT_EQ(queries, 3); // refused by the query, then by OnClose, then closed
    EXPECT_EQ(closes, 2);

    // Cancel's handler can keep the dialog open by clearing the modal result.
    int cancels = 0;
    d.Cancel->OnClick = [&](TObject*) {
        if (++cancels == 1) d.Form->SetModalResult(mrNone);
    };
    d.Form->OnCloseQuery = nullptr;
    d.Form->OnClose = nullptr;
    t.OnTimer = [&](TObject*) { SendKey(d.Ok, VK_ESCAPE); };
    EXPECT_EQ(d.Form->ShowModal(), mrCancel);
    EXPECT_EQ(cancels, 2);
}

TEST_F(UiTest, KeysReachPreviewFormThenControl) {
    TForm f(nullptr);
    auto* e = new TEdit(&f);
    e->SetParent(&f);
    std::vector<std::string> log;
    f.SetKeyPreview(true);
    f.OnKeyDown = [&](TObject* s, uint16_t& Key, TShiftState Shift) {
        log.push_back("form " + std::to_string(Key) + (Shift.Contains(ssShift) ? "S" : ""));
        EXPECT_EQ(s, &f);
        if (Key == 'B') Key = 0;
    };
    e->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) {
        log.push_back("edit " + std::to_string(Key));
    };
    e->OnKeyPress = [&](TObject*, WideChar& Ch) {
        if (Ch == u'a') Ch = u'x';
        if (Ch == u'q') Ch = 0;
    };
    SendKey(e, 'A');
    SendKey(e, 'B', {ssShift});
    SendKey(e, 'Q');
    SendKey(e, 'C', {}, u'\u0416'); // a character beyond the 8-bit range
    EXPECT_EQ((std::vector<std::string>{"form 65", "edit 65", "form 66S", "form 81", "edit 81",
                                        "form 67", "edit 67"}),
              log);
    // The character of a key whose key-down was eaten still arrives, as typed characters do.
    EXPECT_EQ(e->TextW(), u"xB\u0416");
}

TEST_F(UiTest, MenuShortCutsAndAccessKeys) {
    TForm f(nullptr);
    auto* menu = new TMainMenu(&f);
    auto* file = new TMenuItem(&f);
    file->SetCaption("&File");
    menu->Items()->Add(file);
    auto* save = new TMenuItem(&f);
    save->SetCaption("&Save");
    save->SetShortCut(ShortCut('S', {ssCtrl}));
    save->SetTag(1313);
    int saves = 0;
    save->OnClick = [&](TObject*) { ++saves; };
    file->Add(save);
    f.SetMenu(menu);
    auto* check = new TCheckBox(&f);
    check->SetParent(&f);
    check->SetCaption("&Wrap");
    auto* btn = new TButton(&f);
    btn->SetParent(&f);
    btn->SetCaption("&Go");
    int clicks = 0;
    btn->OnClick = [&](TObject*) { ++clicks; };
    SendKey(btn, 'S', {ssCtrl});
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(menu->FindItemByTag(1313), save);
    save->SetEnabled(false);
    SendKey(btn, 'S', {ssCtrl});
    EXPECT_EQ(saves, 1);
    SendKey(btn, 'W'); // access key of the check box, the focus being on a button
    EXPECT_TRUE(check->Checked());
    SendKey(check, 'G', {ssAlt});
    EXPECT_EQ(clicks, 1);
    EXPECT_GT(f.ClientHeight(), 0);
    EXPECT_LT(f.ClientHeight(), f.Height()); // the menu bar takes the top
}

// The toolkit's bar and menus show the items as they are, however the items were built:
// before the menu was attached, after, deep down, before or after a menu was opened.
TEST_F(UiTest, MenuBarAndMenusShowTheItems) {
    TForm f(nullptr);
    auto* menu = new TMainMenu(&f);
    auto item = [&](TMenuItem* parent, const char* caption) {
        auto* i = new TMenuItem(&f);
        i->SetCaption(caption);
        parent->Add(i);
        return i;
    };
    TMenuItem* file = item(menu->Items(), "&File");
    TMenuItem* save = item(file, "&Save");
    save->SetShortCut(ShortCut('S', {ssCtrl}));
    TMenuItem* recent = item(file, "&Recent");
    TMenuItem* one = item(recent, "One");
    f.SetMenu(menu);
    TMenuItem* edit = item(menu->Items(), "&Edit"); // no items yet
    TMenuItem* two = item(recent, "Two");
    two->SetCaption("Two\tCtrl+2");

    QMenuBar* bar = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        for (QMenuBar* b : w->findChildren<QMenuBar*>())
            if (b->actions().size() == 2 && b->actions()[0]->text() == "&File") bar = b;
    ASSERT_NE(bar, nullptr);
    auto texts = [](QMenu* m) {
        QStringList r;
        for (QAction* a : m->actions())
            r << a->text();
        return r;
    };
    auto open = [&](QAction* a) {
        EXPECT_NE(a->menu(), nullptr);
        if (!a->menu()) return static_cast<QMenu*>(nullptr);
        emit a->menu()->aboutToShow();
        return a->menu();
    };
    EXPECT_EQ(bar->actions()[1]->text(), "&Edit");
    EXPECT_EQ(bar->actions()[1]->menu(), nullptr);
    item(edit, "&Undo");
    ASSERT_EQ(bar->actions().size(), 2);
    EXPECT_NE(bar->actions()[1]->menu(), nullptr); // now opens a menu

    QMenu* fileMenu = open(bar->actions()[0]);
    ASSERT_NE(fileMenu, nullptr);
    EXPECT_EQ(texts(fileMenu), (QStringList{"&Save\tCtrl+S", "&Recent"}));
    QMenu* recentMenu = open(fileMenu->actions()[1]);
    ASSERT_NE(recentMenu, nullptr);
    EXPECT_EQ(texts(recentMenu), (QStringList{"One", "Two\tCtrl+2"}));
    // Changes to items of built menus show at once; a hidden item leaves at the next opening.
    one->SetCaption("First");
    one->SetEnabled(false);
    save->SetCaption("&Save As");
    EXPECT_EQ(recentMenu->actions()[0]->text(), "First");
    EXPECT_FALSE(recentMenu->actions()[0]->isEnabled());
    EXPECT_EQ(fileMenu->actions()[0]->text(), "&Save As\tCtrl+S");
    two->SetVisible(false);
    open(fileMenu->actions()[1]);
    EXPECT_EQ(texts(recentMenu), (QStringList{"First"}));
    file->SetCaption("F&ile");
    EXPECT_EQ(bar->actions()[0]->text(), "F&ile");
    edit->SetVisible(false);
    EXPECT_EQ(bar->actions().size(), 1);
}

TEST_F(UiTest, PopupMenuAnsweredFromTheHook) {
    TPopupMenu pm(nullptr);
    auto* item = new TMenuItem(&pm);
    item->SetCaption("Item");
    pm.Items()->Add(item);
    int popups = 0;
    pm.OnPopup = [&](TObject*) { ++popups; };
    Application->OnModalBegin = [&](TComponent* m) {
        EXPECT_EQ(m, &pm);
        EXPECT_TRUE(pm.IsShowing());
        pm.CloseMenu();
    };
    pm.Popup(10, 10);
    EXPECT_EQ(popups, 1);
    EXPECT_FALSE(pm.IsShowing());
}

// A menu opened about a line keeps the line uncovered: below it, or above it at the screen's
// foot; a menu that covers nothing stays where it was asked for.
TEST_F(UiTest, PopupPositionKeepsTheExcludedLineUncovered) {
    const TRect Screen{0, 0, 1000, 800};
    const TRect Line{100, 300, 1000, 320};
    struct TCase {
        TPoint At;
        int W, H;
        TRect Exclude;
        TPoint Want;
    } Cases[] = {
        {{150, 310}, 200, 300, Line, {150, 320}},                  // over the line: below it
        {{150, 700}, 200, 300, {100, 690, 1000, 710}, {150, 390}}, // no room below: above
        {{150, 100}, 200, 100, Line, {150, 100}},                  // covers nothing: stays
        {{900, 310}, 200, 300, Line, {800, 320}},                  // kept on the screen
        {{150, 310}, 200, 300, TRect{}, {150, 310}},               // nothing to keep
    };
    for (const TCase& C : Cases) {
        const TPoint P = PopupPositionAvoiding(C.At, C.W, C.H, C.Exclude, Screen);
        EXPECT_EQ(P.X, C.Want.X) << C.At.X << "," << C.At.Y;
        EXPECT_EQ(P.Y, C.Want.Y) << C.At.X << "," << C.At.Y;
    }
}

TEST_F(UiTest, MouseEventsOfAPaintedControl) {
    TForm f(nullptr);
    auto* pb = new TPaintBox(&f);
    pb->SetParent(&f);
    pb->SetBounds(10, 10, 100, 50);
    std::vector<std::string> log;
    pb->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
        log.push_back("down " + std::to_string(b) + (s.Contains(ssDouble) ? "D" : "") + " " +
                      std::to_string(x) + "," + std::to_string(y));
    };
    pb->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    };
    pb->OnClick = [&](TObject*) { log.push_back("click"); };
    pb->OnDblClick = [&](TObject*) { log.push_back("dbl"); };
    f.Show();
    SendMouse(pb, mbLeft, 5, 6, {}, true);
    SendMouse(pb, mbRight, 7, 8);
    EXPECT_EQ((std::vector<std::string>{"down 0 5,6", "up 5,6", "click", "down 0D 5,6", "dbl",
                                        "up 5,6", "click", "down 1 7,8", "up 7,8"}),
              log);
    f.Hide();
}

TEST_F(UiTest, PaintingGoesThroughTheDrawingLayer) {
    TForm f(nullptr);
    f.SetClientSize(200, 120);
    auto* pb = new TPaintBox(&f);
    pb->SetParent(&f);
    pb->SetBounds(20, 10, 120, 60);
    int paints = 0;
    pb->OnPaint = [&](TObject*) {
        ++paints;
        TCanvas& c = pb->Canvas();
        c.Brush().Color = clBlue;
        c.FillRect(pb->ClientRect());
        c.Brush().Color = clRed;
        c.FillRect(Rect(10, 10, 30, 20));
        c.Brush().Style = bsClear;
        c.Font().SetColor(clWhite);
        c.Font().SetHeight(-20);
        c.TextOut(40, 20, u"Hg");
        c.Brush().Style = bsSolid;
    };
    f.Show();
    TBitmapPixels px = GrabPixels(pb);
    ASSERT_EQ(px.Width, 120);
    ASSERT_EQ(px.Height, 60);
    EXPECT_GT(paints, 0);
    EXPECT_EQ(At(px, 15, 15), test::PixelArgb(clRed));
    EXPECT_EQ(At(px, 5, 5), test::PixelArgb(clBlue));
    EXPECT_EQ(At(px, 119, 59), test::PixelArgb(clBlue));
    int light = 0;
    for (int y = 20; y < 45; ++y)
        for (int x = 40; x < 70; ++x)
            if ((At(px, x, y) & 0xFF) > 200 && ((At(px, x, y) >> 16) & 0xFF) > 200) ++light;
    EXPECT_GT(light, 20); // the text's strokes
    // The form around it shows its own colour; the screen pixels are the drawn image.
    TBitmapPixels fp = GrabPixels(&f);
    EXPECT_EQ(At(fp, 20 + 15, 10 + 15), test::PixelArgb(clRed));
    EXPECT_EQ(At(fp, 5, 5), test::PixelArgb(clBtnFace));
    TCanvas probe;
    probe.SetHandle(pb->PaintSurface());
    EXPECT_EQ(probe.Pixel(15, 15), clRed);
    f.Hide();
}

// Turned text reads upwards: its first letter lies at the bottom of the turned cell, the
// cell is filled with the brush unless the brush is clear, and the ink is the font colour.
TEST_F(UiTest, TurnedTextReadsUpwardsInsideItsCell) {
    struct TRow {
        bool ClearBrush;
        TColor Under; // what the cell shows where there is no ink
    };
    for (const TRow& Row : {TRow{false, clYellow}, TRow{true, clBlue}}) {
        TDeviceContext Dc(60, 60);
        TCanvas C;
        C.SetHandle(&Dc);
        C.Brush().Color = clBlue;
        C.FillRect(Rect(0, 0, 60, 60));
        C.Brush().Color = clYellow;
        C.Brush().Style = Row.ClearBrush ? bsClear : bsSolid;
        C.Font().SetHeight(-16);
        C.Font().SetColor(clRed);
        const WideString Text = u"l      ";
        const TSize Ext = C.TextExtent(Text);
        ASSERT_GT(Ext.cx, Ext.cy);
        C.TextOutTurned(10, 5, Text);
        int Top = 60, Bottom = -1, Red = 0;
        for (int Y = 0; Y < 60; ++Y)
            for (int X = 0; X < 60; ++X) {
                const TColor P = C.Pixel(X, Y);
                const bool Inside = X >= 10 && X < 10 + Ext.cy && Y >= 5 && Y < 5 + Ext.cx;
                if (!Inside) {
                    EXPECT_EQ(P, clBlue) << X << "," << Y << " outside the cell";
                    continue;
                }
                if (P == Row.Under) continue;
                Top = std::min(Top, Y), Bottom = std::max(Bottom, Y);
                if (GetRValue(P) > 200 && GetGValue(P) < 64 && GetBValue(P) < 64) ++Red;
            }
        EXPECT_GT(Red, 3) << "ink in the font colour";
        // The "l" begins the text, so it lies in the bottom half of the tall cell.
        EXPECT_GT(Top, 5 + Ext.cx / 2) << Row.ClearBrush;
        EXPECT_LT(Bottom, 5 + Ext.cx);
        EXPECT_EQ(C.Pixel(10, 5), Row.Under);
    }
}

TEST_F(UiTest, OwnerDrawnListBoxPaintsEachItem) {
    TForm f(nullptr);
    f.SetClientSize(200, 200);
    auto* lb = new TListBox(&f);
    lb->SetParent(&f);
    lb->SetBounds(10, 10, 150, 150);
    lb->SetStyle(lbOwnerDrawFixed);
    lb->SetItemHeight(20);
    for (const char* s : {"red", "green", "blue"})
        lb->Items().Add(s);
    lb->SetItemIndex(1);
    const TColor colours[] = {clRed, clLime, clBlue};
    std::vector<std::pair<int, TOwnerDrawState>> calls;
    TColor presetOfSelected = clNone;
    lb->OnDrawItem = [&](TWinControl* c, int Index, TRect R, TOwnerDrawState State) {
        EXPECT_EQ(c, lb);
        calls.emplace_back(Index, State);
        TCanvas& cv = lb->Canvas();
        if (State & odSelected) presetOfSelected = cv.Brush().Color;
        cv.Brush().Color = colours[Index];
        cv.FillRect(R);
    };
    lb->Canvas();
    f.Show();
    TBitmapPixels px = GrabPixels(lb, true);
    for (int i = 0; i < 3; ++i) {
        TRect r = lb->ItemRect(i);
        EXPECT_EQ(r.Height(), 20);
        EXPECT_EQ(At(px, r.Left + 5, r.Top + 10), test::PixelArgb(colours[i])) << "item " << i;
    }
    EXPECT_EQ(At(px, 5, 3 * 20 + 10), test::PixelArgb(clWindow)); // below the items
    EXPECT_EQ(presetOfSelected, clHighlight);
    bool selectedSeen = false;
    for (auto& c : calls)
        if (c.first == 1) selectedSeen |= (c.second & odSelected) != 0;
    EXPECT_TRUE(selectedSeen);
    EXPECT_EQ(lb->ItemAtPos(TPoint{5, 45}, true), 2);
    EXPECT_EQ(lb->ItemAtPos(TPoint{5, 100}, true), -1);
    EXPECT_EQ(lb->ItemAtPos(TPoint{5, 100}, false), 3);
    f.Hide();
}

TEST_F(UiTest, ScreenshotToPng) {
    mv::test::TempDir dir;
    Dialog d;
    d.Edit->SetTextW(u"Screenshot \u00FC");
    d.Form->Show();
    const auto file = dir / "dialog.png";
    ASSERT_TRUE(GrabToPng(d.Form.get(), file));
    std::string bytes = mv::test::ReadFileBytes(file);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The header's size is the form's.
    auto be32 = [&](size_t o) {
        return (uint32_t(uint8_t(bytes[o])) << 24) | (uint32_t(uint8_t(bytes[o + 1])) << 16) |
               (uint32_t(uint8_t(bytes[o + 2])) << 8) | uint8_t(bytes[o + 3]);
    };
    EXPECT_EQ(be32(16), uint32_t(d.Form->Width()));
    EXPECT_EQ(be32(20), uint32_t(d.Form->Height()));
    EXPECT_FALSE(GrabToPng(d.Form.get(), dir / "missing" / "x.png"));
    d.Form->Hide();
}

// The darkest pixel within R of a screenshot, as the smallest of its three channels.
int Darkest(const TBitmapPixels& p, const TRect& r) {
    int darkest = 255;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            const uint32_t c = At(p, x, y);
            darkest =
                std::min({darkest, int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)});
        }
    return darkest;
}

// A disabled control draws its text grey, also after its font (and so its text colour) is
// set again.
TEST_F(UiTest, DisabledControlsDrawGreyText) {
    TForm f(nullptr);
    f.SetClientSize(240, 40);
    auto* b = new TButton(&f);
    b->SetParent(&f);
    b->SetBounds(0, 0, 120, 40);
    b->SetCaption("WWWW");
    auto* l = new TLabel(&f);
    l->SetParent(&f);
    l->SetBounds(130, 10, 100, 20);
    l->SetCaption("WWWW");
    f.Show();
    const TRect text{20, 10, 100, 30}; // inside the button's frame
    EXPECT_LT(Darkest(GrabPixels(b), text), 0x40);
    EXPECT_LT(Darkest(GrabPixels(l), l->ClientRect()), 0x40);
    for (TControl* c : {static_cast<TControl*>(b), static_cast<TControl*>(l)}) {
        c->SetEnabled(false);
        c->Font().SetColor(clWindowText);
        c->Font().SetSize(10);
    }
    const int grey = GetRValue(ColorToRGB(clGrayText));
    EXPECT_GE(Darkest(GrabPixels(b), text), grey - 0x10);
    EXPECT_GE(Darkest(GrabPixels(l), l->ClientRect()), grey - 0x10);
    f.Hide();
}

// Labels break their lines at CR, LF and CR LF, underline the access key and show "&&" as "&".
TEST_F(UiTest, LabelsBreakLinesAndUnderlineAccessKeys) {
    TForm f(nullptr);
    f.SetClientSize(300, 200);
    auto label = [&](const char* caption, bool accel = true) {
        auto* l = new TLabel(&f);
        l->SetParent(&f);
        l->SetShowAccelChar(accel);
        l->SetCaption(caption);
        return l;
    };
    TLabel* one = label("Line");
    EXPECT_GE(label("Line\rLine")->Height(), 2 * one->Height() - 2);
    EXPECT_GE(label("Line\r\nLine\nLine")->Height(), 3 * one->Height() - 3);
    EXPECT_EQ(label("Line\r\nLine")->Height(), label("Line\rLine")->Height());

    TLabel* keyed = label("&File");
    TLabel* plain = label("File");
    EXPECT_EQ(keyed->Width(), plain->Width());
    EXPECT_EQ(keyed->Height(), plain->Height());
    f.Show();
    // The underline adds ink below the letters' lowest row (the caption has no descenders).
    auto lowestInk = [](const TBitmapPixels& p) {
        int lowest = -1;
        for (int y = 0; y < p.Height; ++y)
            for (int x = 0; x < p.Width; ++x)
                if ((At(p, x, y) & 0xFF) < 0x80) lowest = y;
        return lowest;
    };
    EXPECT_GT(lowestInk(GrabPixels(keyed)), lowestInk(GrabPixels(plain)));
    // "&&" is one "&": as wide as the caption "a&b" shown without access keys.
    EXPECT_EQ(label("a&&b")->Width(), label("a&b", false)->Width());
    EXPECT_GT(label("&File", false)->Width(), plain->Width());
    f.Hide();
}

// A label given its font (and word wrap) before its text grows to its text: one line when it
// does not wrap, the width it was given when it does.
TEST_F(UiTest, LabelsGivenTheirFontBeforeTheirTextFitTheText) {
    TForm f(nullptr);
    f.SetClientSize(400, 300);
    const std::string Text = "Words enough to need a few lines when they wrap at 200 pixels.";
    auto* Ref = new TLabel(&f);
    Ref->SetParent(&f);
    Ref->Font().SetName("Arial");
    Ref->SetBounds(0, 0, 10, 10);
    Ref->SetCaption(Text);
    const int OneLine = Ref->Height();
    struct TCase {
        bool Wrap;
        bool FontFirst;
    };
    for (const TCase& C : {TCase{false, true}, TCase{true, true}, TCase{true, false}}) {
        SCOPED_TRACE(std::string(C.Wrap ? "wrapped" : "one line") +
                     (C.FontFirst ? ", font first" : ", text first"));
        auto* L = new TLabel(&f);
        L->SetParent(&f);
        L->SetBounds(10, 40, 200, 150);
        if (C.FontFirst) L->Font().SetName("Arial");
        L->SetWordWrap(C.Wrap);
        L->SetCaption(Text);
        if (!C.FontFirst) L->Font().SetName("Arial");
        if (C.Wrap) {
            EXPECT_EQ(L->Width(), 200);
            EXPECT_GT(L->Height(), OneLine);
            EXPECT_LT(L->Height(), 5 * OneLine) << "wrapped far too narrow";
        } else {
            EXPECT_EQ(L->Width(), Ref->Width());
            EXPECT_EQ(L->Height(), OneLine);
        }
    }
}

// Alt with a letter or digit typed in an edit, a memo or a combo box reaches the control whose
// caption has that access key, and nothing is typed; a key no caption has types nothing
// either. Without Alt the letter is typed.
TEST_F(UiTest, AltAccessKeysReachTheDialogFromEveryBox) {
    TForm f(nullptr);
    f.SetClientSize(300, 200);
    auto* edit = new TEdit(&f);
    edit->SetParent(&f);
    edit->SetBounds(10, 10, 100, 21);
    auto* memo = new TMemo(&f);
    memo->SetParent(&f);
    memo->SetBounds(10, 40, 100, 40);
    auto* combo = new TComboBox(&f);
    combo->SetParent(&f);
    combo->SetBounds(10, 90, 100, 21);
    combo->Items().Add("Lima");
    combo->Items().Add("Zulu");
    combo->SetItemIndex(0);
    auto* target = new TEdit(&f);
    target->SetParent(&f);
    target->SetBounds(150, 10, 100, 21);
    int clicks = 0;
    auto* button = new TButton(&f);
    button->SetParent(&f);
    button->SetBounds(150, 40, 100, 25);
    button->SetCaption("Press &9");
    button->OnClick = [&](TObject*) { ++clicks; };
    auto* check = new TCheckBox(&f);
    check->SetParent(&f);
    check->SetBounds(150, 70, 100, 17);
    check->SetCaption("Check &0");
    auto* label = new TLabel(&f);
    label->SetParent(&f);
    label->SetBounds(150, 100, 100, 16);
    label->SetCaption("&Zone:");
    label->SetFocusControl(target);
    f.Show();
    struct TCase {
        uint16_t Key;
        const char* Reaches;
    };
    const TCase cases[] = {{'Z', "label's control"}, {'9', "button"}, {'0', "check box"},
                           {'Q', "nothing"}};
    for (TWinControl* from : {static_cast<TWinControl*>(edit), static_cast<TWinControl*>(memo),
                              static_cast<TWinControl*>(combo)}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string("Alt+") + char(c.Key) + " to the " + c.Reaches);
            from->SetFocus();
            const int clicksBefore = clicks;
            const bool checkedBefore = check->Checked();
            const int comboBefore = combo->ItemIndex();
            SendKey(from, c.Key, {ssAlt});
            EXPECT_EQ(edit->Text(), "");
            EXPECT_EQ(memo->Lines().Count() > 0 ? memo->Lines().Strings(0) : "", "");
            EXPECT_EQ(combo->ItemIndex(), comboBefore);
            EXPECT_FALSE(combo->DroppedDown());
            EXPECT_EQ(f.ActiveControl() == target, c.Key == 'Z');
            EXPECT_EQ(clicks - clicksBefore, c.Key == '9' ? 1 : 0);
            EXPECT_EQ(check->Checked() != checkedBefore, c.Key == '0');
        }
    }
    edit->SetFocus();
    SendKey(edit, 'Z');
    EXPECT_EQ(edit->Text(), "z") << "a letter without Alt is typed";
    f.Hide();
}

// One click on a list item: OnMouseDown and OnClick both read the clicked item as the
// selection, and the click is reported once.
TEST_F(UiTest, ListClickSelectsBeforeHandlersReadTheSelection) {
    TForm f(nullptr);
    f.SetClientSize(200, 200);
    auto* list = new TListBox(&f);
    list->SetParent(&f);
    list->SetBounds(10, 10, 150, 150);
    for (const char* s : {"one", "two", "three", "four"})
        list->Items().Add(s);
    f.Show();
    std::vector<int> downs, clicks;
    list->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
        downs.push_back(list->ItemIndex());
    };
    list->OnClick = [&](TObject*) { clicks.push_back(list->ItemIndex()); };
    for (int row : {2, 0, 3}) {
        SCOPED_TRACE(row);
        downs.clear();
        clicks.clear();
        const TRect r = list->ItemRect(row);
        SendMouse(list, mbLeft, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        EXPECT_EQ(list->ItemIndex(), row);
        EXPECT_EQ(downs, std::vector<int>{row});
        EXPECT_EQ(clicks, std::vector<int>{row});
    }
    // The program's own choice reports no click.
    clicks.clear();
    list->SetItemIndex(1);
    EXPECT_TRUE(clicks.empty());
    f.Hide();
}

TEST_F(UiTest, ScrollBarKeepsThirtyTwoBitPositions) {
    TScrollBar sb(nullptr);
    int changes = 0;
    sb.OnChange = [&](TObject*) { ++changes; };
    sb.SetParams(0, 0, 100000);
    sb.SetPageSize(1000);
    sb.SetLargeChange(900);
    sb.DoScroll(scTrack, 70000);
    EXPECT_EQ(sb.Position(), 70000);
    sb.DoScroll(scPageDown, 0);
    EXPECT_EQ(sb.Position(), 70900);
    sb.DoScroll(scBottom, 0);
    EXPECT_EQ(sb.Position(), 100000 - 1000 + 1); // the last page starts there
    std::vector<TScrollCode> codes;
    sb.OnScroll = [&](TObject*, TScrollCode c, int& pos) {
        codes.push_back(c);
        pos = 5;
    };
    sb.DoScroll(scLineUp, 0);
    EXPECT_EQ(sb.Position(), 5);
    EXPECT_EQ(codes, std::vector<TScrollCode>{scLineUp});
    EXPECT_EQ(changes, 4);
}

} // namespace
} // namespace mv::platform
