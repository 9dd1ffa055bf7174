#include "platform/device/HeifReader.h"

#include "platform/device/SrgbConverter.h"

#include <libheif/heif.h>

#include <QByteArrayView>

#include <cstring>
#include <memory>
#include <optional>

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

// ---- The size a grid or an overlay declares, read from the boxes ------------
//
// libheif allocates a derived picture at the size its own data declares,
// checked only against its limit on a side, and tells that size only once it
// has decoded the picture. So the reader finds the primary item, and if it is
// a grid or an overlay, reads the size from its data first. Any box that does
// not parse leaves the size unknown: the library then judges the file.

// A big-endian number of `size` bytes (0 to 8) at `at`, if the bytes hold it.
std::optional<std::uint64_t> number(QByteArrayView bytes, qsizetype at, int size) {
    if (at < 0 || size < 0 || at + size > bytes.size()) return std::nullopt;
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The byte at `at` (within the bytes) as a number from 0 to 255.
int byteAt(QByteArrayView bytes, qsizetype at) {
    return static_cast<unsigned char>(bytes[at]);
}

// The body of the first box of `type` among the boxes that fill `bytes`.
std::optional<QByteArrayView> child(QByteArrayView bytes, const char* type) {
    qsizetype at = 0;
    while (at + 8 <= bytes.size()) {
        std::uint64_t size = *number(bytes, at, 4);
        qsizetype header = 8;
        if (size == 1) {
            const auto large = number(bytes, at + 8, 8);
            if (!large) return std::nullopt;
            size = *large;
            header = 16;
        } else if (size == 0) {
            size = static_cast<std::uint64_t>(bytes.size() - at);
        }
        if (size < static_cast<std::uint64_t>(header) || size > static_cast<std::uint64_t>(bytes.size() - at))
            return std::nullopt;
        if (bytes.sliced(at + 4, 4) == QByteArrayView(type, 4))
            return bytes.sliced(at + header, static_cast<qsizetype>(size) - header);
        at += static_cast<qsizetype>(size);
    }
    return std::nullopt;
}

// The primary item's id, from the pitm box of `meta`'s children.
std::optional<std::uint64_t> primaryItem(QByteArrayView meta) {
    const auto pitm = child(meta, "pitm");
    if (!pitm || pitm->isEmpty()) return std::nullopt;
    return number(*pitm, 4, byteAt(*pitm, 0) == 0 ? 2 : 4);
}

// The four-character type of item `id`, from its infe box (versions 2 and 3).
std::optional<QByteArrayView> itemType(QByteArrayView meta, std::uint64_t id) {
    const auto iinf = child(meta, "iinf");
    if (!iinf || iinf->isEmpty()) return std::nullopt;
    QByteArrayView entries = iinf->sliced(std::min<qsizetype>(iinf->size(), byteAt(*iinf, 0) == 0 ? 6 : 8));
    while (const auto infe = child(entries, "infe")) {
        const int version = infe->isEmpty() ? 0 : byteAt(*infe, 0);
        const int idSize = version == 3 ? 4 : 2;
        if (version >= 2 && number(*infe, 4, idSize) == id && infe->size() >= 4 + idSize + 2 + 4)
            return infe->sliced(4 + idSize + 2, 4);
        // On past this entry: its body ends where the next box starts.
        entries = entries.sliced(infe->constData() + infe->size() - entries.constData());
    }
    return std::nullopt;
}

// The first stretch of item `id`'s data, from the iloc box: in the file, or in
// the idat box (construction methods 0 and 1).
std::optional<QByteArrayView> itemData(QByteArrayView file, QByteArrayView meta, std::uint64_t id) {
    const auto iloc = child(meta, "iloc");
    if (!iloc || iloc->size() < 8) return std::nullopt;
    const int version = byteAt(*iloc, 0), sizes = byteAt(*iloc, 4), more = byteAt(*iloc, 5);
    const int offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = more >> 4;
    const int indexSize = version == 1 || version == 2 ? more & 15 : 0;
    const int idSize = version < 2 ? 2 : 4;
    qsizetype at = 6;
    const auto count = number(*iloc, at, idSize);
    if (!count) return std::nullopt;
    at += idSize;
    for (std::uint64_t item = 0; item < *count; ++item) {
        const auto itemId = number(*iloc, at, idSize);
        at += idSize;
        std::optional<std::uint64_t> method = 0;
        if (version == 1 || version == 2) {
            method = number(*iloc, at, 2);
            at += 2;
        }
        const auto base = number(*iloc, at + 2, baseSize);
        at += 2 + baseSize;
        const auto extents = number(*iloc, at, 2);
        at += 2;
        if (!itemId || !method || !base || !extents) return std::nullopt;
        const qsizetype extentSize = indexSize + offsetSize + lengthSize;
        if (*itemId != id) {
            at += static_cast<qsizetype>(*extents) * extentSize;
            continue;
        }
        const auto offset = number(*iloc, at + indexSize, offsetSize);
        const auto length = number(*iloc, at + indexSize + offsetSize, lengthSize);
        if (*extents == 0 || !offset || !length || (*method & 15) > 1) return std::nullopt;
        QByteArrayView within = file;
        if ((*method & 15) == 1) {
            const auto idat = child(meta, "idat");
            if (!idat) return std::nullopt;
            within = *idat;
        }
        const auto available = static_cast<std::uint64_t>(within.size());
        if (*base > available || *offset > available - *base) return std::nullopt;
        const std::uint64_t start = *base + *offset;
        // A length of 0 means to the end.
        const std::uint64_t size = *length == 0 ? available - start : std::min(*length, available - start);
        return within.sliced(static_cast<qsizetype>(start), static_cast<qsizetype>(size));
    }
    return std::nullopt;
}

struct DeclaredSize {
    std::uint64_t width = 0, height = 0;
};

// The output size a grid's or an overlay's data declares, in fields of 16
// bits, or 32 with the lowest flag. Another kind of primary item (a coded
// picture, whose size the library checks itself) gives nothing.
std::optional<DeclaredSize> derivedSize(const QByteArray& bytes) {
    const QByteArrayView file(bytes);
    const auto metaBox = child(file, "meta");
    if (!metaBox || metaBox->size() < 4) return std::nullopt;
    const QByteArrayView meta = metaBox->sliced(4);
    const auto primary = primaryItem(meta);
    const auto type = primary ? itemType(meta, *primary) : std::nullopt;
    if (!type || (*type != QByteArrayView("grid") && *type != QByteArrayView("iovl"))) return std::nullopt;
    const auto data = itemData(file, meta, *primary);
    if (!data || data->size() < 2) return std::nullopt;
    const int field = (byteAt(*data, 1) & 1) ? 4 : 2;
    // After the version and flags: a grid's rows and columns, an overlay's
    // background colour.
    const qsizetype at = *type == QByteArrayView("grid") ? 4 : 10;
    const auto width = number(*data, at, field), height = number(*data, at + field, field);
    if (!width || !height) return std::nullopt;
    return DeclaredSize{*width, *height};
}

// libheif's own limit on a side (MAX_IMAGE_WIDTH and MAX_IMAGE_HEIGHT of its
// heif_limits.h), which its header does not export.
constexpr std::int64_t kLibraryLongestSide = 32768;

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
    // A grid's or an overlay's own size, before the library allocates it.
    if (const auto declared = derivedSize(bytes);
        declared && declared->width * declared->height > static_cast<std::uint64_t>(options.maxPixels))
        return PictureRead::failed(ReadError::TooLarge, QStringLiteral("%1 x %2 pixels, more than %3 pixels")
                                                            .arg(declared->width)
                                                            .arg(declared->height)
                                                            .arg(options.maxPixels));
    const std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context)
        return PictureRead::failed(ReadError::OutOfMemory,
                                   QStringLiteral("the HEIF library could not start"));
    // No side of a picture within the bound is longer than the bound: the
    // library refuses any item (a tile, a thumbnail, a canvas) that says so.
    // Only ever lowered from the library's own limit, never raised.
    heif_context_set_maximum_image_size_limit(
        context.get(), static_cast<int>(std::min<std::int64_t>(options.maxPixels, kLibraryLongestSide)));
    heif_error error = heif_context_read_from_memory_without_copy(
        context.get(), bytes.constData(), static_cast<std::size_t>(bytes.size()), nullptr);
    if (error.code != heif_error_Ok && error.subcode == heif_suberror_Security_limit_exceeded)
        return PictureRead::failed(ReadError::TooLarge, QString::fromUtf8(error.message));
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
    // Still checked: a derived picture whose boxes did not parse above (or
    // of a kind not read there) may decode larger than its stored size.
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
