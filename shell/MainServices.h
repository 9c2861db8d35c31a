// What the shell's units need of the main window (TMainForm): the window itself is built on
// top of them, so they reach it through this interface. The main window installs its object
// at start-up; every method has a harmless default, so the command manager, the hot-key
// manager and the open-document list work in tests without a main window.
#pragma once

#include <cstdint>
#include <string>

namespace mv {

class TDoc;

class TMainServices {
public:
    virtual ~TMainServices() = default;

    // ---- Interface refresh (request flags carried out at idle time) -----------------------
    virtual void RequestUpdateUI() {}

    // ---- Progress and status --------------------------------------------------------------
    virtual void BeginProgress(int32_t /*Total*/, const std::string& /*Message*/) {}
    virtual void SetProgress(int32_t /*Done*/) {}
    virtual void EndProgress() {}

    // Each unit adds the members it needs below, in one block named after its file, at the
    // end of the class.
    // ---- commands/CommandManager.cpp ----
    // The main window's mouse tool (0 none, 1 Easy Hand, 2 Format Brush, 3 Magnifying Glass,
    // 4 Highlight, 5 Font Color, 6 pick a format from the document).
    virtual int ToolMode() { return 0; }
    // The main window is in full-screen mode.
    virtual bool FullScreen() { return false; }
    // ----
};

// The installed main-window services; a harmless default object until the main window
// installs its own. SetMainServices(nullptr) puts the default back.
TMainServices& MainServices();
void SetMainServices(TMainServices* Services);

} // namespace mv
