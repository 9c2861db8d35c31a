/*
 * Carries out commands on bookmarks, hyperlinks, tables of contents, fields, notes and library
 * clips. Commands from a context menu work on the fields that the click recorded in the manager's
 * ContextClick; GotoCollected first drops those no longer in the document. The helpers turn the
 * remaining fields into ordered ranges, then select, copy or delete them, or hand them to
 * PerformOperation. Work that depends on page numbers paginates first and checks afterwards that
 * its field still exists. The handler at the end decides when a command is available and sends it
 * to its helper.
 */
#include <algorithm>
#include <any>
#include <filesystem>

#include "document/Bookmarks.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/FieldResults.h"
#include "document/NoteCommands.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/Services.h"
#include "document/TableOfContents.h"
#include "docwindow/DocForm.h"
#include "files/InsertFile.h"
#include "files/InsertPicture.h"
#include "files/SaveSelection.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "platform/ui/Controls.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Keys.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandHandlers.h"

namespace mv {

namespace {

// GotoDeleteRanges shows this when it refuses a deletion.
const char* const GotoNoteEndMarkMessage =
    "Sorry, but deleting the last paragraph mark of a footnote/endnote is not allowed.\r"
    "To remove a whole footnote/endnote, you must delete the corresponding footnote/endnote "
    "reference mark in the document main text. The note itself will be removed automatically.";

// ---- What the context click found that opened the menu running the command ----------------

enum class TCollected { Fields, Links, Tocs, NoteRefs, Notes };

// The objects of one kind the context click found that are still in the document; none
// outside a context menu.
std::vector<TField*> GotoCollected(const TContextClick* Click, TDoc& Doc, TCollected Kind) {
    std::vector<TField*> List;
    if (!Click) return List;
    // Each kind needs a case in the switch below, because the loop after it dereferences From
    // without a check.
    const std::vector<TField*>* From = nullptr;
    switch (Kind) {
    case TCollected::Fields:
        From = &Click->Fields;
        break;
    case TCollected::Links:
        From = &Click->Links;
        break;
    case TCollected::Tocs:
        From = &Click->Tocs;
        break;
    case TCollected::NoteRefs:
        From = &Click->NoteRefs;
        break;
    case TCollected::Notes:
        From = &Click->Notes;
        break;
    }
    // The click's list holds plain pointers recorded earlier, so each is checked against the
    // document before a caller may dereference it.
    for (TField* F : *From)
        if (Doc.HasField(F)) List.push_back(F);
    return List;
}

// Maps the select, copy and delete commands to the list they act on, so that the three kinds share
// one code path in Execute. A command not named here falls to the plain fields, so a new hyperlink
// or contents command has to be added above the default.
TCollected CollectedOf(int32_t Command) {
    switch (Command) {
    case cmHyperlinkSelect:
    case cmHyperlinkCopy:
    case cmHyperlinkDelete:
        return TCollected::Links;
    case cmTocSelect:
    case cmTocCopy:
    case cmTocDelete:
        return TCollected::Tocs;
    default:
        return TCollected::Fields;
    }
}

// The ranges of the fields, ordered by position.
std::vector<TDocRange> GotoFieldRanges(TDoc& Doc, const std::vector<TField*>& Fields) {
    std::vector<TDocRange> Ranges;
    for (TField* F : Fields)
        Ranges.push_back(Doc.GetFieldRange(F));
    // Only the starts are compared. Ranges with the same start keep the order in which the click
    // collected them, and overlapping ranges stay separate here; GotoSelectRanges normalises them
    // later.
    std::stable_sort(Ranges.begin(), Ranges.end(), [](const TDocRange& A, const TDocRange& B) {
        return ComparePos(A.From, B.From) < 0;
    });
    return Ranges;
}

// The selection becomes the ranges (ordered and normalised); the caret goes to the end of
// the last one.
void GotoSelectRanges(TDoc& Doc, const std::vector<TDocRange>& Ranges) {
    if (Ranges.empty()) return;
    Doc.Selection->Clear();
    // The end is taken from the range that starts last, which is why the ranges must come in
    // sorted.
    const TDocPos End = Ranges.back().To;
    Doc.SetCaretAt(End.Par, End.Char, 0, 0);
    // The ranges are appended to a list that must be empty at this point, so it is cleared again
    // after the caret has moved.
    Doc.Selection->Clear();
    for (const TDocRange& R : Ranges)
        Doc.Selection->Insert(Doc.Selection->Count(), R);
    Doc.Selection->Normalize();
}

// With no fields left the present selection stays as it is. Otherwise the current format is
// refreshed before the interface update is requested, since the new selection may have another
// format.
void GotoSelectFields(TDoc& Doc, const std::vector<TField*>& Fields) {
    if (Fields.empty()) return;
    GotoSelectRanges(Doc, GotoFieldRanges(Doc, Fields));
    Doc.UpdateCurrentFormat();
    MainServices().Refresh->RequestUpdateUI();
    PagePainting().RepaintView(Doc);
}

// Copies the fields through the Copy command; the selection is put back afterwards.
void GotoCopyFields(TCommandManager& Manager, TDoc& Doc, const std::vector<TField*>& Fields) {
    if (Fields.empty()) return;
    // The temporary selection below is not meant to be seen, so selection repainting is held off
    // until the function returns.
    TFlagScope Quiet(Doc, dfNoSelectionRepaint);
    // This is a copy of the selection's contents, not a pointer to it, because GotoSelectRanges
    // clears and refills the same selection object.
    const TCompoundFragment Saved(*Doc.Selection);
    const TDocPos SavedCaret = Doc.Caret;
    GotoSelectRanges(Doc, GotoFieldRanges(Doc, Fields));
    Doc.UpdateCurrentFormat();
    {
        // The Copy command looks up its own target document, so this document is pinned as the
        // target for the length of the call. The inner block ends the pin before the selection is
        // restored.
        TTargetDocScope Pin(Manager, &Doc);
        Manager.Execute(cmCopy);
    }
    // Selection and caret are put back together, and the current format is worked out again
    // because it was last computed for the copied fields.
    Doc.Selection->Assign(Saved);
    Doc.Caret = SavedCaret;
    Doc.UpdateCurrentFormat();
}

// Deletes the ranges as one operation (after selecting them); a note's last paragraph mark
// among them refuses the whole deletion. True when an operation was recorded.
bool GotoDeleteRanges(TDoc& Doc, const std::vector<TDocRange>& Ranges) {
    if (Ranges.empty()) return false;
    // A range that ends after a paragraph's mark (a table of contents ends so) takes the
    // whole paragraph: it ends at the next paragraph's start.
    std::vector<TDocRange> Whole = Ranges;
    // A range is extended only if a next paragraph exists and belongs to the same story, so a
    // deletion never spills from the body into the notes, for example. If paragraph 7 has a
    // CharCount of 12, a range ending at 7:12 is moved to end at 8:0, while one ending at 7:5
    // stays as it is.
    for (TDocRange& R : Whole)
        if (R.To.Par + 1 < Doc.ParCount() && R.To.Char >= Doc.Par(R.To.Par).CharCount() &&
            Doc.StoryOfPar(R.To.Par + 1) == Doc.StoryOfPar(R.To.Par))
            MakePos(R.To.Par + 1, 0, R.To);
    {
        // Repainting is held off only while the selection is being changed; the scope ends before
        // a message can appear.
        TFlagScope Quiet(Doc, dfNoSelectionRepaint);
        GotoSelectRanges(Doc, Whole);
    }
    // The check reads the selection, so it has to come after GotoSelectRanges. On refusal the
    // ranges remain selected and nothing is deleted.
    if (Doc.SelectionHasNoteEndMark()) {
        ShowInfoMsg(GotoNoteEndMarkMessage);
        return false;
    }
    // The first range is copied out before the operation runs, because the operation is given the
    // selection itself as well as these two positions.
    const TDocRange First = *Doc.Selection->First();
    return Doc
        .PerformOperation(opDeleteText,
                          TOpArgs{Doc.Selection.get(), First.From, First.To, uint16_t(0)})
        .Recorded();
}

// ---- Bookmarks and hyperlinks ---------------------------------------------------------------

bool GotoHasBookmarks(TDoc& Doc) {
    // Positions are brought up to date first, so that the names tested belong to the document as
    // it is now.
    Doc.UpdateFieldPositions();
    return !Doc.BookmarkNames.empty();
}

// The bookmark-name list is built again (and sorted by the option) at its next use.
void GotoMarkBookmarksForResort(TDoc& Doc) {
    // The stale range is reset to NotSet and the flag raised; the rebuilding itself is left to the
    // next use of the positions.
    Doc.FieldStaleFirst = Doc.FieldStaleLast = NotSet;
    Doc.SetFlag(dfFieldPositionsStale);
}

// Suggests a name from the first selected range, or from an empty range at the caret when nothing
// is selected, and asks the user to confirm or change it. Cancelling the prompt leaves the
// document untouched.
void GotoNewBookmark(TDoc& Doc) {
    TDocRange Range{Doc.Caret, Doc.Caret};
    if (Doc.HasSelection()) Range = *Doc.Selection->First();
    std::string Name;
    Doc.SuggestBookmarkName(Range, Name);
    if (!MainServices().Prompts->StringPrompt(
            "New bookmark", Name, 40,
            [](const std::string& Text) { return GetCommandManager().ValidateBookmarkName(Text); }))
        return;
    // Spaces become underscores after the prompt has accepted the text, so "My mark" is inserted
    // and later highlighted as "My_mark".
    std::replace(Name.begin(), Name.end(), ' ', '_');
    Doc.PerformOperation(opInsertBookmark, TOpArgs{Name});
    Doc.UpdateFieldPositions();
    // The list is marked stale before the panel is asked to highlight the new name, so that its
    // next use sorts the new bookmark into place.
    GotoMarkBookmarksForResort(Doc);
    MainServices().Panels->HighlightBookmark(Doc, Name);
    MainServices().Refresh->UpdateUI();
}

// The collected hyperlinks whose text is not what they point at.
bool GotoLinkTextDiffers(const TContextClick* Click, TDoc& Doc) {
    // One differing link is enough, and the search stops there. With no collected links the result
    // is false, which disables the convert command.
    for (TField* Link : GotoCollected(Click, Doc, TCollected::Links)) {
        const TDocRange R = Doc.GetFieldRange(Link);
        std::string Shown;
        Doc.GetRangeText(R, Shown);
        if (Shown != HyperlinkTargetText(Link->Code)) return true;
    }
    return false;
}

// ---- Table of contents and fields -----------------------------------------------------------

void GotoUpdateEntireToc(TDoc& Doc) {
    // The request is a local object built from the stored contents options, so setting
    // UpdateExisting does not alter those options.
    TGenerateTOCRequest Request(Options.Internal.TOC);
    Request.UpdateExisting = true;
    Doc.PerformOperation(opTableOfContents, TOpArgs{std::any(Request)});
}

void GotoUpdateTocPageNumbers(const TContextClick* Click, TDoc& Doc) {
    const std::vector<TField*> Tocs = GotoCollected(Click, Doc, TCollected::Tocs);
    if (Tocs.empty()) return;
    // The page references take their numbers from the layout, so the whole document is paginated
    // before they are updated.
    Pagination().PaginateAll(Doc);
    // Pagination may change the document's fields, so the pointer is checked again before its
    // range is asked for.
    if (!Doc.HasField(Tocs.front())) return;
    // Only page reference fields inside the first collected table are updated; its headings and
    // structure are left to the entire-table command.
    TFieldTypeSet Types;
    Types.set(ftPageRef);
    Doc.PerformOperation(opUpdateFields,
                         TOpArgs{std::monostate{}, Doc.GetFieldRange(Tocs.front()), Types});
}

// Turns the table of contents into text, then deletes its text; one undo takes both back.
void GotoDeleteToc(const TContextClick* Click, TDoc& Doc) {
    // The tables and their ranges must be collected before the first operation: once the fields
    // have been turned into text, HasField would no longer find them.
    const std::vector<TField*> Tocs = GotoCollected(Click, Doc, TCollected::Tocs);
    if (Tocs.empty()) return;
    // Field marks take no character positions: the ranges stay valid once the marks go.
    const std::vector<TDocRange> Ranges = GotoFieldRanges(Doc, Tocs);
    const bool Removed = Doc.PerformOperation(opRemoveTableOfContents, TOpArgs{}).Recorded();
    const bool Deleted = GotoDeleteRanges(Doc, Ranges);
    // The two undo steps are joined only if both were recorded. If just one was, the link would
    // tie it to an unrelated earlier operation.
    if (Removed && Deleted)
        if (TOperation* Op = Doc.LastOperation()) Op->UndoWithPrevious = 1;
}

// Updates by field type, taking the type from the first collected field. With a selection the
// operation covers that type within the selection; without one it is limited to the field's own
// range.
void GotoUpdateField(const TContextClick* Click, TDoc& Doc) {
    const std::vector<TField*> Fields = GotoCollected(Click, Doc, TCollected::Fields);
    if (Fields.empty()) return;
    TField* Field = Fields.front();
    // Only types whose result depends on pages pay for a full pagination. The field is checked
    // again afterwards, as it is dereferenced below.
    if (PageDependentFieldTypes().test(Field->FieldType)) {
        Pagination().PaginateAll(Doc);
        if (!Doc.HasField(Field)) return;
    }
    TFieldTypeSet Types;
    Types.set(Field->FieldType);
    if (Doc.HasSelection())
        Doc.PerformOperation(opUpdateFields, TOpArgs{Doc.Selection.get(), std::monostate{}, Types});
    else
        Doc.PerformOperation(opUpdateFields,
                             TOpArgs{std::monostate{}, Doc.GetFieldRange(Field), Types});
}

// Works on the selection if there is one, otherwise on the whole editable range; exactly one of
// the two arguments is non-null in each call.
void GotoUpdateAllFields(TDoc& Doc) {
    if (Doc.HasSelection()) {
        Doc.UpdateAllFields(Doc.Selection.get(), nullptr);
    } else {
        TDocRange Range;
        Doc.GetEditableRange(Range);
        Doc.UpdateAllFields(nullptr, &Range);
    }
    // The counts that headers and footers show are brought up to date as well, without
    // waiting for the user to pause.
    Doc.SetFlag(dfHeaderFooterFieldsDue);
    Doc.RefreshCountFields();
}

// ---- Notes ----------------------------------------------------------------------------------

void GotoCaretTo(TDoc& Doc, const TDocPos& Pos, bool Scroll) {
    Doc.SetCaretAt(Pos.Par, Pos.Char, 0, 4);
    if (Scroll) CaretGeometry().ScrollCaretIntoView(Doc, 1);
}

// The caret to the start of a note's text.
void GotoNoteText(TDoc& Doc, TField* Note) {
    // Callers may pass null or a note that has since left the document; in both cases the caret
    // stays where it is.
    if (!Note || !Doc.HasField(Note)) return;
    GotoCaretTo(Doc, Doc.GetFieldRange(Note).From, true);
}

// The caret to a note's reference mark.
void GotoNoteRef(TDoc& Doc, TField* Note) {
    // The reference is checked against the document before use, because the note's link to it is a
    // plain pointer.
    if (!Note || !Note->NoteRef || !Doc.HasField(Note->NoteRef)) return;
    GotoCaretTo(Doc, Doc.GetFieldRange(Note->NoteRef).From, false);
}

// The notes the swap commands act on: those collected for the click, else the notes of the
// collected reference marks.
std::vector<TField*> GotoNotesToSwap(const TContextClick* Click, TDoc& Doc) {
    // If the click hit both notes and reference marks, the notes win and the marks are ignored. A
    // note reached through several marks is added once, so it is not converted twice.
    std::vector<TField*> Notes = GotoCollected(Click, Doc, TCollected::Notes);
    if (!Notes.empty()) return Notes;
    for (TField* Ref : GotoCollected(Click, Doc, TCollected::NoteRefs))
        if (Ref->NoteText && Doc.HasField(Ref->NoteText) &&
            std::find(Notes.begin(), Notes.end(), Ref->NoteText) == Notes.end())
            Notes.push_back(Ref->NoteText);
    return Notes;
}

// Deletes the reference marks of the collected notes (the notes go with them).
void GotoDeleteNotes(const TContextClick* Click, TDoc& Doc) {
    // Deletes through a fragment of its own, so the user's selection is not replaced as it is in
    // GotoDeleteRanges. Notes whose reference mark is gone are passed over.
    std::vector<TField*> Refs;
    for (TField* Note : GotoCollected(Click, Doc, TCollected::Notes))
        if (Note->NoteRef && Doc.HasField(Note->NoteRef)) Refs.push_back(Note->NoteRef);
    if (Refs.empty()) return;
    const std::vector<TDocRange> Ranges = GotoFieldRanges(Doc, Refs);
    TCompoundFragment Fragment;
    for (const TDocRange& R : Ranges)
        Fragment.Insert(Fragment.Count(), R);
    // The ranges are normalised before First is read, so that the positions passed along match the
    // fragment.
    Fragment.Normalize();
    const TDocRange First = *Fragment.First();
    Doc.PerformOperation(opDeleteText, TOpArgs{&Fragment, First.From, First.To, uint16_t(0)});
}

// Go to / previous / next footnote or endnote (5065-5070).
void GotoNavigateNotes(TDoc& Doc, int32_t Command) {
    // The same code serves both kinds of note; the command only decides which story's notes are
    // listed.
    const bool Footnotes =
        Command == cmGoToFootnote || Command == cmPreviousFootnote || Command == cmNextFootnote;
    const uint8_t Story = Footnotes ? stFootnotes : stEndnotes;
    std::vector<TField*> Notes;
    Doc.GetStoryNotes(Notes, Story);
    if (Notes.empty()) return;
    Doc.UpdateFieldPositions();
    const int32_t Count = int32_t(Notes.size());
    const TDocPos At = Doc.Caret;
    // Whether the caret is in a note's text or elsewhere decides both how the neighbours are found
    // and where the caret lands.
    const bool Inside = Doc.StoryOfPar(At.Par) == Story;
    int32_t Current = -1, Previous = -1, Next = -1;
    if (Inside) {
        // The note whose text holds the caret; its neighbours, the ends their own.
        Current = 0;
        // The last note that starts at or before the caret wins. With notes starting in paragraphs
        // 40, 42 and 45 and the caret in 43, Current ends as 1, Previous as 0 and Next as 2. On
        // the first or last note the neighbour is the note itself.
        for (int32_t i = 0; i < Count; ++i)
            if (ComparePos(Doc.GetFieldRange(Notes[size_t(i)]).From, At) <= 0) Current = i;
        Previous = std::max(0, Current - 1);
        Next = std::min(Count - 1, Current + 1);
    } else {
        // Relies on the notes being listed in the order of their references: Previous keeps the
        // last match, Current and Next the first. With references at characters 10, 20 and 30 of
        // one paragraph, a caret at 20 gives 0, 1 and 2 for Previous, Current and Next.
        for (int32_t i = 0; i < Count; ++i) {
            TField* Ref = Notes[size_t(i)]->NoteRef;
            if (!Ref || !Doc.HasField(Ref)) continue;
            const int Cmp = ComparePos(Doc.GetFieldRange(Ref).From, At);
            if (Cmp < 0) Previous = i;
            if (Cmp == 0 && Current < 0) Current = i;
            if (Cmp > 0 && Next < 0) Next = i;
        }
        // Before the first reference there is no previous one, after the last no next one:
        // the first and last note stand in.
        if (Previous < 0) Previous = 0;
        if (Next < 0) Next = Count - 1;
        // With no reference at the caret, "go to" takes the following note. With the caret at 25
        // in the example above, Current becomes 2; at 35 Next falls back to the last note, and
        // Current follows it.
        if (Current < 0) Current = Next;
    }
    TField* Target = nullptr;
    // The go-to commands cross over: from a note's text to its reference, and from elsewhere to
    // the note's text. Previous and next stay on their side, moving from text to text or from
    // reference to reference.
    bool ToText = !Inside;
    switch (Command) {
    case cmGoToFootnote:
    case cmGoToEndnote:
        Target = Notes[size_t(Current)];
        break;
    case cmPreviousFootnote:
    case cmPreviousEndnote:
        Target = Notes[size_t(Previous)];
        ToText = Inside;
        break;
    default:
        Target = Notes[size_t(Next)];
        ToText = Inside;
        break;
    }
    if (ToText)
        GotoNoteText(Doc, Target);
    else
        GotoNoteRef(Doc, Target);
}

// ---- Clips ----------------------------------------------------------------------------------

bool GotoIsPictureClip(const std::string& FileName) {
    // Only the last extension counts and only the letters A to Z are lowered, so "Photo.JPG"
    // matches ".jpg". A name without an extension gives an empty string and is not a picture.
    std::string Ext = std::filesystem::path(FileName).extension().string();
    for (char& C : Ext)
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    static const char* const PictureExts[] = {".bmp", ".png", ".jpg",  ".jpeg", ".jpe",
                                              ".gif", ".tif", ".tiff", ".pcx",  ".pcd",
                                              ".tga", ".wmf", ".emf"};
    for (const char* E : PictureExts)
        if (Ext == E) return true;
    return false;
}

// The clip lies in the library's "Symbols" folder.
bool GotoIsSymbolClip(const std::string& FileName) {
    // Without a library folder the path would be the relative "Symbols", so no clip counts as a
    // symbol then.
    if (Options.ClipLib.Folder.empty()) return false;
    std::error_code Ec;
    // Both paths are brought to canonical form so that different spellings of one folder compare
    // equal. The weak form also accepts paths that do not exist. Only clips directly in the folder
    // match, not those in its subfolders.
    const auto Folder = std::filesystem::weakly_canonical(
        std::filesystem::path(Options.ClipLib.Folder) / "Symbols", Ec);
    const auto Parent =
        std::filesystem::weakly_canonical(std::filesystem::path(FileName).parent_path(), Ec);
    return !Ec && Folder == Parent;
}

// Pictures take the picture route and return before any shared state is changed. Other clips are
// inserted as files, with the dispatcher's flags and the cut-and-paste option altered for the
// length of the call.
void GotoInsertClip(TDoc& Doc) {
    std::string Clip = Options.ClipLib.RecentClip;
    if (Clip.empty()) return;
    if (GotoIsPictureClip(Clip)) {
        InsertPictureFile(Doc, Clip, pkDetect, ipfInsert);
        return;
    }
    TDocDispatcher& Dispatcher = GetDocDispatcher();
    // The old values must be read before the changes below, since they are what the guard puts
    // back.
    const uint16_t OldFlags = Dispatcher.Flags;
    const bool OldWise = Options.Edit.WiseCutPaste;
    Dispatcher.Flags |= ddfInsertingClip;
    if (platform::IsKeyDown(platform::VK_CONTROL)) Dispatcher.Flags |= ddfPlainClipInsertion;
    if (GotoIsSymbolClip(Clip)) {
        Options.Edit.WiseCutPaste = false;
        Dispatcher.Flags |= ddfInsertingSymbolClip;
    }
    // The destructor restores both settings on leaving the function, also when InsertFile throws.
    // Without it, later insertions would still be treated as clips.
    struct TRestore {
        TDocDispatcher& D;
        uint16_t Flags;
        bool Wise;
        ~TRestore() {
            D.Flags = Flags;
            Options.Edit.WiseCutPaste = Wise;
        }
    } Restore{Dispatcher, OldFlags, OldWise};
    InsertFile(Doc, Clip, 7);
}

// After a clip went in, typing goes on in the document.
void GotoFocusDocument(TDoc& Doc) {
    // Each link in the chain is tested because a document may have no form, or a form whose view
    // cannot take the focus now.
    TDocForm* Form = DocFormOf(Doc);
    if (Form && Form->View() && Form->View()->CanFocus()) Form->View()->SetFocus();
}

// ---- The handler ------------------------------------------------------------------------------

// The go-to, bookmark, hyperlink, field, note and clip commands (4500-5999).
class TGotoCommands : public TCommandHandler {
public:
    bool IsEnabled(TCommandManager& Manager, int32_t Command) override;
    bool Execute(TCommandManager& Manager, int32_t Command, const void* Param) override;
};

// Availability depends on the command's document, so without one nothing here is enabled. Commands
// that need a bookmark, a selection or a particular story are tested for it; those not listed are
// left to the base class.
bool TGotoCommands::IsEnabled(TCommandManager& Manager, int32_t Command) {
    TDoc* Doc = Manager.GetCommandDoc();
    if (!Doc) return false;
    switch (Command) {
    case cmPreviousBookmark:
    case cmNextBookmark:
        return !Doc->EditedHeaderFooter && GotoHasBookmarks(*Doc);
    case cmSortBookmarksByName:
    case cmSortBookmarksByLocation:
        return GotoHasBookmarks(*Doc);
    case cmNewBookmark:
        return !Doc->EditedHeaderFooter;
    case cmHyperlinkOpen:
        // Opening needs exactly one link: with two collected, no single target would be meant.
        return GotoCollected(Manager.ContextClick, *Doc, TCollected::Links).size() == 1;
    case cmHyperlinkBack:
        return Doc->CanGoLinkHistoryBack();
    case cmHyperlinkForward:
        return Doc->CanGoLinkHistoryForward();
    case cmHyperlinkConvertToUrl:
        return GotoLinkTextDiffers(Manager.ContextClick, *Doc);
    case cmTocUpdateEntireTable:
    case cmTocUpdatePageNumbers: {
        // The story is taken from the caret's paragraph: the table commands are off while a header
        // or footer is edited or the caret is in a note.
        const uint8_t Story = Doc->StoryOfPar(Doc->Caret.Par);
        return !Doc->EditedHeaderFooter && Story != stFootnotes && Story != stEndnotes;
    }
    case cmInsertAutoFootnote:
    case cmInsertAutoEndnote:
        return !Doc->EditedHeaderFooter && Doc->GetSelectionStory() == stBody;
    case cmInsertClip:
        return !Options.ClipLib.RecentClip.empty();
    case cmDeleteClip:
    case cmEditClip:
    case cmRenameClip:
    case cmCopyClipToClipboard:
        return false; // the clip library panel's commands: they act on its highlighted clip
    case cmAddToClipLibrary:
        return Doc->HasSelection();
    default:
        return TCommandHandler::IsEnabled(Manager, Command);
    }
}

// Returns true on every path, also when there is no document or a helper found nothing to do. The
// helpers test their own input again, because the click's fields may have gone since the menu was
// shown.
bool TGotoCommands::Execute(TCommandManager& Manager, int32_t Command, const void*) {
    // Registered, shown disabled: nothing to do without their window.
    TDoc* Doc = Manager.GetCommandDoc();
    if (!Doc) return true;
    Doc->AddEditingTime();
    TDoc& D = *Doc;
    switch (Command) {
    case cmPreviousBookmark:
        D.GoToPrevBookmark();
        break;
    case cmNextBookmark:
        D.GoToNextBookmark();
        break;
    case cmNewBookmark:
        GotoNewBookmark(D);
        break;
    case cmSortBookmarksByName:
    case cmSortBookmarksByLocation: {
        // Sorting by name is stored as 0 and sorting by location as its command's distance from
        // the name command, so the two identifiers must keep their order.
        Options.Internal.BkmkSort = Command - cmSortBookmarksByName;
        GotoMarkBookmarksForResort(D);
        // The sort option is shared by all documents, so every open one has to rebuild its list,
        // not just the current one.
        for (const auto& Open : GetDocDispatcher().Docs)
            GotoMarkBookmarksForResort(*Open);
        MainServices().Refresh->RequestUpdateUI();
        break;
    }
    case cmHyperlinkOpen: {
        const std::vector<TField*> Links =
            GotoCollected(Manager.ContextClick, D, TCollected::Links);
        if (!Links.empty()) D.FollowHyperlink(Links.front());
        break;
    }
    case cmHyperlinkBack:
        D.LinkHistoryBack();
        break;
    case cmHyperlinkForward:
        D.LinkHistoryForward();
        break;
    case cmHyperlinkSelect:
    case cmTocSelect:
    case cmFieldSelect:
        GotoSelectFields(D, GotoCollected(Manager.ContextClick, D, CollectedOf(Command)));
        break;
    case cmHyperlinkCopy:
    case cmTocCopy:
    case cmFieldCopy:
        GotoCopyFields(Manager, D, GotoCollected(Manager.ContextClick, D, CollectedOf(Command)));
        break;
    case cmHyperlinkDelete:
    case cmFieldDelete:
        GotoDeleteRanges(
            D, GotoFieldRanges(D, GotoCollected(Manager.ContextClick, D, CollectedOf(Command))));
        break;
    case cmHyperlinkDeactivate:
        D.PerformOperation(opDeactivateHyperlinks, TOpArgs{});
        break;
    case cmHyperlinkConvertToUrl:
        D.PerformOperation(opShowHyperlinkAddresses, TOpArgs{});
        break;
    case cmTocUpdateEntireTable:
        GotoUpdateEntireToc(D);
        break;
    case cmTocUpdatePageNumbers:
        GotoUpdateTocPageNumbers(Manager.ContextClick, D);
        break;
    case cmTocConvertToText:
        D.PerformOperation(opRemoveTableOfContents, TOpArgs{});
        break;
    case cmTocDelete:
        GotoDeleteToc(Manager.ContextClick, D);
        break;
    case cmFieldUpdate:
        GotoUpdateField(Manager.ContextClick, D);
        break;
    case cmFieldConvertToText:
        D.PerformOperation(opRemoveFields, TOpArgs{});
        break;
    case cmUpdateFields:
        GotoUpdateAllFields(D);
        break;
    case cmInsertAutoFootnote:
    case cmInsertAutoEndnote: {
        TInsertNote_Options Note;
        // The operation expects a story number here: 1 for a footnote, 2 for an endnote.
        Note.Story = Command == cmInsertAutoFootnote ? 1 : 2;
        D.PerformOperation(opInsertNote, TOpArgs{std::any(Note)});
        break;
    }
    case cmNoteGoToFootnote:
    case cmNoteGoToEndnote: {
        const std::vector<TField*> Refs =
            GotoCollected(Manager.ContextClick, D, TCollected::NoteRefs);
        if (!Refs.empty()) GotoNoteText(D, Refs.front()->NoteText);
        break;
    }
    case cmNoteConvertToEndnote:
    case cmNoteConvertToFootnote:
    case cmSwapFootnotesAndEndnotes: {
        const std::vector<TField*> Notes = GotoNotesToSwap(Manager.ContextClick, D);
        // The operation receives its own copy of the note list, wrapped in std::any; the notes
        // themselves are still the document's.
        if (!Notes.empty()) D.PerformOperation(opConvertNotes, TOpArgs{std::any(Notes)});
        break;
    }
    case cmGoToFootnoteReference:
    case cmGoToEndnoteReference: {
        const std::vector<TField*> Notes =
            GotoCollected(Manager.ContextClick, D, TCollected::Notes);
        if (!Notes.empty()) GotoNoteRef(D, Notes.front());
        break;
    }
    case cmNoteDelete:
        GotoDeleteNotes(Manager.ContextClick, D);
        break;
    case cmGoToFootnote:
    case cmGoToEndnote:
    case cmPreviousFootnote:
    case cmNextFootnote:
    case cmPreviousEndnote:
    case cmNextEndnote:
        GotoNavigateNotes(D, Command);
        break;
    case cmInsertClip:
        GotoInsertClip(D);
        GotoFocusDocument(D);
        break;
    case cmAddToClipLibrary:
        AddToClipLibrary(D);
        break;
    default:
        break;
    }
    return true;
}

} // namespace

// The handler class is local to this file, so this function is the way for other code to create
// it; the caller owns the result.
std::unique_ptr<TCommandHandler> MakeGotoCommands() {
    return std::make_unique<TGotoCommands>();
}

} // namespace mv
