// The search and replace engine: finds text with the "^" codes, wildcards and typographic
// equivalences, character, paragraph and style formats, in a scope (the whole editable text, a
// selection, or the rest after a searched selection) with wrap-around, and replaces one match
// or all of them as one undoable command. Logic only: the Find / Replace window drives it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DocPos.h"
#include "foundation/Formats.h"
#include "platform/base/Types.h"

namespace mv {

class TDoc;
class TOperation;

// Option bits of a search.
enum TSearchOption : uint8_t {
    soCaseSensitive = 1,
    soWholeWords = 2,
    soBackward = 4,
};

// Codes of the search pattern that stand for classes of characters.
enum TSearchCode : char16_t {
    scAnyChar = 22,
    scAnyDigit = 23,
    scAnyLetter = 24,
    scFootnoteMark = 25,
    scEndnoteMark = 26,
};

// A format to search for or to apply: NotSet fields and an empty style name take no part.
struct TSearchFormat {
    TCharFormat Char;
    TParFormat Par;
    std::string StyleName;

    TSearchFormat();
    bool HasCharFields() const;
    bool HasParFields() const; // the style name counts
    bool IsEmpty() const { return !HasCharFields() && !HasParFields(); }
    void Clear() { *this = TSearchFormat(); }
};

// The highlight value of a search format that stands for "any highlight".
constexpr int32_t AnyHighlight = static_cast<int32_t>(0xFE000000u);

// A translated search text. A pattern holding paragraph ends or section breaks is cut after
// each of them into parts (start, length), each part ending with its code; the rest after the
// last such code, when not empty, is the last part. No codes: no parts.
struct TSearchPattern {
    WideString Text;
    struct TPart {
        int32_t Start = 0;
        int32_t Length = 0;
    };
    std::vector<TPart> Parts;

    std::u16string_view Part(size_t i) const {
        return std::u16string_view(Text).substr(size_t(Parts[i].Start), size_t(Parts[i].Length));
    }
};

TSearchPattern TranslateSearchText(std::u16string_view Text);
// The replacement text as UTF-16 for insertion ("^p" gives CR LF, find-only codes drop).
WideString TranslateReplaceText(std::u16string_view Text);

// The default word-separator table (1 marks a character that ends a word): the control codes,
// the space, the ASCII punctuation except the apostrophe, "&" and the grave accent, and some
// typographic signs.
const std::array<uint8_t, 256>& DefaultWordSeparatorTable();

// The state of searching one document: the scope of the running command and whether the
// selection was made by the last search.
struct TDocSearchState {
    uint8_t SearchScope = 0; // 0 whole editable text, 1 the selection, 2 the rest after it
    TCompoundFragment ScopeRanges;
    bool SelectedByFind = false;
    bool FindInProgress = false;
    // The selection the last search made; one the user makes afterwards is no found item.
    TCompoundFragment FoundSelection;

    // True while the document's selection is still the one the last search made.
    bool SelectionMadeBySearch(const TDoc& Doc) const;
};

// What the window remembers after a command (the window decides what Replace does next).
enum class TSearchCommand : uint8_t { None, Find, Replace, FindAll, ReplaceAll };

class TSearchEngine {
public:
    TSearchEngine(TDoc& Doc, TDocSearchState& State);

    // ---- Settings (owned by the Find / Replace window, copied in before a command) ----
    WideString SearchText;
    WideString ReplaceText;
    uint8_t Options = 0;
    TSearchFormat SearchFormat;
    TSearchFormat ReplaceFormat;
    // The window's scope choice: -1 not shown, 0 whole document, 1 selection.
    int ScopeChoice = -1;
    // The Find / Replace window is on screen: a found item is brought to the upper half of the
    // view, where the window standing over the document is less likely to hide it.
    bool WindowShown = false;
    // Yes answers to the wrap-around question during one command (the questions stop at 32).
    int32_t WrapQuestionCount = 0;
    // The user answered No to the last wrap-around question (no other answer is told then).
    bool WrapDeclined = false;
    TSearchCommand LastCommand = TSearchCommand::None;
    // The number of matches of the last Find All / Replace All.
    int32_t LastCount = 0;

    // ---- Matching ----
    bool CharMatches(char16_t PatternChar, char16_t TextChar, int32_t Par, int32_t Char) const;
    // Matches Pattern against Text forwards from Pos, or backwards ending at Pos; Length gets
    // the number of text characters covered (optional hyphens passed over included).
    bool MatchAt(std::u16string_view Pattern, std::u16string_view Text, int32_t Par, int32_t Pos,
                 bool Backward, int32_t& Length) const;
    bool FormatMatches(const TDocRange& Range);
    bool InSearchScope(const TDocPos& Pos) const;
    // The next match from Pos in the search direction within the scope. Pos is where the
    // search stopped.
    bool SearchFrom(const TSearchPattern& Pattern, TDocPos& Pos, TDocRange& Match);

    // ---- Scope ----
    uint8_t DetermineScope();
    void SetupScope();
    bool AskWrapAround();

    // ---- Commands ----
    // The exclusion position (when ExcludePar >= 0) rejects a match that holds it.
    void FindNext(int32_t ExcludePar = -1, int32_t ExcludeChar = -1);
    void ReplaceOne();
    // Find and Select All (Replace false) or Replace All; the number of matches.
    int32_t FindAll(bool Replace);
    void ApplyReplaceFormat(const TDocRange& Range);

    // The search can run: a search text or a search format.
    bool HasValidInput() const;

private:
    TDoc& Doc;
    TDocSearchState& State;
    std::array<uint8_t, 256> Separators{};
    uint32_t Lcid = 0;
    // The case-insensitive key of each pattern character (upper-cased once per command).
    mutable WideString UpperCache;
    mutable WideString UpperCacheSource;

    bool Backward() const { return (Options & soBackward) != 0; }
    // A position as its distance from the end of the editable range (paragraphs, then
    // characters from its paragraph's end), and back.
    struct TEdgeDistance {
        int32_t Pars = 0, Chars = 0;
    };
    TEdgeDistance DistanceFromEnd(const TDocPos& Pos) const;
    TDocPos PosFromEnd(const TEdgeDistance& D) const;
    bool IsSeparator(char16_t C) const { return Separators[C & 0xFF] != 0; }
    bool WordStartOk(std::u16string_view Text, int32_t Start) const;
    bool WordEndOk(std::u16string_view Text, int32_t End) const;
    bool SameLetter(char16_t P, char16_t T) const;
    bool NoteMarkMatches(bool Endnote, int32_t Par, int32_t Char) const;
    bool SearchTextEmpty() const;
    void PrepareCommand();
    bool SearchParts(const TSearchPattern& Pattern, TDocPos& Pos, TDocRange& Match);
    bool SearchSimple(const TSearchPattern& Pattern, TDocPos& Pos, TDocRange& Match);
    bool FormatRun(int32_t Par, int32_t Char, TDocRange& Match);
    void ScopeSpan(int32_t& FirstPar, int32_t& LastPar) const;
    bool StartAtEdge(const TDocPos& Start) const;
    void SelectMatch(const TDocRange& Match);
    bool HoldsLastMark(const TDocRange& Match);
    void ReplaceMatch(const TDocRange& Match, const TMemory& Text);
    const std::u16string_view ParText(int32_t Par);
    // Replace All keeps the text of the paragraph it is replacing in, patched after each
    // replacement, instead of having the paragraph rebuild it (and tidy its stored text) once
    // per match. Only while Replace All runs; PatchedPar -1 when none.
    int32_t PatchedPar = -1;
    WideString PatchedText;
    void PatchParText(const TDocRange& Match, WideString Old, const WideString& Replacement);
};

} // namespace mv
