#include "document/InsertText.h"
#include "document/Hooks.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/FieldSteps.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/PostActions.h"
#include "document/ReplaceText.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Services.h"
#include "document/TextSteps.h"
#include "document/Words.h"
#include "foundation/CodePages.h"
#include "foundation/Fonts.h"
#include "foundation/Options.h"

namespace mv {

namespace {

// Moves the font of character C of paragraph Par to its variant in Charset, keeping the
// character: the character is replaced by itself under its full format with the moved font,
// as the font-character-set conversion rebuilds text (the field marks stay where they are).
void MoveCharToCharset(TDoc& Doc, int32_t Par, int32_t C, int32_t Charset) {
    if (!FontManager || Par < 0 || Par >= Doc.ParCount()) return;
    TPar& P = Doc.Par(Par);
    P.Normalize();
    if (C < 0 || C >= P.CharCount() - 1) return;
    const int32_t Offset = P.CharIndexToOffset(C);
    TCharFormat F = DefaultCharFormat;
    ApplyCharFormatRecords(F, P.Text.Bytes(), Offset);
    const TRegFont* Font = FontManager->RegFont(F.Font);
    if (!Font || Font->Charset == Charset) return;
    const int32_t Variant = FontManager->GetCharsetVariant(Font->FontId, Charset);
    if (Variant < 0 || Variant == F.Font) return;
    F.Font = Variant;
    TMemory Text;
    for (int n = 0; n < CharFormatFieldCount; ++n)
        AppendControlRecord(Text, n, F[n]);
    const int32_t Len = P.Text.Data[Offset] == 0 ? ControlRecordSize : 1;
    Text.Append(P.Text.Data + Offset, Len);
    // The removal takes the records in front of the next character with it: they come back
    // after the character, so the text after it keeps its look.
    TCharFormat After = DefaultCharFormat;
    ApplyCharFormatRecords(After, P.Text.Bytes(), P.CharIndexToOffset(C + 1));
    for (int n = 0; n < CharFormatFieldCount; ++n)
        AppendControlRecord(Text, n, After[n]);
    TDocPos From, To;
    MakePos(Par, C, From);
    MakePos(Par, C + 1, To);
    Doc.SetFlag(dfConversionRunning);
    Doc.ReplaceRangeWithText(From, To, Text, 0, uint16_t(efNotOwned | efKeepParFormat));
    Doc.ClearFlag(dfConversionRunning);
}

TSpacingSets MakeDefaultSets() {
    TSpacingSets S;
    for (int c : {int('('), int('['), int('{'), 145, 147, 171, 161, 191})
        S.Opening[size_t(c)] = true;
    for (int c : {int(')'), int(']'), int('}'), int('.'), int(','), int(';'), int(':'), int('!'),
                  int('?'), int('%'), 146, 148, 187})
        S.Closing[size_t(c)] = true;
    return S;
}

bool IsSpaceClassByte(uint8_t B) {
    return B == 32 || B == scNonBreakingSpace || B == scEnSpace || B == scEmSpace ||
           B == scQuarterEmSpace;
}

bool IsDigit(uint8_t B) {
    return B >= '0' && B <= '9';
}

// The time separator of the user's locale.
constexpr uint8_t TimeSeparator = ':';

// Whether a field mark stands at a character boundary (between character C-1 and C).
bool FieldMarkAt(TPar& P, int32_t C) {
    const int32_t From = C > 0 ? [&] {
        const int32_t O = P.CharIndexToOffset(C - 1);
        return O + (O < P.Text.Size && P.Text.Data[O] == 0 ? ControlRecordSize : 1);
    }()
                               : 0;
    const int32_t To = C >= P.CharCount() ? P.Text.Size : P.CharIndexToOffset(C);
    for (int32_t Pos = From; Pos + ControlRecordSize <= To; Pos += ControlRecordSize) {
        if (P.Text.Data[Pos] != 0) break;
        const uint8_t Code = P.Text.Data[Pos + 1];
        if (Code == rcFieldStart || Code == rcFieldEnd) return true;
    }
    return false;
}

void AppendFullFormat(TMemory& Out, const TCharFormat& F) {
    for (int n = 0; n < CharFormatFieldCount; ++n)
        AppendControlRecord(Out, n, F[n]);
}

// The operation kind whose name the symbol insertion's progress shows ("insert symbol").
constexpr int InsertSymbolKind = 16;

bool IsSentenceEnd(uint8_t B) {
    return B == '.' || B == '!' || B == '?';
}

} // namespace

const TSpacingSets& DefaultSpacingSets() {
    static const TSpacingSets Sets = MakeDefaultSets();
    return Sets;
}

int32_t TypedSpecialKind(uint8_t B) {
    switch (B) {
    case 9:
        return scTab;
    case 11:
        return scLineBreak;
    case 12:
        return scPageBreak;
    case 15:
        return scColumnBreak;
    case 16:
        return scNonBreakingHyphen;
    case 31:
        return scOptionalHyphen;
    case 150:
        return scEnDash;
    case 151:
        return scEmDash;
    case 160:
        return scNonBreakingSpace;
    default:
        return 0;
    }
}

// ---- Typed form to paragraph-stream form ------------------------------------------------------

void TDoc::InsertFormattedText(const TMemory& Text, TDocPos& Pos, uint16_t Flags) {
    const bool Unicode = (Flags & efUnicodeText) != 0;
    TCharFormat F = TypingFormat;
    const int32_t Count = Unicode ? Text.Size / 2 : Text.Size;
    auto Unit = [&](int32_t i) -> uint32_t {
        if (!Unicode) return Text.Data[i];
        return uint32_t(Text.Data[2 * i]) | (uint32_t(Text.Data[2 * i + 1]) << 8);
    };
    auto VariantFor = [&](uint32_t CodePage) {
        if (!FontManager || CodePage == 0) return;
        if (const TRegFont* R = FontManager->RegFont(F.Font)) {
            const int32_t V =
                FontManager->GetCharsetVariant(R->FontId, CodePageToCharset(CodePage));
            if (V >= 0) F.Font = V;
        }
    };
    uint32_t RunPage = 0;
    if (Unicode) {
        for (int32_t i = 0; i < Count; ++i)
            if (Unit(i) >= 32) {
                RunPage = CodePageOfChar(char16_t(Unit(i)), 0);
                break;
            }
        VariantFor(RunPage);
    }

    TMemory Out;
    AppendFullFormat(Out, F);
    THeldObjects Objects;
    int32_t Marks = 0, Chars = 0;
    // The section at the insertion point, and the section of the first break typed, which
    // takes over its header and footer areas.
    TSection* const HereSection = StoryOfPar(Pos.Par) == stBody ? SectionOfPar(Pos.Par) : nullptr;
    TSection* FirstNewSection = nullptr;
    auto StartNewParagraph = [&] {
        for (int n = 0; n < CharFormatFieldCount; ++n)
            if (F[n] != DefaultCharFormat[n]) AppendControlRecord(Out, n, F[n]);
    };
    auto PutByte = [&](uint8_t B) {
        if (const int32_t Kind = TypedSpecialKind(B)) {
            AppendControlRecord(Out, rcSpecialChar, Kind);
            ++Chars;
        } else if (B >= 32) {
            Out.AppendByte(B);
            ++Chars;
        }
    };

    for (int32_t i = 0; i < Count; ++i) {
        const uint32_t C = Unit(i);
        if (C == 13 || C == 10) {
            if (i + 1 < Count && (Unit(i + 1) == 13 || Unit(i + 1) == 10) && Unit(i + 1) != C)
                ++i; // CR LF and LF CR are one break
            else if (i + 1 < Count && C == 13 && Unit(i + 1) == 13)
                ++i; // so is CR CR
            AppendControlRecord(Out, rcSpecialChar, scParMark);
            Out.AppendByte(StreamParEnd);
            ++Marks;
            ++Chars;
            StartNewParagraph();
            continue;
        }
        if (C == 12 && i + 2 < Count && Unit(i + 1) == 0) {
            auto S = std::make_unique<TSection>(this);
            if (TSection* Here = SectionOfPar(Pos.Par)) S->AssignFormat(*Here);
            S->Format.BreakKind = int32_t(Unit(i + 2) & 0xFF);
            AppendControlRecord(Out, rcSectionBreak, int32_t(S->Handle()));
            Out.AppendByte(StreamParEnd);
            if (!FirstNewSection) FirstNewSection = S.get();
            Objects.Sections.push_back(std::move(S));
            ++Marks;
            ++Chars;
            StartNewParagraph();
            i += 2;
            continue;
        }
        if (!Unicode || C < 128) {
            PutByte(uint8_t(C));
            continue;
        }
        if (C == 0x2002 || C == 0x2003 || C == 0x2005) {
            AppendControlRecord(Out, rcSpecialChar,
                                C == 0x2002   ? scEnSpace
                                : C == 0x2003 ? scEmSpace
                                              : scQuarterEmSpace);
            ++Chars;
            continue;
        }
        const uint32_t Page = CodePageOfChar(char16_t(C), 0);
        if (Page != 0 && Page != RunPage) {
            RunPage = Page;
            const int32_t Old = F.Font;
            VariantFor(Page);
            if (F.Font != Old) AppendControlRecord(Out, cfFont, F.Font);
        }
        // A character the run's font lacks keeps that font: the screen and the printer draw it
        // with an installed face that has it, which never becomes the text's font (the text
        // after it, and what is typed next, would take that face).
        // A character goes in as a byte only in a font that reads bytes in its code page;
        // without such a variant of the font it stays a character of its own.
        if (Page == 0 || FontCodePage(F.Font) != Page) {
            AppendControlRecord(Out, rcUnicodeChar, int32_t(C & 0xFFFF));
            ++Chars;
            continue;
        }
        const AnsiString Bytes = WideToAnsi(std::u16string(1, char16_t(C)), Page);
        for (char B : Bytes)
            PutByte(uint8_t(B));
    }

    // The text after the insertion point keeps its format: the records it has in the text
    // (not FormatAfter, which the field-result rules may have changed), so that they are
    // redundant next to the following character's own records and nothing after the point
    // changes.
    TCharFormat After = DefaultCharFormat;
    if (Pos.Par >= 0 && Pos.Par < ParCount()) {
        TPar& P = Par(Pos.Par);
        const int32_t C = std::clamp(Pos.Char, 0, std::max(0, P.CharCount() - 1));
        ApplyCharFormatRecords(After, P.Text.Bytes(), P.CharIndexToOffset(C));
    }
    for (int n = 0; n < CharFormatFieldCount; ++n)
        if (After[n] != F[n]) AppendControlRecord(Out, n, After[n]);

    if (Chars == 0) {
        StepUpdate->Caret = Pos;
        MergePendingUpdate();
        return;
    }
    InsertText(Out, Pos, Marks, StoryOfPar(Pos.Par), uint16_t(Flags | efOwnFormats), &Objects);

    // The first new section now holds the text before the break: it takes over the header and
    // footer areas of the section the text was typed into, which keeps none of its own and so
    // shows the same ones after the break.
    if (FirstNewSection && HereSection &&
        std::any_of(HereSection->HeaderFooterAreas.begin(), HereSection->HeaderFooterAreas.end(),
                    [](const TField* A) { return A != nullptr; })) {
        const std::array<TField*, 6> Areas = HereSection->HeaderFooterAreas;
        ChangeSectHeaders(FirstNewSection, Areas);
        ChangeSectHeaders(HereSection, {});
    }
}

// ---- Paragraph-stream text into the document -------------------------------------------------

void TDoc::InsertText(const TMemory& Text, TDocPos& Pos, int32_t ParMarks, uint8_t Story,
                      uint16_t Flags, THeldObjects* Objects) {
    std::vector<TField*> Watched;
    if (ParMarks == 0) {
        TDocRange R;
        MakeRange(Pos.Par, Pos.Char, Pos.Par, Pos.Char + 1, R);
        Watched = CollectTargetLinks(R);
    }
    // Text typed or pasted where a field starts goes in front of the field.
    const bool LiftMarks = !Flag(dfNoFieldLift);
    if (LiftMarks) LiftFieldMarks(Pos, Pos, true);

    auto Step = std::make_unique<TInsDelOperation>(this, false, Pos, Pos, ParMarks, Story, NotSet,
                                                   (Flags & efNotOwned) == 0);
    Step->KeptMarksKnown = NextInsertKeeps.Known;
    Step->KeptMarks = NextInsertKeeps.Handles;
    NextInsertKeeps = TKeptMarks{};
    if (!(Flags & efOwnFormats)) AppendFullFormat(Step->Held, TypingFormat);
    Step->Held.AppendMemory(Text);
    if (Objects) Step->Objects.Append(std::move(*Objects));
    Step->Redo();
    const TDocPos E = Step->EndPos();
    StepUpdate->Selection->Clear();
    PendingUpdate->Selection->Clear();
    AddSubOperation(std::move(Step));

    TDocPos NewCaret = E;
    if (Flags & efAdjustSpaces) {
        if (LiftMarks) RestoreFieldMarks(E, E);
        TDocPos AtEnd = E;
        TSpaceCounts A, B;
        AdjustSpacesAround(AtEnd, A);
        bool Adjusted = false;
        if (E.Par != Pos.Par || E.Char - A.RemovedBefore > Pos.Char) {
            TDocPos AtStart = Pos;
            AdjustSpacesAround(AtStart, B);
            Adjusted = true;
        }
        MakePos(E.Par, E.Char - A.RemovedBefore + A.Inserted, NewCaret);
        if (E.Par == Pos.Par) NewCaret.Char += B.Inserted - B.RemovedBefore - B.RemovedAfter;
        if (Flags & efSelectResult) {
            TDocPos S = Pos;
            if (Adjusted)
                S.Char += B.Inserted - B.RemovedBefore;
            else if (ComparePos(S, NewCaret) > 0)
                S = NewCaret;
            StepUpdate->Selection->SetRange(S.Par, S.Char, NewCaret.Par,
                                            NewCaret.Char - A.Inserted);
        }
    } else {
        if (LiftMarks) RestoreFieldMarks(E, E);
        if (Flags & efSelectResult)
            StepUpdate->Selection->SetRange(Pos.Par, Pos.Char, E.Par, E.Char);
    }
    MakePos(NewCaret.Par, NewCaret.Char, Caret);
    StepUpdate->Caret = Caret;
    MergePendingUpdate();
    Pos = NewCaret;

    if (!Watched.empty()) UpdateTargetLinks(Watched);
    SortNoteTexts();
}

// ---- Note texts in the order of their references ---------------------------------------------

void TDoc::SortNoteTexts() {
    if (Flag(dfNoNoteResort)) return;
    if (FieldLiftDepth > 0) return;
    if (!NoteOrderStale) return;
    if (StoryCounts[stFootnotes] == 0 && StoryCounts[stEndnotes] == 0) {
        NoteOrderStale = false;
        return;
    }
    // The order of every field start in the main text.
    std::map<TObjectHandle, int64_t> RefOrder;
    int64_t Ordinal = 0;
    for (int32_t p = 0; p < StoryCounts[stBody] && p < ParCount(); ++p) {
        const TMemory& T = Par(p).Text;
        for (int32_t Pos = 0; Pos < T.Size;) {
            if (T.Data[Pos] != 0) {
                Pos += PlainRunLength(T.Data + Pos, T.Size - Pos);
                continue;
            }
            TControlRecord R;
            if (!DecodeControlRecord(T.Bytes(), Pos, R)) {
                ++Pos;
                continue;
            }
            if (R.Code == rcFieldStart) RefOrder[R.Handle()] = Ordinal++;
            Pos += ControlRecordSize;
        }
    }
    for (uint8_t Story : {uint8_t(stFootnotes), uint8_t(stEndnotes)}) {
        if (StoryCounts[Story] == 0) continue;
        struct TNote {
            int32_t First, Count;
            int64_t Order;
        };
        std::vector<TNote> Notes;
        const int32_t S0 = StoryFirstPar(Story), S1 = S0 + StoryCounts[Story];
        // The note texts whose marks lie in the story, from one walk over the story (a search
        // of the whole document per note would make every insertion cost notes x paragraphs).
        struct TSpan {
            int32_t First, Last, Marks;
        };
        std::map<TField*, TSpan> Spans;
        for (int32_t p = S0; p < S1 && p < ParCount(); ++p)
            textwalk::ForEachFieldMark(Par(p), [&](int, TField* F, int32_t) {
                if (!F || F->Kind != fkNoteText) return true;
                auto [It, New] = Spans.try_emplace(F, TSpan{p, p, 0});
                It->second.Last = p;
                ++It->second.Marks;
                return true;
            });
        for (auto& [F, Span] : Spans) {
            int32_t First = Span.First, Last = Span.Last;
            // A note text with a mark outside the story stays where it is.
            if (Span.Marks != 2 &&
                (!FindFieldParSpan(F, First, Last) || First < S0 || Last >= S1))
                continue;
            auto It = F->NoteRef ? RefOrder.find(F->NoteRef->Handle()) : RefOrder.end();
            Notes.push_back(
                {First, Last - First + 1, It == RefOrder.end() ? INT64_MAX : It->second});
        }
        std::sort(Notes.begin(), Notes.end(),
                  [](const TNote& A, const TNote& B) { return A.First < B.First; });
        std::stable_sort(Notes.begin(), Notes.end(),
                         [](const TNote& A, const TNote& B) { return A.Order < B.Order; });
        int32_t Expected = S0;
        for (size_t i = 0; i < Notes.size(); ++i) {
            const TNote N = Notes[i];
            if (N.First > Expected) {
                auto Step = std::make_unique<TMoveParsOperation>(this, N.First, N.Count, Expected);
                Step->Redo();
                AddSubOperation(std::move(Step));
                // The notes between moved down by the block.
                for (size_t k = i + 1; k < Notes.size(); ++k)
                    if (Notes[k].First >= Expected && Notes[k].First < N.First)
                        Notes[k].First += N.Count;
            }
            Expected += N.Count;
        }
    }
    // The moves above marked the order stale; it is the references' order now.
    NoteOrderStale = false;
}

// ---- Smart spaces -------------------------------------------------------------------------------

void TDoc::ClassifySpacingAt(int32_t ParIndex, int32_t Char, std::array<uint8_t, 5>& Classes,
                             const TSpacingSets* Sets) {
    if (auto Lookup = DocumentHooks().SpacingSets; !Sets && Lookup)
        Sets = Lookup(*this, ParIndex, Char);
    if (!Sets) Sets = &DefaultSpacingSets();
    // Working copies: the quote style adjusts them for this call only.
    std::array<bool, 256> O = Sets->Opening, C = Sets->Closing;
    if (Sets->QuoteStyle == 2) {
        O[147] = O[148];
        C[147] = C[148];
    } else if (Sets->QuoteStyle == 3) {
        std::swap(O[171], O[187]);
        std::swap(C[171], C[187]);
    }
    const TPar& P = Par(ParIndex);
    const uint8_t* Ch = P.Chars.Data;
    const int32_t N = P.CharCount();
    auto At = [&](int32_t i) -> uint8_t { return i >= 0 && i < N ? Ch[i] : 0; };
    // A straight quote at i read as its curly form by what stands before it.
    auto Curly = [&](int32_t i) -> uint8_t {
        const uint8_t B = At(i);
        if (B == 145) return 147;
        if (B == 146) return 148;
        if (B != 34 && B != 39) return B;
        const uint8_t Prev = At(i - 1);
        // After an opening character that is itself a quote (straight, curly, or the
        // language's own opening quote such as a guillemet) the quote closes.
        const bool Opens = i == 0 || IsSpaceClassByte(Prev) ||
                           (O[Prev] && !(CharClassOf(Prev) & ccQuote) && Prev != 147);
        return Opens ? 147 : 148;
    };
    uint8_t Left;
    if (Char <= 0) {
        Left = scOpening;
    } else if (IsSpaceClassByte(At(Char - 1))) {
        Left = scSpace;
    } else if (At(Char - 1) == TimeSeparator && IsDigit(At(Char - 2)) && IsDigit(At(Char))) {
        Left = scOpening;
    } else {
        const uint8_t B = Curly(Char - 1);
        Left = O[B] ? scOpening : C[B] ? scClosing : scWord;
        // An opening mark inside a web or e-mail address or a file path that starts before it
        // is part of the link, like its letters.
        if (Left == scOpening) {
            TDocPos At;
            MakePos(ParIndex, Char - 1, At);
            TDocSpan Link;
            GetLinkTextAt(At, Link);
            if (Link.Count > 0 && Link.Pos.Par == ParIndex && Link.Pos.Char < Char - 1)
                Left = scWord;
        }
    }
    uint8_t Right;
    const bool AtEnd = Char >= N - 1;
    if (AtEnd) {
        Right = scClosing;
    } else if (At(Char) == TimeSeparator && IsDigit(At(Char - 1)) && IsDigit(At(Char + 1))) {
        Right = scClosing;
    } else {
        const uint8_t B = Curly(Char);
        Right = IsSpaceClassByte(B) ? scSpace : C[B] ? scClosing : O[B] ? scOpening : scWord;
    }
    const uint8_t B = At(Char);
    Classes[0] = Left;
    Classes[1] = Right;
    Classes[2] = !AtEnd && O[B] ? 1 : 0;
    Classes[3] = AtEnd || C[B] ? 1 : 0;
    Classes[4] = Classes[2] || Classes[3] ? 0 : 1;
}

void TDoc::AdjustSpacesAround(TDocPos& Pos, TSpaceCounts& Counts) {
    TFlagScope NoCleanUp(*this, dfNoDeleteCleanUp);
    Counts = TSpaceCounts{};
    StepUpdate->Caret = Pos;
    MergePendingUpdate();
    if (Pos.Par < 0 || Pos.Par >= ParCount()) return;
    auto Lookup = DocumentHooks().SpacingSets;
    const TSpacingSets* Sets = Lookup ? Lookup(*this, Pos.Par, Pos.Char) : nullptr;
    if (!Sets) Sets = &DefaultSpacingSets();
    TPar& P = Par(Pos.Par);
    std::array<uint8_t, 5> K{};
    ClassifySpacingAt(Pos.Par, Pos.Char, K, Sets);
    auto WordLike = [](uint8_t c) { return c == scClosing || c == scWord; };
    auto OpensOrWord = [](uint8_t c) { return c == scOpening || c == scWord; };
    if (WordLike(K[0]) && OpensOrWord(K[1])) {
        if (!FieldMarkAt(P, Pos.Char)) {
            UpdateInsertFormat(Pos, true);
            TMemory Space;
            Space.AppendByte(' ');
            TDocPos At = Pos;
            InsertFormattedText(Space, At, 0);
            Counts.Inserted = 1;
        }
        return;
    }
    const uint8_t* Ch = P.Chars.Data;
    const int32_t N = P.CharCount();
    int32_t Before = 0, After = 0;
    while (Pos.Char - Before - 1 >= 0 && Ch[Pos.Char - Before - 1] == 32)
        ++Before;
    while (Pos.Char + After < N - 1 && Ch[Pos.Char + After] == 32)
        ++After;
    int32_t RemoveBefore = Before, RemoveAfter = After;
    if (Before + After > 0) {
        std::array<uint8_t, 5> L{}, R{};
        ClassifySpacingAt(Pos.Par, Pos.Char - Before, L, Sets);
        ClassifySpacingAt(Pos.Par, Pos.Char + After, R, Sets);
        if (WordLike(L[0]) && OpensOrWord(R[1])) {
            const int32_t EndIdx = Pos.Char - Before - 1;
            const bool TwoAfterSentence =
                Sets->TwoSpacesAfterSentence && EndIdx >= 0 && IsSentenceEnd(Ch[EndIdx]);
            if (Before > 0) {
                RemoveBefore = TwoAfterSentence && Before == 2 ? 0 : Before - 1;
            } else {
                RemoveAfter = TwoAfterSentence && After == 2 ? 0 : After - 1;
            }
        }
    }
    if (RemoveBefore + RemoveAfter > 0 && !FieldMarkAt(P, Pos.Char - RemoveBefore) &&
        !FieldMarkAt(P, Pos.Char + RemoveAfter)) {
        TDocPos From = Pos, To = Pos;
        From.Char -= RemoveBefore;
        To.Char += RemoveAfter;
        DeleteText(nullptr, From, To, 0);
        Counts.RemovedBefore = RemoveBefore;
        Counts.RemovedAfter = RemoveAfter;
    }
}

// ---- Fallback fonts and symbols ----------------------------------------------------------------

void TDoc::GetFallbackFont(char16_t Char, const TCharFormat& Format, std::string& FontName) {
    FontName.clear();
    auto Covers = DocumentHooks().FontCovers;
    if (!Covers || !FontManager) return;
    std::vector<int32_t> Tried;
    auto Try = [&](int32_t Font) {
        if (Font < 0 || std::find(Tried.begin(), Tried.end(), Font) != Tried.end()) return false;
        Tried.push_back(Font);
        if (!Covers(Font, Char)) return false;
        FontName = FontManager->GetRegFontName(Font);
        return true;
    };
    if (Try(Format.Font)) return;
    for (int32_t p = ParCount() - 1; p >= 0; --p) {
        const TMemory& T = Par(p).Text;
        for (int32_t Pos = 0; Pos + ControlRecordSize <= T.Size;) {
            if (T.Data[Pos] != 0) {
                Pos += PlainRunLength(T.Data + Pos, T.Size - Pos);
                continue;
            }
            TControlRecord R;
            if (DecodeControlRecord(T.Bytes(), Pos, R)) {
                if (R.Code == cfFont && Try(R.Value)) return;
                Pos += ControlRecordSize;
            } else {
                ++Pos;
            }
        }
    }
    for (const char* Name : {"Arial", "Times New Roman", "Arial Unicode MS", "Symbol"})
        if (Try(FontManager->IndexOfFont(Name))) return;
    // Every installed family, then every registered font.
    if (const std::vector<std::string> Families = FontManager->FamiliesCovering(Char);
        !Families.empty()) {
        FontName = Families.front();
        return;
    }
    for (int32_t n = 0; n < int32_t(FontManager->RegFonts.size()); ++n)
        if (Try(n)) return;
}

void TDoc::InsertSymbol(int32_t CharCode, const std::string& FontName, uint8_t Mode) {
    auto InsertOnce = [&] {
        SetFlag(dfKeepFontCharset);
        SetFlag(dfKeepTypingFont);
        {
            TFlagScope RawFormats(*this, dfPlainFormatLookup);
            UpdateInsertFormat(Caret, false);
        }
        uint32_t Page = 0;
        TMemory T;
        if (Mode == 1) {
            T.AppendByte(uint8_t(CharCode));
            TypeFormattedText(T, 0);
        } else {
            Page = CodePageOfChar(char16_t(CharCode), 0);
            if (Page == 0 && CharCode >= 128) {
                AppendControlRecord(T, rcUnicodeChar, CharCode & 0xFFFF);
                TypeText(T, 0, 0);
            } else {
                const AnsiString B = CharCode < 128
                                         ? AnsiString(1, char(CharCode))
                                         : WideToAnsi(std::u16string(1, char16_t(CharCode)), Page);
                T.Append(B.data(), int32_t(B.size()));
                TypeFormattedText(T, 0);
            }
        }
        ClearFlag(dfKeepTypingFont);
        // The symbol takes its font (the character before the caret).
        if (FontManager && !FontName.empty() && !HasSelection() && Caret.Char > 0) {
            TCharFormat F;
            ResetCharFormat(F);
            F.Font = FontManager->RegisterFont(
                FontName, Page ? CodePageToCharset(Page) : FontManager->DefaultCharset(), false);
            TDocRange R;
            MakeRange(Caret.Par, Caret.Char - 1, Caret.Par, Caret.Char, R);
            if (F.Font >= 0) FormatFont(nullptr, &R, 0, F);
        }
        // A private-use character (a symbol font's) becomes a SYMBOL field naming its code and
        // font, so that other programs and a later font change keep the symbol. Outside the
        // private use area the character's font moves to the character set of the code page
        // it was typed in (a Unicode record: the default set), so that its byte reads as that
        // character.
        const bool PrivateUse = CharCode >= 0xE000 && CharCode <= 0xF8FF;
        if (PrivateUse && !HasSelection() && Caret.Char > 0) {
            auto Symbol = std::make_unique<TField>();
            Symbol->Kind = fkField;
            Symbol->FieldType = ftSymbol;
            const std::string Font = !FontName.empty() || !FontManager
                                         ? FontName
                                         : FontManager->GetRegFontName(TypingFormat.Font);
            Symbol->Code = BuildSymbolCode(CharCode, Font);
            auto Step = std::make_unique<TInsDelFieldOperation>(
                this, std::move(Symbol), fmBoth, Caret.Par, Caret.Char - 1, FieldMarksAll,
                Caret.Par, Caret.Char, 0);
            Step->Redo();
            AddSubOperation(std::move(Step));
            SetFlag(dfFieldPositionsStale);
        } else if (FontManager && !PrivateUse && !HasSelection() && Caret.Char > 0) {
            MoveCharToCharset(*this, Caret.Par, Caret.Char - 1,
                              Page ? CodePageToCharset(Page) : FontManager->DefaultCharset());
        }
        StepUpdate->Caret = Caret;
        StepUpdate->Selection->Clear();
        MergePendingUpdate();
        ClearFlag(dfKeepFontCharset);
    };
    if (Selection && Selection->Count() > 1 && Options.Edit.ReplaceSel) {
        const TCompoundFragment Ranges(*Selection);
        // Every range takes the symbol, last first, with the progress shown.
        std::string Message = "Performing %s ...";
        Message.replace(Message.find("%s"), 2, std::string(OperationName(InsertSymbolKind)));
        TProgressReport& Progress = ProgressReport();
        Progress.BeginProgress(Ranges.Count(), Message);
        for (int32_t i = Ranges.Count() - 1; i >= 0; --i) {
            const TDocRange R = *Ranges.Ranges(i);
            Selection->SetRange(R);
            MakePos(R.To.Par, R.To.Char, Caret);
            InsertOnce();
            Progress.SetProgress(Ranges.Count() - i);
        }
        Progress.EndProgress(true);
    } else {
        InsertOnce();
    }
}

} // namespace mv
