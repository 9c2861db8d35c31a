/*
 * Records what an undoable operation needs to be taken back and applied again. Constructing one
 * saves the caret, the selection and, while a header or footer is being edited, the results of its
 * fields; Finish saves those results again once the change is done. Undo and redo both run through
 * Replay, which restores field results, runs the steps, hands caret and selection to the pending
 * update and finally carries along a linked operation in another document. Links between partners
 * run both ways and are cut when either is destroyed.
 */
#include "document/Operations.h"

#include <cstdio>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/PostActions.h"
#include "platform/base/Encoding.h"

namespace mv {


// Kinds outside 0 to 63, such as -1 or 64, get the first name of the table.
std::string_view OperationName(int Kind) {
    return Kind >= 0 && Kind < OperationNameCount ? OperationNames[size_t(Kind)]
                                                  : OperationNames[0];
}

namespace {
// Raised before it is used, so the first operation gets 1 and 0 means that none was made yet.
uint32_t OperationSerialCounter = 0;

std::string ProgressText(const char* Pattern, int Kind) {
    std::string Text = Pattern;
    const size_t At = Text.find("%s");
    if (At != std::string::npos) Text.replace(At, 2, OperationName(Kind));
    return Text;
}
}  // namespace

uint32_t LastOperationSerial() {
    return OperationSerialCounter;
}

TOperation::TOperation(TDoc* Doc, int Kind)
    : SerialNumber(++OperationSerialCounter), Doc(Doc), Kind(uint8_t(Kind)) {
    if (Doc) {
        if (Doc->Selection) SelBefore.Assign(*Doc->Selection);
        CaretBefore = Doc->Caret;
        if (Doc->EditedHeaderFooter) {
            HeaderFooterBefore = Doc->EditedHeaderFooter;
            FieldResultsBefore = std::make_unique<TWideStringList>();
            TakeFieldResults(*FieldResultsBefore);
        }
    }
}

TOperation::~TOperation() {
    // The surviving partner must not keep a pointer to this operation, because Replay follows it.
    if (Partner) Partner->Partner = nullptr;
}

void TOperation::LinkPartners(TOperation& Source, TOperation& Target) {
    Source.Partner = &Target;
    Target.Partner = &Source;
    Source.Kind = Target.Kind = okDragDrop;
    // Activation is filled in one direction per side: redoing the source names the target's
    // document, undoing the target names the source's.
    Source.ActivateAfterRedo = Target.Doc;
    Target.ActivateAfterUndo = Source.Doc;
}

// Outside a header or footer nothing is saved; the list stays null and RestoreFieldResults then
// returns at once.
void TOperation::Finish() {
    if (Doc && Doc->EditedHeaderFooter) {
        HeaderFooterAfter = Doc->EditedHeaderFooter;
        FieldResultsAfter = std::make_unique<TWideStringList>();
        TakeFieldResults(*FieldResultsAfter);
    }
}

// Two positions advance side by side: Pos in the stored bytes, Index in the wide text. After five
// plain bytes and a field start record, Pos has grown by 5 + ControlRecordSize but Index by 5.
// Text inside nested fields goes to every open field, and an inner field is listed before its
// outer one because entries are added at the field's end.
void TOperation::TakeFieldResults(TWideStringList& List) {
    int32_t First, Last;
    if (!Doc || !Doc->FindFieldParSpan(Doc->EditedHeaderFooter, First, Last)) return;
    const TFieldTypeSet& Types = HeaderFooterFieldTypes();
    // Fields whose result is being collected, with their text so far.
    struct TOpen {
        TField* Field;
        WideString Text;
    };
    std::vector<TOpen> Open;
    for (int32_t p = First; p <= Last; ++p) {
        TPar& Par = Doc->Par(p);
        Par.Normalize();
        Par.BuildWideText();
        const TMemory& T = Par.Text;
        int32_t Index = 0;
        for (int32_t Pos = 0; Pos < T.Size;) {
            if (T.Data[Pos] != 0) {
                const int32_t n = PlainRunLength(T.Data + Pos, T.Size - Pos);
                // append throws if its start lies past the end of the text, hence the clamp on
                // Index; a count that is too long is simply cut.
                for (auto& O : Open)
                    O.Text.append(Par.WideText(),
                                  size_t(std::min<int32_t>(Index, int32_t(Par.WideText().size()))),
                                  size_t(n));
                Index += n;
                Pos += n;
                continue;
            }
            TControlRecord R;
            if (!DecodeControlRecord(T.Bytes(), Pos, R)) {
                ++Pos;
                continue;
            }
            if (R.Code == rcFieldStart) {
                TField* F = FieldOfHandle(R.Handle());
                if (F && F->Kind == fkField && Types.test(F->FieldType)) Open.push_back({F, {}});
            } else if (R.Code == rcFieldEnd) {
                // Matched by handle, so the end of a field that was not collected finds nothing
                // and is passed over.
                for (size_t i = 0; i < Open.size(); ++i)
                    if (Open[i].Field->Handle() == R.Handle()) {
                        List.AddObject(Open[i].Text, Open[i].Field);
                        Open.erase(Open.begin() + std::ptrdiff_t(i));
                        break;
                    }
            } else if (IsCharCode(R.Code)) {
                if (Index < int32_t(Par.WideText().size()))
                    for (auto& O : Open)
                        O.Text += Par.WideText()[size_t(Index)];
                ++Index;
            }
            Pos += ControlRecordSize;
        }
    }
}

void TOperation::RestoreFieldResults(const TWideStringList* List, TField* Area) {
    if (!List || !Doc) return;
    for (int32_t i = List->Count() - 1; i >= 0; --i)
        if (auto* F = static_cast<TField*>(List->GetObject(i))) F->SavedResult = List->Get(i);
    Doc->SetFlag(dfRestoringFieldResults);
    {
        // Both scopes close at the end of this block, before the restoring flag is cleared.
        TOperationScope Unrecorded(*Doc, nullptr);
        TPostActionsScope Nested(*Doc);
        int32_t First, Last;
        if (Doc->FindFieldParSpan(Area, First, Last)) {
            TDocRange R;
            MakeRange(First, 0, Last, Doc->Par(Last).CharCount(), R);
            Doc->UpdateFields(R, HeaderFooterFieldTypes());
        }
    }
    Doc->ClearFlag(dfRestoringFieldResults);
}

void TOperation::Replay(bool Redoing) {
    TCompoundFragment Kept(*Doc->Selection);
    TDocPos SavedCaret = Doc->Caret;
    // A redo starts from the state before the operation and so needs the Before results; an undo
    // starts from the After ones. This must precede the steps, which then run with those results
    // in place.
    if (Redoing)
        RestoreFieldResults(FieldResultsBefore.get(), HeaderFooterBefore);
    else
        RestoreFieldResults(FieldResultsAfter.get(), HeaderFooterAfter);
    Doc->Caret = SavedCaret;

    // Shown from 50 steps upwards, and not while another progress display is running.
    const bool Progress = IsLarge() && !ProgressReport().ProgressRunning();
    if (Progress)
        ProgressReport().BeginProgress(
            int32_t(SubOperations.size()),
            ProgressText(Redoing ? "Redoing %s ..." : "Undoing %s ...", Kind));
    const int32_t Count = int32_t(SubOperations.size());
    for (int32_t Done = 0; Done < Count; ++Done) {
        // With three steps, undo takes indexes 2, 1, 0 and redo 0, 1, 2.
        TSubOperation& S = *SubOperations[size_t(Redoing ? Done : Count - 1 - Done)];
        // The caret never ends up in a header or footer it was not in before the step.
        const TDocPos C = Doc->Caret;
        const bool WasHeaderFooter = Doc->StoryOfPar(C.Par) == stHeadersFooters;
        if (Redoing)
            S.Redo();
        else
            S.Undo();
        if (!WasHeaderFooter && Doc->StoryOfPar(Doc->Caret.Par) == stHeadersFooters) Doc->Caret = C;
        if (Progress) ProgressReport().SetProgress(Done + 1);
    }
    if (Progress) ProgressReport().EndProgress(true);

    // The old highlight must be repainted when it lies before the change.
    TPostActions& Step = *Doc->StepUpdate;
    if (!Kept.IsEmpty()) {
        TDocRange Span;
        // For example, a selection ending in paragraph 3 with the first change in paragraph 5
        // forces a full update; one ending in paragraph 5 does not.
        Kept.GetSpan(Span);
        if (Step.HasChangedPar() ? Span.To.Par < Step.FirstChangedPar
                                 : Doc->RepaintLineCount() > 0)
            Step.FullUpdate = 1;
    }
    Step.Selection->Assign(Redoing ? SelAfter : SelBefore);
    Step.Caret = Redoing ? CaretAfter : CaretBefore;
    Doc->MergePendingUpdate();

    // A partner in another document goes with this one while it is at the top of its history.
    if (Partner && !Doc->Flag(dfPartnerUndo)) {
        TDoc* D = Partner->Doc;
        // With UndoIndex 4, the entry to undo is number 4 and the entry to redo number 5. A
        // partner found anywhere else in the history is left alone.
        const int32_t At = D ? (Redoing ? D->UndoIndex + 1 : D->UndoIndex) : -1;
        if (D && At >= 0 && At < int32_t(D->UndoList.size()) &&
            D->UndoList[size_t(At)].get() == Partner) {
            // Keeps the partner's own Replay from turning back to this operation.
            D->SetFlag(dfPartnerUndo);
            if (Redoing)
                D->Redo();
            else
                D->Undo(true);
            D->ClearFlag(dfPartnerUndo);
            OpenDocList().SetDocToActivate(Redoing ? ActivateAfterRedo : ActivateAfterUndo);
        }
    }
}

}  // namespace mv
