#include "files/PlainTextReader.h"

#include <algorithm>
#include <exception>

#include "document/Doc.h"
#include "document/Par.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/LoadState.h"
#include "files/ReaderText.h"
#include "foundation/Exceptions.h"
#include "foundation/Fonts.h"

namespace mv {

namespace {

// ---- UTF-8 ---------------------------------------------------------------------------------

// Length of a valid UTF-8 sequence at P (at most Avail bytes there): 0 when invalid, -1 when
// it is cut by the end of the bytes.
int Utf8SequenceLength(const uint8_t* P, int32_t Avail) {
    const uint8_t B = P[0];
    int Len = 0;
    uint32_t Min = 0;
    if (B < 0x80) return 1;
    if (B >= 0xC2 && B <= 0xDF) {
        Len = 2;
        Min = 0x80;
    } else if (B >= 0xE0 && B <= 0xEF) {
        Len = 3;
        Min = 0x800;
    } else if (B >= 0xF0 && B <= 0xF4) {
        Len = 4;
        Min = 0x10000;
    } else {
        return 0;
    }
    uint32_t C = B & (0x7F >> Len);
    for (int i = 1; i < Len; ++i) {
        if (i >= Avail) return -1;
        if ((P[i] & 0xC0) != 0x80) return 0;
        C = (C << 6) | (P[i] & 0x3F);
    }
    if (C < Min || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) return 0;
    return Len;
}

// Decodes the valid sequence of Len bytes at P.
char32_t DecodeUtf8(const uint8_t* P, int Len) {
    if (Len == 1) return P[0];
    char32_t C = P[0] & (0x7F >> Len);
    for (int i = 1; i < Len; ++i)
        C = (C << 6) | (P[i] & 0x3F);
    return C;
}

// ---- The reader ------------------------------------------------------------------------------

class TPlainTextReader {
public:
    TPlainTextReader(TDocLoadState& State, TDoc* Template)
        : State(State), Doc(*State.Doc), Text(State) {
        BuildPrefix(Template);
    }

    void Read() {
        // The first paragraph is the one being filled: it gets the prefix too.
        if (!State.CurPar) State.CurPar = &Doc.Par(Doc.ParCount() - 1);
        Text.StartParagraph(*State.CurPar, Prefix, ParFormat);

        RefillInputWindow(State);
        int32_t Bom = 0;
        // The first block decides, for a memory source as for a file (where the load found
        // the same).
        const int32_t Head = std::min(State.Unread(), InputBlockSize);
        const TTextEncoding Encoding = DetectTextEncoding(
            std::span<const uint8_t>(State.Buffer + State.Pos, size_t(Head)), Bom);
        State.Pos += Bom;
        switch (Encoding) {
        case TTextEncoding::Ansi:
            // Text that begins in ASCII is told apart by its first other byte.
            if (HasNonAscii())
                ReadAnsi();
            else if (!ReadUtf8(true))
                ReadAnsi();
            break;
        case TTextEncoding::Utf8:
            ReadUtf8(false);
            break;
        case TTextEncoding::Utf16LE:
            ReadUtf16(false);
            break;
        case TTextEncoding::Utf16BE:
            ReadUtf16(true);
            break;
        }
    }

private:
    TDocLoadState& State;
    TDoc& Doc;
    TReaderText Text;
    TMemory Prefix;
    TParFormat ParFormat = DefaultParFormat;

    void BuildPrefix(TDoc* Template) {
        TCharFormat F = DefaultCharFormat;
        if (Template) {
            Template->GetParCharFormat(0, 0, F);
            if (FontManager && F.Font != NotSet) {
                const int32_t Variant =
                    FontManager->GetCharsetVariant(FontIdOf(F.Font), FontManager->DefaultCharset());
                if (Variant >= 0) F.Font = Variant;
            }
            if (Template->ParCount() > 0) ParFormat = Template->Par(0).ParFormat;
        }
        // The language is written only for a template's coding language, which templates
        // here do not carry: the text keeps the default language.
        for (int n = 0; n < CharFormatFieldCount - 1; ++n)
            if (F[n] != DefaultCharFormat[n]) AppendControlRecord(Prefix, n, F[n]);
        Text.SetCodePageFont(F.Font);
    }

    // A line break: the paragraph ends and the next one starts with the prefix.
    void Break() {
        Text.EndParagraph(Prefix, ParFormat);
        ReportInputProgress(State);
    }

    // Line breaks: CR LF is one break, any other CR or LF one of its own, so that blank
    // lines of files with LF or CR alone stay.
    void ReadAnsi() {
        for (;;) {
            RefillInputWindow(State);
            if (State.Pos >= State.End) break;
            const uint8_t B = State.Buffer[State.Pos];
            if (B == '\r' || B == '\n') {
                ++State.Pos;
                if (B == '\r' && State.Pos < State.End && State.Buffer[State.Pos] == '\n')
                    ++State.Pos;
                Break();
                continue;
            }
            if (B < 32 || B == 150 || B == 151 || B == 160) {
                Text.PutByte(B);
                ++State.Pos;
                continue;
            }
            int32_t Run = ScanPlainRun(State.Buffer + State.Pos, State.Unread());
            if (Run < 1) Run = 1;
            Text.PutPlain(State.Buffer + State.Pos, Run);
            State.Pos += Run;
        }
    }

    bool HasNonAscii() const {
        for (int32_t i = State.Pos; i < std::min(State.End, State.Pos + InputBlockSize); ++i)
            if (State.Buffer[i] >= 128) return true;
        return false;
    }

    // Reads UTF-8 text. Undecided: the text so far was ASCII, and its first other byte
    // decides: a valid sequence goes on as UTF-8, anything else returns false at that byte,
    // to be read as 8-bit text.
    bool ReadUtf8(bool Undecided) {
        for (;;) {
            RefillInputWindow(State);
            if (State.Pos >= State.End) break;
            const uint8_t* P = State.Buffer + State.Pos;
            const uint8_t B = *P;
            if (B == '\r' || B == '\n') {
                ++State.Pos;
                if (B == '\r' && State.Pos < State.End && State.Buffer[State.Pos] == '\n')
                    ++State.Pos;
                Break();
                continue;
            }
            if (B >= 32 && B < 128) {
                int32_t Run = 1;
                const int32_t Avail = State.Unread();
                while (Run < Avail && P[Run] >= 32 && P[Run] < 128)
                    ++Run;
                Text.PutPlain(P, Run);
                State.Pos += Run;
                continue;
            }
            const int Len = Utf8SequenceLength(P, State.Unread());
            if (Undecided && B >= 128) {
                if (Len <= 0) return false;
                Undecided = false;
            }
            if (Len <= 0) {
                // A stray byte in a file that began as UTF-8: read as a byte of the code page.
                Text.PutByte(B);
                ++State.Pos;
                continue;
            }
            Text.PutChar(DecodeUtf8(P, Len));
            State.Pos += Len;
        }
        return true;
    }

    void ReadUtf16(bool BigEndian) {
        for (;;) {
            RefillInputWindow(State);
            if (State.Unread() < 2) break; // an odd last byte is no character
            const uint8_t* P = State.Buffer + State.Pos;
            const char16_t U =
                BigEndian ? char16_t((P[0] << 8) | P[1]) : char16_t(P[0] | (P[1] << 8));
            State.Pos += 2;
            if (U == u'\r' || U == u'\n') {
                if (U == u'\r' && State.Unread() >= 2) {
                    const uint8_t* Q = State.Buffer + State.Pos;
                    const char16_t Next =
                        BigEndian ? char16_t((Q[0] << 8) | Q[1]) : char16_t(Q[0] | (Q[1] << 8));
                    if (Next == u'\n') State.Pos += 2;
                }
                Break();
                continue;
            }
            Text.PutUnit(U);
        }
        State.Pos = State.End;
    }
};

} // namespace

bool ReadPlainTextWithTemplate(TDocLoadState& State, TDoc* Template) {
    if (!State.Doc) return false;
    // A text file has no properties to show: its text is not read for them.
    if (DocFiles(*State.Doc).NoText) return true;
    return RunTextReader<TPlainTextReader>(State, Template);
}

bool ReadPlainText(TDocLoadState& State) {
    return ReadPlainTextWithTemplate(State, State.Template);
}

} // namespace mv
