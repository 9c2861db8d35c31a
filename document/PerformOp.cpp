#include "document/PerformOp.h"

#include <array>
#include <cstring>

#include "document/Bookmarks.h"
#include "document/CommandMethods.h"
#include "document/Doc.h"
#include "document/FieldSteps.h"
#include "document/FormatSteps.h"
#include "document/Lists.h"
#include "document/ObjectCommands.h"
#include "document/Operations.h"
#include "document/PostActions.h"
#include "document/ReplaceText.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"

namespace mv {

namespace {

// One row of the opcode table: the operation kind and the signature. Signature letters:
// i int, w 16-bit word, b byte, s string, p position, r range, f fragment, t text buffer,
// c character format, a paragraph format, g page setup, y field-type set, x record; a '?'
// after a letter allows the argument to be left out.
struct TOpcodeRow {
    uint8_t Kind;
    const char* Signature;
};

constexpr std::array<TOpcodeRow, MaxOpcode + 1> OpcodeTable = {{
    {1, "gr"},        // 0 change page settings
    {5, "f?r?a"},     // 1 format paragraph
    {9, "f?r?cb"},    // 2 font format
    {9, "ii"},        // 3 step a character format field
    {10, "cas?"},     // 4 format brush
    {4, ""},          // 5 shrink page count
    {6, "x"},         // 6 format tabs
    {5, "f?r?b"},     // 7 reset to the style's format (kind by argument 2)
    {5, "f?r?bi"},    // 8 step a paragraph format (kind by argument 2)
    {7, "ib"},        // 9 apply style
    {7, "x"},         // 10 format the style list (kind by the record)
    {28, "i"},        // 11 update style
    {15, "tiw"},      // 12 text input, paragraph-stream text
    {15, "tw"},       // 13 text input, typed text
    {13, ""},         // 14 paste the Didido Vori
    {20, "f?ppw"},    // 15 delete text
    {15, "pptw"},     // 16 replace a range by typed text
    {21, "f?pppw"},   // 17 move text
    {24, "f?pppw"},   // 18 duplicate text
    {25, "ii"},       // 19 join paragraphs
    {26, "ii"},       // 20 split paragraphs
    {27, "iib"},      // 21 sort paragraphs
    {61, "i"},        // 22 move paragraphs
    {37, "xx?"},      // 23 format pictures
    {29, "x?x?bwx?"}, // 24 convert text (kind 29 + argument 2)
    {41, "i"},        // 25 change default language
    {42, "x"},        // 26 Click & Type formatting
    {43, "bp"},       // 27 autocorrect after typing
    {43, "xb"},       // 28 apply an autocorrect rule
    {44, "xx"},       // 29 format sections
    {45, "s"},        // 30 insert bookmark
    {45, "s"},        // 31 remove bookmark
    {0, "xs"},        // 32 edit field code
    {46, ""},         // 33 deactivate the hyperlink at the caret
    {47, ""},         // 34 deactivate the listed hyperlinks
    {46, "ss"},       // 35 insert hyperlink
    {46, ""},         // 36 show hyperlink addresses
    {48, "x"},        // 37 table of contents
    {50, ""},         // 38 remove the table of contents
    {49, "bs"},       // 39 insert field
    {51, "f?r?y"},    // 40 update fields
    {50, ""},         // 41 remove the chosen fields
    {52, "ib"},       // 42 change section break
    {54, ""},         // 43 same as previous
    {44, "xx"},       // 44 assign section
    {16, "isb"},      // 45 insert symbol
    {55, "x"},        // 46 page numbers
    {56, "ssb"},      // 47 envelope
    {59, "x"},        // 48 hyphenation options
    {51, "xbx"},      // 49 change field types
    {60, "x"},        // 50 apply list
    {60, ""},         // 51 remove list
    {60, "x"},        // 52 delete list
    {60, "x"},        // 53 apply list copy
    {37, "b"},        // 54 reduce picture colours
    {60, "bx"},       // 55 scale list number font
    {60, "xx"},       // 56 change list definition
    {62, "x"},        // 57 insert note
    {62, "x"},        // 58 convert notes
}};

bool ArgMatches(char Letter, const TOpArg& A) {
    switch (Letter) {
    case 'i':
        return std::holds_alternative<int32_t>(A);
    case 'w':
        return std::holds_alternative<uint16_t>(A);
    case 'b':
        return std::holds_alternative<uint8_t>(A);
    case 's':
        return std::holds_alternative<std::string>(A);
    case 'p':
        return std::holds_alternative<TDocPos>(A);
    case 'r':
        return std::holds_alternative<TDocRange>(A);
    case 'f':
        return std::holds_alternative<TCompoundFragment*>(A) &&
               std::get<TCompoundFragment*>(A) != nullptr;
    case 't':
        return std::holds_alternative<const TMemory*>(A) && std::get<const TMemory*>(A) != nullptr;
    case 'c':
        return std::holds_alternative<TCharFormat>(A);
    case 'a':
        return std::holds_alternative<TParFormat>(A);
    case 'g':
        return std::holds_alternative<TPageSetup>(A);
    case 'y':
        return std::holds_alternative<TFieldTypeSet>(A);
    case 'x':
        return std::holds_alternative<std::any>(A) && std::get<std::any>(A).has_value();
    default:
        return false;
    }
}

std::array<TOpMethod, MaxOpcode + 1>& Methods();

// ---- Built-in methods ---------------------------------------------------------------------------

TCompoundFragment* FragmentArg(const TOpArgs& A, size_t i) {
    const auto* F = A.GetIf<TCompoundFragment*>(i);
    return F ? *F : nullptr;
}
const TDocRange* RangeArg(const TOpArgs& A, size_t i) {
    return A.GetIf<TDocRange>(i);
}

bool OpFormatParagraph(TDoc& D, TOpCall& C) {
    D.FormatParagraphs(FragmentArg(C.Args, 0), RangeArg(C.Args, 1), C.Args.Get<TParFormat>(2));
    return true;
}
bool OpFormatFont(TDoc& D, TOpCall& C) {
    D.FormatFont(FragmentArg(C.Args, 0), RangeArg(C.Args, 1), C.Args.Get<uint8_t>(3),
                 C.Args.Get<TCharFormat>(2));
    return true;
}
bool OpStepCharFormat(TDoc& D, TOpCall& C) {
    D.StepCharFormat(D.Selection.get(), nullptr, C.Args.Get<int32_t>(0), C.Args.Get<int32_t>(1));
    return true;
}
bool OpFormatBrush(TDoc& D, TOpCall& C) {
    D.ApplyFormatBrush(C.Args.Get<TCharFormat>(0), C.Args.Get<TParFormat>(1),
                       C.Args.GetIf<std::string>(2));
    return true;
}
bool OpFormatTabs(TDoc& D, TOpCall& C) {
    const auto* R = std::any_cast<TFormatTabsRequest>(&C.Args.Get<std::any>(0));
    if (!R) return false;
    TFormatTabsRequest Request = *R;
    D.FormatTabs(Request);
    return true;
}
bool OpChangePageSettings(TDoc& D, TOpCall& C) {
    D.ChangePageSettings(C.Args.Get<TPageSetup>(0), C.Args.Get<TDocRange>(1));
    return true;
}
// The record travels as a shared pointer (arguments stay the caller's); its contents move
// into the operation, which owns the exchanged style sheet from then on.
bool OpFormatStyleList(TDoc& D, TOpCall& C) {
    const auto* Shared =
        std::any_cast<std::shared_ptr<TFormatStyleListInfo>>(&C.Args.Get<std::any>(0));
    if (!Shared || !*Shared) return false;
    TFormatStyleListInfo& From = **Shared;
    auto Info = std::make_unique<TFormatStyleListInfo>();
    Info->Styles = std::move(From.Styles);
    Info->Deleted = std::move(From.Deleted);
    Info->Changed = std::move(From.Changed);
    Info->StyleIndex = From.StyleIndex;
    Info->UpdateStyleFromSelection = From.UpdateStyleFromSelection;
    Info->KeepDirectFormatting = From.KeepDirectFormatting;
    Info->Lists = std::move(From.Lists);
    D.FormatStyleList(D.Selection.get(), nullptr, std::move(Info));
    return true;
}
bool OpResetToStyle(TDoc& D, TOpCall& C) {
    D.ResetToStyleFormat(FragmentArg(C.Args, 0), RangeArg(C.Args, 1), C.Args.Get<uint8_t>(2));
    return true;
}
bool OpStepParFormat(TDoc& D, TOpCall& C) {
    D.StepParFormat(FragmentArg(C.Args, 0), RangeArg(C.Args, 1), C.Args.Get<uint8_t>(2),
                    C.Args.Get<int32_t>(3));
    return true;
}
bool OpApplyStyle(TDoc& D, TOpCall& C) {
    D.ApplyStyle(D.Selection.get(), nullptr, C.Args.Get<int32_t>(0), C.Args.Get<uint8_t>(1) != 0,
                 nullptr, nullptr);
    return true;
}
bool OpUpdateStyle(TDoc& D, TOpCall& C) {
    D.UpdateStyleFromSelection(C.Args.Get<int32_t>(0));
    return true;
}
bool OpTypeText(TDoc& D, TOpCall& C) {
    D.UpdateInsertFormat(D.Caret, false);
    D.TypeText(*C.Args.Get<const TMemory*>(0), C.Args.Get<int32_t>(1), C.Args.Get<uint16_t>(2));
    return true;
}
bool OpTypeFormattedText(TDoc& D, TOpCall& C) {
    D.UpdateInsertFormat(D.Caret, false);
    D.TypeFormattedText(*C.Args.Get<const TMemory*>(0), C.Args.Get<uint16_t>(1));
    return true;
}
bool OpDeleteText(TDoc& D, TOpCall& C) {
    D.DeleteText(FragmentArg(C.Args, 0), C.Args.Get<TDocPos>(1), C.Args.Get<TDocPos>(2),
                 C.Args.Get<uint16_t>(3));
    return true;
}
bool OpReplaceRangeText(TDoc& D, TOpCall& C) {
    D.ReplaceRangeText(C.Args.Get<TDocPos>(0), C.Args.Get<TDocPos>(1),
                       *C.Args.Get<const TMemory*>(2), C.Args.Get<uint16_t>(3));
    return true;
}
bool OpMoveText(TDoc& D, TOpCall& C) {
    return D.MoveText(FragmentArg(C.Args, 0), C.Args.Get<TDocPos>(1), C.Args.Get<TDocPos>(2),
                      C.Args.Get<TDocPos>(3), C.Args.Get<uint16_t>(4));
}
bool OpDuplicateText(TDoc& D, TOpCall& C) {
    return D.DuplicateText(FragmentArg(C.Args, 0), C.Args.Get<TDocPos>(1), C.Args.Get<TDocPos>(2),
                           C.Args.Get<TDocPos>(3), C.Args.Get<uint16_t>(4));
}
bool OpUpdateFields(TDoc& D, TOpCall& C) {
    D.UpdateFields(FragmentArg(C.Args, 0), RangeArg(C.Args, 1), C.Args.Get<TFieldTypeSet>(2));
    return true;
}
bool OpInsertSymbol(TDoc& D, TOpCall& C) {
    C.SavedTypingFormat = D.TypingFormat;
    D.InsertSymbol(C.Args.Get<int32_t>(0), C.Args.Get<std::string>(1), C.Args.Get<uint8_t>(2));
    return true;
}

// List opcodes: a list travels as a TAutoList* (of this document) in the record, a new
// definition as a TAutoList* or const TAutoList*; opcode 55's second record may be a bool*
// that receives whether a size changed.
TAutoList* ListArg(TDoc& D, const TOpArgs& A, size_t i) {
    const auto* P = std::any_cast<TAutoList*>(&A.Get<std::any>(i));
    if (!P || !*P) return nullptr;
    for (const auto& L : D.Lists)
        if (L.get() == *P) return *P;
    return nullptr;
}
bool OpApplyList(TDoc& D, TOpCall& C) {
    TAutoList* L = ListArg(D, C.Args, 0);
    if (!L) return false;
    D.ApplyList(L);
    return true;
}
bool OpRemoveList(TDoc& D, TOpCall&) {
    D.RemoveListFromSelection();
    return true;
}
bool OpDeleteList(TDoc& D, TOpCall& C) {
    TAutoList* L = ListArg(D, C.Args, 0);
    if (!L) return false;
    D.DeleteList(L);
    return true;
}
bool OpApplyListCopy(TDoc& D, TOpCall& C) {
    TAutoList* L = ListArg(D, C.Args, 0);
    if (!L) return false;
    D.ApplyListCopy(L);
    return true;
}
bool OpScaleListNumberFont(TDoc& D, TOpCall& C) {
    bool Changes = false;
    D.ScaleListNumberFont(C.Args.Get<uint8_t>(0) != 0, Changes, true);
    if (auto* Out = std::any_cast<bool*>(&C.Args.Get<std::any>(1)); Out && *Out) **Out = Changes;
    return true;
}
bool OpChangeListDefinition(TDoc& D, TOpCall& C) {
    TAutoList* L = ListArg(D, C.Args, 0);
    const std::any& Def = C.Args.Get<std::any>(1);
    const TAutoList* New = nullptr;
    if (const auto* P = std::any_cast<TAutoList*>(&Def))
        New = *P;
    else if (const auto* Q = std::any_cast<const TAutoList*>(&Def))
        New = *Q;
    if (!L || !New) return false;
    D.ChangeListDefinition(L, *New);
    return true;
}

// Section opcodes: 29 takes the range and the section format, 44 the target and the source
// section, as records.
bool OpFormatSections(TDoc& D, TOpCall& C) {
    const auto* R = std::any_cast<TDocRange>(&C.Args.Get<std::any>(0));
    const auto* F = std::any_cast<TSectionFormat>(&C.Args.Get<std::any>(1));
    if (!R || !F) return false;
    D.FormatSections(*R, *F);
    return true;
}
bool OpChangeSectionBreak(TDoc& D, TOpCall& C) {
    D.ChangeSectionBreak(C.Args.Get<int32_t>(0), C.Args.Get<uint8_t>(1));
    return true;
}
bool OpSameAsPrevious(TDoc& D, TOpCall&) {
    D.ToggleSameAsPrevious();
    return true;
}
bool OpAssignSection(TDoc& D, TOpCall& C) {
    const auto* Target = std::any_cast<TSection*>(&C.Args.Get<std::any>(0));
    const auto* Source = std::any_cast<TSection*>(&C.Args.Get<std::any>(1));
    if (!Target || !Source || !*Target || !*Source) return false;
    D.AssignSection(*Target, *Source);
    return true;
}

std::array<TOpMethod, MaxOpcode + 1>& Methods() {
    static std::array<TOpMethod, MaxOpcode + 1> Table = [] {
        std::array<TOpMethod, MaxOpcode + 1> T{};
        // Opcode 0 (page settings) is registered by the page-settings code.
        T[opChangePageSettings] = &OpChangePageSettings;
        T[opFormatParagraph] = &OpFormatParagraph;
        T[opFormatFont] = &OpFormatFont;
        T[opStepCharFormat] = &OpStepCharFormat;
        T[opFormatBrush] = &OpFormatBrush;
        T[opFormatTabs] = &OpFormatTabs;
        T[opResetToStyleFormat] = &OpResetToStyle;
        T[opStepParFormat] = &OpStepParFormat;
        T[opApplyStyle] = &OpApplyStyle;
        T[opFormatStyleList] = &OpFormatStyleList;
        T[opUpdateStyle] = &OpUpdateStyle;
        T[opTypeText] = &OpTypeText;
        T[opTypeFormattedText] = &OpTypeFormattedText;
        T[opDeleteText] = &OpDeleteText;
        T[opReplaceRangeText] = &OpReplaceRangeText;
        T[opMoveText] = &OpMoveText;
        T[opDuplicateText] = &OpDuplicateText;
        T[opInsertSymbol] = &OpInsertSymbol;
        T[opApplyList] = &OpApplyList;
        T[opRemoveList] = &OpRemoveList;
        T[opDeleteList] = &OpDeleteList;
        T[opApplyListCopy] = &OpApplyListCopy;
        T[opScaleListNumberFont] = &OpScaleListNumberFont;
        T[opChangeListDefinition] = &OpChangeListDefinition;
        T[opFormatSections] = &OpFormatSections;
        T[opChangeSectionBreak] = &OpChangeSectionBreak;
        T[opSameAsPrevious] = &OpSameAsPrevious;
        T[opAssignSection] = &OpAssignSection;
        T[opEditFieldCode] = &OpEditFieldCode;
        T[opInsertField] = &OpInsertField;
        T[opRemoveFields] = &OpRemoveFields;
        T[opChangeFieldTypes] = &OpChangeFieldTypes;
        T[opInsertBookmark] = &OpInsertBookmark;
        T[opRemoveBookmark] = &OpRemoveBookmark;
        T[opDeactivateHyperlink] = &OpDeactivateHyperlink;
        T[opDeactivateHyperlinks] = &OpDeactivateHyperlinks;
        T[opInsertHyperlink] = &OpInsertHyperlink;
        T[opShowHyperlinkAddresses] = &OpShowHyperlinkAddresses;
        T[opUpdateFields] = &OpUpdateFields;
        T[opFormatPictures] = &OpFormatPictures;
        T[opReducePictureColors] = &OpReducePictureColors;
        // The document commands register their own opcodes.
        RegisterPageCommandMethods(T);
        RegisterHeaderFooterMethods(T);
        RegisterNoteMethods(T);
        RegisterTocMethods(T);
        RegisterParagraphMethods(T);
        RegisterConvertTextMethods(T);
        RegisterSmallCommandMethods(T);
        RegisterDididoVoriMethods(T);
        return T;
    }();
    return Table;
}

void RunFollowUp(TDoc& Doc, TOpCall& C) {
    switch (C.Opcode) {
    case opFormatFont:
    case opChangeDefaultLanguage:
        ProofingServices().RestartBackgroundSpellcheck(Doc);
        break;
    case opInsertField:
        if (C.NewField) {
            TFieldTypeSet Types;
            Types.set(C.NewField->FieldType);
            // Positions are derived: the new field's range is read up to date.
            PerformLinked(Doc, opUpdateFields, 49,
                          TOpArgs{std::monostate{}, Doc.GetFieldRange(C.NewField), Types});
            // An enclosing field of the same type is updated with the new one and may take
            // it into its own result; the new field's range is stale then, and the caret
            // stays where that update left it.
            if (!Doc.HasField(C.NewField)) break;
            const TDocPos End = Doc.GetFieldRange(C.NewField).To;
            Doc.SetCaretAt(End.Par, End.Char, 0, 0);
            // The caret as placed, so that redo gives back exactly this one.
            if (TOperation* Op = Doc.LastOperation()) Op->CaretAfter = Doc.Caret;
        }
        break;
    case opClickAndTypeFormat:
        Doc.SetFlag(dfClickAndTypeRecorded);
        break;
    case opTableOfContents:
        TocFollowUp(Doc, C);
        break;
    case opPageNumbers:
        PageNumbersFollowUp(Doc, C);
        break;
    case opInsertSymbol: {
        // Only the typing format changes back: the selection is empty now.
        const bool Old = Options.Edit.FmtWithoutSel;
        Options.Edit.FmtWithoutSel = false;
        Doc.FormatFont(Doc.Selection.get(), nullptr, 0, C.SavedTypingFormat);
        Options.Edit.FmtWithoutSel = Old;
        break;
    }
    default:
        break;
    }
}

const char* const EmptyTocMessage =
    "Mervolin found no paragraph associated with \"Heading\" styles in this document.\r"
    "The Table Of Contents for this document could not be created.\r\r"
    "Note: Mervolin scans for \"Heading\" styles starting from current cursor position\r"
    "down to end of documents, or till another Table Of Contents is encountered.\r"
    "You might need to re-position the cursor to a proper location,\r"
    "or create \"Heading\" style associations for this document.";

const char* const DuplicatesQuestion =
    "The current selection includes several paragraphs with identical text. Would you like "
    "Mervolin to select all the duplicate items?";

void AskToSelectDuplicates(TDoc& Doc, const TOpArgs& Args) {
    const int32_t First = Args.Get<int32_t>(0), Last = Args.Get<int32_t>(1);
    std::vector<int32_t> Dups;
    for (int32_t p = std::max(1, First + 1); p <= Last && p < Doc.ParCount(); ++p) {
        TPar& A = Doc.Par(p - 1);
        TPar& B = Doc.Par(p);
        if (A.Chars.Size != B.Chars.Size ||
            std::memcmp(A.Chars.Data, B.Chars.Data, size_t(A.Chars.Size)) != 0)
            continue;
        // Characters of Unicode records share one byte in the buffer: their texts decide.
        A.BuildWideText();
        B.BuildWideText();
        if (A.WideText() == B.WideText()) Dups.push_back(p);
    }
    if (Dups.empty()) return;
    if (ShowOptionalMsgDlg(DuplicatesQuestion, mtConfirmation, 43) != mrYes) return;
    Doc.SetCaretAt(Dups.front(), 0, 0, 0);
    Doc.Selection->SetCount(int32_t(Dups.size()));
    for (size_t i = 0; i < Dups.size(); ++i)
        MakeRange(Dups[i], 0, Dups[i], Doc.Par(Dups[i]).CharCount(),
                  *Doc.Selection->Ranges(int32_t(i)));
    Doc.Selection->Normalize();
    Doc.UpdateCurrentFormat();
    MainWindowRefresh().RequestUpdateUI();
    PagePainting().RepaintView(Doc);
}

} // namespace

TPerformResult PerformLinked(TDoc& Doc, uint8_t Opcode, uint8_t Kind, const TOpArgs& Args) {
    TPerformResult R;
    {
        TOpKindScope Named(Doc, Kind);
        R = Doc.PerformOperation(Opcode, Args);
    }
    if (R.Recorded())
        if (TOperation* Op = Doc.LastOperation()) Op->UndoWithPrevious = 1;
    return R;
}

void RegisterOperationMethod(uint8_t Opcode, TOpMethod Method) {
    if (Opcode <= MaxOpcode) Methods()[Opcode] = Method;
}

bool IsOperationAvailable(uint8_t Opcode) {
    return Opcode <= MaxOpcode && Methods()[Opcode] != nullptr;
}

int OperationKindOf(uint8_t Opcode, const TOpArgs& Args) {
    if (Opcode > MaxOpcode) return okNeutral;
    switch (Opcode) {
    case opResetToStyleFormat:
        if (const uint8_t* B = Args.GetIf<uint8_t>(2)) return *B == 0 ? 5 : 9;
        break;
    case opStepParFormat:
        if (const uint8_t* B = Args.GetIf<uint8_t>(2)) return *B == 6 || *B == 7 ? 60 : 5;
        break;
    case opConvertText:
        if (const uint8_t* B = Args.GetIf<uint8_t>(2)) return 29 + std::min<int>(*B, 7);
        break;
    default:
        break;
    }
    return OpcodeTable[Opcode].Kind;
}

bool CheckOperationArgs(uint8_t Opcode, const TOpArgs& Args) {
    if (Opcode > MaxOpcode) return false;
    const char* S = OpcodeTable[Opcode].Signature;
    size_t i = 0;
    size_t Required = 0, Total = 0;
    for (const char* p = S; *p; ++p)
        if (*p != '?') {
            ++Total;
            if (p[1] != '?') Required = Total;
        }
    // Trailing optional arguments may be left off entirely (opcode 24 with four).
    if (Args.Count() < Required || Args.Count() > Total) return false;
    for (const char* p = S; *p && i < Args.Count(); ++p) {
        if (*p == '?') continue;
        const bool Optional = p[1] == '?';
        const TOpArg& A = Args.Items[i++];
        if (Optional && std::holds_alternative<std::monostate>(A)) continue;
        if (!ArgMatches(*p, A)) return false;
    }
    return true;
}

TPerformResult TDoc::PerformOperation(uint8_t Opcode, const TOpArgs& Args) {
    TPerformResult Result;
    // The arguments are checked before anything happens: a bad call changes nothing.
    if (Opcode <= MaxOpcode && !CheckOperationArgs(Opcode, Args)) {
        Result.Status = TPerformStatus::BadArguments;
        return Result;
    }

    TSensitiveOpScope Sensitive(*this);
    bool KeepCaretOut = false; // state flag 34 around the update
    SetFlag(dfPerforming);
    SetFlag(dfOperationRunning);
    ClearFlag(dfCommandRecorded);
    ClearFlag(dfRecreateCaret);

    auto Op = std::make_unique<TOperation>(this, okNeutral);
    TOpCall Call{Opcode, Args, {}, {}, {}, {}, {}};
    bool Ran = false;
    {
        // An exception closes the operation; the sensitive operation stays open (see
        // TSensitiveOpScope): the document counts as damaged.
        TOperationScope Open(*this, Op.get());
        if (Opcode > MaxOpcode) {
            Result.Status = TPerformStatus::UnknownOpcode;
        } else if (TOpMethod Method = Methods()[Opcode]) {
            Op->Kind = uint8_t(OperationKindOf(Opcode, Args));
            KeepCaretOut = Opcode == opChangePageSettings || Opcode == opShrinkPageCount ||
                           Opcode == opUpdateStyle;
            if (Opcode == opConvertText) ClearFlag(dfOperationRunning);
            Ran = Method(*this, Call);
            if (!Ran) Result.Status = TPerformStatus::NotAvailable;
        } else {
            Result.Status = TPerformStatus::NotAvailable;
        }
    }

    if (Flag(dfGeometryChanged)) {
        StepUpdate->FullUpdate = 1;
        MergePendingUpdate();
        if (Window()) Window()->RefreshLayout();
        MainWindowRefresh().RequestUpdateUI();
    }

    if (Op->IsEmpty()) {
        // Nothing changed: the pending update still goes, so that caret and selection that
        // the method asked for are shown and nothing stale waits for the next operation.
        if (Ran) Result.Status = TPerformStatus::NothingChanged;
        PendingUpdate->Clear();
        StepUpdate->Clear();
        Op.reset();
    } else if (Flag(dfNoWindow)) {
        // A document that keeps no undo still shows its change: the update runs, the
        // operation is freed instead of recorded.
        Op->Finish();
        {
            TFlagScope NoScroll(*this);
            if (KeepCaretOut) NoScroll.On(dfNoScrollToCaret);
            UpdateAfterEdit();
        }
        OpKindOverride = 255;
        Op.reset();
        Result.Status = TPerformStatus::Applied;
    } else {
        Op->Finish();
        {
            TFlagScope NoScroll(*this);
            if (KeepCaretOut) NoScroll.On(dfNoScrollToCaret);
            UpdateAfterEdit();
            if (OpKindOverride != 255) {
                Op->Kind = OpKindOverride;
                OpKindOverride = 255;
            }
            RecordOperation(std::move(Op));
        }
        SetFlag(dfCommandRecorded);
        // The field positions are not marked stale wholesale here: each step that moves marks
        // marks them (typing rescans only its paragraph).
        ClearFlag(dfUntouched);
        Result.Status = TPerformStatus::Recorded;
        RunFollowUp(*this, Call);
        SetFlag(dfCommandRecorded);
    }

    Sensitive.End();
    ClearFlag(dfPerforming);
    ClearFlag(dfGeometryChanged);
    ClearFlag(dfOperationRunning);

    if ((Opcode == opFormatFont || Opcode == opStepCharFormat || Opcode == opResetToStyleFormat) &&
        Flag(dfCaretFormatChanged)) {
        if (Window()) Window()->RecreateCaret();
        MainWindowRefresh().RequestUpdateUI();
    }
    if (Opcode == opSortParagraphs && Call.SortFoundDuplicates && Result.Changed())
        AskToSelectDuplicates(*this, Args);
    if (Opcode == opTableOfContents && Result.Status != TPerformStatus::NotAvailable &&
        Call.EntryCount == 0)
        ShowInfoMsg(EmptyTocMessage);
    if (Opcode == opRemoveTableOfContents && Result.Recorded()) AfterRemoveToc(*this, Call);
    if (Flag(dfRecreateCaret) && Window() && Window()->CanShowCaret()) Window()->RecreateCaret();
    MainWindowRefresh().CloseToolbarOverflows();
    return Result;
}

} // namespace mv
