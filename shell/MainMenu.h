// The main window's menus: the menu bar built from the built-in description MAIN or from the
// user's stored menu (brought up to date once after an upgrade of the program), the stored
// byte form written back, and the popup menus made from built-in descriptions on first use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mv {

namespace platform {
class TForm;
class TMainMenu;
class TMenu;
class TObject;
class TPopupMenu;
} // namespace platform

// The number (Tag) of the toolbar on which the last program popup menu was opened.
extern int32_t PopupToolbarNumber;

// The menu's items in the stored form: captions without their hot-key text, "?" for the
// items of placeholder commands and "(Empty)" placeholders, whose children are never written.
void SaveMenuItems(platform::TMenu* Menu, std::vector<uint8_t>& Buffer);

// Inserts an item of Command next to the first item (depth first, each item before its
// children) whose command is |Anchor|: after it when Anchor >= 0, before it otherwise.
// Nothing when there is no such item or its neighbour on that side holds Command already.
// True when an item was inserted.
bool InsertNewMenuCommand(platform::TMenu* Menu, int32_t Command, int32_t Anchor);
// The caption changes and removals of items of older versions (LastRunVer: the version that
// ran last). True when an item was removed.
bool UpgradeStoredMenuItems(platform::TMenu* Menu, int32_t LastRunVer);

// Builds the form's main menu once at start-up: from the stored menu (upgraded when the
// version that ran last is older than ProgramVersion, and stored again when that changed it)
// or from MAIN; binds it and makes the document bar's and the status bar's popups.
void BuildMainMenu(platform::TForm& Form, int32_t ProgramVersion);
// Rebuilds the items of the form's main menu (after the menu customisation).
void ReloadMainMenu(platform::TForm& Form);
// Binds the main menu and every popup of the form made from a description again (after hot
// keys or the option ShowHotKeys changed).
void RebindMenus(platform::TForm& Form);
// The form's popup menu of a built-in description, made, filled, bound and given
// MenuPopup as its OnPopup on first use. Images: the items show command images.
platform::TPopupMenu* GetResourcePopupMenu(platform::TForm& Form, const std::string& Name,
                                           bool Images);
// Whether Menu is the form's popup of the built-in description Name.
bool IsResourcePopupMenu(const platform::TMenu* Menu, const std::string& Name);
// The OnPopup of the program's popup menus: notes the toolbar it opened on and refreshes it.
void MenuPopup(platform::TObject* Sender);

// The main menu of the main window (null when there is none), also while full-screen mode
// hides it.
platform::TMainMenu* GetMainMenu();
// The menus' part of the interface refresh: the main menu's states, then the generated
// favourites, recent-documents and window lists.
void UpdateMainFormMenus();

} // namespace mv
