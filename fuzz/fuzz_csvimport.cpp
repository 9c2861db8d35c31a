// CSV address import (panels/ImportCSVRules): the input is split as a CSV file, its template
// chosen and every row built into an address. Checked: rows are never shorter than the
// header, a built address never holds an empty line, the imported entries have titles, and
// the digits of any drop stay within lines 0-5 and never fall.
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "panels/ImportCSVRules.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size > 1 << 16) return 0;
    std::vector<TCsvRow> Rows;
    if (!SplitCsvRows(TextFileToUtf8(fuzz::AsText(Data, Size)), ';', Rows) || Rows.size() < 2)
        return 0;
    for (const TCsvRow& R : Rows)
        if (R.size() < Rows[0].size())
            fuzz::Fail("fuzz_csvimport", "a row shorter than the header");
    TCsvTemplate T = InitialCsvTemplate(Rows[0], "", "");
    if (T.Columns.empty()) {
        for (size_t I = 0; I < Rows[0].size() && I < 8; ++I)
            T.Columns.push_back(Rows[0][I]);
        T.Digits = DefaultCsvDigits(T.Columns.size());
    }
    for (size_t R = 1; R < Rows.size(); ++R) {
        const std::string A = BuildCsvAddress(Rows[0], Rows[R], T);
        if (A.find("\r\n\r\n") != std::string::npos || A.rfind("\r\n", 0) == 0)
            fuzz::Fail("fuzz_csvimport", "an empty line in a built address");
    }
    for (const TEnvAddress& E : ImportCsvEntries(Rows, T))
        if (E.Title.empty() || E.Address.empty()) fuzz::Fail("fuzz_csvimport", "an untitled entry");
    const auto Width = [](const std::string& S) { return int32_t(S.size() % 200); };
    const std::vector<TCsvItemRect> Items = LayoutCsvTemplate(T, Width, 14);
    const int32_t X = int32_t(fuzz::LeadingBytes(fuzz::AsText(Data, Size), 2) % 600);
    const int32_t Y = int32_t(Size % 200) - 50;
    MoveCsvColumn(T, int32_t(Size % T.Columns.size()),
                  CsvDropTargetAt(T, Items, int32_t(Size % T.Columns.size()), X, Y, 14));
    for (size_t I = 0; I < T.Digits.size(); ++I)
        if (T.Digits[I] < '0' || T.Digits[I] > '5' || (I > 0 && T.Digits[I] < T.Digits[I - 1]))
            fuzz::Fail("fuzz_csvimport", "template digits out of order");
    return 0;
}
