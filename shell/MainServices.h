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

    // ---- HotKeys.cpp, commands/CommandManager.cpp: the main window's modes -----------------
    // The main window shows a document in full-screen mode (Escape leaves it).
    virtual bool FullScreenMode() { return false; }
    // The main window's mouse tool (0 none, 1 Easy Hand, 2 Format Brush, 3 Magnifying Glass,
    // 4 Highlight, 5 Font Color, 6 pick a format from the document).
    virtual int32_t ToolMode() { return 0; }
    // ----
};

// The installed main-window services; a harmless default object until the main window
// installs its own. SetMainServices(nullptr) puts the default back.
TMainServices& MainServices();
void SetMainServices(TMainServices* Services);

} // namespace mv
