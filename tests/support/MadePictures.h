#pragma once

// Pictures the decoder's tests and benchmarks make for themselves with the
// libraries the decoder stands on: a wide-gamut colour profile, HEIC files
// (which no fixture script can write with a profile), and the pieces of a PNG.

#include <QByteArray>

#include <lcms2.h>
#include <libheif/heif.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace made {

// A PNG chunk: its length, type, data and checksum.
inline QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk;
    const auto appendBigEndian32 = [&](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.append(static_cast<char>((value >> shift) & 0xFF));
    };
    appendBigEndian32(static_cast<std::uint32_t>(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    chunk += typed;
    appendBigEndian32(static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), static_cast<uInt>(typed.size()))));
    return chunk;
}

// `data` deflated in one go, as a PNG's image data; empty when zlib fails.
inline QByteArray deflated(const QByteArray& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size,
                 reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size())) != Z_OK)
        return {};
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// The ICC bytes of a matrix-shaper RGB profile: D65 white, the given
// primaries, and one gamma curve for all three channels.
inline QByteArray matrixShaperProfile(const cmsCIExyYTRIPLE& primaries, double gamma) {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// An RGB profile with Adobe RGB (1998)'s primaries and its 2.2 curve, as a
// camera or a raw developer embeds it.
inline QByteArray wideGamutProfile() {
    return matrixShaperProfile({{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}}, 563.0 / 256.0);
}

// `jpeg` with `profile` in one APP2 segment right after its SOI marker.
inline QByteArray jpegWithProfile(const QByteArray& jpeg, const QByteArray& profile) {
    const QByteArray body = QByteArray("ICC_PROFILE\0\x01\x01", 14) + profile;
    QByteArray segment("\xff\xe2", 2);
    segment.append(static_cast<char>((body.size() + 2) >> 8));
    segment.append(static_cast<char>((body.size() + 2) & 0xFF));
    return jpeg.left(2) + segment + body + jpeg.mid(2);
}

// A CMYK profile (inks to Lab through a table) whose inks are not what their
// names say: the red that plain CMYK arithmetic makes of an ink shows as blue,
// its green as red and its blue as green, so a picture through the profile
// differs plainly from one without it. Inks as the profile takes them: 0 is
// none.
inline QByteArray channelTurningCmykProfile() {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_PERCEPTUAL, 0);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 5, 4, 3, nullptr);
    cmsStageSampleCLut16bit(
        table,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void* transform) -> cmsInt32Number {
            const auto plain = [&](int ink) {
                return static_cast<cmsUInt16Number>((65535 - in[ink]) * (65535.0 - in[3]) / 65535.0 + 0.5);
            };
            const cmsUInt16Number turned[3] = {plain(1), plain(2), plain(0)};
            cmsDoTransform(transform, turned, out, 1);
            return 1;
        },
        toLab, 0);
    // A version 4 table holds its curves around the grid, plain ones here.
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(pipeline, cmsAT_END, table);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsCIEXYZ white = *cmsD50_XYZ();
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, &white);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    cmsPipelineFree(pipeline);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return bytes;
}

// A HEIC of `rgb` (width × height, 3 bytes a pixel, rows packed), encoded by
// libheif at `quality`, with `profile` as its ICC profile unless empty. Empty
// when libheif cannot encode.
inline QByteArray heicOf(const std::uint8_t* rgb, int width, int height, int quality,
                         const QByteArray& profile = {}) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    QByteArray bytes;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, quality);
        heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < height; ++y)
            std::memcpy(plane + std::ptrdiff_t{stride} * y, rgb + std::size_t(y) * width * 3,
                        std::size_t(width) * 3);
        if (!profile.isEmpty())
            heif_image_set_raw_color_profile(image, "prof", profile.constData(), std::size_t(profile.size()));
        if (heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok) {
            heif_writer writer{};
            writer.writer_api_version = 1;
            writer.write = [](heif_context*, const void* data, size_t size, void* into) {
                static_cast<QByteArray*>(into)->append(static_cast<const char*>(data), qsizetype(size));
                return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
            };
            heif_context_write(context, &writer, &bytes);
        }
        heif_image_release(image);
        heif_encoder_release(encoder);
    }
    heif_context_free(context);
    return bytes;
}

} // namespace made
