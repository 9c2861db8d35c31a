// The Spellcheck dialog and the AutoCorrect notice open at the bottom of the main window,
// above the status bar, so that the word they ask about stays in view above them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "foundation/ui/Hooks.h"
#include "panels/AutocorrectForms.h"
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

} // namespace
} // namespace mv::bottom_placed_test
