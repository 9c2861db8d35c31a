// The command manager: every user action (menu item, toolbar button, hot key, dialog button)
// runs through it as a numeric command. It tests whether a command is enabled, dispatches it
// by identifier range to that range's handler, answers the check state of a command for menus
// and toolbars, and keeps the state bits that several units share while commands run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/CommandIds.h"
#include "foundation/Formats.h"
#include "shell/commands/CommandTexts.h"

namespace mv {

class TDoc;
class TCommandManager;
struct TContextClick;
namespace platform {
class TMenu;
class TMenuItem;
class TObject;
} // namespace platform

// Bits of TCommandManager::StateFlags. A set bit stays until its clearer runs.
struct TCommandStateFlags {
    enum : uint32_t {
        ClipboardChanged = 0x1,        // the clipboard changed; the paste test reads it again
        ClipCopyNoPrivateFormat = 0x4, // a clip is copied: no private clipboard format
        SpellMenuRun = 0x8,            // a spellcheck started from the spelling menu runs
        FavoritesStale = 0x10,         // the favourites submenu must be rebuilt
        RecentDocsStale = 0x20,        // the recent-documents submenu must be rebuilt
        WindowListStale = 0x40,        // the window-list submenu must be rebuilt
        FromPopupMenu = 0x80,          // the running command was chosen from a context menu
        ListGalleryPick = 0x100,       // a list format was picked from a toolbar gallery
        AltToolbarPopup = 0x200,       // the popup being refreshed belongs to toolbar 3 or 4
        BrushApplying = 0x400,         // the Format Brush applies its stored format
        EditWholeList = 0x2000,        // the list dialog edits the whole list
        CopyAsHtml = 0x4000,           // the running copy also puts HTML on the clipboard
        CancellableRun = 0x8000,       // a long operation that Escape may stop is running
        CancelRequested = 0x10000,     // Escape asked the running long operation to stop
    };
    static constexpr uint32_t Initial =
        ClipboardChanged | FavoritesStale | RecentDocsStale | WindowListStale;
};

// The formats a command's check state is read from: the Format Brush's stored formats or the
// command document's current formats (fields that differ across the selection not set).
struct TCommandFormats {
    TCharFormat Char{};
    TParFormat Par{};
    bool FromBrush = false; // the Format Brush's stored formats
    bool FromDoc = false;   // the command document's current formats
};

// The font-format clipboard: what Copy Font Format copied, and the character format the
// Format Brush holds.
struct TFontFormatClipboard {
    bool Filled = false;
    TCharFormat CharFormat{};
};
extern TFontFormatClipboard FontFormatClipboard;

// The commands that show and change the Format Brush's stored formats while it is on.
bool IsBrushAttributeCommand(int32_t Command);

// The handler of one identifier range (file, edit, view, ... commands). The start-up root
// registers one for each range; a range without one refuses its commands.
class TCommandHandler {
public:
    virtual ~TCommandHandler() = default;
    // Runs a command whose enabled test passed. Param is the parameter of a parameterised
    // command, null for a plain one. False: this handler does not carry out the command.
    virtual bool Execute(TCommandManager& Manager, int32_t Command, const void* Param) = 0;
    // The range's enabled test. The default is the range's rule for commands without a
    // condition of their own: enabled when a command document exists (help: always).
    virtual bool IsEnabled(TCommandManager& Manager, int32_t Command);
    // The check state (0 checked, 1 not checked, 2 mixed) of a command that the manager's own
    // table does not answer.
    virtual int GetState(TCommandManager& /*Manager*/, int32_t /*Command*/,
                         const TCommandFormats& /*Formats*/) {
        return 1;
    }
};

// What the command manager asks of the units around it (open-document list, hot-key
// manager, toolbar manager, clipboard manager). Every method has a harmless default; the
// start-up root installs the real one.
class TCommandHost {
public:
    virtual ~TCommandHost() = default;
    // ---- The open-document list
    virtual TDoc* ActiveDoc() { return nullptr; }
    // ---- The hot-key manager
    // The text of the first key bound to Command; empty when none.
    virtual std::string FirstKeyText(int32_t /*Command*/) { return {}; }
    // Escape as a system-wide hot key while a cancellable operation runs.
    virtual void RegisterEscHotKey() {}
    virtual void UnregisterEscHotKey() {}
    // ---- The toolbar manager and its settings
    virtual void CloseOverflowWindows() {}
    virtual bool DoubleCtrlSwitch() { return false; }
    virtual bool ToolbarVisible(int /*Toolbar*/) { return false; }
    virtual bool LargeButtons() { return false; }
    virtual bool DropDownMenus() { return false; }
    virtual bool ComboBoxHints() { return false; }
    // ---- The clipboard manager
    // Opens the clipboard with one attempt, reads whether it holds something the program can
    // paste and closes it again; nullopt when it could not be opened.
    virtual std::optional<bool> ReadCanPaste() { return false; }
    virtual bool DididoVoriCollects() { return false; }
    // ---- Popups and dialogs
    // Hides the clip-name and word-completion popups (the default hides the window layer's).
    virtual void HidePopupWindows();
    // Shows the dialog that announces the commands new since the last run.
    virtual void ShowNewCommands(const std::vector<int32_t>& /*Commands*/) {}
};

// The one command manager of the program (GetCommandManager) and its state.
class TCommandWindows;

class TCommandManager : public TCommandTextContext {
public:
    TCommandManager();
    ~TCommandManager() override;
    TCommandManager(const TCommandManager&) = delete;
    TCommandManager& operator=(const TCommandManager&) = delete;

    // The host (null: the defaults). Not owned.
    void SetHost(TCommandHost* Host) { FHost = Host; }
    TCommandHost& Host();
    // The windows that carry out commands above the shell (null: none). Not owned.
    void SetCommandWindows(TCommandWindows* Windows) { FWindows = Windows; }
    TCommandWindows* CommandWindows() const { return FWindows; }

    // Handlers by range; the manager owns them. One handler may serve several ranges.
    void AddHandler(std::unique_ptr<TCommandHandler> Handler,
                    std::initializer_list<TCommandRange> Ranges);
    TCommandHandler* Handler(TCommandRange Range) const { return FHandlers[size_t(Range)]; }
    void RemoveHandlers();

    // Runs a plain command: hides the popups, skips a disabled command silently, clears the
    // command document's pending Click & Type mark for editing commands and dispatches by
    // range; always records the time of the last user activity and closes the toolbars'
    // overflow windows. True when the command was dealt with (carried out, skipped as
    // disabled, or outside every range); false when its range's handler refused it.
    bool Execute(int32_t Command);
    // The same for a parameterised command (identifiers from 200000 up).
    bool ExecuteWithParam(int32_t Command, const void* Param);
    bool IsCommandEnabled(int32_t Command);
    // 0 checked, 1 not checked, 2 mixed (the selection holds both values).
    int GetCommandState(int32_t Command);
    bool IsCommandChecked(int32_t Command) { return GetCommandState(Command) == 0; }
    // The pinned TargetDoc, else the active document; null when no document is open.
    TDoc* GetCommandDoc();
    // The enabled rule of a range for commands without a condition of their own.
    bool RangeDefaultEnabled(int32_t Command);
    // The formats GetCommandState reads for Command.
    TCommandFormats CommandFormats(int32_t Command);
    // The paste test of 3360, 3380 and 3400 (reads the clipboard again after a change).
    bool PasteAvailable();
    // The cut, copy, paste and clear messages (0x300-0x303) run 3420, 3340, 3360 and 3200;
    // true (message result 1) for those, false for any other message.
    bool HandleClipboardMessage(uint32_t Message);

    // ---- Texts
    void LoadCommandTables() { Texts.LoadCommandTables(); }
    std::string GetCommandHint(int32_t Command, bool WithHotKey, bool WithCategory = false,
                               bool Quiet = false) {
        return Texts.GetCommandHint(Command, WithHotKey, WithCategory, Quiet, *this);
    }
    std::string GetCommandCaption(int32_t Command, bool KeepAmpersands) {
        return Texts.GetCommandCaption(Command, KeepAmpersands, *this);
    }
    // The text of a menu item: the caption with its access keys, a tab and the text of the
    // command's first hot key when it has one.
    std::string GetCommandMenuText(int32_t Command);
    // A command's hint and identifier, as the customisation dialogs list them.
    struct TCategoryCommand {
        std::string Hint;
        int32_t Command = 0;
    };
    // Adds the commands of the categories in the set (bit n: row n), each command once.
    void ListCategoryCommands(std::vector<TCategoryCommand>& List, uint32_t Categories);
    // Collects the commands new since the stored LastRunVer into NewCommands and announces
    // them; nothing when LastRunVer is not below ProgramVersion.
    void CollectNewCommands(int32_t ProgramVersion);

    // ---- State bits
    bool StateFlag(uint32_t Bits) const { return (StateFlags & Bits) != 0; }
    void SetStateFlag(uint32_t Bits, bool On) {
        StateFlags = On ? (StateFlags | Bits) : (StateFlags & ~Bits);
    }
    bool CancelRequested() const { return StateFlag(TCommandStateFlags::CancelRequested); }
    bool CancellableRun() const { return StateFlag(TCommandStateFlags::CancellableRun); }
    // Escape while a cancellable operation runs: asks it to stop and gives Escape back.
    void RequestCancel();

    // ---- TCommandTextContext
    int ToolMode() override;
    bool ActiveDocHasSelection() override;
    std::string FirstKeyText(int32_t Command) override { return Host().FirstKeyText(Command); }
    bool DoubleCtrlSwitch() override { return Host().DoubleCtrlSwitch(); }

    // ---- Fields
    TCommandTexts Texts;
    uint8_t CanPasteCache = 0;
    // Pinned document commands act on; null: the active document. Pin it with
    // TTargetDocScope.
    TDoc* TargetDoc = nullptr;
    // What the right click found that opened the context menu whose commands run or are
    // asked now; null outside a context menu. Passed with TContextClickScope.
    const TContextClick* ContextClick = nullptr;
    uint32_t StateFlags = TCommandStateFlags::Initial;
    std::vector<std::string> FavoriteFiles;
    std::vector<int32_t> NewCommands;

private:
    int StandardState(int32_t Command, const TCommandFormats& F, TDoc* Doc, bool& Known);
    bool Dispatch(TCommandRange Range, int32_t Command, const void* Param);

    TCommandHost* FHost = nullptr;
    TCommandWindows* FWindows = nullptr;
    std::vector<std::unique_ptr<TCommandHandler>> FOwned;
    std::array<TCommandHandler*, CommandRangeCount> FHandlers{};

    // ---- Menus (commands/MenuBinding.cpp, DynamicMenus.cpp) ------------------------------
public:
    // Gives every command item of the tree (children first) the click handler
    // MenuItemClick, unless it has one, and its caption form: cut before its tab, with the
    // text of the command's first hot key while the option ShowHotKeys is on. Binding again
    // gives the same result. Null does nothing.
    void BindMenu(platform::TMenu* Menu);
    // Command images in the menu's items (none exist yet: without Show the images go).
    void SetMenuImages(platform::TMenu* Menu, bool Show);
    // Refreshes the enabled, checked, visible and default states of a whole menu tree and
    // the captions that depend on the document (Undo, Redo, side by side, the context-menu
    // headers and note items).
    void UpdateMenu(platform::TMenu* Menu);
    // The click of an item (or any component) with a command in its Tag: runs it, marked as
    // chosen from a popup menu when the item's menu is one.
    void MenuItemClick(platform::TObject* Sender);
    // The toolbars' tool buttons show the mouse tool or a tool colour again.
    void RepaintToolStates();
    // The Format Brush's held format changed: a held style name goes when the stored
    // formats are not both entirely unset.
    void FormatBrushFormatChanged();
    // The three generated lists: each does nothing unless its stale flag is set, regenerates
    // every occurrence of its list in the main menu and clears the flag.
    void UpdateFavoritesMenu();
    void UpdateRecentDocsMenu();
    void UpdateWindowListMenu();
    // Generate one list into Parent from Index on (the position after its start marker).
    void InsertFavoritesItems(platform::TMenuItem* Parent, int Index);
    void InsertRecentDocItems(platform::TMenuItem* Parent, int Index);
    void InsertWindowListItems(platform::TMenuItem* Parent, int Index);
    // Handlers of the generated items: open the favourite (the shortcut's target) or the
    // recent document at index -Tag.
    void FavoriteItemClick(platform::TObject* Sender);
    void RecentDocItemClick(platform::TObject* Sender);
    // The name checks of the new-bookmark and rename-clip prompts; each failure is told in an
    // information box. ClipFileName: the clip being renamed (its extension is the one
    // compared); ClipFolder: the clip library's selected folder.
    bool ValidateBookmarkName(const std::string& Name);
    bool ValidateClipName(const std::string& Name, const std::string& ClipFileName,
                          const std::string& ClipFolder);
    // Moves the active document's caret to the bookmark at Index of its sorted names.
    void GoToBookmarkByIndex(int Index);
    // The favourites folder (option FavFolder) and the shortcut files the last regeneration
    // found there (FavoriteFiles; an empty subfolder as its name with a trailing "/").
    std::string FavoritesFolder() const;
    void CollectFavoriteFiles();
};

// A file of a recent-files list as its menu item shows it: the path shortened to the lists'
// width on the main window and escaped for a menu caption.
std::string RecentFileCaption(const std::string& Path);

// The program's command manager, made on first use and freed by FreeCommandManager.
TCommandManager& GetCommandManager();
void FreeCommandManager();

// Pins a document as the command document for the scope and puts the previous one back.
class TTargetDocScope {
public:
    TTargetDocScope(TCommandManager& Manager, TDoc* Doc)
        : FManager(Manager), FPrevious(Manager.TargetDoc) {
        Manager.TargetDoc = Doc;
    }
    ~TTargetDocScope() { FManager.TargetDoc = FPrevious; }
    TTargetDocScope(const TTargetDocScope&) = delete;
    TTargetDocScope& operator=(const TTargetDocScope&) = delete;

private:
    TCommandManager& FManager;
    TDoc* FPrevious;
};

// Hands a context click to the commands run or asked in the scope, and puts the previous one
// back.
class TContextClickScope {
public:
    TContextClickScope(TCommandManager& Manager, const TContextClick& Click)
        : FManager(Manager), FPrevious(Manager.ContextClick) {
        Manager.ContextClick = &Click;
    }
    ~TContextClickScope() { FManager.ContextClick = FPrevious; }
    TContextClickScope(const TContextClickScope&) = delete;
    TContextClickScope& operator=(const TContextClickScope&) = delete;

private:
    TCommandManager& FManager;
    const TContextClick* FPrevious;
};

// Sets (or clears) state bits for the scope and puts their previous values back.
class TStateFlagScope {
public:
    TStateFlagScope(TCommandManager& Manager, uint32_t Bits, bool On = true)
        : FManager(Manager), FBits(Bits), FPrevious(Manager.StateFlags & Bits) {
        Manager.SetStateFlag(Bits, On);
    }
    ~TStateFlagScope() { FManager.StateFlags = (FManager.StateFlags & ~FBits) | FPrevious; }
    TStateFlagScope(const TStateFlagScope&) = delete;
    TStateFlagScope& operator=(const TStateFlagScope&) = delete;

private:
    TCommandManager& FManager;
    uint32_t FBits;
    uint32_t FPrevious;
};

// A long operation that Escape may stop: clears CancelRequested, sets CancellableRun and
// registers Escape; at the end unregisters Escape and clears CancellableRun (CancelRequested
// stays for the operation's owner to read).
class TCancellableRunScope {
public:
    explicit TCancellableRunScope(TCommandManager& Manager);
    ~TCancellableRunScope();
    TCancellableRunScope(const TCancellableRunScope&) = delete;
    TCancellableRunScope& operator=(const TCancellableRunScope&) = delete;

private:
    TCommandManager& FManager;
};

} // namespace mv
