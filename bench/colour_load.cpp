// What turning a photo into sRGB costs, step by step: the converter built from
// an Adobe RGB profile (what every load with a profile pays; from the second
// photo with the same profile on, its tables are kept ones), and the
// conversion of a 1632 × 1224 picture (the 3264 × 2448 photo at half size, as
// the load decodes it) in place. Beside them: a plain copy of the same picture,
// the least a pass over its memory can cost. Then the photo's own decode at
// half size, without a profile and with it: the whole cost of the colours in
// a load.
#include "platform/device/JpegReader.h"
#include "platform/device/SrgbConverter.h"

#include "support/MadePictures.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <cstring>

using platform::SrgbConverter;

namespace {

constexpr int kWidth = 1632, kHeight = 1224;

platform::ColourDescription adobeRgb() {
    platform::ColourDescription colour;
    colour.iccProfile = made::wideGamutProfile();
    return colour;
}

platform::ReadOptions options() {
    platform::ReadOptions read;
    read.source = QStringLiteral("bench");
    read.maxPixels = std::int64_t{kWidth} * kHeight;
    return read;
}

// A picture with every level of every channel in it.
QImage halfSizePhoto() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = 0xFF000000u | std::uint32_t(x & 0xFF) << 16 | std::uint32_t(y & 0xFF) << 8 |
                     std::uint32_t((x + y) & 0xFF);
    }
    return image;
}

void converterBuilt(benchmark::State& state) {
    const platform::ColourDescription colour = adobeRgb();
    const platform::ReadOptions read = options();
    for (auto _ : state) {
        const SrgbConverter converter(colour, SrgbConverter::Layout::Bgra8, read);
        benchmark::DoNotOptimize(&converter);
    }
}

void convertedInPlace(benchmark::State& state) {
    const SrgbConverter converter(adobeRgb(), SrgbConverter::Layout::Bgra8, options());
    QImage image = halfSizePhoto();
    for (auto _ : state) {
        converter.convertInPlace(image);
        benchmark::ClobberMemory();
    }
}

void copied(benchmark::State& state) {
    const QImage from = halfSizePhoto();
    QImage to = halfSizePhoto();
    for (auto _ : state) {
        std::memcpy(to.bits(), from.constBits(), std::size_t(from.sizeInBytes()));
        benchmark::ClobberMemory();
    }
}

QByteArray photo() {
    QFile file(QStringLiteral(HUVELA_FIXTURES_DIR "/photos/coffee_3264x2448.jpg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void decodedAtHalf(benchmark::State& state, const QByteArray& bytes) {
    platform::ReadOptions read = options();
    read.maxPixels = std::int64_t{1} << 30;
    for (auto _ : state) {
        platform::JpegReader reader(bytes);
        const platform::PictureRead decoded = reader.read(2, read);
        if (!decoded.picture) state.SkipWithError("the photo was not decoded");
        benchmark::DoNotOptimize(decoded.picture);
    }
}

void plainAtHalf(benchmark::State& state) {
    decodedAtHalf(state, photo());
}

void adobeRgbAtHalf(benchmark::State& state) {
    decodedAtHalf(state, made::jpegWithProfile(photo(), made::wideGamutProfile()));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    auto add = [](const char* name, void (*fn)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMicrosecond)->UseRealTime();
    };
    add("srgb/converterBuilt/adobeRgb", converterBuilt);
    add("srgb/convertInPlace/1632x1224", convertedInPlace);
    add("memcpy/1632x1224", copied);
    add("jpeg/decodeAtHalf/plain", plainAtHalf);
    add("jpeg/decodeAtHalf/adobeRgb", adobeRgbAtHalf);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
