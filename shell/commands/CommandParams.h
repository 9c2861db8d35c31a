// The parameter records of the commands from 200000 up: TCommandManager::ExecuteWithParam
// passes a pointer to one of these, by command.
#pragma once

#include <cstdint>
#include <string>

namespace mv {

// 200600: the file to add to the favourites and the favourites subfolder (empty: the top).
struct TAddToFavorites_Options {
    std::string FileName;
    std::string Folder;
};

// 206100: a zoom setting. Kind 0 a fixed percentage, 1 page width, 2 text width, 3 whole
// page, 4 two pages.
struct TZoomParam {
    uint16_t Percent = 100;
    uint8_t Kind = 0;
};

// Commands whose parameter is a plain value or a string:
//   200500, 202500, 204500, 209050, 212100: std::string (a folder, a target, a style or face name)
//   206200: TDocForm::TZoomAtPointParam (docwindow/DocForm.h)
//   203500: std::string clipboard format (its MIME type, docwindow/Clipboard.h)
//   203600: uint8_t go-to mode
//   204000: TLayoutChoice (document/ConvertText.h), the layouts to convert between
//   209100: int32_t tab position or NotSetParam   209150: int32_t outline level (9 body text)
//   212200: int32_t size in half-points or NotSetParam
//   212300, 212400, 212500: int32_t colour or kind, -1 for none
inline constexpr int32_t NotSetParam = int32_t(0x80000000u);

} // namespace mv
