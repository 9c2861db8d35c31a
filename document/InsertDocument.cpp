// Bringing a whole source document into this one: TDoc::InsertDocument. The source is a
// windowless document loaded from a file or from another document's text; its styles, list
// definitions, sections, objects, notes and header/footer areas move over, and its main text
// comes back as paragraph-stream text for the caller's insertion.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/DocObjects.h"
#include "document/FormatSteps.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/TextSteps.h"
#include "foundation/FormatDescr.h"
#include "foundation/Styles.h"

namespace mv {

namespace {

// Character bytes of a plain-text source as typed bytes: the typed form gives back the
// special characters the plain-text reader made.
uint8_t InsDocTypedByte(uint8_t B) {
    switch (B) {
    case 6:
        return 15; // column break
    case 8:
        return 12; // page break
    case 12:
        return 160; // non-breaking space
    case 13:
        return 16; // non-breaking hyphen
    case 14:
        return 151; // em dash
    case 15:
        return 150; // en dash
    case 16:
        return 31; // optional hyphen
    case 19:
    case 20:
    case 21:
        return 32; // en, em and quarter-em spaces
    default:
        return B;
    }
}

void InsDocAppendTypedChars(TMemory& Text, const TMemory& Chars, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i)
        Text.AppendByte(InsDocTypedByte(Chars.Data[i]));
}

// Appends one whole paragraph (its text, the separator and, when it differs from the format
// written last, its format) to a stream.
void InsDocAppendWholePar(TMemory& Out, const TPar& P, TParFormat& LastWritten) {
    Out.AppendMemory(P.Text);
    Out.AppendByte(StreamParEnd);
    if (!SameParFormat(P.ParFormat, LastWritten)) {
        AppendStreamParFormat(Out, P.ParFormat);
        LastWritten = P.ParFormat;
    }
}

// The paragraphs a field's range covers (an end at character 0 of a later paragraph leaves
// that paragraph out).
void InsDocFieldPars(TDoc& Source, TField* F, int32_t& First, int32_t& Last) {
    const TDocRange R = Source.GetFieldRange(F);
    First = R.From.Par;
    Last = R.To.Par;
    if (Last > First && R.To.Char == 0) --Last;
    First = std::clamp(First, 0, Source.ParCount() - 1);
    Last = std::clamp(Last, First, Source.ParCount() - 1);
}

// Moves the sections and fields that the records of Text carry out of the source's lists
// into Held; the sections take Target as their document.
void InsDocTakeObjects(TDoc& Source, TDoc& Target, const TMemory& Text, THeldObjects& Held) {
    for (int32_t Pos = 0; Pos < Text.Size;) {
        const uint8_t B = Text.Data[Pos];
        if (B == StreamParFormat) {
            Pos += StreamParFormatSize;
            continue;
        }
        TControlRecord R;
        if (B != 0 || !DecodeControlRecord(Text.Bytes(), Pos, R)) {
            ++Pos;
            continue;
        }
        Pos += ControlRecordSize;
        const TObjectHandle H = TObjectHandle(uint32_t(R.Value));
        if (R.Code == rcSectionBreak) {
            auto& L = Source.Sections;
            auto It = std::find_if(L.begin(), L.end(),
                                   [&](const auto& S) { return S && S->Handle() == H; });
            if (It == L.end()) continue;
            auto& ByStart = Source.SectionsByStart;
            ByStart.erase(std::remove(ByStart.begin(), ByStart.end(), It->get()), ByStart.end());
            (*It)->Doc = &Target;
            Held.Sections.push_back(std::move(*It));
            L.erase(It);
        } else if (R.Code == rcFieldStart) {
            auto& L = Source.Fields;
            auto It = std::find_if(L.begin(), L.end(),
                                   [&](const auto& F) { return F && F->Handle() == H; });
            if (It == L.end()) continue;
            Held.Fields.push_back(std::move(*It));
            L.erase(It);
        }
    }
}

bool InsDocHasList(const TDoc& Doc, int32_t Handle) {
    return std::any_of(Doc.Lists.begin(), Doc.Lists.end(),
                       [&](const auto& L) { return L && int32_t(L->Handle()) == Handle; });
}

// Moves the list definition with this handle from Source to Target; null when Source has none.
TAutoList* InsDocMoveList(TDoc& Source, TDoc& Target, int32_t Handle) {
    auto& L = Source.Lists;
    auto It = std::find_if(L.begin(), L.end(),
                           [&](const auto& A) { return A && int32_t(A->Handle()) == Handle; });
    if (It == L.end()) return nullptr;
    TAutoList* Moved = It->get();
    Target.Lists.push_back(std::move(*It));
    L.erase(It);
    return Moved;
}

// A story that goes in behind the document's last paragraph while that paragraph is still open
// (a windowless document ends without a mark) would leave it in the middle of the document
// without one: it takes its mark first, as a loaded document's last paragraph does.
void InsDocCloseLastPar(TDoc& D) {
    if (D.ParCount() == 0) return;
    TPar& Last = D.Par(D.ParCount() - 1);
    const int32_t N = Last.CharCount();
    if (N > 0 &&
        (Last.Chars.Data[N - 1] == scParMark || Last.Chars.Data[N - 1] == SectionBreakCharByte))
        return;
    Last.Chars.AppendByte(scParMark);
    AppendControlRecord(Last.Text, rcSpecialChar, scParMark);
    Last.TextChanged();
}

int32_t InsDocStyleIndex(const TStyleList& List, const std::string& Name) {
    const int32_t I = List.IndexOfName(Name);
    return I >= 0 ? I : List.IndexOfDisplayName(Name);
}

} // namespace

void TDoc::InsertDocument(TDoc& S, int32_t ParMarks, TMemory& Text, THeldObjects& Objects) {
    if (S.ParCount() == 0) return;
    if (ParMarks == 0 && S.Par(0).CharCount() == 0) return;
    const int32_t BodyCount = std::min(S.StoryCounts[stBody], S.ParCount());
    ParMarks = std::clamp(ParMarks, 0, BodyCount);

    // Plain text goes in as typed text: no steps, no objects.
    if (S.FormatCode == 6) {
        for (int32_t p = 0; p < ParMarks; ++p) {
            const TMemory& C = S.Par(p).Chars;
            InsDocAppendTypedChars(Text, C, std::max(0, C.Size - 1));
            Text.AppendByte(13);
            Text.AppendByte(10);
        }
        if (BodyCount > ParMarks) {
            const TMemory& C = S.Par(ParMarks).Chars;
            InsDocAppendTypedChars(Text, C, C.Size);
        }
        return;
    }

    TSensitiveOpScope Sensitive(*this);
    const int32_t WalkLast = S.ParCount() - 1;
    const int32_t WalkFirst = ParMarks == 0 ? 1 : 0;
    TStyleList& SourceStyles = *S.Styles;
    // List definitions brought over join the operation, so that undo takes them out again.
    std::vector<TAutoList*> MovedLists;

    // Styles: a source style takes the target style of its name; the used ones the target
    // lacks are added (with their base and next styles), none is replaced.
    if (ParMarks > 0 || S.ParCount() > 1) {
        TImportStylesInfo Import;
        Import.Mode = 1;
        Import.ReplaceSelectedOnly = true;
        Import.Source = &SourceStyles;
        for (int32_t i = SourceStyles.Count() - 1; i >= 0; --i) {
            TStyle& St = SourceStyles[i];
            St.UsedMark = 0;
            St.OtherIndex = InsDocStyleIndex(*Styles, St.Name);
        }
        for (int32_t p = WalkLast; p >= WalkFirst; --p) {
            const int32_t St = S.Par(p).ParFormat.Style;
            if (SourceStyles.IsValidIndex(St)) SourceStyles[St].UsedMark = 1;
        }
        for (int32_t i = 0; i < SourceStyles.Count(); ++i)
            if (SourceStyles[i].UsedMark && SourceStyles[i].OtherIndex == -1)
                Import.Selected.push_back(i);
        auto Info = std::make_unique<TFormatStyleListInfo>();
        Info->Styles = std::make_unique<TStyleList>(this);
        Info->Styles->Assign(*Styles);
        Info->Styles->ImportStyles(Import, false);
        for (int32_t i = 0; i < SourceStyles.Count(); ++i)
            if (SourceStyles[i].UsedMark)
                SourceStyles[i].OtherIndex = InsDocStyleIndex(*Info->Styles, SourceStyles[i].Name);
        if (!Import.Added.empty() || !Import.Replaced.empty()) {
            Info->StyleIndex = -1;
            FormatStyleList(Selection.get(), nullptr, std::move(Info));
            // Styles brought over keep their list definitions.
            for (int32_t i = Styles->Count() - 1; i >= 0; --i) {
                const TParFormat& F = (*Styles)[i].ParFormat;
                if (F.HasList() && !InsDocHasList(*this, F.List))
                    if (TAutoList* L = InsDocMoveList(S, *this, F.List)) MovedLists.push_back(L);
            }
        }

        // An empty document takes the page layout of a source whose last section carries
        // all of its settings.
        TSection* Last = S.Sections.empty() ? nullptr : S.Sections.back().get();
        if (!EditedHeaderFooter && StoryCounts[stBody] == 1 && Par(0).CharCount() <= 1 && Last &&
            Last->FullSettingsSaved && !Sections.empty()) {
            TDocRange Main;
            GetMainTextRange(Main);
            FormatSections(Main, Last->Format);
            ChangePageSettings(Last->PageSetup, Main);
            ChangeSectHeaders(Sections.front().get(), Last->HeaderFooterAreas);
            FormatNotes(Main, Last->FootnoteSettings, {S.FootnoteMarkFormat, S.EndnoteMarkFormat},
                        Last->EndnoteSettings);
        }
    }

    // Objects: the records of the text keep their handles.
    for (auto& O : S.Objects)
        AddObject(std::move(O));
    S.Objects.clear();

    // Paragraphs take their target styles and lists; their text is copied as it stands.
    InsertedLists.clear();
    for (int32_t p = WalkLast; p >= WalkFirst; --p) {
        TPar& P = S.Par(p);
        TParFormat& F = P.ParFormat;
        if (SourceStyles.IsValidIndex(F.Style)) F.Style = SourceStyles[F.Style].OtherIndex;
        if (Styles->IsValidIndex(F.Style) && (*Styles)[F.Style].HasListFormat()) {
            F.List = (*Styles)[F.Style].ParFormat.List;
        } else if (F.HasList() && !InsDocHasList(*this, F.List)) {
            if (TAutoList* L = InsDocMoveList(S, *this, F.List)) {
                InsertedLists.push_back(L);
                MovedLists.push_back(L);
            }
        }
        if (!Styles->IsValidIndex(F.Style)) F.Style = 0;
        P.Flags |= pfNormalized;
    }
    if (!MovedLists.empty())
        AddSubOperation(std::make_unique<TAddListsOperation>(this, std::move(MovedLists)));

    // The main text.
    for (int n = 0; n < CharFormatFieldCount; ++n)
        AppendControlRecord(Text, n, DefaultCharFormat[n]);
    TParFormat LastWritten;
    ResetParFormat(LastWritten);
    for (int32_t p = 0; p < ParMarks; ++p)
        InsDocAppendWholePar(Text, S.Par(p), LastWritten);
    if (BodyCount > ParMarks) Text.AppendMemory(S.Par(ParMarks).Text);

    // Note texts and header/footer areas go straight into their stories.
    S.UpdateFieldPositions();
    std::array<TMemory, 3> StoryTexts;
    std::array<int32_t, 3> StoryPars{};
    for (auto& B : StoryTexts)
        for (int n = 0; n < CharFormatFieldCount; ++n)
            AppendControlRecord(B, n, DefaultCharFormat[n]);
    auto AppendArea = [&](int Index, TField* Area) {
        int32_t First = 0, Last = 0;
        InsDocFieldPars(S, Area, First, Last);
        TParFormat Written;
        ResetParFormat(Written);
        for (int32_t p = First; p <= Last; ++p) {
            InsDocAppendWholePar(StoryTexts[size_t(Index)], S.Par(p), Written);
            ++StoryPars[size_t(Index)];
        }
    };
    for (int Pass = 0; Pass < 2; ++Pass)
        for (const auto& F : S.Fields)
            if (F && F->Kind == fkNoteRef && F->NoteText && F->NoteText->NoteKind == Pass)
                AppendArea(Pass, F->NoteText);
    for (const auto& F : S.Fields)
        if (F && F->Kind == fkHeaderFooter) AppendArea(2, F.get());

    // The objects the texts carry leave the source before any text goes in.
    InsDocTakeObjects(S, *this, Text, Objects);
    std::array<THeldObjects, 3> StoryObjects;
    for (size_t i = 0; i < 3; ++i)
        InsDocTakeObjects(S, *this, StoryTexts[i], StoryObjects[i]);

    for (uint8_t Story = stFootnotes; Story <= stHeadersFooters; ++Story) {
        const size_t i = size_t(Story - 1);
        if (StoryPars[i] == 0) continue;
        TDocPos Pos{StoryFirstPar(Story), 0, 0, 0};
        if (Pos.Par >= ParCount()) InsDocCloseLastPar(*this);
        if (Pos.Par < ParCount() && StoryOfPar(Pos.Par) == Story) UpdateInsertFormat(Pos, true);
        const TDocPos KeptCaret = Caret;
        const TCharFormat KeptTyping = TypingFormat;
        {
            TFlagScope Lift(*this, dfLiftStoryMarks);
            InsertText(StoryTexts[i], Pos, StoryPars[i], Story, 0, &StoryObjects[i]);
        }
        Caret = KeptCaret;
        TypingFormat = KeptTyping;
    }

    // What is left of the source's fields went nowhere.
    S.Fields.clear();
    S.SetFlag(dfFieldPositionsStale);
}

} // namespace mv
