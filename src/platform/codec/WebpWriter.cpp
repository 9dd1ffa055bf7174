/*
 * Compresses the picture into memory with libwebp and, only when there is metadata, wraps the
 * result in a mux that adds the chunks. The order is fixed: configure, import the pixels, encode,
 * then assemble. The picture's buffers, the encoded bytes and the mux each get an owner, so that
 * an early return releases them.
 */
#include "platform/codec/WebpWriter.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <memory>

namespace platform {
namespace {

// Frees the buffers the picture holds, not the struct itself, which lives on the stack in encode;
// a default delete would be wrong here.
struct PictureFree {
    void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};
struct MuxFree {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

QString encodeError(WebPEncodingError error) {
    switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
        return QStringLiteral("no memory to encode");
    case VP8_ENC_ERROR_BAD_DIMENSION:
        return QStringLiteral("the picture's size is beyond WebP's");
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW:
        return QStringLiteral("the picture is too detailed for one WebP partition");
    default:
        return QStringLiteral("libwebp error %1").arg(static_cast<int>(error));
    }
}

} // namespace

Result<QByteArray> WebpWriter::encode(ConstPixelRows picture, const Options& options) {
    using Made = Result<QByteArray>;
    if (picture.width < 1 || picture.height < 1 || picture.width > kMaxSide || picture.height > kMaxSide)
        return Made::failure(
            QStringLiteral("a WebP cannot be %1 x %2 pixels").arg(picture.width).arg(picture.height));
    WebPConfig config;
    const bool lossless = options.quality >= 100;
    // The preset fills the whole config, so the settings below must come after it. A quality of 0
    // is raised to 1; 100 and above reach it as 100 and select lossless.
    if (!WebPConfigPreset(&config, WEBP_PRESET_PHOTO,
                          static_cast<float>(std::clamp(options.quality, 1, 100))))
        return Made::failure(QStringLiteral("libwebp does not match its headers"));
    config.lossless = lossless ? 1 : 0;
    // Encoding spreads over threads where libwebp can (its analysis and filtering).
    config.thread_level = 1;
    if (lossless) config.quality = 70; // the effort of the lossless search: libwebp's default

    WebPPicture input;
    if (!WebPPictureInit(&input)) return Made::failure(QStringLiteral("libwebp does not match its headers"));
    const std::unique_ptr<WebPPicture, PictureFree> owned(&input);
    input.width = picture.width;
    input.height = picture.height;
    // Must be set before the import, which stores the pixels as ARGB or converts them to YUV
    // according to this flag; lossless needs them unconverted.
    input.use_argb = lossless ? 1 : 0;
    // ARGB32 in memory is blue, green, red, alpha.
    if (!WebPPictureImportBGRA(&input, reinterpret_cast<const std::uint8_t*>(picture.pixels),
                               picture.stride * 4))
        return Made::failure(QStringLiteral("no memory to encode"));

    WebPMemoryWriter encoded;
    WebPMemoryWriterInit(&encoded);
    input.writer = WebPMemoryWrite;
    input.custom_ptr = &encoded;
    const bool ok = WebPEncode(&config, &input) != 0;
    // Taken over before the result is checked, so that whatever a failed encode has already
    // written is freed too.
    const auto freeEncoded =
        std::unique_ptr<WebPMemoryWriter, void (*)(WebPMemoryWriter*)>(&encoded, WebPMemoryWriterClear);
    if (!ok) return Made::failure(encodeError(input.error_code));

    const WebPData image{encoded.mem, encoded.size};
    // The encoder's output is already a complete WebP file, so without metadata a copy of it is
    // enough.
    if (options.exif.isEmpty() && options.iccProfile.isEmpty())
        return QByteArray(reinterpret_cast<const char*>(image.bytes), static_cast<qsizetype>(image.size));

    const std::unique_ptr<WebPMux, MuxFree> mux(WebPMuxNew());
    // The 0 makes the mux borrow the encoded bytes instead of copying them. That holds because
    // freeEncoded is declared before the mux and so is destroyed after it.
    if (!mux || WebPMuxSetImage(mux.get(), &image, 0) != WEBP_MUX_OK)
        return Made::failure(QStringLiteral("no memory to assemble the WebP"));
    const auto addChunk = [&](const char* fourcc, const QByteArray& bytes) {
        // Absent metadata counts as success, so a picture with only one of the two chunks still
        // goes through.
        if (bytes.isEmpty()) return true;
        const WebPData chunk{reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size())};
        return WebPMuxSetChunk(mux.get(), fourcc, &chunk, 1) == WEBP_MUX_OK;
    };
    // The mux puts the chunks in the order the format wants when it assembles, whatever the order
    // of these calls.
    if (!addChunk("EXIF", options.exif) || !addChunk("ICCP", options.iccProfile))
        return Made::failure(QStringLiteral("the WebP's metadata could not be added"));
    WebPData assembled;
    WebPDataInit(&assembled);
    if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK)
        return Made::failure(QStringLiteral("the WebP could not be assembled"));
    // The assembled bytes belong to libwebp, so they are copied out before WebPDataClear releases
    // them.
    QByteArray file(reinterpret_cast<const char*>(assembled.bytes), static_cast<qsizetype>(assembled.size));
    WebPDataClear(&assembled);
    return file;
}

} // namespace platform
