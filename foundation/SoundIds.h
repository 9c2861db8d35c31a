// Sound event identifiers: every moment the program can sound is one of these numbers. A
// sound scheme keys its files by the events' tags (shell/SoundEvents.cpp); the code that
// plays an event names it here, in whatever layer it sits.
#pragma once

#include <cstdint>

namespace mv {

enum TSoundId : int32_t {
    seProgramStart = 200,
    seProgramExit = 220,
    seSwitchToolbars = 300,
    seToolbarMenuDrop = 400,
    seToolbarListDrop = 410,
    // Message boxes, by kind (seFirstMessage + the kind).
    seWarningMessage = 1000,
    seErrorMessage = 1001,
    seInformationDialog = 1002,
    seConfirmationMessage = 1003,
    seFirstMessage = seWarningMessage,
    seLastMessage = seConfirmationMessage,
    seNewDocument = 2000,
    seDocumentOpened = 2020,
    seDocumentClosed = 2040,
    seSaveDocument = 2060,
    seSafeCopy = 2065,
    seSafeCopiesFound = 2070,
    seSafeCopiesRestored = 2075,
    sePrintDocument = 2080,
    sePrintPreview = 2100,
    seSendByEmail = 2120,
    seStatistics = 2160,
    seMisspelt = 2180,
    seViduzIrirSuggestion = 2190,
    seAutoCorrect = 2200,
    seDelete = 2300,
    seCopy = 2320,
    sePaste = 2340,
    seCut = 2360,
    seAppendToVori = 2380,
    seCutToVori = 2385,
    seEmptyVori = 2400,
    sePasteFromVori = 2420,
    seDateTime = 2460,
    seTextFound = 2500,
    seInsertMode = 2520,
    seUndo = 2540,
    seRedo = 2560,
    seCalculate = 2660,
    seFullScreen = 3020,
    seAlignLeft = 4000,
    seAlignCenter = 4001,
    seAlignRight = 4002,
    seAlignJustify = 4003,
    seBullets = 4100,
    seBold = 4200,
    seItalic = 4220,
    seUnderline = 4240,
    seActivateDocument = 4400,
    seMinimizeToTray = 4420,
    seRestoreFromTray = 4440,
    seHelpShown = 8300,
    seTipsShown = 8500,
    seAboutBox = 9000,
    seDragStart = 10000,
    seDrop = 10020,
    sePanStart = 10040,
    sePanEnd = 10060,
    seFormatBrush = 10080,
    seZoomOut = 10100,
    seZoomIn = 10120,
    seHyperlinkClick = 10140,
    seRulerTabKind = 11000,      // the tab kind switched
    seRulerChangeMargin = 11020, // a margin or column value changed while dragged
    seRulerDragBox = 11040,      // an indent changed while dragged
    seRulerPlaceTabStop = 11060, // a tab table applied
    seRulerDragTabStop = 11080,  // a dragged tab moved
    // Typing: any key, then the keys with sounds of their own (letters A-Z and digits 0-9
    // from their first identifier up).
    seKeystroke = 12000,
    seLetterKey = 12100,
    seDigitKey = 12200,
    seSpaceKey = 12300,
    seBreakKey = 12400,
    seCapsLock = 12420,
    seNumLock = 12430,
    seLastKeyEvent = 12450,
    seLockWarning = 12470,
    seMarginBell = 12500,
    seMouseClick = 13000,
    seMouseDoubleClick = 13100,
};

} // namespace mv
