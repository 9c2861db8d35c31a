/*
 * Turns the state of the Options dialog's controls into values of the options record and back.
 * Tables tie each check box to a Boolean field or to a bit, and small functions pack the checked
 * bits into the stored byte or word and unpack them again. When the user accepts,
 * TakeEditedOptions moves the edited values from the working copy into the live record and leaves
 * alone what changed there meanwhile. Nothing here touches a window or keeps state: the tables are
 * constant and the functions work on their arguments alone.
 */
#include "panels/OptionsRules.h"

#include "foundation/Options.h"

namespace mv {

const std::array<const char*, OptionsPageCount> OptionsPageNames = {
    "General", "View", "Edit", "Load / Save", "Colors", "Spellcheck"};

const std::array<const char*, 5> MeasurementNames = {"Centimeters", "Inches", "Points", "Picas",
                                                     "Millimeters"};
const std::array<const char*, 3> FieldShadingNames = {
    "Never", "When the \"Special Symbols\" mode is on", "Always"};

namespace {

// The lambda captures nothing, so it converts to the plain function pointer in
// TOptionCheckBox::Field. It returns a reference, so one entry serves both for reading and for
// writing the field of whichever record is passed in.
#define MV_FIELD(Path) [](TOptions& O) -> bool& { return O.Path; }

// The form keeps its plain check boxes in the order of this table, so a row's index is also its
// control's index. In captions "&" marks the access key and "&&" shows a single ampersand.
const TOptionCheckBox CheckBoxes[] = {
    {opGeneral, "NewDocAtStartUpChkBx", "Create a &new document at startup",
     MV_FIELD(General.NewDocAtStartUp)},
    {opGeneral, "ContNumerationChkBx", "&Continuous numeration", MV_FIELD(General.NewDocsContNum)},
    {opGeneral, "ShowTemplatesChkBx", "Always show tem&plates window",
     MV_FIELD(General.AlwaysShowTemplWnd)},
    {opGeneral, "FullPathsChkBx", "Show &full paths", MV_FIELD(General.FullPaths)},
    {opGeneral, "UpdateFldsChkBx", "&Update fields on print", MV_FIELD(General.UpdFlds)},
    {opGeneral, "FavFntChkBx", "Use M&y Favorite Fonts only", MV_FIELD(General.FavFonts)},
    {opView, "PicPlchldChkBx", "Picture placehol&ders", MV_FIELD(View.PicPlchld)},
    {opView, "DraftWrapToWndChkBx", "Draft view: wrap to w&indow", MV_FIELD(View.Draft_WrapToWnd)},
    {opEdit, "RplcSelectionChkBx", "&Replace selection on input", MV_FIELD(Edit.ReplaceSel)},
    {opEdit, "SelWholeWordsChkBx", "Select &whole words automatically",
     MV_FIELD(Edit.SelWholeWords)},
    {opEdit, "DiscreteScrollingChkBx", "A&nticipatory scrolling", MV_FIELD(Edit.DiscrVerScroll)},
    {opEdit, "FrmtWithoutSelectionChkBx", "F&ormat without selection",
     MV_FIELD(Edit.FmtWithoutSel)},
    {opEdit, "URLsAsWordsChkBx", "&Treat Internet addresses as words",
     MV_FIELD(Edit.TreatURLsAsWords)},
    {opEdit, "TabLstLvlChkBx", "Tab and &Backspace change list levels", MV_FIELD(Edit.TabLstLvl)},
    {opEdit, "CtrlClkToFollowHLinkChkBx", "Us&e Ctrl+Click to follow hyperlink",
     MV_FIELD(Edit.CtrlClkToFollowHLink)},
    {opEdit, "ClickTypeChkBx", "&Click && Type", MV_FIELD(Edit.ClickType)},
    {opEdit, "DragDropChkBx", "&Drag && Drop", MV_FIELD(Edit.DragDrop)},
    {opEdit, "GrpUndoChkBx", "&Group undo", MV_FIELD(Edit.GroupUndo)},
    {opEdit, "UndoAfterSaveChkBx", "Undo &after save", MV_FIELD(Edit.UndoAfterSave)},
    {opEdit, "FindWordAtCursorChkBx", "&Find word at cursor", MV_FIELD(Edit.FindWordAtCursor)},
    {opEdit, "SmartCutPasteChkBx", "&Smart Cut && Paste", MV_FIELD(Edit.WiseCutPaste)},
    {opEdit, "ClprdHstrChkBx", "Clipboard &History", MV_FIELD(Edit.ClprdHstr)},
    {opLoadSave, "SuperCompactRTFChkBx", "Save s&upercompact RTF documents",
     MV_FIELD(LoadSave.SuperCmpctSave)},
    {opLoadSave, "FileNameFromDocChkBx", "E&xtract file name from document",
     MV_FIELD(LoadSave.GetFileNameFromDoc)},
    {opLoadSave, "ReloadDocsChkBx", "Re&load open documents at startup",
     MV_FIELD(LoadSave.ReloadDocs)},
    {opLoadSave, "OfferDocPropChkBx", "Offer document prop&erties on saving",
     MV_FIELD(LoadSave.OfferDocProp)},
    {opLoadSave, "SaveCaretPosChkBx", "Save cursor &position", MV_FIELD(LoadSave.SaveCaretPos)},
    {opLoadSave, "UseDocFldrChkBx", "Use &Document Folder:", MV_FIELD(LoadSave.UseDocFolder)},
    {opLoadSave, "HLinkChkBx", "Open &hyperlinks to supported documents in Mervolin",
     MV_FIELD(LoadSave.OpenHLinksInPlace)},
    {opLoadSave, "LoadImgChkBx", "Download images from the &Web",
     MV_FIELD(LoadSave.DnldImgsFromWeb)},
    {opColors, "SmrtClrsChkBx", "Opti&mize onscreen contrast of text colors",
     MV_FIELD(Colors.SmrtClrs)},
};

#undef MV_FIELD

const TOptionBitBox SpecialSymbols[] = {
    {"ViewTabsChkBx", "&Tab characters", 0},
    {"ViewSpacesChkBx", "&Spaces", 1},
    {"ViewParEndChkBx", "&Paragraph end marks", 2},
    {"ViewOptHyphensChkBx", "Optional h&yphens", 3},
    {"ViewBkmkChkBx", "Book&mark delimiters", 4},
    {"ViewFootEndChkBx", "F&ootnote/endnote automatic marks", 5},
};

const TOptionBitBox FullScreen[] = {
    {"FSMainMenuChkBx", "Main m&enu", 0},      {"FSToolbarsChkBx", "Too&lbars", 1},
    {"FSRulersChkBx", "&Rulers", 2},           {"FSScrollbarsChkBx", "Scroll&bars", 3},
    {"FSCtrlBoardChkBx", "&Control Board", 4}, {"FSDocBarChkBx", "Docume&nt Bar", 5},
    {"FSStatusBarChkBx", "Stat&us bar", 6},    {"FSTaskbarChkBx", "&Windows Taskbar", 7},
};

// Bit 5 has no box here: SpellFlagsFromBoxes sets it itself. Bit 8 for the underline is why the
// result needs 16 bits.
const TOptionBitBox Spellcheck[] = {
    {"SplChkAsYouTypeChkBx", "Spellcheck As-You-&Type", SpellAsYouTypeBit},
    {"UnderlineMisspellingsChkBx", "&Underline misspellings", SpellUnderlineBit},
    {"IgnoreCapitalizedChkBx", "Ignore &capitalized words", 0},
    {"IgnoreAllCapsChkBx", "Ignore &all-caps words", 1},
    {"IgnoreNumbersChkBx", "Ignore words with &numbers", 2},
    {"IgnoreMixedCaseChkBx", "Ignore words with &mixed case", 3},
    {"IgnoreAddressesChkBx", "Ignore &Internet and file addresses", 4},
    {"ReportDbldWordsChkBx", "Report &doubled words", 6},
};

// Bits 0 to 5, one for each row of SpecialSymbols; a seventh symbol would need a wider mask.
constexpr uint32_t SixSymbolBits = 0x3F;

} // namespace

std::span<const TOptionCheckBox> OptionCheckBoxes() {
    return CheckBoxes;
}
std::span<const TOptionBitBox> SpecialSymbolBoxes() {
    return SpecialSymbols;
}
std::span<const TOptionBitBox> FullScreenBoxes() {
    return FullScreen;
}
std::span<const TOptionBitBox> SpellcheckBoxes() {
    return Spellcheck;
}

// Boxes 0 and 2 give Checked = 0x05 and the result 0xC5; with no box checked it is 0xC0.
uint8_t SpecialSymbolsFromBoxes(uint32_t Checked) {
    return uint8_t(NoSpecialSymbolsValue | (Checked & SixSymbolBits));
}
// The bits are inverted: Main menu and Windows Taskbar checked give 0x81 and store 0x7E.
uint8_t FullScreenFromBoxes(uint32_t Checked) {
    return uint8_t(0xFF & ~Checked);
}
uint16_t SpellFlagsFromBoxes(uint32_t Checked) {
    uint32_t Known = 0;
    // The mask comes from the table, so a bit without a box is dropped. The eight rows give 0x1DF.
    for (const TOptionBitBox& B : Spellcheck)
        Known |= 1u << B.Bit;
    // 32 is bit 5, set whatever is checked: As-You-Type and underline alone, 0x180, are stored as
    // 0x1A0.
    return uint16_t(32 | (Checked & Known));
}
uint32_t SpecialSymbolBoxesOf(int32_t Value) {
    return uint32_t(Value) & SixSymbolBits;
}
// The same inversion as in FullScreenFromBoxes: a stored 0x7E gives back boxes 0x81, and bits
// above the eighth are cut off.
uint32_t FullScreenBoxesOf(int32_t Value) {
    return ~uint32_t(Value) & 0xFF;
}
// Bit 5 is taken out because no box shows it; the cast makes the masking well defined for a
// negative Value too.
uint32_t SpellcheckBoxesOf(int32_t Value) {
    return uint32_t(Value) & ~uint32_t(32) & 0xFFFF;
}
// Bits 6 and 7 are ignored, so 0x3F counts as "all" just as 0xFF does.
bool AllSpecialSymbols(int32_t Value) {
    return (uint32_t(Value) & SixSymbolBits) == SixSymbolBits;
}

void TakeEditedOptions(TOptions& Live, const TOptions& Work,
                       const std::vector<uint8_t>& AnswersAtOpening) {
    // Must be read before General is assigned as a whole, or the sizes would already be replaced
    // by those of the working copy.
    const std::vector<int32_t> FontSizes = Live.General.FontSizes; // edited live
    Live.General = Work.General;
    Live.General.FontSizes = FontSizes;
    // View is copied field by field, so its other fields keep their live values; a new View
    // setting in the dialog needs its own line here.
    Live.View.SpecSymbTypesEx = Work.View.SpecSymbTypesEx;
    Live.View.FS_GUI = Work.View.FS_GUI;
    Live.View.FldShading = Work.View.FldShading;
    Live.View.PicPlchld = Work.View.PicPlchld;
    Live.View.Draft_WrapToWnd = Work.View.Draft_WrapToWnd;
    Live.Edit = Work.Edit;
    // The passwords remembered for this run are not the dialog's.
    const std::string ForAll = Live.LoadSave.EncPassForAll, ForNew = Live.LoadSave.EncPassForNew;
    // Overwrites the whole section, including the two passwords, which are then put back from the
    // copies made above.
    Live.LoadSave = Work.LoadSave;
    Live.LoadSave.EncPassForAll = ForAll;
    Live.LoadSave.EncPassForNew = ForNew;
    Live.Spellcheck.Flags2 = Work.Spellcheck.Flags2;
    Live.Colors.Colors = Work.Colors.Colors;
    Live.Colors.SmrtClrs = Work.Colors.SmrtClrs;
    Live.Colors.UsrSchemes = Work.Colors.UsrSchemes;
    std::vector<uint8_t>& Answers = Live.Internal.OptMsgs;
    const std::vector<uint8_t>& Edited = Work.Internal.OptMsgs;
    if (Answers.size() < Edited.size()) Answers.resize(Edited.size(), 0);
    for (size_t I = 0; I < Edited.size(); ++I) {
        const uint8_t AtOpening = I < AnswersAtOpening.size() ? AnswersAtOpening[I] : 0;
        // With 0 at opening and still 0 in Work, a live 1 given meanwhile stays 1; with 2 in Work
        // the live answer becomes 2.
        if (Edited[I] != AtOpening) Answers[I] = Edited[I];
    }
    Live.Internal.LastUsedDocTemplate = Work.Internal.LastUsedDocTemplate;
}

} // namespace mv
