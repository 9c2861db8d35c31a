// The foundation forms' and controls' open hooks: what they need of the shell (commands,
// help, progress, toolbars) and of the file and encryption code. The start-up root (app/)
// installs one set with SetFoundationUiHooks; an unset member does nothing or answers as
// named with it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace mv {

namespace platform {
class TForm;
class TMenu;
} // namespace platform
class TAdvComboBox;

struct TFoundationUiHooks {
    // ---- Forms (FormBase.h)
    // Opens a help topic (the help manager).
    std::function<void(int32_t Topic)> ShowHelpTopic;
    // Feeds a byte to the encryption manager's entropy pool.
    std::function<void(uint8_t Byte)> AddEntropy;
    // Places a tool window at the bottom edge of the main window, centred, just above the
    // status bar when AboveStatusBar is set; unset: the form is centred on the screen.
    std::function<void(platform::TForm* Form, bool AboveStatusBar)> PlaceFormAtBottom;
    // The top-left corner of the desktop; unset: 0, 0.
    std::function<TPoint()> ScreenOrigin;
    // Runs a command of the command manager (edit messages of command forms, menu items;
    // when set, every menu item with a command gets a click handler that calls it).
    std::function<void(int32_t Command)> RunCommand;
    // The main window's progress display: started with a step count and a text, advanced
    // one step at a time, ended.
    std::function<void(int32_t Steps, const std::string& Text)> BeginProgress;
    std::function<void()> StepProgress;
    std::function<void()> EndProgress;

    // ---- Other controls (OtherControls.h)
    // The combo stands on a toolbar (and whether that toolbar belongs to the main window);
    // unset: no.
    std::function<bool(TAdvComboBox* Combo, bool& OnMainWindow)> IsToolbarCombo;
    // The toolbar setting "ComboBoxHints"; unset: on.
    std::function<bool()> ComboBoxHintsEnabled;
    // Keeps the toolbars' overflow windows open through their next close request.
    std::function<void()> KeepOverflowWindowsOpen;
    // Colour of the hint window (the palette's page background); unset: clInfoBk.
    std::function<TColor()> HintColor;
    // Adds folders to the file dialogs' folder history.
    std::function<void(const std::vector<std::string>& Folders)> AddFoldersToHistory;

    // ---- Menus (MenuRes.h)
    // Gives the menu the commands' images (ShowImages) or takes them away.
    std::function<void(platform::TMenu* Menu, bool ShowImages)> SetMenuImages;
    // The command's menu text without hot key and category (customisation mode).
    std::function<AnsiString(int32_t Command)> CommandText;

    // Calls Visit(Name, Member) for every member, in declaration order; the start-up test
    // uses it to find hooks nobody installs.
    template <class TVisit> void ForEach(TVisit&& Visit) const {
        Visit("ShowHelpTopic", ShowHelpTopic);
        Visit("AddEntropy", AddEntropy);
        Visit("PlaceFormAtBottom", PlaceFormAtBottom);
        Visit("ScreenOrigin", ScreenOrigin);
        Visit("RunCommand", RunCommand);
        Visit("BeginProgress", BeginProgress);
        Visit("StepProgress", StepProgress);
        Visit("EndProgress", EndProgress);
        Visit("IsToolbarCombo", IsToolbarCombo);
        Visit("ComboBoxHintsEnabled", ComboBoxHintsEnabled);
        Visit("KeepOverflowWindowsOpen", KeepOverflowWindowsOpen);
        Visit("HintColor", HintColor);
        Visit("AddFoldersToHistory", AddFoldersToHistory);
        Visit("SetMenuImages", SetMenuImages);
        Visit("CommandText", CommandText);
    }
};

// The installed hooks (all empty until the start-up root installs them).
const TFoundationUiHooks& FoundationUiHooks();
// Replaces the whole set; tests keep the previous set and put it back.
void SetFoundationUiHooks(const TFoundationUiHooks& Hooks);

} // namespace mv
