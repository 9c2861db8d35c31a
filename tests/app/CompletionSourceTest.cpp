// The document window's completion calls answered from the spellchecker's lists: the candidates
// and the typed word's start, an accepted word's count raised, a rejected one's lowered; and
// the words of an accepted completion join the lists, except in an encrypted document when the
// user keeps those out.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/CompletionSource.h"
#include "document/Doc.h"
#include "files/LoadState.h"
#include "foundation/Options.h"
#include "proofing/CompletionCache.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/WordCompletion.h"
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

// The calls a document window makes while the completion popup is up, against the list the
// last search used: candidates, the typed word's start, a use added, a rejected text lowered.
TEST(CompletionSourceTest, WindowCallsReadAndCountTheLastList) {
    test::TFakeServices Services;
    test::TempDir Home;
    const TOptions Saved = Options;
    const TSpellcheckHooks SavedHooks = SpellcheckHooks();
    Options.Edit.ViduzIrir = true;
    Options.Edit.ViduzIrir_SuggAddedLength = 2;
    const int32_t SavedLang = DefaultCharFormat.Language;
    DefaultCharFormat.Language = int32_t(English);
    proofing_test::UseSpellchecker(Home.path(), English, {"the", "elephant", "elevator"});
    ASSERT_EQ(WriteCompletionCache((Home.path() / "Spellcheck" / "Lex" / "en.cache").string(),
                                   {{"elephant", "elevator"}, {5, 2}},
                                   {{"elephant house", "zz zz"}, {1, 1}}),
              0);
    TSpellchecker* SC = GetSpellcheckManager().GetSpellchecker(English, false);
    ASSERT_NE(SC, nullptr);
    SC->LoadLexicons(false);
    SC->WaitForLoaderThread();

    TDoc Doc(false);
    test::SetPlainBody(Doc, std::vector<std::string>{"the ele"});
    MakePos(0, 7, Doc.Caret);
    TCompletionSource& Source = CompletionSource();
    EXPECT_EQ(Source.FindCompletions(Doc), (std::vector<WideString>{u"elephant", u"elevator"}));
    TDocPos Start;
    MakePos(NotSet, NotSet, Start);
    ASSERT_TRUE(Source.CompletionPrefixStart(Doc, Start));
    EXPECT_EQ(Start.Par, 0);
    EXPECT_EQ(Start.Char, 4);

    auto& Words = SC->CompletionWords.Counts;
    auto& Phrases = SC->CompletionPhrases.Counts;
    Source.AddCompletionUse(0, 2); // "elephant" accepted
    EXPECT_EQ(Words, (std::vector<uint32_t>{7, 2}));
    Source.AddCompletionUse(2, 2); // past the list: nothing
    EXPECT_EQ(Words, (std::vector<uint32_t>{7, 2}));
    // A rejected text is lowered in both lists, never below nothing.
    Source.LowerCompletionUse(u"elephant");
    Source.LowerCompletionUse(u"elephant house");
    Source.LowerCompletionUse(u"elephant house");
    EXPECT_EQ(Words, (std::vector<uint32_t>{6, 2}));
    EXPECT_EQ(Phrases, (std::vector<uint32_t>{0, 1}));

    FreeSpellcheckGlobals();
    GetWordCompletion().Clear();
    SetSpellcheckHooks(SavedHooks);
    Options = Saved;
    DefaultCharFormat.Language = SavedLang;
}

} // namespace
} // namespace mv::completion_source_test
