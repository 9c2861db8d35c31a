// Case and keyboard-layout conversion (opcode 24). Each range's text is rebuilt in
// paragraph-stream form with its characters converted and put in place of the old text; the
// field and bookmark marks inside travel with the text and come back where they were.
//
// Case mapping goes through the platform's full, language-aware mapping over whole runs of
// characters (not character by character), so that lengths may change (German sharp s gives
// "SS") and context rules apply (Greek final sigma). Characters the font's code page cannot
// hold are written as Unicode character records.
#include "document/ConvertText.h"

#include <algorithm>
#include <any>
#include <cstring>
#include <string>
#include <vector>

#include "document/CommandMethods.h"
#include "document/Doc.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PostActions.h"
#include "document/ReplaceText.h"
#include "document/TextSteps.h"
#include "foundation/CodePages.h"
#include "foundation/Fonts.h"
#include "foundation/Languages.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"

namespace mv {

namespace {

constexpr int ConvertKindBase = 29; // operation kind of mode 0; the others follow

const char* const ConvSelectionNeeded = "The \"%s\" operation can only be applied to a selection "
                                        "of text.\rMake a selection and try again.";
const char* const ConvTwoLayoutsNeeded =
    "The \"%s\" operation requires at least two keyboard layouts to be installed.";

std::string ConvMessage(const char* Text, uint8_t Mode) {
    std::string S = Text;
    const auto At = S.find("%s");
    if (At != std::string::npos)
        S.replace(At, 2, std::string(OperationName(ConvertKindBase + Mode)));
    return S;
}

bool ConvIsDbcsPage(uint32_t CodePage) {
    return CodePage == 932 || CodePage == 936 || CodePage == 949 || CodePage == 950;
}

// Offset just after character C of a paragraph (the end of the text past the last one).
int32_t ConvOffsetAfterChar(TPar& P, int32_t C) {
    if (C >= P.CharCount()) return P.Text.Size;
    const int32_t O = P.CharIndexToOffset(C);
    if (O >= P.Text.Size) return O;
    return O + (P.Text.Data[O] == 0 ? ControlRecordSize : 1);
}

bool ConvIsFieldMark(const TTextItem& R) {
    return R.Code == rcFieldStart || R.Code == rcFieldEnd;
}

// The field marks that replacing the range takes out of the text and expects back in the new
// text: the marks in front of the first character all stay where they are (the conversion
// tells the removal and the insertion so); the end marks right after the last character go
// when their fields start in the range. The deletion of ReplaceRangeWithText decides the same
// way, so the rebuilt text holds each removed mark exactly once.
struct TConvMarks {
    std::vector<int32_t> Starts, Ends;

    static bool Has(const std::vector<int32_t>& L, int32_t H) {
        return std::find(L.begin(), L.end(), H) != L.end();
    }
    void Collect(const TMemory& T, int32_t From, int32_t To) {
        for (int32_t Pos = From; Pos < To;) {
            const TTextItem R = TextItemAt(T, Pos);
            if (R.Code == rcFieldStart) Starts.push_back(R.Value);
            if (R.Code == rcFieldEnd) Ends.push_back(R.Value);
            Pos += std::max(1, R.Len);
        }
    }
    int32_t ExtendOverEnds(const TMemory& T, int32_t J) {
        while (J < T.Size) {
            const TTextItem R = TextItemAt(T, J);
            if (R.Code != rcFieldEnd || !Has(Starts, R.Value)) break;
            Ends.push_back(R.Value);
            J += R.Len;
        }
        return J;
    }
};

enum class TConvCase : uint8_t { Keep, Upper, Lower };

// One item of a paragraph part: bytes that go into the new text as they are (records), or
// one character to convert.
struct TConvItem {
    bool IsChar = false;
    // Bytes copied as they are; a record that stands for a character (special characters,
    // objects) ends a run of characters mapped together.
    std::string Raw;
    bool EndsRun = false;
    // A character: its UTF-16 unit, its bytes in the text, its index in the paragraph, the
    // language in force, the font it was written in and the font it goes out in.
    char16_t Unit = 0;
    std::string Source;
    int32_t Index = 0;
    uint32_t Language = 0;
    int32_t SourceFont = 0;
    int32_t OutFont = 0;
    bool Convertible = true;
    WideString Result;
};

std::string ConvRecordBytes(int Code, int32_t Value) {
    TMemory M;
    AppendControlRecord(M, Code, Value);
    return std::string(reinterpret_cast<const char*>(M.Data), size_t(M.Size));
}

// The conversion of one command: the mode and what it converts to.
class TTextConverter {
public:
    TTextConverter(TDoc& Doc, uint8_t Mode) : Doc(Doc), Mode(Mode) {}

    int32_t Charset = -1; // modes 0 and 6: the target character set
    // The marks in front of the range's first character. They all stay where they are, in
    // their order (the removal keeps them and the new text goes after them and before the
    // marks that follow the range), so that undo finds them as they were.
    std::vector<uint32_t> KeptFront;
    int32_t SourceLayout = -1, TargetLayout = -1;

    // Builds the paragraph-stream text of the range (which ends inside a paragraph) into Out;
    // LastPartChars receives the number of characters of its last paragraph part.
    void BuildRangeText(const TDocRange& R, TMemory& Out, int32_t& LastPartChars);

private:
    TDoc& Doc;
    uint8_t Mode;

    int32_t FontVariant(int32_t Font) const;
    // Appends the part of paragraph Par from its character A (the bytes from just after the
    // character before it) to text offset EndOffset; Junction is the offset of character A.
    // End receives the format in force at the end of what was written. The marks of the
    // junction of the range's first part stay in the document and are left out; the removal
    // takes every mark at the start of the paragraphs after it.
    void ConvertParagraphPart(int32_t ParIndex, int32_t A, int32_t EndOffset, bool FirstPart,
                              TMemory& Out, int32_t& Chars, TCharFormat& End);
    void DecideCases(int32_t ParIndex, std::vector<TConvItem>& Items);
    void MapRun(std::vector<TConvItem*>& Run, const std::vector<TConvCase>& Ops);
    bool EncodeUnits(const WideString& Units, int32_t Font, std::string& Out) const;
};

int32_t TTextConverter::FontVariant(int32_t Font) const {
    if (Charset < 0 || !FontManager) return Font;
    const TRegFont* R = FontManager->RegFont(Font);
    if (!R || R->Charset == Charset) return Font;
    const int32_t V = FontManager->GetCharsetVariant(R->FontId, Charset);
    return V >= 0 ? V : Font;
}

// Encodes converted units in the font: a byte of its code page where that gives the unit
// back, else a Unicode character record; a symbol font takes bytes only (false otherwise).
bool TTextConverter::EncodeUnits(const WideString& Units, int32_t Font, std::string& Out) const {
    const uint32_t Page = FontCodePage(Font);
    const bool Symbol = FontCharsetOf(Font) == platform::SYMBOL_CHARSET;
    for (char16_t U : Units) {
        if (U >= 32 && U < 128) {
            Out += char(U);
            continue;
        }
        if (U >= 128 && !ConvIsDbcsPage(Page) && platform::CodePageHasChar(Page, U)) {
            bool Lost = false;
            const AnsiString B =
                platform::WideToMultiByte(Page, std::u16string_view(&U, 1), '?', &Lost);
            if (!Lost && B.size() == 1 && uint8_t(B[0]) >= 32) {
                Out += B[0];
                continue;
            }
        }
        if (Symbol || U < 32) return false;
        Out += ConvRecordBytes(rcUnicodeChar, int32_t(U));
    }
    return true;
}

void TTextConverter::BuildRangeText(const TDocRange& R, TMemory& Out, int32_t& LastPartChars) {
    const int32_t FirstPar = R.From.Par, LastPar = R.To.Par;
    for (int32_t p = FirstPar; p <= LastPar; ++p)
        Doc.Par(p).Normalize();
    // The marks the replacement takes out (see TConvMarks).
    TConvMarks Marks;
    TPar& F = Doc.Par(FirstPar);
    const int32_t I = R.From.Char > 0 ? ConvOffsetAfterChar(F, R.From.Char - 1) : 0;
    int32_t J;
    if (FirstPar == LastPar) {
        const int32_t Jc = ConvOffsetAfterChar(F, R.To.Char - 1);
        Marks.Collect(F.Text, I, Jc);
        J = Marks.ExtendOverEnds(F.Text, Jc);
    } else {
        Marks.Collect(F.Text, I, F.Text.Size);
        for (int32_t p = FirstPar + 1; p < LastPar; ++p)
            Marks.Collect(Doc.Par(p).Text, 0, Doc.Par(p).Text.Size);
        TPar& L = Doc.Par(LastPar);
        const int32_t Jc = R.To.Char > 0 ? ConvOffsetAfterChar(L, R.To.Char - 1) : 0;
        Marks.Collect(L.Text, 0, Jc);
        J = Marks.ExtendOverEnds(L.Text, Jc);
    }

    KeptFront.clear();
    const int32_t O = F.CharIndexToOffset(R.From.Char);
    for (int32_t Pos = I; Pos < O;) {
        const TTextItem T = TextItemAt(F.Text, Pos);
        if (ConvIsFieldMark(T)) KeptFront.push_back(uint32_t(T.Value));
        Pos += std::max(1, T.Len);
    }

    const TParFormat* LastWritten = nullptr;
    for (int32_t p = FirstPar; p <= LastPar; ++p) {
        TPar& P = Doc.Par(p);
        const bool Last = p == LastPar;
        const int32_t A = p == FirstPar ? R.From.Char : 0;
        int32_t Chars = 0;
        TCharFormat End;
        ConvertParagraphPart(p, A, Last ? J : P.Text.Size, p == FirstPar, Out, Chars, End);
        if (Last) {
            LastPartChars = Chars;
            // The new text ends in the format of the character after the range. The records
            // the replacement leaves behind the new text set only the fields in which that
            // character differs from the one before the range (normalising drops the rest,
            // at a paragraph's start all that match the default), so the new text itself
            // must hand on every other field unchanged.
            TPar& L = Doc.Par(LastPar);
            TCharFormat Following = DefaultCharFormat;
            ApplyCharFormatRecords(
                Following, L.Text.Bytes(),
                L.CharIndexToOffset(std::clamp(R.To.Char, 0, std::max(0, L.CharCount() - 1))));
            for (int n = 0; n < CharFormatFieldCount; ++n)
                if (End[n] != Following[n]) AppendControlRecord(Out, n, Following[n]);
            break;
        }
        Out.AppendByte(StreamParEnd);
        if (!LastWritten || std::memcmp(LastWritten, &P.ParFormat, sizeof(TParFormat)) != 0)
            AppendStreamParFormat(Out, P.ParFormat);
        LastWritten = &P.ParFormat;
    }
}

void TTextConverter::ConvertParagraphPart(int32_t ParIndex, int32_t A, int32_t EndOffset,
                                          bool FirstPart, TMemory& Out, int32_t& Chars,
                                          TCharFormat& End) {
    TPar& P = Doc.Par(ParIndex);
    const int32_t I = A > 0 ? ConvOffsetAfterChar(P, A - 1) : 0;
    const int32_t O = A > 0 ? P.CharIndexToOffset(A) : std::min(P.CharIndexToOffset(0), EndOffset);
    const bool MovesFonts = Mode == cmKeyboardLayout || Mode == cmFontCharset;

    // The source format in force at the first character and the one written out.
    TCharFormat Src = DefaultCharFormat;
    ApplyCharFormatRecords(Src, P.Text.Bytes(), O);
    TCharFormat Written = Src;
    if (MovesFonts) Written.Font = FontVariant(Src.Font);

    std::vector<TConvItem> Items;
    {
        TConvItem Head;
        for (int n = 0; n < CharFormatFieldCount; ++n)
            Head.Raw += ConvRecordBytes(n, Written[n]);
        Items.push_back(std::move(Head));
    }
    int32_t Index = A;
    // A character of the part, in the formats in force where it stands.
    auto NewChar = [&] {
        TConvItem C;
        C.IsChar = true;
        C.Index = Index++;
        C.Language = uint32_t(Src.Language == NotSet ? 0 : Src.Language);
        C.SourceFont = Src.Font;
        C.OutFont = Written.Font;
        return C;
    };
    for (int32_t Pos = I; Pos < EndOffset;) {
        const TTextItem R = TextItemAt(P.Text, Pos);
        const int32_t Len = std::max(1, R.Len);
        const bool InJunction = Pos < O;
        if (R.Code == TTextItem::Stray) {
            Pos += Len;
            continue;
        }
        if (R.Code == TTextItem::Plain) {
            const uint32_t Page = FontCodePage(Src.Font);
            const bool Dbcs = ConvIsDbcsPage(Page);
            // A run may go on past the part's end.
            const int32_t Run = std::min(R.Len, EndOffset - Pos);
            for (int32_t k = 0; k < Run; ++k) {
                TConvItem C = NewChar();
                const uint8_t B = P.Text.Data[Pos + k];
                C.Source.assign(1, char(B));
                if (Dbcs && B >= 0x80) {
                    // A double-byte character (or a byte of one) is kept as it is.
                    C.Convertible = false;
                } else {
                    const WideString W = platform::MultiByteToWide(
                        Page, std::string_view(reinterpret_cast<const char*>(&B), 1));
                    C.Unit = W.size() == 1 ? W[0] : char16_t(B);
                }
                Items.push_back(std::move(C));
            }
            Pos += Run;
            continue;
        }
        TConvItem Rec;
        Rec.Raw.assign(reinterpret_cast<const char*>(P.Text.Data + Pos), size_t(Len));
        if (IsCharFormatCode(R.Code)) {
            // The records in front of the first character are in the head already.
            if (InJunction) {
                Pos += Len;
                continue;
            }
            Src[R.Code] = R.Value;
            int32_t V = R.Value;
            if (R.Code == cfFont && MovesFonts) V = FontVariant(R.Value);
            Written[R.Code] = V;
            Rec.Raw = ConvRecordBytes(R.Code, V);
            Items.push_back(std::move(Rec));
        } else if (ConvIsFieldMark(R)) {
            if (!InJunction || !FirstPart) Items.push_back(std::move(Rec));
        } else if (R.Code == rcUnicodeChar) {
            TConvItem C = NewChar();
            C.Source = Rec.Raw;
            C.Unit = char16_t(uint32_t(R.Value) & 0xFFFFu);
            Items.push_back(std::move(C));
        } else {
            // Special characters, objects, section breaks and table marks stay as they are.
            if (IsCharCode(R.Code)) {
                ++Index;
                Rec.EndsRun = true;
            }
            Items.push_back(std::move(Rec));
        }
        Pos += Len;
    }

    // The conversion of the characters.
    switch (Mode) {
    case cmKeyboardLayout:
        for (TConvItem& C : Items)
            if (C.IsChar && C.Convertible && LayoutManager)
                C.Result.assign(1, LayoutManager->ConvertChar(C.Unit, SourceLayout, TargetLayout));
        break;
    case cmFontCharset:
        break; // the bytes stay; only the fonts move
    default:
        DecideCases(ParIndex, Items);
        break;
    }

    for (const TConvItem& C : Items) {
        if (!C.IsChar) {
            Out.Append(C.Raw.data(), int32_t(C.Raw.size()));
            if (C.EndsRun) ++Chars;
            continue;
        }
        ++Chars;
        const bool Unchanged = !C.Convertible || Mode == cmFontCharset ||
                               (C.Result.size() == 1 && C.Result[0] == C.Unit);
        // An unchanged character keeps its bytes, unless it moves into a font that reads
        // bytes in another code page.
        if (Unchanged &&
            (C.Source[0] == 0 || FontCodePage(C.OutFont) == FontCodePage(C.SourceFont) ||
             !C.Convertible || Mode == cmFontCharset)) {
            Out.Append(C.Source.data(), int32_t(C.Source.size()));
            continue;
        }
        std::string Bytes;
        const WideString& Units = Unchanged ? WideString(1, C.Unit) : C.Result;
        if (!EncodeUnits(Units, C.OutFont, Bytes)) {
            Out.Append(C.Source.data(), int32_t(C.Source.size()));
            continue;
        }
        // The characters written for this one (a mapping may give none or several).
        Chars += int32_t(Units.size()) - 1;
        Out.Append(Bytes.data(), int32_t(Bytes.size()));
    }

    End = Written;
}

// Decides upper, lower or keep for every character of the part (modes 1 to 5) and maps the
// runs of characters of one language together.
void TTextConverter::DecideCases(int32_t ParIndex, std::vector<TConvItem>& Items) {
    std::vector<TConvCase> Ops(Items.size(), TConvCase::Keep);
    std::vector<size_t> CharItems;
    for (size_t k = 0; k < Items.size(); ++k)
        if (Items[k].IsChar) CharItems.push_back(k);
    if (CharItems.empty()) return;

    switch (Mode) {
    case cmUpperCase:
    case cmLowerCase:
        for (size_t k : CharItems)
            Ops[k] = Mode == cmUpperCase ? TConvCase::Upper : TConvCase::Lower;
        break;
    case cmInvertCase:
        for (size_t k : CharItems)
            Ops[k] = platform::SimpleLowerChar(Items[k].Unit) == Items[k].Unit ? TConvCase::Upper
                                                                               : TConvCase::Lower;
        break;
    default: {
        // Sentence and heading case look at the sentence and the word around each character.
        TPar& P = Doc.Par(ParIndex);
        P.BuildWideText();
        const WideString W = P.WideText();
        const int32_t N = int32_t(W.size());
        const int32_t PartFrom = Items[CharItems.front()].Index;
        const int32_t PartTo = Items[CharItems.back()].Index + 1;
        auto Alnum = [&](int32_t i) {
            return i >= 0 && i < N && platform::IsAlphaNumericChar(char32_t(W[size_t(i)]));
        };
        // Whether upper-case mapping leaves W[From, To) as it is.
        auto AllUpper = [&](int32_t From, int32_t To, uint32_t Lang) {
            From = std::clamp(From, 0, N);
            To = std::clamp(To, From, N);
            const std::u16string_view V(W.data() + From, size_t(To - From));
            return platform::UpperCaseLocale(V, Lang) == V;
        };
        int32_t UnitEnd = -1, FirstLetter = 0;
        bool UnitCapitalised = false, UnitAllUpper = false;
        int32_t WordFrom = -1, WordTo = -1;
        bool WordCapitalised = false, WordAllUpper = false;
        for (size_t k : CharItems) {
            const TConvItem& C = Items[k];
            const int32_t i = C.Index;
            if (i >= UnitEnd) {
                TDocRange S;
                TDocPos At;
                MakePos(ParIndex, i, At);
                Doc.GetSentenceRange(At, S);
                int32_t s = S.From.Par == ParIndex ? S.From.Char : 0;
                int32_t e = S.To.Par == ParIndex ? S.To.Char : N;
                // Limited to the range.
                s = std::clamp(s, PartFrom, i);
                e = std::clamp(e, i + 1, PartTo);
                int32_t Lead = s;
                while (Lead < e && !Alnum(Lead))
                    ++Lead;
                UnitEnd = e;
                FirstLetter = Lead;
                UnitCapitalised = false;
                UnitAllUpper = AllUpper(Lead, e, C.Language);
            }
            if (i < WordFrom || i >= WordTo) {
                TDocSpan Span;
                TDocPos At;
                MakePos(ParIndex, i, At);
                Doc.GetWordAt(At, Span);
                if (Span.Count > 0 && Span.Pos.Char <= i && i < Span.Pos.Char + Span.Count) {
                    WordFrom = Span.Pos.Char;
                    WordTo = WordFrom + Span.Count;
                } else if (Alnum(i)) {
                    // Letters the word scan does not see (characters of other scripts held as
                    // Unicode records): a run of letters and digits makes the word.
                    WordFrom = WordTo = i;
                    while (Alnum(WordFrom - 1))
                        --WordFrom;
                    while (Alnum(WordTo))
                        ++WordTo;
                } else {
                    WordFrom = WordTo = -1;
                }
                WordCapitalised = false;
                WordAllUpper = WordFrom >= 0 && AllUpper(WordFrom, WordTo, C.Language);
            }
            const bool InWord = WordFrom >= 0 && i >= WordFrom && i < WordTo;
            const bool Letter = C.Convertible && platform::IsAlphaNumericChar(char32_t(C.Unit));
            TConvCase Op = TConvCase::Keep;
            if (Mode == cmSentenceCase) {
                if (Letter && (i == FirstLetter || (i > FirstLetter && !UnitCapitalised))) {
                    Op = TConvCase::Upper;
                    UnitCapitalised = true;
                } else if (UnitAllUpper || !InWord || (i != WordFrom && !WordAllUpper)) {
                    Op = TConvCase::Lower;
                }
            } else if (!InWord || !WordAllUpper || UnitAllUpper) {
                if (InWord && Letter && (i == WordFrom || (i > WordFrom && !WordCapitalised))) {
                    Op = TConvCase::Upper;
                    WordCapitalised = true;
                } else {
                    Op = TConvCase::Lower;
                }
            }
            Ops[k] = Op;
        }
        break;
    }
    }

    // Runs: neighbouring characters of one language, with nothing but format records and
    // field marks between them, are mapped as one text so that context rules see them all.
    std::vector<TConvItem*> Run;
    std::vector<TConvCase> RunOps;
    auto Flush = [&] {
        if (!Run.empty()) MapRun(Run, RunOps);
        Run.clear();
        RunOps.clear();
    };
    for (size_t k = 0; k < Items.size(); ++k) {
        TConvItem& C = Items[k];
        if (!C.IsChar) {
            if (C.EndsRun) Flush();
            continue;
        }
        if (!C.Convertible) {
            Flush();
            continue;
        }
        if (!Run.empty() && Run.back()->Language != C.Language) Flush();
        Run.push_back(&C);
        RunOps.push_back(Ops[k]);
    }
    Flush();
}

void TTextConverter::MapRun(std::vector<TConvItem*>& Run, const std::vector<TConvCase>& Ops) {
    WideString Text;
    for (const TConvItem* C : Run)
        Text += C->Unit;
    const uint32_t Lang = Run.front()->Language;
    const bool AnyUpper = std::find(Ops.begin(), Ops.end(), TConvCase::Upper) != Ops.end();
    const bool AnyLower = std::find(Ops.begin(), Ops.end(), TConvCase::Lower) != Ops.end();
    std::vector<int32_t> Up, Low;
    const WideString Upper = AnyUpper ? platform::UpperCaseLocale(Text, Lang, &Up) : WideString();
    const WideString Lower = AnyLower ? platform::LowerCaseLocale(Text, Lang, &Low) : WideString();
    for (size_t k = 0; k < Run.size(); ++k) {
        TConvItem& C = *Run[k];
        switch (Ops[k]) {
        case TConvCase::Upper:
            C.Result = Upper.substr(size_t(Up[k]), size_t(Up[k + 1] - Up[k]));
            break;
        case TConvCase::Lower:
            C.Result = Lower.substr(size_t(Low[k]), size_t(Low[k + 1] - Low[k]));
            break;
        case TConvCase::Keep:
            C.Result.assign(1, C.Unit);
            break;
        }
    }
}

// A position after the replacement of a range: the characters after the range's end in its
// last paragraph moved by the change of the range's length.
struct TConvShift {
    int32_t Par = 0;
    int32_t OldEnd = 0;
    int32_t NewEnd = 0;
};

void ConvShiftPos(TDocPos& P, const std::vector<TConvShift>& Shifts) {
    for (const TConvShift& S : Shifts) {
        if (P.Par != S.Par) continue;
        if (P.Char >= S.OldEnd)
            P.Char += S.NewEnd - S.OldEnd;
        else if (P.Char > S.NewEnd)
            P.Char = S.NewEnd;
    }
}

// Steps the end back over trailing paragraph marks: the range ends inside a paragraph
// afterwards, or is empty.
void ConvTrimTrailingMarks(TDoc& Doc, TDocRange& R) {
    while (ComparePos(R.From, R.To) < 0) {
        if (R.To.Char == 0 && R.To.Par > R.From.Par) {
            --R.To.Par;
            R.To.Char = Doc.Par(R.To.Par).CharCount();
        }
        const int32_t Mark = Doc.Par(R.To.Par).CharCount() - 1;
        if (R.To.Char > Mark) {
            R.To.Char = std::max(0, Mark);
            continue;
        }
        if (R.To.Char == 0 && R.To.Par > R.From.Par) continue;
        break;
    }
    if (ComparePos(R.To, R.From) < 0) R.To = R.From;
}

void ConvClampPos(TDoc& Doc, TDocPos& P) {
    if (P.Par >= Doc.ParCount()) {
        // After the final mark.
        P.Par = Doc.ParCount() - 1;
        P.Char = Doc.Par(P.Par).CharCount();
        return;
    }
    P.Par = std::max(P.Par, 0);
    P.Char = std::clamp(P.Char, 0, Doc.Par(P.Par).CharCount());
}

// State flag 80 for the time of one replacement.
class TConvRunningFlag {
public:
    explicit TConvRunningFlag(TDoc& Doc) : Doc(Doc) { Doc.SetFlag(dfConversionRunning); }
    ~TConvRunningFlag() { Doc.ClearFlag(dfConversionRunning); }
    TConvRunningFlag(const TConvRunningFlag&) = delete;
    TConvRunningFlag& operator=(const TConvRunningFlag&) = delete;

private:
    TDoc& Doc;
};

bool OpConvertText(TDoc& Doc, TOpCall& Call) {
    const TOpArgs& A = Call.Args;
    const TCompoundFragment* Fragment = nullptr;
    if (const std::any* X = A.GetIf<std::any>(0)) {
        if (const auto* F = std::any_cast<TCompoundFragment*>(X))
            Fragment = *F;
        else if (const auto* CF = std::any_cast<const TCompoundFragment*>(X))
            Fragment = *CF;
        else
            return false;
    }
    const TDocRange* Range = nullptr;
    if (const std::any* X = A.GetIf<std::any>(1)) {
        Range = std::any_cast<TDocRange>(X);
        if (!Range) return false;
    }
    const TLayoutChoice* Choice = nullptr;
    if (const std::any* X = A.GetIf<std::any>(4)) {
        Choice = std::any_cast<TLayoutChoice>(X);
        if (!Choice) return false;
    }
    const uint8_t Mode = A.Get<uint8_t>(2);
    // Kind 36, "calculate expression": the calculator changes nothing in the document, so
    // the operation stays empty.
    if (Mode == ConvertModeCount) {
        Doc.CalculateExpression();
        return true;
    }
    if (Mode > ConvertModeCount) return false;
    if (!Fragment && !Range) Fragment = Doc.Selection.get();
    Doc.ConvertText(Fragment, Range, Choice, A.Get<uint16_t>(3), Mode);
    return true;
}

} // namespace

void TDoc::ConvertText(const TCompoundFragment* Fragment, const TDocRange* Range,
                       const TLayoutChoice* Choice, uint16_t Flags, uint8_t Mode) {
    if (Mode >= ConvertModeCount || ParCount() == 0) return;
    // The ranges are copied: the fragment may be the selection, which the edits change.
    std::vector<TDocRange> Ranges;
    if (Range)
        Ranges.push_back(*Range);
    else if (Fragment)
        for (int32_t i = 0; i < Fragment->Count(); ++i)
            Ranges.push_back(*Fragment->Ranges(i));
    // Without a selection the document keeps a cleared one (an empty range at the start): the
    // word or sentence to convert is the caret's, not the document's first.
    if (!Range && Fragment == Selection.get() && Fragment->IsEmpty())
        Ranges.assign(1, TDocRange{Caret, Caret});
    const TCompoundFragment OldSelection = *Selection;
    const TDocPos OldCaret = Caret;
    bool RestoreSelection = (Flags & efSelectResult) != 0;

    TTextConverter Converter(*this, Mode);
    bool Prepared = false;
    uint32_t TargetLanguage = 0;
    std::vector<TConvShift> Shifts;
    bool Converted = false;

    for (TDocRange R : Ranges) {
        ConvShiftPos(R.From, Shifts);
        ConvShiftPos(R.To, Shifts);
        ConvClampPos(*this, R.From);
        ConvClampPos(*this, R.To);
        if (ComparePos(R.To, R.From) < 0) std::swap(R.From, R.To);
        // A start after a paragraph mark is the start of the next paragraph.
        if (R.From.Char >= Par(R.From.Par).CharCount() && R.From.Par + 1 < ParCount() &&
            R.To.Par > R.From.Par)
            MakePos(R.From.Par + 1, 0, R.From);
        if (IsRangeEmpty(R) && Options.Edit.FmtWithoutSel) {
            if (Mode == cmSentenceCase) {
                TDocPos At = R.From;
                if (At.Char > 0) --At.Char;
                GetSentenceRange(At, R);
            } else {
                TDocSpan W;
                GetWordAt(R.From, W);
                if (W.Count > 0) PosLenToRange(W, R);
            }
            RestoreSelection = false;
        }
        if (IsRangeEmpty(R)) {
            ShowInfoMsg(ConvMessage(ConvSelectionNeeded, Mode));
            continue;
        }

        if (!Prepared) {
            Prepared = true;
            if (Mode == cmKeyboardLayout) {
                TLayoutManager* LM = LayoutManager;
                if (LM) LM->Refresh();
                if (!LM || LM->Layouts.size() < 2) {
                    ShowInfoMsg(ConvMessage(ConvTwoLayoutsNeeded, Mode));
                    return;
                }
                const int32_t Count = int32_t(LM->Layouts.size());
                const uint8_t How = Choice ? Choice->How : 0;
                int32_t Source, Target;
                if (How == 2) {
                    Source = Choice->FromLayout;
                    Target = Choice->ToLayout;
                } else {
                    Source = LM->Current;
                    if (How == 1 && CurCharFormat.Language != NotSet)
                        Source = LM->IndexOfLanguage(uint16_t(CurCharFormat.Language));
                    if (Source < 0 || Source >= Count) Source = 0;
                    Target = Source > 0 ? Source - 1 : Count - 1;
                    if (How == 1 &&
                        !ProofingServices().ShowKeyLayoutConversionDialog(Source, Target))
                        return;
                }
                if (Source < 0 || Source >= Count || Target < 0 || Target >= Count) return;
                Converter.SourceLayout = Source;
                Converter.TargetLayout = Target;
                Converter.Charset = LM->Layouts[size_t(Target)]->Charset;
                TargetLanguage = LM->Layouts[size_t(Target)]->Layout & 0xFFFFu;
            } else if (Mode == cmFontCharset) {
                if (!Choice) return;
                const int32_t V = Choice->LocaleOrCodePage;
                Converter.Charset = V < 0 ? CodePageToCharset(uint32_t(-int64_t(V)))
                                          : GetLocaleCharset(uint32_t(V), false);
            }
        }

        ConvTrimTrailingMarks(*this, R);
        if (IsRangeEmpty(R)) continue;

        TMemory Text;
        int32_t LastPartChars = 0;
        Converter.BuildRangeText(R, Text, LastPartChars);
        const int32_t NewEnd = (R.From.Par == R.To.Par ? R.From.Char : 0) + LastPartChars;
        {
            // The marks inside travel with the text: the replacement neither lifts nor
            // restores them.
            TConvRunningFlag Running(*this);
            NextRemovalKeeps = NextInsertKeeps = TKeptMarks{true, Converter.KeptFront};
            ReplaceRangeWithText(R.From, R.To, Text, R.To.Par - R.From.Par,
                                 uint16_t(efNotOwned | efKeepParFormat));
            NextRemovalKeeps = NextInsertKeeps = TKeptMarks{};
        }
        Converted = true;
        Shifts.push_back({R.To.Par, R.To.Char, NewEnd});

        if (Mode == cmKeyboardLayout && TargetLanguage != 0) {
            TCharFormat Lang;
            ResetCharFormat(Lang);
            Lang.Language = int32_t(TargetLanguage);
            TDocRange NewRange;
            MakeRange(R.From.Par, R.From.Char, R.To.Par, NewEnd, NewRange);
            FormatFont(nullptr, &NewRange, 0, Lang);
        }
    }
    if (!Converted) return;
    if (Mode == cmKeyboardLayout && LayoutManager)
        LayoutManager->ActivateLayout(Converter.TargetLayout);

    // The caret goes back where it was (moved with the text after a range that changed
    // length), and the selection too when asked.
    TDocPos NewCaret = OldCaret;
    ConvShiftPos(NewCaret, Shifts);
    ConvClampPos(*this, NewCaret);
    MakePos(NewCaret.Par, NewCaret.Char, Caret);
    StepUpdate->Caret = Caret;
    if (RestoreSelection) {
        TCompoundFragment S = OldSelection;
        for (int32_t i = 0; i < S.Count(); ++i) {
            ConvShiftPos(S.Ranges(i)->From, Shifts);
            ConvShiftPos(S.Ranges(i)->To, Shifts);
        }
        StepUpdate->Selection->Assign(S);
    }
    MergePendingUpdate();
}

void RegisterConvertTextMethods(TOpMethodTable& Table) {
    Table[opConvertText] = &OpConvertText;
}

} // namespace mv
