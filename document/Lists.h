// List definitions: a bulleted, numbered or multilevel list with one or nine levels. A
// paragraph joins a list through its paragraph format (the list's handle and a level).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Formats.h"
#include "foundation/Memory.h"
#include "platform/base/Handles.h"
#include "platform/base/Types.h"

namespace mv {

class TDoc;
class TStyleList;

class TDocObject;

constexpr int ListLevelCount = 9;

// Numbering format codes of a level.
enum TListNumberFormat : int32_t {
    nfDecimal = 0,
    nfUpperRoman = 1,
    nfLowerRoman = 2,
    nfUpperLetter = 3,
    nfLowerLetter = 4,
    nfOrdinal = 5,
    nfCardinalText = 6,
    nfOrdinalText = 7,
    nfDecimalZero = 22,
    nfBullet = 23, // 23 and above (but 255) are bullets
    nfNone = 255,
};

// What follows the label.
enum TListFollow : uint8_t { lfTab = 0, lfSpace = 1, lfNothing = 2 };

// The kind of the list with this handle (paragraph-format field 16), -1 for none, and its
// level's first-line and left indents (false when unknown or unset). The start-up root gives
// them to the format descriptions and styles, which name lists by handle.
int32_t ListKindOfHandle(int32_t List);
bool ListIndentsOfHandle(int32_t List, int32_t Level, int32_t& First, int32_t& Left);

bool IsBulletFormat(int32_t Code);
bool IsNumberFormat(int32_t Code);

struct TListLevel {
    int32_t Start = 1;
    int32_t NumberFormat = nfDecimal;
    TDocObject* PictureBullet = nullptr; // owned by the document's objects
    TCharFormat CharFormat{};            // NotSet fields come from the paragraph
    TParFormat ParFormat{};
    uint8_t NumberAlignment = 0; // 0 left, 1 centred, 2 right
    WideString LevelText;        // codes 0..8 are placeholders of those levels
    uint8_t Follow = lfTab;
    uint8_t NoRestart = 0;
    uint8_t Legal = 0;
    // Old-style paragraph numbering: the texts before and after the number, and whether the
    // label shows the previous level's number before its own ("1.1").
    std::string TextBefore, TextAfter;
    uint8_t IncludePrevious = 0;
    uint8_t ReaderByte = 0;
    int32_t ReaderValue = 0;
    int32_t WorkSlot = 0;

    TListLevel();
};

class TAutoList {
public:
    TAutoList();
    TAutoList(const TAutoList&) = delete;
    TAutoList& operator=(const TAutoList&) = delete;

    int32_t ListId = 0;
    uint8_t SingleLevel = 0;
    std::array<TListLevel, ListLevelCount> Levels;
    std::vector<int32_t> OverrideIds;
    TMemory Counters; // 8-byte pairs (level, number) of the current numbering pass
    int32_t CounterCount = 0;
    int32_t InUse = 0;
    int32_t ExportNumber = 0;

    // The value kept in paragraph-format field 16.
    TObjectHandle Handle() const { return FHandle.Get(); }

    // Copies SingleLevel and the nine levels.
    void Assign(const TAutoList& Source);
    int32_t EffectiveLevel(int32_t Level) const {
        return SingleLevel
                   ? 0
                   : (Level < 0 ? 0 : (Level >= ListLevelCount ? ListLevelCount - 1 : Level));
    }
    const TListLevel& LevelOf(int32_t Level) const { return Levels[size_t(EffectiveLevel(Level))]; }
    // 0 bulleted, 1 numbered, 2 multilevel.
    int32_t GetKind() const;
    bool IsBulletLevel(int32_t Level) const { return IsBulletFormat(LevelOf(Level).NumberFormat); }
    bool IsNumberLevel(int32_t Level) const { return IsNumberFormat(LevelOf(Level).NumberFormat); }
    bool IsAllBullets() const;

private:
    TScopedHandle FHandle;
};

// Same SingleLevel and, for every level in use, the same start (unless IgnoreStart), format,
// label formats, alignment, text, follower, restart and legal flags and picture bullet (both
// none, or the same packed image bytes).
bool AutoListsEqual(const TAutoList& A, const TAutoList& B, bool IgnoreStart);

// Gives every style of Styles whose list format names a list definition that is not Doc's a
// copy of that definition made for Doc (picture bullets duplicated) and added to Doc's lists;
// styles that shared a source definition share its copy, and a style whose definition is
// missing keeps no list. Added (when given) receives the copies made.
void CopyImportedListsIntoDoc(TDoc& Doc, TStyleList& Styles,
                              std::vector<TAutoList*>* Added = nullptr);

// For each level whose placeholder occurs in a level text, in level order, one character
// whose code is the 1-based position of the placeholder's first occurrence (the files' level
// numbers data).
std::string BuildLevelNumbers(const WideString& LevelText);

// A typed label ("1.", "(a)", "iv)") read as a list number: the candidates' numbering formats
// and numbers (in the order decimal, leading zero, Roman, letters) and the label with its
// number replaced by the level-0 placeholder. False when the label is no number label.
bool ParseTypedListLabel(const WideString& Label, WideString& Pattern, std::vector<int32_t>& Kinds,
                         std::vector<int32_t>& Numbers);

} // namespace mv
