/*
 * Supplies the fixed texts and lookup tables behind the user interface: Unicode block ranges,
 * document field names, captions, hints and printf-style message patterns, plus one web address
 * that can be replaced at run time. The tables are const arrays of views into string literals, so
 * the texts live as long as the program. The Unicode ranges ascend without overlap but leave gaps,
 * such as 0x07C0 to 0x08FF, so a search must allow for no match. A field row gets its display name
 * through InsertableFieldCaption, which falls back on GetFieldTypeName and its table. The web
 * address is the only state here that changes.
 */
#include "foundation/ConstTables.h"

namespace mv {

// Texts with characters beyond ASCII are written as Windows-1252 escapes, each escape
// closing its literal so that a following letter is not read as a further hex digit.

const std::array<TUnicodeRange, 120> UnicodeBlocks = {{
    {0x0020, 0x007F, "Basic Latin"},
    {0x0080, 0x00FF, "Latin-1"},
    {0x0100, 0x017F, "Latin Extended-A"},
    {0x0180, 0x024F, "Latin Extended-B"},
    {0x0250, 0x02AF, "IPA Extensions"},
    {0x02B0, 0x02FF, "Spacing Modifier Letters"},
    {0x0300, 0x036F, "Combining Diacritical Marks"},
    {0x0370, 0x03FF, "Greek and Coptic"},
    {0x0400, 0x04FF, "Cyrillic"},
    {0x0500, 0x052F, "Cyrillic Supplementary"},
    {0x0530, 0x058F, "Armenian"},
    {0x0590, 0x05FF, "Hebrew"},
    {0x0600, 0x06FF, "Arabic"},
    {0x0700, 0x074F, "Syriac"},
    {0x0750, 0x077F, "Arabic Supplement"},
    {0x0780, 0x07BF, "Thaana"},
    {0x0900, 0x097F, "Devanagari"},
    {0x0980, 0x09FF, "Bengali"},
    {0x0A00, 0x0A7F, "Gurmukhi"},
    {0x0A80, 0x0AFF, "Gujarati"},
    {0x0B00, 0x0B7F, "Oriya"},
    {0x0B80, 0x0BFF, "Tamil"},
    {0x0C00, 0x0C7F, "Telugu"},
    {0x0C80, 0x0CFF, "Kannada"},
    {0x0D00, 0x0D7F, "Malayalam"},
    {0x0D80, 0x0DFF, "Sinhala"},
    {0x0E00, 0x0E7F, "Thai"},
    {0x0E80, 0x0EFF, "Lao"},
    {0x0F00, 0x0FFF, "Tibetan"},
    {0x1000, 0x109F, "Myanmar"},
    {0x10A0, 0x10FF, "Georgian"},
    {0x1100, 0x11FF, "Hangul Jamo"},
    {0x1200, 0x137F, "Ethiopic"},
    {0x1380, 0x139F, "Ethiopic Supplement"},
    {0x13A0, 0x13FF, "Cherokee"},
    {0x1400, 0x167F, "Unified Canadian Aboriginal Syllabics"},
    {0x1680, 0x169F, "Ogham"},
    {0x16A0, 0x16FF, "Runic"},
    {0x1700, 0x171F, "Tagalog"},
    {0x1720, 0x173F, "Hanunoo"},
    {0x1740, 0x175F, "Buhid"},
    {0x1760, 0x177F, "Tagbanwa"},
    {0x1780, 0x17FF, "Khmer"},
    {0x1800, 0x18AF, "Mongolian"},
    {0x1900, 0x194F, "Limbu"},
    {0x1950, 0x197F, "Tai Le"},
    {0x1980, 0x19DF, "New Tai Lue"},
    {0x19E0, 0x19FF, "Khmer Symbols"},
    {0x1A00, 0x1A1F, "Buginese"},
    {0x1D00, 0x1D7F, "Phonetic Extensions"},
    {0x1D80, 0x1DBF, "Phonetic Extensions Supplement"},
    {0x1DC0, 0x1DFF, "Combining Diacritical Marks Supplement"},
    {0x1E00, 0x1EFF, "Latin Extended Additional"},
    {0x1F00, 0x1FFF, "Greek Extended"},
    {0x2000, 0x206F, "General Punctuation"},
    {0x2070, 0x209F, "Superscripts and Subscripts"},
    {0x20A0, 0x20CF, "Currency Symbols"},
    {0x20D0, 0x20FF, "Combining Diacritical Marks for Symbols"},
    {0x2100, 0x214F, "Letterlike Symbols"},
    {0x2150, 0x218F, "Number Forms"},
    {0x2190, 0x21FF, "Arrows"},
    {0x2200, 0x22FF, "Mathematical Operators"},
    {0x2300, 0x23FF, "Miscellaneous Technical"},
    {0x2400, 0x243F, "Control Pictures"},
    {0x2440, 0x245F, "Optical Character Recognition"},
    {0x2460, 0x24FF, "Enclosed Alphanumerics"},
    {0x2500, 0x257F, "Box Drawing"},
    {0x2580, 0x259F, "Block Elements"},
    {0x25A0, 0x25FF, "Geometric Shapes"},
    {0x2600, 0x26FF, "Miscellaneous Symbols"},
    {0x2700, 0x27BF, "Dingbats"},
    {0x27C0, 0x27EF, "Miscellaneous Mathematical Symbols-A"},
    {0x27F0, 0x27FF, "Supplemental Arrows-A"},
    {0x2800, 0x28FF, "Braille Patterns"},
    {0x2900, 0x297F, "Supplemental Arrows-B"},
    {0x2980, 0x29FF, "Miscellaneous Mathematical Symbols-B"},
    {0x2A00, 0x2AFF, "Supplemental Mathematical Operators"},
    {0x2B00, 0x2BFF, "Miscellaneous Symbols and Arrows"},
    {0x2C00, 0x2C5F, "Glagolitic"},
    {0x2C80, 0x2CFF, "Coptic"},
    {0x2D00, 0x2D2F, "Georgian Supplement"},
    {0x2D30, 0x2D7F, "Tifinagh"},
    {0x2D80, 0x2DDF, "Ethiopic Extended"},
    {0x2E00, 0x2E7F, "Supplemental Punctuation"},
    {0x2E80, 0x2EFF, "CJK Radicals Supplement"},
    {0x2F00, 0x2FDF, "Kangxi Radicals"},
    {0x2FF0, 0x2FFF, "Ideographic Description Characters"},
    {0x3000, 0x303F, "CJK Symbols and Punctuation"},
    {0x3040, 0x309F, "Hiragana"},
    {0x30A0, 0x30FF, "Katakana"},
    {0x3100, 0x312F, "Bopomofo"},
    {0x3130, 0x318F, "Hangul Compatibility Jamo"},
    {0x3190, 0x319F, "Kanbun"},
    {0x31A0, 0x31BF, "Bopomofo Extended"},
    {0x31C0, 0x31EF, "CJK Strokes"},
    {0x31F0, 0x31FF, "Katakana Phonetic Extensions"},
    {0x3200, 0x32FF, "Enclosed CJK Letters and Months"},
    {0x3300, 0x33FF, "CJK Compatibility"},
    {0x3400, 0x4DBF, "CJK Unified Ideographs Extension A"},
    {0x4DC0, 0x4DFF, "Yijing Hexagram Symbols"},
    {0x4E00, 0x9FFF, "CJK Unified Ideographs"},
    {0xA000, 0xA48F, "Yi Syllables"},
    {0xA490, 0xA4CF, "Yi Radicals"},
    {0xA700, 0xA71F, "Modifier Tone Letters"},
    {0xA800, 0xA82F, "Syloti Nagri"},
    {0xAC00, 0xD7AF, "Hangul Syllables"},
    {0xD800, 0xDB7F, "High Surrogates"},
    {0xDB80, 0xDBFF, "High Private Use Surrogates"},
    {0xDC00, 0xDFFF, "Low Surrogates"},
    {0xE000, 0xF8FF, "Private Use Area"},
    {0xF900, 0xFAFF, "CJK Compatibility Ideographs"},
    {0xFB00, 0xFB4F, "Alphabetic Presentation Forms"},
    {0xFB50, 0xFDFF, "Arabic Presentation Forms-A"},
    {0xFE00, 0xFE0F, "Variation Selectors"},
    {0xFE10, 0xFE1F, "Vertical Forms"},
    {0xFE20, 0xFE2F, "Combining Half Marks"},
    {0xFE30, 0xFE4F, "CJK Compatibility Forms"},
    {0xFE50, 0xFE6F, "Small Form Variants"},
    {0xFE70, 0xFEFF, "Arabic Presentation Forms-B"},
    {0xFF00, 0xFFEF, "Halfwidth and Fullwidth Forms"},
}};

// The first number is the field type, an index into FieldTypeNames, and it is not a unique key:
// types 29, 69 and 10 each have two rows, told apart by the second member ("" against "\\p", "\\k"
// or "\\n", each a backslash and one letter). An empty fourth member means that the caption comes
// from FieldTypeNames. Each row without a caption has a type named there, so a new row needs
// either its own caption or an entry in MakeFieldTypeNames. Rows are not sorted by type.
const std::array<TInsertableFieldInfo, 25> InsertableFields = {{
    {15, "", 0, "", "The document title as found in the \"File | Properties...\" dialog"},
    {16, "", 0, "", "The document subject as found in the \"File | Properties...\" dialog"},
    {19, "", 0, "", "The comments found in the \"File | Properties...\" dialog"},
    {18, "", 0, "", "The keywords found in the \"File | Properties...\" dialog"},
    {17, "", 0, "", "The author's name as found in the \"File | Properties...\" dialog"},
    {20, "", 0, "", "The name of the user who last saved the document"},
    {29, "", 0, "", "The document filename (not including path)"},
    {29, "\\p", 0, "Document Filename (including path)", "The document filename (including path)"},
    {69, "", 2, "Document File Size (in bytes)", "The document size in bytes"},
    {69, "\\k", 2, "Document File Size (in kilobytes)", "The document size in kilobytes"},
    {21, "", 4, "",
     "The date and time when the document was first saved (\"Created\" item in the \"Tools | "
     "Word Count...\" dialog)"},
    {22, "", 4, "",
     "The date and time when the document was last saved (\"Modified\" item in the \"Tools | "
     "Word Count...\" dialog)"},
    {23, "", 4, "",
     "The date and time when the document was last printed (\"Last printed\" item in the "
     "\"Tools | Word Count...\" dialog)"},
    {31, "", 4, "", "The system current date"},
    {32, "", 8, "", "The system current time"},
    {26, "", 2, "",
     "The document total number of pages (as found in the \"Tools | Word Count...\" dialog)"},
    {27, "", 2, "",
     "The document total number of words (as found in the \"Tools | Word Count...\" dialog)"},
    {28, "", 2, "",
     "The document total number of characters (as found in the \"Tools | Word Count...\" "
     "dialog)"},
    {33, "", 2, "", "The number of the corresponding page"},
    {65, "", 2, "", "The number of the corresponding section"},
    {66, "", 2, "", "The total number of pages in the current section"},
    {37, "", 67, "", "Number of the page containing the bookmark specified below"},
    {10, "", 48, "Style Reference (without numbering)",
     "Contents of the closest paragraph with style as specified below (without its automatic "
     "number, if any)"},
    {10, "\\n", 48, "Style Reference (numbering only)",
     "Number of the closest paragraph with style as specified below (without its trailing "
     "periods, if any)"},
    {72, "", 1, "", "Number of a footnote or endnote"},
}};

namespace {
// Fills the table by index, so that each name stands beside its field type number and the unused
// numbers need no placeholder rows. The braces after t value-initialise all 92 entries, which
// leaves the gaps, such as 11, 14 and 91, as empty views. A type above 91 needs a larger size here
// and in the FieldTypeNames declaration, since the two array types have to match.
constexpr std::array<TTextTable, 92> MakeFieldTypeNames() {
    std::array<TTextTable, 92> t{};
    t[10] = "Style Reference";
    t[13] = "TOC";
    t[15] = "Document Title";
    t[16] = "Document Subject";
    t[17] = "Document Author";
    t[18] = "Document Keywords";
    t[19] = "Document Comments";
    t[20] = "Last Saved By";
    t[21] = "Creation Date";
    t[22] = "Last Save Date";
    t[23] = "Print Date";
    t[26] = "Page Count";
    t[27] = "Word Count";
    t[28] = "Character Count";
    t[29] = "Document Filename";
    t[31] = "Current Date";
    t[32] = "Current Time";
    t[33] = "Current Page Number";
    t[37] = "Page Reference";
    t[57] = "Symbol";
    t[65] = "Number of Current Section";
    t[66] = "Section Page Count";
    t[69] = "Document File Size";
    t[72] = "Note Reference";
    t[88] = "Hyperlink";
    t[90] = "List Element";
    return t;
}
}  // namespace

// The initialiser can be evaluated at compile time, so the table is ready before any dynamic
// initialisation runs and start-up code elsewhere may read it. Unused entries are default views
// whose data() is null, so test for empty before handing one to code that expects a C string.
const std::array<std::string_view, 92> FieldTypeNames = MakeFieldTypeNames();

// Returns an empty view in two cases: the number lies outside the table, or it falls on a gap. For
// example, 92 is stopped by the range check, 91 passes it and reads an empty entry, and 69 gives
// "Document File Size". Callers cannot tell the two empty cases apart.
std::string_view GetFieldTypeName(int32_t FieldType) {
    // The negative test has to come before the cast to size_t below, which would turn -1 into a
    // huge index. Casting the table size to int32_t keeps the comparison signed on both sides.
    if (FieldType < 0 || FieldType >= int32_t(FieldTypeNames.size())) return {};
    return FieldTypeNames[size_t(FieldType)];
}

// A row's own caption wins, and the type name is used only when that caption is empty. The row
// {29, ""} gives "Document Filename" from FieldTypeNames, while {29, "\\p"} gives its own
// "Document Filename (including path)". No row of InsertableFields yields an empty result, but a
// row built elsewhere with an unnamed type and no caption does.
std::string_view InsertableFieldCaption(const TInsertableFieldInfo& Info) {
    return Info.Caption.empty() ? GetFieldTypeName(Info.FieldType) : Info.Caption;
}

// In each row the second number equals the count of non-empty texts, and the rest of the three
// slots are padded with "". Keep the two in step when adding an option: the first row has 3 texts
// and the second has 1. The escaped characters are single Windows-1252 bytes and not UTF-8, so the
// text has to be converted from that code page before it goes to a Unicode interface.
const std::array<TLangSpecificFlags, 2> AutocorrectLangFlags = {{
    {12, 3,
     {"Replace \"ae\" with \"\xE6\", \"oe\" with \"\x9C\"", "Separate thousands with spaces",
      "Accept unaccented UPPERCASE characters (EDITION)"}},
    {10, 1, {"Replace \"a\" and \"o\" in ordinals with \"\xAA\" and \"\xBA\" (\"1o\" >> \"1\xBA\")", "", ""}},
}};

// Same row layout as AutocorrectLangFlags. The leading number 12 occurs in both tables with
// different texts, so a match on that number means something only together with the table it was
// found in.
const std::array<TLangSpecificFlags, 1> SpellcheckLangFlags = {{
    {12, 1, {"Accept unaccented uppercase words (EDITION) as correctly spelt", "", ""}},
}};

// Entries are found by position, from 0 ("operation", the general wording) to 63 ("thesaurus"), so
// inserting or removing one in the middle shifts the meaning of all later numbers. The declared
// size guards one direction only: too many entries fail to compile, while too few leave empty
// texts at the end without an error. The same holds for the other fixed-size tables here.
const std::array<TTextTable, 64> OperationNames = {
    "operation", "change page settings", "save selection to file", "save picture to file",
    "shrink page count", "format paragraph", "format tabs", "apply style",
    "format document style list", "font format", "format brush", "highlight", "font color",
    "paste", "paste all formatting", "text input", "insert symbol", "insert picture",
    "insert file", "insert function", "delete text", "Drag & Drop", "replace text",
    "replace all", "duplicate text", "join paragraphs", "split paragraphs", "sort paragraphs",
    "update style", "convert between keyboard layouts", "upper case", "lower case",
    "invert case", "change case (sentence)", "change case (heading)",
    "change font character set", "calculate expression", "format picture",
    "apply document template", "spellcheck", "change language", "change default language",
    "Click & Type formatting", "AutoCorrect", "format sections", "format bookmarks",
    "format hyperlinks", "deactivate hyperlinks", "Table Of Contents", "insert field",
    "remove fields", "update fields", "change section break", "Header and Footer",
    "Same as Previous", "Page Numbers", "Envelope", "Add to Clip Library", "Insert Clip",
    "Hyphenation", "Lists", "move paragraphs", "footnotes/endnotes", "thesaurus"};

// OpenDialogFilters lists the same seven formats in the same order, so one index serves both
// tables. Change them together.
const std::array<TTextTable, 7> DocFormatNames = {
    "Rich Text Format", "MS Word DOC", "MS Word DOCX", "OpenDocument ODF",
    "Encrypted Document", "Windows Write", "Plain Text"};

// Each entry is a complete description and pattern pair split by a bar, so several entries can be
// joined with further bars into one filter list. Only the part after the bar selects files; the
// pattern in brackets is display text and has to be kept equal by hand.
const std::array<TTextTable, 7> OpenDialogFilters = {
    "Rich Text Format (*.rtf)|*.rtf",   "MS Word DOC (*.doc)|*.doc",
    "MS Word DOCX (*.docx)|*.docx",     "OpenDocument ODF (*.odt)|*.odt",
    "Encrypted Documents (*.cod)|*.cod", "Windows Write (*.wri)|*.wri",
    "Text Files (*.txt)|*.txt"};

// The order follows DocFormatNames but leaves out OpenDocument and Windows Write, so the indexes
// are not interchangeable: encrypted documents are 3 here and 4 there, plain text is 4 here and 6
// there.
const std::array<TTextTable, 5> AssociationFileTypes = {
    "RTF Documents", "MS Word DOC Documents", "MS Word DOCX Documents",
    "Encrypted COD Documents", "Plain Text Documents"};

const std::array<TTextTable, 5> FileTypeDescriptions = {
    "Mervolin Document", "Mervolin Encrypted Document", "Mervolin Document Project",
    "Mervolin Spellchecker", "Mervolin Sound Scheme"};

const std::array<TTextTable, 2> DefaultTemplateNames = {"Normal.rtf", "Plain.rtf"};

const std::array<TTextTable, 6> ClipboardFormatNames = {
    "Plain Text", "Plain UNICODE Text", "Rich Text Format", "Metafile", "Bitmap", "Files"};

const std::array<TTextTable, 9> CommandCategoryNames = {
    "File", "Edit", "View", "Insert", "Format", "Tools", "Window and Help",
    "Special Menu Commands", "All Commands"};

const std::array<TTextTable, 4> ToolbarNames = {"Standard", "Formatting", "Extended", "Preview"};

const std::array<TTextTable, 4> HotKeyGroupNames = {"Fonts", "Font Sizes", "Font Colors",
                                                    "Highlight Colors"};

// Runs parallel to HotKeyGroupNames: fonts, sizes, font colours, highlight colours. Each pattern
// takes one string, the size included, so a size has to be turned into text first: "12" gives
// "Font size (12 pt)". A %s needs a char pointer, not the view object itself.
const std::array<TTextTable, 4> ParamCommandHints = {"Font (%s)", "Font size (%s pt)",
                                                     "Font color (%s)", "Highlight color (%s)"};

const std::array<TTextTable, 4> ZoomKindNames = {"Page Width", "Text Width", "Whole Pages",
                                                 "Two Pages"};

// The order is that of two rows of four buttons, not of rising column counts. Indexes 0 to 2 stand
// for 2 * i + 1 columns and indexes 4 to 6 for 2 * i - 6, so index 5 is 4 columns. Indexes 3 and 7
// are Left and Right and have no count.
const std::array<TTextTable, 8> ColumnButtonNames = {
    "1 column", "3 columns", "5 columns", "Left", "2 columns", "4 columns", "6 columns", "Right"};

const std::array<TTextTable, 13> StatusBarPanelNames = {
    "Caret position (page and section)", "Caret position (line and column)", "Modified",
    "Insert/Overwrite mode", "Status icons", "Current language", "Spellcheck status",
    "Characters without spaces", "Characters with spaces", "Words", "File size", "Writing time",
    "Writing speed"};

const std::array<TTextTable, 2> InsertModeTexts = {"Ins", "Ovr"};

const std::array<TTextTable, 3> StatusIconHints = {"Safe Copy created", "Restored from Safe Copy",
                                                   "Encrypted"};

// Each \r is a line break inside a hint, and neighbouring literals join into one entry until a
// comma ends it. A comma lost between two hints would still compile: it would merge them, shift
// the later ones down and leave the last entry empty. Entries 2 to 4 are the three outcomes of a
// finished check, while the check in progress comes last, at 5.
const std::array<TTextTable, 6> SpellcheckStatusHints = {
    "Automatic spellchecking disabled.\rRight-click for options.",
    "Automatic spellchecking will only start when changes are made to the current document.\r"
    "Double-click the Mervolin status bar spellchecking icon (open book below)\r"
    "to start automatic spellchecking manually.",
    "Automatic spellchecking: operation complete. No misspelling to report.",
    "Automatic spellchecking: operation complete. Some words have no identifiable\r"
    "language (<none> marking) or belong to a language with no installed spellchecker.\r"
    "Right-click words with a wavy underline for spelling suggestions.\r"
    "Double-click the Mervolin status bar spellchecking icon (open book below)\r"
    "to move on to the next item.",
    "Automatic spellchecking: operation complete. Potential misspellings.\r"
    "Right-click words with a wavy underline for spelling suggestions.\r"
    "Double-click the Mervolin status bar spellchecking icon\r"
    "(open book below) to move on to the next item.",
    "Automatic spellchecking: checking document.\rRight-click for options."};

const std::array<TTextTable, 3> DragDropPrompts = {
    "Move to where?   Hold the Ctrl key down to copy", "Copy to where?", "Insert to where?"};

// Entries 2 to 5 are the section breaks in the order of SectionBreakNames, so the offset between
// the tables is 2: the even page break is 4 here and 2 there.
const std::array<TTextTable, 6> BreakMarkNames = {
    "Page Break",           "Column Break",
    "Section Break (Continuous)", "Section Break (Next Page)",
    "Section Break (Even Page)",  "Section Break (Odd Page)"};

// The step from a header to its footer is not constant: it is 2 for even and odd pages (0 to 2, 1
// to 3) but 1 for the first page (4 to 5). The columns of HeaderFooterTexts use this same order.
const std::array<TTextTable, 6> HeaderFooterAreaNames = {
    "Even Page Header", "Odd Page Header",   "Even Page Footer",
    "Odd Page Footer",  "First Page Header", "First Page Footer"};

// The index is not the page count, nor can it be computed from it by doubling: index 2 is 4 pages,
// 3 is 6, 4 is 8 and 5 is 16.
const std::array<TTextTable, 6> PagesPerSheetNames = {"1 page",  "2 pages", "4 pages",
                                                      "6 pages", "8 pages", "16 pages"};

// In Windows controls an ampersand marks the next letter as the keyboard shortcut and is not
// drawn. Both captions mark the h of "sheet", so the shortcut is the same whichever one is shown.
const std::array<TTextTable, 2> PagesPerSheetCaptions = {"Pages per s&heet:",
                                                         "Pages per s&heet side:"};

const std::array<TTextTable, 3> PrintPageSetNames = {"All pages in range", "Odd pages only",
                                                     "Even pages only"};

// The 19 shortcut letters are all different, which lets each item be reached with a single key. J,
// M, Q, V, W, X and Z are the letters still free for a new item.
const std::array<TTextTable, 19> FindSpecialNames = {
    "&Paragraph End Mark", "&Line Break",        "Col&umn Break",     "P&age Break",
    "Section &Break",      "&Tab",               "Pi&cture",          "&Object",
    "&Footnote Mark",      "Endnote Mar&k",      "Nonbreaking &Space", "Nonbreaking &Hyphen",
    "Optio&nal Hyphen",    "Long &Dash",         "Sho&rt Dash",       "L&id Symbol",
    "An&y Character",      "Any Di&git",         "Any L&etter"};

const std::array<TTextTable, 2> MoreLessTexts = {"More", "Less"};

// Four groups of four: style, paragraph, language, font. Within a group come search, replace,
// nothing to search for and nothing to replace with, so the index is 4 * group + 2 if nothing is
// set + 1 for replace. A missing replacement language is 4 * 2 + 2 + 1 = 11. The first two
// patterns of a group take one string and the last two take none. The paragraph and font groups
// share the texts "Search for %s." and "Format found text with %s.", so an entry cannot be
// identified by its text.
const std::array<TTextTable, 16> FindFormatDescriptions = {
    "Search for \"%s\" style.",
    "Apply \"%s\" style to found text.",
    "No style specified to search for",
    "No style specified to apply to found text",
    "Search for %s.",
    "Format found text with %s.",
    "No paragraph format specified to search for",
    "No paragraph format specified to format found text with",
    "Search for text marked with the \"%s\" language.",
    "Mark found text with the \"%s\" language.",
    "No language specified to search for",
    "No language specified to mark found text with",
    "Search for %s.",
    "Format found text with %s.",
    "No font format specified to search for",
    "No font format specified to format found text with"};

// From index 14 on the entries are opening and closing pairs, with the left mark on the even index
// and the right mark on the next one: 18 and 19 are the French quotes.
const std::array<TTextTable, 22> SpecialCharacterNames = {
    "Long Dash",          "Short Dash",        "Nonbreaking Hyphen", "Optional Hyphen",
    "Nonbreaking Space",  "Em Space",          "En Space",           "1/4 Em Space",
    "Copyright",          "Registered",        "Trademark",          "Section",
    "Paragraph",          "Dots",              "Left Quote",         "Right Quote",
    "Left Double Quote",  "Right Double Quote", "Left French Quote", "Right French Quote",
    "Left German Quote",  "Right German Quote"};

const std::array<TTextTable, 7> ControlBoardTabNames = {
    "Headings", "Bookmarks", "Sections", "Styles", "Lists", "Format Palette", "Clip Library"};

const std::array<TTextTable, 2> ListAndWindowCaptions = {"Bullets & Numbers",
                                                         "View Side by Side"};

const std::array<TTextTable, 3> ListKindNames = {"simple bulleted", "simple numbered", "outline"};

const std::array<TTextTable, 2> BulletGalleryNames = {"Bullets", "Checkmarks"};

const std::array<TTextTable, 6> SectionPropertyGroups = {
    "Breaks", "Page Settings", "Column Settings", "Page Numbering", "Headers/Footers",
    "Footnotes/Endnotes"};

const std::array<TTextTable, 2> EndnotePositionNames = {"end of section", "end of document"};

const std::array<TTextTable, 3> NoteNumberingNames = {
    "numbering continues from previous section", "numbering restarts with each new section",
    "numbering restarts on each new page"};

const std::array<TTextTable, 2> FootnotePositionNames = {"below text", "bottom of page"};

const std::array<TTextTable, 2> OrientationNames = {"portrait orientation",
                                                    "landscape orientation"};

// The wording is lower case so that it can stand inside a sentence, unlike the capitalised labels
// for the same four breaks in BreakMarkNames.
const std::array<TTextTable, 4> SectionBreakNames = {
    "continuous section break", "next page section break", "even page section break",
    "odd page section break"};

const std::array<TTextTable, 2> HeaderFooterWords = {"header", "footer"};

// Each pattern takes one noun, for which HeaderFooterWords has the fitting forms: with "footer",
// entry 1 reads "Click to view footer".
const std::array<TTextTable, 4> HeaderFooterActionHints = {
    "Click to create %s for highlighted section", "Click to view %s",
    "Click to create own %s for highlighted section", "Click to delete %s"};

// The first index picks the situation, the second the area in the order of HeaderFooterAreaNames.
// The arguments depend on the row: row 0 takes one integer; row 1 takes the section number twice
// and then two strings; rows 2 and 4 take two strings; row 3 takes one. A printf-style call with
// arguments of another row has undefined behaviour, so choose them together with the row. Within a
// row all six texts take the same arguments, so the area can vary freely.
const std::array<std::array<TTextTable, 6>, 5> HeaderFooterTexts = {{
    {{
        "Create own Even Page header for Section %d",
        "Create own Odd Page header for Section %d",
        "Create own Even Page footer for Section %d",
        "Create own Odd Page footer for Section %d",
        "Create own First Page header for Section %d",
        "Create own First Page footer for Section %d",
    }},
    {{
        "Section %d has no defined individual Even Page header. The Even pages of Section %d are currently using the Even Page header of %s. %s.",
        "Section %d has no defined individual Odd Page header. The Odd pages of Section %d are currently using the Odd Page header of %s. %s.",
        "Section %d has no defined individual Even Page footer. The Even pages of Section %d are currently using the Even Page footer of %s. %s.",
        "Section %d has no defined individual Odd Page footer. The Odd pages of Section %d are currently using the Odd Page footer of %s. %s.",
        "Section %d has no defined individual First Page header. The First page of Section %d is currently using the First Page header of %s. %s.",
        "Section %d has no defined individual First Page footer. The First page of Section %d is currently using the First Page footer of %s. %s.",
    }},
    {{
        "Even Page header. %s or %s",
        "Odd Page header. %s or %s",
        "Even Page footer. %s or %s",
        "Odd Page footer. %s or %s",
        "First Page header. %s or %s",
        "First Page footer. %s or %s",
    }},
    {{
        "No own Even Page header. %s",
        "No own Odd Page header. %s",
        "No own Even Page footer. %s",
        "No own Odd Page footer. %s",
        "No own First Page header. %s",
        "No own First Page footer. %s",
    }},
    {{
        "Blank Even Page header. %s or %s",
        "Blank Odd Page header. %s or %s",
        "Blank Even Page footer. %s or %s",
        "Blank Odd Page footer. %s or %s",
        "Blank First Page header. %s or %s",
        "Blank First Page footer. %s or %s",
    }},
}};

const std::array<TTextTable, 5> ScopeNames = {"Whole document", "This point forward",
                                              "Selected text", "This section",
                                              "Selected sections"};

// Seven targets stored flat as name and prompt pairs: target k has its name at 2 * k and its
// prompt at 2 * k + 1. Bookmark is k = 4, so its name is at 8 and its prompt at 9. A new target
// has to add both texts, or every later pair is split.
const std::array<TTextTable, 14> GoToTargets = {
    "Page",      "&Enter page number:",      "Section",  "&Enter section number:",
    "Paragraph", "&Enter paragraph number:", "Line",     "&Enter line number:",
    "Bookmark",  "&Choose bookmark:",        "Footnote", "&Enter footnote number",
    "Endnote",   "&Enter endnote number"};

const std::array<TTextTable, 2> NoteSelectCaptions = {"Select foot&note:", "Select end&note:"};

const std::array<TTextTable, 4> VersionPartNames = {"major version", "minor version",
                                                    "minor release", "build"};

// Only two captions have placeholders: entry 0 takes the text to be replaced and then its
// replacement, and entry 4 takes the name of a quote style, for which QuoteStyleNames has matching
// texts. \xBD is the one-half sign in Windows-1252; the bracket after it is no hex digit, so that
// literal needs no split.
const std::array<TTextTable, 12> AutocorrectRuleCaptions = {
    "Replace\r\"%s\" with\r\"%s\"",
    "Correct two initial capitals",
    "Correct accidental use of CAPS LOCK key",
    "Capitalize first letter of sentence",
    "\"Straight\" quote\rReplace with %s quote",
    "Spare space(s) or tab(s) - Remove",
    "Add missing space(s)",
    "Replace ordinary space\rwith nonbreaking space",
    "Ordinal - Format abbreviation with superscript",
    "Fraction - Format with super/sub script (\xBD)",
    "Format hyperlink",
    "Replace manual bulleting or numbering with automatic"};

// Each name is enclosed in the marks it describes. The split after the opening escape matters
// because c and F are hex digits: "\x93curly" would be read as the single escape \x93c, which does
// not fit in a char. \x93 closes the German style but opens the curly one, and the last style is
// the French pair reversed, so the bytes cannot be swapped around between entries.
const std::array<TTextTable, 4> QuoteStyleNames = {
    "\x93" "curly\x94", "\xAB" "French\xBB", "\x84" "German\x93", "\xBB" "German guillemets\xAB"};

// Entries 1 and 2 fit the inflected forms and homophones at the same indexes in
// OverusedWordsListCaptions. That table has a fourth list and this one does not, so index 3 is out
// of range here. The double \r leaves a blank line before the example.
const std::array<TTextTable, 3> OverusedWordsHints = {
    "Enter word pairs.\rSeparate words with a comma.\r\rExample: problem,problematic",
    "Enter sets of two or more words.\rSeparate words with a comma.\r\rExamples:\r"
    "close,closing\rbad,worse,worst",
    "Enter sets of two or more words.\rSeparate words with a comma.\r\rExamples:\r"
    "I,eye\rallusion,elusion,illusion"};

// The doubled ampersand in the last caption shows as one literal ampersand, while a single one
// marks a shortcut. OverusedWordsSummaries covers the same four lists in the same order, without
// shortcut marks.
const std::array<TTextTable, 4> OverusedWordsListCaptions = {
    "Word to &ignore:", "&Inflected forms:", "&Homophones:", "&Unwanted words && phrases:"};

const std::array<TTextTable, 4> OverusedWordsSummaries = {
    "Words to ignore: %s", "Inflected forms: %s", "Homophones: %s", "Unwanted words: %s"};

const std::array<TTextTable, 2> AddressDialogCaptions = {"New Address", "Modify Address"};

// Only entry 0 is a pattern and needs a string argument; the other two are finished captions.
const std::array<TTextTable, 3> AddressBookCaptions = {
    "Edit Address Book - %s", "Choose Address From Address Book", "Choose Addresses"};

const std::array<TTextTable, 2> RegionalDateFormatNames = {
    "\"Short Date\" format from the Windows Regional Settings",
    "\"Long Date\" format from the Windows Regional Settings"};

const std::array<TTextTable, 2> DontAskAgainCaptions = {"Do not a&sk again",
                                                        "Do not &show this message again"};

// The index is the number of buttons minus 2, and each pattern takes exactly that many strings:
// three buttons use entry 1. Only 2 to 6 buttons are covered, so a single button or more than six
// has to be handled before indexing. Two names have no comma before "or", which is why the first
// pattern differs in shape. The ^b and ^d marks around each name are ordinary characters to printf
// and stay in the result.
const std::array<TTextTable, 5> ButtonListPatterns = {
    "^b%s^d or ^b%s^d",
    "^b%s^d, ^b%s^d, or ^b%s^d",
    "^b%s^d, ^b%s^d, ^b%s^d, or ^b%s^d",
    "^b%s^d, ^b%s^d, ^b%s^d, ^b%s^d, or ^b%s^d",
    "^b%s^d, ^b%s^d, ^b%s^d, ^b%s^d, ^b%s^d, or ^b%s^d"};

// The ampersands are part of the stored text, so a caption quoted in running text needs them
// removed first. OK and Cancel carry none, and "N&o to All" takes the O, leaving N to "&No".
const std::array<TTextTable, 11> MsgButtonCaptions = {
    "&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All", "N&o to All",
    "Yes to &All", "&Help"};

const std::array<TTextTable, 4> MsgKindCaptions = {"Warning", "Error", "Information", "Confirm"};

namespace {
// The string is created from the default on the first call, whichever function makes it, so it can
// be used even while other static objects are still being initialised. The unnamed namespace keeps
// the writable reference inside this file; other code has to go through the two functions below.
std::string& MakerAddress() {
    static std::string address(DefaultMakerWebAddress);
    return address;
}
}  // namespace

// Returns a reference to the live string, not a copy. A later SetMakerWebAddress changes what the
// reference shows and can invalidate pointers taken from it, so copy the value if it must stay the
// same.
const std::string& MakerWebAddress() { return MakerAddress(); }
// Taking the argument by value and moving it lets a caller hand over a temporary without a further
// copy. Any value is stored as it is: an empty string does not bring back the default. There is no
// lock, so callers on several threads have to keep this apart from reads.
void SetMakerWebAddress(std::string Address) { MakerAddress() = std::move(Address); }

}  // namespace mv
