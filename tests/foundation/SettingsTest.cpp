/*
 * Checks that settings written through the TSettingsStorage interface come back unchanged from a
 * registry store and from an INI file, and how each copes with odd or damaged input. The
 * BothStores fixture runs one pair of write and read steps against both. Other tests cover the INI
 * text itself, the recent-file lists, paths on a removable drive and hex coding. Some tests change
 * global state, namely the drive services, the program location and Options.General.DocsToKeep,
 * and must put it back for the tests that follow.
 */
#include "foundation/Settings.h"

#include <sys/stat.h>

#include <climits>

#include "foundation/Exceptions.h"
#include "foundation/Options.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

const std::string kRoot = "\\Software\\Corvanta, Inc.\\Mervolin.1_x\\";
// The text an earlier reader took as "part missing" when a part held it.
const std::string kOldMissingMarker("\x01\x02<missing>\x03", 12);

// Runs each check against both back ends: a registry file and an INI file written and then
// read back by a second object, as the options holder does.
class BothStores : public ::testing::Test {
protected:
    // Both callbacks run twice, once per back end, so they must not use up or change what they
    // capture. They see only the base class, which keeps the checks the same for both stores.
    template <class Write, class Read> void RoundTrip(Write write, Read read) {
        {
            // The writing object is destroyed at the end of this block, so the reader starts from
            // what was stored and not from values still in memory.
            TRegistryEx reg(dir / "registry");
            reg.Path = kRoot;
            write(static_cast<TSettingsStorage&>(reg));
        }
        {
            TRegistryEx reg(dir / "registry");
            reg.Path = kRoot;
            // Names the back end in failure messages, since the same checks run for both.
            SCOPED_TRACE("registry");
            read(static_cast<TSettingsStorage&>(reg));
        }
        std::string ini = (dir / "Mervolin.ini").string();
        {
            // True opens the file for writing. The file is written at the latest when this object
            // is destroyed, so the block must close before the reader below opens it.
            TIniFile out(ini, true);
            out.Path = kRoot;
            write(static_cast<TSettingsStorage&>(out));
        }
        TIniFile in(ini, false);
        in.Path = kRoot;
        SCOPED_TRACE("ini");
        read(static_cast<TSettingsStorage&>(in));
    }
    // Each test gets a new fixture object and so an empty folder. It outlives RoundTrip, so a test
    // can open the same registry again afterwards.
    test::TempDir dir;
};

TEST(SettingsTest, LongStringsSplitIntoPartsOfAbout512) {
    // Positions count from 1; a 0 would wrap round and write outside the string.
    auto with = [](size_t len, std::vector<size_t> blanks) {
        std::string s(len, 'x');
        for (size_t pos : blanks)
            s[pos - 1] = ' '; // 1-based positions
        return s;
    };
    // A part is cut after 512 characters, but the cut moves right while there is a blank on either
    // side of it. With 1025 characters and a blank at 513, the cut passes the blank and one more
    // character, giving 514 and 511. Line breaks count as blanks, so 600 of them stay in one part.
    struct Case {
        std::string value;
        std::vector<size_t> sizes;
    } cases[] = {
        {"", {}},
        {with(512, {}), {512}},
        {with(513, {512}), {513}},
        {with(513, {513}), {513}},
        {with(1025, {513}), {514, 511}},
        {with(1024, {}), {512, 512}},
        {std::string(600, '\n'), {600}},
    };
    for (const auto& c : cases) {
        auto parts = TSettingsStorage::SplitLongString(c.value);
        std::vector<size_t> sizes;
        std::string joined;
        for (auto& p : parts) {
            sizes.push_back(p.size());
            joined += p;
        }
        EXPECT_EQ(sizes, c.sizes) << "length " << c.value.size();
        // Joining the parts must give back the whole value, blanks at the cuts included.
        EXPECT_EQ(joined, c.value);
    }
}

TEST_F(BothStores, LongStringsAndByteArraysRoundTrip) {
    // About 2290 characters, enough for several parts, with a tab after every seventh word so that
    // both kinds of blank occur.
    std::string longText;
    for (int i = 0; i < 300; ++i)
        longText += "word" + std::to_string(i) + (i % 7 ? " " : "\t");
    // The zero byte would end a C string early, and 0x10 would come back as 0x01 if the two digits
    // were swapped.
    const std::vector<uint8_t> bytes = {0x00, 0xAB, 0x7F, 0xFF, 0x10};
    RoundTrip(
        [&](TSettingsStorage& s) {
            s.WriteLongString("Text", longText);
            s.WriteLongString("Empty", "");
            s.WriteBinary("Bytes", bytes);
            s.WriteBinary("NoBytes", {});
            s.WriteLongString("Marker", kOldMissingMarker);
        },
        [&](TSettingsStorage& s) {
            EXPECT_EQ(s.ReadLongString("Text", "default"), longText);
            // Count is found because ReadLongString leaves the key "Text" open, so this check must
            // directly follow that read.
            EXPECT_EQ(s.ReadInteger("Count", -1, INT_MAX, -1),
                      int32_t(TSettingsStorage::SplitLongString(longText).size()));
            // An empty string has no parts, yet it must be told apart from a key that was never
            // written, which gives the default.
            EXPECT_EQ(s.ReadLongString("Empty", "default"), "");
            EXPECT_EQ(s.ReadLongString("Missing", "default"), "default");
            EXPECT_EQ(s.ReadBinary("Bytes"), bytes);
            EXPECT_TRUE(s.ReadBinary("NoBytes").empty());
            // A part is read whatever it holds, even a text once used as an in-band marker.
            EXPECT_EQ(s.ReadLongString("Marker", "default"), kOldMissingMarker);
            // Opens the key of the byte array to see its raw text: like a long string, it is kept
            // as numbered parts starting at "0".
            s.OpenKey("Bytes");
            EXPECT_EQ(s.ReadString("0", ""), "00ab7fff10"); // lower case, high digit first
        });
}

TEST_F(BothStores, ValuesRoundTripWithTheirRanges) {
    RoundTrip(
        [](TSettingsStorage& s) {
            s.OpenKey("General");
            s.WriteBool("B", true);
            s.WriteInteger("NotSet", INT_MIN);
            s.WriteInteger("Big", 5000);
            s.WriteString("S", "text = with [brackets]");
        },
        [&](TSettingsStorage& s) {
            // Key names are looked up below Path, so this works before a key is opened.
            EXPECT_TRUE(s.KeyExists("General"));
            EXPECT_FALSE(s.KeyExists("Other"));
            s.OpenKey("General");
            EXPECT_TRUE(s.ReadBool("B", false));
            EXPECT_FALSE(s.ReadBool("Missing", false));
            // A stored 5000 is clamped to the upper limit of 100.
            EXPECT_EQ(s.ReadInteger("Big", 0, 100, 1), 100);
            // The default is returned as given, even though -7 lies outside 0 to 100.
            EXPECT_EQ(s.ReadInteger("Missing", 0, 100, -7), -7);
            // Written as "S" and read as "s": value names ignore case in both stores.
            EXPECT_EQ(s.ReadString("s", "d"), "text = with [brackets]");
            // A stored value equal to the default comes back as it is, outside the range too,
            // so "not set" markers survive either back end; other values are clamped.
            EXPECT_EQ(s.ReadInteger("NotSet", 0, INT_MAX, INT_MIN), INT_MIN);
            EXPECT_EQ(s.ReadInteger("NotSet", 0, INT_MAX, 5), 0);
        });
}

TEST(SettingsTest, IniReadingQuirks) {
    test::TempDir dir;
    fs::path file = dir / "a.ini";
    // Mixes the three line ends CR LF, LF and CR, and the last line has none.
    test::WriteFileBytes(file, "before=ignored\r\n"
                               "[Sec]\r\n"
                               "a=1=2\n"
                               "x=\r"
                               "=y\r\n"
                               "bool=true\r\n"
                               "int= 42\r\n"
                               "hex=$1F\r\n"
                               "bad=12abc\r\n"
                               "noequals\r\n"
                               "[Other]\r\n"
                               "z=9\r\n"
                               "[SEC]\r\n"
                               "b=2\r\n"
                               "A=last wins");
    TIniFile ini(file.string(), false);
    // Three headers give two sections, because [Sec] and [SEC] differ only in case and are merged.
    // The later "A" therefore replaces the earlier "a".
    EXPECT_EQ(ini.SectionNames().size(), 2u);
    ini.OpenKey("sec");
    EXPECT_EQ(ini.ReadString("a", ""), "last wins");
    EXPECT_EQ(ini.ReadString("b", ""), "2");
    // Lines of two characters are values like any other.
    EXPECT_EQ(ini.ReadString("x", "default"), "");
    // A line that starts with "=" stores a value under the empty name.
    EXPECT_EQ(ini.ReadString("", "default"), "y");
    // A line before the first header belongs to no section and is dropped.
    EXPECT_EQ(ini.ReadString("before", "d"), "d");
    // The word "true" does not count as true, and the default is not used either, because a value
    // is present. WriteBool stores 1.
    EXPECT_FALSE(ini.ReadBool("bool", true));
    // Numbers may have a leading blank or a "$" for hexadecimal, so $1F is 31. With trailing
    // letters the whole text is refused, and "12abc" gives the default, not 12.
    EXPECT_EQ(ini.ReadInteger("int", 0, 100, 0), 42);
    EXPECT_EQ(ini.ReadInteger("hex", 0, 100, 0), 31);
    EXPECT_EQ(ini.ReadInteger("bad", 0, 100, 5), 5);
    // Opening a section that does not exist must not leave another one current: "z" is present in
    // [Other] but is not found here.
    ini.OpenKey("Missing");
    EXPECT_EQ(ini.ReadString("z", "d"), "d");

    // In the first file "a" was overwritten, so the split at the first "=" needs a file of its
    // own: "a=1=2" is the name "a" with the value "1=2".
    test::WriteFileBytes(file, "[S]\na=1=2\n");
    TIniFile second(file.string(), false);
    second.OpenKey("S");
    EXPECT_EQ(second.ReadString("a", ""), "1=2");
}

TEST(SettingsTest, IniWriterFormatAndPermissions) {
    test::TempDir dir;
    // The folder "sub" does not exist yet; the writer has to create it.
    fs::path file = dir / "sub" / "Mervolin.ini";
    {
        TIniFile ini(file.string(), true);
        ini.Path = "\\Root\\";
        ini.OpenKey("One");
        ini.WriteBool("b", true);
        ini.WriteInteger("i", -5);
        ini.OpenKey("Two");
        ini.WriteString("s", "plain");
    }
    // The exact bytes matter: CR LF line ends, the path in front of the key name, and an empty
    // line between sections but none after the last.
    EXPECT_EQ(test::ReadFileBytes(file),
              "[\\Root\\One]\r\nb=1\r\ni=-5\r\n\r\n[\\Root\\Two]\r\ns=plain\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask removes the file type bits. Only the owner may read or write the settings.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A file that cannot be written reports the error to a caller that saves explicitly.
    TIniFile bad((file / "x.ini").string(), true);
    bad.OpenKey("K");
    // An exception leaving a destructor would end the program, so this error may come out of
    // UpdateFile but not out of destroying the object.
    EXPECT_THROW(bad.UpdateFile(), EFileError);
}

TEST(SettingsTest, IniValuesCannotInjectLinesOrSections) {
    test::TempDir dir;
    std::string file = (dir / "inj.ini").string();
    // Each name or value holds something that has a meaning in the file format: line breaks,
    // brackets, "=", or "%" in front of digits. All have to read back exactly as they were given.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"evil", "x\r\n[Injected]\r\nkey=value"},
        {"lf", "a\nb"},
        {"cr", "a\rb"},
        {"bracket", "[NotASection]"},
        {"mark", "%~25 looks escaped"},
        {"[", "name starting with a bracket"},
        {"a=b", "name with equals"},
        {"multi\nline", "name with a line break"},
        {"pct", "a\r\n%41"}, // an escape after an escaped line break stays as it was
        {"E", ""},           // "E=" and "=y" are short lines
        {"", "y"},
    };
    {
        TIniFile out(file, true);
        out.OpenKey("S");
        for (auto& [n, v] : values)
            out.WriteString(n, v);
        out.OpenKey("After");
        out.WriteString("k", "v");
    }
    TIniFile in(file, false);
    // S was written first, but After is listed first.
    EXPECT_EQ(in.SectionNames(), (std::vector<std::string>{"After", "S"}));
    in.OpenKey("S");
    for (auto& [n, v] : values)
        EXPECT_EQ(in.ReadString(n, "missing"), v) << n;
    // An equal count shows that no pair was lost, merged with another or split into two.
    EXPECT_EQ(in.ValueNames("S").size(), values.size());
    // Every line of the file is a header, a name=value pair or empty.
    std::string text = test::ReadFileBytes(file);
    // Written unescaped, the value of "evil" would put this header on a line of its own.
    EXPECT_EQ(text.find("\r\n[Injected]"), std::string::npos);
    EXPECT_EQ(text.find("\r\n[NotASection]"), std::string::npos);
}

TEST_F(BothStores, FileListsKeepAllThirtyNames) {
    TFileList list(true);
    // Items are stored under single characters counting up from "A". Thirty names run past "Z"
    // into "[", "\", "]" and "^", which an INI reader could take for syntax.
    for (int i = 0; i < 30; ++i)
        list.Items.push_back("/docs/file" + std::to_string(i) + ".rtf");
    list.Locked = true;
    RoundTrip(
        [&](TSettingsStorage& s) {
            s.OpenKey("RecentDocs");
            // The list is saved into the key that is open at this point, so OpenKey has to come
            // first.
            list.SaveToStorage(s);
            s.OpenKey("Next");
            s.WriteInteger("Value", 7);
        },
        [&](TSettingsStorage& s) {
            s.OpenKey("RecentDocs");
            TFileList back(true);
            back.LoadFromStorage(s);
            EXPECT_EQ(back.Items, list.Items);
            EXPECT_TRUE(back.Locked);
            // Items 0 to 25 use "A" to "Z", so item 26 is under the next character, "[".
            EXPECT_EQ(s.ReadString("[", ""), "/docs/file26.rtf");
            // A key written after the list shows that the line starting with "[" was not read as a
            // new section.
            s.OpenKey("Next");
            EXPECT_EQ(s.ReadInteger("Value", 0, 10, 0), 7);
        });
    // The registry clears stale letters before a shorter list is written.
    TFileList shorter(false);
    // The registry still holds the thirty names from RoundTrip, so "B" has a value until this list
    // is saved.
    shorter.Items = {"/a"};
    {
        TRegistryEx reg(dir / "registry");
        reg.Path = kRoot;
        reg.OpenKey("RecentDocs");
        shorter.SaveToStorage(reg);
    }
    TRegistryEx reg(dir / "registry");
    reg.Path = kRoot;
    reg.OpenKey("RecentDocs");
    EXPECT_EQ(reg.ReadString("B", "gone"), "gone");
}

// Makes the program appear to run from a removable drive by replacing the global drive services
// and program location for one test at a time.
class PortableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The originals have to be copied before anything is replaced, or TearDown would restore
        // the test values.
        saved = DriveServices();
        savedFile = ProgramFileName;
        savedDrive = ProgramDrive;
        // The lambda captures the fixture, so a test can flip "removable" halfway. For the same
        // reason it must not stay installed once the fixture is gone.
        DriveServices().IsRemovableDrivePath = [this](const std::string& p) {
            // rfind with position 0 tests whether the path starts with "/media/".
            return removable && p.rfind("/media/", 0) == 0;
        };
        SetProgramLocation("/media/u/STICK/Mervolin/mervolin", "/media/u/STICK");
    }
    void TearDown() override {
        DriveServices() = saved;
        SetProgramLocation(savedFile, savedDrive);
    }
    bool removable = true;
    TDriveServices saved;
    std::string savedFile, savedDrive;
};

TEST_F(PortableTest, PathsOnTheProgramDriveAreStoredWithoutIt) {
    // /media/u/STICK2 starts with the same text as the drive but is another folder, so a match has
    // to end at a "/" or at the end of the path.
    struct Case {
        std::string path, stored;
    } cases[] = {
        {"/media/u/STICK/docs/a.rtf", "%U3_DEVICE_PATH%/docs/a.rtf"},
        {"/media/u/STICK", "%U3_DEVICE_PATH%"},
        {"/media/u/STICK2/a.rtf", "/media/u/STICK2/a.rtf"},
        {"/home/u/a.rtf", "/home/u/a.rtf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakePortablePath(c.path), c.stored);
        EXPECT_EQ(ExpandPortablePath(c.stored), c.path);
    }
    // The placeholder is matched with its exact case.
    EXPECT_EQ(ExpandPortablePath("%u3_device_path%/a"), "%u3_device_path%/a");
    // On a fixed drive new paths are stored in full, but a placeholder stored earlier is still
    // expanded, so old settings stay usable.
    removable = false;
    EXPECT_EQ(MakePortablePath("/media/u/STICK/a"), "/media/u/STICK/a");
    EXPECT_EQ(ExpandPortablePath("%U3_DEVICE_PATH%/a"), "/media/u/STICK/a");
}

TEST_F(PortableTest, FixPortablePathFindsTheFileOnTheNewMount) {
    test::TempDir dir;
    fs::create_directories(dir / "media" / "NEW" / "docs");
    test::WriteFileBytes(dir / "media" / "NEW" / "docs" / "a.rtf", "x");
    std::string drive = (dir / "media" / "NEW").string();
    SetProgramLocation(drive + "/prog/mervolin", drive);
    // The temporary folder need not lie under /media/, so here any path counts as removable.
    DriveServices().IsRemovableDrivePath = [](const std::string&) { return true; };
    // The same file as seen under the old mount name, which does not exist. The part after the
    // mount, /docs/a.rtf, is found below the present drive.
    std::string moved = (dir / "media" / "OLD" / "docs" / "a.rtf").string();
    std::string path = moved;
    FixPortablePath(path);
    EXPECT_EQ(path, drive + "/docs/a.rtf");
    std::string missing = (dir / "media" / "OLD" / "docs" / "b.rtf").string();
    path = missing;
    FixPortablePath(path);
    // With no such file on the new mount either, the path stays as it was.
    EXPECT_EQ(path, missing);
}

TEST(SettingsTest, FileListAdd) {
    int32_t saved = Options.General.DocsToKeep;
    TFileList list(false);
    Options.General.DocsToKeep = 3;
    // The newest name goes first, and with a limit of 3 the fourth addition pushes out "/a".
    for (const char* p : {"/a", "/b", "/c", "/d"})
        list.Add(p);
    EXPECT_EQ(list.Items, (std::vector<std::string>{"/d", "/c", "/b"}));
    // A name already listed moves to the front instead of appearing twice.
    list.Add("/b");
    EXPECT_EQ(list.Items, (std::vector<std::string>{"/b", "/d", "/c"}));
    // A locked list ignores both Add and Trim, even a trim to nothing.
    list.Locked = true;
    list.Add("/e");
    list.Trim(0);
    EXPECT_EQ(list.Items.size(), 3u);
    list.Locked = false;
    Options.General.DocsToKeep = 0;
    list.Add("/d"); // listed: only removed
    EXPECT_EQ(list.Items, (std::vector<std::string>{"/b", "/c"}));
    list.Add("/new"); // not listed: the list is emptied and nothing added
    EXPECT_TRUE(list.Items.empty());
    // The checks above are EXPECTs, so this line is reached even after a failure. An ASSERT would
    // return early and leave the limit at 0 for later tests.
    Options.General.DocsToKeep = saved;
}

TEST(SettingsTest, RemoveMissingDropsWhatIsGone) {
    test::TempDir dir;
    fs::create_directories(dir / "folder");
    test::WriteFileBytes(dir / "file.rtf", "x");
    std::string file = (dir / "file.rtf").string(), folder = (dir / "folder").string(),
                gone = (dir / "gone").string();
    // The flag selects what the list holds: with false only existing files are kept, with true
    // only existing folders.
    TFileList files(false), folders(true);
    files.Items = {file, folder, gone};
    folders.Items = {file, folder, gone};
    files.RemoveMissing();
    folders.RemoveMissing();
    EXPECT_EQ(files.Items, std::vector<std::string>{file});
    EXPECT_EQ(folders.Items, std::vector<std::string>{folder});
}

TEST(SettingsTest, DamagedStoresGiveDefaults) {
    test::TempDir dir;
    fs::path ini = dir / "bad.ini";
    // The length is passed because the text contains zero bytes, where a plain C string would end.
    std::string garbage("[S]\r\nCount=\xff\xfe\0\0=\r\n[", 20);
    // 37 is odd, so these 64 bytes are all different and include control characters and values
    // above 127.
    for (int i = 0; i < 64; ++i)
        garbage += char(i * 37);
    garbage += "\r\n[Long]\r\nCount=2147483647\r\n0=only part";
    test::WriteFileBytes(ini, garbage);
    TIniFile in(ini.string(), false);
    in.OpenKey("S");
    // The count is present but is not a number, so the default of 3 is returned.
    EXPECT_EQ(in.ReadInteger("Count", 0, 30, 3), 3);
    // A damaged count stops at the first missing part instead of reading two thousand
    // million empty ones.
    EXPECT_EQ(in.ReadLongString("Long", "d"), "only part");

    // A file that does not exist reads as an empty store, without an error.
    TIniFile missing((dir / "none.ini").string(), false);
    EXPECT_TRUE(missing.SectionNames().empty());
    missing.OpenKey("S");
    EXPECT_EQ(missing.ReadString("x", "d"), "d");

    // The base class can be used by itself and stores nothing: writes are dropped and reads give
    // the default or an empty result.
    TSettingsStorage bare;
    bare.WriteString("x", "y");
    EXPECT_FALSE(bare.KeyExists("x"));
    EXPECT_EQ(bare.ReadString("x", "d"), "d");
    EXPECT_EQ(bare.ReadLongString("x", "d"), "d");
    EXPECT_TRUE(bare.ReadBinary("x").empty());
}

TEST(SettingsTest, HexDecodingStopsAtTheFirstBadPair) {
    // The fill value shows which bytes were left alone. Decoding stops at "zz" after two bytes, so
    // the valid pair "11" behind it is not used.
    std::vector<uint8_t> out(4, 0xEE);
    EXPECT_EQ(HexToBytes("0aFFzz11", out), 2u);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x0A, 0xFF, 0xEE, 0xEE}));
    // Output is lower case, although input may be either.
    EXPECT_EQ(BytesToHex(std::vector<uint8_t>{0x0A, 0xFF}), "0aff");

    test::TempDir dir;
    std::string file = (dir / "h.ini").string();
    // Written by hand, because WriteBinary would not produce the bad pair "XY". Six characters
    // give a length of three bytes.
    test::WriteFileBytes(file, "[B]\r\nCount=1\r\n0=0A0bXY\r\n");
    TIniFile in(file, false);
    // Length is the text length div 2; bytes after a bad pair are zero.
    EXPECT_EQ(in.ReadBinary("B"), (std::vector<uint8_t>{0x0A, 0x0B, 0x00}));
}

} // namespace
} // namespace mv
