/*
 * Finds and replaces text, formats or both in a document, one match at a time or all at once. The
 * typed text is translated into a pattern of document character codes; SearchFrom then walks the
 * paragraphs from a given position, through SearchParts when the pattern holds a paragraph or
 * section end and through SearchSimple otherwise. A command calls PrepareCommand, lets SetupScope
 * fix the ranges to search, and asks AskWrapAround for a new start when a pass runs out of
 * matches. The scope and the last found selection live in the State object handed to the
 * constructor, so they carry over from one command to the next. Callers of SearchFrom must move
 * the position past a match themselves, or they get the same one again.
 */
#include "docwindow/SearchEngine.h"

#include <algorithm>
#include <optional>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/PostActions.h"
#include "document/ReplaceText.h"
#include "docwindow/Hooks.h"
#include "foundation/MsgBox.h"
#include "foundation/Styles.h"
#include "foundation/TextUtils.h"
#include "layout/DocLayout.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"

namespace mv {

namespace {

// Operation kinds of the replace commands.
constexpr int OpKindReplaceText = 22;
constexpr int OpKindReplaceAll = 23;
// Optional questions of the wrap-around.
constexpr uint8_t QuestionSelectionDone = 37;
constexpr uint8_t QuestionEndReached = 19;
// Bounds the restarts over the whole editable text within one command. The steps from a selection
// to the remainder, and from there to the whole text, are not counted.
constexpr int32_t MaxWrapQuestions = 32;
// Find All stops as soon as its list holds this many matches, even if that was the last one in the
// document; the message then gives this number.
constexpr int32_t MaxSelectedRanges = 32767;
constexpr int32_t FoundSound = 2500;

const char* const NotFoundText = "No (other) instance of the search item could be found.";
const char* const TooManyText =
    "Mervolin found too many items. They cannot all be selected together.\rOnly the first %d "
    "items were actually selected.";
const char* const ReplacedText = "Search complete. Replaced %d occurrence(s).";
const char* const SelectedText = "Search complete. Mervolin found and selected %d occurrence(s).";
const char* const NoteEndText = "Sorry, but this action is not possible when the selection "
                                "includes the last paragraph mark of a footnote/endnote.";
const char* const StoryEndText =
    "Sorry but the paragraph end marks contained by the selection cannot be replaced.";

// Replaces the first "%d" with N by plain string search, so other percent signs do no harm. A
// pattern without "%d" comes back unchanged.
std::string WithCount(const char* Pattern, int32_t N) {
    std::string S = Pattern;
    const size_t At = S.find("%d");
    if (At != std::string::npos) S.replace(At, 2, std::to_string(N));
    return S;
}

constexpr char16_t ParEndCode = scParMark;
constexpr char16_t SectionCode = SectionBreakCharByte;
constexpr char16_t OptionalHyphen = scOptionalHyphen;

// What a "^" code becomes: in the search pattern, and in replacement text (0: dropped).
struct TCaretCode {
    char16_t Letter;
    char16_t Find;
    char16_t Replace;
    // For such an entry 13 is followed by 10, so one code yields two UTF-16 units in the inserted
    // text.
    bool TwoUnits; // replacement is CR LF
};
// Letters must be listed in lower case, because FindCaretCode lowers what was typed before it
// compares. The two value columns differ on purpose: ^s looks for scNonBreakingSpace in the
// document but inserts 0x00A0 as text.
constexpr TCaretCode CaretCodes[] = {
    {u'p', ParEndCode, 13, true},
    {u'l', scLineBreak, 0x0B, false},
    {u'n', scColumnBreak, 0x0F, false},
    {u'm', scPageBreak, 0x0C, false},
    {u'b', SectionCode, 0, false},
    {u't', scTab, 9, false},
    {u'g', PictureCharByte, 0, false},
    {u'o', OLEObjectCharByte, 0, false},
    {u'f', scFootnoteMark, 0, false},
    {u'e', scEndnoteMark, 0, false},
    {u's', scNonBreakingSpace, 0x00A0, false},
    {u'~', scNonBreakingHyphen, 0x10, false},
    {u'-', scOptionalHyphen, 0x1F, false},
    {u'+', scEmDash, 0x2014, false},
    {u'=', scEnDash, 0x2013, false},
    {u'^', u'^', u'^', false},
    {u'?', scAnyChar, 0, false},
    {u'#', scAnyDigit, 0, false},
    {u'$', scAnyLetter, 0, false},
};

// An unknown letter gives null, and both translators then drop the caret together with the letter:
// "a^zb" searches for "ab".
const TCaretCode* FindCaretCode(char16_t C) {
    if (C >= u'A' && C <= u'Z') C = char16_t(C - u'A' + u'a');
    for (const TCaretCode& K : CaretCodes)
        if (K.Letter == C) return &K;
    return nullptr;
}

// Typed characters that the pattern keeps as the document's own character codes.
char16_t TranslateTyped(char16_t C) {
    switch (C) {
    // The two dashes are accepted as Unicode characters and also as their Windows-1252 byte
    // values, 150 and 151.
    case 150:
    case 0x2013:
        return scEnDash;
    case 151:
    case 0x2014:
        return scEmDash;
    case 0x00A0:
        return scNonBreakingSpace;
    case 0x2002:
        return scEnSpace;
    case 0x2003:
        return scEmSpace;
    case 0x2005:
        return scQuarterEmSpace;
    default:
        return C;
    }
}

bool IsAsciiLetter(char16_t C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
}

bool CharFieldSet(const TCharFormat& F, int i) {
    return F[i] != NotSet;
}

} // namespace

// ---- Formats and translation
// ---------------------------------------------------------------------

TSearchFormat::TSearchFormat() {
    // NotSet means "not asked for", so a new format restricts nothing. A zero-filled one would
    // demand the value zero in each field.
    for (int i = 0; i < CharFormatFieldCount; ++i)
        Char[i] = NotSet;
    for (int i = 0; i < ParFormatFieldCount; ++i)
        Par[i] = NotSet;
}

bool TSearchFormat::HasCharFields() const {
    for (int i = 0; i < CharFormatFieldCount; ++i)
        if (CharFieldSet(Char, i)) return true;
    return false;
}

bool TSearchFormat::HasParFields() const {
    // The style name counts as a paragraph field because FormatMatches compares it inside its
    // paragraph branch; without this line a search for a style alone would skip that branch and
    // accept everything.
    if (!StyleName.empty()) return true;
    for (int i = 0; i < ParFormatFieldCount; ++i)
        if (Par[i] != NotSet) return true;
    return false;
}

// Works in two passes: the first turns caret codes and typed characters into document codes, the
// second cuts the result after each paragraph or section end. "ab^pcd" becomes five characters
// with the parts {0, 3} and {3, 2}. Without such an end Parts stays empty, which is what sends
// SearchFrom to SearchSimple.
TSearchPattern TranslateSearchText(std::u16string_view Text) {
    TSearchPattern P;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char16_t C = Text[i];
        if (C == u'^') {
            if (i + 1 >= Text.size()) {
                // A caret with nothing behind it stands for itself. TranslateReplaceText treats it
                // the same way by letting it fall through to the plain characters.
                P.Text += u'^';
                break;
            }
            const TCaretCode* K = FindCaretCode(Text[++i]);
            if (K) P.Text += K->Find;
            continue;
        }
        P.Text += TranslateTyped(C);
    }
    int32_t Start = 0;
    const int32_t N = int32_t(P.Text.size());
    for (int32_t i = 0; i < N; ++i)
        if (P.Text[size_t(i)] == ParEndCode || P.Text[size_t(i)] == SectionCode) {
            P.Parts.push_back({Start, i + 1 - Start});
            Start = i + 1;
        }
    // The text behind the last end mark forms the final part. "a^p" leaves nothing there, so it
    // has a single part and the match ends with the mark itself.
    if (!P.Parts.empty() && Start < N) P.Parts.push_back({Start, N - Start});
    return P;
}

// Gives text to insert rather than a pattern, so the document codes that TranslateTyped produces
// are turned back into Unicode: a typed 150 becomes scEnDash and then goes in as 0x2013.
WideString TranslateReplaceText(std::u16string_view Text) {
    WideString R;
    for (size_t i = 0; i < Text.size(); ++i) {
        char16_t C = Text[i];
        if (C == u'^' && i + 1 < Text.size()) {
            const TCaretCode* K = FindCaretCode(Text[++i]);
            if (!K || !K->Replace) continue;
            R += K->Replace;
            if (K->TwoUnits) R += char16_t(10);
            continue;
        }
        C = TranslateTyped(C);
        switch (C) {
        case scEnSpace:
            R += char16_t(0x2002);
            break;
        case scEmSpace:
            R += char16_t(0x2003);
            break;
        case scQuarterEmSpace:
            R += char16_t(0x2005);
            break;
        case scNoteRefMark:
            break;
        case scEnDash:
            R += char16_t(0x2013);
            break;
        case scEmDash:
            R += char16_t(0x2014);
            break;
        case scNonBreakingSpace:
            R += char16_t(0x00A0);
            break;
        default:
            R += C;
        }
    }
    return R;
}

const std::array<uint8_t, 256>& DefaultWordSeparatorTable() {
    // The table is built once, on the first call, and each caller gets a reference to the same
    // copy. The marked ranges include both of their bounds.
    static const std::array<uint8_t, 256> Table = [] {
        std::array<uint8_t, 256> T{};
        auto Mark = [&](int From, int To) {
            for (int c = From; c <= To; ++c)
                T[size_t(c)] = 1;
        };
        Mark(2, 15);
        Mark(17, 17);
        Mark(19, 21);
        Mark(32, 37);
        Mark(40, 47);
        Mark(58, 64);
        Mark(91, 95);
        Mark(123, 126);
        for (int c : {128, 130, 132, 133, 147, 148, 153, 169, 171, 174, 187})
            T[size_t(c)] = 1;
        return T;
    }();
    return Table;
}

// ---- Engine ------------------------------------------------------------------------------------

bool TDocSearchState::SelectionMadeBySearch(const TDoc& Doc) const {
    // The flag alone is not enough: once the user selects something else, the selection no longer
    // equals FoundSelection and counts as the user's own, which DetermineScope may then take as a
    // scope.
    return SelectedByFind && Doc.HasSelection() && Doc.Selection->Equals(FoundSelection);
}

TSearchEngine::TSearchEngine(TDoc& Doc, TDocSearchState& State) : Doc(Doc), State(State) {
    // DetermineScope counts words without a command running (the window's scope display).
    Separators = DocWindowServices().Spelling->WordSeparatorTable();
}

// Prefers the text that PatchParText kept for the paragraph last replaced in, and otherwise has
// the paragraph build its own. The result is only a view, so it has to be fetched again after the
// paragraph or PatchedText changes.
const std::u16string_view TSearchEngine::ParText(int32_t Par) {
    if (Par == PatchedPar) return PatchedText;
    TPar& P = Doc.Par(Par);
    P.BuildWideText();
    return P.WideText();
}

bool TSearchEngine::SearchTextEmpty() const {
    // The ANSI form counts: a text of characters that have none is empty.
    return SearchText.empty();
}

// A format without any text is enough; SearchSimple then looks for runs of characters that carry
// the format.
bool TSearchEngine::HasValidInput() const {
    return !SearchTextEmpty() || !SearchFormat.IsEmpty();
}

// The separators and the user's locale are read again for each command, so a change to either
// takes effect with the next one. It has to run before any search, since SameLetter compares with
// Lcid.
void TSearchEngine::PrepareCommand() {
    Separators = DocWindowServices().Spelling->WordSeparatorTable();
    Lcid = platform::UserDefaultLcid();
    UpperCache.clear();
    UpperCacheSource.clear();
}

// Compares two single UTF-16 units and is the last resort of CharMatches. The ASCII branch ignores
// case whatever the options say, so CharMatches must have rejected differing ASCII characters
// beforehand when case matters.
bool TSearchEngine::SameLetter(char16_t P, char16_t T) const {
    if (P < 128 && T < 128) {
        if (P == T) return true;
        if (!IsAsciiLetter(P) || !IsAsciiLetter(T)) return false;
        // Setting bit 0x20 folds the case: 'A' is 0x41 and 'a' is 0x61. The letter test above is
        // needed because '@' (0x40) and '`' (0x60) would fold together as well.
        return (P | 0x20) == (T | 0x20);
    }
    if (Options & soCaseSensitive)
        return platform::CompareStringLocale(Lcid, platform::SORT_STRINGSORT,
                                             std::u16string_view(&P, 1),
                                             std::u16string_view(&T, 1)) == 0;
    const WideString A = UpperCaseForLocaleW(std::u16string_view(&P, 1), Lcid);
    const WideString B = UpperCaseForLocaleW(std::u16string_view(&T, 1), Lcid);
    return A == B || platform::CompareStringLocale(Lcid, platform::NORM_IGNORECASE, A, B) == 0;
}

// Footnotes and endnotes share one mark character, so the kind has to come from elsewhere: from
// the note story the paragraph belongs to, or from the reference field around the mark. A mark
// inside the other kind's story is refused before any field is looked up.
bool TSearchEngine::NoteMarkMatches(bool Endnote, int32_t Par, int32_t Char) const {
    const uint8_t Story = Doc.StoryOfPar(Par);
    const uint8_t Own = Endnote ? stEndnotes : stFootnotes;
    const uint8_t Other = Endnote ? stFootnotes : stEndnotes;
    if (Story == Other) return false;
    TDocPos Pos;
    MakePos(Par, Char, Pos);
    const TField* F = Doc.FindFieldAt(Pos, nullptr, {}, 255, fkNoteRef);
    // A note's own mark at the start of its text has no reference field around it.
    if (!F) return Story == Own;
    // NoteKind 1 stands for an endnote. A reference field without a note text matches neither
    // kind.
    return F->NoteText && (F->NoteText->NoteKind == 1) == Endnote;
}

// P comes from the pattern and may stand for a whole class of characters; T is the document's
// character. The equivalences run one way: a typed '-' also finds dashes and non-breaking hyphens,
// while an en dash in the pattern goes through the default branch and does not look for '-'.
bool TSearchEngine::CharMatches(char16_t P, char16_t T, int32_t Par, int32_t Char) const {
    switch (P) {
    case scAnyChar:
        // Optional hyphens are left out because MatchAt steps over them as if they were not there;
        // a wildcard must not use itself up on one.
        return T != OptionalHyphen;
    case scAnyDigit:
        return T >= u'0' && T <= u'9';
    case scAnyLetter:
        // The lower bound keeps the document's control codes from being put to the letter test.
        return T >= 32 && platform::IsAlphaChar(T);
    case scFootnoteMark:
        return T == scNoteRefMark && NoteMarkMatches(false, Par, Char);
    case scEndnoteMark:
        return T == scNoteRefMark && NoteMarkMatches(true, Par, Char);
    case u' ':
        return T == u' ' || T == scNonBreakingSpace || T == scEnSpace || T == scEmSpace ||
               T == scQuarterEmSpace;
    case u'"':
        return T == u'"' || T == 171 || T == 187 || T == 0x201C || T == 0x201D || T == 0x201E;
    case u'\'':
        return T == u'\'' || T == u'`' || T == 0x2018 || T == 0x2019;
    case u'-':
        return T == u'-' || T == scNonBreakingHyphen || T == scEmDash || T == scEnDash;
    default:
        if (P == T) return true;
        if (P < 32 || T < 32) return false; // the document's own codes compare as they are
        // With case sensitivity, two ASCII characters that differ are settled here, as SameLetter
        // would take 'a' and 'A' for equal.
        if ((Options & soCaseSensitive) && P < 128 && T < 128) return false;
        return SameLetter(P, T);
    }
}

// Tests the pattern at one place: forward it begins at Pos, backward it ends just before Pos.
// Length receives the number of document characters covered, which exceeds the pattern's when
// optional hyphens were passed over: "abc" found as "ab", hyphen, "c" gives 4. On failure Length
// is not written, so callers must look at the result first.
bool TSearchEngine::MatchAt(std::u16string_view Pattern, std::u16string_view Text, int32_t Par,
                            int32_t Pos, bool Backward, int32_t& Length) const {
    const int32_t N = int32_t(Text.size());
    if (!Backward) {
        int32_t j = Pos;
        for (size_t i = 0; i < Pattern.size();) {
            if (j >= N) return false;
            if (CharMatches(Pattern[i], Text[size_t(j)], Par, j)) {
                ++i;
                ++j;
            } else if (Text[size_t(j)] == OptionalHyphen && j != Pos) {
                // An optional hyphen within the match is passed over. At Pos itself it is not, so
                // a match does not start with a hyphen that the pattern lacks.
                ++j;
            } else {
                return false;
            }
        }
        Length = j - Pos;
        return true;
    }
    int32_t j = Pos - 1;
    for (size_t i = Pattern.size(); i > 0;) {
        if (j < 0) return false;
        if (CharMatches(Pattern[i - 1], Text[size_t(j)], Par, j)) {
            --i;
            --j;
        } else if (Text[size_t(j)] == OptionalHyphen) {
            --j;
        } else {
            return false;
        }
    }
    // j stopped one place before the first covered character. With Pos 6 and j 2 the match covers
    // 3 to 5, and the length is 6 - 1 - 2 = 3.
    Length = Pos - 1 - j;
    return true;
}

// With whole words on, a match may start at the paragraph's start, behind a separator, or with a
// separator of its own. Looking for "cat", "concat" fails because the character in front is a
// letter.
bool TSearchEngine::WordStartOk(std::u16string_view Text, int32_t Start) const {
    if (!(Options & soWholeWords)) return true;
    if (Start <= 0 || Start > int32_t(Text.size())) return true;
    if (IsSeparator(Text[size_t(Start - 1)])) return true;
    return Start < int32_t(Text.size()) && IsSeparator(Text[size_t(Start)]);
}

bool TSearchEngine::WordEndOk(std::u16string_view Text, int32_t End) const {
    if (!(Options & soWholeWords)) return true;
    if (End >= int32_t(Text.size()) || End <= 0) return true;
    // A match that itself ends in a separator needs no further separator behind it.
    return IsSeparator(Text[size_t(End)]) || IsSeparator(Text[size_t(End - 1)]);
}

// Character fields are checked over the whole range, but paragraph fields and the style only on
// its first paragraph. For that reason SearchParts calls this once for each paragraph a match
// touches instead of once for the whole match.
bool TSearchEngine::FormatMatches(const TDocRange& Range) {
    if (SearchFormat.IsEmpty()) return true;
    if (SearchFormat.HasCharFields()) {
        TCharFormat F;
        Doc.GetRangeCharFormat(Range, F, false);
        const TCharFormat& S = SearchFormat.Char;
        // Fonts are compared by face and not by plain value, which is why the loop over the other
        // fields starts at 1. A merged format without a font fails at once.
        if (S.Font != NotSet && (F.Font == NotSet || !SameFontFace(F.Font, S.Font))) return false;
        for (int i = 1; i < CharFormatFieldCount; ++i) {
            if (!CharFieldSet(S, i)) continue;
            // The address comparison tells whether field i is the highlight. AnyHighlight is no
            // real colour, so comparing it with the merged value below would not do; the
            // characters are looked at one by one.
            if (&S[i] == &S.Highlight && S.Highlight == AnyHighlight) {
                // Every character must carry a highlight of its own.
                for (int32_t p = Range.From.Par; p <= Range.To.Par; ++p) {
                    const int32_t From = p == Range.From.Par ? Range.From.Char : 0;
                    const int32_t To = p == Range.To.Par ? Range.To.Char : Doc.Par(p).CharCount();
                    for (int32_t c = From; c < To; ++c) {
                        // The format at position c + 1 is the one of character c.
                        TCharFormat One;
                        Doc.GetParCharFormat(p, c + 1, One);
                        if (One.Highlight == AutoColor) return false;
                    }
                }
                continue;
            }
            if (F[i] != S[i]) return false;
        }
    }
    if (SearchFormat.HasParFields()) {
        const TParFormat& P = Doc.Par(Range.From.Par).ParFormat;
        const TParFormat& S = SearchFormat.Par;
        for (int i = 0; i < ParFormatFieldCount; ++i)
            if (S[i] != NotSet && S[i] != P[i]) return false;
        if (!SearchFormat.StyleName.empty()) {
            // The name is looked up again for each candidate. A style the document does not have
            // gives -1, and then nothing matches.
            const int32_t Style = Doc.Styles ? Doc.Styles->IndexOfName(SearchFormat.StyleName) : -1;
            if (Style < 0 || P.Style != Style) return false;
        }
    }
    return true;
}

// Both bounds count as inside, so a match may end exactly where a scope range ends. With scope 0
// the ranges are not consulted here; ScopeSpan alone then keeps the search within the editable
// paragraphs.
bool TSearchEngine::InSearchScope(const TDocPos& Pos) const {
    if (State.SearchScope == 0) return true;
    for (int32_t i = 0; i < State.ScopeRanges.Count(); ++i) {
        const TDocRange& R = *State.ScopeRanges.Ranges(i);
        if (ComparePos(Pos, R.From) >= 0 && ComparePos(Pos, R.To) <= 0) return true;
    }
    return false;
}

// Gives the paragraphs from the first range to the last, which relies on the ranges being in
// document order. Gaps between ranges are included and left to InSearchScope. The result is
// limited to existing paragraphs.
void TSearchEngine::ScopeSpan(int32_t& FirstPar, int32_t& LastPar) const {
    if (State.ScopeRanges.Count() == 0) {
        FirstPar = 0;
        LastPar = Doc.ParCount() - 1;
        return;
    }
    FirstPar = std::max(0, State.ScopeRanges.First()->From.Par);
    LastPar = std::min(Doc.ParCount() - 1, State.ScopeRanges.Last()->To.Par);
}

// Format only: the run of characters around (Par, Char) that pass the format test.
bool TSearchEngine::FormatRun(int32_t Par, int32_t Char, TDocRange& Match) {
    // Char must be a valid index in the paragraph. Each character is tested on its own, so a run
    // may mix values of fields that the search format does not ask for.
    const int32_t N = Doc.Par(Par).CharCount();
    auto Passes = [&](int32_t c) {
        TDocRange R;
        MakeRange(Par, c, Par, c + 1, R);
        return FormatMatches(R);
    };
    if (!Passes(Char)) return false;
    int32_t From = Char, To = Char + 1;
    // Both branches end with the same run; they differ only in which side is extended first.
    if (!Backward()) {
        while (To < N && Passes(To))
            ++To;
        while (From > 0 && Passes(From - 1))
            --From;
    } else {
        while (From > 0 && Passes(From - 1))
            --From;
        while (To < N && Passes(To))
            ++To;
    }
    MakeRange(Par, From, Par, To, Match);
    return true;
}

// Tries one start position after another, paragraph by paragraph, for a pattern without paragraph
// ends or for a format alone. Even a backward search compares forwards from each start; only the
// starts step down. On success Pos is the start that matched, on failure it lies outside the
// searched paragraphs.
bool TSearchEngine::SearchSimple(const TSearchPattern& Pattern, TDocPos& Pos, TDocRange& Match) {
    int32_t First, Last;
    ScopeSpan(First, Last);
    const std::u16string_view Pat = Pattern.Text;
    const int32_t Len = int32_t(Pat.size());
    const bool FormatOnly = Len == 0;
    const bool WithFormat = !SearchFormat.IsEmpty();
    // A start before the scope (the rest of the document after a selection that began at the
    // document's start, say) begins at the scope's first paragraph; backwards, a start after it
    // at the end of its last one.
    if (!Backward() && Pos.Par < First) MakePos(First, 0, Pos);
    // The last index of a paragraph is its end mark, and a pattern handled here holds no mark, so
    // text can start at CharCount - 2 at the latest: "abc" and its mark count 4, and the scan
    // begins at 2. A format can also sit on the mark, hence 1 in that case.
    if (Backward() && Pos.Par > Last && Last < Doc.ParCount())
        MakePos(Last, Doc.Par(Last).CharCount() - (FormatOnly ? 1 : 2), Pos);
    while (Pos.Par >= First && Pos.Par <= Last && Pos.Par < Doc.ParCount()) {
        const int32_t p = Pos.Par;
        DocWindowServices().Status->SearchProgress(p);
        const std::u16string_view Text = ParText(p);
        const int32_t N = int32_t(Text.size());
        if (FormatOnly) {
            int32_t c = Pos.Char;
            while (!Backward() ? c < N : c >= 0) {
                // Going backwards, Pos may lie behind the paragraph's end; such positions are
                // counted down without being tested.
                if (c >= 0 && c < N) {
                    TDocRange R;
                    if (FormatRun(p, c, R)) {
                        // The whole run has to lie in the scope. One that reaches over the edge is
                        // not cut to fit, and the paragraph is left.
                        if (InSearchScope(R.From) && InSearchScope(R.To)) {
                            Match = R;
                            Pos.Char = c;
                            return true;
                        }
                        break; // the paragraph is done after the first such character
                    }
                }
                c += Backward() ? -1 : 1;
            }
        } else {
            int32_t c = Pos.Char;
            const char16_t First0 = Pat[0];
            // Letters, the space, the quotes and the hyphen are excluded because CharMatches
            // accepts several document characters for them. A new equivalence in CharMatches must
            // be left out here too, or the quick reject drops its matches before MatchAt sees
            // them.
            const bool PlainFirst = First0 >= 32 && First0 < 128 && !IsAsciiLetter(First0) &&
                                    First0 != u' ' && First0 != u'"' && First0 != u'\'' &&
                                    First0 != u'-';
            // Optional hyphens can only make a match longer than the pattern, so a forward start
            // with fewer than Len characters left cannot succeed.
            while (!Backward() ? c + Len <= N : c >= 0) {
                int32_t L;
                // A cheap reject for a first pattern character that only matches itself.
                const bool Candidate =
                    c < N && (!PlainFirst || Text[size_t(c)] == First0) &&
                    (!IsAsciiLetter(First0) || (Text[size_t(c)] | 0x20) == (First0 | 0x20) ||
                     Text[size_t(c)] >= 128);
                // For a letter, the quick test lets through the same letter in either case and any
                // unit from 128 up, because SameLetter decides those by locale.
                if (Candidate && MatchAt(Pat, Text, p, c, false, L)) {
                    TDocRange R;
                    MakeRange(p, c, p, c + L, R);
                    if (InSearchScope(R.From) && InSearchScope(R.To) && WordStartOk(Text, c) &&
                        WordEndOk(Text, c + L) && (!WithFormat || FormatMatches(R))) {
                        Match = R;
                        Pos.Char = c;
                        return true;
                    }
                }
                c += Backward() ? -1 : 1;
            }
        }
        if (!Backward()) {
            MakePos(p + 1, 0, Pos);
        } else {
            if (p - 1 < 0) {
                Pos.Par = -1;
                break;
            }
            const int32_t Prev = Doc.Par(p - 1).CharCount();
            // An empty paragraph holds just its mark, so for text this gives 1 - 2 = -1, the inner
            // loop does not run, and the search moves on to the paragraph before.
            MakePos(p - 1, Prev - (FormatOnly ? 1 : 2), Pos);
        }
    }
    return false;
}

// Looks for a pattern that crosses paragraph ends. The first part must finish at the end of
// paragraph i, the middle parts must fill their paragraphs, and the last part must begin its own.
// "b^pc" in the paragraphs "ab" and "cd" matches from (i, 1) to (i + 1, 1).
bool TSearchEngine::SearchParts(const TSearchPattern& Pattern, TDocPos& Pos, TDocRange& Match) {
    int32_t First, Last;
    ScopeSpan(First, Last);
    const int32_t N = int32_t(Pattern.Parts.size());
    const bool WithFormat = !SearchFormat.IsEmpty();
    // A match contains the end of its first paragraph, so one beginning in Pos.Par would reach
    // past Pos; the backward scan therefore starts one paragraph earlier. Last - N + 1 keeps the
    // final part within the scope's last paragraph.
    int32_t i = Backward() ? std::min(Pos.Par - 1, Last - N + 1) : Pos.Par;
    for (; Backward() ? i >= First : i + N - 1 <= Last; i += Backward() ? -1 : 1) {
        if (i < 0 || i + N - 1 >= Doc.ParCount()) continue;
        DocWindowServices().Status->SearchProgress(i);
        const std::u16string_view T0 = ParText(i);
        const int32_t C0 = int32_t(T0.size());
        int32_t L0;
        if (!MatchAt(Pattern.Part(0), T0, i, C0, true, L0)) continue;
        TDocRange R;
        MakeRange(i, C0 - L0, i, C0, R);
        // A paragraph offers one candidate only, the one at its end. If that starts before the
        // search position, the paragraph is finished.
        if (!Backward() && i == Pos.Par && R.From.Char < Pos.Char) continue;
        if (!InSearchScope(R.From) || !WordStartOk(T0, C0 - L0)) continue;
        if (WithFormat && !FormatMatches(R)) continue;
        bool Ok = true;
        // Middle parts exist from three parts on. Comparing the matched length with the
        // paragraph's size makes sure the part covers all of it.
        for (int32_t h = 1; Ok && h < N - 1; ++h) {
            const std::u16string_view Th = ParText(i + h);
            int32_t Lh;
            Ok = MatchAt(Pattern.Part(size_t(h)), Th, i + h, 0, false, Lh) &&
                 Lh >= int32_t(Th.size());
            if (Ok && WithFormat) {
                TDocRange RH;
                MakeRange(i + h, 0, i + h, int32_t(Th.size()), RH);
                Ok = FormatMatches(RH);
            }
        }
        if (!Ok) continue;
        TDocPos End;
        if (N == 1) {
            // A single part ends with the mark itself, so the match stops at the paragraph's end
            // and no word-end test is made.
            MakePos(i, C0, End);
        } else {
            const int32_t q = i + N - 1;
            const std::u16string_view Tq = ParText(q);
            int32_t Lq;
            if (!MatchAt(Pattern.Part(size_t(N - 1)), Tq, q, 0, false, Lq)) continue;
            MakePos(q, Lq, End);
            if (!InSearchScope(End) || !WordEndOk(Tq, Lq)) continue;
            if (WithFormat) {
                TDocRange RQ;
                MakeRange(q, 0, q, Lq, RQ);
                if (!FormatMatches(RQ)) continue;
            }
        }
        if (!InSearchScope(End)) continue;
        Match.From = R.From;
        Match.To = End;
        // Pos is left at the start of the match in both directions; going on from Match.To or from
        // before Match.From is up to the caller.
        MakePos(i, R.From.Char, Pos);
        return true;
    }
    Pos.Par = Backward() ? First - 1 : Last + 1;
    Pos.Char = 0;
    return false;
}

bool TSearchEngine::SearchFrom(const TSearchPattern& Pattern, TDocPos& Pos, TDocRange& Match) {
    if (SearchTextEmpty() && SearchFormat.IsEmpty()) return false;
    if (Doc.ParCount() == 0) return false;
    if (!Pattern.Parts.empty()) return SearchParts(Pattern, Pos, Match);
    return SearchSimple(Pattern, Pos, Match);
}

// ---- Scope
// ---------------------------------------------------------------------------------------

uint8_t TSearchEngine::DetermineScope() {
    // 0 stands for the whole editable text, 1 for the selection and 2 for what remains outside it.
    // A scope already under way is kept, so that repeated Find Next commands work through the same
    // ranges.
    if (State.SearchScope != 0) return State.SearchScope;
    if (!Doc.HasSelection() || State.SelectionMadeBySearch(Doc)) return 0;
    const TCompoundFragment& S = *Doc.Selection;
    TDocRange Whole;
    Doc.GetEditableRange(Whole);
    // A selection of everything is no restriction, and several separate ranges are taken as a
    // scope without counting words.
    if (S.Count() == 1 && RangesEqual(*S.First(), Whole)) return 0;
    if (S.Count() > 1) return 1;
    const TDocRange& R = *S.First();
    if (R.From.Par != R.To.Par) return 1;
    WideString Text;
    Doc.GetRangeTextW(R, false, Text);
    // Selected text equal to the search text is taken for a found item, not for an area to search
    // in.
    if (Text == SearchText) return 0;
    if (R.To.Char - R.From.Char >= 128) return 1;
    // Words: runs of characters that are no separators.
    int32_t Words = 0;
    // A word is counted where a non-separator follows a separator or the beginning. A
    // single-paragraph selection becomes a scope from 128 characters or from six words on; five
    // short words still mean a search of the whole text.
    bool InWord = false;
    for (char16_t C : Text) {
        const bool Sep = IsSeparator(C);
        if (!Sep && !InWord) ++Words;
        InWord = !Sep;
    }
    return Words >= 6 ? 1 : 0;
}

// Leaves State.ScopeRanges ready for SearchFrom. The ranges are taken from the selection only when
// scope 1 begins; a scope 1 or 2 that goes on keeps its ranges. This may clear the selection and
// move the caret, so callers must read their starting position afterwards.
void TSearchEngine::SetupScope() {
    const uint8_t Old = State.SearchScope;
    // The window's choice was offered for a selection; one cleared since (a click in the
    // document, then F3) leaves nothing to search in, so the scope is found as without a choice.
    const bool ChoiceStands = ScopeChoice >= 0 && Doc.HasSelection();
    const uint8_t New = !ChoiceStands ? DetermineScope() : uint8_t(ScopeChoice == 1 ? 1 : 0);
    State.SearchScope = New;
    if (New == 1 && Old == 0) {
        State.ScopeRanges.Assign(*Doc.Selection);
        const TDocPos P =
            Backward() ? State.ScopeRanges.Last()->To : State.ScopeRanges.First()->From;
        // The selection is the scope now, no longer the place to start from.
        Doc.ClearSelection(1);
        Doc.Caret = P;
    } else if (New == 0) {
        TDocRange E;
        Doc.GetEditableRange(E);
        State.ScopeRanges.SetRange(E);
        // With everything selected, a forward search would start at the selection's end and find
        // nothing, so the selection is dropped and the caret goes to the start.
        if (Doc.Selection->Count() == 1 && RangesEqual(*Doc.Selection->First(), E)) {
            Doc.ClearSelection(1);
            Doc.Caret = E.From;
        }
    }
}

bool TSearchEngine::AskWrapAround() {
    // Tells the callers whether the user said no. They then leave out the "not found" message,
    // which they still show when no question was asked.
    WrapDeclined = false;
    if (WrapQuestionCount >= MaxWrapQuestions) return false;
    TDocRange E;
    Doc.GetEditableRange(E);
    // The caret moves to the scope's edge while the question is open, so the selection, the caret
    // and the find flag are kept and put back unless the answer is yes.
    const TCompoundFragment SavedSel(*Doc.Selection);
    const TDocPos SavedCaret = Doc.Caret;
    const bool SavedByFind = State.SelectedByFind;
    const TDocPos ScopeEdge = State.ScopeRanges.Count() == 0 ? E.From
                              : Backward()                   ? State.ScopeRanges.Last()->To
                                                             : State.ScopeRanges.First()->From;
    Doc.Caret = ScopeEdge;

    const bool HeaderFooter = Doc.EditedHeaderFooter != nullptr;
    std::string Text;
    uint8_t Question;
    if (State.SearchScope == 1) {
        Question = QuestionSelectionDone;
        Text = HeaderFooter ? "Mervolin has finished searching the selection.\rWould you like to "
                              "search the remainder of the Header/Footer?"
                            : "Mervolin has finished searching the selection.\rWould you like to "
                              "search the remainder of this document?";
    } else {
        Question = QuestionEndReached;
        Text = HeaderFooter ? "Mervolin has reached one end of the Header/Footer.\rWould you like "
                              "to relaunch searching from the other end of the Header/Footer?"
                            : "Mervolin has reached one end of the document.\rWould you like to "
                              "relaunch searching from the other end of this document?";
    }
    // A text of at most one character has no other end to go on from, so the question is skipped
    // and the result is false.
    const bool MoreThanOneChar = E.To.Par > E.From.Par || E.To.Char - E.From.Char > 1;
    const bool Yes = MoreThanOneChar && ShowOptionalMsgDlg(Text, mtConfirmation, Question) == mrYes;
    WrapDeclined = MoreThanOneChar && !Yes;
    if (!Yes) {
        Doc.Selection->Assign(SavedSel);
        Doc.Caret = SavedCaret;
        State.SelectedByFind = SavedByFind;
        return false;
    }
    if (!Backward()) {
        Doc.Caret = E.From;
    } else {
        // The backward restart stands before the last paragraph's mark; the maximum keeps the
        // index from going negative.
        MakePos(E.To.Par, std::max(0, Doc.Par(E.To.Par).CharCount() - 1), Doc.Caret);
    }
    // The scope moves on one step with each yes: from the selection (1) to everything outside it
    // (2), by inverting the ranges, and from there to the whole text (0).
    if (State.SearchScope == 1) {
        State.SearchScope = 2;
        Doc.InvertFragment(State.ScopeRanges);
    } else if (State.SearchScope == 2) {
        State.SearchScope = 0;
        State.ScopeRanges.SetRange(E);
    } else {
        ++WrapQuestionCount;
    }
    return true;
}

// Expresses a position by its distance from the end of the editable range, so that it outlasts
// edits in front of it. Character 4 of 10 in paragraph 3, with the range ending in paragraph 8,
// gives Pars 5 and Chars 6; paragraphs added before it change neither number. PosFromEnd turns the
// distance back into a position.
TSearchEngine::TEdgeDistance TSearchEngine::DistanceFromEnd(const TDocPos& Pos) const {
    TDocRange E;
    Doc.GetEditableRange(E);
    TEdgeDistance D;
    D.Pars = E.To.Par - Pos.Par;
    D.Chars = (Pos.Par == E.To.Par ? E.To.Char : Doc.Par(Pos.Par).CharCount()) - Pos.Char;
    return D;
}

TDocPos TSearchEngine::PosFromEnd(const TEdgeDistance& D) const {
    TDocRange E;
    Doc.GetEditableRange(E);
    TDocPos P;
    // Both results are limited, so a range that has become shorter than the distance gives its
    // first paragraph or character 0.
    P.Par = std::max(E.From.Par, E.To.Par - D.Pars);
    const int32_t End = P.Par == E.To.Par ? E.To.Char : Doc.Par(P.Par).CharCount();
    P.Char = std::max(0, End - D.Chars);
    return P;
}

bool TSearchEngine::StartAtEdge(const TDocPos& Start) const {
    if (State.ScopeRanges.Count() == 0) return false;
    // Tells whether a pass from Start covers the whole scope, in which case starting over would
    // bring nothing new.
    if (!Backward()) return ComparePos(Start, State.ScopeRanges.First()->From) <= 0;
    const TDocPos& End = State.ScopeRanges.Last()->To;
    // The callers have already stepped back by one. With the end at 5, a caret before the last
    // mark stands at 4 and arrives here as 3, which must still count as the edge; hence the 2.
    return Start.Par == End.Par && Start.Char >= End.Char - 2;
}

// ---- Commands
// ------------------------------------------------------------------------------------

void TSearchEngine::SelectMatch(const TDocRange& Match) {
    State.FindInProgress = true;
    Doc.ClearSelection(1);
    Doc.Caret = Match.From;
    Doc.SetSelection(Match.From.Par, Match.From.Char, Match.To.Par, Match.To.Char, 1);
    // The caret goes to the start of the match before scrolling, so the view is brought to where
    // the match begins. Afterwards the selection is set again and the caret ends up behind the
    // match.
    Doc.SetCaret(Match.From, 0);
    if (WindowShown && Doc.Window()) DocLayout(Doc).ScrollCaretIntoView(1);
    Doc.SetSelection(Match.From.Par, Match.From.Char, Match.To.Par, Match.To.Char, 0);
    State.SelectedByFind = true;
    // This copy is what SelectionMadeBySearch later compares with the current selection to tell a
    // found item from the user's own choice.
    State.FoundSelection.Assign(*Doc.Selection);
    Doc.Caret = Match.To;
    State.FindInProgress = false;
    DocWindowServices().Sounds->PlayEvent(FoundSound);
}

// Selects the next match after the selection or caret, or before it when searching backwards. A
// position in ExcludePar and ExcludeChar makes the search pass over a match at that place; a
// negative paragraph excludes nothing.
void TSearchEngine::FindNext(int32_t ExcludePar, int32_t ExcludeChar) {
    if (!HasValidInput()) return;
    PrepareCommand();
    const TCompoundFragment SavedSel(*Doc.Selection);
    const TDocPos SavedCaret = Doc.Caret;
    const bool SavedByFind = State.SelectedByFind;
    WrapQuestionCount = 0;
    const TSearchPattern Pattern = TranslateSearchText(SearchText);
    SetupScope();

    TDocPos Pos;
    if (!Backward()) {
        Pos = Doc.HasSelection() ? Doc.Selection->Last()->To : Doc.Caret;
    } else {
        Pos = Doc.HasSelection() ? Doc.Selection->First()->From : Doc.Caret;
        // A backward match has to start before the present place. At character 0 this gives -1,
        // which SearchSimple takes as a step into the paragraph before.
        --Pos.Char;
    }
    bool AtEdge = StartAtEdge(Pos);
    LastCommand = TSearchCommand::Find;
    for (;;) {
        TDocRange Match;
        TDocPos At = Pos;
        bool Found = SearchFrom(Pattern, At, Match);
        while (Found && ExcludePar >= 0) {
            TDocPos X;
            MakePos(ExcludePar, ExcludeChar, X);
            TDocRange Wide = Match;
            // Widened by one so that a match ending exactly at the excluded position is passed
            // over too: with the position at 4, a match from 2 to 4 is tested as 2 to 5.
            ++Wide.To.Char;
            if (!(ComparePos(X, Wide.From) >= 0 && ComparePos(X, Wide.To) < 0)) break;
            // Excluded: go on past it.
            if (!Backward()) {
                At = Match.To;
            } else {
                At = Match.From;
                --At.Char;
            }
            Found = SearchFrom(Pattern, At, Match);
        }
        if (Found) {
            SelectMatch(Match);
            return;
        }
        WrapDeclined = false;
        // If the pass began at the edge of the whole text, it has seen everything and the question
        // is pointless. After a yes AtEdge is set, so the loop ends with the first fruitless pass
        // over the whole text.
        if ((AtEdge && State.SearchScope == 0) || !AskWrapAround()) {
            // SetupScope may have cleared the user's selection, so it is put back when nothing was
            // found. A selection left by an earlier find is not restored.
            if (!SavedByFind && !SavedSel.IsEmpty() && !SavedSel.Equals(*Doc.Selection)) {
                Doc.Selection->Assign(SavedSel);
                Doc.Caret = SavedCaret;
            }
            // The user who declined to search on knows that nothing more was found.
            if (!WrapDeclined) ShowInfoMsg(NotFoundText);
            return;
        }
        Pos = Doc.Caret;
        AtEdge = true;
    }
}

// True when the match reaches the end of its story's last paragraph and so takes in the final
// mark, which must stay. The replace commands refuse or skip such a match unless they only change
// formats.
bool TSearchEngine::HoldsLastMark(const TDocRange& Match) {
    const int32_t p = Match.To.Par;
    const int32_t Last = Doc.StoryLastPar(Doc.StoryOfPar(p));
    return p == Last && Match.To.Char >= Doc.Par(p).CharCount();
}

// Replaces one match for Replace All, within the operation that FindAll has open. The caret is
// left behind what now stands there, and FindAll goes on from it. The scope ranges are adjusted
// whenever the text changes, while a format alone leaves positions as they were.
void TSearchEngine::ReplaceMatch(const TDocRange& Match, const TMemory& Text) {
    TSensitiveOpScope Sensitive(Doc);
    if (Text.Size > 0) {
        Doc.ReplaceRangeText(Match.From, Match.To, Text, efUnicodeText);
        // The caret after the replacement marks the end of the new text, so this line must come
        // before anything else moves it.
        TDocRange Inserted{Match.From, Doc.Caret};
        State.ScopeRanges.AdjustForEdit(Match, Inserted);
        if (!ReplaceFormat.IsEmpty()) ApplyReplaceFormat(Inserted);
    } else if (!ReplaceFormat.IsEmpty()) {
        ApplyReplaceFormat(Match);
        Doc.Caret = Match.To;
    } else {
        // An empty replacement removes the match.
        Doc.DeleteText(nullptr, Match.From, Match.To, 0);
        State.ScopeRanges.AdjustForEdit(Match, TDocRange{Match.From, Match.From});
        Doc.Caret = Match.From;
    }
}

namespace {

// ASCII characters that every font code page maps to themselves, single-byte and double-byte
// alike (not the backslash and the tilde, which some double-byte pages read as other signs).
bool SameInEveryCodePage(char16_t C) {
    return C >= 32 && C < 127 && C != u'\\' && C != u'~';
}

} // namespace

// Carries the paragraph's cached text over one replacement, so that a paragraph with many matches
// is not converted anew each time. With "one two" and its mark (8 characters), replacing 4 to 7 by
// "2" must leave 8 - 3 + 1 = 6 characters and the caret at 5. If any check fails, PatchedPar stays
// -1 and ParText has the paragraph build its text.
void TSearchEngine::PatchParText(const TDocRange& Match, WideString Old,
                                 const WideString& Replacement) {
    const int32_t p = Match.From.Par;
    PatchedPar = -1;
    const int32_t From = Match.From.Char, To = Match.To.Char;
    const TPar& P = Doc.Par(p);
    const int32_t End = From + int32_t(Replacement.size());
    // The patch is what the paragraph would rebuild when the replacement went in as plain
    // bytes that read as themselves, and neither the character in front nor the matched ones
    // could pair with a neighbour into one double-byte character. Anything else rebuilds.
    bool Ok = Match.To.Par == p && From >= 0 && From <= To && To <= int32_t(Old.size()) &&
              Doc.Caret.Par == p && Doc.Caret.Char == End &&
              P.CharCount() == int32_t(Old.size()) - (To - From) + int32_t(Replacement.size()) &&
              (From == 0 || Old[size_t(From - 1)] < 0x80);
    for (int32_t i = From; Ok && i < To; ++i)
        Ok = Old[size_t(i)] < 0x80;
    // Checks the bytes actually stored as well, so the patch is used only if the replacement
    // arrived in the paragraph unchanged.
    for (size_t k = 0; Ok && k < Replacement.size(); ++k)
        Ok = SameInEveryCodePage(Replacement[k]) &&
             P.Chars.Data[size_t(From) + k] == uint8_t(Replacement[k]);
    if (!Ok) return;
    Old.replace(size_t(From), size_t(To - From), Replacement);
    PatchedText = std::move(Old);
    PatchedPar = p;
}

namespace {

// Writes each unit with its low byte first, so 0x2013 becomes the bytes 0x13 and 0x20.
TMemory Utf16Bytes(const WideString& Text) {
    TMemory M;
    M.SetSize(int32_t(Text.size() * 2));
    for (size_t k = 0; k < Text.size(); ++k) {
        M.Data[2 * k] = uint8_t(Text[k] & 0xFF);
        M.Data[2 * k + 1] = uint8_t(Text[k] >> 8);
    }
    return M;
}

// An operation the engine opens itself. Finish records it (an empty one is dropped) after the
// document was brought up to date.
class TSearchOperation {
public:
    TSearchOperation(TDoc& Doc, int Kind) : Doc(Doc), Op(std::make_unique<TOperation>(&Doc, Kind)) {
        Doc.BeginOperation(Op.get());
    }
    ~TSearchOperation() {
        // Closes the operation if an exception or an early return skipped Finish, so that the
        // document is not left with it open.
        if (Op) Finish();
    }
    bool Empty() const { return !Op || Op->IsEmpty(); }
    TOperation* Get() { return Op.get(); }
    // True when the operation went to the undo list.
    bool Finish() {
        // Op must still be held here. Every way out of Finish gives it up, recorded or not, so a
        // second call on the same object would use a null pointer.
        Doc.EndOperation();
        if (Op->IsEmpty()) {
            Op.reset();
            Doc.PendingUpdate->Clear();
            Doc.StepUpdate->Clear();
            return false;
        }
        Op->Finish();
        Doc.MergePendingUpdate();
        Doc.UpdateAfterEdit();
        // Without a window the document is still updated, but the operation is discarded and there
        // is no undo step.
        if (Doc.Flag(dfNoWindow)) {
            Op.reset();
            return false;
        }
        Doc.RecordOperation(std::move(Op));
        return true;
    }

private:
    TDoc& Doc;
    std::unique_ptr<TOperation> Op;
};

// Replace All lays each paragraph out once however many of its matches it replaces (the
// deletion and the insertion of one replacement would each lay it out otherwise): the layout
// notes the reformats of the paragraph the search is in and does them when the search leaves
// it, before a replacement that may split or join paragraphs or format them, and at the end
// of each pass, before anything reads the paragraph's lines.
class TReformatBatch {
public:
    explicit TReformatBatch(TDoc& Doc) : Layout(DocLayout(Doc)) {}
    // The owner flushes before the batch goes (also when a replacement failed), so that a
    // failure to lay out reaches the command instead of vanishing here; a batch that goes
    // anyway only stops deferring.
    ~TReformatBatch() { Layout.DeferReformats = false; }
    TReformatBatch(const TReformatBatch&) = delete;
    TReformatBatch& operator=(const TReformatBatch&) = delete;
    // Before a replacement of Match; Alone: it runs with its layout at once.
    void Before(const TDocRange& Match, bool Alone) {
        // A match over several paragraphs joins them, so it is never deferred. For three matches
        // in paragraph 5 and one in 6, deferring starts with the first match, and the flush for 5
        // comes when the match in 6 arrives.
        Alone = Alone || Match.From.Par != Match.To.Par;
        if (Alone || Match.From.Par != Par) Flush();
        if (Alone) return;
        Layout.DeferReformats = true;
        Par = Match.From.Par;
    }
    void Flush() {
        Layout.DeferReformats = false;
        Layout.FlushReformats();
        Par = -1;
    }

private:
    TDocLayout& Layout;
    int32_t Par = -1;
};

} // namespace

void TSearchEngine::ApplyReplaceFormat(const TDocRange& Range) {
    // The style goes first, so that the paragraph and character fields set explicitly are applied
    // on top of it. A name the document does not know is skipped.
    if (!ReplaceFormat.StyleName.empty() && Doc.Styles) {
        const int32_t Style = Doc.Styles->IndexOfName(ReplaceFormat.StyleName);
        if (Style >= 0) Doc.ApplyStyle(nullptr, &Range, Style, true, nullptr, nullptr);
    }
    // HasParFields would not do here, as it is also true for a style name alone and would lead to
    // a paragraph format with nothing set.
    bool AnyPar = false;
    for (int i = 0; i < ParFormatFieldCount; ++i)
        AnyPar |= ReplaceFormat.Par[i] != NotSet;
    if (AnyPar) Doc.FormatParagraphs(nullptr, &Range, ReplaceFormat.Par);
    if (ReplaceFormat.HasCharFields()) Doc.FormatFont(nullptr, &Range, 0, ReplaceFormat.Char);
}

// Replaces the selection if it is exactly a match and then selects the next one; with any other
// selection it only searches. A first call therefore usually just finds an item and the next one
// replaces it.
void TSearchEngine::ReplaceOne() {
    if (!HasValidInput()) return;
    PrepareCommand();
    WrapQuestionCount = 0;
    LastCommand = TSearchCommand::Replace;
    if (Doc.Selection->Count() != 1 || !Doc.HasSelection()) {
        FindNext();
        // FindNext notes itself as the last command, so the value has to be set again after it.
        LastCommand = TSearchCommand::Replace;
        return;
    }
    const TDocRange Sel = *Doc.Selection->First();
    const TSearchPattern Pattern = TranslateSearchText(SearchText);
    // The selection is the found item here, not a scope: a scope kept from the last Find
    // Next stays, else the whole editable text.
    if (State.SearchScope == 0) {
        TDocRange E;
        Doc.GetEditableRange(E);
        State.ScopeRanges.SetRange(E);
    }
    TDocPos At = Sel.From;
    TDocRange Match;
    TDocPos Exclude{-1, -1};
    const WideString Replacement = TranslateReplaceText(ReplaceText);
    const bool FormatOnly = Replacement.empty() && !ReplaceFormat.IsEmpty();
    const uint8_t SavedOptions = Options;
    Options &= uint8_t(~soBackward); // the selection itself is looked for
    // The search starts at the selection's start, and its first match must equal the selection.
    // Half of a found word or a longer selection is not replaced.
    const bool Found = SearchFrom(Pattern, At, Match) && RangesEqual(Match, Sel);
    Options = SavedOptions;
    if (Found) {
        // Both refusals come before any change, so the document and the selection stay as they
        // were. A replacement that only changes formats leaves the marks in place and needs
        // neither test.
        if (!FormatOnly && Doc.RangeHasNoteEndMark(Sel)) {
            ShowInfoMsg(NoteEndText);
            return;
        }
        if (!FormatOnly && HoldsLastMark(Sel)) {
            ShowInfoMsg(StoryEndText);
            return;
        }
        TDocRange Done = Sel;
        bool Replaced = false;
        // An empty replacement without a format removes the found text, as Replace All does.
        if (!FormatOnly) {
            Doc.UpdateInsertFormat(Sel.From, false);
            const TMemory Text = Utf16Bytes(Replacement);
            const TMemory* T = &Text;
            Replaced = Doc.PerformOperation(opReplaceRangeText,
                                            TOpArgs{Sel.From, Sel.To, T, uint16_t(efUnicodeText)})
                           .Recorded();
            // Done now covers the new text instead of the old, so the format below and the next
            // search work with its real extent.
            Done.To = Doc.Caret;
            State.ScopeRanges.AdjustForEdit(Sel, Done);
            if (Backward()) Doc.Caret = Done.From;
        }
        if (!ReplaceFormat.IsEmpty()) {
            TSearchOperation Op(Doc, OpKindReplaceText);
            // Ties the format change to the text replacement before it, so that one undo takes
            // back both. If no text replacement was recorded, the format stands as its own step.
            Op.Get()->UndoWithPrevious = Replaced ? 1 : 0;
            ApplyReplaceFormat(Done);
            Op.Finish();
        }
        // Handed to FindNext, which then passes over a match that contains the end of the new text
        // or touches it.
        Exclude = Done.To;
        Doc.ClearSelection(1);
        Doc.Caret = Backward() ? Done.From : Done.To;
        State.SelectedByFind = false;
    }
    FindNext(Exclude.Par, Exclude.Char);
    LastCommand = TSearchCommand::Replace;
}

// Collects the matches and selects them together, or replaces each where it is found, and returns
// their number. The outer loop makes one pass for each stretch searched, with the wrap-around
// question in between. Without text or format to look for it returns 0 and changes nothing but
// LastCount.
int32_t TSearchEngine::FindAll(bool Replace) {
    LastCount = 0;
    if (!HasValidInput()) return 0;
    PrepareCommand();
    WrapQuestionCount = 0;
    const TCompoundFragment SavedSel(*Doc.Selection);
    const TDocPos SavedCaret = Doc.Caret;
    SetupScope();
    State.FindInProgress = true;
    const TSearchPattern Pattern = TranslateSearchText(SearchText);

    TDocPos Pos;
    if (!Replace) {
        Pos = Backward() ? State.ScopeRanges.Last()->To : State.ScopeRanges.First()->From;
    } else if (Doc.HasSelection()) {
        // From the selection's near end, so that a found item still selected is replaced too.
        Pos = Backward() ? Doc.Selection->Last()->To : Doc.Selection->First()->From;
    } else {
        Pos = Doc.Caret;
    }
    // A pass after the wrap-around question stops where the command began, so that text
    // replaced by the first pass is not searched again ("a" by "aa" must not double it).
    // While a pass replaces only on one side of that start, its distance from the editable
    // range's end stays fixed: forward, the second pass edits before it; backward, the first.
    const TDocPos Start = Pos;
    TEdgeDistance StartFromEnd;
    if (Backward()) StartFromEnd = DistanceFromEnd(Start);
    std::optional<TDocPos> BackwardStop;
    bool StopAtStart = false;
    if (Backward()) --Pos.Char;
    bool AtEdge = StartAtEdge(Pos);

    const WideString Replacement = Replace ? TranslateReplaceText(ReplaceText) : WideString();
    // Converted once, as every match receives the same bytes.
    const TMemory ReplaceBytes = Utf16Bytes(Replacement);
    const bool FormatOnly = Replacement.empty() && !ReplaceFormat.IsEmpty();
    std::unique_ptr<TSearchOperation> Op;
    if (Replace) Op = std::make_unique<TSearchOperation>(Doc, OpKindReplaceAll);

    WrapDeclined = false;
    std::vector<TDocRange> Found;
    bool TooMany = false;
    int32_t Count = 0;
    for (;;) {
        int32_t First, Last;
        ScopeSpan(First, Last);
        if (Last > First)
            DocWindowServices().Status->StartSearchProgress("Searching...", Last - First + 1);
        int32_t PassReplaced = 0;
        TDocRange Match;
        // Replacements move no note reference past another, so the note texts are put in the
        // order of their references once per pass instead of after every replacement.
        std::optional<TFlagScope> NoResort;
        // Kept in an optional so that it can be released at the end of the pass, before the note
        // texts are sorted.
        if (Replace) NoResort.emplace(Doc, dfNoNoteResort);
        std::optional<TReformatBatch> Batch;
        if (Replace) Batch.emplace(Doc);
        // Paragraph ends, breaks and other codes may change the paragraphs themselves.
        const bool ReplaceAlone =
            !ReplaceFormat.IsEmpty() || std::any_of(Replacement.begin(), Replacement.end(),
                                                    [](char16_t C) { return C < 32 && C != 9; });
        try {
            while (SearchFrom(Pattern, Pos, Match)) {
                // Applies only after a wrap-around over the whole text. The forward limit is
                // worked out anew for each match because replacements in front of it shift it; the
                // backward limit lies before the edits of its pass and stays put.
                if (StopAtStart) {
                    if (!Backward() && ComparePos(Match.From, PosFromEnd(StartFromEnd)) >= 0)
                        break;
                    if (Backward() && ComparePos(Match.From, *BackwardStop) < 0) break;
                }
                if (!Replace) {
                    Found.push_back(Match);
                    ++Count;
                    if (int32_t(Found.size()) > MaxSelectedRanges - 1) {
                        TooMany = true;
                        break;
                    }
                    if (!Backward()) {
                        Pos = Match.To;
                        // An empty match would be found again at the same place, so the position
                        // is moved on by one.
                        if (IsRangeEmpty(Match)) ++Pos.Char;
                    } else {
                        Pos = Match.From;
                        --Pos.Char;
                    }
                    continue;
                }
                // A protected mark does not end the command: the match is left alone, is not
                // counted, and the search goes on beyond it.
                if (!FormatOnly && (HoldsLastMark(Match) || Doc.RangeHasNoteEndMark(Match))) {
                    if (!Backward()) {
                        Pos = Match.To;
                    } else {
                        Pos = Match.From;
                        --Pos.Char;
                    }
                    if (!Backward() && Pos.Par >= Doc.ParCount() - 1 &&
                        Pos.Char >= Doc.Par(Doc.ParCount() - 1).CharCount())
                        break;
                    continue;
                }
                Batch->Before(Match, ReplaceAlone);
                // The paragraph's text before the replacement, to patch after it.
                WideString Old;
                const bool Patch = !ReplaceAlone && Match.From.Par == Match.To.Par;
                if (Patch && PatchedPar == Match.From.Par) {
                    // Takes the buffer over instead of copying it, so a series of matches in one
                    // paragraph works on a single string.
                    Old = std::move(PatchedText);
                } else if (Patch) {
                    // Room for the replacements to come, so that patching does not reallocate.
                    const std::u16string_view Text = ParText(Match.From.Par);
                    Old.reserve(Text.size() + 8 * Replacement.size() + 16);
                    Old.assign(Text);
                }
                // PatchedText may just have been moved out, and the paragraph is about to change.
                // The cache stays off until PatchParText has checked the new text.
                PatchedPar = -1;
                ReplaceMatch(Match, ReplaceBytes);
                if (Patch) PatchParText(Match, std::move(Old), Replacement);
                ++Count;
                ++PassReplaced;
                if (!Backward()) {
                    // Going on behind the inserted text keeps it from being searched: replacing
                    // "a" by "aa" would otherwise never end.
                    Pos = Doc.Caret;
                    if (IsRangeEmpty(Match) && Replacement.empty()) ++Pos.Char;
                } else {
                    Pos = Match.From;
                    --Pos.Char;
                }
            }
        } catch (...) {
            // The paragraphs replaced so far are laid out before the failure goes on to the
            // command, so that nothing reads their old lines; a failure to lay them out
            // replaces it.
            if (Batch) Batch->Flush();
            throw;
        }
        // The update after the pass may change paragraphs (field results): they rebuild.
        PatchedPar = -1;
        if (Batch) Batch->Flush();
        Batch.reset();
        // The flag must be lifted before SortNoteTexts, which then does in one go what was held
        // back during the pass.
        NoResort.reset();
        if (PassReplaced > 0) Doc.SortNoteTexts();
        DocWindowServices().Status->EndSearchProgress();
        if (TooMany) break;
        if (Replace && PassReplaced > 0) {
            // Each pass gets an operation of its own, so the document is up to date before the
            // question appears. The next one is tied to it for undo, and is dropped if its pass
            // replaces nothing.
            Op->Finish();
            Op = std::make_unique<TSearchOperation>(Doc, OpKindReplaceAll);
            Op->Get()->UndoWithPrevious = 1;
        }
        // A pass that began at the edge of the whole document has searched all of it.
        if (AtEdge && State.SearchScope == 0) break;
        const bool WholeRange = State.SearchScope == 0;
        // Measured after the first forward pass: that pass changed the text behind Start, so Start
        // itself is still right but its distance from the end is new.
        if (WholeRange && !Backward()) StartFromEnd = DistanceFromEnd(Start);
        if (!AskWrapAround()) break;
        if (WholeRange) {
            StopAtStart = true;
            // The first backward pass edited in front of Start and shifted it, so the stop is
            // recovered from the distance taken before that pass.
            if (Backward()) BackwardStop = PosFromEnd(StartFromEnd);
        }
        Pos = Doc.Caret;
        AtEdge = true;
    }

    if (!Replace && !Found.empty()) {
        Doc.ClearSelection(1);
        Doc.Selection->SetCount(int32_t(Found.size()));
        if (Backward()) std::reverse(Found.begin(), Found.end());
        // After a wrap-around the list begins in the middle of the document, for instance 50, 80,
        // 10. The selection's ranges have to be in document order, and the front and back of the
        // list are used below as its outer ends.
        std::sort(Found.begin(), Found.end(), [](const TDocRange& A, const TDocRange& B) {
            return ComparePos(A.From, B.From) < 0;
        });
        for (size_t i = 0; i < Found.size(); ++i)
            *Doc.Selection->Ranges(int32_t(i)) = Found[i];
        Doc.Caret = Found.front().From;
        State.SelectedByFind = true;
        State.FoundSelection.Assign(*Doc.Selection);
        Doc.RedrawRange(TDocRange{Found.front().From, Found.back().To});
    }
    if (TooMany) {
        ShowInfoMsg(WithCount(TooManyText, MaxSelectedRanges));
    } else if (Count > 0) {
        ShowInfoMsg(WithCount(Replace ? ReplacedText : SelectedText, Count));
    } else {
        // SetupScope may have cleared the selection, so the user's own is put back when nothing
        // was found.
        if (!SavedSel.Equals(*Doc.Selection)) {
            Doc.Selection->Assign(SavedSel);
            Doc.Caret = SavedCaret;
        }
        if (!WrapDeclined) ShowInfoMsg(NotFoundText);
    }
    // Closes the operation of the last pass. If that pass replaced nothing, it is empty and leaves
    // no undo step.
    if (Op) Op->Finish();
    // All passes are done, so the next command determines its scope afresh. FindNext, in contrast,
    // keeps the scope for its next call.
    State.SearchScope = 0;
    State.FindInProgress = false;
    LastCommand = Replace ? TSearchCommand::ReplaceAll : TSearchCommand::FindAll;
    LastCount = Count;
    return Count;
}

} // namespace mv
