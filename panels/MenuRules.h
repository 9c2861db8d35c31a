// The rules of the menu customisation dialog that need no window: access keys made unique
// among an item's siblings, the "(Empty)" placeholder of empty submenus, the size and depth
// limits of submenus, duplicate commands in one submenu, and how many items a column of a
// long drop-down menu holds.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mv {

namespace platform {
class TMenuItem;
}

// A submenu holds at most this many items; submenus nest at most this deep below the bar.
constexpr int32_t MaxSubmenuItems = 64;
constexpr int32_t MaxSubmenuDepth = 5;

// The access key of a caption: the character after the first "&" that is not part of "&&",
// in upper case; 0 when there is none. Only the text before a TAB counts.
char MenuAccelerator(const std::string& Caption);
// Caption with its access key moved, when another item already uses it (Taken holds the
// siblings' access keys in upper case): every single "&" goes ("&&" stays) and "&" is put
// before the first letter or digit no sibling uses; without one the caption keeps no key.
// A caption whose key is free, or that has none, is returned as it is.
std::string UniqueAcceleratorCaption(const std::string& Caption, const std::string& Taken);
// The same for an item among its siblings.
void MakeUniqueAccelerator(platform::TMenuItem* Item);

// The disabled "(Empty)" item of an empty submenu.
bool IsEmptyPlaceholder(const platform::TMenuItem* Item);
// An empty submenu gets its "(Empty)" item; one of two or more items loses its "(Empty)"
// items; a submenu of one item is left as it is.
void FixEmptyPlaceholder(platform::TMenuItem* Submenu);
// The number of submenu levels between the bar and the item (1 for the items of a menu of
// the bar).
int32_t MenuItemDepth(const platform::TMenuItem* Item);
// Items of Submenu (not separators, without children) whose command appears again later in
// it: each with the last later item of the same command.
std::vector<std::pair<platform::TMenuItem*, platform::TMenuItem*>>
FindDuplicateItems(platform::TMenuItem* Submenu);

// How many items each column of a drop-down menu of Count items holds, so that a column fits
// the larger of the rooms below and above its button (each less Margin): 0 when one column
// holds them all.
int32_t MenuColumnLength(int32_t Count, int32_t RoomBelow, int32_t RoomAbove, int32_t ItemHeight,
                         int32_t Margin);

} // namespace mv
