/*
 * Keeps one shared set of hooks, read by reference and overwritten whole.
 */
#include "document/Hooks.h"

namespace mv {

namespace {
TDocumentHooks Installed;
} // namespace

const TDocumentHooks& DocumentHooks() {
    return Installed;
}

void SetDocumentHooks(const TDocumentHooks& Hooks) {
    Installed = Hooks;
}

} // namespace mv
