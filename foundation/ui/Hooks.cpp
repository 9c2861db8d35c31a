/*
 * Keeps the single hook set, returned by reference and replaced as a whole.
 */
#include "foundation/ui/Hooks.h"

namespace mv {

namespace {
TFoundationUiHooks Installed;
} // namespace

const TFoundationUiHooks& FoundationUiHooks() {
    return Installed;
}

void SetFoundationUiHooks(const TFoundationUiHooks& Hooks) {
    Installed = Hooks;
}

} // namespace mv
