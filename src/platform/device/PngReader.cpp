#include "platform/device/PngReader.h"

#include "platform/device/EncodedImageCheck.h"
#include "platform/device/PictureBuilder.h"
#include "platform/device/SrgbConverter.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace platform {
namespace {

// No ancillary chunk of a photo comes near this (an ICC profile is a few
// hundred kilobytes at most); image data is split in chunks well below it.
constexpr std::size_t kChunkSizeLimit = std::size_t{64} << 20;
// All the ancillary chunks the library keeps, together (text, profiles...).
constexpr std::size_t kChunkCacheLimit = std::size_t{128} << 20;

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

PictureRead corrupt(const char* what, int error) {
    return PictureRead::failed(
        ReadError::Corrupt,
        QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(spng_strerror(error))));
}

ColourDescription colourOf(spng_ctx* context) {
    ColourDescription colour;
    std::uint8_t intent = 0;
    colour.saysSrgb = spng_get_srgb(context, &intent) == 0;
    spng_iccp iccp{};
    if (spng_get_iccp(context, &iccp) == 0 && iccp.profile_len > 0)
        colour.iccProfile = QByteArray(iccp.profile, static_cast<qsizetype>(iccp.profile_len));
    double gamma = 0;
    if (spng_get_gama(context, &gamma) == 0) colour.gamma = gamma;
    spng_chrm c{};
    if (spng_get_chrm(context, &c) == 0)
        colour.chromaticities = Chromaticities{c.white_point_x, c.white_point_y, c.red_x,  c.red_y,
                                               c.green_x,       c.green_y,       c.blue_x, c.blue_y};
    return colour;
}

// Decodes every row, in the order the file holds them (pass by pass when
// interlaced), into where `destination` says a row number goes, handing each
// decoded row to `done`. 0, or the library's error for corrupt or short data.
template <typename Destination, typename Done>
int decodeRows(spng_ctx* context, std::size_t rowBytes, Destination destination, Done done) {
    for (;;) {
        spng_row_info row{};
        int error = spng_get_row_info(context, &row);
        if (error == 0) error = spng_decode_row(context, destination(row.row_num), rowBytes);
        // The last row comes with the end of the image.
        if (error != 0 && error != SPNG_EOI) return error;
        done(row.row_num);
        if (error == SPNG_EOI) return 0;
    }
}

// The rows as they come, top to bottom, each converted as it comes, so that
// the picture can be shrunk on the way and never held at its full size.
PictureRead readRowByRow(spng_ctx* png, QSize size, bool alpha, bool sixteen, const ReadOptions& options) {
    Result<PictureBuilder> started = PictureBuilder::start(size, alpha, options);
    if (!started) return PictureRead::noMemory(size);
    PictureBuilder& builder = *started;
    const int width = size.width();
    const std::size_t rowWords = std::size_t(width) * 4;
    const SrgbConverter converter(
        colourOf(png), sixteen ? SrgbConverter::Layout::Rgba16 : SrgbConverter::Layout::Rgba8, options);
    // 8-bit rows land where they go and are converted in place; 16-bit
    // ones go through a row of their own.
    std::vector<std::uint16_t> words(sixteen ? rowWords : 0);
    const int error = decodeRows(
        png, sixteen ? rowWords * 2 : rowWords,
        [&](std::uint32_t) { return sixteen ? static_cast<void*>(words.data()) : builder.row(); },
        [&](std::uint32_t) {
            converter.convert(sixteen ? static_cast<const void*>(words.data()) : builder.row(), builder.row(),
                              width);
            builder.rowWritten();
        });
    if (error) return corrupt("the PNG data", error);
    return PictureRead::succeeded(std::move(builder).finished(1));
}

// An interlaced file writes each row over several passes, so it is decoded
// whole: 8-bit rows straight into the picture, 16-bit ones into a whole
// picture of their own; then converted.
PictureRead readPasses(spng_ctx* png, QSize size, bool alpha, bool sixteen, const ReadOptions& options) {
    Result<QImage> buffer = newPictureBuffer(size, alpha, options);
    if (!buffer) return PictureRead::noMemory(size);
    QImage image = std::move(buffer).value();
    const int width = size.width();
    const auto height = static_cast<std::uint32_t>(size.height());
    const std::size_t rowWords = std::size_t(width) * 4;
    const auto pictureRow = [&](std::uint32_t y) {
        return reinterpret_cast<std::uint32_t*>(image.scanLine(static_cast<int>(y)));
    };
    const auto nothing = [](std::uint32_t) {};
    if (!sixteen) {
        if (const int error = decodeRows(png, rowWords, pictureRow, nothing))
            return corrupt("the PNG data", error);
        const SrgbConverter converter(colourOf(png), SrgbConverter::Layout::Rgba8, options);
        for (std::uint32_t y = 0; y < height; ++y)
            converter.convert(pictureRow(y), pictureRow(y), width);
    } else {
        std::unique_ptr<std::uint16_t[]> words(new (std::nothrow) std::uint16_t[rowWords * height]);
        if (!words) return PictureRead::noMemory(size);
        const auto wordRow = [&](std::uint32_t y) { return words.get() + rowWords * y; };
        if (const int error = decodeRows(png, rowWords * 2, wordRow, nothing))
            return corrupt("the PNG data", error);
        const SrgbConverter converter(colourOf(png), SrgbConverter::Layout::Rgba16, options);
        for (std::uint32_t y = 0; y < height; ++y)
            converter.convert(wordRow(y), pictureRow(y), width);
    }
    return PictureRead::succeeded({std::move(image), alpha, 1, {}});
}

// A file handed to the library in order, a buffer at a time, since it asks
// for a few bytes at a go (a chunk's header, part of its data).
class FileStream {
public:
    explicit FileStream(const EncodedSource& source)
        : _source(source) {}

    static int read(spng_ctx*, void* user, void* into, std::size_t length) {
        return static_cast<FileStream*>(user)->take(static_cast<unsigned char*>(into), length) ? 0
                                                                                               : SPNG_IO_EOF;
    }

private:
    bool take(unsigned char* into, std::size_t length) {
        while (length > 0) {
            if (_taken == _buffer.size() && !refill()) return false;
            const std::size_t piece = std::min(length, _buffer.size() - _taken);
            std::memcpy(into, _buffer.data() + _taken, piece);
            _taken += piece;
            into += piece;
            length -= piece;
        }
        return true;
    }

    bool refill() {
        const std::int64_t piece = std::min<std::int64_t>(kBufferBytes, _source.size() - _at);
        if (piece <= 0) return false;
        _buffer.resize(static_cast<std::size_t>(piece));
        if (!_source.read(_at, piece, _buffer.data())) return false;
        _at += piece;
        _taken = 0;
        return true;
    }

    static constexpr std::int64_t kBufferBytes = std::int64_t{1} << 18;

    const EncodedSource& _source;
    std::vector<unsigned char> _buffer;
    std::size_t _taken = 0;
    std::int64_t _at = 0;
};

} // namespace

bool PngReader::looksLikePng(const QByteArray& bytes) {
    return bytes.startsWith("\x89PNG\r\n\x1a\n");
}

PictureRead PngReader::read(const QByteArray& bytes, const ReadOptions& options) {
    return read(EncodedSource(bytes), options);
}

PictureRead PngReader::read(const EncodedSource& source, const ReadOptions& options) {
    const Context context(spng_ctx_new(0));
    if (!context)
        return PictureRead::failed(ReadError::OutOfMemory, QStringLiteral("the PNG library could not start"));
    spng_ctx* png = context.get();
    spng_set_crc_action(png, SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
    spng_set_chunk_limits(png, kChunkSizeLimit, kChunkCacheLimit);
    FileStream stream(source);
    if (const QByteArray* bytes = source.bytes())
        spng_set_png_buffer(png, bytes->constData(), static_cast<std::size_t>(bytes->size()));
    else
        spng_set_png_stream(png, FileStream::read, &stream);

    spng_ihdr header{};
    if (const int error = spng_get_ihdr(png, &header)) return corrupt("the PNG header", error);
    const QSize size(static_cast<int>(header.width), static_cast<int>(header.height));
    if (std::int64_t{header.width} * header.height > options.maxPixels)
        return PictureRead::tooManyPixels(size, options);

    spng_trns transparency{};
    const bool alpha = header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                       header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ||
                       spng_get_trns(png, &transparency) == 0;
    const bool sixteen = header.bit_depth == 16;
    const int format = sixteen ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
    if (const int error =
            spng_decode_image(png, nullptr, 0, format, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE))
        return corrupt("the PNG data", error);

    const bool interlaced = header.interlace_method != SPNG_INTERLACE_NONE;
    PictureRead read = interlaced ? readPasses(png, size, alpha, sixteen, options)
                                  : readRowByRow(png, size, alpha, sixteen, options);
    if (!read.picture) return read;

    // The rest of the file: the last image data chunk's checksum, and the
    // chunks after it (an eXIf may come there).
    if (const int error = spng_decode_chunks(png)) return corrupt("the end of the PNG data", error);
    spng_exif exif{};
    if (spng_get_exif(png, &exif) == 0)
        read.picture->orientation = EncodedImageCheck::exifOrientation(
            QByteArray::fromRawData(exif.data, static_cast<qsizetype>(exif.length)));
    return read;
}

} // namespace platform
