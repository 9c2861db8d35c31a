/*
 * Passes the program's sound requests on to the sound manager, looked up anew for each request:
 * without one, requests do nothing and queries give a fixed answer. Both ways of playing an event
 * end in the manager's PlayEvent and differ in how they choose its second argument. The one state
 * kept here is a mark that affects the next play request.
 */
#include "shell/ProgramSounds.h"

#include <utility>

#include "docwindow/DocForm.h"
#include "shell/DocDispatcher.h"
#include "shell/SoundEvents.h"
#include "shell/SoundManager.h"

namespace mv {

namespace {

// A repeat count of 1 is not yet a held key; without an active document or its window the answer
// is false.
bool KeyHeldDown() {
    TDoc* Doc = GetActiveDoc();
    TDocForm* Form = Doc ? DocFormOf(*Doc) : nullptr;
    return Form && Form->KeyRepeatCount() >= 2;
}

} // namespace

void PlayProgramEvent(int32_t Event) {
    TSoundManager* M = GetSoundManager();
    if (!M) return;
    // For example, 2300 passes true at repeat count 2 but false at 1, while seSafeCopy passes true
    // whatever the keys do.
    const bool Repeatable = Event == 2300 || Event == 2320 || Event == 2340 || Event == 12400;
    M->PlayEvent(Event, Event == seSafeCopy || (Repeatable && KeyHeldDown()));
}

// A request for another event uses up the mark too: after SetCurrentTag(2300), playing 2320 clears
// it, and a later 2300 goes the ordinary way.
void TProgramSounds::PlayEvent(int32_t Event) {
    // The mark holds for the request it was set for only.
    const bool Tagged = std::exchange(FCurrentTag, 0) == Event;
    TSoundManager* M = GetSoundManager();
    if (Tagged && M)
        M->PlayEvent(Event, true);
    else
        PlayProgramEvent(Event);
}
void TProgramSounds::SetCurrentTag(int32_t Event) {
    FCurrentTag = Event;
}
bool TProgramSounds::KeystrokeSoundEnabled() {
    TSoundManager* M = GetSoundManager();
    return M && M->KeystrokeSoundEnabled();
}
bool TProgramSounds::HasEventSound(int32_t Event) {
    TSoundManager* M = GetSoundManager();
    return M && M->HasEventSound(Event);
}
bool TProgramSounds::IsEventDisabled(int32_t Event) {
    TSoundManager* M = GetSoundManager();
    // Without a manager every event counts as disabled.
    return !M || M->Settings.IsDisabled(Event);
}
void TProgramSounds::DisableEvent(int32_t Event) {
    if (TSoundManager* M = GetSoundManager()) M->Settings.SetDisabled(Event, true);
}
void TProgramSounds::DisableSounds() {
    if (TSoundManager* M = GetSoundManager()) M->DisableSounds();
}
void TProgramSounds::EnableSounds() {
    if (TSoundManager* M = GetSoundManager()) M->EnableSounds();
}
void TProgramSounds::SetNoInterrupt(bool On) {
    if (TSoundManager* M = GetSoundManager()) M->KeepCurrentSound = On;
}
bool TProgramSounds::AsyncFailed() {
    TSoundManager* M = GetSoundManager();
    return M && M->SlowPlay;
}
void TProgramSounds::ClearAsyncFailed() {
    if (TSoundManager* M = GetSoundManager()) M->SlowPlay = false;
}
std::vector<int32_t> TProgramSounds::AllSoundEvents() {
    std::vector<int32_t> Events;
    // Needs no manager, and disabled events are listed too.
    for (const TSoundEvent& E : NamedSoundEvents())
        Events.push_back(E.Id);
    return Events;
}
void TProgramSounds::ClearDisabledEvents() {
    if (TSoundManager* M = GetSoundManager()) M->Settings.DisabledEvents.clear();
}

} // namespace mv
