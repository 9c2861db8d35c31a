/*
 * Holds the logic of the CSV address import apart from its window: reading rows, arranging columns
 * on lines and building the addresses. A template pairs each column name with a digit, the line
 * from '0' to '5' it stands on, and the digits do not decrease from left to right; the layout, the
 * drop and the address building rely on that order. ReadCsvFile supplies rows whose first is the
 * header, InitialCsvTemplate proposes an arrangement, and ImportCsvEntries makes the entries from
 * both. The remaining functions place the template's items on screen and move a dragged one.
 */
#include "panels/ImportCSVRules.h"

#include <algorithm>

#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"
#include "platform/base/SafeSave.h"

namespace mv {

namespace {

// A CSV file larger than this is not an address export.
constexpr uint64_t MaxCsvFileSize = 64u << 20;
// A digit as a character, compared directly with the digits of a template.
constexpr char MaxCsvLine = '5';

// Needed lists the names a header must contain for the template to apply; Columns are those it
// places, with one digit for each. The two can differ: the second template needs a column it does
// not place.
struct TBuiltInTemplate {
    std::vector<std::string> Needed;
    std::vector<std::string> Columns;
    const char* Digits;
};

const TBuiltInTemplate BuiltInTemplates[] = {
    {{"Name", "Home Street", "Home City", "Home Postal Code", "Home State", "Home Country/Region"},
     {"Name", "Home Street", "Home City", "Home Postal Code", "Home State", "Home Country/Region"},
     "011223"},
    {{"Nom", "Rue (domicile)", "Ville (domicile)", "Code postal (domicile)",
      "D\xC3\xA9partement (domicile)", "Pays/r\xC3\xA9gion (domicile)"},
     {"Nom", "Rue (domicile)", "Code postal (domicile)", "Ville (domicile)",
      "Pays/r\xC3\xA9gion (domicile)"},
     "01223"},
};

bool InHeader(const TCsvRow& Header, const std::string& Name) {
    return std::find(Header.begin(), Header.end(), Name) != Header.end();
}

// The row's value of the named column (empty when the header lacks it).
const std::string& ValueOf(const TCsvRow& Header, const TCsvRow& Row, const std::string& Name) {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string None;
    // When a name occurs twice in the header, the first column supplies the value.
    const auto It = std::find(Header.begin(), Header.end(), Name);
    if (It == Header.end()) return None;
    const size_t I = size_t(It - Header.begin());
    return I < Row.size() ? Row[I] : None;
}

std::vector<std::string> SplitNameLines(const std::string& Names) {
    std::vector<std::string> Out;
    std::string Cur;
    for (const char C : Names) {
        // Either character ends a name and empty names are dropped, so CR LF does not produce an
        // extra one.
        if (C == '\r' || C == '\n') {
            if (!Cur.empty()) Out.push_back(Cur);
            Cur.clear();
        } else {
            Cur += C;
        }
    }
    if (!Cur.empty()) Out.push_back(Cur);
    return Out;
}

} // namespace

char LocaleListSeparator() {
    return platform::LocaleDecimalSeparator(platform::UserDefaultLcid()) == u',' ? ';' : ',';
}

// Goes through the text once, character by character. The text "a ""b""",c gives the two fields a
// "b" and c. A zero character or a quote left open makes it fail with Rows empty; an empty text
// succeeds with no rows.
bool SplitCsvRows(std::string_view Text, char ListSep, std::vector<TCsvRow>& Rows) {
    Rows.clear();
    if (Text.find('\0') != std::string_view::npos) return false;
    std::vector<TCsvRow> Out;
    TCsvRow Row;
    std::string Field;
    // InQuotes holds between the quotes. Quoted remembers that the field has already had its
    // quoted part, so a later quote is an ordinary character. LineEmpty tells a blank line, which
    // is dropped, from a line of separators, which is a row of empty fields.
    bool InQuotes = false, Quoted = false, LineEmpty = true;
    // Comma and semicolon separate whatever ListSep is.
    const auto IsSep = [ListSep](char C) { return C == ',' || C == ';' || C == ListSep; };
    const auto EndRow = [&] {
        Row.push_back(std::move(Field));
        Field.clear();
        if (!LineEmpty) Out.push_back(std::move(Row));
        // Row may have been moved from, so clearing it gives it a known state for the next line.
        Row.clear();
        Quoted = false;
        LineEmpty = true;
    };
    for (size_t I = 0; I < Text.size(); ++I) {
        const char C = Text[I];
        if (InQuotes) {
            if (C == '"') {
                if (I + 1 < Text.size() && Text[I + 1] == '"') {
                    Field += '"';
                    ++I;
                } else {
                    InQuotes = false;
                }
            } else if (C == '\r' || C == '\n') {
                // A line break inside a field: one CR LF, as addresses keep their lines.
                if (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
                Field += "\r\n";
            } else {
                Field += C;
            }
            continue;
        }
        if (C == '\r' || C == '\n') {
            if (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
            EndRow();
            continue;
        }
        LineEmpty = false;
        // A quote opens a quoted field only at the field's start; in 5" pipe it stays part of the
        // text.
        if (C == '"' && Field.empty() && !Quoted) {
            InQuotes = Quoted = true;
        } else if (IsSep(C)) {
            Row.push_back(std::move(Field));
            Field.clear();
            Quoted = false;
        } else {
            Field += C;
        }
    }
    if (InQuotes) return false;
    // The last line may lack its line break.
    if (!LineEmpty) EndRow();
    // Short rows are filled up with empty fields to the header's width; longer rows keep their
    // extra fields.
    if (!Out.empty())
        for (TCsvRow& R : Out)
            if (R.size() < Out[0].size()) R.resize(Out[0].size());
    Rows = std::move(Out);
    return true;
}

std::string InvalidCsvMessage(const std::string& FileName) {
    const size_t Slash = FileName.rfind('/');
    return "Mervolin cannot import addresses from \"" +
           (Slash == std::string::npos ? FileName : FileName.substr(Slash + 1)) +
           "\" because it is not a valid CSV file, or it contains no information to import.";
}

bool ReadCsvFile(const std::string& FileName, char ListSep, std::vector<TCsvRow>& Rows) {
    Rows.clear();
    std::vector<uint8_t> Data;
    if (!platform::ReadWholeFile(FileName, Data, MaxCsvFileSize)) return false;
    const std::string_view Bytes(reinterpret_cast<const char*>(Data.data()), Data.size());
    // Checked on the raw bytes, before the conversion; this also refuses UTF-16 text, whose line
    // breaks contain zero bytes.
    if (Bytes.find('\0') != std::string_view::npos) return false;
    std::vector<TCsvRow> Read;
    if (!SplitCsvRows(TextFileToUtf8(Bytes), ListSep, Read) || Read.size() < 2 ||
        Read[0].size() < 2)
        return false;
    Rows = std::move(Read);
    return true;
}

std::string DefaultCsvDigits(size_t N) {
    std::string D;
    for (size_t I = 0; I < N; ++I) {
        if (I == 0)
            D += '0';
        else if (I + 1 < N)
            D += char('0' + std::min<size_t>(5, (I + 1) / 2));
        else
            D += std::min(MaxCsvLine, char(D.back() + 1));
    }
    return D;
}

// Digits are kept when there is one for each column, within '0' to '5' and not decreasing.
// Otherwise the columns go in pairs from the first line: "0121" for four columns becomes "0011".
std::string RepairCsvDigits(const std::string& Digits, size_t N) {
    bool Fits = Digits.size() == N;
    for (size_t I = 0; Fits && I < N; ++I)
        Fits =
            Digits[I] >= '0' && Digits[I] <= MaxCsvLine && (I == 0 || Digits[I] >= Digits[I - 1]);
    if (Fits) return Digits;
    std::string D;
    for (size_t I = 0; I < N; ++I)
        D += char('0' + std::min<size_t>(5, I / 2));
    return D;
}

TCsvTemplate InitialCsvTemplate(const TCsvRow& Header, const std::string& Names,
                                const std::string& Digits) {
    TCsvTemplate T;
    const std::vector<std::string> Remembered = SplitNameLines(Names);
    // The test for emptiness is needed because all_of is true for an empty list. One remembered
    // name missing from the header rejects the whole remembered arrangement.
    if (!Remembered.empty() &&
        std::all_of(Remembered.begin(), Remembered.end(),
                    [&](const std::string& N) { return InHeader(Header, N); })) {
        T.Columns = Remembered;
        T.Digits = RepairCsvDigits(Digits, Remembered.size());
        return T;
    }
    for (const TBuiltInTemplate& B : BuiltInTemplates)
        if (std::all_of(B.Needed.begin(), B.Needed.end(),
                        [&](const std::string& N) { return InHeader(Header, N); })) {
            T.Columns = B.Columns;
            T.Digits = B.Digits;
            return T;
        }
    // With no match the template is empty: no column is chosen yet.
    return T;
}

std::string BuildCsvAddress(const TCsvRow& Header, const TCsvRow& Row, const TCsvTemplate& T) {
    if (T.Columns.empty()) return {};
    std::string Text = ValueOf(Header, Row, T.Columns[0]);
    for (size_t I = 1; I < T.Columns.size() && I < T.Digits.size(); ++I) {
        // A skipped line gets a space so that the removal of empty lines below spares it. The
        // digits "02" with the values A and B give A, a line with one space, and B.
        for (int32_t Step = T.Digits[I] - T.Digits[I - 1]; Step > 0; --Step)
            Text += Step > 1 ? "\r\n " : "\r\n";
        const std::string& Value = ValueOf(Header, Row, T.Columns[I]);
        // The line breaks are already added, so the next column still starts on its own line
        // although this value is empty.
        if (Value.empty()) continue;
        if (!Text.empty() && Text.back() != '\n' && Text.back() != ' ') Text += ' ';
        Text += Value;
    }
    // Empty lines go; the address ends with a line break.
    std::string Out;
    size_t Start = 0;
    while (Start <= Text.size()) {
        size_t End = Text.find("\r\n", Start);
        if (End == std::string::npos) End = Text.size();
        if (End > Start) Out.append(Text, Start, End - Start).append("\r\n");
        Start = End + 2;
    }
    return Out;
}

// Returns indexes into Rows, from 1 on since 0 is the header. With more than three columns, a row
// that has a value just in the first column is left out, unless that would leave no row at all.
std::vector<size_t> ImportableCsvRows(const std::vector<TCsvRow>& Rows, const TCsvTemplate& T) {
    std::vector<size_t> All, Passing;
    if (Rows.empty()) return All;
    const TCsvRow& Header = Rows[0];
    for (size_t R = 1; R < Rows.size(); ++R) {
        All.push_back(R);
        bool OnlyFirst = T.Columns.size() > 3 && !ValueOf(Header, Rows[R], T.Columns[0]).empty();
        for (size_t C = 1; OnlyFirst && C < T.Columns.size(); ++C)
            OnlyFirst = ValueOf(Header, Rows[R], T.Columns[C]).empty();
        if (!OnlyFirst) Passing.push_back(R);
    }
    return Passing.empty() ? All : Passing;
}

TEnvAddressList ImportCsvEntries(const std::vector<TCsvRow>& Rows, const TCsvTemplate& T) {
    TEnvAddressList List;
    for (const size_t R : ImportableCsvRows(Rows, T)) {
        std::string Address = BuildCsvAddress(Rows[0], Rows[R], T);
        while (Address.size() >= 2 && Address.compare(Address.size() - 2, 2, "\r\n") == 0)
            Address.resize(Address.size() - 2);
        // Rows without a value in the chosen columns pass ImportableCsvRows and are dropped here
        // if their address is empty.
        if (Address.empty()) continue;
        std::string Title = Address.substr(0, Address.find("\r\n"));
        // The first line can be a skipped one holding just a space; the title is then made from
        // the row's index, such as "Address 3".
        if (Title.find_first_not_of(' ') == std::string::npos)
            Title = "Address " + std::to_string(R);
        List.push_back({std::move(Title), std::move(Address)});
    }
    return List;
}

// ---- The template editor ----

std::vector<TCsvItemRect>
LayoutCsvTemplate(const TCsvTemplate& T,
                  const std::function<int32_t(const std::string&)>& TextWidth, int32_t ItemH) {
    std::vector<TCsvItemRect> Items;
    for (size_t I = 0; I < T.Columns.size() && I < T.Digits.size(); ++I) {
        const int32_t Line = T.Digits[I] - '0';
        TCsvItemRect R;
        R.Top = Line * (ItemH + 4) + 10;
        R.Bottom = R.Top + ItemH;
        R.Left = I > 0 && T.Digits[I - 1] == T.Digits[I] ? Items.back().Right + 4 : 10;
        R.Right = R.Left + TextWidth(T.Columns[I]) + 4;
        Items.push_back(R);
    }
    return Items;
}

int32_t CsvTemplateContentWidth(const std::vector<TCsvItemRect>& Items) {
    int32_t Right = 0;
    for (const TCsvItemRect& R : Items)
        Right = std::max(Right, R.Right);
    return Right + 10;
}

TCsvDropTarget CsvDropTargetAt(const TCsvTemplate& T, const std::vector<TCsvItemRect>& Items,
                               int32_t Dragged, int32_t X, int32_t Y, int32_t ItemH) {
    TCsvDropTarget Target;
    const int32_t Step = ItemH + 4;
    const int32_t Rel = Y - 10;
    // Picks the line whose top is nearest to Y. With an item height of 16 the step is 20, so Y =
    // 45 gives (35 + 10) / 20 = 2, whose top is at 50. Positions above the first line or below the
    // last are clamped.
    int32_t Line = Rel >= 0 ? (Rel + Step / 2) / Step : -((-Rel + Step / 2) / Step);
    Target.Line = std::clamp(Line, 0, 5);
    for (size_t I = 0; I < Items.size() && I < T.Digits.size(); ++I) {
        if (int32_t(I) == Dragged || T.Digits[I] - '0' != Target.Line) continue;
        // Items whose middle lies left of X come before the drop. The dragged item is not counted,
        // which matches MoveCsvColumn removing it before it counts.
        if ((Items[I].Left + Items[I].Right) / 2 >= X) continue;
        ++Target.Count;
        // The middle of the 4 pixel gap after the last counted item.
        Target.MarkerX = Items[I].Right + 2;
    }
    return Target;
}

void MoveCsvColumn(TCsvTemplate& T, int32_t Dragged, const TCsvDropTarget& Target) {
    if (Dragged < 0 || size_t(Dragged) >= T.Columns.size() || T.Digits.size() != T.Columns.size())
        return;
    const std::string Name = T.Columns[size_t(Dragged)];
    T.Columns.erase(T.Columns.begin() + Dragged);
    T.Digits.erase(T.Digits.begin() + Dragged);
    const char Line = char('0' + std::clamp(Target.Line, 0, 5));
    // Skips the lines above the target, then the counted items on it, which keeps the digits in
    // order.
    size_t At = 0;
    while (At < T.Digits.size() && T.Digits[At] < Line)
        ++At;
    // After the counted items of the line (none when the line is empty or below all).
    for (int32_t K = 0; K < Target.Count && At < T.Digits.size() && T.Digits[At] == Line; ++K)
        ++At;
    T.Columns.insert(T.Columns.begin() + std::ptrdiff_t(At), Name);
    T.Digits.insert(T.Digits.begin() + std::ptrdiff_t(At), Line);
    const char Lowest = T.Digits[0];
    for (char& D : T.Digits)
        D = char(D - (Lowest - '0'));
}

} // namespace mv
