// Property codes (SPRMs) of Word 6/95 (one-byte codes) and Word 97 (two-byte codes): the
// size of every code so that a property list can be walked and unknown codes skipped, the
// tables of the codes the program reads and writes with the record field each one sets, the
// toggle rule of the character booleans, and a walker over a property list.
#pragma once

#include <cstdint>
#include <optional>

#include "formats/word/WordBytes.h"

namespace mv::word {

// What a code applies to.
enum class TSprmGroup : uint8_t { Character, Paragraph, Section, Picture, Table };

// A code the program knows: the record it sets and the field (the index of the character,
// paragraph or section record; -1 for codes read or written outside those records).
struct TSprmDef {
    uint16_t Code;
    TSprmGroup Group;
    int8_t Field;
    bool Toggle; // a character boolean whose operand may be 128 or 129
    const char* Name;
};

// The total size (code and operand) of the code at the start of B; 0 when the list ends
// before the code does.
size_t Sprm97Size(TBytes B);
size_t Sprm6Size(TBytes B);
// The operand size of a Word 6/95 code from the format's size table: 0 to 4, or 255 when a
// length byte follows.
uint8_t Sprm6OperandSize(uint8_t Code);

// The tables of known codes.
std::optional<TSprmDef> FindSprm97(uint16_t Code);
std::optional<TSprmDef> FindSprm6(uint8_t Code);
bool IsToggleSprm(uint16_t Code, bool Word97);

// The Word 97 two-byte code of a piece's PRM isprm (0 when the isprm names no code).
uint16_t Sprm97FromIsprm(uint8_t Isprm);

// The toggle rule: 0 off, 1 on, 128 the style's value, 129 the opposite of the value the run
// holds so far; any other operand turns the property on when its low bit is set.
bool ResolveToggle(uint8_t Operand, bool StyleValue, bool CurrentValue);

// Colour values are COLORREFs (0x00BBGGRR); the automatic colour is 0xFF000000.
inline constexpr uint32_t WordAutoColor = 0xFF000000u;
// Word's 16 colours by index (ico); 0 and anything above 16 give the automatic colour.
uint32_t WordColorFromIco(uint32_t Ico);
// A highlight operand: the colour index in bits 0 to 4, read like an ico.
uint32_t WordHighlightColor(uint8_t Operand);
// Underline kinds kept as they are; any other value reads as 1 (single).
uint8_t WordUnderlineKind(uint8_t Kind);

// One code of a property list.
struct TSprm {
    uint16_t Code = 0;
    TBytes Operand; // the bytes after the code (and after the length for variable codes)
    TBytes Whole;   // code and operand
    uint8_t Byte() const { return Operand.empty() ? 0 : Operand[0]; }
    uint16_t Word() const { return U16At(Operand, 0); }
    uint32_t Long() const { return U32At(Operand, 0); }
};

// Walks a property list: each code in turn, advancing by its size. The walk ends when fewer
// bytes remain than a code needs (2 in Word 97, 1 in Word 6/95); a code whose size runs past
// the end ends it too, and Truncated() says so.
class TSprmWalker {
public:
    TSprmWalker(TBytes List, bool Word97) : FList(List), FWord97(Word97) {}
    bool Next(TSprm& Sprm);
    bool Truncated() const { return FTruncated; }
    size_t Position() const { return FPos; }

private:
    TBytes FList;
    bool FWord97;
    size_t FPos = 0;
    bool FTruncated = false;
};

} // namespace mv::word
