// The one door through which windows, commands, dialogs, panels and proofing change a
// document: an opcode (0 to 58) with its arguments. TDoc::PerformOperation wraps the change in
// one undoable operation, runs the opcode's method, carries out the after-edit update and
// records the operation under the name of its kind; some opcodes run a linked follow-up.
//
// Arguments are typed: each opcode has a signature (the kinds of its arguments, in order,
// and which of them may be left out), checked before anything runs. Methods that belong to
// editing code built later are registered by that code (RegisterOperationMethod); until then
// the opcode answers NotAvailable and changes nothing.
#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "document/Fields.h"
#include "foundation/DocPos.h"
#include "foundation/Formats.h"
#include "foundation/Memory.h"

namespace mv {

class TDoc;

enum class TPerformStatus : uint8_t {
    Recorded,       // the document changed and the operation is in the undo list
    Applied,        // the document changed; it keeps no undo (state flag 60), nothing recorded
    NothingChanged, // the method changed nothing; the empty operation was freed
    NotAvailable,   // the opcode's method is not part of the program (yet)
    BadArguments,   // the arguments do not match the opcode's signature
    UnknownOpcode,  // no such opcode
};

struct TPerformResult {
    TPerformStatus Status = TPerformStatus::NothingChanged;
    bool Recorded() const { return Status == TPerformStatus::Recorded; }
    bool Changed() const {
        return Status == TPerformStatus::Recorded || Status == TPerformStatus::Applied;
    }
};

// Kinds of arguments.
enum class TArgKind : uint8_t {
    Int,        // int32_t
    Word,       // uint16_t (edit flags and other 16-bit words)
    Byte,       // uint8_t
    String,     // std::string
    Pos,        // TDocPos
    Range,      // TDocRange
    Fragment,   // TCompoundFragment* (the document's own selection may be passed)
    Text,       // const TMemory* (the caller keeps it)
    CharFormat, // TCharFormat
    ParFormat,  // TParFormat
    PageSetup,  // TPageSetup
    TypeSet,    // TFieldTypeSet
    Record,     // a record of the method's own type, held by value in std::any
};

// One argument; std::monostate stands for an argument left out (nil).
using TOpArg = std::variant<std::monostate, int32_t, uint16_t, uint8_t, std::string, TDocPos,
                            TDocRange, TCompoundFragment*, const TMemory*, TCharFormat, TParFormat,
                            TPageSetup, TFieldTypeSet, std::any>;

struct TOpArgs {
    std::vector<TOpArg> Items;

    TOpArgs() = default;
    TOpArgs(std::initializer_list<TOpArg> L) : Items(L) {}
    size_t Count() const { return Items.size(); }
    template <class T> const T& Get(size_t i) const { return std::get<T>(Items[i]); }
    template <class T> const T* GetIf(size_t i) const {
        return i < Items.size() ? std::get_if<T>(&Items[i]) : nullptr;
    }
    bool IsNil(size_t i) const {
        return i >= Items.size() || std::holds_alternative<std::monostate>(Items[i]);
    }
};

constexpr uint8_t MaxOpcode = 58;

// What a method gets and gives: its arguments, and results the wrap-up reads.
struct TOpCall {
    uint8_t Opcode = 0;
    const TOpArgs& Args;
    bool SortFoundDuplicates = false; // opcode 21
    int32_t EntryCount = 0;           // opcode 37: entries of the table of contents
    TField* NewField = nullptr;       // opcode 39
    TCharFormat SavedTypingFormat{};  // opcode 45
    std::vector<TField*> TocBookmarks; // opcode 38: the bookmarks of the removed table
};

// A method returns false when it is not able to run the request at all (nothing changed).
using TOpMethod = bool (*)(TDoc&, TOpCall&);
void RegisterOperationMethod(uint8_t Opcode, TOpMethod Method);
bool IsOperationAvailable(uint8_t Opcode);

// The opcode's operation kind before overrides (the kind can depend on an argument).
int OperationKindOf(uint8_t Opcode, const TOpArgs& Args);
// Checks the arguments against the opcode's signature.
bool CheckOperationArgs(uint8_t Opcode, const TOpArgs& Args);

// The opcodes of PerformOperation, in the order of the opcode table (PerformOp.cpp).
enum TOpcode : uint8_t {
    opChangePageSettings = 0,
    opFormatParagraph = 1,
    opFormatFont = 2,
    opStepCharFormat = 3,
    opFormatBrush = 4,
    opShrinkPageCount = 5,
    opFormatTabs = 6,
    opResetToStyleFormat = 7,
    opStepParFormat = 8,
    opApplyStyle = 9,
    opFormatStyleList = 10,
    opUpdateStyle = 11,
    opTypeText = 12,
    opTypeFormattedText = 13,
    opPasteDididoVori = 14,
    opDeleteText = 15,
    opReplaceRangeText = 16,
    opMoveText = 17,
    opDuplicateText = 18,
    opJoinParagraphs = 19,
    opSplitParagraphs = 20,
    opSortParagraphs = 21,
    opMoveParagraphs = 22,
    opFormatPictures = 23,
    opConvertText = 24,
    opChangeDefaultLanguage = 25,
    opClickAndTypeFormat = 26,
    opAutoCorrectTyping = 27,
    opApplyAutoCorrectRule = 28,
    opFormatSections = 29,
    opInsertBookmark = 30,
    opRemoveBookmark = 31,
    opEditFieldCode = 32,
    opDeactivateHyperlink = 33,
    opDeactivateHyperlinks = 34,
    opInsertHyperlink = 35,
    opShowHyperlinkAddresses = 36,
    opTableOfContents = 37,
    opRemoveTableOfContents = 38,
    opInsertField = 39,
    opUpdateFields = 40,
    opRemoveFields = 41,
    opChangeSectionBreak = 42,
    opSameAsPrevious = 43,
    opAssignSection = 44,
    opInsertSymbol = 45,
    opPageNumbers = 46,
    opEnvelope = 47,
    opHyphenationOptions = 48,
    opChangeFieldTypes = 49,
    opApplyList = 50,
    opRemoveList = 51,
    opDeleteList = 52,
    opApplyListCopy = 53,
    opReducePictureColors = 54,
    opScaleListNumberFont = 55,
    opChangeListDefinition = 56,
    opInsertNote = 57,
    opConvertNotes = 58,
};
static_assert(opConvertNotes == MaxOpcode);

} // namespace mv
