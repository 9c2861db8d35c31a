/*
 * Turns a target kind and a typed number into a caret position. GoToCountOf gives the caret's
 * 0-based index and the item count, CheckGoToNumber and GoToTargetIndex judge the text and turn it
 * into an index, GoToPositionOf finds where that item starts, and GoToMoveCaret goes there.
 * Counting and finding share the same helpers for lines, notes and paragraphs, so an index from
 * one fits the other. Pages and lines need complete pagination, which is asked for before their
 * layout results are read.
 */
#include "panels/GoToRules.h"

#include <algorithm>
#include <cctype>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Services.h"
#include "layout/DocLayout.h"

namespace mv {

namespace {

std::vector<TField*> GoToNotes(TDoc& Doc, TGoToTarget Target) {
    std::vector<TField*> Notes;
    Doc.UpdateFieldPositions();
    Doc.GetStoryNotes(Notes, Target == gtFootnote ? stFootnotes : stEndnotes);
    return Notes;
}

// The main text's lines after complete pagination: the number of lines in front of each
// paragraph (one more entry: the total).
std::vector<int32_t> GoToLineStarts(TDoc& Doc, TDocRange& Main) {
    DocLayout(Doc).PaginateAll();
    Doc.GetMainTextRange(Main);
    // Paragraphs of 3, 1 and 2 lines give 0, 3, 4, 6. A paragraph without lines counts as one, so
    // the starts keep rising and each paragraph owns at least one index.
    std::vector<int32_t> Starts{0};
    for (int32_t p = Main.From.Par; p <= Main.To.Par && p < Doc.ParCount(); ++p)
        Starts.push_back(Starts.back() + std::max(1, Doc.Par(p).LineCount()));
    return Starts;
}

// The first character of line Line of paragraph Par.
int32_t GoToLineFirstChar(TPar& P, int32_t Line) {
    int32_t Lo = 0, Hi = std::max(0, P.CharCount() - 1);
    while (Lo < Hi) {
        const int32_t Mid = (Lo + Hi) / 2;
        if (P.FindLine(Mid, 0, false) >= Line)
            Hi = Mid;
        else
            Lo = Mid + 1;
    }
    return Lo;
}

} // namespace

bool GoToTargetIndex(const std::string& Text, int32_t Current, int32_t Limit, int32_t& Index) {
    if (Text.empty()) {
        Index = Current + 1;
        return true;
    }
    const char Sign = Text[0] == '+' || Text[0] == '-' ? Text[0] : 0;
    const std::string Digits = Sign ? Text.substr(1) : Text;
    // Nine digits at most keep the std::stoi result within 32 bits, and the cast to uint8_t keeps
    // a negative char out of std::isdigit, where it would be undefined.
    if (Digits.empty() || Digits.size() > 9 ||
        !std::all_of(Digits.begin(), Digits.end(), [](char C) { return std::isdigit(uint8_t(C)); }))
        return false;
    const int32_t N = std::stoi(Digits);
    // From Current 4, "-2" gives 2 and "-9" stops at 0; "+3" with a Limit of 6 stops at 5. With a
    // Limit of 0 "+n" gives -1, which GoToPositionOf refuses.
    if (Sign == '-')
        Index = std::max(1, Current - N + 1) - 1;
    else if (Sign == '+')
        Index = std::min(Limit, Current + N + 1) - 1;
    else {
        if (N < 1) return false;
        Index = N - 1;
    }
    return true;
}

TGoToNumberCheck CheckGoToNumber(const std::string& Text, int32_t Limit) {
    if (Text.empty()) return gncValid;
    const std::string Digits = Text[0] == '+' || Text[0] == '-' ? Text.substr(1) : Text;
    if (Digits.empty() || Digits.size() > 9 ||
        !std::all_of(Digits.begin(), Digits.end(), [](char C) { return std::isdigit(uint8_t(C)); }))
        return gncInvalid;
    const int32_t N = std::stoi(Digits);
    return N >= 1 && N <= std::max(1, Limit) ? gncValid : gncOutOfRange;
}

std::vector<int32_t> GoToNumberedParagraphs(TDoc& Doc) {
    TDocRange Range;
    Doc.GetEditableRange(Range);
    std::vector<int32_t> Pars;
    for (int32_t p = Range.From.Par; p <= Range.To.Par && p < Doc.ParCount(); ++p)
        if (Doc.Par(p).CharCount() > 1) Pars.push_back(p);
    return Pars;
}

TGoToCount GoToCountOf(TDoc& Doc, TGoToTarget Target) {
    TGoToCount C;
    switch (Target) {
    case gtPage: {
        TDocLayout& L = DocLayout(Doc);
        L.PaginateAll();
        C.Limit = L.PageCount();
        C.Current = std::max(0, L.PageOfPos(Doc.Caret.Par, Doc.Caret.Char));
        break;
    }
    case gtSection:
        C.Limit = int32_t(Doc.Sections.size());
        C.Current = 0;
        for (size_t i = 0; i < Doc.Sections.size(); ++i)
            if (Doc.Sections[i]->FirstPar <= Doc.Caret.Par) C.Current = int32_t(i);
        break;
    case gtParagraph: {
        const std::vector<int32_t> Pars = GoToNumberedParagraphs(Doc);
        C.Limit = int32_t(Pars.size());
        // This is the first numbered paragraph at or after the caret: for paragraphs 0, 2 and 5 a
        // caret in paragraph 3 gives index 2, and one behind paragraph 5 gives 3, equal to Limit.
        C.Current =
            int32_t(std::lower_bound(Pars.begin(), Pars.end(), Doc.Caret.Par) - Pars.begin());
        break;
    }
    case gtBookmark:
        Doc.UpdateFieldPositions();
        C.Limit = int32_t(Doc.BookmarkNames.size());
        C.Current = 0;
        break;
    case gtFootnote:
    case gtEndnote: {
        const std::vector<TField*> Notes = GoToNotes(Doc, Target);
        C.Limit = int32_t(Notes.size());
        for (size_t i = 0; i < Notes.size(); ++i)
            if (PosInRange(Doc.Caret, Notes[i]->Range)) C.Current = int32_t(i);
        break;
    }
    case gtLine: {
        TDocRange Main;
        const std::vector<int32_t> Starts = GoToLineStarts(Doc, Main);
        C.Limit = Starts.back();
        const int32_t k = Doc.Caret.Par - Main.From.Par;
        if (k >= 0 && k + 1 < int32_t(Starts.size())) {
            TPar& P = Doc.Par(Doc.Caret.Par);
            C.Current = Starts[size_t(k)] +
                        (P.LineCount() > 0 ? std::max(0, P.FindLine(Doc.Caret.Char, 0, false)) : 0);
        } else {
            C.Current = 0;
        }
        break;
    }
    }
    return C;
}

bool GoToPositionOf(TDoc& Doc, TGoToTarget Target, int32_t Index, TDocPos& Pos) {
    if (Index < 0) return false;
    switch (Target) {
    case gtPage: {
        TDocLayout& L = DocLayout(Doc);
        L.PaginateAll();
        for (int32_t Page = Index; Page < L.PageCount(); ++Page) {
            const int32_t Par = L.FirstBodyParOfPage(Page);
            // A page without a body paragraph is passed over, so the caret lands on the next page
            // that has one.
            if (Par < 0) continue;
            // The page's first line: where the page begins inside its first paragraph.
            int32_t Char = 0;
            while (Char < Doc.Par(Par).CharCount() - 1 && L.PageOfPos(Par, Char) < Page)
                ++Char;
            MakePos(Par, Char, Pos);
            return true;
        }
        return false;
    }
    case gtSection:
        if (Index >= int32_t(Doc.Sections.size())) return false;
        MakePos(Doc.Sections[size_t(Index)]->FirstPar, 0, Pos);
        return true;
    case gtParagraph: {
        const std::vector<int32_t> Pars = GoToNumberedParagraphs(Doc);
        if (Pars.empty()) return false;
        MakePos(Pars[size_t(std::min<int32_t>(Index, int32_t(Pars.size()) - 1))], 0, Pos);
        return true;
    }
    case gtFootnote:
    case gtEndnote: {
        const std::vector<TField*> Notes = GoToNotes(Doc, Target);
        if (Index >= int32_t(Notes.size())) return false;
        MakePos(Notes[size_t(Index)]->Range.From.Par, 0, Pos);
        return true;
    }
    case gtLine: {
        TDocRange Main;
        const std::vector<int32_t> Starts = GoToLineStarts(Doc, Main);
        if (Index >= Starts.back()) return false;
        const size_t k =
            size_t(std::upper_bound(Starts.begin(), Starts.end(), Index) - Starts.begin()) - 1;
        const int32_t Par = Main.From.Par + int32_t(k);
        TPar& P = Doc.Par(Par);
        const int32_t Line = Index - Starts[k];
        MakePos(Par, P.LineCount() > Line ? GoToLineFirstChar(P, Line) : 0, Pos);
        return true;
    }
    case gtBookmark:
        break;
    }
    return false;
}

void GoToMoveCaret(TDoc& Doc, const TDocPos& Pos) {
    const bool HadSelection = Doc.HasSelection();
    {
        // The flag holds for this block only, so that the scrolling is left to the explicit call
        // after it, when the selection is already cleared.
        TFlagScope NoScroll(Doc, dfNoScrollToCaret);
        Doc.SetCaretAt(Pos.Par, Pos.Char, 4, 0);
        Doc.Selection->Clear();
    }
    DocLayout(Doc).ScrollCaretIntoView(1);
    // The old selection's highlight goes from the screen.
    if (HadSelection) PagePainting().RepaintView(Doc);
}

} // namespace mv
