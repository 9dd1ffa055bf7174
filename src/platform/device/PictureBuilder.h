#pragma once

#include "platform/device/DecodedPicture.h"
#include "platform/raster/StreamingShrink.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <optional>

namespace platform {

// Where a reader that delivers its rows in order, top to bottom, writes them:
// straight into the picture when the caller wants it whole, or into a row of
// a streaming shrink when a smaller copy will do (ReadOptions::minShorterSide),
// so that a large photo never exists at its full size. The picture comes out
// exactly as decoding it whole and shrinking it after would make it.
//
// Every row handed out holds the options' fill until the reader writes it.
class PictureBuilder {
public:
    // The largest of 8, 4 and 2 that keeps the shorter side of `size` at or
    // above `minShorterSide` once divided (rounding up), as a JPEG is scaled
    // in the DCT domain; 1 when none does or nothing smaller is wanted.
    static int shrinkFactor(QSize size, int minShorterSide);

    // Fails when the memory for the picture cannot be had.
    static Result<PictureBuilder> start(QSize size, bool alpha, const ReadOptions& options);

    // Where the next row goes: ARGB32 (RGB32 when opaque), size.width() pixels.
    std::uint32_t* row();
    // The row at row() is written.
    void rowWritten();
    // The picture once every row is written; see DecodedPicture::shrunkFrom.
    DecodedPicture finished(int orientation) &&;

private:
    PictureBuilder(QImage image, QSize size, bool alpha, std::uint32_t fill, bool shrinking);

    QImage _image; // the picture, at its size or shrunk
    QSize _size;
    bool _alpha;
    std::uint32_t _fill;
    int _rowsWritten = 0;
    std::optional<StreamingShrink> _shrink;
};

} // namespace platform
