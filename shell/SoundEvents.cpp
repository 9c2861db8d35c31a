/*
 * Holds a fixed list of sound events and answers lookups by identifier and by scheme tag. The
 * named events sit in a constant array in dialog order; on first use a second table joins them
 * with the single keys and the double click, sorted by identifier, and an index over that table is
 * sorted by tag. Lookups from tag to event search the index in halves, while those from event to
 * tag walk the table. Nothing changes after the tables are built, so the spans and pointers handed
 * out stay good for the rest of the run.
 */
#include "shell/SoundEvents.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace mv {

namespace {

// The named events first (the dialog's order), then the single keys and the double click.
constexpr TSoundEvent NamedEvents[] = {
    {seProgramStart, "START", "Program start"},
    {seProgramExit, "EXIT", "Program exit"},
    {seSwitchToolbars, "SWITCHTOOLBARCMDSET", "Switching toolbars"},
    {seToolbarMenuDrop, "TOOLBAR_DROPDOWNMENU_DROP", "Drop of a toolbar menu"},
    {seToolbarListDrop, "TOOLBAR_COMBOBOX_LISTDROP", "Drop of a toolbar list box"},
    {seWarningMessage, "WARNINGMSG", "Warning message"},
    {seErrorMessage, "ERRORMSG", "Error message"},
    {seInformationDialog, "INFORMATIONMSG", "Information dialog"},
    {seConfirmationMessage, "CONFIRMATIONMSG", "Confirmation message"},
    {seNewDocument, "NEWDOC", "Creating a new document"},
    {seDocumentOpened, "OPENDOC", "Opening a document"},
    {seDocumentClosed, "CLOSEDOC", "Closing a document"},
    {seSaveDocument, "SAVEDOC", "Saving a document"},
    {seSafeCopy, "AUTOSAVE", "Safeguard of a document"},
    {seSafeCopiesFound, "AUTOSAVEDDOCSFOUND", "Found safeguarded documents"},
    {seSafeCopiesRestored, "AUTOSAVEDDOCSRESTORED", "Restored safeguarded documents"},
    {sePrintDocument, "PRINTDOC", "Print document command"},
    {sePrintPreview, "PRINTPREVIEW", "Toggling Preview mode"},
    {seSendByEmail, "EMAILDOC", "Send document by email"},
    {seStatistics, "STATISTICS", "Word count command"},
    {seMisspelt, "MISSPELLEDWORD", "Possible misspelling"},
    {seViduzIrirSuggestion, "VIDUZIRIR", "Viduz Irir suggestion"},
    {seAutoCorrect, "AUTOCORRECT", "AutoCorrect"},
    {seDelete, "DELETE", "Deletion"},
    {seCopy, "COPY", "Copy of a selection"},
    {sePaste, "PASTE", "Pasting from the clipboard"},
    {seCut, "CUT", "Cutting to the clipboard"},
    {seAppendToVori, "DIDIDOVORI_APPEND", "Appending to Didido Vori"},
    {seCutToVori, "DIDIDOVORI_CUT", "Cutting to Didido Vori"},
    {seEmptyVori, "DIDIDOVORI_CLEAR", "Clearing the Didido Vori"},
    {sePasteFromVori, "DIDIDOVORI_PASTE", "Pasting from Didido Vori"},
    {seDateTime, "DATETIME", "Inserting date / time"},
    {seTextFound, "TEXTFOUND", "Found text"},
    {seInsertMode, "INS", "Toggling Insert/Overwrite mode"},
    {seUndo, "UNDO", "Undo last action"},
    {seRedo, "REDO", "Redo last action"},
    {seCalculate, "CALCULATE", "Calculate command"},
    {seFullScreen, "HIDEALL", "Toggling Full Screen mode"},
    {seAlignLeft, "LEFT", "Left alignment command"},
    {seAlignCenter, "CENTER", "Centered alignment command"},
    {seAlignRight, "RIGHT", "Right alignment command"},
    {seAlignJustify, "JUSTIFY", "Justified alignment command"},
    {seBullets, "BULLET", "Adding bullets to a selection"},
    {seBold, "BOLD", "Applying the bold attribute"},
    {seItalic, "ITALIC", "Applying italics"},
    {seUnderline, "UNDERLINE", "Applying underline"},
    {seActivateDocument, "ACTIVATEDOC", "Document window activation"},
    {seMinimizeToTray, "TOSYSTRAY", "Minimizing to System Tray"},
    {seRestoreFromTray, "FROMSYSTRAY", "Restoring from System Tray"},
    {seHelpShown, "HELP", "Showing Help"},
    {seTipsShown, "TIPS", "Showing Mervolin Tips"},
    {seAboutBox, "ABOUT", "Displaying the About dialog"},
    {seDragStart, "STARTDRAG", "Start of a dragging operation"},
    {seDrop, "DRAGDROP", "Drop after a dragging operation"},
    {sePanStart, "HANDCAPTURE", "Easy Hand capture"},
    {sePanEnd, "HANDRELEASE", "Easy Hand release"},
    {seFormatBrush, "FORMATBYTEMPLATE", "Application of the Format Brush"},
    {seZoomOut, "MAGNGLASS_SHRINK", "Magnifying Glass - Shrink"},
    {seZoomIn, "MAGNGLASS_ENLARGE", "Magnifying Glass - Enlarge"},
    {seHyperlinkClick, "CLICK_URL", "Clicking of a hyperlink"},
    {seRulerTabKind, "TAB_SWITCH", "Ruler - clicking the tab switch"},
    {seRulerChangeMargin, "RULER_CHANGEMARGIN", "Ruler - resizing the margin"},
    {seRulerDragBox, "RULER_DRAGBOX", "Ruler - moving the drag box"},
    {seRulerPlaceTabStop, "RULER_PLACETABSTOP", "Ruler - placing a tab stop"},
    {seRulerDragTabStop, "RULER_DRAGTABSTOP", "Ruler - dragging a tab stop"},
    {seKeystroke, "TYPE_DEFAULTKEY", "Keystroke"},
    {seLockWarning, "TYPE_CAPS_NUM_LOCK_WARNING", "Caps & Num Lock warning"},
    {seMarginBell, "TYPE_ENDOFLINE_WARNING", "Typing - \"end of line\" warning"},
    {seMouseClick, "MOUSE_CLICK", "Mouse click"},
};
// A row added or removed above stops the build here until the count is changed too; the header's
// counts of 69 and 110 then need the same change.
static_assert(std::size(NamedEvents) == 69);

// The position is the offset from seLetterKey, so the order must follow the identifiers:
// LetterTags[2], "TYPE_KEY_C", belongs to seLetterKey + 2.
constexpr const char* LetterTags[] = {
    "TYPE_KEY_A", "TYPE_KEY_B", "TYPE_KEY_C", "TYPE_KEY_D", "TYPE_KEY_E", "TYPE_KEY_F",
    "TYPE_KEY_G", "TYPE_KEY_H", "TYPE_KEY_I", "TYPE_KEY_J", "TYPE_KEY_K", "TYPE_KEY_L",
    "TYPE_KEY_M", "TYPE_KEY_N", "TYPE_KEY_O", "TYPE_KEY_P", "TYPE_KEY_Q", "TYPE_KEY_R",
    "TYPE_KEY_S", "TYPE_KEY_T", "TYPE_KEY_U", "TYPE_KEY_V", "TYPE_KEY_W", "TYPE_KEY_X",
    "TYPE_KEY_Y", "TYPE_KEY_Z"};
// Indexed by offset from seDigitKey in the same way, beginning with the digit 0.
constexpr const char* DigitTags[] = {"TYPE_KEY_0", "TYPE_KEY_1", "TYPE_KEY_2", "TYPE_KEY_3",
                                     "TYPE_KEY_4", "TYPE_KEY_5", "TYPE_KEY_6", "TYPE_KEY_7",
                                     "TYPE_KEY_8", "TYPE_KEY_9"};

// ByTag points into ById. A copy of this struct would keep pointers into the original's vector, so
// the one instance is built in place and never copied.
struct TTables {
    std::vector<TSoundEvent> ById;
    std::vector<const TSoundEvent*> ByTag;
    TTables() {
        // The constructor gathers 69 named events, 26 letters, 10 digits and 5 further events, 110
        // in all. Those added here have a null display name, which keeps them out of the settings
        // dialog.
        ById.assign(std::begin(NamedEvents), std::end(NamedEvents));
        for (int32_t I = 0; I < 26; ++I)
            ById.push_back({seLetterKey + I, LetterTags[I], nullptr});
        for (int32_t I = 0; I < 10; ++I)
            ById.push_back({seDigitKey + I, DigitTags[I], nullptr});
        ById.push_back({seSpaceKey, "TYPE_SPACE", nullptr});
        ById.push_back({seBreakKey, "TYPE_BREAK", nullptr});
        ById.push_back({seCapsLock, "TYPE_CAPSLOCK", nullptr});
        ById.push_back({seNumLock, "TYPE_NUMLOCK", nullptr});
        ById.push_back({seMouseDoubleClick, "MOUSE_DOUBLECLICK", nullptr});
        // The named events follow the dialog's order and the others are appended behind them, so
        // identifier order comes only from this sort.
        std::sort(ById.begin(), ById.end(),
                  [](const TSoundEvent& A, const TSoundEvent& B) { return A.Id < B.Id; });
        // Pointers are taken only once ById is complete and sorted: a later push_back could move
        // the elements and leave the pointers dangling, and a later sort would change the events
        // they point to.
        for (const TSoundEvent& E : ById)
            ByTag.push_back(&E);
        // The order must be that of strcmp, byte by byte, because SoundEventOfTag searches with
        // the same comparison.
        std::sort(ByTag.begin(), ByTag.end(), [](const TSoundEvent* A, const TSoundEvent* B) {
            return std::strcmp(A->Tag, B->Tag) < 0;
        });
    }
};

const TTables& Tables() {
    // Built by the first caller; the language guarantees that this happens once even when threads
    // call together.
    static const TTables T;
    return T;
}

} // namespace

std::span<const TSoundEvent> SoundEventTable() {
    return Tables().ById;
}

// This is the constant array itself, so a call does not build the tables, and its order is not by
// identifier.
std::span<const TSoundEvent> NamedSoundEvents() {
    return NamedEvents;
}

int32_t SoundEventOfTag(const std::string& Tag) {
    const auto& V = Tables().ByTag;
    auto It =
        std::lower_bound(V.begin(), V.end(), Tag, [](const TSoundEvent* E, const std::string& T) {
            return std::strcmp(E->Tag, T.c_str()) < 0;
        });
    // lower_bound gives the first tag not less than the wanted one, which may be a different tag
    // or the end. An empty Tag lands on "ABOUT" and is refused by its length, 0 against 5. strcmp
    // stops at a zero byte, so a Tag of "COPY" followed by a zero and more text also lands on
    // "COPY"; its greater length refuses it.
    if (It == V.end() || Tag.size() != std::strlen((*It)->Tag) || Tag != (*It)->Tag) return -1;
    return (*It)->Id;
}

const char* SoundEventTag(int32_t Id) {
    // A plain walk over the table is enough for 110 entries. The tag returned is a string literal,
    // so the caller may keep the pointer and must not free it.
    for (const TSoundEvent& E : Tables().ById)
        if (E.Id == Id) return E.Tag;
    return nullptr;
}

} // namespace mv
