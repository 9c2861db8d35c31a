/*
 * Looks a file's type up in the MIME database, takes that type's icon from the theme, or the
 * generic one when it is missing, and copies it into a new bitmap.
 */
#include "platform/ui/FileIcons.h"

#include <QIcon>
#include <QImage>
#include <QMimeDatabase>

#include <cstring>

namespace mv::platform {

std::unique_ptr<TGdiBitmap> FileTypeIcon(const std::string& FileName) {
    const QMimeType Type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(FileName));
    QIcon Icon = QIcon::fromTheme(Type.iconName());
    if (Icon.isNull()) Icon = QIcon::fromTheme(Type.genericIconName());
    if (Icon.isNull()) return nullptr;
    const QImage Image = Icon.pixmap(SmallIconSize, SmallIconSize)
                             .toImage()
                             .scaled(SmallIconSize, SmallIconSize)
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (Image.isNull()) return nullptr;
    auto Bitmap = std::make_unique<TGdiBitmap>(SmallIconSize, SmallIconSize);
    // Copied row by row, 16 * 4 = 64 bytes each, as the strides of the two images may differ.
    for (int Y = 0; Y < SmallIconSize; ++Y)
        std::memcpy(Bitmap->Pixels() + size_t(Y) * Bitmap->Stride(), Image.constScanLine(Y),
                    size_t(SmallIconSize) * 4);
    return Bitmap;
}

} // namespace mv::platform
