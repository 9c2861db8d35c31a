// The program's start-up root: the one place that creates the global managers and installs
// the hooks the libraries leave open, in the order the program starts. Later subsystems
// (layout, window, shell, proofing) add their hooks here.
#pragma once

#include <memory>

#include "app/ShellRoot.h"

namespace mv {

class TMsgDlgHost;
class TLinkHost;
class TOptionalAnswers;

// Runs the start-up steps and installs every hook; the destructor undoes
// them in reverse (hooks back to their defaults, managers freed). One lives for the whole
// run of the program; the window layer's application object must exist first.
class TStartupRoot {
public:
    TStartupRoot();
    ~TStartupRoot();
    TStartupRoot(const TStartupRoot&) = delete;
    TStartupRoot& operator=(const TStartupRoot&) = delete;

private:
    // Objects behind interface hooks, owned for the run.
    std::unique_ptr<TLinkHost> FLinkHost;
    std::unique_ptr<TOptionalAnswers> FOptionalAnswers;
    // The shell's managers and the hosts behind its hooks.
    TShellRootPtr FShell;
};

// The steps of TStartupRoot, for programs and tests that need them one by one.
// Unit initialisation: default code pages and the default format records.
void InitUnits();
// The global managers (fonts, colours, kerning, styles, tabs, keyboard layouts, off-screen
// bitmaps) and the default formats' fonts; FreeGlobalManagers frees them in reverse.
void CreateGlobalManagers();
void FreeGlobalManagers();
// Installs the hooks of every library with the implementations that exist today.
void InstallStartupHooks(TLinkHost& LinkHost, TOptionalAnswers& OptionalAnswers);
// Puts every library's hooks back to their defaults.
void ResetStartupHooks();

} // namespace mv
