#include "platform/qt/QtPictureLoader.h"

#include <QFileInfo>
#include <QImageReader>

#include "platform/Failure.h"
#include "platform/linux/PathMapper.h"

namespace ver2 {

const QImage& imageOf(const Picture& picture) {
    static const QImage none;
    const auto* qt = dynamic_cast<const QtPicture*>(picture.get());
    return qt ? qt->image : none;
}

Picture QtPictureLoader::load(const std::string& path) {
    if (path.empty()) return std::make_shared<QtPicture>(path, QImage());
    const QString native = QString::fromStdString(toNativePath(path));
    const QFileInfo info(native);
    if (!info.exists()) raise(err::FileNotFound, "File not found", "Ver2");
    if (!info.isFile() || !info.isReadable())
        raise(err::PathFileAccess, "Path/File access error", "Ver2");

    QImageReader reader(native);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format != "gif" && format != "bmp") raise(err::InvalidPicture, "Invalid picture", "Ver2");
    QImage image = reader.read();
    if (image.isNull()) raise(err::InvalidPicture, "Invalid picture", "Ver2");
    // Premultiplied pixels draw fastest, and GIF transparency survives the conversion.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return std::make_shared<QtPicture>(path, std::move(image));
}

}  // namespace ver2
