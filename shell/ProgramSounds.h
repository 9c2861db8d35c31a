// The sound manager as the rest of the program reaches it: the sound-event hook and the
// document window's sound role.
#pragma once

#include "docwindow/Hooks.h"

namespace mv {

// Plays an event through the program's sound manager. The safe-copy sound, and a delete,
// copy, paste or break sound while its key repeats, start nothing while the same event still
// sounds.
void PlayProgramEvent(int32_t Event);

// The document window's questions about sounds, answered by the sound manager.
class TProgramSounds : public TDocWindowSounds {
public:
    void PlayEvent(int32_t Event) override;
    bool KeystrokeSoundEnabled() override;
    bool HasEventSound(int32_t Event) override;
    bool IsEventDisabled(int32_t Event) override;
    void DisableEvent(int32_t Event) override;
    void DisableSounds() override;
    void EnableSounds() override;
    void SetNoInterrupt(bool On) override;
    // The next play of Event starts nothing while a sound of that event still plays (a held
    // key does not restart its sound).
    void SetCurrentTag(int32_t Event) override;
    bool AsyncFailed() override;
    void ClearAsyncFailed() override;
    std::vector<int32_t> AllSoundEvents() override;
    void ClearDisabledEvents() override;

private:
    int32_t FCurrentTag = 0;
};

} // namespace mv
