// Inserting a footnote or an endnote at the caret (opcode 57) and converting footnotes to
// endnotes and back (opcode 58). A note is a reference field in the text linked to a note-text
// field in the footnotes or endnotes story; the note text starts with a field of its own mark.
#include "document/NoteCommands.h"

#include <algorithm>
#include <any>
#include <memory>
#include <vector>

#include "document/CommandMethods.h"
#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/PostActions.h"
#include "document/SectionSteps.h"
#include "document/Selection.h"
#include "document/TextSteps.h"
#include "foundation/CodePages.h"
#include "foundation/Fonts.h"
#include "foundation/Styles.h"

namespace mv {

namespace {

constexpr int32_t NoteSymbolCharsetValue = 2;

void NoteAppendFullFormat(TMemory& Out, const TCharFormat& F) {
    for (int n = 0; n < CharFormatFieldCount; ++n)
        AppendControlRecord(Out, n, F[n]);
}

void NoteAppendSetFields(TMemory& Out, const TCharFormat& F) {
    for (int n = 0; n < CharFormatFieldCount; ++n)
        if (F[n] != NotSet) AppendControlRecord(Out, n, F[n]);
}

TField* NoteNewField(THeldObjects& Objects, uint8_t Kind) {
    auto F = std::make_unique<TField>();
    F->Kind = Kind;
    TField* Raw = F.get();
    Objects.Fields.push_back(std::move(F));
    return Raw;
}

// The mark of a note: the automatic number, or the custom mark in its own font (inside a SYMBOL
// field when a font is given), the font of RestoreFont set again after it.
void NoteAppendMark(TMemory& Out, THeldObjects& Objects, const TInsertNote_Options& O,
                    int32_t RestoreFont) {
    if (O.Mark.empty()) {
        AppendControlRecord(Out, rcSpecialChar, scNoteRefMark);
        return;
    }
    TField* Symbol = nullptr;
    if (!O.MarkFont.empty()) {
        Symbol = NoteNewField(Objects, fkField);
        Symbol->FieldType = ftSymbol;
        Symbol->Code = BuildSymbolCode(int32_t(O.Mark[0]), O.MarkFont);
        AppendControlRecord(Out, rcFieldStart, int32_t(Symbol->Handle()));
        if (FontManager) {
            const int32_t Family = FontManager->FindFamily(O.MarkFont, false);
            const bool IsSymbolFont =
                Family >= 0 &&
                FontManager->Families[size_t(Family)]->Charset == NoteSymbolCharsetValue;
            const int32_t Charset =
                IsSymbolFont ? NoteSymbolCharsetValue : GetLocaleCharset(O.MarkLocale, false);
            AppendControlRecord(Out, 0, FontManager->RegisterFont(O.MarkFont, Charset, false));
        }
    }
    for (char16_t Ch : O.Mark)
        AppendControlRecord(Out, rcUnicodeChar, int32_t(uint16_t(Ch)));
    if (Symbol) {
        AppendControlRecord(Out, 0, RestoreFont);
        AppendControlRecord(Out, rcFieldEnd, int32_t(Symbol->Handle()));
    }
}

bool NoteOpInsert(TDoc& Doc, TOpCall& C) {
    const auto* O = std::any_cast<TInsertNote_Options>(&C.Args.Get<std::any>(0));
    if (!O) return false;
    Doc.InsertNote(*O);
    return true;
}

bool NoteOpConvert(TDoc& Doc, TOpCall& C) {
    const auto* L = std::any_cast<std::vector<TField*>>(&C.Args.Get<std::any>(0));
    if (!L) return false;
    Doc.ConvertNotes(*L);
    return true;
}

} // namespace

void TDoc::InsertNote(const TInsertNote_Options& O) {
    const uint8_t Story = O.Story == 2 ? stEndnotes : stFootnotes;
    const TCharFormat& RefFormat = Story == stFootnotes ? FootnoteMarkFormat : EndnoteMarkFormat;

    // 1. A selection gives way to the note.
    TDocPos Pos = Caret;
    if (HasSelection()) {
        TDocRange Span;
        Selection->GetSpan(Span);
        Pos = Span.From;
        DeleteText(Selection.get(), Span.From, Span.To, 0);
        Pos.Par = std::clamp(Pos.Par, 0, ParCount() - 1);
    }
    if (StoryOfPar(Pos.Par) != stBody) return;
    TCharFormat Here;
    GetCharFormatAt(Pos, Here);
    // The text after the reference keeps its own format. Here may be the format past fields
    // starting at the position, which the character there need not have: writing Here after
    // the reference would change that character, and the removal that undoes the insertion
    // keeps the format it finds after the reference.
    TCharFormat Following = DefaultCharFormat;
    {
        TPar& P = Par(Pos.Par);
        P.Normalize();
        const int32_t Last = std::max(0, P.CharCount() - 1);
        ApplyCharFormatRecords(Following, P.Text.Bytes(),
                               P.CharIndexToOffset(std::clamp(Pos.Char, 0, Last)));
    }

    // 2.-4. The reference.
    THeldObjects RefObjects;
    TField* Ref = NoteNewField(RefObjects, fkNoteRef);
    Ref->AutoNumbered = O.Mark.empty() ? 1 : 0;
    auto TextField = std::make_unique<TField>();
    TField* Text = TextField.get();
    Text->Kind = fkNoteText;
    Text->NoteKind = Story == stFootnotes ? 0 : 1;
    Text->NoteRef = Ref;
    Ref->NoteText = Text;

    TMemory RefText;
    AppendControlRecord(RefText, rcFieldStart, int32_t(Ref->Handle()));
    NoteAppendFullFormat(RefText, Here);
    NoteAppendSetFields(RefText, RefFormat);
    NoteAppendMark(RefText, RefObjects, O, Here.Font);
    AppendControlRecord(RefText, rcFieldEnd, int32_t(Ref->Handle()));
    NoteAppendFullFormat(RefText, Following);
    UpdateInsertFormat(Pos, true);
    {
        TFlagScope NoResort(*this, dfNoNoteResort);
        TDocPos At = Pos;
        InsertText(RefText, At, 0, StoryOfPar(Pos.Par), 0, &RefObjects);
    }

    // 5. The note text, in the note text style.
    const int32_t StyleId = Story == stFootnotes ? bsFootnoteText : bsEndnoteText;
    EnsureBuiltInStyle(uint8_t(StyleId));
    const int32_t StyleIndex = Styles ? Styles->IndexOfBuiltIn(StyleId) : -1;
    TCharFormat StyleFormat = DefaultCharFormat;
    if (StyleIndex >= 0) (*Styles)[StyleIndex].GetEffectiveFormats(&StyleFormat, nullptr, 0);
    TDocPos NoteStart;
    MakePos(StoryFirstPar(Story), 0, NoteStart);
    UpdateInsertFormat(NoteStart, true);
    TypingFormat = StyleFormat;

    THeldObjects TextObjects;
    TField* Number = NoteNewField(TextObjects, fkNoteNumber);
    TextObjects.Fields.push_back(std::move(TextField));
    TMemory NoteText;
    AppendControlRecord(NoteText, rcFieldStart, int32_t(Text->Handle()));
    AppendControlRecord(NoteText, rcFieldStart, int32_t(Number->Handle()));
    NoteAppendFullFormat(NoteText, StyleFormat);
    NoteAppendSetFields(NoteText, RefFormat);
    NoteAppendMark(NoteText, TextObjects, O, StyleFormat.Font);
    AppendControlRecord(NoteText, rcFieldEnd, int32_t(Number->Handle()));
    NoteAppendFullFormat(NoteText, StyleFormat);
    NoteText.AppendByte(' ');
    AppendControlRecord(NoteText, rcSpecialChar, scParMark);
    AppendControlRecord(NoteText, rcFieldEnd, int32_t(Text->Handle()));
    NoteText.AppendByte(StreamParEnd);
    {
        TFlagScope Lift(*this, {dfLiftStoryMarks, dfLiftBookmarks});
        TDocPos At = NoteStart;
        InsertText(NoteText, At, 1, Story, 0, &TextObjects);
    }

    // 6. The style, and the caret after the mark and the space.
    int32_t First, Last;
    if (!FindFieldParSpan(Text, First, Last)) return;
    TDocRange R;
    MakeRange(First, 0, Last, Par(Last).CharCount(), R);
    if (StyleIndex >= 0) ApplyStyle(nullptr, &R, StyleIndex, true, nullptr, nullptr);
    const int32_t MarkLength = std::max<int32_t>(1, int32_t(O.Mark.size()));
    MakePos(First, std::min(MarkLength + 1, Par(First).CharCount() - 1), StepUpdate->Caret);
    StepUpdate->Selection->Clear();
    MergePendingUpdate();
}

void TDoc::ConvertNotes(const std::vector<TField*>& NoteTexts) {
    std::vector<TField*> Notes;
    for (TField* F : NoteTexts)
        if (F && F->Kind == fkNoteText && HasField(F)) Notes.push_back(F);
    if (Notes.empty()) return;

    // 1. Each note text, last first, in the other story's style at that story's start.
    for (size_t i = Notes.size(); i-- > 0;) {
        TField* Note = Notes[i];
        const bool ToFootnote = Note->NoteKind == 1;
        const int32_t StyleId = ToFootnote ? bsFootnoteText : bsEndnoteText;
        EnsureBuiltInStyle(uint8_t(StyleId));
        int32_t First, Last;
        if (!FindFieldParSpan(Note, First, Last)) continue;
        const int32_t StyleIndex = Styles ? Styles->IndexOfBuiltIn(StyleId) : -1;
        if (StyleIndex >= 0) {
            TDocRange R;
            MakeRange(First, 0, Last, Par(Last).CharCount(), R);
            ApplyStyle(nullptr, &R, StyleIndex, true, nullptr, nullptr);
            if (!FindFieldParSpan(Note, First, Last)) continue;
        }
        const uint8_t From = StoryOfPar(First);
        const uint8_t To = ToFootnote ? stFootnotes : stEndnotes;
        if (From == To) continue;
        auto Move = std::make_unique<TMoveParsOperation>(this, First, Last - First + 1,
                                                         StoryFirstPar(To), true, From, To);
        Move->Redo();
        AddSubOperation(std::move(Move));
    }

    // 2. The kinds flip; the note texts follow their references again.
    auto Convert = std::make_unique<TConvertNotesOperation>(this, Notes);
    Convert->Redo();
    AddSubOperation(std::move(Convert));
    SortNoteTexts();

    // 3.
    int32_t First, Last;
    if (FindFieldParSpan(Notes.front(), First, Last)) MakePos(First, 0, StepUpdate->Caret);
    StepUpdate->Selection->Clear();
    MergePendingUpdate();
}

void RegisterNoteMethods(TOpMethodTable& Table) {
    Table[opInsertNote] = &NoteOpInsert;
    Table[opConvertNotes] = &NoteOpConvert;
}

} // namespace mv
