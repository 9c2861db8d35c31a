// Common controls, check lists, combo boxes and the file dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/TestSupport.h"

namespace mv::platform {
namespace {

// User input and code take different paths here: selecting a page from code raises neither event,
// while Ctrl+Tab asks OnChanging first, then switches and raises OnChange if allowed. The first
// Ctrl+Tab is refused and the second accepted, so OnChange fires once.
TEST(CommonControls, PageControlAsksBeforeSwitching) {
    TForm f(nullptr);
    auto* pc = new TPageControl(&f);
    pc->SetParent(&f);
    TTabSheet* sheets[3];
    for (int i = 0; i < 3; ++i) {
        sheets[i] = new TTabSheet(&f);
        sheets[i]->SetCaption("Page " + std::to_string(i));
        sheets[i]->SetPageControl(pc);
    }
    ASSERT_EQ(pc->PageCount(), 3);
    EXPECT_EQ(pc->Pages(2), sheets[2]);
    EXPECT_EQ(sheets[1]->PageIndex(), 1);
    EXPECT_EQ(sheets[1]->Parent(), pc);
    int changes = 0;
    bool allow = false;
    pc->OnChange = [&](TObject*) { ++changes; };
    // Runs before the switch, so ActivePage is still the page being left. Both key presses start
    // from page 0 because the first is refused; a further accepted switch would break the
    // expectation inside.
    pc->OnChanging = [&](TObject*, bool& Allow) {
        EXPECT_EQ(pc->ActivePage(), sheets[0]); // still the old page
        Allow = allow;
    };
    pc->SetActivePageIndex(0);
    EXPECT_EQ(changes, 0);         // from code: no events
    SendKey(pc, VK_TAB, {ssCtrl}); // the user asks for the next tab
    EXPECT_EQ(pc->ActivePage(), sheets[0]);
    allow = true;
    SendKey(pc, VK_TAB, {ssCtrl});
    EXPECT_EQ(pc->ActivePage(), sheets[1]);
    EXPECT_EQ(changes, 1);
    // This is the active page. A sheet deleted on its own must leave its page control, so the
    // count drops from 3 to 2.
    delete sheets[1];
    EXPECT_EQ(pc->PageCount(), 2);
}

TEST(CommonControls, UpDownStepsWithinItsRange) {
    TUpDown ud(nullptr);
    ud.SetMin(0);
    ud.SetMax(10);
    ud.SetIncrement(4);
    std::vector<int> seen;
    // The sign records the direction and the size records the position already stepped to, so one
    // list checks both.
    ud.OnClick = [&](TObject*, TUDBtnType b) {
        seen.push_back(b == btNext ? ud.Position() : -ud.Position());
    };
    for (int i = 0; i < 4; ++i)
        ud.Press(btNext);
    ud.Press(btPrev);
    // Counting from 0 in steps of 4: 4, 8, then 12 is cut to 10. The fourth press cannot move but
    // still reports a click at 10, and the press back gives 10 - 4 = 6, logged as -6.
    EXPECT_EQ((std::vector<int>{4, 8, 10, 10, -6}), seen);
    ud.SetWrap(true);
    ud.SetPosition(9);
    ud.Press(btNext);
    // 9 + 4 = 13 passes the maximum, and wrapping lands on the minimum itself; the overshoot is
    // not carried over.
    EXPECT_EQ(ud.Position(), 0);
    // With the change refused the position stays at 0, where an allowed step would give 4.
    ud.OnChanging = [](TObject*, bool& Allow) { Allow = false; };
    ud.Press(btNext);
    EXPECT_EQ(ud.Position(), 0);
}

TEST(CommonControls, StatusBarPaintsOwnerDrawnPanels) {
    TForm f(nullptr);
    f.SetClientSize(300, 100);
    auto* sb = new TStatusBar(&f);
    sb->SetParent(&f);
    EXPECT_EQ(sb->Top() + sb->Height(), f.ClientHeight()); // aligned to the bottom
    EXPECT_EQ(sb->Width(), 300);
    TStatusPanel* text = sb->AddPanel();
    text->SetWidth(100);
    text->SetText("Page 1");
    TStatusPanel* drawn = sb->AddPanel();
    drawn->SetStyle(psOwnerDraw);
    TRect got;
    // Called while the bar paints, with the panel's rectangle in the bar's own coordinates, so the
    // handler can fill it directly through the bar's canvas.
    sb->OnDrawPanel = [&](TStatusBar* bar, TStatusPanel* p, const TRect& r) {
        EXPECT_EQ(p, drawn);
        got = r;
        bar->Canvas().Brush().Color = clRed;
        bar->Canvas().FillRect(r);
    };
    f.Show();
    TBitmapPixels px = GrabPixels(sb);
    // The first panel is 100 wide, so the owner-drawn one starts at x = 100.
    EXPECT_EQ(got.Left, 100);
    // Pixels are stored row by row, so this is x = 200, y = 10. The drawn panel was given no
    // width, yet it must reach at least this far.
    EXPECT_EQ(px.Pixels.at(size_t(10) * px.Width + 200), test::PixelArgb(clRed));
    // x = 90, y = 1 lies in the text panel, clear of its caption: the red brush must not spill
    // over from the neighbouring panel.
    EXPECT_EQ(px.Pixels.at(size_t(1) * px.Width + 90), test::PixelArgb(clBtnFace));
    f.Hide();
}

TEST(CommonControls, TreeViewNodes) {
    TTreeView tv(nullptr);
    TTreeNode* a = tv.AddChild(nullptr, u"a");
    // The last argument is a pointer the node keeps and hands back through Data(); the tree's own
    // address serves as a recognisable value.
    TTreeNode* a1 = tv.AddChild(a, u"a1", &tv);
    tv.AddChild(a, u"a2");
    tv.AddChild(nullptr, u"b");
    std::vector<TTreeNode*> changes;
    tv.OnChange = [&](TObject*, TTreeNode* n) { changes.push_back(n); };
    tv.SetSelected(a1);
    EXPECT_EQ(tv.Selected(), a1);
    EXPECT_TRUE(changes.empty()); // from code: no event
    EXPECT_EQ(a1->Data(), &tv);
    EXPECT_EQ(a1->Parent(), a);
    EXPECT_EQ(a->Count(), 2);
    // Deletes the selected node, after which a1 must not be used. Its sibling a2 moves up from
    // index 1 to 0.
    a1->Delete();
    EXPECT_EQ(a->Count(), 1);
    EXPECT_EQ(a->Item(0)->TextW(), u"a2");
    EXPECT_EQ(tv.TopCount(), 2);
    // Removing "a" takes its remaining child along and renumbers the top level: "b" goes from
    // index 1 to 0.
    tv.TopItem(0)->Delete();
    EXPECT_EQ(tv.TopCount(), 1);
    EXPECT_EQ(tv.TopItem(0)->Index(), 0);
}

// Nodes show the picture of their image index from the tree's image list (a list freed
// first leaves the nodes without pictures, not with a dangling list), and opening or closing
// a node is reported, from code as from the user.
TEST(CommonControls, TreeViewPicturesAndOpenEvents) {
    TForm f(nullptr);
    f.SetClientSize(150, 100);
    auto* tv = new TTreeView(&f);
    tv->SetParent(&f);
    tv->SetBounds(0, 0, 150, 100);
    auto* images = new TImageList(&f);
    TBitmapPixels red;
    red.Width = red.Height = 16;
    // 16 x 16 = 256 opaque red pixels, a colour the count below can tell from the rest of the
    // tree.
    red.Pixels.assign(256, 0xFFFF0000u);
    images->Add(red);
    TTreeNode* a = tv->AddChild(nullptr, u"a");
    TTreeNode* a1 = tv->AddChild(a, u"a1");
    a->SetImageIndex(0);
    a1->SetImageIndex(5); // beyond the list: no picture
    tv->SetImages(images);
    EXPECT_EQ(tv->Images(), images);
    std::vector<std::pair<TTreeNode*, bool>> events;
    tv->OnExpanded = [&](TObject*, TTreeNode* n) { events.push_back({n, true}); };
    tv->OnCollapsed = [&](TObject*, TTreeNode* n) { events.push_back({n, false}); };
    a->SetExpanded(true);
    // Leaves "a" closed again before the form is shown, so its child is out of sight and only one
    // picture can be counted.
    a->SetExpanded(false);
    EXPECT_EQ(events, (std::vector<std::pair<TTreeNode*, bool>>{{a, true}, {a, false}}));
    f.Show();
    // Takes a fresh image on each call, so the count after the list is deleted reflects the tree
    // as it is then.
    const auto RedPixels = [&] {
        const TBitmapPixels shot = test::GrabImage(tv);
        return std::count(shot.Pixels.begin(), shot.Pixels.end(), 0xFFFF0000u);
    };
    // The full picture has 256 red pixels; the bound leaves room for 56 that do not come out
    // exactly red.
    EXPECT_GE(RedPixels(), 200) << "the node's picture is painted";
    delete images;
    EXPECT_EQ(tv->Images(), nullptr);
    EXPECT_EQ(a->ImageIndex(), 0) << "the node keeps its index";
    EXPECT_EQ(RedPixels(), 0);
    f.Hide();
}

TEST(StandardControls, CheckListAndComboEvents) {
    TForm f(nullptr);
    auto* cl = new TCheckListBox(&f);
    cl->SetParent(&f);
    cl->SetSorted(true);
    cl->Items().AddObject("b", reinterpret_cast<void*>(2));
    // Added second but sorted first. Each object must move with its string, so index 1 holds "b"
    // and its 2.
    cl->Items().AddObject("a", reinterpret_cast<void*>(1));
    EXPECT_EQ(cl->Items().Strings(0), "a");
    EXPECT_EQ(cl->Items().Objects(1), reinterpret_cast<void*>(2));
    int checks = 0, clicks = 0;
    cl->OnClickCheck = [&](TObject*) { ++checks; };
    cl->OnClick = [&](TObject*) { ++clicks; };
    cl->SetChecked(1, true); // from code: no event
    cl->SetItemIndex(0);
    EXPECT_TRUE(cl->Checked(1));
    EXPECT_EQ(checks + clicks, 0);
    SendKey(cl, VK_SPACE); // the user toggles the current item
    EXPECT_TRUE(cl->Checked(0));
    EXPECT_EQ(checks, 1);
    SendKey(cl, VK_DOWN);
    EXPECT_EQ(cl->ItemIndex(), 1);
    // The total covers both keys: moving the current item is one click, and toggling with Space
    // added none.
    EXPECT_EQ(clicks, 1);

    auto* cb = new TComboBox(&f);
    cb->SetParent(&f);
    cb->SetStyle(csDropDownList);
    for (const char* s : {"one", "two", "three"})
        cb->Items().Add(s);
    int changes = 0;
    cb->OnChange = [&](TObject*) { ++changes; };
    cb->SetItemIndex(1);
    EXPECT_EQ(cb->Text(), "two");
    // In a drop-down list, setting the text to an existing item selects it, here index 2, without
    // an event.
    cb->SetText("three");
    EXPECT_EQ(cb->ItemIndex(), 2);
    EXPECT_EQ(changes, 0);
    auto* edit = new TComboBox(&f);
    edit->SetParent(&f);
    edit->OnChange = [&](TObject*) { ++changes; };
    SendKey(edit, 'X');
    EXPECT_EQ(edit->Text(), "x");
    // Both combo boxes share this counter, so 1 also shows that the first one stayed silent.
    EXPECT_EQ(changes, 1);
}

// A filter's description names its patterns once, whether or not it shows them itself.
TEST(Dialogs, FileTypesNameTheirPatternsOnce) {
    TOpenDialog open(nullptr);
    open.Filter = "Zip Archives (*.zip)|*.zip|Web Pages (*.htm;*.html)|*.htm;*.html|"
                  "Rich Text Format (RTF)|*.rtf|All files|*.*";
    QStringList Shown;
    // Execute() blocks until the dialog closes, so the hook must look at the dialog and close it
    // from inside. The close stands outside the if, so the dialog ends even when no QFileDialog is
    // found.
    Application->OnModalBegin = [&](TComponent*) {
        if (auto* D = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            Shown = D->nameFilters();
        open.CloseDialog(false);
    };
    EXPECT_FALSE(open.Execute());
    // The hook refers to locals of this test and Application outlives them, so it must be cleared
    // before they go.
    Application->OnModalBegin = nullptr;
    // Patterns already in the description are kept once, with spaces for semicolons. "(RTF)" is
    // not a pattern, so (*.rtf) is added after it, and "All files" gains (*.*).
    EXPECT_EQ(Shown, (QStringList{"Zip Archives (*.zip)", "Web Pages (*.htm *.html)",
                                  "Rich Text Format (RTF) (*.rtf)", "All files (*.*)"}));
}

TEST(Dialogs, FileDialogsAnsweredFromTheHook) {
    mv::test::TempDir dir;
    mv::test::WriteFileBytes(dir / "a.txt", "x");
    TOpenDialog open(nullptr);
    open.Filter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";
    open.InitialDir = dir.path().string();
    open.Options |= ofFileMustExist;
    Application->OnModalBegin = [&](TComponent* m) {
        EXPECT_EQ(m, &open);
        open.CloseDialog(true, (dir / "a.txt").string());
    };
    ASSERT_TRUE(open.Execute());
    EXPECT_EQ(open.FileName, (dir / "a.txt").string());
    // Filters count from 1, so this is the text filter.
    EXPECT_EQ(open.FilterIndex, 1);
    Application->OnModalBegin = [&](TComponent*) { open.CloseDialog(false); };
    EXPECT_FALSE(open.Execute());

    TSaveDialog save(nullptr);
    save.DefaultExt = "txt";
    save.InitialDir = dir.path().string();
    Application->OnModalBegin = [&](TComponent*) {
        save.CloseDialog(true, (dir / "new").string());
    };
    ASSERT_TRUE(save.Execute());
    // "new" has no extension, so DefaultExt is added.
    EXPECT_EQ(save.FileName, (dir / "new.txt").string());
    Application->OnModalBegin = nullptr;
}

// A dialog opened over a running modal form, its name box holding the focus as the user left
// it: the answer's file, in another folder, is still what the dialog gives back.
TEST(Dialogs, FileDialogOverAModalFormTakesTheAnsweredFile) {
    mv::test::TempDir dir;
    std::filesystem::create_directories(dir / "other");
    mv::test::WriteFileBytes(dir / "other" / "b.txt", "x");
    TForm form(nullptr);
    auto* browse = new TButton(&form);
    browse->SetParent(&form);
    TOpenDialog open(nullptr);
    open.InitialDir = dir.path().string();
    open.Options |= ofFileMustExist;
    bool chosen = false;
    browse->OnClick = [&](TObject*) { chosen = open.Execute(); };
    // Runs twice, nested: first for the form, whose Click() opens the file dialog, then for that
    // dialog while the first call is still waiting. The modal result set after Click() returns is
    // what ends ShowModal().
    Application->OnModalBegin = [&](TComponent* m) {
        if (m == &form) {
            browse->Click();
            form.SetModalResult(mrOk);
            return;
        }
        QWidget* dialog = QApplication::activeModalWidget();
        // The name box is found by the object name Qt gives it; if the dialog has none, the focus
        // step is skipped.
        if (QWidget* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            // A widget gets the focus only in the active window, so the window is activated first.
            QApplication::setActiveWindow(edit->window());
            edit->setFocus();
            EXPECT_TRUE(edit->hasFocus());
        }
        open.CloseDialog(true, (dir / "other" / "b.txt").string());
        // A dialog still open here would block Execute() for good, so the test records a failure
        // and cancels it.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog did not take the answered file";
            open.CloseDialog(false);
        }
    };
    form.ShowModal();
    Application->OnModalBegin = nullptr;
    EXPECT_TRUE(chosen);
    EXPECT_EQ(open.FileName, (dir / "other" / "b.txt").string());
}

// The program's extras: the read-only box (offered without ofHideReadOnly) comes back as
// ofReadOnly; the history row reports the row chosen.
TEST(Dialogs, ReadOnlyBoxAndHistoryRow) {
    mv::test::TempDir dir;
    mv::test::WriteFileBytes(dir / "a.txt", "x");
    for (const bool offered : {false, true}) {
        SCOPED_TRACE(offered);
        TOpenDialog open(nullptr);
        open.InitialDir = dir.path().string();
        // The flag is set by default, so the first pass, which leaves Options alone, expects no
        // box.
        if (offered) open.Options &= ~ofHideReadOnly;
        open.HistoryRow = true;
        open.HistoryItems = {"one", "two"};
        int chosen = -1;
        open.OnHistoryClick = [&](int index) { chosen = index; };
        Application->OnModalBegin = [&](TComponent*) {
            QWidget* dialog = QApplication::activeModalWidget();
            auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("openReadOnly"));
            EXPECT_EQ(box != nullptr, offered);
            if (box) box->setChecked(true);
            auto* history = dialog->findChild<QComboBox*>(QStringLiteral("folderHistory"));
            ASSERT_NE(history, nullptr);
            EXPECT_EQ(history->count(), 2);
            // Qt sends activated only for a user's choice, not for a change of index from code, so
            // the signal is emitted directly. Row 1 is "two".
            emit history->activated(1);
            open.CloseDialog(true, (dir / "a.txt").string());
        };
        EXPECT_TRUE(open.Execute());
        Application->OnModalBegin = nullptr;
        EXPECT_EQ((open.Options & ofReadOnly) != 0, offered);
        EXPECT_EQ(chosen, 1);
    }
}

TEST(Dialogs, PlainMessageBox) {
    Application->OnModalBegin = [](TComponent* m) {
        auto* f = dynamic_cast<TForm*>(m);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->CaptionW(), u"Caption");
        // The key goes to the focused control, as it would from a user, or to the form if none has
        // the focus.
        SendKey(f->ActiveControl() ? f->ActiveControl() : f, VK_ESCAPE);
    };
    EXPECT_EQ(Application->MessageBox(u"Text & more", u"Caption", MB_YESNOCANCEL), IDCANCEL);
    // The cast relies on the message box being a TForm, which the first half has checked. Closing
    // the window answers IDCANCEL even though the box offers only OK.
    Application->OnModalBegin = [](TComponent* m) { static_cast<TForm*>(m)->Close(); };
    EXPECT_EQ(Application->MessageBox(u"Text", u"Caption", MB_OK), IDCANCEL);
    Application->OnModalBegin = nullptr;
}

} // namespace
} // namespace mv::platform
