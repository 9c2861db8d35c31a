/*
 * Exercises keyboard layout conversion at three levels: the form's handling of its two lists, the
 * modal function that hands the chosen pair back, and the command that rewrites a selected word.
 * The layouts come from in-memory tables, so the expected names and characters are fixed by each
 * test. Dialogs are driven through Application->OnModalBegin, whose handler receives the form,
 * makes the choices and ends it with a result. The form and the modal function take the layouts as
 * an argument, while the command test installs its own through the global LayoutManager.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "document/Hooks.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"
#include "foundation/CommandIds.h"
#include "foundation/Languages.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/KeyLayoutForm.h"
#include "panels/PanelCommands.h"
#include "panels/ProofingDialogs.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Forms.h"
#include "shell/commands/CommandManager.h"
#include "tests/panels/PanelTestDocs.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

using platform::Application;

// Layouts of our own: the listed names, characters mapped by a table per target layout.
class TTableLayouts : public TLayoutManager {
public:
    // FList is initialised before the body runs, so Refresh already has the names to build from.
    // Called from a constructor, it resolves to this class's override.
    explicit TTableLayouts(std::vector<std::pair<uint32_t, std::string>> List) : FList(List) {
        Refresh();
    }
    // Target is a position in Layouts, not a layout handle; the source layout plays no part in the
    // lookup.
    std::map<std::pair<int32_t, char16_t>, char16_t> Keys; // (target, char) -> char
    void Refresh() override {
        // Clearing first keeps a repeated Refresh from doubling the entries; positions follow
        // FList, so indexes stay the same.
        Layouts.clear();
        for (const auto& [Handle, Name] : FList) {
            auto L = std::make_unique<TLayout>();
            L->Layout = Handle;
            L->Name = Name;
            Layouts.push_back(std::move(L));
        }
        Current = 0;
    }
    char16_t ConvertChar(char16_t C, int32_t, int32_t Target) const override {
        const auto It = Keys.find({Target, C});
        // A character without an entry passes through unchanged, so a test lists just those it
        // expects to change.
        return It == Keys.end() ? C : It->second;
    }
    bool ActivateLayout(int32_t Index) override {
        Current = Index;
        return true;
    }

private:
    std::vector<std::pair<uint32_t, std::string>> FList;
};

class KeyLayoutFormTest : public ::testing::Test {
protected:
    // The handlers and layouts are locals of the test body and are gone by now, so neither global
    // may keep pointing at them.
    ~KeyLayoutFormTest() override {
        Application->OnModalBegin = nullptr;
        LayoutManager = FOld;
    }
    void Use(TTableLayouts& L) { LayoutManager = &L; }
    TWindowlessRoot Root;
    // Read while the fixture is constructed, before a test can call Use, so it holds the manager
    // to restore.
    TLayoutManager* FOld = LayoutManager;
};

// Choosing on one side the layout the other side shows moves the other side to the first
// different layout of the list; with two layouts the sides swap.
TEST_F(KeyLayoutFormTest, ChoosingTheOtherSidesLayoutMovesTheOtherSide) {
    TTableLayouts Three({{0x0409, "English"}, {0x0419, "Russian"}, {0x0407, "German"}});
    TChooseKeyLayoutForm Form(nullptr, Three, 1, 2);
    ASSERT_EQ(Form.SrcLayoutLstBx->Count(), 3);
    EXPECT_EQ(Form.SrcLayoutLstBx->Items().Strings(1), "Russian");
    EXPECT_EQ(Form.SrcLayoutLstBx->ItemIndex(), 1);
    EXPECT_EQ(Form.DestLayoutLstBx->ItemIndex(), 2);
    // The test sets the index and then calls the click handler itself. From the pair 1, 2,
    // choosing 2 as source collides, and the first index other than 2 is 0, so the destination
    // becomes 0.
    Form.SrcLayoutLstBx->SetItemIndex(2);
    Form.SrcLayoutLstBxClick();
    EXPECT_EQ(Form.SourceLayout, 2);
    EXPECT_EQ(Form.DestLayout, 0);
    EXPECT_EQ(Form.DestLayoutLstBx->ItemIndex(), 0);
    Form.DestLayoutLstBx->SetItemIndex(2);
    Form.DestLayoutLstBxClick();
    EXPECT_EQ(Form.DestLayout, 2);
    EXPECT_EQ(Form.SourceLayout, 0);
    EXPECT_EQ(Form.SrcLayoutLstBx->ItemIndex(), 0);

    // From 0, 1, choosing 1 as source leaves 0 as the only different index, which gives the swap.
    TTableLayouts Two({{0x0409, "English"}, {0x0419, "Russian"}});
    TChooseKeyLayoutForm Pair(nullptr, Two, 0, 1);
    Pair.SrcLayoutLstBx->SetItemIndex(1);
    Pair.SrcLayoutLstBxClick();
    EXPECT_EQ(Pair.SourceLayout, 1);
    EXPECT_EQ(Pair.DestLayout, 0);
}

TEST_F(KeyLayoutFormTest, OkGivesThePairCancelLeavesIt) {
    TTableLayouts Three({{0x0409, "English"}, {0x0419, "Russian"}, {0x0407, "German"}});
    // A double click ends the dialog with OK and the clicked item chosen.
    Application->OnModalBegin = [](platform::TComponent* M) {
        auto* Form = dynamic_cast<TChooseKeyLayoutForm*>(M);
        ASSERT_NE(Form, nullptr);
        EXPECT_EQ(Form->Caption(), "Convert Between Keyboard Layouts");
        // Index 2 differs from the source's 0, so the source stays put and the result is 0, 2.
        Form->DestLayoutLstBx->SetItemIndex(2);
        Form->DestLayoutLstBxClick();
        Form->DestLayoutLstBx->DblClick();
    };
    int32_t From = 0, To = 1;
    EXPECT_TRUE(ShowKeyLayoutConversionDialog(Three, From, To));
    EXPECT_EQ(From, 0);
    EXPECT_EQ(To, 2);
    Application->OnModalBegin = [](platform::TComponent* M) {
        auto* Form = dynamic_cast<TChooseKeyLayoutForm*>(M);
        ASSERT_NE(Form, nullptr);
        // The form now holds 1, 2, but From and To must keep the 0, 2 of the accepted run.
        Form->SrcLayoutLstBx->SetItemIndex(1);
        Form->SrcLayoutLstBxClick();
        Form->SetModalResult(platform::mrCancel);
    };
    EXPECT_FALSE(ShowKeyLayoutConversionDialog(Three, From, To));
    EXPECT_EQ(From, 0);
    EXPECT_EQ(To, 2);
}

// The command converts the selected word with the chosen pair, as one undoable step.
TEST_F(KeyLayoutFormTest, CommandConvertsTheSelectedWord) {
    TTableLayouts Two({{0x04090409, "English"}, {0x04190419, "Russian"}});
    Use(Two);
    // Both strings have six characters and are paired by position, so the loop can fill the table
    // for target index 1.
    const std::u16string From = u"ghbdtn", To = u"\u043F\u0440\u0438\u0432\u0435\u0442";
    for (size_t I = 0; I < From.size(); ++I)
        Two.Keys[{1, From[I]}] = To[I];
    test::SetDocumentHook(&TDocumentHooks::Proofing, &ProofingDialogServices());
    const std::string Rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 say ghbdtn now\\par}";
    auto Doc = test::LoadRtfText(Rtf);
    ASSERT_TRUE(Doc);
    auto Text = [&] {
        TDocRange R;
        Doc->GetMainTextRange(R);
        WideString W;
        Doc->GetRangeTextW(R, false, W);
        return platform::WideToUtf8(W);
    };
    const std::string Before = Text();
    // Paragraph 0, characters 4 to 10: "say " takes four and the word six, so the surrounding
    // spaces stay outside.
    Doc->SetSelection(0, 4, 0, 10, 0);
    int Shown = 0;
    Application->OnModalBegin = [&](platform::TComponent* M) {
        auto* Form = dynamic_cast<TChooseKeyLayoutForm*>(M);
        ASSERT_NE(Form, nullptr);
        ++Shown;
        // Writing the fields directly bypasses the click handlers. Destination 1 has to match the
        // target index used in Keys, or no character would change.
        Form->SourceLayout = 0;
        Form->DestLayout = 1;
        Form->SetModalResult(platform::mrOk);
    };
    TCommandManager Manager;
    TPanelCommandWindows Windows;
    Manager.SetCommandWindows(&Windows);
    // Declared after Manager and Windows, so it is destroyed before both.
    TTargetDocScope Target(Manager, Doc.get());
    ASSERT_TRUE(Manager.IsCommandEnabled(cmConvertBetweenKeyboardLayouts));
    EXPECT_TRUE(Manager.Execute(cmConvertBetweenKeyboardLayouts));
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(Text(), "say " + platform::WideToUtf8(To) + " now\r\n") << Text();
    // A single Undo must bring back the whole word, which would fail if each character were its
    // own step.
    Doc->Undo();
    EXPECT_EQ(Text(), Before);
    // Windows is destroyed before Manager, so the manager must let go of it first.
    Manager.SetCommandWindows(nullptr);
}

} // namespace
} // namespace mv
