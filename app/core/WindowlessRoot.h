// The start-up root's windowless part: what the program starts before any window. It runs
// every unit's initialisation, owns the process-wide managers and installs the hooks that need
// no window (layout services, file services, picture codecs, hyphenation, fonts and lists).
// The program's root (app/Startup.h) starts with it and adds the windows and the shell; tools
// and tests that load, lay out, render or convert documents without a window start it alone.
#pragma once

#include <memory>

namespace mv {

class TLinkHost;
class TOptionalAnswers;
class TDocLayoutServices;
struct TGlobalManagers;

// One lives at a time. The destructor undoes the start in reverse: hooks back to their
// defaults, managers freed, the global manager pointers back to what they were before.
class TWindowlessRoot {
public:
    TWindowlessRoot();
    ~TWindowlessRoot();
    TWindowlessRoot(const TWindowlessRoot&) = delete;
    TWindowlessRoot& operator=(const TWindowlessRoot&) = delete;

private:
    // Objects behind interface hooks, owned for the run.
    std::unique_ptr<TLinkHost> FLinkHost;
    std::unique_ptr<TOptionalAnswers> FOptionalAnswers;
    std::unique_ptr<TDocLayoutServices> FLayoutServices;
    // The font, colour, kerning, style, tab and keyboard-layout managers.
    std::unique_ptr<TGlobalManagers> FManagers;
};

} // namespace mv
