/*
 * Stores the program's one hook set.
 */
#include "foundation/Hooks.h"

namespace mv {

namespace {
TFoundationHooks Installed;
} // namespace

const TFoundationHooks& FoundationHooks() {
    return Installed;
}

void SetFoundationHooks(const TFoundationHooks& Hooks) {
    // Copied in place, so references obtained earlier see the change.
    Installed = Hooks;
}

} // namespace mv
