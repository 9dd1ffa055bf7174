#pragma once

// What every reader's fuzzer demands of its outcome: a picture within the
// pixel bound and of the size it was asked for, or a failure that says why.

#include "platform/device/DecodedPicture.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzing {

// Small, so that a claimed size costs the fuzzer little time.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 22;

[[noreturn]] inline void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The readers' log lines (a profile ignored, a warning let through) are
// expected on such input; written out, they would cost more than the reads.
inline const QtMessageHandler kQuietLogs =
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

// A copy of exactly `size` bytes, so that a read past the end is caught.
inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)};
}

inline platform::ReadOptions readOptions() {
    return {QStringLiteral("fuzz input"), kMaxPixels, true, 0xA5C3E1F7u};
}

inline void checkRead(const platform::PictureRead& read) {
    if (!read.picture) {
        if (read.cause.isEmpty()) fault("a failure without a cause");
        return;
    }
    const QImage& image = read.picture->image;
    if (image.isNull()) fault("an empty picture reported as read");
    if (std::int64_t{image.width()} * image.height() > kMaxPixels) fault("a picture over the bound");
    // A picture shrunk while it was read was averaged premultiplied, and stays so.
    const QImage::Format withAlpha = read.picture->shrunkFrom.isEmpty() ? QImage::Format_ARGB32
                                                                        : QImage::Format_ARGB32_Premultiplied;
    const QImage::Format expected = read.picture->alpha ? withAlpha : QImage::Format_RGB32;
    if (image.format() != expected) fault("a picture in another format than its alpha says");
    if (read.picture->orientation < 1 || read.picture->orientation > 8) fault("an orientation outside 1..8");
}

// The fuzzer of a reader with the common signature: PngReader, WebpReader,
// GifReader, BmpReader, HeifReader. Each input is read twice, at full size and
// asked for the smallest picture, so that a reader which shrinks its rows as
// it reads them goes both ways; the two must agree on whether the file is a
// picture and on its size.
template <typename Reader>
int fuzzReader(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = bytesOf(data, size);
    const platform::PictureRead whole = Reader::read(bytes, readOptions());
    checkRead(whole);
    platform::ReadOptions smallest = readOptions();
    smallest.minShorterSide = 1;
    const platform::PictureRead shrunk = Reader::read(bytes, smallest);
    checkRead(shrunk);
    if (whole.picture.has_value() != shrunk.picture.has_value())
        fault("a file read at one size and refused at another");
    if (whole.picture && shrunk.picture) {
        const platform::DecodedPicture& small = *shrunk.picture;
        const QSize from = small.shrunkFrom.isEmpty() ? small.image.size() : small.shrunkFrom;
        if (from != whole.picture->image.size()) fault("a shrunk picture that says another full size");
        if (small.orientation != whole.picture->orientation) fault("a shrunk picture turned otherwise");
    }
    return 0;
}

} // namespace fuzzing
