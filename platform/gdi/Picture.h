// TPicture: a holder of one picture of any registered format, and the process-wide registry
// of picture formats (file extension -> picture class, with a description) that picks the
// class when a picture is loaded from a file. Formats are registered by the start-up root;
// "bmp" (TBitmap) is built in.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/Graphic.h"

namespace mv::platform {

// Makes an empty picture of one class.
using TGraphicFactory = std::unique_ptr<TGraphic> (*)();

struct TPictureFileFormat {
    std::string Extension; // lower case, without the dot
    std::string Description;
    TGraphicFactory Factory = nullptr;
};

class TPicture {
public:
    TPicture() = default;
    ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // ---- The format registry ----
    // Adds a format; a later registration of the same extension is found first.
    static void RegisterFileFormat(std::string_view Extension, std::string_view Description,
                                   TGraphicFactory Factory);
    // Removes every registration of the class the factory makes.
    static void UnregisterFileFormat(TGraphicFactory Factory);
    // The factory of an extension (with or without the dot, any case); null when unknown.
    static TGraphicFactory FindFileFormat(std::string_view Extension);
    // Every registration, the most recent first.
    static std::vector<TPictureFileFormat> FileFormats();
    // Bytes read by the class registered for Extension; null when none is registered or the
    // picture read is empty. A damaged picture raises its class's error.
    static std::unique_ptr<TGraphic> LoadFromBytes(std::span<const uint8_t> Bytes,
                                                   std::string_view Extension);
    // Graphic written by the class registered for Extension; empty when none is registered.
    static std::vector<uint8_t> SaveToBytes(const TGraphic& Graphic, std::string_view Extension);

    // ---- The picture held ----
    // Loads a file with the class its extension is registered for; an unknown extension
    // raises EInvalidGraphic and leaves the picture as it was.
    void LoadFromFile(const std::filesystem::path& FileName);
    // Saves the picture in its own format; an empty picture writes nothing.
    void SaveToFile(const std::filesystem::path& FileName);
    TGraphic* Graphic() const { return FGraphic.get(); }
    void SetGraphic(std::unique_ptr<TGraphic> Value) { FGraphic = std::move(Value); }
    int32_t Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int32_t Height() const { return FGraphic ? FGraphic->Height() : 0; }

private:
    std::unique_ptr<TGraphic> FGraphic;
};

} // namespace mv::platform
