// Numbers of the byte-sized state flags of a document (TDoc::StateFlags). Each part of the
// program reads and sets the flags whose meaning it owns; the names below are the ones the
// document core itself uses. Code names every flag it uses, here or beside the code that
// owns it (TQueryFlag in Selection.h), never by a bare number.
#pragma once

#include <cstdint>

namespace mv {

enum TDocFlag : uint8_t {
    dfConstructing = 0,        // the constructor is running
    dfPrintDrawing = 3,        // drawn for printing or a preview: no caret, fixed zoom
    dfNoSelectionFrames = 4,   // objects drawn without selection frames
    dfNewDocA = 7,
    dfNewDocB = 8,
    dfReady = 10,              // scrolling and zoom changes re-create the caret
    dfStoreScrollOnly = 13,    // a scroll only stores the new position
    dfNoFitArrange = 14,       // fitting the zoom does not re-arrange the window
    dfNoZoomRepaint = 15,      // a zoom change does not repaint
    dfNoSelectionRepaint = 16,
    dfNoScrollClamp = 17,
    dfNoWindowUpdates = 19,    // zoom changes only recompute the metrics
    dfFitScrollToPageTop = 20,
    dfBackgroundPagination = 21,
    dfSectionBoundsStale = 23,
    dfColumnWidthsStale = 24,
    dfPaginateToEnd = 25,
    dfUpdateRunning = 26,
    dfUpdateRunning2 = 27,
    dfCaretFormatChanged = 28, // a format command changed the typing format at the caret
    dfEndOfUpdate = 29,
    dfEdited = 30,             // cleared by every record, undo and redo
    dfUpdatePushed = 33,
    dfNoScrollToCaret = 34,
    dfSingleTypingUndone = 36,
    dfUndoRunning = 38,
    dfUndoRedoRunning = 39,
    dfPartnerUndo = 40,
    dfApplyingLanguage = 46,   // a language is being applied to text
    dfNewDocument = 48,        // a new, never saved document
    dfNewDocC = 49,
    dfNoWindow = 60,
    dfCreatedWithWindow = 61,
    dfPrivateCopy = 68,
    dfTrackWords = 70,
    dfSafeCopyDue = 72,
    dfNoSafeCopy = 74,
    dfFieldPositionsStale = 89,
    dfFieldListUnsorted = 90,
    dfHeaderFooterPage = 91,
    dfHeaderFooterFields = 92,
    dfRestoringFieldResults = 93,
    dfNoSpellRestart = 96,
    dfSpellCheckTracked = 98,
    dfSpellMarksStale = 99,
    dfCommandRecorded = 105,
    dfNoRepaint = 106,
    dfPerforming = 107,        // PerformOperation is running
    dfUpdateCaretShape = 108,
    dfKeepCaret = 109,
    dfForcedScroll = 110,
    dfRecreateCaret = 113,     // the caret is re-created after the operation
    dfGeometryChanged = 114,   // the operation changed the page geometry: full update
    dfOperationRunning = 115,
    dfLongOperationProgress = 118, // long operations show their progress
    dfStructureChanged = 122,  // the document map and panels must refresh
    dfKeepCurrentFormat = 123,
    dfFreeWindowNow = 125,
    dfKeepFontCharset = 131,   // a font step keeps the new font in its own character set
    dfKeepTypingContext = 134,
    dfZoomedLayout = 136,      // line layout works in zoomed units
};

constexpr int DocFlagCount = 256;

}  // namespace mv
