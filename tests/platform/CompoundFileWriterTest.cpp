#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "platform/base/Encoding.h"
#include "platform/base/SafeSave.h"
#include "platform/ole/CompoundFile.h"
#include "platform/ole/CompoundFileFormat.h"
#include "platform/ole/CompoundFileWriter.h"
#include "tests/support/CompoundFileBuilder.h"

namespace mv::platform {
namespace {

using test::PatternBytes;

namespace fs = std::filesystem;

// The CRC-32 of zlib, which the independent reader's side computes too.
uint32_t Crc32(const std::vector<uint8_t>& B) {
    static const auto Table = [] {
        std::array<uint32_t, 256> T{};
        for (uint32_t I = 0; I < 256; ++I) {
            uint32_t C = I;
            for (int K = 0; K < 8; ++K)
                C = (C & 1) ? 0xEDB88320u ^ (C >> 1) : C >> 1;
            T[I] = C;
        }
        return T;
    }();
    uint32_t C = 0xFFFFFFFFu;
    for (uint8_t X : B)
        C = Table[(C ^ X) & 0xFF] ^ (C >> 8);
    return C ^ 0xFFFFFFFFu;
}

// Every stream of a file as "path/of/stream" (UTF-8, control characters as \xNN) → bytes,
// walking storages recursively; the walk visits each entry once at most.
using TListing = std::map<std::string, std::vector<uint8_t>>;
std::string PathName(std::u16string_view Name) {
    std::string Out;
    for (char C : WideToUtf8(Name)) {
        if (uint8_t(C) < 0x20) {
            char Hex[8];
            std::snprintf(Hex, sizeof(Hex), "\\x%02x", unsigned(uint8_t(C)));
            Out += Hex;
        } else {
            Out += C;
        }
    }
    return Out;
}
bool ListStreams(const TCompoundFile& F, TListing& Out, int* Visits = nullptr) {
    bool Ok = true;
    std::function<void(uint32_t, const std::string&)> Walk = [&](uint32_t Storage,
                                                                 const std::string& Prefix) {
        for (uint32_t C : F.Children(Storage)) {
            if (Visits) ++*Visits;
            const TStorageEntry& E = F.Entries()[C];
            const std::string Path = Prefix + PathName(E.Name);
            if (E.Type == TStorageEntryType::Storage) {
                Walk(C, Path + "/");
                continue;
            }
            auto S = F.OpenStream(C);
            std::vector<uint8_t> Bytes;
            if (!S || !S->ReadAll(Bytes)) Ok = false;
            Out[Path] = std::move(Bytes);
        }
    };
    Walk(TCompoundFile::RootEntry, "");
    return Ok;
}

// Checks that each storage's tree is a search tree in the format's name order whose colours
// make a valid red-black tree (black root, no red node with a red child, one black count on
// every path).
void ExpectValidTrees(const TCompoundFile& F) {
    const auto& E = F.Entries();
    std::function<int(uint32_t, const TStorageEntry*, const TStorageEntry*, bool)> Check =
        [&](uint32_t N, const TStorageEntry* Lo, const TStorageEntry* Hi, bool ParentRed) {
            if (N == cfb::NoStream) return 1;
            if (N >= E.size()) {
                ADD_FAILURE() << "link outside the directory";
                return 0;
            }
            const TStorageEntry& X = E[N];
            if (Lo) {
                EXPECT_LT(cfb::CompareEntryNames(Lo->Name, X.Name), 0);
            }
            if (Hi) {
                EXPECT_LT(cfb::CompareEntryNames(X.Name, Hi->Name), 0);
            }
            EXPECT_FALSE(ParentRed && X.Red) << "red entry under a red one";
            const int L = Check(X.Left, Lo, &X, X.Red), R = Check(X.Right, &X, Hi, X.Red);
            EXPECT_EQ(L, R) << "black counts differ below " << PathName(X.Name);
            return L + (X.Red ? 0 : 1);
        };
    for (uint32_t I = 0; I < E.size(); ++I)
        if (E[I].Type == TStorageEntryType::Root || E[I].Type == TStorageEntryType::Storage) {
            if (E[I].Child < E.size()) {
                EXPECT_FALSE(E[E[I].Child].Red);
            }
            Check(E[I].Child, nullptr, nullptr, false);
        }
}

struct TSpec {
    std::u16string Storage; // empty: the root
    std::u16string Name;
    size_t Size;
};

// Writes the streams (storages made as named) and returns the listing they must read back as.
TListing Fill(TCompoundFileWriter& W, const std::vector<TSpec>& Specs) {
    TListing Expected;
    uint8_t Seed = 1;
    for (const TSpec& S : Specs) {
        uint32_t Parent = TCompoundFileWriter::RootEntry;
        std::string Prefix;
        if (!S.Storage.empty()) {
            int32_t Id = W.FindChild(Parent, S.Storage);
            if (Id < 0) Id = W.CreateStorage(Parent, S.Storage);
            EXPECT_GE(Id, 0);
            Parent = uint32_t(Id);
            Prefix = PathName(S.Storage) + "/";
        }
        TStorageWriteStream* Stream = W.CreateStream(Parent, S.Name);
        EXPECT_NE(Stream, nullptr) << PathName(S.Name);
        if (!Stream) continue;
        const std::vector<uint8_t> Bytes = PatternBytes(S.Size, Seed++);
        // Written in two parts with a seek, as a writer fills in its header last.
        const size_t Head = std::min<size_t>(S.Size, 10);
        EXPECT_TRUE(Stream->Seek(Head));
        EXPECT_TRUE(Stream->Write(Bytes.data() + Head, Bytes.size() - Head));
        EXPECT_TRUE(Stream->Seek(0));
        EXPECT_TRUE(Stream->Write(Bytes.data(), Head));
        EXPECT_EQ(Stream->Size(), S.Size);
        Expected[Prefix + PathName(S.Name)] = Bytes;
    }
    return Expected;
}

// Streams of every size class around the mini-stream cutoff and the sector sizes, and a
// large one that needs allocation-table index sectors, in nested storages with names of
// several scripts.
std::vector<TSpec> MixedSpecs() {
    return {
        {u"", u"WordDocument", 4097},
        {u"", u"1Table", 4095},
        {u"", u"Data", 4096},
        {u"", u"Empty", 0},
        {u"", u"One", 1},
        {u"", u"\x05SummaryInformation", 64},
        {u"", u"Mini65", 65},
        {u"ObjectPool", u"\x01Ole", 20},
        {u"ObjectPool", u"Stra\u00dfe \u0414\u0430\u043d\u043d\u044b\u0435 \u6570\u636e", 513},
        {u"\u00c9l\u00e9ments", u"\U0001F600", 12000},
        {u"", u"Big", 8 << 20}, // more than 109 allocation-table sectors of 512 bytes
    };
}

// The mixed streams read back whole in both sector sizes.
TEST(CompoundFileWriterTest, WriteThenReadBack) {
    for (uint16_t Version : {3, 4}) {
        SCOPED_TRACE(Version);
        TCompoundFileWriter W(Version);
        const TListing Expected = Fill(W, MixedSpecs());
        const std::vector<uint8_t> Bytes = W.CommitToBytes();
        ASSERT_FALSE(Bytes.empty());
        auto F = TCompoundFile::OpenBytes(Bytes);
        ASSERT_NE(F, nullptr);
        EXPECT_EQ(F->MajorVersion(), Version);
        EXPECT_EQ(F->SectorSize(), Version == 4 ? 4096u : 512u);
        TListing Got;
        EXPECT_TRUE(ListStreams(*F, Got));
        EXPECT_EQ(Got.size(), Expected.size());
        for (const auto& [Path, Data] : Expected) {
            ASSERT_TRUE(Got.count(Path)) << Path;
            EXPECT_TRUE(Got[Path] == Data) << Path;
        }
        ExpectValidTrees(*F);
        // Names are found in any case, in the storage they are in.
        const int32_t Pool = F->FindChild(TCompoundFile::RootEntry, u"OBJECTPOOL");
        ASSERT_GE(Pool, 0);
        EXPECT_NE(F->OpenStream(uint32_t(Pool), u"\x01OLE"), nullptr);
        EXPECT_EQ(F->OpenStream(u"\x01Ole"), nullptr); // not in the root
        EXPECT_EQ(F->Parent(uint32_t(Pool)), 0);
        EXPECT_EQ(F->Parent(TCompoundFile::RootEntry), -1);
        // A piece read across a sector end.
        auto Big = F->OpenStream(u"big");
        ASSERT_NE(Big, nullptr);
        uint8_t Piece[100];
        ASSERT_EQ(Big->ReadAt(4096 * 3 - 50, Piece, sizeof(Piece)), 100);
        EXPECT_TRUE(std::equal(Piece, Piece + 100, Expected.at("Big").begin() + (4096 * 3 - 50)));
    }
}

// Many entries in one storage make a deep tree that stays a valid red-black tree at every
// count, and every entry is found by its name in another case.
TEST(CompoundFileWriterTest, ManyEntries) {
    for (size_t Count : {1, 2, 3, 4, 7, 8, 100, 1000}) {
        SCOPED_TRACE(Count);
        TCompoundFileWriter W;
        const int32_t Folder = W.CreateStorage(TCompoundFileWriter::RootEntry, u"Folder");
        ASSERT_GE(Folder, 0);
        for (size_t I = 0; I < Count; ++I) {
            const std::u16string Name = u"n\u00e4me" + std::u16string(I % 7, u'x') +
                                        std::u16string(1, char16_t(u'A' + I % 26)) +
                                        std::u16string(1, char16_t(u'0' + I / 26 % 10)) +
                                        std::u16string(1, char16_t(u'0' + I / 260));
            TStorageWriteStream* S = W.CreateStream(uint32_t(Folder), Name);
            ASSERT_NE(S, nullptr);
            const uint8_t B = uint8_t(I);
            ASSERT_TRUE(S->Write(&B, 1));
        }
        auto F = TCompoundFile::OpenBytes(W.CommitToBytes());
        ASSERT_NE(F, nullptr);
        ASSERT_EQ(F->Children(uint32_t(Folder)).size(), Count);
        ExpectValidTrees(*F);
        for (uint32_t C : F->Children(uint32_t(Folder))) {
            std::u16string Upper = F->Entries()[C].Name;
            for (char16_t& Ch : Upper)
                if (Ch == u'\u00e4') Ch = u'\u00c4';
            EXPECT_EQ(F->FindChild(uint32_t(Folder), Upper), int32_t(C));
        }
    }
}

// Names and calls the writer refuses, and the stream's seek and size rules.
TEST(CompoundFileWriterTest, RefusedNamesAndStreamLimits) {
    TCompoundFileWriter W;
    ASSERT_NE(W.CreateStream(u"WordDocument"), nullptr);
    const int32_t Store = W.CreateStorage(TCompoundFileWriter::RootEntry, u"Store");
    ASSERT_GE(Store, 0);
    const int32_t AStream = W.FindChild(TCompoundFileWriter::RootEntry, u"WordDocument");
    struct TCase {
        const char* What;
        uint32_t Parent;
        std::u16string Name;
    } Cases[] = {
        {"empty", 0, u""},
        {"32 units", 0, std::u16string(32, u'a')},
        {"slash", 0, u"a/b"},
        {"backslash", 0, u"a\\b"},
        {"colon", 0, u"a:b"},
        {"exclamation", 0, u"a!b"},
        {"zero", 0, std::u16string(u"a\0b", 3)},
        {"taken in another case", 0, u"WORDDOCUMENT"},
        {"storage name taken", 0, u"store"},
        {"inside a stream", uint32_t(AStream), u"x"},
        {"no such storage", 99, u"x"},
    };
    for (const TCase& C : Cases) {
        EXPECT_EQ(W.CreateStream(C.Parent, C.Name), nullptr) << C.What;
        EXPECT_EQ(W.CreateStorage(C.Parent, C.Name), -1) << C.What;
    }
    EXPECT_NE(W.CreateStream(uint32_t(Store), u"WordDocument"), nullptr); // other storage
    EXPECT_NE(W.CreateStream(std::u16string(31, u'a')), nullptr);

    TStorageWriteStream* S = W.Stream(uint32_t(AStream));
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(W.Stream(uint32_t(Store)), nullptr);
    const uint8_t Four[4] = {1, 2, 3, 4};
    ASSERT_TRUE(S->Seek(6));
    ASSERT_TRUE(S->Write(Four, 4)); // the gap reads as zeros
    EXPECT_EQ(S->Bytes(), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
    ASSERT_TRUE(S->Seek(1));
    ASSERT_TRUE(S->Write(Four, 2)); // a rewrite keeps the size
    EXPECT_EQ(S->Size(), 10u);
    EXPECT_EQ(S->Position(), 3u);
    EXPECT_FALSE(S->Seek(TStorageWriteStream::MaxSize + 1));
    EXPECT_EQ(S->Position(), 3u);
    ASSERT_TRUE(S->Seek(TStorageWriteStream::MaxSize - 1));
    EXPECT_FALSE(S->Write(Four, 2)); // past the largest size: nothing written
    EXPECT_EQ(S->Size(), 10u);
    EXPECT_TRUE(S->SetSize(4));
    EXPECT_EQ(S->Bytes(), (std::vector<uint8_t>{0, 1, 2, 0}));
    EXPECT_FALSE(S->SetSize(TStorageWriteStream::MaxSize + 1));

    // A sink that fails stops the commit.
    int Calls = 0;
    EXPECT_FALSE(W.Commit([&](std::span<const uint8_t>) { return ++Calls < 2; }));
    EXPECT_EQ(Calls, 2);
    // An empty file (the root alone) is a valid file.
    TCompoundFileWriter Empty;
    auto F = TCompoundFile::OpenBytes(Empty.CommitToBytes());
    ASSERT_NE(F, nullptr);
    EXPECT_TRUE(F->Children(TCompoundFile::RootEntry).empty());
}

// Saving goes through the safe save: the file is replaced whole, and a failed write leaves
// the old file as it was.
TEST(CompoundFileWriterTest, SaveToFileIsSafe) {
    const fs::path Dir = fs::path(::testing::TempDir()) / "cfb-save";
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    const fs::path Path = Dir / "doc.doc";
    { std::ofstream(Path, std::ios::binary) << "old bytes"; }
    TCompoundFileWriter W;
    const TListing Expected = Fill(W, {{u"", u"WordDocument", 5000}, {u"", u"1Table", 300}});

    SetSafeSaveTestFault(TSafeSaveStep::Write, ENOSPC);
    EXPECT_EQ(W.SaveToFile(Path.string()), ENOSPC);
    ClearSafeSaveTestFaults();
    std::stringstream Old;
    Old << std::ifstream(Path, std::ios::binary).rdbuf();
    EXPECT_EQ(Old.str(), "old bytes");

    ASSERT_EQ(W.SaveToFile(Path.string()), 0);
    EXPECT_EQ(fs::file_size(Path), W.CommitToBytes().size());
    auto F = TCompoundFile::OpenFile(Path.string());
    ASSERT_NE(F, nullptr);
    TListing Got;
    EXPECT_TRUE(ListStreams(*F, Got));
    EXPECT_TRUE(Got == Expected);
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
    fs::remove_all(Dir);
}

// Damaged headers, tables and directories, made from a good file: each is refused (the file
// or the stream does not open) or, for a directory whose links reach an entry twice, read
// with every entry once, so that no walk loops.
TEST(CompoundFileWriterTest, DamagedFilesAreRefused) {
    TCompoundFileWriter W;
    Fill(W, {{u"", u"Small", 300}, {u"Store", u"Inner", 5000}, {u"", u"Large", 20000}});
    const std::vector<uint8_t> Good = W.CommitToBytes();
    // A stream that needs two index sectors of the allocation table.
    TCompoundFileWriter WHuge;
    Fill(WHuge, {{u"", u"Huge", 16 << 20}});
    const std::vector<uint8_t> Huge = WHuge.CommitToBytes();
    auto G = TCompoundFile::OpenBytes(Good);
    ASSERT_NE(G, nullptr);
    ASSERT_NE(TCompoundFile::OpenBytes(Huge), nullptr);
    const auto At = [](const std::vector<uint8_t>& B, size_t Off) {
        return cfb::Le32(B.data() + Off);
    };
    const uint32_t DirStart = At(Good, cfb::HFirstDirSector);
    const uint32_t FirstDifat = At(Huge, cfb::HFirstDifatSector);
    ASSERT_EQ(At(Huge, cfb::HDifatSectors), 2u);
    auto Sector = [](uint32_t S) { return size_t(S + 1) * 512; };
    auto FatEntry = [&](uint32_t S) {
        return Sector(At(Good, cfb::HDifat + 4 * (S / 128))) + 4 * (S % 128);
    };
    auto Entry = [&](const char16_t* Name) {
        int32_t E = G->FindChild(0, Name);
        if (E < 0) E = G->FindChild(uint32_t(G->FindChild(0, u"Store")), Name);
        // The writer lays the directory out in consecutive sectors.
        return Sector(DirStart) + size_t(E) * 128;
    };

    struct TCase {
        const char* What;
        size_t Offset;
        uint32_t Value;
        int Width; // 2 or 4 bytes
        bool FileOpens;
        const char16_t* Stream; // when the file opens: a stream that must not
        bool InHuge = false;    // damage to the file with index sectors
    };
    const uint32_t LargeStart = At(Good, Entry(u"Large") + cfb::EStartSector);
    const TCase Cases[] = {
        {"byte order", cfb::HByteOrder, 0xFEFF, 2, false, nullptr},
        {"sector shift 10", cfb::HSectorShift, 10, 2, false, nullptr},
        {"mini sector shift", cfb::HMiniSectorShift, 7, 2, false, nullptr},
        {"mini cutoff", cfb::HMiniCutoff, 8192, 4, false, nullptr},
        {"table sectors beyond the file", cfb::HFatSectors, 0x7FFFFFFF, 4, false, nullptr},
        {"table sector out of range", cfb::HDifat, 0x00FFFFFF, 4, false, nullptr},
        {"index sector out of range", cfb::HFirstDifatSector, 0x00FFFFFF, 4, false, nullptr, true},
        {"index chain loops", Sector(FirstDifat) + 508, FirstDifat, 4, false, nullptr, true},
        {"directory outside the file", cfb::HFirstDirSector, 0xFFFFFFF0u, 4, false, nullptr},
        {"directory chain loops", FatEntry(DirStart), DirStart, 4, false, nullptr},
        {"mini table count huge", cfb::HMiniFatSectors, 0xFFFFFF00u, 4, false, nullptr},
        {"mini stream size huge", Sector(DirStart) + cfb::ESize, 0xFFFFFFC0u, 4, false, nullptr},
        {"stream chain loops", FatEntry(LargeStart + 5), LargeStart, 4, true, u"Large"},
        {"stream link out of range", FatEntry(LargeStart), 0x7FFFFFF0u, 4, true, u"Large"},
        {"stream chain ends early", FatEntry(LargeStart), cfb::EndOfChain, 4, true, u"Large"},
        {"stream size huge", Entry(u"Large") + cfb::ESize, 0xFFFFFFFFu, 4, true, u"Large"},
        {"mini stream link beyond the mini stream", Entry(u"Small") + cfb::EStartSector, 5000, 4,
         true, u"Small"},
        {"stream start out of range", Entry(u"Inner") + cfb::EStartSector, 0xFFFFFFF0u, 4, true,
         u"Inner"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        std::vector<uint8_t> B = C.InHuge ? Huge : Good;
        if (C.Width == 2)
            cfb::Put16(B.data() + C.Offset, uint16_t(C.Value));
        else
            cfb::Put32(B.data() + C.Offset, C.Value);
        auto F = TCompoundFile::OpenBytes(B);
        if (!C.FileOpens) {
            EXPECT_EQ(F, nullptr);
            continue;
        }
        ASSERT_NE(F, nullptr);
        int32_t E = F->FindChild(0, C.Stream);
        if (E < 0) E = F->FindChild(uint32_t(F->FindChild(0, u"Store")), C.Stream);
        ASSERT_GE(E, 0);
        EXPECT_EQ(F->OpenStream(uint32_t(E)), nullptr);
    }
    // Cut files.
    for (size_t Size : {size_t(0), size_t(8), size_t(511), size_t(512), size_t(1000)})
        EXPECT_EQ(TCompoundFile::OpenBytes(std::span(Good.data(), Size)), nullptr) << Size;
    // Some writers end the file after the last byte in use: here inside the directory's
    // sector, after the root and the one stream's entries.
    {
        TCompoundFileWriter Short;
        ASSERT_NE(Short.CreateStream(u"Empty"), nullptr);
        const std::vector<uint8_t> B = Short.CommitToBytes();
        ASSERT_EQ(B.size(), 3u * 512);
        auto F = TCompoundFile::OpenBytes(std::span(B.data(), B.size() - 256));
        ASSERT_NE(F, nullptr);
        EXPECT_GE(F->FindChild(0, u"Empty"), 0);
    }

    // Directory cycles: a storage whose tree holds the root, itself or its own parent.
    const uint32_t StoreId = uint32_t(G->FindChild(0, u"Store"));
    for (uint32_t Target : {0u, StoreId, uint32_t(G->FindChild(0, u"Small"))}) {
        SCOPED_TRACE(Target);
        std::vector<uint8_t> B = Good;
        const size_t InnerAt = Entry(u"Inner");
        cfb::Put32(B.data() + InnerAt + cfb::ELeft, Target);
        cfb::Put32(B.data() + InnerAt + cfb::ERight, StoreId);
        auto F = TCompoundFile::OpenBytes(B);
        ASSERT_NE(F, nullptr);
        TListing Got;
        int Visits = 0;
        ListStreams(*F, Got, &Visits);
        EXPECT_EQ(Visits, 4); // Small, Store, Store/Inner, Large
        EXPECT_EQ(Got.size(), 3u);
        EXPECT_EQ(F->Children(StoreId).size(), 1u);
    }
}

fs::path SharedCorpus() {
    const char* Shared = std::getenv("MV_SHARED_DIR");
    return Shared ? fs::path(Shared) / "corpus" : fs::path();
}

// The compound files of the corpus's .doc files (from Word and other programs).
std::vector<fs::path> CorpusCompoundFiles() {
    std::vector<fs::path> Files;
    const fs::path Corpus = SharedCorpus();
    for (const char* Sub : {"word", "misc"}) {
        if (Corpus.empty() || !fs::is_directory(Corpus / Sub)) continue;
        for (const auto& E : fs::directory_iterator(Corpus / Sub)) {
            std::string Ext = E.path().extension().string();
            for (char& C : Ext)
                C = char(std::tolower(uint8_t(C)));
            if (Ext == ".doc" && IsStorageFile(E.path().string())) Files.push_back(E.path());
        }
    }
    std::sort(Files.begin(), Files.end());
    return Files;
}

// The Word files of the corpus open, hold their text and table streams, read whole, and come
// out of the writer with every storage and stream the same.
TEST(CompoundFileWriterTest, CorpusDocumentsListAndRewrite) {
    const std::vector<fs::path> Files = CorpusCompoundFiles();
    if (Files.empty()) GTEST_SKIP() << "no shared corpus";
    int Opened = 0;
    for (const fs::path& Path : Files) {
        SCOPED_TRACE(Path.filename().string());
        auto F = TCompoundFile::OpenFile(Path.string());
        if (Path.filename().string().rfind("badfile", 0) == 0) {
            EXPECT_EQ(F, nullptr);
            continue;
        }
        ASSERT_NE(F, nullptr);
        ++Opened;
        TListing Got;
        EXPECT_TRUE(ListStreams(*F, Got));
        EXPECT_TRUE(Got.count("WordDocument"));
        EXPECT_TRUE(Got.count("1Table") || Got.count("0Table"));

        TCompoundFileWriter W;
        std::function<void(uint32_t, uint32_t)> Copy = [&](uint32_t From, uint32_t To) {
            for (uint32_t C : F->Children(From)) {
                const TStorageEntry& E = F->Entries()[C];
                if (E.Type == TStorageEntryType::Storage) {
                    const int32_t S = W.CreateStorage(To, E.Name);
                    ASSERT_GE(S, 0);
                    Copy(C, uint32_t(S));
                } else {
                    std::vector<uint8_t> Bytes;
                    ASSERT_TRUE(F->OpenStream(C)->ReadAll(Bytes));
                    TStorageWriteStream* S = W.CreateStream(To, E.Name);
                    ASSERT_NE(S, nullptr);
                    ASSERT_TRUE(S->Write(Bytes));
                }
            }
        };
        Copy(TCompoundFile::RootEntry, TCompoundFileWriter::RootEntry);
        auto Again = TCompoundFile::OpenBytes(W.CommitToBytes());
        ASSERT_NE(Again, nullptr);
        TListing Back;
        EXPECT_TRUE(ListStreams(*Again, Back));
        EXPECT_TRUE(Back == Got);
        ExpectValidTrees(*Again);
    }
    EXPECT_GE(Opened, 25);
}

// A python3 with the olefile module, the independent reader the written files are checked
// with; empty when there is none.
std::string PythonWithOlefile() {
    for (const char* Py : {"/usr/bin/python3", "python3"}) {
        const std::string Cmd = std::string(Py) + " -c 'import olefile' >/dev/null 2>&1";
        if (std::system(Cmd.c_str()) == 0) return Py;
    }
    return {};
}

// Every stream of each file as the independent reader lists it: "file\tpath\tsize\thash".
std::string ListWithOlefile(const std::string& Python, const std::vector<fs::path>& Files) {
    const fs::path Script = fs::path(::testing::TempDir()) / "cfb-list.py";
    std::ofstream(Script) << R"(import sys, zlib, olefile
def esc(s):
    return ''.join('\\x%02x' % ord(c) if ord(c) < 0x20 else c for c in s)
for f in sys.argv[1:]:
    ole = olefile.OleFileIO(f, raise_defects=olefile.DEFECT_INCORRECT)
    lines = []
    for p in ole.listdir(streams=True, storages=False):
        data = ole.openstream(p).read()
        lines.append('%s\t%s\t%d\t%x' % (f, '/'.join(esc(x) for x in p), len(data), zlib.crc32(data)))
    ole.close()
    for l in sorted(lines):
        print(l)
)";
    std::string Cmd = Python + " " + Script.string();
    for (const fs::path& F : Files)
        Cmd += " '" + F.string() + "'";
    Cmd += " 2>&1";
    const std::string Out = mv::test::RunCommand(Cmd);
    return Out;
}

std::string OurListing(const fs::path& File, const TListing& L) {
    std::vector<std::string> Lines;
    for (const auto& [P, B] : L) {
        char Tail[64];
        std::snprintf(Tail, sizeof(Tail), "\t%zu\t%x\n", B.size(), unsigned(Crc32(B)));
        Lines.push_back(File.string() + "\t" + P + Tail);
    }
    std::sort(Lines.begin(), Lines.end());
    std::string Out;
    for (const std::string& Line : Lines)
        Out += Line;
    return Out;
}

// Files we write, in both sector sizes, read the same through an independent reader at its
// strictest; and it lists the corpus's files as our reader does.
TEST(CompoundFileWriterTest, IndependentReaderAgrees) {
    const std::string Python = PythonWithOlefile();
    if (Python.empty()) GTEST_SKIP() << "no python3 with olefile";
    const fs::path Dir = fs::path(::testing::TempDir()) / "cfb-olefile";
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    std::vector<fs::path> Files;
    std::string Expected;
    for (uint16_t Version : {3, 4}) {
        TCompoundFileWriter W(Version);
        const TListing L = Fill(W, MixedSpecs());
        const fs::path P = Dir / ("v" + std::to_string(Version) + ".cfb");
        ASSERT_EQ(W.SaveToFile(P.string()), 0);
        Files.push_back(P);
        Expected += OurListing(P, L);
    }
    for (const fs::path& P : CorpusCompoundFiles()) {
        if (P.filename().string().rfind("badfile", 0) == 0) continue;
        auto F = TCompoundFile::OpenFile(P.string());
        ASSERT_NE(F, nullptr) << P;
        TListing L;
        ListStreams(*F, L);
        Files.push_back(P);
        Expected += OurListing(P, L);
    }
    EXPECT_EQ(ListWithOlefile(Python, Files), Expected);
    fs::remove_all(Dir);
}

} // namespace
} // namespace mv::platform
