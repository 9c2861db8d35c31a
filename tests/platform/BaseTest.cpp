/*
 * Checks the base layer that the rest of the program uses for code pages, object handles, files,
 * locale data and user folders, mostly against fixed expected values. Text goes from UTF-16 to
 * bytes and back, and case mapping also reports which source unit gave which part of the result.
 * The handle table is shared by the whole process, so its tests compare live counts with the count
 * at their start. File tests work in temporary folders, while the folder tests read the scratch
 * environment, and the last of them changes a variable and files there that it must put back.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Encoding.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Folders.h"
#include "platform/base/Handles.h"
#include "platform/base/Locale.h"
#include "tests/support/TestSupport.h"

namespace mv::platform {
namespace {

// Each text is converted to bytes and back and must come out unchanged. The replacement flag
// catches a loss at the first step, where '?' would stand for a character that the page lacks.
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
        // Starts as true so that the conversion has to clear it; a flag left untouched would fail
        // the check.
        bool used = true;
        AnsiString bytes = WideToMultiByte(c.cp, c.text, '?', &used);
        EXPECT_FALSE(used);
        EXPECT_EQ(MultiByteToWide(c.cp, bytes), c.text);
    }
}

TEST(Encoding, AsciiTextConvertsAsTheConverterWould) {
    // Plain ASCII skips the converter; with one byte more that needs it, the ASCII part must
    // come out the same.
    std::string ascii;
    // Bytes 1 to 127, control characters included; only NUL is left out.
    for (int c = 1; c < 0x80; ++c)
        ascii += char(c);
    for (const uint32_t cp : {874u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u,
                              CP_MACROMAN, 28591u, 28595u, 932u, 936u}) {
        SCOPED_TRACE(cp);
        const WideString Plain = MultiByteToWide(cp, ascii);
        // What 0xA1 becomes depends on the page: in 932 it is a character of its own, in 936 a
        // lead byte with no trail byte after it. Only the first 127 units are therefore compared.
        const WideString Mixed = MultiByteToWide(cp, ascii + "\xA1");
        ASSERT_EQ(Plain.size(), ascii.size());
        EXPECT_EQ(Mixed.substr(0, Plain.size()), Plain);
        bool used = true;
        EXPECT_EQ(WideToMultiByte(cp, Plain, '?', &used), ascii);
        EXPECT_FALSE(used);
    }
    // A page where ASCII letters are other bytes is never taken as ASCII.
    if (IsCodePageSupported(37)) EXPECT_NE(MultiByteToWide(37, "A"), u"A");
}

// U+0416 is a Cyrillic letter: 1252 has no place for it, so '?' stands in and the flag is raised,
// while 1251 holds it. The flag starts as false here, so the call must set it.
TEST(Encoding, UnmappableCharactersUseTheDefault) {
    bool used = false;
    EXPECT_EQ(WideToMultiByte(1252, u"a\u0416b", '?', &used), "a?b");
    EXPECT_TRUE(used);
    EXPECT_FALSE(CodePageHasChar(1252, 0x0416));
    EXPECT_TRUE(CodePageHasChar(1251, 0x0416));
}

TEST(Encoding, Utf8OfNonBmpTextIsFourBytes) {
    std::u16string s = u"a\U0001F600b";
    // The character is a surrogate pair in UTF-16 and must be joined before encoding; each half on
    // its own would give three bytes, six in all. The literal is split before "b" because b is a
    // hex digit and would be read into the \x80 escape.
    EXPECT_EQ(WideToUtf8(s), "a\xF0\x9F\x98\x80" "b");
    EXPECT_EQ(Utf8ToWide("a\xF0\x9F\x98\x80" "b"), s);
    // An unpaired surrogate never yields CESU-8.
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

// Names come out with an underscore but are also read with a hyphen.
TEST(Encoding, LocaleIdentifiers) {
    EXPECT_EQ(LcidToLocaleName(0x0407), "de_DE");
    EXPECT_EQ(LocaleNameToLcid("de-AT"), 0x0C07u);
    // A name whose canonical form exactly fills ICU's buffer (157 characters, no room for
    // the terminator) names no locale, like any longer one; one character less still reads.
    const std::string variant = "en_US_" + std::string(150, 'X');
    // 6 + 150 = 156 characters still fit. The made-up variant does not spoil the match, which
    // falls back to the identifier of en_US; one more X reaches 157 and gives 0.
    EXPECT_EQ(LocaleNameToLcid(variant), 0x0409u);
    EXPECT_EQ(LocaleNameToLcid(variant + "X"), 0u);
    EXPECT_EQ(LocaleNameToLcid(variant + "XX"), 0u);
    EXPECT_EQ(WideUpperCase(u"i", 0x041F), u"\u0130");  // Turkish dotted capital I
}

// A handle resolves only to the type it was issued for and only until its release. Live counts are
// compared with the starting value, since other code in the process may hold handles.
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
    // The same address gets a new handle: it stands for one issue, not for the object, so the
    // released ha cannot come back to life.
    TObjectHandle hc = TObjectHandles::Issue(&a);
    EXPECT_NE(hc, ha);
    TObjectHandles::Release(hb);
    TObjectHandles::Release(hc);
    EXPECT_EQ(TObjectHandles::LiveCount(), before);
}

namespace {
// The virtual destructor makes the class polymorphic, so the full object's class can be found at
// run time from a pointer to this base.
struct THandleBase {
    virtual ~THandleBase() = default;
    int A = 0;
};
struct THandleOther {
    virtual ~THandleOther() = default;
    int B = 0;
};
// THandleBase sits at a non-zero offset, so resolving the derived class must adjust.
struct THandleDerived : THandleOther, THandleBase {};
} // namespace

TEST(Handles, ObjectIssuedAsBaseResolvesAsItsOwnClass) {
    THandleDerived d;
    THandleBase plain;
    // Issued through the base pointer, which differs from &d. Resolving to the derived class must
    // lead back to &d, while ResolveAny returns the address exactly as it was issued. Both scoped
    // handles are declared after the objects and so are destroyed before them.
    TScopedHandle hd(static_cast<THandleBase*>(&d));
    TScopedHandle hp(&plain);
    EXPECT_EQ(TObjectHandles::Resolve<THandleBase>(hd.Get()), static_cast<THandleBase*>(&d));
    EXPECT_EQ(TObjectHandles::Resolve<THandleDerived>(hd.Get()), &d);
    EXPECT_EQ(TObjectHandles::Resolve<const THandleDerived>(hd.Get()), &d);
    EXPECT_EQ(TObjectHandles::ResolveAny(hd.Get()),
              static_cast<void*>(static_cast<THandleBase*>(&d)));
    EXPECT_EQ(TObjectHandles::Resolve<THandleOther>(hd.Get()), nullptr); // neither issued nor own
    EXPECT_EQ(TObjectHandles::Resolve<THandleBase>(hp.Get()), &plain);
    EXPECT_EQ(TObjectHandles::Resolve<THandleDerived>(hp.Get()), nullptr); // a base is no derived
    EXPECT_EQ(TObjectHandles::Resolve<int>(hd.Get()), nullptr);
}

// Handles stay unique and stale ones dead across many blocks of the table, also after blocks
// whose handles were all released have been retired and reused.
TEST(Handles, NeverReusedAndStaleStaysDead) {
    const size_t before = TObjectHandles::LiveCount();
    // Enough objects for the handles to spread over many blocks. Object 0 belongs to the handle
    // that is kept throughout; the rounds use the other 19,999.
    std::vector<int> objects(20000);
    std::set<TObjectHandle> seen;
    std::vector<TObjectHandle> stale;
    TObjectHandle keep = TObjectHandles::Issue(&objects[0]); // keeps its block alive
    seen.insert(keep);
    // Each round issues 19,999 handles and releases them all. Across three rounds, with the kept
    // one, 59,998 handles must differ from each other.
    for (int round = 0; round < 3; ++round) {
        std::vector<TObjectHandle> live;
        for (size_t i = 1; i < objects.size(); ++i) {
            TObjectHandle h = TObjectHandles::Issue(&objects[i]);
            ASSERT_TRUE(seen.insert(h).second) << "handle issued twice: " << h;
            live.push_back(h);
        }
        // Issuing began at object 1, so live[i] belongs to objects[i + 1]. The step of 997 takes a
        // sample of 21 handles.
        for (size_t i = 0; i < live.size(); i += 997)
            EXPECT_EQ(TObjectHandles::Resolve<int>(live[i]), &objects[i + 1]);
        for (TObjectHandle h : live)
            TObjectHandles::Release(h);
        stale.insert(stale.end(), live.begin(), live.end());
        // The list holds the released handles of all rounds so far, so a block used again in round
        // three must not revive a handle from round one.
        for (size_t i = 0; i < stale.size(); i += 331) {
            EXPECT_EQ(TObjectHandles::Resolve<int>(stale[i]), nullptr);
            EXPECT_EQ(TObjectHandles::ResolveAny(stale[i]), nullptr);
        }
        // The one extra handle is the kept one.
        EXPECT_EQ(TObjectHandles::LiveCount(), before + 1);
    }
    EXPECT_EQ(TObjectHandles::Resolve<int>(keep), &objects[0]);
    TObjectHandles::Release(keep);
    TObjectHandles::Release(keep); // a second release is harmless
    EXPECT_EQ(TObjectHandles::Resolve<int>(keep), nullptr);
    EXPECT_EQ(TObjectHandles::LiveCount(), before);
}

TEST(FileSystem, EntriesAreMadeDescribedAndRemovedWithoutFollowingLinks) {
    test::TempDir dir;
    const std::string file = (dir / "a.txt").string(), link = (dir / "link").string(),
                      sub = (dir / "sub").string(), copy = (dir / "copy.txt").string();
    ASSERT_EQ(CreateNewFile(file), 0);
    EXPECT_EQ(CreateNewFile(file), EEXIST);
    ASSERT_TRUE(MakeLink(file, link));
    EXPECT_EQ(CreateNewFile(link), EEXIST); // never through a link
    test::WriteFileBytes(file, "hello");

    TFileInfo info;
    // With false the link itself is described; by default the call follows it and reports the
    // regular file with the five bytes of "hello".
    ASSERT_TRUE(GetFileInfo(link, info, false));
    EXPECT_TRUE(info.IsLink());
    ASSERT_TRUE(GetFileInfo(link, info));
    EXPECT_TRUE(info.IsRegular());
    EXPECT_EQ(info.Size, 5);
    EXPECT_TRUE(IsSameFile(file, link));
    EXPECT_FALSE(GetFileInfo((dir / "missing").string(), info));
    std::string target;
    ASSERT_TRUE(ReadLink(link, target));
    EXPECT_EQ(target, file);

    EXPECT_EQ(MakeFolder(sub), 0);
    EXPECT_EQ(MakeFolder(sub), EEXIST);
    TFolderReader reader;
    ASSERT_EQ(reader.Open(dir.path().string()), 0);
    // Collected in a set because a folder is read in no fixed order. The exact match also shows
    // that "." and ".." are not reported.
    std::set<std::string> names;
    for (std::string name; reader.Next(name);)
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "link", "sub"}));
    TFolderReader none;
    EXPECT_EQ(none.Open((dir / "missing").string()), ENOENT);

    EXPECT_TRUE(CopyFileData(file, copy, false));
    EXPECT_FALSE(CopyFileData(file, copy, false)); // exists
    // The last argument permits overwriting; without it an existing target makes the copy fail.
    EXPECT_TRUE(CopyFileData(file, copy, true));
    EXPECT_FALSE(CopyFileData(link, (dir / "c2").string(), false)); // a link is not followed
    EXPECT_EQ(test::ReadFileBytes(copy), "hello");
    // Zeroing overwrites the content but keeps the length, so five zero bytes remain. Through the
    // link it is refused, and a.txt keeps its text.
    EXPECT_TRUE(ZeroFileData(copy));
    EXPECT_EQ(test::ReadFileBytes(copy), std::string(5, '\0'));
    EXPECT_FALSE(ZeroFileData(link));
    EXPECT_EQ(test::ReadFileBytes(file), "hello");

    // Removes the link and not its target, which the next line still finds.
    EXPECT_TRUE(RemoveFile(link));
    EXPECT_TRUE(GetFileInfo(file, info));
    EXPECT_FALSE(RemoveFolder(dir.path().string())); // not empty
    EXPECT_TRUE(RemoveFolder(sub));

    TFileSystemSpace space;
    ASSERT_TRUE(GetFileSystemSpace(dir.path().string(), space));
    // The sizes depend on the machine, so they are only required to be positive.
    EXPECT_GT(space.Total, 0);
    EXPECT_GT(space.BlockSize, 0);
}

TEST(FileSystem, PrivateFoldersAreTightenedAndLinksRefused) {
    test::TempDir dir;
    const std::string open = (dir / "open").string(), link = (dir / "link").string();
    // Made with rights for group and others, so there is something to take away: 0755 must become
    // 0700. The link to it is tried first and refused although its target is a real folder.
    ASSERT_EQ(MakeFolder(open, 0755), 0);
    ASSERT_TRUE(MakeLink(open, link));
    EXPECT_FALSE(EnsurePrivateFolder(link));
    EXPECT_TRUE(EnsurePrivateFolder(open));
    TFileInfo info;
    ASSERT_TRUE(GetFileInfo(open, info));
    EXPECT_EQ(info.Mode & 0777, 0700u);
    // The six X are a pattern to be filled in, and an empty result means failure. A folder made
    // this way must pass the private check as it is.
    const std::string unique = MakeUniqueFolder((dir / "u-XXXXXX").string());
    ASSERT_FALSE(unique.empty());
    EXPECT_TRUE(EnsurePrivateFolder(unique));
}

// U+0663 is an Arabic-Indic digit, so it counts as alphanumeric but not as a letter, just like 7.
TEST(Locale, CharacterClassesAndCaseFolding) {
    struct Case {
        char32_t ch;
        bool alpha, alnum;
    };
    for (const Case& c :
         {Case{U'a', true, true}, Case{U'\u00E9', true, true}, Case{U'\u0416', true, true},
          Case{U'7', false, true}, Case{U'\u0663', false, true}, Case{U'.', false, false},
          Case{U' ', false, false}}) {
        EXPECT_EQ(IsAlphaChar(c.ch), c.alpha) << uint32_t(c.ch);
        EXPECT_EQ(IsAlphaNumericChar(c.ch), c.alnum) << uint32_t(c.ch);
    }
    // Sharp s folds to "ss", so seven units equal six; comparing lengths first would give the
    // wrong answer. A mere prefix, as in the last check, is not equal.
    EXPECT_TRUE(CaseFoldEqual(u"STRASSE", u"stra\u00DFe"));
    EXPECT_TRUE(CaseFoldEqual(u"\u00C9t\u00E9", u"\u00E9T\u00C9"));
    EXPECT_FALSE(CaseFoldEqual(u"abc", u"abd"));
    EXPECT_FALSE(CaseFoldEqual(u"abc", u"ab"));
}

// Days are counted from Sunday and months from January, both from 0, so index 1 is Monday and
// index 11 December. In AmPm the afternoon comes second.
TEST(Locale, DateNamesAndForms) {
    const TLocaleDateNames de = LocaleDateNames(0x0407);
    ASSERT_EQ(de.Days.size(), 7u);
    ASSERT_EQ(de.Months.size(), 12u);
    EXPECT_EQ(de.Days[0], u"Sonntag");
    EXPECT_EQ(de.Months[11], u"Dezember");
    const TLocaleDateNames us = LocaleDateNames(0x0409);
    ASSERT_EQ(us.ShortDays.size(), 7u);
    ASSERT_EQ(us.AmPm.size(), 2u);
    EXPECT_EQ(us.ShortDays[1], u"Mon");
    EXPECT_EQ(us.ShortMonths[0], u"Jan");
    EXPECT_EQ(us.AmPm[1], u"PM");
    // 2024-01-15 00:00 UTC.
    const double ms = 1705276800000.0;
    // Midnight UTC is an edge: formatted in a time zone west of it, the date would be Sunday,
    // January 14. Only parts of the result are searched for, so the exact layout is left open.
    const WideString full = FormatLocaleDate(0x0409, TLocaleDateStyle::Full, ms);
    EXPECT_NE(full.find(u"January"), WideString::npos);
    EXPECT_NE(full.find(u"Monday"), WideString::npos);
    EXPECT_NE(FormatLocaleDate(0x0409, TLocaleDateStyle::Short, ms).find(u"1/15/24"),
              WideString::npos);
}

// The first character is taken whole, even when it is a surrogate pair, and the rest is copied as
// it stands, so "WORD" stays in capitals. The result can be longer than the text, and empty text
// stays empty.
TEST(Locale, TitleCaseOfTheFirstCharacterOnly) {
    struct Case {
        const char16_t* text;
        uint32_t lcid;
        const char16_t* expected;
    };
    for (const Case& c : {
             Case{u"", 0x0409, u""},
             Case{u"word WORD", 0x0409, u"Word WORD"},
             Case{u"istanbul", 0x041F, u"\u0130stanbul"}, // Turkish dotted capital I
             Case{u"istanbul", 0x0409, u"Istanbul"},
             Case{u"\u01C6emal", 0x0409, u"\u01C5emal"}, // digraph: title form, not upper
             Case{u"\u00DFe", 0x0407, u"Sse"},           // sharp s grows
             Case{u"\u0436\u0443\u043A", 0x0419, u"\u0416\u0443\u043A"},
             Case{u"\U00010428x", 0x0409, u"\U00010400x"}, // Deseret: a surrogate pair
             Case{u"7up", 0x0409, u"7up"},
         })
        EXPECT_EQ(TitleCaseFirstChar(c.text, c.lcid), c.expected) << c.lcid;
}

// Unlike the title form above, the whole text is mapped, so a letter can depend on its neighbours:
// Greek sigma takes its final form after a letter at a word's end, but a sigma standing alone does
// not.
TEST(Locale, FullCaseMappingFollowsTheLanguage) {
    struct Case {
        const char16_t* text;
        uint32_t lcid;
        bool upper;
        const char16_t* expected;
    };
    for (const Case& c : {
             Case{u"hello World", 0x0409, true, u"HELLO WORLD"},
             Case{u"stra\u00DFe", 0x0407, true, u"STRASSE"}, // sharp s grows
             Case{u"istanbul \u0131rmak", 0x041F, true, u"\u0130STANBUL IRMAK"},
             Case{u"istanbul", 0x0409, true, u"ISTANBUL"},
             Case{u"\u0130ZM\u0130R IRMAK", 0x041F, false, u"izmir \u0131rmak"},
             Case{u"I\u0130", 0x042C, false, u"\u0131i"}, // Azeri as Turkish
             Case{u"I", 0x0409, false, u"i"},
             Case{u"\u039F\u0394\u039F\u03A3", 0x0408, false, u"\u03BF\u03B4\u03BF\u03C2"},
             Case{u"\u03A3\u039F\u03A3 \u03A3", 0x0408, false,
                  u"\u03C3\u03BF\u03C2 \u03C3"}, // final only at a word's end
             Case{u"\u00CC", 0x0427, false, u"i\u0307\u0300"}, // Lithuanian keeps the dot
             Case{u"\u00CC", 0x0409, false, u"\u00EC"},
             Case{u"", 0x0409, true, u""},
             Case{u"\U00010428", 0x0409, true, u"\U00010400"}, // a surrogate pair
         }) {
        const std::u16string_view text(c.text);
        std::vector<int32_t> offsets;
        const WideString r = c.upper ? UpperCaseLocale(text, c.lcid, &offsets)
                                     : LowerCaseLocale(text, c.lcid, &offsets);
        EXPECT_EQ(r, c.expected) << c.lcid;
        // The pieces of the units put together give the result, in order.
        ASSERT_EQ(offsets.size(), text.size() + 1);
        EXPECT_EQ(offsets.front(), 0);
        EXPECT_EQ(offsets.back(), int32_t(r.size()));
        // Equal neighbours are allowed, because a unit may give nothing of its own, as can happen
        // within a surrogate pair.
        for (size_t k = 0; k < text.size(); ++k)
            EXPECT_LE(offsets[k], offsets[k + 1]);
    }
    // Which unit gave what: the sharp s gives two units, the letters around it one each.
    std::vector<int32_t> offsets;
    EXPECT_EQ(UpperCaseLocale(u"a\u00DFb", 0x0407, &offsets), u"ASSB");
    // Here a gives 0 to 1, sharp s gives 1 to 3, and b gives 3 to 4.
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, 1, 3, 4}));
}

TEST(Locale, DateTimePicturesInPictureNotation) {
    struct Case {
        uint32_t lcid;
        const char16_t *shortDate, *dateSep, *timeSep;
    };
    // The number of letters counts too: German has two digits for day and month, US English has as
    // many as needed, and French writes the year with four.
    for (const Case& c : {Case{0x0409, u"M/d/yy", u"/", u":"},
                          Case{0x0407, u"dd.MM.yy", u".", u":"},
                          Case{0x040C, u"dd/MM/yyyy", u"/", u":"}}) {
        const TLocaleDateTimePictures p = LocaleDateTimePictures(c.lcid);
        EXPECT_EQ(p.ShortDate, c.shortDate) << c.lcid;
        EXPECT_EQ(p.DateSeparator, c.dateSep) << c.lcid;
        EXPECT_EQ(p.TimeSeparator, c.timeSep) << c.lcid;
        // Only picture letters and no ICU-only ones.
        for (const WideString* w : {&p.ShortDate, &p.LongDate, &p.Time})
            EXPECT_EQ(w->find_first_of(u"EGLaczuk"), WideString::npos) << c.lcid;
    }
    const TLocaleDateTimePictures us = LocaleDateTimePictures(0x0409);
    // The weekday is dddd and the AM/PM mark tt, where an ICU pattern has EEEE and a.
    EXPECT_EQ(us.LongDate, u"dddd, MMMM d, yyyy");
    EXPECT_EQ(us.Time, u"h:mm:ss tt");
}

// Both folders must come from the scratch environment, which keeps the tests away from the real
// user's settings and files.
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
    // The test environment must have set the variable, since a string cannot be built from a null
    // pointer. The value is copied because the pointer from getenv may not survive the unsetenv.
    const std::string saved = std::getenv("XDG_DOCUMENTS_DIR");
    unsetenv("XDG_DOCUMENTS_DIR");
    const fs::path list = root / "config" / "user-dirs.dirs";
    // The comment line and the desktop entry must be passed over, and $HOME must be replaced by
    // the scratch home folder.
    mv::test::WriteFileBytes(list, "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                   "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(UserDocumentsFolder(), root / "home"); // listed but missing
    // Once the listed folder exists, the same list gives a different answer, so the result follows
    // the disk and is not kept from the call before.
    fs::create_directories(root / "home" / "Dokumente");
    EXPECT_EQ(UserDocumentsFolder(), root / "home" / "Dokumente");
    // A path without $HOME is taken as written. The docs folder is not made here and has to exist
    // already, since a listed folder that is missing is passed over.
    mv::test::WriteFileBytes(list, "XDG_DOCUMENTS_DIR=\"" + (root / "docs").string() + "\"\n");
    EXPECT_EQ(UserDocumentsFolder(), root / "docs");
    fs::remove(list);
    // Made only after the list is gone, so that nothing but the fallback to ~/Documents can give
    // this result.
    fs::create_directories(root / "home" / "Documents");
    EXPECT_EQ(UserDocumentsFolder(), root / "home" / "Documents");
    // The scratch root is shared with other tests, so the folders are removed and the variable is
    // set again. The last check shows that the variable is back in effect.
    fs::remove_all(root / "home" / "Documents");
    fs::remove_all(root / "home" / "Dokumente");
    setenv("XDG_DOCUMENTS_DIR", saved.c_str(), 1);
    EXPECT_EQ(UserDocumentsFolder(), root / "docs");
}

}  // namespace
}  // namespace mv::platform
