// The words of an accepted completion join the completion lists, except in an encrypted
// document when the user keeps those out.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/CompletionSource.h"
#include "document/Doc.h"
#include "files/LoadState.h"
#include "foundation/Options.h"
#include "proofing/SpellcheckManager.h"
#include "tests/document/Fakes.h"
#include "tests/proofing/SpellFixtures.h"
#include "tests/support/TestSupport.h"

namespace mv::completion_source_test {
namespace {

constexpr uint32_t English = 1033;

TEST(CompletionSourceTest, EncryptedDocumentsKeepTheirWordsWhenAsked) {
    test::TFakeServices Services;
    test::TempDir Home;
    const TSpellcheckOptions SavedSpell = Options.Spellcheck;
    const TEditOptions SavedEdit = Options.Edit;
    const TSpellcheckHooks SavedHooks = SpellcheckHooks();
    const int32_t SavedLang = DefaultCharFormat.Language;
    DefaultCharFormat.Language = int32_t(English);
    proofing_test::UseSpellchecker(Home.path(), English, {"the", "wardrobe"});
    struct TCase {
        bool Encrypted, Option, Counted;
    };
    for (const TCase& C : {TCase{false, true, true}, TCase{true, false, true},
                           TCase{true, true, false}}) {
        Options.Edit.ViduzIrir_DontCollectEncDoc = C.Option;
        TDoc Doc(false);
        test::SetPlainBody(Doc, std::vector<std::string>{"the wardrobe"});
        Doc.FormatCode = C.Encrypted ? dfmtEncrypted : 0;
        TSpellchecker* SC = GetSpellcheckManager().GetSpellchecker(English, false);
        ASSERT_NE(SC, nullptr);
        SC->WaitForLoaderThread();
        SC->CompletionWords = {};
        TDocRange Typed;
        MakeRange(0, 4, 0, 12, Typed);
        CompletionSource().CollectCompletionWords(Doc, Typed);
        const auto& Items = SC->CompletionWords.Items;
        EXPECT_EQ(std::find(Items.begin(), Items.end(), "wardrobe") != Items.end(), C.Counted)
            << C.Encrypted << C.Option;
    }
    FreeSpellcheckGlobals();
    SetSpellcheckHooks(SavedHooks);
    Options.Spellcheck = SavedSpell;
    Options.Edit = SavedEdit;
    DefaultCharFormat.Language = SavedLang;
}

} // namespace
} // namespace mv::completion_source_test
