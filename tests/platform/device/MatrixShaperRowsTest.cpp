/*
 * Checks the in-place conversion of 8-bit, four-channel pixels to sRGB by MatrixShaperRows, first
 * against Little CMS and then its two forms against each other. forProfile turns an open profile
 * into a converter, or returns null for a kind it does not handle. Each comparison converts
 * separate copies of one pixel buffer, so both sides start from the same bytes. The tests own the
 * profile handles and close them.
 */
#include "platform/device/MatrixShaperRows.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstdlib>
#include <vector>

using namespace platform;

namespace {

// A matrix-shaper profile of the given primaries and one curve for all three.
cmsHPROFILE rgbProfile(const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve) {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    // Little CMS stores its own copy of the curve in the profile, so it can be freed here, once,
    // though the array names it three times. The caller gives up the curve and must close the
    // returned profile.
    cmsFreeToneCurve(curve);
    return profile;
}

} // namespace

TEST(MatrixShaperRows, AgreesWithLittleCmsToALevel) {
    // The order is that of Little CMS's parametric type 4: exponent, scale, offset, slope of the
    // linear part, and the input level where the curve takes over from it.
    const double srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    struct Case {
        const char* what;
        cmsHPROFILE profile;
    };
    const Case cases[] = {
        {"Adobe RGB",
         rgbProfile({{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, cmsBuildGamma(nullptr, 2.2))},
        {"Display P3", rgbProfile({{0.68, 0.32, 1}, {0.265, 0.69, 1}, {0.15, 0.06, 1}},
                                  cmsBuildParametricToneCurve(nullptr, 4, srgbCurve))},
        {"linear sRGB primaries",
         rgbProfile({{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}}, cmsBuildGamma(nullptr, 1.0))},
    };
    // Every level of each channel against two others, B, G, R, A in memory.
    std::vector<unsigned char> pixels;
    // 256 levels, three companions and three channel positions make 2304 pixels. Alpha is 200
    // throughout, a value that would show any change.
    for (int level = 0; level < 256; ++level)
        for (const int other : {0, 77, 255}) {
            for (const auto& [b, g, r] :
                 {std::array{level, other, 255 - other}, std::array{other, level, other},
                  std::array{255 - other, other, level}})
                pixels.insert(pixels.end(), {static_cast<unsigned char>(b), static_cast<unsigned char>(g),
                                             static_cast<unsigned char>(r), 200});
        }
    const int count = static_cast<int>(pixels.size() / 4);
    for (const Case& c : cases) {
        const auto rows = MatrixShaperRows::forProfile(c.profile);
        ASSERT_NE(rows, nullptr) << c.what;
        std::vector<unsigned char> ours = pixels, theirs = pixels;
        rows->convert(ours.data(), count, /*blueFirst=*/true);
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        // Without optimization Little CMS runs the profile's full pipeline instead of a faster
        // approximation, which makes it the better yardstick.
        cmsHTRANSFORM transform = cmsCreateTransform(c.profile, TYPE_BGRA_8, srgb, TYPE_BGRA_8,
                                                     INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
        cmsDoTransform(transform, theirs.data(), theirs.data(), static_cast<cmsUInt32Number>(count));
        cmsDeleteTransform(transform);
        cmsCloseProfile(srgb);
        int worst = 0;
        // Every fourth byte is alpha and is left out here; it is checked on its own below.
        for (std::size_t i = 0; i < ours.size(); ++i)
            if (i % 4 != 3) worst = std::max(worst, std::abs(ours[i] - theirs[i]));
        EXPECT_LE(worst, 1) << c.what;
        for (std::size_t i = 3; i < ours.size(); i += 4)
            ASSERT_EQ(ours[i], 200) << c.what << ": alpha is left as it is";
        cmsCloseProfile(c.profile);
    }
}

TEST(MatrixShaperRows, TheVectorFormWritesThePortableFormsBytes) {
    // Primaries far outside sRGB's, so that the sums clamp at both ends.
    const double srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsHPROFILE wide = rgbProfile({{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}},
                                  cmsBuildParametricToneCurve(nullptr, 4, srgbCurve));
    const auto rows = MatrixShaperRows::forProfile(wide);
    // The profile is closed before any pixel is converted, so the converter must not depend on the
    // handle once forProfile has returned.
    cmsCloseProfile(wide);
    ASSERT_NE(rows, nullptr);
    // Every level of red against every level of green, with blue and alpha
    // running through theirs: 65536 pixels.
    std::vector<unsigned char> pixels;
    for (int red = 0; red < 256; ++red)
        for (int green = 0; green < 256; ++green)
            pixels.insert(pixels.end(),
                          {static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                           static_cast<unsigned char>(red ^ green), static_cast<unsigned char>(red + green)});
    const int count = static_cast<int>(pixels.size() / 4);
    for (const bool blueFirst : {false, true}) {
        std::vector<unsigned char> vector = pixels, portable = pixels;
        rows->convert(vector.data(), count, blueFirst);
        rows->convertPortably(portable.data(), count, blueFirst);
        EXPECT_EQ(vector, portable) << (blueFirst ? "B, G, R, A" : "R, G, B, A");
        // Equal outputs alone would also be seen if neither form did anything, so the result must
        // differ from the input too.
        EXPECT_NE(vector, pixels) << "the profile is far from sRGB: the colours must change";
    }
}

TEST(MatrixShaperRows, LeavesOtherProfilesToLittleCms) {
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // A Lab profile has no RGB primaries or matrix to work from, and the null tells the caller
    // that there is no converter for it.
    EXPECT_EQ(MatrixShaperRows::forProfile(lab), nullptr);
    cmsCloseProfile(lab);
}
