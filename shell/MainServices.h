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
    // ---- DocDispatcher.cpp, StartupDocs.cpp: the open-document list ----------------------
    virtual void UpdateUI() {}
    virtual void UpdateDocCaptions() {}
    virtual void SetStatusMode(int /*Mode*/) {}
    // The document bar: shown in the current mode (option "DocBar", full-screen layout);
    // a button added or deleted; the bar rebuilt at the next refresh; the active document's
    // button marked at the next refresh.
    virtual bool DocBarVisible() { return false; }
    virtual void AddDocBarButton(TDoc&, const std::string& /*Caption*/,
                                 const std::string& /*Hint*/) {}
    virtual void DeleteDocBarButton(TDoc&) {}
    virtual void RequestDocBarRebuild() {}
    virtual void RequestActiveDocButton() {}
    // The document's window becomes an MDI child of the main window (which shows it),
    // maximised when asked; window animation stays off meanwhile.
    virtual void ShowDocWindow(TDoc&, bool /*Maximize*/) {}
    // The Didido Vori's window stops being an MDI child and is hidden.
    virtual void HideDocWindow(TDoc&) {}
    // Whether the document's window is maximised and is the active MDI child.
    virtual bool DocWindowMaximized(TDoc&) { return false; }
    virtual bool IsActiveDocWindow(TDoc&) { return false; }
    // The last document closed: the tool windows (find and replace, insert symbol, go to,
    // overused words) are hidden.
    virtual void AllDocumentsClosed() {}
    // Runs a command of the command manager; false when none ran (no command manager).
    virtual bool ExecuteCommand(int32_t /*Command*/) { return false; }
    virtual bool IsTerminating() { return false; }
    // Ends the main loop when it next looks (printing from the command line).
    virtual void PostQuit() {}
    // Sounds off (and on again) around start-up questions and the new document at start-up.
    virtual void MuteSounds(bool /*Mute*/) {}
    // The deferred start of the Didido Vori (the idle handler runs it).
    virtual void RequestDididoVoriStart() {}
    // The desktop's recent-documents list takes a file.
    virtual void AddToSystemRecentDocs(const std::string& /*FileName*/) {}
    // The program registers itself again for files of an extension (with its dot).
    virtual void ReassociateExtension(const std::string& /*Ext*/) {}
    // The main window's Open Document dialog: the title, the folder it opens in and the file
    // name (in: proposed, out: the chosen full path); TemplatePreview: the preview follows
    // the option "TemplateDlgPreview" instead of "OpenDlgPreview". False: cancelled.
    struct TOpenDocDialog {
        std::string Title, Folder, FileName;
        bool TemplatePreview = false;
    };
    virtual bool OpenDocumentDialog(TOpenDocDialog& /*Dialog*/) { return false; }
    // ---- end of DocDispatcher.cpp, StartupDocs.cpp ----

    // ---- MainForm.cpp: the main window's document area and modes --------------------------
    // Brings the document's window to the front of the document area and makes it active.
    virtual void ActivateDocWindow(TDoc&) {}
    // Full-screen mode on or off (the full-screen command's work).
    virtual void SetFullScreenMode(bool /*On*/) {}
    // ---- end of MainForm.cpp ----

    // ----
};

// The installed main-window services; a harmless default object until the main window
// installs its own. SetMainServices(nullptr) puts the default back.
TMainServices& MainServices();
void SetMainServices(TMainServices* Services);

} // namespace mv
