#include "document/Fields.h"

#include <algorithm>
#include <cctype>

#include "document/Doc.h"
#include "document/FieldResults.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "foundation/Options.h"
#include "foundation/TextUtils.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"

namespace mv {

const TFieldTypeSet& HeaderFooterFieldTypes() {
    static const TFieldTypeSet Set = [] {
        TFieldTypeSet S;
        for (int t : {10, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26,
                      27, 28, 29, 31, 32, 33, 37, 65, 66, 69, 72})
            S.set(size_t(t));
        return S;
    }();
    return Set;
}

TField::TField() : FHandle(this) {}

bool SetNoteNumber(TField* NoteRef, TSection* Section, int32_t N) {
    if (!NoteRef) return false;
    NoteRef->NoteNumber = N;
    const bool Endnote = NoteRef->NoteText && NoteRef->NoteText->NoteKind == 1;
    int32_t Format = 0;
    if (Section)
        Format = Endnote ? Section->EndnoteSettings.NumberFormat
                         : Section->FootnoteSettings.NumberFormat;
    // Note marks are 8-bit text; the symbols (dagger, section sign ...) have their bytes.
    std::string Text = platform::WideToAnsiAcp(FormatNumberByNfc(N, Format));
    if (Text == NoteRef->NumberText) return false;
    NoteRef->NumberText = std::move(Text);
    return true;
}

TField* FieldOfHandle(TObjectHandle Handle) {
    return TObjectHandles::Resolve<TField>(Handle);
}

// ---- Field positions (TDoc) ---------------------------------------------------------------------

namespace {

// Walks the field marks of paragraphs First to Last, giving each field its positions; with
// Nesting also its nesting flags (Depth: the fields open before First). Bookmarks, when
// given, collects the bookmarks met.
void ScanFieldMarks(TDoc& Doc, int32_t First, int32_t Last, int32_t Depth, bool Nesting,
                    std::vector<TBookmarkEntry>* Bookmarks) {
    for (int32_t p = First; p <= Last; ++p) {
        TPar& P = Doc.Par(p);
        P.Normalize();
        int32_t Count = 0;
        for (int32_t Pos = 0; Pos < P.Text.Size;) {
            const TTextItem R = TextItemAt(P.Text, Pos);
            if (R.Code == rcFieldStart || R.Code == rcFieldEnd) {
                if (TField* F = FieldOfHandle(TObjectHandle(uint32_t(R.Value)))) {
                    if (R.Code == rcFieldStart) {
                        if (Nesting) F->StartNested = Depth > 0 ? 1 : 0;
                        MakePos(p, Count, F->Range.From);
                        ++Depth;
                        if (Bookmarks && F->Kind == fkBookmark)
                            Bookmarks->push_back(TBookmarkEntry{F->Code, F});
                    } else {
                        if (Nesting) F->EndNested = Depth >= 2 ? 1 : 0;
                        MakePos(p, Count, F->Range.To);
                        --Depth;
                    }
                }
            }
            Count += R.Chars();
            Pos += R.Len;
        }
    }
}

} // namespace

void TDoc::UpdateFieldPositions() {
    if (!Flag(dfFieldPositionsStale)) return;
    const bool Whole = FieldStaleFirst == NotSet || FieldStaleLast == NotSet;
    const int32_t First = Whole ? 0 : std::max(0, FieldStaleFirst);
    const int32_t Last = Whole ? ParCount() - 1 : std::min(FieldStaleLast, ParCount() - 1);
    FieldStaleFirst = FieldStaleLast = NotSet;
    if (Whole) BookmarkNames.clear();
    if (!Fields.empty()) {
        // A partial rescan follows a change inside paragraphs that moved no field mark past
        // another (RescanFieldPositions): the nesting of the fields stands and only their
        // positions move, so the nesting flags are left as the last whole scan set them. That
        // spares each edit a walk over the whole field list.
        ScanFieldMarks(*this, First, Last, 0, Whole, Whole ? &BookmarkNames : nullptr);
    }
    if (Whole) {
        if (Options.Internal.BkmkSort != 1) {
            const uint32_t Lcid = platform::UserDefaultLcid();
            std::stable_sort(BookmarkNames.begin(), BookmarkNames.end(),
                             [&](const TBookmarkEntry& A, const TBookmarkEntry& B) {
                                 return platform::CompareStringLocale(
                                            Lcid, platform::NORM_IGNORECASE,
                                            platform::AnsiToWideAcp(A.Name),
                                            platform::AnsiToWideAcp(B.Name)) < 0;
                             });
        }
        SetFlag(dfFieldListUnsorted);
    }
    ClearFlag(dfFieldPositionsStale);
}

void TDoc::RescanFieldPositions(int32_t P) {
    if (P < 0 || P >= ParCount()) return;
    FieldStaleFirst = FieldStaleLast = P;
    SetFlag(dfFieldPositionsStale);
    UpdateFieldPositions();
}

void TDoc::RescanFieldSpan(int32_t First, int32_t Last) {
    First = std::max(0, First);
    Last = std::min(Last, ParCount() - 1);
    // The fields open where the span starts; their starts lie before it, where positions
    // are still valid.
    int32_t Depth = 0;
    for (const auto& F : Fields)
        if (F->Range.From.Par < First && F->Range.To.Par >= First) ++Depth;
    ScanFieldMarks(*this, First, Last, Depth, true, nullptr);
    // Starts may have changed places inside the span. Mostly they have not (a page number
    // that gains a digit moves the marks after it, not their order): a check in one pass
    // spares the next lookup a sort of the whole list, once per page during pagination.
    if (!Flag(dfFieldListUnsorted) &&
        !std::is_sorted(Fields.begin(), Fields.end(), [](const auto& A, const auto& B) {
            return ComparePos(A->Range.From, B->Range.From) < 0;
        }))
        SetFlag(dfFieldListUnsorted);
    FieldStaleFirst = FieldStaleLast = NotSet;
    ClearFlag(dfFieldPositionsStale);
}

TDocRange TDoc::GetFieldRange(const TField* Field) {
    UpdateFieldPositions();
    return Field ? Field->Range : TDocRange{};
}

// ---- Lookups by position ---------------------------------------------------------------------

namespace {

// The field list in the order of the fields' starts (paragraph, then character).
void SortFieldList(TDoc& Doc) {
    if (!Doc.Flag(dfFieldListUnsorted)) return;
    std::stable_sort(Doc.Fields.begin(), Doc.Fields.end(), [](const auto& A, const auto& B) {
        return ComparePos(A->Range.From, B->Range.From) < 0;
    });
    Doc.ClearFlag(dfFieldListUnsorted);
}

bool Overlaps(const TField& F, const TDocRange& R) {
    return ComparePos(F.Range.From, R.To) <= 0 && ComparePos(F.Range.To, R.From) > 0;
}

} // namespace

void TDoc::FindFieldSpan(const TDocRange& Range, int32_t& First, int32_t& Last) {
    First = Last = -1;
    UpdateFieldPositions();
    SortFieldList(*this);
    const int32_t N = int32_t(Fields.size());
    if (N == 0) return;
    auto F = [&](int32_t i) -> const TField& { return *Fields[size_t(i)]; };
    int32_t Lo = 0, Hi = N - 1, Found = -1;
    while (Lo <= Hi) {
        const int32_t Mid = (Lo + Hi) / 2;
        if (ComparePos(F(Mid).Range.From, Range.To) > 0) {
            Hi = Mid - 1;
            continue;
        }
        // Back over the fields that end before the range, as far as a field that does not
        // start nested (and does not share its start with the one before it).
        int32_t i = Mid;
        while (i > 0 && ComparePos(F(i).Range.To, Range.From) < 0 &&
               (F(i).StartNested || ComparePos(F(i).Range.From, F(i - 1).Range.From) == 0))
            --i;
        if (ComparePos(F(i).Range.To, Range.From) >= 0) {
            Found = i;
            break;
        }
        Lo = Mid + 1;
    }
    if (Found < 0) Found = std::clamp(Lo, 0, N - 1);
    First = Last = Found;
    while (First > 0 && (F(First - 1).EndNested || Overlaps(F(First - 1), Range)))
        --First;
    while (Last + 1 < N && (F(Last + 1).StartNested || Overlaps(F(Last + 1), Range)))
        ++Last;
}

TField* TDoc::FindFieldAt(const TDocPos& Pos, TDocRange* Range, const TFieldTypeSet& ExcludedTypes,
                          uint8_t FieldType, uint8_t Kind) {
    TDocRange At{Pos, Pos};
    int32_t First, Last;
    FindFieldSpan(At, First, Last);
    TField* Best = nullptr;
    for (int32_t i = std::max(0, First); i <= Last; ++i) {
        TField* F = Fields[size_t(i)].get();
        const bool KindOk = Kind == fkAnyNonStructural ? !F->IsStructural() : F->Kind == Kind;
        if (!KindOk || (FieldType != 255 && F->FieldType != FieldType) ||
            ExcludedTypes.test(F->FieldType))
            continue;
        if (ComparePos(F->Range.From, Pos) > 0 || ComparePos(Pos, F->Range.To) >= 0) continue;
        if (!Best || (ComparePos(Best->Range.From, F->Range.From) <= 0 &&
                      ComparePos(F->Range.To, Best->Range.To) <= 0))
            Best = F;
    }
    if (Best && Range) *Range = Best->Range;
    return Best;
}

TField* TDoc::GetFieldAtCaret(TDocRange* Range, uint8_t FieldType) {
    TDocPos Pos = Caret;
    if (HasSelection() && Selection->Count() > 0 && !IsInSelection(Caret))
        Pos = Selection->First()->From;
    return FindFieldAt(Pos, Range, {}, FieldType, fkField);
}

void TDoc::GetFieldsInFragment(const TCompoundFragment& Fragment, uint8_t Kind, uint8_t FieldType,
                               std::vector<TField*>& List) {
    for (int32_t r = 0; r < Fragment.Count(); ++r) {
        const TDocRange& R = *Fragment.Ranges(r);
        int32_t First, Last;
        FindFieldSpan(R, First, Last);
        for (int32_t i = std::max(0, First); i <= Last; ++i) {
            TField* F = Fields[size_t(i)].get();
            if (F->Kind != Kind || (FieldType != 255 && F->FieldType != FieldType)) continue;
            TDocRange Common;
            if (!IntersectRanges(&Common, R, F->Range) || IsRangeEmpty(Common)) continue;
            if (std::find(List.begin(), List.end(), F) == List.end()) List.push_back(F);
        }
    }
}

bool TDoc::RangeHasNoteRef(const TDocRange& Range, uint8_t NoteKind) {
    UpdateFieldPositions();
    for (const auto& F : Fields) {
        if (F->Kind != fkNoteRef) continue;
        if (NoteKind != 255 && (!F->NoteText || F->NoteText->NoteKind != NoteKind)) continue;
        if (ComparePos(Range.From, F->Range.From) <= 0 && ComparePos(F->Range.From, Range.To) < 0)
            return true;
    }
    return false;
}

bool TDoc::HeaderFooterHasFieldTypes(const TFieldTypeSet& Types) {
    UpdateFieldPositions();
    const int32_t First = StoryFirstPar(stHeadersFooters);
    for (const auto& F : Fields)
        if (F->Kind == fkField && Types.test(F->FieldType) && F->Range.From.Par >= First &&
            F->Range.To.Par >= First)
            return true;
    return false;
}

bool TDoc::HasField(const TField* Field) const {
    return Field && std::any_of(Fields.begin(), Fields.end(),
                                [Field](const auto& F) { return F.get() == Field; });
}

} // namespace mv
