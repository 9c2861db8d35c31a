/*
 * Keeps one table from command number to handlers and uses it to tell whether a command is known,
 * whether it is enabled, and to run it. The constructor passes the object to each form's
 * registration function, and these call Add to fill the table. Takes, IsEnabled and Execute then
 * only look entries up, so a number that was not registered gives false from all three.
 */
#include "panels/PanelCommands.h"

#include "panels/ApplyDocTemplateFrm.h"
#include "panels/AutocorrectForms.h"
#include "panels/BatConvForm.h"
#include "panels/BookmarkForm.h"
#include "panels/CheckUpdateForm.h"
#include "panels/ClipLibOptions.h"
#include "panels/Columns.h"
#include "panels/CustomizeMenuForm.h"
#include "panels/CustomizeToolbarForm.h"
#include "panels/EbookForm.h"
#include "panels/ControlBoardForm.h"
#include "panels/EditStyleForm.h"
#include "panels/DateTimeForms.h"
#include "panels/EditTabsForm.h"
#include "panels/Envelopes.h"
#include "panels/FavoritesForms.h"
#include "panels/FieldForm.h"
#include "panels/FontFormatForm.h"
#include "panels/Footnotes.h"
#include "panels/FormatPalForm.h"
#include "panels/GoToForm.h"
#include "panels/HelpForms.h"
#include "panels/HotKeysForm.h"
#include "panels/HyperlinkForm.h"
#include "panels/HyphenationForms.h"
#include "panels/ImportStylesForm.h"
#include "panels/InsertSymbolFrm.h"
#include "panels/KeyLayoutForm.h"
#include "panels/LanguageForms.h"
#include "panels/ListForm.h"
#include "panels/ListManager.h"
#include "panels/ManageAddrBooks.h"
#include "panels/ObjFrmat.h"
#include "panels/OverusedWordsForm.h"
#include "panels/PageFrmt.h"
#include "panels/PageNumFrm.h"
#include "panels/ParFormatForm.h"
#include "panels/PgnFmtFrm.h"
#include "panels/SaveAsWebForm.h"
#include "panels/PersonalSettings.h"
#include "panels/ClipLibPanel.h"
#include "panels/DocFmtAssocFrm.h"
#include "panels/OptEdFrm.h"
#include "panels/ScaleFont.h"
#include "panels/SectionPanel.h"
#include "panels/SpellcheckForm.h"
#include "panels/SoundSettingsForm.h"
#include "panels/StyleListForm.h"
#include "panels/StylePanel.h"
#include "panels/ThesaurusForm.h"
#include "panels/ViduzIrirForm.h"
#include "panels/SmallDocForms.h"
#include "panels/TocForm.h"
#include "shell/commands/CommandManager.h"

namespace mv {

// FCommands is already constructed when this body runs, so the functions can call Add on the
// unfinished object. Their order matters only if two register the same number, since the later
// entry wins.
TPanelCommandWindows::TPanelCommandWindows() {
    // Each form's commands (one call per form file).
    AddThesaurusCommands(*this);
    AddHelpFormsCommands(*this);
    AddCheckUpdateCommands(*this);
    AddEbookCommands(*this);
    AddBatConvCommands(*this);
    AddSaveAsWebCommands(*this);
    AddTabsCommands(*this);
    AddFontFormatCommands(*this);
    AddParFormatCommands(*this);
    AddPageFrmtCommands(*this);
    AddColumnsCommands(*this);
    AddFootnotesCommands(*this);
    // The insert page numbers entry has no Enabled handler, so IsEnabled falls back to asking for
    // a document.
    AddPageNumFrmCommands(*this);
    AddPgnFmtCommands(*this);
    AddObjFrmatCommands(*this);
    AddScaleFontCommands(*this);
    AddInsertSymbolCommands(*this);
    AddControlBoardCommands(*this);
    AddSectionPanelCommands(*this);
    AddBookmarkCommands(*this);
    AddHyperlinkCommands(*this);
    AddGoToCommands(*this);
    AddEditStyleCommands(*this);
    AddStyleListCommands(*this);
    AddImportStylesCommands(*this);
    AddHyphenationCommands(*this);
    AddKeyLayoutCommands(*this);
    AddSoundSettingsCommands(*this);
    AddLanguageCommands(*this);
    AddOverusedWordsCommands(*this);
    AddSpellcheckCommands(*this);
    AddListFormCommands(*this);
    AddListManagerCommands(*this);
    AddFormatPalCommands(*this);
    AddStylePanelCommands(*this);
    AddAutocorrectCommands(*this);
    AddClipLibOptionsCommands(*this);
    AddViduzIrirCommands(*this);
    AddAddressBookCommands(*this);
    AddEnvelopeCommands(*this);
    AddClipLibPanelCommands(*this);
    AddApplyDocTemplateCommands(*this);
    AddPersonalSettingsCommands(*this);
    AddFavoritesCommands(*this);
    AddHotKeysCommands(*this);
    AddCustomizeMenuCommands(*this);
    AddFieldFormCommands(*this);
    AddDateTimeCommands(*this);
    AddTocCommands(*this);
    AddSmallDocCommands(*this);
    AddOptionsCommands(*this);
    AddDocFmtAssocCommands(*this);
    AddCustomizeToolbarCommands(*this);
}

void TPanelCommandWindows::Add(int32_t Command, TPanelCommand Entry) {
    // Indexing creates a missing entry or replaces an existing one without notice. Entry is this
    // method's own copy, so it can be moved into the table.
    FCommands[Command] = std::move(Entry);
}

bool TPanelCommandWindows::Takes(int32_t Command) const {
    // Looks at registration alone: a command that is disabled now, or has no Run handler, still
    // counts as taken.
    return FCommands.count(Command) != 0;
}

bool TPanelCommandWindows::IsEnabled(TCommandManager& Manager, int32_t Command) {
    // The lookup uses find because indexing would insert an empty entry for an unknown number, and
    // Takes would then report it as known.
    const auto It = FCommands.find(Command);
    if (It == FCommands.end()) return false;
    // An entry's own handler decides alone and is not combined with the document test below, so a
    // command can be enabled with no document open.
    if (It->second.Enabled) return It->second.Enabled(Manager);
    return Manager.GetCommandDoc() != nullptr;
}

bool TPanelCommandWindows::Execute(TCommandManager& Manager, int32_t Command, const void* Param) {
    const auto It = FCommands.find(Command);
    // An entry without a Run handler gives the same false as an unknown number.
    if (It == FCommands.end() || !It->second.Run) return false;
    // IsEnabled is not consulted here, so a handler that needs a document has to test for one
    // itself, as the page numbers handler does. Param goes through unchanged, and the handler's
    // result becomes the result of Execute.
    return It->second.Run(Manager, Param);
}

} // namespace mv
