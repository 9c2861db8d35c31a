// ZIP archives of document packages (files/UnpackedZip): the input is an archive. Its
// entries are listed and each is unpacked into memory (at most 1 MB); every listed name lies
// inside the destination folder (the package name routine gives it back unchanged), and the
// first entry is also extracted to a file there.
#include <string>
#include <vector>

#include "files/PackageNames.h"
#include "files/UnpackedZip.h"
#include "fuzz/FuzzSupport.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Folder = fuzz::ScratchFolder() + "/zip/";
    TUnpackedZip Zip({Data, Size}, Folder);
    std::vector<uint8_t> Out;
    for (int32_t I = 0; I < Zip.Count(); ++I) {
        const std::string& Name = Zip.Name(I);
        MV_FUZZ_CHECK(Name.compare(0, Folder.size(), Folder) == 0, "a name outside the folder");
        MV_FUZZ_CHECK(Name.find("/../") == std::string::npos && Name.back() != '/',
                      "a name that leaves the folder");
        MV_FUZZ_CHECK(ResolvePackageName(Folder, Name.substr(Folder.size())) == Name,
                      "a listed name the package name routine changes");
        if (Zip.ExtractToMemory(Name, Out, 1 << 20))
            MV_FUZZ_CHECK(Out.size() <= (1u << 20), "more than asked for");
    }
    if (Zip.Count() > 0) Zip.ExtractFile(Zip.Name(0));
    Zip.ExtractFile(Folder + "missing");
    return 0;
}
