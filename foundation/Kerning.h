// Font information beside the shared fonts: kerning pairs cached per character format and
// size, the characters a font covers (from its character map), the Unicode block of a
// character, and the installed font files with their family names and styles.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Formats.h"
#include "foundation/Memory.h"
#include "platform/gdi/DeviceContext.h"

namespace mv {

// The kerning pairs of one font, 8 bytes a pair (16-bit first code, 16-bit second code,
// 32-bit signed amount), sorted by first and then second code.
class TKerningPairs : public TMemory {
public:
    struct TIndexEntry {
        int32_t First = 0;  // index of the first pair with that first code
        int32_t Count = 0;  // number of such pairs
    };
    std::array<TIndexEntry, 256> PairIndex{};
    TCharFormat Format{};

    // Rebuilds PairIndex from the buffer in one pass.
    void BuildIndex();
    int32_t PairCount() const { return Size / 8; }
    // The kerning amount of a pair of byte codes, 0 when the font does not kern it.
    int32_t GetKernAmount(uint8_t First, uint8_t Second) const;
};

class TKerningManager {
public:
    TKerningManager() = default;
    // The current pairs stop being current when their manager goes.
    ~TKerningManager();
    TKerningManager(const TKerningManager&) = delete;
    TKerningManager& operator=(const TKerningManager&) = delete;

    std::vector<std::unique_ptr<TKerningPairs>> Pairs;

    // Makes the pairs of that format and size current, reading them from the font selected
    // into DC when they are not cached. Returns the current pairs (never null).
    TKerningPairs* SelectPairs(const TCharFormat& Format, int32_t Size, platform::TDeviceContext* DC);
    // Forgets every cached font's pairs (after a change of the installed fonts).
    void Clear();
};

// The pairs made current last (null when none).
extern TKerningPairs* CurrentKerningPairs;
// The global kerning manager, created and freed by the start-up code.
extern TKerningManager* KerningManager;

// The character codes the font selected into DC covers, from its "cmap" table (Windows
// platform, Unicode or symbol encoding, format 4). HasMap tells whether such a map was found;
// without it the codes 32-127, 161-172 and 174-255 are listed.
void GetFontCharacters(platform::TDeviceContext* DC, std::vector<WideChar>& List, bool& HasMap);
// The same from a raw "cmap" table.
void GetCharactersFromCmap(const std::vector<uint8_t>& Cmap, std::vector<WideChar>& List, bool& HasMap);

// Index of the Unicode block holding the character; 0x80000000 when none does.
int32_t FindUnicodeBlock(WideChar Ch);
inline bool IsPrivateUseChar(WideChar Ch) { return Ch >= 0xE000 && Ch <= 0xF8FF; }

// Style bits of font files.
constexpr uint32_t FontStyleBold = 1;
constexpr uint32_t FontStyleItalic = 2;

struct TFontFile {
    std::string Path;
    uint32_t Style = 0;  // FontStyleBold | FontStyleItalic
};
struct TFontFileName {
    std::string Family;
    int32_t File = 0;  // index in the files list
};

// The installed TrueType and OpenType files with their family names: Files gets each file
// that has a family name with its style bits; Names gets the family names with the index of
// their file, sorted by name.
void ListFontFiles(std::vector<TFontFileName>& Names, std::vector<TFontFile>& Files);
// Reads one file's family name and style bits; false when it is no such font or has no name.
bool ReadFontFileName(const std::string& Path, std::string& Family, uint32_t& Style);

}  // namespace mv
