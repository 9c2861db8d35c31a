/*
 * Changes a document's paragraphs through steps whose Undo makes the change and, called again,
 * takes it back, because a call leaves the step describing the opposite one. TInsDelOperation
 * moves text between the paragraphs and its Held stream, while the sections and fields named by
 * records in that text move between the document's lists and Objects. TMoveTextOperation runs a
 * deletion and an insertion as inner operations and passes the held text from one to the other.
 * The sorting and block-moving steps rearrange whole paragraph objects. Afterwards the steps renew
 * the layout and set the document's flags for data that must be worked out again.
 */
#include "document/TextSteps.h"
#include "document/Hooks.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/PostActions.h"
#include "document/ReplaceText.h"
#include "document/Sections.h"
#include "foundation/FormatDescr.h"
#include "foundation/InPlaceSort.h"

namespace mv {

namespace {

// The size test comes first, so that the reads at Pos and Pos + 1 stay inside the text. At the end
// of the text the result is false, which stops the loops that walk over marks.
bool IsFieldMarkAt(const TMemory& T, int32_t Pos) {
    return Pos + ControlRecordSize <= T.Size && T.Data[Pos] == 0 &&
           IsControlRecordAt(T.Bytes(), Pos) &&
           (T.Data[Pos + 1] == rcFieldStart || T.Data[Pos + 1] == rcFieldEnd);
}

// Offset of character C; the end of the text for C at or past the character count.
int32_t CharOffset(TPar& P, int32_t C) {
    if (C >= P.CharCount()) return P.Text.Size;
    return P.CharIndexToOffset(std::max(0, C));
}

// Offset just after character C.
int32_t OffsetAfterChar(TPar& P, int32_t C) {
    // Format records and field marks between character C and the next one lie behind this offset
    // but before CharOffset(C + 1). The removal code uses that gap to tell the records at a
    // junction from the characters.
    if (C >= P.CharCount()) return P.Text.Size;
    const int32_t O = P.CharIndexToOffset(C);
    if (O >= P.Text.Size) return O;
    return O + (P.Text.Data[O] == 0 ? ControlRecordSize : 1);
}

// Advances over the field marks at Pos; Count receives how many were passed.
int32_t SkipFieldMarks(const TMemory& T, int32_t Pos, int32_t* Count = nullptr) {
    int32_t N = 0;
    while (IsFieldMarkAt(T, Pos)) {
        Pos += ControlRecordSize;
        ++N;
    }
    if (Count) *Count = N;
    return Pos;
}

TObjectHandle MarkHandle(const TMemory& T, int32_t Pos) {
    TControlRecord R;
    return DecodeControlRecord(T.Bytes(), Pos, R) ? R.Handle() : NoHandle;
}

// The field marks of the text that a removal takes. A field goes with the text only when both
// its marks do; the marks of fields that reach out of the range stay in the document.
struct TMarkSet {
    std::vector<TObjectHandle> Starts, Ends;

    static bool Has(const std::vector<TObjectHandle>& L, TObjectHandle H) {
        return std::find(L.begin(), L.end(), H) != L.end();
    }
    // Steps by whole items, so that a value byte inside a record is not taken for the start of a
    // mark.
    void Collect(const TMemory& T, int32_t From, int32_t To) {
        for (int32_t Pos = From; Pos < To;) {
            if (IsFieldMarkAt(T, Pos)) {
                (T.Data[Pos + 1] == rcFieldStart ? Starts : Ends).push_back(MarkHandle(T, Pos));
                Pos += ControlRecordSize;
            } else {
                Pos += TextItemLength(T.Data, T.Size, Pos);
            }
        }
    }
    bool Inside(TObjectHandle H) const { return Has(Starts, H) && Has(Ends, H); }
    // Past the end marks that follow the text and close fields that start inside it.
    int32_t ExtendOverEnds(const TMemory& T, int32_t J) {
        // A field that starts in the removed text and ends right behind its last character goes
        // with it as a whole. The walk stops at the first mark that is a start or whose field
        // started elsewhere.
        while (IsFieldMarkAt(T, J) && T.Data[J + 1] == rcFieldEnd &&
               Has(Starts, MarkHandle(T, J))) {
            Ends.push_back(MarkHandle(T, J));
            J += ControlRecordSize;
        }
        return J;
    }
    // The marks among the records [I, O) in front of the first removed character: the first
    // Keep of them and those of fields reaching out stay (KeptAt), the others go (LeavingAt).
    void SplitJunction(const TMemory& T, int32_t I, int32_t O, int32_t Keep,
                       const std::vector<uint32_t>* KeepSet, std::vector<int32_t>& KeptAt,
                       std::vector<int32_t>& LeavingAt) const {
        // KeepSet, when given, decides by handle and overrides the count. With marks A, B, C of
        // fields wholly inside the range and Keep 1, A stays and B and C go.
        int32_t Seen = 0;
        // Between two characters there are just records of one size, so the loop can go from
        // record to record.
        for (int32_t Pos = I; Pos + ControlRecordSize <= O; Pos += ControlRecordSize) {
            if (!IsFieldMarkAt(T, Pos)) continue;
            const TObjectHandle H = MarkHandle(T, Pos);
            const bool Listed = KeepSet ? Has(*KeepSet, H) : Seen < Keep;
            ++Seen;
            if (Listed || !Inside(H))
                KeptAt.push_back(Pos);
            else
                LeavingAt.push_back(Pos);
        }
    }
};

// Appends T[From, To) without the records at the offsets Skip.
void AppendExcept(TMemory& Out, const TMemory& T, int32_t From, int32_t To,
                  const std::vector<int32_t>& Skip) {
    // Skip has to be ascending: Pos moves on past each skipped record, and an offset before it is
    // ignored.
    int32_t Pos = From;
    for (int32_t At : Skip) {
        if (At < Pos || At >= To) continue;
        Out.Append(T.Data + Pos, At - Pos);
        Pos = At + ControlRecordSize;
    }
    if (To > Pos) Out.Append(T.Data + Pos, To - Pos);
}

// Appends the format records among T[From, To).
void AppendFormatRecords(TMemory& Out, const TMemory& T, int32_t From, int32_t To) {
    for (int32_t Pos = From; Pos < To;) {
        if (T.Data[Pos] == 0 && IsControlRecordAt(T.Bytes(), Pos) &&
            IsCharFormatCode(T.Data[Pos + 1]))
            Out.Append(T.Data + Pos, ControlRecordSize);
        Pos += TextItemLength(T.Data, T.Size, Pos);
    }
}

// Deletes the records at the offsets (ascending); returns the bytes deleted.
int32_t DeleteRecordsAt(TMemory& T, const std::vector<int32_t>& At) {
    // Goes from the back, so that the offsets still to come remain right.
    for (auto It = At.rbegin(); It != At.rend(); ++It)
        T.Delete(*It, ControlRecordSize);
    return int32_t(At.size()) * ControlRecordSize;
}

// The character format made by the records in front of character C (C limited to the
// paragraph's characters): the record state that the step writes back.
void RawFormatAt(TPar& P, int32_t C, TCharFormat& F) {
    // Starts from the default format and applies the records up to the character, so styles play
    // no part in the result. An index past the last character gives the format at the last one.
    F = DefaultCharFormat;
    const int32_t Last = std::max(0, P.CharCount() - 1);
    ApplyCharFormatRecords(F, P.Text.Bytes(), P.CharIndexToOffset(std::clamp(C, 0, Last)));
}

// Appends a format record for every field in which A and B differ, with the value of Use.
void AppendFormatDiffs(TMemory& Out, const TCharFormat& A, const TCharFormat& B,
                       const TCharFormat& Use) {
    // The field number serves as the record code. Equal formats append nothing, so text of one
    // look gets no extra records at a cut.
    for (int n = 0; n < CharFormatFieldCount; ++n)
        if (A[n] != B[n]) AppendControlRecord(Out, n, Use[n]);
}

bool HasBreakChar(const uint8_t* C, int32_t N) {
    for (int32_t i = 0; i < N; ++i)
        if (C[i] == scColumnBreak || C[i] == scPageBreak) return true;
    return false;
}

// Calls Visit(Code, Value) for every record of a stream or paragraph text.
template <class F> void ForEachRecord(const TMemory& T, F&& Visit) {
    for (int32_t Pos = 0; Pos < T.Size;) {
        const uint8_t B = T.Data[Pos];
        if (B == 0) {
            TControlRecord R;
            if (DecodeControlRecord(T.Bytes(), Pos, R)) {
                Visit(R.Code, R.Value);
                Pos += ControlRecordSize;
            } else {
                ++Pos;
            }
        } else if (B == StreamParFormat) {
            // Jumps over the stored format as a block, since its raw bytes could otherwise be read
            // as records.
            Pos += StreamParFormatSize;
        } else {
            ++Pos;
        }
    }
}

// The format the records of a paragraph leave in force at its end (its mark's, which its list
// label takes).
TCharFormat EndFormatOf(const TPar& P) {
    TCharFormat F = DefaultCharFormat;
    ApplyCharFormatRecords(F, P.Text.Bytes(), P.Text.Size);
    return F;
}

// Whether an edit inside a list item can change any list label. A label depends on the item's
// text only through its emptiness (an empty item takes no number, so the items after it count
// differently), the format at its end and the fields that end there; an edit that keeps them
// leaves every label as it was, and typing need not renumber the whole document.
bool LabelsMayChange(const TPar& P, const TCharFormat& EndBefore, bool MovedFieldMarks) {
    if (P.CharCount() == 0 || MovedFieldMarks) return true;
    const TCharFormat Now = EndFormatOf(P);
    for (int n = 0; n < CharFormatFieldCount; ++n)
        if (Now[n] != EndBefore[n]) return true;
    return false;
}

// True when a stream or paragraph text holds a field's start or end mark.
bool HasFieldMarkRecords(const TMemory& T) {
    bool Found = false;
    ForEachRecord(T, [&](int Code, int32_t) {
        if (Code == rcFieldStart || Code == rcFieldEnd) Found = true;
    });
    return Found;
}

// One paragraph part of a stream.
struct TStreamPart {
    // The text of the part is [Start, End), without the separator. A format that follows the
    // separator belongs to the part before it.
    int32_t Start = 0, End = 0;
    bool HasFormat = false;
    TParFormat Format{};
};

// Gives one part more than there are separators, so the result is not empty even for an empty
// stream. A stream that ends with a separator, or with the format behind it, has an empty last
// part. The last part has no format of its own.
std::vector<TStreamPart> SplitStream(const TMemory& S) {
    std::vector<TStreamPart> Parts;
    int32_t Pos = 0;
    for (;;) {
        TStreamPart P;
        P.Start = Pos;
        P.End = StreamPartEnd(S.Data, S.Size, Pos);
        Pos = P.End;
        if (Pos < S.Size) {
            ++Pos; // the separator
            if (Pos < S.Size && S.Data[Pos] == StreamParFormat &&
                Pos + StreamParFormatSize <= S.Size) {
                P.HasFormat = true;
                // Copied bytewise, because the format can stand at any offset in the stream and
                // need not be aligned.
                std::memcpy(&P.Format, S.Data + Pos + 1, sizeof(TParFormat));
                Pos += StreamParFormatSize;
            }
            Parts.push_back(P);
            continue;
        }
        Parts.push_back(P);
        break;
    }
    return Parts;
}

// An empty range counts as true: no character in it is what matters to PutBackAcross.
bool OnlyFormatRecords(const uint8_t* D, int32_t N) {
    for (int32_t Pos = 0; Pos < N; Pos += ControlRecordSize)
        if (D[Pos] != 0 || Pos + ControlRecordSize > N || !IsCharFormatCode(D[Pos + 1]))
            return false;
    return true;
}

int32_t StoryEnd(const TDoc& Doc, uint8_t Story) {
    return Doc.StoryFirstPar(Story) + Doc.StoryCounts[size_t(std::min<int>(Story, StoryCount - 1))];
}

// Re-applies the zoom mode with the window work held back (the section count changed).
void ReapplyZoom(TDoc& Doc) {
    TFlagScope Held(Doc);
    Held.Off(dfReady);
    Held.On(dfNoZoomRepaint);
    Held.On(dfNoWindowUpdates);
    PageViewState().ReapplyZoom(Doc);
}

// Both ends are included and limited to the paragraphs that exist, so callers may pass a range
// that runs past the document.
bool AnyListIn(TDoc& Doc, int32_t From, int32_t To) {
    if (Doc.Lists.empty()) return false;
    for (int32_t p = std::max(0, From); p <= To && p < Doc.ParCount(); ++p)
        if (Doc.Par(p).ParFormat.HasList()) return true;
    return false;
}

void UpdateLists(TDoc& Doc) {
    Doc.UpdateListNumbers();
}

} // namespace

// ---- Paragraph-stream helpers ----------------------------------------------------------------

int32_t TextItemLength(const uint8_t* Data, int32_t Len, int32_t Pos) {
    // At least 1, so that a loop which steps by this length moves on whatever it finds.
    return std::max<int32_t>(1, TextItemAt(std::span<const uint8_t>(Data, size_t(Len)), Pos).Len);
}

// Builds the character bytes that belong to a piece of text: one byte for a plain character or a
// character record, none for formats and field marks. Chars and Text of a paragraph must be
// changed together for their indexes to agree.
void AppendTextChars(TMemory& Chars, const uint8_t* Data, int32_t Len) {
    const std::span<const uint8_t> T(Data, size_t(std::max(0, Len)));
    for (int32_t Pos = 0; Pos < Len;) {
        const TTextItem R = TextItemAt(T, Pos);
        if (R.Code == TTextItem::Plain)
            Chars.Append(Data + Pos, R.Len);
        else if (R.IsRecord() && IsCharCode(R.Code))
            Chars.AppendByte(CharByteOfRecord(R.Code, R.Value));
        Pos += R.Len;
    }
}

int32_t StreamPartEnd(const uint8_t* Data, int32_t Len, int32_t Pos) {
    while (Pos < Len) {
        const uint8_t B = Data[Pos];
        if (B == StreamParEnd) return Pos;
        if (B == 0) {
            // Records are passed as a whole, because a byte of their value may equal StreamParEnd.
            // A stored paragraph format is not recognised here; SplitStream steps over it before
            // it calls.
            Pos += IsControlRecordAt(std::span<const uint8_t>(Data, size_t(Len)), Pos)
                       ? ControlRecordSize
                       : 1;
        } else {
            ++Pos;
        }
    }
    return Len;
}

// The format goes in as raw bytes behind one marker byte, so TParFormat has to stay trivially
// copyable. SplitStream looks for it right behind a separator, so it must be appended there.
void AppendStreamParFormat(TMemory& Stream, const TParFormat& Format) {
    Stream.AppendByte(StreamParFormat);
    Stream.Append(&Format, int32_t(sizeof(TParFormat)));
}

int32_t StreamParEndCount(const TMemory& Stream) {
    return int32_t(SplitStream(Stream).size()) - 1;
}

void THeldObjects::Append(THeldObjects&& Other) {
    for (auto& S : Other.Sections)
        Sections.push_back(std::move(S));
    for (auto& F : Other.Fields)
        Fields.push_back(std::move(F));
    // The moves left null pointers behind, which are dropped here.
    Other.Sections.clear();
    Other.Fields.clear();
}

// Compares byte values, not the alphabet of a language: "Zebra" comes before "apple". When one
// text is the beginning of the other, the shorter one comes first.
int CompareParChars(const TPar& A, const TPar& B) {
    const int32_t N = std::min(A.Chars.Size, B.Chars.Size);
    const int c = N > 0 ? std::memcmp(A.Chars.Data, B.Chars.Data, size_t(N)) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return A.Chars.Size == B.Chars.Size ? 0 : (A.Chars.Size < B.Chars.Size ? -1 : 1);
}

// Puts the sections into the order of their break records in the main text (the last
// section, which has none, stays last). Unless Always, nothing happens when they are in that
// order already.
static void PutSectionsInBreakOrder(TDoc& Doc, bool Always) {
    auto& D = Doc.Sections;
    // A single section is the last one, which has no break record, so there is nothing to order.
    if (D.size() < 2) return;
    std::vector<TSection*> Breaks;
    const int32_t Body = std::min(Doc.StoryCounts[stBody], Doc.ParCount());
    for (int32_t p = 0; p < Body; ++p)
        if (TSection* S = Doc.Par(p).GetBreakSection()) Breaks.push_back(S);
    if (!Always) {
        bool InOrder = true;
        for (size_t i = 0; i < Breaks.size() && i < D.size() && InOrder; ++i)
            InOrder = D[i].get() == Breaks[i];
        if (InOrder) return;
    }
    // The sections with a break are moved out in the order of the text, which leaves null pointers
    // in D. The loop after that appends what remains, so the last section ends up last.
    std::vector<std::unique_ptr<TSection>> Ordered;
    for (TSection* S : Breaks)
        for (size_t i = 0; i + 1 < D.size(); ++i)
            if (D[i].get() == S) {
                Ordered.push_back(std::move(D[i]));
                break;
            }
    for (auto& S : D)
        if (S) Ordered.push_back(std::move(S));
    D = std::move(Ordered);
    // This list holds plain pointers to the same sections and is rebuilt to match the new order.
    Doc.SectionsByStart.clear();
    for (const auto& S : D)
        Doc.SectionsByStart.push_back(S.get());
    Doc.SetFlag(dfSectionBoundsStale);
    Doc.UpdatePageMetrics();
}

// ---- TInsDelOperation ------------------------------------------------------------------------

TInsDelOperation::TInsDelOperation(TDoc* Doc, bool Present, const TDocPos& Start,
                                   const TDocPos& End, int32_t ParBreaks, uint8_t Story,
                                   int32_t KeptFieldMarks, bool OwnsObjects)
    : TSubOperation(Doc), KeptFieldMarks(KeptFieldMarks), Story(Story), Present(Present ? 1 : 0),
      StartPar(Start.Par), StartChar(Start.Char), EndPar(End.Par), EndChar(End.Char),
      ParBreaks(ParBreaks), OwnsObjects(OwnsObjects ? 1 : 0) {}

TInsDelOperation::~TInsDelOperation() {
    // A document being torn down has let go of its paragraphs already and frees its objects
    // itself; held sections and fields go with Objects in any case.
    if (HandedOn || !OwnsObjects || Present || Doc->Paragraphs.empty()) return;
    // The text is out of the document for good, so the pictures and OLE objects named in it are
    // erased from the document's list. A step whose text was handed on has returned above, because
    // another step now refers to those objects.
    ForEachRecord(Held, [&](int Code, int32_t Value) {
        if (Code != rcPicture && Code != rcOLEObject) return;
        const TObjectHandle H = TObjectHandle(uint32_t(Value));
        auto& Objs = Doc->Objects;
        auto It = std::find_if(Objs.begin(), Objs.end(),
                               [&](const auto& O) { return O && O->Handle() == H; });
        if (It != Objs.end()) Objs.erase(It);
    });
}

TDocPos TInsDelOperation::StartPos() const {
    TDocPos P;
    MakePos(StartPar, StartChar, P);
    return P;
}

TDocPos TInsDelOperation::EndPos() const {
    TDocPos P;
    MakePos(EndPar, EndChar, P);
    return P;
}

// Gives text and objects to another owner and ends this step's use: Held is empty afterwards, and
// HandedOn keeps the destructor from erasing pictures that the text still names.
void TInsDelOperation::TakeHeld(TMemory& Text, THeldObjects& Taken) {
    Text = std::move(Held);
    Held.Clear();
    Taken.Append(std::move(Objects));
    HandedOn = true;
}

// Present says whether the text is in the document and so picks removal or return; ParBreaks picks
// the variant for one paragraph or for several. AfterCall turns Present round, so the next call
// does the opposite.
void TInsDelOperation::Undo() {
    const int32_t ParsBefore = Doc->ParCount();
    const size_t FieldsBefore = Doc->Fields.size();
    // The held text before the call is what goes in; after it, what came out.
    MovedFieldMarks = HasFieldMarkRecords(Held);
    if (Present) {
        if (ParBreaks == 0)
            RemoveInParagraph();
        else
            RemoveAcross();
    } else {
        if (ParBreaks == 0)
            PutBackInParagraph();
        else
            PutBackAcross();
    }
    AfterCall(ParsBefore, FieldsBefore);
}

void TInsDelOperation::AfterCall(int32_t ParsBefore, size_t FieldsBefore) {
    if (ParBreaks > 0 ||
        (StartPar < Doc->ParCount() && Doc->Par(StartPar).ParFormat.OutlineLevel != 9))
        Doc->SetFlag(dfStructureChanged);
    Present = Present ? 0 : 1;
    MovedFieldMarks = MovedFieldMarks || HasFieldMarkRecords(Held);
    // Equal counts before and after mean that no paragraph and no field joined or left the
    // document.
    const bool InParagraph = ParsBefore == Doc->ParCount() && FieldsBefore == Doc->Fields.size();
    // Text without field marks going in or out of one paragraph moves no mark past another
    // and no paragraph: the field positions of that paragraph are all that changes, and the
    // note texts keep their order.
    const bool NoteOrderStale = Doc->NoteOrderStale || !InParagraph || MovedFieldMarks;
    // When all field positions are already due for renewal there is nothing to narrow down.
    // Otherwise the flag is set and the rescan of the one paragraph deals with it.
    if (!Doc->Flag(dfFieldPositionsStale)) {
        Doc->SetFlag(dfFieldPositionsStale);
        if (InParagraph) Doc->RescanFieldPositions(StartPar);
        // Marks that left or came back change the nesting of the fields around them too.
        if (InParagraph && MovedFieldMarks) {
            // Without a first and last stale paragraph the flag stands for the whole document
            // again, which the changed nesting calls for.
            Doc->FieldStaleFirst = Doc->FieldStaleLast = NotSet;
            Doc->SetFlag(dfFieldPositionsStale);
        }
    }
    // Written at the end, so that the value worked out above holds whatever the calls in between
    // did to it.
    Doc->NoteOrderStale = NoteOrderStale;
    ProofingServices().RestartBackgroundSpellcheck(*Doc);
}

// Keeps the section and field lists in step: the text has left the document.
void TInsDelOperation::TextLeft() {
    if (!OwnsObjects) return;
    bool SectionsChanged = false;
    // The handles in the held records lead to the objects. Ownership moves to Objects but the
    // objects themselves stay where they are in memory, so TextComingBack can find them again by
    // the same handles.
    ForEachRecord(Held, [&](int Code, int32_t Value) {
        const TObjectHandle H = TObjectHandle(uint32_t(Value));
        if (Code == rcSectionBreak) {
            auto& L = Doc->Sections;
            // The last section has no break record of its own and always stays.
            for (size_t i = 0; i + 1 < L.size(); ++i)
                if (L[i]->Handle() == H) {
                    // The plain pointer is taken out before the owning one moves away, so that
                    // SectionsByStart names no section outside the document.
                    auto& ByStart = Doc->SectionsByStart;
                    ByStart.erase(std::remove(ByStart.begin(), ByStart.end(), L[i].get()),
                                  ByStart.end());
                    Objects.Sections.push_back(std::move(L[i]));
                    L.erase(L.begin() + std::ptrdiff_t(i));
                    SectionsChanged = true;
                    break;
                }
        } else if (Code == rcFieldStart) {
            auto& L = Doc->Fields;
            auto It = std::find_if(L.begin(), L.end(),
                                   [&](const auto& F) { return F && F->Handle() == H; });
            if (It != L.end()) {
                Objects.Fields.push_back(std::move(*It));
                L.erase(It);
            }
        }
    });
    if (SectionsChanged) {
        Doc->SetFlag(dfSectionBoundsStale);
        Doc->UpdatePageMetrics();
    }
}

// The text is coming back: its sections and fields return to the document's lists.
void TInsDelOperation::TextComingBack() {
    if (!OwnsObjects) return;
    bool SectionsChanged = false;
    ForEachRecord(Held, [&](int Code, int32_t Value) {
        const TObjectHandle H = TObjectHandle(uint32_t(Value));
        if (Code == rcSectionBreak) {
            auto& L = Objects.Sections;
            auto It = std::find_if(L.begin(), L.end(),
                                   [&](const auto& S) { return S && S->Handle() == H; });
            if (It == L.end()) return;
            auto& D = Doc->Sections;
            // Goes in before the last section, which must stay last. The place among the others
            // may still be wrong until RestoreSectionOrder runs.
            D.insert(D.empty() ? D.end() : D.end() - 1, std::move(*It));
            L.erase(It);
            SectionsChanged = true;
        } else if (Code == rcFieldStart) {
            auto& L = Objects.Fields;
            auto It = std::find_if(L.begin(), L.end(),
                                   [&](const auto& F) { return F && F->Handle() == H; });
            if (It == L.end()) return;
            Doc->Fields.push_back(std::move(*It));
            L.erase(It);
            // The field was put at the end of the list, wherever it stands in the text, so the
            // list has to be sorted again.
            Doc->SetFlag(dfFieldListUnsorted);
        }
    });
    if (SectionsChanged) Doc->SetFlag(dfSectionBoundsStale);
}

// Puts the sections into the order of their break records in the main text (the last
// section, which has none, stays last).
void TInsDelOperation::RestoreSectionOrder() {
    // Asks for the reordering even when the order is right, because it also rebuilds
    // SectionsByStart: TextLeft took the sections out of that list and TextComingBack does not put
    // them back.
    PutSectionsInBreakOrder(*Doc, true);
}

// Where held text goes back into a paragraph: after the character before the start and the
// field marks there that stayed when it was removed, or, for new text, all of them.
int32_t TInsDelOperation::InsertionOffset(TPar& P) {
    const int32_t Base = StartChar > 0 ? OffsetAfterChar(P, StartChar - 1) : 0;
    int32_t Count = 0;
    const int32_t End = SkipFieldMarks(P.Text, Base, &Count);
    if (!KeptMarksKnown) {
        // New text: all marks there stay in front (unless a count was given).
        const int32_t Keep = KeptFieldMarks == NotSet ? Count : std::min(KeptFieldMarks, Count);
        KeptMarks.clear();
        for (int32_t k = 0; k < Keep; ++k)
            KeptMarks.push_back(MarkHandle(P.Text, Base + k * ControlRecordSize));
        KeptMarksKnown = true;
    }
    // The kept marks go in front, the others after the text, whatever order normalising
    // gave them meanwhile. Each kept handle stands for one mark, the first with it: a field
    // whose start stayed in front may have its end here too, after the text.
    TMemory Front, Back;
    std::vector<uint32_t> Unmatched = KeptMarks;
    // Splits the marks into those in front of the text and those behind it and writes them back
    // over the same bytes. With marks A, B, C of which B is kept, the order becomes B, A, C and
    // the text goes in after B.
    for (int32_t Pos = Base; Pos < End; Pos += ControlRecordSize) {
        const auto It = std::find(Unmatched.begin(), Unmatched.end(), MarkHandle(P.Text, Pos));
        const bool Kept = It != Unmatched.end();
        if (Kept) Unmatched.erase(It);
        (Kept ? Front : Back).Append(P.Text.Data + Pos, ControlRecordSize);
    }
    if (Front.Size > 0) std::memcpy(P.Text.Data + Base, Front.Data, size_t(Front.Size));
    if (Back.Size > 0) std::memcpy(P.Text.Data + Base + Front.Size, Back.Data, size_t(Back.Size));
    KeptFieldMarks = Front.Size / ControlRecordSize;
    return Base + Front.Size;
}

// Reads the handles at the given offsets, so it has to run before DeleteRecordsAt shifts the text.
void TInsDelOperation::NoteKeptMarks(const TMemory& T, const std::vector<int32_t>& KeptAt) {
    KeptMarks.clear();
    for (int32_t At : KeptAt)
        KeptMarks.push_back(MarkHandle(T, At));
    KeptMarksKnown = true;
    KeptFieldMarks = int32_t(KeptAt.size());
}

// Moves the characters from StartChar to EndChar into Held, with the field marks that go along,
// and leaves format records so that the text behind keeps its look. Text and Chars are cut in
// parallel, then the paragraph is laid out, list labels follow if needed and TextLeft takes the
// objects.
void TInsDelOperation::RemoveInParagraph() {
    TPar& P = Doc->Par(StartPar);
    P.Normalize();
    // Label, end format and note mark are read before the cut, since they are compared with the
    // state after it.
    const bool HadLabel = P.HasListLabel();
    const TCharFormat EndBefore = HadLabel ? EndFormatOf(P) : TCharFormat{};
    const bool HadNoteMark = P.ContainsCode17();
    const int32_t Keep = KeptFieldMarks == NotSet ? 0 : KeptFieldMarks;

    RawFormatAt(P, StartChar, Doc->DeletedStartFormat);
    RawFormatAt(P, EndChar, Doc->RangeEndFormat);
    const TCharFormat& A = Doc->DeletedStartFormat;
    const TCharFormat& B = Doc->RangeEndFormat;

    int32_t O = CharOffset(P, StartChar);
    const int32_t I = StartChar > 0 ? OffsetAfterChar(P, StartChar - 1) : 0;
    TMarkSet Marks;
    Marks.Collect(P.Text, I, EndChar > StartChar ? OffsetAfterChar(P, EndChar - 1) : O);
    const int32_t J =
        Marks.ExtendOverEnds(P.Text, EndChar > StartChar ? OffsetAfterChar(P, EndChar - 1) : O);
    const int32_t E = std::max(J, CharOffset(P, EndChar));
    std::vector<int32_t> KeptAt, LeavingAt;
    Marks.SplitJunction(P.Text, I, O, Keep, KeptMarksKnown ? &KeptMarks : nullptr, KeptAt,
                        LeavingAt);

    Held.Clear();
    if (StartChar == 0) AppendFormatDiffs(Held, A, B, A);
    AppendExcept(Held, P.Text, I, J, KeptAt);
    // Copied, not moved: these records stay in the paragraph for the text behind, and Held ends in
    // that same format when it goes back.
    AppendFormatRecords(Held, P.Text, J, E);

    // The part from O on goes first. The junction marks stand before O, so their offsets still fit
    // for NoteKeptMarks and DeleteRecordsAt, and O then moves back by the bytes deleted.
    P.Text.Delete(O, J - O);
    NoteKeptMarks(P.Text, KeptAt);
    O -= DeleteRecordsAt(P.Text, LeavingAt);
    TMemory Diffs;
    // Records that changed the format inside the removed text are gone. If a field was 1 at the
    // start and 0 at the end, a record with 0 goes in at O, or the following text would take on
    // the 1.
    AppendFormatDiffs(Diffs, A, B, B);
    if (Diffs.Size > 0) P.Text.Insert(Diffs.Data, O, Diffs.Size);

    CharCount = EndChar - StartChar;
    // Looked up before the characters are deleted.
    const bool RemovedBreak = HasBreakChar(P.Chars.Data + StartChar, CharCount);
    P.Chars.Delete(StartChar, CharCount);
    P.TextChanged();

    // A break or a note mark affects more than the lines of this paragraph, so the document is
    // marked as changed from here and the paragraph is laid out afresh. Otherwise the work starts
    // at the line with StartChar.
    if (HadNoteMark || RemovedBreak) {
        Doc->MarkChangedFrom(StartPar);
        P.Relayout(false, 0);
    } else {
        LineBuilding().ReformatParagraph(
            *Doc, StartPar, P.Lines.empty() ? NotSet : P.FindLine(StartChar, 0, false));
    }
    if (HadLabel && LabelsMayChange(P, EndBefore, HasFieldMarkRecords(Held))) UpdateLists(*Doc);
    // Comes after the cut and reads Held, which must be complete by then.
    TextLeft();
}

void TInsDelOperation::PutBackInParagraph() {
    // The objects return first, so that the records inserted below name fields and sections the
    // document has.
    TextComingBack();
    TPar& P = Doc->Par(StartPar);
    P.Normalize();
    const bool HadLabel = P.HasListLabel();
    const TCharFormat EndBefore = HadLabel ? EndFormatOf(P) : TCharFormat{};
    const int32_t Ins = InsertionOffset(P);

    P.Text.Insert(Held.Data, Ins, Held.Size);
    TMemory NewChars;
    AppendTextChars(NewChars, Held.Data, Held.Size);
    P.Chars.Insert(NewChars.Data, StartChar, NewChars.Size);
    EndPar = StartPar;
    // The end follows from what actually went in: three characters put at 4 give an end of 7, and
    // the next call removes just those.
    EndChar = StartChar + NewChars.Size;
    CharCount = NewChars.Size;
    P.TextChanged();

    if (HasBreakChar(NewChars.Data, NewChars.Size) || P.ContainsCode17()) {
        Doc->MarkChangedFrom(StartPar);
        P.Relayout(false, 0);
    } else {
        LineBuilding().ReformatParagraph(
            *Doc, StartPar, P.Lines.empty() ? NotSet : P.FindLine(StartChar, 0, false));
    }
    Held.Clear();
    // A paragraph that had a label is checked for a change that matters to numbering; one that
    // gained its label through the text calls for an update in any case.
    if (HadLabel ? LabelsMayChange(P, EndBefore, MovedFieldMarks) : P.HasListLabel())
        UpdateLists(*Doc);
}

// Removes text with paragraph breaks in one of two ways: whole paragraphs when the range runs past
// the story's end, else a cut that joins the rest of the last paragraph to the first. Held
// receives the paragraphs as a stream that PutBackAcross can read.
void TInsDelOperation::RemoveAcross() {
    const int32_t SectionsBefore = int32_t(Doc->Sections.size());
    const int32_t LastBody = Doc->StoryCounts[stBody] - 1;
    const int32_t End = StoryEnd(*Doc, Story);
    // A range that runs past the story's last paragraph takes whole paragraphs.
    const bool PastEnd = EndPar >= End;
    const int32_t LastTouched = PastEnd ? End - 1 : EndPar;

    TSection* S = Story == stBody ? Doc->SectionOfPar(StartPar) : nullptr;
    // True when the range reaches past the end of its section: with the section's last paragraph
    // at 10, a start at 9 and 2 breaks give 11. Everything from the section's start then has to be
    // updated, unless it is the last section of the main text.
    if (S && S->LastPar < StartPar + ParBreaks && S->LastPar < LastBody) {
        Doc->MarkChangedFrom(S->FirstPar);
        Doc->StepUpdate->FullUpdate = 1;
        Doc->MergePendingUpdate();
    } else {
        Doc->MarkChangedFrom(StartPar);
    }
    const bool HadLists = AnyListIn(*Doc, StartPar, LastTouched);
    for (int32_t p = StartPar; p <= LastTouched; ++p)
        Doc->Par(p).Normalize();

    TPar& F = Doc->Par(StartPar);
    Held.Clear();
    if (PastEnd) {
        RawFormatAt(F, 0, Doc->DeletedStartFormat);
        RawFormatAt(Doc->Par(LastTouched), Doc->Par(LastTouched).CharCount() - 1,
                    Doc->RangeEndFormat);
        // A paragraph format is written when it differs from the one before. Formats X, X, Y are
        // stored after the first and third paragraph, and MakePar gives the second the format of
        // its predecessor. The pointers stay valid because the paragraphs are erased after the
        // loop.
        const TParFormat* Last = nullptr;
        for (int32_t p = StartPar; p < End; ++p) {
            TPar& M = Doc->Par(p);
            Held.AppendMemory(M.Text);
            Held.AppendByte(StreamParEnd);
            if (!Last || !SameParFormat(*Last, M.ParFormat))
                AppendStreamParFormat(Held, M.ParFormat);
            Last = &M.ParFormat;
        }
        Doc->Paragraphs.erase(Doc->Paragraphs.begin() + StartPar, Doc->Paragraphs.begin() + End);
        // The range is brought to its real size, so that ParBreaks counts the paragraphs taken and
        // the end stands right behind them.
        ParBreaks = End - StartPar;
        EndPar = End;
        EndChar = 0;
        CharCount = 0;
    } else {
        TPar& L = Doc->Par(EndPar);
        const int32_t Keep = KeptFieldMarks == NotSet ? 0 : KeptFieldMarks;
        RawFormatAt(F, StartChar, Doc->DeletedStartFormat);
        RawFormatAt(L, EndChar, Doc->RangeEndFormat);
        const TCharFormat& A = Doc->DeletedStartFormat;
        const TCharFormat& B = Doc->RangeEndFormat;

        const int32_t O = CharOffset(F, StartChar);
        const int32_t I = StartChar > 0 ? OffsetAfterChar(F, StartChar - 1) : 0;
        const int32_t Jc = EndChar > 0 ? OffsetAfterChar(L, EndChar - 1) : 0;
        TMarkSet Marks;
        // The marks of all touched paragraphs are gathered before any decision, because a field
        // may start in the first and end in the last.
        Marks.Collect(F.Text, I, F.Text.Size);
        for (int32_t p = StartPar + 1; p < EndPar; ++p)
            Marks.Collect(Doc->Par(p).Text, 0, Doc->Par(p).Text.Size);
        Marks.Collect(L.Text, 0, Jc);
        const int32_t J = Marks.ExtendOverEnds(L.Text, Jc);
        std::vector<int32_t> KeptAt, LeavingAt;
        Marks.SplitJunction(F.Text, I, O, Keep, KeptMarksKnown ? &KeptMarks : nullptr, KeptAt,
                            LeavingAt);
        if (StartChar == 0) AppendFormatDiffs(Held, A, B, A);
        AppendExcept(Held, F.Text, I, F.Text.Size, KeptAt);
        Held.AppendByte(StreamParEnd);
        AppendStreamParFormat(Held, F.ParFormat);
        const TParFormat* Last = &F.ParFormat;
        for (int32_t p = StartPar + 1; p < EndPar; ++p) {
            TPar& M = Doc->Par(p);
            Held.AppendMemory(M.Text);
            Held.AppendByte(StreamParEnd);
            if (!SameParFormat(*Last, M.ParFormat)) AppendStreamParFormat(Held, M.ParFormat);
            Last = &M.ParFormat;
        }
        const int32_t E = std::max(J, CharOffset(L, EndChar));
        // The last paragraph gives its text up to J; the format records behind that are copied as
        // well and stay with the remaining text.
        Held.Append(L.Text.Data, J);
        AppendFormatRecords(Held, L.Text, J, E);

        // The first paragraph is cut at the start and takes the rest of the last one.
        F.Text.SetSize(O);
        NoteKeptMarks(F.Text, KeptAt);
        DeleteRecordsAt(F.Text, LeavingAt);
        AppendFormatDiffs(F.Text, A, B, B);
        F.Text.Append(L.Text.Data + J, L.Text.Size - J);
        F.Chars.SetSize(StartChar);
        F.Chars.Append(L.Chars.Data + EndChar, L.Chars.Size - EndChar);
        // The paragraph mark that remains is that of the last paragraph, so its format wins; the
        // format of the first one is in Held for the way back.
        F.ParFormat = L.ParFormat;
        F.TextChanged();
        F.Relayout(false, 0);
        CharCount = EndChar;
        Doc->Paragraphs.erase(Doc->Paragraphs.begin() + StartPar + 1,
                              Doc->Paragraphs.begin() + EndPar + 1);
    }

    // The counts must match the paragraph list before the paragraphs are numbered again, since the
    // story limits are derived from them.
    Doc->StoryCounts[Story] -= ParBreaks;
    Doc->SetFlag(dfSectionBoundsStale);
    Doc->ReindexParagraphs(StartPar);
    TextLeft();
    if (HadLists) UpdateLists(*Doc);
    if (int32_t(Doc->Sections.size()) != SectionsBefore) ReapplyZoom(*Doc);
}

// The reverse of RemoveAcross: splits Held into parts and makes paragraphs of them, either as
// whole paragraphs behind the story's end or by splitting the paragraph at the start. Ranges and
// counts are set from what went in, so the next call removes exactly that.
void TInsDelOperation::PutBackAcross() {
    const int32_t SectionsBefore = int32_t(Doc->Sections.size());
    TextComingBack();
    const std::vector<TStreamPart> Parts = SplitStream(Held);
    const int32_t End = StoryEnd(*Doc, Story);
    std::vector<std::unique_ptr<TPar>> New;
    // The characters are built anew from the text. A part without a format of its own takes the
    // given one, which callers set to that of the paragraph before.
    auto MakePar = [&](const TStreamPart& Part, const TParFormat& Format) {
        auto N = std::make_unique<TPar>(Doc);
        N->Text.Append(Held.Data + Part.Start, Part.End - Part.Start);
        AppendTextChars(N->Chars, N->Text.Data, N->Text.Size);
        N->ParFormat = Part.HasFormat ? Part.Format : Format;
        return N;
    };

    if (StartPar >= End) {
        // After the story's last paragraph: every part but the empty rest is a paragraph.
        Doc->MarkChangedFrom(std::max(0, StartPar - 1));
        TParFormat Format = StartPar > 0 ? Doc->Par(StartPar - 1).ParFormat : DefaultParFormat;
        // Held ends with a separator here, so SplitStream gives one more, empty part; the limit
        // ParBreaks leaves it out.
        for (int32_t i = 0; i < ParBreaks && i < int32_t(Parts.size()); ++i) {
            New.push_back(MakePar(Parts[size_t(i)], Format));
            Format = New.back()->ParFormat;
        }
        const int32_t Count = int32_t(New.size());
        Doc->Paragraphs.insert(Doc->Paragraphs.begin() + StartPar,
                               std::make_move_iterator(New.begin()),
                               std::make_move_iterator(New.end()));
        ParBreaks = Count;
        EndPar = StartPar + Count;
        EndChar = 0;
    } else {
        Doc->MarkChangedFrom(StartPar);
        TPar& P = Doc->Par(StartPar);
        P.Normalize();
        // Putting "x", a break and "y" at 2 in "abcd" gives "abx" and "ycd": the paragraph is cut
        // at Ins, the first part is joined to its front and the last part goes before its tail.
        // EndChar is then 1 and ParBreaks 1.
        const int32_t Ins = InsertionOffset(P);
        const TParFormat Own = P.ParFormat;

        TMemory Tail;
        Tail.Append(P.Text.Data + Ins, P.Text.Size - Ins);
        TMemory TailChars;
        TailChars.Append(P.Chars.Data + StartChar, P.Chars.Size - StartChar);
        P.Text.SetSize(Ins);
        P.Chars.SetSize(StartChar);
        const TStreamPart& First = Parts.front();
        P.Text.Append(Held.Data + First.Start, First.End - First.Start);
        AppendTextChars(P.Chars, Held.Data + First.Start, First.End - First.Start);
        if (First.HasFormat) P.ParFormat = First.Format;
        P.TextChanged();
        P.Relayout(false, 0);

        TParFormat Format = P.ParFormat;
        const int32_t PartCount = int32_t(Parts.size());
        for (int32_t i = 1; i + 1 < PartCount; ++i) {
            New.push_back(MakePar(Parts[size_t(i)], Format));
            Format = New.back()->ParFormat;
        }
        const TStreamPart& Rest = Parts.back();
        auto LastPar = std::make_unique<TPar>(Doc);
        LastPar->Text.Append(Held.Data + Rest.Start, Rest.End - Rest.Start);
        AppendTextChars(LastPar->Chars, LastPar->Text.Data, LastPar->Text.Size);
        // Taken before the tail is appended, as the inserted text ends there. The test for nothing
        // but format records on the next line needs the same moment.
        EndChar = LastPar->Chars.Size;
        const bool RestOnlyFormats = OnlyFormatRecords(LastPar->Text.Data, LastPar->Text.Size);
        LastPar->Text.AppendMemory(Tail);
        LastPar->Chars.AppendMemory(TailChars);
        // The paragraph mark moves down with the tail, so the last new paragraph takes the format
        // the split one had.
        LastPar->ParFormat = Own;
        New.push_back(std::move(LastPar));
        const int32_t Count = int32_t(New.size());
        Doc->Paragraphs.insert(Doc->Paragraphs.begin() + StartPar + 1,
                               std::make_move_iterator(New.begin()),
                               std::make_move_iterator(New.end()));
        ParBreaks = Count;
        EndPar = StartPar + Count;
        // After a new break with no character behind it, the caret stands at the start of a
        // paragraph. The typing format is carried over so that the next typed text keeps it; undo
        // and redo leave it alone.
        if (!Doc->Flag(dfUndoRedoRunning) && RestOnlyFormats) {
            Doc->CurCharFormat = Doc->TypingFormat;
            Doc->SetFlag(dfCaretFormatChanged);
            Doc->SetFlag(dfTypingFormatHeld);
        }
    }
    CharCount = EndChar;

    Doc->StoryCounts[Story] += ParBreaks;
    Doc->SetFlag(dfSectionBoundsStale);
    Doc->ReindexParagraphs(StartPar);
    const bool SectionsChanged = int32_t(Doc->Sections.size()) != SectionsBefore;
    // Needs the story counts and paragraph numbers from above, because it reads the break records
    // of the main text in order.
    if (SectionsChanged) RestoreSectionOrder();
    if (Story == stBody) {
        TSection* S = Doc->SectionOfPar(StartPar);
        const int32_t LastBody = Doc->StoryCounts[stBody] - 1;
        const TPostActions& Step = *Doc->StepUpdate;
        // The whole section is updated when the text reaches past its last paragraph, except when
        // the step is already marked as changed from the section's start or earlier. A change in
        // the number of sections calls for it in either case.
        if (S && ((S->LastPar < StartPar + ParBreaks && S->LastPar < LastBody &&
                   (!Step.HasChangedPar() || Step.FirstChangedPar > S->FirstPar)) ||
                  SectionsChanged)) {
            Doc->MarkChangedFrom(S->FirstPar);
            Doc->StepUpdate->FullUpdate = 1;
            Doc->MergePendingUpdate();
            ReapplyZoom(*Doc);
        }
    }
    if (AnyListIn(*Doc, StartPar, StartPar + ParBreaks)) UpdateLists(*Doc);
    // Emptied at the very end, since Parts holds offsets into it.
    Held.Clear();
}

// ---- TFastReplaceTextOperation -------------------------------------------------------------

void TFastReplaceTextOperation::Undo() {
    // Swaps bytes between the paragraph and Text: with "XY" for character 2 of "abcd" the
    // paragraph becomes "abXY" and Text "cd", and a second call turns it back. The length does not
    // change, so no position moves and no record is added.
    if (Par < 0 || Par >= Doc->ParCount()) return;
    TPar& P = Doc->Par(Par);
    int32_t Pos = CharOffset(P, Char);
    int32_t Index = Char;
    size_t k = 0;
    while (Pos < P.Text.Size && k < Text.size()) {
        if (P.Text.Data[Pos] == 0) {
            TControlRecord R;
            if (DecodeControlRecord(P.Text.Bytes(), Pos, R)) {
                // A record that stands for a character is stepped over: it advances the index into
                // Chars but uses up no byte of Text.
                if (IsCharCode(R.Code)) ++Index;
                Pos += ControlRecordSize;
            } else {
                ++Pos;
            }
            continue;
        }
        const uint8_t Old = P.Text.Data[Pos];
        const uint8_t New = uint8_t(Text[k]);
        // Bytes 0 and 1 never stand as plain text.
        if (New > 1) {
            P.Text.Data[Pos] = New;
            Text[k] = char(Old);
            // Chars is kept in step with Text; a paragraph index beyond its size is left out.
            if (Index < P.Chars.Size) P.Chars.Data[Index] = New;
        }
        ++k;
        ++Pos;
        ++Index;
    }
    P.TextChanged();
    LineBuilding().ReformatParagraph(*Doc, Par, 0);
}

// ---- TMoveTextOperation --------------------------------------------------------------------

TMoveTextOperation::TMoveTextOperation(TDoc* Doc, const TDocPos& From, const TDocPos& To,
                                       const TDocPos& Dest)
    : TSubOperation(Doc), From(From), To(To), Dest(Dest) {}

// Works out where the text will stand and where it must go to return, then deletes it with one
// inner operation and inserts it with another. From, To and Dest are replaced at the end, so the
// next call moves it back.
void TMoveTextOperation::Undo() {
    const int32_t fp = From.Par, fc = From.Char, tp = To.Par, tc = To.Char;
    int32_t dp = Dest.Par, dc = Dest.Char;
    TDocPos NewFrom, NewTo, Back;
    if (ComparePos(Dest, From) <= 0) {
        MakePos(dp, dc, NewFrom);
        MakePos(dp + tp - fp, tp == fp ? dc + tc - fc : tc, NewTo);
        int32_t bc;
        // Back is the old place as counted after the move. Text from 5 to 8 moved to 1 in its
        // paragraph pushes the rest right, so it returns to 8. Text from (3, 6) to (5, 2) moved to
        // (3, 1) ends at (5, 2), five characters follow, and Back is (5, 7).
        if (tp == fp && fp == dp)
            bc = tc;
        else if (tp == fp)
            bc = fc;
        else if (fp == dp)
            bc = fc + tc - dc;
        else
            bc = fc;
        MakePos(tp, bc, Back);
    } else {
        // The destination lies behind the text and is counted before the removal, which brings it
        // forward. From 1 to 4 with destination 8 in one paragraph gives 8 + 1 - 4 = 5, so the
        // text ends up at 5 to 8 and returns to 1.
        const int32_t OldDp = dp;
        dp = dp + fp - tp;
        if (tp == OldDp) dc = dc + fc - tc;
        MakePos(dp, dc, NewFrom);
        MakePos(dp + tp - fp, tp == fp ? dc + tc - fc : tc, NewTo);
        Back = From;
    }

    const uint8_t TextStory = Doc->StoryOfPar(fp);
    TMemory Text;
    THeldObjects Objs;
    int32_t ParMarks = 0;
    bool RemovedKnown = false;
    std::vector<uint32_t> Removed;
    {
        // Remove the text; the deletion step hands its text and objects on.
        TOperation Removal(Doc, okNeutral);
        {
            TOperationScope Open(*Doc, &Removal);
            TFlagScope Moving(*Doc, dfReplaceOrMoveRunning);
            // These values are picked up by the step that DeleteText makes and are cleared right
            // afterwards, so that later removals do not see them.
            Doc->NextKeptFieldMarks = KeptFieldMarks;
            Doc->NextRemovalKeeps = TDoc::TKeptMarks{HereKeptKnown, HereKept};
            Doc->DeleteText(nullptr, From, To, MoveDeleteFlags);
            Doc->NextKeptFieldMarks = NotSet;
            Doc->NextRemovalKeeps = TDoc::TKeptMarks{};
        }
        // Looks for the step that now holds the text; a removal leaves Present at 0.
        for (auto& S : Removal.SubOperations)
            if (auto* D = dynamic_cast<TInsDelOperation*>(S.get()); D && !D->Present) {
                TMemory Part;
                THeldObjects PartObjs;
                ParMarks = D->ParBreaks;
                // The text keeps its look: the full format of its first character in front.
                TMemory Formats;
                for (int n = 0; n < CharFormatFieldCount; ++n)
                    AppendControlRecord(Formats, n, Doc->DeletedStartFormat[n]);
                // Read before TakeHeld, together with the number of breaks, as the insertion of
                // the next move needs the marks that stayed here.
                RemovedKnown = D->KeptMarksKnown;
                Removed = D->KeptMarks;
                // Removal ends with this block, and the destructor of its step would erase the
                // pictures in the held text if they had not been handed on.
                D->TakeHeld(Part, PartObjs);
                Text.AppendMemory(Formats);
                Text.AppendMemory(Part);
                Objs.Append(std::move(PartObjs));
                break;
            }
    }
    if (Text.Size > 0) {
        // And the text at the destination keeps its own.
        if (NewFrom.Par >= 0 && NewFrom.Par < Doc->ParCount()) {
            TCharFormat After;
            // Read after the removal, when NewFrom is a true position in the document. The records
            // appended to the text lead back to this format, so the characters behind it do not
            // take on the look of the moved ones.
            RawFormatAt(Doc->Par(NewFrom.Par), NewFrom.Char, After);
            for (int n = 0; n < CharFormatFieldCount; ++n)
                AppendControlRecord(Text, n, After[n]);
        }
        TOperation Insertion(Doc, okNeutral);
        {
            TOperationScope Open(*Doc, &Insertion);
            // The note order is the business of the operation that moved the text: it
            // records its own re-sorting steps after the move.
            TFlagScope NoLift(*Doc, {dfNoFieldLift, dfNoNoteResort});
            // The marks that stayed when the text left this place on the last move; they put it
            // back between the same field marks.
            Doc->NextInsertKeeps = TDoc::TKeptMarks{BackKeptKnown, BackKept};
            TDocPos At = NewFrom;
            Doc->InsertText(Text, At, ParMarks, TextStory, efOwnFormats, &Objs);
        }
        for (auto& S : Insertion.SubOperations)
            if (auto* D = dynamic_cast<TInsDelOperation*>(S.get()); D && D->Present) {
                KeptFieldMarks = D->KeptFieldMarks;
                HereKeptKnown = D->KeptMarksKnown;
                HereKept = D->KeptMarks;
                // The real end as the insertion step counted it, which replaces the computed one.
                NewTo = D->EndPos();
                break;
            }
    }
    // The place just left becomes the one to return to, and its marks go with it.
    BackKeptKnown = RemovedKnown;
    BackKept = std::move(Removed);
    From = NewFrom;
    To = NewTo;
    Dest = Back;
}

// ---- TSortParsOperation --------------------------------------------------------------------

TSortParsOperation::TSortParsOperation(TDoc* Doc, int32_t First, int32_t Last, bool Descending,
                                       TCompare Compare)
    : TSubOperation(Doc), First(First), Last(Last), Descending(Descending ? 1 : 0),
      Compare(Compare ? Compare : &CompareParChars) {}

// Swaps the pointers, so the paragraphs keep their contents, and logs both indexes. Undo replays
// this log, so paragraphs must not be exchanged in any other way during the sort.
void TSortParsOperation::Exchange(int32_t A, int32_t B) {
    std::swap(Doc->Paragraphs[size_t(A)], Doc->Paragraphs[size_t(B)]);
    Swaps.push_back(A);
    Swaps.push_back(B);
    const int32_t Low = std::min(A, B);
    if (FirstChanged == NotSet || Low < FirstChanged) FirstChanged = Low;
}

// The sort works on indexes through the two functions, so its exchanges all pass through Exchange
// and are logged. A descending order turns the sign of the comparison.
void TSortParsOperation::QuickSort(int32_t Lo, int32_t Hi) {
    auto Cmp = [&](int32_t a, int32_t b) {
        const int c = Compare(Doc->Par(a), Doc->Par(b));
        return Descending ? -c : c;
    };
    auto Swap = [&](int32_t a, int32_t b) { Exchange(a, b); };
    InPlaceQuickSort(Lo, Hi, Cmp, Swap);
}

// Compares and sorts on the first call alone; later calls replay the logged exchanges. This
// restores the exact earlier order, also among paragraphs that compare as equal, and does not
// depend on the comparison giving the same answers again.
void TSortParsOperation::Undo() {
    const int32_t Lo = std::max(0, First), Hi = std::min(Last, Doc->ParCount() - 1);
    if (!Done) {
        QuickSort(Lo, Hi);
        Done = 1;
    } else {
        for (size_t i = 0; i + 1 < Swaps.size(); i += 2)
            std::swap(Doc->Paragraphs[size_t(Swaps[i])], Doc->Paragraphs[size_t(Swaps[i + 1])]);
    }
    // The next call replays the exchanges the other way.
    std::vector<int32_t> Reversed;
    Reversed.reserve(Swaps.size());
    // An exchange is its own reverse, so the order of the pairs is all that has to change: (1, 4),
    // (2, 3) becomes (2, 3), (1, 4).
    for (size_t i = Swaps.size(); i >= 2; i -= 2) {
        Reversed.push_back(Swaps[i - 2]);
        Reversed.push_back(Swaps[i - 1]);
    }
    Swaps = std::move(Reversed);
    if (!Swaps.empty()) {
        Doc->StepUpdate->FullUpdate = 1;
        Doc->MergePendingUpdate();
    }
    UpdateLists(*Doc);
    Doc->SetFlag(dfStructureChanged);
    Doc->SetFlag(dfSectionBoundsStale);
    Doc->SetFlag(dfFieldPositionsStale);
    // Any paragraph of the range may have moved, so all of them get their index and a new layout.
    for (int32_t p = Lo; p <= Hi; ++p) {
        Doc->Par(p).Index = p;
        Doc->Par(p).Relayout(false, 0);
    }
}

// ---- TMoveParsOperation --------------------------------------------------------------------

TMoveParsOperation::TMoveParsOperation(TDoc* Doc, int32_t First, int32_t Count, int32_t Dest,
                                       bool BetweenStories, uint8_t SourceStory, uint8_t DestStory)
    : TSubOperation(Doc), First(First), Count(Count), Dest(Dest),
      BetweenStories(BetweenStories ? 1 : 0), SourceStory(SourceStory), DestStory(DestStory) {}

// Takes the block out and puts it in at Dest, then stores the way back in First and Dest. Dest is
// counted with the block still in its old place.
void TMoveParsOperation::Undo() {
    const int32_t Low = std::min(First, Dest);
    Doc->MarkChangedFrom(Low);
    // A destination at either edge of the block leaves the order as it is; the story counts below
    // may change all the same.
    if (Count > 0 && First + Count != Dest && First != Dest) {
        auto& L = Doc->Paragraphs;
        std::vector<std::unique_ptr<TPar>> Block;
        for (int32_t i = 0; i < Count; ++i)
            Block.push_back(std::move(L[size_t(First + i)]));
        L.erase(L.begin() + First, L.begin() + First + Count);
        const bool Up = Dest < First;
        // Taking the block out moves a later destination up by Count. Paragraphs 2 to 4 with Dest
        // 8 go in at 5 and Dest becomes 2; the next call takes 5 to 7 to 2 and sets Dest to 5 + 3
        // = 8 again.
        const int32_t At = Up ? Dest : Dest - Count;
        L.insert(L.begin() + At, std::make_move_iterator(Block.begin()),
                 std::make_move_iterator(Block.end()));
        const int32_t OldFirst = First;
        First = At;
        Dest = Up ? OldFirst + Count : OldFirst;
        // Paragraphs between the old and the new place shift as well, so the numbering starts at
        // the lower of the two.
        Doc->ReindexParagraphs(std::min(First, OldFirst));
        for (int32_t i = 0; i < Count; ++i)
            Doc->Par(First + i).Relayout(false, 0);
        // Section breaks that moved take their sections along in the section list.
        if (!BetweenStories && Doc->StoryOfPar(First) == stBody)
            PutSectionsInBreakOrder(*Doc, false);
    }
    // Stands outside the move, because a block at the border of two stories can change sides
    // through the counts alone. Source and destination are then swapped for the way back.
    if (BetweenStories) {
        Doc->StoryCounts[SourceStory] -= Count;
        Doc->StoryCounts[DestStory] += Count;
        std::swap(SourceStory, DestStory);
    }
    UpdateLists(*Doc);
    Doc->SetFlag(dfStructureChanged);
    Doc->SetFlag(dfSectionBoundsStale);
    Doc->SetFlag(dfFieldPositionsStale);
    Doc->StepUpdate->FullUpdate = 1;
    Doc->MergePendingUpdate();
}

} // namespace mv
