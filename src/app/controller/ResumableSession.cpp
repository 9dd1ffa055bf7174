/*
 * Judges whether a stored edit can be continued and words the first reason against it; an empty
 * string means it can. The session's own fields are checked first, then the photo on disk, and the
 * comparison with the sample files comes last because it relies on a photo that exists.
 */
#include "app/controller/ResumableSession.h"

#include "app/controller/LoadImageCommand.h"
#include "platform/core/RegularFile.h"
#include "platform/raster/Bitmap.h"

#include <QFileInfo>

#include <cstdint>

namespace app {

QString ResumableSession::whyNot(const SessionData& session) {
    if (session.imageFile.isEmpty()) return QStringLiteral("the session names no photo");
    if (!session.rawMask) return QStringLiteral("the session holds no mask");
    const RawBitmapData& mask = *session.rawMask;
    if (mask.width <= 0 || mask.height <= 0 || mask.width > platform::Bitmap::kMaxSide ||
        mask.height > platform::Bitmap::kMaxSide)
        return QStringLiteral("the mask's size %1 x %2 is not a picture's").arg(mask.width).arg(mask.height);
    // Four bytes a pixel, multiplied in 64 bits so that the product cannot overflow an int: a 1200
    // x 1600 mask must hold exactly 7,680,000 bytes, and one byte more or less is refused.
    const std::int64_t expected = std::int64_t{mask.width} * mask.height * 4;
    if (mask.bytes.size() != expected)
        return QStringLiteral("the mask holds %1 bytes where %2 x %3 pixels take %4")
            .arg(mask.bytes.size())
            .arg(mask.width)
            .arg(mask.height)
            .arg(expected);
    if (const QString unreadable = whyNotReadable(session.imageFile); !unreadable.isEmpty())
        return unreadable;
    if (isSampleFile(session.imageFile))
        return QStringLiteral("the photo %1 stood in for the built-in sample").arg(session.imageFile);
    return {};
}

QString ResumableSession::whyNotReadable(const QString& file) {
    // The rule every photo is opened by; what follows only words the refusal.
    const QString refused = platform::RegularFile::whyNotReadable(file);
    if (refused.isEmpty()) return {};
    const QFileInfo photo(file);
    if (!photo.exists()) {
        // A photo that is not there: gone, or behind a folder that can no
        // longer be read (which hides whether it is there at all).
        QFileInfo folder(photo.absolutePath());
        // Climbs to the nearest folder that can be seen to exist; the root ends the climb. With
        // /a/b/c.jpg and no visible /a/b, the test below falls on /a: if that cannot be listed or
        // entered, the folder is blamed, otherwise the photo counts as gone.
        while (!folder.exists() && !folder.isRoot())
            folder = QFileInfo(folder.absolutePath());
        if (!folder.isDir() || !folder.isReadable() || !folder.isExecutable())
            return QStringLiteral("the photo's folder %1 can no longer be read")
                .arg(folder.absoluteFilePath());
        return QStringLiteral("the photo %1 is gone").arg(file);
    }
    return QStringLiteral("not a photo file that can be read: ") + refused;
}

bool ResumableSession::isSampleFile(const QString& file) {
    // Canonical paths see through links and relative parts. They are empty for a file that does
    // not exist, so a missing sample cannot match a photo that has passed the readability check.
    const QString photo = QFileInfo(file).canonicalFilePath();
    for (int index = 0; index < LoadImageCommand::SAMPLE_FILES.size(); ++index)
        if (QFileInfo(LoadImageCommand::sampleFile(index)).canonicalFilePath() == photo) return true;
    return false;
}

} // namespace app
