/*
 * Turns the choices made in a dialog into the argument part of a field code, and runs the commands
 * that insert a field or change existing ones. The constructor fills the lists and LoadCodes
 * selects the rows that fit the codes handed in, while FieldLstBxClick keeps the visible controls
 * in step with the chosen field row. On OK, BuildCode runs once per incoming code; where the
 * style, bookmark or note list has no selection, it keeps the name from the old code. Building a
 * note reference can already add a bookmark to the document, so ShowFieldDialog undoes such steps
 * when the dialog is not accepted. The commands note the undo index before the dialog opens and
 * afterwards join everything recorded since into one undo group.
 */
#include "panels/FieldForm.h"

#include <algorithm>
#include <any>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/Selection.h"
#include "docwindow/ContextClick.h"
#include "foundation/CommandIds.h"
#include "foundation/ConstTables.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/Styles.h"
#include "foundation/SystemRoutines.h"
#include "foundation/ui/DlgButtons.h"
#include "layout/DocLayout.h"
#include "panels/DateTimeForms.h"
#include "panels/DialogBuilders.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/base/AsciiCase.h"
#include "platform/base/Encoding.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

constexpr int32_t FieldHelpTopic = 8050;
// The kind of the operations a field dialog's command records (grouped as one step).
constexpr uint8_t okFieldDialog = 49;
// Counted in UTF-16 units of the note text, before "..." and the page number are appended.
constexpr int32_t NoteTextLimit = 24;

// The order must match FieldNumberWords, because BuildCode uses the selected row as an index into
// that table: row 3, "i, ii, iii, ...", writes "roman".
const char* const NumberItems[] = {"1, 2, 3, 4, 5, ...", "a, b, c, d, e, ...", "A, B, C, D, E, ...",
                                   "i, ii, iii, iv, v, ...", "I, II, III, IV, V, ..."};
// Sits at row 5 while it is in the list. BuildCode writes a number switch only for rows 0 to 4, so
// choosing this row leaves the switch out.
const char* const DefaultNumberingItem = "Use Default Numbering";

// Decides for which types the number list has its sixth row; FieldLstBxClick and LoadCodes must
// agree on this, so both ask here.
bool ShowsDefaultNumbering(uint8_t Type) {
    return Type == ftPage || Type == ftPageRef;
}

// The list's selected row as the object it carries (the row itself for plain lists).
intptr_t ItemObject(TListBox* List) {
    // No selection gives -1 rather than 0, because 0 is a valid picture index.
    const int Row = List->ItemIndex();
    return Row < 0 ? -1 : reinterpret_cast<intptr_t>(List->Items().Objects(Row));
}

// Adds the quotes only and escapes nothing, so callers pass the text through QuoteFieldText first.
std::string Quoted(const std::string& S) {
    return "\"" + S + "\"";
}

// The date and time formats of a language as list rows (picture index as object), each
// showing the picture applied to When.
void FillPictures(TListBox* List, const TLangDateTimeFormatInfo& Info, int32_t Kinds,
                  TDateTime When, int32_t Selected) {
    // Row stays 0 when Selected is not among the formats, which makes the first row the fallback;
    // an empty list gets no selection at all.
    List->Items().Clear();
    int Row = 0;
    for (const TDateTimeFormatItem& Item : Info.GetFormatList(Kinds, true)) {
        // The picture's index travels with the row, since the visible text is only a sample and
        // cannot be turned back into a picture.
        const int At = List->Items().AddObject(FormatDateTimePicture(Item.Picture, When, Info.Lang),
                                               reinterpret_cast<void*>(intptr_t(Item.Index)));
        if (Item.Index == Selected) Row = At;
    }
    List->SetItemIndex(List->Items().Count() > 0 ? Row : -1);
}

// Rewrites the samples in place from the index each row carries, so no row is added, removed or
// moved when the date changes.
void RefreshPictureTexts(TListBox* List, const TLangDateTimeFormatInfo& Info, TDateTime When) {
    for (int I = 0; I < List->Items().Count(); ++I)
        List->Items().SetStrings(
            I, FormatDateTimePicture(
                   Info.Picture(int32_t(reinterpret_cast<intptr_t>(List->Items().Objects(I)))),
                   When, Info.Lang));
}

} // namespace

// Modify Properties moves this as well as Insert Field, since both end in ShowFieldDialog.
int32_t LastFieldIndex = 0;
// Parallel to the rows of the case list. LoadCodes searches a code for words 1 to 4, and BuildCode
// writes the word of the selected row.
const char* const FieldCaseWords[5] = {"", "Upper", "Lower", "FirstCap", "Caps"};
const char* const FieldNumberWords[5] = {"Arabic", "alphabetic", "ALPHABETIC", "roman", "ROMAN"};

// May change the document and its undo history. It first looks for a bookmark at the start of the
// mark and only then makes one, so repeated calls for the same mark can share a bookmark.
std::string GetNoteRefBookmark(TDoc& Doc, TField* Mark, bool& Made) {
    Made = false;
    const TDocRange Range = Doc.GetFieldRange(Mark);
    if (TField* B = Doc.FindFieldAt(Range.From, nullptr, {}, 255, fkBookmark)) return B->Code;
    Doc.UpdateFieldPositions();
    std::string Name;
    // Counts up from 1 until a name is free: with "_Ref1" and "_Ref3" taken, the result is
    // "_Ref2".
    for (int32_t N = 1;; ++N) {
        Name = "_Ref" + std::to_string(N);
        if (!Doc.BookmarkExists(Name)) break;
    }
    // Stays in force until the function returns, so it covers both the selecting of the mark and
    // the restoring of the caret and selection below.
    TFlagScope Quiet(Doc, dfNoScrollToCaret);
    // The bookmark operation works on the selection, which therefore has to be moved to the mark;
    // this copy and the caret are what is put back afterwards.
    const TCompoundFragment Saved(*Doc.Selection);
    const TDocPos Caret = Doc.Caret;
    Doc.SetSelection(Range.From.Par, Range.From.Char, Range.To.Par, Range.To.Char, 0);
    // True only if the operation was really recorded. The caller counts these to know how many
    // steps to undo, and counting an unrecorded one would undo an earlier edit of the user.
    Made = Doc.PerformOperation(opInsertBookmark, {Name}).Recorded();
    // The selection (or the caret alone) as it was: the field goes there, not over the mark.
    Doc.ClearSelection(0);
    // The caret is set first and the old selection laid over it afterwards, and only if there was
    // one.
    Doc.SetCaretAt(Caret.Par, Caret.Char, 0, 0);
    if (!Saved.IsEmpty()) Doc.Selection->Assign(Saved);
    return Name;
}

TFieldForm::TFieldForm(TComponent* AOwner, TDoc& Doc, uint8_t FieldType,
                       const std::vector<std::string>& Codes)
    : TStdDlgForm(AOwner), FDoc(Doc), FCodes(Codes) {
    namespace dp = dlgparts;
    // Guarantees at least one code: LoadCodes reads the first one, and OK produces one result per
    // entry.
    if (FCodes.empty()) FCodes.emplace_back();
    SetCaption("Field");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(560, 360);
    SetHelpTopic(FieldHelpTopic);
    FLang = uint32_t(Doc.GetCurrentLanguage());

    FieldLstBx = dp::Make<TListBox>(this, this, 8, 24, 250, 284);
    dp::Label(this, this, 8, 6, "&Fields:", FieldLstBx);
    Desc2Lbl = dp::Make<TLabel>(this, this, 8, 312, 540, 30);
    Desc2Lbl->SetWordWrap(true);
    FormattingLbl = dp::Label(this, this, 270, 6, "Formatting");
    CaseLstBx = dp::Make<TListBox>(this, this, 270, 24, 130, 80);
    // The number, date and time lists overlap on the form, as do the style and bookmark lists
    // below. FieldLstBxClick shows them according to the flags of the chosen field row.
    NumFmtLstBx = dp::Make<TListBox>(this, this, 410, 24, 140, 110);
    DateFmtLstBx = dp::Make<TListBox>(this, this, 410, 24, 140, 200);
    TimeFmtLstBx = dp::Make<TListBox>(this, this, 410, 24, 140, 200);
    StyleLstBx = dp::Make<TListBox>(this, this, 270, 130, 280, 110);
    BookmarkLstBx = dp::Make<TListBox>(this, this, 270, 130, 280, 110);
    SearchPagePanel = dp::Make<TPanel>(this, this, 270, 250, 280, 24);
    dp::Label(this, SearchPagePanel, 0, 4, "Search the page from");
    SearchFromTopRadBtn = dp::Make<TRadioButton>(this, SearchPagePanel, 130, 2, 60, 17, "&top");
    SearchFromBottomRadBtn =
        dp::Make<TRadioButton>(this, SearchPagePanel, 200, 2, 70, 17, "&bottom");
    SearchFromTopRadBtn->SetChecked(true);
    HyperlinkChkBx = dp::Make<TCheckBox>(this, this, 270, 250, 280, 17, "Insert as &hyperlink");
    RelPosChkBx = dp::Make<TCheckBox>(this, this, 270, 270, 280, 17, "Display &relative position");
    RelPosChkBx->SetEnabled(!Doc.EditedHeaderFooter);
    NoteRefPanel = dp::Make<TPanel>(this, this, 270, 24, 280, 290);
    NoteRefCmbBx = dp::List(this, NoteRefPanel, 0, 0, 120);
    NoteRefCmbBx->Items().Add("footnote");
    NoteRefCmbBx->Items().Add("endnote");
    NoteRefCmbBx->SetItemIndex(0);
    WhichNoteLbl = dp::Label(this, NoteRefPanel, 0, 28, "Select foot&note:");
    // Both note lists occupy the same place; the footnote/endnote combo box decides which of them
    // is visible.
    FootnoteLstBx = dp::Make<TListBox>(this, NoteRefPanel, 0, 46, 280, 180);
    EndnoteLstBx = dp::Make<TListBox>(this, NoteRefPanel, 0, 46, 280, 180);
    NoteRefInsFormattedChkBx =
        dp::Make<TCheckBox>(this, NoteRefPanel, 0, 232, 280, 17, "Insert for&matted");
    NoteRefInsFormattedChkBx->SetChecked(true);
    NoteRefInsHLinkChkBx =
        dp::Make<TCheckBox>(this, NoteRefPanel, 0, 254, 280, 17, "Insert as &hyperlink");
    FormattingLbl->SetFocusControl(CaseLstBx);
    NumFmtLbl = dp::Label(this, this, 410, 6, "N&umber format:", NumFmtLstBx);
    DateFmtLbl = dp::Label(this, this, 410, 6, "&Date format:", DateFmtLstBx);
    TimeFmtLbl = dp::Label(this, this, 410, 6, "T&ime format:", TimeFmtLstBx);
    StyleLbl = dp::Label(this, this, 270, 112, "&Style:", StyleLstBx);
    BookmarkLbl = dp::Label(this, this, 270, 112, "Boo&kmark:", BookmarkLstBx);

    // Rows are added in table order and must stay so, because the selected row is used directly as
    // an index into InsertableFields.
    for (int32_t Row = 0; Row < InsertableFieldCount; ++Row)
        FieldLstBx->Items().Add(std::string(InsertableFieldCaption(InsertableFields[size_t(Row)])));
    for (const char* S : DateCaseNames)
        CaseLstBx->Items().Add(S);
    for (const char* S : NumberItems)
        NumFmtLstBx->Items().Add(S);
    CaseLstBx->SetItemIndex(0);
    NumFmtLstBx->SetItemIndex(0);

    const TLangDateTimeFormatInfo& Info = DateTimeFormats().GetLangInfo(FLang);
    const TDateTime Now = NowDateTime();
    FillPictures(DateFmtLstBx, Info, dtkDate, Now, Info.DefDateFmt);
    FillPictures(TimeFmtLstBx, Info, dtkTime, Now, Info.DefTimeFmt);

    // Styles by display name, sorted; "Heading 1" (else the first style) chosen.
    if (Doc.Styles) {
        // Sorting by name breaks the link between row and style number, so each pair keeps the
        // style's index, which then goes into the row as its object.
        std::vector<std::pair<std::string, int32_t>> Styles;
        for (int32_t I = 0; I < Doc.Styles->Count(); ++I)
            Styles.emplace_back((*Doc.Styles)[I].DisplayName, I);
        std::sort(Styles.begin(), Styles.end());
        int Chosen = -1, First = -1;
        for (const auto& [Name, Index] : Styles) {
            const int Row =
                StyleLstBx->Items().AddObject(Name, reinterpret_cast<void*>(intptr_t(Index)));
            if ((*Doc.Styles)[Index].BuiltInId == 1) Chosen = Row;
            // This is the row where the style with index 0 landed after sorting, which need not be
            // the top row.
            if (Index == 0) First = Row;
        }
        StyleLstBx->SetItemIndex(Chosen >= 0 ? Chosen : First);
    }

    // Field positions are brought up to date before the bookmark names are read.
    Doc.UpdateFieldPositions();
    std::vector<std::string> Names;
    for (const TBookmarkEntry& B : Doc.BookmarkNames)
        Names.push_back(B.Name);
    std::sort(Names.begin(), Names.end());
    for (const std::string& N : Names)
        BookmarkLstBx->Items().Add(N);
    if (!Names.empty()) BookmarkLstBx->SetItemIndex(0);

    FillNoteLists();

    FieldLstBx->OnClick = [this](TObject*) { FieldLstBxClick(); };
    // A change of note kind or of the selected note goes through the same refresh as a change of
    // field, because whether OK is enabled depends on both.
    NoteRefCmbBx->OnChange = [this](TObject*) { FieldLstBxClick(); };
    FootnoteLstBx->OnClick = [this](TObject*) { FieldLstBxClick(); };
    EndnoteLstBx->OnClick = [this](TObject*) { FieldLstBxClick(); };
    NumFmtLstBx->OnClick = [this](TObject*) { NumFmtLstBxClick(); };
    // A double click in one of these lists acts as OK; ButtonsClick tells it from a real button by
    // the type of the sender.
    for (TListBox* L : {FieldLstBx, CaseLstBx, NumFmtLstBx, DateFmtLstBx, TimeFmtLstBx, StyleLstBx,
                        BookmarkLstBx, FootnoteLstBx, EndnoteLstBx})
        L->OnDblClick = [this](TObject* Sender) { ButtonsClick(Sender); };

    // The remembered row is only the starting point. LoadCodes replaces it when the type handed in
    // is found in the table and otherwise leaves it alone.
    FieldLstBx->SetItemIndex(std::clamp(LastFieldIndex, 0, InsertableFieldCount - 1));
    FieldLstBxClick();
    LoadCodes(FieldType);
    // Runs again because LoadCodes may have chosen another field row, whose controls and OK state
    // must now be shown.
    FieldLstBxClick();
    SetActiveControl(FieldLstBx);
}

void TFieldForm::FillNoteLists() {
    TDocLayout& L = DocLayout(FDoc);
    // Page numbers are part of the rows, so the whole document has to be paginated before they are
    // looked up.
    L.PaginateAll();
    FDoc.UpdateFieldPositions();
    std::vector<TField*> Marks;
    // A mark without note text has nothing to list and is skipped, which also makes the use of
    // NoteText below valid.
    for (const auto& F : FDoc.Fields)
        if (F->Kind == fkNoteRef && F->NoteText) Marks.push_back(F.get());
    // Puts the marks in document order by where each one starts, so the lists do not depend on the
    // order of the field collection.
    std::stable_sort(Marks.begin(), Marks.end(), [&](TField* A, TField* B) {
        return ComparePos(FDoc.GetFieldRange(A).From, FDoc.GetFieldRange(B).From) < 0;
    });
    for (TField* Mark : Marks) {
        TDocRange Text = FDoc.GetFieldRange(Mark->NoteText);
        // The first paragraph of the note text (after its own number mark).
        TDocRange First = Text;
        First.To.Par = First.From.Par;
        // Leaves out the paragraph's last character. When the note text ends sooner, the next line
        // cuts the range back to that end; an empty range leaves W empty.
        First.To.Char = FDoc.Par(First.From.Par).CharCount() - 1;
        if (ComparePos(First.To, Text.To) > 0) First.To = Text.To;
        WideString W;
        if (ComparePos(First.From, First.To) < 0) FDoc.GetRangeTextW(First, true, W);
        // A symbol field at the start is the note's own number mark and is dropped as one
        // character. Without one, a mark that is not automatically numbered has its text put in
        // front: mark "*" and text "See above" give "[*]See above".
        if (!W.empty() && FDoc.FindFieldAt(First.From, nullptr, {}, ftSymbol))
            W.erase(0, 1);
        else if (!Mark->AutoNumbered)
            W = u"[" + platform::AnsiToWideAcp(Mark->NumberText) + u"]" + W;
        // Only plain spaces are trimmed, at both ends, and before the length is checked, so they
        // do not use up the limit.
        const auto NotSpace = [](char16_t C) { return C != u' '; };
        W.erase(W.begin(), std::find_if(W.begin(), W.end(), NotSpace));
        W.erase(std::find_if(W.rbegin(), W.rend(), NotSpace).base(), W.end());
        // A text of 30 units becomes its first 24 plus "...", while one of exactly 24 stays whole.
        if (W.size() > size_t(NoteTextLimit)) W = W.substr(0, NoteTextLimit) + u"...";
        TDocPos At = Text.From;
        L.LocatePosition(At, false);
        // PageOfPos counts from zero, the row shows pages from one.
        const int32_t Page = L.PageOfPos(At.Par, At.Char) + 1;
        W += platform::AnsiToWideAcp(" (page " + std::to_string(Page) + ")");
        const bool Endnote = Mark->NoteText->NoteKind == 1;
        (Endnote ? EndnoteLstBx : FootnoteLstBx)->Items().AddObjectW(W, Mark);
        (Endnote ? FEndnotes : FFootnotes).push_back(Mark);
    }
}

void TFieldForm::NumFmtLstBxClick() {
    // Nothing clears this again while the form lives, so a style picked once survives any later
    // switch between field types.
    FNumListClicked = true;
}

void TFieldForm::FieldLstBxClick() {
    // With no row selected the first field counts as chosen; OkEnabled, BuildCode and ButtonsClick
    // use the same rule and have to agree with it.
    const int Row = std::max(0, FieldLstBx->ItemIndex());
    const TInsertableFieldInfo& F = InsertableFields[size_t(Row)];
    Desc2Lbl->SetCaption(std::string(F.Description) + ".");
    const auto Show = [](TLabel* Label, TControl* List, bool Visible) {
        Label->SetVisible(Visible);
        List->SetVisible(Visible);
    };
    Show(FormattingLbl, CaseLstBx, !(F.Flags & iffNoCaseFormat));
    Show(NumFmtLbl, NumFmtLstBx, F.Flags & iffNumberFormat);
    Show(DateFmtLbl, DateFmtLstBx, F.Flags & iffDateFormat);
    Show(TimeFmtLbl, TimeFmtLstBx, F.Flags & iffTimeFormat);
    Show(StyleLbl, StyleLstBx, F.Flags & iffStyleList);
    SearchPagePanel->SetVisible(F.Flags & iffSearchFrom);
    Show(BookmarkLbl, BookmarkLstBx, F.Flags & iffBookmarkList);
    HyperlinkChkBx->SetVisible(F.FieldType == ftPageRef);
    RelPosChkBx->SetVisible(F.FieldType == ftPageRef);
    NoteRefPanel->SetVisible(F.FieldType == ftNoteRef);
    const bool Endnotes = NoteRefCmbBx->ItemIndex() == 1;
    WhichNoteLbl->SetCaption(Endnotes ? "Select end&note:" : "Select foot&note:");
    WhichNoteLbl->SetFocusControl(Endnotes ? EndnoteLstBx : FootnoteLstBx);
    FootnoteLstBx->SetVisible(!Endnotes);
    EndnoteLstBx->SetVisible(Endnotes);

    TStrings& Numbers = NumFmtLstBx->Items();
    if (ShowsDefaultNumbering(F.FieldType)) {
        // Testing for exactly five rows keeps the default row from being added twice when the user
        // moves from one page type to the other.
        if (Numbers.Count() == 5) {
            Numbers.Add(DefaultNumberingItem);
            if (!FNumListClicked) NumFmtLstBx->SetItemIndex(5);
        }
    } else if (Numbers.Count() > 5) {
        // If the default row was selected, its removal leaves no selection, and the check after
        // this block then picks row 0. A selection on rows 0 to 4 is kept.
        const bool WasDefault = NumFmtLstBx->ItemIndex() == 5;
        Numbers.Delete(5);
        if (WasDefault) NumFmtLstBx->SetItemIndex(-1);
    }
    if (NumFmtLstBx->ItemIndex() < 0) NumFmtLstBx->SetItemIndex(0);

    // Date samples: the document's own date for the creation, save and print rows.
    if (F.Flags & iffDateFormat) {
        // Zero means that no date is known, as for a document that has no print date; the samples
        // then use the current time.
        TDateTime When = 0;
        if (F.FieldType == 21) When = FDoc.Created;
        if (F.FieldType == 22) When = FDoc.Changed;
        if (F.FieldType == 23) When = FDoc.Printed;
        if (When == 0) When = NowDateTime();
        RefreshPictureTexts(DateFmtLstBx, DateTimeFormats().GetLangInfo(FLang), When);
    }
    DlgButtons()->ButtonsByKind(dbkOK)->SetEnabled(OkEnabled());
}

bool TFieldForm::OkEnabled() const {
    const TInsertableFieldInfo& F = InsertableFields[size_t(std::max(0, FieldLstBx->ItemIndex()))];
    // A field that needs a bookmark cannot be built in a document that has none to offer.
    if ((F.Flags & iffBookmarkList) && BookmarkLstBx->Items().Count() == 0) return false;
    if (F.FieldType != ftNoteRef) return true;
    // With several codes an empty note selection is acceptable, because BuildCode then takes the
    // bookmark name from each code. A single code needs a note selected in the visible list.
    if (FCodes.size() > 1) return true;
    TListBox* Notes = NoteRefCmbBx->ItemIndex() == 1 ? EndnoteLstBx : FootnoteLstBx;
    return Notes->ItemIndex() >= 0;
}

int TFieldForm::StyleRow(const std::string& Name) const {
    // The list shows display names, so that match is tried first; the search by the style's own
    // name ignores ASCII case.
    const int Row = StyleLstBx->Items().IndexOf(Name);
    if (Row >= 0 || !FDoc.Styles) return Row;
    // A code may name a style by its own name rather than the one shown.
    for (int R = 0; R < StyleLstBx->Items().Count(); ++R) {
        const auto Index = int32_t(reinterpret_cast<intptr_t>(StyleLstBx->Items().Objects(R)));
        if (platform::SameTextAscii((*FDoc.Styles)[Index].Name, Name)) return R;
    }
    return -1;
}

// Reads the codes back into the controls. The first code decides the field row, the picture, the
// number style and the letter case; style, bookmark and note are selected only when all codes name
// the same one.
void TFieldForm::LoadCodes(uint8_t FieldType) {
    int32_t Row = -1;
    const std::string& Code = FCodes.front();
    for (int32_t R = 0; R < InsertableFieldCount; ++R) {
        const TInsertableFieldInfo& F = InsertableFields[size_t(R)];
        if (F.FieldType != FieldType) continue;
        // Some types fill two table rows that differ only in a switch. A type 29 code with "\p"
        // thus selects the row whose Switch is not empty, and one without it the row whose Switch
        // is empty.
        bool Has = false;
        if (FieldType == 29)
            Has = FieldCodeHasSwitch(Code, "\\p");
        else if (FieldType == 69)
            Has = FieldCodeHasSwitch(Code, "\\k");
        else if (FieldType == ftStyleRef) {
            int32_t Index = -1;
            bool Number = false;
            std::string Name;
            ParseStyleRefCode(FDoc.Styles.get(), Code, Index, Number, Name);
            Has = Number;
        } else
            Has = !F.Switch.empty();
        if (Has == (!F.Switch.empty())) {
            Row = R;
            break;
        }
    }
    // The type 255 of a new field is meant to end here, leaving the preselected row and the
    // default choices as they are.
    if (Row < 0) return;
    FieldLstBx->SetItemIndex(Row);
    const TInsertableFieldInfo& F = InsertableFields[size_t(Row)];

    if (FieldType == ftStyleRef) {
        std::string Common;
        bool Same = true, Bottom = false;
        for (size_t I = 0; I < FCodes.size(); ++I) {
            int32_t Index = -1;
            bool Number = false;
            std::string Name;
            const bool B = ParseStyleRefCode(FDoc.Styles.get(), FCodes[I], Index, Number, Name);
            // Names that resolve to a style are compared by display name, so two codes that refer
            // to one style in different ways still count as the same.
            if (Index >= 0) Name = (*FDoc.Styles)[Index].DisplayName;
            if (I == 0) {
                Common = Name;
                Bottom = B;
            } else if (Name != Common) {
                Same = false;
            }
        }
        // Codes that name different styles leave the list without a selection, which tells
        // BuildCode to keep the style of each code.
        StyleLstBx->SetItemIndex(Same ? StyleRow(Common) : -1);
        SearchFromBottomRadBtn->SetChecked(Bottom);
        SearchFromTopRadBtn->SetChecked(!Bottom);
    } else if (FieldType == ftPageRef) {
        std::string Common;
        bool Same = true;
        for (size_t I = 0; I < FCodes.size(); ++I) {
            bool Link = false, Rel = false;
            std::string Name;
            ParsePageRefCode(FCodes[I], Link, Rel, Name);
            if (I == 0) {
                Common = Name;
                HyperlinkChkBx->SetChecked(Link);
                RelPosChkBx->SetChecked(Rel);
            } else if (Name != Common) {
                Same = false;
            }
        }
        // As with styles, no selection stands for "each code keeps its own bookmark"; it also
        // results when the common name is not in the list.
        BookmarkLstBx->SetItemIndex(Same ? BookmarkLstBx->Items().IndexOf(Common) : -1);
    } else if (FieldType == ftNoteRef) {
        std::string Common;
        bool Same = true;
        for (size_t I = 0; I < FCodes.size(); ++I) {
            bool Link = false, Formatted = false;
            std::string Name;
            ParseNoteRefCode(FCodes[I], Link, Formatted, Name);
            if (I == 0)
                Common = Name;
            else if (Name != Common)
                Same = false;
            NoteRefInsFormattedChkBx->SetChecked(Formatted);
            NoteRefInsHLinkChkBx->SetChecked(Link);
        }
        if (Same && !Common.empty()) {
            // A code holds only a bookmark name, not the note. Each listed mark is therefore asked
            // for the bookmark at its start, and the one whose name matches is selected together
            // with its kind in the combo box.
            auto Select = [&](TListBox* List, const std::vector<TField*>& Marks, int Kind) {
                for (size_t I = 0; I < Marks.size(); ++I) {
                    const TDocPos At = FDoc.GetFieldRange(Marks[I]).From;
                    TField* B = FDoc.FindFieldAt(At, nullptr, {}, 255, fkBookmark);
                    if (B && platform::SameTextAscii(B->Code, Common)) {
                        List->SetItemIndex(int(I));
                        NoteRefCmbBx->SetItemIndex(Kind);
                    }
                }
            };
            Select(FootnoteLstBx, FFootnotes, 0);
            Select(EndnoteLstBx, FEndnotes, 1);
        }
    }
    if (F.Flags & (iffDateFormat | iffTimeFormat)) {
        TListBox* List = (F.Flags & iffDateFormat) ? DateFmtLstBx : TimeFmtLstBx;
        const std::string Picture = GetDatePicture(Code);
        const TLangDateTimeFormatInfo& Info = DateTimeFormats().GetLangInfo(FLang);
        for (int I = 0; I < List->Items().Count(); ++I) {
            const int32_t Index = int32_t(reinterpret_cast<intptr_t>(List->Items().Objects(I)));
            // BuildCode writes pictures in expanded form, so the list's own form alone would miss
            // codes made by this dialog; both forms are compared. Without a match the default
            // picture stays selected.
            if (!Picture.empty() && (Info.Picture(Index) == Picture ||
                                     ExpandDateFormat(Info.Picture(Index)) == Picture)) {
                List->SetItemIndex(I);
                break;
            }
        }
    }
    if (F.Flags & iffNumberFormat) {
        const bool DefaultItem = ShowsDefaultNumbering(FieldType);
        // The default row must exist before row 5 can be selected, and FieldLstBxClick has not yet
        // run for the row just loaded.
        if (DefaultItem && NumFmtLstBx->Items().Count() == 5)
            NumFmtLstBx->Items().Add(DefaultNumberingItem);
        const int32_t Style = FindNumberStyleSwitch(Code, DefaultItem ? 5 : 255);
        NumFmtLstBx->SetItemIndex(Style);
        FNumListClicked = true; // the code's style stays chosen
    }
    if (!(F.Flags & iffNoCaseFormat)) {
        for (int Case = 1; Case <= 4; ++Case)
            if (FieldCodeHasFormatSwitch(Code, FieldCaseWords[Case])) {
                CaseLstBx->SetItemIndex(Case);
                break;
            }
    }
}

// Joins the parts with single spaces in a fixed order. A page reference to "Intro" with the
// hyperlink box checked, no table switch, no letter case and default numbering becomes: "Intro" \h
// \* MERGEFORMAT. For a note reference it may also insert a bookmark.
std::string TFieldForm::BuildCode(size_t I) {
    const int32_t Row = std::max(0, FieldLstBx->ItemIndex());
    const TInsertableFieldInfo& F = InsertableFields[size_t(Row)];
    const std::string& Code = FCodes[I];
    std::vector<std::string> Parts;
    if (!F.Switch.empty()) Parts.emplace_back(F.Switch);
    if (F.Flags & iffStyleList) {
        std::string Name;
        if (StyleLstBx->ItemIndex() >= 0) {
            Name = StyleLstBx->Items().Strings(StyleLstBx->ItemIndex());
        } else {
            // No selection means that the edited codes name different styles or one not in the
            // list, so the name is read back from this code and only the other choices change.
            int32_t Index = -1;
            bool Number = false;
            ParseStyleRefCode(FDoc.Styles.get(), Code, Index, Number, Name);
        }
        Parts.push_back(Quoted(QuoteFieldText(Name)));
        if (SearchFromBottomRadBtn->Checked()) Parts.emplace_back("\\l");
    }
    if (F.Flags & iffBookmarkList) {
        std::string Name;
        if (BookmarkLstBx->ItemIndex() >= 0) {
            Name = BookmarkLstBx->Items().Strings(BookmarkLstBx->ItemIndex());
        } else {
            bool Link = false, Rel = false;
            ParsePageRefCode(Code, Link, Rel, Name);
        }
        Parts.push_back(Quoted(QuoteFieldText(Name)));
    }
    if (F.FieldType == ftPageRef) {
        if (HyperlinkChkBx->Checked()) Parts.emplace_back("\\h");
        if (RelPosChkBx->Checked()) Parts.emplace_back("\\p");
    }
    if (F.Flags & (iffDateFormat | iffTimeFormat)) {
        TListBox* List = (F.Flags & iffDateFormat) ? DateFmtLstBx : TimeFmtLstBx;
        const intptr_t Index = ItemObject(List);
        // Zero passes, being a valid picture index; only a missing selection leaves the picture
        // out.
        if (Index >= 0) {
            const std::string Picture =
                ExpandDateFormat(DateTimeFormats().GetLangInfo(FLang).Picture(int32_t(Index)));
            Parts.push_back("\\@ " + Quoted(QuoteFieldText(Picture)));
        }
    }
    if (!(F.Flags & iffNoCaseFormat) && CaseLstBx->ItemIndex() > 0)
        Parts.push_back(std::string("\\* ") + FieldCaseWords[CaseLstBx->ItemIndex()]);
    // Both bounds matter: row 5 stands for default numbering and has no word in FieldNumberWords.
    if ((F.Flags & iffNumberFormat) && NumFmtLstBx->ItemIndex() >= 0 &&
        NumFmtLstBx->ItemIndex() < 5)
        Parts.push_back(std::string("\\* ") + FieldNumberWords[NumFmtLstBx->ItemIndex()]);
    if (F.FieldType == ftNoteRef) {
        const bool Endnotes = NoteRefCmbBx->ItemIndex() == 1;
        TListBox* List = Endnotes ? EndnoteLstBx : FootnoteLstBx;
        std::string Name;
        if (List->ItemIndex() >= 0) {
            bool Made = false;
            Name = GetNoteRefBookmark(
                FDoc, static_cast<TField*>(List->Items().Objects(List->ItemIndex())), Made);
            // Only bookmarks made here are counted, not ones that were found, so the count equals
            // the number of undo steps to take back if the field is not inserted.
            if (Made) ++MadeBookmarks;
        } else {
            bool Link = false, Formatted = false;
            ParseNoteRefCode(Code, Link, Formatted, Name);
        }
        std::string Part = Quoted(QuoteFieldText(Name));
        if (NoteRefInsFormattedChkBx->Checked()) Part += " \\f";
        if (NoteRefInsHLinkChkBx->Checked()) Part += " \\h";
        Parts.push_back(Part);
    }
    Parts.emplace_back("\\* MERGEFORMAT");
    std::string Result;
    for (const std::string& P : Parts)
        Result += (Result.empty() ? "" : " ") + P;
    return Result;
}

void TFieldForm::ButtonsClick(TObject* Sender) {
    // The sender is either a dialog button or a list that was double-clicked, and a list can still
    // be clicked while the OK button is disabled.
    const bool FromButton = dynamic_cast<TDlgButton*>(Sender) != nullptr;
    if (!FromButton && !OkEnabled()) return; // a double click while OK is disabled
    TStdDlgForm::ButtonsClick(Sender);
    // Other buttons stop here and leave ResultCodes empty, which ShowFieldDialog also takes as not
    // accepted.
    if (FromButton && !dlgparts::IsOkButton(Sender)) return;
    // One result per incoming code, in the same order, so that Modify Properties can pair them
    // with its fields.
    ResultCodes.clear();
    for (size_t I = 0; I < FCodes.size(); ++I)
        ResultCodes.push_back(BuildCode(I));
    ResultType = InsertableFields[size_t(std::max(0, FieldLstBx->ItemIndex()))].FieldType;
}

bool ShowFieldDialog(TDoc& Doc, uint8_t& FieldType, std::vector<std::string>& Codes) {
    // Taken before the form exists, because building a note reference and undoing it both move the
    // selection.
    const TCompoundFragment Selection(*Doc.Selection);
    const TDocPos Caret = Doc.Caret;
    auto* Form = TForm::Create<TFieldForm>(nullptr, Doc, FieldType, Codes);
    const bool Ok = Form->ShowModal() == platform::mrOk && !Form->ResultCodes.empty();
    if (Ok) {
        FieldType = Form->ResultType;
        Codes = Form->ResultCodes;
        LastFieldIndex = std::max(0, Form->FieldLstBx->ItemIndex());
    } else {
        // Bookmarks made for a note reference that is not inserted are taken back, and do not
        // stay behind as redo steps either.
        for (int32_t I = 0; I < Form->MadeBookmarks && Doc.CanUndo(); ++I) {
            Doc.Undo();
            // Cuts off everything above the undo index: if that is 7 after the undo, entries 0 to
            // 7 remain and the undone bookmark cannot be redone.
            Doc.UndoList.resize(size_t(Doc.UndoIndex + 1));
        }
        // Undoing selects the mark the bookmark was made around: the user's selection returns.
        if (Form->MadeBookmarks > 0) {
            Doc.ClearSelection(0);
            Doc.SetCaretAt(Caret.Par, Caret.Char, 0, 0);
            if (!Selection.IsEmpty()) Doc.Selection->Assign(Selection);
        }
    }
    // Deleted last, since the results, the chosen row and the bookmark count are all read from the
    // form above.
    delete Form;
    return Ok;
}

namespace {

// Marks the operations recorded after Before as the field dialog's, one undoable group.
void GroupFieldOperations(TDoc& Doc, int32_t Before) {
    // With Before at 4 and the index now at 6, operations 5 and 6 get the dialog's kind but only 6
    // is tied to its predecessor, so one undo takes back both and stops at 4. An index of -1, an
    // empty history, starts the loop at 0.
    for (int32_t I = std::max(0, Before + 1); I <= Doc.UndoIndex; ++I) {
        TOperation& Op = *Doc.UndoList[size_t(I)];
        Op.Kind = okFieldDialog;
        if (I > Before + 1) Op.UndoWithPrevious = 1;
    }
}

// The types that Insert Field inserts under the current language of the document.
bool IsDateTimeType(uint8_t Type) {
    return (Type >= 21 && Type <= 23) || Type == 31 || Type == 32;
}

} // namespace

void AddFieldFormCommands(TPanelCommandWindows& Windows) {
    Windows.Add(cmInsertField, {nullptr, [](TCommandManager& Manager, const void*) {
                                    TDoc* Doc = Manager.GetCommandDoc();
                                    if (!Doc) return false;
                                    // Read before the dialog opens, because pressing OK can
                                    // already record a bookmark that belongs in the same undo
                                    // group as the field.
                                    const int32_t Before = Doc->UndoIndex;
                                    uint8_t Type = 255;
                                    std::vector<std::string> Codes{std::string()};
                                    // Cancelling returns true just as a finished insertion does;
                                    // false is left for the case of no document.
                                    if (!ShowFieldDialog(*Doc, Type, Codes)) return true;
                                    const int32_t OldLanguage = Doc->CommandLanguage;
                                    {
                                        const bool Dated = IsDateTimeType(Type);
                                        if (Dated) Doc->CommandLanguage = Doc->GetCurrentLanguage();
                                        // The inner block ends the flag's scope before
                                        // CommandLanguage gets its old value back, so the flag is
                                        // not left on with a language that no longer belongs to
                                        // it.
                                        TFlagScope Language(*Doc);
                                        if (Dated) Language.On(dfCommandLanguage);
                                        Doc->PerformOperation(opInsertField, {Type, Codes.front()});
                                    }
                                    Doc->CommandLanguage = OldLanguage;
                                    GroupFieldOperations(*Doc, Before);
                                    return true;
                                }});
    Windows.Add(
        cmFieldModifyProperties,
        {[](TCommandManager& Manager) {
             TDoc* Doc = Manager.GetCommandDoc();
             return Doc && Manager.ContextClick && !Manager.ContextClick->Fields.empty();
         },
         [](TCommandManager& Manager, const void*) {
             TDoc* Doc = Manager.GetCommandDoc();
             if (!Doc || !Manager.ContextClick) return false;
             std::vector<TField*> Fields;
             // HasField comes first on purpose: the click's list may hold a pointer to a field
             // that has left the document, and such a pointer must not be followed to read its
             // kind.
             for (TField* F : Manager.ContextClick->Fields)
                 if (Doc->HasField(F) && F->Kind == fkField) Fields.push_back(F);
             if (Fields.empty()) return true;
             // The dialog opens with the type of the first field, and on OK one type is applied to
             // all of the fields, even if they differed before.
             uint8_t Type = Fields.front()->FieldType;
             std::vector<std::string> Codes;
             for (TField* F : Fields)
                 Codes.push_back(F->Code);
             const int32_t Before = Doc->UndoIndex;
             if (!ShowFieldDialog(*Doc, Type, Codes)) return true;
             // Codes still has one entry per field in the order of Fields, since the dialog
             // returns as many codes as it was given.
             Doc->PerformOperation(opChangeFieldTypes, {std::any(Fields), Type, std::any(Codes)});
             GroupFieldOperations(*Doc, Before);
             return true;
         }});
}

} // namespace mv
