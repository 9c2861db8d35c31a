// List numbering: the numbers of a list's paragraphs in document order, with their restarts
// and legal numbering, the labels built from them (text, format records, follower) and the
// sample labels of the list dialogs.

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/PostActions.h"
#include "document/Services.h"
#include "foundation/SystemRoutines.h"
#include "foundation/TextUtils.h"
#include "platform/base/Encoding.h"

namespace mv {

namespace {

// Layout width that does not wrap a label.
constexpr int32_t UnlimitedWidth = 0x7FFFFFFF;

// Saturates at INT32_MAX, since adding one there would be signed overflow; a list started at the
// top of the range keeps repeating that number.
int32_t AddOne(int32_t N) {
    return N == INT32_MAX ? N : N + 1;
}

// Appends the pair (level, number) to the list's counters of this pass.
void PushCounter(TAutoList& L, int32_t Level, int32_t Number) {
    // Each pair takes 8 bytes. CounterCount, not Size, tells how many pairs are valid, so the
    // storage left by the previous pass is overwritten instead of being allocated again.
    const int32_t Need = (L.CounterCount + 1) * 8;
    if (L.Counters.Size < Need) L.Counters.SetSize(Need);
    std::memcpy(L.Counters.Data + L.CounterCount * 8, &Level, 4);
    std::memcpy(L.Counters.Data + L.CounterCount * 8 + 4, &Number, 4);
    ++L.CounterCount;
}

// Where each level's counter pair last stood in a list's counters and its number: the
// backward searches over the pairs, answered in constant time (a long run of items below one
// heading would otherwise search back to the heading for every item).
struct TLevelCounters {
    // Index of the level's latest pair, -1 while the level has had no item in this pass. Comparing
    // two indices tells which item came later; Number is meaningful only where Last is not -1.
    std::array<int32_t, ListLevelCount> Last;
    std::array<int32_t, ListLevelCount> Number{};

    TLevelCounters() { Last.fill(-1); }

    // The latest pair of the levels From..To (inclusive), -1 for none.
    int32_t LatestOf(int32_t From, int32_t To) const {
        int32_t M = -1;
        // An empty range such as 0..-1, asked for the top level, or one starting past the last
        // level falls through to -1, so callers need no special case at either end.
        for (int32_t h = std::max(From, 0); h <= To && h < ListLevelCount; ++h)
            M = std::max(M, Last[size_t(h)]);
        return M;
    }

    // The number of a paragraph of level F: one more than the level's last number, unless a
    // higher level's item came since (restart); after items of lower levels only, the
    // second number.
    int32_t Own(const TAutoList& L, int32_t F) const {
        // Example with levels counted from 0 and every Start 1: after items of levels 0, 1, 1 the
        // next level 1 item gets 3. After a further level 0 item, Stop lies behind the level's
        // last pair, so it gets 1 again. If a level 2 item comes between that level 0 item and it,
        // it gets 2, because Other already showed the skipped level as 1 in that item's label.
        const TListLevel& Level = L.Levels[size_t(F)];
        const int32_t Own = Last[size_t(F)];
        // With NoRestart the level's own last pair is the barrier, so items of higher levels
        // cannot interrupt the count.
        const int32_t Stop = Level.NoRestart ? Own : std::max(Own, LatestOf(0, F - 1));
        if (Own >= 0 && Own == Stop) return AddOne(Number[size_t(F)]);
        return LatestOf(F + 1, ListLevelCount - 1) > Stop ? AddOne(Level.Start) : Level.Start;
    }

    // The current number of another level G.
    int32_t Other(const TAutoList& L, int32_t G) const {
        // Shows the last number of G without advancing it. If a higher level's item came after it,
        // G has not begun again, and its start value is shown, unless NoRestart keeps the old
        // number.
        const TListLevel& Level = L.Levels[size_t(G)];
        const int32_t At = Last[size_t(G)];
        if (!Level.NoRestart && LatestOf(0, G - 1) > At) return Level.Start;
        return At >= 0 ? Number[size_t(G)] : Level.Start;
    }

    void Push(TAutoList& L, int32_t F, int32_t N) {
        // The index has to be taken before PushCounter, which raises CounterCount.
        Last[size_t(F)] = L.CounterCount;
        Number[size_t(F)] = N;
        PushCounter(L, F, N);
    }
};

// In a level text, a character whose code is below ListLevelCount stands for the number of the
// level with that index; other characters are literal.
bool IsPlaceholder(char16_t c) {
    return c < char16_t(ListLevelCount);
}

// The width in layout units of the first line of a laid-out label, without its last
// character when ExcludeLast.
int32_t FirstLineWidth(const TPar& Label, bool ExcludeLast) {
    if (Label.Lines.empty()) return 0;
    const TLine& L = *Label.Lines[0];
    // Positions holds one entry more than there are characters, the last being the end of the
    // line. With a single character and ExcludeLast the result is 0.
    const int32_t N = int32_t(L.Positions.size()) - 1;
    if (N <= 0) return 0;
    const int32_t End = ExcludeLast ? N - 1 : N;
    return L.Positions[size_t(End)] - L.Positions[0];
}

// The label's text buffers for a label text under the formats F (the paragraph end's) and G
// (the label's).
void BuildLabelBuffers(const WideString& LabelText, const TListLevel& L, const TCharFormat& F,
                       const TCharFormat& G, TMemory& Text, TMemory& Chars) {
    if (!LabelText.empty()) {
        // Only fields that differ from the default format get a record, because a paragraph's text
        // starts out in that format.
        for (int n = CharFormatFieldCount - 1; n >= 0; --n)
            if (G[n] != DefaultCharFormat[n]) AppendControlRecord(Text, n, G[n]);
        if (L.PictureBullet) {
            // A picture takes the place of the whole text: one record and one character byte, so
            // LabelText only has to be non-empty here.
            AppendControlRecord(Text, rcPicture, int32_t(L.PictureBullet->Handle()));
            Chars.AppendByte(PictureCharByte);
        } else {
            for (char16_t c : LabelText) {
                AppendControlRecord(Text, rcUnicodeChar, int32_t(c));
                Chars.AppendByte(UnicodeCharByte);
            }
        }
    }
    if (L.Follow == lfNothing) return;
    // The follower has the paragraph's format again, but keeps the label's size.
    const TCharFormat& Before = LabelText.empty() ? DefaultCharFormat : G;
    for (int n = CharFormatFieldCount - 1; n >= 0; --n)
        if (n != cfSize && F[n] != Before[n]) AppendControlRecord(Text, n, F[n]);
    if (L.Follow == lfTab) {
        // Text and Chars grow together: each character adds one byte to Chars, while in Text it is
        // a record for the tab and a plain byte for the space.
        AppendControlRecord(Text, rcSpecialChar, scTab);
        Chars.AppendByte(scTab);
    } else {
        Text.AppendByte(' ');
        Chars.AppendByte(' ');
    }
}

bool SameBuffer(const TMemory& A, const TMemory& B) {
    // The size test comes first, so memcmp is not called for empty buffers, whose data pointer may
    // be null.
    return A.Size == B.Size && (A.Size == 0 || std::memcmp(A.Data, B.Data, size_t(A.Size)) == 0);
}

} // namespace

WideString TDoc::FormatListNumber(int32_t ParIndex, int32_t N, int32_t NumberFormat) {
    auto Wide = [](const std::string& S) { return WideString(S.begin(), S.end()); };
    // Looked up only by the formats that spell words or ordinals. It reads the format at the
    // paragraph's end and keeps the low ten bits, the primary language without its region; an
    // index outside the document is passed on with position 0.
    auto Language = [&] {
        TCharFormat F;
        GetParCharFormat(ParIndex,
                         ParIndex >= 0 && ParIndex < ParCount() ? Par(ParIndex).CharCount() : 0, F);
        return F.Language == NotSet ? LANG_ENGLISH : int(F.Language & 0x3FF);
    };
    // Widened before negating, as -INT32_MIN does not fit in 32 bits.
    const int64_t Abs = N < 0 ? -int64_t(N) : int64_t(N);
    switch (NumberFormat) {
    case nfDecimal:
        return Wide(std::to_string(N));
    case nfUpperRoman:
        return Wide(IntToRoman(N));
    case nfLowerRoman: {
        std::string S = IntToRoman(N);
        std::transform(S.begin(), S.end(), S.begin(),
                       [](char c) { return char(std::tolower(uint8_t(c))); });
        return Wide(S);
    }
    case nfUpperLetter:
        return Wide(IntToLetters(N));
    case nfLowerLetter: {
        std::string S = IntToLetters(N);
        std::transform(S.begin(), S.end(), S.begin(),
                       [](char c) { return char(std::tolower(uint8_t(c))); });
        return Wide(S);
    }
    case nfOrdinal:
        return FormatOrdinalNumberW(Abs, Language());
    case nfCardinalText:
        return NumberToWordsW(Abs, Language());
    case nfOrdinalText:
        return NumberToOrdinalWordsW(Abs, Language());
    case nfDecimalZero:
        // Pads to two digits: 9 becomes 09 and 10 stays 10.
        return Wide((N <= 9 ? "0" : "") + std::to_string(N));
    default:
        return WideString(); // bullets, none and unknown formats show no number
    }
}

// Renumbers everything in one pass from the first paragraph, as a number depends on all earlier
// items of its list. A label is rebuilt and its paragraph laid out again only where its content or
// geometry changed, which keeps repeated calls cheap.
void TDoc::UpdateListNumbers() {
    if (!Lists.empty()) {
        // One state per list, so lists whose paragraphs alternate in the document count
        // independently.
        std::unordered_map<const TAutoList*, TLevelCounters> State;
        for (auto& L : Lists) {
            L->CounterCount = 0;
            State[L.get()];
        }
        for (int32_t p = 0; p < ParCount(); ++p) {
            TPar& P = Par(p);
            TAutoList* List = P.ParFormat.HasList() ? P.ParFormat.GetList() : nullptr;
            // A paragraph without a list or without characters shows no label and is not counted.
            // An existing label object stays, emptied, and the change is reported only if it had
            // something to show.
            if (!List || P.CharCount() == 0) {
                if (P.LabelPar() && P.LabelPar()->CharCount() > 0) {
                    P.LabelPar()->Text.Clear();
                    P.LabelPar()->Chars.Clear();
                    P.LabelPar()->Lines.clear();
                    // The first changed paragraph may only move towards the document's start, so
                    // an earlier mark is left as it is.
                    if (!PendingUpdate->HasChangedPar() || PendingUpdate->FirstChangedPar > p)
                        MarkChangedFrom(p);
                    P.Relayout(false, 0);
                    MainWindowRefresh().RefreshListsPanel();
                }
                continue;
            }
            const int32_t F = List->EffectiveLevel(P.ParFormat.ListLevel);
            const TListLevel& L = List->Levels[size_t(F)];
            TLevelCounters& Counters = State[List];
            // Computed from the items before this one. The counters must stay untouched until the
            // label text is complete, because pushing level F first would make deeper levels in
            // the same text look restarted.
            const int32_t Own = Counters.Own(*List, F);

            WideString LabelText = L.LevelText;
            // Runs backwards because a number can be longer than its placeholder: the indices
            // still to visit stay valid, and inserted text is not scanned again. With level 0 at 2
            // and this item the third of level 1, placeholder 0, dot, placeholder 1, dot becomes
            // 2.3.
            for (size_t i = LabelText.size(); i-- > 0;) {
                const char16_t G = LabelText[i];
                if (!IsPlaceholder(G)) continue;
                int32_t N, Format;
                if (G == F) {
                    N = Own;
                    Format = L.Legal && L.NumberFormat != nfDecimalZero ? int32_t(nfDecimal)
                                                                        : L.NumberFormat;
                } else {
                    const TListLevel& Other = List->Levels[G];
                    N = Counters.Other(*List, G);
                    // Legal numbering turns other levels into decimal, but a bullet level keeps
                    // its format and so adds no text. nfNone counts as a number format here and is
                    // shown as decimal.
                    Format = L.Legal && Other.NumberFormat != nfDecimalZero &&
                                     IsNumberFormat(Other.NumberFormat)
                                 ? int32_t(nfDecimal)
                                 : Other.NumberFormat;
                }
                LabelText.replace(i, 1, FormatListNumber(p, N, Format));
            }
            // Any non-empty text would do: it makes BuildLabelBuffers write the picture record and
            // lets the alignment step below run.
            if (L.PictureBullet) LabelText = u"\n";

            // Created when first needed. The label points back to its paragraph without owning it,
            // while the paragraph owns the label.
            if (!P.LabelPar()) {
                P.Extra().LabelPar = std::make_unique<TPar>(this);
                P.LabelPar()->Flags |= pfListLabel;
                P.LabelPar()->Extra().OwnerPar = &P;
                P.LabelPar()->ParFormat = P.ParFormat;
                P.LabelPar()->ParFormat.Alignment = 0;
            }
            TPar& Label = *P.LabelPar();

            // Built aside so that the result can be compared with the label in place before
            // anything is replaced.
            TMemory NewText, NewChars;
            if (!LabelText.empty() || L.Follow != lfNothing) {
                TCharFormat Fmt;
                GetParCharFormat(p, P.CharCount(), Fmt);
                // Underline and, for bullets, the fields below are dropped from what the paragraph
                // passes on, so bold text does not by itself give a bold bullet. The level's own
                // format is laid over this later and can set them again.
                Fmt.Underline = ulNone;
                if (IsBulletFormat(L.NumberFormat))
                    for (int n : {cfBold, cfItalic, cfStrike, cfDoubleStrike, cfSmallCaps,
                                  cfAllCaps, cfScript, cfSpacing, cfKerning})
                        Fmt[n] = 0;
                if (L.PictureBullet) {
                    const int32_t Size = L.CharFormat.Size != NotSet ? L.CharFormat.Size : Fmt.Size;
                    const int32_t H = std::abs(FontHeightScreen(Size));
                    const int32_t Px = TwipsToScreen(L.PictureBullet->Height);
                    // Scales the picture to 85 per cent of the font height: a height of 20 and a
                    // picture of 50 pixels give 40, then 34 per cent. A picture without height
                    // keeps 100, which avoids a division by zero.
                    const int32_t Scale = Px > 0 ? MulDiv(MulDiv(H, 100, Px), 85, 100) : 100;
                    Label.Extra().BulletScaleX = Label.Extra().BulletScaleY = Scale;
                }
                TCharFormat G = Fmt;
                // Fmt stays without the level's settings, since BuildLabelBuffers needs it for the
                // follower.
                for (int n = 0; n < CharFormatFieldCount; ++n)
                    if (L.CharFormat[n] != NotSet) G[n] = L.CharFormat[n];
                BuildLabelBuffers(LabelText, L, Fmt, G, NewText, NewChars);
            }

            // Two empty labels are equal whatever their indents. Otherwise indents, tab stops and
            // alignment count as well as the bytes, because they move the label or its tab even
            // when the text is the same.
            const bool Same = (NewChars.Size == 0 && Label.CharCount() == 0) ||
                              (SameBuffer(NewText, Label.Text) &&
                               Label.ParFormat.FirstIndent == P.ParFormat.FirstIndent &&
                               Label.ParFormat.LeftIndent == P.ParFormat.LeftIndent &&
                               Label.ParFormat.TabTable == P.ParFormat.TabTable &&
                               Label.LabelAlign() == L.NumberAlignment);
            if (!Same) {
                Label.Text = std::move(NewText);
                Label.Chars = std::move(NewChars);
                Label.TextChanged();
                Label.Flags &= uint8_t(~pfWideTextValid);
                Label.Extra().LabelAlign = L.NumberAlignment;
                Label.Lines.clear();
                // Reset because the alignment step below sets the shift only for centred and
                // right-aligned labels.
                Label.Extra().LabelShift = 0;
                if (Label.CharCount() == 0) {
                    Label.Text.Clear();
                } else {
                    // Brings the indents and tab stops that the layout needs, and that the
                    // comparison above reads on the next pass. Alignment stays 0 because the shift
                    // below does the aligning.
                    Label.ParFormat = P.ParFormat;
                    Label.ParFormat.Alignment = 0;
                    // The label is built in canonical form: no record changes nothing.
                    Label.Flags |= pfNormalized;
                    Label.BuildLines(0, UnlimitedWidth);
                    Label.Flags |= pfLaidOut;
                    const bool TabFollows = L.Follow == lfTab;
                    if ((L.NumberAlignment == 1 || L.NumberAlignment == 2) && !LabelText.empty()) {
                        // A following tab is left out of the width, a following space is counted.
                        // A label 30 units wide moves left by 30 for alignment 2, so that it ends
                        // at the indent, and by 15 for alignment 1.
                        int32_t Offset = FirstLineWidth(Label, TabFollows);
                        if (L.NumberAlignment == 1) Offset /= 2;
                        Label.Extra().LabelShift = Offset;
                        if (Offset != 0 && !Label.Lines.empty()) {
                            std::vector<int32_t>& X = Label.Lines[0]->Positions;
                            // Read before the shift, as the tab stop is measured from the
                            // unshifted start of the line.
                            const int32_t LineStart = X.empty() ? 0 : X[0];
                            for (int32_t& V : X)
                                V -= Offset;
                            if (TabFollows && X.size() >= 2) {
                                // The text behind the label starts at the tab stop that a tab
                                // alone at the label's indent reaches.
                                TPar Alone(this);
                                Alone.ParFormat = Label.ParFormat;
                                for (int32_t Pos = 0; Pos < Label.Text.Size;) {
                                    const TTextItem R = TextItemAt(Label.Text, Pos);
                                    // Only format records are taken over, so the lone tab is laid
                                    // out under the label's formats but without its text or
                                    // picture.
                                    if (IsCharFormatCode(R.Code))
                                        Alone.Text.Append(Label.Text.Data + Pos, R.Len);
                                    Pos += R.Len;
                                }
                                AppendControlRecord(Alone.Text, rcSpecialChar, scTab);
                                Alone.Chars.AppendByte(scTab);
                                Alone.Flags |= pfNormalized;
                                Alone.BuildLines(0, UnlimitedWidth);
                                const int32_t TabWidth = FirstLineWidth(Alone, false);
                                // Example: the line starts at 0, the text is 30 wide and is
                                // shifted by 30, and a lone tab reaches 48. The text now ends at 0
                                // and the tab at 48; the plain shift would have pulled the tab's
                                // end back too. The maximum keeps the tab from ending before the
                                // text does.
                                X.back() = std::max(X[X.size() - 2], LineStart + TabWidth);
                            }
                        }
                    }
                }
                if (!PendingUpdate->HasChangedPar() || PendingUpdate->FirstChangedPar > p)
                    MarkChangedFrom(p);
                P.Relayout(false, 0);
                MainWindowRefresh().RefreshListsPanel();
            }
            // Done for unchanged labels too, since the following items count on from this pair.
            Counters.Push(*List, F, Own);
        }
    }
    // Reached without any lists as well: the step's record takes the current selection and caret
    // before the pending changes are merged.
    StepUpdate->Selection->Assign(*Selection);
    StepUpdate->Caret = Caret;
    MergePendingUpdate();
}

void TDoc::GetListLevelText(const TAutoList& List, int32_t Level, WideString& Text,
                            std::vector<std::pair<WideString, int32_t>>* Numbers) {
    const int32_t F = List.EffectiveLevel(Level);
    const TListLevel& L = List.Levels[size_t(F)];
    // The paragraph matters only for the language of numbers written as words or ordinals: the
    // start of the first selected range, or the caret when nothing is selected.
    int32_t ParIndex = Caret.Par;
    if (Selection && !Selection->IsEmpty()) ParIndex = Selection->First()->From.Par;
    Text = L.LevelText;
    std::vector<std::pair<WideString, int32_t>> Found;
    for (size_t i = Text.size(); i-- > 0;) {
        const char16_t G = Text[i];
        if (!IsPlaceholder(G)) continue;
        const TListLevel& Other = List.Levels[G];
        int32_t N, Format;
        if (List.SingleLevel) {
            // A one-level sample counts up with the level shown.
            N = int32_t(std::min<int64_t>(INT32_MAX, int64_t(L.Start) + Level));
            Format = L.NumberFormat;
        } else {
            // A multilevel sample does no counting; each placeholder shows the start value of its
            // level.
            N = Other.Start;
            if (L.Legal && Other.NumberFormat != nfDecimalZero)
                Format = nfDecimal;
            else if (IsBulletFormat(Other.NumberFormat))
                Format = nfDecimal;
            else
                Format = Other.NumberFormat;
        }
        const WideString Number = FormatListNumber(ParIndex, N, Format);
        Found.emplace_back(Number, int32_t(G));
        Text.replace(i, 1, Number);
    }
    // Found was filled from the end of the text, so it is added in reverse to give text order.
    // Entries already in Numbers are kept.
    if (Numbers) Numbers->insert(Numbers->end(), Found.rbegin(), Found.rend());
}

} // namespace mv
