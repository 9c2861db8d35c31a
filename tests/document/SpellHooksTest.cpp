/*
 * Checks GetDictionaryCase on a new document: the result is overwritten, so an empty word clears
 * the old "x" and "paris" comes back unchanged.
 */
#include <gtest/gtest.h>

#include "document/Doc.h"
#include "document/SpellHooks.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

TEST(SpellHooksTest, DictionaryCaseFallsBackToTheWord) {
    test::TFakeServices Services;
    TDoc Doc{true};
    Doc.InitNewDocument();
    WideString R = u"x";
    GetDictionaryCase(&Doc, u"", 0x409, R);
    EXPECT_TRUE(R.empty());
    GetDictionaryCase(&Doc, u"paris", 0x409, R);
    EXPECT_EQ(R, u"paris");
}

}  // namespace
}  // namespace mv
