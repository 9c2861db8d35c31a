// Numbers of the byte-sized state flags of a document (TDoc::StateFlags). Each part of the
// program reads and sets the flags whose meaning it owns; every flag has its one name here and
// code names it by that name, never by a bare number.
#pragma once

#include <cstdint>

namespace mv {

enum TDocFlag : uint8_t {
    dfConstructing = 0,      // the constructor is running
    dfPrintDrawing = 3,      // drawn for printing or a preview: no caret, fixed zoom
    dfPreviewOnly = 5,       // made only to be shown as a preview: pages without headers and footers
    dfNoSelectionFrames = 4, // objects drawn without selection frames
    dfNewDocA = 7,
    dfNewDocB = 8,
    dfReady = 10,           // scrolling and zoom changes re-create the caret
    dfStoreScrollOnly = 13, // a scroll only stores the new position
    dfNoFitArrange = 14,    // fitting the zoom does not re-arrange the window
    dfNoZoomRepaint = 15,   // a zoom change does not repaint
    dfNoSelectionRepaint = 16,
    dfNoScrollClamp = 17,
    dfNoWindowUpdates = 19, // zoom changes only recompute the metrics
    dfFitScrollToPageTop = 20,
    dfBackgroundPagination = 21,
    dfStoredCounts = 22, // count fields read the counts stored for headers and footers
    dfSectionBoundsStale = 23,
    dfColumnWidthsStale = 24,
    dfPaginateToEnd = 25,
    dfUpdateRunning = 26,
    dfUpdateRunning2 = 27,
    dfCaretFormatChanged = 28, // a format command changed the typing format at the caret
    dfTypingFormatHeld = 29,   // caret moves keep the typing format; cleared after style changes
    dfUntouched = 30,          // new document, caret not yet moved nor anything recorded: typing
                               // takes the keyboard's language
    dfSelectionRedrawn = 31,   // set after selection lines were repainted
    dfNoCaretShape = 33,       // caret placement does not recompute the caret shape
    dfNoScrollToCaret = 34,
    dfClickAndTypeRecorded = 35, // a Click & Type formatting was recorded
    dfTypingScroll = 36,   // typing (or undoing typed text): the caret scrolls into view in mode 3
    dfWholeTextScope = 37, // word moves run over the whole editable text
    dfUndoRunning = 38,
    dfUndoRedoRunning = 39,
    dfPartnerUndo = 40,
    dfClipboardLanguage = 42, // new text takes the clipboard's locale as its language
    dfDefaultLocale = 43,     // new text takes the user's default locale as its language
    dfCommandLanguage = 44,   // new text takes the language the running command stored
    dfKeepTypingFont = 45,    // new text keeps the typing language and font
    dfApplyingLanguage = 46,  // a language is being applied to text
    dfNoInsertFormat = 47,    // the typing formats are frozen
    dfNewDocument = 48,       // a new, never saved document
    dfNewDocC = 49,
    dfNoWindow = 60,
    dfOverhangPainting = 64,     // the last line of a page is painted taller for its overhang
    dfHyphenationRun = 65,       // the manual hyphenation run lays a line out: the layout reports
                                 // the word at its end (TManualHyphenation)
    dfHyphenationWordFound = 66, // the layout reported a word for the manual hyphenation run
    dfCreatedWithWindow = 61,
    dfPrivateCopy = 68,
    dfTrackWords = 70,
    dfSafeCopyDue = 72,
    dfNoSafeCopy = 74,
    dfNoFieldLift = 77,          // an insertion leaves the field marks to its caller
    dfReplaceOrMoveRunning = 78, // a replacement or move lifts the field marks itself, so its
                                 // inner deletion does not
    dfStoryEmptied = 79,
    dfConversionRunning = 80, // a text conversion leaves the field marks in place
    dfKeepHyperlink = 81,     // replacing a link's exact text keeps the link
    dfMoveFields1 = 82,       // text is being moved: fields inside the range move with it
    dfMoveFields2 = 83, // a field covering exactly the replaced range stays around the new text
    dfLiftStoryMarks = 84, // lifting at an insertion point takes note texts and areas too
    dfLiftBookmarks = 85,  // lifting at an insertion point takes bookmarks too
    dfPlainFormatLookup = 87, // format queries ignore the special formats of field results
    dfFieldPositionsStale = 89,
    dfFieldListUnsorted = 90,
    dfHeaderFooterPage = 91,
    dfHeaderFooterFields = 92,
    dfRestoringFieldResults = 93,
    dfPreviewFields = 94, // shown as a preview: author fields show the user's name
    dfLinkHistoryWalk = 95, // a link of the history is followed again: it is not added anew
    dfNoSpellRestart = 96,
    dfSpellCheckTracked = 98,
    dfSpellMarksStale = 99,
    dfCommandRecorded = 105,
    dfNoRepaint = 106,
    dfPerforming = 107, // PerformOperation is running
    dfUpdateCaretShape = 108,
    dfKeepCaret = 109,
    dfForcedScroll = 110,
    dfHeaderFooterFieldsDue = 111, // pages or properties changed: header and footer fields are
                                   // recomputed after the next pagination
    dfWholeDocProofing = 112,      // a spellcheck or autocorrect run over the whole text
    dfRecreateCaret = 113,   // the caret is re-created after the operation
    dfGeometryChanged = 114, // the operation changed the page geometry: full update
    dfOperationRunning = 115,
    dfPasteRunning = 117,          // clipboard content goes in: no overtype removal
    dfLongOperationProgress = 118, // long operations show their progress
    dfWordsAndCharsOnly = 120,     // statistics count words and characters only
    dfCountFieldStats = 121,       // statistics for a count field: no pagination, no progress
    dfStructureChanged = 122,      // the document map and panels must refresh
    dfKeepCurrentFormat = 123,
    dfFindCodes = 124, // text of ranges shows special characters as find codes
    dfFreeWindowNow = 125,
    dfParagraphEndFormat = 126, // typing takes the format at the end of the paragraph
    dfRestoreParFormats = 128,
    dfNoNoteResort = 129,    // note texts are not re-sorted after an insertion yet
    dfKeepFontCharset = 131, // a font step keeps the new font in its own character set
    dfTypedByCode = 132,     // one character typed by its code
    dfKeepTypingContext = 134,
    dfNoDeleteCleanUp = 135, // a deletion leaves the selection and paragraph style alone
    dfZoomedLayout = 136,    // line layout works in zoomed units
    dfHideBodyText = 137,    // the body text is hidden while a header or footer is edited
    dfDropBreaksAndNotes = 160, // content loaded for a note or header/footer story: readers
                                // drop section, page and column breaks, notes, headers, footers
};

constexpr int DocFlagCount = 256;

} // namespace mv
