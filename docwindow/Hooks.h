// The document window's open hooks: what the windows need of the subsystems built on top of
// them (the application shell: hot keys, commands, sounds, the main window's status bar and
// mouse tools; proofing: word completion and autocorrect; the panels: the clip-name popup).
// The start-up root installs one set with SetDocWindowHooks; every method of the host has a
// harmless default, so that windows work in tests without the shell.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "docwindow/SearchEngine.h" // SearchEngine.cpp: the default word-separator table
#include "foundation/DocPos.h"
#include "platform/base/Types.h"
#include "platform/ui/Graphics.h"

namespace mv::platform {
class TPopupMenu;
}

namespace mv {

class TDoc;
class TDocForm;
struct TCharFormat;

// ---- ContextMenu.cpp: the spellcheck manager's answer for the word at the caret ----
struct TWordCheck {
    TDocRange Range;          // the word, in one paragraph
    bool Wrong = false;       // misspelt
    bool Doubled = false;     // a doubled word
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

// What a document window asks of the program around it. Each group is filled by the
// subsystem named in its heading; until it exists the defaults answer "nothing", "no" or 0.
class TDocWindowHost {
public:
    virtual ~TDocWindowHost() = default;

    // ---- Commands and hot keys (the shell's command and hot-key managers) -------------------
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
    virtual bool Execute(int32_t /*Command*/) { return false; }
    virtual bool ExecuteWithParam(int32_t /*Command*/, const void* /*Param*/) { return false; }
    virtual bool IsCommandEnabled(int32_t /*Command*/) { return false; }
    // The command's hint text, without its hot key.
    virtual std::string CommandHint(int32_t /*Command*/) { return {}; }
    // A popup menu built once from a menu resource and bound to the command manager.
    virtual platform::TPopupMenu* ResourcePopupMenu(const std::string& /*Name*/) { return nullptr; }

    // ---- Sounds (the shell's sound manager) ----------------------------------------------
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

    // ---- The main window ---------------------------------------------------------------
    // Status bar mode: 0 panels, 1 text with progress, 2 text only.
    virtual int StatusMode() { return 0; }
    virtual void SetStatusMode(int /*Mode*/) {}
    virtual void SetStatusText(const WideString& /*Text*/) {}
    // The mouse tool: 0 none, 1 hand, 2 format brush, 3 magnifying glass, 4 highlighter,
    // 5 font colour, 6 format picker.
    virtual int MouseToolMode() { return 0; }
    virtual void SetMouseToolMode(int /*Mode*/) {}
    virtual void RestoreToolMode(TDoc&) {}
    virtual bool FullScreen() { return false; }
    virtual void RequestCursorRefresh() {}
    // The document of the active document window changed (null: none).
    virtual void ActiveDocChanged(TDoc*) {}
    // The main window's last cascade point of document windows and its client area size.
    virtual TPoint& CascadePoint();
    virtual TPoint MdiClientSize() { return TPoint{800, 600}; }
    virtual int MdiChildCount() { return 1; }
    // Closes a document with its window (the open-document list).
    virtual void CloseDocument(TDoc&) {}
    // The 16 x 16 toolbar image of an image identifier (empty: none).
    virtual bool ToolbarImage(int32_t /*ImageId*/, platform::TBitmapPixels& /*Image*/) { return false; }
    // A damaged-document report is running (the application's exception handler).
    virtual bool DamagedDocReport() { return false; }
    // The print job's snapshot of the main window (null: no print job runs).
    virtual const platform::TBitmapPixels* PrintSnapshot() { return nullptr; }

    // ---- Popups (the panels' clip-name popup) ------------------------------------------
    virtual bool ClipNamePopupShown() { return false; }
    virtual void HideClipNamePopup() {}

    // ---- Proofing ---------------------------------------------------------------------
    // Fills the completion candidates for the word before the caret; empty: none.
    virtual std::vector<WideString> FindCompletions(TDoc&) { return {}; }

    // ---- Further needs of the window's own files are added below, one block per file ----

    // ---- DocKeys.cpp: keyboard input ------------------------------------------------------
    // The toolbar manager sees every key down and up first (its double-Ctrl detection).
    virtual void ToolbarKey(uint16_t /*Key*/, bool /*Down*/) {}
    // The clip-name popup (panels): the range it recorded for the clip name typed so far;
    // false when it recorded none.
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

    // ---- Completion.cpp: the completion lists of the spellchecker that found the candidates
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

    // ---- BulletMode.cpp: the main window's floating bullets toolbar ---------------------
    virtual bool BulletsToolbarVisible() { return false; }
    // Creates the toolbar when it does not exist; with Reset it returns to its first state;
    // then it is shown.
    virtual void ShowBulletsToolbar(TDoc&, bool /*Reset*/) {}
    // The toolbar updates itself for the document's new selection.
    virtual void UpdateBulletsToolbar(TDoc&) {}
    // Closes the toolbar (its close handler ends bullet mode: TDocForm::EndBulletMode).
    virtual void CloseBulletsToolbar(TDoc&) {}
    // ---- end of BulletMode.cpp ----


    // ---- DocScroll.cpp: the wheel over side panels and other document windows ----
    // The side panels take a wheel message over the document map or the control board's
    // list (their own rules); true when one took it.
    virtual bool WheelToSidePanels(uint32_t /*Keys*/, int32_t /*Delta*/, TPoint /*ScreenPoint*/) {
        return false;
    }
    // The open documents, first to last (the open-document list).
    virtual std::vector<TDoc*> OpenDocuments() { return {}; }


    // ---- DocMouse.cpp: mouse buttons ----
    // The format picker's choice goes to the format palette.
    virtual void AddFormatToPalette(const TCharFormat&) {}
    // The Insert Symbol window, showing Font with character Code chosen.
    virtual void ShowInsertSymbol(const std::string& /*Font*/, int32_t /*Code*/) {}

    // ---- Clipboard.cpp: pasting files ----
    // Inserts pasted files at the document's caret as dropped files are inserted (the
    // shell's insertion mode). True when anything went in.
    virtual bool InsertDroppedFiles(TDoc&, const std::vector<std::string>& /*Files*/) {
        return false;
    }

    // ---- ContextMenu.cpp: context menus, the spelling menu and hyperlinks ----
    // Shows a built context menu at screen point Pt, keeping Exclude (when given, screen
    // coordinates) uncovered; returns when it has closed. The default pops it up.
    virtual void TrackContextMenu(platform::TPopupMenu* Menu, TPoint Pt, const TRect* Exclude);
    // The main window's pending user-interface refresh runs now.
    virtual void RunPendingRefresh() {}
    // The spellcheck manager checks the word at the caret; false: no word was checked.
    virtual bool CheckWordAtCaret(TDoc&, TWordCheck& /*Result*/) { return false; }
    // A command's menu caption with a tab and its first hot key.
    virtual WideString CommandMenuCaption(int32_t /*Command*/) { return {}; }
    // The command manager takes over a menu: its items run their commands, and their
    // enabled, checked and caption states are refreshed now.
    virtual void BindAndUpdateMenu(platform::TPopupMenu*) {}
    // The language history, most recent first.
    virtual std::vector<int32_t> LanguageHistory() { return {}; }
    // The program's lock on the dictionaries is set.
    virtual bool DictionariesLocked() { return false; }
    // The main window highlights the first item of the menu about to open.
    virtual void HighlightFirstMenuItem() {}
    // An item of the spelling menu was chosen (TSpellMenuAction); Value: the suggestion's,
    // dictionary's index or the language.
    virtual void SpellingMenuChoice(TDoc&, const TWordCheck&, int /*Action*/, int32_t /*Value*/) {}
    // ---- end of ContextMenu.cpp ----

    // ---- DididoVori.cpp: the Didido Vori ----
    // The document of a template (the shell's OpenTemplateDoc): an open document of that name,
    // else the file of the templates folder loaded into a windowless document that Owned
    // receives. Null when there is none. Default: loaded from the files library's templates
    // folder.
    virtual TDoc* OpenTemplateDoc(const std::string& Name, std::unique_ptr<TDoc>& Owned);

    // ---- SearchEngine.cpp: search and replace ----
    // The word-separator table of the autocorrect settings (whole-word search).
    virtual const std::array<uint8_t, 256>& WordSeparatorTable() {
        return DefaultWordSeparatorTable();
    }
    // The progress bar of a long search: started with its caption and the number of
    // paragraphs, moved to the paragraph reached, ended.
    virtual void StartSearchProgress(const std::string& /*Caption*/, int32_t /*Max*/) {}
    virtual void SearchProgress(int32_t /*Par*/) {}
    virtual void EndSearchProgress() {}

    // ---- FindReplaceForm.cpp: the Find / Replace window ----
    // The document the commands work on (the active document window's); null: none.
    virtual TDoc* ActiveDocument() { return nullptr; }
    // The main window's bounds on the screen; empty: no main window (the Find / Replace window
    // then keeps its place when it grows or shrinks).
    virtual TRect MainWindowBounds() { return TRect{}; }
    // The program is still starting (its deferred start-up message was not handled yet).
    virtual bool StartUpPending() { return false; }
    // The toolbar image of a command (the format buttons take those of their commands).
    virtual bool CommandImage(int32_t /*Command*/, platform::TBitmapPixels& /*Image*/) {
        return false;
    }
    // ---- end of FindReplaceForm.cpp ----
    // ---- DragDrop.cpp: drag and drop ----
    // Files dropped on a document window (the dispatcher's OpenDroppedFiles) at its caret:
    // Mode 1 inserts pictures as pictures and other files' contents, Mode 2 inserts them as
    // hyperlinks. True when anything went in.
    virtual bool OpenDroppedFiles(TDoc&, const std::vector<std::string>& /*Files*/,
                                  int /*Mode*/) {
        return false;
    }
    // A selection was moved from Source's window into Target's: when the two are the pair
    // shown side by side with synchronised scrolling, the shell scrolls the other of the pair
    // to Target's position plus the pair's vertical offset.
    virtual void MovedBetweenWindows(TDoc& /*Source*/, TDoc& /*Target*/) {}
};

// ---- ClipboardHtml.cpp: the HTML writer's clipboard mode (docwindow/ClipboardHtml.h) ----
class TClipboardHtmlWriter;

struct TDocWindowHooks {
    // Installed by the shell; null: the defaults above.
    TDocWindowHost* Host = nullptr;
    // ClipboardHtml.cpp: installed by the interchange formats (their HTML writer); null: no
    // HTML is offered on the clipboard.
    TClipboardHtmlWriter* ClipboardHtml = nullptr;

    // Calls Visit(Name, Member) for every member, in declaration order; the start-up test
    // uses it to find hooks nobody installs.
    template <class TVisit> void ForEach(TVisit&& Visit) const {
        Visit("Host", Host);
        Visit("ClipboardHtml", ClipboardHtml);
    }
};

const TDocWindowHooks& DocWindowHooks();
// Replaces the whole set; tests keep the previous set and put it back.
void SetDocWindowHooks(const TDocWindowHooks& Hooks);
// The installed host, or one with the defaults.
TDocWindowHost& WindowHost();

} // namespace mv
