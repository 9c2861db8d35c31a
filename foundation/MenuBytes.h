// The byte form in which menus are kept (built-in "_MENU" resources and the user's own main
// menu in the settings): entries of one level in order, each an item (caption length L of
// 0..253, L caption bytes in the system code page, the command as a signed 32-bit
// little-endian number), 0xFE opening the submenu of the item before it, 0xFF closing the
// level. The description ends at its size or at an 0xFF on the top level.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/Types.h"

namespace mv {

constexpr uint8_t MenuSubmenuMarker = 0xFE;
constexpr uint8_t MenuLevelEnd = 0xFF;
constexpr size_t MenuMaxCaption = 253;
// Deeper nesting is taken as damage (no menu of the program nests this far).
constexpr int MenuMaxDepth = 16;

// A stand-in command met while building menus.
constexpr int32_t cmMenuPlaceholder = 1000002000;

// One decoded item with its submenu.
struct TMenuEntry {
    AnsiString Caption;
    int32_t Command = 0;
    std::vector<TMenuEntry> Children;
    friend bool operator==(const TMenuEntry&, const TMenuEntry&) = default;
};

// Decodes a description. False (and no entries) when it is damaged: an item or its command
// running past the end, a submenu marker with no item before it on its level, a submenu
// whose closing 0xFF is missing, or nesting deeper than MenuMaxDepth. Bytes after the
// closing 0xFF of the top level are ignored.
bool DecodeMenuBytes(std::span<const uint8_t> Bytes, std::vector<TMenuEntry>& Entries);

// The description of entries (captions longer than MenuMaxCaption bytes are cut). The top
// level ends with 0xFF.
std::vector<uint8_t> EncodeMenuBytes(const std::vector<TMenuEntry>& Entries);

} // namespace mv
