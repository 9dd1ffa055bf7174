#include "platform/device/WebpReader.h"

#include "platform/device/EncodedImageCheck.h"
#include "platform/device/PictureBuilder.h"
#include "platform/device/SrgbConverter.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>

namespace platform {
namespace {

struct DemuxDelete {
    void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

// The bytes of the container's first chunk of `type`, or empty.
QByteArray chunk(const WebPDemuxer* demuxer, const char* type) {
    WebPChunkIterator found{};
    QByteArray bytes;
    if (WebPDemuxGetChunk(demuxer, type, 1, &found))
        bytes = QByteArray(reinterpret_cast<const char*>(found.chunk.bytes),
                           static_cast<qsizetype>(found.chunk.size));
    WebPDemuxReleaseChunkIterator(&found);
    return bytes;
}

PictureRead corrupt(const QString& what) {
    return PictureRead::failed(ReadError::Corrupt, what);
}

} // namespace

bool WebpReader::looksLikeWebp(const QByteArray& bytes) {
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP";
}

PictureRead WebpReader::read(const QByteArray& bytes, const ReadOptions& options) {
    const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                        static_cast<std::size_t>(bytes.size())};
    const std::unique_ptr<WebPDemuxer, DemuxDelete> demuxer(WebPDemux(&data));
    if (!demuxer) return corrupt(QStringLiteral("the WebP container is damaged or incomplete"));
    const QSize canvas(static_cast<int>(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH)),
                       static_cast<int>(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT)));
    if (canvas.isEmpty()) return corrupt(QStringLiteral("the WebP canvas has no pixels"));
    if (std::int64_t{canvas.width()} * canvas.height() > options.maxPixels)
        return PictureRead::tooManyPixels(canvas, options);

    WebPIterator frame{};
    if (!WebPDemuxGetFrame(demuxer.get(), 1, &frame))
        return corrupt(QStringLiteral("the WebP holds no frame"));
    const std::unique_ptr<WebPIterator, void (*)(WebPIterator*)> release(&frame, WebPDemuxReleaseIterator);
    const QRect area(frame.x_offset, frame.y_offset, frame.width, frame.height);
    if (!QRect(QPoint(), canvas).contains(area))
        return corrupt(QStringLiteral("the WebP frame is off its canvas"));
    const bool covers = area.size() == canvas;
    const bool alpha = frame.has_alpha || !covers;

    // An opaque still (or first frame over all of its canvas) is scaled down
    // by libwebp as it is decoded, so its full size is never held. Its
    // rescaler averages a lossy picture's alpha apart from its colours, which
    // lets the colour under clear pixels bleed into their neighbours, so a
    // picture with alpha, like a frame on part of its canvas, is decoded
    // whole and left to the decoder to shrink.
    const int factor = alpha ? 1 : PictureBuilder::shrinkFactor(canvas, options.minShorterSide);
    const QSize size((canvas.width() + factor - 1) / factor, (canvas.height() + factor - 1) / factor);
    Result<QImage> buffer = newPictureBuffer(size, alpha, options);
    if (!buffer) return PictureRead::noMemory(size);
    QImage image = std::move(buffer).value();
    // Where the first frame does not reach, the canvas is transparent.
    if (!covers) image.fill(0u);

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return corrupt(QStringLiteral("the WebP library could not start"));
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "BGRA bytes are taken as ARGB32 words");
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits() + area.y() * image.bytesPerLine() + area.x() * 4;
    config.output.u.RGBA.stride = static_cast<int>(image.bytesPerLine());
    const QSize written = factor > 1 ? size : area.size();
    config.output.u.RGBA.size = static_cast<std::size_t>(image.bytesPerLine()) * (written.height() - 1) +
                                static_cast<std::size_t>(written.width()) * 4;
    if (factor > 1) {
        config.options.use_scaling = 1;
        config.options.scaled_width = size.width();
        config.options.scaled_height = size.height();
    }
    const VP8StatusCode status = WebPDecode(frame.fragment.bytes, frame.fragment.size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return corrupt(QStringLiteral("the WebP data is damaged or incomplete (%1)").arg(status));

    ColourDescription colour;
    colour.iccProfile = chunk(demuxer.get(), "ICCP");
    SrgbConverter(colour, SrgbConverter::Layout::Bgra8, options).convertInPlace(image);
    const QByteArray exif = chunk(demuxer.get(), "EXIF");
    return PictureRead::succeeded({std::move(image), alpha,
                                   exif.isEmpty() ? 1 : EncodedImageCheck::exifOrientation(exif),
                                   factor > 1 ? canvas : QSize()});
}

} // namespace platform
