#include "platform/device/EncodedImageCheck.h"

#include "platform/codec/PhotoExif.h"

#include <cstdint>
#include <cstring>

namespace platform {
namespace {

std::uint32_t bigEndian16(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 8 | p[1];
}

std::uint32_t bigEndian32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

bool isRestartMarker(unsigned char marker) {
    return marker >= 0xD0 && marker <= 0xD7;
}

// Skips entropy-coded data from `pos`: returns the offset of the 0xFF that
// starts the next marker, or `size` when the data runs to the end. Inside the
// data a 0xFF is followed by 0x00 (a stuffed byte), a restart marker, or more
// 0xFF fill bytes.
std::size_t skipEntropyData(const unsigned char* data, std::size_t pos, std::size_t size) {
    while (pos < size) {
        const void* found = std::memchr(data + pos, 0xFF, size - pos);
        if (!found) return size;
        pos = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data);
        if (pos + 1 >= size) return size;
        const unsigned char next = data[pos + 1];
        if (next == 0x00 || isRestartMarker(next)) {
            pos += 2;
        } else if (next == 0xFF) {
            pos += 1;
        } else {
            return pos;
        }
    }
    return size;
}

// A TIFF structure (the body of an EXIF segment) in either byte order.
struct TiffView {
    const unsigned char* data;
    std::size_t size;
    bool bigEndian;

    bool has(std::size_t offset, std::size_t length) const {
        return offset <= size && length <= size - offset;
    }
    std::uint32_t u16(std::size_t at) const {
        return bigEndian ? bigEndian16(data + at) : static_cast<std::uint32_t>(data[at + 1]) << 8 | data[at];
    }
    std::uint32_t u32(std::size_t at) const {
        return bigEndian ? bigEndian32(data + at) : u16(at + 2) << 16 | u16(at);
    }
};

// The orientation tag (0x0112, one SHORT) of the first directory, or 1.
int tiffOrientation(const TiffView& tiff) {
    const bool knownOrder =
        tiff.has(0, 2) && tiff.data[0] == tiff.data[1] && (tiff.data[0] == 'M' || tiff.data[0] == 'I');
    if (!knownOrder) return 1;
    if (!tiff.has(0, 8) || tiff.u16(2) != 42) return 1;
    const std::size_t directory = tiff.u32(4);
    if (!tiff.has(directory, 2)) return 1;
    const std::size_t entries = tiff.u16(directory);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + i * 12;
        if (!tiff.has(entry, 12)) return 1;
        if (tiff.u16(entry) != 0x0112) continue;
        const std::uint32_t value = tiff.u16(entry + 8);
        return tiff.u16(entry + 2) == 3 && tiff.u32(entry + 4) == 1 && value >= 1 && value <= 8
                   ? static_cast<int>(value)
                   : 1;
    }
    return 1;
}

} // namespace

int EncodedImageCheck::jpegOrientation(const QByteArray& bytes) {
    if (!bytes.startsWith("\xFF\xD8")) return 1;
    return exifOrientation(PhotoExif::tiffIn(bytes).toByteArray());
}

int EncodedImageCheck::exifOrientation(const QByteArray& exif) {
    const QByteArray tiff = exif.startsWith(QByteArray("Exif\0\0", 6)) ? exif.mid(6) : exif;
    const auto* data = reinterpret_cast<const unsigned char*>(tiff.constData());
    return tiffOrientation(TiffView{data, static_cast<std::size_t>(tiff.size()), tiff.startsWith('M')});
}

bool EncodedImageCheck::isCompleteJpeg(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<std::size_t>(bytes.size());
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    std::size_t pos = 2;
    while (pos < size) {
        if (data[pos] != 0xFF) {
            // Stray bytes before a marker: the JPEG library skips them with a
            // warning and so do we; only the end of the data is decisive.
            const void* found = std::memchr(data + pos, 0xFF, size - pos);
            if (!found) return false;
            pos = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data);
        }
        while (pos < size && data[pos] == 0xFF)
            ++pos; // fill bytes before the marker code
        if (pos >= size) return false;
        const unsigned char marker = data[pos++];
        if (marker == 0xD9) return true;                                           // end of image
        if (marker == 0x00 || marker == 0x01 || isRestartMarker(marker)) continue; // no length follows
        if (pos + 2 > size) return false;
        const std::uint32_t length = bigEndian16(data + pos);
        if (length < 2 || pos + length > size) return false;
        pos += length;
        if (marker == 0xDA) pos = skipEntropyData(data, pos, size); // start of scan: its data follows
    }
    return false;
}

bool EncodedImageCheck::isCompletePng(const QByteArray& bytes) {
    return isCompletePng(EncodedSource(bytes));
}

bool EncodedImageCheck::isCompletePng(const EncodedSource& source) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::int64_t size = source.size();
    unsigned char head[8];
    if (!source.read(0, sizeof head, head) || std::memcmp(head, signature, sizeof signature) != 0)
        return false;
    std::int64_t pos = sizeof signature;
    // Each chunk: a 4-byte length, a 4-byte type, the data and a 4-byte CRC.
    while (pos + 12 <= size) {
        if (!source.read(pos, sizeof head, head)) return false;
        const std::int64_t length = bigEndian32(head);
        const bool isEnd = std::memcmp(head + 4, "IEND", 4) == 0;
        if (pos + 12 + length > size) return false;
        if (isEnd) return true;
        pos += 12 + length;
    }
    return false;
}

} // namespace platform
