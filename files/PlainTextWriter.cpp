/*
 * Writes a range of the document as plain text, either as 16-bit units or as 8-bit bytes.
 * WriteTextDocument takes the range from the save options and hands it paragraph by paragraph to
 * WriteTextParagraph, which sends its output through the shared TSaveState. Line breaks are not
 * added between paragraphs: in 8-bit text they come from the paragraph-end characters themselves,
 * mapped by ControlText. Wide text comes from the document's GetSpanTextW instead and does not
 * pass through that mapping.
 */
#include "files/PlainTextWriter.h"

#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "files/WriterOutput.h"
#include "platform/base/Encoding.h"

namespace mv {

namespace {

// What an 8-bit character below 32 becomes: normal and single-line text. Null: nothing.
const char* ControlText(uint8_t C, bool SingleLine) {
    switch (C) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        return SingleLine ? " " : "\r\n";
    case 8:
        return SingleLine ? " " : "\f";
    case 9:
        return SingleLine ? " " : "\t";
    case 10:
    case 11:
    case 12:
    case 19:
    case 20:
    case 21:
        return " ";
    case 13:
        return "-";
    case 14:
        return SingleLine ? "-" : "\x97";
    case 15:
        return SingleLine ? "-" : "\x96";
    case 16:
        return SingleLine ? "-" : nullptr;
    case 18:
        return "?";
    default:
        return nullptr;
    }
}

// A character outside the 16-bit range goes out as its two surrogates, one word each.
void OutputWide(TSaveState& State, const WideString& W) {
    for (char16_t C : W)
        State.OutputWord(uint16_t(C));
}

// The list label a paragraph written whole to a file begins with.
void WriteListLabel(TSaveState& State, const TPar& P, bool Wide) {
    if (!P.HasListLabel()) return;
    const TAutoList* List = P.ParFormat.GetList();
    if (!List) return;
    WideString Label;
    if (List->IsBulletLevel(P.ParFormat.ListLevel))
        Label.push_back(u'*');
    else
        P.GetListLabelText(Label);
    Label += u' ';
    if (Wide) {
        OutputWide(State, Label);
    } else {
        // The label is built wide, so 8-bit output needs it in the ANSI code page first.
        const AnsiString A = platform::WideToAnsiAcp(Label);
        State.OutputBytes(A.data(), int32_t(A.size()));
    }
}

} // namespace

void WriteTextParagraph(TSaveState& State, int32_t Par, int32_t FromChar, int32_t ToChar, bool Wide,
                        int32_t RangeEnd) {
    TDoc& Doc = State.Doc;
    TPar& P = Doc.Par(Par);
    // RangeEnd lets a last paragraph whose end mark was trimmed still count as whole. This comes
    // before the empty-range return, so a list item holding only its mark (ToChar 1 trimmed to 0,
    // RangeEnd 0) still writes its label.
    if (FromChar == 0 && (ToChar == P.CharCount() || ToChar == RangeEnd) && !State.Options.ToMemory)
        WriteListLabel(State, P, Wide);
    if (ToChar <= FromChar) return;
    if (Wide) {
        TDocSpan Span;
        MakePos(Par, FromChar, Span.Pos);
        Span.Count = ToChar - FromChar;
        WideString W;
        Doc.GetSpanTextW(Span, false, W);
        OutputWide(State, W);
        return;
    }
    const bool SingleLine = State.Options.Flags & dsfSingleLine;
    const uint8_t* Chars = P.Chars.Data;
    int32_t I = FromChar;
    while (I < ToChar) {
        // Bytes of 32 and above go out in runs, as stored.
        int32_t Run = I;
        while (Run < ToChar && Chars[Run] >= 32)
            ++Run;
        if (Run > I) {
            State.OutputBytes(Chars + I, Run - I);
            I = Run;
            continue;
        }
        // Null means the character is dropped, as 16 is in normal text but not in single-line
        // text.
        if (const char* T = ControlText(Chars[I], SingleLine))
            State.OutputBytes(T, int32_t(std::char_traits<char>::length(T)));
        ++I;
    }
}

uint8_t WriteTextDocument(TSaveState& State, bool Wide) {
    try {
        State.ProgressCount = 0;
        // A copy, so the trimming below leaves the save options as they were.
        TDocRange R = State.Options.Range;
        int32_t RangeEnd = -1;
        // A file does not end with the line break of its last paragraph end. An open last
        // paragraph (no end mark) keeps its last character.
        const TPar& Last = State.Doc.Par(R.To.Par);
        // The test for To.Char > 0 must precede the reads at To.Char - 1.
        if (!State.Options.ToMemory && R.To.Char > 0 && R.To.Char == Last.CharCount() &&
            (Last.Chars.Data[R.To.Char - 1] == scParMark ||
             Last.Chars.Data[R.To.Char - 1] == SectionBreakCharByte)) {
            --R.To.Char;
            RangeEnd = R.To.Char;
        }
        if (R.From.Par == R.To.Par) {
            WriteTextParagraph(State, R.From.Par, R.From.Char, R.To.Char, Wide, RangeEnd);
        } else {
            WriteTextParagraph(State, R.From.Par, R.From.Char,
                               State.Doc.Par(R.From.Par).CharCount(), Wide);
            // Only the paragraphs strictly between the ends count as progress: a range from
            // paragraph 3 to 7 counts 3.
            for (int32_t P = R.From.Par + 1; P < R.To.Par; ++P) {
                WriteTextParagraph(State, P, 0, State.Doc.Par(P).CharCount(), Wide);
                ++State.ProgressCount;
                State.ReportSaveProgress();
            }
            WriteTextParagraph(State, R.To.Par, 0, R.To.Char, Wide, RangeEnd);
        }
        if (!State.Options.ToMemory) State.FlushOutput();
        return 0;
    } catch (...) {
        // Any exception, from the flush too, becomes result 2 and does not reach the caller.
        return 2;
    }
}

} // namespace mv
