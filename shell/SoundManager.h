// The sound manager: what, if anything, is heard for a program event. The user's own wave
// file for the event, else the sound the current sound scheme holds for it, else (message
// boxes only) the desktop's beep. Events can be switched off one by one, and bulk work mutes
// them all. Sounds go to a TSoundOutput: the mixer over the desktop's audio output, or a test's
// recorder; without one the program is silent.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mv {

class TDataPlugin;
class TDPElementList;
struct TDPElement;
class TSettingsStorage;

// The scheme of the program's own sounds, made at build time beside the program; the setting
// names it until the user chooses another scheme or none.
constexpr const char* DefaultSoundScheme = "Default.wzb";
// The scheme setting of a user who never chose one: the program's own scheme when it lies in
// the program's folder, else none (a build without it plays no scheme sounds, and asks
// nothing).
std::string DefaultSchemeSetting();

// The streamed way: several sounds at once, each a voice. Voices are numbered from 1; 0 means
// "not started".
class TSoundOutput {
public:
    virtual ~TSoundOutput() = default;
    // Readies the output on the first sound; false when it cannot play at all.
    virtual bool Open() { return true; }
    // Starts a complete RIFF WAVE file held in Wave (copied as needed).
    virtual int32_t Start(std::span<const uint8_t> Wave) = 0;
    // Starts a wave file, read as it plays; 0 when it cannot be read or has no sound.
    virtual int32_t StartFile(const std::string& FileName);
    virtual bool Playing(int32_t Voice) = 0;
    virtual void Stop(int32_t Voice) = 0;
};

// What a request of the single-sound way asks for.
enum TSystemPlayFlag : uint32_t {
    spSync = 0,           // return once the sound has played
    spAsync = 0x0001,     // return at once
    spNoDefault = 0x0002, // a wave that cannot be played gives silence
    spMemory = 0x0004,    // the sound is the bytes given
    spNoStop = 0x0010,    // refuse rather than cut off a sound that still plays
    spNoWait = 0x0020,    // never wait for a busy device
    spFileName = 0x0040,  // the sound is the file named
};

// The single-sound way: a new sound cuts off the one playing.
class TSystemSoundOutput {
public:
    virtual ~TSystemSoundOutput() = default;
    // Plays the file (spFileName) or the bytes (spMemory); neither stops the sound playing.
    // True when the sound started (or, with spSync, played).
    virtual bool PlaySound(const std::string& FileName, std::span<const uint8_t> Data,
                           uint32_t Flags) = 0;
};

// The user's choices: the scheme file, the switched-off events and the custom sounds.
struct TSoundSettings {
    struct TCustomSound {
        std::string FileName;
        int32_t Event = 0;
        bool operator==(const TCustomSound&) const = default;
    };
    std::string SchemeFile;
    std::vector<int32_t> DisabledEvents;
    std::vector<TCustomSound> CustomSounds; // at most one per event

    bool operator==(const TSoundSettings&) const = default;
    // The "Sounds" sub-key of the program's settings (the store's current key is kept).
    void Load(TSettingsStorage& Store);
    void Save(TSettingsStorage& Store) const;
    void CopyFrom(const TSoundSettings& Other) { *this = Other; }
    // The custom sound file of an event ("" when none).
    std::string CustomSound(int32_t Event) const;
    void SetCustomSound(int32_t Event, const std::string& FileName); // "" removes it
    bool IsDisabled(int32_t Event) const;
    void SetDisabled(int32_t Event, bool Disabled);
};

// The largest wave a scheme sound inflates to (custom sound files are read as they play).
constexpr size_t MaxSchemeWaveBytes = 32u << 20;

// One SOUND element of a scheme.
struct TSoundSample {
    int32_t Event = -1; // -1: ignored (no known tag, or no WAVE)
    int64_t WaveStart = 0, WaveEnd = 0;
    bool Inflated = false;
    std::vector<uint8_t> Wave; // the inflated RIFF file, once inflated
};

// A sound scheme: a data plugin of SOUND elements, each an EVENT tag and a zlib-compressed
// WAVE. Made without a file name it is valid and empty.
class TSoundScheme {
public:
    TSoundScheme();
    ~TSoundScheme();
    // Opens the file (reporting a file that cannot be opened or is no data plugin) and reads
    // its samples; false and invalid on any error.
    bool Load(const std::string& FileName);
    // The same over bytes in memory, without messages (for tests and the fuzz target).
    bool LoadBytes(std::span<const uint8_t> Bytes);
    bool Valid() const { return FValid; }
    bool HasSound(int32_t Event) const { return Sample(Event) != nullptr; }
    // The inflated wave of the event's sound (the last sample of that event); empty when the
    // scheme has none or it does not inflate within MaxSchemeWaveBytes.
    std::span<const uint8_t> Wave(int32_t Event);
    size_t SampleCount() const { return FSamples.size(); }

private:
    const TSoundSample* Sample(int32_t Event) const;
    bool ReadSamples();
    std::unique_ptr<TDataPlugin> FPlugin;
    std::vector<TSoundSample> FSamples;
    bool FValid = true;
};

class TSoundManager {
public:
    TSoundManager();
    ~TSoundManager();
    TSoundManager(const TSoundManager&) = delete;
    TSoundManager& operator=(const TSoundManager&) = delete;

    TSoundSettings Settings;
    // While off (the exit sound) sounds take the single-sound way and a play returns only when
    // the sound has played.
    bool AsyncPlay = true;
    // While set, a single-sound-way play does not cut off the sound still playing; the next
    // such play that starts clears it.
    bool KeepCurrentSound = false;
    // Whether the last single-sound-way play made with AsyncPlay on took more than 99 ms (a
    // device that cannot play without making the caller wait).
    bool SlowPlay = false;

    // The streamed way; a new output is tried afresh even after the last one failed.
    void SetOutput(TSoundOutput* Output) {
        FOutput = Output;
        FStreamedOff = false;
    }
    TSoundOutput* Output() const { return FOutput; }
    void SetSystemOutput(TSystemSoundOutput* Output) { FSystemOutput = Output; }
    TSystemSoundOutput* SystemOutput() const { return FSystemOutput; }
    // False once the streamed way failed: the rest of the run takes the single-sound way.
    bool StreamedWayOn() const { return FOutput && !FStreamedOff; }

    // Plays an event unless sounds are muted or the event is switched off. NoOverlap: nothing
    // starts while a sound of the same event still plays.
    void PlayEvent(int32_t Event, bool NoOverlap = false);
    void DisableSounds() { ++FMuted; }
    void EnableSounds() {
        if (FMuted > 0) --FMuted;
    }
    bool Muted() const { return FMuted > 0; }
    bool KeystrokeSoundEnabled() const { return !Settings.IsDisabled(12000); }
    bool HasSchemeSound(int32_t Event);
    // Whether the event has a custom sound or a scheme sound (the dialog's Play button).
    bool HasEventSound(int32_t Event);
    // (Re)opens the scheme the settings name; a scheme that cannot be used asks whether to
    // keep the setting and leaves an empty scheme for this run.
    void LoadScheme();
    void UnloadScheme();
    bool SchemeLoaded() const { return FSchemeLoaded; }
    TSoundScheme* Scheme() { return FScheme.get(); }
    // Plays one sound: the file when FileName is given, else the wave bytes. True when it
    // started (or a sound of the request's no-overlap event still plays).
    bool PlaySoundData(const std::string& FileName, std::span<const uint8_t> Data, int32_t Event,
                       bool NoOverlap = false);
    // Plays the event's own sound at once (the dialog's Play): the custom file, else the
    // scheme's sound; ignores the switched-off list and the muting.
    bool PlayEventSound(int32_t Event);
    // Sounds still playing.
    size_t PlayingCount();
    void StopAll();

private:
    void DropFinished();
    // The streamed way's steps: false when the request goes the single-sound way instead
    // (Started tells whether a voice started).
    bool PlayStreamed(const std::string& FileName, std::span<const uint8_t> Data, int32_t Event,
                      bool NoOverlap, bool& Started);
    bool PlaySystemWay(const std::string& FileName, std::span<const uint8_t> Data);
    struct TPlaying {
        int32_t Voice;
        int32_t Event;
    };
    TSoundOutput* FOutput = nullptr;
    TSystemSoundOutput* FSystemOutput = nullptr;
    bool FStreamedOff = false;
    std::unique_ptr<TSoundScheme> FScheme;
    bool FSchemeLoaded = false;
    int32_t FMuted = 0;
    std::vector<TPlaying> FPlaying;
};

// The program's sound manager (null when none was made).
TSoundManager* GetSoundManager();
void SetSoundManager(TSoundManager* Manager);

// The event a custom sound serves: every key event 12000-12450 takes the "Keystroke" sound
// and the double click the "Mouse click" one.
int32_t CustomSoundEventOf(int32_t Event);

} // namespace mv
