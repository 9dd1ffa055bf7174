// The conversion to sRGB as a decode fills the rows, and the tables a profile
// leaves for the next picture that carries it.
#include "platform/device/SrgbConverter.h"

#include "support/MadePictures.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <cstring>

using namespace platform;

namespace {

// A matrix-shaper profile with the given red primary (the others sRGB's) and
// a 2.2 curve.
QByteArray profileWithRed(double x, double y) {
    return made::matrixShaperProfile({{x, y, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}}, 2.2);
}

ColourDescription described(const QByteArray& profile) {
    ColourDescription colour;
    colour.iccProfile = profile;
    return colour;
}

ReadOptions options() {
    ReadOptions read;
    read.source = QStringLiteral("test");
    read.maxPixels = 1 << 24;
    return read;
}

// Rows of many colours, none alike from one row to the next.
QImage stored(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = 0xFF000000u | std::uint32_t((x * 7 + y) & 0xFF) << 16 |
                     std::uint32_t((y * 3) & 0xFF) << 8 | std::uint32_t((x ^ y) & 0xFF);
    }
    return image;
}

} // namespace

TEST(SrgbConverter, RowsConvertedWhileTheDecodeFillsThemMatchAWholeConversion) {
    const SrgbConverter converter(described(profileWithRed(0.64, 0.33)), SrgbConverter::Layout::Bgra8,
                                  options());
    // 300 pixels wide: chunks of 54 rows, the last of them short.
    const QImage source = stored(300, 257);
    QImage expected = source.copy();
    converter.convertInPlace(expected);
    ASSERT_NE(expected.pixel(1, 0), source.pixel(1, 0)) << "the profile must change the colours";
    // A decode hands over one row at a time, a few, or all at once.
    for (const int step : {1, 7, 257}) {
        QImage picture(source.size(), QImage::Format_RGB32);
        picture.fill(0u);
        uchar* bits = picture.bits();
        // The first row's second pixel, which the profile turns from this.
        const std::uint32_t raw = source.pixel(1, 0);
        int filled = 0;
        const bool decoded = converter.convertWhileDecoding(picture, [&] {
            // Once the first chunk is filled, each call waits a bounded while
            // for it to be converted, so that the conversion runs beside the
            // decode wherever a second core can run it.
            if (filled >= 54) {
                const volatile std::uint32_t* watched = reinterpret_cast<std::uint32_t*>(bits) + 1;
                for (int spin = 0; spin < 2'000'000 && *watched == raw; ++spin) {
                }
            }
            const int last = std::min(source.height(), filled + step);
            for (int y = filled; y < last; ++y)
                std::memcpy(bits + y * picture.bytesPerLine(), source.constScanLine(y),
                            std::size_t(source.bytesPerLine()));
            return filled = last;
        });
        EXPECT_TRUE(decoded) << step;
        EXPECT_EQ(picture, expected) << step << " rows a call";
    }
}

TEST(SrgbConverter, ADecodeThatFailsEndsTheConversionAsFailed) {
    const SrgbConverter converter(described(profileWithRed(0.64, 0.33)), SrgbConverter::Layout::Bgra8,
                                  options());
    QImage picture = stored(300, 257);
    int calls = 0;
    // Rows up to 100 come, then the data is found broken.
    EXPECT_FALSE(converter.convertWhileDecoding(picture, [&] { return ++calls == 1 ? 100 : -1; }));
    EXPECT_EQ(calls, 2) << "no call after the failure";
}

TEST(SrgbConverter, EachProfileKeepsItsOwnTablesForTheNextPicture) {
    // More profiles than are kept, each seen twice, so that some are kept and
    // some made anew; each must convert as it did the first time.
    const double reds[][2] = {{0.64, 0.33}, {0.68, 0.32}, {0.70, 0.29}, {0.72, 0.27}, {0.60, 0.35}};
    const QImage source = stored(64, 4);
    std::vector<QImage> first;
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < std::size(reds); ++i) {
            QImage picture = source.copy();
            SrgbConverter(described(profileWithRed(reds[i][0], reds[i][1])), SrgbConverter::Layout::Bgra8,
                          options())
                .convertInPlace(picture);
            if (round == 0) {
                for (const QImage& other : first)
                    EXPECT_NE(picture, other) << "profiles " << i << " and another convert alike";
                first.push_back(picture);
            } else {
                EXPECT_EQ(picture, first[i]) << "profile " << i << " the second time";
            }
        }
}
