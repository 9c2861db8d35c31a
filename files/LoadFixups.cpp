#include "files/LoadFixups.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "files/LoadState.h"
#include "files/ReaderRoutines.h"
#include "foundation/Styles.h"
#include "platform/base/AsciiCase.h"
#include "platform/base/Encoding.h"

namespace mv {

namespace {

constexpr int32_t SymbolCharsetCode = 2;
// The private-use range in which symbol fonts are drawn.
constexpr char16_t SymbolPrivateUseBase = 0xF000;
// Each level of an old multi-level numbering is indented this much more than the one above.
constexpr int32_t OldNumberingLevelIndent = 720;

TAutoList* ListOf(const TParFormat& F) {
    return F.HasList() ? F.GetList() : nullptr;
}

int32_t LevelOf(const TParFormat& F) {
    return F.ListLevel == NotSet ? 0 : std::clamp(F.ListLevel, 0, ListLevelCount - 1);
}

// The document's default formats as the load took them (the global records when the state
// holds none).
const TCharFormat& LoadDefaultCharFormat(const TDocLoadState& State) {
    return State.DefaultCharFormat.Size != 0 ? State.DefaultCharFormat : DefaultCharFormat;
}
const TParFormat& LoadDefaultParFormat(const TDocLoadState& State) {
    return State.DefaultParFormat.LineSpacingRule != 0 ? State.DefaultParFormat : DefaultParFormat;
}

// The paragraph's characters as (record position, picture) for its picture records from
// character From to character To (exclusive).
std::vector<TDocObject*> PicturesOf(const TPar& P, int32_t From, int32_t To) {
    std::vector<TDocObject*> Result;
    int32_t Char = 0;
    for (int32_t Pos = 0; Pos < P.Text.Size && Char < To;) {
        const TTextItem Item = TextItemAt(P.Text, Pos);
        if (Item.Code == rcPicture && Char >= From)
            if (TDocObject* O = ObjectOfHandle(TObjectHandle(uint32_t(Item.Value))))
                Result.push_back(O);
        Char += Item.Chars();
        Pos += Item.Len;
    }
    return Result;
}

} // namespace

// ---- Picture bullets ---------------------------------------------------------------------------

void LinkPictureBullets(TDocLoadState& State) {
    TDoc& Doc = *State.Doc;
    Doc.UpdateFieldPositions();
    TField* Bookmark = Doc.FindBookmark(PictureBulletsBookmark);
    if (!Bookmark) return;
    const TDocRange R = Doc.GetFieldRange(Bookmark);
    std::vector<TDocObject*> Pictures;
    if (R.From.Par >= 0 && R.From.Par < Doc.ParCount()) {
        const TPar& P = Doc.Par(R.From.Par);
        Pictures = PicturesOf(P, R.From.Char, R.To.Par == R.From.Par ? R.To.Char : P.CharCount());
    }
    std::set<TDocObject*> Used;
    for (const auto& List : Doc.Lists)
        for (TListLevel& Level : List->Levels) {
            if (Level.ReaderByte != PendingPictureBullet) continue;
            Level.ReaderByte = 0;
            if (Level.ReaderValue >= 0 && size_t(Level.ReaderValue) < Pictures.size()) {
                Level.PictureBullet = Pictures[size_t(Level.ReaderValue)];
                Used.insert(Level.PictureBullet);
            }
        }

    // The bullets' pictures leave the text with the bookmark but stay objects of the
    // document: they are kept aside while the text goes, so that the deletion cannot free
    // them.
    std::vector<std::unique_ptr<TDocObject>> Kept;
    for (auto It = Doc.Objects.begin(); It != Doc.Objects.end();) {
        if (Used.count(It->get())) {
            Kept.push_back(std::move(*It));
            It = Doc.Objects.erase(It);
        } else {
            ++It;
        }
    }
    {
        TFlagScope NoSpellRestart(Doc, dfNoSpellRestart);
        TOperationScope Unrecorded(Doc, nullptr);
        if (ComparePos(R.From, R.To) >= 0)
            Doc.RemoveField(Bookmark);
        else
            Doc.DeleteText(nullptr, R.From, R.To, 0);
        // Deleting text that holds only field marks leaves the bookmark; it goes anyway.
        if (Doc.HasField(Bookmark)) Doc.RemoveField(Bookmark);
    }
    for (auto& O : Kept)
        Doc.Objects.push_back(std::move(O));
}

// ---- Styles --------------------------------------------------------------------------------

void ReduceImportedStyles(TDocLoadState& State) {
    if (!State.ReduceStyles) return;
    TStyleList& Styles = *State.Doc->Styles;
    const int32_t N = Styles.Count();
    std::vector<TCharFormat> Chars(static_cast<size_t>(N));
    std::vector<TParFormat> Pars(static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i)
        Styles[i].GetEffectiveFormats(&Chars[size_t(i)], &Pars[size_t(i)],
                                      efStartUnset | efKeepLanguage);
    for (int32_t i = 0; i < N; ++i) {
        TStyle& S = Styles[i];
        const bool HasBase = Styles.IsValidIndex(S.BasedOn) && S.BasedOn != i;
        TCharFormat BaseChar = HasBase ? Chars[size_t(S.BasedOn)] : LoadDefaultCharFormat(State);
        TParFormat BasePar = HasBase ? Pars[size_t(S.BasedOn)] : LoadDefaultParFormat(State);
        // The style's own index and its list are kept even where the base has the same.
        BasePar.Style = NotSet;
        BasePar.List = NotSet;
        CharFormatDiff(S.CharFormat, BaseChar);
        ParFormatDiff(S.ParFormat, BasePar);
    }
}

void FixStylesAfterLoad(TDocLoadState& State) {
    TDoc& Doc = *State.Doc;
    TStyleList& Styles = *Doc.Styles;
    const bool MapOverrides =
        (Doc.FormatCode == dfmtRtf || Doc.FormatCode == dfmtEncrypted) && State.ListTableRead;
    for (int32_t i = Styles.Count() - 1; i >= 0; --i) {
        TStyle& S = Styles[i];
        S.CharFormat.Language = NotSet;
        if (S.IsHeading()) S.ParFormat.OutlineLevel = S.BuiltInId - 1;
        if (S.ParFormat.List == NotSet) S.ParFormat.List = 0;
        if (MapOverrides && S.ParFormat.List != 0) {
            // The style names its list by an override number of the file.
            const int32_t Number = S.ParFormat.List;
            S.ParFormat.List = 0;
            for (const auto& L : Doc.Lists)
                if (std::find(L->OverrideIds.begin(), L->OverrideIds.end(), Number) !=
                    L->OverrideIds.end()) {
                    S.ParFormat.SetListHandle(L->Handle());
                    break;
                }
        }
        if (S.HasListFormat() && (S.ParFormat.ListLevel < 0 || S.ParFormat.ListLevel > 8))
            S.ParFormat.ListLevel = 0;
    }
    for (int32_t p = Doc.ParCount() - 1; p >= 0; --p) {
        TParFormat& F = Doc.Par(p).ParFormat;
        if (!Styles.IsValidIndex(F.Style)) continue;
        const TStyle& S = Styles[F.Style];
        if (S.HasListFormat() && !State.ParagraphListsFinal) {
            F.List = S.ParFormat.List;
            F.ListLevel = S.ParFormat.ListLevel;
        }
        if (S.IsHeading()) F.OutlineLevel = S.ParFormat.OutlineLevel;
    }
}

// ---- Old paragraph numbering ---------------------------------------------------------------

void ConvertParagraphNumbering(TDocLoadState& State) {
    TDoc& Doc = *State.Doc;
    if (Doc.Lists.empty()) return;
    const uint32_t CodePage = platform::AnsiCodePage();
    auto Wide = [&](const std::string& S) { return platform::MultiByteToWide(CodePage, S); };

    // 1. Every list holds one paragraph's numbering: one level, its text the two texts.
    for (const auto& L : Doc.Lists) {
        L->SingleLevel = 1;
        for (TListLevel& Level : L->Levels)
            Level.LevelText = Wide(Level.TextBefore + Level.TextAfter);
    }

    // 2. Runs of numbered paragraphs in each story become one list: a paragraph's list is
    // merged into the list of the run it continues.
    std::map<TAutoList*, TAutoList*> MergedInto;
    int32_t First = 0;
    for (int Story = 0; Story < StoryCount; ++Story) {
        const int32_t Last = std::min(Doc.ParCount(), First + Doc.StoryCounts[size_t(Story)]);
        TAutoList* Run = nullptr;
        for (int32_t p = First; p < Last; ++p) {
            TParFormat& F = Doc.Par(p).ParFormat;
            TAutoList* L = ListOf(F);
            if (!L) {
                Run = nullptr;
                continue;
            }
            const int32_t Level = LevelOf(F);
            if (L == Run || MergedInto.count(L)) continue;
            if (L->LevelOf(Level).NumberFormat >= nfBullet && Level == 0) continue;
            if (!Run) {
                Run = L;
            } else {
                Run->Levels[size_t(Level)] = L->LevelOf(Level);
                F.SetListHandle(Run->Handle());
                MergedInto[L] = Run;
            }
            if (Level > 0) Run->SingleLevel = 0;
        }
        First = std::max(First, Last);
    }

    // 3. The lists that stay: levels without text continue the level above, numbered levels
    // get their text, and a bullet list equal to an earlier one is that one.
    std::map<TAutoList*, TAutoList*> Canonical;
    std::vector<TAutoList*> Kept;
    for (const auto& Owned : Doc.Lists) {
        TAutoList* L = Owned.get();
        if (MergedInto.count(L)) continue;
        std::array<bool, ListLevelCount> ShowPrevious{};
        if (!L->SingleLevel)
            for (int i = 1; i < ListLevelCount; ++i) {
                TListLevel& Level = L->Levels[size_t(i)];
                if (!Level.LevelText.empty()) continue;
                Level = L->Levels[size_t(i - 1)];
                if (Level.ParFormat.LeftIndent != NotSet)
                    Level.ParFormat.LeftIndent += OldNumberingLevelIndent;
                ShowPrevious[size_t(i)] = true;
            }
        for (int i = 0; i < ListLevelCount; ++i) {
            TListLevel& Level = L->Levels[size_t(i)];
            if (Level.NumberFormat >= nfBullet) continue;
            if (Level.TextBefore.empty() && Level.TextAfter.empty() && Level.NumberFormat != nfNone)
                Level.TextAfter = ".";
            WideString Text;
            if (i > 0 && (ShowPrevious[size_t(i)] || Level.IncludePrevious))
                Text = L->Levels[size_t(i - 1)].LevelText;
            Text += Wide(Level.TextBefore);
            Text += char16_t(i);
            Text += Wide(Level.TextAfter);
            Level.LevelText = Text;
        }
        TAutoList* Same = L;
        if (L->SingleLevel && L->Levels[0].NumberFormat >= nfBullet)
            for (TAutoList* K : Kept)
                if (K->SingleLevel && AutoListsEqual(*K, *L, false)) {
                    Same = K;
                    break;
                }
        Canonical[L] = Same;
        if (Same == L) Kept.push_back(L);
    }
    auto CanonicalOf = [&](TAutoList* L) {
        // Merged lists lead to the list of their run; a chain never loops back, but is
        // bounded anyway.
        for (size_t Steps = 0; Steps <= Doc.Lists.size(); ++Steps) {
            auto M = MergedInto.find(L);
            if (M == MergedInto.end()) break;
            L = M->second;
        }
        auto C = Canonical.find(L);
        return C == Canonical.end() ? L : C->second;
    };

    // 4. Paragraphs (and styles) name the canonical lists; the others go.
    for (int32_t p = 0; p < Doc.ParCount(); ++p) {
        TParFormat& F = Doc.Par(p).ParFormat;
        if (TAutoList* L = ListOf(F)) F.SetListHandle(CanonicalOf(L)->Handle());
    }
    TStyleList& Styles = *Doc.Styles;
    for (int32_t i = 0; i < Styles.Count(); ++i) {
        TParFormat& F = Styles[i].ParFormat;
        if (TAutoList* L = ListOf(F)) F.SetListHandle(CanonicalOf(L)->Handle());
    }
    std::erase_if(Doc.Lists, [&](const std::unique_ptr<TAutoList>& L) {
        return CanonicalOf(L.get()) != L.get();
    });
}

// ---- Symbol-font bullets --------------------------------------------------------------------

void FixSymbolBullets(TDocLoadState& State) {
    for (const auto& L : State.Doc->Lists)
        for (TListLevel& Level : L->Levels) {
            if (Level.ParFormat.FirstIndent == NotSet) Level.ParFormat.FirstIndent = 0;
            if (Level.ParFormat.LeftIndent == NotSet) Level.ParFormat.LeftIndent = 0;
            if (!IsBulletFormat(Level.NumberFormat) || Level.LevelText.empty()) continue;
            if (Level.LevelText[0] > 255 || Level.CharFormat.Font == NotSet) continue;
            if (FontCharsetOf(Level.CharFormat.Font) != SymbolCharsetCode) continue;
            Level.LevelText[0] = char16_t(SymbolPrivateUseBase + Level.LevelText[0]);
        }
}

// ---- Note references marked by a character style --------------------------------------------

namespace {

// Moves the end record of Field in P's text to byte offset To (an offset in the text as it
// stands before the move); returns the offset just after the moved record, or -1 when the
// paragraph holds no end record of the field.
int32_t MoveFieldEnd(TPar& P, const TField* Field, int32_t To) {
    for (int32_t Pos = 0; Pos < P.Text.Size;) {
        const TTextItem Item = TextItemAt(P.Text, Pos);
        if (Item.Code == rcFieldEnd && TObjectHandle(uint32_t(Item.Value)) == Field->Handle()) {
            P.Text.Delete(Pos, ControlRecordSize);
            if (Pos < To) To -= ControlRecordSize;
            InsertControlRecord(P.Text, To, rcFieldEnd, int32_t(Field->Handle()));
            return To + ControlRecordSize;
        }
        Pos += Item.Len;
    }
    return -1;
}

} // namespace

void ConvertNoteReferenceStyles(TDocLoadState& State) {
    TDoc& Doc = *State.Doc;
    const TStyleList* Styles =
        State.Styles && State.Styles->Count() > 0 ? State.Styles.get() : Doc.Styles.get();
    if (!Styles) return;
    // The identity of a style in character-style records: the file's number for RTF and
    // Word 97, the index for the other formats.
    const bool FileNumbers = Doc.FormatCode == dfmtRtf || Doc.FormatCode == dfmtEncrypted ||
                             Doc.FormatCode == dfmtWord97;
    std::vector<int32_t> Ids;
    for (int32_t i = 0; i < Styles->Count(); ++i) {
        const TStyle& S = (*Styles)[i];
        const bool Footnote = platform::SameTextAscii(S.Name, "Footnote Reference");
        if (!Footnote && !platform::SameTextAscii(S.Name, "Endnote Reference")) continue;
        (Footnote ? Doc.FootnoteMarkFormat : Doc.EndnoteMarkFormat) = S.CharFormat;
        Ids.push_back(FileNumbers ? S.FileNumber : i);
    }
    if (Ids.empty() || !State.UsesCharStyles) return;
    auto IsNoteStyle = [&](int32_t V) { return std::find(Ids.begin(), Ids.end(), V) != Ids.end(); };

    bool Changed = false;
    for (int32_t p = 0; p < Doc.ParCount(); ++p) {
        TPar& P = Doc.Par(p);
        P.Normalize();
        bool ParChanged = false;
        int32_t RecordsFrom = 0; // where the records right before the position begin
        for (int32_t Pos = 0; Pos < P.Text.Size;) {
            const TTextItem Item = TextItemAt(P.Text, Pos);
            if (Item.Code != cfCharStyle || !IsNoteStyle(Item.Value)) {
                if (!Item.IsRecord() || IsCharCode(Item.Code)) RecordsFrom = Pos + Item.Len;
                Pos += Item.Len;
                continue;
            }
            // The run: up to the next character-style record with another value, or to the
            // paragraph mark.
            const int32_t Start = Pos;
            const int32_t Style = Item.Value;
            int32_t End = Pos + Item.Len;
            int32_t MarkAt = -1;
            while (End < P.Text.Size) {
                const TTextItem Next = TextItemAt(P.Text, End);
                if (Next.Code == cfCharStyle && Next.Value != Style) break;
                if (Next.Code == rcSpecialChar && Next.Value == scParMark) MarkAt = End;
                End += Next.Len;
            }
            if (End == P.Text.Size && MarkAt >= 0) End = MarkAt;
            // A note reference that starts right before the run takes the run as its mark.
            TField* NoteRef = nullptr;
            for (int32_t Q = RecordsFrom; Q < Start;) {
                const TTextItem R = TextItemAt(P.Text, Q);
                if (R.Code == rcFieldStart)
                    if (TField* F = FieldOfHandle(TObjectHandle(uint32_t(R.Value))))
                        if (F->Kind == fkNoteRef) NoteRef = F;
                Q += R.Len;
            }
            int32_t After = -1;
            if (NoteRef) After = MoveFieldEnd(P, NoteRef, End);
            if (After < 0) {
                auto Field = std::make_unique<TField>();
                Field->Kind = fkNoteNumber;
                InsertControlRecord(P.Text, End, rcFieldEnd, int32_t(Field->Handle()));
                InsertControlRecord(P.Text, Start, rcFieldStart, int32_t(Field->Handle()));
                After = End + 2 * ControlRecordSize;
                AddReadField(Doc, std::move(Field));
            }
            ParChanged = true;
            RecordsFrom = After;
            Pos = After;
        }
        if (ParChanged) {
            P.TextChanged();
            Changed = true;
        }
    }
    if (Changed) {
        Doc.FieldStaleFirst = Doc.FieldStaleLast = NotSet;
        Doc.SetFlag(dfFieldPositionsStale);
        Doc.SetFlag(dfFieldListUnsorted);
    }
}

} // namespace mv
