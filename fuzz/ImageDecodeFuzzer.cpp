// The bytes-to-picture path of the photo decoder from arbitrary bytes: the
// format sniffing, the header bounds, the end checks, the orientation of every
// container, each format's reader (libjpeg-turbo's scaled decode, libspng,
// libwebp, giflib, our BMP reader, libheif) and the colour conversion.
//
// The input's length picks the shorter side the caller asks for, so every DCT
// scale is reached while the seeds stay whole files; the pixel bound is kept small so that a claimed size
// costs the fuzzer little time. What comes back must be a picture within the
// bound, or a failure with a number and a text.
#include "platform/device/ImageDecoder.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::int64_t kFuzzMaxPixels = std::int64_t{1} << 22;
constexpr int kShorterSides[] = {0, 1, 100, 1200};

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int minShorterSide = kShorterSides[size % 4];
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const platform::DecodeResult result = platform::ImageDecoder::decodeBytes(
        bytes, QStringLiteral("fuzz input"), kFuzzMaxPixels, minShorterSide);
    if (result.ok()) {
        const platform::Bitmap& picture = *result.bitmap;
        if (picture.isEmpty()) fault("an empty picture reported as decoded");
        if (std::int64_t{picture.width()} * picture.height() > kFuzzMaxPixels)
            fault("a picture over the bound");
        if (picture.width() > platform::Bitmap::kMaxSide || picture.height() > platform::Bitmap::kMaxSide)
            fault("a side beyond a bitmap's");
    } else if (result.error.errorId == 0 || result.error.text.isEmpty()) {
        fault("a failure without a number or a text");
    }
    return 0;
}
