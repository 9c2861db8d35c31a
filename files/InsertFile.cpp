/*
 * Loads a file, or the body text of an open document, into a scratch document, turns that into a
 * text stream and types the stream into the target inside one operation. InsertFile only chooses
 * the source; InsertFileInto does the work. For several ranges it first empties each with
 * ClearRangeForInsertion; formatted text gets closing format records before it is typed, and a
 * clip is blended afterwards. Each step relies on the caret and selection the step before it left,
 * so their order matters.
 */
#include "files/InsertFile.h"

#include <algorithm>
#include <memory>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/ReplaceText.h"
#include "document/Services.h"
#include "document/TextSteps.h"
#include "files/DocFileServices.h"
#include "files/DocFiles.h"
#include "files/Hooks.h"
#include "files/LoadDocument.h"
#include "foundation/Files.h"
#include "foundation/Fonts.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "platform/base/FileSystem.h"

namespace mv {

namespace {

constexpr uint8_t FileKindInsertFile = 18;
// InsertPicture.cpp uses the same number, so a clip is recorded as one kind of operation whether
// it holds text or a picture.
constexpr uint8_t FileKindInsertClip = 58;

// A clip's formatting gives way to the insertion point's where the clip keeps the defaults
// (and always for size and language); indents and line spacing that differ from the defaults
// take the insertion paragraph's pair.
void BlendClipFormatting(TDoc& D, TDoc& W, const TDocRange& R, int32_t ParMarks,
                         const TParFormat& P0) {
    TDocRange Whole;
    W.GetWholeRange(Whole);
    TCharFormat C;
    W.GetRangeCharFormat(Whole, C, false);
    const TCharFormat& Ins = D.TypingFormat;
    for (int f = CharFormatFieldCount - 1; f >= 0; --f) {
        // A field that is NotSet in the clip's whole range takes no part in the blending.
        if (C[f] == NotSet) continue;
        if (f == 0) {
            const int32_t Cs = FontCharsetOf(C[0]);
            // The insertion point's font replaces the clip's only within one charset, and not for
            // charset 2: a clip font of charset 204 stays where the insertion font has charset 0.
            if (!LoadHost().KeepClipFonts() && Cs != 2 && Cs == FontCharsetOf(Ins[0]))
                C[0] = Ins[0];
        } else if (f == 1 || f == 22) {
            C[f] = Ins[f];
        } else if (C[f] == DefaultCharFormat[f]) {
            // With a default of 0, a clip value of 0 becomes the insertion point's 5, while a clip
            // value of 3 stays 3.
            C[f] = Ins[f];
        }
    }
    D.ClearFlag(dfCaretFormatChanged);
    D.FormatFont(nullptr, &R, 0, C);

    // A clip without paragraph marks only joins the insertion paragraph, so there is no paragraph
    // format to blend.
    if (ParMarks <= 0) return;
    TParFormat P;
    W.GetRangeParFormat(Whole, P, false);
    for (int f = ParFormatFieldCount - 1; f >= 0; --f) {
        if (P[f] == NotSet) continue;
        // Fields 0 and 1 are replaced together, as are 2 and 3. The loop runs downwards: if only
        // field 1 differs from its default, both are taken at f = 1, and the visit at f = 0 can
        // only write the same values again. A pair wholly at its defaults keeps them, unlike the
        // single fields below.
        if (f <= 1) {
            if (P[f] != DefaultParFormat[f]) {
                P[0] = P0[0];
                P[1] = P0[1];
            }
        } else if (f <= 3) {
            if (P[f] != DefaultParFormat[f]) {
                P[2] = P0[2];
                P[3] = P0[3];
            }
        } else if (f == 13 || f == 15) {
            // NotSet takes these two fields out of the formatting, whatever the clip holds.
            P[f] = NotSet;
        } else if (P[f] == DefaultParFormat[f]) {
            P[f] = P0[f];
        }
    }
    D.FormatParagraphs(nullptr, &R, P);
}

bool InsFileExists(const std::string& Path) {
    platform::TFileInfo Info;
    return platform::GetFileInfo(Path, Info, false);
}

} // namespace

void ClearRangeForInsertion(TDoc& Doc, const TDocRange& Range) {
    // The selection is collapsed first so that it does not span text that is about to go.
    Doc.Selection->SetRange(Doc.Caret.Par, Doc.Caret.Char, Doc.Caret.Par, Doc.Caret.Char);
    Doc.DeleteText(nullptr, Range.From, Range.To, 0);
    // Range.From lies before the deleted text and so is still a valid position; selection and
    // caret must both be there before the current format is recomputed.
    Doc.Selection->SetRange(Range.From.Par, Range.From.Char, Range.From.Par, Range.From.Char);
    Doc.Caret = Range.From;
    Doc.UpdateCurrentFormat();
}

void AppendFormatAfterInsertion(TDoc& D, TMemory& Stream, const TCharFormat& Start) {
    TDocPos At = D.Caret;
    // Text that goes over a selection is followed by what stands after the selection's end, not
    // after the caret.
    if (D.HasSelection()) At = D.Selection->First()->To;
    TCharFormat After = DefaultCharFormat;
    if (At.Par >= 0 && At.Par < D.ParCount()) {
        TPar& P = D.Par(At.Par);
        // The clamp keeps the index on an existing character; an empty paragraph gives 0.
        const int32_t C = std::clamp(At.Char, 0, std::max(0, P.CharCount() - 1));
        ApplyCharFormatRecords(After, P.Text.Bytes(), P.CharIndexToOffset(C));
    }
    // The format in force at the end of the stream: every paragraph starts from the defaults.
    TCharFormat Run = Start;
    for (int32_t Pos = 0; Pos < Stream.Size;) {
        const uint8_t B = Stream.Data[Pos];
        if (B == StreamParEnd) {
            Run = DefaultCharFormat;
            ++Pos;
            continue;
        }
        // Format blocks and control records are skipped by their full size, as a byte inside one
        // could otherwise pass for a paragraph end.
        if (B == StreamParFormat) {
            Pos += StreamParFormatSize;
            continue;
        }
        TControlRecord R;
        if (B == 0 && DecodeControlRecord(Stream.Bytes(), Pos, R)) {
            // Records with other codes, such as pictures, leave the running format alone.
            if (R.Code >= 0 && R.Code < CharFormatFieldCount) Run[R.Code] = R.Value;
            Pos += ControlRecordSize;
        } else {
            ++Pos;
        }
    }
    // Only fields that differ get a record: if the stream ends with 24 in a field and the
    // following text has 20, one record with 20 is appended.
    for (int n = 0; n < CharFormatFieldCount; ++n)
        if (Run[n] != After[n]) AppendControlRecord(Stream, n, After[n]);
}

bool InsertFileInto(TDoc& D, TDoc* Source, const std::string& FileName, int32_t FormatCode) {
    TLoadHost& Host = LoadHost();
    const bool Clip = Host.ClipInsertion();
    const uint8_t Kind = Clip ? FileKindInsertClip : FileKindInsertFile;
    const TCompoundFragment Saved(*D.Selection);
    const int32_t RangeCount = D.Selection->Count();
    // A document inserted into itself takes a single pass. Source is saved anew in each pass, so a
    // second one would pick up what the first had inserted.
    const bool Multi = RangeCount >= 2 && Options.Edit.ReplaceSel && Source != &D &&
                       (FileName.empty() || OpenDocList().FindOpenDoc(FileName) != &D);
    TProgressReport& Shell = ProgressReport();
    if (Multi)
        Shell.BeginProgress(RangeCount,
                            FillPattern("Performing %s ...", {std::string(OperationName(Kind))}));

    bool Recorded = false;
    {
        TSensitiveOpScope Sensitive(D);
        auto Op = std::make_unique<TOperation>(&D, Kind);
        {
            TOperationScope Open(D, Op.get());
            // The last range goes first, so that the positions saved for earlier ranges still hold
            // when their turn comes.
            for (int32_t i = Multi ? RangeCount - 1 : 0; i >= 0; --i) {
                const TDocRange Range = *Saved.Ranges(i);
                TDoc W(true);
                TMemory T;
                TDocFiles& WF = DocFiles(W);
                WF.NoProgress = Multi;
                const uint8_t CaretStory = D.StoryOfPar(D.Caret.Par);
                if (CaretStory >= stFootnotes && CaretStory <= stHeadersFooters)
                    W.SetFlag(dfDropBreaksAndNotes);
                bool Loaded = false;
                int32_t Format = FormatCode, LoadedPars = 0;
                if (Source) {
                    TDocRange Main;
                    Source->GetMainTextRange(Main);
                    // An open document travels through memory in format 0, whatever FormatCode
                    // says, so its unsaved changes come along.
                    Format = 0;
                    Loaded = FileDocServices().SaveRange(*Source, Main, 0, T) &&
                             FileDocServices().LoadDocument(W, {}, &T, Format, LoadedPars);
                } else {
                    WF.BookmarkCheckDoc = &D;
                    WF.InsertingFile = true;
                    Loaded =
                        FileDocServices().LoadDocument(W, FileName, nullptr, Format, LoadedPars);
                    WF.InsertingFile = false;
                    WF.BookmarkCheckDoc = nullptr;
                }
                // When the first load fails, nothing has been typed, Op stays empty and the result
                // is false.
                if (!Loaded) {
                    D.Selection->Assign(Saved);
                    break;
                }

                // The inserted text takes the document's default language.
                if (D.DefaultLanguage != 0) {
                    {
                        TFlagScope NoRepaint(W, dfNoSelectionRepaint);
                        W.SelectAll();
                    }
                    TCharFormat Lang;
                    ResetCharFormat(Lang);
                    Lang.Language = D.DefaultLanguage;
                    W.FormatFont(W.Selection.get(), nullptr, 0, Lang);
                }

                // T may still hold the saved form of Source; from here it carries the stream to be
                // typed.
                T.Clear();
                const int32_t ParMarks = Source ? Source->StoryCounts[stBody] : LoadedPars;
                THeldObjects Objects;
                D.InsertDocument(W, ParMarks, T, Objects);
                // This test comes before the range is cleared, so a source that yields no text
                // does not cost the user the selected text.
                if (T.Size == 0) continue;

                if (Multi) ClearRangeForInsertion(D, Range);
                TFlagScope Flags(D, dfPasteRunning);
                TDocPos S0;
                TParFormat P0;
                if (D.HasSelection()) {
                    const TDocRange First = *D.Selection->First();
                    // S0 is where the new text will begin: at the selection's start when typing
                    // replaces it, otherwise at its end. It and P0 are copied now because typing
                    // moves the caret and may change the paragraph.
                    S0 = Options.Edit.ReplaceSel ? First.From : First.To;
                    P0 = D.Par(First.To.Par).ParFormat;
                } else {
                    S0 = D.Caret;
                    P0 = D.Par(D.Caret.Par).ParFormat;
                }
                if (!Clip) Flags.On(dfDefaultLocale);
                D.UpdateInsertFormat(D.Caret, false);
                if (Multi)
                    D.Selection->SetRange(D.Caret.Par, D.Caret.Char, D.Caret.Par, D.Caret.Char);
                const uint16_t Edit =
                    Options.Edit.WiseCutPaste && !Multi && !Clip ? efAdjustSpaces : 0;
                // Only formats below dfmtText bring formatting that could run on into the
                // following text, as well as objects to hand over.
                if (W.FormatCode < dfmtText) {
                    AppendFormatAfterInsertion(D, T, DefaultCharFormat);
                    D.TypeText(T, ParMarks, Edit, &Objects);
                } else {
                    D.TypeFormattedText(T, Edit);
                }
                if (!Clip) Flags.Close();
                D.MergeInsertedLists(nullptr);
                Flags.Close();

                TDocRange R{S0, D.Caret};
                // A caret at the start of a paragraph means the insertion ended with a paragraph
                // mark. With the caret at paragraph 7, character 0, the range ends at the end of
                // paragraph 6, so blending does not touch the paragraph that follows.
                if (D.Caret.Char == 0 && D.Caret.Par > 0) {
                    R.To.Par = D.Caret.Par - 1;
                    R.To.Char = D.Par(R.To.Par).CharCount();
                }
                if (Clip && !Host.ClipUnblended() && W.FormatCode < dfmtText && !Op->IsEmpty() &&
                    ComparePos(S0, D.Caret) < 0)
                    BlendClipFormatting(D, W, R, ParMarks, P0);
                if (Multi) Shell.SetProgress(RangeCount - i);
            }
        }
        if (Multi) Shell.EndProgress(true);

        if (!Op->IsEmpty()) {
            D.ClearFlag(dfTypingFormatHeld);
            Op->Finish();
            D.UpdateAfterEdit();
            // A document without a window keeps the inserted text but records no operation, so
            // false does not prove that nothing was inserted.
            if (!D.Flag(dfNoWindow)) {
                Op->SelBefore.Assign(Saved);
                D.RecordOperation(std::move(Op));
                D.SetFlag(dfCommandRecorded);
                Recorded = true;
                if (!Clip && !FileName.empty()) Options.FileLists[flInsertDocFiles].Add(FileName);
            }
        }
    }

    // A clip's header and footer fields show the values of where it went.
    if (Clip && Recorded) {
        TDocRange Story;
        D.GetCurrentStoryRange(Story);
        // The flag is cleared so that afterwards it tells whether the field update recorded an
        // operation of its own. Only then is the last operation tied to the one before it;
        // otherwise that would be the insertion itself, tied to an unrelated earlier edit.
        D.ClearFlag(dfCommandRecorded);
        {
            TOpKindScope Named(D, FileKindInsertClip);
            D.PerformOperation(opUpdateFields,
                               TOpArgs{std::monostate{}, Story, HeaderFooterFieldTypes()});
        }
        if (D.Flag(dfCommandRecorded))
            if (TOperation* Last = D.LastOperation()) Last->UndoWithPrevious = 1;
    }
    return Recorded;
}

bool InsertFile(TDoc& D, const std::string& FileName, int32_t FormatCode) {
    TDoc* Open = OpenDocList().FindOpenDoc(FileName);
    if (Open && !D.EditedHeaderFooter && (!Open->Flag(dfNewDocument) || !InsFileExists(FileName)) &&
        !LoadHost().ClipInsertion())
        return InsertFileInto(D, Open, FileName, FormatCode);
    // With a null Source the file is read from disk, and FormatCode counts.
    return InsertFileInto(D, nullptr, FileName, FormatCode);
}

} // namespace mv
