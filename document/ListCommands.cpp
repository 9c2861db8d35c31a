// The list commands: putting paragraphs into a list (turning typed labels such as "1." or
// "*" into list numbering), taking them out, deleting a list, starting a separate copy of a
// list, growing or shrinking the numbers' font, changing a list definition and joining
// inserted lists to matching lists nearby, with the queries the list dialogs ask. Each runs
// inside an open operation; the changes are paragraph-format, character-format and
// list-definition steps.

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "document/Doc.h"
#include "document/FormatSteps.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/PostActions.h"
#include "foundation/FormatDescr.h"
#include "foundation/Kerning.h"
#include "foundation/MsgBox.h"
#include "foundation/Styles.h"
#include "foundation/SystemRoutines.h"
#include "platform/base/Locale.h"

namespace mv {

namespace {

constexpr int32_t SymbolCharset = 2;
// A typed number label is at most this many characters before its tab or space.
constexpr int32_t MaxTypedLabel = 12;
// Scope of GetListParagraphs: the headers and footers; the paragraphs before them.
constexpr uint8_t ScopeHeadersFooters = 3;
constexpr uint8_t ScopeMainAndNotes = 0;
// Matches neither test in GetListParagraphs, so the search there keeps its full span from the
// first to the last paragraph.
constexpr uint8_t ScopeAll = 255;

// Also used for indents, where an unset value counts as 0 in sums and comparisons.
int32_t LevelOr0(int32_t V) {
    return V == NotSet ? 0 : V;
}

TDocRange Span(int32_t Par, int32_t From, int32_t To) {
    TDocRange R;
    MakeRange(Par, From, Par, To, R);
    return R;
}

TDocRange WholePars(const TDoc& Doc, int32_t First, int32_t Last) {
    TDocRange R;
    MakeRange(First, 0, Last, Doc.Par(Last).CharCount(), R);
    return R;
}

// False when there is no style sheet or the index is not valid. ApplyList and
// RemoveListFromSelection pass over paragraphs for which this is true, because their numbering
// belongs to the style and not to the paragraph.
bool StyleCarriesList(const TDoc& Doc, int32_t Style) {
    return Doc.Styles && Doc.Styles->IsValidIndex(Style) && (*Doc.Styles)[Style].HasListFormat();
}

// Looks at the list in the paragraph's own format, so membership that comes from its style alone
// is not considered here. A null list has no members, which lets the callers pass one without a
// test of their own.
bool InList(const TPar& P, const TAutoList* List) {
    return List && P.ParFormat.HasList() && P.ParFormat.ListHandle() == List->Handle();
}

// The paragraphs a fragment's ranges touch, each once, in order.
std::vector<int32_t> FragmentPars(const TDoc& Doc, const TCompoundFragment& F) {
    std::vector<int32_t> Pars;
    for (int32_t i = 0; i < F.Count(); ++i) {
        const TDocRange& R = *F.Ranges(i);
        for (int32_t p = std::max(0, R.From.Par); p <= R.To.Par && p < Doc.ParCount(); ++p)
            Pars.push_back(p);
    }
    // Two ranges can meet in one paragraph: ranges over 2 to 4 and 4 to 5 push 4 twice, and the
    // result is 2, 3, 4, 5.
    std::sort(Pars.begin(), Pars.end());
    Pars.erase(std::unique(Pars.begin(), Pars.end()), Pars.end());
    return Pars;
}

// Rounds Num / Den (both non-negative, Den > 0) to the nearest integer, halves to even.
int64_t RoundHalfEven(int64_t Num, int64_t Den) {
    // 5 / 2 leaves a tie with Q = 2, which is even, so the result is 2; 7 / 2 leaves a tie with Q
    // = 3, which is odd, so the result is 4.
    const int64_t Q = Num / Den, R = Num % Den;
    if (2 * R > Den || (2 * R == Den && (Q & 1))) return Q + 1;
    return Q;
}

// The number of characters a typed label takes at the start of a paragraph (bullet or
// number with the tab or space after it); 0 when it starts with none.
int32_t TypedLabelLength(TDoc& Doc, int32_t ParIndex) {
    TPar& P = Doc.Par(ParIndex);
    P.BuildWideText();
    const WideString& W = P.WideText();
    TCharFormat F;
    Doc.GetParCharFormat(ParIndex, 0, F);
    // In a symbol font an ordinary letter code can be drawn as a bullet, so with this charset
    // whatever character comes first is accepted as one.
    const bool Symbol = FontCharsetOf(F.Font) == SymbolCharset;
    auto IsGap = [](char16_t c) { return c == u'\t' || c == u' '; };
    // A bullet needs a gap and then a letter or digit, so "* a" gives 2, while "--" or "* *" does
    // not pass here and goes on to the number test.
    if (W.size() >= 3) {
        const char16_t c = W[0];
        const bool BulletChar =
            Symbol || c == u'*' || c == u'-' || c == u'>' || IsPrivateUseChar(c);
        if (BulletChar && IsGap(W[1]) && platform::IsAlphaNumericChar(W[2])) return 2;
    }
    // The label ends at the first tab or space. For "12." followed by a tab, Gap is 3 and, if the
    // parser accepts the label, the result is 4, which includes the tab.
    size_t Gap = 0;
    while (Gap < W.size() && !IsGap(W[Gap]))
        ++Gap;
    // Without a gap the whole paragraph is plain text, and a first word of more than 12 characters
    // is not tried as a number.
    if (Gap >= W.size() || Gap > size_t(MaxTypedLabel)) return 0;
    WideString Pattern;
    std::vector<int32_t> Kinds, Numbers;
    if (!ParseTypedListLabel(W.substr(0, Gap), Pattern, Kinds, Numbers)) return 0;
    return int32_t(Gap) + 1;
}

} // namespace

// ---- Applying a list ----------------------------------------------------------------------------

void TDoc::ApplyList(TAutoList* List) {
    // Works on the selection in two passes: the levels are set first, because the second pass
    // splits the paragraphs into runs by level and takes the indents from that level. Callers that
    // want other paragraphs treated put them into Selection and restore it afterwards.
    if (!List || ParCount() == 0) return;
    const std::unique_ptr<TCompoundFragment> Scope = GetSelectionFragment();
    const std::vector<int32_t> ScopePars = FragmentPars(*this, *Scope);
    // A count of 1 is the paragraph mark alone. Empty paragraphs are normally left out of the
    // list, but when the scope has nothing else they are numbered after all.
    const bool AllEmpty = std::all_of(ScopePars.begin(), ScopePars.end(),
                                      [&](int32_t p) { return Par(p).CharCount() <= 1; });

    // Levels of a multilevel list by indent: paragraphs not yet in a list go to the level
    // of their indent among the scope's indents.
    if (!List->SingleLevel) {
        std::vector<std::pair<int32_t, int32_t>> Free; // paragraph, indent sum
        std::vector<int32_t> Sums;
        for (int32_t p : ScopePars) {
            const TParFormat& Own = Par(p).ParFormat;
            // A paragraph that is already in some list keeps its level, and its indent does not
            // take part in the ranking.
            if (Own.HasList() || StyleCarriesList(*this, Own.Style)) continue;
            const int32_t Sum = LevelOr0(Own.FirstIndent) + LevelOr0(Own.LeftIndent);
            Free.emplace_back(p, Sum);
            Sums.push_back(Sum);
        }
        std::sort(Sums.begin(), Sums.end());
        Sums.erase(std::unique(Sums.begin(), Sums.end()), Sums.end());
        // With a single indent there is nothing to rank, and with more than 8 different ones the
        // levels stay as they are. Otherwise a paragraph's level is the position of its sum among
        // the distinct sums: for 0, 360 and 720, a paragraph at 720 gets level 2.
        if (Sums.size() >= 2 && Sums.size() <= 8)
            for (const auto& [p, Sum] : Free) {
                TParFormat F;
                ResetParFormat(F);
                F.ListLevel =
                    int32_t(std::lower_bound(Sums.begin(), Sums.end(), Sum) - Sums.begin());
                const TDocRange R = WholePars(*this, p, p);
                FormatParagraphs(nullptr, &R, F);
            }
    }

    // Decides whether the second pass numbers a paragraph. An empty one counts if it is already in
    // a list, so that changing from one list to another leaves no gaps.
    auto Taken = [&](int32_t p) {
        const TPar& P = Par(p);
        return (P.CharCount() > 1 || AllEmpty || P.ParFormat.HasList()) &&
               !StyleCarriesList(*this, P.ParFormat.Style);
    };
    // The indents the list's paragraphs of a level (any level for a one-level list) in the
    // story of paragraph At share; else the level's own.
    auto RunFormat = [&](int32_t At) {
        // Reads the document as it stands at the call, so the runs formatted earlier in the same
        // command count among the list's paragraphs. One paragraph with other indents is enough to
        // fall back on the level's own.
        TParFormat F;
        ResetParFormat(F);
        F.SetListHandle(List->Handle());
        const int32_t Level = List->EffectiveLevel(LevelOr0(Par(At).ParFormat.ListLevel));
        const uint8_t Story = StoryOfPar(At);
        bool Found = false, Agree = true;
        int32_t First = 0, Left = 0;
        // Only the story of the paragraph is searched, so the indents used in a header do not
        // affect the main text. The scan stops at the first disagreement, as nothing further can
        // change the result.
        for (int32_t p = StoryFirstPar(Story); p <= StoryLastPar(Story) && Agree; ++p) {
            const TParFormat& Own = Par(p).ParFormat;
            if (!InList(Par(p), List)) continue;
            if (!List->SingleLevel && LevelOr0(Own.ListLevel) != Level) continue;
            if (!Found) {
                Found = true;
                First = Own.FirstIndent;
                Left = Own.LeftIndent;
            } else if (Own.FirstIndent != First || Own.LeftIndent != Left) {
                Agree = false;
            }
        }
        if (Found && Agree) {
            F.FirstIndent = First;
            F.LeftIndent = Left;
        } else {
            F.FirstIndent = List->Levels[size_t(Level)].ParFormat.FirstIndent;
            F.LeftIndent = List->Levels[size_t(Level)].ParFormat.LeftIndent;
        }
        return F;
    };

    // Each range is copied and cut to the document's paragraphs. Removing labels takes characters
    // out but no paragraphs, so the paragraph numbers held in Scope remain valid through the loop.
    for (int32_t i = Scope->Count() - 1; i >= 0; --i) {
        const TDocRange R = *Scope->Ranges(i);
        const int32_t Last = std::min(ParCount() - 1, R.To.Par);
        for (int32_t p = std::max(0, R.From.Par); p <= Last;) {
            if (!Taken(p)) {
                ++p;
                continue;
            }
            // Extends the run over neighbours with the same style and, in a multilevel list, the
            // same level, since RunFormat gives one format for one level. Three paragraphs at
            // levels 0, 0, 1 make two runs.
            int32_t q = p;
            while (q + 1 <= Last && Taken(q + 1) &&
                   Par(q + 1).ParFormat.Style == Par(p).ParFormat.Style &&
                   (List->SingleLevel || LevelOr0(Par(q + 1).ParFormat.ListLevel) ==
                                             LevelOr0(Par(p).ParFormat.ListLevel)))
                ++q;
            // Taken before the run itself is formatted, so all its paragraphs get the same
            // indents.
            const TParFormat F = RunFormat(p);
            for (int32_t k = p; k <= q; ++k) {
                const int32_t Count = TypedLabelLength(*this, k);
                if (Count == 0) continue;
                TDocPos From, To;
                MakePos(k, 0, From);
                MakePos(k, Count, To);
                // The selection and caret are put back after the deletion and then moved by
                // exactly the label's length, so the user's selection stays on the same text.
                const TCompoundFragment KeptSelection(*Selection);
                const TDocPos KeptCaret = Caret;
                {
                    // The flag holds for the DeleteText call alone; the inner block ends it before
                    // the selection is restored.
                    TFlagScope Keep(*this, dfNoDeleteCleanUp);
                    DeleteText(nullptr, From, To, 0);
                }
                Selection->Assign(KeptSelection);
                Caret = KeptCaret;
                // With a label of 3 characters, a caret at 10 moves to 7, and a caret at 1, inside
                // the label, stops at 0.
                if (Caret.Par == k) Caret.Char = std::max(0, Caret.Char - Count);
                Selection->AdjustForReplace(From, Count, 0);
                // The pending update holds a selection of its own, which needs the same shift.
                // StepUpdate then gets the corrected selection and caret before the merge, since
                // the deletion ran while the old ones were in place.
                PendingUpdate->Selection->AdjustForReplace(From, Count, 0);
                StepUpdate->Selection->Assign(*Selection);
                StepUpdate->Caret = Caret;
                MergePendingUpdate();
            }
            // Built only now because WholePars reads the character count of the last paragraph,
            // which the label deletion may have reduced.
            const TDocRange Run = WholePars(*this, p, q);
            FormatParagraphs(nullptr, &Run, F);
            p = q + 1;
        }
    }
}

// ---- Taking paragraphs out of their lists ------------------------------------------------------

void TDoc::RemoveListFromSelection() {
    // Splits the selection into runs of one list and one style, and gives each run the indents of
    // a nearby unnumbered paragraph of the same style, so that the text lines up with its
    // surroundings once the numbers are gone.
    if (ParCount() == 0) return;
    const std::unique_ptr<TCompoundFragment> Work = GetSelectionFragment();
    for (int32_t i = Work->Count() - 1; i >= 0; --i) {
        const TDocRange R = *Work->Ranges(i);
        const int32_t Last = std::min(ParCount() - 1, R.To.Par);
        for (int32_t a = std::max(0, R.From.Par); a <= Last;) {
            const TParFormat& Own = Par(a).ParFormat;
            // Numbering that comes from the style is not removed here; DeleteList therefore
            // changes the styles before it calls this method.
            if (!Own.HasList() || StyleCarriesList(*this, Own.Style)) {
                ++a;
                continue;
            }
            int32_t b = a;
            while (b + 1 <= Last && Par(b + 1).ParFormat.List == Own.List &&
                   Par(b + 1).ParFormat.Style == Own.Style)
                ++b;
            // Own refers into the document and FormatParagraphs changes it, so the style is copied
            // for the search below.
            const int32_t Style = Own.Style;
            const uint8_t Story = StoryOfPar(a);
            const int32_t StoryFirst = StoryFirstPar(Story), StoryLast = StoryLastPar(Story);
            // The story bounds are tested first, so a number just outside the story, such as b + 1
            // at its end, is refused before Par is called.
            auto Suitable = [&](int32_t k) {
                return k >= StoryFirst && k <= StoryLast && !Par(k).ParFormat.HasList() &&
                       Par(k).ParFormat.Style == Style;
            };
            // The nearest suitable paragraph before the run is preferred unless it is not adjacent
            // and the one right after the run is. For a run 5 to 7 with suitable paragraphs 3 and
            // 8 the choice is 8; with 3 and 9 it is 3; with 4 and 8 it is 4. The forward search
            // runs only if there is none before.
            int32_t From = -1;
            int32_t Before = a - 1;
            while (Before >= StoryFirst && !Suitable(Before))
                --Before;
            if (Before >= StoryFirst) From = (Before == a - 1 || !Suitable(b + 1)) ? Before : b + 1;
            if (From < 0)
                for (int32_t k = b + 1; k <= StoryLast && From < 0; ++k)
                    if (Suitable(k)) From = k;
            TParFormat F;
            ResetParFormat(F);
            if (From >= 0) {
                F.FirstIndent = LevelOr0(Par(From).ParFormat.FirstIndent);
                F.LeftIndent = LevelOr0(Par(From).ParFormat.LeftIndent);
            } else {
                // No paragraph serves as a model, so the indents come from the default format with
                // the style's effective format applied over it.
                TParFormat S = DefaultParFormat;
                if (Styles && Styles->IsValidIndex(Style))
                    (*Styles)[Style].GetEffectiveFormats(nullptr, &S, 0);
                F.FirstIndent = LevelOr0(S.FirstIndent);
                F.LeftIndent = LevelOr0(S.LeftIndent);
            }
            // 0 is a real value meaning no list. NotSet would not do, as it marks a field that the
            // format leaves open.
            F.List = 0;
            F.ListLevel = 0;
            const TDocRange Run = WholePars(*this, a, b);
            FormatParagraphs(nullptr, &Run, F);
            a = b + 1;
        }
    }
}

// ---- Deleting a list
// ------------------------------------------------------------------------------

void TDoc::DeleteList(TAutoList* List) {
    // Styles come first, then the paragraphs that hold the list directly. In the opposite order
    // RemoveListFromSelection would pass over the paragraphs whose style still carries the list.
    if (!List) return;
    if (Styles && IsListUsedByStyle(List)) {
        // The list is taken out of a copy of the style sheet, and Changed records the indexes of
        // the styles affected. FormatStyleList takes ownership of both and makes the change to the
        // document.
        auto Info = std::make_unique<TFormatStyleListInfo>();
        Info->Styles = std::make_unique<TStyleList>(this);
        Info->Styles->Assign(*Styles);
        for (int32_t s = 0; s < Info->Styles->Count(); ++s)
            if ((*Info->Styles)[s].ParFormat.List == int32_t(List->Handle())) {
                (*Info->Styles)[s].ParFormat.List = 0;
                Info->Changed.push_back(s);
            }
        Info->KeepDirectFormatting = 1;
        FormatStyleList(nullptr, nullptr, std::move(Info));
    }
    const TCompoundFragment Kept(*Selection);
    const TDocPos KeptCaret = Caret;
    // The caret moves to the first paragraph of the list in the main text and notes; if the list
    // has none there, it stays where it was.
    TDocPos CaretAfter = KeptCaret;
    for (uint8_t Scope : {ScopeHeadersFooters, ScopeMainAndNotes}) {
        std::unique_ptr<TCompoundFragment> Pars = GetListParagraphs(List, Scope);
        if (Pars->Count() == 0) continue;
        // GetListParagraphs gives one range per paragraph. Joined, neighbours form one run and
        // share the indents of one model paragraph outside it; apart, each freed paragraph could
        // become the model for the one before it.
        JoinAdjacentRanges(*Pars);
        // RemoveListFromSelection reads the selection, so the list's paragraphs are put there for
        // the call. The kept selection comes back after both scopes are done.
        Selection->Assign(*Pars);
        RemoveListFromSelection();
        if (Scope == ScopeMainAndNotes) CaretAfter = Pars->First()->From;
    }
    Selection->Assign(Kept);
    Caret = CaretAfter;
    StepUpdate->Selection->Assign(Kept);
    StepUpdate->Caret = CaretAfter;
    MergePendingUpdate();
}

// ---- A separate copy of a list ----------------------------------------------------------------

void TDoc::ApplyListCopy(TAutoList* List) {
    if (!List) return;
    std::array<TParFormat, 9> ParFormats;
    std::array<TCharFormat, 9> CharFormats;
    // Must be read while the paragraphs still belong to List: ApplyList below moves the selected
    // ones to the copy.
    GetListLevelFormats(List, ParFormats, CharFormats);
    auto Copy = std::make_unique<TAutoList>();
    Copy->Assign(*List);
    // Lists takes over the ownership on the next line, so this plain pointer is what the rest of
    // the method uses.
    TAutoList* New = Copy.get();
    Lists.push_back(std::move(Copy));
    // The copy joins the operation, so that undo takes it out of the document again.
    AddSubOperation(std::make_unique<TAddListsOperation>(this, std::vector<TAutoList*>{New}));
    ApplyList(New);
    // Gives back to the copy's paragraphs the formatting that was common to their level in the old
    // list, which ApplyList may have replaced with other indents.
    const std::unique_ptr<TCompoundFragment> Pars = GetListParagraphs(New, ScopeMainAndNotes);
    const int32_t Levels = New->SingleLevel ? 1 : ListLevelCount;
    for (int32_t Level = 0; Level < Levels; ++Level)
        for (int32_t i = 0; i < Pars->Count(); ++i) {
            const int32_t p = Pars->Ranges(i)->From.Par;
            // In a one-level list the stored level of a paragraph does not matter, and the formats
            // at index 0 go to all of them.
            if (LevelOr0(Par(p).ParFormat.ListLevel) != Level && !New->SingleLevel) continue;
            const TDocRange R = WholePars(*this, p, p);
            FormatParagraphs(nullptr, &R, ParFormats[size_t(Level)]);
            const int32_t n = Par(p).CharCount();
            if (n == 0 || IsCharFormatEmpty(CharFormats[size_t(Level)])) continue;
            TDocRange Mark;
            // The last character of a paragraph is its mark: with a count of 6 the range is 5 to
            // 6. The text before it keeps its own font.
            MakeRange(p, n - 1, p, n, Mark);
            FormatFont(nullptr, &Mark, 0, CharFormats[size_t(Level)]);
        }
}

// ---- The numbers' font ----------------------------------------------------------------------

void TDoc::ScaleListNumberFont(bool Grow, bool& Changes, bool Apply) {
    // With Apply off the method changes no font size and only reports through Changes whether a
    // size would change, which suits a query for enabling a command.
    Changes = false;
    // WorkSlot marks the levels to be scaled. The marks are still set when the method returns, so
    // those of an earlier call have to be cleared in all lists first.
    for (auto& L : Lists)
        for (TListLevel& Level : L->Levels)
            Level.WorkSlot = 0;
    std::vector<TAutoList*> Used;
    const std::unique_ptr<TCompoundFragment> Work = GetSelectionFragment();
    for (int32_t p : FragmentPars(*this, *Work)) {
        TAutoList* L = Par(p).ParFormat.HasList() ? Par(p).ParFormat.GetList() : nullptr;
        if (!L) continue;
        // The selection picks whole levels: one selected paragraph is enough for its level to be
        // scaled, which changes the numbers of that level throughout the list.
        L->Levels[size_t(L->EffectiveLevel(LevelOr0(Par(p).ParFormat.ListLevel)))].WorkSlot = 1;
        if (std::find(Used.begin(), Used.end(), L) == Used.end()) Used.push_back(L);
    }
    for (TAutoList* L : Used)
        for (int32_t Level = 0; Level < ListLevelCount; ++Level) {
            TListLevel& Lv = L->Levels[size_t(Level)];
            if (!Lv.WorkSlot) continue;
            int32_t Size = Lv.CharFormat.Size;
            // The level sets no size, so one is taken from the list's paragraphs at this level in
            // the whole document: the largest when growing, the smallest when shrinking. That way
            // the new size lies beyond all the sizes now seen. If none is found the level is
            // skipped.
            if (Size == NotSet) {
                for (int32_t p = 0; p < ParCount(); ++p) {
                    if (!InList(Par(p), L) ||
                        L->EffectiveLevel(LevelOr0(Par(p).ParFormat.ListLevel)) != Level)
                        continue;
                    TCharFormat F;
                    GetParCharFormat(p, Par(p).CharCount(), F);
                    if (F.Size == NotSet) continue;
                    if (Size == NotSet || (Grow ? F.Size > Size : F.Size < Size)) Size = F.Size;
                }
                if (Size == NotSet) continue;
            }
            // The step is 15 percent but at least 4, so small sizes still move: 20 grows to 24,
            // and 48 grows to 55 or shrinks to 41. The result stops at 2000 and at 2; a size
            // already at the limit counts as no change.
            const int32_t Step = std::max(4, MulDiv(Size, 15, 100));
            const int32_t NewSize = Grow ? std::min(2000, Size + Step) : std::max(2, Size - Step);
            if (NewSize == Size) continue;
            Changes = true;
            if (!Apply) continue;
            TCharFormat F = Lv.CharFormat;
            F.Size = NewSize;
            auto S = std::make_unique<TFormatListLevelOperation>(this, L, Level, F);
            // The step is carried out before it is handed over, because S is empty after the move.
            S->Redo();
            AddSubOperation(std::move(S));
        }
    if (Changes && Apply) KeepSelectionInUpdate(*this);
}

// ---- Changing a list definition ---------------------------------------------------------------

void TDoc::ChangeListDefinition(TAutoList* List, const TAutoList& NewDefinition) {
    if (!List) return;
    // Redo below changes List in place, so the old kind and indents have to be saved first for the
    // comparison by level further down.
    TAutoList Old;
    Old.Assign(*List);
    auto Other = std::make_unique<TAutoList>();
    Other->Assign(NewDefinition);
    auto Step = std::make_unique<TFormatAutoListOperation>(this, List, std::move(Other));
    Step->Redo();
    AddSubOperation(std::move(Step));

    const std::unique_ptr<TCompoundFragment> Pars = GetListParagraphs(List, ScopeAll);
    if (Pars->Count() == 0) return;
    {
        const TCompoundFragment Kept(*Selection);
        const TDocPos KeptCaret = Caret;
        // Applying the list to its own paragraphs runs them through ApplyList again, which reads
        // them from the selection. It prefers indents the paragraphs already agree on, so changed
        // indents of the new definition are not sure to arrive this way; the loop below sets them.
        Selection->Assign(*Pars);
        ApplyList(List);
        Selection->Assign(Kept);
        Caret = KeptCaret;
    }
    const bool KindChanged = Old.SingleLevel != List->SingleLevel;
    const int32_t Levels = List->SingleLevel ? 1 : ListLevelCount;
    for (int32_t Level = 0; Level < Levels; ++Level) {
        const TParFormat& Was = Old.Levels[size_t(Level)].ParFormat;
        const TParFormat& Now = List->Levels[size_t(Level)].ParFormat;
        // Where a level's indents did not change, the paragraphs keep the indents they have,
        // including ones set by hand. A change between one-level and multilevel makes the old
        // levels no measure, so then each level is written.
        if (!KindChanged && Was.FirstIndent == Now.FirstIndent && Was.LeftIndent == Now.LeftIndent)
            continue;
        TCompoundFragment AtLevel;
        AtLevel.SetCount(0);
        int32_t n = 0;
        for (int32_t i = 0; i < Pars->Count(); ++i) {
            const int32_t p = Pars->Ranges(i)->From.Par;
            // Levels are read after ApplyList, which may have assigned them anew. In a one-level
            // list all paragraphs fall under level 0.
            if (!List->SingleLevel && LevelOr0(Par(p).ParFormat.ListLevel) != Level) continue;
            AtLevel.SetCount(n + 1);
            *AtLevel.Ranges(n++) = WholePars(*this, p, p);
        }
        if (n > 0) FormatParagraphs(&AtLevel, nullptr, Now);
    }
    KeepSelectionInUpdate(*this);
}

// ---- Joining inserted lists ---------------------------------------------------------------------

TAutoList* TDoc::FindAdjacentMatchingList(const TAutoList* List,
                                          const TCompoundFragment& Fragment) {
    if (!List || Fragment.Count() == 0 || ParCount() == 0) return nullptr;
    // A copy is widened to whole paragraphs and cut to the document, so the distance tests below
    // can work with paragraph numbers alone.
    TCompoundFragment Whole(Fragment);
    for (int32_t i = 0; i < Whole.Count(); ++i) {
        TDocRange& R = *Whole.Ranges(i);
        R.From.Par = std::clamp(R.From.Par, 0, ParCount() - 1);
        R.To.Par = std::clamp(R.To.Par, R.From.Par, ParCount() - 1);
        R.From.Char = 0;
        R.To.Char = Par(R.To.Par).CharCount();
    }
    const TDocRange& LastRange = *Whole.Last();
    const uint8_t Story = StoryOfPar(LastRange.From.Par);
    int32_t StoryStart = StoryFirstPar(Story), StoryEnd = StoryLastPar(Story);
    // While a header or footer is being edited, the search is limited to its own paragraphs, if
    // they can be found, and does not reach into the other headers and footers.
    if (Story == stHeadersFooters && EditedHeaderFooter) {
        int32_t First, Last;
        if (FindFieldParSpan(EditedHeaderFooter, First, Last)) {
            StoryStart = First;
            StoryEnd = Last;
        }
    }
    auto InFragment = [&](int32_t p) {
        for (int32_t i = 0; i < Whole.Count(); ++i)
            if (p >= Whole.Ranges(i)->From.Par && p <= Whole.Ranges(i)->To.Par) return true;
        return false;
    };
    const int32_t MainEnd = StoryFirstPar(stHeadersFooters); // main text and notes end here
    // Decides whether a numbered list is close enough to be continued. It qualifies if one of its
    // paragraphs lies in or right beside a range. Otherwise a list of one paragraph may be up to
    // 10 away, an unbroken list does not qualify, and a list with gaps may be as far away as its
    // own spacing suggests.
    auto Near = [&](const TAutoList* M) {
        std::vector<int32_t> Ps;
        for (int32_t p = 0; p < MainEnd && p < ParCount(); ++p)
            if (InList(Par(p), M)) Ps.push_back(p);
        if (Ps.empty()) return false;
        auto Within = [&](int32_t D) {
            for (int32_t p : Ps)
                for (int32_t i = 0; i < Whole.Count(); ++i) {
                    const TDocRange& R = *Whole.Ranges(i);
                    if (std::abs(p - R.From.Par) <= D || std::abs(p - R.To.Par) <= D) return true;
                }
            return false;
        };
        for (int32_t p : Ps)
            for (int32_t i = 0; i < Whole.Count(); ++i) {
                const TDocRange& R = *Whole.Ranges(i);
                if (p >= R.From.Par - 1 && p <= R.To.Par + 1) return true;
            }
        if (Ps.size() == 1) return Within(10);
        bool Gap = false;
        for (size_t i = 1; i < Ps.size() && !Gap; ++i)
            Gap = Ps[i] - Ps[i - 1] > 1;
        if (!Gap) return false;
        // The limit is twice the mean distance between the list's paragraphs. For 10, 13 and 18
        // that is 2 * 8 / 2 = 8. The divisor is at least 1, as a single paragraph was dealt with
        // above.
        const int64_t D =
            RoundHalfEven(2 * int64_t(Ps.back() - Ps.front()), int64_t(Ps.size() - 1));
        return Within(int32_t(std::min<int64_t>(D, INT32_MAX)));
    };
    // Bullets have no count to continue, so an equal bullet list qualifies at any distance. In
    // headers and footers distance is not tested either, because Near counts paragraphs before
    // that story only. A list used by a style is refused.
    auto Qualifies = [&](int32_t p) -> TAutoList* {
        if (InFragment(p)) return nullptr;
        TAutoList* M = Par(p).ParFormat.HasList() ? Par(p).ParFormat.GetList() : nullptr;
        if (!M || !AutoListsEqual(*M, *List, false) || IsListUsedByStyle(M)) return nullptr;
        if (M->IsAllBullets() || Story == stHeadersFooters || Near(M)) return M;
        return nullptr;
    };
    // Searches outward from the last range, first backwards to the start of the story and then
    // forwards. A match before the range therefore wins even if one after it is closer.
    for (int32_t p = LastRange.From.Par - 1; p >= StoryStart; --p)
        if (TAutoList* M = Qualifies(p)) return M;
    for (int32_t p = LastRange.To.Par + 1; p <= StoryEnd; ++p)
        if (TAutoList* M = Qualifies(p)) return M;
    return nullptr;
}

void TDoc::MergeInsertedLists(const TDocRange* Range) {
    struct TMatch {
        TAutoList* Match;
        TCompoundFragment Pars;
    };
    // All matches are found before any is applied, because ApplyList changes which list paragraphs
    // belong to and would affect the search for the next inserted list.
    std::vector<TMatch> Matches;
    for (TAutoList* L : InsertedLists) {
        const int32_t First = Range ? std::max(0, Range->From.Par) : 0;
        const int32_t Last = Range ? std::min(ParCount() - 1, Range->To.Par) : ParCount() - 1;
        TCompoundFragment Pars;
        Pars.SetCount(0);
        int32_t n = 0;
        for (int32_t p = First; p <= Last; ++p) {
            if (!InList(Par(p), L)) continue;
            Pars.SetCount(n + 1);
            *Pars.Ranges(n++) = WholePars(*this, p, p);
        }
        if (n == 0) continue;
        TAutoList* M = FindAdjacentMatchingList(L, Pars);
        // Inserted lists are not joined to one another, only to lists that were there before.
        if (!M || std::find(InsertedLists.begin(), InsertedLists.end(), M) != InsertedLists.end())
            continue;
        Matches.push_back({M, Pars});
    }
    for (TMatch& M : Matches) {
        const TCompoundFragment Kept(*Selection);
        // ApplyList shifts the pending selection when it removes typed labels, so this selection
        // is kept apart from the document's own and restored too. The step update then takes the
        // pending selection and caret, so the merge leaves them as they were.
        const TCompoundFragment KeptPending(*PendingUpdate->Selection);
        Selection->Assign(M.Pars);
        ApplyList(M.Match);
        Selection->Assign(Kept);
        PendingUpdate->Selection->Assign(KeptPending);
        StepUpdate->Selection->Assign(KeptPending);
        StepUpdate->Caret = PendingUpdate->Caret;
        MergePendingUpdate();
    }
    // Lists without a match are dropped as well, so that a later call does not treat them as newly
    // inserted.
    InsertedLists.clear();
}

// ---- Style-controlled lists -------------------------------------------------------------------

bool TDoc::CanFormatListDirectly() {
    // Answers false only if all the selected paragraphs share one style and that style carries a
    // list. With mixed styles direct formatting goes ahead, and ApplyList and
    // RemoveListFromSelection skip the style-controlled paragraphs one by one.
    const std::unique_ptr<TCompoundFragment> Work = GetSelectionFragment();
    const std::vector<int32_t> Pars = FragmentPars(*this, *Work);
    if (Pars.empty()) return true;
    const int32_t Style = Par(Pars[0]).ParFormat.Style;
    for (int32_t p : Pars)
        if (Par(p).ParFormat.Style != Style) return true;
    if (!StyleCarriesList(*this, Style)) return true;
    const std::string& Name = (*Styles)[Style].Name;
    const std::string Text =
        "The list format of the selected paragraphs is style-controlled. Direct formatting "
        "cannot be used to override style-controlled list formatting.\r\r"
        "If you want to change the list formatting characteristics of the selected "
        "paragraphs, please open the \"Format | Style...\" dialog, select the associated \"" +
        Name +
        "\" style, click \"Modify > List\", and adjust the list formatting characteristics of "
        "this style to your liking.\r\r"
        "Would you like to adjust the list formatting characteristics of the \"" +
        Name + "\" style right now?";
    // Yes opens the style's list format for editing in place of the direct change, so the answer
    // to the caller is false either way.
    if (ShowMsgDlg(Text, mtConfirmation, mbYesNo) == mrYes)
        UserPrompts().EditStyleListFormat(*this, Style);
    return false;
}

// ---- Queries ----------------------------------------------------------------------------------

std::unique_ptr<TCompoundFragment> TDoc::GetListParagraphs(const TAutoList* List, uint8_t Scope) {
    // The result has one range per paragraph, in document order, even for neighbours.
    // ApplyListCopy and ChangeListDefinition rely on this when they read From.Par alone; a list
    // without paragraphs gives a count of 0.
    auto F = std::make_unique<TCompoundFragment>();
    F->SetCount(0);
    const int32_t HeadersFooters = StoryFirstPar(stHeadersFooters);
    int32_t First = 0, Last = ParCount() - 1;
    if (Scope == ScopeHeadersFooters)
        First = HeadersFooters;
    else if (Scope == ScopeMainAndNotes)
        Last = HeadersFooters - 1;
    int32_t n = 0;
    for (int32_t p = std::max(0, First); p <= Last && p < ParCount(); ++p) {
        if (!InList(Par(p), List)) continue;
        F->SetCount(n + 1);
        *F->Ranges(n++) = WholePars(*this, p, p);
    }
    return F;
}

// Collects, for each level, the formatting that the list's paragraphs have in common: the first
// paragraph of a level supplies the start values and each further one reduces them to what agrees.
// Levels without paragraphs keep the reset formats.
void TDoc::GetListLevelFormats(const TAutoList* List, std::array<TParFormat, 9>& ParFormats,
                               std::array<TCharFormat, 9>& CharFormats) {
    std::array<bool, 9> Seen{};
    for (size_t i = 0; i < 9; ++i) {
        ResetParFormat(ParFormats[i]);
        ResetCharFormat(CharFormats[i]);
    }
    for (int32_t p = 0; p < ParCount(); ++p) {
        if (!InList(Par(p), List)) continue;
        const size_t Level = size_t(std::clamp(LevelOr0(Par(p).ParFormat.ListLevel), 0, 8));
        TParFormat PF = Par(p).ParFormat;
        // Style, list and level are left open, so applying the result later cannot move a
        // paragraph to another style, list or level.
        PF.Style = PF.List = PF.ListLevel = NotSet;
        const int32_t n = Par(p).CharCount();
        TCharFormat Mark;
        ResetCharFormat(Mark);
        if (n > 1) {
            TCharFormat AtMark, Text;
            GetRangeCharFormat(Span(p, n - 1, n), AtMark, false);
            GetRangeCharFormat(Span(p, 0, n - 1), Text, false);
            // A property of the mark counts only where the text before it has one set value and
            // the mark differs from it, such as a red mark after black text. A mark that simply
            // looks like its text yields nothing, and so does a paragraph without text.
            for (int f = 0; f < CharFormatFieldCount; ++f)
                if (Text[f] != NotSet && Text[f] != AtMark[f]) Mark[f] = AtMark[f];
        }
        if (!Seen[Level]) {
            Seen[Level] = true;
            ParFormats[Level] = PF;
            CharFormats[Level] = Mark;
        } else {
            ParFormatCommon(ParFormats[Level], PF);
            CharFormatCommon(CharFormats[Level], Mark);
        }
    }
}

// NotSet as the level asks about the whole list, and in a one-level list the level is ignored. A
// paragraph counts as selected as soon as a range touches it, even in part. Without paragraphs at
// the level the answer is false, not true.
bool TDoc::IsListFullySelected(const TAutoList* List, int32_t Level) {
    if (!List) return false;
    bool Any = false;
    for (int32_t p = 0; p < ParCount(); ++p) {
        if (!InList(Par(p), List)) continue;
        if (Level != NotSet && !List->SingleLevel && LevelOr0(Par(p).ParFormat.ListLevel) != Level)
            continue;
        Any = true;
        bool Selected = false;
        for (int32_t i = 0; i < Selection->Count() && !Selected; ++i) {
            const TDocRange& R = *Selection->Ranges(i);
            Selected = p >= R.From.Par && p <= R.To.Par;
        }
        if (!Selected) return false;
    }
    return Any;
}

// Compares the handle in each style's own paragraph format, and says nothing about whether
// paragraphs use that style.
bool TDoc::IsListUsedByStyle(const TAutoList* List) const {
    if (!List || !Styles) return false;
    for (int32_t s = 0; s < Styles->Count(); ++s)
        if ((*Styles)[s].ParFormat.List == int32_t(List->Handle())) return true;
    return false;
}

} // namespace mv
