// The heading outline of a document that the document map shows, kept in the panels'
// per-document companion, and the edits the map's heading commands make. Nothing here needs
// a window: the map control (ControlBoardForm) draws and clicks through these routines.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/Companion.h"
#include "platform/base/Handles.h"
#include "platform/base/Types.h"

namespace mv {

class TSection;

class TDoc;
class TPar;

// One heading: one body paragraph whose outline level is 0..8.
struct TDocMapItem {
    WideString Text;           // display text, cut to 128 characters and trimmed
    int32_t ParIndex = 0;      // index of the paragraph
    const TPar* Par = nullptr; // the paragraph object
    std::string RawText;       // its byte buffer when built: recognises it after a rebuild
    int32_t Level = 0;         // 0 = Heading 1 .. 8
    bool Collapsed = false;    // its sub-headings are hidden
    bool Selected = false;     // part of what the heading commands act on
    int32_t NewLevel = 0;      // working value of a level change
};

// The headings of a document in paragraph order, with the map's place in them.
struct TDocMapItems {
    std::vector<TDocMapItem> Items;
    int32_t Current = -1; // the current heading, -1 when none
    int32_t HScroll = 0;  // horizontal scroll position in pixels
    int32_t TopRow = 0;   // first visible row

    int32_t Count() const { return int32_t(Items.size()); }
};

// The panels' state of one document: the map's headings (null until the map first looks).
class TDocPanels : public TDocCompanion {
public:
    explicit TDocPanels(TDoc& D) : Doc(D) {}
    TDoc& Doc;
    std::unique_ptr<TDocMapItems> MapItems;
    // The sections panel: the highlighted section (checked against the document's sections
    // before use) and the top row.
    TSection* SectPanelItem = nullptr;
    int32_t SectPanelTop = 0;
    // Where the caret and selection were when the highlight was set: it is kept while they
    // stay, and follows the caret again once they move.
    std::array<int32_t, 5> SectPanelCaret{};
    // The styles tab: the highlighted style (-1: the current paragraphs' style) and top row.
    int32_t StylePanelItem = -1;
    int32_t StylePanelTop = 0;
    // The bookmarks tab: the highlighted bookmark's name (empty: the one at the caret) and top
    // row.
    std::string BkmkPanelItem;
    int32_t BkmkPanelTop = 0;
    // The lists tab: the highlighted list's handle (none: the current paragraphs' list) and top
    // row.
    TObjectHandle ListPanelItem = NoHandle;
    int32_t ListPanelTop = 0;
};

// The document's panel state, installed on first use.
TDocPanels& DocPanels(TDoc& Doc);

// The text of a heading without text, and of a map without headings.
inline constexpr char16_t TextlessHeadingText[] = u"_textless heading_";
inline constexpr char16_t NoHeadingText[] = u"<No heading in document>";

// Brings the document's heading list up to date. A cheap pass compares the body's heading
// paragraphs with the list first; only when one differs is the list built anew, and then it
// counts as changed only when a heading's paragraph index, level or text differs. A rebuilt
// list keeps Collapsed and Selected of each heading whose paragraph and text are unchanged,
// and the scroll positions. True when the content changed.
bool RebuildDocMapItems(TDoc& Doc);

// The heading that holds paragraph ParIndex: the last item at or before it whose level is at
// most Levels (0 when none is, also when the first heading follows it); -1 for no items.
int32_t IndexOfHeadingFor(const TDocMapItems& Items, int32_t ParIndex, int32_t Levels);
// The item of a paragraph object, -1 when none.
int32_t IndexOfPar(const TDocMapItems& Items, const TPar* Par);
int32_t CountSelected(const TDocMapItems& Items);
void ClearDocMapMarks(TDocMapItems& Items);

// The item indexes the map shows as rows: levels beyond Levels left out, and the headings
// under a collapsed one.
std::vector<int32_t> DocMapRows(const TDocMapItems& Items, int32_t Levels);
// Whether row item i shows an expand box: a later heading of a greater shown level comes
// before the next one at its own level or above. Levels from NewLevel when UseNewLevels.
bool HasExpandBox(const TDocMapItems& Items, int32_t i, int32_t Levels, bool UseNewLevels = false);

// The current heading becomes Keep, or its outermost collapsed ancestor when Keep is hidden
// under one; the selection becomes the current heading alone when nothing is selected, or
// when FollowsCaret and exactly one heading is selected. Returns the new Current.
int32_t SetCurrentHeading(TDocMapItems& Items, int32_t Keep, bool FollowsCaret);
// TopRow moved just enough that the current heading's row is among VisibleRows rows.
void KeepCurrentInView(TDocMapItems& Items, const std::vector<int32_t>& Rows, int32_t VisibleRows);

// The selected items with, after each collapsed one, its hidden sub-headings; in order.
std::vector<int32_t> SelectedHeadings(const TDocMapItems& Items);

// The paragraph the map places the caret in: the caret's own, the paragraph of the reference
// mark when the caret is in a note, the paragraph the caret left for header/footer editing.
int32_t MapReferencePar(TDoc& Doc);

// A sideways drag of the selected headings: each level is this many pixels.
constexpr int32_t DocMapLevelPixels = 22;
// The horizontal distance dragged as a multiple of a level's pixels (a remainder above 10
// rounds up), with the direction's sign.
int32_t LevelDragOffset(int32_t Dx);
// How far a sideways drag may take the selected headings: Up levels towards Heading 1 (the
// smallest selected level), Down levels deeper (the smallest room: Levels - level, or 8 -
// level beyond the shown levels); ShowHint when every selected heading shown as a row has the
// same level.
struct TLevelDragRange {
    int32_t Up = 0;
    int32_t Down = 0;
    bool ShowHint = false;
};
TLevelDragRange LevelDragRange(const TDocMapItems& Items, const std::vector<int32_t>& Rows,
                               int32_t Levels);
// Every item's NewLevel becomes its Level, the selected headings' Level + Offset levels, with
// Offset (pixels, a multiple of a level) kept inside Range. Returns the offset used.
int32_t SetLevelDragLevels(TDocMapItems& Items, int32_t Offset, const TLevelDragRange& Range);

// Sets NewLevel of the selected headings to Level + Delta; false when one leaves 0..Levels.
bool CanShiftHeadingLevels(TDocMapItems& Items, int32_t Delta, int32_t Levels);
// Gives every selected heading its NewLevel as one undoable change; false when nothing
// changed (nothing recorded).
bool ApplyHeadingLevels(TDoc& Doc, TDocMapItems& Items);
// Makes the selected headings body text as one undoable change.
bool ConvertHeadingsToBody(TDoc& Doc, TDocMapItems& Items);

// The caret to the start of the heading's paragraph with the selection cleared, scrolled near
// the top of the window; header/footer editing ends first.
void GoToHeading(TDoc& Doc, const TDocMapItem& Item);
// The document's selection becomes the selected headings (WithBody: with their body text).
void SelectHeadings(TDoc& Doc, const TDocMapItems& Items, int32_t Levels, bool WithBody);
// Deletes the selected headings (WithBody: with their body text) as one undoable change.
bool DeleteHeadings(TDoc& Doc, const TDocMapItems& Items, int32_t Levels, bool WithBody);

// The blocks a move by dragging takes: for each selected heading its paragraph and the body
// paragraphs after it up to the next heading (a built-in heading style or a level below
// Levels). Pairs of (first paragraph, count), in order.
std::vector<std::pair<int32_t, int32_t>> HeadingBlocks(TDoc& Doc, const TDocMapItems& Items,
                                                       int32_t Levels);
// Moves the selected headings' blocks before the heading on row InsertRow of Rows (after the
// last paragraph when InsertRow is the row count), as one "Drag & Drop" change; false when
// every block was already in place (nothing recorded).
bool MoveHeadings(TDoc& Doc, const TDocMapItems& Items, const std::vector<int32_t>& Rows,
                  int32_t InsertRow, int32_t Levels);

// The outline as text: a line per row, one tab per level, CR LF between lines; the text of
// an empty map.
WideString DocMapOutlineText(const TDocMapItems& Items, int32_t Levels);

} // namespace mv
