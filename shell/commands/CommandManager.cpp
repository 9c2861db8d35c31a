/*
 * Runs commands by number and tells whether they are enabled or checked. Execute and
 * ExecuteWithParam test IsCommandEnabled, end a pending Click & Type where it applies, and go
 * through Dispatch, which offers the command to the command windows before the range's handler.
 * GetCommandState collects the formats to look at, tries StandardState and only then asks the
 * handler. The target document comes from GetCommandDoc and the main window is reached through
 * Host. Handlers have to be registered first: without one, Dispatch returns false.
 */
#include "shell/commands/CommandManager.h"
#include "shell/commands/CommandWindows.h"

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Lists.h"
#include "docwindow/Completion.h"
#include "foundation/FormatDescr.h"
#include "foundation/Options.h"
#include "foundation/SysFuncs.h"
#include "layout/DocLayout.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"

namespace mv {

// Character half of the formats picked up by the format brush; CommandFormats reads it together
// with ParFormatClipboard while the tool mode is 2.
TFontFormatClipboard FontFormatClipboard;

// Tells which commands show the brush's formats instead of the document's while the brush is
// active. A formatting command left out of this list keeps showing the state of the text at the
// caret in that mode.
bool IsBrushAttributeCommand(int32_t Command) {
    switch (Command) {
    case cmToolFormatBrush:
    case cmApplyStyle:
    case cmParagraphFormat:
    case cmLeftAlign:
    case cmCenteredAlign:
    case cmRightAlign:
    case cmJustifiedAlign:
    case cmSingleLineSpacing:
    case cmOneAndHalfLineSpacing:
    case cmDoubleLineSpacing:
    case cmKeepWithNextParagraph:
    case cmKeepParagraphLinesTogether:
    case cmPageBreakBeforeParagraph:
    case cmOutlineLevel:
    case cmFontFormat:
    case cmToolHighlight:
    case cmToolFontColor:
    case cmBold:
    case cmItalic:
    case cmStrikeout:
    case cmDoubleStrikeout:
    case cmSuperscript:
    case cmSubscript:
    case cmSmallCaps:
    case cmAllCaps:
    case cmApplyFontColor:
    case cmFontName:
    case cmFontSize:
    case cmUnderlineKind:
    case cmTextShadow:
        return true;
    default:
        // The underline commands are tested as one range, so their identifiers must stay
        // contiguous.
        return Command >= cmUnderline && Command <= cmDoubleWaveUnderline;
    }
}

bool TCommandHandler::IsEnabled(TCommandManager& Manager, int32_t Command) {
    // Asks for the range's default and not for IsCommandEnabled, which would call this handler
    // again and never end.
    return Manager.RangeDefaultEnabled(Command);
}

void TCommandHost::HidePopupWindows() {
    // The qualifier selects the free function; without it the method would call itself.
    mv::HidePopupWindows();
}

namespace {
// Stands in when no host has been set, so Host() can return a reference in every case.
TCommandHost DefaultCommandHost;
std::unique_ptr<TCommandManager> TheCommandManager;

// Plain commands of these ranges edit the document: running one ends a pending Click & Type.
bool ClearsClickAndType(int32_t Command) {
    // The gap 6000-8999 is the view range: changing the view leaves a pending Click & Type alone.
    // Command 5999 ends it, 6000 does not.
    return (Command >= 3000 && Command <= 5999) || (Command >= 9000 && Command <= 17999);
}
bool ParamClearsClickAndType(int32_t Command) {
    // The same gap as for plain commands, shifted by 200000: 206000-208999 leaves the pending
    // state alone.
    return (Command >= 203000 && Command <= 205999) || (Command >= 209000 && Command <= 217999);
}

bool IsPlainRange(TCommandRange R) {
    // Compares enumerator values, so the plain ranges must stay together in TCommandRange, from
    // File to Help, with None outside them. IsParamRange relies on the order in the same way.
    return R >= TCommandRange::File && R <= TCommandRange::Help;
}
bool IsParamRange(TCommandRange R) {
    return R >= TCommandRange::ParamFile && R <= TCommandRange::ParamFont;
}

// The closing steps of every command, run also when the command ends with an exception
// (the silent abort included).
class TCommandEpilogue {
public:
    explicit TCommandEpilogue(TCommandManager& Manager) : FManager(Manager) {}
    ~TCommandEpilogue() {
        LastActivityTick();
        // The host is looked up here, at the end, so a host exchanged by the command itself is the
        // one that gets the call.
        FManager.Host().CloseOverflowWindows();
    }

private:
    TCommandManager& FManager;
};

// 0 when the field is non-zero, 2 when it is not set, else 1.
int FieldState(int32_t Value) {
    // NotSet has to be tested first: it marks an attribute without a single known value and would
    // otherwise count as an ordinary number.
    if (Value == NotSet) return 2;
    return Value != 0 ? 0 : 1;
}
// 0 when the field equals Wanted, 2 when it is not set, else 1.
int EqualState(int32_t Value, int32_t Wanted) {
    if (Value == NotSet) return 2;
    return Value == Wanted ? 0 : 1;
}
int Checked(bool On) {
    // Check states run opposite to a boolean: 0 is checked and 1 unchecked.
    return On ? 0 : 1;
}

} // namespace

TCommandManager::TCommandManager() = default;
TCommandManager::~TCommandManager() = default;

TCommandHost& TCommandManager::Host() {
    return FHost ? *FHost : DefaultCommandHost;
}

void TCommandManager::AddHandler(std::unique_ptr<TCommandHandler> Handler,
                                 std::initializer_list<TCommandRange> Ranges) {
    // The table keeps plain pointers, and several ranges may share one handler. They are taken
    // before the move below, which empties Handler. A range named again gets the new handler,
    // while the former one stays in FOwned until RemoveHandlers.
    for (TCommandRange R : Ranges)
        FHandlers[size_t(R)] = Handler.get();
    FOwned.push_back(std::move(Handler));
}

void TCommandManager::RemoveHandlers() {
    // The table is cleared before the owners, so no entry points to a destroyed handler. This must
    // not be called from within a handler, which would be destroyed while running.
    FHandlers.fill(nullptr);
    FOwned.clear();
}

TDoc* TCommandManager::GetCommandDoc() {
    // TargetDoc, when set, redirects commands to a document other than the active one. The result
    // is null when there is neither.
    return TargetDoc ? TargetDoc : Host().ActiveDoc();
}

int TCommandManager::ToolMode() {
    return MainServices().Modes->ToolMode();
}

bool TCommandManager::ActiveDocHasSelection() {
    // Looks at the active document even while TargetDoc points elsewhere.
    TDoc* Doc = Host().ActiveDoc();
    return Doc && Doc->HasSelection();
}

bool TCommandManager::Dispatch(TCommandRange Range, int32_t Command, const void* Param) {
    // The windows come first here and in IsCommandEnabled; the two must agree, or a command would
    // be enabled by one party and run by another.
    if (FWindows && FWindows->Takes(Command)) {
        const bool Done = FWindows->Execute(*this, Command, Param);
        // The file and tools commands that open a window refresh the interface afterwards,
        // as the range's own commands do: the window may have changed options, the document
        // or the open documents that menus and toolbars show.
        if (Range == TCommandRange::File) MainServices().Refresh->RequestUpdateUI();
        return Done;
    }
    TCommandHandler* H = Handler(Range);
    // False means that nobody took the command, unlike the true that Execute returns for a
    // disabled one.
    return H ? H->Execute(*this, Command, Param) : false;
}

bool TCommandManager::Execute(int32_t Command) {
    Host().HidePopupWindows();
    // Created before the enabled test, so the closing steps also follow a command that is refused.
    TCommandEpilogue Epilogue(*this);
    // A disabled command counts as dealt with. Returning here, before the flag is cleared, keeps a
    // pending Click & Type alive when nothing is going to run.
    if (!IsCommandEnabled(Command)) return true;
    if (ClearsClickAndType(Command))
        if (TDoc* Doc = GetCommandDoc()) Doc->ClearFlag(dfClickAndTypeRecorded);
    TCommandRange Range = CommandRangeOf(Command);
    if (!IsPlainRange(Range)) return true; // no range: accepted, does nothing
    return Dispatch(Range, Command, nullptr);
}

bool TCommandManager::ExecuteWithParam(int32_t Command, const void* Param) {
    Host().HidePopupWindows();
    TCommandEpilogue Epilogue(*this);
    // Same order as in Execute, but with the parameter ranges: a plain command passed here does
    // nothing and still returns true, as a parameter command does in Execute.
    if (!IsCommandEnabled(Command)) return true;
    if (ParamClearsClickAndType(Command))
        if (TDoc* Doc = GetCommandDoc()) Doc->ClearFlag(dfClickAndTypeRecorded);
    TCommandRange Range = CommandRangeOf(Command);
    if (!IsParamRange(Range)) return true;
    return Dispatch(Range, Command, Param);
}

bool TCommandManager::RangeDefaultEnabled(int32_t Command) {
    TCommandRange Range = CommandRangeOf(Command);
    // These ranges work without a document. File is not among them, so a file command that must be
    // usable with no document open needs its handler to say so.
    if (Range == TCommandRange::None || Range == TCommandRange::Help ||
        Range == TCommandRange::ParamFile)
        return true;
    return GetCommandDoc() != nullptr;
}

bool TCommandManager::IsCommandEnabled(int32_t Command) {
    if (FWindows && FWindows->Takes(Command)) return FWindows->IsEnabled(*this, Command);
    if (Command < 200000) {
        TCommandRange Range = CommandRangeOf(Command);
        // A number below 200000 outside the plain ranges is reported enabled; Execute then accepts
        // it and does nothing.
        if (!IsPlainRange(Range)) return true;
        // Pasting needs a document to paste into, whatever the clipboard holds.
        if (Command == cmPaste || Command == cmPasteAsEnvironment)
            return GetCommandDoc() && PasteAvailable();
        // Paste Special also needs its dialog, which the handler knows about.
        if (Command == cmPasteSpecial) {
            TCommandHandler* H = Handler(Range);
            // A missing handler does not disable the command; only one that exists and refuses
            // does.
            return GetCommandDoc() && PasteAvailable() && (!H || H->IsEnabled(*this, Command));
        }
        if (TCommandHandler* H = Handler(Range)) return H->IsEnabled(*this, Command);
        return RangeDefaultEnabled(Command);
    }
    if (Command == cmPasteFormat) return IsCommandEnabled(cmPaste);
    // A range's handler may refuse more (a command whose window does not exist yet).
    if (TCommandRange Range = CommandRangeOf(Command); IsParamRange(Range))
        if (TCommandHandler* H = Handler(Range)) return H->IsEnabled(*this, Command);
    if ((Command >= 203000 && Command <= 205999) || (Command >= 206000 && Command <= 217999))
        return GetCommandDoc() != nullptr;
    return true;
}

bool TCommandManager::PasteAvailable() {
    // The clipboard is read only after it was reported changed; otherwise the cached answer
    // serves, since this test runs on each check of a paste command. The flag is dropped only
    // after a successful read. If the cache holds 1 and the clipboard is busy, the answer stays
    // true, the flag stays set and the next call reads again.
    if (StateFlag(TCommandStateFlags::ClipboardChanged)) {
        std::optional<bool> CanPaste = Host().ReadCanPaste();
        if (CanPaste) {
            CanPasteCache = *CanPaste ? 1 : 0;
            SetStateFlag(TCommandStateFlags::ClipboardChanged, false);
        } else {
            // The clipboard was busy: the next interface refresh tests again.
            MainServices().Refresh->RequestUpdateUI();
        }
    }
    // The clipboard manager's own sources (a drag's data, a clip-history item) are pasted by
    // the clipboard manager directly while they exist, never through this test.
    return CanPasteCache != 0;
}

bool TCommandManager::HandleClipboardMessage(uint32_t Message) {
    static constexpr int32_t Commands[] = {cmCut, cmCopy, cmPaste, cmDelete};
    if (Message < 0x300 || Message > 0x303) return false;
    // The table follows the order of the messages, so 0x302 gives index 2, cmPaste. The command
    // goes through Execute with all its checks, and the message counts as handled even when the
    // command is disabled.
    Execute(Commands[Message - 0x300]);
    return true;
}

// Chooses the formats that the check states are computed from: the brush's for attribute commands
// in tool mode 2, else those at the caret of the command document. With neither, the formats are
// reset and no source flag is set, which makes the format rows of StandardState answer 1.
TCommandFormats TCommandManager::CommandFormats(int32_t Command) {
    TCommandFormats F;
    if (ToolMode() == 2 && IsBrushAttributeCommand(Command)) {
        F.Char = FontFormatClipboard.CharFormat;
        F.Par = ParFormatClipboard.ParFormat;
        F.FromBrush = true;
    } else if (TDoc* Doc = GetCommandDoc()) {
        F.Char = Doc->CurCharFormat;
        F.Par = Doc->CurParFormat;
        F.FromDoc = true;
    } else {
        ResetCharFormat(F.Char);
        ResetParFormat(F.Par);
    }
    return F;
}

int TCommandManager::GetCommandState(int32_t Command) {
    TCommandFormats F = CommandFormats(Command);
    bool Known = false;
    int State = StandardState(Command, F, GetCommandDoc(), Known);
    // A state settled by StandardState is final; the handler is asked only about commands that
    // function does not know. Without a handler the command shows unchecked.
    if (Known) return State;
    if (TCommandHandler* H = Handler(CommandRangeOf(Command)))
        return H->GetState(*this, Command, F);
    return 1;
}

// The check states that depend only on the options, the main window, the command document
// and its formats. Known is false for every other command.
int TCommandManager::StandardState(int32_t Command, const TCommandFormats& F, TDoc* Doc,
                                   bool& Known) {
    // Set at the start so that every return below counts as an answer; only falling through to the
    // end takes it back.
    Known = true;
    const TOptions& O = Options;
    // The rulers, scroll bars and status bar of the current view: the print-preview copy of
    // the view settings while the document is in print preview.
    const TViewFlags& VF =
        Doc && DocLayout(*Doc).PrintPreview != 0 ? O.Preview.Flags : O.View.Flags;
    // Rows that read the selection's formats need them from the brush or the document.
    bool HaveFormats = F.FromBrush || F.FromDoc;
    // The document bar's commands show unchecked until the bar has its buttons.
    const bool DocBarBuilt = MainServices().DocBar->DocBarBuilt();
    switch (Command) {
    case cmPrintPreview:
        return Checked(Doc && DocLayout(*Doc).PrintPreview != 0);
    case cmSpellcheckAsYouType:
        return Checked((O.Spellcheck.Flags2 & 0x80) != 0);
    case cmUnderlineMisspellings:
        return Checked((O.Spellcheck.Flags2 & 0x100) != 0);
    case cmAutomaticHyphenation:
        return Checked(Doc && (Doc->HyphenationSettings[0] & TDoc::HyphAutomatic) != 0);
    case cmDididoVoriCollectsClipboardData:
        return Checked(Host().DididoVoriCollects());
    case cmDididoVoriCollectsPlainText:
        return Checked(O.Edit.DididoVoriCollectsPlainText);
    case cmSortBookmarksByName:
    case cmSortBookmarksByLocation:
        // Relies on the two identifiers being adjacent: BkmkSort 0 checks the first and 1 the
        // second.
        return Checked(O.Internal.BkmkSort == Command - cmSortBookmarksByName);
    case cmSpecialSymbols:
        return Checked(O.View.SpecSymbols);
    case cmPageMarginBorders:
        return Checked(O.View.MarginBorders);
    case cmHorizontalRuler:
        return Checked(VF.Ruler);
    case cmVerticalRuler:
        return Checked(VF.VerRuler);
    case cmHorizontalScrollbar:
        return Checked((VF.ScrollBars & 1) != 0);
    case cmVerticalScrollbar:
        return Checked((VF.ScrollBars & 2) != 0);
    case cmDocumentBar:
        return Checked(DocBarBuilt && O.View.DocBar);
    case cmDocBarFlatButtons:
        return Checked(DocBarBuilt && O.View.FlatDocBar);
    case cmDocBarFileExtensions:
        return Checked(DocBarBuilt && O.View.DocBarFileExts);
    case cmStatusBar:
        return Checked(VF.StatusBar);
    case cmLargeButtons:
        return Checked(Host().LargeButtons());
    case cmDropDownMenus:
        return Checked(Host().DropDownMenus());
    case cmComboBoxHints:
        return Checked(Host().ComboBoxHints());
    case cmDididoVoriWindow:
        return Checked(DididoVoriWindowShown());
    case cmControlBoard:
        return Checked(O.View.ControlBoard);
    case cmFullScreen:
        return Checked(MainServices().Modes->FullScreenMode());
    case cmHeaderFooter:
        return Checked(Doc && Doc->EditedHeaderFooter != nullptr);
    case cmDraftView:
        return Checked(Doc && Doc->ViewMode == vmDraft);
    case cmPrintLayoutView:
        return Checked(Doc && Doc->ViewMode == vmPrintLayout);
    case cmPaletteApply:
        return Checked(ToolMode() == 2);
    case cmSideBySideSyncScroll:
        return Checked(O.Internal.SideBySide_SyncScroll);
    case cmSideBySideHorizontal:
    case cmSideBySideVertical:
        return Checked(int(O.Internal.SideBySide_Orientation) == Command - cmSideBySideHorizontal);
    case cmSingleLineSpacing:
    case cmOneAndHalfLineSpacing:
    case cmDoubleLineSpacing: {
        if (!HaveFormats) return 1;
        // Either value missing makes the state undetermined, as the spacing means nothing without
        // its rule.
        if (F.Par.LineSpacing == NotSet || F.Par.LineSpacingRule == NotSet) return 2;
        int32_t Wanted = Command == cmSingleLineSpacing       ? 240
                         : Command == cmOneAndHalfLineSpacing ? 360
                                                              : 480;
        // With rule 1 and spacing 360, cmOneAndHalfLineSpacing gives 0 and the other two give 1.
        // Under another rule none of the three is checked, even when the number matches.
        return Checked(F.Par.LineSpacingRule == 1 && F.Par.LineSpacing == Wanted);
    }
    case cmKeepWithNextParagraph:
        return HaveFormats ? FieldState(F.Par.KeepWithNext) : 1;
    case cmKeepParagraphLinesTogether:
        return HaveFormats ? FieldState(F.Par.KeepTogether) : 1;
    case cmPageBreakBeforeParagraph:
        return HaveFormats ? FieldState(F.Par.PageBreakBefore) : 1;
    case cmBullets:
    case cmNumbering: {
        if (!HaveFormats) return 1;
        // The tests go from list to level to definition. An unset list gives 2, no list gives 1,
        // and an unset level within a list gives 2 again, because bullet or number is a property
        // of the level.
        if (F.Par.List == NotSet) return 2;
        if (!F.Par.HasList()) return 1;
        if (F.Par.ListLevel == NotSet) return 2;
        const TAutoList* List = F.Par.GetList();
        if (!List) return 1;
        return Checked(Command == cmBullets ? List->IsBulletLevel(F.Par.ListLevel)
                                            : List->IsNumberLevel(F.Par.ListLevel));
    }
    case cmOutlineList: {
        if (!HaveFormats) return 1;
        if (F.Par.List == NotSet) return 2;
        const TAutoList* List = F.Par.HasList() ? F.Par.GetList() : nullptr;
        // Only a list with several levels counts, so the level at the caret plays no part.
        return Checked(List && !List->SingleLevel);
    }
    case cmBold:
        return HaveFormats ? FieldState(F.Char.Bold) : 1;
    case cmItalic:
        return HaveFormats ? FieldState(F.Char.Italic) : 1;
    case cmStrikeout:
        return HaveFormats ? FieldState(F.Char.Strike) : 1;
    case cmDoubleStrikeout:
        return HaveFormats ? FieldState(F.Char.DoubleStrike) : 1;
    case cmSmallCaps:
        return HaveFormats ? FieldState(F.Char.SmallCaps) : 1;
    case cmAllCaps:
        return HaveFormats ? FieldState(F.Char.AllCaps) : 1;
    case cmTextShadow:
        return HaveFormats ? FieldState(F.Char.Shadow) : 1;
    case cmSuperscript:
        // Both commands read one field, so at most one is checked: Script 1 gives 0 for
        // superscript and 1 for subscript.
        return HaveFormats ? EqualState(F.Char.Script, 1) : 1;
    case cmSubscript:
        return HaveFormats ? EqualState(F.Char.Script, 2) : 1;
    default:
        break;
    }
    // From here on, commands are matched as ranges whose offset from the first identifier is the
    // stored value. Tool mode 2 thus checks cmToolNone + 2. Reordering identifiers within a range
    // would check the wrong command.
    if (Command >= cmToolNone && Command <= cmToolPickFormat)
        return Checked(ToolMode() == Command - cmToolNone);
    if (Command >= cmToolbarStandard && Command <= cmToolbarExtended)
        return Checked(Host().ToolbarVisible(Command - cmToolbarStandard));
    if (Command >= cmDocBarAlignFirst && Command <= cmDocBarAlignLast)
        return Checked(DocBarBuilt && O.View.DocBarAlign == Command - cmDocBarAlignFirst);
    if (Command >= cmZoomPageWidth && Command <= cmZoom100) {
        if (!Doc) return 1;
        // Fit mode for each zoom command, by its offset from cmZoomPageWidth; the table needs one
        // entry for every identifier in the range.
        static constexpr uint8_t Kinds[] = {1, 2, 3, 4, 0};
        const TDocLayout& L = DocLayout(*Doc);
        uint8_t Kind = Kinds[Command - cmZoomPageWidth];
        // Kind 0 means no fitting, which holds for any fixed zoom, so the percentage is compared
        // too: FitMode 0 with Zoom 150 leaves that command unchecked.
        return Checked(L.FitMode == Kind && (Kind != 0 || L.Zoom == 100));
    }
    if (Command >= cmDocMapLevels1 && Command <= cmDocMapLevelsAll)
        return Checked(O.View.DocMap_Lvls == Command - cmDocMapLevels1);
    if (Command >= cmDocMapFontLargest && Command <= cmDocMapFontSmallest)
        return Checked(O.View.DocMap_FntSize == Command - cmDocMapFontLargest);
    if (Command >= cmLeftAlign && Command <= cmJustifiedAlign)
        return HaveFormats ? EqualState(F.Par.Alignment, Command - cmLeftAlign) : 1;
    if (Command >= cmUnderline && Command <= cmDoubleWaveUnderline)
        return HaveFormats ? EqualState(F.Char.Underline, UnderlineKindOfCommand(Command)) : 1;
    Known = false;
    return 1;
}

std::string TCommandManager::GetCommandMenuText(int32_t Command) {
    std::string Text = GetCommandCaption(Command, true);
    std::string Key = FirstKeyText(Command);
    // The tab makes a menu show the key text in its own column; it is left out when the command
    // has no key.
    return Key.empty() ? Text : Text + "\t" + Key;
}

void TCommandManager::ListCategoryCommands(std::vector<TCategoryCommand>& List,
                                           uint32_t Categories) {
    for (int Row = 0; Row < CommandCategoryCount; ++Row) {
        // Bit Row of Categories selects that row, so 5 selects rows 0 and 2. The mask has room for
        // 32 rows.
        if ((Categories & (1u << Row)) == 0) continue;
        for (int32_t Command : CommandCategories[size_t(Row)]) {
            // A zero ends a row that is shorter than the array.
            if (Command == 0) break;
            bool Listed = false;
            // A command may belong to several categories and is listed once, where it first
            // appears. List is not cleared, so entries the caller put in it count as well.
            for (const TCategoryCommand& C : List)
                Listed = Listed || C.Command == Command;
            if (!Listed) List.push_back({GetCommandHint(Command, false, false, true), Command});
        }
    }
}

void TCommandManager::CollectNewCommands(int32_t ProgramVersion) {
    int32_t LastRunVer = Options.Internal.LastRunVer;
    if (LastRunVer >= ProgramVersion) return;
    std::vector<int32_t> Found = CollectNewCommandsSince(LastRunVer, ProgramVersion);
    // Appends and leaves LastRunVer as it is, so a second call in the same run would add the same
    // commands again.
    NewCommands.insert(NewCommands.end(), Found.begin(), Found.end());
    if (!NewCommands.empty()) Host().ShowNewCommands(NewCommands);
}

void TCommandManager::RequestCancel() {
    if (!CancellableRun()) return;
    // Only raises a flag; the running operation has to look at it and stop by itself. The hot key
    // is released at once, and the scope's destructor releases it again, so the host must accept a
    // second release.
    SetStateFlag(TCommandStateFlags::CancelRequested, true);
    Host().UnregisterEscHotKey();
}

TCancellableRunScope::TCancellableRunScope(TCommandManager& Manager) : FManager(Manager) {
    // Clears a request left from the previous run before this one becomes cancellable; otherwise
    // the new run would seem cancelled from its start. The state is a flag and not a count, so
    // scopes must not be nested.
    Manager.SetStateFlag(TCommandStateFlags::CancelRequested, false);
    Manager.SetStateFlag(TCommandStateFlags::CancellableRun, true);
    Manager.Host().RegisterEscHotKey();
}

TCancellableRunScope::~TCancellableRunScope() {
    FManager.Host().UnregisterEscHotKey();
    // CancelRequested is kept, so the caller can still find out after the scope has ended whether
    // the run was cancelled.
    FManager.SetStateFlag(TCommandStateFlags::CancellableRun, false);
}

TCommandManager& GetCommandManager() {
    // Created on first use and without a lock. After FreeCommandManager, the next call makes a new
    // manager that has no handlers, and references obtained earlier are no longer valid.
    if (!TheCommandManager) TheCommandManager = std::make_unique<TCommandManager>();
    return *TheCommandManager;
}

void FreeCommandManager() {
    TheCommandManager.reset();
}

} // namespace mv
