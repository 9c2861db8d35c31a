// OpenDocument text reader (formats/odt): the input is either a whole package (a ZIP archive,
// as the corpus files are), or content.xml and styles.xml of a fixed package, separated by
// the first zero byte (then settings.xml and meta.xml are fixed, and the package holds one
// picture that the parts may name). The package is detected and read from memory into a
// windowless document.
//
// Checked: the paragraphs of every story are well formed (fuzz/ReaderFuzz.h), and every
// picture record refers to a picture of the document.
#include <zlib.h>

#include <string>
#include <vector>

#include "document/DocObjects.h"
#include "files/DocFormats.h"
#include "files/UnpackedZip.h"
#include "formats/odt/OdtReader.h"
#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/TabTables.h"
#include "fuzz/ReaderFuzz.h"

using namespace mv;

namespace {

// Appends the low 16 bits, least significant byte first as ZIP wants them, whatever the host's
// byte order; higher bits are dropped.
void Put16(std::string& S, uint32_t V) {
    S += char(V & 0xFF);
    S += char((V >> 8) & 0xFF);
}
// Low half first, so 0x04034B50 comes out as the bytes 50 4B 03 04, the "PK\x03\x04" that the
// entry point looks for.
void Put32(std::string& S, uint32_t V) {
    Put16(S, V & 0xFFFF);
    Put16(S, V >> 16);
}

// A ZIP archive of stored entries.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& Entries) {
    // One pass fills both strings: Zip takes each local header with its data, Central the matching
    // directory records, which may only follow the last entry.
    std::string Zip, Central;
    for (const auto& [Name, Data] : Entries) {
        const uint32_t Crc =
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(Data.data()), uInt(Data.size())));
        // Taken before the local header is appended, because the directory record must point at
        // the header's first byte; the first entry gets 0.
        const uint32_t Offset = uint32_t(Zip.size());
        Put32(Zip, 0x04034B50u);
        // Version 10, then flags, method, time and date. Method 0 means stored, which is why the
        // compressed and uncompressed sizes below are the same number.
        Put16(Zip, 10), Put16(Zip, 0), Put16(Zip, 0), Put16(Zip, 0), Put16(Zip, 0);
        Put32(Zip, Crc), Put32(Zip, uint32_t(Data.size())), Put32(Zip, uint32_t(Data.size()));
        Put16(Zip, uint32_t(Name.size())), Put16(Zip, 0);
        Zip += Name + Data;
        Put32(Central, 0x02014B50u);
        // Unlike the local header, this record starts with two versions (made by, needed), so the
        // fields after them sit two bytes further on.
        Put16(Central, 20), Put16(Central, 10), Put16(Central, 0), Put16(Central, 0);
        Put16(Central, 0), Put16(Central, 0);
        Put32(Central, Crc), Put32(Central, uint32_t(Data.size())),
            Put32(Central, uint32_t(Data.size()));
        Put16(Central, uint32_t(Name.size())), Put16(Central, 0), Put16(Central, 0);
        Put16(Central, 0), Put16(Central, 0), Put32(Central, 0), Put32(Central, Offset);
        Central += Name;
    }
    // The directory's offset for the end record, so it has to be read before Central is appended.
    const uint32_t At = uint32_t(Zip.size());
    Zip += Central;
    Put32(Zip, 0x06054B50u);
    Put16(Zip, 0), Put16(Zip, 0), Put16(Zip, uint32_t(Entries.size())),
        Put16(Zip, uint32_t(Entries.size()));
    Put32(Zip, uint32_t(Central.size())), Put32(Zip, At), Put16(Zip, 0);
    return Zip;
}

// A 1 x 1 grey PNG.
const unsigned char TinyPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00,
    0x00, 0x3A, 0x7E, 0x9B, 0x55, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9C, 0x63, 0x68, 0x00, 0x00, 0x00, 0x82, 0x00, 0x81, 0x77, 0xCD, 0x72, 0xB6, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

const char* const Settings =
    "<office:document-settings><office:settings><config:config-item-set "
    "config:name=\"ooo:view-settings\"><config:config-item-map-indexed config:name=\"Views\">"
    "<config:config-item-map-entry><config:config-item config:name=\"ZoomType\">1"
    "</config:config-item></config:config-item-map-entry></config:config-item-map-indexed>"
    "</config:config-item-set></office:settings></office:document-settings>";
const char* const Meta =
    "<office:document-meta><office:meta><dc:title>t</dc:title><meta:creation-date>"
    "2020-01-02T03:04:05</meta:creation-date></office:meta></office:document-meta>";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // Exactly 1 MiB (1048576 bytes) is still read; only longer inputs are skipped.
    if (Size > (1u << 20)) return 0;
    std::string Package;
    const std::string Input(reinterpret_cast<const char*>(Data), Size);
    if (Size >= 4 && Input.compare(0, 4, "PK\x03\x04") == 0) {
        Package = Input;
    } else {
        // "ab\0cd" gives content.xml "ab" and styles.xml "cd"; later zero bytes stay in the
        // styles. Without a zero, Zero is npos: substr takes the whole input as content.xml and
        // styles.xml is empty.
        const size_t Zero = Input.find('\0');
        Package =
            StoredZip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                       {"content.xml", Input.substr(0, Zero)},
                       {"styles.xml", Zero == std::string::npos ? "" : Input.substr(Zero + 1)},
                       {"settings.xml", Settings},
                       {"meta.xml", Meta},
                       {"Pictures/p.png", std::string(std::begin(TinyPng), std::end(TinyPng))}});
    }
    // The global points at a local object, so the reader's input and its document live in the
    // inner block and are destroyed while Tabs still exists.
    TTabManager Tabs;
    TabManager = &Tabs;
    {
        fuzz::TReaderInput In(reinterpret_cast<const uint8_t*>(Package.data()), Package.size());
        In.State.FirstRead = true;
        // Detection comes first and short-circuits the read. A refused package skips the checks
        // but still reaches the clean-up below.
        if (DetectFormat(In.State) == dfmtOdt && ReadOpenDocument(In.State)) {
            fuzz::CheckReaderDocument(In.Doc);
            for (const auto& P : In.Doc.Paragraphs)
                for (int32_t Pos = 0; Pos < P->Text.Size;) {
                    const TTextItem Item = TextItemAt(P->Text, Pos);
                    if (Item.Code == rcPicture)
                        MV_FUZZ_CHECK(ObjectOfHandle(TObjectHandle(uint32_t(Item.Value))) !=
                                          nullptr,
                                      "a picture record names no picture");
                    Pos += Item.Len;
                }
        }
        // Runs after failed reads too, so unpacked folders don't pile up from input to input; the
        // archive is released before its folder is wiped.
        In.State.ZipArchive.reset();
        if (!In.State.UnzipFolder.empty()) WipeFolder(In.State.UnzipFolder);
    }
    // Tabs dies on return, and the global would otherwise keep pointing at it.
    TabManager = nullptr;
    return 0;
}
