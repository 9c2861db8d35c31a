// Files of a clip library made by the clip tests: any bytes, and a red BMP picture.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gdi/Graphic.h"

namespace mv::test {

inline void WriteFile(const std::filesystem::path& Path, const std::string& Bytes) {
    std::filesystem::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << Bytes;
}

// A BMP picture of W x H pixels, red.
inline void WritePicture(const std::filesystem::path& Path, int W, int H) {
    std::filesystem::create_directories(Path.parent_path());
    platform::TBitmap B;
    B.SetSize(W, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            B.SetPixel(X, Y, 0x000000FF);
    B.SaveToFile(Path);
}

} // namespace mv::test
