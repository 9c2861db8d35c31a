/*
 * Maps file extensions to factories of picture classes and reads and writes pictures through them.
 * Loading, and saving to bytes, start with FindFileFormat, which hands back a plain function
 * pointer, so the factory and the slow stream work run after the registry's lock is released. One
 * mutex guards the shared format list. A TPicture object holds at most one graphic, which a load
 * replaces whole.
 */
#include "platform/gdi/Picture.h"

#include <mutex>

#include "platform/base/Streams.h"

namespace mv::platform {

namespace {

std::unique_ptr<TGraphic> MakeBitmap() {
    return std::make_unique<TBitmap>();
}

struct TFormatRegistry {
    std::mutex Lock;
    // Oldest first; lookups walk from the back.
    std::vector<TPictureFileFormat> Formats{{"bmp", "Bitmaps", &MakeBitmap}};
};

TFormatRegistry& Registry() {
    // Built on the first call, so a registration made during static initialization already finds
    // the list with bmp in it.
    static TFormatRegistry R;
    return R;
}

std::string LowerExtension(std::string_view Ext) {
    // Drops one leading dot and folds ASCII letters only: ".BMP" becomes "bmp".
    if (!Ext.empty() && Ext.front() == '.') Ext.remove_prefix(1);
    std::string s(Ext);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

} // namespace

TPicture::~TPicture() = default;

void TPicture::RegisterFileFormat(std::string_view Extension, std::string_view Description,
                                  TGraphicFactory Factory) {
    TFormatRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.Lock);
    r.Formats.push_back({LowerExtension(Extension), std::string(Description), Factory});
}

void TPicture::UnregisterFileFormat(TGraphicFactory Factory) {
    TFormatRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.Lock);
    // A factory registered under several extensions loses all of them. An older registration of
    // such an extension with another factory is then found again.
    std::erase_if(r.Formats, [&](const TPictureFileFormat& F) { return F.Factory == Factory; });
}

TGraphicFactory TPicture::FindFileFormat(std::string_view Extension) {
    const std::string ext = LowerExtension(Extension);
    TFormatRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.Lock);
    for (auto it = r.Formats.rbegin(); it != r.Formats.rend(); ++it)
        if (it->Extension == ext) return it->Factory;
    return nullptr;
}

std::unique_ptr<TGraphic> TPicture::LoadFromBytes(std::span<const uint8_t> Bytes,
                                                  std::string_view Extension) {
    const TGraphicFactory Factory = FindFileFormat(Extension);
    if (!Factory) return nullptr;
    std::unique_ptr<TGraphic> G = Factory();
    TMemoryStream Stream(Bytes);
    G->LoadFromStream(Stream);
    if (G->Empty()) return nullptr;
    return G;
}

std::vector<uint8_t> TPicture::SaveToBytes(const TGraphic& Graphic, std::string_view Extension) {
    const TGraphicFactory Factory = FindFileFormat(Extension);
    if (!Factory) return {};
    std::unique_ptr<TGraphic> G = Factory();
    // The graphic may be of another class than the registered one, so a new object takes over its
    // content before writing.
    G->Assign(Graphic);
    TMemoryStream Stream;
    G->SaveToStream(Stream);
    return std::vector<uint8_t>(Stream.Memory(), Stream.Memory() + Stream.Size());
}

std::vector<TPictureFileFormat> TPicture::FileFormats() {
    TFormatRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.Lock);
    return std::vector<TPictureFileFormat>(r.Formats.rbegin(), r.Formats.rend());
}

void TPicture::LoadFromFile(const std::filesystem::path& FileName) {
    const TGraphicFactory factory = FindFileFormat(FileName.extension().string());
    if (!factory)
        throw EInvalidGraphic("Unknown picture file extension (." +
                              LowerExtension(FileName.extension().string()) + ")");
    std::unique_ptr<TGraphic> g = factory();
    g->LoadFromFile(FileName);
    // Reached only if the load did not throw, so a failed load keeps the old picture. Pointers
    // obtained earlier from Graphic() end here.
    FGraphic = std::move(g);
}

void TPicture::SaveToFile(const std::filesystem::path& FileName) {
    if (FGraphic) FGraphic->SaveToFile(FileName);
}

} // namespace mv::platform
