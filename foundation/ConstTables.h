// The program's constant tables: texts and small records that many parts of the program
// index by number. The index order of every table is fixed; callers rely on it. All texts
// are 8-bit, in Windows-1252.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

using TTextTable = std::string_view;

// ---- Record tables ----

struct TUnicodeRange {
    uint16_t First;
    uint16_t Last;
    std::string_view Name;
};
// 120 Unicode blocks, ascending and disjoint.
extern const std::array<TUnicodeRange, 120> UnicodeBlocks;

// Bits of TInsertableFieldInfo::Flags: which further choices the field dialog offers.
enum TInsertableFieldFlag : int32_t {
    iffNoCaseFormat = 1,
    iffNumberFormat = 2,
    iffDateFormat = 4,
    iffTimeFormat = 8,
    iffStyleList = 16,
    iffSearchFrom = 32,
    iffBookmarkList = 64,
};

struct TInsertableFieldInfo {
    int32_t FieldType;             // Word field type number, index into FieldTypeNames
    std::string_view Switch;       // put first in the field code, or empty
    int32_t Flags;                 // the value kind: TInsertableFieldFlag bits
    std::string_view Caption;      // empty: the field type's name
    std::string_view Description;
};
extern const std::array<TInsertableFieldInfo, 25> InsertableFields;
// The caption the field list shows for a row: its own caption or its type's name.
std::string_view InsertableFieldCaption(const TInsertableFieldInfo& Info);

// Display names of the field types, indexed by the Word field type number (92 rows; types
// without a name are empty).
extern const std::array<std::string_view, 92> FieldTypeNames;
// The name of a field type; empty for types without one and numbers outside the table.
std::string_view GetFieldTypeName(int32_t FieldType);

struct TLangSpecificFlags {
    int32_t Language;  // primary language number
    int32_t Count;     // number of flags used
    std::array<std::string_view, 3> Captions;
};
// Per-language autocorrect options and per-language spellcheck options.
extern const std::array<TLangSpecificFlags, 2> AutocorrectLangFlags;
extern const std::array<TLangSpecificFlags, 1> SpellcheckLangFlags;
// The row for a primary language number in one of the tables above, or nullptr.
template <size_t N>
const TLangSpecificFlags* FindLangSpecificFlags(const std::array<TLangSpecificFlags, N>& Table,
                                                int32_t Language) {
    for (const auto& r : Table)
        if (r.Language == Language) return &r;
    return nullptr;
}

// ---- Text tables ----

// Names of the operation kinds, shown in undo and redo texts and messages.
extern const std::array<TTextTable, 64> OperationNames;

// Document formats by format code 0-6.
extern const std::array<TTextTable, 7> DocFormatNames;
// Open-dialog filters by format code: description, "|", pattern.
extern const std::array<TTextTable, 7> OpenDialogFilters;
// File types offered by the associations dialog.
extern const std::array<TTextTable, 5> AssociationFileTypes;
// Descriptions of the file types the program registers.
extern const std::array<TTextTable, 5> FileTypeDescriptions;
// Default document templates.
extern const std::array<TTextTable, 2> DefaultTemplateNames;
extern const std::array<TTextTable, 6> ClipboardFormatNames;

// Command categories of the customisation dialogs; the last lists all commands.
extern const std::array<TTextTable, 9> CommandCategoryNames;
extern const std::array<TTextTable, 4> ToolbarNames;
extern const std::array<TTextTable, 4> HotKeyGroupNames;
// Hints of the commands with a parameter: font, font size, font colour, highlight colour.
extern const std::array<TTextTable, 4> ParamCommandHints;
extern const std::array<TTextTable, 4> ZoomKindNames;
extern const std::array<TTextTable, 8> ColumnButtonNames;
extern const std::array<TTextTable, 13> StatusBarPanelNames;
extern const std::array<TTextTable, 2> InsertModeTexts;    // "Ins", "Ovr"
extern const std::array<TTextTable, 3> StatusIconHints;
extern const std::array<TTextTable, 6> SpellcheckStatusHints;
extern const std::array<TTextTable, 3> DragDropPrompts;

// Layout and printing.
extern const std::array<TTextTable, 6> BreakMarkNames;
extern const std::array<TTextTable, 6> HeaderFooterAreaNames;
extern const std::array<TTextTable, 6> PagesPerSheetNames;
extern const std::array<TTextTable, 2> PagesPerSheetCaptions;
extern const std::array<TTextTable, 3> PrintPageSetNames;

// Find and replace.
extern const std::array<TTextTable, 19> FindSpecialNames;
extern const std::array<TTextTable, 2> MoreLessTexts;
// In pairs (search, replace): style, no style, paragraph format, no paragraph format,
// language, no language, font format, no font format.
extern const std::array<TTextTable, 16> FindFormatDescriptions;

// Symbol window.
extern const std::array<TTextTable, 22> SpecialCharacterNames;

// Control board and lists.
extern const std::array<TTextTable, 7> ControlBoardTabNames;
extern const std::array<TTextTable, 2> ListAndWindowCaptions;  // "Bullets & Numbers", ...
extern const std::array<TTextTable, 3> ListKindNames;
extern const std::array<TTextTable, 2> BulletGalleryNames;

// Sections tab.
extern const std::array<TTextTable, 6> SectionPropertyGroups;
extern const std::array<TTextTable, 2> EndnotePositionNames;
extern const std::array<TTextTable, 3> NoteNumberingNames;
extern const std::array<TTextTable, 2> FootnotePositionNames;
extern const std::array<TTextTable, 2> OrientationNames;
extern const std::array<TTextTable, 4> SectionBreakNames;
extern const std::array<TTextTable, 2> HeaderFooterWords;  // "header", "footer"
extern const std::array<TTextTable, 4> HeaderFooterActionHints;
// Header and footer texts: five groups (create, inherited, defined, none, blank), each by
// kind (even header, odd header, even footer, odd footer, first-page header and footer).
enum THeaderFooterTextGroup : int32_t {
    hftCreate = 0,
    hftInherited = 1,
    hftDefined = 2,
    hftNone = 3,
    hftBlank = 4,
};
extern const std::array<std::array<TTextTable, 6>, 5> HeaderFooterTexts;

extern const std::array<TTextTable, 5> ScopeNames;
// Go-to targets in pairs: name, prompt.
extern const std::array<TTextTable, 14> GoToTargets;
extern const std::array<TTextTable, 2> NoteSelectCaptions;
extern const std::array<TTextTable, 4> VersionPartNames;

// Proofing.
extern const std::array<TTextTable, 12> AutocorrectRuleCaptions;
extern const std::array<TTextTable, 4> QuoteStyleNames;
extern const std::array<TTextTable, 3> OverusedWordsHints;
extern const std::array<TTextTable, 4> OverusedWordsListCaptions;
extern const std::array<TTextTable, 4> OverusedWordsSummaries;

// Address books and dates.
extern const std::array<TTextTable, 2> AddressDialogCaptions;
extern const std::array<TTextTable, 3> AddressBookCaptions;
extern const std::array<TTextTable, 2> RegionalDateFormatNames;

// Message boxes.
extern const std::array<TTextTable, 2> DontAskAgainCaptions;
// Patterns that name two to six buttons in a message: row n names n + 2 buttons.
extern const std::array<TTextTable, 5> ButtonListPatterns;
extern const std::array<TTextTable, 11> MsgButtonCaptions;
extern const std::array<TTextTable, 4> MsgKindCaptions;

// The maker's web address (About command). A setting with this default.
inline constexpr std::string_view DefaultMakerWebAddress = "https://www.corvanta.example/mervolin/";
const std::string& MakerWebAddress();
void SetMakerWebAddress(std::string Address);

}  // namespace mv
