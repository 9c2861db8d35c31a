// Recording stand-ins for the layout, the shell, proofing and the document window, and
// small helpers that build paragraph text and run one-step operations. Tests install the
// fakes with TFakeServices for their lifetime.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Hooks.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PostActions.h"
#include "document/Services.h"

namespace mv::test {

// Calls as text ("Paginate 0 0 0"), in order.
class TCallLog {
public:
    std::vector<std::string> Calls;
    void Add(std::string S) { Calls.push_back(std::move(S)); }
    bool Has(const std::string& S) const {
        return std::find(Calls.begin(), Calls.end(), S) != Calls.end();
    }
    int Count(const std::string& S) const {
        return int(std::count(Calls.begin(), Calls.end(), S));
    }
    // True when some call starts with the prefix.
    bool HasPrefix(const std::string& P) const {
        return std::any_of(Calls.begin(), Calls.end(),
                           [&](const std::string& S) { return S.rfind(P, 0) == 0; });
    }
    void Clear() { Calls.clear(); }
};

class TFakeLayout : public TLineBuilding,
                    public TPagination,
                    public TPageViewState,
                    public TPagePainting,
                    public TCaretGeometry {
public:
    TCallLog Log;
    // Lines are made when set: LineChars characters a line (the last line takes the rest),
    // so that a paragraph has several lines and line arguments matter.
    bool MakeLines = true;
    int32_t LineChars = 4;
    std::vector<TRect> PageRects; // by page index; empty rect beyond
    bool RangeVisible = true;

    void BuildLines(TPar& Par, int32_t FromLine, int32_t Width) override {
        Log.Add("BuildLines " + std::to_string(Par.Index) + " " + std::to_string(FromLine) + " " +
                std::to_string(Width));
        if (!MakeLines) return;
        // The lines before FromLine stay; the rest are built again from where they end.
        FromLine = std::clamp(FromLine, 0, Par.LineCount());
        Par.Lines.resize(size_t(FromLine));
        int32_t First =
            FromLine > 0 ? Par.Lines.back()->FirstChar + Par.Lines.back()->CharCount : 0;
        do {
            auto L = std::make_unique<TLine>();
            L->Par = &Par;
            L->LineIndex = Par.LineCount();
            L->FirstChar = First;
            L->CharCount = std::min(LineChars, Par.CharCount() - First);
            if (Par.CharCount() - First - L->CharCount < LineChars / 2)
                L->CharCount = Par.CharCount() - First; // no short last line
            L->TextOffset = First == 0 ? 0 : Par.CharIndexToOffset(First);
            const int32_t End = First + L->CharCount;
            L->TextLength = (End >= Par.CharCount() ? Par.Text.Size : Par.CharIndexToOffset(End)) -
                            L->TextOffset;
            First = End;
            Par.Lines.push_back(std::move(L));
        } while (First < Par.CharCount());
    }
    void ReformatParagraph(TDoc&, int32_t Par, int32_t FromLine) override {
        Log.Add("ReformatParagraph " + std::to_string(Par) + " " + std::to_string(FromLine));
    }
    void Paginate(TDoc&, int32_t A, int32_t B, int32_t C) override {
        Log.Add("Paginate " + std::to_string(A) + " " + std::to_string(B) + " " +
                std::to_string(C));
    }
    // Stand-ins for the layout's pages: tests point TLine::Page at one (AddPage); it is
    // never dereferenced.
    std::vector<std::unique_ptr<char>> Pages;
    TPage* AddPage() {
        Pages.push_back(std::make_unique<char>());
        return reinterpret_cast<TPage*>(Pages.back().get());
    }
    int32_t PageCount(const TDoc&) override { return int32_t(Pages.size()); }
    // The page of a paragraph's first line: the index of the page its page pointer stands for.
    int32_t PageOfPar(TDoc& Doc, int32_t Par) override {
        if (Par < 0 || Par >= Doc.ParCount() || Doc.Par(Par).Lines.empty()) return -1;
        const void* Page = Doc.Par(Par).Lines[0]->Page;
        for (size_t i = 0; i < Pages.size(); ++i)
            if (static_cast<const void*>(Pages[i].get()) == Page) return int32_t(i);
        return -1;
    }
    void ReformatAll(TDoc&) override { Log.Add("ReformatAll"); }
    void ResetPages(TDoc&) override { Log.Add("ResetPages"); }
    void ArrangePages(TDoc&) override { Log.Add("ArrangePages"); }
    void GetPageRect(TDoc&, int32_t Page, TRect& R) override {
        R = Page >= 0 && size_t(Page) < PageRects.size() ? PageRects[size_t(Page)] : TRect{};
    }
    bool IsRangeVisible(TDoc&, const TDocRange&) override { return RangeVisible; }
    void RepaintView(TDoc&) override { Log.Add("RepaintView"); }
    void PaintPage(TDoc&, int32_t Page, int32_t FromPar) override {
        Log.Add("PaintPage " + std::to_string(Page) + " " + std::to_string(FromPar));
    }
    void RedrawRange(TDoc&, const TDocRange&) override { Log.Add("RedrawRange"); }
    void PaintLineAt(TDoc&, bool&, const TDocPos& P) override {
        Log.Add("PaintLineAt " + std::to_string(P.Par) + " " + std::to_string(P.Line));
    }
    void PaintRangeAt(TDoc&, const TDocRange&) override { Log.Add("PaintRangeAt"); }
    void PaintVisiblePages(TDoc&) override { Log.Add("PaintVisiblePages"); }
    void ScrollCaretIntoView(TDoc&, int Mode) override {
        Log.Add("ScrollCaretIntoView " + std::to_string(Mode));
    }
    void LocatePosition(TDoc&, TDocPos&, bool) override {}
};

class TFakeWindow : public TDocWindow {
public:
    TRect View{0, 0, 800, 600};
    TCallLog* Log = nullptr;
    std::set<int> MouseModes;
    uint32_t Flags = 0; // WindowFlags (4: a selection is being dragged)

    bool HasHandle() const override { return true; }
    uint32_t WindowFlags() const override { return Flags; }
    TRect ViewRect() const override { return View; }
    void ArrangeControls() override {
        if (Log) Log->Add("ArrangeControls");
    }
    void RefreshLayout() override {
        if (Log) Log->Add("RefreshLayout");
    }
    void RecreateCaret() override {
        if (Log) Log->Add("RecreateCaret");
    }
    bool InMouseMode(int M) const override { return MouseModes.count(M) != 0; }
    std::vector<TField*> Chosen; // ChosenFields
    std::vector<TField*> ChosenFields() const override { return Chosen; }
};

class TFakeShell : public TMainWindowRefresh,
                   public TProgressReport,
                   public TOpenDocList,
                   public TDocWindowFactory {
public:
    TCallLog Log;
    std::set<const TDoc*> OpenDocs;   // IsOpenDocument
    std::set<std::string> OpenNames;  // IsDocOpen
    int SensitiveCount = 0;
    bool Progress = false;
    bool WithWindows = true;          // CreateDocWindow gives a TFakeWindow
    TRect WindowView{0, 0, 800, 600};
    std::string TemplatesFolder;      // IsInTemplatesFolder: names starting with it
    const TDoc* VoriDoc = nullptr;    // IsDididoVoriDoc
    std::vector<TDoc*> Documents;     // OpenDocuments

    std::vector<TDoc*> OpenDocuments() override { return Documents; }

    bool IsInTemplatesFolder(const std::string& F) override {
        return !TemplatesFolder.empty() && F.rfind(TemplatesFolder, 0) == 0;
    }
    bool IsDididoVoriDoc(const TDoc& D) override { return &D == VoriDoc; }
    void RequestUpdateUI() override { Log.Add("RequestUpdateUI"); }
    void UpdateUI() override { Log.Add("UpdateUI"); }
    bool ProgressRunning() override { return Progress; }
    void BeginProgress(int32_t Total, const std::string& Message) override {
        Log.Add("BeginProgress " + std::to_string(Total) + " " + Message);
    }
    void EndProgress(bool) override { Log.Add("EndProgress"); }
    void ShowStatusText(const std::string& Text) override { Log.Add("Status " + Text); }
    void SetDocToActivate(TDoc* D) override {
        Log.Add(std::string("SetDocToActivate ") + (D ? std::to_string(D->DocNumber) : "null"));
    }
    void BeginSensitiveOp(TDoc&) override { ++SensitiveCount; }
    void EndSensitiveOp(TDoc&) override { --SensitiveCount; }
    bool IsOpenDocument(const TDoc& D) override { return OpenDocs.count(&D) != 0; }
    bool IsDocOpen(const std::string& Name) override { return OpenNames.count(Name) != 0; }
    std::unique_ptr<TDocWindow> CreateDocWindow(TDoc&) override {
        if (!WithWindows) return nullptr;
        auto W = std::make_unique<TFakeWindow>();
        W->View = WindowView;
        W->Log = &Log;
        return W;
    }
};

class TFakeProofing : public TProofingServices {
public:
    TCallLog Log;
    uint32_t Stamp = 1;
    int32_t WordLength = 0; // FindWordAt gives a word of this length at the position

    uint32_t RunStamp() override { return Stamp; }
    void FindWordAt(TDoc&, const TDocPos& Pos, TDocSpan& Span, int32_t& Extra) override {
        Span.Pos = Pos;
        Span.Count = WordLength;
        Extra = 0;
    }
    // Mode 2 also tells whether the document marked the check as one of a word just typed.
    void RunSpellcheck(TDoc& Doc, int Mode, const TDocRange& R) override {
        Log.Add("RunSpellcheck " + std::to_string(Mode) + " " + std::to_string(R.From.Char) +
                "-" + std::to_string(R.To.Char) +
                (Mode == 2 && Doc.Flag(dfSpellCheckTracked) ? " typed" : ""));
    }
    uint8_t SpellState = 1; // what BackgroundSpellState answers
    void RestartBackgroundSpellcheck(TDoc&) override { Log.Add("RestartBackgroundSpellcheck"); }
    uint8_t BackgroundSpellState(const TDoc&) override { return SpellState; }
};

// Installs the three fakes for the guard's lifetime.
class TFakeServices {
public:
    TFakeLayout Layout;
    TFakeShell Shell;
    TFakeProofing Proofing;

    TFakeServices() : Old(DocumentHooks()) {
        TDocumentHooks Hooks = Old;
        Hooks.SetLayout(&Layout);
        Hooks.SetShell(&Shell);
        Hooks.Proofing = &Proofing;
        SetDocumentHooks(Hooks);
    }
    ~TFakeServices() { SetDocumentHooks(Old); }
    TFakeServices(const TFakeServices&) = delete;
    TFakeServices& operator=(const TFakeServices&) = delete;

private:
    TDocumentHooks Old;
};

// ---- Building paragraph text ----------------------------------------------------------------

// Appends plain text (bytes 2.. only; no 0 or 1) and one character byte per byte.
inline void AddPlain(TPar& P, const std::string& S) {
    P.Text.Append(S.data(), int32_t(S.size()));
    P.Chars.Append(S.data(), int32_t(S.size()));
}
inline void AddRecord(TPar& P, int Code, int32_t Value) {
    AppendControlRecord(P.Text, Code, Value);
    const uint8_t B = CharByteOfRecord(Code, Value);
    if (IsCharCode(Code)) P.Chars.AppendByte(B);
}
inline void AddParMark(TPar& P) {
    AddRecord(P, rcSpecialChar, scParMark);
}

// Makes the body of Doc these paragraphs of plain text, each with its mark and the default
// paragraph format (the other stories empty).
template <class TTexts> void SetPlainBody(TDoc& Doc, const TTexts& Texts) {
    Doc.Paragraphs.clear();
    for (const auto& T : Texts) {
        auto P = std::make_unique<TPar>(&Doc);
        P->ParFormat = DefaultParFormat;
        AddPlain(*P, T);
        AddParMark(*P);
        Doc.Paragraphs.push_back(std::move(P));
    }
    Doc.StoryCounts = {int32_t(std::size(Texts)), 0, 0, 0};
    Doc.ReindexParagraphs(0);
}

// ---- A typing step and one-step operations ----------------------------------------------------

// Inserts (or, with Delete, removes) one plain character at a character index of a
// paragraph; the same exchange takes it back.
class TFakeCharStep : public TSubOperation {
public:
    TFakeCharStep(TDoc* Doc, int32_t Par, int32_t Char, char C, bool Delete)
        : TSubOperation(Doc), Par(Par), Char(Char), C(C), Present(Delete) {}
    void Undo() override {
        TPar& P = Doc->Par(Par);
        const int32_t Off = P.CharIndexToOffset(Char);
        if (Present) {
            P.Text.Delete(Off, 1);
            P.Chars.Delete(Char, 1);
            MakePos(Par, Char, Doc->StepUpdate->Caret);
        } else {
            P.Text.Insert(&C, Off, 1);
            P.Chars.Insert(&C, Char, 1);
            MakePos(Par, Char + 1, Doc->StepUpdate->Caret);
        }
        P.TextChanged();
        Present = !Present;
        Doc->MarkChangedFrom(Par);
    }
    int32_t Par, Char;
    char C;
    bool Present;
};

// Runs one operation the way the command code does; returns the recorded operation (null
// when it was empty).
template <class MakeSteps>
TOperation* RunOperation(TDoc& Doc, int Kind, MakeSteps&& Make) {
    TSensitiveOpScope Sensitive(Doc);
    auto Op = std::make_unique<TOperation>(&Doc, Kind);
    {
        TOperationScope Open(Doc, Op.get());
        Make();
    }
    Op->Finish();
    TOperation* Raw = nullptr;
    if (!Op->IsEmpty()) {
        Doc.UpdateAfterEdit();
        Raw = Op.get();
        Doc.RecordOperation(std::move(Op));
    }
    return Raw;
}

// Types a character at the caret as the window's character input does (grouping flags set).
inline void TypeChar(TDoc& Doc, char C) {
    const TDocPos At = Doc.Caret;
    TOperation* Op = RunOperation(Doc, okTextInput, [&] {
        auto S = std::make_unique<TFakeCharStep>(&Doc, At.Par, At.Char, C, false);
        S->Redo();
        Doc.AddSubOperation(std::move(S));
    });
    if (Op) {
        Op->TypedSeparator = C == ' ';
        Op->TypedWordChar = C != ' ';
        Op->GroupCategory = 0;
    }
}

// Deletes the character before the caret as Backspace does.
inline void Backspace(TDoc& Doc) {
    const TDocPos At = Doc.Caret;
    if (At.Char == 0) return;
    const char C = char(Doc.Par(At.Par).Chars.Data[At.Char - 1]);
    TOperation* Op = RunOperation(Doc, okDeleteText, [&] {
        auto S = std::make_unique<TFakeCharStep>(&Doc, At.Par, At.Char - 1, C, true);
        S->Redo();
        Doc.AddSubOperation(std::move(S));
    });
    if (Op) {
        Op->TypedSeparator = C == ' ';
        Op->TypedWordChar = uint8_t(C) > 32;
        Op->GroupCategory = 1;
    }
}

// The body text of paragraph 0 without its paragraph mark.
inline std::string PlainText(TDoc& Doc, int32_t Par = 0) {
    TPar& P = Doc.Par(Par);
    std::string S;
    for (int32_t i = 0; i < P.Chars.Size; ++i)
        if (P.Chars.Data[i] >= 32) S += char(P.Chars.Data[i]);
    return S;
}

// The range from (P1, C1) to (P2, C2).
inline TDocRange Rng(int32_t P1, int32_t C1, int32_t P2, int32_t C2) {
    TDocRange R;
    MakeRange(P1, C1, P2, C2, R);
    return R;
}

// The character format in force at a character, from the default format and the records.
inline TCharFormat FormatAt(TDoc& Doc, int32_t Par, int32_t Char) {
    TPar& P = Doc.Par(Par);
    TCharFormat F = DefaultCharFormat;
    ApplyCharFormatRecords(F, P.Text.Bytes(), P.CharIndexToOffset(Char));
    return F;
}

// The paragraphs' buffers and formats, normalised, and the story counts as one comparable
// string.
inline std::string ParagraphSnapshot(TDoc& Doc) {
    std::string S;
    for (int32_t p = 0; p < Doc.ParCount(); ++p) {
        TPar& P = Doc.Par(p);
        P.Normalize();
        S.append(reinterpret_cast<const char*>(P.Text.Data), size_t(P.Text.Size));
        S += '|';
        S.append(reinterpret_cast<const char*>(P.Chars.Data), size_t(P.Chars.Size));
        S += '|';
        S.append(reinterpret_cast<const char*>(&P.ParFormat), sizeof(TParFormat));
        S += '\n';
    }
    for (int32_t c : Doc.StoryCounts)
        S += std::to_string(c) + ",";
    return S;
}

}  // namespace mv::test
