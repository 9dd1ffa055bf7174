#pragma once

#include "platform/device/DecodedPicture.h"

#include <QByteArray>
#include <QSize>

#include <memory>

namespace platform {

// One JPEG read with libjpeg-turbo: the header first (cheap, no pixels), then
// the pixels at 1/1, 1/2, 1/4 or 1/8 of the size, scaled in the DCT domain so
// that a smaller picture costs less to decode. CMYK files come out as RGB, and
// an embedded ICC profile (in its APP2 pieces) turns the colours into sRGB.
//
// A warning of the library ends the decode as a failure when it means lost
// picture data: data that stops early, a corrupt scan, a bad marker. Warnings
// that lose nothing (stray bytes between segments, an unknown JFIF revision,
// a broken ICC marker, whose profile is then left out) are let through.
// Progressive files with an unreasonable number of scans are refused.
// Not thread-safe per instance; separate instances are.
class JpegReader {
public:
    // `bytes` must outlive the reader.
    explicit JpegReader(const QByteArray& bytes);
    ~JpegReader();
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    // Whether the bytes start like a JPEG file (the start-of-image marker).
    static bool looksLikeJpeg(const QByteArray& bytes);

    // Whether the header was read; error() says why not.
    bool hasHeader() const { return _size.isValid(); }
    const QString& error() const { return _error; }
    // The stored size, before any orientation tag is applied.
    QSize size() const { return _size; }
    // CMYK and YCCK files.
    bool isFourChannel() const { return _fourChannel; }

    // The largest of 8, 4, 2, 1 that divides the picture down to a shorter side
    // of at least `minShorterSide` (1 for 0 or less: the full size).
    int denominatorFor(int minShorterSide) const;
    // The size at 1 / denominator, as the library rounds it (up).
    QSize scaledSize(int denominator) const;
    // The pixels at 1 / denominator, opaque, in sRGB unless the options ask for
    // the stored numbers. Once per reader.
    PictureRead read(int denominator, const ReadOptions& options);

private:
    struct Decoder;
    std::unique_ptr<Decoder> _decoder;
    QSize _size;
    bool _fourChannel = false;
    QByteArray _iccProfile;
    QString _error;
};

} // namespace platform
