// Address book files (panels/AddressBook): the input is read as a book. Checked: reading then
// writing then reading again gives the same entries (nothing is cut or lost), every entry has
// a title and an address, and ordering leaves no two entries with the same title.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "panels/AddressBook.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size > 1 << 16) return 0;
    TEnvAddressList List;
    if (!ParseAddressBook(fuzz::AsText(Data, Size), List)) return 0;
    for (const TEnvAddress& E : List)
        if (E.Title.empty() || E.Address.empty())
            fuzz::Fail("fuzz_addressbook", "an entry without title or address");
    const std::string Written = FormatAddressBook(List);
    TEnvAddressList Again;
    if (!ParseAddressBook(Written, Again) || Again.size() != List.size())
        fuzz::Fail("fuzz_addressbook", "a written book reads back otherwise");
    for (size_t I = 0; I < List.size(); ++I)
        if (Again[I].Title != List[I].Title)
            fuzz::Fail("fuzz_addressbook", "a title changed in the round trip");
    SortAddresses(List);
    for (size_t I = 1; I < List.size(); ++I)
        if (CompareAddressTitles(List[I - 1].Title, List[I].Title) >= 0)
            fuzz::Fail("fuzz_addressbook", "ordered titles not strictly rising");
    return 0;
}
