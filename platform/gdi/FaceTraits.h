// What the font list tells of an installed face (a symbol face, a fixed pitch, its family
// class), read from the face's own sfnt tables without opening it in the font engine: the
// list names every family at start-up, and opening each family's face there cost more than
// the rest of a short conversion. The tables are outside data, checked at every offset; any
// table this reader does not follow gives "nothing", and the caller asks the engine.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mv::platform {

struct TFaceTraits {
    bool Symbol = false;     // no letters at 'a' and 'z', or symbols named there
    bool FixedPitch = false; // the post table's fixed-pitch flag
    uint8_t Family4 = 0;     // FF_* family
    bool operator==(const TFaceTraits&) const = default;
};

// The family of a face from what it says of itself: a symbol face is decorative, a fixed
// pitch modern; otherwise the OS/2 family class or, failing that, a serif shape in the panose
// numbers (HasOs2 false: the face has no usable OS/2 table).
uint8_t FamilyFromTraits(bool Symbol, bool FixedPitch, bool HasOs2, int16_t FamilyClass,
                         uint8_t PanoseFamily, uint8_t PanoseSerif);

// The tables of face Index in an sfnt file or collection held in memory, as views into it.
// Nothing when the file is not an sfnt, the index is past the collection or a table lies
// outside the file.
using TSfntTableViews = std::map<uint32_t, std::string_view>;
std::optional<TSfntTableViews> SfntTableViews(std::string_view File, int Index);

// The traits from a face's tables; nothing when they leave one open (no Unicode character
// map, a map or glyph-name form not read here, a damaged table).
std::optional<TFaceTraits> FaceTraitsFromTables(const TSfntTableViews& Tables);

// The traits of face Index of a font file, read from its tables; nothing as above, or when
// the file cannot be read.
std::optional<TFaceTraits> ReadFaceTraits(const std::string& File, int Index);

} // namespace mv::platform
