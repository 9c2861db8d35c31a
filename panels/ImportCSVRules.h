// What the CSV address import computes without a window: the rows and fields of a CSV file,
// the columns and address lines of the import template (remembered, built in, or by default),
// the rows worth importing, the address built from a row, and the template editor's layout
// and drop targets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "panels/AddressBook.h"

namespace mv {

using TCsvRow = std::vector<std::string>;

// The list separator of the user's locale: ";" where the decimal separator is a comma, else
// ",".
char LocaleListSeparator();

// Splits CSV text into rows of fields at ",", ";" and ListSep. A field that starts with a
// double quote runs to the closing quote: separators and line breaks inside stay, a doubled
// quote stands for one, and the quotes themselves go. A quote elsewhere is an ordinary
// character. Empty lines are dropped; rows shorter than the first are padded with empty
// fields. False for text that cannot be a CSV file (NUL characters, a quote never closed).
bool SplitCsvRows(std::string_view Text, char ListSep, std::vector<TCsvRow>& Rows);

// The message refusing a file (its name without folder).
std::string InvalidCsvMessage(const std::string& FileName);
// Reads and splits a CSV file; false (with Rows empty) when the file cannot be read or split,
// or has fewer than two rows or a header of one column.
bool ReadCsvFile(const std::string& FileName, char ListSep, std::vector<TCsvRow>& Rows);

// The chosen columns of the import template and the line (digit "0" to "5") of each.
struct TCsvTemplate {
    std::vector<std::string> Columns;
    std::string Digits;
};

// Default digits for N columns chosen by checking: the first on line 0, two a line after it,
// the last one line below the one before it (at most line 5).
std::string DefaultCsvDigits(size_t N);
// Digits that fit N columns: kept when they do (length N, "0"-"5", never falling), else two
// columns a line from the first.
std::string RepairCsvDigits(const std::string& Digits, size_t N);
// The starting template: the remembered one (Names one a line, Digits) when every name is in
// the header, else the built-in English or French one, else none.
TCsvTemplate InitialCsvTemplate(const TCsvRow& Header, const std::string& Names,
                                const std::string& Digits);

// The address built from a data row (field values by column name through Header): the
// columns on their lines, a line of one space for each line skipped, no empty line, ending
// with CR LF. Empty when the template has no column.
std::string BuildCsvAddress(const TCsvRow& Header, const TCsvRow& Row, const TCsvTemplate& T);
// The data rows (indexes into Rows, from 1) to import: with more than three columns a row
// with a value only in the first chosen column is left out, unless no row would be left.
std::vector<size_t> ImportableCsvRows(const std::vector<TCsvRow>& Rows, const TCsvTemplate& T);
// The entries of the importable rows: the built address, titled by its first line ("Address
// %d" with the row number when that is blank).
TEnvAddressList ImportCsvEntries(const std::vector<TCsvRow>& Rows, const TCsvTemplate& T);

// ---- The template editor ----

struct TCsvItemRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
// Item I of the template at line Digits[I]: item height ItemH (text height + 2).
std::vector<TCsvItemRect>
LayoutCsvTemplate(const TCsvTemplate& T,
                  const std::function<int32_t(const std::string&)>& TextWidth, int32_t ItemH);
// The width the items take (largest right edge + 10).
int32_t CsvTemplateContentWidth(const std::vector<TCsvItemRect>& Items);

// Where a dragged item would drop at (X, Y): the line and the number of that line's items
// (the dragged one not counted) left of the mouse; MarkerX is where the drop marker goes.
struct TCsvDropTarget {
    int32_t Line = 0;
    int32_t Count = 0;
    int32_t MarkerX = 8;
};
TCsvDropTarget CsvDropTargetAt(const TCsvTemplate& T, const std::vector<TCsvItemRect>& Items,
                               int32_t Dragged, int32_t X, int32_t Y, int32_t ItemH);
// Moves column Dragged to the drop target, then lowers every line together until the first
// column stands on line 0.
void MoveCsvColumn(TCsvTemplate& T, int32_t Dragged, const TCsvDropTarget& Target);

} // namespace mv
