// The undo history of a document: opening, filling and recording operations, undo and redo
// with the grouping of typing and deleting, and the markers that tie the history to the last
// save, safe copy and backup.
#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "document/Doc.h"
#include "document/Operations.h"
#include "document/PostActions.h"
#include "foundation/MsgBox.h"
#include "foundation/OptionalMsgs.h"
#include "foundation/Options.h"

namespace mv {

namespace {

// Two operations go together by typing: both caret-after positions in one paragraph, at most
// one character apart.
bool CaretsAdjacent(const TOperation& A, const TOperation& B) {
    return A.CaretAfter.Par == B.CaretAfter.Par &&
           std::abs(A.CaretAfter.Char - B.CaretAfter.Char) < 2;
}

// The words of a field code; a quoted word keeps its spaces and loses its quotes.
std::vector<std::string> FieldCodeWords(const std::string& Code) {
    std::vector<std::string> Words;
    size_t i = 0;
    while (i < Code.size()) {
        if (Code[i] == ' ') {
            ++i;
            continue;
        }
        std::string W;
        if (Code[i] == '"') {
            const size_t End = Code.find('"', i + 1);
            W = Code.substr(i + 1, (End == std::string::npos ? Code.size() : End) - i - 1);
            i = End == std::string::npos ? Code.size() : End + 1;
        } else {
            const size_t End = std::min(Code.find(' ', i), Code.size());
            W = Code.substr(i, End - i);
            i = End;
        }
        Words.push_back(W);
    }
    return Words;
}

// A HYPERLINK field code's address (its first argument) and its "\l" location.
void ParseHyperlinkCode(const std::string& Code, std::string& Address, std::string& Location) {
    Address.clear();
    Location.clear();
    const std::vector<std::string> W = FieldCodeWords(Code);
    bool HaveAddress = false;
    for (size_t i = 1; i < W.size(); ++i) {
        const std::string& A = W[i];
        if (A.size() == 2 && A[0] == '\\') {
            const char S = char(A[1] | 0x20);
            // \l, \o and \t take an argument; \m and \n do not.
            if ((S == 'l' || S == 'o' || S == 't') && i + 1 < W.size()) {
                if (S == 'l') Location = W[i + 1];
                ++i;
            }
        } else if (!HaveAddress) {
            Address = A;
            HaveAddress = true;
        }
    }
}

// The end of every undo and redo: the after-edit update (with the view held still when
// PushNoScroll), the running flags cleared, the modified state, the safe-copy flag measured
// against SafeCopyRef, and the background spellcheck restarted. The caller's sensitive
// operation ends after it.
void EndHistoryMove(TDoc& D, bool PushNoScroll, bool WithUpdate, int32_t SafeCopyRef) {
    {
        TFlagScope NoScroll(D);
        if (PushNoScroll) NoScroll.On(dfNoScrollToCaret);
        if (WithUpdate) D.UpdateAfterEdit();
    }
    D.ClearFlag(dfUndoRunning);
    D.ClearFlag(dfUndoRedoRunning);
    D.ClearFlag(dfTypingScroll);
    if (WithUpdate) {
        D.SetModified(D.UndoIndex != D.SavedUndoIndex);
        if (!D.Flag(dfPartnerUndo)) MainWindowRefresh().UpdateUI();
    }
    D.SetFlag(dfSafeCopyDue, D.UndoIndex != SafeCopyRef);
    // Field positions are rebuilt on demand. The note order is as the replayed steps left it
    // (every step that moves field marks or paragraphs marks it stale), so that the first
    // insertion after an undo or redo of typing does not walk the whole document.
    const bool NoteOrderStale = D.NoteOrderStale;
    D.SetFlag(dfFieldPositionsStale);
    D.NoteOrderStale = NoteOrderStale;
    D.ClearFlag(dfUntouched);
    ProofingServices().RestartBackgroundSpellcheck(D);
}

}  // namespace

void TDoc::BeginOperation(TOperation* Op) {
    OpenOperations.push_back(Op);
    CurrentOperation = Op;
}

void TDoc::AddSubOperation(std::unique_ptr<TSubOperation> Step) {
    if (CurrentOperation) CurrentOperation->SubOperations.push_back(std::move(Step));
    // Without an operation the step was applied and is simply not recorded.
}

void TDoc::EndOperation() {
    if (!OpenOperations.empty()) OpenOperations.pop_back();
    CurrentOperation = OpenOperations.empty() ? nullptr : OpenOperations.back();
}

TOperation* TDoc::LastOperation() const {
    return UndoList.empty() ? nullptr : UndoList.back().get();
}

std::vector<TField*> TDoc::CollectTocBookmarks(const TDocRange& TocRange) const {
    std::vector<TField*> Result;
    auto Add = [&Result](TField* F) {
        if (std::find(Result.begin(), Result.end(), F) == Result.end()) Result.push_back(F);
    };
    auto BookmarkNamed = [this](const std::string& Name) -> TField* {
        for (const auto& F : Fields)
            if (F->Kind == fkBookmark && F->Code == Name) return F.get();
        return nullptr;
    };
    for (auto It = Fields.rbegin(); It != Fields.rend(); ++It) {
        TField* F = It->get();
        if (F->Kind == fkField && F->FieldType == ftHyperlink &&
            ComparePos(TocRange.From, F->Range.From) <= 0 &&
            ComparePos(F->Range.From, TocRange.To) < 0) {
            std::string Address, Location;
            ParseHyperlinkCode(F->Code, Address, Location);
            if (Address.empty() && !Location.empty())
                if (TField* B = BookmarkNamed(Location)) Add(B);
        } else if (F->Kind == fkBookmark && ComparePos(F->Range.From, TocRange.From) == 0) {
            Add(F);
        }
    }
    return Result;
}

bool TDoc::AskRemoveTocBookmarks(const std::vector<TField*>& Bookmarks,
                                 const std::function<bool(TField*)>& RemoveBookmark) {
    if (Bookmarks.empty()) return false;
    if (ShowOptionalMsgDlg(OptionalMsgTexts[16], mtConfirmation, 16) != mrYes) return false;
    for (TField* B : Bookmarks)
        if (RemoveBookmark && RemoveBookmark(B))
            if (TOperation* Op = LastOperation()) Op->UndoWithPrevious = 1;
    return true;
}

void TDoc::RecordOperation(std::unique_ptr<TOperation> Op) {
    if (!Op || Op->IsEmpty()) return;
    // Invariant: the undo index names the last operation done (-1: none), and an operation
    // records a caret inside the document: undo and redo put the caret back there.
    assert(UndoIndex >= -1 && UndoIndex < int32_t(UndoList.size()));
    assert(ParCount() == 0 || PosInDocument(Caret));
    SetModified(true);
    if (Selection) Op->SelAfter.Assign(*Selection);
    Op->CaretAfter = Caret;
    Op->FollowCaret = Flag(dfNoScrollToCaret) ? 0 : 1;
    for (int32_t* Marker : {&SavedUndoIndex, &SafeCopyUndoIndex, &BackupUndoIndex})
        if (*Marker != NotSet && *Marker > UndoIndex) *Marker = NotSet;
    UndoList.resize(size_t(UndoIndex + 1));
    UndoList.push_back(std::move(Op));
    ++UndoIndex;
    SetFlag(dfSafeCopyDue);
    ClearFlag(dfUntouched);
    MainWindowRefresh().RequestUpdateUI();
}

void TDoc::Undo(bool WithUpdate) {
    TSensitiveOpScope Sensitive(*this);
    SetFlag(dfUndoRunning);
    SetFlag(dfUndoRedoRunning);
    int32_t Done = 0, Separators = 0;
    TOperation* LastDone = nullptr;
    while (UndoIndex >= 0) {
        TOperation* Op = UndoList[size_t(UndoIndex)].get();
        Op->Undo();
        LastDone = Op;
        --UndoIndex;
        if (Op->TypedSeparator) ++Separators;
        TOperation* Prev = UndoIndex >= 0 ? UndoList[size_t(UndoIndex)].get() : nullptr;
        bool Together = false;
        if (Prev && Options.Edit.GroupUndo && Prev->GroupCategory == Op->GroupCategory &&
            CaretsAdjacent(*Prev, *Op)) {
            Together = (Prev->TypedWordChar && Op->TypedWordChar) ||
                       (Prev->TypedWordChar && Op->TypedSeparator && Done == 0 &&
                        Separators == 1) ||
                       (Prev->TypedSeparator && Op->TypedWordChar && Separators == 0);
        }
        if (!Together && Prev && Op->UndoWithPrevious) Together = true;
        ++Done;
        if (!Together) break;
    }
    if (Done == 1 && LastDone && (LastDone->TypedWordChar || LastDone->TypedSeparator))
        SetFlag(dfTypingScroll);
    EndHistoryMove(*this, LastDone && !LastDone->FollowCaret, WithUpdate, SafeCopyUndoIndex);
}

void TDoc::Redo() {
    TSensitiveOpScope Sensitive(*this);
    SetFlag(dfUndoRedoRunning);
    int32_t Done = 0, Separators = 0;
    TOperation* LastDone = nullptr;
    const int32_t Count = int32_t(UndoList.size());
    while (UndoIndex < Count - 1) {
        TOperation* Op = UndoList[size_t(UndoIndex + 1)].get();
        Op->Redo();
        LastDone = Op;
        ++UndoIndex;
        const int32_t S = Separators + (Op->TypedSeparator ? 1 : 0);
        TOperation* Next = UndoIndex + 1 < Count ? UndoList[size_t(UndoIndex + 1)].get() : nullptr;
        bool Together = false;
        if (Next && Options.Edit.GroupUndo && Next->GroupCategory == Op->GroupCategory &&
            CaretsAdjacent(*Op, *Next)) {
            Together = (Op->TypedWordChar && Next->TypedWordChar) ||
                       (Op->TypedWordChar && Next->TypedSeparator && S == 0) ||
                       (Op->TypedSeparator && Next->TypedWordChar && Done == 0 && S == 1);
        }
        if (!Together && Next && Next->UndoWithPrevious) Together = true;
        Separators = S;
        ++Done;
        if (!Together) break;
    }
    if (Done == 1 && LastDone && (LastDone->TypedWordChar || LastDone->TypedSeparator))
        SetFlag(dfTypingScroll);
    EndHistoryMove(*this, LastDone && !LastDone->FollowCaret, true, SafeCopyUndoIndex);
}

void TDoc::UndoAll() {
    TSensitiveOpScope Sensitive(*this);
    SetFlag(dfUndoRunning);
    SetFlag(dfUndoRedoRunning);
    TOperation* Oldest = nullptr;
    for (; UndoIndex >= 0; --UndoIndex) {
        Oldest = UndoList[size_t(UndoIndex)].get();
        Oldest->Undo();
    }
    UndoIndex = -1;
    EndHistoryMove(*this, !Oldest || !Oldest->FollowCaret, true, SafeCopyUndoIndex);
}

void TDoc::RedoAll() {
    TSensitiveOpScope Sensitive(*this);
    SetFlag(dfUndoRedoRunning);
    TOperation* Newest = nullptr;
    const int32_t Count = int32_t(UndoList.size());
    while (UndoIndex < Count - 1) {
        Newest = UndoList[size_t(UndoIndex + 1)].get();
        Newest->Redo();
        ++UndoIndex;
    }
    UndoIndex = Count - 1;
    // Here a safe copy is due when the state differs from the one saved.
    EndHistoryMove(*this, Newest && !Newest->FollowCaret, true, SavedUndoIndex);
}

uint32_t TDoc::GetLastOperationSerial() const {
    return UndoList.empty() ? 0 : UndoList.back()->SerialNumber;
}

uint32_t TDoc::GetRedoOperationSerial() const {
    const int32_t Next = UndoIndex + 1;
    return Next >= 0 && Next < int32_t(UndoList.size()) ? UndoList[size_t(Next)]->SerialNumber
                                                        : 0;
}

void TDoc::ClearUndoHistory() {
    for (int32_t* Marker : {&SavedUndoIndex, &SafeCopyUndoIndex, &BackupUndoIndex})
        if (*Marker != NotSet) *Marker = UndoIndex < *Marker ? *Marker - UndoIndex - 1 : NotSet;
    // Freed last first; the redo part stays.
    for (int32_t i = UndoIndex; i >= 0; --i) UndoList[size_t(i)].reset();
    UndoList.erase(UndoList.begin(), UndoList.begin() + (UndoIndex + 1));
    UndoIndex = -1;
    MainWindowRefresh().RequestUpdateUI();
}

void TDoc::ClearRedo() {
    for (int32_t* Marker : {&SavedUndoIndex, &SafeCopyUndoIndex, &BackupUndoIndex})
        if (*Marker != NotSet && *Marker > UndoIndex) *Marker = NotSet;
    while (int32_t(UndoList.size()) > UndoIndex + 1) UndoList.pop_back();
    MainWindowRefresh().RequestUpdateUI();
}

}  // namespace mv
