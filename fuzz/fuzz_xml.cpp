// The XML engine of the package formats (formats/package/XML): the input is an XML part. It is
// parsed with the default switches and with those of the OpenDocument reader; a tree that
// results is written, and the markup written must parse back to a tree that writes the same.
#include <string>

#include "formats/package/XML.h"
#include "fuzz/FuzzSupport.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view Input = fuzz::AsText(Data, Size);
    {
        TXMLContext Ctx;
        Ctx.XMLContentNodes = Ctx.XMLOpenDocumentSpaces = true;
        ParseXML(Ctx, Input);
    }
    TXMLContext Ctx;
    auto Root = ParseXML(Ctx, Input);
    MV_FUZZ_CHECK(!Root || !Ctx.LimitBroken, "a tree despite a broken limit");
    if (!Root) return 0;
    MV_FUZZ_CHECK(Ctx.XMLAttrNames.size() == Ctx.XMLAttrValues.size(), "attribute store out of step");
    std::string First;
    Root->WriteTo(First);
    TXMLContext Again;
    auto Reread = ParseXML(Again, First);
    MV_FUZZ_CHECK(Reread != nullptr, "written markup holds no element");
    std::string Second;
    Reread->WriteTo(Second);
    MV_FUZZ_CHECK(First == Second, "written markup reads back differently");
    return 0;
}
