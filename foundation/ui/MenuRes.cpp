/*
 * Turns menu descriptions into trees of items that run their commands through the RunCommand hook.
 * The loaders for resources and stored menus end in LoadMenuItems, which decodes the bytes and
 * hands the entries to the recursive BuildLevel. For the project and toolbar items BuildLevel
 * calls LoadSubmenuItems, which comes back to LoadMenuItems with a temporary menu. The
 * customisation flag is read while building, so it must be set before a menu is loaded.
 */
#include "foundation/ui/MenuRes.h"

#include <memory>
#include <utility>
#include <vector>

#include "foundation/CommandIds.h"
#include "foundation/Resources.h"

namespace mv {

namespace {

bool CustomizationMode = false;

bool IsGeneratedList(int32_t Command) {
    switch (Command) {
    case cmFavoritesList:
    case cmRecentDocsList:
    case cmDocProjectCommands:
    case cmToolbarOptions:
    case cmWindowList:
    case cmSideBySide:
        return true;
    default:
        return false;
    }
}

// Items whose static children are replaced by a built-in submenu, with how many they keep.
using TRemembered = std::vector<std::pair<platform::TMenuItem*, int>>;

void BuildLevel(platform::TMenuItem* Parent, const std::vector<TMenuEntry>& Level, TRemembered& Remembered) {
    const TFoundationUiHooks& host = FoundationUiHooks();
    for (const TMenuEntry& e : Level) {
        auto item = std::make_unique<platform::TMenuItem>(nullptr);
        item->SetCaption(e.Caption);
        item->SetTag(e.Command);
        if (CustomizationMode) {
            if (IsGeneratedList(e.Command) && host.CommandText)
                item->SetCaption(host.CommandText(e.Command));
            if (e.Command == cmMenuPlaceholder) {
                item->SetCaption("(Empty)");
                item->SetEnabled(false);
            }
        } else if (e.Command == cmMenuPlaceholder) {
            // The placeholder is left out; a submenu the description gives it goes to the
            // item added last on this level, the item a submenu marker here would follow.
            if (!e.Children.empty() && Parent->Count() > 0) {
                platform::TMenuItem* last = Parent->Items(Parent->Count() - 1);
                last->OnClick = nullptr; // an item that opens a submenu runs no command
                BuildLevel(last, e.Children, Remembered);
            }
            continue;
        } else if (e.Command == cmDocProjectCommands || e.Command == cmToolbarOptions) {
            // Reached only outside customisation mode; in that mode the item shows the children
            // its description gives it.
            const bool project = e.Command == cmDocProjectCommands;
            item->SetCaption(project ? "Document Project" : "Toolbars");
            LoadSubmenuItems(item.get(), project ? "DOCPROJECT" : "TLBAR");
            // The description's own children are still added behind these further down; the count
            // recorded here lets LoadMenuItems cut them off again.
            Remembered.emplace_back(item.get(), item->Count());
        }
        if (host.RunCommand && e.Command != 0 && e.Children.empty()) {
            // Copied because the decoded entries are gone by the time of a click. The handler
            // looks the hook up then, so a set installed later is used.
            const int32_t command = e.Command;
            item->OnClick = [command](platform::TObject*) {
                if (const auto& run = FoundationUiHooks().RunCommand) run(command);
            };
        }
        platform::TMenuItem* added = item.release();
        Parent->Add(added);
        BuildLevel(added, e.Children, Remembered);
    }
}

} // namespace

void SetMenuCustomizationMode(bool Value) {
    CustomizationMode = Value;
}
bool MenuCustomizationMode() {
    return CustomizationMode;
}

bool LoadMenuItems(platform::TMenu* Menu, const uint8_t* Bytes, int32_t Size, bool* Damaged) {
    if (Damaged) *Damaged = false;
    if (!Menu) return false;
    std::vector<TMenuEntry> entries;
    std::span<const uint8_t> bytes;
    if (Bytes && Size > 0) bytes = std::span<const uint8_t>(Bytes, size_t(Size));
    if (!DecodeMenuBytes(bytes, entries)) {
        if (Damaged) *Damaged = true;
        return false;
    }
    TRemembered remembered;
    // Appends to whatever the menu already holds; nothing is cleared first.
    BuildLevel(Menu->Items(), entries, remembered);
    bool discarded = false;
    for (auto& [item, keep] : remembered) {
        // With 5 built-in items to keep and 2 from the description, the count is 7: the last two
        // are deleted and the result is true.
        while (item->Count() > keep) {
            item->Delete(item->Count() - 1);
            discarded = true;
        }
    }
    return discarded;
}

void LoadMenuResource(platform::TMenu* Menu, std::string_view ResourceName, bool ShowImages) {
    if (!Menu) return;
    if (const auto& images = FoundationUiHooks().SetMenuImages) images(Menu, ShowImages);
    std::span<const uint8_t> data = GetResourceData(ResourceName, "_MENU");
    LoadMenuItems(Menu, data.data(), int32_t(data.size()));
}

bool LoadStoredMenu(platform::TMenu* Menu, std::span<const uint8_t> Stored,
                    std::string_view FallbackResource) {
    if (!Menu) return false;
    // LoadMenuItems returns whether items were discarded, not whether it succeeded, so this flag
    // decides. Damaged bytes build nothing, so the fallback is never mixed with half a stored
    // menu.
    bool damaged = false;
    if (!Stored.empty()) {
        LoadMenuItems(Menu, Stored.data(), int32_t(Stored.size()), &damaged);
        if (!damaged) return true;
    }
    std::span<const uint8_t> data = GetResourceData(FallbackResource, "_MENU");
    LoadMenuItems(Menu, data.data(), int32_t(data.size()));
    return false;
}

void LoadSubmenuItems(platform::TMenuItem* Item, std::string_view ResourceName) {
    // A built-in submenu that names itself again would recurse without end.
    static int depth = 0;
    // Depths 0 to 3 load; a fifth nested call returns and adds nothing to its item. It returns
    // before the guard exists, so the count stays balanced.
    if (!Item || depth >= 4) return;
    struct TDepth {
        TDepth() { ++depth; }
        ~TDepth() { --depth; }
    } guard;
    platform::TPopupMenu temp(nullptr);
    std::span<const uint8_t> data = GetResourceData(ResourceName, "_MENU");
    LoadMenuItems(&temp, data.data(), int32_t(data.size()));
    platform::TMenuItem* root = temp.Items();
    // Removing the first item moves the next one to index 0, which keeps the order. Each item
    // leaves the temporary menu before that menu is destroyed.
    while (root->Count() > 0) {
        platform::TMenuItem* child = root->Items(0);
        root->Remove(child);
        Item->Add(child);
    }
}

namespace {
// An item is tested before its submenu, and siblings from the end: if two neighbours both carry
// tag 10, the later one is found.
platform::TMenuItem* FindTagIn(platform::TMenuItem* Parent, int32_t Command) {
    for (int i = Parent->Count() - 1; i >= 0; --i) {
        platform::TMenuItem* item = Parent->Items(i);
        if (item->Tag() == Command) return item;
        if (platform::TMenuItem* found = FindTagIn(item, Command)) return found;
    }
    return nullptr;
}
} // namespace

platform::TMenuItem* FindMenuItemByTag(platform::TMenu* Menu, int32_t Command) {
    return Menu ? FindTagIn(Menu->Items(), Command) : nullptr;
}

} // namespace mv
