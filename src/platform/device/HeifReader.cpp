#include "platform/device/HeifReader.h"

#include "platform/device/SrgbConverter.h"

#include <libheif/heif.h>

#include <memory>

namespace platform {
namespace {

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct NclxFree {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

PictureRead corrupt(const char* what, const heif_error& error) {
    return PictureRead::failed(
        ReadError::Corrupt,
        QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(error.message)));
}

// The profile or the primaries the file describes its colours with.
ColourDescription colourOf(const heif_image_handle* handle) {
    ColourDescription colour;
    const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle);
    if (size > 0) {
        colour.iccProfile = QByteArray(static_cast<qsizetype>(size), '\0');
        if (heif_image_handle_get_raw_color_profile(handle, colour.iccProfile.data()).code == heif_error_Ok)
            return colour;
        colour.iccProfile.clear();
    }
    heif_color_profile_nclx* nclx = nullptr;
    const heif_error read = heif_image_handle_get_nclx_color_profile(handle, &nclx);
    // The library may hand over a description with its error (unknown
    // primaries): it is ours to free either way.
    const std::unique_ptr<heif_color_profile_nclx, NclxFree> owned(nclx);
    if (read.code != heif_error_Ok || !nclx) return colour;
    // sRGB's own primaries (BT.709), or none said, need nothing. The others
    // (Display P3 of phones, BT.2020) with the sRGB curve, which phones use
    // for their still pictures.
    if (nclx->color_primaries != heif_color_primaries_ITU_R_BT_709_5 &&
        nclx->color_primaries != heif_color_primaries_unspecified)
        colour.chromaticities = Chromaticities{nclx->color_primary_white_x, nclx->color_primary_white_y,
                                               nclx->color_primary_red_x,   nclx->color_primary_red_y,
                                               nclx->color_primary_green_x, nclx->color_primary_green_y,
                                               nclx->color_primary_blue_x,  nclx->color_primary_blue_y};
    return colour;
}

bool hasBrand(const QByteArray& bytes, qsizetype at) {
    static const char* const brands[] = {"heic", "heix", "heim", "heis", "hevc",
                                         "hevx", "mif1", "msf1", "avif", "avis"};
    const QByteArray brand = bytes.mid(at, 4);
    for (const char* known : brands)
        if (brand == known) return true;
    return false;
}

} // namespace

bool HeifReader::looksLikeHeif(const QByteArray& bytes) {
    return bytes.size() >= 12 && bytes.mid(4, 4) == "ftyp" && hasBrand(bytes, 8);
}

PictureRead HeifReader::read(const QByteArray& bytes, const ReadOptions& options) {
    const std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context)
        return PictureRead::failed(ReadError::OutOfMemory,
                                   QStringLiteral("the HEIF library could not start"));
    heif_error error = heif_context_read_from_memory_without_copy(
        context.get(), bytes.constData(), static_cast<std::size_t>(bytes.size()), nullptr);
    if (error.code != heif_error_Ok) return corrupt("the HEIF container", error);
    heif_image_handle* primary = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &primary);
    if (error.code != heif_error_Ok) return corrupt("the HEIF picture", error);
    const std::unique_ptr<heif_image_handle, HandleRelease> handle(primary);

    // The size as stored, before a crop: what the decoder allocates.
    const QSize stored(heif_image_handle_get_ispe_width(primary), heif_image_handle_get_ispe_height(primary));
    if (stored.isEmpty())
        return PictureRead::failed(ReadError::Corrupt, QStringLiteral("the HEIF picture has no size"));
    if (std::int64_t{stored.width()} * stored.height() > options.maxPixels)
        return PictureRead::tooManyPixels(stored, options);

    const bool alpha = heif_image_handle_has_alpha_channel(primary) != 0;
    const std::unique_ptr<heif_decoding_options, OptionsFree> decoding(heif_decoding_options_alloc());
    heif_image* decoded = nullptr;
    error = heif_decode_image(primary, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                              decoding.get());
    if (error.code != heif_error_Ok) return corrupt("the HEIF picture data", error);
    const std::unique_ptr<heif_image, ImageRelease> image(decoded);
    const QSize size(heif_image_get_width(decoded, heif_channel_interleaved),
                     heif_image_get_height(decoded, heif_channel_interleaved));
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    if (!plane || size.isEmpty())
        return PictureRead::failed(ReadError::Corrupt, QStringLiteral("the HEIF picture decoded to nothing"));
    // A grid declares its own output size, which need not be the stored size
    // checked above, and the library gives no way to read it first.
    if (std::int64_t{size.width()} * size.height() > options.maxPixels)
        return PictureRead::tooManyPixels(size, options);

    Result<QImage> buffer = newPictureBuffer(size, alpha, options);
    if (!buffer) return PictureRead::noMemory(size);
    QImage picture = std::move(buffer).value();
    const SrgbConverter converter(colourOf(primary), SrgbConverter::Layout::Rgba8, options);
    for (int y = 0; y < size.height(); ++y)
        converter.convert(plane + std::ptrdiff_t{stride} * y,
                          reinterpret_cast<std::uint32_t*>(picture.scanLine(y)), size.width());
    return PictureRead::succeeded({std::move(picture), alpha, 1});
}

} // namespace platform
