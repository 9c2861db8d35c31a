#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/Encoding.h"
#include "platform/base/Folders.h"
#include "platform/base/Handles.h"
#include "tests/support/TestSupport.h"

namespace mv::platform {
namespace {

TEST(Encoding, EveryNamedCodePageRoundTrips) {
    // A few characters each page is known to hold (beyond ASCII).
    struct Case {
        uint32_t cp;
        std::u16string text;
    };
    const Case cases[] = {
        {874, u"Thai \u0E01\u0E02\u0E03"},        {932, u"\u65E5\u672C\u8A9E \uFF76\u30AB"},
        {936, u"\u4E2D\u6587 \u6C49\u5B57"},      {949, u"\uD55C\uAD6D\uC5B4"},
        {950, u"\u4E2D\u6587 \u7E41\u9AD4"},      {1250, u"\u0159\u0161\u017E\u0150"},
        {1251, u"\u0416\u0443\u043A \u0401"},     {1252, u"caf\u00E9 \u20AC \u201C\u201D"},
        {1253, u"\u0391\u03B2\u03B3 \u0386"},     {1254, u"\u011F\u0130\u0131\u015F"},
        {1255, u"\u05D0\u05D1\u05D2"},            {1256, u"\u0639\u0631\u0628\u064A"},
        {1257, u"\u0100\u0101\u0112\u0113"},      {1258, u"\u0103\u01B0\u20AB"},
        {CP_MACROMAN, u"caf\u00E9 \u00C4\u2020"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cp);
        ASSERT_TRUE(IsCodePageSupported(c.cp));
        bool used = true;
        AnsiString bytes = WideToMultiByte(c.cp, c.text, '?', &used);
        EXPECT_FALSE(used);
        EXPECT_EQ(MultiByteToWide(c.cp, bytes), c.text);
    }
}

TEST(Encoding, UnmappableCharactersUseTheDefault) {
    bool used = false;
    EXPECT_EQ(WideToMultiByte(1252, u"a\u0416b", '?', &used), "a?b");
    EXPECT_TRUE(used);
    EXPECT_FALSE(CodePageHasChar(1252, 0x0416));
    EXPECT_TRUE(CodePageHasChar(1251, 0x0416));
}

TEST(Encoding, Utf8OfNonBmpTextIsFourBytes) {
    std::u16string s = u"a\U0001F600b";
    EXPECT_EQ(WideToUtf8(s), "a\xF0\x9F\x98\x80" "b");
    EXPECT_EQ(Utf8ToWide("a\xF0\x9F\x98\x80" "b"), s);
    // An unpaired surrogate never yields CESU-8.
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Encoding, LocaleIdentifiers) {
    EXPECT_EQ(LcidToLocaleName(0x0407), "de_DE");
    EXPECT_EQ(LocaleNameToLcid("de-AT"), 0x0C07u);
    // A name whose canonical form exactly fills ICU's buffer (157 characters, no room for
    // the terminator) names no locale, like any longer one; one character less still reads.
    const std::string variant = "en_US_" + std::string(150, 'X');
    EXPECT_EQ(LocaleNameToLcid(variant), 0x0409u);
    EXPECT_EQ(LocaleNameToLcid(variant + "X"), 0u);
    EXPECT_EQ(LocaleNameToLcid(variant + "XX"), 0u);
    EXPECT_EQ(WideUpperCase(u"i", 0x041F), u"\u0130");  // Turkish dotted capital I
}

TEST(Handles, IssueResolveRelease) {
    int a = 1;
    double b = 2;
    size_t before = TObjectHandles::LiveCount();
    TObjectHandle ha = TObjectHandles::Issue(&a);
    TObjectHandle hb = TObjectHandles::Issue(&b);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(TObjectHandles::Resolve<int>(ha), &a);
    EXPECT_EQ(TObjectHandles::Resolve<double>(ha), nullptr);  // wrong type
    EXPECT_EQ(TObjectHandles::Resolve<int>(NoHandle), nullptr);
    TObjectHandles::Release(ha);
    EXPECT_EQ(TObjectHandles::Resolve<int>(ha), nullptr);  // stale handles stay dead
    TObjectHandle hc = TObjectHandles::Issue(&a);
    EXPECT_NE(hc, ha);
    TObjectHandles::Release(hb);
    TObjectHandles::Release(hc);
    EXPECT_EQ(TObjectHandles::LiveCount(), before);
}

TEST(Folders, FollowTheTestEnvironment) {
    const auto root = mv::test::ScratchRoot();
    EXPECT_EQ(UserConfigFolder(), root / "config" / "mervolin");
    EXPECT_EQ(HomeFolder(), root / "home");
}

// Without $XDG_DOCUMENTS_DIR the documents folder comes from the user's folder list, else
// ~/Documents, else the home folder.
TEST(Folders, DocumentsFolderFromTheUserFolderList) {
    namespace fs = std::filesystem;
    const auto root = mv::test::ScratchRoot();
    const std::string saved = std::getenv("XDG_DOCUMENTS_DIR");
    unsetenv("XDG_DOCUMENTS_DIR");
    const fs::path list = root / "config" / "user-dirs.dirs";
    mv::test::WriteFileBytes(list, "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                   "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(UserDocumentsFolder(), root / "home"); // listed but missing
    fs::create_directories(root / "home" / "Dokumente");
    EXPECT_EQ(UserDocumentsFolder(), root / "home" / "Dokumente");
    mv::test::WriteFileBytes(list, "XDG_DOCUMENTS_DIR=\"" + (root / "docs").string() + "\"\n");
    EXPECT_EQ(UserDocumentsFolder(), root / "docs");
    fs::remove(list);
    fs::create_directories(root / "home" / "Documents");
    EXPECT_EQ(UserDocumentsFolder(), root / "home" / "Documents");
    fs::remove_all(root / "home" / "Documents");
    fs::remove_all(root / "home" / "Dokumente");
    setenv("XDG_DOCUMENTS_DIR", saved.c_str(), 1);
    EXPECT_EQ(UserDocumentsFolder(), root / "docs");
}

}  // namespace
}  // namespace mv::platform
