#include "docwindow/Hooks.h"

namespace mv {

namespace {
TDocWindowHooks Installed;
TDocWindowHost Defaults;
} // namespace

TPoint& TDocWindowHost::CascadePoint() {
    static TPoint Point;
    return Point;
}

const TDocWindowHooks& DocWindowHooks() {
    return Installed;
}

void SetDocWindowHooks(const TDocWindowHooks& Hooks) {
    Installed = Hooks;
}

TDocWindowHost& WindowHost() {
    return Installed.Host ? *Installed.Host : Defaults;
}

} // namespace mv
