#include "docwindow/DididoVori.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/DocObjects.h"
#include "document/FormatSteps.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/ReplaceText.h"
#include "document/Services.h"
#include "document/TextSteps.h"
#include "docwindow/Hooks.h"
#include "files/DocFileServices.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/Hooks.h"
#include "files/InsertFile.h"
#include "files/LoadDocument.h"
#include "foundation/MsgBox.h"
#include "foundation/OptionalMsgs.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "platform/base/Encoding.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Folders.h"

namespace mv {

namespace {

constexpr uint8_t KindPaste = 13;
constexpr uint8_t KindDeleteText = 20;
constexpr int32_t SoundCollected = 2380;

const char* const EmptyBankRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 }";

// The paragraph holds more than its paragraph end.
bool HoldsText(const TDoc& D, int32_t Par) {
    return Par >= 0 && Par < D.ParCount() && D.Par(Par).CharCount() > 1;
}

// The last paragraph of the body.
int32_t LastBodyPar(const TDoc& D) {
    return std::max(0, D.StoryCounts[stBody] - 1);
}

// The body of the document without its final paragraph end.
TDocRange ContentRange(const TDoc& D) {
    TDocRange R;
    const int32_t Last = LastBodyPar(D);
    MakeRange(0, 0, Last, std::max(0, D.Par(Last).CharCount() - 1), R);
    return R;
}

// Paragraph ends a range takes along.
int32_t ParEndsIn(const TDocRange& R) {
    return std::max(0, R.To.Par - R.From.Par);
}

// A range of Doc written as RTF and read into the windowless document W; false when either
// fails.
bool ReadRangeInto(TDoc& Doc, const TDocRange& Range, TDoc& W) {
    TMemory Rtf;
    if (!FileDocServices().SaveRange(Doc, Range, 0, Rtf)) return false;
    int32_t Format = 0, Pars = 0;
    DocFiles(W).NoProgress = true;
    return FileDocServices().LoadDocument(W, {}, &Rtf, Format, Pars);
}

// Gives the windowless document's whole text the language.
void SetLanguage(TDoc& W, int32_t Language) {
    if (Language == 0) return;
    {
        TFlagScope NoRepaint(W, dfNoSelectionRepaint);
        W.SelectAll();
    }
    TCharFormat Lang;
    ResetCharFormat(Lang);
    Lang.Language = Language;
    W.FormatFont(W.Selection.get(), nullptr, 0, Lang);
}

// Types the converted content of W at the caret of D inside D's open operation.
void InsertLoaded(TDoc& D, TDoc& W, int32_t ParMarks, uint16_t Edit) {
    TMemory T;
    THeldObjects Objects;
    D.InsertDocument(W, ParMarks, T, Objects);
    if (T.Size == 0) return;
    TFlagScope Paste(D, dfPasteRunning);
    D.UpdateInsertFormat(D.Caret, false);
    if (W.FormatCode < dfmtText) {
        AppendFormatAfterInsertion(D, T, DefaultCharFormat);
        D.TypeText(T, ParMarks, Edit, &Objects);
    } else {
        D.TypeFormattedText(T, Edit);
    }
    Paste.Close();
    D.MergeInsertedLists(nullptr);
}

// Records a finished operation of the bank (or frees an empty one).
bool RecordOp(TDoc& D, std::unique_ptr<TOperation> Op, const TCompoundFragment& SelBefore) {
    if (Op->IsEmpty()) return false;
    D.ClearFlag(dfTypingFormatHeld);
    Op->Finish();
    D.UpdateAfterEdit();
    if (D.Flag(dfNoWindow)) return true;
    Op->SelBefore.Assign(SelBefore);
    D.RecordOperation(std::move(Op));
    D.SetFlag(dfCommandRecorded);
    return true;
}

std::unique_ptr<TDididoVori>& StandingSlot() {
    static std::unique_ptr<TDididoVori> Bank;
    return Bank;
}

} // namespace

TDididoVori::TDididoVori(TDoc* SourceDoc) : Source(SourceDoc) {
    Reset();
}

TDididoVori::~TDididoVori() = default;

void TDididoVori::HideWindow() {
    // The open documents lend the bank's document while its window is shown: it leaves them
    // (its window hidden) before it goes.
    if (Bank && OpenDocList().IsOpenDocument(*Bank))
        DocWindowServices().Documents->CloseDocument(*Bank);
}

void TDididoVori::BuildFromRtf(const std::string& Rtf) {
    auto D = std::make_unique<TDoc>(false);
    TDocFiles& F = DocFiles(*D);
    // The bank ends with a paragraph mark, as a document read into a window does: appending
    // types paragraph breaks before that mark.
    F.NoQuestions = F.NoProgress = F.CompleteLastPar = true;
    TDocOpeningOptions O;
    O.Source = 1;
    O.Format = dfmtRtf;
    O.Buffer = reinterpret_cast<const uint8_t*>(Rtf.data());
    O.Size = int32_t(Rtf.size());
    if (!LoadDocument(*D, O)) {
        // The empty bank itself always reads.
        D = std::make_unique<TDoc>(false);
        DocFiles(*D).NoQuestions = DocFiles(*D).CompleteLastPar = true;
        O.Buffer = reinterpret_cast<const uint8_t*>(EmptyBankRtf);
        O.Size = int32_t(std::char_traits<char>::length(EmptyBankRtf));
        O.Format = dfmtRtf;
        LoadDocument(*D, O);
    }
    Bank = std::move(D);
}

void TDididoVori::MarkAsBank() {
    Bank->FileName = DididoVoriName;
    Bank->FormatCode = 0;
    Bank->ViewMode = Options.NewDoc.ViewMode == vmDraft ? vmDraft : vmPrintLayout;
    Bank->SetModified(false);
}

void TDididoVori::Reset() {
    HideWindow();
    Bank.reset();
    if (Source) {
        BuildFromRtf(EmptyBankRtf);
        // The page settings of the section at the start of the source's selection.
        TDocPos At = Source->Caret;
        if (Source->HasSelection()) At = Source->Selection->First()->From;
        if (TSection* S = Source->SectionOfPar(At.Par))
            if (!Bank->Sections.empty()) Bank->Sections.front()->PageSetup = S->PageSetup;
    } else {
        std::unique_ptr<TDoc> Owned;
        std::string Rtf;
        if (TDoc* T =
                DocWindowServices().Documents->OpenTemplateDoc(DididoVoriTemplateName, Owned)) {
            TDocRange Whole;
            T->GetMainTextRange(Whole);
            TMemory M;
            if (FileDocServices().SaveRange(*T, Whole, 0, M))
                Rtf.assign(reinterpret_cast<const char*>(M.Data), size_t(M.Size));
        }
        BuildFromRtf(Rtf.empty() ? std::string(EmptyBankRtf) : Rtf);
    }
    MarkAsBank();
}

bool TDididoVori::LoadFile(const std::string& FileName) {
    platform::TFileInfo Info;
    if (FileName.empty() || !platform::GetFileInfo(FileName, Info, false)) return false;
    auto D = std::make_unique<TDoc>(false);
    TDocFiles& F = DocFiles(*D);
    F.NoQuestions = F.NoProgress = true;
    TDocOpeningOptions O;
    O.FileName = FileName;
    O.Format = dfmtDetect;
    if (!LoadDocument(*D, O)) return false;
    F.CloseFile();
    Bank = std::move(D);
    MarkAsBank();
    DocFiles(*Bank).ReadOnly = false;
    return true;
}

bool TDididoVori::IsEmpty() const {
    return Bank->StoryCounts[stBody] <= 1 && !HoldsText(*Bank, 0);
}

bool TDididoVori::HasContent() const {
    return !IsEmpty() || Bank->Par(0).ParFormat.HasList();
}

bool TDididoVori::AppendSelection(TDoc& Doc) {
    TDoc& B = *Bank;
    const TCompoundFragment Sel = *Doc.GetSelectionFragment();
    bool Appended = false;
    for (int32_t i = 0; i < Sel.Count(); ++i) {
        const TDocRange Range = *Sel.Ranges(i);
        if (IsRangeEmpty(Range)) continue;
        TDoc W(true);
        if (!ReadRangeInto(Doc, Range, W)) break;
        SetLanguage(W, B.DefaultLanguage);
        if (B.EditedHeaderFooter) B.ToggleHeaderFooter(nullptr, 0, nullptr);
        try {
            const TCompoundFragment Before(*B.Selection);
            TSensitiveOpScope Sensitive(B);
            auto Op = std::make_unique<TOperation>(&B, KindPaste);
            {
                TOperationScope Open(B, Op.get());
                TMemory T;
                THeldObjects Objects;
                const int32_t ParMarks = ParEndsIn(Range);
                B.InsertDocument(W, ParMarks, T, Objects);
                const int32_t Last = LastBodyPar(B);
                const TDocPos End{Last, B.Par(Last).CharCount() - 1};
                B.ClearSelection(2);
                B.Caret = End;
                // One break when the last paragraph holds text; each further line of a column
                // block starts a paragraph of its own.
                int32_t Breaks = HoldsText(B, Last) ? 1 : 0;
                if (Sel.ColumnBlock && i > 0) Breaks = std::max(Breaks, 1);
                TMemory Stream;
                for (int32_t n = 0; n < Breaks; ++n) {
                    AppendControlRecord(Stream, rcSpecialChar, scParMark);
                    Stream.AppendByte(StreamParEnd);
                }
                if (Stream.Size) {
                    B.UpdateInsertFormat(B.Caret, false);
                    B.TypeText(Stream, Breaks, 0);
                }
                if (T.Size) {
                    TFlagScope Paste(B, dfPasteRunning);
                    B.UpdateInsertFormat(B.Caret, false);
                    const uint16_t Edit = Options.Edit.WiseCutPaste ? efAdjustSpaces : 0;
                    if (W.FormatCode < dfmtText) {
                        AppendFormatAfterInsertion(B, T, DefaultCharFormat);
                        B.TypeText(T, ParMarks, Edit, &Objects);
                    } else {
                        B.TypeFormattedText(T, Edit);
                    }
                    Paste.Close();
                    B.MergeInsertedLists(nullptr);
                }
            }
            Appended = RecordOp(B, std::move(Op), Before) || Appended;
        } catch (const std::exception&) {
            Reset();
            return Appended;
        }
    }
    return Appended;
}

// The bank takes a copy of the template's style sheet, as a step of the open operation. The
// list definitions its list styles use are copied into the bank (styles sharing a list share
// one copy) and the styles point at the copies: the template's own go with the template.
static void TakeTemplateStyles(TDoc& B, const TDoc& T) {
    if (!T.Styles || T.Styles->Count() == 0) return;
    auto Info = std::make_unique<TFormatStyleListInfo>();
    Info->Styles = std::make_unique<TStyleList>(&B);
    Info->Styles->Assign(*T.Styles);
    std::vector<TAutoList*> Added;
    CopyImportedListsIntoDoc(B, *Info->Styles, &Added);
    if (!Added.empty()) B.AddSubOperation(std::make_unique<TAddListsOperation>(&B, Added));
    B.FormatStyleList(nullptr, nullptr, std::move(Info));
}

bool TDididoVori::Clear() {
    if (!HasContent()) return false;
    TDoc& B = *Bank;
    try {
        const TCompoundFragment Before(*B.Selection);
        TSensitiveOpScope Sensitive(B);
        auto Op = std::make_unique<TOperation>(&B, KindDeleteText);
        {
            TOperationScope Open(B, Op.get());
            B.ClearSelection(2);
            const TDocRange R = ContentRange(B);
            B.Caret = R.From;
            if (!IsRangeEmpty(R)) {
                TFlagScope WholeStory(B, dfStoryEmptied);
                B.DeleteText(nullptr, R.From, R.To, 0);
            }
            // The first paragraph takes the template's first paragraph format, the first section
            // its section format and page settings.
            std::unique_ptr<TDoc> Owned;
            if (TDoc* T =
                    DocWindowServices().Documents->OpenTemplateDoc(DididoVoriTemplateName, Owned)) {
                if (!T->Sections.empty() && !B.Sections.empty()) {
                    B.Sections.front()->Format = T->Sections.front()->Format;
                    B.Sections.front()->PageSetup = T->Sections.front()->PageSetup;
                }
                TakeTemplateStyles(B, *T);
                TParFormat P = T->Par(0).ParFormat;
                P.Style =
                    (P.Style >= 0 && P.Style < B.Styles->Count() && P.Style < T->Styles->Count() &&
                     (*B.Styles)[P.Style].Name == (*T->Styles)[P.Style].Name)
                        ? P.Style
                        : 0;
                // A list style brings its list to the paragraph; no other list stays.
                const TStyle* Style =
                    B.Styles->IsValidIndex(P.Style) ? &(*B.Styles)[P.Style] : nullptr;
                const bool ListStyle = Style && Style->HasListFormat();
                P.List = ListStyle ? Style->ParFormat.List : 0;
                P.ListLevel = ListStyle && Style->ParFormat.ListLevel != NotSet
                                  ? Style->ParFormat.ListLevel
                                  : 0;
                TDocRange First;
                MakeRange(0, 0, 0, 0, First);
                B.FormatParagraphs(nullptr, &First, P);
                // The empty paragraph takes the character format of the template's text start,
                // in the bank's coding language when it has one.
                TCharFormat C;
                T->GetCharFormatAt(TDocPos{0, 0}, C);
                if (B.DefaultLanguage != 0) C.Language = B.DefaultLanguage;
                TDocRange Mark;
                MakeRange(0, 0, 0, B.Par(0).CharCount(), Mark);
                B.FormatFont(nullptr, &Mark, 0, C);
            } else if (B.Par(0).ParFormat.HasList()) {
                TParFormat P;
                ResetParFormat(P);
                P.List = 0;
                P.ListLevel = 0;
                TDocRange First;
                MakeRange(0, 0, 0, 0, First);
                B.FormatParagraphs(nullptr, &First, P);
            }
            B.Caret = TDocPos{0, 0};
        }
        const bool Done = RecordOp(B, std::move(Op), Before);
        // The bank's document information goes with its content.
        B.Title.clear();
        B.Subject.clear();
        B.Keywords.clear();
        B.Comments.clear();
        if (!B.Author.empty()) B.Author = platform::Utf8ToWide(Options.General.UsrName);
        return Done;
    } catch (const std::exception&) {
        Reset();
    }
    return false;
}

void TDididoVori::PasteInto(TDoc& Doc) {
    if (!HasContent()) return;
    const TCompoundFragment Saved(*Doc.Selection);
    const int32_t RangeCount = Saved.Count();
    const bool Multi = RangeCount >= 2 && Options.Edit.ReplaceSel;
    TProgressReport& Shell = ProgressReport();
    if (Multi)
        Shell.BeginProgress(
            RangeCount, FillPattern("Performing %s ...", {std::string(OperationName(KindPaste))}));
    const TDocRange Content = ContentRange(*Bank);
    const int32_t ParMarks = ParEndsIn(Content);
    for (int32_t i = Multi ? RangeCount - 1 : 0; i >= 0; --i) {
        const TDocRange Range = *Saved.Ranges(i);
        TDoc W(true);
        const uint8_t CaretStory = Doc.StoryOfPar(Doc.Caret.Par);
        if (CaretStory >= stFootnotes && CaretStory <= stHeadersFooters)
            W.SetFlag(dfDropBreaksAndNotes);
        if (!ReadRangeInto(*Bank, Content, W)) break;
        SetLanguage(W, Doc.DefaultLanguage);
        if (Multi) {
            ClearRangeForInsertion(Doc, Range);
            Doc.Selection->SetRange(Doc.Caret.Par, Doc.Caret.Char, Doc.Caret.Par, Doc.Caret.Char);
        }
        InsertLoaded(Doc, W, ParMarks, !Multi && Options.Edit.WiseCutPaste ? efAdjustSpaces : 0);
        if (Multi) Shell.SetProgress(RangeCount - i);
    }
    if (Multi) Shell.EndProgress(true);
}

// ---- The standing bank -------------------------------------------------------------------

std::string GetDididoVoriFileName(bool Portable) {
    const std::filesystem::path Folder =
        Portable ? platform::UserDataFolder() : platform::UserDocumentsFolder();
    return (Folder / DididoVoriFileTitle).string();
}

TDididoVori& StandingDididoVori() {
    auto& Slot = StandingSlot();
    if (!Slot) {
        Slot = std::make_unique<TDididoVori>(nullptr);
        // The bank file is the one the Save command writes the bank to.
        Slot->LoadFile(SaveHost().DididoVoriFileName());
        MainWindowRefresh().RequestUpdateUI();
    }
    return *Slot;
}

bool IsDididoVoriOn() {
    return StandingSlot() != nullptr;
}

void FreeStandingDididoVori() {
    if (StandingSlot()) StandingSlot()->HideWindow();
    StandingSlot().reset();
}

TDididoVori* ExistingDididoVori() {
    return StandingSlot().get();
}

bool IsStandingDididoVoriDoc(const TDoc& Doc) {
    return StandingSlot() && StandingSlot()->BankDoc() == &Doc;
}

bool SaveStandingDididoVori() {
    if (!IsDididoVoriOn()) return true;
    TDoc& B = StandingSlot()->Doc();
    if (!B.Modified) return true;
    return DocFiles(B).Save() == 0; // done
}

void PasteStandingDididoVori(TDoc& Doc) {
    TDididoVori& Bank = StandingDididoVori();
    if (&Bank.Doc() == &Doc) return;
    Bank.PasteInto(Doc);
}

namespace {

// The optional question before collecting anywhere but at the bank's end.
constexpr uint8_t OptionalDididoVoriPasteQuestion = 33;

TDocPos BankEnd(TDoc& Bank) {
    const int32_t Last = LastBodyPar(Bank);
    return TDocPos{Last, std::max(0, Bank.Par(Last).CharCount() - 1)};
}

// The steps of one collection (paragraph mark, formats, paste) are taken back by one Undo: each
// operation recorded after the collection's first is joined to the one before it.
class TJoinedSteps {
public:
    explicit TJoinedSteps(TDoc& Doc) : FDoc(Doc), FLast(Doc.LastOperation()) {}
    void StepDone() {
        TOperation* Op = FDoc.LastOperation();
        if (!Op || Op == FLast) return;
        if (FSteps++ > 0) Op->UndoWithPrevious = 1;
        FLast = Op;
    }
    // Something of the collection was recorded and is the bank's last step.
    bool Any() const { return FSteps > 0 && FDoc.LastOperation() == FLast; }

private:
    TDoc& FDoc;
    TOperation* FLast;
    int FSteps = 0;
};

// A paragraph end at the bank's caret, so that the collected content starts a paragraph.
void InsertParagraphMark(TDoc& Bank) {
    TMemory Mark;
    Mark.AppendByte(13);
    Bank.PerformOperation(opTypeFormattedText, {&Mark, uint16_t(0)});
}

// The insertion point takes the character and then the paragraph format of the first style of
// the default template (the text documents' one for text), so that collected content does not
// carry on the look of the collection before it. A template opened only for this is freed.
void ApplyTemplateFormats(TDoc& Bank, bool Text, TJoinedSteps& Steps) {
    TDocWindowDocuments& Documents = *DocWindowServices().Documents;
    const std::string Name = Documents.DefaultTemplateName(Text);
    if (Name.empty()) return;
    std::unique_ptr<TDoc> Owned;
    const TDoc* Template = Documents.OpenTemplateDoc(Name, Owned);
    if (!Template || !Template->Styles || Template->Styles->Count() == 0) return;
    const TStyle& First = (*Template->Styles)[0];
    {
        // Formatting at the insertion point only, not the word around it.
        struct TNoWordFormatting {
            bool Saved = std::exchange(Options.Edit.FmtWithoutSel, false);
            ~TNoWordFormatting() { Options.Edit.FmtWithoutSel = Saved; }
        } AtInsertionPoint;
        Bank.PerformOperation(opFormatFont, TOpArgs{std::monostate{}, std::monostate{},
                                                    First.CharFormat, uint8_t(0)});
    }
    Steps.StepDone();
    {
        // The paragraph's format keeps the typing format just set.
        TFlagScope Held(Bank, dfTypingFormatHeld);
        Bank.PerformOperation(opFormatParagraph,
                              TOpArgs{std::monostate{}, std::monostate{}, First.ParFormat});
    }
    Steps.StepDone();
}

} // namespace

bool ConfirmDididoVoriPaste(TDoc& Bank) {
    const TDocPos End = BankEnd(Bank);
    if (Bank.Caret.Par == End.Par && Bank.Caret.Char >= End.Char) return true;
    switch (ShowOptionalMsgDlg(OptionalMsgTexts[OptionalDididoVoriPasteQuestion], mtConfirmation,
                               OptionalDididoVoriPasteQuestion)) {
    case mrYes:
        Bank.SetCaret(End, 4);
        return true;
    case mrNo:
        return true;
    default:
        return false;
    }
}

bool CollectClipboardIntoDididoVori(TDididoVoriClipboard& Clipboard, const TDoc* ActiveDoc,
                                    bool MainWindowEnabled) {
    if (!Options.View.DididoVori || !Clipboard.ContentChanged() || !MainWindowEnabled) return false;
    // A copy the program made from the document being edited is not collected again.
    if (Clipboard.IsOwnCopyFrom(ActiveDoc)) return false;
    TDoc& B = StandingDididoVori().Doc();
    const bool WasEmpty = StandingDididoVori().IsEmpty();
    if (B.EditedHeaderFooter) B.ToggleHeaderFooter(nullptr, 0, nullptr);
    if (!ConfirmDididoVoriPaste(B)) return false;
    TJoinedSteps Steps(B);
    if (!WasEmpty && !B.HasSelection()) {
        InsertParagraphMark(B);
        Steps.StepDone();
    }
    if (!Options.Edit.DididoVoriCollectsPlainText)
        ApplyTemplateFormats(B, Clipboard.HoldsText(), Steps);
    const bool Pasted = Clipboard.PasteInto(B, Options.Edit.DididoVoriCollectsPlainText);
    Steps.StepDone();
    if (!Pasted) {
        // Nothing came: the paragraph mark and formats made for it go again (one joined step).
        if (Steps.Any()) B.Undo();
        return false;
    }
    DocWindowServices().Sounds->PlayEvent(SoundCollected);
    return true;
}

} // namespace mv

namespace mv {

TDoc* TDocWindowDocuments::OpenTemplateDoc(const std::string& Name, std::unique_ptr<TDoc>& Owned) {
    return OpenTemplateFile(SaveHost().TemplatesFolder() + Name, Owned);
}

} // namespace mv
