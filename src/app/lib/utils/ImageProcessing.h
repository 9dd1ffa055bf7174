#pragma once

#include "platform/raster/Bitmap.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace app {

// Whole-bitmap adjustments: greyscale, saturation and contrast steps, sepia,
// vignette and vintage. Every operation changes a bitmap the caller owns, in
// place, and allocates nothing of the picture's size.
//
// Where an operation takes `target` and `source` it reads `source` over the
// rectangle of `target` (both from the top-left corner) and writes into
// `target`; the two may be one bitmap. Target pixels beyond the source (a
// smaller source) are left as they are. Empty bitmaps are left alone. No
// operation changes alpha except the two that draw over the picture (the noise
// of `vintage` and the darkening of `vignette`), which blend as drawing does.
// Amounts that are not finite numbers add no adjustment (as in ChannelMatrix);
// huge ones saturate every channel they weigh to 0 or 255.
class ImageProcessing {
public:
    ImageProcessing() = delete;

    // The vignette gradient reaches ratio 255 at this distance from the
    // picture's centre, whatever the picture's size.
    static constexpr double kVignetteRadius = 819.2;
    // Where the noise picture lives, under the assets folder.
    static constexpr const char* kNoisePicturePath = "textures/noise.gif";

    // `source` through C(contrast, contrast, contrast); −1 makes every colour
    // channel 128, 0 changes nothing, 1 doubles each channel's distance from 128.
    static void adjustContrast(platform::Bitmap& target, const platform::Bitmap& source, double contrast);
    // Every colour channel becomes the pixel's luminance: S(0).
    static void blackAndWhite(platform::Bitmap& target, const platform::Bitmap& source);
    // 15 % of the saturation is kept: S(0.15).
    static void lowSaturation(platform::Bitmap& target, const platform::Bitmap& source);
    // Contrast +0.5 on the named channels only.
    static void popRed(platform::Bitmap& target, const platform::Bitmap& source);
    static void popGreen(platform::Bitmap& target, const platform::Bitmap& source);
    static void popBlue(platform::Bitmap& target, const platform::Bitmap& source);
    static void popYellow(platform::Bitmap& target, const platform::Bitmap& source); // red and green
    static void popPurple(platform::Bitmap& target, const platform::Bitmap& source); // green and blue

    // A brown tone, in place: a grey pixel of level Y becomes (Y + tone,
    // Y + offset, Y) at the default contrast; `contrast` is the weight of each
    // input channel (0.33 makes each row sum to 1).
    static void sepia(platform::Bitmap& targetData, int tone, double contrast = 0.33, double offset = 20);

    // Darkens towards the edges, in place: a radial gradient centred on the
    // picture's centre (ratio 0 there, 255 at kVignetteRadius pixels), stop n
    // with colour colors[n] (0xRRGGBB), opacity alphas[n] (0..1) and position
    // ratios[n] (0..255), drawn over the picture source-over. Stops are taken in
    // ratio order, ratios are cut to 0..255; when the three lists differ in
    // length only as many stops as the shortest holds are used, and no stops
    // leave the picture unchanged.
    static void vignette(platform::Bitmap& targetData, const std::vector<std::uint32_t>& colors = {0, 0},
                         const std::vector<double>& alphas = {0, 0.5},
                         const std::vector<double>& ratios = {50, 255});

    // An aged look, in place: C(0, age, age) then S(max(1 − age, 0.3)) in one
    // matrix pass; the noise picture scaled to cover the picture from its
    // top-left corner, unsmoothed, overlaid at opacity `noise`; then a vignette
    // from ratio 92 (clear) to 135 (black at opacity vignette / 2). Without a
    // readable noise picture the noise step is skipped.
    static void vintage(platform::Bitmap& target, double age = 0.15, double vignette = 0.25,
                        double noise = 0.45);

    // The grain texture `vintage` overlays, decoded from the assets folder on
    // first use and kept for the rest of the run. Empty when it could not be
    // read (which is logged once).
    static const platform::Bitmap& noisePicture();
};

} // namespace app
