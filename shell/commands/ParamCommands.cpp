/*
 * Carries out commands whose argument arrives as an untyped pointer. The handler at the end casts
 * the pointer to the type its command number implies and passes it to a free function, so the
 * sender and the matching case must agree on that type. Edits reach the document through
 * PerformOperation, except the outline level, which builds and records its own operation. While
 * the Format Brush is on, style and character commands change the shared brush clipboards instead
 * of the selected text. Scope objects put back temporary state such as the current folder,
 * dispatcher flags and the target document, even on an early return.
 */
#include <algorithm>
#include <any>
#include <filesystem>
#include <memory>

#include "document/ConvertText.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/FormatSteps.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/PostActions.h"
#include "docwindow/Clipboard.h"
#include "docwindow/DocForm.h"
#include "files/InsertPicture.h"
#include "foundation/Files.h"
#include "foundation/Fonts.h"
#include "foundation/FormatDescr.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/SoundIds.h"
#include "document/Lists.h"
#include "foundation/Styles.h"
#include "layout/DocLayout.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandParams.h"

namespace mv {

// Named, not anonymous: unity builds join several sources into one unit.
namespace param_commands {

// The operation kind "format paragraph".
constexpr uint8_t okFormatParagraphKind = 5;

// The current folder is put back when the scope ends.
class TCurrentFolderScope {
public:
    TCurrentFolderScope() { PushCurrentFolder(); }
    ~TCurrentFolderScope() { PopCurrentFolder(); }
    // Copying is deleted because a second destructor would pop a folder that was pushed only once.
    TCurrentFolderScope(const TCurrentFolderScope&) = delete;
    TCurrentFolderScope& operator=(const TCurrentFolderScope&) = delete;
};

// Mode bits of the open-document list changed for the scope and put back afterwards.
class TDispatcherFlagScope {
public:
    // FPrevious is read in the initialiser list, before the body changes D.Flags. It holds only
    // the bits named by Bits: with flags 5 and Bits 4 it keeps 4, and the flags become 1 when On
    // is false.
    TDispatcherFlagScope(TDocDispatcher& D, uint16_t Bits, bool On)
        : FD(D), FBits(Bits), FPrevious(uint16_t(D.Flags & Bits)) {
        D.Flags = On ? uint16_t(D.Flags | Bits) : uint16_t(D.Flags & ~Bits);
    }
    // Only the masked bits are restored, so other flags changed during the scope keep their new
    // values.
    ~TDispatcherFlagScope() { FD.Flags = uint16_t((FD.Flags & ~FBits) | FPrevious); }
    TDispatcherFlagScope(const TDispatcherFlagScope&) = delete;
    TDispatcherFlagScope& operator=(const TDispatcherFlagScope&) = delete;

private:
    TDocDispatcher& FD;
    uint16_t FBits;
    uint16_t FPrevious;
};

// Tool mode 2 is the Format Brush, the same value the paragraph commands test for.
bool BrushOn() {
    return MainServices().Modes->ToolMode() == 2;
}

// ---- Open documents (200500) ---------------------------------------------------------------

void OpenDocuments(const std::string& Folder) {
    TDocDispatcher& D = GetDocDispatcher();
    // When the limit is already reached, the dialog is not shown at all.
    if (!D.CanOpenMore()) return;
    TPrompts::TOpenDocsDialog Dialog;
    Dialog.OfferReadOnly = true;
    // A folder passed with the command wins over the configured document folder. With neither, the
    // dialog keeps its own starting value.
    if (!Folder.empty())
        Dialog.Folder = Folder;
    else if (Options.LoadSave.UseDocFolder)
        Dialog.Folder = Options.LoadSave.DocFolder;
    if (MainServices().Prompts->OpenDocumentsDialog(Dialog)) {
        // The scope ends with this block, so the read-only choice covers just the files picked in
        // this dialog.
        TDispatcherFlagScope ReadOnly(D, ddfOpenReadOnly, Dialog.ReadOnly);
        for (size_t i = 0; i < Dialog.Files.size(); ++i) {
            // The limit is tested before each file, so that reaching it with the last file
            // says nothing.
            if (i > 0 && !D.CanOpenMore()) break;
            // The dialog's filter index is lowered by one, so the first filter is passed on as 0.
            // The sound plays once for each file that opens, and a file that fails does not stop
            // the loop.
            if (D.OpenDocument(Dialog.Files[i], Dialog.FilterIndex - 1, 0))
                PlayEvent(seDocumentOpened);
        }
    }
    // This runs after a cancelled dialog too.
    D.ForgetPreviewed();
    MainServices().Refresh->UpdateDocCaptions();
}

// ---- Add a favourite (200600) --------------------------------------------------------------

void AddFavorite(TCommandManager& Manager, const TAddToFavorites_Options& P) {
    namespace fs = std::filesystem;
    std::string Folder = Manager.FavoritesFolder();
    // The delimiter must be there before the subfolder is appended, or the two names would run
    // together.
    AddPathDelimiter(Folder);
    if (!P.Folder.empty()) {
        Folder += P.Folder;
        AddPathDelimiter(Folder);
    }
    // The folder has to exist before the shortcut is written into it.
    ForceDirectories(Folder);
    const fs::path File(P.FileName);
    // Shortcuts are desktop entries here: "report.rtf" gets "report.rtf.desktop", which
    // shows as "report.rtf".
    const std::string Link = Folder + File.filename().string() + ".desktop";
    // The arguments stay empty unless the program runs from removable media and the file is also
    // on a removable drive. In that case they carry a portable form of the path.
    std::string Arguments;
    if (RunsFromRemovableMedia() && IsRemovableDrivePath(P.FileName))
        Arguments = MakePortablePath(P.FileName);
    CreateShortcut(Link, P.FileName, Arguments, File.parent_path().string());
    Manager.SetStateFlag(TCommandStateFlags::FavoritesStale, true);
    MainServices().Refresh->RequestUpdateUI();
}

// ---- Insert pictures (204500) --------------------------------------------------------------

void InsertPictures(TDoc& Doc, const std::string& Folder) {
    TPrompts::TOpenPicturesDialog Dialog;
    if (!Folder.empty())
        Dialog.Folder = Folder;
    else
        GetSpecialFolder(CSIDL_MYPICTURES, Dialog.DefaultFolder);
    // Opened before the dialog, so the current folder is put back on cancel as well as after the
    // pictures are inserted.
    TCurrentFolderScope KeepFolder;
    if (!MainServices().Prompts->OpenPicturesDialog(Dialog)) return;
    // The clamp comes before the narrowing cast: a filter index of 0 would give -1, which as
    // uint8_t would be 255. It becomes 0 instead, and anything above pkDetect becomes pkDetect.
    const uint8_t Kind = uint8_t(std::clamp(Dialog.FilterIndex - 1, 0, int32_t(pkDetect)));
    for (const std::string& F : Dialog.Files) {
        std::string FileName = F;
        InsertPictureFile(Doc, FileName, Kind, ipfInsert);
    }
}

// ---- Zoom (206100, 206200) -----------------------------------------------------------------

void RearrangeWindow(TDoc& Doc) {
    if (TDocWindow* W = Doc.Window()) W->ArrangeControls();
}

// A nonzero Kind selects a fit mode and Percent is ignored. Kind 0 sets a fixed percentage, kept
// within 10 to 500, and ends the fit mode. The result is then stored for print preview and
// mirrored to the other document of a side-by-side pair.
void SetZoom(TCommandManager& Manager, TDoc& Doc, const TZoomParam& P) {
    TDocLayout& L = DocLayout(Doc);
    const uint8_t OldKind = L.FitMode;
    if (P.Kind != 0) {
        L.SetZoomMode(P.Kind);
    } else {
        L.FitMode = 0;
        L.SetZoom(std::clamp<int32_t>(P.Percent, 10, 500));
    }
    // Preview remembers the zoom as it stands after the change, so a fit mode is stored along with
    // the factor it led to.
    if (L.PrintPreview) {
        Options.Preview.ZoomFactor = L.Zoom;
        Options.Preview.ZoomKind = L.FitMode;
    }
    // The window's controls are laid out again only when the fit mode changed, not on each new
    // percentage.
    if (L.FitMode != OldKind) RearrangeWindow(Doc);

    TDoc *A = nullptr, *B = nullptr;
    if (MainServices().Windows->SideBySideDocs(A, B) && GetDocDispatcher().HasFlag(ddfSideBySide)) {
        TDocDispatcher& D = GetDocDispatcher();
        const bool Sync = Options.Internal.SideBySide_SyncScroll;
        // Other stays null when this document is neither of the pair, and then nothing is
        // mirrored.
        TDoc* Other = &Doc == A ? B : &Doc == B ? A : nullptr;
        if (Sync && Other) {
            // The other document of the pair follows; the inner run must not bounce back.
            TZoomParam Same;
            // The nested command gets the same fit mode, or the same percentage when no fit mode
            // is on. Under a fit mode the percentage is ignored, so the two documents may end with
            // different factors.
            Same.Percent = uint16_t(L.Zoom);
            Same.Kind = L.FitMode;
            // Pin makes the other document the command document for the nested run. With
            // ddfSideBySide off, that run fails the HasFlag test above and skips this block, which
            // ends the recursion after one step.
            TTargetDocScope Pin(Manager, Other);
            TDispatcherFlagScope Off(D, ddfSideBySide, false);
            Manager.ExecuteWithParam(cmSetZoom, &Same);
        }
        // With synchronisation on, a zoom in either document is remembered for the pair. With it
        // off, only the zoom of A is.
        if (&Doc == A || (&Doc == B && Sync)) {
            Options.Internal.SideBySide_Zoom = L.Zoom;
            Options.Internal.SideBySide_ZoomKind = L.FitMode;
        }
    }
    MainServices().Refresh->UpdateUI();
}

void StepZoom(TDoc& Doc, const TDocForm::TZoomAtPointParam& P) {
    TDocLayout& L = DocLayout(Doc);
    // The step is cut off at the limits: 495 with a step of 10 inwards gives 500, not 505.
    const int32_t New = std::clamp(L.Zoom + (P.ZoomIn ? P.Step : -P.Step), 10, 500);
    // At a limit nothing changes, and a fit mode stays in force. Otherwise the fit mode is
    // dropped, since the zoom is now a fixed number.
    if (New != L.Zoom) {
        const uint8_t OldKind = L.FitMode;
        L.FitMode = 0;
        // The anchor ties the zoom to the given view point instead of a plain SetZoom.
        TZoomAnchor Anchor{P.ViewPoint};
        L.SetZoomAnchored(New, &Anchor);
        if (OldKind != 0) RearrangeWindow(Doc);
    }
    MainServices().Refresh->UpdateUI();
}

// ---- Apply a style by name (209050) --------------------------------------------------------

// Some paragraph outside the selection carries List directly: its style has no list format
// of its own.
bool ListUsedDirectlyOutsideSelection(TDoc& Doc, const TAutoList* List) {
    const std::unique_ptr<TCompoundFragment> Sel = Doc.GetSelectionFragment();
    // Selection is judged by whole paragraphs: a range that only touches a paragraph counts it as
    // selected, including the last one.
    const auto Selected = [&](int32_t p) {
        for (int32_t i = 0; i < Sel->Count(); ++i)
            if (p >= Sel->Ranges(i)->From.Par && p <= Sel->Ranges(i)->To.Par) return true;
        return false;
    };
    for (int32_t p = 0; p < Doc.ParCount(); ++p) {
        const TParFormat& F = Doc.Par(p).ParFormat;
        if (!F.HasList() || F.GetList() != List || Selected(p)) continue;
        // A paragraph without a valid style has no style list, so its list counts as carried
        // directly.
        const bool StyleList = Doc.Styles && Doc.Styles->IsValidIndex(F.Style) &&
                               (*Doc.Styles)[F.Style].HasListFormat();
        if (!StyleList) return true;
    }
    return false;
}

// A copy of the document's style sheet with a new style made from the selection's formats;
// the index of the new style.
int32_t AddStyleFromSelection(TDoc& Doc, const std::string& Name, TFormatStyleListInfo& Info) {
    // The new style goes into a copy, so the document's own sheet stays as it is until the caller
    // performs the operation with Info. The list copy made below is the exception: it joins
    // Doc.Lists at once.
    auto Styles = std::make_unique<TStyleList>(&Doc);
    if (Doc.Styles) Styles->Assign(*Doc.Styles);
    const int32_t Current = Doc.CurParFormat.Style;
    // The current style is not set when the selection has no single style, so the index is tested
    // before it is used.
    const bool CurrentSet = Current != NotSet && Styles->IsValidIndex(Current);
    auto Style = std::make_unique<TStyle>(Styles.get());
    Style->Name = Name;
    Style->DisplayName = Name;
    Style->CharFormat = Doc.CurCharFormat;
    Style->ParFormat = Doc.CurParFormat;
    // A list that other paragraphs carry directly stays theirs: the style gets its own copy,
    // so that changing the style's list later leaves those paragraphs alone.
    if (Style->ParFormat.HasList())
        if (const TAutoList* List = Style->ParFormat.GetList();
            List && ListUsedDirectlyOutsideSelection(Doc, List)) {
            auto Copy = std::make_unique<TAutoList>();
            Copy->Assign(*List);
            // The handle is read before the move on the next line, which leaves Copy empty.
            Style->ParFormat.SetListHandle(Copy->Handle());
            Doc.Lists.push_back(std::move(Copy));
        }
    Style->BasedOn = CurrentSet ? Current : 0;
    // The new file number is one above the highest in use: 0, 1 and 15 give 16, and an empty sheet
    // gives 0.
    int32_t FileNumber = -1;
    for (int32_t i = 0; i < Styles->Count(); ++i)
        FileNumber = std::max(FileNumber, (*Styles)[i].FileNumber);
    Style->FileNumber = FileNumber + 1;
    const int32_t Index = Styles->Add(std::move(Style));
    TStyle& Added = (*Styles)[Index];
    // A style that is followed by itself passes that habit on: the new style is followed by
    // itself, not by the current one. Otherwise it takes over the current style's successor.
    if (!CurrentSet || (*Styles)[Current].NextStyle == Current ||
        !Styles->IsValidIndex((*Styles)[Current].NextStyle))
        Added.NextStyle = Index;
    else
        Added.NextStyle = (*Styles)[Current].NextStyle;
    TStyleManager::IdentifyBuiltInStyles(*Styles);
    Info.Styles = std::move(Styles);
    return Index;
}

// Looks the name up, offers to create a missing style, then performs one operation carrying the
// style index and, for a new style, the extended sheet. With the brush on, the name is stored in
// the brush instead.
void ApplyStyleByName(TDoc& Doc, std::string Name) {
    auto Info = std::make_shared<TFormatStyleListInfo>();
    const int32_t Current = Doc.CurParFormat.Style;
    Info->StyleIndex = Current == NotSet ? -1 : Current;
    const bool Brush = BrushOn();
    // An empty name with the brush on skips the lookup and goes on to clear the brush's style name
    // and formats.
    if (!(Brush && Name.empty())) {
        // The display name is tried first, since that is what the user sees. The stored name is
        // the fallback.
        int32_t Found = Doc.Styles ? Doc.Styles->IndexOfDisplayName(Name) : -1;
        if (Found < 0 && Doc.Styles) Found = Doc.Styles->IndexOfName(Name);
        if (Found >= 0) {
            Info->StyleIndex = Found;
        } else if (Name.empty()) {
            // A blank name is reported only when the selection has one style. With mixed styles
            // the command ends silently.
            if (Current != NotSet) ShowInfoMsg("Style name cannot be blank.");
            return;
        } else {
            const std::string Question = FillPattern(
                "Style with name \"%s\" is absent from the document style list.\rAdd as new "
                "style to the document style list using the formatting of the selected text?",
                {Name});
            // Any answer but yes leaves before the document or the brush has been touched.
            if (ShowOptionalMsgDlg(Question, mtConfirmation, 9) != mrYes) return;
            Info->StyleIndex = AddStyleFromSelection(Doc, Name, *Info);
            MainServices().Refresh->RequestStyleListRefresh();
        }
    }
    if (Brush) {
        ParFormatClipboard.StyleName = Name;
        ResetParFormat(ParFormatClipboard.ParFormat);
        ResetCharFormat(FontFormatClipboard.CharFormat);
        MainServices().Refresh->RepaintToolStates();
        // The index is cleared so that the operation applies no style to the selection. A sheet
        // extended above still travels in Info and reaches the document.
        Info->StyleIndex = -1;
    }
    Doc.PerformOperation(opFormatStyleList, TOpArgs{std::any(Info)});
    if (Doc.Styles) TStyleManager::IdentifyBuiltInStyles(*Doc.Styles);
}

// ---- Set the outline level (209150) --------------------------------------------------------

void SetOutlineLevel(TDoc& Doc, int32_t Level) {
    if (!Doc.Selection) return;
    TSensitiveOpScope Sensitive(Doc);
    // The operation gathers the steps made below. It is created here rather than by
    // PerformOperation, so finishing, updating and recording are done by hand at the end.
    auto Op = std::make_unique<TOperation>(&Doc, okFormatParagraphKind);
    {
        // The inner block closes this scope before Op is tested for being empty and finished.
        TOperationScope Open(Doc, Op.get());
        // The ranges are copied: the steps may change the selection.
        const TCompoundFragment Ranges(*Doc.Selection);
        for (int32_t r = 0; r < Ranges.Count(); ++r) {
            const TDocRange& R = *Ranges.Ranges(r);
            const int32_t Last = std::min(R.To.Par, Doc.ParCount() - 1);
            int32_t p = std::max(R.From.Par, 0);
            // Neighbouring paragraphs with the same outline level and style are changed in one
            // call. With paragraphs 3 to 5 at level 1 in one style and 6 at level 2, setting level
            // 2 makes one call for 3 to 5 and skips 6.
            while (p <= Last) {
                const TParFormat& F = Doc.Par(p).ParFormat;
                // The values are copied because F refers to the live paragraph, which the call
                // below may change.
                const int32_t RunLevel = F.OutlineLevel, RunStyle = F.Style;
                int32_t End = p;
                while (End < Last && Doc.Par(End + 1).ParFormat.OutlineLevel == RunLevel &&
                       Doc.Par(End + 1).ParFormat.Style == RunStyle)
                    ++End;
                if (RunLevel != Level) Doc.SetOutlineLevel(p, End, Level);
                p = End + 1;
            }
        }
    }
    // If each paragraph already had the level, the pending updates are dropped and nothing is
    // recorded.
    if (Op->IsEmpty()) {
        Doc.PendingUpdate->Clear();
        Doc.StepUpdate->Clear();
        return;
    }
    // The caret and selection must be in the step update before it is merged into the pending one.
    Doc.StepUpdate->Caret = Doc.Caret;
    Doc.StepUpdate->Selection->Assign(*Doc.Selection);
    Doc.MergePendingUpdate();
    Op->Finish();
    Doc.UpdateAfterEdit();
    // A document without a window records nothing, and the operation is freed on return.
    if (!Doc.Flag(dfNoWindow)) Doc.RecordOperation(std::move(Op));
}

// ---- Character values (212100-212500) ------------------------------------------------------

void SetCharValue(TDoc& Doc, int32_t Command, const void* Param) {
    // Fills one field of a character format. With the brush on, it starts from the brush's stored
    // format so that the other fields survive. Otherwise it starts with no field set, so that only
    // this one is changed in the document.
    const bool Brush = BrushOn() && IsBrushAttributeCommand(Command);
    TCharFormat F;
    if (Brush)
        F = FontFormatClipboard.CharFormat;
    else
        ResetCharFormat(F);
    // Callers pass -1 for "no value", which becomes NotSet.
    auto Value = [&]() {
        const int32_t V = *static_cast<const int32_t*>(Param);
        return V == -1 ? NotSet : V;
    };
    switch (Command) {
    case cmFontName: {
        const std::string& Name = *static_cast<const std::string*>(Param);
        int32_t Font = Doc.CurCharFormat.Font;
        // With the brush on, an empty name clears the font. Otherwise the brush's own font is the
        // starting point, or the document's when the brush has none.
        if (Brush) Font = Name.empty() ? NotSet : (F.Font != NotSet ? F.Font : Font);
        // Without a font manager, or when the name fails the check, the font field is left not
        // set.
        if (!FontManager || !FontManager->CheckFontName(Font, Name)) Font = NotSet;
        F.Font = Font;
        break;
    }
    case cmFontSize:
        F.Size = *static_cast<const int32_t*>(Param);
        break;
    case cmSetFontColor:
        F.Color = Value();
        break;
    case cmUnderlineKind:
        F.Underline = Value();
        break;
    case cmSetUnderlineColor:
        F.UnderlineColor = Value();
        break;
    default:
        return;
    }
    if (Brush) {
        FontFormatClipboard.CharFormat = F;
        MainServices().Refresh->RequestUpdateUI();
        MainServices().Refresh->FormatBrushFormatChanged();
        return;
    }
    // Values the selection already has are taken out, leaving only real differences to apply.
    CharFormatDiff(F, Doc.CurCharFormat);
    // Cleared after the comparison, so these commands do not touch the text's language.
    F.Language = NotSet;
    Doc.PerformOperation(opFormatFont, TOpArgs{std::monostate{}, std::monostate{}, F, uint8_t(0)});
}

// The parameterised commands: the file commands run without a document; the others act on
// the command document.
class TParamCommands : public TCommandHandler {
public:
    bool Execute(TCommandManager& Manager, int32_t Command, const void* Param) override {
        // The cases below dereference the parameter, so a command without one is refused here.
        if (!Param) return false;
        TDoc* Doc = Manager.GetCommandDoc();
        // Only commands in these number ranges count as editing: applying a style (209050) adds
        // editing time, while zooming (206100) does not.
        const bool EditRange =
            (Command >= 203000 && Command <= 205999) || (Command >= 209000 && Command <= 214999);
        if (EditRange && Doc) Doc->AddEditingTime();
        // The cast waits until the call, because Param is a string for only some of the commands.
        auto Text = [Param]() -> const std::string& {
            return *static_cast<const std::string*>(Param);
        };
        switch (Command) {
        case cmOpenDocuments:
            OpenDocuments(Text());
            return true;
        case cmAddFavorite:
            AddFavorite(Manager, *static_cast<const TAddToFavorites_Options*>(Param));
            return true;
        case cmOpenLinkTarget:
            OpenURLOrFile(Text());
            return true;
        default:
            break;
        }
        // Paste follows the clipboard alone; without a document there is nowhere to paste.
        if (!Doc) return true;
        switch (Command) {
        case cmPasteFormat:
            ClipboardManager().Paste(*Doc, false, Text());
            return true;
        case cmConvertKeyboardLayout:
            // The layout choice is copied into the operation's arguments, so they do not point at
            // the caller's parameter.
            Doc->PerformOperation(opConvertText,
                                  TOpArgs{std::monostate{}, std::monostate{},
                                          uint8_t(cmKeyboardLayout), uint16_t(2),
                                          std::any(*static_cast<const TLayoutChoice*>(Param))});
            return true;
        case cmInsertPictures:
            InsertPictures(*Doc, Text());
            return true;
        case cmSetZoom:
            SetZoom(Manager, *Doc, *static_cast<const TZoomParam*>(Param));
            return true;
        case cmZoomAtPoint:
            StepZoom(*Doc, *static_cast<const TDocForm::TZoomAtPointParam*>(Param));
            return true;
        case cmApplyStyle:
            ApplyStyleByName(*Doc, Text());
            return true;
        case cmOutlineLevel:
            SetOutlineLevel(*Doc, *static_cast<const int32_t*>(Param));
            return true;
        case cmFontName:
        case cmFontSize:
        case cmSetFontColor:
        case cmUnderlineKind:
        case cmSetUnderlineColor:
            SetCharValue(*Doc, Command, Param);
            return true;
        default:
            return false;
        }
    }
};

} // namespace param_commands

// The handler has no fields, so one instance can serve any number of commands and documents.
std::unique_ptr<TCommandHandler> MakeParamCommands() {
    return std::make_unique<param_commands::TParamCommands>();
}

} // namespace mv
