// The program's sound events: each numeric event with the tag that names it inside a sound
// scheme and, for the events the settings dialog lists, its display name.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "foundation/SoundIds.h"

namespace mv {

struct TSoundEvent {
    int32_t Id;
    const char* Tag;
    const char* DisplayName; // null: not listed in the settings dialog
};

// Every event, in identifier order (110).
std::span<const TSoundEvent> SoundEventTable();
// The 69 events with a display name, in the dialog's order.
std::span<const TSoundEvent> NamedSoundEvents();
// The event a scheme tag names (exact, case-sensitive), or -1.
int32_t SoundEventOfTag(const std::string& Tag);
// The tag of an event, or null.
const char* SoundEventTag(int32_t Id);

} // namespace mv
