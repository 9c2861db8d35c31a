// Menus and the command manager: binding a menu tree to the manager (click handler and
// caption form), and the refresh of every item's state and of the captions that depend on the
// document or on what the last context click found.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/FieldResults.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "docwindow/DocForm.h"
#include "docwindow/Hooks.h"
#include "files/SaveCommands.h"
#include "foundation/CodePages.h"
#include "foundation/CommandIds.h"
#include "foundation/ConstTables.h"
#include "foundation/Files.h"
#include "foundation/FormatDescr.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/ui/Menus.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"
#include "shell/MainMenu.h"
#include "shell/MainServices.h"
#include "shell/SpellingMenuHost.h"
#include "shell/ToolbarImages.h"
#include "shell/ToolbarManager.h"
#include "shell/commands/CommandManager.h"

namespace mv {

// File-local helpers (named: unity builds join several sources into one unit).
namespace menu_binding {

using platform::TMenu;
using platform::TMenuItem;

// The numbered window items never show a hot key.
bool IsWindowNumberTag(intptr_t Tag) {
    // The tag is compared at its full width, before any narrowing, so a large tag can't wrap into
    // this range. Both ends belong to it.
    return Tag >= cmActivateDocument1 && Tag <= cmActivateDocument9;
}

// Whatever follows the first tab is key text. Cutting it before a key is added makes binding
// repeatable: "Open\tCtrl+O" becomes "Open" and then gets its current key, rather than collecting
// a second one.
std::string CutAtTab(const std::string& Caption) {
    const size_t Tab = Caption.find('\t');
    return Tab == std::string::npos ? Caption : Caption.substr(0, Tab);
}

// Expects a caption without key text, since it only appends. A command with no key gets its
// caption back unchanged, without a trailing tab.
std::string WithHotKey(TCommandManager& M, int32_t Command, const std::string& Caption) {
    const std::string Key = M.Host().FirstKeyText(Command);
    return Key.empty() ? Caption : Caption + "\t" + Key;
}

// Children are bound before the tag test, so a submenu whose own tag is 0 still has its items
// bound. A click handler that is already set is kept. The handler installed here holds a reference
// to the manager, which therefore has to outlive the menu's items.
void BindItem(TCommandManager& M, TMenuItem* Item) {
    for (int i = Item->Count() - 1; i >= 0; --i)
        BindItem(M, Item->Items(i));
    const intptr_t Tag = Item->Tag();
    if (Tag == 0) return;
    if (!Item->OnClick)
        Item->OnClick = [&M](platform::TObject* Sender) { M.MenuItemClick(Sender); };
    // The command's toolbar image, shown when the menu shows images.
    if (!IsWindowNumberTag(Tag))
        Item->SetImageIndex(GetToolbarManager().GetButtonImages().ImageIndexOf(int32_t(Tag)));
    // The old key text goes even when hot keys are switched off or the item is a numbered window,
    // so rebinding after the option changes also removes keys.
    std::string Caption = CutAtTab(Item->Caption());
    if (Options.Internal.ShowHotKeys && !IsWindowNumberTag(Tag))
        Caption = WithHotKey(M, int32_t(Tag), Caption);
    Item->SetCaption(Caption);
}

// Tags whose item is checked by the command's state, in every menu.
bool CheckedByState(int32_t T) {
    // Single ids are listed here and runs of ids are tested as ranges below. RefreshItem returns
    // straight after setting the check mark of such an item, so a command added here never reaches
    // the switch there.
    static const int32_t Single[] = {cmPrintPreview,
                                     cmSpellcheckAsYouType,
                                     cmUnderlineMisspellings,
                                     cmAutomaticHyphenation,
                                     cmDididoVoriCollectsClipboardData,
                                     cmDididoVoriCollectsPlainText,
                                     cmSortBookmarksByName,
                                     cmSortBookmarksByLocation,
                                     cmDocBarFlatButtons,
                                     cmDocBarFileExtensions,
                                     cmLargeButtons,
                                     cmDropDownMenus,
                                     cmComboBoxHints,
                                     cmDididoVoriWindow,
                                     cmControlBoard,
                                     cmFullScreen,
                                     cmHeaderFooter,
                                     cmShowHideDocumentText,
                                     cmSameAsPrevious,
                                     cmBullets,
                                     cmNumbering,
                                     cmOutlineList};
    if (std::find(std::begin(Single), std::end(Single), T) != std::end(Single)) return true;
    // These tests rely on the numeric order of the ids: a new command numbered inside one of the
    // ranges gets its check mark from the command's state as well.
    return (T >= cmToolNone && T <= cmToolPickFormat) ||
           (T >= cmToolbarStandard && T <= cmToolbarExtended) ||
           (T >= cmDocBarAlignFirst && T <= cmDocBarAlignLast) ||
           (T >= cmZoomPageWidth && T <= 6190) ||
           (T >= cmDocMapLevels1 && T <= cmDocMapLevelsAll) ||
           (T >= cmDocMapFontLargest && T <= cmDocMapFontSmallest);
}

// Tags checked by state in the main menu only (a popup shows them unchecked).
bool CheckedInMainMenuOnly(int32_t T) {
    // RefreshItem asks this twice: together with InMainMenu to copy the state, then alone to clear
    // the mark in other menus. An id that is also in CheckedByState would never get to the second
    // test.
    switch (T) {
    case cmSpecialSymbols:
    case cmPageMarginBorders:
    case cmHorizontalRuler:
    case cmVerticalRuler:
    case cmHorizontalScrollbar:
    case cmVerticalScrollbar:
    case cmDocumentBar:
    case cmStatusBar:
    case cmDraftView:
    case cmPrintLayoutView:
        return true;
    default:
        return false;
    }
}

// Replaces the first %d only, and returns a pattern without one as it is. "Pic&tures (%d)" with 3
// gives "Pic&tures (3)".
std::string Numbered(const std::string& Pattern, size_t N) {
    const size_t At = Pattern.find("%d");
    if (At == std::string::npos) return Pattern;
    return Pattern.substr(0, At) + std::to_string(N) + Pattern.substr(At + 2);
}

std::string Escaped(const std::string& Text) {
    std::string Out;
    EscapeMenuCaption(Text, Out);
    return Out;
}

// What the context click found that opened the menu being refreshed (empty lists outside a
// context menu).
struct TClickInfo {
    // ClickInfoOf sets all four pointers, to empty lists if need be, so the refresh code
    // dereferences them without a null test. They point into the click's own lists and are valid
    // only as long as that click is.
    const std::vector<TField*>* Fields = nullptr;
    const std::vector<TField*>* Links = nullptr;
    const std::vector<TField*>* NoteRefs = nullptr;
    const std::vector<TField*>* Notes = nullptr;
};

TClickInfo ClickInfoOf(const TContextClick* Click) {
    // Static because the returned pointers refer to its lists, which must still exist after this
    // function returns.
    static const TContextClick None;
    const TContextClick& C = Click ? *Click : None;
    return TClickInfo{&C.Fields, &C.Links, &C.NoteRefs, &C.Notes};
}

// The notes a note item acts on: those under the click, else the notes of the references
// under the click. Kind of each: 0 footnote, 1 endnote.
std::vector<int> ClickedNoteKinds(const TClickInfo& Click) {
    std::vector<int> Kinds;
    for (TField* N : *Click.Notes)
        Kinds.push_back(N->NoteKind);
    // References count only if no note was clicked, and one without note text adds nothing, so the
    // result can be empty even though references were found.
    if (Kinds.empty())
        for (TField* R : *Click.NoteRefs)
            if (R->NoteText) Kinds.push_back(R->NoteText->NoteKind);
    return Kinds;
}

// "Footnote", "Endnote", "Footnotes (%d)", ... for the kinds found; Suffix: empty for notes,
// " Reference" for note references.
std::string NoteHeaderCaption(const std::vector<int>& Kinds, const std::string& Suffix) {
    // Must come first: all_of is true for an empty list, so no kinds at all would otherwise pass
    // for footnotes.
    if (Kinds.empty()) return {};
    const bool AllFoot = std::all_of(Kinds.begin(), Kinds.end(), [](int K) { return K == 0; });
    const bool AllEnd = std::all_of(Kinds.begin(), Kinds.end(), [](int K) { return K == 1; });
    if (Kinds.size() == 1) return (AllFoot ? "Footnote" : "Endnote") + Suffix;
    const std::string Plural = Suffix.empty() ? "s" : Suffix + "s";
    if (AllFoot) return Numbered("Footnote" + Plural + " (%d)", Kinds.size());
    if (AllEnd) return Numbered("Endnote" + Plural + " (%d)", Kinds.size());
    // A doubled && shows as one ampersand in a menu. Kinds {0, 1, 1} with suffix " Reference" give
    // "Footnote && Endnote References (3)"; with an empty suffix they give "Footnotes && Endnotes
    // (3)".
    const std::string Mixed =
        Suffix.empty() ? "Footnotes && Endnotes" : "Footnote && Endnote" + Plural;
    return Numbered(Mixed + " (%d)", Kinds.size());
}

std::string FieldHeaderCaption(TDoc& Doc, const std::vector<TField*>& Fields) {
    if (Fields.empty()) return {};
    const TField& F = *Fields.front();
    std::string Name = GetFieldDisplayName(F);
    // Several fields are summed up by the first one's display name and the count. Only a single
    // field has its code parsed for the style or bookmark it refers to.
    if (Fields.size() > 1) {
        std::string Text = "Fields (" + Name + ") (%d)";
        return Numbered(Text, Fields.size());
    }
    if (F.FieldType == ftStyleRef) {
        // The parser fills all three outputs, but only the style name goes into the caption. For a
        // style Title the result has the form Field (name - "Title").
        int32_t Index = -1;
        bool InsertNumber = false;
        std::string StyleName;
        ParseStyleRefCode(Doc.Styles.get(), F.Code, Index, InsertNumber, StyleName);
        Name = FormatPercentS("%s - \"%s\"", {Name, StyleName});
    } else if (F.FieldType == ftPageRef) {
        bool Hyperlink = false, Relative = false;
        std::string Bookmark;
        ParsePageRefCode(F.Code, Hyperlink, Relative, Bookmark);
        Name = FormatPercentS("%s - \"%s\"", {Name, Bookmark});
    }
    return FormatPercentS("Field (%s)", {Name});
}

bool IsInsertableFieldType(int32_t Type) {
    return std::any_of(InsertableFields.begin(), InsertableFields.end(),
                       [Type](const TInsertableFieldInfo& I) { return I.FieldType == Type; });
}

std::string UndoRedoCaption(TCommandManager& M, int32_t Tag, bool Enabled) {
    const bool Undo = Tag == cmUndo;
    std::string Caption = Undo ? "No operation to undo" : "No operation to redo";
    TDoc* Doc = M.GetCommandDoc();
    if (Enabled && Doc) {
        // UndoIndex is the entry that undo would take back, and the one after it is what redo
        // would repeat. With three entries and UndoIndex 1, undo names entry 1 and redo entry 2.
        // At -1 undo has no entry and redo names entry 0; the range check covers both ends.
        const int32_t Index = Undo ? Doc->UndoIndex : Doc->UndoIndex + 1;
        if (Index >= 0 && Index < int32_t(Doc->UndoList.size())) {
            const std::string Name(OperationName(Doc->UndoList[size_t(Index)]->Kind));
            // Only the operation's name is escaped, so the & of "&Undo " and "&Redo " still marks
            // the access key.
            Caption = (Undo ? "&Undo " : "&Redo ") + Escaped(Name);
        }
    }
    return Options.Internal.ShowHotKeys ? WithHotKey(M, Tag, Caption) : Caption;
}

std::string SideBySideCaption(TCommandManager& M, int32_t Tag) {
    std::string Caption = "View Side by Side With ...";
    TDocDispatcher& D = GetDocDispatcher();
    // An active side by side view takes precedence over the number of documents. Otherwise a
    // partner is named only when exactly two documents are open, as only then is there no choice
    // to make; any other number keeps the general caption.
    if (D.HasFlag(ddfSideBySide)) {
        Caption = "Close Side by Side";
    } else if (D.Docs.size() == 2) {
        TDoc* Active = D.ActiveDoc();
        TDoc* Other = D.Docs[0].get() == Active ? D.Docs[1].get() : D.Docs[0].get();
        std::string Name = Other->FileName;
        // A document without a file name gets its display name in the local string. The directory
        // is then cut off, so "/docs/a.rtf" shows as "a.rtf".
        if (Name.empty()) Other->MakeNewDocName(Name);
        Name = std::filesystem::path(Name).filename().string();
        Caption = FormatPercentS("View Side by Side With \"%s\"", {Escaped(Name)});
    }
    return WithHotKey(M, Tag, Caption);
}

// Does one refresh of one menu. The document and the click are read once, in the constructor, so
// every item is judged against the same ones; an object kept for a later refresh would work with
// old pointers.
class TMenuRefresh {
public:
    TMenuRefresh(TCommandManager& AManager, TMenu* AMenu)
        : M(AManager), Menu(AMenu), InMainMenu(dynamic_cast<platform::TMainMenu*>(AMenu)),
          Doc(AManager.GetCommandDoc()), Click(ClickInfoOf(AManager.ContextClick)) {}

    // Submenu items are refreshed before their parent. An item with tag 0 is left alone, but its
    // children are still visited.
    void Walk(TMenuItem* Item) {
        for (int i = 0; i < Item->Count(); ++i)
            Walk(Item->Items(i));
        if (Item->Tag() != 0) RefreshItem(Item);
    }

private:
    void RefreshItem(TMenuItem* Item);
    bool Enabled(int32_t Command) { return M.IsCommandEnabled(Command); }

    TCommandManager& M;
    TMenu* Menu;
    bool InMainMenu;
    TDoc* Doc;
    TClickInfo Click;
};

// Sets the enabled state first, then handles whole groups of ids with early returns, and leaves
// single commands to the switch. The order matters: an id caught by a group never reaches its own
// case below.
void TMenuRefresh::RefreshItem(TMenuItem* Item) {
    const intptr_t WideTag = Item->Tag();
    // Generated items (negative tags) and folder and placeholder items keep their state.
    if (WideTag < 0 || WideTag >= 1000000000) return;
    // Narrowing loses nothing here, because the test above lets through only values from 0 to
    // below 1000000000.
    const int32_t T = int32_t(WideTag);
    const bool On = Enabled(T);
    Item->SetEnabled(On);

    if (CheckedByState(T) || (CheckedInMainMenuOnly(T) && InMainMenu)) {
        Item->SetChecked(M.IsCommandChecked(T));
        return;
    }
    // Reached only for menus other than the main menu. The mark is cleared explicitly so that none
    // is left over from before.
    if (CheckedInMainMenuOnly(T)) {
        Item->SetChecked(false);
        return;
    }
    // The distance from the first id is the section kind: the item one past
    // cmSectionBreakContinuous is checked when the break at the caret's paragraph has kind 1. With
    // no document, no break section or a disabled command, nothing is checked.
    if (T >= cmSectionBreakContinuous && T <= cmSectionBreakOddPage) {
        bool Checked = false;
        if (On && Doc) {
            const TSection* S = Doc->Par(Doc->Caret.Par).GetBreakSection();
            Checked = S && S->Format.Kind() == T - cmSectionBreakContinuous;
        }
        Item->SetChecked(Checked);
        return;
    }
    if (T >= cmNewRtfDocument && T <= 1099) {
        // The distance from cmNewRtfDocument is compared with the default format's number, so the
        // order of these ids has to match that of the formats. The main menu marks no default.
        Item->SetDefault(!InMainMenu && T - cmNewRtfDocument == DefaultDocFormat());
        return;
    }
    // An unavailable color reduction disappears instead of being greyed.
    if (T >= cmReduceColors2 && T <= cmReduceColors256) {
        Item->SetVisible(On);
        return;
    }
    switch (T) {
    case cmToggleInsertOverwrite: {
        TMainForm* Main = GetMainForm();
        // Without a main form the item is checked, as if insert mode were on.
        Item->SetChecked(!Main || Main->InsertMode);
        break;
    }
    case cmInsertClip:
        Item->SetDefault(true);
        break;
    case cmPictureFormat:
        Item->SetDefault(!InMainMenu && On && Doc && Doc->IsObjectSelected());
        break;
    case cmRestoreFromTray:
        Item->SetDefault(!InMainMenu && IsResourcePopupMenu(Menu, "SYSTRAY"));
        break;
    case cmFavoritesList:
    case cmFavoritesListEnd:
    case cmRecentDocsList:
    case cmRecentDocsListEnd:
    case cmWindowList:
    case cmWindowListEnd:
        // Hidden at every refresh, whatever the command's state.
        Item->SetVisible(false);
        break;
    case cmInsertedPicsRemoveObsolete:
    case cmInsertedPicsRemoveAll:
    case cmCtxInsertedPics:
    case cmCtxInsertedPicsSeparator:
        Item->SetVisible(!TDocDispatcher::InsertedPictures().Items.empty());
        break;
    case cmSpellClearIgnored:
        Item->SetVisible(HasIgnoredWords(Doc));
        break;
    case cmThesaurus:
    case cmCtxThesaurusSeparator:
        // Asks for cmThesaurus rather than the item's own tag, so that the separator comes and
        // goes together with the command.
        Item->SetVisible(Enabled(cmThesaurus));
        break;
    case cmPreviousBookmark:
    case cmNextBookmark:
    case cmCtxBookmarks:
        if (Doc) {
            // Runs before the bookmark names are tested, so the answer reflects the updated
            // document. With no document the item keeps the visibility it had.
            Doc->UpdateFieldPositions();
            Item->SetVisible(!Doc->BookmarkNames.empty());
        }
        break;
    case cmFieldUpdate: {
        bool Shown = false;
        if (Doc && !Click.Fields->empty()) {
            const int Type = Click.Fields->front()->FieldType;
            // The limit is tested first because the type is used as an index into the set; larger
            // types count as not updatable.
            Shown = Type <= 95 && UpdatableFieldTypes().test(size_t(Type));
        }
        Item->SetVisible(Shown);
        break;
    }
    case cmFieldModifyProperties:
        Item->SetVisible(!Click.Fields->empty() &&
                         IsInsertableFieldType(Click.Fields->front()->FieldType));
        break;
    case cmNoteGoToFootnote:
    case cmNoteGoToEndnote: {
        const auto& Refs = *Click.NoteRefs;
        const int Want = T == cmNoteGoToFootnote ? 0 : 1;
        // Shown only for a single clicked reference, so that the target is unambiguous. The pair
        // of items shares this case, and at most one of them is visible: the one matching the
        // note's kind.
        Item->SetVisible(Refs.size() == 1 && Refs.front()->NoteText &&
                         Refs.front()->NoteText->NoteKind == Want);
        break;
    }
    case cmGoToFootnoteReference:
    case cmGoToEndnoteReference: {
        const auto& Notes = *Click.Notes;
        Item->SetVisible(Notes.size() == 1 &&
                         Notes.front()->NoteKind == (T == cmGoToFootnoteReference ? 0 : 1));
        break;
    }
    case cmNoteConvertToEndnote:
    case cmNoteConvertToFootnote:
    case cmSwapFootnotesAndEndnotes: {
        const std::vector<int> Kinds = ClickedNoteKinds(Click);
        const bool OneKind = !Kinds.empty() && std::all_of(Kinds.begin(), Kinds.end(), [&](int K) {
            return K == Kinds.front();
        });
        if (T == cmSwapFootnotesAndEndnotes) {
            // Swapping needs both kinds among the clicked notes, while the two convert items need
            // a single kind. So at most one of the three items is visible, and none if no note was
            // found.
            Item->SetVisible(!Kinds.empty() && !OneKind);
            break;
        }
        const int From =
            T == cmNoteConvertToEndnote ? 1 : 0; // converting endnotes to footnotes and back
        // The direction comes from From and the caption, not from the id's name. For kinds {1, 1}
        // the item tagged cmNoteConvertToEndnote is visible and reads "&Convert to Footnotes"; for
        // {0} the other one is visible and reads "Co&nvert to Endnote".
        Item->SetVisible(OneKind && Kinds.front() == From);
        const bool Many = Kinds.size() > 1;
        if (T == cmNoteConvertToEndnote)
            Item->SetCaption(Many ? "&Convert to Footnotes" : "&Convert to Footnote");
        else
            Item->SetCaption(Many ? "Co&nvert to Endnotes" : "Co&nvert to Endnote");
        break;
    }
    case cmCustomizeToolbars:
    case cmCtxCustomizeSeparator:
        Item->SetVisible(!M.StateFlag(TCommandStateFlags::AltToolbarPopup));
        break;
    case cmSelectListLevel:
        if (On && Doc) {
            // Levels are stored from 0 and shown from 1, and an unset level counts as the first: a
            // stored 2 reads "3", NotSet reads "1".
            const int32_t Level = Doc->Par(Doc->Caret.Par).ParFormat.ListLevel;
            Item->SetCaption("Select List Le&vel " +
                             std::to_string((Level == NotSet ? 0 : Level) + 1));
            Item->SetVisible(true);
        } else {
            Item->SetVisible(false);
        }
        break;
    case cmCtxColorReduction:
        Item->SetVisible(Enabled(15050));
        break;
    case cmCtxListLevels:
        // The entry is shown as soon as either of the two commands is available, so it disappears
        // only when both are disabled.
        Item->SetVisible(Enabled(9340) || Enabled(9341));
        break;
    case cmCtxSectionBreak:
    case cmCtxSectionBreakSeparator:
        Item->SetVisible(Enabled(15650));
        break;
    case cmNoSpellchecker: {
        // The caption holds a %s for the language of the word the spelling menu was made for.
        TDocForm* Form = Doc ? DocFormOf(*Doc) : nullptr;
        // Filling in the language uses up the %s, so a later refresh leaves the caption alone. To
        // name another language, the item needs its pattern caption again.
        const std::string Caption = Item->Caption();
        if (Form && Form->FWordCheck && Caption.find("%s") != std::string::npos)
            Item->SetCaption(FormatPercentS(
                Caption, {Escaped(GetLanguageName(uint32_t(Form->FWordCheck->Language)))}));
        break;
    }
    case cmUndo:
    case cmRedo:
        Item->SetCaption(UndoRedoCaption(M, T, On));
        break;
    case cmSideBySide:
        Item->SetCaption(SideBySideCaption(M, T));
        break;
    case cmCtxFirst: {
        if (!Doc) break;
        std::vector<TDocObject*> Objects;
        Doc->GetSelectedObjects(&Objects);
        // Only a count of exactly one gives the singular; an empty selection would read "Pic&tures
        // (0)".
        Item->SetCaption(Objects.size() == 1 ? std::string("Pic&ture")
                                             : Numbered("Pic&tures (%d)", Objects.size()));
        break;
    }
    case cmCtxListHeader: {
        if (!Doc) break;
        const TParFormat& F = Doc->Par(Doc->Caret.Par).ParFormat;
        // A paragraph without a list gets -1 and, like every kind other than 0 and 1, is labelled
        // "Outline List".
        const int32_t Kind = F.HasList() ? ListKindOfHandle(F.List) : -1;
        Item->SetCaption(Kind == 0   ? "Simple bulleted List"
                         : Kind == 1 ? "Simple numbered List"
                                     : "Outline List");
        break;
    }
    case cmCtxFieldHeader:
        if (Doc && !Click.Fields->empty())
            Item->SetCaption(FieldHeaderCaption(*Doc, *Click.Fields));
        break;
    case cmCtxHyperlinkHeader:
        if (!Click.Links->empty())
            Item->SetCaption(Click.Links->size() == 1
                                 ? std::string("&Hyperlink")
                                 : Numbered("&Hyperlinks (%d)", Click.Links->size()));
        break;
    case cmCtxNoteRefHeader: {
        std::vector<int> Kinds;
        // Unlike ClickedNoteKinds, this counts a reference without note text, as a footnote, so
        // the number in the caption equals the number of clicked references.
        for (TField* R : *Click.NoteRefs)
            Kinds.push_back(R->NoteText ? R->NoteText->NoteKind : 0);
        if (!Kinds.empty()) Item->SetCaption(NoteHeaderCaption(Kinds, " Reference"));
        break;
    }
    case cmCtxNoteHeader: {
        std::vector<int> Kinds;
        for (TField* N : *Click.Notes)
            Kinds.push_back(N->NoteKind);
        if (!Kinds.empty()) Item->SetCaption(NoteHeaderCaption(Kinds, ""));
        break;
    }
    default:
        break;
    }
}

} // namespace menu_binding

// Works on the whole tree from the root item. Calling it again is harmless to existing click
// handlers and brings the key texts up to date.
void TCommandManager::BindMenu(platform::TMenu* Menu) {
    if (!Menu) return;
    menu_binding::BindItem(*this, Menu->Items());
}

// Only attaches or detaches the image list. The items' image indexes are set by BindMenu whether
// or not images are shown, so switching them on later needs no new binding.
void TCommandManager::SetMenuImages(platform::TMenu* Menu, bool Show) {
    if (!Menu) return;
    if (!Show) {
        Menu->SetImages(nullptr);
        return;
    }
    // The toolbars' 16 x 16 images; a disabled item's image is greyed by the menu itself.
    TToolbarButtonImages& Images = GetToolbarManager().GetButtonImages();
    // Comes before the list is handed to the menu, so that the menu receives loaded images.
    Images.LoadImages(false);
    Menu->SetImages(Images.Images());
}

// Builds a new refresh object for each call. ContextClick has to be set beforehand for a context
// menu, because the items that depend on the click read it from there.
void TCommandManager::UpdateMenu(platform::TMenu* Menu) {
    if (!Menu) return;
    menu_binding::TMenuRefresh(*this, Menu).Walk(Menu->Items());
}

void TCommandManager::MenuItemClick(platform::TObject* Sender) {
    // Any component can be the sender, not just a menu item: its tag is the command. Other
    // senders, and null, are ignored.
    auto* Component = dynamic_cast<platform::TComponent*>(Sender);
    if (!Component) return;
    const int32_t Command = int32_t(Component->Tag());
    bool FromPopup = false;
    if (auto* Item = dynamic_cast<platform::TMenuItem*>(Sender))
        FromPopup = dynamic_cast<platform::TPopupMenu*>(Item->GetParentMenu()) != nullptr;
    if (!FromPopup) {
        Execute(Command);
        return;
    }
    // The flag is tied to this scope, so Execute has to run while Scope exists for the command to
    // see that it came from a popup menu.
    TStateFlagScope Scope(*this, TCommandStateFlags::FromPopupMenu);
    Execute(Command);
}

void TCommandManager::RepaintToolStates() {
    MainServices().Refresh->RepaintToolStates();
}

// Drops the copied paragraph style's name once any character or paragraph field in the format
// clipboards is set. If all fields are NotSet, the name stays. Tool states are repainted only when
// the name was really cleared.
void TCommandManager::FormatBrushFormatChanged() {
    if (ParFormatClipboard.StyleName.empty()) return;
    bool CharUnset = true, ParUnset = true;
    // The flag stays true only if every field is NotSet; one set field turns it false for good.
    for (int i = 0; i < CharFormatFieldCount; ++i)
        CharUnset = CharUnset && FontFormatClipboard.CharFormat[i] == NotSet;
    for (int i = 0; i < ParFormatFieldCount; ++i)
        ParUnset = ParUnset && ParFormatClipboard.ParFormat[i] == NotSet;
    if (CharUnset && ParUnset) return;
    ParFormatClipboard.StyleName.clear();
    RepaintToolStates();
}

} // namespace mv
