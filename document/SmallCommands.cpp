#include "document/SmallCommands.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <memory>
#include <string>

#include "document/CommandMethods.h"
#include "document/Doc.h"
#include "document/FormatSteps.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/PostActions.h"
#include "foundation/FormatDescr.h"
#include "foundation/SystemRoutines.h"
#include "foundation/TabTables.h"
#include "platform/base/Clock.h"

namespace mv {

namespace {

TEditingTickSource EditingTickSource = nullptr;

uint32_t EditingTicks() {
    return EditingTickSource ? EditingTickSource() : platform::GetTickCount();
}

// A paragraph-format request whose only set field is Field.
TParFormat SmallOneFieldRequest(int32_t TParFormat::*Field, int32_t Value) {
    TParFormat F;
    ResetParFormat(F);
    F.*Field = Value;
    return F;
}

void SmallFormatParagraphs(TDoc& Doc, int32_t FromPar, int32_t ToPar, const TParFormat& F) {
    TDocRange R;
    MakeRange(FromPar, 0, ToPar, 0, R);
    Doc.FormatParagraphs(nullptr, &R, F);
}

// Typed text inserted at a position with edit flags 0, in the formats typing there uses.
void SmallTypeAt(TDoc& Doc, int32_t Par, int32_t Char, const std::string& Text) {
    TDocPos Pos;
    MakePos(Par, Char, Pos);
    Doc.UpdateInsertFormat(Pos, false);
    TMemory Bytes;
    Bytes.Append(Text.data(), int32_t(Text.size()));
    Doc.InsertFormattedText(Bytes, Pos, 0);
}

// The last character of the caret's line (the paragraph mark on its last line).
int32_t SmallCaretLineEnd(TDoc& Doc) {
    TPar& P = Doc.Par(Doc.Caret.Par);
    if (P.Lines.empty()) return P.CharCount() - 1;
    const int32_t L = Doc.Caret.Line >= 0 && Doc.Caret.Line < P.LineCount()
                          ? Doc.Caret.Line
                          : P.FindLine(Doc.Caret.Char, 0, false);
    const TLine& Line = *P.Lines[size_t(std::clamp(L, 0, P.LineCount() - 1))];
    return std::clamp(Line.FirstChar + Line.CharCount - 1, 0, P.CharCount() - 1);
}

// Actions 4 and 5: the tab stops of the request's paragraph, changed, for the selected
// paragraphs.
void SmallClickAndTypeTabs(TDoc& Doc, int32_t ParIndex, const TClickAndTypeAction& A) {
    if (!TabManager) return;
    TTabTable Table;
    if (const TTabTable* Own = TabManager->GetTable(Doc.Par(ParIndex).ParFormat.TabTable))
        Table.Assign(*Own);
    if (A.Code == 4) {
        while (!Table.IsEmpty() && TabPosition(Table.Tabs.back()) >= A.Value)
            Table.Tabs.pop_back();
    } else {
        Table.DeleteAt(A.Value);
        Table.Add(PackTabStop(A.Value, A.TabKind, tlNone));
        Table.Sort();
    }
    TFormatTabsRequest Request;
    Request.DefaultTab = Doc.DefaultTab;
    Request.TabTable = TabManager->RegisterTable(Table);
    Doc.FormatTabs(Request);
}

bool OpChangeDefaultLanguage(TDoc& Doc, TOpCall& Call) {
    Doc.ChangeDefaultLanguage(Call.Args.Get<int32_t>(0));
    return true;
}

bool OpClickAndTypeFormat(TDoc& Doc, TOpCall& Call) {
    const auto* Request = std::any_cast<TClickAndTypeRequest>(&Call.Args.Get<std::any>(0));
    if (!Request) return false;
    Doc.ClickAndTypeFormat(*Request);
    return true;
}

} // namespace

TEditingTickSource SetEditingTickSource(TEditingTickSource Source) {
    const TEditingTickSource Old = EditingTickSource;
    EditingTickSource = Source;
    return Old;
}

void RegisterSmallCommandMethods(TOpMethodTable& Table) {
    Table[opChangeDefaultLanguage] = &OpChangeDefaultLanguage;
    Table[opClickAndTypeFormat] = &OpClickAndTypeFormat;
}

// ---- Default language ----------------------------------------------------------------------

void TDoc::ChangeDefaultLanguage(int32_t Lang) {
    if (Lang == DefaultLanguage || OpenOperations.empty()) return;
    auto Step = std::make_unique<TChangeDefLangOperation>(this, Lang);
    Step->Redo();
    AddSubOperation(std::move(Step));
    KeepSelectionInUpdate(*this);
}

// ---- Click & Type --------------------------------------------------------------------------

void TDoc::ClickAndTypeFormat(const TClickAndTypeRequest& Request) {
    auto ValidPar = [this](int32_t P) { return P >= 0 && P < ParCount(); };
    for (const TClickAndTypeAction& A : Request.Actions) {
        switch (A.Code) {
        case 0: {
            if (A.Value <= 0 || !ValidPar(Caret.Par)) break;
            const int32_t CaretPar = Caret.Par;
            std::string Breaks;
            for (int32_t i = 0; i < A.Value; ++i)
                Breaks += "\r\n";
            SmallTypeAt(*this, CaretPar, SmallCaretLineEnd(*this), Breaks);
            ClearFlag(dfTypingFormatHeld);
            // The new empty lines belong to no list.
            const int32_t Last = std::min(Request.Par, ParCount() - 1);
            if (CaretPar + 1 <= Last)
                SmallFormatParagraphs(*this, CaretPar + 1, Last,
                                      SmallOneFieldRequest(&TParFormat::List, 0));
            break;
        }
        case 1:
        case 2:
            if (!ValidPar(Request.Par)) break;
            SmallFormatParagraphs(*this, Request.Par, Request.Par,
                                  SmallOneFieldRequest(A.Code == 1 ? &TParFormat::Alignment
                                                                   : &TParFormat::FirstIndent,
                                                       A.Value));
            break;
        case 3:
            if (!ValidPar(Request.Par)) break;
            SmallTypeAt(*this, Request.Par,
                        std::clamp(A.Value, 0, Par(Request.Par).CharCount() - 1), "\t");
            break;
        case 4:
        case 5:
            if (ValidPar(Request.Par)) SmallClickAndTypeTabs(*this, Request.Par, A);
            break;
        case 6:
            PendingUpdate->Caret.Char = A.Value;
            break;
        default:
            break;
        }
    }
    PendingUpdate->Selection->Clear();
}

// ---- Going back to the last edit -------------------------------------------------------------

void TDoc::GoToLastEdit() {
    TDocPos Target;
    if (UndoIndex < 0) {
        if (UndoList.empty()) {
            SetCaret(5);
            return;
        }
        Target = UndoList.front()->CaretBefore;
    } else {
        Target = UndoList[size_t(std::min<int32_t>(UndoIndex, int32_t(UndoList.size()) - 1))]
                     ->CaretAfter;
    }
    TDocRange Story;
    GetCurrentStoryRange(Story);
    if (Target.Par < Story.From.Par || Target.Par > Story.To.Par) return;
    SetCaretAt(Target.Par, Target.Char, Target.Line, 5);
}

// ---- Editing time ----------------------------------------------------------------------------

void TDoc::AddEditingTime() {
    const uint32_t Now = EditingTicks();
    const uint32_t Since = Now - LastEditingTick; // wraps like the tick count
    EditingMs += EditingTimeStarted && Since <= EditingPauseMs ? Since : EditingActionMs;
    LastEditingTick = Now;
    EditingTimeStarted = true;
}

void TDoc::StoreEditingTime() {
    // Whole seconds, halves to even.
    const long double Seconds = EditingMs / 1000;
    long double Whole = std::floor(Seconds);
    const long double Fraction = Seconds - Whole;
    if (Fraction > 0.5L || (Fraction == 0.5L && std::fmod(Whole, 2.0L) != 0)) Whole += 1;
    const int32_t Stored = Whole >= 2147483647.0L ? 2147483647 : int32_t(Whole);
    OpenDocList().StoreEditingTime(FileName, Stored, Revisions, DateToDayNumber(NowDateTime()));
}

void TDoc::SetWritingStats(long double Ms, int32_t RevisionCount) {
    EditingMs = Ms;
    Revisions = RevisionCount;
}

void TDoc::ResetWritingStats() {
    EditingMs = 0;
    Revisions = 0;
    LastEditingTick = 0;
    EditingTimeStarted = false;
}

// ---- Lists -----------------------------------------------------------------------------------

bool TDoc::IsSameList(int32_t ParA, int32_t ParB) const {
    if (ParA < 0 || ParA >= ParCount() || ParB < 0 || ParB >= ParCount()) return false;
    const TParFormat& A = Par(ParA).ParFormat;
    return A.HasList() && Par(ParB).ParFormat.List == A.List;
}

// ---- Language ---------------------------------------------------------------------------------

TPerformResult SetSelectionLanguage(TDoc& Doc, int32_t Language) {
    TCharFormat Change;
    ResetCharFormat(Change);
    Change.Language = Language;
    CharFormatDiff(Change, Doc.CurCharFormat);
    if (IsCharFormatEmpty(Change)) return {};
    const TOpArg Fragment = Doc.Selection ? TOpArg(Doc.Selection.get()) : TOpArg(std::monostate{});
    TOpKindScope Named(Doc, okChangeLanguage);
    return Doc.PerformOperation(opFormatFont,
                                TOpArgs{Fragment, std::monostate{}, Change, uint8_t(0)});
}

} // namespace mv
