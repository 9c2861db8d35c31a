/*
 * Holds one set of layout hooks for the whole program; without an installed hyphenator, callers
 * get one that finds no points.
 */
#include "layout/Hooks.h"

namespace mv {

namespace {
TLayoutHooks Installed;
THyphenator NoHyphenation;
} // namespace

const TLayoutHooks& LayoutHooks() {
    return Installed;
}

void SetLayoutHooks(const TLayoutHooks& Hooks) {
    Installed = Hooks;
}

THyphenator& Hyphenator() {
    return Installed.Hyphenator ? *Installed.Hyphenator : NoHyphenation;
}

} // namespace mv
