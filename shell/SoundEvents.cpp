#include "shell/SoundEvents.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace mv {

namespace {

// The named events first (the dialog's order), then the single keys and the double click.
constexpr TSoundEvent NamedEvents[] = {
    {200, "START", "Program start"},
    {220, "EXIT", "Program exit"},
    {300, "SWITCHTOOLBARCMDSET", "Switching toolbars"},
    {400, "TOOLBAR_DROPDOWNMENU_DROP", "Drop of a toolbar menu"},
    {410, "TOOLBAR_COMBOBOX_LISTDROP", "Drop of a toolbar list box"},
    {1000, "WARNINGMSG", "Warning message"},
    {1001, "ERRORMSG", "Error message"},
    {1002, "INFORMATIONMSG", "Information dialog"},
    {1003, "CONFIRMATIONMSG", "Confirmation message"},
    {2000, "NEWDOC", "Creating a new document"},
    {2020, "OPENDOC", "Opening a document"},
    {2040, "CLOSEDOC", "Closing a document"},
    {2060, "SAVEDOC", "Saving a document"},
    {2065, "AUTOSAVE", "Safeguard of a document"},
    {2070, "AUTOSAVEDDOCSFOUND", "Found safeguarded documents"},
    {2075, "AUTOSAVEDDOCSRESTORED", "Restored safeguarded documents"},
    {2080, "PRINTDOC", "Print document command"},
    {2100, "PRINTPREVIEW", "Toggling Preview mode"},
    {2120, "EMAILDOC", "Send document by email"},
    {2160, "STATISTICS", "Word count command"},
    {2180, "MISSPELLEDWORD", "Possible misspelling"},
    {2190, "VIDUZIRIR", "Viduz Irir suggestion"},
    {2200, "AUTOCORRECT", "AutoCorrect"},
    {2300, "DELETE", "Deletion"},
    {2320, "COPY", "Copy of a selection"},
    {2340, "PASTE", "Pasting from the clipboard"},
    {2360, "CUT", "Cutting to the clipboard"},
    {2380, "DIDIDOVORI_APPEND", "Appending to Didido Vori"},
    {2385, "DIDIDOVORI_CUT", "Cutting to Didido Vori"},
    {2400, "DIDIDOVORI_CLEAR", "Clearing the Didido Vori"},
    {2420, "DIDIDOVORI_PASTE", "Pasting from Didido Vori"},
    {2460, "DATETIME", "Inserting date / time"},
    {2500, "TEXTFOUND", "Found text"},
    {2520, "INS", "Toggling Insert/Overwrite mode"},
    {2540, "UNDO", "Undo last action"},
    {2560, "REDO", "Redo last action"},
    {2660, "CALCULATE", "Calculate command"},
    {3020, "HIDEALL", "Toggling Full Screen mode"},
    {4000, "LEFT", "Left alignment command"},
    {4001, "CENTER", "Centered alignment command"},
    {4002, "RIGHT", "Right alignment command"},
    {4003, "JUSTIFY", "Justified alignment command"},
    {4100, "BULLET", "Adding bullets to a selection"},
    {4200, "BOLD", "Applying the bold attribute"},
    {4220, "ITALIC", "Applying italics"},
    {4240, "UNDERLINE", "Applying underline"},
    {4400, "ACTIVATEDOC", "Document window activation"},
    {4420, "TOSYSTRAY", "Minimizing to System Tray"},
    {4440, "FROMSYSTRAY", "Restoring from System Tray"},
    {8300, "HELP", "Showing Help"},
    {8500, "TIPS", "Showing Mervolin Tips"},
    {9000, "ABOUT", "Displaying the About dialog"},
    {10000, "STARTDRAG", "Start of a dragging operation"},
    {10020, "DRAGDROP", "Drop after a dragging operation"},
    {10040, "HANDCAPTURE", "Easy Hand capture"},
    {10060, "HANDRELEASE", "Easy Hand release"},
    {10080, "FORMATBYTEMPLATE", "Application of the Format Brush"},
    {10100, "MAGNGLASS_SHRINK", "Magnifying Glass - Shrink"},
    {10120, "MAGNGLASS_ENLARGE", "Magnifying Glass - Enlarge"},
    {10140, "CLICK_URL", "Clicking of a hyperlink"},
    {11000, "TAB_SWITCH", "Ruler - clicking the tab switch"},
    {11020, "RULER_CHANGEMARGIN", "Ruler - resizing the margin"},
    {11040, "RULER_DRAGBOX", "Ruler - moving the drag box"},
    {11060, "RULER_PLACETABSTOP", "Ruler - placing a tab stop"},
    {11080, "RULER_DRAGTABSTOP", "Ruler - dragging a tab stop"},
    {12000, "TYPE_DEFAULTKEY", "Keystroke"},
    {12470, "TYPE_CAPS_NUM_LOCK_WARNING", "Caps & Num Lock warning"},
    {12500, "TYPE_ENDOFLINE_WARNING", "Typing - \"end of line\" warning"},
    {13000, "MOUSE_CLICK", "Mouse click"},
};
static_assert(std::size(NamedEvents) == 69);

constexpr const char* LetterTags[] = {
    "TYPE_KEY_A", "TYPE_KEY_B", "TYPE_KEY_C", "TYPE_KEY_D", "TYPE_KEY_E", "TYPE_KEY_F",
    "TYPE_KEY_G", "TYPE_KEY_H", "TYPE_KEY_I", "TYPE_KEY_J", "TYPE_KEY_K", "TYPE_KEY_L",
    "TYPE_KEY_M", "TYPE_KEY_N", "TYPE_KEY_O", "TYPE_KEY_P", "TYPE_KEY_Q", "TYPE_KEY_R",
    "TYPE_KEY_S", "TYPE_KEY_T", "TYPE_KEY_U", "TYPE_KEY_V", "TYPE_KEY_W", "TYPE_KEY_X",
    "TYPE_KEY_Y", "TYPE_KEY_Z"};
constexpr const char* DigitTags[] = {"TYPE_KEY_0", "TYPE_KEY_1", "TYPE_KEY_2", "TYPE_KEY_3",
                                     "TYPE_KEY_4", "TYPE_KEY_5", "TYPE_KEY_6", "TYPE_KEY_7",
                                     "TYPE_KEY_8", "TYPE_KEY_9"};

struct TTables {
    std::vector<TSoundEvent> ById;
    std::vector<const TSoundEvent*> ByTag;
    TTables() {
        ById.assign(std::begin(NamedEvents), std::end(NamedEvents));
        for (int32_t I = 0; I < 26; ++I)
            ById.push_back({12100 + I, LetterTags[I], nullptr});
        for (int32_t I = 0; I < 10; ++I)
            ById.push_back({12200 + I, DigitTags[I], nullptr});
        ById.push_back({12300, "TYPE_SPACE", nullptr});
        ById.push_back({12400, "TYPE_BREAK", nullptr});
        ById.push_back({12420, "TYPE_CAPSLOCK", nullptr});
        ById.push_back({12430, "TYPE_NUMLOCK", nullptr});
        ById.push_back({13100, "MOUSE_DOUBLECLICK", nullptr});
        std::sort(ById.begin(), ById.end(),
                  [](const TSoundEvent& A, const TSoundEvent& B) { return A.Id < B.Id; });
        for (const TSoundEvent& E : ById)
            ByTag.push_back(&E);
        std::sort(ByTag.begin(), ByTag.end(), [](const TSoundEvent* A, const TSoundEvent* B) {
            return std::strcmp(A->Tag, B->Tag) < 0;
        });
    }
};

const TTables& Tables() {
    static const TTables T;
    return T;
}

} // namespace

std::span<const TSoundEvent> SoundEventTable() {
    return Tables().ById;
}

std::span<const TSoundEvent> NamedSoundEvents() {
    return NamedEvents;
}

int32_t SoundEventOfTag(const std::string& Tag) {
    const auto& V = Tables().ByTag;
    auto It =
        std::lower_bound(V.begin(), V.end(), Tag, [](const TSoundEvent* E, const std::string& T) {
            return std::strcmp(E->Tag, T.c_str()) < 0;
        });
    if (It == V.end() || Tag.size() != std::strlen((*It)->Tag) || Tag != (*It)->Tag) return -1;
    return (*It)->Id;
}

const char* SoundEventTag(int32_t Id) {
    for (const TSoundEvent& E : Tables().ById)
        if (E.Id == Id) return E.Tag;
    return nullptr;
}

} // namespace mv
