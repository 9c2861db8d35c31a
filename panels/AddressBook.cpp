/*
 * Reads, orders and writes address books. Loading decodes a file's bytes, splits them into lines,
 * parses these into entries and then sorts the whole list; saving formats the list back into text
 * and hands it to the safe save. Parsing and loading gather entries in a local list first, so the
 * caller's list changes only on success. The sorting of entries and of books shares
 * CompareAddressTitles, which decides what counts as the same title. Nothing is cached: a search
 * through the books reads the files again.
 */
#include "panels/AddressBook.h"

#include <algorithm>

#include "foundation/Links.h"
#include "foundation/Options.h"
#include "platform/base/Encoding.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Locale.h"
#include "platform/base/SafeSave.h"

namespace mv {

namespace {

// Whether Bytes is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsWellFormedUtf8(std::string_view Bytes) {
    size_t I = 0;
    while (I < Bytes.size()) {
        const uint8_t C = uint8_t(Bytes[I]);
        // Need counts the continuation bytes; Min is the smallest code that needs this length. C0
        // 80 decodes to 0, below 0x80, and is refused as overlong.
        size_t Need = 0;
        uint32_t Min = 0;
        if (C < 0x80) {
            ++I;
            continue;
        }
        if ((C & 0xE0) == 0xC0) {
            Need = 1;
            Min = 0x80;
        } else if ((C & 0xF0) == 0xE0) {
            Need = 2;
            Min = 0x800;
        } else if ((C & 0xF8) == 0xF0) {
            Need = 3;
            Min = 0x10000;
        } else {
            return false;
        }
        // With Need 2 and only two bytes left, lead byte included, the sequence is cut off; the
        // check also keeps the loop below inside Bytes.
        if (Bytes.size() - I <= Need) return false;
        // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07. E2 82 AC gives 2, then
        // 0x82, then 0x20AC.
        uint32_t Code = C & (0x3F >> Need);
        for (size_t K = 1; K <= Need; ++K) {
            const uint8_t N = uint8_t(Bytes[I + K]);
            if ((N & 0xC0) != 0x80) return false;
            Code = (Code << 6) | (N & 0x3F);
        }
        if (Code < Min || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return false;
        I += Need + 1;
    }
    return true;
}

// The lines of the text; CR LF, LF and a lone CR each end a line. A last line without an end
// counts too.
std::vector<std::string_view> SplitLines(std::string_view Text) {
    std::vector<std::string_view> Lines;
    size_t Start = 0;
    for (size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] != '\r' && Text[I] != '\n') continue;
        Lines.push_back(Text.substr(Start, I - Start));
        // Without this skip the LF of a CR LF pair would count as an empty line of its own and end
        // an address-book entry.
        if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
        Start = I + 1;
    }
    if (Start < Text.size()) Lines.push_back(Text.substr(Start));
    return Lines;
}

std::u16string Wide(std::string_view S) {
    return platform::Utf8ToWide(S);
}

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

// The index of the title in Sorted (ordered by CompareAddressTitles), or where it goes.
size_t LowerBound(const TEnvAddressList& Sorted, const std::string& Title, bool& Found) {
    // Titles before Lo sort below Title and those from Hi on do not, so Lo ends at the first entry
    // that is not smaller.
    size_t Lo = 0, Hi = Sorted.size();
    while (Lo < Hi) {
        const size_t Mid = (Lo + Hi) / 2;
        if (CompareAddressTitles(Sorted[Mid].Title, Title) < 0)
            Lo = Mid + 1;
        else
            Hi = Mid;
    }
    Found = Lo < Sorted.size() && CompareAddressTitles(Sorted[Lo].Title, Title) == 0;
    return Lo;
}

} // namespace

std::string DamagedAddressBookMessage(const std::string& FileName) {
    return "The Address Book \"" + AddressBookDisplayName(FileName) +
           "\" could not be read: it is not a valid Address Book file. Nothing was changed.";
}

std::string TextFileToUtf8(std::string_view Bytes) {
    while (Bytes.substr(0, 3) == "\xEF\xBB\xBF")
        Bytes.remove_prefix(3);
    // The choice is made for the whole text: one malformed byte sends all of it through the 8-bit
    // code page. Plain ASCII passes as UTF-8.
    if (IsWellFormedUtf8(Bytes)) return std::string(Bytes);
    return platform::WideToUtf8(platform::AnsiToWideAcp(Bytes));
}

bool ParseAddressBook(std::string_view Bytes, TEnvAddressList& List) {
    // This comes before decoding, which would accept zero bytes; UTF-16 text in Latin letters is
    // refused here.
    if (Bytes.find('\0') != std::string_view::npos) return false;
    const std::string Text = TextFileToUtf8(Bytes);
    // The lines are views into Text, which must stay alive and unchanged until the entries are
    // copied out.
    std::vector<std::string_view> Lines = SplitLines(Text);
    // A byte-order mark opening a line is invisible, and one opening the first title of a
    // saved book would be taken for the file's own: it is dropped (a line of nothing else
    // separates entries like an empty one).
    for (std::string_view& Line : Lines)
        while (Line.substr(0, 3) == "\xEF\xBB\xBF")
            Line.remove_prefix(3);
    TEnvAddressList Read;
    size_t I = 0;
    while (I < Lines.size()) {
        if (Lines[I].empty()) {
            ++I;
            continue;
        }
        TEnvAddress Entry;
        Entry.Title = std::string(Lines[I++]);
        for (; I < Lines.size() && !Lines[I].empty(); ++I) {
            if (!Entry.Address.empty()) Entry.Address += "\r\n";
            Entry.Address += Lines[I];
        }
        // A title directly followed by an empty line or the end of the text makes no entry.
        if (!Entry.Address.empty()) Read.push_back(std::move(Entry));
    }
    List.insert(List.end(), std::make_move_iterator(Read.begin()),
                std::make_move_iterator(Read.end()));
    return true;
}

std::string FormatAddressBook(const TEnvAddressList& List) {
    std::string Out;
    for (size_t I = 0; I < List.size(); ++I) {
        // The entry before has ended its last line already, so this CR LF alone makes the
        // separating empty line.
        if (I > 0) Out += "\r\n";
        Out += List[I].Title;
        Out += "\r\n";
        for (const std::string_view Line : SplitLines(List[I].Address)) {
            // An empty line would end the entry: it is kept as a single space.
            Out += Line.empty() ? std::string_view(" ") : Line;
            Out += "\r\n";
        }
    }
    return Out;
}

bool LoadAddressBook(const std::string& FileName, TEnvAddressList& List) {
    platform::TFileInfo Info;
    if (!platform::GetFileInfo(FileName, Info, true)) return true; // no book yet
    std::vector<uint8_t> Data;
    if (!platform::ReadWholeFile(FileName, Data, MaxAddressBookSize)) return false;
    TEnvAddressList Read;
    if (!ParseAddressBook(std::string_view(reinterpret_cast<const char*>(Data.data()), Data.size()),
                          Read))
        return false;
    List.insert(List.end(), std::make_move_iterator(Read.begin()),
                std::make_move_iterator(Read.end()));
    // Entries that were in List before the call are sorted along and stand first, so on a title
    // clash they keep their title and the loaded ones are numbered.
    SortAddresses(List);
    return true;
}

bool SaveAddressBook(const std::string& FileName, const TEnvAddressList& List) {
    return platform::SaveFileSafely(FileName, FormatAddressBook(List)) == 0;
}

std::string StripTitleNumber(const std::string& Title) {
    // The shortest title with a suffix to strip has five characters, such as "A (2)".
    if (Title.size() <= 4 || Title.back() != ')') return Title;
    size_t I = Title.size() - 1;
    while (I > 0 && IsDigit(Title[I - 1]))
        --I;
    // I is the first digit; the suffix needs at least one digit, "(" and " " before it, and
    // one character before the space.
    if (I == Title.size() - 1 || I < 3 || Title[I - 1] != '(' || Title[I - 2] != ' ') return Title;
    return Title.substr(0, I - 2);
}

bool SameAddressTitle(std::string_view A, std::string_view B) {
    return CompareAddressTitles(A, B) == 0;
}

bool SameAddressText(std::string_view A, std::string_view B) {
    return platform::CaseFoldEqual(Wide(A), Wide(B));
}

// Zero is returned only when the case-folded titles match too. Other ties of the collation fall
// back to byte order, so such titles still have a fixed place in a sorted list.
int32_t CompareAddressTitles(std::string_view A, std::string_view B) {
    const int R = platform::CompareStringLocale(platform::UserDefaultLcid(),
                                                platform::NORM_IGNORECASE, Wide(A), Wide(B));
    if (R != 0) return R;
    // Titles the collation holds equal but that differ beyond case stay apart.
    return platform::CaseFoldEqual(Wide(A), Wide(B)) ? 0 : (A < B ? -1 : 1);
}

void SortAddresses(TEnvAddressList& List) {
    TEnvAddressList Sorted;
    Sorted.reserve(List.size());
    for (TEnvAddress& Entry : List) {
        bool Found = false;
        size_t At = LowerBound(Sorted, Entry.Title, Found);
        if (Found) {
            // The same title with the same address is a duplicate; the entry met first stays.
            if (SameAddressText(Sorted[At].Address, Entry.Address)) continue;
            // Numbering restarts from the bare title, so a second "Home (2)" becomes "Home (3)" if
            // that is free, not "Home (2) (2)".
            const std::string Base = StripTitleNumber(Entry.Title);
            for (int32_t N = 2;; ++N) {
                std::string Candidate = Base + " (" + std::to_string(N) + ")";
                // The search also moves At to the place of the new title, where the entry is
                // inserted below.
                At = LowerBound(Sorted, Candidate, Found);
                if (!Found) {
                    Entry.Title = std::move(Candidate);
                    break;
                }
            }
        }
        // Inserting at At keeps Sorted ordered, which LowerBound relies on for the next entry.
        Sorted.insert(Sorted.begin() + std::ptrdiff_t(At), std::move(Entry));
    }
    List = std::move(Sorted);
}

std::string AddressBookFolder() {
    std::string Folder = Options.Internal.Envelopes.AddrBookFldr;
    // The size test keeps the root folder "/" from becoming empty.
    while (Folder.size() > 1 && Folder.back() == '/')
        Folder.pop_back();
    return Folder;
}

std::vector<std::string> FindAddressBooks(const std::string& Folder) {
    std::vector<std::string> Files;
    if (Folder.empty()) return Files;
    FindFilesRecursive(Folder, "*.txt", Files, false);
    return Files;
}

std::string AddressBookDisplayName(const std::string& FileName) {
    const size_t Slash = FileName.rfind('/');
    std::string Name = Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
    const size_t Dot = Name.rfind('.');
    // Only the last extension goes: "a.b.txt" gives "a.b". A name whose only dot comes first is
    // kept whole.
    if (Dot != std::string::npos && Dot > 0) Name.resize(Dot);
    return Name;
}

std::vector<std::string> SortBooksByName(std::vector<std::string> Files) {
    std::stable_sort(Files.begin(), Files.end(), [](const std::string& A, const std::string& B) {
        return CompareAddressTitles(AddressBookDisplayName(A), AddressBookDisplayName(B)) < 0;
    });
    return Files;
}

bool AddressInAnyBook(const std::string& Address) {
    for (const std::string& Book : FindAddressBooks(AddressBookFolder())) {
        TEnvAddressList List;
        // A book that cannot be read is passed over and the search goes on with the next one.
        if (!LoadAddressBook(Book, List)) continue;
        for (const TEnvAddress& E : List)
            if (SameAddressText(E.Address, Address)) return true;
    }
    return false;
}

std::string FillEmptyAddressLines(const std::string& Address) {
    // "A", an empty line and "B" come out with a space between them. A line end after the last
    // line is not kept, since SplitLines adds no empty line for it.
    const std::vector<std::string_view> Lines = SplitLines(Address);
    std::string Out;
    for (size_t I = 0; I < Lines.size(); ++I) {
        if (I > 0) Out += "\r\n";
        Out += Lines[I].empty() && I + 1 < Lines.size() ? std::string_view(" ") : Lines[I];
    }
    return Out;
}

} // namespace mv
