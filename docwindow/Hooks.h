// The document window's services: what the windows need of the subsystems built on top of
// them, one small role interface per job (key routing, commands, menus, sounds, the status
// bar, mouse tools, the desktop, the open-document list, the clip-name popup, word
// completion, the bullets toolbar, spelling, the side panels), gathered in one
// TDocWindowServices that the start-up root installs with SetDocWindowServices. Every method
// of a role has a harmless default, and a role nobody installs is a do-nothing instance, so
// that windows work in tests without the shell.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "docwindow/ContextClick.h"
#include "docwindow/SearchEngine.h" // SearchEngine.cpp: the default word-separator table
#include "foundation/DocPos.h"
#include "platform/base/Types.h"
#include "platform/ui/Graphics.h"

namespace mv::platform {
class TControl;
class TPopupMenu;
}

namespace mv {

class TDoc;
class TDocForm;
struct TCharFormat;

// ---- ContextMenu.cpp: the spellcheck manager's answer for the word at the caret ----
struct TWordCheck {
    TDocRange Range;             // the word, in one paragraph
    bool Wrong = false;          // misspelt
    bool Doubled = false;        // a doubled word
    bool NoSpellchecker = false; // its language has no spellchecker
    int32_t Language = 0;
    std::string Misspelt, DoubledText;
    std::vector<std::string> Suggestions;  // in the word's language's ANSI code page
    std::vector<std::string> Dictionaries; // file names of the editable dictionaries
};
// What a click in the spelling menu asks of the spellcheck manager.
enum TSpellMenuAction : int {
    smReplace = 1,         // replace the word with suggestion Value
    smAutoCorrect = 2,     // add the autocorrect entry word -> suggestion Value, then replace
    smAddToDictionary = 3, // add the word (the doubled text for a doubled word) to Value
    smEditDictionary = 4,  // edit dictionary Value, the misspelt word remembered
    smLanguage = 5,        // apply language Value to the selection
};

// Each role below is filled by the subsystem named in its heading; until it exists the
// defaults answer "nothing", "no" or 0. A new need goes into the role it belongs to, or into
// a new role.

// ---- Key routing (the shell's hot-key manager and toolbars) ----------------------------------
class TDocWindowKeys {
public:
    virtual ~TDocWindowKeys() = default;
    // A key stroke offered to the hot-key manager; non-zero when it ran a binding.
    virtual int HandleKey(uint8_t /*Shift*/, uint16_t /*Key*/) { return 0; }
    // The system-key messages (Alt+numeric-keypad codes); true when the manager took it.
    virtual bool SysKeyDown(TDocForm&, uint16_t /*Key*/) { return false; }
    virtual bool SysKeyUp(TDocForm&, uint16_t /*Key*/) { return false; }
    virtual bool SysChar(TDocForm&, uint16_t /*Ch*/) { return false; }
    // The manager is collecting an Alt+numeric-keypad code.
    virtual bool InAltCodeState() { return false; }
    // The mark that the manager handled the current key stroke (the character that follows
    // it is ignored); the window clears it after every character.
    virtual bool KeyStrokeHandled() { return false; }
    virtual void ClearKeyStrokeHandled() {}
    // The toolbar manager sees every key down and up first (its double-Ctrl detection).
    virtual void ToolbarKey(uint16_t /*Key*/, bool /*Down*/) {}
};

// ---- Command sink (the shell's command manager) ----------------------------------------------
class TDocWindowCommands {
public:
    virtual ~TDocWindowCommands() = default;
    virtual bool Execute(int32_t /*Command*/) { return false; }
    virtual bool ExecuteWithParam(int32_t /*Command*/, const void* /*Param*/) { return false; }
    virtual bool IsCommandEnabled(int32_t /*Command*/) { return false; }
    // The command's hint text, without its hot key.
    virtual std::string CommandHint(int32_t /*Command*/) { return {}; }
    // The toolbar image of a command (the format buttons take those of their commands).
    virtual bool CommandImage(int32_t /*Command*/, platform::TBitmapPixels& /*Image*/) {
        return false;
    }
    // The 16 x 16 toolbar image of an image identifier (empty: none).
    virtual bool ToolbarImage(int32_t /*ImageId*/, platform::TBitmapPixels& /*Image*/) {
        return false;
    }
    // Runs Show (a context menu's binding, refresh and tracking); the commands run or asked
    // meanwhile act on Click, what the right click found.
    virtual void WithContextClick(const TContextClick& /*Click*/,
                                  const std::function<void()>& Show) {
        Show();
    }
};

// ---- Menus (the main window's popup menus, bound to the command manager) ---------------------
class TDocWindowMenus {
public:
    virtual ~TDocWindowMenus() = default;
    // A popup menu built once from a menu resource and bound to the command manager.
    virtual platform::TPopupMenu* ResourcePopupMenu(const std::string& /*Name*/) { return nullptr; }
    // A command's menu caption with a tab and its first hot key.
    virtual WideString CommandMenuCaption(int32_t /*Command*/) { return {}; }
    // The command manager takes over a menu: its items run their commands, and their
    // enabled, checked and caption states are refreshed now.
    virtual void BindAndUpdateMenu(platform::TPopupMenu*) {}
    // The main window highlights the first item of the menu about to open.
    virtual void HighlightFirstMenuItem() {}
    // The main window's pending user-interface refresh runs now.
    virtual void RunPendingRefresh() {}
    // Shows a built context menu at screen point Pt, keeping Exclude (when given, screen
    // coordinates) uncovered; returns when it has closed. The default pops it up.
    virtual void TrackContextMenu(platform::TPopupMenu* Menu, TPoint Pt, const TRect* Exclude);
};

// ---- Sounds (the shell's sound manager) ------------------------------------------------------
class TDocWindowSounds {
public:
    virtual ~TDocWindowSounds() = default;
    virtual void PlayEvent(int32_t /*Event*/) {}
    virtual bool KeystrokeSoundEnabled() { return false; }
    virtual bool HasEventSound(int32_t /*Event*/) { return false; }
    virtual bool IsEventDisabled(int32_t /*Event*/) { return false; }
    virtual void DisableEvent(int32_t /*Event*/) {}
    virtual void DisableSounds() {}
    virtual void EnableSounds() {}
    virtual void SetNoInterrupt(bool /*On*/) {}
    virtual void SetCurrentTag(int32_t /*Event*/) {}
    // Set when an asynchronous play took more than 99 ms; the window clears it before a play.
    virtual bool AsyncFailed() { return false; }
    virtual void ClearAsyncFailed() {}
    virtual bool PlaysThroughDirectSound() { return true; }
    // Every event of the sound scheme's list (the sound question's "Yes to All").
    virtual std::vector<int32_t> AllSoundEvents() { return {}; }
    virtual void ClearDisabledEvents() {}
};

// ---- Status and progress (the main window's status bar) --------------------------------------
class TDocWindowStatus {
public:
    virtual ~TDocWindowStatus() = default;
    // Status bar mode: 0 panels, 1 text with progress, 2 text only.
    virtual int StatusMode() { return 0; }
    virtual void SetStatusMode(int /*Mode*/) {}
    virtual void SetStatusText(const WideString& /*Text*/) {}
    // The progress bar of a long search: started with its caption and the number of
    // paragraphs, moved to the paragraph reached, ended.
    virtual void StartSearchProgress(const std::string& /*Caption*/, int32_t /*Max*/) {}
    virtual void SearchProgress(int32_t /*Par*/) {}
    virtual void EndSearchProgress() {}
};

// ---- Mouse tools (the main window's tool mode) -----------------------------------------------
class TDocWindowMouseTools {
public:
    virtual ~TDocWindowMouseTools() = default;
    // The mouse tool: 0 none, 1 hand, 2 format brush, 3 magnifying glass, 4 highlighter,
    // 5 font colour, 6 format picker.
    virtual int MouseToolMode() { return 0; }
    virtual void RestoreToolMode(TDoc&) {}
    virtual void RequestCursorRefresh() {}
};

// ---- Desktop queries (the main window and the program's state) -------------------------------
class TDocWindowDesktop {
public:
    virtual ~TDocWindowDesktop() = default;
    virtual bool FullScreen() { return false; }
    // The main window's last cascade point of document windows and its client area size.
    virtual TPoint& CascadePoint();
    virtual TPoint MdiClientSize() { return TPoint{800, 600}; }
    virtual int MdiChildCount() { return 1; }
    // The main window's bounds on the screen; empty: no main window (the Find / Replace window
    // then keeps its place when it grows or shrinks).
    virtual TRect MainWindowBounds() { return TRect{}; }
    // The program is still starting (its deferred start-up message was not handled yet).
    virtual bool StartUpPending() { return false; }
    // The document windows are being arranged anew (full screen, print preview switching):
    // no document paints its pages meanwhile.
    virtual bool ArrangingWindows() { return false; }
    // A damaged-document report is running (the application's exception handler).
    virtual bool DamagedDocReport() { return false; }
    // The print job's picture of the main window's client area and where that area's corner
    // lies on the screen (null: no print job runs).
    virtual const platform::TBitmapPixels* PrintSnapshot(TPoint& /*ScreenOrigin*/) {
        return nullptr;
    }
};

// ---- The open-document list (the shell's document dispatcher) --------------------------------
class TDocWindowDocuments {
public:
    virtual ~TDocWindowDocuments() = default;
    // The document of the active document window changed (null: none).
    virtual void ActiveDocChanged(TDoc*) {}
    // The document the commands work on (the active document window's); null: none.
    virtual TDoc* ActiveDocument() { return nullptr; }
    // The open documents, first to last.
    virtual std::vector<TDoc*> OpenDocuments() { return {}; }
    // Closes a document with its window.
    virtual void CloseDocument(TDoc&) {}
    // The document of a template (the shell's OpenTemplateDoc): an open document of that name,
    // else the file of the templates folder loaded into a windowless document that Owned
    // receives. Null when there is none. Default: loaded from the files library's templates
    // folder.
    virtual TDoc* OpenTemplateDoc(const std::string& Name, std::unique_ptr<TDoc>& Owned);
    // The name of the default template of new documents: the text documents' one (Text) or
    // the general one. Default: none.
    virtual std::string DefaultTemplateName(bool /*Text*/) { return {}; }
    // Files dropped on a document window (the dispatcher's OpenDroppedFiles) at its caret:
    // Mode 1 inserts pictures as pictures and other files' contents, Mode 2 inserts them as
    // hyperlinks. True when anything went in.
    virtual bool OpenDroppedFiles(TDoc&, const std::vector<std::string>& /*Files*/, int /*Mode*/) {
        return false;
    }
    // Inserts pasted files at the document's caret as dropped files are inserted (the
    // shell's insertion mode). True when anything went in.
    virtual bool InsertDroppedFiles(TDoc&, const std::vector<std::string>& /*Files*/) {
        return false;
    }
    // A selection was moved from Source's window into Target's: when the two are the pair
    // shown side by side with synchronised scrolling, the shell scrolls the other of the pair
    // to Target's position plus the pair's vertical offset.
    virtual void MovedBetweenWindows(TDoc& /*Source*/, TDoc& /*Target*/) {}
};

// ---- The clip-name popup (the panels) --------------------------------------------------------
class TDocWindowClipPopup {
public:
    virtual ~TDocWindowClipPopup() = default;
    virtual bool ClipNamePopupShown() { return false; }
    virtual void HideClipNamePopup() {}
    // Control is the popup or one of its controls (the focus went into its list).
    virtual bool ClipNamePopupOwns(const platform::TControl* /*Control*/) { return false; }
    // The range it recorded for the clip name typed so far; false when it recorded none.
    virtual bool ClipNamePopupRange(TDocRange& /*Range*/) { return false; }
    // Its list shows folders (the first entry ends with "\").
    virtual bool ClipNamePopupShowsFolders() { return false; }
    // Shows the popup again for the selected folder.
    virtual void ClipNamePopupOpenFolder() {}
    // The name of the selected entry.
    virtual std::string ClipNamePopupSelection() { return {}; }
    // Its list: selected index, entry count and the rows one page of the list shows.
    virtual int ClipNamePopupIndex() { return 0; }
    virtual int ClipNamePopupCount() { return 0; }
    virtual int ClipNamePopupRows() { return 1; }
    virtual void SetClipNamePopupIndex(int /*Index*/) {}
    // With "ReplaceAsYouType" on: checks the word before the caret against the clip names
    // and shows the popup when one matches.
    virtual void CheckClipNamePopup(TDocForm&) {}
    // Command 5200 ("Insert clip") with the clip to insert set to Name for its duration.
    virtual bool InsertClipNamed(const std::string& /*Name*/) { return false; }
};

// ---- Completion source (proofing: the completion lists of the spellchecker) ------------------
class TDocWindowCompletion {
public:
    virtual ~TDocWindowCompletion() = default;
    // Fills the completion candidates for the word before the caret; empty: none.
    virtual std::vector<WideString> FindCompletions(TDoc&) { return {}; }
    // Where the typed prefix of the last FindCompletions starts; false: it recorded none (the
    // popup then takes the start of the word before the caret).
    virtual bool CompletionPrefixStart(TDoc&, TDocPos& /*Start*/) { return false; }
    // The word-list index of each candidate of the last FindCompletions (-1: a phrase);
    // empty: none known.
    virtual std::vector<int32_t> CompletionWordIndexes(TDoc&) { return {}; }
    // The use count of word WordIndex of the word list grows by Delta.
    virtual void AddCompletionUse(int32_t /*WordIndex*/, int32_t /*Delta*/) {}
    // The use count of Text drops by 1, never below 0, in the word and the phrase list.
    virtual void LowerCompletionUse(const WideString& /*Text*/) {}
    // The completion data changed (the lists are written back later).
    virtual void CompletionDataChanged() {}
    // Counts the words and short phrases of a range into the completion lists.
    virtual void CollectCompletionWords(TDoc&, const TDocRange& /*Range*/) {}
};

// ---- The main window's floating bullets toolbar ----------------------------------------------
class TDocWindowBullets {
public:
    virtual ~TDocWindowBullets() = default;
    virtual bool BulletsToolbarVisible() { return false; }
    // Creates the toolbar when it does not exist; with Reset it returns to its first state;
    // then it is shown.
    virtual void ShowBulletsToolbar(TDoc&, bool /*Reset*/) {}
    // The toolbar updates itself for the document's new selection.
    virtual void UpdateBulletsToolbar(TDoc&) {}
    // Closes the toolbar (its close handler ends bullet mode: TDocForm::EndBulletMode).
    virtual void CloseBulletsToolbar(TDoc&) {}
};

// ---- Spelling (proofing: the spellcheck manager and the autocorrect settings) ----------------
class TDocWindowSpelling {
public:
    virtual ~TDocWindowSpelling() = default;
    // The spellcheck manager checks the word at the caret; false: no word was checked.
    virtual bool CheckWordAtCaret(TDoc&, TWordCheck& /*Result*/) { return false; }
    // An item of the spelling menu was chosen (TSpellMenuAction); Value: the suggestion's,
    // dictionary's index or the language.
    virtual void SpellingMenuChoice(TDoc&, const TWordCheck&, int /*Action*/, int32_t /*Value*/) {}
    // The language history, most recent first.
    virtual std::vector<int32_t> LanguageHistory() { return {}; }
    // The word-separator table of the autocorrect settings (whole-word search).
    virtual const std::array<uint8_t, 256>& WordSeparatorTable() {
        return DefaultWordSeparatorTable();
    }
};

// ---- The side panels and tool windows (the panels) -------------------------------------------
class TDocWindowPanels {
public:
    virtual ~TDocWindowPanels() = default;
    // The side panels take a wheel message over the document map or the control board's
    // list (their own rules); true when one took it.
    virtual bool WheelToSidePanels(uint32_t /*Keys*/, int32_t /*Delta*/, TPoint /*ScreenPoint*/) {
        return false;
    }
    // The format picker's choice goes to the format palette.
    virtual void AddFormatToPalette(const TCharFormat&) {}
    // The Insert Symbol window, showing Font with character Code chosen.
    virtual void ShowInsertSymbol(const std::string& /*Font*/, int32_t /*Code*/) {}
};

// The do-nothing instance of a role: what a window reaches when nobody installed the role.
template <class TRole> TRole& NoDocWindowRole() {
    static TRole Role;
    return Role;
}

// ---- ClipboardHtml.cpp: the HTML writer's clipboard mode (docwindow/ClipboardHtml.h) ----
class TClipboardHtmlWriter;

// Everything the document windows reach outside their library: one pointer per role, never
// null once installed (SetDocWindowServices puts the do-nothing instance in place of a null
// one), and the hooks that may stay empty.
struct TDocWindowServices {
    TDocWindowKeys* Keys = &NoDocWindowRole<TDocWindowKeys>();
    TDocWindowCommands* Commands = &NoDocWindowRole<TDocWindowCommands>();
    TDocWindowMenus* Menus = &NoDocWindowRole<TDocWindowMenus>();
    TDocWindowSounds* Sounds = &NoDocWindowRole<TDocWindowSounds>();
    TDocWindowStatus* Status = &NoDocWindowRole<TDocWindowStatus>();
    TDocWindowMouseTools* MouseTools = &NoDocWindowRole<TDocWindowMouseTools>();
    TDocWindowDesktop* Desktop = &NoDocWindowRole<TDocWindowDesktop>();
    TDocWindowDocuments* Documents = &NoDocWindowRole<TDocWindowDocuments>();
    TDocWindowClipPopup* ClipPopup = &NoDocWindowRole<TDocWindowClipPopup>();
    TDocWindowCompletion* Completion = &NoDocWindowRole<TDocWindowCompletion>();
    TDocWindowBullets* Bullets = &NoDocWindowRole<TDocWindowBullets>();
    TDocWindowSpelling* Spelling = &NoDocWindowRole<TDocWindowSpelling>();
    TDocWindowPanels* Panels = &NoDocWindowRole<TDocWindowPanels>();
    // ClipboardHtml.cpp: installed by the interchange formats (their HTML writer); null: no
    // HTML is offered on the clipboard.
    TClipboardHtmlWriter* ClipboardHtml = nullptr;

    // Points every role that Impl implements (derives from) at Impl; the other roles stay as
    // they are. One object may serve several roles.
    template <class TImpl> TDocWindowServices& Use(TImpl& Impl) {
        EachRole(*this, [&](const char*, auto*& Role) { UseIf(Role, Impl); });
        return *this;
    }

    // Calls Visit(Name, Member) for every member, in declaration order, a role that is the
    // do-nothing instance as null; the start-up test uses it to find what nobody installs.
    template <class TVisit> void ForEach(TVisit&& Visit) const {
        EachRole(*this, [&](const char* Name, auto* const& Role) { Visit(Name, Installed(Role)); });
        Visit("ClipboardHtml", ClipboardHtml);
    }

    // Calls F(Name, Member) for every role member of Services, in declaration order.
    template <class TServices, class TF> static void EachRole(TServices& Services, TF&& F) {
        F("Keys", Services.Keys);
        F("Commands", Services.Commands);
        F("Menus", Services.Menus);
        F("Sounds", Services.Sounds);
        F("Status", Services.Status);
        F("MouseTools", Services.MouseTools);
        F("Desktop", Services.Desktop);
        F("Documents", Services.Documents);
        F("ClipPopup", Services.ClipPopup);
        F("Completion", Services.Completion);
        F("Bullets", Services.Bullets);
        F("Spelling", Services.Spelling);
        F("Panels", Services.Panels);
    }

private:
    template <class TRole, class TImpl> static void UseIf(TRole*& Role, TImpl& Impl) {
        if constexpr (std::is_base_of_v<TRole, TImpl>) Role = &Impl;
    }
    template <class TRole> static TRole* Installed(TRole* Role) {
        return Role == &NoDocWindowRole<TRole>() ? nullptr : Role;
    }
};

const TDocWindowServices& DocWindowServices();
// Replaces the whole set (a null role becomes the do-nothing instance); tests keep the
// previous set and put it back.
void SetDocWindowServices(const TDocWindowServices& Services);

} // namespace mv
