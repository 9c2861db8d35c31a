// The undo steps that change fields: putting a field's marks into the text or taking them out
// (one mark, or both marks of a whole field, which then joins or leaves the field list),
// changing a field's code, and changing its type and code together. Every one of them is an
// exchange: the same call takes it back and applies it again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/Operations.h"

namespace mv {

class TDoc;
class TField;
class TPar;
struct TOpCall;

enum TFieldMarkFlags : uint8_t {
    fmStart = 1,
    fmEnd = 2,
    fmBoth = 3, // a whole field of the field list
};

// Field marks of a paragraph, in canonical form: the offset of the run of field marks at
// character Char (after the character before it) and the number of marks in that run.
int32_t FieldMarkRunAt(TPar& P, int32_t Char, int32_t* Count = nullptr);
// The byte offset of the field's start or end mark in the paragraph (-1 when there is none);
// Char and Skip (when given) receive the mark's character position and the number of field
// marks in front of it there.
int32_t FindFieldMark(TPar& P, const TField* Field, bool Start, int32_t* Char = nullptr,
                      int32_t* Skip = nullptr);

// Puts a field's marks into the text (Present 0) or takes them out (Present 1). Made with the
// state to leave and applied by its creator's call of Redo. Holding both marks of an absent
// field, the step owns the field.
class TInsDelFieldOperation : public TSubOperation {
public:
    // A step that puts in the marks of a field; with both marks it takes the field over.
    TInsDelFieldOperation(TDoc* Doc, std::unique_ptr<TField> NewField, uint8_t Marks,
                          int32_t StartPar, int32_t StartChar, int32_t StartSkip, int32_t EndPar,
                          int32_t EndChar, int32_t EndSkip);
    // A step that puts in or takes out marks of a field that stays where it is owned.
    TInsDelFieldOperation(TDoc* Doc, TField* Field, bool Present, uint8_t Marks, int32_t StartPar,
                          int32_t StartChar, int32_t StartSkip, int32_t EndPar, int32_t EndChar,
                          int32_t EndSkip);
    ~TInsDelFieldOperation() override;

    void Undo() override;

    uint8_t Present = 0;
    TField* Field = nullptr;
    uint8_t Marks = fmBoth;
    int32_t StartPar = 0, StartChar = 0, StartSkip = 0;
    int32_t EndPar = 0, EndChar = 0, EndSkip = 0;
    uint8_t KeepField = 0; // the step never frees the field

    // The field marks in front of one character, in text order (code and field handle).
    struct TMarkRun {
        int32_t Par = 0, Char = 0;
        std::vector<std::pair<uint8_t, int32_t>> Marks;
    };

private:
    void TakeOut();
    void PutIn();
    std::vector<TMarkRun> RunsAtMarks() const;
    std::unique_ptr<TField> Held; // the field while it is out of the field list
    // The runs at the step's marks as they stood before its last exchange: the next exchange
    // goes back to that state and puts them back in that order.
    std::vector<TMarkRun> RunsBefore;
};

// Exchanges a field's code with the one it holds.
class TEditFieldOperation : public TSubOperation {
public:
    TEditFieldOperation(TDoc* Doc, TField* Field, std::string Code)
        : TSubOperation(Doc), Field(Field), Code(std::move(Code)) {}
    void Undo() override;

    TField* Field;
    std::string Code;
};

// Exchanges a field's type and code with the ones it holds.
class TChangeFieldPropsOperation : public TSubOperation {
public:
    TChangeFieldPropsOperation(TDoc* Doc, TField* Field, uint8_t FieldType, std::string Code)
        : TSubOperation(Doc), Field(Field), FieldType(FieldType), Code(std::move(Code)) {}
    void Undo() override;

    TField* Field;
    uint8_t FieldType;
    std::string Code;
};

// Removes both marks of a field as one step (the paragraphs are where to look first); the
// caret and the after-edit update are the caller's.
void RemoveFieldMarks(TDoc& Doc, TField* Field, int32_t StartPar, int32_t EndPar);

// The methods of the field opcodes of TDoc::PerformOperation (edit field code, insert field,
// remove the chosen fields, change field types).
bool OpEditFieldCode(TDoc& Doc, TOpCall& Call);
bool OpInsertField(TDoc& Doc, TOpCall& Call);
bool OpRemoveFields(TDoc& Doc, TOpCall& Call);
bool OpChangeFieldTypes(TDoc& Doc, TOpCall& Call);

} // namespace mv
