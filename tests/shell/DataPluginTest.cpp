// Data-plugin containers: the directory rules at their edges, over small files built here.
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/Hooks.h"
#include "foundation/Settings.h"
#include "shell/DataPlugin.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

using namespace mv;

namespace {

// Appends V with its low byte first, whatever the byte order of the machine: 0x0102 becomes 02 01
// 00 00.
void Put32(std::string& S, uint32_t V) {
    for (int I = 0; I < 4; ++I)
        S += char((V >> (8 * I)) & 0xFF);
}

// One element record: N, the flags byte, the name and the data.
std::string Record(const std::string& Name, const std::string& Data, uint8_t Flags = 0) {
    std::string S;
    // N counts the flags byte, the length byte, the name and the data, but not its own four bytes.
    // Record("A", "1") therefore stores 4 and is 8 bytes long.
    Put32(S, uint32_t(2 + Name.size() + Data.size()));
    S += char(Flags);
    // The name's length takes a single byte, so names passed here must stay within 255 bytes.
    S += char(Name.size());
    return S + Name + Data;
}

// The kind tag stands once, in front of the records. A nested directory has no tag and is built by
// joining Record results alone.
std::string Plugin(const std::string& Records, uint32_t Kind = SoundSchemeKind) {
    std::string S;
    Put32(S, Kind);
    return S + Records;
}

class DataPluginTest : public ::testing::Test {
protected:
    test::TempDir Dir;
    test::TMessageRecorder Boxes;
    TMsgDlgPresenter* OldPresenter = nullptr;

    // The old presenter is kept so that TearDown can put it back before Boxes is destroyed.
    // Without that the hook would be left pointing at a dead recorder.
    void SetUp() override {
        OldPresenter = FoundationHooks().MsgDlgPresenter;
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Boxes);
    }
    void TearDown() override {
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
    }
    std::string Write(const std::string& Name, const std::string& Bytes) {
        const std::string Path = (Dir / Name).string();
        // Binary mode stops newline translation from changing the bytes. The temporary stream
        // closes at the end of the statement, so the content is written out before the caller
        // opens the path.
        std::ofstream(Path, std::ios::binary) << Bytes;
        return Path;
    }
};

TEST_F(DataPluginTest, DirectoryEdges) {
    const std::string Nested = Record("EVENT", "START") + Record("WAVE", "xyz");
    // Record("B", "22") is 9 bytes and is cut to 8, so its N reaches one byte too far. N = 3 with
    // a name length of 5 falls short of the 7 it needs. Literals holding zero bytes get an
    // explicit length, since otherwise the string would end at the first zero.
    struct TCase {
        const char* What;
        std::string Bytes;
        bool Valid;
        size_t Count;
    } Cases[] = {
        {"only the kind tag", Plugin(""), true, 0},
        {"two records", Plugin(Record("A", "1") + Record("SOUND", Nested, 7)), true, 2},
        {"empty name and data", Plugin(Record("", "")), true, 1},
        {"wrong kind", Plugin(Record("A", "1"), 0x12345678), false, 0},
        {"shorter than the tag", std::string("\x04\x4C", 2), false, 0},
        {"last record claims more than remains",
         Plugin(Record("A", "1") + Record("B", "22").substr(0, 8)), false, 0},
        {"trailing bytes shorter than a header", Plugin(Record("A", "1") + "zz"), false, 0},
        // N smaller than the flags, length and name: neither loops nor reads past the record.
        {"N below 2 + L",
         Plugin(std::string("\x03\0\0\0\0\x05"
                            "ABCDE",
                            11)),
         false, 0},
        {"negative N", Plugin(std::string("\xF0\xFF\xFF\xFF\0\0", 6)), false, 0},
        {"zero N", Plugin(std::string("\0\0\0\0\0\0", 6)), false, 0},
    };
    for (const TCase& C : Cases) {
        // The recorder lives as long as the fixture. Messages left from an earlier case would
        // spoil the count of one error below.
        Boxes.Clear();
        const std::string Path = Write("case.wzb", C.Bytes);
        TDataPlugin P;
        EXPECT_EQ(P.Open(Path, SoundSchemeKind), C.Valid) << C.What;
        if (C.Valid) {
            ASSERT_TRUE(P.Elements()) << C.What;
            EXPECT_EQ(P.Elements()->Elements().size(), C.Count) << C.What;
            EXPECT_TRUE(Boxes.Texts.empty()) << C.What;
        } else {
            // Fatal on purpose: the next check reads Errors[0], which must exist.
            ASSERT_EQ(Boxes.Errors.size(), 1u) << C.What;
            EXPECT_EQ(Boxes.Errors[0], "File \"" + Path + "\" is not a valid data plugin")
                << C.What;
        }
    }
}

TEST_F(DataPluginTest, ElementsNestedDirectoriesAndFirstOfTwoNames) {
    const std::string Nested = Record("EVENT", "START") + Record("WAVE", "abc");
    const std::string Path = Write(
        "s.wzb", Plugin(Record("SOUND", Nested, 9) + Record("X", "first") + Record("X", "second")));
    TDataPlugin P;
    ASSERT_TRUE(P.Open(Path, SoundSchemeKind));
    const TDPElementList& Top = *P.Elements();
    EXPECT_EQ(Top.Text("X", "none"), "first");
    EXPECT_EQ(Top.Text("x", "none"), "none"); // names compare exactly
    const TDPElement* Sound = Top.Find("SOUND");
    ASSERT_TRUE(Sound);
    EXPECT_EQ(Sound->Flags, 9);
    EXPECT_EQ(Sound->AsString(), Nested);
    // Start and End bound the data of SOUND inside the same file, so the record rules apply again
    // one level down.
    TDPElementList Inner(Sound->Start, Sound->End, P);
    ASSERT_TRUE(Inner.Valid());
    EXPECT_EQ(Inner.Text("EVENT", ""), "START");
    const TDPElement* Wave = Inner.Find("WAVE");
    ASSERT_TRUE(Wave);
    char Buf[3];
    EXPECT_EQ(Wave->Read(Buf), 3);
    // Buf has no room for a terminator, so the length is given.
    EXPECT_EQ(std::string(Buf, 3), "abc");
    // A nested range that reaches past the file is refused, not read.
    TDPElementList Outside(Sound->Start, P.FileSize() + 10, P);
    EXPECT_FALSE(Outside.Valid());
    EXPECT_TRUE(Outside.Elements().empty());
}

TEST_F(DataPluginTest, MissingFileAsksRetryOrCancelAndResolvesInProgramFolder) {
    const std::string Missing = (Dir / "gone" / "scheme.wzb").string();
    TDataPlugin P;
    EXPECT_FALSE(P.Open(Missing, SoundSchemeKind));
    ASSERT_EQ(Boxes.Errors.size(), 1u);
    EXPECT_EQ(Boxes.Errors[0], "Cannot open file \"" + Missing + "\"");

    // A missing scheme named by a full path is found in the program's folder.
    const std::string OldFolder = ProgramFolder;
    // The folder must end in a slash, because the expected path is made by plain joining.
    ProgramFolder = Dir.path().string() + "/";
    Write("scheme.wzb", Plugin(""));
    EXPECT_EQ(ResolveDataFile(Missing), ProgramFolder + "scheme.wzb");
    EXPECT_EQ(ResolveDataFile((Dir / "scheme.wzb").string()), (Dir / "scheme.wzb").string());
    // Found neither at its own path nor in the program's folder, a name comes back unchanged.
    EXPECT_EQ(ResolveDataFile("/nowhere/other.wzb"), "/nowhere/other.wzb");
    // ProgramFolder outlives the test. The checks since it was changed are non-fatal, so a failing
    // one still reaches this restore.
    ProgramFolder = OldFolder;
}

} // namespace
