// Context menus of the document window: the right press that moves the caret or selection
// to where the menu's commands act and joins the menu groups that apply there, the spelling
// menu of a flagged word, following a hyperlink on a click, and the hints of hyperlinks and
// note references.
#include "docwindow/ContextMenu.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "document/Bookmarks.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/FieldCodes.h"
#include "document/FieldResults.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "docwindow/DocForm.h"
#include "docwindow/HitTest.h"
#include "docwindow/Hooks.h"
#include "docwindow/Ruler.h"
#include "foundation/CodePages.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/ui/MenuRes.h"
#include "foundation/ui/OtherControls.h"
#include "layout/DocLayout.h"
#include "layout/Page.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

using platform::TMenuItem;
using platform::TPopupMenu;

// Entry i is the resource menu of the group whose bit is 1 << i, which is how JoinContextGroups
// pairs them. The order here must therefore follow the cg bits, and it is also the order of the
// groups in the joined menu.
const char* const ContextGroupMenus[ContextGroupCount] = {
    "CLIPBRD", "TXTFMT", "OBJ", "FIELD", "HLINK", "TOC", "NOTEREF", "NOTE", "LIST",
};

namespace {

// The mouse tools of the main window that a right press answers to.
constexpr int CtxMtHand = 1;
constexpr int CtxMtMagnifier = 3;
constexpr int CtxMtFormatPicker = 6;

// The clipboard commands that close the spelling menu while something is selected.
constexpr int32_t CtxSpellingClipboardCommands[] = {cmCut, cmCopy, cmPaste, cmDelete};
// Placeholders of the spelling menu: suggestions, autocorrect entries, languages.
constexpr intptr_t CtxIdSuggestions = 812;
constexpr intptr_t CtxIdAutoCorrect = 818;
constexpr intptr_t CtxIdLanguages = 820;
// Unlike the three placeholders above, which FindItemByTag looks up, the two dictionary items are
// found by scanning the top level of the menu.
constexpr intptr_t CtxIdAddToDictionary = 816;
constexpr intptr_t CtxIdEditDictionary = 817;

// Spellcheck options (Flags2): checking as one types and marking misspellings.
constexpr uint16_t CtxSpellAsYouType = 0x80;
// Both this bit and CtxSpellAsYouType must be set for the right press to offer the spelling menu;
// the tests compare against the mask 0x180, so one bit alone is not enough.
constexpr uint16_t CtxSpellMarks = 0x100;
// The language that is never proofed.
constexpr int32_t CtxNoProofing = 1024;
// Languages of the history shown in the spelling menu.
constexpr size_t CtxMaxHistoryLanguages = 6;

// Owns the one spelling menu. It stays alive after it was shown, until the next build or
// FreeSpellingMenu, so the click handlers of its items remain valid in between.
std::unique_ptr<TPopupMenu>& CtxSpellingMenuRef() {
    static std::unique_ptr<TPopupMenu> Menu;
    return Menu;
}

// Returns null for a page index out of range. Any Kind other than hkHeader yields the footer, so
// the caller checks the kind first.
TField* CtxAreaOfPage(TDoc& Doc, int32_t PageIndex, uint8_t Kind) {
    TDocLayout& L = DocLayout(Doc);
    if (PageIndex < 0 || PageIndex >= L.PageCount()) return nullptr;
    TPage* P = L.Pages[size_t(PageIndex)].get();
    return Kind == hkHeader ? P->Header : P->Footer;
}

// "&" doubled, so that a text shows as it is in a menu.
WideString CtxEscapeCaption(const WideString& S) {
    // "R&D" becomes "R&&D"; a single "&" would vanish and underline the next letter.
    WideString R;
    for (char16_t C : S) {
        R += C;
        if (C == u'&') R += u'&';
    }
    return R;
}

// Strips code units up to and including the space, so tabs and paragraph breaks go too, while a
// no-break space (U+00A0) stays. For a blank text A reaches B and the result is empty.
WideString CtxTrimW(const WideString& S) {
    size_t A = 0, B = S.size();
    while (A < B && S[A] <= u' ')
        ++A;
    while (B > A && S[B - 1] <= u' ')
        --B;
    return S.substr(A, B - A);
}

bool CtxSameRange(const TDocRange& A, const TDocRange& B) {
    return ComparePos(A.From, B.From) == 0 && ComparePos(A.To, B.To) == 0;
}

// The position before a paragraph's mark.
int32_t CtxParTextEnd(const TDoc& Doc, int32_t Par) {
    // CharCount includes the mark: a count of 6 gives 5. The max keeps a count of 0 from giving
    // -1.
    return std::max(0, Doc.Par(Par).CharCount() - 1);
}

// The current paragraph format has a list. Read from the paragraphs themselves: the
// document's current format is brought up to date only by the main window's refresh.
bool CtxCurrentFormatHasList(TDoc& D) {
    // Without a selection the caret's paragraph decides. With one, the same F is passed through
    // the ranges in turn, the last argument being false for the first range and true for the later
    // ones, so one format answers for the whole selection.
    if (!D.HasSelection()) return D.Par(D.Caret.Par).ParFormat.HasList();
    TParFormat F{};
    for (int32_t i = 0; i < D.Selection->Count(); ++i)
        D.GetRangeParFormat(*D.Selection->Ranges(i), F, i > 0);
    return F.HasList();
}

// The item is created without an owner, so the caller has to add it to a menu.
TMenuItem* CtxNewItem(const WideString& Caption, intptr_t Tag) {
    auto* Item = new TMenuItem(nullptr);
    Item->SetCaptionW(Caption);
    Item->SetTag(Tag);
    return Item;
}

// Appends the items of a resource menu (its popup handler first sets its captions).
void CtxAppendResourceMenu(TPopupMenu* Dest, const char* Name) {
    TPopupMenu* Source = DocWindowServices().Menus->ResourcePopupMenu(Name);
    if (!Source) return;
    // The handler has to run before the copy, which takes the items as they stand at that moment.
    if (Source->OnPopup) Source->OnPopup(Source);
    CopySubItems(Dest->Items(), Source->Items());
}

void CtxAppendSeparator(TPopupMenu* Menu) {
    Menu->Items()->Add(CtxNewItem(u"-", 0));
}

// Where a placeholder of the spelling menu stands: its parent and index.
bool CtxFindPlaceholder(TPopupMenu* Menu, intptr_t Tag, TMenuItem*& Parent, int& Index) {
    // Parent and Index are set only on success. Callers insert at Index and count it up, so the
    // new items stand in their own order before the placeholder.
    TMenuItem* Item = Menu->FindItemByTag(Tag);
    if (!Item || !Item->Parent()) return false;
    Parent = Item->Parent();
    Index = Parent->IndexOf(Item);
    return true;
}

} // namespace

// ---- Joining the groups -------------------------------------------------------------------------

std::vector<std::string> JoinContextGroups(uint32_t Groups) {
    // An empty string in the result stands for a separator line. Clipboard, field, hyperlink and
    // contents together give CLIPBRD, "", FIELD, HLINK, TOC; clipboard and hyperlink alone give
    // CLIPBRD, "", HLINK. The first name never has a line before it, because Shown is still 0.
    std::vector<std::string> Parts;
    uint32_t Shown = 0;
    for (int i = 0; i < ContextGroupCount; ++i) {
        const uint32_t Bit = 1u << i;
        if (!(Groups & Bit)) continue;
        const bool SameField = (Bit == cgHyperlink && (Shown & cgField)) ||
                               (Bit == cgToc && (Shown & (cgField | cgHyperlink)));
        if (Shown && !SameField) Parts.emplace_back();
        Parts.emplace_back(ContextGroupMenus[i]);
        Shown |= Bit;
    }
    return Parts;
}

// ---- The spelling menu --------------------------------------------------------------------------

const char* SpellingMenuResource(const TWordCheck& Check) {
    // The order of the tests matters: a doubled word gets its own menu even if it has suggestions
    // or no spellchecker, and the suggestions count only when neither of the first two cases
    // holds.
    if (Check.Doubled) return "DBLDWRD";
    if (Check.NoSpellchecker) return "NOSPELLCHECKER";
    return Check.Suggestions.empty() ? "MSPLTWRD_NOSUGG" : "MSPLTWRD";
}

TPopupMenu* SpellingMenu() {
    // Null before the first build and after FreeSpellingMenu. The pointer is not to be kept, since
    // the next build destroys the menu it points to.
    return CtxSpellingMenuRef().get();
}

void FreeSpellingMenu() {
    CtxSpellingMenuRef().reset();
}

namespace {

// Builds the spelling menu anew from its base resource with the dictionaries, suggestions,
// autocorrect entries and languages of the checked word.
TPopupMenu* CtxBuildSpellingMenu(TDoc& Doc, const TWordCheck& W) {
    const TDocWindowServices& Services = DocWindowServices();
    auto& Ref = CtxSpellingMenuRef();
    // Destroys the previous menu together with its items and handlers, so pointers taken from
    // SpellingMenu before this call are dead.
    Ref.reset();
    Ref = std::make_unique<TPopupMenu>(nullptr);
    TPopupMenu* Menu = Ref.get();
    LoadMenuResource(Menu, SpellingMenuResource(W), false);
    // Each handler holds its own copy of W, so it works even after FWordCheck is replaced. Doc is
    // held by reference and must outlive the menu. Value is an index for dictionaries and
    // suggestions, but the language itself for smLanguage.
    auto Choice = [&Doc, W](int Action, int32_t Value) {
        return [&Doc, W, Action, Value](platform::TObject*) {
            DocWindowServices().Spelling->SpellingMenuChoice(Doc, W, Action, Value);
        };
    };

    // The dictionary items: one sub-item per editable dictionary when there are several.
    TMenuItem* Top = Menu->Items();
    // Sub-items are added below Item and not to Top, so Count does not change during the loop.
    for (int i = 0; i < Top->Count(); ++i) {
        TMenuItem* Item = Top->Items(i);
        const intptr_t Id = Item->Tag();
        if (Id != CtxIdAddToDictionary && Id != CtxIdEditDictionary) continue;
        // With two or more dictionaries the item turns into a submenu whose entries carry the
        // dictionary's index. With none or one it stays a plain item and keeps its tag.
        if (W.Dictionaries.size() > 1) {
            const int Action = Id == CtxIdAddToDictionary ? smAddToDictionary : smEditDictionary;
            for (size_t k = 0; k < W.Dictionaries.size(); ++k) {
                // Only the file name without its extension is shown: "custom.dic" appears as
                // "custom".
                const std::string Stem = std::filesystem::path(W.Dictionaries[k]).stem().string();
                TMenuItem* Sub =
                    CtxNewItem(CtxEscapeCaption(platform::AnsiToWideAcp(Stem)), intptr_t(k));
                Sub->OnClick = Choice(Action, int32_t(k));
                Item->Add(Sub);
            }
            // The item is now just the parent of a submenu, so it gives up the tag that marked it
            // as a command of its own.
            Item->SetTag(0);
        } else if (Id == CtxIdEditDictionary) {
            Item->SetCaptionW(Item->CaptionW() + u"...");
        }
    }

    // A doubled word has nothing to respell, so its menu gets neither suggestions nor autocorrect
    // entries nor languages.
    if (!W.Doubled) {
        TMenuItem* Parent = nullptr;
        int At = 0;
        // Suggestions, in the code page of the word's language.
        if (CtxFindPlaceholder(Menu, CtxIdSuggestions, Parent, At)) {
            // The suggestions are 8-bit strings, and the same byte is a different letter in
            // another code page: 0xE0 is a Cyrillic letter in 1251 and an accented Latin one in
            // 1252.
            const uint32_t CodePage = platform::LocaleAnsiCodePage(uint32_t(W.Language));
            for (size_t i = 0; i < W.Suggestions.size(); ++i) {
                // The tags run -1, -2, -3 and so on. The + 1 keeps the first one from being 0, the
                // tag of separators, and the minus sign keeps them apart from the positive ids.
                // The handler gets the plain index i.
                TMenuItem* Item = CtxNewItem(
                    CtxEscapeCaption(platform::MultiByteToWide(CodePage, W.Suggestions[i])),
                    -intptr_t(i + 1));
                Item->OnClick = Choice(smReplace, int32_t(i));
                Parent->Insert(At++, Item);
            }
        }
        // The same suggestions as autocorrect entries (8-bit captions).
        if (CtxFindPlaceholder(Menu, CtxIdAutoCorrect, Parent, At)) {
            for (size_t i = 0; i < W.Suggestions.size(); ++i) {
                TMenuItem* Item = CtxNewItem(
                    CtxEscapeCaption(platform::AnsiToWideAcp(W.Suggestions[i])), -intptr_t(i + 1));
                Item->OnClick = Choice(smAutoCorrect, int32_t(i));
                Parent->Insert(At++, Item);
            }
        }
        // The recent languages and the word's own.
        if (CtxFindPlaceholder(Menu, CtxIdLanguages, Parent, At)) {
            std::vector<int32_t> Langs = Services.Spelling->LanguageHistory();
            // The history is cut before the word's own language is looked for. If that language
            // stood seventh it is cut off here and added again below, so the list has at most
            // seven entries and always contains the checked one.
            if (Langs.size() > CtxMaxHistoryLanguages) Langs.resize(CtxMaxHistoryLanguages);
            if (std::find(Langs.begin(), Langs.end(), W.Language) == Langs.end())
                Langs.push_back(W.Language);
            for (int32_t Lang : Langs) {
                TMenuItem* Item =
                    CtxNewItem(CtxEscapeCaption(GetLanguageNameW(uint32_t(Lang))), -intptr_t(Lang));
                Item->SetChecked(Lang == W.Language);
                Item->OnClick = Choice(smLanguage, Lang);
                Parent->Insert(At++, Item);
            }
        }
    }
    return Menu;
}

// A checked word the spelling menu can stand for: of a proofed language, within one
// paragraph, not empty.
bool MenuCanTake(const TWordCheck& W) {
    // Comparing the Char values means something only within one paragraph, hence the paragraph
    // test before it. A range from 4 to 4 is refused as empty.
    return W.Language != CtxNoProofing && W.Range.From.Par == W.Range.To.Par &&
           W.Range.To.Char > W.Range.From.Char;
}

} // namespace

// Tells whether the selection is exactly one flagged word. On success it has side effects the
// caller relies on: FWordCheck holds the word for ShowSpellingMenu, and the caret is left at the
// selection's end until ShowSpellingMenu places it. On a failed check the caret goes back to where
// it was.
bool TDocForm::CanShowSpellingMenu() {
    TDoc& D = Doc();
    if (!D.HasSingleSelection()) return false;
    const TDocRange Sel = *D.Selection->First();
    if (Sel.From.Par != Sel.To.Par) return false;
    if ((Options.Spellcheck.Flags2 & (CtxSpellAsYouType | CtxSpellMarks)) !=
        (CtxSpellAsYouType | CtxSpellMarks))
        return false;
    const TDocPos Saved = D.Caret;
    // The spelling service checks the word at the caret, so the caret must stand at the selected
    // word during the call.
    D.SetCaretAt(Sel.To.Par, Sel.To.Char, 0, 0);
    TWordCheck W;
    const bool Checked = DocWindowServices().Spelling->CheckWordAtCaret(D, W);
    // The checked range must equal the selection at both ends. With the word at 3 to 9 and a
    // selection from 3 to 8, this fails and the press gets the text format group instead.
    if (Checked && (W.Wrong || W.Doubled || W.NoSpellchecker) && MenuCanTake(W) &&
        CtxSameRange(W.Range, Sel)) {
        FWordCheck = std::make_unique<TWordCheck>(std::move(W));
        return true;
    }
    D.SetCaret(Saved, 0);
    return false;
}

// With Uncheckable set, takes only a word that has no spellchecker; without it, a wrong or doubled
// one. FWordCheck changes only when the result is true, so an earlier word stays there after a
// false.
bool TDocForm::TakeWordAtCaretForMenu(bool Uncheckable) {
    TWordCheck W;
    if (!DocWindowServices().Spelling->CheckWordAtCaret(Doc(), W)) return false;
    const bool Wanted = Uncheckable ? W.NoSpellchecker : W.Wrong || W.Doubled;
    if (!Wanted || !MenuCanTake(W)) return false;
    FWordCheck = std::make_unique<TWordCheck>(std::move(W));
    return true;
}

// Needs FWordCheck to be set beforehand and does nothing without it. The steps depend on each
// other: the caret is moved to both ends of the word to measure it, then put at Pos, and only then
// are the fields at Pos collected and their menus appended.
void TDocForm::ShowSpellingMenu(const TDocPos& Pos) {
    if (!FWordCheck) return;
    TDoc& D = Doc();
    TDocLayout& L = DocLayout(D);
    const TDocWindowServices& Services = DocWindowServices();
    // W refers into FWordCheck, so that word must not be replaced until the menu has been set up
    // below.
    const TWordCheck& W = *FWordCheck;

    // The rectangle the menu keeps clear: the word's line from the left edge of the window
    // to the right edge of the screen.
    D.SetCaretAt(W.Range.From.Par, W.Range.From.Char, 0, 0);
    TRect Exclude;
    // The layout gives coordinates only for the caret, which is why it was moved to the word's
    // start first. With CaretY 500, a scroll position of 300 and a view top of 20, the client Y is
    // 220.
    const TPoint TopLeft = ClientToScreen(TPoint{0, FViewRect.Top + L.CaretY - L.ScrollPos.Y});
    D.SetCaretAt(W.Range.To.Par, W.Range.To.Char, 0, 0);
    // One pixel beyond the caret's lower end. With the numbers above and a caret height of 16 this
    // is client Y 237; Exclude.Bottom takes one off again and lies at 236, the exact lower edge of
    // the caret.
    const TPoint Below =
        ClientToScreen(TPoint{FViewRect.Left + L.CaretX - L.ScrollPos.X + 1,
                              FViewRect.Top + L.CaretY + L.CaretHeight - L.ScrollPos.Y + 1});
    Exclude.Left = TopLeft.X;
    Exclude.Top = TopLeft.Y;
    Exclude.Right = platform::Screen ? platform::Screen->Width() : Below.X;
    Exclude.Bottom = Below.Y - 1;

    TPopupMenu* Menu = CtxBuildSpellingMenu(D, W);
    // Read before the caret goes to Pos. The one value then decides on the clipboard items, on how
    // fields are collected and on showing the caret.
    const bool Selected = D.HasSelection();
    if (Selected) {
        CtxAppendSeparator(Menu);
        for (int32_t Cmd : CtxSpellingClipboardCommands) {
            TMenuItem* Item = CtxNewItem(Services.Menus->CommandMenuCaption(Cmd), Cmd);
            Item->OnClick = [Cmd](platform::TObject*) {
                DocWindowServices().Commands->Execute(Cmd);
            };
            Menu->Items()->Add(Item);
        }
    }

    D.SetCaret(Pos, 0);
    // The fields the appended groups act on, collected at Pos.
    TDocPos At = Pos;
    // Pos may stand behind the last character, where there is none to look up: in a paragraph of 5
    // characters, 5 becomes 4. An empty paragraph gives 0.
    At.Char = std::min(At.Char, std::max(0, D.Par(At.Par).CharCount() - 1));
    // The set names the types to pass over, so A is a field that is neither a table of contents
    // nor a hyperlink; those two are searched for separately as C and B.
    TFieldTypeSet NotTocOrLink;
    NotTocOrLink.set(ftToc);
    NotTocOrLink.set(ftHyperlink);
    const TFieldTypeSet None;
    TField* A = D.FindFieldAt(At, nullptr, NotTocOrLink, 255, fkField);
    TField* C = D.FindFieldAt(At, nullptr, None, ftToc, fkField);
    TField* B = D.FindFieldAt(At, nullptr, None, ftHyperlink, fkField);
    TField* N = D.FindFieldAt(At, nullptr, None, 255, fkNoteRef);
    TField* E = D.FindFieldAt(At, nullptr, None, 255, fkNoteText);
    // The lists still hold what lay under the pointer at the hit test; without clearing, the
    // fields found at Pos would be added to them.
    FAtPointer.Fields.clear();
    FAtPointer.Links.clear();
    FAtPointer.Tocs.clear();
    FAtPointer.NoteRefs.clear();
    FAtPointer.Notes.clear();
    // Outside the selection the list gets just the found field. Inside it, the list gets the
    // selected fields of that kind and type, with the found one moved to the front and the others
    // in their order: F1, F2, F3 with F3 found becomes F3, F1, F2. If the found field is not among
    // them, the list stays as it came.
    auto Collect = [&](TField* Found, uint8_t Kind, uint8_t Type, std::vector<TField*>& List) {
        if (!Found) return;
        if (Selected && D.IsInSelection(At)) {
            D.GetFieldsInFragment(*D.Selection, Kind, Type, List);
            auto It = std::find(List.begin(), List.end(), Found);
            if (It != List.end()) std::rotate(List.begin(), It, It + 1);
        } else {
            List.push_back(Found);
        }
    };
    // A may be null here. Its type is read only when it exists, and Collect returns before using
    // the substitute 255.
    Collect(A, fkField, A ? A->FieldType : 255, FAtPointer.Fields);
    Collect(B, fkField, ftHyperlink, FAtPointer.Links);
    Collect(N, fkNoteRef, 255, FAtPointer.NoteRefs);
    Collect(E, fkNoteText, 255, FAtPointer.Notes);
    // A table of contents is taken alone, even when the selection holds several.
    if (C) FAtPointer.Tocs.push_back(C);

    // The three menus share one separator, as they do in JoinContextGroups.
    if (A || B || C) {
        CtxAppendSeparator(Menu);
        if (A) CtxAppendResourceMenu(Menu, "FIELD");
        if (B) CtxAppendResourceMenu(Menu, "HLINK");
        if (C) CtxAppendResourceMenu(Menu, "TOC");
    }
    if (!FAtPointer.NoteRefs.empty() || !FAtPointer.Notes.empty()) {
        CtxAppendSeparator(Menu);
        // At most one of the two note menus is added here, the reference mark taking precedence.
        // ContextPress, in contrast, can join both.
        CtxAppendResourceMenu(Menu, FAtPointer.NoteRefs.empty() ? "NOTE" : "NOTEREF");
    }
    if (D.Par(D.Caret.Par).ParFormat.HasList()) {
        CtxAppendSeparator(Menu);
        CtxAppendResourceMenu(Menu, "LIST");
    }

    if (!Selected) ShowDocCaret();
    // The menu's commands act on a copy of what this click found.
    const TContextClick Click = FAtPointer;
    // The lambda captures locals by reference, so WithContextClick has to run it before returning.
    // Updating the items and tracking the menu both happen inside, and so work with the same
    // click.
    Services.Commands->WithContextClick(Click, [&] {
        Services.Menus->BindAndUpdateMenu(Menu);
        // Highlighting makes sense only when suggestions were inserted into the menu; a doubled
        // word or one without a spellchecker never gets there.
        if (!W.Suggestions.empty() && !W.Doubled && !W.NoSpellchecker)
            Services.Menus->HighlightFirstMenuItem();
        Services.Menus->TrackContextMenu(Menu, Below, &Exclude);
    });
}

// ---- The menus of the controls ----------------------------------------------------------------

void TDocForm::BindControlMenus() {
    // Each control may be absent and is then skipped. The vertical scroll bar and the page scroll
    // panel share a single menu object.
    const TDocWindowServices& Services = DocWindowServices();
    if (Ruler) Ruler->SetPopupMenu(Services.Menus->ResourcePopupMenu("RULER"));
    if (VerRuler) VerRuler->SetPopupMenu(Services.Menus->ResourcePopupMenu("VERRULER"));
    if (HorScrlBar95) HorScrlBar95->SetPopupMenu(Services.Menus->ResourcePopupMenu("HSCRLBAR"));
    platform::TPopupMenu* Vertical = Services.Menus->ResourcePopupMenu("VSCRLBAR");
    if (VerScrlBar95) VerScrlBar95->SetPopupMenu(Vertical);
    if (PageScrlPanel) PageScrlPanel->SetPopupMenu(Vertical);
    // The page view's hints are those of the links and note references under the pointer.
    if (FView)
        FView->OnHintShow = [this](platform::TObject*, platform::THintInfo& Info) {
            HintShow(Info);
        };
}

// ---- The right button ---------------------------------------------------------------------------

void TDocWindowMenus::TrackContextMenu(TPopupMenu* Menu, TPoint Pt, const TRect* Exclude) {
    if (Menu) Menu->Popup(Pt.X, Pt.Y, Exclude, false);
}

void TDocForm::WMRButtonDown(uint32_t Keys, int32_t X, int32_t Y) {
    if (!MousePrologue(X, Y, true)) return;
    // A press that moved the caret is handled again where the caret now stands; the bound
    // keeps a position that never settles from looping.
    for (int Pass = 0; Pass < 4 && ContextPress(Keys, X, Y); ++Pass) {
    }
}

// Returns true when it changed the caret, selection or edited area and the press must be examined
// afresh, false when it is finished, with or without a menu. On plain text away from the caret,
// the first pass moves the caret and returns true; the second finds it in place and shows the
// menu.
bool TDocForm::ContextPress(uint32_t Keys, int32_t X, int32_t Y) {
    TDoc& D = Doc();
    const TDocWindowServices& Services = DocWindowServices();
    ProofingServices().CheckTrackedWord(D, true);
    const int Tool = Services.MouseTools->MouseToolMode();
    const bool Preview = DocLayout(D).PrintPreview != 0;
    if (Tool == CtxMtMagnifier) {
        ZoomAtPoint(X, Y, false, Keys);
        return false;
    }
    if (Tool == CtxMtFormatPicker) {
        Services.Commands->Execute(cmToolNone);
        return false;
    }
    // The hand tool pans only in print preview. Elsewhere it is switched off a few lines below and
    // the press goes on as an ordinary one.
    if (Tool == CtxMtHand && Preview) {
        StartPan(X, Y);
        return false;
    }
    WMCancelMode();
    if (Tool == CtxMtHand) Services.Commands->Execute(cmToolNone);
    {
        // Taking the focus must not scroll to the caret: the text would shift under X and Y before
        // the hit test reads them.
        TFlagScope NoScroll(D, dfNoScrollToCaret);
        TakeFocus();
    }

    THitInfo Hit;
    // The FAtPointer lists used below belong to this hit test, so it has to come first in each
    // pass.
    HitTest(X, Y, Hit);
    if (!IsTextKind(Hit.Kind) || D.IsParDimmed(Hit.Pos.Par)) {
        // While a header or footer is edited, a press in the area of another page moves the
        // editing there and asks for another pass, which then hits editable text. In other cases a
        // press outside the text shows no menu.
        if ((Hit.Kind == hkHeader || Hit.Kind == hkFooter) && D.EditedHeaderFooter) {
            if (TField* Area = CtxAreaOfPage(D, Hit.Pos.Page, Hit.Kind)) {
                if (Area != D.EditedHeaderFooter) {
                    D.EditHeaderFooter(Area, Hit.Pos.Page);
                    return true;
                }
            }
        }
        return false;
    }

    // The position nearest to the pointer; over a field it is replaced below by the pointed
    // character.
    FAtPointer.Pos = Hit.Pos;
    uint32_t Groups = cgClipboard;
    const TDocPos& PC = Hit.PointedChar;

    // A SYMBOL field is handled like ordinary text and does not bring up the field group. Only the
    // front entry counts, as it is the one under the pointer.
    if (!FAtPointer.Fields.empty() && FAtPointer.Fields.front()->FieldType != ftSymbol) {
        if (D.HasSelection() && !D.IsInSelection(PC)) {
            D.SetCaretAt(PC.Par, PC.Char, LineHintLater, 4);
            return true;
        }
        if (D.Caret.Par != PC.Par || D.Caret.Char != PC.Char) {
            D.SetCaretAt(PC.Par, PC.Char, LineHintLater, 0);
            // Another pass is worth it only if the caret really arrived. If it cannot stand there,
            // the press goes on at once instead of using up the passes.
            if (D.Caret.Par == PC.Par && D.Caret.Char == PC.Char) return true;
        }
        FAtPointer.Pos = PC;
        Groups |= cgField;
    }
    if (!FAtPointer.Links.empty()) Groups |= cgHyperlink;
    if (!FAtPointer.Tocs.empty()) Groups |= cgToc;
    if (!FAtPointer.NoteRefs.empty()) Groups |= cgNoteRef;
    if (!FAtPointer.Notes.empty()) Groups |= cgNote;

    if (Hit.InSelection) {
        // Objects come first, then a selection that is exactly one flagged word, then plain text.
        // CanShowSpellingMenu has stored the word by the time ShowSpellingMenu runs.
        if (Hit.OverObject && D.GetSelectedObjects(nullptr)) {
            Groups |= cgObject;
        } else if (CanShowSpellingMenu()) {
            ShowSpellingMenu(Hit.Pos);
            return false;
        } else {
            Groups |= cgTextFormat;
        }
    } else if (Hit.OverObject) {
        // The object counts as selected only if the single selection starts at it and the caret
        // coincides with the selection's anchor. Otherwise it is selected first, and the next pass
        // finds it so.
        const bool AlreadySelected = D.HasSingleSelection() && D.IsObjectSelected() &&
                                     D.Selection->First()->From.Par == PC.Par &&
                                     D.Selection->First()->From.Char == PC.Char &&
                                     ComparePos(D.Caret, D.SelAnchor) == 0;
        if (!AlreadySelected) {
            SelectObjectAt(PC, Hit.ObjectRect);
            return true;
        }
        Groups |= cgObject;
    } else {
        // Over a field the caret already went to the pointed character: the press acts
        // there, not at the nearer boundary (which would move the caret back and forth).
        const TDocPos Target = (Groups & cgField) ? PC : Hit.Pos;
        if (D.HasSelection() || D.Caret.Par != Target.Par || D.Caret.Char != Target.Char) {
            D.SetCaret(Target, 4);
            if (D.Caret.Par == Target.Par && D.Caret.Char == Target.Char) return true;
        }
        bool Spelling = false;
        if (!Preview &&
            (Options.Spellcheck.Flags2 & (CtxSpellAsYouType | CtxSpellMarks)) ==
                (CtxSpellAsYouType | CtxSpellMarks) &&
            !Services.Commands->IsCommandEnabled(cmSectionBreakContinuous)) {
            TWordCheck W;
            if (Services.Spelling->CheckWordAtCaret(D, W)) {
                // Both ends of the word count as inside: for a word from 3 to 8 the caret may
                // stand at 3 or at 8, but not at 9.
                const int32_t Length = W.Range.To.Char - W.Range.From.Char;
                Spelling = Length >= 1 && (W.Wrong || W.Doubled || W.NoSpellchecker) &&
                           W.Language != CtxNoProofing && W.Range.From.Par == D.Caret.Par &&
                           W.Range.To.Par == D.Caret.Par && D.Caret.Char >= W.Range.From.Char &&
                           D.Caret.Char <= W.Range.To.Char;
                if (Spelling) FWordCheck = std::make_unique<TWordCheck>(std::move(W));
            }
        }
        if (Spelling) {
            Services.Menus->RunPendingRefresh();
            ShowSpellingMenu(Hit.Pos);
            return false;
        }
        Groups |= cgTextFormat;
    }

    // Tested only now, when the caret and selection have settled, since it reads the paragraphs
    // they stand in.
    if (CtxCurrentFormatHasList(D)) Groups |= cgList;
    if (!D.HasSelection()) ShowDocCaret();
    Services.Menus->RunPendingRefresh();

    // The groups whose menus exist, joined, at the press point.
    std::vector<TPopupMenu*> Sources;
    // A separator is held back until a menu that exists follows it, so missing menus leave no
    // leading, trailing or double lines. CLIPBRD, "", OBJ, "", LIST with no OBJ menu gives
    // CLIPBRD, one null entry, LIST. A null entry stands for the line.
    bool PendingLine = false;
    for (const std::string& Name : JoinContextGroups(Groups)) {
        if (Name.empty()) {
            PendingLine = !Sources.empty();
            continue;
        }
        TPopupMenu* Source = Services.Menus->ResourcePopupMenu(Name);
        if (!Source) continue;
        if (PendingLine) Sources.push_back(nullptr);
        PendingLine = false;
        Sources.push_back(Source);
    }
    if (Sources.empty()) return false;
    TPopupMenu* Menu = BuildCombinedPopupMenu(Sources);
    const TRect* Exclude = nullptr;
    // The cast is unchecked, so whatever sets FPopupPlacement must point it to a TPopupPlacement
    // that lives until the menu has been shown.
    if (FPopupPlacement) Exclude = &static_cast<const TPopupPlacement*>(FPopupPlacement)->Exclude;
    // The menu's commands act on a copy of what this click found.
    const TContextClick Click = FAtPointer;
    Services.Commands->WithContextClick(Click, [&] {
        Services.Menus->BindAndUpdateMenu(Menu);
        Services.Menus->TrackContextMenu(Menu, ClientToScreen(TPoint{X, Y}), Exclude);
    });
    return false;
}

// ---- Following a hyperlink ----------------------------------------------------------------------

bool TDocForm::FollowPendingLink(uint32_t Keys, int32_t X, int32_t Y) {
    if (!(FFlags & dwLinkClickPending)) return false;
    // Cleared before the other tests, so a pending click gets one chance: if any test below fails,
    // a later call does not follow the link.
    FFlags &= ~dwLinkClickPending;
    THitInfo Hit;
    HitTest(X, Y, Hit);
    if (!OverHyperlink()) return false;
    if (Options.Edit.CtrlClkToFollowHLink && !(Keys & MK_CONTROL)) return false;
    // The pointer must be at the very pixel recorded for the click. Recorded at 120, 80 and now at
    // 121, 80, the link is not followed.
    if (FPendingLinkClick.X != X || FPendingLinkClick.Y != Y) return false;
    TDoc& D = Doc();
    if (D.IsMouseTracking()) WMCancelMode();
    if (!FAtPointer.Links.empty()) {
        D.FollowHyperlink(FAtPointer.Links.front());
        return true;
    }
    // OverHyperlink was true and no hyperlink is under the pointer, so a field acting as a link
    // must be first in Fields. This line depends on that, as front() of an empty vector is
    // undefined.
    TField* F = FAtPointer.Fields.front();
    if (F->FieldType == ftPageRef) {
        bool Link = false, Relative = false;
        std::string Bookmark;
        ParsePageRefCode(F->Code, Link, Relative, Bookmark);
        D.GoToBookmark(Bookmark, false, F);
    } else if (F->FieldType == ftNoteRef) {
        TField* Target = FindNoteRefTarget(*F, D);
        // The click counts as used even when the target is gone, so the caller does not treat it
        // as an ordinary click.
        if (!Target) return true;
        // Recorded before the caret leaves the place of the link.
        D.AddToLinkHistory(F);
        const TDocRange R = D.GetFieldRange(Target);
        D.SetCaretAt(R.From.Par, R.From.Char, 0, 0);
        DocLayout(D).ScrollCaretIntoView(1);
    }
    return true;
}

// ---- Hints ------------------------------------------------------------------------------------

namespace {

// The text at a bookmark for a link's hint: the sentence there (to its paragraph's end when
// that is near), a numbering label skipped, the list label put in front.
WideString CtxBookmarkHintText(TDoc& D, TField* Bookmark) {
    const TDocPos Start = D.GetFieldRange(Bookmark).From;
    TDocRange R;
    D.GetSentenceRange(Start, R);
    if (ComparePos(R.From, R.To) != 0) {
        const int32_t End = CtxParTextEnd(D, R.From.Par);
        // The sentence is widened only when the text from its start to the paragraph's end fits
        // the hint limit and the sentence stays within one paragraph. A sentence from 0 to 20 in a
        // paragraph whose text ends at 45 grows to 45 if the limit is 45 or more.
        if (End - R.From.Char <= int32_t(LinkHintMaxLength) && End >= R.To.Char &&
            R.To.Par == R.From.Par) {
            R.To.Char = End;
        }
    }
    WideString W;
    D.GetRangeTextW(R, true, W);
    if (R.From.Par == R.To.Par && R.To.Char - R.From.Char > 1 && !W.empty()) {
        TDocSpan Span;
        Span.Pos = R.From;
        // The last character of the range is left out of the label test, both here and in the
        // string passed along: a range from 0 to 3 gives a count of 2. The check that W is not
        // empty keeps size() - 1 from wrapping round.
        Span.Count = R.To.Char - R.From.Char - 1;
        if (D.IsNumberingLabel(Span, platform::WideToAnsiAcp(WideString(W, 0, W.size() - 1)))) {
            // Steps one past the end to land in the following sentence, held within the
            // paragraph's character count. Only W is replaced; R keeps the original start, which
            // the list label test below still needs.
            TDocPos Next = R.To;
            Next.Char = std::min(Next.Char + 1, D.Par(Next.Par).CharCount());
            TDocRange S;
            D.GetSentenceRange(Next, S);
            D.GetRangeTextW(S, true, W);
        }
    }
    // A list label belongs to the start of its paragraph, so text from the middle of one gets
    // none.
    if (R.From.Char == 0) {
        WideString Label;
        D.Par(R.From.Par).GetListLabelText(Label);
        W = Label + W;
    }
    return W;
}

} // namespace

WideString HyperlinkHintText(TDoc& D, TField* Field) {
    // The first text available wins: the tip, the address, the address with its location ("a.htm"
    // and "top" give "a.htm#top"), the document text at the bookmark, and last "#" with the
    // bookmark's name. A page reference fills in only Location and so starts at the bookmark.
    std::string Address, Location, Tip;
    if (Field->FieldType == ftHyperlink) {
        ParseHyperlinkCode(Field->Code, Address, Location, Tip);
    } else if (Field->FieldType == ftPageRef) {
        bool Link = false, Relative = false;
        ParsePageRefCode(Field->Code, Link, Relative, Location);
    }
    WideString Text = platform::AnsiToWideAcp(Tip);
    if (Text.empty()) {
        if (Location.empty()) {
            Text = platform::AnsiToWideAcp(Address);
        } else if (!Address.empty()) {
            Text = platform::AnsiToWideAcp(Address + "#" + Location);
        } else {
            // Field positions are brought up to date before the bookmark's range is read from
            // them.
            D.UpdateFieldPositions();
            if (TField* B = D.FindBookmark(Location)) Text = CtxBookmarkHintText(D, B);
            Text = CtxTrimW(Text);
            if (Text.size() > LinkHintMaxLength) Text.resize(LinkHintMaxLength);
            // Reached when the bookmark does not exist or when its text is blank after trimming.
            if (Text.empty()) Text = platform::AnsiToWideAcp("#" + Location);
        }
    }
    // With this option a selection suppresses the hint altogether, even one with a tip. The extra
    // line is added after the cut to LinkHintMaxLength, so the whole hint can be longer than that
    // limit.
    if (Options.Edit.CtrlClkToFollowHLink) {
        if (D.HasSelection()) return {};
        if (!Text.empty()) Text += u"\r\rUse Ctrl+Click to follow hyperlink";
    }
    return Text;
}

WideString NoteHintText(TDoc& D, TField* NoteRef) {
    TField* Note = NoteRef ? NoteRef->NoteText : nullptr;
    // The note is looked up in the document before its range is asked for; a reference without a
    // note in this document gives no hint.
    if (!Note || !D.HasField(Note)) return {};
    const TDocRange R = D.GetFieldRange(Note);
    WideString Text;
    for (int32_t P = R.From.Par; P <= R.To.Par && P < D.ParCount(); ++P) {
        TDocRange Part;
        // Cuts the note into one piece per paragraph, without the paragraph marks. A note from
        // paragraph 4, character 2 to paragraph 6, character 9 gives paragraph 4 from 2 on, the
        // whole of 5, and 6 from 0 to 9, joined by two breaks.
        MakeRange(P, P == R.From.Par ? R.From.Char : 0, P,
                  P == R.To.Par ? std::min(R.To.Char, CtxParTextEnd(D, P)) : CtxParTextEnd(D, P),
                  Part);
        if (P == R.From.Par) {
            // The note's own number mark, kept as a SYMBOL field, is no text of the note.
            TDocRange SymbolRange;
            // The field must start exactly at the note's first character; one further into the
            // text is left in.
            if (D.FindFieldAt(Part.From, &SymbolRange, {}, ftSymbol, fkField) &&
                ComparePos(SymbolRange.From, Part.From) == 0 && Part.From.Char < Part.To.Char)
                ++Part.From.Char;
        }
        WideString W;
        if (Part.From.Char < Part.To.Char) D.GetRangeTextW(Part, true, W);
        // The break is added even for an empty paragraph, so blank lines inside the note survive.
        // Those at its ends are trimmed afterwards.
        if (P != R.From.Par) Text += u'\r';
        Text += W;
    }
    Text = CtxTrimW(Text);
    // The dots come on top of the limit, so a shortened text has NoteHintMaxLength + 3 characters.
    if (Text.size() > NoteHintMaxLength) {
        Text.resize(NoteHintMaxLength);
        Text += u"...";
    }
    return Text;
}

void TDocForm::HintShow(platform::THintInfo& Info) {
    TField* Data = nullptr;
    // A detached window is tested first, so no hit test runs for it. LinkHint clears the text
    // itself, but in that case it is not called, hence the clearing below.
    if (FDetached || !LinkHint(Info.CursorPos.X, Info.CursorPos.Y, Info.Hint, Data)) {
        Info.Hint.clear();
        return;
    }
    Info.ReshowTimeout = LinkHintReshowTime;
}

// Finds the hint for a point, trying links before notes. Data can be set even when the result is
// false, namely when the field was found but its text is empty.
bool TDocForm::LinkHint(int32_t X, int32_t Y, WideString& Text, TField*& Data) {
    Text.clear();
    Data = nullptr;
    TDoc& D = Doc();
    // Hints appear only in tool mode 0 and never during a drag.
    if (D.IsMouseTracking() || DocWindowServices().MouseTools->MouseToolMode() != 0) return false;
    THitInfo Hit;
    HitTest(X, Y, Hit);
    if (!IsTextKind(Hit.Kind) || D.IsParDimmed(Hit.Pos.Par)) return false;

    TField* Link = nullptr;
    // A real hyperlink goes before a field with the hyperlink switch. A NOTEREF field is kept out
    // here so that it reaches the note part below and shows the note's text.
    if (!FAtPointer.Links.empty())
        Link = FAtPointer.Links.front();
    else if (!FAtPointer.Fields.empty() && FieldHasHyperlinkSwitch(FAtPointer.Fields.front()) &&
             FAtPointer.Fields.front()->FieldType != ftNoteRef)
        Link = FAtPointer.Fields.front();
    if (Link) {
        Data = Link;
        Text = HyperlinkHintText(D, Link);
        // A link with an empty text ends the search; a note reference at the same place is not
        // tried.
        return !Text.empty();
    }

    // Either the pointer is on a reference mark itself, or on a NOTEREF field with the hyperlink
    // switch, which is first resolved to the mark it refers to. Both then show the same note text.
    TField* Ref = Hit.NoteRef;
    if (!Ref && !FAtPointer.Fields.empty() && FAtPointer.Fields.front()->FieldType == ftNoteRef &&
        FieldHasHyperlinkSwitch(FAtPointer.Fields.front()))
        Ref = FindNoteRefTarget(*FAtPointer.Fields.front(), D);
    if (!Ref) return false;
    Data = Ref;
    Text = NoteHintText(D, Ref);
    return !Text.empty();
}

} // namespace mv
