// Address books: plain text files ("*.txt") in the address-book folder and its subfolders. An
// entry is a title line followed by its address lines; entries are separated by empty lines.
// Reading keeps every character (the length limits apply only to typing), so a book read and
// written again loses nothing; a file that is not a readable text book is refused whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

// An address-book entry: the title shown in lists and the address, its lines joined by CR LF.
struct TEnvAddress {
    std::string Title;
    std::string Address;
};
using TEnvAddressList = std::vector<TEnvAddress>;

// The longest title and address the address editor lets the user type.
constexpr int32_t MaxAddressTitleLength = 128;
constexpr int32_t MaxAddressLength = 512;
// A book file larger than this is not an address book.
constexpr uint64_t MaxAddressBookSize = 16u << 20;

// Text of a file in UTF-8: UTF-8 as it is (a leading byte-order mark dropped), anything else
// taken in the program's 8-bit code page.
std::string TextFileToUtf8(std::string_view Bytes);

// The message shown for a book that could not be read (the file name given).
std::string DamagedAddressBookMessage(const std::string& FileName);

// Appends the entries of the book text to List in file order. Text that is not UTF-8 is taken
// in the program's 8-bit code page. False (List unchanged) for text holding NUL characters,
// which no text book does.
bool ParseAddressBook(std::string_view Bytes, TEnvAddressList& List);
// The book text of List: title and address lines of each entry, one empty line between
// entries, none after the last; lines end with CR LF.
std::string FormatAddressBook(const TEnvAddressList& List);

// Appends the entries of a book file to List and orders it (SortAddresses). A missing file
// adds nothing and succeeds; a file that cannot be read, is too large or is not text fails,
// List unchanged.
bool LoadAddressBook(const std::string& FileName, TEnvAddressList& List);
// Writes the entries in list order, replacing the file safely; false when it failed.
bool SaveAddressBook(const std::string& FileName, const TEnvAddressList& List);

// Orders List by title (case ignored under the user's locale), drops a later entry whose
// title and address (case ignored) equal an earlier one's, and gives a later entry with a
// taken title but another address the title with " (n)", n the smallest free number from 2.
void SortAddresses(TEnvAddressList& List);
// The title without a trailing " (digits)" suffix (kept when the title has at most four
// characters or nothing precedes the suffix).
std::string StripTitleNumber(const std::string& Title);

// Whether two titles, or two addresses, are the same but for letter case.
bool SameAddressTitle(std::string_view A, std::string_view B);
bool SameAddressText(std::string_view A, std::string_view B);
// Orders two titles as the lists show them: <0, 0 or >0.
int32_t CompareAddressTitles(std::string_view A, std::string_view B);

// The address-book folder of the settings (without a trailing delimiter).
std::string AddressBookFolder();
// Every book of Folder and its subfolders (subfolders first), full paths.
std::vector<std::string> FindAddressBooks(const std::string& Folder);
// "Letters/Home.txt" gives "Home".
std::string AddressBookDisplayName(const std::string& FileName);
// The books sorted by display name as the lists show them (the file found first first among
// equal names).
std::vector<std::string> SortBooksByName(std::vector<std::string> Files);

// Whether any book holds an entry with this address (case ignored).
bool AddressInAnyBook(const std::string& Address);

// The address as the editor stores it: every empty line but the last becomes one space, so
// that the book still reads the address as one entry.
std::string FillEmptyAddressLines(const std::string& Address);

} // namespace mv
