// The section, note and header/footer commands of the document, and the routines behind the
// page settings, columns and notes dialogs. The commands run inside an operation their
// caller opened; ApplySectionSettings opens and records its own.

#include "document/SectionCommands.h"

#include <algorithm>
#include <map>
#include <memory>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PostActions.h"
#include "document/ReplaceText.h"
#include "document/SectionSteps.h"
#include "document/Selection.h"
#include "document/Services.h"
#include "document/TextSteps.h"

namespace mv {

namespace {

// The step update shows the caret where it is (line to be located again) and the given
// selection; then it is merged.
void MergeCaretUpdate(TDoc& Doc, bool KeepSelection) {
    Doc.StepUpdate->Caret = Doc.Caret;
    Doc.StepUpdate->Caret.Line = 0;
    if (KeepSelection)
        Doc.StepUpdate->Selection->Assign(*Doc.Selection);
    else
        Doc.StepUpdate->Selection->Clear();
    Doc.MergePendingUpdate();
}

// The result is clamped, so a body count of 5 gives 4 but a count of 0 also gives 0. Its use as a
// paragraph index relies on the body paragraphs being numbered first, ahead of the notes and
// header/footer stories.
int32_t SectLastBodyPar(const TDoc& Doc) {
    return std::max(0, Doc.StoryCounts[stBody] - 1);
}

bool ParEndsWithSectionBreak(const TPar& P) {
    return P.Chars.Size > 0 && P.Chars.Data[P.Chars.Size - 1] == SectionBreakCharByte;
}

// The set fields of a request laid over a format.
TCharFormat OverlaySetFields(const TCharFormat& Base, const TCharFormat& Request) {
    TCharFormat F = Base;
    for (int n = 0; n < CharFormatFieldCount; ++n)
        if (Request[n] != NotSet) F[n] = Request[n];
    return F;
}

// NotSet in the request means "leave alone" and is never a difference, so a request with no set
// field returns false and FormatNotes skips that sort of notes.
bool SetFieldsDiffer(const TCharFormat& Current, const TCharFormat& Request) {
    for (int n = 0; n < CharFormatFieldCount; ++n)
        if (Request[n] != NotSet && Request[n] != Current[n]) return true;
    return false;
}

// A copy of a field for a copied text: what it is and says, not where it stands.
std::unique_ptr<TField> CopyField(const TField& F) {
    // The copy is a new object with a handle of its own. NoteText is not carried over, which suits
    // CopyAreaText because it copies only fkField and fkBookmark fields this way.
    auto C = std::make_unique<TField>();
    C->Kind = F.Kind;
    C->FieldType = F.FieldType;
    C->Code = F.Code;
    C->SavedResult = F.SavedResult;
    C->ReaderValue = F.ReaderValue;
    C->ReaderValue2 = F.ReaderValue2;
    return C;
}

// A copy of a picture or embedded object for a copied text: its format, image and (for an
// embedded object) its data, added to the document's objects.
TDocObject* CopyObject(TDoc& Doc, TDocObject& Object) {
    // The class of the copy has to be settled before DuplicateObject is called: what only an
    // embedded object has is filled in here, and anything else is treated as a picture. Ownership
    // passes to DuplicateObject, so the caller gets a plain pointer.
    std::unique_ptr<TDocObject> Copy;
    if (const auto* O = dynamic_cast<const TDocOLEObject*>(&Object)) {
        auto C = std::make_unique<TDocOLEObject>(&Doc);
        C->ObjectKind = O->ObjectKind;
        C->NativeData = O->NativeData;
        C->ClassName = O->ClassName;
        C->ObjectName = O->ObjectName;
        Copy = std::move(C);
    } else {
        Copy = std::make_unique<TDocPicture>(&Doc);
    }
    return Doc.DuplicateObject(Object, std::move(Copy));
}

// The paragraphs of a header/footer area as paragraph-stream text wrapped in the marks of a
// new area field: text, formats, new fields for the fields and bookmarks that lie wholly
// inside, and copies of its pictures and embedded objects. Returns the number of paragraph
// ends in the text.
int32_t CopyAreaText(TDoc& Doc, TField* Area, TMemory& Stream, THeldObjects& Objects,
                     TField*& NewArea) {
    // An area without a paragraph span gives -1 before Stream, Objects or NewArea is touched. The
    // caller takes any count of 0 or less as failure.
    int32_t First, Last;
    if (!Doc.FindFieldParSpan(Area, First, Last)) return -1;
    // The fields with both marks inside the area get copies.
    std::map<TField*, int> Marks;
    // Each start or end mark adds one. A count of 2 means the field lies wholly inside the area; a
    // count of 1 means it reaches outside, and copying it would leave a field with a single mark.
    for (int32_t p = First; p <= Last; ++p)
        textwalk::ForEachFieldMark(Doc.Par(p), [&](int, TField* F, int32_t) {
            if (F && F != Area) ++Marks[F];
            return true;
        });
    std::map<TField*, TField*> Copies;
    for (const auto& [F, Count] : Marks)
        if (Count == 2 && (F->Kind == fkField || F->Kind == fkBookmark)) {
            auto C = CopyField(*F);
            Copies[F] = C.get();
            Objects.Fields.push_back(std::move(C));
        }
    // Objects takes over the new field, while NewArea stays a plain pointer to the same object.
    // The start mark is written before the first paragraph's text, so it has to come ahead of the
    // loop below.
    auto A = std::make_unique<TField>();
    A->Kind = fkHeaderFooter;
    NewArea = A.get();
    AppendControlRecord(Stream, rcFieldStart, int32_t(A->Handle()));
    Objects.Fields.push_back(std::move(A));

    for (int32_t p = First; p <= Last; ++p) {
        TPar& P = Doc.Par(p);
        P.Normalize();
        for (int32_t Pos = 0; Pos < P.Text.Size;) {
            const TTextItem It = TextItemAt(P.Text, Pos);
            if (It.Code == TTextItem::Plain) {
                Stream.Append(P.Text.Data + Pos, It.Len);
            } else if (It.Code == rcFieldStart || It.Code == rcFieldEnd) {
                TField* F = FieldOfHandle(TObjectHandle(uint32_t(It.Value)));
                const auto C = Copies.find(F);
                // Marks without an entry in Copies are dropped. That covers the old area's own
                // marks, which NewArea's marks replace, fields that reach outside the area, and
                // kinds that were not copied.
                if (C != Copies.end())
                    AppendControlRecord(Stream, It.Code, int32_t(C->second->Handle()));
            } else if (It.Code == rcPicture || It.Code == rcOLEObject) {
                // The new area holds objects of its own (a logo stays when the other goes).
                if (TDocObject* O = ObjectOfHandle(TObjectHandle(uint32_t(It.Value))))
                    AppendControlRecord(Stream, It.Code, int32_t(CopyObject(Doc, *O)->Handle()));
            } else if (It.IsRecord() && It.Code != rcSectionBreak) {
                // Other records are copied byte for byte. A section break is left out, so the
                // copied area cannot bring one into the header/footer story.
                Stream.Append(P.Text.Data + Pos, It.Len);
            }
            Pos += It.Len;
        }
        // The end mark goes in before the last paragraph's end byte, so that it lies inside the
        // area's last paragraph and not in whatever follows the inserted text.
        if (p == Last) AppendControlRecord(Stream, rcFieldEnd, int32_t(NewArea->Handle()));
        Stream.AppendByte(StreamParEnd);
        AppendStreamParFormat(Stream, P.ParFormat);
    }
    // Equals the number of StreamParEnd bytes written: paragraphs 7 to 9 give 3. InsertText is
    // handed this count together with the stream.
    return Last + 1 - First;
}

} // namespace

// ---- Commands --------------------------------------------------------------------------------

void TDoc::FormatSections(const TDocRange& Range, const TSectionFormat& Format) {
    // The step's constructor gathers the records, so an empty list shows before anything is
    // changed that there is nothing to do, and no undo step is left behind. Redo also carries out
    // the change the first time; the open operation then takes over the step.
    auto Step = std::make_unique<TFormatSectOperation>(this, Range, Format);
    if (Step->Records.empty()) return;
    Step->Redo();
    AddSubOperation(std::move(Step));
    MergeCaretUpdate(*this, true);
}

// All six slots are replaced together, so a caller starts from the section's current array and
// changes the slot it means. No caret update is merged here; ToggleSameAsPrevious does that once,
// after its other steps.
void TDoc::ChangeSectHeaders(TSection* Section, const std::array<TField*, 6>& Areas) {
    if (!Section) return;
    auto Step = std::make_unique<TChangeSectHeadersOperation>(this, Section, Areas);
    Step->Redo();
    AddSubOperation(std::move(Step));
}

// Works in two stages: the marks already in the text are reformatted where the request differs
// from the current mark format, then one step stores the settings and the new mark formats. The
// comparison has to come first, while FootnoteMarkFormat and EndnoteMarkFormat still hold the old
// values. Index 0 stands for footnotes, 1 for endnotes.
void TDoc::FormatNotes(const TDocRange& Range, const TNoteSettings& FootnoteSettings,
                       const std::array<TCharFormat, 2>& NoteFormats,
                       const TNoteSettings& EndnoteSettings) {
    const std::array<const TCharFormat*, 2> Current = {&FootnoteMarkFormat, &EndnoteMarkFormat};
    for (uint8_t Sort = 0; Sort < 2; ++Sort) {
        if (!SetFieldsDiffer(*Current[Sort], NoteFormats[Sort])) continue;
        // The marks of that sort of notes take the format: the references in the main text
        // and the note-mark fields in the note story.
        const uint8_t NoteStory = Sort == 0 ? stFootnotes : stEndnotes;
        // The ranges are collected before any of them is formatted, so the walk over Fields has
        // ended by the time FormatFont changes the document.
        std::vector<TDocRange> Ranges;
        for (const auto& F : Fields) {
            const bool Ref = F->Kind == fkNoteRef && F->NoteText && F->NoteText->NoteKind == Sort;
            if (!Ref && F->Kind != fkNoteNumber) continue;
            TDocRange R;
            if (!FieldMarkRange(*this, F.get(), R)) continue;
            // An fkNoteNumber field is not tested for its sort above, so the story it stands in
            // decides: only those in the matching note story count. References count only in the
            // main text.
            if (StoryOfPar(R.From.Par) == (Ref ? uint8_t(stBody) : NoteStory)) Ranges.push_back(R);
        }
        for (const TDocRange& R : Ranges)
            FormatFont(nullptr, &R, 0, NoteFormats[Sort]);
    }
    auto Step = std::make_unique<TFormatNotesOperation>(
        this, Range, FootnoteSettings, EndnoteSettings,
        OverlaySetFields(FootnoteMarkFormat, NoteFormats[0]),
        OverlaySetFields(EndnoteMarkFormat, NoteFormats[1]));
    // Changed is read after Redo, so the step has to run before it is known whether it is worth
    // recording. If it stays false, the step is dropped and no caret update is merged.
    Step->Redo();
    if (!Step->Changed) return;
    AddSubOperation(std::move(Step));
    MergeCaretUpdate(*this, true);
}

// P must be the paragraph that holds the break, which is the section's last one. A paragraph
// without a break, an index out of range or a break already of this kind leaves the document alone
// and adds no step.
void TDoc::ChangeSectionBreak(int32_t P, uint8_t Kind) {
    if (P < 0 || P >= ParCount()) return;
    const TSection* S = Par(P).GetBreakSection();
    if (!S || S->Format.Kind() == Kind) return;
    auto Step = std::make_unique<TChangeSectBreakOperation>(this, P, Kind);
    Step->Redo();
    AddSubOperation(std::move(Step));
    MergeCaretUpdate(*this, false);
}

void TDoc::AssignSection(TSection* Target, TSection* Source) {
    if (!Target || !Source || Target == Source) return;
    UpdateSectionBounds();
    auto Step = std::make_unique<TAssignSectOperation>(this, Target, Source);
    Step->Redo();
    AddSubOperation(std::move(Step));
    // The break that ends the earlier section becomes a paragraph mark: a paragraph break
    // goes in before it, and the paragraph that then holds the break alone goes.
    const TSection* Earlier = Target->FirstPar <= Source->FirstPar ? Target : Source;
    // L is taken before the text edits, which shift paragraph numbers. Example: paragraph 4 is
    // "abc" plus the break. The paragraph break goes in at character 3, so 4 becomes "abc" with a
    // paragraph mark and 5 holds the break alone; deleting characters 0 to 1 of paragraph 5
    // removes it.
    const int32_t L = Earlier->LastPar;
    if (L < 0 || L >= SectLastBodyPar(*this) || !ParEndsWithSectionBreak(Par(L))) return;
    TDocPos At;
    MakePos(L, Par(L).CharCount() - 1, At);
    UpdateInsertFormat(At, true);
    TMemory Break;
    Break.AppendByte(13);
    InsertFormattedText(Break, At, 0);
    TDocPos From, To;
    MakePos(L + 1, 0, From);
    MakePos(L + 1, 1, To);
    DeleteText(nullptr, From, To, efLeaveNotes);
}

// Inserts a section break at a body position and returns the first paragraph of the section after
// it. Paragraph numbers from the split onwards may shift by one or stay the same, so callers must
// use the returned index and not their old one.
int32_t TDoc::SplitSectionAt(TDocPos Pos) {
    const int32_t LastBody = SectLastBodyPar(*this);
    Pos.Par = std::clamp(Pos.Par, 0, LastBody);
    Pos.Char = std::clamp(Pos.Char, 0, std::max(0, Par(Pos.Par).CharCount() - 1));
    // A split at a paragraph's end is treated as one at the start of the next paragraph, so both
    // take the same path below. The last body paragraph has no successor in the body and keeps its
    // position.
    if (Pos.Char >= Par(Pos.Par).CharCount() - 1 && Pos.Par < LastBody)
        MakePos(Pos.Par + 1, 0, Pos);
    const int32_t CountBefore = Par(Pos.Par).CharCount();
    {
        TFlagScope Keep(*this, dfKeepTypingFont);
        UpdateInsertFormat(Pos, true);
        TMemory Break;
        const uint8_t Typed[3] = {12, 0, 0};
        Break.Append(Typed, 3);
        TDocPos At = Pos;
        InsertFormattedText(Break, At, 0);
    }
    // No empty paragraph is left on either side of the break.
    if (Pos.Char == 0 && Pos.Par > 0 && !ParEndsWithSectionBreak(Par(Pos.Par - 1))) {
        // Example: a split at the start of paragraph 5 leaves the break alone in 5 and pushes the
        // text to 6. Deleting the mark of paragraph 4 joins the break to that paragraph, the text
        // is 5 again, and 5 is returned. A previous paragraph that itself ends with a section
        // break is not joined, as that would remove the earlier break.
        const int32_t Prev = Pos.Par - 1;
        TDocPos From, To;
        MakePos(Prev, Par(Prev).CharCount() - 1, From);
        MakePos(Prev, Par(Prev).CharCount(), To);
        DeleteText(nullptr, From, To, 0);
        return Pos.Par;
    }
    if (Pos.Char == CountBefore - 1 && Pos.Par + 1 < ParCount()) {
        const TPar& Next = Par(Pos.Par + 1);
        if (!(Next.Chars.Size > 0 && Next.Chars.Data[0] == SectionBreakCharByte)) {
            TDocPos From, To;
            MakePos(Pos.Par + 1, 0, From);
            MakePos(Pos.Par + 1, 1, To);
            DeleteText(nullptr, From, To, 0);
        }
    }
    // For a split inside paragraph 5, the break ends 5 and the rest of its text starts the new
    // section as paragraph 6.
    return Pos.Par + 1;
}

// Switches the edited header/footer area between shared and own. If the page's section holds the
// area itself, it is given up for the inherited one; if an earlier section holds it, this section
// gets a copy. Section bounds are updated first because the walk to earlier sections goes by
// FirstPar.
void TDoc::ToggleSameAsPrevious() {
    TField* Area = EditedHeaderFooter;
    if (!Area) return;
    UpdateSectionBounds();
    TSection* Own = Pagination().SectionOfPage(*this, EditedHeaderFooterPage);
    if (!Own) return;
    // Finds the section before S through the paragraph ahead of its first one. The first section
    // gives null, and so does a lookup that lands on S again, which would otherwise keep the loops
    // below from ending.
    auto Previous = [this](const TSection* S) -> TSection* {
        if (S->FirstPar <= 0) return nullptr;
        TSection* P = SectionOfPar(S->FirstPar - 1);
        return P == S ? nullptr : P;
    };
    // The slot of the area: in the page's section, else in the nearest earlier one.
    int Slot = -1;
    const TSection* Holder = nullptr;
    for (const TSection* S = Own; S && Slot < 0; S = Previous(S))
        for (int k = 0; k < 6; ++k)
            if (S->HeaderFooterAreas[size_t(k)] == Area) {
                Slot = k;
                Holder = S;
                break;
            }
    if (Slot < 0) return;
    // A copy of the whole array, so that the other five slots pass through ChangeSectHeaders
    // unchanged.
    std::array<TField*, 6> Areas = Own->HeaderFooterAreas;

    if (Holder == Own) {
        // Link: the section shows the previous section's area again; its own text goes.
        TField* Inherited = nullptr;
        for (const TSection* S = Previous(Own); S && !Inherited; S = Previous(S))
            Inherited = S->HeaderFooterAreas[size_t(Slot)];
        if (!Inherited) return; // nothing earlier to show
        Areas[size_t(Slot)] = nullptr;
        // The slot is emptied before the area's paragraphs are deleted, so the section no longer
        // refers to the area when its text goes.
        ChangeSectHeaders(Own, Areas);
        DeleteFieldParagraphs(*this, Area);
        EditedHeaderFooter = Inherited;
    } else {
        // Unlink: the section gets its own copy of the inherited text.
        TMemory Text;
        THeldObjects Objects;
        TField* NewArea = nullptr;
        const int32_t Pars = CopyAreaText(*this, Area, Text, Objects, NewArea);
        if (Pars <= 0 || !NewArea) return;
        TDocPos At;
        // The copy goes in at the very start of the header/footer story. It is inserted with
        // efOwnFormats because CopyAreaText already wrote the formats into the stream.
        MakePos(StoryFirstPar(stHeadersFooters), 0, At);
        UpdateInsertFormat(At, true);
        {
            TFlagScope Lift(*this, dfLiftStoryMarks);
            InsertText(Text, At, Pars, stHeadersFooters, efOwnFormats, &Objects);
        }
        Areas[size_t(Slot)] = NewArea;
        ChangeSectHeaders(Own, Areas);
        EditedHeaderFooter = NewArea;
    }
    int32_t First = 0, Last = 0;
    if (EditedHeaderFooter && FindFieldParSpan(EditedHeaderFooter, First, Last))
        MakePos(First, 0, StepUpdate->Caret);
    StepUpdate->Selection->Clear();
    MergePendingUpdate();
}

void TDoc::EditDocumentProperties() {
    if (!UserPrompts().ShowDocumentProperties(*this)) return;
    SetFlag(dfHeaderFooterFieldsDue);
    // No undo reaches an unmodified state again.
    SavedUndoIndex = NotSet;
    SetModified(true);
}

// ---- The dialogs' routines ------------------------------------------------------------------

const char* ApplyToName(uint8_t Code) {
    // The position in this table is the code itself, so the order must match the values of the
    // apply-to codes. Codes from 5 up give an empty name.
    static const char* const Names[] = {"Whole document", "This point forward", "Selected text",
                                        "This section", "Selected sections"};
    return Code < 5 ? Names[Code] : "";
}

// Builds the choices for the "apply to" list from the selection, the caret's story and the number
// of sections. The order of the Add calls matters, because the first item can become the default
// choice.
void FillApplyToList(TDoc& Doc, uint8_t Mode, std::vector<TApplyToItem>& Items, uint8_t& Choice) {
    Items.clear();
    const uint8_t Story =
        Doc.StoryOfPar(Doc.HasSelection() ? Doc.Selection->First()->From.Par : Doc.Caret.Par);
    const bool InNotes = Story == stFootnotes || Story == stEndnotes;
    const bool HasSel = Doc.HasSelection();
    const bool Several = Doc.Sections.size() > 1;
    bool WholeMain = false;
    if (HasSel && Doc.Selection->Count() == 1) {
        const TDocRange& R = *Doc.Selection->First();
        const int32_t LastBody = SectLastBodyPar(Doc);
        // The final paragraph mark need not be selected: with 8 characters in the last body
        // paragraph, an end at character 7 already counts as the whole main text. "Selected text"
        // is then not offered, since it would mean the same as the whole document.
        WholeMain = R.From.Par == 0 && R.From.Char == 0 &&
                    (R.To.Par > LastBody ||
                     (R.To.Par == LastBody && R.To.Char >= Doc.Par(LastBody).CharCount() - 1));
    }
    auto Add = [&](uint8_t Code) {
        if (Code == atSelectedText && (InNotes || WholeMain)) return;
        if (Code == atSelectedSections && InNotes) return;
        for (const TApplyToItem& I : Items)
            if (I.Code == Code) return;
        Items.push_back({ApplyToName(Code), Code});
    };
    auto OneRange = [&] {
        const TDocRange& R = *Doc.Selection->First();
        if (!Several) {
            Add(atSelectedText);
        } else if (Doc.SectionOfPar(R.From.Par) == Doc.SectionOfPar(R.To.Par)) {
            Add(atSelectedText);
            Add(atThisSection);
        } else {
            Add(atSelectedSections);
            Add(atSelectedText);
        }
    };
    if (HasSel) {
        if (Doc.EditedHeaderFooter) {
            Add(atThisSection);
        } else if (Doc.Selection->Count() > 1) {
            if (Mode == amColumns || Mode == amNotes) {
                if (Several) Add(atSelectedSections);
                Add(atSelectedText);
            }
        } else {
            OneRange();
        }
        Add(atWholeDocument);
    } else {
        if (Several) Add(atThisSection);
        Add(atWholeDocument);
        const int32_t LastBody = SectLastBodyPar(Doc);
        // At the very start "this point forward" would equal the whole document, and at the very
        // end no text follows, so the entry is offered only in between.
        const bool AtStart = Doc.Caret.Par == 0 && Doc.Caret.Char == 0;
        const bool AtEnd =
            Doc.Caret.Par == LastBody && Doc.Caret.Char >= Doc.Par(LastBody).CharCount() - 1;
        if (!Doc.EditedHeaderFooter && !AtStart && !AtEnd) Add(atThisPointForward);
    }
    // 255 on entry means no choice yet and takes the first item. 0, the code for the whole
    // document, is replaced only when there is a selection or more than one section; other values
    // stay as the caller passed them.
    if (!Items.empty() && (Choice == 255 || (Choice == 0 && (HasSel || Several))))
        Choice = Items.front().Code;
}

// Widens a range to whole runs of sections joined by continuous breaks. The start goes back to the
// start of its run and the end moves on while the section's closing break is continuous: if A ends
// with a continuous break and B with a next-page break, a range inside A ends at the end of B. An
// empty document returns early, since the clamp below needs a last index of at least 0.
void ExpandToPageSetupRuns(TDoc& Doc, const TDocRange& Range, TDocRange& Result) {
    Result = Range;
    if (Doc.ParCount() == 0) return;
    if (const TSection* Run = Doc.PageSetupSectionOfPar(Range.From.Par))
        MakePos(std::max(0, Run->FirstPar), 0, Result.From);
    TSection* S = Doc.SectionOfPar(std::clamp(Range.To.Par, 0, Doc.ParCount() - 1));
    if (!S) return;
    while (S != Doc.Sections.back().get() && S->Format.Kind() == sbContinuous) {
        TSection* Next = Doc.SectionOfPar(S->LastPar + 1);
        if (!Next || Next == S) break;
        S = Next;
    }
    MakePos(S->LastPar, std::max(0, Doc.Par(S->LastPar).CharCount() - 1), Result.To);
}

namespace {

// Splits sections around a selected range so that it covers whole sections; returns the
// range to apply to.
TDocRange SplitAroundRange(TDoc& Doc, TDocRange R) {
    // The start is split first, and the end of the range is then carried over to the new numbering
    // before it is split in turn. A range that already starts at its section's start needs no
    // split there.
    const TSection* S = Doc.SectionOfPar(R.From.Par);
    if (S && !(R.From.Par == S->FirstPar && R.From.Char == 0)) {
        const int32_t StartPar = R.From.Par, StartChar = R.From.Char;
        const int32_t Count = Doc.Par(StartPar).CharCount();
        const int32_t ParsBefore = Doc.ParCount();
        const int32_t NewStart = Doc.SplitSectionAt(R.From);
        const int32_t Added = Doc.ParCount() - ParsBefore;
        // Example: range (5,3) to (5,9) in a paragraph of 12 characters. The split makes the text
        // from character 3 on paragraph 6, so the end becomes (6,6). With a start at character 0
        // the whole paragraph moves, so only its number changes; with a start at the paragraph
        // mark, the range shrinks to the start of the new section.
        if (R.To.Par == StartPar) {
            if (StartChar == 0)
                R.To.Par = NewStart;
            else if (StartChar >= Count - 1)
                MakePos(NewStart, 0, R.To);
            else
                MakePos(NewStart, R.To.Char - StartChar, R.To);
        } else {
            // Added is measured, not assumed: a split inside a paragraph adds one, while a split
            // at a paragraph's start usually adds none because the surplus mark is deleted again.
            R.To.Par += Added;
        }
        MakePos(NewStart, 0, R.From);
    }
    const int32_t EndPar = std::clamp(R.To.Par, 0, SectLastBodyPar(Doc));
    const TSection* E = Doc.SectionOfPar(EndPar);
    const bool AtSectionEnd =
        E && (R.To.Par > E->LastPar ||
              (R.To.Par == E->LastPar && R.To.Char >= Doc.Par(E->LastPar).CharCount() - 1));
    if (E && !AtSectionEnd && ComparePos(R.From, R.To) < 0) {
        const int32_t NewStart = Doc.SplitSectionAt(R.To);
        // NewStart begins the section after the range, so the paragraph before it is the last one
        // to cover. The maximum keeps the end from falling ahead of the start.
        const int32_t Last = std::max(R.From.Par, NewStart - 1);
        MakePos(Last, std::max(0, Doc.Par(Last).CharCount() - 1), R.To);
    }
    MakePos(R.From.Par, R.From.Char, Doc.Caret);
    return R;
}

} // namespace

// Works out the target ranges, splits sections where needed, applies the one kind of settings that
// What names, and records everything as a single operation. A Range from the caller is used as it
// stands, without splitting. The result tells whether an operation was recorded, which under
// dfNoWindow is not the same as whether anything changed.
bool ApplySectionSettings(TDoc& Doc, uint8_t ApplyTo, const TDocRange* Range,
                          const TSectionSettingsRequest& Settings, uint8_t What) {
    TSensitiveOpScope Sensitive(Doc);
    auto Op = std::make_unique<TOperation>(&Doc, okFormatSections);
    {
        TOperationScope Open(Doc, Op.get());
        // Copied before the selection is cleared, because the ranges to work on are read from the
        // copy.
        const TCompoundFragment Copy(*Doc.Selection);
        if (ApplyTo == atSelectedText) Doc.ClearSelection(3);
        std::vector<TDocRange> Ranges;
        if (!Range && (ApplyTo == atSelectedText || ApplyTo == atSelectedSections))
            for (int32_t i = Copy.Count(); i-- > 0;)
                Ranges.push_back(*Copy.Ranges(i));
        else
            Ranges.push_back(Range ? *Range : TDocRange{});
        for (TDocRange Work : Ranges) {
            if (!Range) switch (ApplyTo) {
                case atWholeDocument:
                    Doc.GetMainTextRange(Work);
                    break;
                case atThisPointForward: {
                    TDocPos C = Doc.Caret;
                    int32_t Start = C.Par;
                    const TSection* S = Doc.SectionOfPar(C.Par);
                    if (S && !(C.Par == S->FirstPar && C.Char == 0)) Start = Doc.SplitSectionAt(C);
                    // Fetched after the split, which can change the number of paragraphs and so
                    // the end of the main text.
                    TDocRange Main;
                    Doc.GetMainTextRange(Main);
                    MakeRange(Start, 0, Main.To.Par, Main.To.Char, Work);
                    break;
                }
                case atSelectedText:
                    Work = SplitAroundRange(Doc, Work);
                    break;
                case atThisSection: {
                    const TSection* S = Doc.SectionOfPar(Doc.Caret.Par);
                    const int32_t P = S ? std::max(0, S->FirstPar) : 0;
                    // An empty range at the section's start is enough, as the settings apply to
                    // the sections a range touches.
                    MakeRange(P, 0, P, 0, Work);
                    break;
                }
                default:
                    break;
                }
            Doc.ClearFlag(dfTypingFormatHeld);
            switch (What) {
            case ssSectionFormat:
                Op->Kind = okFormatSections;
                Doc.FormatSections(Work, Settings.Format);
                break;
            case ssNoteSettings:
                Op->Kind = 62;
                Doc.FormatNotes(Work, Settings.Footnotes, Settings.NoteFormats, Settings.Endnotes);
                break;
            default: {
                Op->Kind = 1;
                Doc.ChangePageSettings(Settings.PageSetup, Work);
                // A page format cannot change inside a page: the continuous breaks on both
                // sides of the changed sections become next-page breaks.
                const std::vector<TSection*> Changed = SectionsOfRange(Doc, Work);
                if (Changed.empty()) break;
                // Example: sections A, B and C with continuous breaks after A and B, and only B
                // changed. The break ending A and the break ending B both become next-page breaks.
                // The document's last section is left out below because no section follows it.
                const TSection* First = Changed.front();
                if (First->FirstPar > 0)
                    if (const TSection* Prev = Doc.SectionOfPar(First->FirstPar - 1);
                        Prev && Prev != First && Prev->Format.Kind() == sbContinuous)
                        Doc.ChangeSectionBreak(Prev->LastPar, sbNextPage);
                const TSection* Last = Changed.back();
                if (Last != Doc.Sections.back().get() && Last->Format.Kind() == sbContinuous)
                    Doc.ChangeSectionBreak(Last->LastPar, sbNextPage);
                break;
            }
            }
        }
    }
    bool Recorded = false;
    // The scope above has closed the operation by now, so its content is final. If it is empty or
    // there is no window, the prepared updates are discarded and Op is destroyed on return.
    if (Op->IsEmpty() || Doc.Flag(dfNoWindow)) {
        Doc.PendingUpdate->Clear();
        Doc.StepUpdate->Clear();
    } else {
        Op->Finish();
        Doc.UpdateAfterEdit();
        // Ownership passes to the document here, so Op must not be used afterwards.
        Doc.RecordOperation(std::move(Op));
        Recorded = true;
    }
    Sensitive.End();
    // New page settings change the number of pages: the header and footer fields that count
    // them follow at once (the operation's own pagination, still open, left them due).
    if (Recorded && !Doc.HasOpenOperation()) {
        Pagination().PaginateAll(Doc);
        // Comes after PaginateAll because these fields show page counts that have to be current
        // first.
        Doc.RefreshCountFields();
    }
    return Recorded;
}

} // namespace mv
