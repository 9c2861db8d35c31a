// The CSV address import without its window: splitting (quoted, unquoted, the locale's list
// separator), refused files, the templates and their digits, the addresses built from rows,
// the rows imported, and the template editor's drop rules.
#include <gtest/gtest.h>

#include "panels/ImportCSVRules.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

// Rows as "a|b|c" lines joined by "/", CR LF inside a field shown as "~".
std::string Describe(const std::vector<TCsvRow>& Rows) {
    // Turns parsed rows into one string, so a whole table can be compared with a literal. Padded
    // fields stay visible: a row of "x" and two empty fields gives "x||".
    std::string Out;
    for (const TCsvRow& R : Rows) {
        if (!Out.empty()) Out += "/";
        for (size_t I = 0; I < R.size(); ++I) {
            std::string F = R[I];
            // Each pass replaces one CR LF and "~" adds no new one, so the loop ends when none is
            // left.
            for (size_t P; (P = F.find("\r\n")) != std::string::npos;)
                F.replace(P, 2, "~");
            Out += (I ? "|" : "") + F;
        }
    }
    return Out;
}

TEST(ImportCSVRules, SplitsRowsAndFields) {
    struct TCase {
        const char* Name;
        const char* Text;
        char ListSep;
        const char* Expected;
    };
    // The header sets the number of fields: in the second case it has three, so the lone "x"
    // becomes "x||". A bare LF inside quotes is stored as CR LF, which is why "a\nb" is shown as
    // "a~b".
    const TCase Cases[] = {
        {"unquoted, semicolon header and comma rows", "Name;City\r\nAnn,Rome\r\nBob,Oslo", ',',
         "Name|City/Ann|Rome/Bob|Oslo"},
        {"empty lines dropped, short rows padded", "A,B,C\n\nx\n\n", ',', "A|B|C/x||"},
        {"consecutive separators", "A,B,C\r\n,,z", ',', "A|B|C/||z"},
        {"locale list separator", "A\tB\r\n1\t2", '\t', "A|B/1|2"},
        {"quoted separators", "A,B\r\n\"Smith, John\",\"x;y\"", ',', "A|B/Smith, John|x;y"},
        {"doubled quotes", "A,B\r\n\"say \"\"hi\"\"\",2", ',', "A|B/say \"hi\"|2"},
        {"line break inside quotes", "A,B\r\n\"Main St\r\nFlat 2\",Rome\n\"a\nb\",c", ',',
         "A|B/Main St~Flat 2|Rome/a~b|c"},
        {"quote inside an unquoted field stays", "A,B\r\nO\"Neil,2", ',', "A|B/O\"Neil|2"},
        {"text after a closing quote kept", "A,B\r\n\"ab\"cd,2", ',', "A|B/abcd|2"},
        {"quoted empty field is a row", "A,B\r\n\"\"", ',', "A|B/|"},
    };
    for (const TCase& C : Cases) {
        std::vector<TCsvRow> Rows;
        EXPECT_TRUE(SplitCsvRows(C.Text, C.ListSep, Rows)) << C.Name;
        EXPECT_EQ(Describe(Rows), C.Expected) << C.Name;
    }
    std::vector<TCsvRow> Rows;
    EXPECT_FALSE(SplitCsvRows("A,B\r\n\"never closed,2", ',', Rows));
    // The length is given because a plain literal would end at the zero byte; the text has 9 bytes
    // with it. Such a byte makes the split fail, as an unclosed quote does.
    EXPECT_FALSE(SplitCsvRows(std::string("A,B\r\n1\0,2", 9), ',', Rows));
    EXPECT_TRUE(Rows.empty());
}

TEST(ImportCSVRules, RefusedFiles) {
    test::TempDir Dir;
    // The contents are std::string so that the binary case keeps its zero byte: 11 bytes of header
    // line and 8 of data make 19.
    const std::pair<const char*, std::string> Cases[] = {
        {"header only", "Name,City\r\n"},
        {"one column", "Name\r\nAnn\r\n"},
        {"quote never closed", "Name,City\r\n\"Ann,Rome\r\n"},
        {"binary", std::string("Name,City\r\nA\0n,Rome", 19)},
        {"empty", ""},
    };
    for (const auto& [Name, Bytes] : Cases) {
        const std::string Path = (Dir / (std::string(Name) + ".csv")).string();
        test::WriteFileBytes(Path, Bytes);
        std::vector<TCsvRow> Rows;
        EXPECT_FALSE(ReadCsvFile(Path, ',', Rows)) << Name;
        EXPECT_TRUE(Rows.empty()) << Name;
    }
    std::vector<TCsvRow> None;
    // A file that cannot be opened is refused by the same false result as a malformed one.
    EXPECT_FALSE(ReadCsvFile((Dir / "missing.csv").string(), ',', None));
    EXPECT_EQ(InvalidCsvMessage("/x/y/list.csv"),
              "Mervolin cannot import addresses from \"list.csv\" because it is not a valid CSV "
              "file, or it contains no information to import.");
}

// A digit string holds one digit per column, giving the address line the column goes on.
TEST(ImportCSVRules, Digits) {
    const std::pair<size_t, const char*> Defaults[] = {
        {0, ""}, {1, "0"}, {2, "01"}, {3, "012"}, {4, "0112"}, {6, "011223"}, {12, "011223344555"}};
    for (const auto& [N, D] : Defaults)
        EXPECT_EQ(DefaultCsvDigits(N), D) << N;
    // Digits are kept if there is one per column, none is above 5 and they never fall; they need
    // not start at 0. Otherwise they are replaced by pairs: "0160" has a 6 and "0210" falls, so
    // both become "0011".
    const std::tuple<const char*, size_t, const char*> Repairs[] = {
        {"0123", 4, "0123"}, {"012", 4, "0011"},  {"0160", 4, "0011"},
        {"0210", 4, "0011"}, {"1123", 4, "1123"}, {"", 7, "0011223"},
    };
    for (const auto& [D, N, Fixed] : Repairs)
        EXPECT_EQ(RepairCsvDigits(D, N), Fixed) << D;
}

TEST(ImportCSVRules, Templates) {
    const TCsvRow English = {"Name",
                             "E-mail",
                             "Home Street",
                             "Home City",
                             "Home Postal Code",
                             "Home State",
                             "Home Country/Region"};
    TCsvTemplate T = InitialCsvTemplate(English, "", "");
    EXPECT_EQ(T.Digits, "011223");
    EXPECT_EQ(T.Columns.size(), 6u);
    const TCsvRow French = {"Nom",
                            "Rue (domicile)",
                            "Ville (domicile)",
                            "Code postal (domicile)",
                            "D\xC3\xA9partement (domicile)",
                            "Pays/r\xC3\xA9gion (domicile)"};
    T = InitialCsvTemplate(French, "", "");
    EXPECT_EQ(T.Digits, "01223");
    // The postal code is fourth in the header but third in the template, so a template has its own
    // column order.
    EXPECT_EQ(T.Columns[2], "Code postal (domicile)");
    // Remembered names win when all are present; their digits are repaired.
    T = InitialCsvTemplate(English, "E-mail\r\nName", "10");
    EXPECT_EQ(T.Columns, (std::vector<std::string>{"E-mail", "Name"}));
    EXPECT_EQ(T.Digits, "00");
    // A remembered name missing from the header: the built-in template.
    EXPECT_EQ(InitialCsvTemplate(English, "Fax\r\nName", "01").Digits, "011223");
    // With no known column name and nothing remembered, the template is empty.
    EXPECT_TRUE(InitialCsvTemplate({"A", "B"}, "", "").Columns.empty());
}

TEST(ImportCSVRules, AddressesAndImportedRows) {
    const TCsvRow Header = {"Name",       "Home Street",        "Home City", "Home Postal Code",
                            "Home State", "Home Country/Region"};
    const TCsvTemplate T = InitialCsvTemplate(Header, "", "");
    EXPECT_EQ(
        BuildCsvAddress(Header, {"Ann Lee", "1 Main St", "Springfield", "12345", "IL", "USA"}, T),
        "Ann Lee\r\n1 Main St Springfield\r\n12345 IL\r\nUSA\r\n");
    // Empty values leave no empty line; a skipped line keeps one space.
    EXPECT_EQ(BuildCsvAddress(Header, {"Ann", "", "", "", "", "USA"}, T), "Ann\r\nUSA\r\n");
    const TCsvTemplate Gap = {{"Name", "Home City"}, "02"};
    // The row is shorter than the header, which is fine here because the template uses only its
    // first and third fields.
    EXPECT_EQ(BuildCsvAddress(Header, {"Ann", "", "Rome"}, Gap), "Ann\r\n \r\nRome\r\n");

    // Row 0 is the header, so the indexes returned below start at 1.
    const std::vector<TCsvRow> Rows = {Header,
                                       {"Only Name", "", "", "", "", ""},
                                       {"Bob", "2 Elm", "", "", "", ""},
                                       {"", "", "Oslo", "", "", ""}};
    // Under the six-column template a row with just its first column filled is passed over, while
    // one holding only a city is taken. The three-column template further down takes the name-only
    // row too.
    const std::vector<size_t> Four = ImportableCsvRows(Rows, T);
    EXPECT_EQ(Four, (std::vector<size_t>{2, 3}));
    const TCsvTemplate Three = {{"Name", "Home Street", "Home City"}, "011"};
    EXPECT_EQ(ImportableCsvRows(Rows, Three), (std::vector<size_t>{1, 2, 3}));
    // No row passes: all are imported.
    EXPECT_EQ(ImportableCsvRows({Header, Rows[1]}, T), (std::vector<size_t>{1}));
    const TEnvAddressList Entries = ImportCsvEntries(Rows, T);
    ASSERT_EQ(Entries.size(), 2u);
    EXPECT_EQ(Entries[0].Title, "Bob");
    // Unlike the text from BuildCsvAddress, a stored entry has no line break at its end.
    EXPECT_EQ(Entries[0].Address, "Bob\r\n2 Elm");
    EXPECT_EQ(Entries[1].Title, "Oslo");
    // The empty state leaves no line behind, so the name becomes the first line and with it the
    // title.
    const TCsvTemplate Blank = {{"Home State", "Name"}, "01"};
    const TEnvAddressList Untitled = ImportCsvEntries({Header, {"Zed", "", "", "", "", ""}}, Blank);
    ASSERT_EQ(Untitled.size(), 1u);
    EXPECT_EQ(Untitled[0].Title, "Zed");
    const TCsvTemplate Spaced = {{"Home State", "Name"}, "02"};
    const TEnvAddressList Numbered =
        ImportCsvEntries({Header, {"Zed", "", "", "", "", ""}}, Spaced);
    ASSERT_EQ(Numbered.size(), 1u);
    EXPECT_EQ(Numbered[0].Title, "Address 1");
}

TEST(ImportCSVRules, TemplateEditorDrops) {
    // A fixed 6 pixels per character makes the layout computable by hand: "A" is 10 wide with its
    // padding and runs from 10 to 20.
    const auto Width = [](const std::string& S) { return int32_t(S.size()) * 6; };
    const int32_t H = 14;
    TCsvTemplate T = {{"A", "B", "C", "D"}, "0122"};
    std::vector<TCsvItemRect> Items = LayoutCsvTemplate(T, Width, H);
    ASSERT_EQ(Items.size(), 4u);
    EXPECT_EQ(Items[0].Left, 10);
    EXPECT_EQ(Items[0].Right, 20);
    EXPECT_EQ(Items[2].Top, 2 * 18 + 10);
    EXPECT_EQ(Items[3].Left, Items[2].Right + 4);
    EXPECT_EQ(CsvTemplateContentWidth(Items), Items[3].Right + 10);
    // The only item of line 0 dropped at the end of line 2: every line moves up one.
    TCsvDropTarget Drop = CsvDropTargetAt(T, Items, 0, 500, 2 * 18 + 12, H);
    EXPECT_EQ(Drop.Line, 2);
    EXPECT_EQ(Drop.Count, 2);
    EXPECT_EQ(Drop.MarkerX, Items[3].Right + 2);
    MoveCsvColumn(T, 0, Drop);
    EXPECT_EQ(T.Columns, (std::vector<std::string>{"B", "C", "D", "A"}));
    EXPECT_EQ(T.Digits, "0111");
    // A line left empty between used lines stays.
    T = {{"A", "B", "C"}, "012"};
    // The rectangles belong to the template they were made from, so they are laid out again each
    // time T is replaced.
    Items = LayoutCsvTemplate(T, Width, H);
    Drop = CsvDropTargetAt(T, Items, 1, 0, 4 * 18 + 10, H);
    EXPECT_EQ(Drop.Line, 4);
    EXPECT_EQ(Drop.MarkerX, 8);
    MoveCsvColumn(T, 1, Drop);
    EXPECT_EQ(T.Columns, (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(T.Digits, "024");
    // Dropped before the first item of its own line; lines clamp at 0 and 5.
    T = {{"A", "B", "C"}, "011"};
    Items = LayoutCsvTemplate(T, Width, H);
    Drop = CsvDropTargetAt(T, Items, 2, 0, 18 + 10, H);
    MoveCsvColumn(T, 2, Drop);
    EXPECT_EQ(T.Columns, (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(CsvDropTargetAt(T, Items, 0, 0, -100, H).Line, 0);
    EXPECT_EQ(CsvDropTargetAt(T, Items, 0, 0, 1000, H).Line, 5);
}

} // namespace
} // namespace mv
