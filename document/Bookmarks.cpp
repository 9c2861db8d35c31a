#include "document/Bookmarks.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/FieldSteps.h"
#include "document/PostActions.h"
#include "document/Selection.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "platform/base/Encoding.h"

namespace mv {

namespace {

// The shell's command that ends header and footer editing.
// Suggested names hold at most this many characters of the text.
constexpr size_t SuggestedNameLength = 40;
constexpr uint32_t LangSpanish = 0x0A;
// The quotation marks and the word delimiters (besides the control characters) that become
// "_" in suggested names.
constexpr std::string_view NameBreaks = "\"'`\x91\x92"
                                        " !#$%()*+,-./:;<=>?@[\\]^_{|}~"
                                        "\x80\x82\x84\x85\x93\x94\x99\xA9\xAB\xAE\xBB";

// Moves the caret to a bookmark of the field list: to its end first (selecting it with
// Select), so that scrolling shows the whole bookmark, then to its start.
void GoToBookmarkField(TDoc& Doc, TField* Bookmark, bool Select, TField* Link) {
    if (Doc.EditedHeaderFooter) CommandSink().ExecuteCommand(cmHeaderFooter);
    const TDocRange R = Doc.GetFieldRange(Bookmark);
    {
        TFlagScope NoScroll(Doc, dfNoScrollToCaret);
        Doc.SetCaretAt(R.To.Par, R.To.Char, 4, Select ? 0 : 4);
        if (Select) Doc.SetSelection(R.From.Par, R.From.Char, R.To.Par, R.To.Char, 0);
    }
    CaretGeometry().ScrollCaretIntoView(Doc, 1);
    Doc.SetCaretAt(R.From.Par, R.From.Char, LineHintEarlier, 0);
    if (Link) Doc.AddToLinkHistory(Link);
    Doc.CurrentBookmark = Bookmark->Handle();
}

// How many of the field marks at a position a new mark goes after: the end marks that lead
// the run and, for a start mark, the note marks that start there (the paragraph's canonical
// form keeps note marks around the other fields that begin at their place).
int32_t MarksInFront(TDoc& Doc, int32_t ParIndex, int32_t Char, bool Start) {
    TPar& P = Doc.Par(ParIndex);
    P.Normalize();
    int32_t Count = 0;
    int32_t Pos = FieldMarkRunAt(P, Char, &Count);
    int32_t Skip = 0;
    for (bool Ends = true; Skip < Count; ++Skip) {
        const TTextItem R = TextItemAt(P.Text, Pos);
        if (R.Code != rcFieldEnd) Ends = false;
        const TField* F = FieldOfHandle(TObjectHandle(uint32_t(R.Value)));
        const bool NoteStart =
            R.Code == rcFieldStart && F &&
            (F->Kind == fkNoteText || F->Kind == fkNoteRef || F->Kind == fkNoteNumber);
        if (!Ends && !(Start && NoteStart)) break;
        Pos += R.Len;
    }
    return Skip;
}

} // namespace

// ---- Names ------------------------------------------------------------------------------------

bool IsBookmarkNameBreak(uint8_t C, bool Spanish) {
    if ((C >= 2 && C <= 15) || C == 17 || (C >= 19 && C <= 21)) return true;
    if (Spanish && (C == 0xA1 || C == 0xBF)) return true; // inverted marks
    return NameBreaks.find(char(C)) != std::string_view::npos;
}

std::string CleanBookmarkName(std::string_view Text, bool Spanish) {
    std::string Name(Text);
    for (char& C : Name)
        if (IsBookmarkNameBreak(uint8_t(C), Spanish)) C = '_';
    if (!Name.empty() && Name[0] >= '0' && Name[0] <= '9') Name.insert(Name.begin(), '_');
    while (!Name.empty() && Name.back() == '_')
        Name.pop_back();
    return Name;
}

std::u16string BookmarkKey(std::string_view Name) {
    return platform::WideLowerCase(platform::AnsiToWideAcp(Name));
}

bool SameBookmarkName(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    return BookmarkKey(A) == BookmarkKey(B);
}

// ---- Hyperlink format -------------------------------------------------------------------------

TCharFormat HyperlinkCharFormat() {
    TCharFormat F;
    ResetCharFormat(F);
    F.Underline = Options.Edit.HLinkFormat.Underline;
    F.Color = Options.Edit.HLinkFormat.Color;
    return F;
}

// ---- Marks of new bookmarks and hyperlinks ------------------------------------------------------

TField* InsertEnclosingFieldMarks(TDoc& Doc, std::unique_ptr<TField> Field, const TDocRange& R) {
    const int32_t StartSkip = MarksInFront(Doc, R.From.Par, R.From.Char, true);
    // At one position the end mark counts the new start mark in front of it.
    const int32_t EndSkip = ComparePos(R.From, R.To) == 0
                                ? StartSkip + 1
                                : MarksInFront(Doc, R.To.Par, R.To.Char, false);
    TField* Raw = Field.get();
    auto Step = std::make_unique<TInsDelFieldOperation>(&Doc, std::move(Field), fmBoth, R.From.Par,
                                                        R.From.Char, StartSkip, R.To.Par, R.To.Char,
                                                        EndSkip);
    Step->Redo();
    Doc.AddSubOperation(std::move(Step));
    Doc.SetFlag(dfFieldPositionsStale);
    return Raw;
}

// ---- Bookmarks of a document ------------------------------------------------------------------

TField* TDoc::FindBookmark(const std::string& Name) {
    UpdateFieldPositions();
    for (const TBookmarkEntry& E : BookmarkNames)
        if (E.Field && SameBookmarkName(E.Name, Name)) return E.Field;
    return nullptr;
}

bool TDoc::BookmarkExists(const std::string& Name,
                          const std::vector<std::unique_ptr<TField>>* ExtraList) {
    if (FindBookmark(Name)) return true;
    if (ExtraList)
        for (const auto& F : *ExtraList)
            if (F->Kind == fkBookmark && SameBookmarkName(F->Code, Name)) return true;
    return false;
}

void TDoc::InsertBookmark(const std::string& Name, TField*& Field) {
    Field = nullptr;
    const TDocPos OldCaret = Caret;
    const TCompoundFragment OldSelection(*Selection);
    std::vector<TDocRange> Ranges;
    if (HasSelection())
        for (int32_t i = 0; i < Selection->Count(); ++i)
            Ranges.push_back(*Selection->Ranges(i));
    else
        Ranges.push_back(TDocRange{Caret, Caret});
    for (size_t i = 0; i < Ranges.size(); ++i) {
        std::string Numbered = Name;
        for (int32_t N = 2; i > 0; ++N) {
            Numbered = Name + "_" + std::to_string(N);
            if (!BookmarkExists(Numbered)) break;
        }
        auto Bookmark = std::make_unique<TField>();
        Bookmark->Kind = fkBookmark;
        Bookmark->Code = Numbered;
        Field = InsertEnclosingFieldMarks(*this, std::move(Bookmark), Ranges[i]);
    }
    StepUpdate->Caret = OldCaret;
    StepUpdate->Selection->Assign(OldSelection);
    MergePendingUpdate();
}

bool TDoc::RemoveBookmark(const std::string& Name) {
    TField* Bookmark = FindBookmark(Name);
    if (!Bookmark) return false;
    RemoveField(Bookmark);
    return true;
}

void TDoc::SuggestBookmarkName(const TDocRange& Range, std::string& Name) {
    Name.clear();
    if (ParCount() == 0) return;
    TDocRange R = Range;
    if (IsRangeEmpty(R)) {
        TDocRange Sentence;
        GetSentenceRange(R.From, Sentence);
        if (ComparePos(Sentence.From, R.From) < 0) Sentence.From = R.From;
        if (ComparePos(Sentence.To, Sentence.From) < 0) Sentence.To = Sentence.From;
        R = Sentence;
    }
    const int32_t First = std::clamp(R.From.Par, 0, ParCount() - 1);
    // The text of the first paragraph only, without its paragraph mark.
    const int32_t MarkAt = std::max(0, Par(First).CharCount() - 1);
    if (R.To.Par != First || R.To.Char > MarkAt) MakePos(First, MarkAt, R.To);
    if (ComparePos(R.To, R.From) < 0) R.To = R.From;
    std::string Text;
    GetRangeText(R, Text);
    if (Text.size() > SuggestedNameLength) Text.resize(SuggestedNameLength);
    if (Text.empty()) {
        WideString Label;
        Par(First).GetListLabelText(Label);
        Text = platform::WideToAnsiAcp(Label);
        if (Text.size() > SuggestedNameLength) Text.resize(SuggestedNameLength);
    }
    const bool Spanish = (DesktopQueries().UserDefaultLocale() & 0x3FF) == LangSpanish;
    const std::string Base = CleanBookmarkName(Text, Spanish);
    if (Base.empty()) {
        for (int32_t N = 1;; ++N) {
            Name = "Bookmark_" + std::to_string(N);
            if (!BookmarkExists(Name)) return;
        }
    }
    Name = Base;
    for (int32_t N = 1; BookmarkExists(Name); ++N)
        Name = Base + "_" + std::to_string(N);
}

void TDoc::GoToBookmark(const std::string& Name, bool Select, TField* Link) {
    if (TField* Bookmark = FindBookmark(Name)) GoToBookmarkField(*this, Bookmark, Select, Link);
}

void TDoc::UpdateBookmarksInDocOrder() {
    if (Options.Internal.BkmkSort != 0) {
        UpdateFieldPositions();
        return;
    }
    // One rebuild with the names left in document order; the next one sorts them again.
    Options.Internal.BkmkSort = 1;
    SetFlag(dfFieldPositionsStale);
    FieldStaleFirst = FieldStaleLast = NotSet;
    UpdateFieldPositions();
    Options.Internal.BkmkSort = 0;
    SetFlag(dfFieldPositionsStale);
    FieldStaleFirst = FieldStaleLast = NotSet;
}

void TDoc::GoToPrevBookmark() {
    UpdateBookmarksInDocOrder();
    const std::vector<TBookmarkEntry> List = BookmarkNames;
    if (List.empty()) return;
    const TDocPos Pos = HasSelection() ? Selection->First()->From : Caret;
    // The bookmark before the first one that does not end before the position; wrapping to
    // the last one.
    size_t k = 0;
    while (k < List.size() && ComparePos(List[k].Field->Range.To, Pos) < 0)
        ++k;
    TField* Target = k == 0 || k == List.size() ? List.back().Field : List[k - 1].Field;
    GoToBookmarkField(*this, Target, false, nullptr);
}

void TDoc::GoToNextBookmark() {
    UpdateBookmarksInDocOrder();
    const std::vector<TBookmarkEntry> List = BookmarkNames;
    if (List.empty()) return;
    const TDocPos Pos = HasSelection() ? Selection->First()->To : Caret;
    TField* Target = List.front().Field;
    for (const TBookmarkEntry& E : List)
        if (ComparePos(E.Field->Range.From, Pos) > 0) {
            Target = E.Field;
            break;
        }
    GoToBookmarkField(*this, Target, false, nullptr);
}

} // namespace mv
