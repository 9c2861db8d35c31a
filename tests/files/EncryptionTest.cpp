// Encrypted documents: the cipher and keyed hash on fixed vectors, the file layout, and
// loading through TDoc's load from memory and from a file with right, wrong and no passwords,
// damaged tails and short files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "document/Services.h"
#include "files/DocFiles.h"
#include "files/DocReaders.h"
#include "files/Encryption.h"
#include "files/Hooks.h"
#include "files/LoadDocument.h"
#include "files/SaveToFile.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

std::string Hex(const uint8_t* B, size_t N) {
    static const char* D = "0123456789abcdef";
    std::string S;
    for (size_t I = 0; I < N; ++I) {
        S += D[B[I] >> 4];
        S += D[B[I] & 15];
    }
    return S;
}
std::string Hex(const TCipherKey& K) {
    return Hex(K.data(), K.size());
}

TCipherKey Seq(uint8_t First) {
    TCipherKey K;
    for (size_t I = 0; I < 16; ++I)
        K[I] = uint8_t(First + I);
    return K;
}

// Values worked out apart from this code from the cipher's and hash's definitions, with the
// default hash key.
TEST(EncryptionTest, KnownVectors) {
    TEncryptionManager M(std::array<uint8_t, 16>{});
    EXPECT_EQ(Hex(M.KeyedHash(nullptr, 0)), "8c2644782b95f3adae820fd7a3516cf0");
    EXPECT_EQ(Hex(M.KeyedHash(reinterpret_cast<const uint8_t*>("abc"), 3)),
              "7423b53007cda55ff268bcf42f7cb437");
    EXPECT_EQ(Hex(M.PasswordKey("secret")), "b588a38ba7d7069ee3fb161824a44569");

    std::string Text = "Hello, world";
    M.SetKeys(Seq(0), Seq(0xF0));
    M.EncryptBuffer(reinterpret_cast<uint8_t*>(Text.data()), int32_t(Text.size()));
    EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(Text.data()), Text.size()),
              "8a6ad406f3b02bb441e4ec3f");
    // The split into buffers does not change the stream; deciphering gives the text back and
    // folds the same plain bytes into the ring.
    const TCipherKey EncCheck = M.CheckValue();
    M.SetKeys(Seq(0), Seq(0xF0));
    M.DecryptBuffer(reinterpret_cast<uint8_t*>(Text.data()), 5);
    M.DecryptBuffer(reinterpret_cast<uint8_t*>(Text.data()) + 5, int32_t(Text.size()) - 5);
    EXPECT_EQ(Text, "Hello, world");
    EXPECT_EQ(Hex(M.CheckValue()), Hex(EncCheck));

    // A whole file made apart from this code (file keys from an empty pool, password "pw")
    // passes the check and deciphers to its text.
    std::vector<uint8_t> File;
    const std::string FileHex = "39383744205474636164b5f530ef9aa03825a39521a897f23c95f11e6e6f12d7"
                                "f87de98be4c77f14663c7b765e756f59022aa96ed66169b7bc82baae1e4729d2"
                                "fe15c48a";
    for (size_t I = 0; I < FileHex.size(); I += 2)
        File.push_back(uint8_t(std::stoi(FileHex.substr(I, 2), nullptr, 16)));
    EXPECT_TRUE(VerifyEncryptedBytes(File.data(), int64_t(File.size()), "pw"));
    M.BeginDecryption(File.data(), "pw");
    M.DecryptBuffer(File.data() + 42, int32_t(File.size()) - 42);
    EXPECT_EQ(std::string(File.begin() + 42, File.end() - 16), "{\\rtf1 Hi}");
    EXPECT_EQ(Hex(File.data() + 10, 16), Hex(M.KeyedHash(std::array<uint8_t, 16>{}.data(), 16)));

    // Another hash key gives other hashes.
    M.HashKey = Seq(1);
    EXPECT_NE(Hex(M.KeyedHash(nullptr, 0)), "8c2644782b95f3adae820fd7a3516cf0");
}

TEST(EncryptionTest, ScramblingAndHashKeySetting) {
    TEncryptionManager M(Seq(7));
    std::string All;
    for (int C = 0; C < 256; ++C)
        All += char(C);
    const std::string S = M.ScrambleString(All);
    EXPECT_EQ(S.size(), All.size());
    EXPECT_NE(S, All);
    EXPECT_EQ(M.ScrambleString(All), S); // the same within a run
    EXPECT_EQ(M.UnscrambleString(S), All);
    TEncryptionManager Other(Seq(8));
    EXPECT_NE(Other.ScrambleString(All), S);

    TCipherKey K{};
    EXPECT_TRUE(ParseCipherHashKey(Options.LoadSave.CipherHashKey, K));
    EXPECT_EQ(Hex(K), Hex(DefaultCipherHashKey));
    EXPECT_FALSE(ParseCipherHashKey("12", K));
    EXPECT_FALSE(ParseCipherHashKey(std::string(31, '0') + "g", K));
}

// A wiped password leaves no byte of itself in the memory the string keeps, short (held in
// the string itself) or long (on the heap), and the string is empty.
TEST(EncryptionTest, WipedPasswordLeavesNoByte) {
    for (const size_t Length : {size_t(7), size_t(40)}) {
        std::string Secret(Length, 'k');
        Secret[0] = 'p';
        const char* Memory = Secret.data();
        WipeSecret(Secret);
        EXPECT_TRUE(Secret.empty());
        ASSERT_EQ(Secret.data(), Memory); // clearing keeps the buffer, so it can be looked at
        EXPECT_EQ(std::string(Memory, Length), std::string(Length, '\0')) << Length;
    }
}

TEST(EncryptionTest, HeaderLayout) {
    TEncryptionManager& M = GetEncryptionManager();
    for (int I = 0; I < 64; ++I)
        M.AddEntropy(uint8_t(I * 37));
    const std::string Rtf = "{\\rtf1 x}";
    const auto A = EncryptDocumentBytes(reinterpret_cast<const uint8_t*>(Rtf.data()), 9, "pw");
    ASSERT_EQ(A.size(), size_t(42 + 9 + 16));
    EXPECT_EQ(std::memcmp(A.data(), "987D Ttcad", 10), 0);
    EXPECT_TRUE(VerifyEncryptedBytes(A.data(), int64_t(A.size()), "pw"));
    EXPECT_FALSE(VerifyEncryptedBytes(A.data(), int64_t(A.size()), "pW"));
    // New entropy, new file keys: another file that opens with the same password.
    // (Each byte goes in with the tick count's low byte, so one of them may cancel out.)
    for (int I = 0; I < 32; ++I)
        M.AddEntropy(uint8_t(I));
    const auto B = EncryptDocumentBytes(reinterpret_cast<const uint8_t*>(Rtf.data()), 9, "pw");
    EXPECT_NE(A, B);
    EXPECT_TRUE(VerifyEncryptedBytes(B.data(), int64_t(B.size()), "pw"));
    // With equal file keys the two enciphered halves still differ (one stream).
    const bool Strength = Options.LoadSave.CipherStrength;
    Options.LoadSave.CipherStrength = false;
    GetEncryptionManager();
    const auto C = EncryptDocumentBytes(reinterpret_cast<const uint8_t*>(Rtf.data()), 9, "pw");
    Options.LoadSave.CipherStrength = Strength;
    GetEncryptionManager();
    EXPECT_NE(std::memcmp(C.data() + 10, C.data() + 26, 16), 0);
    EXPECT_TRUE(VerifyEncryptedBytes(C.data(), int64_t(C.size()), "pw"));
}

class EncryptedLoadTest : public test::LoadTest {
protected:
    std::vector<std::string> Answers; // passwords the dialog gives, in order; then Cancel
    int Asked = 0;
    // The load host whose password dialog gives the answers.
    struct TAnswerHost : TLoadHost {
        EncryptedLoadTest* Test = nullptr;
        std::string RememberedFor, Remembered; // the password the program keeps for a file
        std::string RememberedPassword(const std::string& FileName) override {
            return FileName == RememberedFor ? Remembered : std::string();
        }
        bool QueryOpenPassword(const std::string&, std::string& P) override {
            if (size_t(Test->Asked) >= Test->Answers.size()) {
                ++Test->Asked;
                return false;
            }
            P = Test->Answers[size_t(Test->Asked++)];
            return true;
        }
    } AnswerHost;
    TFilesHooks OldFiles;

    void SetUp() override {
        LoadTest::SetUp();
        test::SetFilesHook(&TFilesHooks::DocReader, nullptr);
        OldFiles = FilesHooks();
        AnswerHost.Test = this;
        test::SetFilesHook(&TFilesHooks::Load, &AnswerHost);
    }
    void TearDown() override {
        SetFilesHooks(OldFiles);
        Options.LoadSave.ReuseEncPass = 0;
        Options.LoadSave.EncPassForAll.clear();
        LoadTest::TearDown();
    }
    static std::vector<uint8_t> Encrypt(const std::string& Rtf, const std::string& Password) {
        return EncryptDocumentBytes(reinterpret_cast<const uint8_t*>(Rtf.data()),
                                    int32_t(Rtf.size()), Password);
    }
    // The text of the loaded document ("(failed)" when the load failed).
    std::string Load(TDocOpeningOptions& O) {
        TDoc Doc(true);
        if (!LoadDocument(Doc, O)) {
            EXPECT_TRUE(DocFiles(Doc).EncPassword.empty());
            return "(failed)";
        }
        EXPECT_FALSE(DocFiles(Doc).EncPassword.empty());
        std::string Out;
        for (auto& P : Doc.Paragraphs) {
            if (!Out.empty()) Out += '|';
            for (int32_t K = 0; K < P->Chars.Size; ++K)
                if (P->Chars.Data[K] >= 32) Out += char(P->Chars.Data[K]);
        }
        return Out;
    }
    std::string LoadFile(const std::vector<uint8_t>& Bytes) {
        TDocOpeningOptions O;
        O.FileName = Write("d.cod", this->Bytes(Bytes));
        O.Format = dfmtDetect;
        return Load(O);
    }
    std::string LoadMemory(const std::vector<uint8_t>& Bytes) {
        TDocOpeningOptions O;
        O.Source = 1;
        O.Format = dfmtEncrypted;
        O.Buffer = Bytes.data();
        O.Size = int32_t(Bytes.size());
        return Load(O);
    }
};

TEST_F(EncryptedLoadTest, RoundTripFromMemoryAndFile) {
    // Over 64 KB, so that the file is read in several windows, each deciphered.
    std::string Body;
    for (int I = 0; I < 9000; ++I)
        Body += "word" + std::to_string(I % 10) + " ";
    const std::string Rtf = "{\\rtf1\\ansi {\\fonttbl{\\f0 Serif;}}\\f0 First\\par " + Body + "}";
    const auto File = Encrypt(Rtf, "right");
    Answers = {"right"};
    const std::string FromFile = LoadFile(File);
    EXPECT_EQ(FromFile.substr(0, 5), "First");
    EXPECT_NE(FromFile.find("word9 word0"), std::string::npos);
    EXPECT_EQ(Asked, 1);
    Asked = 0;
    EXPECT_EQ(LoadMemory(File), FromFile);
    EXPECT_TRUE(Presenter.Questions.empty());
    EXPECT_TRUE(Presenter.Errors.empty());
}

// The password comes from the installed load host (the shell's dialog) and nowhere else.
TEST_F(EncryptedLoadTest, PasswordComesFromTheLoadHost) {
    struct THost : TLoadHost {
        int Asked = 0;
        bool QueryOpenPassword(const std::string&, std::string& Password) override {
            Password = "right";
            return ++Asked == 1;
        }
    } Host;
    {
        TFilesHooks Hooks = FilesHooks();
        Hooks.Load = &Host;
        TFilesHooksScope Scope(Hooks);
        EXPECT_EQ(LoadMemory(Encrypt("{\\rtf1 Hello}", "right")), "Hello");
        EXPECT_EQ(Host.Asked, 1);
    }
    EXPECT_EQ(FilesHooks().Load, &AnswerHost); // the scope put the fixture's host back
    // The default host has no dialog: no password, the load fails.
    test::SetFilesHook(&TFilesHooks::Load, nullptr);
    EXPECT_EQ(LoadMemory(Encrypt("{\\rtf1 Hello}", "right")), "(failed)");
    EXPECT_EQ(Asked, 0);
}

TEST_F(EncryptedLoadTest, WrongPasswordsAndDamagedFiles) {
    const std::string Rtf = "{\\rtf1 Secret text\\par}";
    const auto Good = Encrypt(Rtf, "right");
    const std::string Question = "Incorrect password. Would you like to try opening this "
                                 "encrypted document with another password?";
    // Wrong, then No: the load ends after the question, with no other message.
    Answers = {"wrong"};
    Presenter.Answer = mbNo;
    EXPECT_EQ(LoadFile(Good), "(failed)");
    EXPECT_EQ(Presenter.Questions, std::vector<std::string>{Question});
    EXPECT_TRUE(Presenter.Errors.empty());
    // Wrong, Yes, then right.
    Presenter.Questions.clear();
    Answers = {"wrong", "right"};
    Asked = 0;
    Presenter.Answer = mbYes;
    EXPECT_EQ(LoadFile(Good), "Secret text");
    EXPECT_EQ(Presenter.Questions.size(), 1u);
    // No password (the dialog's Cancel, or no dialog installed): silent failure.
    Presenter.Questions.clear();
    Answers.clear();
    Asked = 0;
    EXPECT_EQ(LoadFile(Good), "(failed)");
    EXPECT_EQ(LoadMemory(Good), "(failed)");
    EXPECT_TRUE(Presenter.Questions.empty());

    // With the right password, a changed byte past the start of the text, a changed check
    // value or a lost tail is a damaged file: it says so, and asks for no other password.
    // (A byte changed within the text's first five leaves wrong password and damage alike.)
    std::string Long = "{\\rtf1 ";
    for (int I = 0; I < 300; ++I)
        Long += "Secret text " + std::to_string(I) + "\\par ";
    Long += "}";
    const auto LongGood = Encrypt(Long, "right");
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        bool Damaged;
    };
    std::vector<TCase> Cases = {{"last byte", Good, true},   {"text byte", LongGood, true},
                                {"byte 64", LongGood, true}, {"short", Good, true},
                                {"half", LongGood, true},    {"text start", Good, false}};
    Cases[0].Bytes.back() ^= 1;
    Cases[1].Bytes[Cases[1].Bytes.size() / 2] ^= 0x20;
    Cases[2].Bytes[64] ^= 0x01;
    Cases[3].Bytes.resize(Good.size() - 3);
    Cases[4].Bytes.resize(LongGood.size() / 2);
    Cases[5].Bytes[45] ^= 0x20;
    Presenter.Answer = mbNo;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        for (const bool FromFile : {true, false}) {
            Presenter.Questions.clear();
            Presenter.Errors.clear();
            Answers = {"right"};
            Asked = 0;
            EXPECT_EQ(FromFile ? LoadFile(C.Bytes) : LoadMemory(C.Bytes), "(failed)");
            EXPECT_EQ(Presenter.Questions.size(), C.Damaged ? 0u : 1u);
            EXPECT_EQ(Presenter.Errors.size(), C.Damaged ? 1u : 0u);
            if (C.Damaged && !Presenter.Errors.empty())
                EXPECT_NE(Presenter.Errors[0].find(" is damaged: the password is right, but the "
                                                   "file was changed or cut short"),
                          std::string::npos);
        }
    }
    // A wrong password on a damaged file is still a wrong password.
    Presenter.Questions.clear();
    Presenter.Errors.clear();
    Answers = {"wrong"};
    Asked = 0;
    EXPECT_EQ(LoadFile(Cases[1].Bytes), "(failed)");
    EXPECT_EQ(Presenter.Questions, std::vector<std::string>{Question});
    EXPECT_TRUE(Presenter.Errors.empty());
    // A header cut short from memory fails without asking anything.
    Presenter.Questions.clear();
    Asked = 0;
    EXPECT_EQ(LoadMemory(std::vector<uint8_t>(Good.begin(), Good.begin() + 30)), "(failed)");
    EXPECT_EQ(Asked, 0);
}

TEST_F(EncryptedLoadTest, PasswordForAllDocuments) {
    const auto Doc1 = Encrypt("{\\rtf1 one}", "first");
    const auto Doc2 = Encrypt("{\\rtf1 two}", "second");
    Options.LoadSave.ReuseEncPass = 1;
    Options.LoadSave.EncPassForAll = GetEncryptionManager().ScrambleString("first");
    EXPECT_EQ(LoadFile(Doc1), "one");
    EXPECT_EQ(Asked, 0);
    // A held password that fails is dropped without the question; the dialog follows.
    Answers = {"second"};
    EXPECT_EQ(LoadFile(Doc2), "two");
    EXPECT_EQ(Asked, 1);
    EXPECT_TRUE(Presenter.Questions.empty());
}

// The password kept for exactly the file being opened (its Save As dialog or preview is open)
// comes before the one for all documents; a kept one that fails is dropped without a question.
TEST_F(EncryptedLoadTest, PasswordKeptForTheFileComesFirst) {
    const auto Doc2 = Encrypt("{\\rtf1 two}", "second");
    Options.LoadSave.ReuseEncPass = 1;
    Options.LoadSave.EncPassForAll = GetEncryptionManager().ScrambleString("first");
    AnswerHost.Remembered = GetEncryptionManager().ScrambleString("second");
    AnswerHost.RememberedFor = (Dir / "d.cod").string();
    EXPECT_EQ(LoadFile(Doc2), "two");
    EXPECT_EQ(Asked, 0);
    AnswerHost.Remembered = GetEncryptionManager().ScrambleString("stale");
    Answers = {"second"};
    EXPECT_EQ(LoadFile(Doc2), "two");
    EXPECT_EQ(Asked, 1);
    EXPECT_TRUE(Presenter.Questions.empty());
}

// The RTF text the test writer puts out, in pieces of every size up to 997 bytes (so that
// pieces cross the flushes of the 64 KB buffer), some of them as single bytes.
std::string WrittenRtf;
uint8_t TestRtfWriter(TSaveState& State) {
    size_t At = 0;
    for (int32_t Piece = 1; At < WrittenRtf.size(); Piece = Piece * 7 % 997 + 1) {
        const size_t N = std::min(WrittenRtf.size() - At, size_t(Piece));
        if (N == 1)
            State.OutputByte(uint8_t(WrittenRtf[At]));
        else
            State.OutputBytes(WrittenRtf.data() + At, int32_t(N));
        At += N;
    }
    return 0;
}

class EncryptedSaveTest : public EncryptedLoadTest {
protected:
    void SetUp() override {
        EncryptedLoadTest::SetUp();
        test::SetFilesHook(&TFilesHooks::RtfWriter, &TestRtfWriter);
        WrittenRtf = "{\\rtf1\\ansi Saved text}";
    }
    void TearDown() override {
        test::SetFilesHook(&TFilesHooks::RtfWriter, nullptr);
        test::SetFilesHook(&TFilesHooks::OutputWrite, nullptr);
        EncryptedLoadTest::TearDown();
    }
    static TDocSavingOptions EncryptedOptions(TDoc& Doc) {
        TDocSavingOptions O;
        O.Format = dfmtEncrypted;
        Doc.GetMainTextRange(O.Range);
        return O;
    }
    static std::vector<uint8_t> ReadAll(const std::string& Path) {
        TMemory M;
        M.LoadFromFile(Path);
        return std::vector<uint8_t>(M.Data, M.Data + M.Size);
    }
    // Saves a document with Password (scrambled as the document holds it) over Path.
    uint8_t SaveEncrypted(TDoc& Doc, const std::string& Path, const std::string& Password) {
        Doc.FileName = Path;
        DocFiles(Doc).EncPassword =
            Password.empty() ? std::string() : GetEncryptionManager().ScrambleString(Password);
        return DocFiles(Doc).SaveToFile(EncryptedOptions(Doc));
    }
    std::vector<std::string> DirEntries() {
        std::vector<std::string> Names;
        for (const auto& E : std::filesystem::directory_iterator(Dir.path()))
            Names.push_back(E.path().filename().string());
        return Names;
    }
};

// An encrypted save, opened again: the right password gives the text back, a wrong one, a
// damaged tail or a cut header never give a document.
TEST_F(EncryptedSaveTest, SaveThenOpen) {
    // Over 64 KB, so that the file is written in several enciphered flushes.
    std::string Body;
    for (int I = 0; I < 9000; ++I)
        Body += "word" + std::to_string(I % 10) + " ";
    WrittenRtf = "{\\rtf1\\ansi First\\par " + Body + "}";
    const std::string Path = Write("doc.cod", "the old contents");
    TDoc Doc(true);
    Doc.SetModified(true);
    ASSERT_EQ(SaveEncrypted(Doc, Path, "right"), 0);
    EXPECT_FALSE(Doc.Modified);
    EXPECT_EQ(Doc.FormatCode, dfmtEncrypted);
    EXPECT_TRUE(Presenter.Errors.empty());
    const std::vector<uint8_t> File = ReadAll(Path);
    ASSERT_EQ(File.size(), 42 + WrittenRtf.size() + 16);
    EXPECT_EQ(std::memcmp(File.data(), "987D Ttcad", 10), 0);
    // No plain text is left in the file.
    EXPECT_EQ(std::string(File.begin(), File.end()).find("word"), std::string::npos);
    EXPECT_TRUE(VerifyEncryptedBytes(File.data(), int64_t(File.size()), "right"));

    Answers = {"right"};
    const std::string Text = LoadFile(File);
    EXPECT_EQ(Text.substr(0, 5), "First");
    EXPECT_NE(Text.find("word9 word0"), std::string::npos);

    const std::string Question = "Incorrect password. Would you like to try opening this "
                                 "encrypted document with another password?";
    std::vector<uint8_t> Cut = File;
    Cut.resize(File.size() - 5);
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        std::string Password;
        bool Asked;   // the wrong-password question comes
        bool Damaged; // the damaged-file error comes
    } Cases[] = {
        {"wrong password", File, "Right", true, false},
        {"damaged tail", Cut, "right", false, true},
        {"header cut short", std::vector<uint8_t>(File.begin(), File.begin() + 40), "right", false,
         false},
    };
    Presenter.Answer = mbNo;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Presenter.Questions.clear();
        Presenter.Errors.clear();
        Answers = {C.Password};
        Asked = 0;
        EXPECT_EQ(LoadMemory(C.Bytes), "(failed)");
        EXPECT_EQ(Presenter.Questions,
                  C.Asked ? std::vector<std::string>{Question} : std::vector<std::string>{});
        EXPECT_EQ(Presenter.Errors.size(), C.Damaged ? 1u : 0u);
    }
}

// The same save into memory and into a file gives the same bytes (the pool, and so the file
// keys, unchanged between them); with new entropy another file that opens the same way.
TEST_F(EncryptedSaveTest, MemoryAndFileOutputAgree) {
    const std::string Path = (Dir / "doc.cod").string();
    TDoc Doc(true);
    DocFiles(Doc).EncPassword = GetEncryptionManager().ScrambleString("pw");
    TMemory Mem;
    TDocSavingOptions O = EncryptedOptions(Doc);
    O.ToMemory = true;
    O.Target = &Mem;
    ASSERT_EQ(DocFiles(Doc).SaveToFile(O), 0);
    ASSERT_EQ(SaveEncrypted(Doc, Path, "pw"), 0);
    const std::vector<uint8_t> File = ReadAll(Path);
    EXPECT_EQ(File, std::vector<uint8_t>(Mem.Data, Mem.Data + Mem.Size));
    Answers = {"pw"};
    EXPECT_EQ(LoadMemory(File), "Saved text");

    for (int I = 0; I < 32; ++I)
        GetEncryptionManager().AddEntropy(uint8_t(I));
    ASSERT_EQ(SaveEncrypted(Doc, Path, "pw"), 0);
    const std::vector<uint8_t> Again = ReadAll(Path);
    EXPECT_NE(Again, File);
    Answers = {"pw"};
    Asked = 0;
    EXPECT_EQ(LoadFile(Again), "Saved text");
}

// A file save shows the key's derivation and the check of the written file; a document saved
// without progress display (a preview's, a batch conversion's) shows neither.
TEST_F(EncryptedSaveTest, ProgressOnlyWhereTheDocumentShowsIt) {
    struct TRecorder : TProgressReport {
        std::vector<std::string> Begun;
        void BeginProgress(int32_t Total, const std::string& Message) override {
            Begun.push_back(std::to_string(Total) + " " + Message);
        }
    } Recorder;
    TProgressReport* const Saved = DocumentHooks().ProgressReport;
    test::SetDocumentHook(&TDocumentHooks::ProgressReport, &Recorder);
    const std::string Path = (Dir / "doc.cod").string();
    std::vector<std::vector<std::string>> Logs;
    for (const bool Quiet : {false, true}) {
        TDoc Doc(true);
        DocFiles(Doc).NoProgress = Quiet;
        Recorder.Begun.clear();
        EXPECT_EQ(SaveEncrypted(Doc, Path, "pw"), 0);
        Logs.push_back(Recorder.Begun);
    }
    test::SetDocumentHook(&TDocumentHooks::ProgressReport, Saved);
    const std::string Size = std::to_string(42 + WrittenRtf.size() + 16);
    EXPECT_NE(std::find(Logs[0].begin(), Logs[0].end(), "2048 Initializing encryption ..."),
              Logs[0].end());
    EXPECT_NE(std::find(Logs[0].begin(), Logs[0].end(), Size + " CRC check ..."), Logs[0].end());
    EXPECT_EQ(Logs[1], std::vector<std::string>{});
}

// The header and the check value are written once per save however often they are asked for
// (the RTF writer asks, and so does the save around it); other formats get neither.
TEST_F(EncryptedSaveTest, HeaderAndCheckValueOnce) {
    TDoc Doc(true);
    DocFiles(Doc).EncPassword = GetEncryptionManager().ScrambleString("pw");
    for (const int32_t Format : {int32_t(dfmtEncrypted), int32_t(dfmtRtf)}) {
        SCOPED_TRACE(Format);
        TMemory Mem;
        TDocSavingOptions O = EncryptedOptions(Doc);
        O.Format = Format;
        O.ToMemory = true;
        O.Target = &Mem;
        TSaveState State(Doc, O);
        ASSERT_TRUE(WriteEncryptedHeader(State));
        ASSERT_TRUE(WriteEncryptedHeader(State));
        const int32_t Header = Format == dfmtEncrypted ? EncryptedHeaderSize : 0;
        EXPECT_EQ(Mem.Size, Header);
        State.OutputBytes("{x}", 3);
        WriteEncryptedCheckValue(State);
        WriteEncryptedCheckValue(State);
        const int32_t Check = Format == dfmtEncrypted ? EncryptedCheckSize : 0;
        EXPECT_EQ(Mem.Size, Header + 3 + Check);
    }
}

// The RTF writer inside the encrypted save: the file, and the same save into memory, open with
// the password into the text that was saved (the writer itself writes a file save's time).
TEST_F(EncryptedSaveTest, RtfWriterRoundTrip) {
    test::SetFilesHook(&TFilesHooks::RtfWriter, nullptr);
    const std::string Rtf =
        "{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\f0 One\\par {\\b Two} three\\par}";
    TDocOpeningOptions In;
    In.Source = 1;
    In.Format = dfmtRtf;
    In.Buffer = reinterpret_cast<const uint8_t*>(Rtf.data());
    In.Size = int32_t(Rtf.size());
    TDoc Doc(true);
    ASSERT_TRUE(LoadDocument(Doc, In));
    const std::string Path = (Dir / "doc.cod").string();
    DocFiles(Doc).EncPassword = GetEncryptionManager().ScrambleString("pw");
    TMemory Mem;
    TDocSavingOptions O = EncryptedOptions(Doc);
    O.ToMemory = true;
    O.Target = &Mem;
    ASSERT_EQ(DocFiles(Doc).SaveToFile(O), 0);
    ASSERT_EQ(SaveEncrypted(Doc, Path, "pw"), 0);
    EXPECT_TRUE(Presenter.Errors.empty());
    Answers = {"pw"};
    const std::string Text = LoadFile(ReadAll(Path));
    EXPECT_EQ(Text.substr(0, 13), "One|Two three");
    Asked = 0;
    EXPECT_EQ(LoadMemory(std::vector<uint8_t>(Mem.Data, Mem.Data + Mem.Size)), Text);
}

// A written file that fails its check (a byte changed on its way to the disk) never replaces
// the old file: the message names the file, the document stays modified and unsaved. A
// document without a password writes nothing.
TEST_F(EncryptedSaveTest, FailedCheckKeepsTheOldFile) {
    const std::string Path = Write("doc.cod", "the old contents");
    ::chmod(Path.c_str(), 0640);
    TDoc Doc(true);
    for (int Damaged : {0, 60, -1}) { // the header, the text, the check value
        SCOPED_TRACE(Damaged);
        test::SetFilesHook(
            &TFilesHooks::OutputWrite, [&](int Fd, const void* Data, size_t Count) -> long {
                std::vector<uint8_t> Copy(static_cast<const uint8_t*>(Data),
                                          static_cast<const uint8_t*>(Data) + Count);
                const int64_t At = ::lseek(Fd, 0, SEEK_CUR);
                const int64_t Pos = Damaged >= 0 ? Damaged : int64_t(42 + WrittenRtf.size() + 15);
                if (Pos >= At && Pos < At + int64_t(Count)) Copy[size_t(Pos - At)] ^= 0x10;
                return long(::write(Fd, Copy.data(), Count));
            });
        Presenter.Errors.clear();
        Doc.SetModified(true);
        EXPECT_EQ(SaveEncrypted(Doc, Path, "pw"), 2);
        EXPECT_TRUE(Doc.Modified);
        EXPECT_NE(Doc.FormatCode, dfmtEncrypted);
        EXPECT_EQ(Bytes(ReadAll(Path)), "the old contents");
        EXPECT_EQ(DirEntries(), std::vector<std::string>{"doc.cod"});
        ASSERT_EQ(Presenter.Errors.size(), 1u);
        EXPECT_EQ(Presenter.Errors[0],
                  "CRC check failed. The \"" + Path +
                      "\" file might be corrupted.\rMervolin will most likely be unable to open "
                      "this document with your original password.\r\rWe strongly recommend that "
                      "you resave this file under another document format.");
    }
    test::SetFilesHook(&TFilesHooks::OutputWrite, nullptr);
    Presenter.Errors.clear();
    EXPECT_EQ(SaveEncrypted(Doc, Path, ""), 2);
    EXPECT_TRUE(Doc.Modified);
    EXPECT_EQ(Bytes(ReadAll(Path)), "the old contents");
    // The same document with its password saves and opens.
    ASSERT_EQ(SaveEncrypted(Doc, Path, "pw"), 0);
    EXPECT_FALSE(Doc.Modified);
    struct stat St;
    ASSERT_EQ(::stat(Path.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 07777, 0640u);
    Answers = {"pw"};
    EXPECT_EQ(LoadFile(ReadAll(Path)), "Saved text");
}

} // namespace
} // namespace mv
