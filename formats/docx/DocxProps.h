// The property vocabulary of DOCX documents: WordprocessingML property elements ("w:rPr",
// "w:pPr", "w:sectPr", note properties and list levels) read into the program's format
// records and written back from them. The DOCX reader and writer both go through these
// routines, so that what one writes the other reads back unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/Formats.h"

namespace mv {

class TXML;
class TTabTable;
class TSection;
class TAutoList;
class TDocObject;
struct TNoteSettings;

struct TDocxName {
    std::string_view Name;
    int32_t Value;
};

// Underline names and the underline kinds of TCharFormat, sorted by name.
extern const std::array<TDocxName, 18> TDOCX_UnderlineType;
// Highlight names and their colours (0x00BBGGRR; "none" is the automatic colour), sorted by
// name.
extern const std::array<TDocxName, 17> TDOCX_HiliteColor;

// The value an on/off property takes inside a style definition: settled later against the
// style's based-on chain.
constexpr int32_t DocxToggle = 129;
// Tab kind of a stop that cancels an inherited stop at its position while formats merge.
constexpr int32_t DocxClearTabKind = 5;

// What the reader knows about the document while it reads properties. The callbacks may be
// empty: then no style, list or picture is found.
struct TDocxPropReader {
    // Reading a style definition: a true on/off value is stored as DocxToggle.
    bool InStyleDef = false;
    // The theme's Latin fonts (minor, major); empty when the package has no theme.
    std::string ThemeMinorFont, ThemeMajorFont;
    // The first East Asian font met in this reading (NotSet until then).
    int32_t EastAsiaFont = NotSet;
    // Character style index of a style id, -1 when none.
    std::function<int32_t(std::string_view)> CharStyleOf;
    // Paragraph style index of a style id, -1 when none (read as style 0).
    std::function<int32_t(std::string_view)> ParStyleOf;
    // The list handle of a list number ("numId"), 0 when no list has it.
    std::function<int32_t(int32_t)> ListOf;
    // The picture of a numPicBulletId, null when none.
    std::function<TDocObject*(int32_t)> PictureBulletOf;
};

// What the writer needs to name styles, lists and pictures.
struct TDocxPropWriter {
    // Writing a style definition: no pStyle is written, and the tab stops of the based-on
    // styles are cleared rather than left out.
    bool InStyleDef = false;
    // The style id of a style index (empty: not written).
    std::function<std::string(int32_t)> StyleIdOf;
    // The number a list handle is written with (0: no list).
    std::function<int32_t(int32_t)> ListNumberOf;
    // The bullet number of a picture bullet.
    std::function<int32_t(const TDocObject*)> PictureBulletNumberOf;
};

// ---- Values ----------------------------------------------------------------------------------

// True when the element's "w:val" is absent, "on", "1" or "true".
bool DocxOnOff(const TXML& Element);
// "auto" or six hexadecimal digits RRGGBB; anything else is the automatic colour.
int32_t DocxReadColor(std::string_view Text);
// "auto" or RRGGBB in upper-case hexadecimal.
std::string DocxColorText(int32_t Color);
// A decimal integer; Default when the text is not one or lies outside the 32-bit range (the
// format records' "not set" marker included).
int32_t DocxNumber(std::string_view Text, int32_t Default);
// The attribute "w:" + Name as a number, Default when absent or not a number.
int32_t DocxNumberAttr(const TXML& Element, std::string_view Name, int32_t Default);

// ---- Run properties --------------------------------------------------------------------------

// Sets the fields of F that the children of a "w:rPr" element name; others are left alone.
void ReadRunProps(TDocxPropReader& R, const TXML& RPr, TCharFormat& F);
// Adds a "w:rPr" child to Parent holding the set fields of F; nothing when none is written.
void WriteRunProps(const TDocxPropWriter& W, const TCharFormat& F, TXML& Parent);

// ---- Paragraph properties --------------------------------------------------------------------

// Sets the fields of F that the children of a "w:pPr" element name. A tab table read keeps
// its "clear" stops until DropClearTabs (after merging with the bases).
void ReadParProps(TDocxPropReader& R, const TXML& PPr, TParFormat& F);
// Adds a "w:pPr" child to Parent holding the set fields of F; nothing when none is written.
// Inherited: the style's tab table (a paragraph) or the stops of the based-on styles (a style
// definition); null when there are none.
void WriteParProps(const TDocxPropWriter& W, const TParFormat& F, TXML& Parent,
                   const TTabTable* Inherited = nullptr);
// Every field of F that is not set takes Base's value; two different tab tables merge into a
// new registered table of F's stops plus each base stop at a position F's table lacks.
void MergeParFormat(TParFormat& F, const TParFormat& Base);
// Removes the "clear" stops of F's tab table once the format is complete.
void DropClearTabs(TParFormat& F);

// ---- Section and note properties ------------------------------------------------------------

// Reads a "w:sectPr" element into S (page setup, columns, numbering, notes). Prev is the
// section before (null for the first), whose break kind "w:type" sets. Starts from the
// section's current values; the result is clamped to what the program can lay out.
void ReadSectionProps(TDocxPropReader& R, const TXML& SectPr, TSection& S, TSection* Prev);
// Adds the property children of S, in order, to an existing "w:sectPr" element (the header
// and footer references follow, added by the caller).
void WriteSectionProps(const TDocxPropWriter& W, const TSection& S, const TSection* Prev,
                       TXML& SectPr);
// "w:footnotePr" / "w:endnotePr" (settings part and sections).
void ReadNoteProps(const TXML& NotePr, TNoteSettings& N);
// Adds a child named ElementName ("w:footnotePr" or "w:endnotePr") to Parent.
void WriteNoteProps(const TNoteSettings& N, std::string_view ElementName, TXML& Parent);

// ---- List levels -----------------------------------------------------------------------------

// Reads a "w:lvl" element into the level its "w:ilvl" names (clamped to 0..8); the level.
int32_t ReadListLevel(TDocxPropReader& R, const TXML& Lvl, TAutoList& List);
// Adds a "w:lvl" child for one level of List; LevelStyleId is the id of the paragraph style
// linked to the level (empty: none).
void WriteListLevel(const TDocxPropWriter& W, const TAutoList& List, int32_t Level,
                    std::string_view LevelStyleId, TXML& Parent);

} // namespace mv
