// Sound events, schemes and waves: the wave chunk rules, the scheme's samples and the sound
// manager's rules, heard through a recording output.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "foundation/Hooks.h"
#include "foundation/Resources.h"
#include "foundation/Settings.h"
#include "shell/DataPlugin.h"
#include "shell/SoundEvents.h"
#include "shell/SoundManager.h"
#include "shell/WaveFile.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

using namespace mv;

namespace {

using TBytes = std::vector<uint8_t>;

void Put32(TBytes& B, uint32_t V) {
    for (int I = 0; I < 4; ++I)
        B.push_back(uint8_t(V >> (8 * I)));
}
void Put16(TBytes& B, uint16_t V) {
    B.push_back(uint8_t(V));
    B.push_back(uint8_t(V >> 8));
}
void Append(TBytes& B, const std::string& S) {
    B.insert(B.end(), S.begin(), S.end());
}
TBytes Chunk(const std::string& Id, const TBytes& Body, bool Pad = true) {
    TBytes B;
    Append(B, Id);
    Put32(B, uint32_t(Body.size()));
    B.insert(B.end(), Body.begin(), Body.end());
    if (Pad && (Body.size() & 1)) B.push_back(0);
    return B;
}
TBytes FmtBody(uint16_t Channels, uint32_t Rate, uint16_t Bits, uint16_t Tag = 1) {
    TBytes B;
    Put16(B, Tag);
    Put16(B, Channels);
    Put32(B, Rate);
    Put32(B, Rate * Channels * Bits / 8);
    Put16(B, uint16_t(Channels * Bits / 8));
    Put16(B, Bits);
    return B;
}
TBytes Riff(const std::vector<TBytes>& Chunks) {
    TBytes Body;
    Append(Body, "WAVE");
    for (const TBytes& C : Chunks)
        Body.insert(Body.end(), C.begin(), C.end());
    TBytes B;
    Append(B, "RIFF");
    Put32(B, uint32_t(Body.size()));
    B.insert(B.end(), Body.begin(), Body.end());
    return B;
}
// A 16-bit mono wave of Frames samples of value Level.
TBytes Wave16(size_t Frames, int16_t Level = 1000, uint32_t Rate = 44100) {
    TBytes Data;
    for (size_t I = 0; I < Frames; ++I)
        Put16(Data, uint16_t(Level));
    return Riff({Chunk("fmt ", FmtBody(1, Rate, 16)), Chunk("data", Data)});
}

TBytes Deflate(const TBytes& In) {
    uLongf Size = compressBound(uLong(In.size()));
    TBytes Out(Size);
    compress2(Out.data(), &Size, In.data(), uLong(In.size()), Z_BEST_SPEED);
    Out.resize(Size);
    return Out;
}
TBytes Record(const std::string& Name, const TBytes& Data) {
    TBytes B;
    Put32(B, uint32_t(2 + Name.size() + Data.size()));
    B.push_back(0);
    B.push_back(uint8_t(Name.size()));
    Append(B, Name);
    B.insert(B.end(), Data.begin(), Data.end());
    return B;
}
TBytes Sound(const std::string& Tag, const TBytes& Wave) {
    TBytes Tb(Tag.begin(), Tag.end());
    TBytes Inner = Record("EVENT", Tb);
    TBytes W = Record("WAVE", Deflate(Wave));
    Inner.insert(Inner.end(), W.begin(), W.end());
    return Record("SOUND", Inner);
}
TBytes Scheme(const std::vector<TBytes>& Sounds, uint32_t Kind = SoundSchemeKind) {
    TBytes B;
    Put32(B, Kind);
    for (const TBytes& S : Sounds)
        B.insert(B.end(), S.begin(), S.end());
    return B;
}

// Records what the manager starts: the wave bytes of each voice, which stay "playing" until
// the test finishes them.
class TRecordingOutput : public TSoundOutput {
public:
    std::vector<TBytes> Started;
    std::vector<int32_t> Live;
    bool Refuse = false;
    bool OpenFails = false;
    int Opened = 0;
    bool Open() override {
        ++Opened;
        return !OpenFails;
    }
    int32_t Start(std::span<const uint8_t> Wave) override {
        // Like the mixer, a wave without sound data is refused.
        if (Refuse || !ParseWave(Wave).HasData()) return 0;
        Started.emplace_back(Wave.begin(), Wave.end());
        Live.push_back(int32_t(Started.size()));
        return Live.back();
    }
    bool Playing(int32_t Voice) override {
        return std::find(Live.begin(), Live.end(), Voice) != Live.end();
    }
    void Stop(int32_t Voice) override { std::erase(Live, Voice); }
    void FinishAll() { Live.clear(); }
};

// Records the requests of the single-sound way; each takes DelayMs and answers Result.
class TRecordingSystemOutput : public TSystemSoundOutput {
public:
    struct TRequest {
        std::string FileName;
        TBytes Data;
        uint32_t Flags;
    };
    std::vector<TRequest> Requests;
    bool Result = true;
    int DelayMs = 0;
    bool PlaySound(const std::string& FileName, std::span<const uint8_t> Data,
                   uint32_t Flags) override {
        Requests.push_back({FileName, TBytes(Data.begin(), Data.end()), Flags});
        if (!(Flags & (spFileName | spMemory))) return true; // the stop request
        if (DelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(DelayMs));
        return Result;
    }
    // The requests that carried a sound (not the stops before them).
    std::vector<TRequest> Plays() const {
        std::vector<TRequest> R;
        for (const TRequest& Q : Requests)
            if (Q.Flags & (spFileName | spMemory)) R.push_back(Q);
        return R;
    }
};

} // namespace

TEST(WaveFileTest, ChunkOrderPadBytesAndBrokenHeaders) {
    TBytes Samples = {1, 2, 3, 4};
    const TBytes Odd = {9, 9, 9}; // an odd chunk, followed by its pad byte
    struct TCase {
        const char* What;
        TBytes Bytes;
        bool HasData;
        size_t Size;
    } Cases[] = {
        {"plain", Riff({Chunk("fmt ", FmtBody(1, 8000, 16)), Chunk("data", Samples)}), true, 4},
        {"data before fmt", Riff({Chunk("data", Samples), Chunk("fmt ", FmtBody(1, 8000, 16))}),
         true, 4},
        {"odd chunk before fmt",
         Riff({Chunk("LIST", Odd), Chunk("fmt ", FmtBody(1, 8000, 16)), Chunk("data", Samples)}),
         true, 4},
        {"no fmt", Riff({Chunk("data", Samples)}), false, 0},
        {"fmt too short", Riff({Chunk("fmt ", TBytes(10)), Chunk("data", Samples)}), false, 0},
        {"not RIFF", TBytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, 0},
        {"empty", TBytes{}, false, 0},
    };
    for (const TCase& C : Cases) {
        const TWaveInfo I = ParseWave(C.Bytes);
        EXPECT_EQ(I.HasData(), C.HasData) << C.What;
        EXPECT_EQ(I.DataSize, C.Size) << C.What;
        if (C.HasData)
            EXPECT_EQ(std::memcmp(C.Bytes.data() + I.DataOffset, Samples.data(), 4), 0) << C.What;
    }
    // A data chunk that claims more than the file holds is cut to what is there.
    TBytes Cut = Riff({Chunk("fmt ", FmtBody(1, 8000, 8)), Chunk("data", Samples)});
    Cut.resize(Cut.size() - 1);
    EXPECT_EQ(ParseWave(Cut).DataSize, 3u);
}

TEST(WaveFileTest, DecodesToStereoAtTheMixRate) {
    // 8-bit silence is 128; a 16-bit level keeps its value; both channels carry mono.
    TBytes Eight = Riff({Chunk("fmt ", FmtBody(1, 22050, 8)), Chunk("data", TBytes(100, 128))});
    std::vector<int16_t> F = DecodeWaveFrames(Eight, ParseWave(Eight), 44100, 1000);
    ASSERT_EQ(F.size(), 2 * 199u); // twice the rate: 2n - 1 frames
    EXPECT_TRUE(std::all_of(F.begin(), F.end(), [](int16_t V) { return V == 0; }));
    TBytes Sixteen = Wave16(10, 16384);
    F = DecodeWaveFrames(Sixteen, ParseWave(Sixteen), 44100, 1000);
    ASSERT_EQ(F.size(), 20u);
    EXPECT_NEAR(F[0], 16384, 1);
    EXPECT_EQ(F[0], F[1]);
    // Cut to the longest voice; unplayable formats give nothing.
    EXPECT_EQ(DecodeWaveFrames(Sixteen, ParseWave(Sixteen), 44100, 4).size(), 8u);
    TBytes Adpcm = Riff({Chunk("fmt ", FmtBody(1, 8000, 4, 2)), Chunk("data", TBytes(8))});
    EXPECT_TRUE(DecodeWaveFrames(Adpcm, ParseWave(Adpcm), 44100, 100).empty());
}

// The settings dialog lists the built-in event-name table; the events with a display name
// are the same ones, in the same order, under the same names.
TEST(SoundEventsTest, NamesFromTheTable) {
    std::vector<TIdTableEntry> Names;
    LoadIdTableStrings(GetResourceData(rnEventNames, rtEventNames), Names);
    std::vector<TIdTableEntry> Named;
    for (const TSoundEvent& E : NamedSoundEvents())
        Named.push_back({E.Id, E.DisplayName});
    EXPECT_EQ(Names, Named);
}

TEST(SoundEventsTest, TableAndTags) {
    EXPECT_EQ(SoundEventTable().size(), 110u);
    EXPECT_EQ(NamedSoundEvents().size(), 69u);
    EXPECT_EQ(SoundEventOfTag("START"), 200);
    EXPECT_EQ(SoundEventOfTag("TYPE_KEY_Q"), 12116);
    EXPECT_EQ(SoundEventOfTag("MOUSE_DOUBLECLICK"), 13100);
    EXPECT_EQ(SoundEventOfTag("start"), -1);
    EXPECT_EQ(SoundEventOfTag(std::string("START\0", 6)), -1);
    EXPECT_EQ(CustomSoundEventOf(12116), 12000);
    EXPECT_EQ(CustomSoundEventOf(12300), 12000);
    EXPECT_EQ(CustomSoundEventOf(13100), 13000);
    EXPECT_EQ(CustomSoundEventOf(12470), 12470);
}

class SoundManagerTest : public ::testing::Test {
protected:
    test::TempDir Dir;
    test::TMessageRecorder Boxes;
    TMsgDlgPresenter* OldPresenter = nullptr;
    TRecordingOutput Out;
    TSoundManager M;
    TBytes StartWave = Wave16(10, 100), ExitWave = Wave16(12, 200), Second = Wave16(14, 300);

    void SetUp() override {
        OldPresenter = FoundationHooks().MsgDlgPresenter;
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Boxes);
        M.SetOutput(&Out);
    }
    void TearDown() override {
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
    }
    std::string Write(const std::string& Name, const TBytes& Bytes) {
        const std::string Path = (Dir / Name).string();
        test::WriteFileBytes(Path, std::string(Bytes.begin(), Bytes.end()));
        return Path;
    }
    void UseScheme(const TBytes& Bytes) {
        M.Settings.SchemeFile = Write("scheme.wzb", Bytes);
        M.LoadScheme();
    }
};

TEST_F(SoundManagerTest, SchemeSoundsCustomSoundsAndTheLaterOfTwo) {
    UseScheme(Scheme({Sound("START", StartWave), Sound("EXIT", ExitWave), Sound("START", Second),
                      Sound("NOSUCHTAG", StartWave)}));
    ASSERT_TRUE(M.Scheme()->Valid());
    M.PlayEvent(200);
    ASSERT_EQ(Out.Started.size(), 1u);
    EXPECT_EQ(Out.Started[0], Second); // the later START wins
    M.PlayEvent(220);
    EXPECT_EQ(Out.Started.back(), ExitWave);
    M.PlayEvent(2000); // no sound for it anywhere
    EXPECT_EQ(Out.Started.size(), 2u);

    // A custom "Keystroke" sound serves the letter keys and the space, not the mouse click.
    const TBytes Key = Wave16(8, 50);
    M.Settings.SetCustomSound(12000, Write("key.wav", Key));
    M.PlayEvent(12116);
    M.PlayEvent(12300);
    M.PlayEvent(13000);
    ASSERT_EQ(Out.Started.size(), 4u);
    EXPECT_EQ(Out.Started[2], Key);
    EXPECT_EQ(Out.Started[3], Key);
    // A custom file that is missing plays nothing, and no scheme sound takes its place.
    M.Settings.SetCustomSound(200, (Dir / "gone.wav").string());
    M.PlayEvent(200);
    EXPECT_EQ(Out.Started.size(), 4u);
    EXPECT_TRUE(Boxes.Texts.empty());
}

TEST_F(SoundManagerTest, MutingDisabledEventsAndTheLimitOfPlayingSounds) {
    UseScheme(Scheme({Sound("START", StartWave), Sound("AUTOSAVE", StartWave),
                      Sound("TYPE_DEFAULTKEY", StartWave), Sound("TYPE_KEY_A", StartWave),
                      Sound("MOUSE_CLICK", StartWave)}));
    M.DisableSounds();
    M.DisableSounds();
    M.EnableSounds();
    M.PlayEvent(200);
    EXPECT_TRUE(Out.Started.empty());
    M.EnableSounds();
    M.PlayEvent(200);
    EXPECT_EQ(Out.Started.size(), 1u);

    // Switching "Keystroke" off silences the key sounds but not the mouse click.
    M.Settings.SetDisabled(12000, true);
    EXPECT_FALSE(M.KeystrokeSoundEnabled());
    M.PlayEvent(12000);
    EXPECT_EQ(Out.Started.size(), 1u);
    M.PlayEvent(13000);
    EXPECT_EQ(Out.Started.size(), 2u);
    M.Settings.SetDisabled(12000, false);

    // Six sounds playing: a seventh key sound is dropped, the safe copy still starts.
    for (int I = 0; I < 4; ++I)
        M.PlayEvent(12000);
    ASSERT_EQ(M.PlayingCount(), 6u);
    M.PlayEvent(12100);
    EXPECT_EQ(Out.Started.size(), 6u);
    M.PlayEvent(2065);
    EXPECT_EQ(Out.Started.size(), 7u);
    // The no-overlap mark: nothing starts while the same event sounds, another event does.
    Out.FinishAll();
    EXPECT_TRUE(M.PlaySoundData({}, StartWave, 2300, true));
    EXPECT_TRUE(M.PlaySoundData({}, StartWave, 2300, true));
    EXPECT_EQ(Out.Started.size(), 8u);
    M.PlayEvent(200);
    EXPECT_EQ(Out.Started.size(), 9u);
    // Without an output everything is silent.
    M.SetOutput(nullptr);
    EXPECT_FALSE(M.PlaySoundData({}, StartWave, 200));
}

TEST_F(SoundManagerTest, BrokenSchemeAsksAndNoClearsTheSetting) {
    Boxes.Answer = mbNo;
    UseScheme(Scheme({Sound("START", StartWave)}, 0x11111111));
    ASSERT_EQ(Boxes.Texts.size(), 2u);
    EXPECT_EQ(Boxes.Texts[0],
              "File \"" + (Dir / "scheme.wzb").string() + "\" is not a valid data plugin");
    EXPECT_NE(Boxes.Texts[1].find("is corrupted, or is not a valid data plugin"),
              std::string::npos);
    EXPECT_TRUE(M.Settings.SchemeFile.empty());
    EXPECT_FALSE(M.HasSchemeSound(200));
    // Yes keeps the setting for a later attempt.
    Boxes.Answer = mbYes;
    UseScheme(Scheme({}, 0x11111111));
    EXPECT_FALSE(M.Settings.SchemeFile.empty());
}

TEST_F(SoundManagerTest, SchemeSoundsInflateToABoundedSize) {
    // A wave that inflates beyond the bound stays silent; so does a truncated stream.
    TBytes Huge = Riff(
        {Chunk("fmt ", FmtBody(1, 44100, 16)), Chunk("data", TBytes(MaxSchemeWaveBytes + 64))});
    UseScheme(Scheme({Sound("START", Huge)}));
    EXPECT_TRUE(M.HasSchemeSound(200));
    EXPECT_TRUE(M.Scheme()->Wave(200).empty());
    M.PlayEvent(200);
    EXPECT_TRUE(Out.Started.empty());

    TSoundScheme S;
    const TBytes Packed = Deflate(ExitWave);
    TBytes Truncated = Record("WAVE", TBytes(Packed.begin(), Packed.begin() + 10));
    TBytes Tag = Record("EVENT", TBytes{'E', 'X', 'I', 'T'});
    Tag.insert(Tag.end(), Truncated.begin(), Truncated.end());
    ASSERT_TRUE(S.LoadBytes(Scheme({Record("SOUND", Tag)})));
    EXPECT_TRUE(S.HasSound(220));
    EXPECT_TRUE(S.Wave(220).empty());
}

TEST_F(SoundManagerTest, SettingsRoundTripThroughTheStore) {
    TIniFile Out((Dir / "s.ini").string(), true);
    TSoundSettings A;
    A.SchemeFile = "/x/y.wzb";
    A.DisabledEvents = {12000, 2300};
    A.CustomSounds = {{"/a.wav", 200}, {"/b.wav", 13000}};
    A.Save(Out);
    Out.UpdateFile();
    TIniFile In((Dir / "s.ini").string(), false);
    TSoundSettings B;
    B.Load(In);
    EXPECT_EQ(B, A);
    // Nothing stored: the program's own scheme when it lies in the program's folder, else
    // none (nothing to ask about).
    TIniFile Empty((Dir / "none.ini").string(), false);
    const std::string OldFolder = ProgramFolder;
    ProgramFolder = Dir.path().string() + "/";
    B.Load(Empty);
    EXPECT_EQ(B.SchemeFile, "");
    EXPECT_TRUE(B.DisabledEvents.empty());
    Write(DefaultSoundScheme, Scheme({}));
    B.Load(Empty);
    EXPECT_EQ(B.SchemeFile, DefaultSoundScheme);
    ProgramFolder = OldFolder;
}

TEST_F(SoundManagerTest, TheSingleSoundWayItsFlagsAndWhenTheStreamedWayGivesUp) {
    TRecordingSystemOutput Sys;
    M.SetSystemOutput(&Sys);
    // The exit sound (asynchronous play off) is played to its end by the single-sound way,
    // after a stop of whatever that way still plays; the mixer is not asked.
    M.AsyncPlay = false;
    EXPECT_TRUE(M.PlaySoundData({}, ExitWave, 220));
    EXPECT_TRUE(Out.Started.empty());
    ASSERT_EQ(Sys.Requests.size(), 2u);
    EXPECT_EQ(Sys.Requests[0].Flags, uint32_t(spSync));
    EXPECT_EQ(Sys.Requests[1].Flags, uint32_t(spSync | spMemory | spNoDefault));
    EXPECT_EQ(Sys.Requests[1].Data, ExitWave);
    EXPECT_FALSE(M.SlowPlay); // only asynchronous plays count
    M.AsyncPlay = true;
    EXPECT_TRUE(M.PlaySoundData({}, StartWave, 200));
    EXPECT_EQ(Out.Started.size(), 1u);
    EXPECT_TRUE(M.StreamedWayOn());

    // A custom file that cannot be opened ends the streamed way for the run; the single-sound
    // way gets the file and stays silent.
    Sys.Result = false;
    EXPECT_FALSE(M.PlaySoundData((Dir / "gone.wav").string(), {}, 200));
    EXPECT_FALSE(M.StreamedWayOn());
    ASSERT_EQ(Sys.Plays().size(), 2u);
    EXPECT_EQ(Sys.Plays()[1].Flags, uint32_t(spAsync | spFileName | spNoDefault));
    EXPECT_EQ(Sys.Plays()[1].FileName, (Dir / "gone.wav").string());
    Sys.Result = true;
    EXPECT_TRUE(M.PlaySoundData({}, Second, 200));
    EXPECT_EQ(Out.Started.size(), 1u);
    EXPECT_EQ(Sys.Plays().back().Data, Second);

    // Keep-current-sound: no stop first, the sound may not cut another off, and a play that
    // starts clears the flag (one that fails leaves it).
    Sys.Requests.clear();
    M.KeepCurrentSound = true;
    Sys.Result = false;
    EXPECT_FALSE(M.PlaySoundData({}, StartWave, 200));
    EXPECT_TRUE(M.KeepCurrentSound);
    Sys.Result = true;
    EXPECT_TRUE(M.PlaySoundData({}, StartWave, 200));
    EXPECT_FALSE(M.KeepCurrentSound);
    ASSERT_EQ(Sys.Requests.size(), 2u);
    EXPECT_EQ(Sys.Requests[1].Flags,
              uint32_t(spAsync | spMemory | spNoDefault | spNoStop | spNoWait));
    // A play that made the caller wait more than 99 ms marks a slow device; the next clears it.
    Sys.DelayMs = 130;
    M.PlaySoundData({}, StartWave, 200);
    EXPECT_TRUE(M.SlowPlay);
    Sys.DelayMs = 0;
    M.PlaySoundData({}, StartWave, 200);
    EXPECT_FALSE(M.SlowPlay);

    // An output that cannot open (no sound server) is given up at once, with the request's
    // no-overlap mark; a new output is tried afresh.
    TRecordingOutput Dead;
    Dead.OpenFails = true;
    M.SetOutput(&Dead);
    const size_t Before = Sys.Plays().size();
    EXPECT_TRUE(M.PlaySoundData({}, StartWave, 2300, true));
    EXPECT_TRUE(M.PlaySoundData({}, StartWave, 2300, true));
    EXPECT_EQ(Sys.Plays().size(), Before + 2);
    EXPECT_EQ(Dead.Opened, 1);
    M.SetOutput(&Out);
    EXPECT_TRUE(M.StreamedWayOn());
    EXPECT_TRUE(M.PlaySoundData({}, StartWave, 200));
    EXPECT_EQ(Out.Started.size(), 2u);

    // Dropping the scheme stops what the single-sound way plays; the mixer's sounds go on.
    Sys.Requests.clear();
    const std::vector<int32_t> Live = Out.Live;
    M.UnloadScheme();
    ASSERT_EQ(Sys.Requests.size(), 1u);
    EXPECT_EQ(Sys.Requests[0].Flags, uint32_t(spSync));
    EXPECT_EQ(Out.Live, Live);
}
