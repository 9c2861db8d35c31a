// The rules of the control board's sections panel that need no window: the description of a
// section as text with embedded control codes (links, title links, boxes, check boxes, bold
// and grey runs), its layout into lines, the links and the link under a point, the hints and
// the highlighted section of a document.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mv {

class TDoc;
class TField;
class TSection;

// Control codes of the description text.
constexpr char scLink = 1;      // starts or ends a link
constexpr char scIdStart = 2;   // the decimal link id follows ...
constexpr char scIdEnd = 3;     // ... up to here
constexpr char scTitleLink = 4; // starts or ends a title link
constexpr char scExpanded = 5;  // box of an expanded category (a minus)
constexpr char scCollapsed = 6; // box of a collapsed category (a plus)
constexpr char scUnchecked = 7; // check box, unchecked
constexpr char scChecked = 8;   // check box, checked
constexpr char scBold = 9;      // toggles bold
constexpr char scGrey = 11;     // toggles grey
constexpr char scLineEnd = 13;  // ends the line
constexpr char NoBreakSpace = char(0xA0);

// Link ids.
enum : int32_t {
    slCategoryCount = 6, // 0-5: the categories' boxes and titles
    slBreakBefore = 6,
    slBreakAfter = 7,
    slColumns = 8,
    slPaper = 9,
    slMargins = 10,
    slMirrorMargins = 11,
    slSuppressEndnotes = 12,
    slPageNumbering = 13,
    slHeaderFooterFirst = 14, // 14 + 4 * area + action
    slDifferentFirstPage = 38,
    slDifferentOddEven = 39,
    slFootnotes = 40,
    slEndnotes = 41,
    slSectionFirst = 42, // 42 + section index
};

// Header/footer link actions.
enum : int32_t { shCreate = 0, shViewEdit = 1, shCreateOwn = 2, shDelete = 3 };

std::string MakeSectionLink(int32_t Id, const std::string& Text);
std::string MakeSectionTitleLink(int32_t Id, const std::string& Text);

// The description of section k (0-based, in text order) with the categories whose bits are set
// in Expanded shown open.
std::string BuildSectionDescription(TDoc& Doc, int32_t k, uint32_t Expanded);

// The font state at a place of the text.
struct TSectFontState {
    bool Bold = false;
    bool Link = false;
    bool Grey = false;
    bool InId = false; // inside a link id (its digits are not shown)
    bool operator==(const TSectFontState&) const = default;
};
// Advances State over one character (the codes that toggle it).
void StepSectFontState(TSectFontState& State, char C);

struct TSectPropLine {
    int32_t Start = 0;
    int32_t Count = 0;
    std::vector<int32_t> Widths; // per character; 0 for control codes
    TSectFontState State;        // at the line's start
};

struct TSectPropHLink {
    bool Title = false;
    int32_t Start = 0; // the opening code
    int32_t End = 0;   // the closing code
    int32_t Id = -1;
};

// The width of a printable character (0xA0 as a space) in a font state.
using TSectCharWidth = std::function<int32_t(char C, const TSectFontState& State)>;
// The width of any character of the text: the codes' own widths, else CharWidth's.
int32_t SectCharWidth(char C, const TSectFontState& State, const TSectCharWidth& CharWidth);

// Breaks the text into lines no wider than Width: after the last space that fits, else before
// the character that does not fit; code 13 ends a line.
std::vector<TSectPropLine> LayoutSectionText(const std::string& Text, int32_t Width,
                                             const TSectCharWidth& CharWidth);
// The links of the text, in order.
std::vector<TSectPropHLink> SectionTextLinks(const std::string& Text);
// The link under (X, Y) of a box showing Lines from FirstVisible (lines LineHeight high from
// y = 4, characters from x = 5); -1 when none.
int32_t SectionLinkAt(const std::vector<TSectPropLine>& Lines,
                      const std::vector<TSectPropHLink>& Links, int32_t FirstVisible,
                      int32_t VisibleLines, int32_t LineHeight, int32_t X, int32_t Y);

// The hint of a non-title link (empty for the ids that have none).
std::string SectionLinkHint(int32_t Id);
// The pointer shows a finger over the link.
bool SectionLinkShowsFinger(const TSectPropHLink& Link);

// The section the panel highlights when the document names none: while a header or footer is
// edited the section of its page, else the one section the caret or selection lies in; -1 when
// the selection spans several.
int32_t CaretSectionIndex(TDoc& Doc);
// The index of a section among the document's sections in text order (-1 when not one).
int32_t SectionIndexOf(TDoc& Doc, const TSection* Section);

// The area holds one empty paragraph (or nothing but blanks).
bool BlankArea(TDoc& Doc, const TField* Area);

} // namespace mv
