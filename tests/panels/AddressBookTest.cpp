// Address book files: reading (empty lines, dropped entries, no cutting of long texts), the
// ordering with its duplicate and number-suffix rules, writing, and the books of a folder tree.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/Options.h"
#include "panels/AddressBook.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// "Title=Address" pairs in list order, lines of an address joined by "|".
std::string Describe(const TEnvAddressList& List) {
    std::string Out;
    for (const TEnvAddress& E : List) {
        std::string A = E.Address;
        // Each search starts again from the front; it ends because the replacement "|" brings in
        // no new line end.
        for (size_t P; (P = A.find("\r\n")) != std::string::npos;)
            A.replace(P, 2, "|");
        Out += (Out.empty() ? "" : "; ") + E.Title + "=" + A;
    }
    return Out;
}

// Parses and sorts in one step, so the cases see the joint result: order, duplicates and numbers
// included. A failed parse is reported, but the test goes on.
TEnvAddressList Read(const std::string& Text) {
    TEnvAddressList List;
    EXPECT_TRUE(ParseAddressBook(Text, List));
    SortAddresses(List);
    return List;
}

TEST(AddressBookFile, ReadsEntriesByTheFileRules) {
    struct TCase {
        const char* Name;
        std::string Text;
        const char* Expected;
    };
    // An empty line ends an entry, while a line with one space belongs to it. For the suffix case,
    // the third entry arrives as "Home (2)", a title already taken by another address; the number
    // is stripped to "Home" and the next free one gives "Home (3)", not "Home (2) (2)".
    const TCase Cases[] = {
        {"plain", "Home\r\nMain St 1\r\nTown\r\n\r\nWork\r\nMill Rd 2",
         "Home=Main St 1|Town; Work=Mill Rd 2"},
        {"empty lines around", "\r\n\r\nHome\r\nMain St 1\r\nTown\r\n\r\n\r\n",
         "Home=Main St 1|Town"},
        {"LF and lone CR", "Home\nMain St 1\rTown\n\n\nWork\nMill Rd 2\n",
         "Home=Main St 1|Town; Work=Mill Rd 2"},
        {"title without address dropped", "Lonely\r\n\r\nHome\r\nMain St 1", "Home=Main St 1"},
        {"space keeps a line inside", "Home\r\nMain St 1\r\n \r\nTown", "Home=Main St 1| |Town"},
        {"file order becomes title order", "zeta\r\nz\r\n\r\nAlpha\r\na\r\n\r\nbeta\r\nb",
         "Alpha=a; beta=b; zeta=z"},
        {"same address in other case is one", "Home\r\nMain St\r\n\r\nHOME\r\nMAIN ST",
         "Home=Main St"},
        {"clashes numbered 2 and 3", "Home\r\nA\r\n\r\nHome\r\nB\r\n\r\nHome\r\nC",
         "Home=A; Home (2)=B; Home (3)=C"},
        {"suffix replaced, not doubled", "Home\r\nA\r\n\r\nHome (2)\r\nB\r\n\r\nHome (2)\r\nC",
         "Home=A; Home (2)=B; Home (3)=C"},
        {"UTF-8 mark skipped", "\xEF\xBB\xBFHome\r\nA", "Home=A"},
        {"8-bit text converted", "Caf\xE9\r\nRue 1", "Caf\xC3\xA9=Rue 1"},
        {"empty", "", ""},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(Describe(Read(C.Text)), C.Expected) << C.Name;
}

TEST(AddressBookFile, TitleNumberSuffix) {
    // A suffix is a space and then only digits in parentheses, with some text before it. " (2)"
    // and "(22)" would leave no title, "Home(2)" lacks the space, and "Home (2a)" is not a number,
    // so these stay whole.
    const std::pair<const char*, const char*> Cases[] = {
        {"Home (2)", "Home"},   {"Home (12)", "Home"},      {"Home(2)", "Home(2)"},
        {"H (2)", "H"},         {" (2)", " (2)"},           {"(22)", "(22)"},
        {"Home ()", "Home ()"}, {"Home (2a)", "Home (2a)"},
    };
    for (const auto& [Title, Stripped] : Cases)
        EXPECT_EQ(StripTitleNumber(Title), Stripped) << Title;
}

TEST(AddressBookFile, LongTextsAreNeverCut) {
    const std::string Title(200, 'T'), Line(300, 'a');
    // Two lines of 300 and the line end of 2 make 602.
    const std::string Address = Line + "\r\n" + Line; // 602 characters
    const TEnvAddressList List = Read(Title + "\r\n" + Address);
    ASSERT_EQ(List.size(), 1u);
    EXPECT_EQ(List[0].Title, Title);
    EXPECT_EQ(List[0].Address, Address);
    // The last entry also ends with a line end, though the text read had none there.
    EXPECT_EQ(FormatAddressBook(List), Title + "\r\n" + Address + "\r\n");
}

TEST(AddressBookFile, RoundTripOrdersAndKeepsOneEmptyLine) {
    test::TempDir Dir;
    const std::string Book = (Dir / "Friends.txt").string();
    // Bare LF ends, runs of empty lines and the wrong title order: saving must put all three
    // right.
    test::WriteFileBytes(Book, "\n\nzed\nZ street\n\n\n\nann\nA street\nA town\n\n\n");
    TEnvAddressList List;
    ASSERT_TRUE(LoadAddressBook(Book, List));
    ASSERT_TRUE(SaveAddressBook(Book, List));
    EXPECT_EQ(test::ReadFileBytes(Book), "ann\r\nA street\r\nA town\r\n\r\nzed\r\nZ street\r\n");
    TEnvAddressList Again;
    ASSERT_TRUE(LoadAddressBook(Book, Again));
    // Loading the saved book gives the same list, so ordering and cleaning up are stable.
    EXPECT_EQ(Describe(Again), Describe(List));
}

TEST(AddressBookFile, DamagedBookChangesNothing) {
    test::TempDir Dir;
    // The list is filled beforehand, so a failed load that cleared or changed it would show.
    TEnvAddressList List = {{"Kept", "Kept street"}};
    const std::string Binary = (Dir / "binary.txt").string();
    // 6 bytes for the title line, 4 for "Main", the NUL and 2 for "St" make 13; without the length
    // the text would end at the NUL.
    test::WriteFileBytes(Binary, std::string("Home\r\nMain\0St", 13));
    EXPECT_FALSE(LoadAddressBook(Binary, List));
    // A folder with a book's name exists but cannot be read as a file, so it counts as damaged,
    // unlike a missing one.
    fs::create_directory(Dir / "folder.txt");
    EXPECT_FALSE(LoadAddressBook((Dir / "folder.txt").string(), List));
    EXPECT_EQ(Describe(List), "Kept=Kept street");
    // A book that does not exist yet is empty, not damaged.
    EXPECT_TRUE(LoadAddressBook((Dir / "new.txt").string(), List));
    // The one entry is still "Kept": loading a missing book succeeds without emptying the list.
    EXPECT_EQ(List.size(), 1u);
    EXPECT_NE(DamagedAddressBookMessage(Binary).find("\"binary\""), std::string::npos);
}

TEST(AddressBookFile, EmptyInnerLinesBecomeSpaces) {
    // The line end at the close is dropped, not turned into a space line; only empty lines between
    // others are filled.
    EXPECT_EQ(FillEmptyAddressLines("a\r\n\r\nb\r\n"), "a\r\n \r\nb");
    EXPECT_EQ(FillEmptyAddressLines("a\n\n\nb"), "a\r\n \r\n \r\nb");
    // Written and read back, the address stays one entry.
    const TEnvAddressList List = Read(FormatAddressBook({{"X", "a\r\n\r\nb"}, {"Y", "c"}}));
    // Without the filling, the empty line would end X after "a", and "b" would be dropped as a
    // title without address.
    EXPECT_EQ(Describe(List), "X=a| |b; Y=c");
}

TEST(AddressBookFile, BooksOfTheFolderTree) {
    test::TempDir Dir;
    fs::create_directories(Dir / "Sub" / "Deeper");
    test::WriteFileBytes((Dir / "Zoo.txt").string(), "Z\r\nz");
    test::WriteFileBytes((Dir / "Sub" / "Aunts.txt").string(), "A\r\na");
    test::WriteFileBytes((Dir / "Sub" / "Deeper" / "Zoo.txt").string(), "Y\r\ny");
    // Has another extension, so it must not be counted among the three books.
    test::WriteFileBytes((Dir / "notes.rtf").string(), "{\\rtf1}");
    const auto Saved = Options.Internal.Envelopes.AddrBookFldr;
    // The folder is set with a slash at its end; the paths found must still equal those built
    // without it.
    Options.Internal.Envelopes.AddrBookFldr = Dir.path().string() + "/";
    const std::vector<std::string> Books = FindAddressBooks(AddressBookFolder());
    ASSERT_EQ(Books.size(), 3u);
    // Subfolders first.
    EXPECT_EQ(Books.back(), (Dir / "Zoo.txt").string());
    const std::vector<std::string> Sorted = SortBooksByName(Books);
    std::vector<std::string> Names;
    for (const std::string& B : Sorted)
        Names.push_back(AddressBookDisplayName(B));
    // Both books named Zoo stay in the list: they are different files, and only the names shown
    // are equal.
    EXPECT_EQ(Names, (std::vector<std::string>{"Aunts", "Zoo", "Zoo"}));
    // This entry is in the book two folders down, so the search must cover the whole tree.
    EXPECT_TRUE(AddressInAnyBook("Y"));
    EXPECT_TRUE(AddressInAnyBook("a"));
    EXPECT_FALSE(AddressInAnyBook("q"));
    // Options is shared by the tests, so the folder is put back.
    Options.Internal.Envelopes.AddrBookFldr = Saved;
}

} // namespace
} // namespace mv
