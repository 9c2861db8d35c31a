// The undo steps that change formatting rather than text: paragraph formats, character
// formats, tab stops, list definitions, the style sheet, the default language, the
// hyphenation settings and the size or image of an embedded object. Each is made by the
// command with the new values, applied by calling its Redo and added to the open operation.
// Apart from the character-format step, Undo exchanges the saved values with the document's,
// so the same call also applies the step again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "document/Operations.h"
#include "foundation/DocPos.h"
#include "foundation/FormatDescr.h"
#include "foundation/Formats.h"
#include "foundation/Memory.h"

namespace mv {

class TDoc;
class TAutoList;
class TStyleList;
class TDocObject;
class TDocObjectImage;

// ---- Paragraph formats -----------------------------------------------------------------------

// A record per changed paragraph: paragraph index, pair count n, then n pairs (field number,
// value), 32 bits each. Before the step is applied the values are the new ones; afterwards
// they are the ones the paragraphs had.
class TFormatParsOperation : public TSubOperation {
public:
    using TPairs = std::vector<std::pair<int32_t, int32_t>>;

    explicit TFormatParsOperation(TDoc* Doc) : TSubOperation(Doc) {}
    void Undo() override;

    // Appends a paragraph's record; nothing for an empty pair list.
    void AddEntry(int32_t Par, const TPairs& Pairs);
    bool HasEntries() const { return Changes.Size > 0; }

    TMemory Changes;
};

// ---- Character formats ----------------------------------------------------------------------

// Applies a character format to a range, paragraph by paragraph. The first Redo works out the
// new text of every paragraph and keeps the text it had; from then on Undo and Redo exchange
// the two, so both directions restore every byte of the paragraphs.
class TFormatFontOperation : public TSubOperation {
public:
    TFormatFontOperation(TDoc* Doc, const TDocRange& Range, const TCharFormat& Format);
    void Undo() override;
    void Redo() override;
    // Once applied: true when no paragraph's text changed (the format was already there).
    bool ChangedNothing() const { return Applied && Saved.Size == 0; }

    // Records per paragraph that the step changed: paragraph index (32-bit), byte length of
    // the text that follows (32-bit), the text. It holds the texts the paragraphs do not
    // show at the moment.
    TMemory Saved;
    int32_t StartPar = 0, StartChar = 0;
    int32_t EndPar = 0, EndChar = 0;
    TCharFormat Format{};  // the format applied; NotSet fields stay as they are
    TCharFormat Running{}; // the format in force while a paragraph is walked
    uint8_t Applied = 0;   // the new texts have been worked out

private:
    bool SetsField(int n) const { return Format[n] != NotSet; }
    void ApplyPart(int32_t Par, int32_t From, int32_t To);
    void Exchange();
    // Layout and after-edit update once the texts changed (MarkSingle: a single changed
    // paragraph is also noted as the first changed one).
    void AfterChange(bool MarkSingle);
};

// ---- Tab stops ------------------------------------------------------------------------------

// What a change of tab stops asks for: the document's default tab width (NotSet: unchanged)
// and the tab table the paragraphs get (NotSet: none; -1 no stops of their own). The command
// fills Fragment with the paragraphs it formats.
struct TFormatTabsRequest {
    int32_t DefaultTab = NotSet;
    int32_t TabTable = NotSet;
    TCompoundFragment Fragment;
};

class TFormatTabsOperation : public TSubOperation {
public:
    TFormatTabsOperation(TDoc* Doc, int32_t DefaultTab, int32_t TabTable,
                         const TCompoundFragment& Fragment);
    void Undo() override;

    // True when applying it changed nothing (the same default width, no paragraph touched).
    bool ChangedNothing() const;

    std::unique_ptr<TOperation> Nested; // the paragraph-format steps; null until applied
    uint8_t Done = 0;
    int32_t DefaultTab = NotSet;
    int32_t TabTable = NotSet;
    TCompoundFragment Fragment;

private:
    bool NestedApplied = false;
    bool DefaultTabChanged = false;
};

// ---- List definitions -----------------------------------------------------------------------

// Exchanges the character format of one level of a list definition.
class TFormatListLevelOperation : public TSubOperation {
public:
    TFormatListLevelOperation(TDoc* Doc, TAutoList* List, int32_t Level, const TCharFormat& F)
        : TSubOperation(Doc), List(List), Level(Level), Format(F) {}
    void Undo() override;

    TAutoList* List;
    int32_t Level;
    TCharFormat Format;
};

// Exchanges a list definition of the document with another definition the step owns.
class TFormatAutoListOperation : public TSubOperation {
public:
    TFormatAutoListOperation(TDoc* Doc, TAutoList* List, std::unique_ptr<TAutoList> Other);
    ~TFormatAutoListOperation() override;
    void Undo() override;

    TAutoList* List;
    std::unique_ptr<TAutoList> Other;
};

// List definitions that joined the document: undo takes them out of its list (the step then
// owns them), redo puts them back where they stood.
class TAddListsOperation : public TSubOperation {
public:
    TAddListsOperation(TDoc* Doc, std::vector<TAutoList*> Added);
    ~TAddListsOperation() override;
    void Undo() override;
    void Redo() override;

    std::vector<TAutoList*> Added;
    // While undone: each definition taken out, with the index it had.
    std::vector<std::pair<size_t, std::unique_ptr<TAutoList>>> Removed;
};

// ---- The style sheet ------------------------------------------------------------------------

// A new style sheet and what to do with it.
class TFormatStyleListInfo {
public:
    TFormatStyleListInfo();
    ~TFormatStyleListInfo();
    TFormatStyleListInfo(const TFormatStyleListInfo&) = delete;
    TFormatStyleListInfo& operator=(const TFormatStyleListInfo&) = delete;

    std::unique_ptr<TStyleList> Styles; // the other style sheet; null for none
    std::vector<int32_t> Deleted;       // indices of deleted styles in the old sheet
    std::vector<int32_t> Changed;       // indices of changed styles in the old sheet
    int32_t StyleIndex = -1;            // a style to apply afterwards; -1 none
    uint8_t UpdateStyleFromSelection = 0;
    // Paragraphs of changed or deleted styles keep the direct formatting that the change of
    // style does not touch; otherwise they take the new style's formats whole.
    uint8_t KeepDirectFormatting = 0;
    // List definitions parallel to the document's (empty: lists unchanged).
    std::vector<std::unique_ptr<TAutoList>> Lists;
};

// Exchanges the document's style sheet with the info's and re-styles the paragraphs of
// deleted and changed styles (the re-styling is kept as a nested operation).
class TFormatStyleListOperation : public TSubOperation {
public:
    TFormatStyleListOperation(TDoc* Doc, std::unique_ptr<TFormatStyleListInfo> Info);
    ~TFormatStyleListOperation() override;
    void Undo() override;
    void Redo() override;

    std::unique_ptr<TOperation> Nested; // kind 8 "format document style list"
    uint8_t Done = 0;
    std::unique_ptr<TFormatStyleListInfo> Info;

    // The new index of every style of the old sheet (Info's, once exchanged).
    std::vector<int32_t> MapOldStyles() const;

private:
    void ExchangeStyles();
    void Restyle();
    void Refresh();
};

// ---- Document settings ----------------------------------------------------------------------

class TChangeDefLangOperation : public TSubOperation {
public:
    TChangeDefLangOperation(TDoc* Doc, int32_t Language) : TSubOperation(Doc), Language(Language) {}
    void Undo() override;
    int32_t Language;
};

class TChangeHyphOptionsOperation : public TSubOperation {
public:
    TChangeHyphOptionsOperation(TDoc* Doc, const std::array<int32_t, 3>& Settings)
        : TSubOperation(Doc), Settings(Settings) {}
    void Undo() override;
    std::array<int32_t, 3> Settings;
};

// ---- Embedded objects -----------------------------------------------------------------------

// Exchanges an object's size, scale and aspect lock.
class TFormatObjectOperation : public TSubOperation {
public:
    // Values: width, height, horizontal scale, vertical scale, aspect lock.
    TFormatObjectOperation(TDoc* Doc, TDocObject* Object, const std::array<int32_t, 5>& Values,
                           int32_t Par)
        : TSubOperation(Doc), Object(Object), Values(Values), Par(Par) {}
    void Undo() override;

    TDocObject* Object;
    std::array<int32_t, 5> Values;
    int32_t Par;
};

// Exchanges an object's image with another one the step owns.
class TChangeObjectImageOperation : public TSubOperation {
public:
    TChangeObjectImageOperation(TDoc* Doc, TDocObject* Object,
                                std::unique_ptr<TDocObjectImage> Image, int32_t Par);
    ~TChangeObjectImageOperation() override;
    void Undo() override;

    TDocObject* Object;
    std::unique_ptr<TDocObjectImage> Image;
    int32_t Par;
};

// ---- Helpers shared by the formatting commands ----------------------------------------------

// Renumbers the lists of a document when the list code is installed.
void RenumberLists(TDoc& Doc);
// True when two list definitions agree level by level (start numbers compared unless
// IgnoreStart).
bool SameListDefinition(const TAutoList& A, const TAutoList& B, bool IgnoreStart);
// The ranges a formatting command works on: Range alone when given, else a copy of Fragment
// (the document's selection when that is null too).
TCompoundFragment WorkingFragment(const TDoc& Doc, const TCompoundFragment* Fragment,
                                  const TDocRange* Range);
// The pending after-edit update keeps the document's selection (or, with Collapse, an empty
// one at the caret) and caret; the current step is merged into it.
void KeepSelectionInUpdate(TDoc& Doc, bool Collapse = false);

} // namespace mv
