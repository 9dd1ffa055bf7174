#include "platform/device/BmpReader.h"

#include "platform/device/PictureBuilder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <vector>

namespace platform {
namespace {

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// Little-endian reads, each checked against the end of the data.
struct Cursor {
    const unsigned char* data;
    std::size_t size;

    bool has(std::size_t at, std::size_t length) const { return at <= size && length <= size - at; }
    std::uint32_t u16(std::size_t at) const { return data[at] | std::uint32_t{data[at + 1]} << 8; }
    std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }
};

Cursor cursorOver(const QByteArray& bytes) {
    return {reinterpret_cast<const unsigned char*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

PictureRead corrupt(const QString& what) {
    return PictureRead::failed(ReadError::Corrupt, what);
}

// One channel of a masked pixel: its bits, scaled so that all ones is 255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t maximum = 0;

    explicit Channel(std::uint32_t m = 0)
        : mask(m)
        , shift(m ? std::countr_zero(m) : 0)
        , maximum(m >> shift) {}
    std::uint32_t operator()(std::uint32_t pixel) const {
        if (maximum == 0) return 0;
        return (((pixel & mask) >> shift) * 255 + maximum / 2) / maximum;
    }
    // A mask must be one run of bits.
    bool valid() const { return mask == 0 || ((maximum + 1) & maximum) == 0; }
};

struct Header {
    QSize size;
    bool topDown = false;
    int bitsPerPixel = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t pixelsAt = 0;
    std::size_t paletteAt = 0, paletteEntries = 0, paletteEntrySize = 4;
    std::array<Channel, 4> channels; // red, green, blue, alpha
};

// The headers, or why they cannot be used.
std::optional<Header> readHeader(const Cursor& file, QString& why) {
    if (!file.has(0, 18)) {
        why = QStringLiteral("the BMP header is cut short");
        return std::nullopt;
    }
    Header h;
    h.pixelsAt = file.u32(10);
    const std::uint32_t infoSize = file.u32(14);
    if (infoSize < 12 || !file.has(14, infoSize)) {
        why = QStringLiteral("the BMP header is cut short or of an unknown kind");
        return std::nullopt;
    }
    std::int64_t width = 0, height = 0;
    if (infoSize == 12) { // OS/2: 16-bit sides, three-byte palette entries
        width = file.u16(18);
        height = static_cast<std::int16_t>(file.u16(20));
        h.bitsPerPixel = static_cast<int>(file.u16(24));
        h.paletteEntrySize = 3;
    } else {
        if (infoSize < 40) {
            why = QStringLiteral("the BMP header is of an unknown kind");
            return std::nullopt;
        }
        width = static_cast<std::int32_t>(file.u32(18));
        height = static_cast<std::int32_t>(file.u32(22));
        h.bitsPerPixel = static_cast<int>(file.u16(28));
        h.compression = file.u32(30);
        h.paletteEntries = file.u32(46);
    }
    h.topDown = height < 0;
    height = height < 0 ? -height : height;
    if (width < 1 || height < 1 || width > std::numeric_limits<int>::max() ||
        height > std::numeric_limits<int>::max()) {
        why = QStringLiteral("the BMP declares %1 x %2 pixels").arg(width).arg(height);
        return std::nullopt;
    }
    h.size = QSize(static_cast<int>(width), static_cast<int>(height));

    std::size_t afterHeader = 14 + infoSize;
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
        // The masks are in the header from version 3 on; after a 40-byte one they follow it.
        const std::size_t masks = h.compression == kAlphaBitFields ? 4 : 3;
        const std::size_t at = infoSize >= 52 ? 54 : afterHeader;
        if (!file.has(at, masks * 4)) {
            why = QStringLiteral("the BMP's channel masks are cut short");
            return std::nullopt;
        }
        for (std::size_t i = 0; i < masks; ++i)
            h.channels[i] = Channel(file.u32(at + i * 4));
        if (infoSize == 40) afterHeader += masks * 4;
    } else if (h.bitsPerPixel == 16) {
        h.channels = {Channel(0x7C00), Channel(0x03E0), Channel(0x001F), Channel()};
    } else if (h.bitsPerPixel == 32) {
        h.channels = {Channel(0xFF0000), Channel(0xFF00), Channel(0xFF), Channel()};
    }
    // A version 4 or 5 header has an alpha mask of its own.
    if (infoSize >= 56 && (h.compression == kBitFields || h.compression == kAlphaBitFields))
        h.channels[3] = Channel(file.u32(66));
    for (const Channel& c : h.channels)
        if (!c.valid()) {
            why = QStringLiteral("the BMP's channel masks are not runs of bits");
            return std::nullopt;
        }

    const bool paletted = h.bitsPerPixel <= 8;
    const bool known = (h.compression == kRgb &&
                        (paletted || h.bitsPerPixel == 16 || h.bitsPerPixel == 24 || h.bitsPerPixel == 32)) ||
                       (h.compression == kRle8 && h.bitsPerPixel == 8) ||
                       (h.compression == kRle4 && h.bitsPerPixel == 4) ||
                       ((h.compression == kBitFields || h.compression == kAlphaBitFields) &&
                        (h.bitsPerPixel == 16 || h.bitsPerPixel == 32));
    if (!known || (paletted && h.bitsPerPixel != 1 && h.bitsPerPixel != 4 && h.bitsPerPixel != 8)) {
        why = QStringLiteral("BMP compression %1 at %2 bits a pixel is not read")
                  .arg(h.compression)
                  .arg(h.bitsPerPixel);
        return std::nullopt;
    }
    if (!paletted) h.paletteEntries = 0; // a count in a file without a palette means nothing
    if (paletted) {
        const std::size_t most = std::size_t{1} << h.bitsPerPixel;
        if (h.paletteEntries == 0 || h.paletteEntries > most) h.paletteEntries = most;
        h.paletteAt = afterHeader;
        // An OS/2 palette always has all its entries; a later one may hold fewer than it says, up to the
        // pixels.
        const std::size_t room =
            h.pixelsAt > afterHeader ? (h.pixelsAt - afterHeader) / h.paletteEntrySize : 0;
        if (infoSize != 12) h.paletteEntries = std::min(h.paletteEntries, room);
        if (h.paletteEntries == 0 || !file.has(h.paletteAt, h.paletteEntries * h.paletteEntrySize)) {
            why = QStringLiteral("the BMP's palette is missing or cut short");
            return std::nullopt;
        }
    }
    return h;
}

// The palette as ARGB32; indexes past its end are black.
std::array<std::uint32_t, 256> paletteOf(const Cursor& file, const Header& h) {
    std::array<std::uint32_t, 256> palette;
    palette.fill(0xFF000000u);
    for (std::size_t i = 0; i < std::min<std::size_t>(h.paletteEntries, palette.size()); ++i) {
        const unsigned char* entry = file.data + h.paletteAt + i * h.paletteEntrySize;
        palette[i] = 0xFF000000u | std::uint32_t{entry[2]} << 16 | std::uint32_t{entry[1]} << 8 | entry[0];
    }
    return palette;
}

// The file's bytes up to where its pixels start: the headers, the masks and
// the palette. From a file, only those are read; the bytes in memory are
// taken as they are.
Result<QByteArray> headersOf(const EncodedSource& source) {
    if (source.bytes()) return *source.bytes();
    // The headers' sizes and where the pixels start, then everything up to
    // there, or past the largest headers and palette when the pixels start
    // sooner (which the checks then refuse).
    QByteArray front(18, '\0');
    if (!source.read(0, std::min<std::int64_t>(source.size(), front.size()), front.data()))
        return Result<QByteArray>::failure(QStringLiteral("the BMP file could not be read"));
    const Cursor start{reinterpret_cast<const unsigned char*>(front.constData()), 18};
    constexpr std::int64_t kMasksAndPalette = 16 + 256 * 4;
    const std::int64_t length =
        std::min(source.size(),
                 std::max<std::int64_t>(start.u32(10), 14 + std::int64_t{start.u32(14)} + kMasksAndPalette));
    front.resize(static_cast<qsizetype>(length));
    if (!source.read(0, length, front.data()))
        return Result<QByteArray>::failure(QStringLiteral("the BMP file could not be read"));
    return front;
}

// The stored rows of an uncompressed bitmap, in whichever order they are
// asked for: straight from the bytes in memory, or read from the file a block
// at a time, so that even a bitmap stored bottom up is read from its top row
// down without the file in memory whole.
class StoredRows {
public:
    StoredRows(const EncodedSource& source, std::int64_t at, std::size_t stride, int height, bool upwards)
        : _source(source)
        , _at(at)
        , _stride(stride)
        , _height(height)
        , _upwards(upwards)
        , _blockRows(
              static_cast<int>(std::clamp<std::size_t>(kBlockBytes / stride, 1, std::size_t(height)))) {}

    // Row `stored` as the file numbers them; null when the file cannot give it.
    const unsigned char* row(int stored) {
        if (const QByteArray* bytes = _source.bytes())
            return reinterpret_cast<const unsigned char*>(bytes->constData()) + _at +
                   static_cast<std::int64_t>(_stride) * stored;
        if (stored < _first || stored >= _first + _count) {
            // The block goes on in the order the rows are asked for.
            _first = _upwards ? std::max(0, stored - _blockRows + 1) : stored;
            _count = std::min(_blockRows, _height - _first);
            _block.resize(_stride * std::size_t(_count));
            if (!_source.read(_at + static_cast<std::int64_t>(_stride) * _first,
                              static_cast<std::int64_t>(_block.size()), _block.data())) {
                _count = 0;
                return nullptr;
            }
        }
        return _block.data() + _stride * std::size_t(stored - _first);
    }

private:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    const EncodedSource& _source;
    std::int64_t _at;
    std::size_t _stride;
    int _height;
    bool _upwards;
    int _blockRows;
    std::vector<unsigned char> _block;
    int _first = 0, _count = 0;
};

// Uncompressed rows: every one must be there. They are taken top to bottom,
// whichever way the file stores them, so that the picture can be shrunk as
// they come.
bool readRows(const Cursor& headers, const EncodedSource& source, const Header& h, PictureBuilder& picture) {
    const std::size_t stride = (std::size_t(h.size.width()) * h.bitsPerPixel + 31) / 32 * 4;
    const std::int64_t pixelBytes = static_cast<std::int64_t>(stride) * h.size.height();
    if (h.pixelsAt > source.size() || pixelBytes > source.size() - h.pixelsAt) return false;
    const auto palette = paletteOf(headers, h);
    const bool alpha = h.channels[3].mask != 0;
    StoredRows rows(source, h.pixelsAt, stride, h.size.height(), !h.topDown);
    for (int y = 0; y < h.size.height(); ++y) {
        const unsigned char* in = rows.row(h.topDown ? y : h.size.height() - 1 - y);
        if (!in) return false;
        std::uint32_t* out = picture.row();
        for (int x = 0; x < h.size.width(); ++x) {
            switch (h.bitsPerPixel) {
            case 1:
            case 4:
            case 8: {
                const int perByte = 8 / h.bitsPerPixel;
                const int shift = 8 - h.bitsPerPixel * (x % perByte + 1);
                out[x] = palette[(in[x / perByte] >> shift) & ((1 << h.bitsPerPixel) - 1)];
                break;
            }
            case 24:
                out[x] = 0xFF000000u | std::uint32_t{in[x * 3 + 2]} << 16 |
                         std::uint32_t{in[x * 3 + 1]} << 8 | in[x * 3];
                break;
            default: {
                const std::uint32_t pixel = h.bitsPerPixel == 16
                                                ? std::uint32_t{in[x * 2]} | std::uint32_t{in[x * 2 + 1]} << 8
                                                : Cursor{in + x * 4, 4}.u32(0);
                const auto& [red, green, blue, a] = h.channels;
                out[x] =
                    (alpha ? a(pixel) : 0xFFu) << 24 | red(pixel) << 16 | green(pixel) << 8 | blue(pixel);
            }
            }
        }
        picture.rowWritten();
    }
    return true;
}

// RLE runs, to the end-of-bitmap code; false when the data stops before it or
// a run goes past the picture. `skipped` tells whether any pixel was left out:
// runs only move forwards, so each pixel is written once at most.
bool readRuns(const Cursor& file, const Header& h, QImage& image, bool& skipped) {
    const auto palette = paletteOf(file, h);
    const bool four = h.compression == kRle4;
    const int width = h.size.width(), height = h.size.height();
    image.fill(0u); // what a skip leaves: transparent
    std::size_t at = h.pixelsAt;
    std::int64_t written = 0;
    int x = 0, y = 0; // y counts rows from the bottom
    const auto put = [&](int index) {
        if (x >= width || y >= height) return false;
        reinterpret_cast<std::uint32_t*>(image.scanLine(height - 1 - y))[x++] =
            palette[static_cast<std::size_t>(index)];
        ++written;
        return true;
    };
    const auto nibble = [four](int byte, int i) { return four ? (i % 2 ? byte & 0x0F : byte >> 4) : byte; };
    for (;;) {
        if (!file.has(at, 2)) return false;
        const int count = file.data[at], value = file.data[at + 1];
        at += 2;
        if (count > 0) { // a run of one index (two alternating ones for RLE4)
            for (int i = 0; i < count; ++i)
                if (!put(nibble(value, i))) return false;
        } else if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            skipped = written < std::int64_t{width} * height;
            return true;
        } else if (value == 2) { // a jump forwards
            if (!file.has(at, 2)) return false;
            x += file.data[at];
            y += file.data[at + 1];
            at += 2;
        } else { // `value` indexes as they are, padded to a word
            const std::size_t bytes = four ? (std::size_t(value) + 1) / 2 : std::size_t(value);
            if (!file.has(at, bytes)) return false;
            for (int i = 0; i < value; ++i)
                if (!put(nibble(file.data[at + static_cast<std::size_t>(four ? i / 2 : i)], i))) return false;
            at += (bytes + 1) / 2 * 2;
        }
    }
}

} // namespace

bool BmpReader::looksLikeBmp(const QByteArray& bytes) {
    return bytes.startsWith("BM");
}

PictureRead BmpReader::read(const QByteArray& bytes, const ReadOptions& options) {
    return read(EncodedSource(bytes), options);
}

PictureRead BmpReader::read(const EncodedSource& source, const ReadOptions& options) {
    const Result<QByteArray> headers = headersOf(source);
    if (!headers) return corrupt(headers.error());
    const Cursor file = cursorOver(*headers);
    QString why;
    const std::optional<Header> header = readHeader(file, why);
    if (!header) return corrupt(why);
    const Header& h = *header;
    if (std::int64_t{h.size.width()} * h.size.height() > options.maxPixels)
        return PictureRead::tooManyPixels(h.size, options);
    const QString cutShort = QStringLiteral("the BMP's pixels are cut short or run past the picture");
    if (h.compression != kRle4 && h.compression != kRle8) {
        Result<PictureBuilder> picture = PictureBuilder::start(h.size, h.channels[3].mask != 0, options);
        if (!picture) return PictureRead::noMemory(h.size);
        if (!readRows(file, source, h, *picture)) return corrupt(cutShort);
        return PictureRead::succeeded(std::move(picture).value().finished(1));
    }
    // Runs fill the picture bottom up and may skip pixels (left transparent),
    // so they are read whole, into the whole picture.
    const Result<QByteArray> all = source.whole();
    if (!all) return corrupt(all.error());
    Result<QImage> buffer = newPictureBuffer(h.size, true, options);
    if (!buffer) return PictureRead::noMemory(h.size);
    QImage image = std::move(buffer).value();
    bool alpha = false;
    if (!readRuns(cursorOver(*all), h, image, alpha)) return corrupt(cutShort);
    return PictureRead::succeeded({std::move(image), alpha, 1, {}});
}

} // namespace platform
