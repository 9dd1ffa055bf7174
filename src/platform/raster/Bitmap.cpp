/*
 * Creates, copies and edits bitmaps held in a QImage and keeps a numbered record of what changed.
 * markChanged() raises _version and stores the area in a ring of kKeptChanges slots;
 * changedSince() joins the areas recorded after a version the caller remembers. premultiplied()
 * relies on this itself: it keeps a converted copy and refreshes just the part that is out of
 * date.
 */
#include "platform/raster/Bitmap.h"

#include <cstring>

namespace platform {
namespace {

QImage::Format formatFor(bool transparent) {
    return transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

} // namespace

Result<Bitmap> Bitmap::create(int width, int height, bool transparent, std::uint32_t fill) {
    if (width < 1 || height < 1)
        return Result<Bitmap>::failure(QStringLiteral("invalid bitmap size %1 x %2").arg(width).arg(height));
    if (width > kMaxSide || height > kMaxSide || std::int64_t{width} * height > kMaxPixels)
        return Result<Bitmap>::failure(
            QStringLiteral("bitmap size %1 x %2 exceeds the limit").arg(width).arg(height));
    QImage image(width, height, formatFor(transparent));
    if (image.isNull())
        return Result<Bitmap>::failure(
            QStringLiteral("out of memory for a %1 x %2 bitmap").arg(width).arg(height));
    // Without transparency the alpha is forced, so a fill of 0x00123456 is stored as 0xFF123456.
    image.fill(transparent ? fill : (fill | 0xFF000000u));
    return Bitmap(std::move(image), transparent);
}

Result<std::shared_ptr<Bitmap>> Bitmap::createShared(int width, int height, bool transparent,
                                                     std::uint32_t fill) {
    auto made = create(width, height, transparent, fill);
    if (!made) return Result<std::shared_ptr<Bitmap>>::failure(made.error());
    return std::make_shared<Bitmap>(std::move(made).value());
}

Result<Bitmap> Bitmap::fromImage(const QImage& source, bool transparent) {
    if (source.isNull()) return Result<Bitmap>::failure(QStringLiteral("no picture"));
    if (source.width() > kMaxSide || source.height() > kMaxSide ||
        std::int64_t{source.width()} * source.height() > kMaxPixels)
        return Result<Bitmap>::failure(QStringLiteral("picture size %1 x %2 exceeds the limit")
                                           .arg(source.width())
                                           .arg(source.height()));
    // A picture already in the wanted format is not copied here: Qt shares its pixels until one
    // side writes.
    QImage image = source.convertToFormat(formatFor(transparent));
    if (image.isNull()) return Result<Bitmap>::failure(QStringLiteral("out of memory converting a picture"));
    return Bitmap(std::move(image), transparent);
}

Bitmap Bitmap::clone() const {
    // copy() duplicates the pixels at once, where assigning the QImage would only share them. The
    // clone starts at version 1 with no premultiplied copy.
    Bitmap copy(_image.copy(), _transparent);
    return copy;
}

std::shared_ptr<Bitmap> Bitmap::cloneShared() const {
    return std::make_shared<Bitmap>(clone());
}

void Bitmap::dispose() {
    _image = QImage();
    _premultiplied = QImage();
    markChanged();
}

std::uint32_t Bitmap::getPixel32(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    return scanLine(y)[x];
}

void Bitmap::setPixel32(int x, int y, std::uint32_t argb) {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    // The mutable scanLine() counts each call as a change of the whole bitmap, even for one pixel.
    scanLine(y)[x] = _transparent ? argb : (argb | 0xFF000000u);
}

void Bitmap::markChanged(const QRect& area) {
    ++_version;
    // Version 18 goes into slot 2 and replaces the area of version 2. An area outside the bitmap
    // is stored as empty, yet the version still rises.
    _changes[_version % kKeptChanges] = area & rect();
}

QRect Bitmap::changedSince(std::uint64_t version) const {
    if (version >= _version) return {};
    // From version 5 to 21 there are 16 changes, one in each slot. One more would have overwritten
    // the oldest, so the whole bitmap is the answer.
    if (_version - version > kKeptChanges) return rect();
    QRect changed;
    for (std::uint64_t v = version + 1; v <= _version; ++v)
        changed |= _changes[v % kKeptChanges];
    return changed;
}

const QImage& Bitmap::premultiplied() const {
    // An opaque bitmap is already "premultiplied". It is returned itself rather
    // than a shared copy, which would make the next write detach a full copy.
    if (!_transparent) return _image;
    // The cached version starts at 0 and _version at 1, so the first call on a transparent bitmap
    // cannot match.
    if (_premultipliedVersion == _version) return _premultiplied;
    const QRect changed =
        _premultiplied.size() == _image.size() ? changedSince(_premultipliedVersion) : rect();
    if (changed == rect()) {
        _premultiplied = _image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else if (!changed.isEmpty()) {
        // Only the changed part is converted again, by the same conversion.
        const QImage part = _image.copy(changed).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Both formats take four bytes a pixel. Rows are copied one by one, since the part is only
        // as wide as the change and its rows lie closer together than those of the full picture.
        const std::size_t rowBytes = static_cast<std::size_t>(changed.width()) * 4;
        for (int y = 0; y < changed.height(); ++y)
            std::memcpy(_premultiplied.scanLine(changed.top() + y) + std::size_t(changed.left()) * 4,
                        part.constScanLine(y), rowBytes);
    }
    // Set after an empty change too, so that the next call returns at once.
    _premultipliedVersion = _version;
    return _premultiplied;
}

} // namespace platform
