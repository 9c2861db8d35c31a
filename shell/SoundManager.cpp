/*
 * Turns program events into sound and keeps the user's choices about them. An event that is
 * neither muted nor disabled plays the user's own file if there is one, else the scheme's wave,
 * else a system beep for the message events. The scheme is loaded when first needed and its waves
 * are inflated one by one on first use. A sound goes first to the mixer, which can play several at
 * once; if the mixer cannot open or take a sound, the streamed way is off and the system output
 * plays one at a time.
 */
#include "shell/SoundManager.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/SystemRoutines.h"
#include "platform/base/Clock.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Streams.h"
#include "shell/DataPlugin.h"
#include "shell/SoundEvents.h"

namespace mv {

namespace {

// Not owned: whoever registers the manager also destroys it, and its destructor clears this
// pointer.
TSoundManager* TheSoundManager = nullptr;

// Events that may start while more than five sounds play: the safe copy and the typing
// feedback.
constexpr int32_t AlwaysStartEvents[] = {seSafeCopy, seMisspelt, seViduzIrirSuggestion,
                                         seAutoCorrect, seMarginBell};
constexpr size_t MaxPlayingSounds = 5;
// A single-sound-way play that takes longer than this made its caller wait.
constexpr uint64_t SlowPlayMs = 99;

// Puts the store's key prefix back when the scope ends.
class TStorePathScope {
public:
    // The prefix is copied before it is replaced. Inside the constructor S means the parameter,
    // which is the same store as the member.
    TStorePathScope(TSettingsStorage& S, std::string Path) : S(S), Old(S.Path) {
        S.Path = std::move(Path);
    }
    ~TStorePathScope() { S.Path = Old; }
    // A copy would put the prefix back a second time, perhaps after someone else had set a new
    // one.
    TStorePathScope(const TStorePathScope&) = delete;
    TStorePathScope& operator=(const TStorePathScope&) = delete;

private:
    TSettingsStorage& S;
    std::string Old;
};

std::string SoundsKey() {
    return std::string(OptionsRootKey) + "Sounds\\";
}

// The raw deflate stream of a scheme sound inflated piece by piece, refused past Limit.
bool InflateElement(TDataPlugin& Plugin, int64_t Start, int64_t End, size_t Limit,
                    std::vector<uint8_t>& Out) {
    // inflateInit reads the zlib format, so the data must begin with a zlib header. Start to End
    // is a half-open range; a 40000-byte element is read as 16384, 16384 and 7232 bytes.
    z_stream Z{};
    if (inflateInit(&Z) != Z_OK) return false;
    struct TEnd {
        z_stream& Z;
        // Frees zlib's state on every way out of the function, the early failures included.
        ~TEnd() { inflateEnd(&Z); }
    } EndGuard{Z};
    constexpr size_t Piece = 16384;
    uint8_t In[Piece];
    uint8_t Buf[Piece];
    Out.clear();
    int64_t Pos = Start;
    int Ret = Z_OK;
    while (Ret != Z_STREAM_END) {
        // New input is read only when inflate has used up the last piece, since one piece may fill
        // the output buffer many times over.
        if (Z.avail_in == 0) {
            if (Pos >= End) return false; // the stream ends early
            const size_t N = size_t(std::min<int64_t>(Piece, End - Pos));
            if (!Plugin.ReadAt(Pos, In, int64_t(N))) return false;
            Pos += int64_t(N);
            Z.next_in = In;
            Z.avail_in = uInt(N);
        }
        Z.next_out = Buf;
        Z.avail_out = Piece;
        Ret = inflate(&Z, Z_NO_FLUSH);
        if (Ret != Z_OK && Ret != Z_STREAM_END) return false;
        const size_t Got = Piece - Z.avail_out;
        // Checked before the bytes are appended, so Out never grows past Limit; a wave of exactly
        // Limit bytes still passes. On failure Out may hold a partial wave, which the caller has
        // to discard.
        if (Out.size() + Got > Limit) return false;
        Out.insert(Out.end(), Buf, Buf + Got);
    }
    return true;
}

} // namespace

std::string DefaultSchemeSetting() {
    platform::TFileInfo Info;
    // The name is resolved only to see whether a regular file is there. The setting keeps the
    // unresolved name, and LoadScheme resolves it again.
    return platform::GetFileInfo(ResolveDataFile(DefaultSoundScheme), Info) && Info.IsRegular()
               ? DefaultSoundScheme
               : "";
}

int32_t CustomSoundEventOf(int32_t Event) {
    // The user's own sounds are kept per group: one file for the keystroke event serves the whole
    // key range, and the mouse click's file also serves the double click. Scheme sounds are still
    // looked up under the event's own identifier.
    if (Event >= seKeystroke && Event <= seLastKeyEvent) return seKeystroke;
    if (Event == seMouseDoubleClick) return seMouseClick;
    return Event;
}

// ---- TSoundSettings --------------------------------------------------------------------------

void TSoundSettings::Load(TSettingsStorage& Store) {
    TStorePathScope Scope(Store, SoundsKey());
    *this = TSoundSettings{};
    Store.OpenKey("General Settings");
    // The default applies only when no value was ever stored. A scheme name that was cleared and
    // saved is read back as it is and does not bring the default scheme back.
    SchemeFile = Store.ValueExists("SoundScheme") ? Store.ReadString("SoundScheme", "")
                                                  : DefaultSchemeSetting();
    Store.OpenKey("Disabled Events");
    const int32_t Disabled = Store.ReadInteger("Count", 0, 100000, 0);
    for (int32_t I = 0; I < Disabled; ++I) {
        const int32_t Event = Store.ReadInteger(std::to_string(I), INT32_MIN, INT32_MAX, -1);
        // SetDisabled drops an earlier entry first, so an event stored twice ends up in the list
        // once.
        if (Event >= 0) SetDisabled(Event, true);
    }
    Store.OpenKey("Overrides");
    const int32_t Overrides = Store.ReadInteger("Count", 0, 100000, 0);
    for (int32_t I = 0; I < Overrides; ++I) {
        const int32_t Event = Store.ReadInteger(std::to_string(I), INT32_MIN, INT32_MAX, -1);
        const std::string File = Store.ReadString("Wav" + std::to_string(I), "");
        // The event under "3" belongs to the file under "Wav3". Of two entries for one event the
        // later wins; one without a file is skipped, because passing an empty name on would remove
        // the earlier entry.
        if (Event >= 0 && !File.empty()) SetCustomSound(Event, File);
    }
}

void TSoundSettings::Save(TSettingsStorage& Store) const {
    TStorePathScope Scope(Store, SoundsKey());
    Store.OpenKey("General Settings");
    Store.WriteString("SoundScheme", SchemeFile);
    Store.OpenKey("Disabled Events");
    // Load reads only the indexes below Count, so values left over from a longer list do no harm:
    // after a list of 5 shrinks to 3, those under "3" and "4" are ignored.
    Store.WriteInteger("Count", int32_t(DisabledEvents.size()));
    for (size_t I = 0; I < DisabledEvents.size(); ++I)
        Store.WriteInteger(std::to_string(I), DisabledEvents[I]);
    Store.OpenKey("Overrides");
    Store.WriteInteger("Count", int32_t(CustomSounds.size()));
    for (size_t I = 0; I < CustomSounds.size(); ++I) {
        Store.WriteInteger(std::to_string(I), CustomSounds[I].Event);
        Store.WriteString("Wav" + std::to_string(I), CustomSounds[I].FileName);
    }
}

std::string TSoundSettings::CustomSound(int32_t Event) const {
    for (const TCustomSound& C : CustomSounds)
        if (C.Event == Event) return C.FileName;
    return {};
}

void TSoundSettings::SetCustomSound(int32_t Event, const std::string& FileName) {
    // Removing before adding keeps one file per event, and an empty name therefore just removes
    // the custom sound.
    std::erase_if(CustomSounds, [Event](const TCustomSound& C) { return C.Event == Event; });
    if (!FileName.empty()) CustomSounds.push_back({FileName, Event});
}

bool TSoundSettings::IsDisabled(int32_t Event) const {
    return std::find(DisabledEvents.begin(), DisabledEvents.end(), Event) != DisabledEvents.end();
}

void TSoundSettings::SetDisabled(int32_t Event, bool Disabled) {
    std::erase(DisabledEvents, Event);
    if (Disabled) DisabledEvents.push_back(Event);
}

// ---- TSoundScheme ----------------------------------------------------------------------------

TSoundScheme::TSoundScheme() = default;
TSoundScheme::~TSoundScheme() = default;

bool TSoundScheme::Load(const std::string& FileName) {
    FSamples.clear();
    FPlugin = std::make_unique<TDataPlugin>();
    // The plugin stays open after loading because Wave reads the sound data from it later. A
    // failed load leaves no samples, so lookups find nothing.
    FValid = FPlugin->Open(FileName, SoundSchemeKind) && ReadSamples();
    if (!FValid) FSamples.clear();
    return FValid;
}

bool TSoundScheme::LoadBytes(std::span<const uint8_t> Bytes) {
    FSamples.clear();
    FPlugin = std::make_unique<TDataPlugin>();
    FValid =
        FPlugin->OpenStream(std::make_unique<platform::TMemoryStream>(Bytes), SoundSchemeKind) &&
        ReadSamples();
    if (!FValid) FSamples.clear();
    return FValid;
}

bool TSoundScheme::ReadSamples() {
    for (const TDPElement& E : FPlugin->Elements()->Elements()) {
        if (E.Name != "SOUND") continue;
        TDPElementList Inner(E.Start, E.End, *FPlugin);
        // One damaged sound element refuses the whole scheme, whereas elements of other names are
        // passed over.
        if (!Inner.Valid()) return false;
        TSoundSample S;
        const TDPElement* Tag = Inner.Find("EVENT");
        const TDPElement* Wave = Inner.Find("WAVE");
        if (Tag && Wave) {
            std::string Text = Tag->AsString();
            if (int64_t(Text.size()) != Tag->DataSize()) return false;
            // An unknown tag gives -1. The sample is kept, but Sample refuses negative events and
            // so never returns it. Only the wave's position is noted here.
            S.Event = SoundEventOfTag(Text);
            S.WaveStart = Wave->Start;
            S.WaveEnd = Wave->End;
        }
        FSamples.push_back(std::move(S));
    }
    return true;
}

const TSoundSample* TSoundScheme::Sample(int32_t Event) const {
    if (Event < 0) return nullptr;
    // Searched from the back, so that the last of several samples for one event is the one that
    // plays.
    for (auto It = FSamples.rbegin(); It != FSamples.rend(); ++It)
        if (It->Event == Event) return &*It;
    return nullptr;
}

std::span<const uint8_t> TSoundScheme::Wave(int32_t Event) {
    auto* S = const_cast<TSoundSample*>(Sample(Event));
    if (!S) return {};
    if (!S->Inflated) {
        // Set before the attempt, so a wave that fails to inflate is not tried again at each play;
        // it stays empty. The returned span points into the sample and ends with the next load or
        // the scheme's destruction.
        S->Inflated = true;
        if (!InflateElement(*FPlugin, S->WaveStart, S->WaveEnd, MaxSchemeWaveBytes, S->Wave))
            S->Wave.clear();
        S->Wave.shrink_to_fit();
    }
    return S->Wave;
}

// ---- TSoundOutput ----------------------------------------------------------------------------

int32_t TSoundOutput::StartFile(const std::string& FileName) {
    try {
        platform::TMemoryStream Bytes;
        Bytes.LoadFromFile(std::filesystem::path(FileName));
        // Bytes is gone when this returns, so Start must not keep the span. An empty or unreadable
        // file gives 0, which PlayStreamed takes as a failure.
        return Bytes.Bytes().empty() ? 0 : Start(Bytes.Bytes());
    } catch (const platform::EStreamError&) {
        return 0;
    }
}

// ---- TSoundManager ---------------------------------------------------------------------------

TSoundManager::TSoundManager() = default;

TSoundManager::~TSoundManager() {
    StopAll();
    // Another manager may have been registered meanwhile; that one stays in place.
    if (TheSoundManager == this) TheSoundManager = nullptr;
}

void TSoundManager::PlayEvent(int32_t Event, bool NoOverlap) {
    // Tested before the scheme is loaded, so a muted or disabled event neither reads the file nor
    // brings up the question about a damaged one.
    if (FMuted > 0 || Settings.IsDisabled(Event)) return;
    if (!FSchemeLoaded) LoadScheme();
    const std::string Custom = Settings.CustomSound(CustomSoundEventOf(Event));
    if (!Custom.empty()) {
        PlaySoundData(Custom, {}, Event, NoOverlap);
        return;
    }
    if (FScheme && FScheme->HasSound(Event)) {
        PlaySoundData({}, FScheme->Wave(Event), Event, NoOverlap);
        return;
    }
    static constexpr uint32_t Beeps[] = {MB_ICONEXCLAMATION, MB_ICONHAND, MB_ICONASTERISK,
                                         MB_ICONQUESTION};
    // The offset from seFirstMessage picks the beep, so the message identifiers must be
    // consecutive, at most four, and in the order of Beeps.
    if (Event >= seFirstMessage && Event <= seLastMessage)
        PlaySystemBeep(Beeps[Event - seFirstMessage]);
}

bool TSoundManager::HasSchemeSound(int32_t Event) {
    if (!FSchemeLoaded) LoadScheme();
    return FScheme && FScheme->HasSound(Event);
}

bool TSoundManager::HasEventSound(int32_t Event) {
    // A custom file answers without loading the scheme. Muting, disabling and the system beeps
    // play no part in the answer.
    return !Settings.CustomSound(CustomSoundEventOf(Event)).empty() || HasSchemeSound(Event);
}

void TSoundManager::LoadScheme() {
    UnloadScheme();
    // Sounds are off while the message box may be open: FSchemeLoaded is still false then, and an
    // event played from there would start loading again.
    DisableSounds();
    FScheme = std::make_unique<TSoundScheme>();
    if (!Settings.SchemeFile.empty()) {
        const std::string File = ResolveDataFile(Settings.SchemeFile);
        if (!FScheme->Load(File)) {
            const TModalResult R = ShowMsgDlg(
                FillPattern("File \"%s\" is corrupted, or is not a valid data plugin.\rDo you "
                            "wish to retain this data plugin and make another attempt later?",
                            {Settings.SchemeFile}),
                mtWarning, mbYesNo);
            // No forgets the scheme, Yes keeps its name for a later load. Either way an empty
            // scheme takes its place and counts as loaded, so the question does not return with
            // every event.
            if (R == mrNo) Settings.SchemeFile.clear();
            FScheme = std::make_unique<TSoundScheme>();
        }
    }
    EnableSounds();
    FSchemeLoaded = true;
}

void TSoundManager::UnloadScheme() {
    // The single-sound way's sound is stopped with the scheme it may come from; the mixer's
    // voices hold their own copies of the samples, so they may go on playing.
    if (FSystemOutput) FSystemOutput->PlaySound({}, {}, spSync);
    FScheme.reset();
    FSchemeLoaded = false;
}

void TSoundManager::DropFinished() {
    if (!FOutput) {
        FPlaying.clear();
        return;
    }
    // Finished voices are also handed to Stop before their numbers are forgotten, since nothing
    // else here would refer to them again.
    std::erase_if(FPlaying, [this](const TPlaying& P) {
        if (FOutput->Playing(P.Voice)) return false;
        FOutput->Stop(P.Voice);
        return true;
    });
}

bool TSoundManager::PlaySoundData(const std::string& FileName, std::span<const uint8_t> Data,
                                  int32_t Event, bool NoOverlap) {
    bool Started = false;
    // The return value tells whether the request is settled, Started whether its sound is playing.
    // Only an unsettled request goes on to the single-sound way; a dropped one is settled without
    // a sound.
    if (PlayStreamed(FileName, Data, Event, NoOverlap, Started)) return Started;
    return PlaySystemWay(FileName, Data);
}

bool TSoundManager::PlayStreamed(const std::string& FileName, std::span<const uint8_t> Data,
                                 int32_t Event, bool NoOverlap, bool& Started) {
    // A sound that must be heard to its end before the caller goes on takes the other way.
    if (!StreamedWayOn() || !AsyncPlay) return false;
    if (!FOutput->Open()) {
        FStreamedOff = true; // the rest of the run plays one sound at a time
        return false;
    }
    // Must come before both checks below, or sounds that have ended would still count as playing.
    DropFinished();
    if (NoOverlap && std::any_of(FPlaying.begin(), FPlaying.end(),
                                 [Event](const TPlaying& P) { return P.Event == Event; })) {
        // Counts as started, because the event is already being heard.
        Started = true;
        return true;
    }
    // With five sounds playing a sixth still starts; with six, only the listed events do.
    if (FPlaying.size() > MaxPlayingSounds &&
        std::find(std::begin(AlwaysStartEvents), std::end(AlwaysStartEvents), Event) ==
            std::end(AlwaysStartEvents))
        return true; // dropped
    const int32_t Voice = FileName.empty() ? FOutput->Start(Data) : FOutput->StartFile(FileName);
    if (Voice <= 0) {
        // A wave the output could not take (also an unreadable file or one without sound)
        // ends the streamed way for the run; the single-sound way has the request.
        FStreamedOff = true;
        return false;
    }
    FPlaying.push_back({Voice, Event});
    Started = true;
    return true;
}

bool TSoundManager::PlaySystemWay(const std::string& FileName, std::span<const uint8_t> Data) {
    if (!FSystemOutput) return false;
    // Stops the current sound first, unless the caller asked to keep it; then the flags below tell
    // the output neither to stop it nor to wait.
    if (!KeepCurrentSound) FSystemOutput->PlaySound({}, {}, spSync);
    uint32_t Flags = (AsyncPlay ? spAsync : spSync) | spNoDefault;
    if (KeepCurrentSound) Flags |= spNoStop | spNoWait;
    // An asynchronous play from memory may read Data after this returns. The scheme's stored wave
    // lasts that long, as UnloadScheme stops the sound before freeing it.
    Flags |= FileName.empty() ? spMemory : spFileName;
    const uint64_t Before = platform::GetTickCount64();
    const bool Ok = FSystemOutput->PlaySound(FileName, Data, Flags);
    // Only asynchronous plays are judged, as a synchronous one is expected to take time. 100 ms
    // counts as slow, 99 does not.
    SlowPlay = AsyncPlay && platform::GetTickCount64() - Before > SlowPlayMs;
    // The wish to keep the current sound holds until one play succeeds; a failed one leaves it
    // set.
    if (Ok && KeepCurrentSound) KeepCurrentSound = false;
    return Ok;
}

bool TSoundManager::PlayEventSound(int32_t Event) {
    if (!FSchemeLoaded) LoadScheme();
    const std::string Custom = Settings.CustomSound(CustomSoundEventOf(Event));
    // Plays regardless of muting and disabling, and without a beep as a last resort. The sound is
    // listed under event 0, so it does not hold back a later NoOverlap play of the same event.
    if (!Custom.empty()) return PlaySoundData(Custom, {}, 0);
    if (FScheme && FScheme->HasSound(Event)) return PlaySoundData({}, FScheme->Wave(Event), 0);
    return false;
}

size_t TSoundManager::PlayingCount() {
    DropFinished();
    return FPlaying.size();
}

void TSoundManager::StopAll() {
    // Reaches the mixer's voices only; a sound of the single-sound way is stopped by UnloadScheme
    // or by the next play.
    if (FOutput)
        for (const TPlaying& P : FPlaying)
            FOutput->Stop(P.Voice);
    FPlaying.clear();
}

TSoundManager* GetSoundManager() {
    // Null until a manager is registered and again after that one is destroyed, so callers must
    // check.
    return TheSoundManager;
}

void SetSoundManager(TSoundManager* Manager) {
    TheSoundManager = Manager;
}

} // namespace mv
