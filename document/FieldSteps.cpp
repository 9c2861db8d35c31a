#include "document/FieldSteps.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/PostActions.h"
#include "document/Services.h"

namespace mv {

namespace {

bool IsFieldMark(const TTextItem& R) {
    return R.Code == rcFieldStart || R.Code == rcFieldEnd;
}

// The offset just after character C-1 (0 for C <= 0): where the records in front of
// character C begin.
int32_t OffsetAfterCharBefore(TPar& P, int32_t C) {
    if (C <= 0) return 0;
    int32_t Pos = 0, Count = 0;
    while (Pos < P.Text.Size) {
        const TTextItem R = TextItemAt(P.Text, Pos);
        const int32_t n = R.Chars();
        if (n > 0 && C <= Count + n) return Pos + (R.Code == TTextItem::Plain ? C - Count : R.Len);
        Count += n;
        Pos += R.Len;
    }
    return Pos;
}

// The paragraphs of a step's marks drop what they derived from their text.
void MarksChanged(TDoc& Doc, int32_t First, int32_t Last) {
    for (int32_t p = std::max(0, First); p <= Last && p < Doc.ParCount(); ++p) {
        TPar& P = Doc.Par(p);
        P.TextChanged();
        P.Relayout(false, 0);
    }
    ProofingServices().RestartBackgroundSpellcheck(Doc);
    Doc.SetFlag(dfFieldPositionsStale);
}

// The field-mark steps never bring a paragraph into canonical form: the single-mark steps of
// one edit take marks out one after another, and a paragraph normalised in between would have
// its remaining marks reordered (a note reference's start moves in front of a bookmark start
// once the bookmark's end no longer stands between them). The counts of marks in front that
// the steps record would then no longer give back the text on undo. So marks are counted and
// placed among the records in front of a character as they stand, format records passed over,
// the same way FindFieldMark counts them.

// Puts a mark of the field at (Par, Char) after Skip of the field marks there (before the
// format records that follow them); returns the number of marks in front of it.
int32_t InsertMark(TDoc& Doc, TField* Field, bool Start, int32_t Par, int32_t Char, int32_t Skip) {
    if (Par < 0 || Par >= Doc.ParCount()) return 0;
    TPar& P = Doc.Par(Par);
    const int32_t Run = OffsetAfterCharBefore(P, Char);
    int32_t At = Run, k = 0;
    for (int32_t Pos = Run; Pos < P.Text.Size && k < Skip;) {
        const TTextItem R = TextItemAt(P.Text, Pos);
        if (R.Chars() > 0 || !R.IsRecord()) break;
        Pos += R.Len;
        if (IsFieldMark(R)) {
            ++k;
            At = Pos;
        }
    }
    InsertControlRecord(P.Text, At, Start ? rcFieldStart : rcFieldEnd, int32_t(Field->Handle()));
    P.TextChanged();
    return k;
}

// Takes the field's mark out of its paragraph (or, when it is not there, of the paragraph
// that holds it); Par, Char and Skip receive where it stood.
bool RemoveMark(TDoc& Doc, TField* Field, bool Start, int32_t& Par, int32_t& Char, int32_t& Skip) {
    auto TryPar = [&](int32_t p) {
        if (p < 0 || p >= Doc.ParCount()) return false;
        TPar& P = Doc.Par(p);
        const int32_t At = FindFieldMark(P, Field, Start, &Char, &Skip);
        if (At < 0) return false;
        P.Text.Delete(At, ControlRecordSize);
        P.TextChanged();
        Par = p;
        return true;
    };
    if (TryPar(Par)) return true;
    for (int32_t p = 0; p < Doc.ParCount(); ++p)
        if (p != Par && TryPar(p)) return true;
    return false;
}

// The offsets of the field marks in front of character Char, format records passed over.
std::vector<int32_t> MarkOffsetsAt(TPar& P, int32_t Char) {
    std::vector<int32_t> Offsets;
    for (int32_t Pos = OffsetAfterCharBefore(P, Char); Pos < P.Text.Size;) {
        const TTextItem R = TextItemAt(P.Text, Pos);
        if (R.Chars() > 0 || !R.IsRecord()) break;
        if (IsFieldMark(R)) Offsets.push_back(Pos);
        Pos += R.Len;
    }
    return Offsets;
}

using TMarkRun = TInsDelFieldOperation::TMarkRun;

TMarkRun MarkRunAt(TDoc& Doc, int32_t Par, int32_t Char) {
    TMarkRun Run{Par, Char, {}};
    TPar& P = Doc.Par(Par);
    for (int32_t At : MarkOffsetsAt(P, Char)) {
        const TTextItem R = TextItemAt(P.Text, At);
        Run.Marks.emplace_back(uint8_t(R.Code), R.Value);
    }
    return Run;
}

// Puts the marks in front of a character back in the order Run recorded, when they are the
// same marks. Undoing a step comes back to the text as it stood before the step, but the
// paragraph may have been brought into canonical form in between: taking out a mark that stood
// between a bookmark's start and a note reference's start lets the note start move in front,
// and the count of marks in front that the step recorded no longer tells the old order.
void RestoreRunOrder(TDoc& Doc, const TMarkRun& Run) {
    if (Run.Par < 0 || Run.Par >= Doc.ParCount()) return;
    const TMarkRun Now = MarkRunAt(Doc, Run.Par, Run.Char);
    if (Now.Marks == Run.Marks) return;
    auto Sorted = [](std::vector<std::pair<uint8_t, int32_t>> M) {
        std::sort(M.begin(), M.end());
        return M;
    };
    if (Sorted(Now.Marks) != Sorted(Run.Marks)) return;
    TPar& P = Doc.Par(Run.Par);
    const std::vector<int32_t> Offsets = MarkOffsetsAt(P, Run.Char);
    for (size_t i = 0; i < Offsets.size(); ++i) {
        P.Text.Delete(Offsets[i], ControlRecordSize);
        InsertControlRecord(P.Text, Offsets[i], Run.Marks[i].first, Run.Marks[i].second);
    }
    P.TextChanged();
}

const TField* FieldArg(const TOpArgs& Args, size_t i) {
    const auto* A = Args.GetIf<std::any>(i);
    if (!A) return nullptr;
    if (const auto* F = std::any_cast<TField*>(A)) return *F;
    return nullptr;
}

} // namespace

int32_t FieldMarkRunAt(TPar& P, int32_t Char, int32_t* Count) {
    const int32_t Run = OffsetAfterCharBefore(P, Char);
    int32_t N = 0;
    for (int32_t Pos = Run; Pos < P.Text.Size;) {
        const TTextItem R = TextItemAt(P.Text, Pos);
        if (!IsFieldMark(R)) break;
        ++N;
        Pos += R.Len;
    }
    if (Count) *Count = N;
    return Run;
}

int32_t FindFieldMark(TPar& P, const TField* Field, bool Start, int32_t* Char, int32_t* Skip) {
    const int Code = Start ? rcFieldStart : rcFieldEnd;
    const int32_t Handle = int32_t(Field->Handle());
    int32_t Count = 0, InRun = 0;
    for (int32_t Pos = 0; Pos < P.Text.Size;) {
        const TTextItem R = TextItemAt(P.Text, Pos);
        if (IsFieldMark(R)) {
            if (R.Code == Code && R.Value == Handle) {
                if (Char) *Char = Count;
                if (Skip) *Skip = InRun;
                return Pos;
            }
            ++InRun;
        } else if (R.Chars() > 0) {
            InRun = 0;
        } else if (!R.IsRecord() || !IsCharFormatCode(R.Code)) {
            InRun = 0;
        }
        Count += R.Chars();
        Pos += R.Len;
    }
    return -1;
}

// ---- TInsDelFieldOperation -----------------------------------------------------------------

TInsDelFieldOperation::TInsDelFieldOperation(TDoc* Doc, std::unique_ptr<TField> NewField,
                                             uint8_t Marks, int32_t StartPar, int32_t StartChar,
                                             int32_t StartSkip, int32_t EndPar, int32_t EndChar,
                                             int32_t EndSkip)
    : TSubOperation(Doc), Present(0), Field(NewField.get()), Marks(Marks), StartPar(StartPar),
      StartChar(StartChar), StartSkip(StartSkip), EndPar(EndPar), EndChar(EndChar),
      EndSkip(EndSkip), Held(std::move(NewField)) {}

TInsDelFieldOperation::TInsDelFieldOperation(TDoc* Doc, TField* Field, bool Present, uint8_t Marks,
                                             int32_t StartPar, int32_t StartChar, int32_t StartSkip,
                                             int32_t EndPar, int32_t EndChar, int32_t EndSkip)
    : TSubOperation(Doc), Present(Present ? 1 : 0), Field(Field), Marks(Marks), StartPar(StartPar),
      StartChar(StartChar), StartSkip(StartSkip), EndPar(EndPar), EndChar(EndChar),
      EndSkip(EndSkip) {}

TInsDelFieldOperation::~TInsDelFieldOperation() {
    // A field someone else keeps alive is theirs to free.
    if (KeepField) (void)Held.release();
}

std::vector<TMarkRun> TInsDelFieldOperation::RunsAtMarks() const {
    std::vector<TMarkRun> Runs;
    auto Add = [&](bool Start) {
        int32_t Par = Start ? StartPar : EndPar, Char = Start ? StartChar : EndChar;
        if (Present) {
            // Where the mark stands now (the recorded place may be a hint only).
            auto Find = [&](int32_t p) {
                return p >= 0 && p < Doc->ParCount() &&
                       FindFieldMark(Doc->Par(p), Field, Start, &Char) >= 0;
            };
            if (!Find(Par)) {
                int32_t p = 0;
                while (p < Doc->ParCount() && !Find(p))
                    ++p;
                if (p == Doc->ParCount()) return;
                Par = p;
            }
        }
        if (Par < 0 || Par >= Doc->ParCount()) return;
        for (const TMarkRun& R : Runs)
            if (R.Par == Par && R.Char == Char) return;
        Runs.push_back(MarkRunAt(*Doc, Par, Char));
    };
    if (Marks & fmStart) Add(true);
    if (Marks & fmEnd) Add(false);
    return Runs;
}

void TInsDelFieldOperation::Undo() {
    Doc->MarkChangedFrom((Marks & fmStart) ? StartPar : EndPar);
    std::vector<TMarkRun> Runs = RunsAtMarks();
    if (Present)
        TakeOut();
    else
        PutIn();
    for (const TMarkRun& R : RunsBefore)
        RestoreRunOrder(*Doc, R);
    RunsBefore = std::move(Runs);
    const int32_t First = (Marks & fmStart) ? StartPar : EndPar;
    const int32_t Last = (Marks & fmEnd) ? EndPar : StartPar;
    MarksChanged(*Doc, std::min(First, Last), std::max(First, Last));
}

void TInsDelFieldOperation::TakeOut() {
    if (Marks & fmEnd) RemoveMark(*Doc, Field, false, EndPar, EndChar, EndSkip);
    if (Marks & fmStart) RemoveMark(*Doc, Field, true, StartPar, StartChar, StartSkip);
    if (Marks == fmBoth) {
        auto& L = Doc->Fields;
        const auto It =
            std::find_if(L.begin(), L.end(), [&](const auto& F) { return F.get() == Field; });
        if (It != L.end()) {
            Held = std::move(*It);
            L.erase(It);
        }
    }
    Present = 0;
}

void TInsDelFieldOperation::PutIn() {
    if (Marks & fmStart) StartSkip = InsertMark(*Doc, Field, true, StartPar, StartChar, StartSkip);
    if (Marks & fmEnd) EndSkip = InsertMark(*Doc, Field, false, EndPar, EndChar, EndSkip);
    if (Marks == fmBoth && Held) {
        Doc->Fields.push_back(std::move(Held));
        Doc->SetFlag(dfFieldListUnsorted);
    }
    Present = 1;
}

// ---- Code and type steps -------------------------------------------------------------------

void TEditFieldOperation::Undo() {
    std::swap(Field->Code, Code);
    Doc->SetFlag(dfFieldPositionsStale);
}

void TChangeFieldPropsOperation::Undo() {
    std::swap(Field->FieldType, FieldType);
    std::swap(Field->Code, Code);
    Doc->SetFlag(dfFieldPositionsStale);
}

// ---- Changing fields (TDoc) ------------------------------------------------------------------

namespace {

// The caret and selection stay as they were: they are the operation's after the edit.
void KeepCaretAndSelection(TDoc& Doc) {
    Doc.StepUpdate->Caret = Doc.Caret;
    Doc.StepUpdate->Selection->Assign(*Doc.Selection);
    Doc.MergePendingUpdate();
}

} // namespace

void TDoc::SetFieldMark(TField* Field, int32_t P, int32_t Char, int32_t SkipCount, bool Remove,
                        uint8_t WhichMark) {
    if (!Field) return;
    auto Step = std::make_unique<TInsDelFieldOperation>(this, Field, Remove,
                                                        WhichMark == 0 ? fmStart : fmEnd, P, Char,
                                                        SkipCount, P, Char, SkipCount);
    Step->Redo();
    AddSubOperation(std::move(Step));
    SetFlag(dfFieldPositionsStale);
}

TField* TDoc::InsertFieldMarks(std::unique_ptr<TField> Field, int32_t FromPar, int32_t FromChar,
                               int32_t ToPar, int32_t ToChar) {
    TField* F = Field.get();
    if (!F) return nullptr;
    auto Step = std::make_unique<TInsDelFieldOperation>(this, std::move(Field), fmBoth, FromPar,
                                                        FromChar, 0, ToPar, ToChar, FieldMarksAll);
    Step->Redo();
    AddSubOperation(std::move(Step));
    SetFlag(dfFieldPositionsStale);
    return F;
}

void RemoveFieldMarks(TDoc& Doc, TField* Field, int32_t StartPar, int32_t EndPar) {
    auto Step = std::make_unique<TInsDelFieldOperation>(&Doc, Field, true, fmBoth, StartPar, 0, 0,
                                                        EndPar, 0, 0);
    Step->Redo();
    Doc.AddSubOperation(std::move(Step));
    Doc.SetFlag(dfFieldPositionsStale);
}

void TDoc::RemoveField(TField* Field) {
    // A field that is no longer in the document (a stale choice) has no marks to take out.
    if (!HasField(Field)) return;
    const TDocRange R = GetFieldRange(Field);
    RemoveFieldMarks(*this, Field, R.From.Par, R.To.Par);
    KeepCaretAndSelection(*this);
}

void TDoc::EditFieldCode(TField* Field, const std::string& NewCode) {
    if (!Field) return;
    auto Step = std::make_unique<TEditFieldOperation>(this, Field, NewCode);
    Step->Redo();
    AddSubOperation(std::move(Step));
    KeepCaretAndSelection(*this);
}

void TDoc::InsertFieldOfType(uint8_t FieldType, const std::string& Arguments, TField*& Field) {
    TMemory Placeholder;
    Placeholder.AppendByte(FieldType == ftNumWords ? 'a' : '?');
    TypeFormattedText(Placeholder, 0);
    Selection->Clear();
    StepUpdate->Selection->Clear();
    auto F = std::make_unique<TField>();
    F->Kind = fkField;
    F->FieldType = FieldType;
    F->Code = FieldKeyword(FieldType);
    if (!Arguments.empty()) F->Code += " " + Arguments;
    const TDocPos End = Caret;
    auto Step = std::make_unique<TInsDelFieldOperation>(this, std::move(F), fmBoth, End.Par,
                                                        std::max(0, End.Char - 1), FieldMarksAll,
                                                        End.Par, End.Char, 0);
    Field = Step->Field;
    Step->Redo();
    AddSubOperation(std::move(Step));
    SetFlag(dfFieldPositionsStale);
    StepUpdate->Caret = End;
    MergePendingUpdate();
}

void TDoc::RemoveTocField(TField* Field) {
    if (!Field) return;
    UpdateFieldPositions();
    const TDocRange R = Field->Range;
    std::vector<TField*> Inside;
    for (const auto& F : Fields)
        if (F.get() != Field && F->Kind == fkField &&
            (F->FieldType == ftPageRef || F->FieldType == ftHyperlink) &&
            ComparePos(R.From, F->Range.From) <= 0 && ComparePos(F->Range.From, R.To) < 0)
            Inside.push_back(F.get());
    RemoveField(Field);
    for (TField* F : Inside)
        RemoveField(F);
}

void TDoc::ChangeFieldTypes(const std::vector<TField*>& List, uint8_t Type,
                            const std::vector<std::string>& Switches) {
    for (size_t i = List.size(); i-- > 0;) {
        TField* F = List[i];
        if (!F) continue;
        std::string Code = FieldKeyword(Type);
        if (i < Switches.size() && !Switches[i].empty()) Code += " " + Switches[i];
        auto Step = std::make_unique<TChangeFieldPropsOperation>(this, F, Type, std::move(Code));
        Step->Redo();
        AddSubOperation(std::move(Step));
        TFieldTypeSet Types;
        Types.set(Type);
        UpdateFields(GetFieldRange(F), Types);
    }
}

// ---- Opcodes -------------------------------------------------------------------------------

bool OpEditFieldCode(TDoc& Doc, TOpCall& Call) {
    const TField* F = FieldArg(Call.Args, 0);
    if (!F) return false;
    Doc.EditFieldCode(const_cast<TField*>(F), Call.Args.Get<std::string>(1));
    return true;
}

bool OpInsertField(TDoc& Doc, TOpCall& Call) {
    TField* Field = nullptr;
    Doc.InsertFieldOfType(Call.Args.Get<uint8_t>(0), Call.Args.Get<std::string>(1), Field);
    Call.NewField = Field;
    return true;
}

bool OpRemoveFields(TDoc& Doc, TOpCall&) {
    TDocWindow* W = Doc.Window();
    if (!W) return true;
    const std::vector<TField*> Chosen = W->ChosenFields();
    for (auto It = Chosen.rbegin(); It != Chosen.rend(); ++It)
        Doc.RemoveField(*It);
    return true;
}

bool OpChangeFieldTypes(TDoc& Doc, TOpCall& Call) {
    const auto* Fields = std::any_cast<std::vector<TField*>>(&Call.Args.Get<std::any>(0));
    const auto* Switches = std::any_cast<std::vector<std::string>>(&Call.Args.Get<std::any>(2));
    if (!Fields) return false;
    Doc.ChangeFieldTypes(*Fields, Call.Args.Get<uint8_t>(1),
                         Switches ? *Switches : std::vector<std::string>{});
    return true;
}

} // namespace mv
