// One open document: its paragraphs (body, footnotes, endnotes, headers and footers in one
// list), sections, styles, fields, lists and embedded objects, its caret and selection, state
// flags and undo history. Every command, reader, writer and painter works on a TDoc. The data
// members are public on purpose: the editing, query, layout and file code all work on them
// directly. The subsystems above the document keep their per-document state in companions
// that the document owns (Companion.h): the layout its pages and page view, the window
// subsystem the document's window.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/Companion.h"
#include "document/DocFlags.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Services.h"
#include "foundation/DocPos.h"
#include "foundation/Formats.h"
#include "foundation/Memory.h"
#include "foundation/SystemRoutines.h"
#include "foundation/ViewMode.h"
#include "platform/base/Types.h"

namespace mv {

class TSection;
class TField;
class TAutoList;
class TDocObject;
class TStyleList;
class TOperation;
class TSubOperation;
class TPostActions;

// Stories of the paragraph list, in their order.
enum TStory : uint8_t { stBody = 0, stFootnotes = 1, stEndnotes = 2, stHeadersFooters = 3 };
constexpr int StoryCount = 4;

class TDoc {
public:
    explicit TDoc(bool NoWindow);
    ~TDoc();
    TDoc(const TDoc&) = delete;
    TDoc& operator=(const TDoc&) = delete;

    // ---- Identity and content ----------------------------------------------------------
    int32_t DocNumber = 0;
    std::string FileName;
    int32_t FormatCode = 0;
    uint8_t Modified = 0;
    std::vector<std::unique_ptr<TPar>> Paragraphs;
    std::array<int32_t, StoryCount> StoryCounts{};
    std::vector<std::unique_ptr<TSection>> Sections;
    std::vector<TSection*> SectionsByStart;
    std::unique_ptr<TStyleList> Styles;
    std::vector<std::unique_ptr<TField>> Fields;
    std::vector<std::unique_ptr<TDocObject>> Objects;
    std::vector<std::unique_ptr<TAutoList>> Lists; // list definitions
    int32_t DefaultTab = 720;
    TCharFormat FootnoteMarkFormat{};
    TCharFormat EndnoteMarkFormat{};

    // ---- Caret, selection and current formats -----------------------------------------
    TDocPos Caret;
    std::unique_ptr<TCompoundFragment> Selection;
    TDocPos SelAnchor;
    TParFormat CurParFormat{};
    TCharFormat CurCharFormat{};

    // ---- View ----------------------------------------------------------------------------
    // The page view itself (zoom, scrolling, print preview, pages) is the layout's companion;
    // what stays here is what the model's own answers depend on: the view kind (where notes
    // belong to in Draft view), the screen resolution that paragraph widths are measured in,
    // and the header/footer area being edited with its page (the selection's scope).
    uint8_t ViewMode = vmPrintLayout; // TViewMode (foundation/ViewMode.h)
    int32_t ScreenDpi = 96;
    TField* EditedHeaderFooter = nullptr;
    int32_t EditedHeaderFooterPage = 0;

    // ---- Companions of the subsystems above the document ---------------------------------
    TDocCompanion* Companion(TCompanionSlot Slot) const { return Companions[size_t(Slot)].get(); }
    // Installs a subsystem's companion (null frees it) and returns the previous one. The
    // window slot takes only a TDocWindow.
    std::unique_ptr<TDocCompanion> SetCompanion(TCompanionSlot Slot,
                                                std::unique_ptr<TDocCompanion> Companion);
    // The document's window (null for a windowless document).
    TDocWindow* Window() const {
        return static_cast<TDocWindow*>(Companion(TCompanionSlot::Window));
    }

    // ---- Undo history and after-edit update ------------------------------------------
    std::vector<std::unique_ptr<TOperation>> UndoList;
    int32_t UndoIndex = -1;
    int32_t SavedUndoIndex = -1;
    int32_t SafeCopyUndoIndex = NotSet;
    int32_t BackupUndoIndex = NotSet;
    TOperation* CurrentOperation = nullptr;
    std::unique_ptr<TPostActions> PendingUpdate;
    std::unique_ptr<TPostActions> StepUpdate;
    std::vector<std::pair<std::unique_ptr<TPostActions>, std::unique_ptr<TPostActions>>>
        PostActionsStack;

    // Typing state is the window's (TDocForm::TypedCharCount, TypedCharIsWordChar); the
    // horizontal-move flag is state flag dfTypingScroll, the discrete-scroll flag state flag 12
    // (the layout's dfScrollByThirds).

    // ---- State flags ---------------------------------------------------------------------
    std::array<uint8_t, DocFlagCount> StateFlags{};
    std::vector<uint32_t> FlagStack; // number + (old value << 16)

    // ---- Properties (the file state is the files companion's) ---------------------------
    WideString Author;
    WideString LastSavedBy;
    TDateTime Created = 0;
    TDateTime Changed = 0;

    // ---- Construction ------------------------------------------------------------------
    void InitNewDocument();
    void SetModified(bool Value);
    bool CanSave();

    // ---- Paragraphs and stories --------------------------------------------------------
    int32_t ParCount() const { return int32_t(Paragraphs.size()); }
    TPar& Par(int32_t Index) { return *Paragraphs[size_t(Index)]; }
    const TPar& Par(int32_t Index) const { return *Paragraphs[size_t(Index)]; }
    uint8_t StoryOfPar(int32_t Par) const;
    int32_t StoryFirstPar(int32_t Story) const;
    int32_t StoryLastPar(int32_t Story) const;
    bool IsParDimmed(int32_t Par) const;
    // Renumbers TPar::Index from paragraph From on (after paragraphs were added or removed).
    void ReindexParagraphs(int32_t From = 0);

    // ---- Sections ------------------------------------------------------------------------
    void UpdateSectionBounds();
    TSection* SectionOfPar(int32_t Par);
    TSection* PageSetupSectionOfPar(int32_t Par);
    std::vector<TSection*> GetSectionsOfRange(const TDocRange& Range);
    std::vector<TSection*> GetSectionsOfFragment(const TCompoundFragment& Fragment);
    void GetSelSectionFormat(TSectionFormat& Format);
    void GetCaretPageSetup(TPageSetup& P);
    // The page setups changed: recomputes their text widths and lets the layout recompute
    // their pixel sizes.
    void UpdatePageMetrics();
    // The paragraph of the reference mark of the note text that holds paragraph Par of a
    // notes story; -1 when there is none. With MustBegin only a paragraph that begins the
    // note text counts.
    int32_t NoteRefParOf(int32_t Par, bool MustBegin);
    // The first and last paragraph that hold a mark of the field; false when none does.
    bool FindFieldParSpan(const TField* Field, int32_t& First, int32_t& Last) const;

    // ---- State flags and sensitive operations -----------------------------------------
    bool Flag(int N) const { return StateFlags[size_t(N & 0xFF)] != 0; }
    void SetFlag(int N, bool Value = true) {
        StateFlags[size_t(N & 0xFF)] = Value ? 1 : 0;
        // Whatever moves field marks says so through the stale field positions; the order of
        // the note texts may have changed with them.
        if (N == dfFieldPositionsStale && Value) NoteOrderStale = true;
    }
    void ClearFlag(int N) { SetFlag(N, false); }
    void PushFlag(int N);
    void PushFlagOff(int N);
    void PopFlag() { PopFlags(1); }
    void PopFlags(int Count);
    void BeginSensitiveOp();
    void EndSensitiveOp();

    // ---- Units at the screen resolution (the zoomed ones are the layout's) --------------
    int32_t TwipsToScreen(int32_t T) const;
    int32_t ScaledTwipsToScreen(int32_t T, int32_t P) const;
    int32_t ScreenToTwips(int32_t Px) const;
    int32_t FontHeightScreen(int32_t H) const;

    // ---- Names ---------------------------------------------------------------------------
    void MakeNewDocName(std::string& Name);
    // A file name (or, AsTitle, a title) from the first sentence of the body; Default when
    // the body has no such text. A file name takes Default's extension. Name is UTF-8.
    void SuggestName(const std::string& Default, bool AsTitle, std::string& Name);

    // ---- Undo history (operation list) ------------------------------------------------
    void BeginOperation(TOperation* Op);
    void AddSubOperation(std::unique_ptr<TSubOperation> Step);
    void EndOperation();
    void RecordOperation(std::unique_ptr<TOperation> Op);
    void Undo(bool WithUpdate = true);
    void Redo();
    void UndoAll();
    void RedoAll();
    // The kind the next recorded operation takes instead of its opcode's (255: its own): set
    // for one command by a TOpKindScope, taken by the operation that records.
    uint8_t KindOverride() const { return OpKindOverride; }
    // An operation is open, recorded or not: what follows is part of it, and its after-edit
    // update comes when it ends.
    bool HasOpenOperation() const { return CurrentOperation || !OpenOperations.empty(); }
    bool CanUndo() const { return UndoIndex >= 0; }
    bool CanRedo() const { return UndoIndex < int32_t(UndoList.size()) - 1; }
    uint32_t GetLastOperationSerial() const;
    uint32_t GetRedoOperationSerial() const;
    void ClearUndoHistory();
    void ClearRedo();
    // The operation last recorded (null when the list is empty): the code that ran it sets
    // its grouping flags.
    TOperation* LastOperation() const;
    // The bookmarks a table of contents in TocRange uses, last field first, each once: those
    // named by the location of a HYPERLINK without address that starts in the range, and those
    // starting where the table starts.
    std::vector<TField*> CollectTocBookmarks(const TDocRange& TocRange) const;
    // Asks (optional question 16) whether to remove them too; on Yes RemoveBookmark removes
    // each by an operation of its own (true when one was recorded), and each recorded one is
    // undone together with the operation before it. True when the user said Yes.
    bool AskRemoveTocBookmarks(const std::vector<TField*>& Bookmarks,
                               const std::function<bool(TField*)>& RemoveBookmark);

    // ---- After-edit update ---------------------------------------------------------------
    void MarkChangedFrom(int32_t Par);
    void MergePendingUpdate();
    void PushPostActions();
    void PopPostActions();
    void NoteLineRepaint(int32_t Par, int32_t Line);
    // The lines noted for repaint by the edits since the last update.
    int32_t RepaintLineCount() const { return RepaintLines.Size / 8; }
    void DropRepaintLinesFrom(int32_t Par);
    void UpdateAfterEdit();
    bool IsMouseTracking() const;
    bool IsMouseTrackingCancelable() const;

    // ---- Section, note and field steps and section commands ----------------------------
    // (SectionSteps.cpp, SectionCommands.cpp)
    // Each applies its step and adds it to the open operation. Format fields may be NotSet.
    void FormatSections(const TDocRange& Range, const TSectionFormat& Format);
    void ChangeSectHeaders(TSection* Section, const std::array<TField*, 6>& Areas);
    // NoteFormats: the footnote and the endnote mark format.
    void FormatNotes(const TDocRange& Range, const TNoteSettings& FootnoteSettings,
                     const std::array<TCharFormat, 2>& NoteFormats,
                     const TNoteSettings& EndnoteSettings);
    // The break kind of the section that paragraph Par ends.
    void ChangeSectionBreak(int32_t Par, uint8_t Kind);
    // Target takes Source's settings and the two sections become one.
    void AssignSection(TSection* Target, TSection* Source);
    // Links the header/footer area being edited to the previous section's, or gives the
    // section its own copy of the inherited one.
    void ToggleSameAsPrevious();
    void EditDocumentProperties();
    // Inserts a continuous section break at Pos without leaving an empty paragraph; returns
    // the first paragraph after the break.
    int32_t SplitSectionAt(TDocPos Pos);

    // ---- Fields and field codes (Fields.cpp, FieldMarks.cpp, FieldSteps.cpp) -------------
    // Field positions are derived from the marks in the text and rebuilt on demand: every
    // lookup starts with UpdateFieldPositions. The bookmark-name list is rebuilt by a scan of
    // the whole document; sorted by name (case-insensitively) unless the option BkmkSort is 1.
    std::vector<TBookmarkEntry> BookmarkNames;
    // The field is in the document's field list (its marks are in the text).
    bool HasField(const TField* Field) const;
    // The paragraphs whose field positions are stale (NotSet: all of them).
    int32_t FieldStaleFirst = NotSet;
    int32_t FieldStaleLast = NotSet;

    // Rebuilds field positions when they are stale (the stale span, or everything).
    void UpdateFieldPositions();
    // Rescans the field positions of one paragraph at once (after a change inside it that
    // kept the paragraph and field counts); the nesting flags stay as they are, so a change
    // that moved field marks must mark everything stale afterwards.
    void RescanFieldPositions(int32_t Par);
    // Rescans positions and nesting in paragraphs First..Last when they alone changed since
    // the positions were last complete (same paragraph and field counts); marks may have
    // moved inside them. Spares a whole-document rescan.
    void RescanFieldSpan(int32_t First, int32_t Last);
    // The field's range with positions brought up to date.
    TDocRange GetFieldRange(const TField* Field);
    // The fields (indices into the start-sorted field list) that may overlap Range; -1, -1
    // for an empty list.
    void FindFieldSpan(const TDocRange& Range, int32_t& First, int32_t& Last);
    // The innermost field of the kind (fkAnyNonStructural: any non-structural kind) and type
    // (255: any) not in ExcludedTypes that contains Pos; Range (when given) gets its range.
    TField* FindFieldAt(const TDocPos& Pos, TDocRange* Range = nullptr,
                        const TFieldTypeSet& ExcludedTypes = {}, uint8_t FieldType = 255,
                        uint8_t Kind = fkAnyNonStructural);
    // The ordinary field at the caret (or, with a selection the caret lies outside of, at the
    // start of the first selected range).
    TField* GetFieldAtCaret(TDocRange* Range, uint8_t FieldType = 255);
    // Appends, once each, the fields of the kind and type whose ranges share a non-empty part
    // with a range of the fragment.
    void GetFieldsInFragment(const TCompoundFragment& Fragment, uint8_t Kind, uint8_t FieldType,
                             std::vector<TField*>& List);
    // A note reference whose note has the kind (255: any) starts inside Range.
    bool RangeHasNoteRef(const TDocRange& Range, uint8_t NoteKind = 255);
    // An ordinary field of one of the types lies wholly in the headers-and-footers story.
    bool HeaderFooterHasFieldTypes(const TFieldTypeSet& Types);

    // Changing fields: each change is an undo step applied at once and added to the open
    // operation. A mark goes in after SkipCount of the field marks already at its position
    // (0: before all, FieldMarksAll: after all).
    // One mark of a field that stays in the field list, put in or taken out.
    void SetFieldMark(TField* Field, int32_t Par, int32_t Char, int32_t SkipCount, bool Remove,
                      uint8_t WhichMark);
    // Both marks of a new field, which joins the field list: the start before all marks at
    // its position, the end after all marks at its; returns the field.
    TField* InsertFieldMarks(std::unique_ptr<TField> Field, int32_t FromPar, int32_t FromChar,
                             int32_t ToPar, int32_t ToChar);
    // Removes both marks of a field (the text stays); the step keeps the field.
    void RemoveField(TField* Field);
    void EditFieldCode(TField* Field, const std::string& NewCode);
    // Types a placeholder result at the caret and makes a field of the type around it; the
    // caller computes the result.
    void InsertFieldOfType(uint8_t FieldType, const std::string& Arguments, TField*& Field);
    // Removes a table of contents' field and the page references and hyperlinks inside it.
    void RemoveTocField(TField* Field);
    // Around deletions, replacements, insertions and moves: takes the marks of From..To that
    // must survive the edit out of the text (and removes the fields that go with the text),
    // and puts them back afterwards between StartPos and EndPos.
    void LiftFieldMarks(const TDocPos& From, const TDocPos& To, bool Selective);
    void RestoreFieldMarks(const TDocPos& StartPos, const TDocPos& EndPos);
    // Gives each field (last first) the type and the code made of the type's keyword and its
    // entry of Switches, and recomputes its result.
    void ChangeFieldTypes(const std::vector<TField*>& Fields, uint8_t Type,
                          const std::vector<std::string>& Switches);

    // ---- Field results (FieldResults.cpp) ----------------------------------------------
    // Document properties that fields show (the author, last-saved-by and the creation and
    // last-save times are above), and the last time the document was printed (0: never).
    WideString Title, Subject, Keywords, Comments;
    TDateTime Printed = 0;
    // Counts stored for the fields of headers and footers, so that laying out a page never
    // starts a count (state flag 22 makes the count fields read them).
    int32_t StoredPageCount = 0, StoredWordCount = 0, StoredCharCount = 0;
    // While state flag 91 is set: the number of the page whose fields are computed (0: the
    // page of the edited header or footer) and that page's section (null: the field's own);
    // set for one update by a TFieldsPageScope.
    int32_t FieldsPageNumber() const { return FieldsPage; }
    TSection* FieldsSectionContext() const { return FieldsSection; }

    // Recomputes the results of the fields of the given types in Range (when given) or in
    // Fragment, and writes the changed ones back as undo steps of the open operation.
    void UpdateFields(const TCompoundFragment* Fragment, const TDocRange* Range,
                      const TFieldTypeSet& Types);
    void UpdateFields(const TDocRange& Range, const TFieldTypeSet& Types) {
        UpdateFields(nullptr, &Range, Types);
    }
    // Paginates, updates every computed field of the range (opcode 40), paginates again.
    void UpdateAllFields(TCompoundFragment* Fragment, const TDocRange* Range);
    // After pagination: brings the count and page fields of headers and footers up to date
    // when state flag 111 asks for it.
    void RefreshCountFields();

    // ---- Bookmarks and hyperlinks (Bookmarks.cpp, Hyperlinks.cpp) -----------------------
    // The followed links and references, by handle (one field may stand in it more than
    // once; an entry whose field has left the field list is skipped, and a freed field never
    // resolves again); the current entry is LinkHistoryIndex.
    std::vector<TObjectHandle> LinkHistory;
    // The bookmark last moved to with GoToBookmark (NoHandle: none).
    TObjectHandle CurrentBookmark = NoHandle;

    // Puts a bookmark on every range of the selection (a caret counts as an empty range):
    // Name on the first, Name_2, Name_3, ... (the next free numbers) on the others. Field
    // gets the last one. Caret and selection stay.
    void InsertBookmark(const std::string& Name, TField*& Field);
    // Removes the bookmark of that name; false when there is none.
    bool RemoveBookmark(const std::string& Name);
    // The bookmark of that name (case-insensitive), null when none.
    TField* FindBookmark(const std::string& Name);
    // Whether a bookmark of that name is in the field list or in ExtraList (may be null).
    bool BookmarkExists(const std::string& Name,
                        const std::vector<std::unique_ptr<TField>>* ExtraList = nullptr);
    // A free bookmark name made from the text of Range (or of the sentence at an empty one).
    void SuggestBookmarkName(const TDocRange& Range, std::string& Name);
    // Moves the caret to a bookmark (unknown names do nothing), selecting it with Select;
    // Link, when given, is the link that was followed there and joins the link history.
    void GoToBookmark(const std::string& Name, bool Select, TField* Link);
    void GoToPrevBookmark();
    void GoToNextBookmark();
    // Leaves the bookmark-name list in document order for its next use.
    void UpdateBookmarksInDocOrder();

    // Makes every range of the selection (or, with Text, the text typed there) a hyperlink
    // with the complete HYPERLINK code Code.
    void InsertHyperlink(const std::string& Code, const std::string& Text);
    // Takes a hyperlink's marks out; its text gets the underline and colour of its
    // surroundings.
    void DeactivateHyperlink(TField* Field);
    // Releases the hyperlinks the window listed at its last context-menu click.
    void DeactivateListedHyperlinks();
    // The hyperlinks the window listed show their address (and "#" location) as their text.
    void ShowHyperlinkAddresses();
    // Offers to select the hyperlinks that point at bookmarks that no longer exist.
    void CheckBrokenBookmarkLinks();
    // Follows a hyperlink: to its bookmark, or out of the program through the link rules.
    void FollowHyperlink(TField* Field);
    void AddToLinkHistory(TField* Field);
    void LinkHistoryBack();
    void LinkHistoryForward();
    // Whether an entry whose field is still in the document lies in that direction.
    bool CanGoLinkHistoryBack() const;
    bool CanGoLinkHistoryForward() const;
    // The hyperlinks showing their own target that overlap Range (but are not exactly Range),
    // taken before the text there changes; afterwards UpdateTargetLinks gives each whose text
    // changed the target its text now shows.
    std::vector<TField*> CollectTargetLinks(const TDocRange& Range);
    void UpdateTargetLinks(const std::vector<TField*>& Links);

    // ---- Lists and list commands (Lists.cpp, ListNumbering.cpp, ListCommands.cpp) -----
    // The lists brought in by the last insertion, waiting to be joined to matching lists of
    // the document (MergeInsertedLists); the document owns them in Lists.
    std::vector<TAutoList*> InsertedLists;
    // The number N in a numbering format; the language of the ordinal and word formats is
    // the one in effect at the end of paragraph Par.
    WideString FormatListNumber(int32_t Par, int32_t N, int32_t NumberFormat);
    // The numbering pass: recomputes every list paragraph's number and rebuilds the labels
    // that changed; then merges the pending update.
    void UpdateListNumbers();
    // The sample label of a level for the list dialogs, with the number texts and their
    // placeholder codes when Numbers is given.
    void GetListLevelText(const TAutoList& List, int32_t Level, WideString& Text,
                          std::vector<std::pair<WideString, int32_t>>* Numbers);
    // The list commands; each runs inside an open operation.
    void ApplyList(TAutoList* List);
    void RemoveListFromSelection();
    void DeleteList(TAutoList* List);
    void ApplyListCopy(TAutoList* List);
    void ScaleListNumberFont(bool Grow, bool& Changes, bool Apply);
    void ChangeListDefinition(TAutoList* List, const TAutoList& NewDefinition);
    // Joins the inserted lists whose paragraphs (in Range, or anywhere) have a matching list
    // nearby to that list; empties InsertedLists.
    void MergeInsertedLists(const TDocRange* Range);
    TAutoList* FindAdjacentMatchingList(const TAutoList* List, const TCompoundFragment& Fragment);
    // False (after explaining why) when the selection's list format is its style's.
    bool CanFormatListDirectly();
    // One whole-paragraph range per paragraph of the list: Scope 3 the headers and footers,
    // 0 the paragraphs before them, any other value all.
    std::unique_ptr<TCompoundFragment> GetListParagraphs(const TAutoList* List, uint8_t Scope);
    void GetListLevelFormats(const TAutoList* List, std::array<TParFormat, 9>& ParFormats,
                             std::array<TCharFormat, 9>& CharFormats);
    // Level NotSet: any level.
    bool IsListFullySelected(const TAutoList* List, int32_t Level);
    bool IsListUsedByStyle(const TAutoList* List) const;

    // =====================================================================================
    // Selection, words, text and format queries
    // (declarations of the query code; defined in its own source files)
    // =====================================================================================

    // ---- Caret, selection and current formats (Selection.cpp) -------------------------
    // Formats for typing: what the next typed character gets, the formats on both sides of
    // the insertion point, and the edges of the range deleted or replaced last.
    TCharFormat TypingFormat = DefaultCharFormat;
    TCharFormat FormatBefore = DefaultCharFormat;
    TCharFormat FormatAfter = DefaultCharFormat;
    TCharFormat DeletedStartFormat = DefaultCharFormat;
    TCharFormat RangeEndFormat = DefaultCharFormat;

    // Moves the caret to a located position. Flags: 1 nothing when unchanged and visible,
    // 2 keep a caret after break characters, 4 also clear the selection.
    void SetCaret(const TDocPos& Pos, int32_t Flags);
    // Puts the caret at its own position again (located anew).
    void SetCaret(int32_t Flags);
    void SetCaretAt(int32_t Par, int32_t Char, int32_t LineHint, int32_t Flags);
    void CollapseSelectionToStart();
    // Flags: 1 no UI refresh, 2 no repaint and no old selection, 4 add the range, 8 (with 4)
    // append as is without updating formats, 16 (with 4) insert first.
    void SetSelection(int32_t StartPar, int32_t StartChar, int32_t EndPar, int32_t EndChar,
                      int32_t Flags);
    void ClearSelection(int32_t Flags);
    void SelectAll();
    bool HasSelection() const;
    bool HasSingleSelection() const;
    bool IsInSelection(const TDocPos& Pos) const;
    // Invariant: the caret and both ends of every selected range name a paragraph of the
    // document and a character index up to that paragraph's length, and a range never ends
    // before it starts. Every edit starts from them, so a position past its paragraph would
    // write into the wrong paragraph or past its text. Checked (assert) where they are set.
    bool PosInDocument(const TDocPos& Pos) const;
    bool SelectionInDocument() const;
    bool IsSelectionContiguous();
    void JoinAdjacentRanges(TCompoundFragment& Fragment);
    uint8_t GetSelectionStory();
    bool IsSingleObjectRange(const TDocRange& Range) const;
    bool IsObjectSelected() const;
    TDocObject* GetObjectAt(const TDocPos& Pos);
    // True when the selection holds pictures or objects; List (when given) gets them in
    // selection order, each told the index of its paragraph.
    bool GetSelectedObjects(std::vector<TDocObject*>* List);
    bool SelectionHasHeading();
    bool IsSelectionInNotes();
    bool RangeHasNoteEndMark(const TDocRange& Range);
    bool SelectionHasNoteEndMark();
    bool IsAtNoteEnd(const TDocPos& Pos);
    void GetStoryNotes(std::vector<TField*>& List, uint8_t Story);
    bool RangeTouchesMultiParField(const TDocRange& Range);
    void InvertFragment(TCompoundFragment& Fragment);
    // A copy of the selection, or an empty range at the start of the caret's paragraph.
    std::unique_ptr<TCompoundFragment> GetSelectionFragment() const;
    void GetWholeRange(TDocRange& Range) const;
    void GetMainTextRange(TDocRange& Range) const;
    void GetHeaderFooterRange(TDocRange& Range);
    void GetCurrentStoryRange(TDocRange& Range);
    void GetEditableRange(TDocRange& Range);
    void GetScopeRange(TDocRange& Range);
    void UpdateCurrentFormat();
    void UpdateInsertFormat(const TDocPos& Pos, bool Force);
    void RedrawRange(const TDocRange& Range);
    void RedrawSelectionChange(const TDocRange& OldRange);

    // ---- Words, sentences and links (Words.cpp) -------------------------------------------
    void WordLeft(const TDocPos& Pos, TDocPos& Res);
    void WordRight(const TDocPos& Pos, TDocPos& Res);
    void GetWordAt(const TDocPos& Pos, TDocSpan& Span);
    void GetAddressAt(const TDocPos& Pos, TDocSpan& Span);
    void GetFilePathAt(const TDocPos& Pos, TDocSpan& Span);
    void GetLinkTextAt(const TDocPos& Pos, TDocSpan& Span);
    void GetLinkOrWordAt(const TDocPos& Pos, TDocSpan& Span);
    bool IsNumberingLabel(const TDocSpan& Span, const std::string& Text);
    bool IsSentenceStart(const TDocPos& Pos);
    void GetSentenceRange(const TDocPos& Pos, TDocRange& Range);
    bool IsRangeAtWordBounds(const TDocRange& Range);
    bool AreRangesAtWordBounds(const TCompoundFragment& Fragment);

    // ---- Text of ranges and statistics (DocText.cpp; TDocStatistics in DocText.h) -------
    void GetSpanText(const TDocSpan& Span, std::string& S);
    void GetSpanTextW(const TDocSpan& Span, bool BreaksAsSpaces, WideString& W);
    void GetRangeText(const TDocRange& Range, std::string& S);
    void GetRangeTextW(const TDocRange& Range, bool BreaksAsSpaces, WideString& W);
    void GetParagraphDisplayText(int32_t Par, WideString& W);
    void CollectStatistics(struct TDocStatistics& Stats);
    void ShowStatistics();

    // ---- Format queries (FormatQueries.cpp) -------------------------------------------
    void GetParCharFormat(int32_t Par, int32_t Char, TCharFormat& F);
    void GetCharFormatAt(const TDocPos& Pos, TCharFormat& F);
    int32_t GetLanguageAt(int32_t Par, int32_t Char);
    bool IsItalicAt(int32_t Par, int32_t Char);
    void GetRangeParFormat(const TDocRange& Range, TParFormat& P, bool Merge);
    void GetRangeCharFormat(const TDocRange& Range, TCharFormat& F, bool Merge);
    bool RangeFormatDiffers(const TDocRange& Range, const TCharFormat& F);
    int32_t GetLineSpacing(int32_t Height, int32_t FontHeight, const TParFormat& P) const;

    // =====================================================================================
    // End of the query section
    // =====================================================================================

    // =====================================================================================
    // Text editing
    // (inserting, deleting, replacing, moving and typing text, and the operation door;
    // defined in InsertText.cpp, ReplaceText.cpp and PerformOp.cpp)
    // =====================================================================================

    // Field marks at the start of the next removal that stay in the document (NotSet: none);
    // the next deletion step takes the value.
    int32_t NextKeptFieldMarks = NotSet;
    // Which field marks at the edit point stay in front of the text: for the next removal
    // and for the next insertion (unknown: the count above, or all marks for an insertion).
    // The steps take the values; the move step sets them.
    struct TKeptMarks {
        bool Known = false;
        std::vector<uint32_t> Handles;
    };
    TKeptMarks NextRemovalKeeps, NextInsertKeeps;
    // The language a running command stored for the text it inserts (state flag 44), and the
    // document's default language (0: none).
    int32_t CommandLanguage = 0;
    int32_t DefaultLanguage = 0;

    // ---- Inserting (InsertText.h) ---------------------------------------------------------
    // Inserts paragraph-stream text as one undo step; Objects (when given) are the sections
    // and fields its records refer to, owned from now on by the step. Pos becomes the caret.
    void InsertText(const TMemory& Text, TDocPos& Pos, int32_t ParMarks, uint8_t Story,
                    uint16_t Flags, struct THeldObjects* Objects = nullptr);
    // Turns typed text into paragraph-stream text under the insert format and inserts it.
    void InsertFormattedText(const TMemory& Text, TDocPos& Pos, uint16_t Flags);
    void AdjustSpacesAround(TDocPos& Pos, struct TSpaceCounts& Counts);
    void ClassifySpacingAt(int32_t Par, int32_t Char, std::array<uint8_t, 5>& Classes,
                           const struct TSpacingSets* Sets);
    void GetFallbackFont(char16_t Char, const TCharFormat& Format, std::string& FontName);
    void InsertSymbol(int32_t CharCode, const std::string& FontName, uint8_t Mode);
    // Puts note texts into the order of their references (after every insertion).
    void SortNoteTexts();
    // The note texts may be out of the order of their references: set by every change that
    // moves field marks or paragraphs (through dfFieldPositionsStale), cleared by a complete
    // SortNoteTexts. Typing inside a paragraph leaves it clear, so that a keystroke does not
    // walk the whole document.
    bool NoteOrderStale = true;

    // ---- Deleting, replacing, typing and moving (ReplaceText.h) ----------------------------
    // True when something was deleted.
    bool DeleteText(TCompoundFragment* Fragment, const TDocPos& Start, const TDocPos& End,
                    uint16_t Flags);
    void ReplaceRangeWithText(TDocPos Start, TDocPos End, const TMemory& Text, int32_t ParMarks,
                              uint16_t Flags, struct THeldObjects* Objects = nullptr);
    void ReplaceRangeText(TDocPos Start, TDocPos End, const TMemory& Text, uint16_t Flags);
    void TypeText(const TMemory& Text, int32_t ParMarks, uint16_t Flags,
                  struct THeldObjects* Objects = nullptr);
    void TypeFormattedText(const TMemory& Text, uint16_t Flags);
    // False when the request needs what is not available here (several ranges, objects).
    bool MoveText(TCompoundFragment* Fragment, TDocPos From, TDocPos To, TDocPos Target,
                  uint16_t Flags);
    bool DuplicateText(TCompoundFragment* Fragment, TDocPos From, TDocPos To, TDocPos Target,
                       uint16_t Flags);
    // Moves (Move) or duplicates the ranges of a selection of several ranges to Target, each
    // range a paragraph of its own there.
    bool CopyRanges(TCompoundFragment& Fragment, TDocPos Target, uint16_t Flags, bool Move);
    // Inserts paragraph-stream text at Target in the formats found there.
    void InsertStreamAt(TMemory& Stream, TDocPos Target, int32_t Marks, uint16_t Flags,
                        struct THeldObjects& Objects);
    void GetTypingLanguageFont(int32_t FontIndex, int32_t& Lang, int32_t& Font);
    int32_t GetCurrentLanguage();

    // ---- The operation door (PerformOp.h) ------------------------------------------------
    // Runs one opcode as one undoable operation; the arguments are checked against the
    // opcode's signature first.
    struct TPerformResult PerformOperation(uint8_t Opcode, const struct TOpArgs& Args);

    // =====================================================================================
    // End of the text editing section
    // =====================================================================================

    // =====================================================================================
    // Formatting
    // (paragraph, character and style formatting; defined in ParFormatting.cpp,
    // CharFormatting.cpp and ApplyStyles.cpp, the undo steps in FormatSteps.h)
    // =====================================================================================

    // The document's three hyphenation settings, which the hyphenation step exchanges:
    // [0] option bits (HyphAutomatic, HyphCapitals), [1] the hyphenation zone in twips (0:
    // none), [2] the most consecutive lines that may end hyphenated (0: no limit).
    std::array<int32_t, 3> HyphenationSettings{};
    static constexpr int32_t HyphAutomatic = 1; // hyphenate while laying out
    static constexpr int32_t HyphCapitals = 2;  // words in capitals too
    // The settings a document file leaves unsaid: words in capitals hyphenated, a zone of 360,
    // automatic hyphenation off, no limit (the RTF writer leaves these values out).
    static constexpr std::array<int32_t, 3> UnsaidHyphenation{HyphCapitals, 360, 0};

    // ---- Paragraph formatting and page settings (ParFormatting.cpp) ----------------------
    // Range, when given, replaces Fragment; NotSet fields of a request are left alone.
    void FormatParagraphs(const TCompoundFragment* Fragment, const TDocRange* Range,
                          const TParFormat& ParFormat);
    // Modes: 0 move the paragraph, 1 hanging indent, 2/3 less/more space before, 4/5
    // less/more space after, 6/7 list level up/down.
    void StepParFormat(const TCompoundFragment* Fragment, const TDocRange* Range, uint8_t Mode,
                       int32_t Amount);
    // Mode 0 resets the paragraph format to the style's, any other value the character
    // format.
    void ResetToStyleFormat(const TCompoundFragment* Fragment, const TDocRange* Range,
                            uint8_t Mode);
    void FormatTabs(struct TFormatTabsRequest& Request);
    void ChangePageSettings(const TPageSetup& PageSetup, const TDocRange& Range);

    // ---- Character formatting (CharFormatting.cpp) ----------------------------------------
    // Flags bit 0: collapse the selection after the change.
    void FormatFont(const TCompoundFragment* Fragment, const TDocRange* Range, uint8_t Flags,
                    const TCharFormat& CharFormat);
    void StepCharFormat(const TCompoundFragment* Fragment, const TDocRange* Range, int32_t Field,
                        int32_t Step);
    // StyleName may be null.
    void ApplyFormatBrush(const TCharFormat& CharFormat, const TParFormat& ParFormat,
                          const std::string* StyleName);

    // ---- Applying styles (ApplyStyles.cpp) ------------------------------------------------
    // CharFormat and ParFormat, when given, replace the style's resolved formats.
    void ApplyStyle(const TCompoundFragment* Fragment, const TDocRange* Range, int32_t StyleIndex,
                    bool UseStyle, const TCharFormat* CharFormat, const TParFormat* ParFormat);
    void FormatStyleList(const TCompoundFragment* Fragment, const TDocRange* Range,
                         std::unique_ptr<class TFormatStyleListInfo> Info);
    // StyleIndex -1: the style of the selected paragraphs.
    void UpdateStyleFromSelection(int32_t StyleIndex);

    // ---- Embedded objects and object commands (ObjectCommands.cpp) -------------------------
    // Gives each object (in list order) the format of the same index, as undoable steps of the
    // open operation; objects whose format is already that record no step. Without a list the
    // selected objects are taken.
    void FormatObjects(const std::vector<struct TObjectFormat>& Formats,
                       std::vector<TDocObject*>* Objects);
    // Scales a picture not yet in the text (both scales alike, at most 100 %) so that it fits
    // the text width of the page (or the column) at the caret and the page's text height.
    void FitPictureToPage(TDocObject& Picture);
    // Reduces the selected pictures of more than 2^(Level + 1) colours to that many, each as
    // an undoable change of its image (opcode 54). False when colours cannot be reduced.
    bool ReduceObjectColors(uint8_t Level);
    // Among the objects other than Except whose image is decoded, the least drawn (ties: the
    // later one in the list); null when none.
    TDocObject* LeastPaintedObject(const TDocObject* Except);
    // The object list: adding counts a decoded image into the picture cache (packing it at
    // once past the limits) and compresses the packed metafiles of the document when their
    // uncompressed bytes pass the threshold; deleting frees the object; duplicating adds a
    // plain object (or Copy, when given: a new object of the class wanted) with Object's
    // format and a copy of its packed image.
    void AddObject(std::unique_ptr<TDocObject> Object);
    void DeleteObject(TDocObject* Object);
    TDocObject* DuplicateObject(TDocObject& Object, std::unique_ptr<TDocObject> Copy = nullptr);

    // =====================================================================================
    // End of the formatting section
    // =====================================================================================

    // =====================================================================================
    // Document commands
    // (each group in its own source files, its opcodes registered through CommandMethods.h)
    // =====================================================================================

    // ---- Header/footer editing, built-in styles and notes (HeaderFooterCommands.cpp,
    // BuiltInStyles.cpp, NoteCommands.cpp) ------------------------------------------------
    // The caret saved on entering header/footer editing, given back on leaving.
    TDocPos HeaderFooterReturnCaret;
    // Brings the style with a built-in identifier (both "Header" and "Footer") into the style
    // sheet when missing: from the default template, else the program's default style list,
    // as a recorded style-sheet change that keeps direct formatting.
    void EnsureBuiltInStyle(uint8_t Id);
    void EnsureHeaderFooterStyles();
    // Makes paragraphs FirstPar..LastPar headings of Level (0..8) or body text (9). Runs inside
    // an open operation.
    void SetOutlineLevel(int32_t FirstPar, int32_t LastPar, int32_t Level);
    // Leaves header/footer editing (the caret back where it was, or at ReturnPos when its
    // paragraph is set), or enters it on Field (null: the caret page's header) on page
    // PageIndex, creating the missing areas of the first section.
    void ToggleHeaderFooter(TField* Field, int32_t PageIndex, const TDocPos* ReturnPos);
    // Makes Field (null: the caret page's header) the area being edited on page PageIndex.
    void EditHeaderFooter(TField* Field, int32_t PageIndex);
    // After edits and layout changes: ends editing when its page no longer shows the area,
    // else shows the area's fields for its page and lays it out there again.
    void RefreshEditedHeaderFooter();
    // The Insert Page Numbers command.
    void InsertPageNumbers();
    // Opcode 46: the page numbering of the sections concerned.
    void FormatPageNumbers(const struct TPageNumberSettings& Settings);
    // Opcodes 57 and 58.
    void InsertNote(const struct TInsertNote_Options& Options);
    void ConvertNotes(const std::vector<TField*>& NoteTexts);

    // ---- Page count, envelopes and hyphenation runs (PageCommands.cpp) --------------------
    // Steps every character of the main text down by the smallest number of half-points that
    // makes the document one page or more shorter (opcode 5); refuses with a message and
    // changes nothing when it has one page or even 1 pt text keeps its page count.
    void ShrinkPageCount();
    // Turns the caret's section (or a new one at the caret) into an envelope with the delivery
    // address and the return address (may be empty) in the envelope styles (opcode 47;
    // Envelopes.cpp). KeepSection 1 lets the only section of an empty document be reused.
    void CreateEnvelope(const std::string& Address, const std::string& ReturnAddress,
                        uint8_t KeepSection);
    // The three hyphenation settings as one undoable step (opcode 48).
    void ChangeHyphenationOptions(const std::array<int32_t, 3>& Settings);
    // The manual hyphenation run over the selected paragraphs (the caret's story when nothing
    // is selected): records the settings, then offers the dialog for every word the layout
    // reports at a line end; every change is undone together with the settings.
    struct THyphenationRunResult {
        bool Cancelled = false;
        int32_t Skipped = 0; // paragraphs marked "do not hyphenate"
    };
    THyphenationRunResult HyphenateRange(const std::array<int32_t, 3>& Settings);

    // ---- Inserting documents (InsertDocument.cpp) ------------------------------------------
    // Brings a windowless source document over for insertion: its styles, lists, sections,
    // objects, notes and header/footer areas join this document (notes and areas go into
    // their stories at once, as steps of the open operation), and Text receives its main
    // text in paragraph-stream form, the first ParMarks paragraphs whole. Objects receives the
    // sections and fields that Text's records carry, for the insertion that takes Text. A
    // plain-text source gives typed text and no steps. The source is left stripped.
    void InsertDocument(TDoc& Source, int32_t ParMarks, TMemory& Text,
                        struct THeldObjects& Objects);

    // ---- Table of contents (TableOfContents.cpp) --------------------------------------------
    // Makes a table of contents of the headings from the caret (or the selection's start) on,
    // replacing the table the caret stands in; Count receives the paragraphs made (title
    // included), 0 when no heading qualifies. Runs inside an open operation.
    void GenerateTOC(const struct TGenerateTOCRequest& Options, int32_t& Count);
    // Brings the styles a table needs ("TOC Title", "TOC 1" up to the levels) in from up to
    // three sources (each may be null), and makes the ones still missing.
    void PrepareTocStyles(TDoc* Source1, TDoc* Source2, TDoc* Source3,
                          const struct TGenerateTOCRequest& Options);

    // ---- Paragraph commands (ParagraphCommands.cpp) ----------------------------------------
    // Joins First..Last: single line breaks inside the paragraphs become joints (only with a
    // selection), runs of non-blank paragraphs become one paragraph each (blank paragraphs
    // separate the runs and stay).
    void JoinParagraphs(int32_t First, int32_t Last);
    // Splits First..Last at the starts of their laid-out lines, one paragraph per line.
    void SplitParagraphs(int32_t First, int32_t Last);
    // Sorts First..Last by the user's locale collation, table cells each on their own; true
    // when something was sorted. Refusals are shown and answer false.
    bool SortParagraphs(int32_t First, int32_t Last, bool Descending);
    // Moves the selected paragraphs (or the caret's) one paragraph up (Delta < 0) or down.
    void MoveParagraphs(int32_t Delta);
    // The table cell that holds paragraph Par: from its first paragraph's start to the end of
    // the paragraph that ends it.
    void GetCellRange(int32_t Par, TDocRange& Range);

    // ---- Case and keyboard-layout conversion (ConvertText.cpp) -----------------------------
    // Rewrites the characters of Range (when given) or of every range of Fragment by Mode
    // (TConvertMode, ConvertText.h); Choice (may be null) picks the layouts or the character
    // set. Flags are edit flags: efSelectResult gives the selection back afterwards.
    void ConvertText(const TCompoundFragment* Fragment, const TDocRange* Range,
                     const struct TLayoutChoice* Choice, uint16_t Flags, uint8_t Mode);

    // ---- Expression calculator and small commands (Calculator.cpp, SmallCommands.cpp) ------
    // Evaluates the selected text (each paragraph's part of each range, added up) and puts
    // the result on the clipboard; without a selection offers to detect an expression. True
    // when a result went to the clipboard. Not an operation: the document does not change.
    bool CalculateExpression();
    // Selects the longest expression around the caret that evaluates; false when none does.
    bool DetectExpression();

    // The writing statistics, which the open-document list stores per file name: the running
    // editing time in milliseconds and the revision count.
    long double EditingTime() const { return EditingMs; }
    int32_t RevisionCount() const { return Revisions; }
    // Takes the statistics kept for the file; the time counts on from them.
    void SetWritingStats(long double Ms, int32_t RevisionCount);
    // Both back to 0; the time counting starts afresh with the next action.
    void ResetWritingStats();

    // Opcode 25: the default language becomes Lang (nothing when it is already, or when no
    // operation is open).
    void ChangeDefaultLanguage(int32_t Lang);
    // Opcode 26: runs a Click & Type request's actions in order.
    void ClickAndTypeFormat(const struct TClickAndTypeRequest& Request);
    // The caret goes where the current operation left it (before any, where the first one
    // started), provided that lies in the current story.
    void GoToLastEdit();
    // Counts an action of the user into the editing time.
    void AddEditingTime();
    // Hands the editing time, the revision count and today's day number to the open-document
    // list (after loading and saving).
    void StoreEditingTime();
    // Both are paragraphs of the document, ParA is in a list and ParB in the same one.
    bool IsSameList(int32_t ParA, int32_t ParB) const;

    // The language at the first character of most paragraphs of the main text and the notes.
    int32_t GetMainLanguage();

    // =====================================================================================
    // End of the document commands
    // =====================================================================================

private:
    friend class TOpKindScope;
    friend class TFieldsPageScope;

    // Only the document's own members keep these.
    TCharFormat BaseCharFormat{}; // the format the readers and writers start from
    std::unique_ptr<TCompoundFragment> SecondFragment;
    TDateTime OpenedAt = 0;
    // Spare after-edit updates, swapped in by the first nested update.
    std::unique_ptr<TPostActions> SparePending, SpareStep;
    TMemory RepaintLines; // pairs of 32-bit (paragraph, line)
    uint8_t OpKindOverride = 255;
    std::vector<TOperation*> OpenOperations; // not owned; null entries apply unrecorded
    // The marks LiftFieldMarks took out, waiting for RestoreFieldMarks, and the number of
    // lifts still open. A caller that nests a second lift/restore pair keeps the list aside
    // (std::swap) and gives it back before its own restore.
    std::vector<TPendingFieldMark> PendingFieldMarks;
    int32_t FieldLiftDepth = 0;
    int32_t FieldsPage = 0;
    TSection* FieldsSection = nullptr;
    // The running editing time in milliseconds, the tick of the last counted action (valid
    // when EditingTimeStarted) and the revision count.
    long double EditingMs = 0;
    uint32_t LastEditingTick = 0;
    bool EditingTimeStarted = false;
    int32_t Revisions = 0;
    // The pairs of RepaintLines as keys, so that noting a line is not a walk over the list
    // (Replace All notes thousands); rebuilt whenever its count differs from the list's.
    std::unordered_set<uint64_t> RepaintLineKeys;
    // The link history's current entry (-1: none).
    int32_t LinkHistoryIndex = -1;
    // What the last typing did (autocorrect and word completion state); cleared by caret and
    // selection changes unless state flag 134 is set.
    std::array<int32_t, 4> TypingContext{};
    // Typing-format state of the formatting commands; the first byte is cleared by caret
    // moves and both by selection changes unless state flag 123 is set.
    std::array<uint8_t, 2> TypingFormatState{};
    // Set by the formatting code while the current format was set for the selection itself;
    // cleared whenever the current formats are recomputed.
    uint8_t SelectionFormatByte = 0;

    void FreeCompanions();
    void FreeContents();

    std::array<std::unique_ptr<TDocCompanion>, CompanionSlotCount> Companions;
};

// ---- Scoped state ------------------------------------------------------------------------
// Each guard closes what it opened when its scope ends, also on an exception or an early
// return.

// Pushes state flags on or off (TDoc::PushFlag, PushFlagOff) and pops them all at the end.
class TFlagScope {
public:
    explicit TFlagScope(TDoc& Doc) : Doc(Doc) {}
    TFlagScope(TDoc& Doc, int Flag) : Doc(Doc) { On(Flag); }
    TFlagScope(TDoc& Doc, std::initializer_list<int> Flags) : Doc(Doc) {
        for (int F : Flags)
            On(F);
    }
    ~TFlagScope() { Close(); }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

    void On(int Flag) {
        Doc.PushFlag(Flag);
        ++Count;
    }
    void Off(int Flag) {
        Doc.PushFlagOff(Flag);
        ++Count;
    }
    // Pops the flags pushed so far before the scope ends.
    void Close() {
        Doc.PopFlags(Count);
        Count = 0;
    }

private:
    TDoc& Doc;
    int Count = 0;
};

// A sensitive operation (TDoc::BeginSensitiveOp ... EndSensitiveOp). The end of the scope
// or End() ends it, but an exception leaves it open on purpose: the application's exception
// handler takes an open sensitive operation for a damaged document and closes it.
class TSensitiveOpScope {
public:
    explicit TSensitiveOpScope(TDoc& Doc) : Doc(&Doc), Exceptions(std::uncaught_exceptions()) {
        Doc.BeginSensitiveOp();
    }
    ~TSensitiveOpScope() {
        if (std::uncaught_exceptions() == Exceptions) End();
    }
    TSensitiveOpScope(const TSensitiveOpScope&) = delete;
    TSensitiveOpScope& operator=(const TSensitiveOpScope&) = delete;

    void End() {
        if (Doc) Doc->EndSensitiveOp();
        Doc = nullptr;
    }

private:
    TDoc* Doc;
    int Exceptions;
};

// An open operation that steps are recorded into (TDoc::BeginOperation ... EndOperation);
// null opens an unrecorded one. Close() ends it early.
class TOperationScope {
public:
    TOperationScope(TDoc& Doc, TOperation* Op) : Doc(&Doc) { Doc.BeginOperation(Op); }
    ~TOperationScope() { Close(); }
    TOperationScope(const TOperationScope&) = delete;
    TOperationScope& operator=(const TOperationScope&) = delete;

    void Close() {
        if (Doc) Doc->EndOperation();
        Doc = nullptr;
    }

private:
    TDoc* Doc;
};

// A nested after-edit update (TDoc::PushPostActions ... PopPostActions).
class TPostActionsScope {
public:
    explicit TPostActionsScope(TDoc& Doc) : Doc(Doc) { Doc.PushPostActions(); }
    ~TPostActionsScope() { Doc.PopPostActions(); }
    TPostActionsScope(const TPostActionsScope&) = delete;
    TPostActionsScope& operator=(const TPostActionsScope&) = delete;

private:
    TDoc& Doc;
};

// Names the operation the scope's command records (TDoc::KindOverride): the first operation
// recorded takes the kind, and once the scope ends no later operation can, also when the
// command recorded none.
class TOpKindScope {
public:
    TOpKindScope(TDoc& Doc, uint8_t Kind) : Doc(Doc) { Doc.OpKindOverride = Kind; }
    ~TOpKindScope() { Doc.OpKindOverride = 255; }
    TOpKindScope(const TOpKindScope&) = delete;
    TOpKindScope& operator=(const TOpKindScope&) = delete;

private:
    TDoc& Doc;
};

// Fields are computed for one page of the layout (TDoc::FieldsPageNumber,
// FieldsSectionContext) while the scope lasts; the page and section before it come back at
// its end.
class TFieldsPageScope {
public:
    TFieldsPageScope(TDoc& Doc, int32_t PageNumber, TSection* Section)
        : Doc(Doc), OldPage(Doc.FieldsPage), OldSection(Doc.FieldsSection) {
        Doc.FieldsPage = PageNumber;
        Doc.FieldsSection = Section;
    }
    ~TFieldsPageScope() {
        Doc.FieldsPage = OldPage;
        Doc.FieldsSection = OldSection;
    }
    TFieldsPageScope(const TFieldsPageScope&) = delete;
    TFieldsPageScope& operator=(const TFieldsPageScope&) = delete;

private:
    TDoc& Doc;
    int32_t OldPage;
    TSection* OldSection;
};

// P / D rounded half up for a non-negative product; a negative product rounds toward zero
// (the unit conversions of the document and the layout share it).
int32_t DivHalfUp(int64_t P, int64_t D);

// The cleaning of SuggestName: control characters (and, for a file name, the characters a
// file name may not hold and typographic quotes) become spaces, ends trimmed; an empty text
// gives Default; a file name is cut to 100 characters and takes Default's extension. The
// result is UTF-8, as file names and the window layer's texts are.
std::string CleanSuggestedName(const WideString& Text, const std::string& Default, bool AsTitle);

// The program-wide document counter (the number of the last document created).
int32_t LastDocNumber();

} // namespace mv
