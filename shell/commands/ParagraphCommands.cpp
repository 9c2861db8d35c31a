// The paragraph, style and list commands (9000-11999): alignment, indents, line spacing,
// spacing before and after, the pagination flags, copying and pasting paragraph formats,
// updating a style from the selection and the list commands (bullets, numbering, outline,
// promotion and demotion, restarting and resuming numbering, selecting a list, the bullet
// selection's commands).
//
// Every command works on two paragraph formats: the base (what the paragraphs have now) and
// the change (what the command sets). With the Format Brush on, the commands the brush shows
// edit the brush's stored paragraph format instead of the document.
#include <algorithm>
#include <any>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/DocObjects.h"
#include "document/Lists.h"
#include "document/PerformOp.h"
#include "docwindow/DocForm.h"
#include "foundation/FormatDescr.h"
#include "foundation/Formats.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "layout/DocLayout.h"
#include "shell/MainServices.h"
#include "shell/ToolbarManager.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandParams.h"
#include "shell/commands/ListSearch.h"

namespace mv {

// Unity builds put several command modules into one unit: the file-local names live in a
// namespace of this file's own.
namespace {
namespace paragraph_commands {

constexpr int FormatBrushToolMode = 2;
constexpr int32_t IndentStep = 360;
constexpr int32_t FirstLineIndent = 720;
constexpr int32_t ParagraphSpacing = 240;
constexpr int32_t AlignSoundBase = 5080; // 9080-9083 play 4000-4003
constexpr int32_t BulletsSound = 4100;

bool BrushOn(TCommandManager& M) {
    return M.ToolMode() == FormatBrushToolMode;
}

// The list a paragraph format names, or null.
TAutoList* ListOfFormat(const TParFormat& F) {
    return F.HasList() ? F.GetList() : nullptr;
}

int32_t LevelOr0(int32_t Level) {
    return Level == NotSet ? 0 : Level;
}

// The document window's bullet selection: the list paragraphs whose bullets or numbers were
// clicked; null when the document is not in bullet selection.
const std::vector<int32_t>* BulletSelection(TDoc& Doc) {
    if (!DocFormOf(Doc)) return nullptr;
    const TDocLayout& Layout = DocLayout(Doc);
    if (!Layout.BulletMode || Layout.BulletPars.empty()) return nullptr;
    return &Layout.BulletPars;
}

// The paragraphs the ranges of a fragment touch, each once, in order.
std::vector<int32_t> ParsOfFragment(const TDoc& Doc, const TCompoundFragment& F) {
    std::vector<int32_t> Pars;
    for (int32_t i = 0; i < F.Count(); ++i) {
        const TDocRange& R = *F.Ranges(i);
        const int32_t Last = std::min(R.To.Par, Doc.ParCount() - 1);
        for (int32_t p = std::max(R.From.Par, 0); p <= Last; ++p)
            if (Pars.empty() || p > Pars.back()) Pars.push_back(p);
    }
    return Pars;
}

// The first paragraph of the selection, or the caret's when nothing is selected.
int32_t SelectionStartPar(const TDoc& Doc) {
    if (Doc.HasSelection() && Doc.Selection->Count() > 0) return Doc.Selection->First()->From.Par;
    return Doc.Caret.Par;
}

TDocRange WholeParRange(const TDoc& Doc, int32_t Par) {
    TDocRange R;
    MakeRange(Par, 0, Par, Doc.Par(Par).CharCount(), R);
    return R;
}

// The paragraph format of the Format Brush (every field not set while it holds none).
TParFormat BrushParFormat() {
    TParFormat F;
    if (ParFormatClipboard.Filled)
        F = ParFormatClipboard.ParFormat;
    else
        ResetParFormat(F);
    return F;
}

// The brush's paragraph format changed: the menus and toolbars show it at the next refresh.
// (The brush keeps no style name after a paragraph command: the format is stored without
// one.)
void StoreBrushParFormat(const TParFormat& F) {
    SetParFormatClipboard(F, std::string());
    MainServices().Refresh->RequestUpdateUI();
    MainServices().Refresh->FormatBrushFormatChanged();
}

// ---- Lists -----------------------------------------------------------------------------------

// A new definition copied from Source joins the document's lists. Picture bullets of another
// document (a gallery entry's) are copied into this one, which then owns them.
TAutoList* AddListCopy(TDoc& Doc, const TAutoList& Source) {
    auto Copy = std::make_unique<TAutoList>();
    Copy->Assign(Source);
    for (TListLevel& Level : Copy->Levels) {
        if (!Level.PictureBullet) continue;
        const bool Own = std::any_of(Doc.Objects.begin(), Doc.Objects.end(),
                                     [&](const auto& O) { return O.get() == Level.PictureBullet; });
        if (!Own)
            Level.PictureBullet =
                Doc.DuplicateObject(*Level.PictureBullet, std::make_unique<TDocPicture>(&Doc));
    }
    TAutoList* New = Copy.get();
    Doc.Lists.push_back(std::move(Copy));
    return New;
}

void ApplyListToSelection(TDoc& Doc, TAutoList* List) {
    Doc.PerformOperation(opApplyList, TOpArgs{std::any(List)});
}

// The default gallery entry of a kind (0 bulleted, 1 numbered, 2 outline), or null.
const TAutoList* DefaultGalleryEntry(int Kind) {
    const std::vector<const TAutoList*> Gallery = MainServices().Panels->ListGallery(Kind);
    const TInternalOptions& I = Options.Internal;
    const int32_t Index = Kind == 0 ? I.DefBulList : Kind == 1 ? I.DefNumList : I.DefOutlList;
    if (Index < 0 || Index >= int32_t(Gallery.size())) return nullptr;
    return Gallery[size_t(Index)];
}

// The style that controls the list of the first selected list item: its paragraph style when
// that style's list is this list, else the first style whose list it is; -1 when no style
// refers to the list.
int32_t ControllingStyle(const TDoc& Doc, int32_t Par, const TAutoList& List) {
    if (!Doc.Styles || !Doc.IsListUsedByStyle(&List)) return -1;
    const int32_t Handle = int32_t(List.Handle());
    const int32_t Own = Doc.Par(Par).ParFormat.Style;
    if (Doc.Styles->IsValidIndex(Own) && (*Doc.Styles)[Own].ParFormat.List == Handle) return Own;
    for (int32_t s = 0; s < Doc.Styles->Count(); ++s)
        if ((*Doc.Styles)[s].ParFormat.List == Handle) return s;
    return -1;
}

// The first selected list item of the bullet selection (-1: none).
int32_t FirstListItem(TDoc& Doc) {
    if (const std::vector<int32_t>* Items = BulletSelection(Doc))
        for (int32_t p : *Items)
            if (p >= 0 && p < Doc.ParCount() && ListOfFormat(Doc.Par(p).ParFormat)) return p;
    return -1;
}

// Direct list formatting may not override a style's list: when a style controls the list of
// the first selected list item, the user is told and may open that style's list formatting;
// the command then stops (false).
bool PassesStyleControlCheck(TCommandManager& M, TDoc& Doc, int32_t Command) {
    const int32_t Item = FirstListItem(Doc);
    if (Item < 0) return true;
    const TAutoList* List = ListOfFormat(Doc.Par(Item).ParFormat);
    const int32_t Style = ControllingStyle(Doc, Item, *List);
    if (Style < 0) return true;
    const std::string& Name = (*Doc.Styles)[Style].Name;
    const std::string Text = FillPattern(
        "The \"%s\" command formats lists directly. Accordingly, it cannot be used on the "
        "selected bullets/numbers because these are style-controlled. In Mervolin, direct list "
        "formatting cannot be used to override the list formatting characteristics of a "
        "style.\r\rIf you want to change the list formatting characteristics of the selected "
        "paragraphs, please open the \"Format | Style...\" dialog, select the associated "
        "\"%s\" style, click \"Modify > List\", and adjust the list formatting characteristics "
        "of this style to your liking.\r\rWould you like to adjust the list formatting "
        "characteristics of the \"%s\" style right now?",
        {M.GetCommandHint(Command, false), Name, Name});
    if (ShowMsgDlg(Text, mtConfirmation, mbYesNo) == mrYes)
        MainServices().Dialogs->EditStyleListFormat(Doc, Style);
    return false;
}

// The level of the bullet selection's list when every selected item is in one list at one
// level and that level shows a bullet; null otherwise.
const TListLevel* SelectedBulletLevel(TDoc& Doc) {
    const std::vector<int32_t>* Items = BulletSelection(Doc);
    if (!Items) return nullptr;
    const TAutoList* List = nullptr;
    int32_t Level = -1;
    for (int32_t p : *Items) {
        if (p < 0 || p >= Doc.ParCount()) return nullptr;
        const TParFormat& F = Doc.Par(p).ParFormat;
        const TAutoList* L = ListOfFormat(F);
        if (!L) return nullptr;
        const int32_t Lv = L->EffectiveLevel(LevelOr0(F.ListLevel));
        if (List && (L != List || Lv != Level)) return nullptr;
        List = L;
        Level = Lv;
    }
    if (!List || !List->IsBulletLevel(Level)) return nullptr;
    return &List->Levels[size_t(Level)];
}

// Copies the picture bullet of the selected level: a windowless document receives a copy of
// the picture as its first paragraph's content, selected, and the Copy command runs on it.
void SendBulletPictureToClipboard(TCommandManager& M, TDoc& Doc) {
    const TListLevel* Level = SelectedBulletLevel(Doc);
    if (!Level || !Level->PictureBullet) return;
    TDoc Clip(true);
    Clip.InitNewDocument();
    TDocObject* Picture =
        Clip.DuplicateObject(*Level->PictureBullet, std::make_unique<TDocPicture>(&Clip));
    TMemory Text;
    AppendControlRecord(Text, rcPicture, int32_t(Picture->Handle()));
    Clip.PerformOperation(opTypeText, TOpArgs{&std::as_const(Text), int32_t(0), uint16_t(0)});
    Clip.SetSelection(0, 0, 0, 1, 0);
    TTargetDocScope Pin(M, &Clip);
    M.Execute(cmCopy);
}

// ---- Enabled tests ---------------------------------------------------------------------------

// Promotion (Up) or demotion of a list item: some selected paragraph of a nine-level list can
// move a level, and either its style carries no list or the style list has a style for the
// neighbouring level of that list.
bool CanShiftListLevel(TDoc& Doc, bool Up) {
    if (Doc.Lists.empty()) return false;
    const std::unique_ptr<TCompoundFragment> Sel = Doc.GetSelectionFragment();
    for (int32_t p : ParsOfFragment(Doc, *Sel)) {
        const TParFormat& F = Doc.Par(p).ParFormat;
        const TAutoList* List = ListOfFormat(F);
        if (!List || List->SingleLevel) continue;
        const int32_t Level = LevelOr0(F.ListLevel);
        if (Up ? Level <= 0 : Level >= ListLevelCount - 1) continue;
        if (!Doc.Styles || !Doc.Styles->IsValidIndex(F.Style)) return true;
        const TStyle& S = (*Doc.Styles)[F.Style];
        if (!S.HasListFormat()) return true;
        const int32_t StyleLevel = LevelOr0(S.ParFormat.ListLevel);
        if (Doc.Styles->IndexOfListStyle(S.ParFormat.List, StyleLevel + (Up ? -1 : 1)) >= 0)
            return true;
    }
    return false;
}

// The list whose numbering Start New List (Resume false) or Resume Previous List continues
// from: null when the command cannot run. For Start New List it is the base list itself;
// for Resume Previous List the list of the nearest earlier paragraph that has another list
// equal to it apart from the start numbers.
TAutoList* NumberingSource(TDoc& Doc, const TParFormat& Base, bool Resume) {
    TAutoList* List = Base.List == NotSet ? nullptr : ListOfFormat(Base);
    if (!List || Doc.IsListUsedByStyle(List)) return nullptr;
    bool HasNumbers = false;
    for (int32_t Level = 0; Level < (List->SingleLevel ? 1 : ListLevelCount); ++Level)
        HasNumbers = HasNumbers || List->IsNumberLevel(Level);
    if (!HasNumbers) return nullptr;
    TDocRange Story;
    Doc.GetCurrentStoryRange(Story);
    for (int32_t p = std::min(SelectionStartPar(Doc), Doc.ParCount()) - 1; p >= Story.From.Par;
         --p) {
        TAutoList* Other = ListOfFormat(Doc.Par(p).ParFormat);
        if (!Other) continue;
        if (!Resume && Other == List) return List;
        if (Resume && Other != List && AutoListsEqual(*Other, *List, true)) return Other;
    }
    return nullptr;
}

// The bullet-size buttons are offered when a level in use would change size.
bool BulletSizeWouldChange(TDoc& Doc, bool Grow) {
    bool Changes = false;
    Doc.ScaleListNumberFont(Grow, Changes, false);
    return Changes;
}

// ---- One run of a command --------------------------------------------------------------------

// The working state of one command: the base and the change, the selection as a fragment,
// and the document flags held while the command runs.
class TParCommandRun {
public:
    TParCommandRun(TCommandManager& M, TDoc& Doc, int32_t Command)
        : M(M), Doc(Doc), Command(Command), Brush(BrushOn(M) && IsBrushAttributeCommand(Command)) {
        Doc.AddEditingTime();
        // The current character format stays while the paragraphs change under it.
        Doc.SetFlag(dfTypingFormatHeld);
        Fragment = Doc.GetSelectionFragment();
        if (Brush) {
            Base = BrushParFormat();
            Change = Base;
        } else {
            Base = Doc.CurParFormat;
            ResetParFormat(Change);
        }
    }
    ~TParCommandRun() {
        Doc.ClearFlag(dfTypingFormatHeld);
        Doc.ClearFlag(dfNoScrollToCaret);
    }
    TParCommandRun(const TParCommandRun&) = delete;
    TParCommandRun& operator=(const TParCommandRun&) = delete;

    // Applies the change: into the brush, or the fields that differ from the base to the
    // selected paragraphs.
    void Apply() {
        if (Brush) {
            StoreBrushParFormat(Change);
            return;
        }
        TParFormat Diff = Change;
        ParFormatDiff(Diff, Base);
        if (IsParFormatEmpty(Diff)) return;
        Doc.PerformOperation(opFormatParagraph, TOpArgs{Fragment.get(), std::monostate{}, Diff});
    }

    void StepParFormat(uint8_t Kind, int32_t Amount) {
        Doc.PerformOperation(opStepParFormat,
                             TOpArgs{Fragment.get(), std::monostate{}, Kind, Amount});
    }

    TCommandManager& M;
    TDoc& Doc;
    const int32_t Command;
    const bool Brush;
    TParFormat Base{};
    TParFormat Change{};
    std::unique_ptr<TCompoundFragment> Fragment;
};

// Keep With Next, Keep Lines Together, Page Break Before: on when the base is not set; with
// the brush on and a base of 0 the brush stops setting the field; else bit 0 toggles.
int32_t ToggledFlag(int32_t Base, bool Brush) {
    if (Base == NotSet) return 1;
    if (Brush && Base == 0) return NotSet;
    return (Base & 0x7F) ^ 1;
}

// The bullet, numbering and outline buttons: apply the gallery's default list of their kind,
// or take the selection out of its list when it already is such a list.
void RunGalleryList(TCommandManager& M, TDoc& Doc, int32_t Command, const TParFormat& Base) {
    if (!Doc.CanFormatListDirectly()) return;
    const int Kind = Command - cmBullets;
    const TAutoList* Entry = DefaultGalleryEntry(Kind);
    const TAutoList* List = Base.List == NotSet ? nullptr : ListOfFormat(Base);
    bool AlreadySo = false;
    if (Command == cmBullets)
        AlreadySo = List && Base.ListLevel != NotSet && List->IsBulletLevel(Base.ListLevel);
    else if (Command == cmNumbering)
        AlreadySo = List && List->IsNumberLevel(LevelOr0(Base.ListLevel));
    else
        AlreadySo = List && !List->SingleLevel;
    const bool Pick = M.StateFlag(TCommandStateFlags::ListGalleryPick);
    if (Entry && (Pick || !AlreadySo)) {
        TAutoList* Use = FindNearbyEqualList(Doc, *Entry);
        if (!Use) Use = AddListCopy(Doc, *Entry);
        ApplyListToSelection(Doc, Use);
    } else {
        Doc.PerformOperation(opRemoveList, TOpArgs{});
    }
    if (Command == cmBullets) PlayEvent(BulletsSound);
}

// Start New List and Resume Previous List.
void RunNumberingRestart(TParCommandRun& Run, bool Resume) {
    TDoc& Doc = Run.Doc;
    TAutoList* Source = NumberingSource(Doc, Run.Base, Resume);
    if (!Source) return;
    TAutoList* Base = ListOfFormat(Run.Base);
    TAutoList* Use = Resume ? Source : AddListCopy(Doc, *Base);
    Run.Change.List = int32_t(Use->Handle());
    const std::vector<int32_t>* Items = BulletSelection(Doc);
    const bool OnlyCaret = !Doc.HasSelection() || (Items && Items->size() == 1);
    if (!OnlyCaret) return; // the change goes to the selection
    // With only a caret the whole run of the list in the story follows: from the caret's
    // paragraph on for a new start, all of it when resuming.
    TDocRange Story;
    Doc.GetCurrentStoryRange(Story);
    const int32_t From = Resume ? Story.From.Par : SelectionStartPar(Doc);
    TCompoundFragment Pars;
    Pars.SetCount(0);
    for (int32_t p = std::max(From, 0); p <= Story.To.Par && p < Doc.ParCount(); ++p) {
        if (ListOfFormat(Doc.Par(p).ParFormat) != Base) continue;
        Pars.SetCount(Pars.Count() + 1);
        *Pars.Last() = WholeParRange(Doc, p);
    }
    if (Pars.Count() > 0) {
        TParFormat Diff = Run.Change;
        ParFormatDiff(Diff, Run.Base);
        if (!IsParFormatEmpty(Diff))
            Doc.PerformOperation(opFormatParagraph, TOpArgs{&Pars, std::monostate{}, Diff});
    }
    ResetParFormat(Run.Change);
}

// Select Whole List (Level false) or the list's level: one range per paragraph of the caret's
// story in the base's list (and level).
void SelectListParagraphs(TDoc& Doc, const TParFormat& Base, bool Level) {
    const TAutoList* List = ListOfFormat(Base);
    if (!List) return;
    TDocRange Story;
    Doc.GetCurrentStoryRange(Story);
    bool First = true;
    for (int32_t p = std::max(Story.From.Par, 0); p <= Story.To.Par && p < Doc.ParCount(); ++p) {
        const TParFormat& F = Doc.Par(p).ParFormat;
        if (ListOfFormat(F) != List) continue;
        if (Level && LevelOr0(F.ListLevel) != Base.ListLevel) continue;
        Doc.SetSelection(p, 0, p, Doc.Par(p).CharCount(), First ? 0 : 4 | 8);
        First = false;
    }
    Doc.UpdateCurrentFormat();
    DocLayout(Doc).RepaintView();
    MainServices().Refresh->RequestUpdateUI();
}

// A new bullet character or picture for the selected bullets' level: the list itself changes
// when every paragraph of that level is selected, else the selection gets a changed copy.
void ChooseSelectedBullet(TDoc& Doc, int32_t Command) {
    if (!SelectedBulletLevel(Doc)) return;
    const int32_t Item = FirstListItem(Doc);
    TAutoList* List = ListOfFormat(Doc.Par(Item).ParFormat);
    const int32_t Level = List->EffectiveLevel(LevelOr0(Doc.Par(Item).ParFormat.ListLevel));
    auto Copy = std::make_unique<TAutoList>();
    Copy->Assign(*List);
    TListLevel& L = Copy->Levels[size_t(Level)];
    TSidePanels& Panels = *MainServices().Panels;
    const bool Chosen = Command == cmChooseBulletSymbol ? Panels.ChooseBulletSymbol(L)
                                                        : Panels.ChooseBulletPicture(L, Doc);
    if (!Chosen) return;
    if (Doc.IsListFullySelected(List, Level)) {
        const TAutoList* New = Copy.get();
        Doc.PerformOperation(opChangeListDefinition, TOpArgs{std::any(List), std::any(New)});
        return;
    }
    TAutoList* New = Copy.get();
    Doc.Lists.push_back(std::move(Copy));
    ApplyListToSelection(Doc, New);
}

class TParagraphCommands : public TCommandHandler {
public:
    bool IsEnabled(TCommandManager& M, int32_t Command) override;
    bool Execute(TCommandManager& M, int32_t Command, const void* Param) override;

private:
    // Runs the command's action; false when it ends without applying the change.
    bool Act(TParCommandRun& Run);
};

bool TParagraphCommands::IsEnabled(TCommandManager& M, int32_t Command) {
    TDoc* Doc = M.GetCommandDoc();
    if (!Doc) return false;
    switch (Command) {
    case cmPasteParagraphFormat:
        return ParFormatClipboard.Filled;
    case cmIncreaseLeftIndent:
    case cmDecreaseLeftIndent:
    case cmIncreaseFirstLineOutdent:
    case cmDecreaseFirstLineOutdent:
    case cmAddRemoveSpacingBeforeParagraph:
    case cmAddRemoveSpacingAfterParagraph:
    case cmAddRemoveSpacingBeforeAndAfterParagraph:
    case cmResetParagraphFormat:
    case cmUpdateStyle:
    case cmBullets:
    case cmNumbering:
    case cmOutlineList:
        return !BrushOn(M);
    case cmPromoteListItem:
    case cmDemoteListItem:
        return CanShiftListLevel(*Doc, Command == cmPromoteListItem);
    case cmStartNewList:
    case cmResumePreviousList:
        return NumberingSource(*Doc, Doc->CurParFormat, Command == cmResumePreviousList) != nullptr;
    case cmSelectWholeList:
    case cmSelectListLevel: {
        const TParFormat& F = Doc->CurParFormat;
        if (F.List == NotSet) return false;
        const TAutoList* List = ListOfFormat(F);
        if (!List) return false;
        return Command == cmSelectWholeList || (!List->SingleLevel && F.ListLevel != NotSet);
    }
    case cmDecreaseBulletNumberSize:
    case cmIncreaseBulletNumberSize:
        return BulletSizeWouldChange(*Doc, Command == cmIncreaseBulletNumberSize);
    case cmSendBulletPictureToClipboard: {
        const TListLevel* Level = SelectedBulletLevel(*Doc);
        return Level && Level->PictureBullet;
    }
    case cmChooseBulletSymbol:
    case cmChooseBulletPicture:
        return SelectedBulletLevel(*Doc) != nullptr;
    case cmRemoveBulletsNumbers:
    case cmEditListFormat:
        return BulletSelection(*Doc) != nullptr;
    default:
        return TCommandHandler::IsEnabled(M, Command);
    }
}

bool TParagraphCommands::Execute(TCommandManager& M, int32_t Command, const void*) {
    TDoc* Doc = M.GetCommandDoc();
    if (!Doc) return true;
    if (Command == cmOpenStyleBox) {
        GetToolbarManager().OpenToolbarItem(cmApplyStyle);
        return true;
    }
    TParCommandRun Run(M, *Doc, Command);
    if (Act(Run)) Run.Apply();
    return true;
}

bool TParagraphCommands::Act(TParCommandRun& Run) {
    TDoc& Doc = Run.Doc;
    TParFormat& Base = Run.Base;
    TParFormat& Change = Run.Change;
    const int32_t Command = Run.Command;
    switch (Command) {
    case cmCopyParagraphFormat:
        // Always from the document, even while the brush is on.
        StoreBrushParFormat(Doc.CurParFormat);
        // The control board's format palette shows the copied format.
        MainServices().Refresh->RepaintFormatPalette();
        return false;
    case cmPasteParagraphFormat:
        Change = ParFormatClipboard.ParFormat;
        return true;
    case cmLeftAlign:
    case cmCenteredAlign:
    case cmRightAlign:
    case cmJustifiedAlign: {
        const int32_t Alignment = Command - cmLeftAlign;
        Change.Alignment = Run.Brush && Base.Alignment == Alignment ? NotSet : Alignment;
        PlayEvent(Command - AlignSoundBase);
        return true;
    }
    case cmIncreaseLeftIndent:
    case cmDecreaseLeftIndent:
        Run.StepParFormat(0, Command == cmIncreaseLeftIndent ? IndentStep : -IndentStep);
        return false;
    case cmIncreaseFirstLineOutdent:
    case cmDecreaseFirstLineOutdent:
        Run.StepParFormat(1, Command == cmIncreaseFirstLineOutdent ? IndentStep : -IndentStep);
        return false;
    case cmAddRemoveFirstLineIndent:
        // A base that is not set counts as below 1.
        Change.FirstIndent = Base.FirstIndent < 1 ? FirstLineIndent : 0;
        return true;
    case cmSingleLineSpacing:
    case cmOneAndHalfLineSpacing:
    case cmDoubleLineSpacing: {
        const int32_t Spacing = Command == cmSingleLineSpacing       ? 240
                                : Command == cmOneAndHalfLineSpacing ? 360
                                                                     : 480;
        if (Run.Brush && Base.LineSpacing == Spacing && Base.LineSpacingRule == 1) {
            Change.LineSpacing = NotSet;
            Change.LineSpacingRule = NotSet;
        } else {
            Change.LineSpacing = Spacing;
            Change.LineSpacingRule = 1;
        }
        return true;
    }
    case cmAddRemoveSpacingBeforeParagraph:
        Change.SpaceBefore = Base.SpaceBefore == ParagraphSpacing ? 0 : ParagraphSpacing;
        return true;
    case cmAddRemoveSpacingAfterParagraph:
        Change.SpaceAfter = Base.SpaceAfter == ParagraphSpacing ? 0 : ParagraphSpacing;
        return true;
    case cmAddRemoveSpacingBeforeAndAfterParagraph: {
        const bool Both =
            Base.SpaceBefore == ParagraphSpacing && Base.SpaceAfter == ParagraphSpacing;
        Change.SpaceBefore = Change.SpaceAfter = Both ? 0 : ParagraphSpacing;
        return true;
    }
    case cmDecreaseSpacingBeforeParagraph:
        Run.StepParFormat(2, 0);
        return false;
    case cmIncreaseSpacingBeforeParagraph:
        Run.StepParFormat(3, 0);
        return false;
    case cmDecreaseSpacingAfterParagraph:
        Run.StepParFormat(4, 0);
        return false;
    case cmIncreaseSpacingAfterParagraph:
        Run.StepParFormat(5, 0);
        return false;
    case cmResetParagraphFormat:
        Doc.PerformOperation(opResetToStyleFormat,
                             TOpArgs{Run.Fragment.get(), std::monostate{}, uint8_t(0)});
        return false;
    case cmKeepWithNextParagraph:
        Change.KeepWithNext = ToggledFlag(Base.KeepWithNext, Run.Brush);
        return true;
    case cmKeepParagraphLinesTogether:
        Change.KeepTogether = ToggledFlag(Base.KeepTogether, Run.Brush);
        return true;
    case cmPageBreakBeforeParagraph:
        Change.PageBreakBefore = ToggledFlag(Base.PageBreakBefore, Run.Brush);
        return true;
    case cmTabs: {
        const int32_t Position = NotSetParam;
        Run.M.ExecuteWithParam(cmTabsAt, &Position);
        return false;
    }
    case cmUpdateStyle:
        Doc.PerformOperation(opUpdateStyle, TOpArgs{int32_t(-1)});
        return false;
    case cmBullets:
    case cmNumbering:
    case cmOutlineList:
        RunGalleryList(Run.M, Doc, Command, Base);
        return false;
    case cmPromoteListItem:
    case cmDemoteListItem:
        Run.StepParFormat(Command == cmPromoteListItem ? 6 : 7, 0);
        return false;
    case cmStartNewList:
    case cmResumePreviousList:
        RunNumberingRestart(Run, Command == cmResumePreviousList);
        return true;
    case cmSelectWholeList:
    case cmSelectListLevel:
        SelectListParagraphs(Doc, Base, Command == cmSelectListLevel);
        return false;
    case cmDecreaseBulletNumberSize:
    case cmIncreaseBulletNumberSize:
        if (PassesStyleControlCheck(Run.M, Doc, Command))
            Doc.PerformOperation(opScaleListNumberFont,
                                 TOpArgs{uint8_t(Command == cmIncreaseBulletNumberSize ? 1 : 0),
                                         std::any(static_cast<bool*>(nullptr))});
        return false;
    case cmSendBulletPictureToClipboard:
        SendBulletPictureToClipboard(Run.M, Doc);
        return false;
    case cmChooseBulletSymbol:
    case cmChooseBulletPicture:
        if (PassesStyleControlCheck(Run.M, Doc, Command)) ChooseSelectedBullet(Doc, Command);
        return false;
    case cmRemoveBulletsNumbers:
        if (PassesStyleControlCheck(Run.M, Doc, Command))
            Doc.PerformOperation(opRemoveList, TOpArgs{});
        return false;
    case cmEditListFormat:
        if (PassesStyleControlCheck(Run.M, Doc, Command)) {
            const std::vector<int32_t>* Items = BulletSelection(Doc);
            TStateFlagScope Whole(Run.M, TCommandStateFlags::EditWholeList,
                                  Items && Items->size() == 1);
            Run.M.Execute(cmList);
        }
        return false;
    default:
        // The list dialog's own buttons (9500-9521) and unused identifiers change nothing.
        return false;
    }
}

} // namespace paragraph_commands
} // namespace

TAutoList* FindNearbyEqualList(TDoc& Doc, const TAutoList& Definition) {
    if (Doc.ParCount() == 0) return nullptr;
    TDocRange Story;
    Doc.GetCurrentStoryRange(Story);
    const std::unique_ptr<TCompoundFragment> Sel = Doc.GetSelectionFragment();
    TDocRange Span;
    Sel->GetSpan(Span);
    auto Matches = [&](int32_t p) -> TAutoList* {
        TAutoList* L = paragraph_commands::ListOfFormat(Doc.Par(p).ParFormat);
        return L && AutoListsEqual(*L, Definition, false) ? L : nullptr;
    };
    for (int32_t p = std::min(Span.From.Par, Doc.ParCount()) - 1; p >= Story.From.Par; --p)
        if (TAutoList* L = Matches(p)) return L;
    for (int32_t p = Span.To.Par + 1; p <= Story.To.Par && p < Doc.ParCount(); ++p)
        if (TAutoList* L = Matches(p)) return L;
    return nullptr;
}

std::unique_ptr<TCommandHandler> MakeParagraphCommands() {
    return std::make_unique<paragraph_commands::TParagraphCommands>();
}

} // namespace mv
