#pragma once

#include "platform/core/Result.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <optional>

namespace platform {

// The CIE xy chromaticities of a PNG cHRM chunk: white point and primaries.
struct Chromaticities {
    double whiteX, whiteY, redX, redY, greenX, greenY, blueX, blueY;
};

// What a file says about the colours its numbers stand for. Nothing said
// means sRGB.
struct ColourDescription {
    QByteArray iccProfile; // an embedded ICC profile, or empty
    double gamma = 0;      // a PNG gAMA chunk: the file gamma (0.45455 for 2.2), 0 when absent
    std::optional<Chromaticities> chromaticities; // a PNG cHRM chunk
    bool saysSrgb = false;                        // a PNG sRGB chunk: the other chunks are overridden
};

// What every reader is asked.
struct ReadOptions {
    // What the file is called, for log lines.
    QString source;
    // The bound on the declared size, checked before any pixel is allocated.
    std::int64_t maxPixels = 0;
    // Whether the colours are turned into sRGB; off only to see the numbers
    // as stored.
    bool toSrgb = true;
    // Every picture buffer a reader allocates holds this before the reader
    // writes into it. A reader must write every pixel, so the fill never shows;
    // the tests decode with two different fills to prove it.
    std::uint32_t unwrittenFill = 0;
    // The smallest shorter side the caller needs, 0 for the full size. A
    // reader that builds its picture row by row (PictureBuilder) shrinks it
    // while it reads; the decoder shrinks the others' whole pictures alike.
    int minShorterSide = 0;
};

// One picture as a reader delivers it: ARGB32 (or RGB32 when opaque) rows in
// sRGB (unless asked otherwise), still in the file's own orientation.
struct DecodedPicture {
    QImage image;
    bool alpha = false;
    int orientation = 1; // as the EXIF tag numbers it, 1 to 8
    // The picture's size in the file when the reader has shrunk `image`
    // already (then premultiplied when it has alpha); empty when `image` is
    // that size.
    QSize shrunkFrom;
};

// Why a reader gave up.
enum class ReadError { Corrupt, TooLarge, OutOfMemory };

// A reader's outcome: the picture, or the kind of failure and what was found.
struct PictureRead {
    std::optional<DecodedPicture> picture;
    ReadError error = ReadError::Corrupt;
    QString cause;

    static PictureRead succeeded(DecodedPicture picture) { return {std::move(picture), {}, {}}; }
    static PictureRead failed(ReadError error, QString cause) {
        return {std::nullopt, error, std::move(cause)};
    }
    // Refuses a header of more pixels than the options allow, naming its size.
    static PictureRead tooManyPixels(QSize size, const ReadOptions& options);
    // Refuses the picture's allocation.
    static PictureRead noMemory(QSize size);
};

// A width × height picture buffer for a reader to write into, filled with the
// options' fill; fails when the memory cannot be had.
Result<QImage> newPictureBuffer(QSize size, bool alpha, const ReadOptions& options);

} // namespace platform
