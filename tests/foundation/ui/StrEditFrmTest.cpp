// The one-line and list editors: validation on OK, the state of Add and Delete, loading a
// text file, and the question about a typed but unadded item.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/Memory.h"
#include "foundation/MsgBox.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/StrEditFrm.h"
#include "platform/ui/Forms.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

using platform::Application;
using platform::TStringList;

std::vector<std::string> Items(TStrLstEditForm& f) {
    std::vector<std::string> out;
    for (int i = 0; i < f.StrLstBx->Count(); ++i)
        out.push_back(f.StrLstBx->Items().Strings(i));
    return out;
}

TEST(StrEdit, LoadedLinesAreSortedAndCleaned) {
    using V = std::vector<std::string>;
    auto noX = [](const std::string& s) { return s != "x"; };
    // Sorting, dropping the repeated b and dropping the empty line happen together. The empty
    // braces pass no validator, so nothing else is refused.
    EXPECT_EQ(CleanLoadedLines({"b", "a", "b", ""}, {}), (V{"a", "b"}));
    // Duplicates are matched with regard to case, so both lines stay, unlike the check for typed
    // items in the list editor, which ignores case.
    EXPECT_EQ(CleanLoadedLines({"a", "A"}, {}), (V{"a", "A"}));
    EXPECT_EQ(CleanLoadedLines({"x", "y", "x"}, noX), (V{"y"}));
    // Ignoring case, "BANx" shares three letters with both "banana" and "band"; the earlier item
    // wins the tie. Without a common first letter the result is -1.
    EXPECT_EQ(LongestPrefixItem({"apple", "banana", "band"}, "BANx"), 1);
    EXPECT_EQ(LongestPrefixItem({"apple"}, "zzz"), -1);
}

TEST(StrEdit, OneLineDialogValidatesOnOk) {
    int attempts = 0;
    // Runs while EditStringDialog is showing the form, so one hook can play the whole exchange: a
    // refused OK, then an accepted one.
    Application->OnModalBegin = [&](platform::TComponent* m) {
        auto* f = dynamic_cast<TStrEditForm*>(m);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->StrEdt->MaxLength(), 40);
        f->StrEdt->SetText("bad");
        f->DlgButtons()->ButtonsByKind(dbkOK)->Click();
        EXPECT_EQ(f->ModalResult(), platform::mrNone); // refused: stays open
        f->StrEdt->SetText("good");
        f->DlgButtons()->ButtonsByKind(dbkOK)->Click();
    };
    std::string s = "start";
    // The limit is a global that the dialog picks up when it opens, so it is set before the call
    // and put back to 0 afterwards, or later dialogs would keep it.
    StrEditMaxLength = 40;
    EXPECT_TRUE(EditStringDialog(s, "Name", [&](const std::string& t) {
        ++attempts;
        return t != "bad";
    }));
    StrEditMaxLength = 0;
    EXPECT_EQ(s, "good");
    // The validator ran once for each click on OK, for "bad" and for "good", and not on the
    // changes of the text.
    EXPECT_EQ(attempts, 2);

    Application->OnModalBegin = [&](platform::TComponent* m) {
        auto* f = dynamic_cast<TStrEditForm*>(m);
        f->StrEdt->SetText("changed");
        f->DlgButtons()->ButtonsByKind(dbkCancel)->Click();
    };
    // The validator refuses everything, yet Cancel still closes the dialog, and the string keeps
    // its earlier value.
    EXPECT_FALSE(EditStringDialog(s, "Name", [](const std::string&) { return false; }));
    EXPECT_EQ(s, "good");
    Application->OnModalBegin = nullptr;
}

// Starts each test with the items ABC and def, and with an empty in-memory answer store so that
// questions can be answered beforehand without a box. The hook points at the answers member and is
// therefore cleared in TearDown.
class StrLstEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.reset(platform::TForm::Create<TStrLstEditForm>(nullptr));
        list.Add("ABC");
        list.Add("def");
        test::SetFoundationHook(&TFoundationHooks::OptionalAnswers, &answers);
    }
    void TearDown() override {
        test::SetFoundationHook(&TFoundationHooks::OptionalAnswers, nullptr);
    }
    std::unique_ptr<TStrLstEditForm> form;
    TStringList list;
    // Must stay declared before answers, which takes it in its constructor.
    TMemory buffer;
    TOptionalAnswerBuffer answers{buffer};
};

TEST_F(StrLstEditTest, AddAndDeleteFollowTheTypedText) {
    // A null second argument means there are no predefined items, so the user types into StrEdt.
    form->Setup(list, nullptr);
    EXPECT_EQ(form->StrEdt->Text(), "");
    EXPECT_TRUE(form->DelAllBtn->Enabled());
    form->StrEdt->SetText("abc"); // in the list, ignoring case
    EXPECT_FALSE(form->AddBtn->Enabled());
    EXPECT_TRUE(form->DelBtn->Enabled());
    form->StrEdt->SetText("ghi");
    EXPECT_TRUE(form->AddBtn->Enabled());
    EXPECT_FALSE(form->DelBtn->Enabled());
    form->AddClick();
    EXPECT_EQ(Items(*form), (std::vector<std::string>{"ABC", "def", "ghi"}));
    EXPECT_EQ(form->StrLstBx->ItemIndex(), 2);
    // The edit still shows the text just added. It is in the list now, so it cannot be added a
    // second time.
    EXPECT_FALSE(form->AddBtn->Enabled());
    form->DeleteClick(); // the last one: the new last item is selected
    EXPECT_EQ(Items(*form), (std::vector<std::string>{"ABC", "def"}));
    EXPECT_EQ(form->StrEdt->Text(), "def");

    // Accepts texts of three characters or more, so "xy" cannot be added. It stays set and also
    // filters the file loaded below.
    form->ItemValidator = [](const std::string& s) { return s.size() > 2; };
    form->StrEdt->SetText("xy");
    EXPECT_FALSE(form->AddBtn->Enabled());

    test::TempDir dir;
    test::WriteFileBytes(dir / "words.txt", "b\na\r\nb\n\nlong\n");
    EXPECT_TRUE(form->LoadFromFile((dir / "words.txt").string()));
    // Of the lines b, a, b, an empty one and long, just the last has more than two characters.
    // Loading replaces the old content: ABC and def would pass the validator but are gone.
    EXPECT_EQ(Items(*form), (std::vector<std::string>{"long"}));
}

TEST_F(StrLstEditTest, OkWithAnUnaddedTextAsksFirst) {
    form->Setup(list, nullptr);
    form->StrEdt->SetText("pending");
    // Question 42 is answered from the store, so no box opens. No keeps the form open, and the Yes
    // set below lets it close, dropping the pending text without adding it.
    answers.SetAnswer(42, 0x80 | mbNo); // "close without adding?" answered No for good
    form->DlgButtons()->ButtonsByKind(dbkOK)->Click();
    EXPECT_EQ(form->ModalResult(), platform::mrNone);
    answers.SetAnswer(42, 0x80 | mbYes);
    form->DlgButtons()->ButtonsByKind(dbkOK)->Click();
    EXPECT_EQ(form->ModalResult(), platform::mrOk);
    EXPECT_EQ(Items(*form), (std::vector<std::string>{"ABC", "def"}));

    bool allowClose = false;
    form->CloseValidator = [&] { return allowClose; };
    // The successful OK above left mrOk behind, so the result is reset; otherwise the check below
    // could not tell a refusal from the old value.
    form->SetModalResult(platform::mrNone);
    // With the edit empty there is no pending text to ask about, which leaves the decision to
    // CloseValidator alone.
    form->StrEdt->SetText("");
    form->DlgButtons()->ButtonsByKind(dbkOK)->Click();
    EXPECT_EQ(form->ModalResult(), platform::mrNone);
}

TEST_F(StrLstEditTest, PredefinedItemsAreChosenNotTyped) {
    TStringList predef;
    predef.Add("def");
    predef.Add("xyz");
    form->Setup(list, &predef);
    EXPECT_FALSE(form->StrEdt->Visible());
    EXPECT_FALSE(form->AddBtn->Enabled());
    // The chosen item takes the place of the typed text: Add stays off while the item is in the
    // list, as "def" is, and comes on for "xyz". Change has to follow SetItemIndex so that the
    // form looks at the new choice.
    form->PredefCmbBx->SetItemIndex(0); // already listed
    form->PredefCmbBx->Change();
    EXPECT_FALSE(form->AddBtn->Enabled());
    form->PredefCmbBx->SetItemIndex(1);
    form->PredefCmbBx->Change();
    EXPECT_TRUE(form->AddBtn->Enabled());
    form->AddClick();
    EXPECT_EQ(Items(*form), (std::vector<std::string>{"ABC", "def", "xyz"}));
    EXPECT_TRUE(form->DelBtn->Enabled());
    // Deletes "xyz", the item just added, without selecting it first.
    form->DeleteClick();
    EXPECT_EQ(Items(*form), (std::vector<std::string>{"ABC", "def"}));
}

} // namespace
} // namespace mv
