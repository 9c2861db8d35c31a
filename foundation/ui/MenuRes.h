// Menus built from their byte descriptions: the built-in "_MENU" resources and the user's
// own main menu kept in the settings. Each item carries its command as tag. The items that
// stand for lists filled at run time and the "Document Project" and "Toolbars" submenus are
// treated as the menu customisation needs them.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "foundation/MenuBytes.h"
#include "foundation/ui/Hooks.h"
#include "platform/ui/Menus.h"

namespace mv {

// What these need of the rest of the program comes from TFoundationUiHooks (Hooks.h).

// Set while the menu customisation dialog is open: generated lists show their command
// text and placeholders show as "(Empty)".
void SetMenuCustomizationMode(bool Value);
bool MenuCustomizationMode();

// Sets the images, then builds the menu from the "_MENU" resource of that name (a missing
// resource leaves the menu empty).
void LoadMenuResource(platform::TMenu* Menu, std::string_view ResourceName, bool ShowImages);
// Builds a description into the menu's top level. True when static submenu items that the
// description gave the "Document Project" or "Toolbars" item were discarded. A damaged
// description builds nothing and sets Damaged (when given).
bool LoadMenuItems(platform::TMenu* Menu, const uint8_t* Bytes, int32_t Size,
                   bool* Damaged = nullptr);
// The user's stored main menu, or the built-in resource FallbackResource when the stored
// bytes are missing or damaged. True when the stored bytes were used.
bool LoadStoredMenu(platform::TMenu* Menu, std::span<const uint8_t> Stored,
                    std::string_view FallbackResource);
// Builds the named resource and moves its top-level items, in order, into Item.
void LoadSubmenuItems(platform::TMenuItem* Item, std::string_view ResourceName);
// Depth first, last child first at each level: the first item whose tag is Command.
platform::TMenuItem* FindMenuItemByTag(platform::TMenu* Menu, int32_t Command);

} // namespace mv
