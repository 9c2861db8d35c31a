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

// Field character entry (FLD, 2 bytes): the field character in bits 0-4 (19 begin,
// 20 separator, 21 end) and the field type of a begin in the second byte.
struct TFld {
    uint8_t Ch = 19;
    uint8_t Flt = 0;
    uint8_t Raw0 = 19; // the whole first byte (the writer's separator and end set high bits)
    bool operator==(const TFld&) const = default;
};
bool DecodeFld(TBytes B, TFld& Fld);
std::vector<uint8_t> EncodeFld(const TFld& Fld);
// The writer's entries: begin with its type, separator 0x94 0xFF, end 0x95 0x80.
TFld FieldBegin(uint8_t Flt);
TFld FieldSeparator();
TFld FieldEnd();

// Bookmark start (BKF, 4 bytes): the index of the matching end in the end PLC.
struct TBkf {
    uint16_t EndIndex = 0;
    uint16_t Flags = 0;
    bool operator==(const TBkf&) const = default;
};
bool DecodeBkf(TBytes B, TBkf& Bkf);
std::vector<uint8_t> EncodeBkf(const TBkf& Bkf);

// Drawn object anchor (FSPA, 26 bytes).
struct TFspa {
    uint32_t Spid = 0;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0; // twips
    uint16_t Flags = 0;
    uint32_t TextBoxes = 0;
    bool operator==(const TFspa&) const = default;
};
inline constexpr uint32_t FspaSize = 26;
bool DecodeFspa(TBytes B, TFspa& Fspa);
std::vector<uint8_t> EncodeFspa(const TFspa& Fspa);

// OfficeArt record header (8 bytes): version (bits 0-3), instance (bits 4-15), type, length.
struct TArtHeader {
    uint8_t Version = 0;
    uint16_t Instance = 0;
    uint16_t Type = 0;
    uint32_t Length = 0;
    bool Container() const { return Version == 0x0F; }
    bool operator==(const TArtHeader&) const = default;
};
inline constexpr uint32_t ArtHeaderSize = 8;
// OfficeArt record types the reader and writer use.
inline constexpr uint16_t ArtDggContainer = 0xF000, ArtBlipStore = 0xF001, ArtDgContainer = 0xF002,
                          ArtGroupContainer = 0xF003, ArtShapeContainer = 0xF004, ArtBse = 0xF007,
                          ArtFsp = 0xF00A, ArtOpt = 0xF00B, ArtClientAnchor = 0xF010;
// Blip record types: metafiles and bitmaps as a blip store entry holds them.
inline constexpr uint16_t BlipEmf = 0xF01A, BlipWmf = 0xF01B, BlipJpeg = 0xF01D, BlipPng = 0xF01E,
                          BlipDib = 0xF01F;
// Reads the header at Pos; false when it, or the content it announces, runs past the bytes.
bool DecodeArtHeader(TBytes B, size_t Pos, TArtHeader& H);
void EncodeArtHeader(const TArtHeader& H, std::vector<uint8_t>& Out);

// Picture record header (PICF, 68 bytes) in "Data".
struct TPicf {
    uint32_t Size = 0; // of the whole record
    uint16_t HeaderSize = 68;
    uint16_t MappingMode = 100;
    uint16_t ExtentX = 0, ExtentY = 0, Handle = 0;
    uint16_t Width = 0, Height = 0;  // twips as shown
    uint16_t ScaleX = 0, ScaleY = 0; // tenths of a percent
    bool operator==(const TPicf&) const = default;
    // Modes 1 to 8 are followed by a Windows metafile; 98 and 99 are not read; others by an
    // OfficeArt shape.
    bool HasMetafile() const { return MappingMode >= 1 && MappingMode <= 8; }
};
inline constexpr uint32_t PicfSize = 68;
// False when the header, or the record size it gives, does not fit the bytes from Pos.
bool DecodePicf(TBytes B, size_t Pos, TPicf& Picf);
std::vector<uint8_t> EncodePicf(const TPicf& Picf);

} // namespace mv::word
