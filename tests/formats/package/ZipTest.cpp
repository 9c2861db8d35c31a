/*
 * Checks the ZIP writer and reader by bytes as well as by each other. TZipFile and ZipFolder write
 * archives from files in a temporary folder, and CentralRecords reads their headers back field by
 * field, so an error that writer and reader share cannot hide there. TUnpackedZip runs on our own
 * archives, on corpus packages and on crafted ones from RawZip; its names carry the target folder
 * as a prefix, which ListedNames strips. The name tests call the path rules directly. Python and
 * unzip give a second opinion where they are installed.
 */
#include "formats/package/Zip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "document/Services.h"
#include "files/PackageNames.h"
#include "files/UnpackedZip.h"
#include "formats/package/XML.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipFixtures.h"

namespace mv {
namespace {

namespace fs = std::filesystem;
using test::Crc;
using test::RawZip;

// ZIP numbers are little-endian. The cast to uint8_t comes first because char may be signed, and a
// byte such as 0x82 would otherwise spread its sign into the upper bits. At + 1 must lie inside S.
uint32_t Get16(const std::string& S, size_t At) {
    return uint8_t(S[At]) | (uint32_t(uint8_t(S[At + 1])) << 8);
}
// The low half comes first: the bytes P, K, 5, 6 give 0x4B50 and 0x0605, together 0x06054B50.
uint32_t Get32(const std::string& S, size_t At) {
    return Get16(S, At) | (Get16(S, At + 2) << 16);
}
TUnpackedZip Unpacked(const std::string& Bytes, const std::string& Folder) {
    return TUnpackedZip(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()),
        Folder);
}

std::vector<std::string> ListedNames(const TUnpackedZip& Zip, const std::string& Folder) {
    std::vector<std::string> Names;
    for (int32_t I = 0; I < Zip.Count(); ++I)
        Names.push_back(Zip.Name(I).substr(Folder.size()));
    return Names;
}

// One central record of an archive we wrote, with its local header.
struct TRecord {
    // CentralRecords fills these by position, so their order must match its initializer; LocalAt
    // is the offset of the entry's local header in the archive.
    uint32_t Flags, Method, DosTime, Crc, Packed, Unpacked, LocalAt;
    std::string Name;
};

// Walks the central directory from the back of the file: the end record gives the entry count and
// the directory's offset, and each record's own lengths lead to the next. It needs at least 22
// bytes and an archive without a comment, since the end record is looked for only at the very end.
std::vector<TRecord> CentralRecords(const std::string& Z) {
    std::vector<TRecord> Out;
    const size_t End = Z.size() - 22;
    EXPECT_EQ(Get32(Z, End), 0x06054B50u);
    size_t At = Get32(Z, End + 16);
    for (uint32_t I = 0; I < Get16(Z, End + 10); ++I) {
        EXPECT_EQ(Get32(Z, At), 0x02014B50u);
        const uint32_t NameLen = Get16(Z, At + 28);
        Out.push_back({Get16(Z, At + 8), Get16(Z, At + 10), Get32(Z, At + 12), Get32(Z, At + 16),
                       Get32(Z, At + 20), Get32(Z, At + 24), Get32(Z, At + 42),
                       Z.substr(At + 46, NameLen)});
        // A record is 46 fixed bytes, then name, extra field and comment; a.txt with neither of
        // the last two moves on 51 bytes.
        At += 46 + NameLen + Get16(Z, At + 30) + Get16(Z, At + 32);
    }
    return Out;
}

void WriteFile(const fs::path& Path, const std::string& Bytes) {
    fs::create_directories(Path.parent_path());
    test::WriteFileBytes(Path, Bytes);
}

bool HavePython() {
    return std::system("command -v python3 >/dev/null 2>&1") == 0;
}

using test::RunCommand;

// Python's zipfile: every name with its size and the CRC check's verdict.
std::string PythonListing(const fs::path& Archive) {
    // testzip returns the first damaged entry's name or None, so ok on the first line means that
    // all checksums held. The single quotes keep a path with spaces one argument.
    return RunCommand("python3 -c \"import sys, zipfile\n"
                      "z = zipfile.ZipFile(sys.argv[1])\n"
                      "print('bad' if z.testzip() else 'ok')\n"
                      "for i in z.infolist(): print(i.filename, i.file_size, i.compress_type)\" '" +
                      Archive.string() + "'");
}

TEST(ZipFileTest, DuplicateNamesHeadersAndLimits) {
    test::TempDir Dir;
    test::WriteFileBytes(Dir / "src.txt", "hello hello hello hello");
    TZipFile Zip;
    ASSERT_TRUE(Zip.Open((Dir / "out.zip").string()));
    for (const char* Name : {"a.txt", "a.txt", "word/x.xml", "word/x.xml", "noext", "noext",
                             "caf\xC3\xA9/\xE4\xB8\xAD.xml"})
        EXPECT_TRUE(Zip.AddFile((Dir / "src.txt").string(), Name)) << Name;
    // Affects only the entries added from here on, so the last one is stored and the seven before
    // it are deflated.
    Zip.Store = true;
    EXPECT_TRUE(Zip.AddFile((Dir / "src.txt").string(), std::string(1000, 'n')));
    ASSERT_TRUE(Zip.Close());
    // The counter goes before the extension, or at the end of a name that has none.
    EXPECT_EQ(Zip.Names, (std::vector<std::string>{
                             "a.txt", "a (2).txt", "word/x.xml", "word/x (2).xml", "noext",
                             "noext (2)", "caf\xC3\xA9/\xE4\xB8\xAD.xml", std::string(1000, 'n')}));

    const std::string Z = test::ReadFileBytes(Dir / "out.zip");
    const auto Records = CentralRecords(Z);
    ASSERT_EQ(Records.size(), 8u);
    for (size_t I = 0; I < Records.size(); ++I) {
        const TRecord& R = Records[I];
        EXPECT_EQ(R.Name, Zip.Names[I]);
        const bool Stored = I == 7, Ascii = I != 6;
        EXPECT_EQ(R.Method, Stored ? 0u : 8u);
        // Flags: normal compression for every entry, UTF-8 names marked.
        EXPECT_EQ(R.Flags, Ascii ? 0u : 0x800u) << I;
        EXPECT_EQ(R.Unpacked, 23u);
        EXPECT_EQ(R.Crc, Crc("hello hello hello hello"));
        // The local header carries the same fields.
        EXPECT_EQ(Get32(Z, R.LocalAt), 0x04034B50u);
        // Each local field from flags to sizes sits two bytes earlier than in the central record,
        // which has one more version field. Flag 8 is clear, so sizes and checksum have to be in
        // the local header and not after the data.
        EXPECT_EQ(Get16(Z, R.LocalAt + 6), R.Flags);
        EXPECT_EQ(Get16(Z, R.LocalAt + 8), R.Method);
        EXPECT_EQ(Get32(Z, R.LocalAt + 10), R.DosTime);
        EXPECT_EQ(Get32(Z, R.LocalAt + 14), R.Crc);
        EXPECT_EQ(Get32(Z, R.LocalAt + 18), R.Packed);
        EXPECT_EQ(Get32(Z, R.LocalAt + 22), R.Unpacked);
        EXPECT_EQ(Z.substr(R.LocalAt + 30, Get16(Z, R.LocalAt + 26)), R.Name);
    }

    // A name the length field cannot hold, or a missing source: the entry is refused and the
    // archive removed.
    for (const auto& [Source, Name] :
         {std::pair{(Dir / "src.txt").string(), std::string(70000, 'x')},
          std::pair{(Dir / "missing.txt").string(), std::string("m.txt")}}) {
        TZipFile Bad;
        Bad.ShowErrors = false;
        ASSERT_TRUE(Bad.Open((Dir / "bad.zip").string()));
        EXPECT_TRUE(Bad.AddFile((Dir / "src.txt").string(), "ok.txt"));
        // The name length field has 16 bits and holds at most 65535, so 70000 cannot fit.
        EXPECT_FALSE(Bad.AddFile(Source, Name));
        EXPECT_TRUE(Bad.Failed);
        // The failure sticks: Close reports it and leaves no partial archive behind, although
        // ok.txt went in well.
        EXPECT_FALSE(Bad.Close());
        EXPECT_FALSE(fs::exists(Dir / "bad.zip"));
    }
    TZipFile Nowhere;
    EXPECT_FALSE(Nowhere.Open((Dir / "no/such/folder/x.zip").string()));
}

// An entry carries its file's last write as an MS-DOS local date and time; a file last
// written before 1980, which that date cannot hold, gets 1980-01-01 00:00.
TEST(ZipFileTest, EntriesCarryTheFilesLocalDateAndTime) {
    struct TRow {
        const char* Name;
        std::tm Local;
        uint32_t DosTime; // date in the high half: (year - 1980) << 9 | month << 5 | day
    };
    // A tm counts months from 0 and years from 1900, so 1 and 101 mean February 2001, stored as
    // year 21. Seconds are kept in steps of two: 56 becomes 28. The last -1 lets mktime find out
    // about daylight saving time. The 1975 row expects year 0, month 1, day 1 and time 0.
    const TRow Rows[] = {
        {"2001-02-03 12:34:56",
         {56, 34, 12, 3, 1, 101, 0, 0, -1},
         (21u << 9 | 2u << 5 | 3u) << 16 | (12u << 11 | 34u << 5 | 28u)},
        {"1975-06-01 12:00:00", {0, 0, 12, 1, 5, 75, 0, 0, -1}, (1u << 5 | 1u) << 16},
    };
    test::TempDir Dir;
    TZipFile Zip;
    ASSERT_TRUE(Zip.Open((Dir / "dates.zip").string()));
    for (const TRow& Row : Rows) {
        const fs::path Source = Dir / Row.Name;
        test::WriteFileBytes(Source, "dated");
        // mktime adjusts the struct it is given, so it gets a copy of the constant row.
        std::tm Local = Row.Local;
        const std::time_t T = std::mktime(&Local);
        // File times run on their own clock, whose epoch need not be that of system_clock, hence
        // the conversion.
        fs::last_write_time(
            Source, fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(T)));
        ASSERT_TRUE(Zip.AddFile(Source.string(), Row.Name)) << Row.Name;
    }
    ASSERT_TRUE(Zip.Close());
    const std::string Z = test::ReadFileBytes(Dir / "dates.zip");
    const auto Records = CentralRecords(Z);
    ASSERT_EQ(Records.size(), std::size(Rows));
    for (size_t I = 0; I < Records.size(); ++I) {
        EXPECT_EQ(Records[I].DosTime, Rows[I].DosTime) << Rows[I].Name;
        EXPECT_EQ(Get32(Z, Records[I].LocalAt + 10), Rows[I].DosTime) << Rows[I].Name;
    }
}

TEST(ZipFolderTest, EmptyFolderAndMediaType) {
    test::TempDir Dir;
    fs::create_directories(Dir / "empty/sub");
    ASSERT_TRUE(ZipFolder((Dir / "empty").string() + "/", (Dir / "empty.zip").string()));
    const std::string Empty = test::ReadFileBytes(Dir / "empty.zip");
    // Just the end record: the empty subfolder gets no entry.
    ASSERT_EQ(Empty.size(), 22u);
    EXPECT_EQ(Get32(Empty, 0), 0x06054B50u);
    EXPECT_EQ(Get16(Empty, 10), 0u);

    WriteFile(Dir / "book/OEBPS/b.xhtml", "<b/>");
    WriteFile(Dir / "book/A.css", "a{}");
    ASSERT_TRUE(ZipFolder((Dir / "book").string() + "/", (Dir / "book.zip").string(),
                          "application/epub+zip"));
    const std::string Z = test::ReadFileBytes(Dir / "book.zip");
    const auto Records = CentralRecords(Z);
    ASSERT_EQ(Records.size(), 3u);
    // Readers of this format look for the media type at a fixed place, so the entry must come
    // first, uncompressed and without an extra field.
    EXPECT_EQ(Records[0].Name, "mimetype");
    EXPECT_EQ(Records[0].Method, 0u);
    EXPECT_EQ(Records[0].Flags, 0u);
    EXPECT_EQ(Records[0].LocalAt, 0u);
    // 30 header bytes and the 8 letters of mimetype put the content at offset 38.
    EXPECT_EQ(Z.substr(30 + 8, Records[0].Packed), "application/epub+zip");
    EXPECT_EQ(Records[1].Name, "A.css");
    EXPECT_EQ(Records[2].Name, "OEBPS/b.xhtml");
}

// The entries follow the paths in the user's collation with case ignored, not byte order: an
// accented initial sorts with its letter.
TEST(ZipFolderTest, EntriesFollowTheUsersOrderOfNames) {
    test::TempDir Dir;
    for (const char* Name : {"f.txt", "\xC3\xA9t\xC3\xA9.txt", "B.txt", "a.txt"})
        WriteFile(Dir / "pack" / Name, "x");
    ASSERT_TRUE(ZipFolder((Dir / "pack").string() + "/", (Dir / "pack.zip").string()));
    std::vector<std::string> Names;
    for (const TRecord& R : CentralRecords(test::ReadFileBytes(Dir / "pack.zip")))
        Names.push_back(R.Name);
    // Byte order would give B.txt, a.txt, f.txt and then the accented name, whose first byte is
    // 0xC3.
    EXPECT_EQ(Names,
              (std::vector<std::string>{"a.txt", "B.txt", "\xC3\xA9t\xC3\xA9.txt", "f.txt"}));
}

// Each entry shows "Zipping file ..." with its progress over the source's size, ended for every
// entry; with ZipShowProgress off (the DOCX writer) nothing is shown.
TEST(ZipFolderTest, EntriesShowTheirProgressUnlessTurnedOff) {
    // Turns every progress call into a line of text, so that order and pairing can be compared as
    // one list.
    struct TRecorder : TProgressReport {
        std::vector<std::string> Log;
        void BeginProgress(int32_t Total, const std::string& Message) override {
            Log.push_back("begin " + std::to_string(Total) + " " + Message);
        }
        void SetProgress(int32_t Done) override { Log.push_back("set " + std::to_string(Done)); }
        void EndProgress(bool) override { Log.push_back("end"); }
    } Recorder;
    // Recorder is a local, so the hook must be put back before the test returns. The asserts on
    // the results therefore wait until after that, since a failing one leaves the function at
    // once.
    TProgressReport* const Saved = DocumentHooks().ProgressReport;
    test::SetDocumentHook(&TDocumentHooks::ProgressReport, &Recorder);
    test::TempDir Dir;
    WriteFile(Dir / "book/OEBPS/b.xhtml", "<b/>");
    WriteFile(Dir / "book/A.css", "a{}");
    const bool Shown = ZipFolder((Dir / "book").string() + "/", (Dir / "shown.zip").string());
    const std::vector<std::string> ShownLog = Recorder.Log;
    Recorder.Log.clear();
    const bool Quiet =
        ZipFolder((Dir / "book").string() + "/", (Dir / "quiet.zip").string(), {}, false);
    test::SetDocumentHook(&TDocumentHooks::ProgressReport, Saved);
    ASSERT_TRUE(Shown);
    ASSERT_TRUE(Quiet);
    // The totals are the source sizes in bytes: 3 for a{} and 4 for <b/>.
    EXPECT_EQ(ShownLog, (std::vector<std::string>{"begin 3 Zipping file \"A.css\" ...", "set 3",
                                                  "end",
                                                  "begin 4 Zipping file \"OEBPS/b.xhtml\" ...",
                                                  "set 4", "end"}));
    EXPECT_TRUE(Recorder.Log.empty());
}

// Archives we write read back through our reader and through Python's zipfile and unzip.
TEST(ZipFolderTest, OthersReadOurArchives) {
    test::TempDir Dir;
    // Text with changing numbers, at least 100000 bytes of it, so that it compresses but is no
    // single repeat.
    std::string Big;
    for (int I = 0; Big.size() < 100000; ++I)
        Big += "Paragraph " + std::to_string(I * 37) + ". ";
    // Bytes that do not compress, as a packed picture's: 16380 of them deflate to a stored
    // block whose last byte comes after a full output buffer.
    std::string Packed(16380, '\0');
    std::mt19937 Random(7);
    for (char& C : Packed)
        C = char(Random());
    const std::vector<std::pair<std::string, std::string>> Files = {
        {"[Content_Types].xml", "<Types/>"},
        {"word/document.xml", Big},
        {"word/media/\xC3\xA9t\xC3\xA9.png", std::string(3, '\0') + "\x89PNG"},
        {"word/media/packed.jpg", Packed},
        {"docProps/app.xml", std::string(40000, 'z')}};
    for (const auto& [Name, Data] : Files)
        WriteFile(Dir / "pkg" / Name, Data);
    const fs::path Archive = Dir / "out.docx";
    ASSERT_TRUE(ZipFolder((Dir / "pkg").string() + "/", Archive.string()));

    const std::string Folder = (Dir / "x").string() + "/";
    const std::string Bytes = test::ReadFileBytes(Archive);
    TUnpackedZip Zip = Unpacked(Bytes, Folder);
    ASSERT_EQ(Zip.Count(), int32_t(Files.size()));
    for (const auto& [Name, Data] : Files) {
        ASSERT_TRUE(Zip.ExtractFile(Folder + Name)) << Name;
        EXPECT_EQ(test::ReadFileBytes(Folder + Name), Data) << Name;
    }
    // Folders made while unpacking are open to their owner alone, with no rights for group or
    // others.
    EXPECT_EQ(fs::status(Folder + "word/media").permissions() & fs::perms::all,
              fs::perms::owner_all);

    if (!HavePython()) {
        std::printf("python3 with zipfile is missing: the Python check is skipped\n");
    } else {
        const std::string Listing = PythonListing(Archive);
        EXPECT_EQ(Listing.substr(0, 3), "ok\n") << Listing;
        // The 8 is the deflate method: ZipFolder compresses every entry here, even the bytes that
        // do not shrink.
        for (const auto& [Name, Data] : Files)
            EXPECT_NE(Listing.find(Name + " " + std::to_string(Data.size()) + " 8"),
                      std::string::npos)
                << Listing;
    }
    if (std::system("command -v unzip >/dev/null 2>&1") != 0) {
        std::printf("unzip is not installed: the unzip -t check is skipped\n");
    } else {
        const std::string Out = RunCommand("unzip -t '" + Archive.string() + "' 2>&1");
        EXPECT_NE(Out.find("No errors detected"), std::string::npos) << Out;
    }
}

// The packages other programs wrote: every entry is listed and unpacks with its checksum,
// and the list is the one Python's zipfile gives (folders and empty entries aside).
TEST(UnpackedZipTest, ReadsCorpusPackages) {
    MV_REQUIRE_CORPUS(Word, "word");
    std::vector<fs::path> Archives;
    for (const char* Sub : {"word", "misc"}) {
        const fs::path D = test::CorpusPath(Sub);
        if (D.empty()) continue;
        for (const auto& E : fs::directory_iterator(D)) {
            const std::string Ext = E.path().extension().string();
            if (Ext == ".docx" || Ext == ".odt" || Ext == ".epub") Archives.push_back(E.path());
        }
    }
    // Guards against passing on a nearly empty corpus.
    ASSERT_GT(Archives.size(), 20u);
    // Python's lists of all archives in one run (each start costs seconds), one block each.
    const bool Python = HavePython();
    std::string Listings;
    if (Python) {
        // Prints, per archive, the names with a size that are not folders, sorted by their
        // upper-case form, then a line of ===== as the end mark.
        std::string Command =
            "python3 -c \"import sys, zipfile\n"
            "for a in sys.argv[1:]:\n"
            " print('\\n'.join(sorted((i.filename for i in zipfile.ZipFile(a).infolist()"
            " if i.file_size and not i.filename.endswith('/')), key=str.upper)))\n"
            " print('=====')\"";
        for (const fs::path& A : Archives)
            Command += " '" + A.string() + "'";
        Listings = RunCommand(Command);
    }
    test::TempDir Dir;
    // Marks where the current archive's block starts in Listings; this works because Command and
    // the loop go through Archives in the same order.
    size_t At = 0;
    for (const fs::path& A : Archives) {
        const std::string Folder = (Dir / A.stem().string()).string() + "/";
        TUnpackedZip Zip = Unpacked(test::ReadFileBytes(A), Folder);
        EXPECT_GT(Zip.Count(), 0) << A;
        std::vector<uint8_t> Out;
        for (int32_t I = 0; I < Zip.Count(); ++I)
            EXPECT_TRUE(Zip.ExtractToMemory(Zip.Name(I), Out, SIZE_MAX)) << Zip.Name(I);
        if (!Python) continue;
        const size_t Next = Listings.find("=====\n", At);
        // Without the mark the length below would be meaningless, and every later archive would be
        // compared with the wrong block.
        ASSERT_NE(Next, std::string::npos) << "python's listing ends early";
        // Ours is not sorted here, so TUnpackedZip must itself list names in the order Python's
        // upper-case key gives.
        std::string Ours;
        for (const std::string& N : ListedNames(Zip, Folder))
            Ours += N + "\n";
        EXPECT_EQ(Ours, Listings.substr(At, Next - At)) << A;
        // Steps over the five equals signs and the line break.
        At = Next + 6;
    }
    if (!Python) std::printf("python3 with zipfile is missing: names were not compared\n");
}

// Entry names, part names and targets: each resolves inside the folder or is refused.
TEST(PackageNamesTest, ResolvesInsideTheFolderOrRefuses) {
    using namespace std::string_literals;
    struct TCase {
        std::string Name;
        const char* Base;
        TPackageNameKind Kind;
        const char* Path; // null: refused
    };
    const auto E = TPackageNameKind::Entry, P = TPackageNameKind::PartName;
    // Entry names must be relative, while a part name with a leading slash counts from the package
    // root and ignores Base. A .. may climb out of Base but not past the root: from word/,
    // ../customXml/item1.xml gives customXml/item1.xml, and ../../x goes one step too far.
    // Backslashes count as slashes, and a name that resolves to nothing, such as a/.., is refused.
    const TCase Cases[] = {
        {"word/document.xml", "", E, "word/document.xml"},
        {"word\\media\\a.png", "", E, "word/media/a.png"},
        {"a/./b/../c.xml", "", E, "a/c.xml"},
        {"../evil", "", E, nullptr},
        {"a/../../evil", "", E, nullptr},
        {"..\\evil", "", E, nullptr},
        {"/etc/passwd", "", E, nullptr},
        {"\\abs", "", E, nullptr},
        {"C:/Windows/x", "", E, nullptr},
        {"c:x", "", E, nullptr},
        {"a\0b"s, "", E, nullptr},
        {"", "", E, nullptr},
        {"a/..", "", E, nullptr},
        {"/word/document.xml", "", P, "word/document.xml"},
        {"//server/share", "", P, nullptr},
        {"media/image1.png", "word/", P, "word/media/image1.png"},
        {"../customXml/item1.xml", "word/", P, "customXml/item1.xml"},
        {"../../x", "word/", P, nullptr},
        {"/word/styles.xml", "word/", P, "word/styles.xml"},
        {"http://example.com/x", "word/", P, nullptr},
        {"file:///etc/passwd", "word/", P, nullptr},
    };
    for (const auto& C : Cases) {
        std::string Path;
        const bool Ok = NormalizePackageName(C.Name, C.Base, C.Kind, Path);
        EXPECT_EQ(Ok, C.Path != nullptr) << C.Name;
        if (C.Path) {
            EXPECT_EQ(Path, C.Path) << C.Name;
        }
        // The full path is the folder plus the normalized name; a refusal gives an empty string.
        const std::string Full = ResolvePackageName("/tmp/f/", C.Name, C.Base, C.Kind);
        EXPECT_EQ(Full, C.Path ? "/tmp/f/" + std::string(C.Path) : "") << C.Name;
    }
}

// Crafted and damaged archives: nothing outside the folder, no bombs, no wrong data.
TEST(UnpackedZipTest, RefusesCraftedPackages) {
    using namespace std::string_literals;
    test::TempDir Dir;
    const std::string Folder = (Dir / "in").string() + "/";
    std::vector<uint8_t> Out;

    // Zip-slip names are not listed and read as absent.
    const std::string Slip = RawZip({{"../evil", "x"},
                                     {"/abs", "x"},
                                     {"C:\\evil", "x"},
                                     {"a\\..\\..\\evil", "x"},
                                     {"n\0ul"s, "x"},
                                     {"ok.xml", "fine"}});
    TUnpackedZip SlipZip = Unpacked(Slip, Folder);
    EXPECT_EQ(ListedNames(SlipZip, Folder), std::vector<std::string>{"ok.xml"});
    EXPECT_FALSE(SlipZip.ExtractFile(Folder + "../evil"));
    // This is where in/ plus ../evil would land.
    EXPECT_FALSE(fs::exists(Dir / "evil"));

    // 1 KB that claims to inflate to gigabytes is refused; a lying small size stops the
    // inflation there and fails the checksum; a wrong checksum fails.
    const std::string Zeros(1 << 20, '\0');
    // After name and data a row says whether to deflate, then gives flags, claimed unpacked size
    // and checksum; -1 keeps the true size.
    const std::string Bombs = RawZip({{"giga.xml", Zeros, true, 0, 0xFFFFFFF0},
                                      {"liar.xml", Zeros, true, 0, 1000},
                                      {"crc.xml", "text", false, 0, -1, 1234},
                                      {"crcd.xml", "text text", true, 0, -1, 1234},
                                      {"good.xml", Zeros, true}});
    EXPECT_LT(Bombs.size(), 8000u);
    TUnpackedZip BombZip = Unpacked(Bombs, Folder);
    ASSERT_EQ(BombZip.Count(), 5);
    for (const char* Name : {"giga.xml", "liar.xml", "crc.xml", "crcd.xml"}) {
        EXPECT_FALSE(BombZip.ExtractToMemory(Folder + Name, Out, SIZE_MAX)) << Name;
        // giga.xml must leave next to nothing in Out, and liar.xml no more than its claimed 1000
        // bytes.
        EXPECT_LE(Out.size(), 1000u) << Name;
        EXPECT_FALSE(BombZip.ExtractFile(Folder + Name)) << Name;
        EXPECT_FALSE(fs::exists(Folder + Name)) << "no half-written file: " << Name;
    }
    // A probe may read the start of any entry.
    EXPECT_TRUE(BombZip.ExtractToMemory(Folder + "giga.xml", Out, 64));
    // Unpacks after the refusals on the same object, so a bad entry does not spoil the rest.
    EXPECT_TRUE(BombZip.ExtractToMemory(Folder + "good.xml", Out, SIZE_MAX));
    EXPECT_EQ(Out.size(), Zeros.size());

    // All entries together unpack to at most 1 GB, however often they are asked for.
    const std::string Eight(8 << 20, 'e');
    TUnpackedZip Total = Unpacked(RawZip({{"e.bin", Eight}}), Folder);
    int Unpacks = 0;
    // The bound of 200 ends the loop if no total limit takes effect.
    while (Unpacks < 200 && Total.ExtractToMemory(Folder + "e.bin", Out, SIZE_MAX))
        ++Unpacks;
    // 128 times 8 MB is exactly 1 GB, so the 129th request is the first refused.
    EXPECT_EQ(Unpacks, 128);

    // An encrypted entry ends the listing there; an empty entry is not listed.
    TUnpackedZip Enc = Unpacked(
        RawZip({{"a.xml", "a"}, {"empty.xml", ""}, {"b.xml", "b", false, 1}, {"c.xml", "c"}}),
        Folder);
    EXPECT_EQ(ListedNames(Enc, Folder), std::vector<std::string>{"a.xml"});
    EXPECT_FALSE(Enc.ExtractFile(Folder + "empty.xml"));

    // A file that is no archive lists nothing.
    EXPECT_EQ(
        Unpacked("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s + std::string(600, '\0'), Folder).Count(), 0);

    // Deep nesting inside a package: the part gives no tree.
    std::string Deep;
    for (int I = 0; I < 100000; ++I)
        Deep += "<w:p>";
    TUnpackedZip DeepZip = Unpacked(RawZip({{"word/document.xml", Deep, true}}), Folder);
    // Unpacking succeeds, since the depth of the markup means nothing to the ZIP reader; the limit
    // is the parser's.
    ASSERT_TRUE(DeepZip.ExtractFile(Folder + "word/document.xml"));
    TXMLContext Ctx;
    TXMLTrees Trees;
    EXPECT_EQ(&LoadXMLFile(Ctx, Folder + "word/document.xml", Trees), &EmptyXML());
    EXPECT_TRUE(Ctx.LimitBroken);
    EXPECT_TRUE(Trees.empty());
}

// Names come out as UTF-8: flagged ones and valid UTF-8 as they are, others from code page 437.
TEST(UnpackedZipTest, NamesAreUtf8) {
    test::TempDir Dir;
    const std::string Folder = (Dir / "in").string() + "/";
    // 0x82 alone is not valid UTF-8 and is e-acute in code page 437, so it comes out as C3 A9. The
    // second name has no flag but is valid UTF-8, and the third has flag 0x800; both stay.
    TUnpackedZip Zip = Unpacked(RawZip({{"caf\x82.xml", "a"},
                                        {"\xC3\xA9t\xC3\xA9.xml", "b"},
                                        {"\xE4\xB8\xAD.xml", "c", false, 0x800}}),
                                Folder);
    EXPECT_EQ(
        ListedNames(Zip, Folder),
        (std::vector<std::string>{"caf\xC3\xA9.xml", "\xC3\xA9t\xC3\xA9.xml", "\xE4\xB8\xAD.xml"}));
}

// The end record is found after an archive comment; a comment whose length does not match
// the end of the file is damage.
TEST(UnpackedZipTest, FindsTheEndRecordPastAComment) {
    test::TempDir Dir;
    const std::string Folder = (Dir / "in").string() + "/";
    for (const std::string& Comment : {std::string("made by hand"), std::string(65535, 'c'),
                                       std::string("PK\x05\x06 fake end record")}) {
        // 65535 is the longest comment the 16-bit length field allows, so the search has to reach
        // that far back. The third comment holds the end record's signature: a search from the
        // back meets it first and must go on, because the length read there does not fit the end
        // of the file.
        TUnpackedZip Zip = Unpacked(RawZip({{"a.xml", "a"}, {"b.xml", "bb"}}, Comment), Folder);
        EXPECT_EQ(ListedNames(Zip, Folder), (std::vector<std::string>{"a.xml", "b.xml"}));
    }
    std::string Cut = RawZip({{"a.xml", "a"}}, "comment");
    // The record still says 7 comment bytes but only 6 are left, so it does not count and the
    // archive lists nothing.
    Cut.pop_back();
    EXPECT_EQ(Unpacked(Cut, Folder).Count(), 0);
}

} // namespace
} // namespace mv
