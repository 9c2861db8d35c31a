// Undoable operations: every change of a document is one named operation that collects the
// steps applied to the document. Steps take themselves back (Undo) and apply themselves
// again (Redo); the operation undoes its steps last first and redoes them first first, and
// puts back the caret and selection of before or after.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/ConstTables.h"
#include "foundation/DocPos.h"
#include "foundation/WideStringList.h"

namespace mv {

class TDoc;
class TField;

// One applied change. Most steps exchange the state they hold with the document's, so the
// same call takes them back and applies them again.
class TSubOperation {
public:
    explicit TSubOperation(TDoc* Doc) : Doc(Doc) {}
    virtual ~TSubOperation() = default;
    TSubOperation(const TSubOperation&) = delete;
    TSubOperation& operator=(const TSubOperation&) = delete;

    virtual void Undo() = 0;
    virtual void Redo() { Undo(); }

    TDoc* const Doc;
};

// OperationNames (the 64 names of the kinds) is one of the built-in text tables.
constexpr int OperationNameCount = 64;
// The name of a kind ("operation" for kinds outside the table).
std::string_view OperationName(int Kind);

// Operation kinds that the core refers to.
enum TOperationKind : uint8_t {
    okNeutral = 0,
    okPaste = 13,
    okTextInput = 15,
    okDeleteText = 20,
    okDragDrop = 21,
    okChangeLanguage = 40,
    okFormatSections = 44,
    okRemoveFields = 50,
};

// The serial number counter of the program run (the last number given).
uint32_t LastOperationSerial();

class TOperation {
public:
    TOperation(TDoc* Doc, int Kind);
    ~TOperation();
    TOperation(const TOperation&) = delete;
    TOperation& operator=(const TOperation&) = delete;

    std::unique_ptr<TWideStringList> FieldResultsBefore;
    std::unique_ptr<TWideStringList> FieldResultsAfter;
    TField* HeaderFooterBefore = nullptr;
    TField* HeaderFooterAfter = nullptr;
    uint32_t SerialNumber = 0;
    uint8_t TypedWordChar = 0;
    uint8_t TypedSeparator = 0;
    uint8_t GroupCategory = 0; // 0 typing, 1 deleting
    uint8_t UndoWithPrevious = 0;
    std::vector<std::unique_ptr<TSubOperation>> SubOperations;
    TDoc* Doc = nullptr;
    uint8_t Kind = 0;
    TCompoundFragment SelBefore;
    TCompoundFragment SelAfter;
    TDocPos CaretBefore;
    TDocPos CaretAfter;
    uint8_t FollowCaret = 0;
    TOperation* Partner = nullptr;
    TDoc* ActivateAfterUndo = nullptr;
    TDoc* ActivateAfterRedo = nullptr;

    bool IsEmpty() const { return SubOperations.empty(); }
    bool IsLarge() const { return SubOperations.size() > 49; }
    void Finish();
    void TakeFieldResults(TWideStringList& List);
    void RestoreFieldResults(const TWideStringList* List, TField* Area);
    void Undo() { Replay(false); }
    void Redo() { Replay(true); }
    // Links two operations of different documents (drag and drop between them).
    static void LinkPartners(TOperation& Source, TOperation& Target);

private:
    // Undo (steps last first) or redo (first first), with the field results, the caret rule,
    // the progress display, the update to show and the partner in the other document.
    void Replay(bool Redoing);
};

} // namespace mv
