// The Spellcheck dialog and the AutoCorrect notice open at the bottom of the main window,
// above the status bar, so that the word they ask about stays in view above them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "foundation/ui/Hooks.h"
#include "panels/AutocorrectForms.h"
#include "panels/HyphenationForms.h"
#include "platform/ui/Forms.h"
#include "panels/SpellcheckForm.h"
#include "proofing/DocumentSpellcheck.h"
#include "tests/support/TestSupport.h"

namespace mv::bottom_placed_test {
namespace {

TEST(BottomPlacedDialogsTest, SpellcheckDialogAndAutocorrectNoticeSitAboveTheStatusBar) {
    TWindowlessRoot Root;
    const TFoundationUiHooks Saved = FoundationUiHooks();
    std::vector<std::pair<const platform::TForm*, bool>> Placed;
    TFoundationUiHooks Hooks = Saved;
    Hooks.PlaceFormAtBottom = [&](platform::TForm* Form, bool Above) {
        Placed.emplace_back(Form, Above);
    };
    SetFoundationUiHooks(Hooks);

    TSpellcheckQuery Q;
    Q.Language = 1033;
    Q.Word = "teh";
    std::unique_ptr<TSpellcheckForm> Form(new TSpellcheckForm(nullptr, Q));
    ASSERT_EQ(Placed.size(), 1u);
    EXPECT_EQ(Placed[0].first, Form.get());
    EXPECT_TRUE(Placed[0].second);

    FreeAutocorrectNotice();
    TAutocorrectForm& Notice = AutocorrectNotice();
    ASSERT_EQ(Placed.size(), 2u);
    EXPECT_EQ(Placed[1].first, &Notice);
    EXPECT_TRUE(Placed[1].second);
    FreeAutocorrectNotice();
    SetFoundationUiHooks(Saved);
}

// The manual hyphenation dialog opens the first time at the bottom of the main window and
// afterwards where the user left it (its left and bottom edges).
TEST(BottomPlacedDialogsTest, ManualHyphenationReopensWhereItWasClosed) {
    TWindowlessRoot Root;
    const TFoundationUiHooks Saved = FoundationUiHooks();
    int Placed = 0;
    TFoundationUiHooks Hooks = Saved;
    Hooks.PlaceFormAtBottom = [&](platform::TForm* Form, bool Above) {
        ++Placed;
        EXPECT_TRUE(Above);
        Form->SetBounds(100, 400 - Form->Height(), Form->Width(), Form->Height());
    };
    SetFoundationUiHooks(Hooks);
    std::vector<std::pair<int32_t, int32_t>> Seen; // left, bottom
    platform::Application->OnModalBegin = [&](platform::TComponent* C) {
        auto* F = dynamic_cast<platform::TForm*>(C);
        ASSERT_NE(F, nullptr);
        Seen.emplace_back(F->Left(), F->Top() + F->Height());
        F->SetBounds(50, 300 - F->Height(), F->Width(), F->Height()); // the user moves it
        F->SetModalResult(platform::mrNo);
    };
    int32_t Chosen = 0;
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(ShowManualHyphenationDialog("hyphenation", 1033, {2, 6}, 1, 2, Chosen));
    platform::Application->OnModalBegin = nullptr;
    SetFoundationUiHooks(Saved);
    // Placed at the bottom only when no earlier showing in this run left a place.
    ASSERT_EQ(Seen.size(), 2u);
    EXPECT_LE(Placed, 1);
    if (Placed == 1) {
        EXPECT_EQ(Seen[0].first, 100);
        EXPECT_LE(Seen[0].second, 400); // raised above the status bar's edge
    }
    EXPECT_EQ(Seen[1], (std::pair<int32_t, int32_t>{50, 300}));
}

} // namespace
} // namespace mv::bottom_placed_test
