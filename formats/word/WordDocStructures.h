// Document-level structures of Word files: the style sheet (STSH), the font table (FFN
// entries) and the list definitions and overrides (Word 97). Decoding checks every count,
// offset and length against the bytes given and gives false on damage; encoding gives the
// layout the writer uses.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/word/WordBytes.h"

namespace mv::word {

inline constexpr uint16_t StiUser = 4094, StiNil = 4095, IstdNil = 4095;

// One style entry (STD); Empty for a slot whose cbStd is 0 (its style number still counts).
struct TStd {
    bool Empty = false;
    uint16_t Sti = StiUser;
    bool BuiltInFlag = false; // bit 14 of the first word
    uint8_t Kind = 1;         // 1 paragraph style, 2 character style
    uint16_t BasedOn = IstdNil;
    uint8_t GroupCount = 2;
    uint16_t Next = IstdNil;
    uint16_t Flags = 0;        // the further flags word (Word 97)
    std::u16string StoredName; // with any aliases after a comma
    uint16_t ParIstd = 0;      // the style number a paragraph group carries
    std::vector<uint8_t> ParCodes, ChpCodes;
    // The property groups of other kinds of style (table, list), kept as read.
    std::vector<std::vector<uint8_t>> OtherGroups;
    // The style's name: the stored name up to its first comma.
    std::u16string Name() const { return StoredName.substr(0, StoredName.find(u',')); }
    bool operator==(const TStd&) const = default;
};

struct TStsh {
    std::vector<uint8_t> Stshi; // the header block, as read (cstd at 0, cbSTDBaseInFile at 2)
    std::vector<TStd> Styles;   // indexed by style number
    uint16_t CbStdBase() const { return U16At(Stshi, 2); }
    bool operator==(const TStsh&) const = default;
};
bool DecodeStsh(TBytes B, bool Word97, TStsh& Stsh);
// Word 97 layout; an empty Stshi is replaced by the writer's header for the style count.
std::vector<uint8_t> EncodeStsh(const TStsh& Stsh);
// The writer's 20-byte header for a sheet of Cstd slots.
std::vector<uint8_t> WriterStshi(uint16_t Cstd);

// One font table entry (FFN).
struct TFfn {
    uint8_t Flags = 0;
    uint16_t Weight = 0;
    uint8_t Charset = 0;
    std::array<uint8_t, 10> Panose{};
    std::array<uint8_t, 24> Signature{};
    std::u16string Name, AltName;
    bool operator==(const TFfn&) const = default;
};
// Word 97: u32 count and 40-byte entry headers with UTF-16 names; Word 6/95: u16 total size
// and 6-byte headers with 8-bit names (kept as code units 0 to 255).
bool DecodeFontTable(TBytes B, bool Word97, std::vector<TFfn>& Fonts);
std::vector<uint8_t> EncodeFontTable(const std::vector<TFfn>& Fonts);

// A list level (LVL): the 28-byte LVLF, the paragraph and character codes and the level
// text, whose characters 0 to 8 stand for the numbers of those levels.
struct TLvl {
    uint32_t Start = 1;
    uint8_t Nfc = 0;
    uint8_t Flags = 0; // bits 0-1 alignment, bit 2 legal numbering, bit 3 no restart
    std::array<uint8_t, 9> Placeholders{};
    uint8_t Follow = 0; // 0 tab, 1 space, 2 nothing
    uint32_t Reserved1 = 0, Reserved2 = 0;
    uint8_t Reserved3 = 0, Reserved4 = 0;
    std::vector<uint8_t> ParCodes, ChpCodes;
    std::u16string Text;
    bool operator==(const TLvl&) const = default;
};
inline constexpr size_t LvlfSize = 28, LstfSize = 28, LfoSize = 16, LfoLvlSize = 8;
// A list definition (LSTF) with its levels (one for a simple list, otherwise nine).
struct TLstf {
    uint32_t Lsid = 0, Template = 0;
    std::array<uint16_t, 9> Styles{0x0FFF, 0x0FFF, 0x0FFF, 0x0FFF, 0x0FFF,
                                   0x0FFF, 0x0FFF, 0x0FFF, 0x0FFF};
    uint8_t Flags = 0, Reserved = 0;
    std::vector<TLvl> Levels;
    bool Simple() const { return Flags & 1; }
    bool operator==(const TLstf&) const = default;
};
// Reads one level at Pos, advancing it; false when it runs past the bytes.
bool DecodeLvl(TBytes B, size_t& Pos, TLvl& Lvl);
void EncodeLvl(const TLvl& Lvl, std::vector<uint8_t>& Out);
bool DecodePlfLst(TBytes B, std::vector<TLstf>& Lists);
std::vector<uint8_t> EncodePlfLst(const std::vector<TLstf>& Lists);

// A list override (LFO) with its override entries (LFOLVL).
struct TLfoLvl {
    uint32_t Start = 0;
    uint8_t Flags = 0;         // bits 0-3 level, bit 4 start number given, bit 5 formatting given
    std::optional<TLvl> Level; // present when bit 5 is set
    uint8_t Level4() const { return Flags & 0x0F; }
    bool operator==(const TLfoLvl&) const = default;
};
struct TLfo {
    uint32_t Lsid = 0;
    uint32_t DataCp = 0xFFFFFFFFu; // the value that opens the override's data block
    std::vector<TLfoLvl> Levels;
    bool operator==(const TLfo&) const = default;
};
bool DecodePlfLfo(TBytes B, std::vector<TLfo>& Lfos);
std::vector<uint8_t> EncodePlfLfo(const std::vector<TLfo>& Lfos);

} // namespace mv::word
