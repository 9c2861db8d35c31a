#include "files/Paste.h"

#include <algorithm>
#include <memory>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/ReplaceText.h"
#include "document/Services.h"
#include "document/TextSteps.h"
#include "files/DocFileServices.h"
#include "files/DocFiles.h"
#include "files/InsertFile.h"
#include "files/LoadState.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "layout/LineLayout.h"

namespace mv {

namespace {

constexpr uint8_t PasteKind = okPaste;
constexpr int32_t PasteSoundEvent = 2340;
// The largest picture side a pasted image may claim.
constexpr int32_t MaxPastedPictureSide = 32767;

const char* const PasteNoteEndMarkMessage =
    "Sorry, but this action is not possible when the selection includes the last paragraph "
    "mark of a footnote/endnote.";

uint32_t BigEndian32(const uint8_t* P) {
    return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3];
}

// Typed text of pasted text: UTF-16 bytes, every line end (CR LF, CR or LF) one paragraph
// end, cut at the first NUL.
TMemory TypedTextOf(const WideString& Text) {
    TMemory T;
    for (size_t i = 0; i < Text.size(); ++i) {
        char16_t C = Text[i];
        if (C == 0) break;
        if (C == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
        if (C == u'\n') C = u'\r';
        const uint8_t B[2] = {uint8_t(C & 0xFF), uint8_t(C >> 8)};
        T.Append(B, 2);
    }
    return T;
}

// Loads the RTF of Content into the windowless document W; false when the reader refused it.
bool LoadPastedRtf(TDoc& D, TDoc& W, const std::string& Rtf, int32_t& ParMarks) {
    TMemory Input;
    Input.Append(reinterpret_cast<const uint8_t*>(Rtf.data()), int32_t(Rtf.size()));
    TDocFiles& WF = DocFiles(W);
    WF.NoProgress = true;
    WF.BookmarkCheckDoc = &D;
    const uint8_t CaretStory = D.StoryOfPar(D.Caret.Par);
    if ((CaretStory >= stFootnotes && CaretStory <= stHeadersFooters) || D.EditedHeaderFooter)
        W.SetFlag(dfDropBreaksAndNotes);
    int32_t Format = dfmtRtf;
    ParMarks = 0;
    const bool Loaded = FileDocServices().LoadDocument(W, {}, &Input, Format, ParMarks);
    WF.BookmarkCheckDoc = nullptr;
    return Loaded && Format == dfmtRtf;
}

// The lines of a column block's text (empty lines kept).
std::vector<WideString> BlockLines(const WideString& Text) {
    std::vector<WideString> Lines(1);
    for (size_t i = 0; i < Text.size() && Text[i] != 0; ++i) {
        const char16_t C = Text[i];
        if (C == u'\r' || C == u'\n') {
            if (C == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
            Lines.emplace_back();
        } else {
            Lines.back() += C;
        }
    }
    return Lines;
}

// Where a column block's lines go: the character at the caret's horizontal position on each
// line, from the caret's line down through the story.
struct TColumnSlot {
    int32_t Par = 0, Char = 0;
};

void ColumnSlotsOf(TDoc& D, int32_t Par, int32_t FromLine, int32_t X, size_t Wanted,
                   std::vector<TColumnSlot>& Slots) {
    TPar& P = D.Par(Par);
    const int32_t Last = P.CharCount() - 1; // before the paragraph mark
    if (P.Lines.empty()) {
        Slots.push_back({Par, std::clamp(FromLine == 0 ? 0 : Last, 0, std::max(0, Last))});
        return;
    }
    for (int32_t l = FromLine; l < P.LineCount() && Slots.size() < Wanted; ++l) {
        TLine& L = *P.Lines[size_t(l)];
        const int32_t C = std::clamp(L.FirstChar + CharAtX(L, X), 0, std::max(0, Last));
        Slots.push_back({Par, C});
    }
}

// Records a paste's operation unless it changed nothing (or the document has no window to
// keep an undo list for); true when it was recorded.
bool RecordPaste(TDoc& D, std::unique_ptr<TOperation> Op, const TCompoundFragment& Saved) {
    if (Op->IsEmpty() || D.Flag(dfNoWindow)) return false;
    D.ClearFlag(dfTypingFormatHeld);
    Op->Finish();
    D.UpdateAfterEdit();
    Op->SelBefore.Assign(Saved);
    D.RecordOperation(std::move(Op));
    D.SetFlag(dfCommandRecorded);
    return true;
}

// The column-block paste: one source line to each target line, at the caret's x position.
bool PasteColumnBlock(TDoc& D, const TPasteContent& Content) {
    const std::vector<WideString> Lines = BlockLines(Content.Text);
    const TCompoundFragment Saved(*D.Selection);
    D.Selection->SetRange(D.Caret.Par, D.Caret.Char, D.Caret.Par, D.Caret.Char);
    D.Selection->Clear();

    TSensitiveOpScope Sensitive(D);
    auto Op = std::make_unique<TOperation>(&D, PasteKind);
    {
        TFlagScope Flags(D, {dfNoScrollToCaret, dfPasteRunning});
        Flags.Off(dfReady);
        TOperationScope Open(D, Op.get());
        const TDocPos Caret = D.Caret;
        TPar& CaretPar = D.Par(Caret.Par);
        int32_t CaretLine = 0, X = 0;
        if (!CaretPar.Lines.empty()) {
            CaretLine = std::max(0, CaretPar.FindLine(Caret.Char, -1, false));
            TLine& L = *CaretPar.Lines[size_t(CaretLine)];
            X = GetCharX(L, Caret.Char - L.FirstChar);
        }
        TDocRange Story;
        D.GetCurrentStoryRange(Story);

        // The slots of the lines, taken before anything goes in.
        std::vector<TColumnSlot> Slots;
        ColumnSlotsOf(D, Caret.Par, CaretLine, X, Lines.size(), Slots);
        for (int32_t p = Caret.Par + 1; p <= Story.To.Par && Slots.size() < Lines.size(); ++p)
            ColumnSlotsOf(D, p, 0, X, Lines.size(), Slots);

        // Lines left over in the main text get new paragraphs at the story's end.
        if (Slots.size() < Lines.size() && D.StoryOfPar(Caret.Par) == stBody) {
            const int32_t LastPar = Story.To.Par;
            const size_t Extra = Lines.size() - Slots.size();
            D.Caret = TDocPos{LastPar, std::max(0, D.Par(LastPar).CharCount() - 1)};
            const WideString Breaks(Extra, u'\r');
            const int32_t ParsBefore = D.ParCount();
            D.TypeFormattedText(TypedTextOf(Breaks), efUnicodeText);
            // Only the paragraphs the breaks really made take lines.
            const int32_t Made = D.ParCount() - ParsBefore;
            for (int32_t k = 1; k <= Made; ++k)
                Slots.push_back({LastPar + k, 0});
        }

        // From the last slot up, so that no insertion moves a slot still to fill.
        for (size_t i = std::min(Slots.size(), Lines.size()); i-- > 0;) {
            if (Lines[i].empty() || Slots[i].Par >= D.ParCount()) continue;
            D.Caret = TDocPos{Slots[i].Par, Slots[i].Char};
            D.UpdateInsertFormat(D.Caret, false);
            TFlagScope Lang(D, dfClipboardLanguage);
            D.TypeFormattedText(TypedTextOf(Lines[i]), efUnicodeText);
        }
    }
    return RecordPaste(D, std::move(Op), Saved);
}

} // namespace

bool PngImageSize(const std::vector<uint8_t>& Data, int32_t& Width, int32_t& Height) {
    static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    if (Data.size() < 33 || !std::equal(Signature, Signature + 8, Data.begin())) return false;
    if (BigEndian32(&Data[8]) != 13 ||
        std::string_view(reinterpret_cast<const char*>(&Data[12]), 4) != "IHDR")
        return false;
    const uint32_t W = BigEndian32(&Data[16]), H = BigEndian32(&Data[20]);
    if (W == 0 || H == 0 || W > uint32_t(MaxPastedPictureSide) ||
        H > uint32_t(MaxPastedPictureSide))
        return false;
    Width = int32_t(W);
    Height = int32_t(H);
    return true;
}

std::string PngToRtf(const std::vector<uint8_t>& Png, int32_t Width, int32_t Height) {
    static const char Hex[] = "0123456789abcdef";
    // 96 pixels an inch, 1440 twips an inch.
    std::string S = "{\\rtf1\\ansi{\\pict\\pngblip\\picw" + std::to_string(Width) + "\\pich" +
                    std::to_string(Height) + "\\picwgoal" + std::to_string(Width * 15) +
                    "\\pichgoal" + std::to_string(Height * 15) + "\n";
    S.reserve(S.size() + Png.size() * 2 + 8);
    for (size_t i = 0; i < Png.size(); ++i) {
        S += Hex[Png[i] >> 4];
        S += Hex[Png[i] & 15];
        if (i % 64 == 63) S += '\n';
    }
    S += "}}";
    return S;
}

bool PasteContent(TDoc& D, const TPasteContent& Content) {
    if (Content.Kind == pkNone) return false;
    if (D.Selection->Count() == 1 && Options.Edit.ReplaceSel &&
        D.RangeHasNoteEndMark(*D.Selection->First())) {
        ShowInfoMsg(PasteNoteEndMarkMessage);
        return false;
    }

    // Files and column blocks have their own insertions elsewhere; what reaches this point is
    // text, RTF or a picture.
    std::string Rtf;
    if (Content.Kind == pkRtf) {
        Rtf = Content.Rtf;
    } else if (Content.Kind == pkPicture) {
        int32_t W = 0, H = 0;
        if (!PngImageSize(Content.Png, W, H)) return false;
        Rtf = PngToRtf(Content.Png, W, H);
    } else if (Content.Kind != pkText) {
        return false;
    }
    const bool IsText = Content.Kind == pkText;
    // A column block of text goes in line by line (not in header or footer editing).
    if (IsText && Content.ColumnBlock && !D.EditedHeaderFooter) {
        const bool Done = PasteColumnBlock(D, Content);
        if (Done) PlayEvent(PasteSoundEvent);
        return Done;
    }

    const TCompoundFragment Saved(*D.Selection);
    const int32_t RangeCount = D.Selection->Count();
    const bool Multi = RangeCount >= 2 && Options.Edit.ReplaceSel && !Content.ColumnBlock;
    TProgressReport& Shell = ProgressReport();
    if (Multi)
        Shell.BeginProgress(
            RangeCount, FillPattern("Performing %s ...", {std::string(OperationName(PasteKind))}));

    bool Recorded = false;
    {
        TSensitiveOpScope Sensitive(D);
        auto Op = std::make_unique<TOperation>(&D, PasteKind);
        {
            TOperationScope Open(D, Op.get());
            for (int32_t i = Multi ? RangeCount - 1 : 0; i >= 0; --i) {
                const TDocRange Range = *Saved.Ranges(i);
                TMemory T;
                THeldObjects Objects;
                int32_t ParMarks = 0;
                TDoc W(true);
                if (IsText) {
                    T = TypedTextOf(Content.Text);
                } else {
                    if (!LoadPastedRtf(D, W, Rtf, ParMarks)) break; // a failed load ends it
                    D.InsertDocument(W, ParMarks, T, Objects);
                }
                if (Multi) ClearRangeForInsertion(D, Range);
                if (T.Size == 0) continue;

                TFlagScope Flags(D, dfPasteRunning);
                D.UpdateInsertFormat(D.Caret, false);
                if (Multi)
                    D.Selection->SetRange(D.Caret.Par, D.Caret.Char, D.Caret.Par, D.Caret.Char);
                uint16_t Edit = 0;
                if (Options.Edit.WiseCutPaste && !Multi && !Content.NonWholeWords &&
                    Content.Kind != pkPicture)
                    Edit |= efAdjustSpaces;
                if (Content.SelectAfter) Edit |= efSelectResult;
                if (IsText) {
                    TFlagScope Lang(D, dfClipboardLanguage);
                    D.TypeFormattedText(T, Edit | efUnicodeText);
                } else if (W.FormatCode < dfmtText) {
                    AppendFormatAfterInsertion(D, T, DefaultCharFormat);
                    D.TypeText(T, ParMarks, Edit, &Objects);
                } else {
                    D.TypeFormattedText(T, Edit);
                }
                D.MergeInsertedLists(nullptr);
                if (Multi) Shell.SetProgress(RangeCount - i);
            }
        }
        if (Multi) Shell.EndProgress(true);

        Recorded = RecordPaste(D, std::move(Op), Saved);
    }
    if (Recorded) PlayEvent(PasteSoundEvent);
    return Recorded;
}

} // namespace mv
