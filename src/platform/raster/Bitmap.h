#pragma once

#include "platform/core/Result.h"

#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>
#include <memory>

namespace platform {

// A rectangle of 32-bit ARGB pixels, 0xAARRGGBB, NOT premultiplied by alpha.
//
// Bitmaps are shared by reference (BitmapPtr) between the views that show them
// and the code that draws into them; copies are explicit (clone). Every change
// of the pixels bumps version(), which is how the renderer knows to refresh
// what it cached; code that writes a known part says which (markChanged with
// an area, bitsFor), so that only that part is shown again.
//
// A bitmap made without transparency keeps every alpha at 0xFF.
class Bitmap {
public:
    // Requests beyond these are refused rather than attempted.
    static constexpr int kMaxSide = 16384;
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 27; // 512 MiB of pixels

    // A width × height bitmap filled with `fill`. Fails for a side below 1 or
    // beyond the limits, or when the memory cannot be had.
    static Result<Bitmap> create(int width, int height, bool transparent = true,
                                 std::uint32_t fill = 0xFFFFFFFFu);
    static Result<std::shared_ptr<Bitmap>> createShared(int width, int height, bool transparent = true,
                                                        std::uint32_t fill = 0xFFFFFFFFu);
    // Takes any QImage (converted to unpremultiplied ARGB). A null image fails.
    static Result<Bitmap> fromImage(const QImage& image, bool transparent = true);

    Bitmap() = default; // the empty bitmap: 0 × 0, as after dispose()
    Bitmap(Bitmap&&) noexcept = default;
    Bitmap& operator=(Bitmap&&) noexcept = default;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    Bitmap clone() const;
    std::shared_ptr<Bitmap> cloneShared() const;
    // Frees the pixels; the bitmap is 0 × 0 afterwards.
    void dispose();

    bool isEmpty() const { return _image.isNull(); }
    int width() const { return _image.width(); }
    int height() const { return _image.height(); }
    QRect rect() const { return {0, 0, width(), height()}; }
    bool transparent() const { return _transparent; }
    // Whether the pixels are this bitmap's alone (no copy shares them), so
    // that writing them copies nothing.
    bool ownsItsPixels() const { return !_image.isNull() && _image.isDetached(); }

    // Out-of-range reads give 0; out-of-range writes are ignored.
    std::uint32_t getPixel32(int x, int y) const;
    void setPixel32(int x, int y, std::uint32_t argb);

    // Rows of width() pixels. The mutable form counts as a change.
    const std::uint32_t* scanLine(int y) const {
        return reinterpret_cast<const std::uint32_t*>(_image.constScanLine(y));
    }
    std::uint32_t* scanLine(int y) {
        markChanged();
        return reinterpret_cast<std::uint32_t*>(_image.scanLine(y));
    }
    // Distance between rows, in pixels.
    int pixelsPerLine() const { return static_cast<int>(_image.bytesPerLine() / 4); }
    // The first row; row y starts pixelsPerLine() * y pixels further on. The
    // mutable form counts as one change and makes the pixels this bitmap's own
    // (so take it before any const pointer into the same bitmap). Null when empty.
    const std::uint32_t* bits() const { return reinterpret_cast<const std::uint32_t*>(_image.constBits()); }
    std::uint32_t* bits() {
        markChanged();
        return reinterpret_cast<std::uint32_t*>(_image.bits());
    }

    // The first row, as bits(), for code that writes only inside `area`: one
    // change of that area alone.
    std::uint32_t* bitsFor(const QRect& area) {
        std::uint32_t* first = reinterpret_cast<std::uint32_t*>(_image.bits());
        markChanged(area);
        return first;
    }

    std::uint64_t version() const { return _version; }
    // A change of every pixel.
    void markChanged() { markChanged(rect()); }
    // A change of the pixels in `area` alone.
    void markChanged(const QRect& area);
    // The pixels changed since the bitmap was at `version`: empty when it
    // still is, the whole bitmap when so many changes came since that their
    // areas are no longer known.
    QRect changedSince(std::uint64_t version) const;

    // The pixels as a QImage of Format_ARGB32 (or RGB32 without transparency), sharing memory.
    const QImage& image() const { return _image; }
    // The pixels ready for QPainter: premultiplied, converted once per version.
    const QImage& premultiplied() const;

private:
    Bitmap(QImage image, bool transparent)
        : _image(std::move(image))
        , _transparent(transparent) {}

    // The areas of the last changes, the one that made version v at v % kKeptChanges.
    static constexpr int kKeptChanges = 16;

    QImage _image;
    bool _transparent = true;
    std::uint64_t _version = 1;
    std::array<QRect, kKeptChanges> _changes;

    mutable QImage _premultiplied;
    mutable std::uint64_t _premultipliedVersion = 0;
};

using BitmapPtr = std::shared_ptr<Bitmap>;

} // namespace platform
