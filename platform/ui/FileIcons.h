// The desktop's small icon for a kind of file, from the shared MIME database and the icon
// theme.
#pragma once

#include <memory>
#include <string>

#include "platform/gdi/Bitmap.h"

namespace mv::platform {

constexpr int32_t SmallIconSize = 16;

// The 16 x 16 icon of the file's type (found from its name, then its content); null when
// the icon theme has none.
std::unique_ptr<TGdiBitmap> FileTypeIcon(const std::string& FileName);

} // namespace mv::platform
