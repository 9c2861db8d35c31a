#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/ole/CompoundFile.h"
#include "tests/support/CompoundFileBuilder.h"

namespace mv::platform {
namespace {

using test::PatternBytes;

// Streams of every size class read back whole and in pieces across sector ends; names are
// found without regard to case.
TEST(CompoundFileTest, StreamsReadBack) {
    const std::vector<test::TCompoundStreamSpec> Specs = {
        {u"Small", PatternBytes(100, 1)},
        {u"WordDocument", PatternBytes(4095, 2)},
        {u"Cutoff", PatternBytes(4096, 3)},
        {u"Big", PatternBytes(5000, 4)},
        {u"Empty", {}},
        {u"MiniTwo", PatternBytes(64 * 3 + 1, 5)},
    };
    const std::vector<uint8_t> Bytes = test::BuildCompoundFile(Specs);
    auto F = TCompoundFile::OpenBytes(Bytes);
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->Children(TCompoundFile::RootEntry).size(), Specs.size());
    for (const auto& Spec : Specs) {
        const int32_t E = F->FindChild(TCompoundFile::RootEntry, Spec.Name);
        ASSERT_GE(E, 0);
        auto S = F->OpenStream(uint32_t(E));
        ASSERT_NE(S, nullptr);
        std::vector<uint8_t> Out;
        ASSERT_TRUE(S->ReadAll(Out));
        EXPECT_EQ(Out, Spec.Bytes);
        if (Spec.Bytes.size() > 600) {
            uint8_t Piece[100];
            ASSERT_EQ(S->ReadAt(470, Piece, sizeof(Piece)), 100);
            EXPECT_TRUE(std::equal(Piece, Piece + 100, Spec.Bytes.begin() + 470));
            EXPECT_EQ(S->ReadAt(Spec.Bytes.size() - 10, Piece, 100), 10);
        }
    }
    EXPECT_GE(F->FindChild(TCompoundFile::RootEntry, u"WORDDOCUMENT"), 0);
    EXPECT_EQ(F->FindChild(TCompoundFile::RootEntry, u"Missing"), -1);
    EXPECT_EQ(F->OpenStream(u"Missing"), nullptr);
    EXPECT_EQ(F->OpenStream(TCompoundFile::RootEntry), nullptr); // a storage, no stream

    const std::filesystem::path Path = std::filesystem::temp_directory_path() / "cf.bin";
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    EXPECT_TRUE(IsStorageFile(Path.string()));
    auto FromFile = TCompoundFile::OpenFile(Path.string());
    ASSERT_NE(FromFile, nullptr);
    std::vector<uint8_t> Out;
    ASSERT_TRUE(FromFile->OpenStream(u"Big")->ReadAll(Out));
    EXPECT_EQ(Out, Specs[3].Bytes);
    std::filesystem::remove(Path);
    EXPECT_FALSE(IsStorageFile(Path.string()));
}

// Damaged files give a failure: a cut file, a wrong header field, an allocation chain that
// loops or leads outside the table, a stream longer than its chain.
TEST(CompoundFileTest, DamagedFilesFail) {
    const std::vector<uint8_t> Good =
        test::BuildCompoundFile({{u"A", PatternBytes(5000, 1)}, {u"B", PatternBytes(300, 2)}});
    auto Open = [](const std::vector<uint8_t>& B) { return TCompoundFile::OpenBytes(B); };
    auto Put32 = [](std::vector<uint8_t>& B, size_t At, uint32_t V) {
        for (int I = 0; I < 4; ++I)
            B[At + I] = uint8_t(V >> (8 * I));
    };
    ASSERT_NE(Open(Good), nullptr);

    EXPECT_EQ(Open(std::vector<uint8_t>(Good.begin(), Good.begin() + 511)), nullptr);
    std::vector<uint8_t> B = Good;
    B[0x1E] = 10; // sector shift
    EXPECT_EQ(Open(B), nullptr);
    B = Good;
    Put32(B, 0x2C, 100000); // more allocation sectors than the file holds
    EXPECT_EQ(Open(B), nullptr);
    B = Good;
    Put32(B, 0x30, 0xFFFFFFF0u); // the directory outside the file
    EXPECT_EQ(Open(B), nullptr);

    // Stream A's chain made to loop on its first sector: the stream cannot be opened.
    auto F = Open(Good);
    const uint32_t AStart = F->Entries()[uint32_t(F->FindChild(0, u"A"))].StartSector;
    B = Good;
    Put32(B, 512 + 4 * AStart, AStart);
    auto Looping = Open(B);
    ASSERT_NE(Looping, nullptr);
    EXPECT_EQ(Looping->OpenStream(u"A"), nullptr);
    // A link outside the table, far or just past its end (the sectors the file holds).
    for (const uint32_t Link : {0x7FFFFFF0u, uint32_t((Good.size() - 1) / 512)}) {
        B = Good;
        Put32(B, 512 + 4 * AStart, Link);
        EXPECT_EQ(Open(B)->OpenStream(u"A"), nullptr) << Link;
    }
    // A size beyond the chain (the directory entry of A is entry 1).
    B = Good;
    const uint32_t DirSector = uint32_t(B[0x30] | (B[0x31] << 8));
    Put32(B, (DirSector + 1) * 512 + 128 + 0x78, 50000);
    EXPECT_EQ(Open(B)->OpenStream(u"A"), nullptr);
    // A directory whose sibling links loop still lists each entry once.
    B = Good;
    Put32(B, (DirSector + 1) * 512 + 2 * 128 + 0x48, 1);
    auto Siblings = Open(B);
    ASSERT_NE(Siblings, nullptr);
    EXPECT_EQ(Siblings->Children(0).size(), 2u);
}

// A chain longer than its stream needs (left by some Word 6 writers) is read up to the
// stream's size; one that loops before the size is reached still fails.
TEST(CompoundFileTest, ChainLongerThanStreamReadsToSize) {
    const std::vector<uint8_t> A = PatternBytes(5000, 1);
    std::vector<uint8_t> B = test::BuildCompoundFile({{u"A", A}, {u"B", PatternBytes(300, 2)}});
    auto Put32 = [](std::vector<uint8_t>& Bytes, size_t At, uint32_t V) {
        for (int I = 0; I < 4; ++I)
            Bytes[At + I] = uint8_t(V >> (8 * I));
    };
    // A's entry (entry 1) says 4500 bytes, nine sectors of its chain of ten; then 5000 bytes
    // again with the tenth link leading on into the root's chain.
    const uint32_t DirSector = uint32_t(B[0x30] | (B[0x31] << 8));
    const size_t SizeAt = (DirSector + 1) * 512 + 128 + 0x78;
    Put32(B, SizeAt, 4500);
    auto Short = TCompoundFile::OpenBytes(B);
    ASSERT_NE(Short, nullptr);
    std::vector<uint8_t> Out;
    auto S = Short->OpenStream(u"A");
    ASSERT_NE(S, nullptr);
    ASSERT_TRUE(S->ReadAll(Out));
    EXPECT_EQ(Out, std::vector<uint8_t>(A.begin(), A.begin() + 4500));

    Put32(B, SizeAt, 5000);
    const uint32_t AStart = Short->Entries()[1].StartSector;
    uint32_t Last = AStart;
    for (int I = 0; I < 9; ++I)
        Last = uint32_t(B[512 + 4 * Last] | (B[512 + 4 * Last + 1] << 8));
    Put32(B, 512 + 4 * Last, Short->Entries()[0].StartSector);
    auto Long = TCompoundFile::OpenBytes(B);
    ASSERT_NE(Long, nullptr);
    ASSERT_NE(Long->OpenStream(u"A"), nullptr);
    ASSERT_TRUE(Long->OpenStream(u"A")->ReadAll(Out));
    EXPECT_EQ(Out, A);
    // A link back to the chain's own start within the stream's size: damaged.
    std::vector<uint8_t> Looped = B;
    Put32(Looped, 512 + 4 * AStart, AStart);
    EXPECT_EQ(TCompoundFile::OpenBytes(Looped)->OpenStream(u"A"), nullptr);
    // A chain whose last sector is the allocation table's own, or the directory's, would
    // read the table as text: damaged, whatever the table says of that sector.
    const uint32_t FatAt = uint32_t(B[0x4C] | (B[0x4D] << 8));
    for (const uint32_t Own : {FatAt, DirSector}) {
        for (const uint32_t OwnEntry : {0xFFFFFFFDu, 0xFFFFFFFEu}) {
            std::vector<uint8_t> Into = B;
            uint32_t Ninth = AStart;
            for (int I = 0; I < 8; ++I)
                Ninth = uint32_t(Into[512 + 4 * Ninth] | (Into[512 + 4 * Ninth + 1] << 8));
            Put32(Into, 512 + 4 * Ninth, Own);
            if (Own == FatAt) Put32(Into, 512 + 4 * Own, OwnEntry);
            auto F = TCompoundFile::OpenBytes(Into);
            ASSERT_NE(F, nullptr);
            EXPECT_EQ(F->OpenStream(u"A"), nullptr) << Own << " " << OwnEntry;
        }
    }
}

// Word 97 files of the corpus open and hold a "WordDocument" stream; files of other programs
// that share the extension are no compound files.
TEST(CompoundFileTest, CorpusDocuments) {
    const char* Shared = std::getenv("MV_SHARED_DIR");
    const std::filesystem::path Word = Shared ? std::filesystem::path(Shared) / "corpus/word" : "";
    if (!Shared || !std::filesystem::is_directory(Word)) GTEST_SKIP() << "no shared corpus";
    int Count = 0;
    for (const auto& E : std::filesystem::directory_iterator(Word)) {
        if (E.path().extension() != ".doc" || E.path().filename().string().rfind("badfile", 0) == 0)
            continue;
        auto F = TCompoundFile::OpenFile(E.path().string());
        ASSERT_NE(F, nullptr) << E.path();
        auto S = F->OpenStream(u"WordDocument");
        ASSERT_NE(S, nullptr) << E.path();
        uint8_t Head[4];
        ASSERT_EQ(S->ReadAt(0, Head, 4), 4);
        EXPECT_TRUE(Head[0] == 0xEC && Head[1] == 0xA5) << E.path();
        ++Count;
    }
    EXPECT_GT(Count, 10);
    const std::filesystem::path Misc = std::filesystem::path(Shared) / "corpus/misc";
    for (const char* Name : {"office_wordprocessing_WordPerfect50_testWordPerfect_50.doc",
                             "office_wordprocessing_IBM_DisplayWrite_testIBMDisplayWrite40.doc"})
        EXPECT_FALSE(IsStorageFile((Misc / Name).string())) << Name;
}

} // namespace
} // namespace mv::platform
