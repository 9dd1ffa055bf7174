/*
 * Adjusts whole bitmaps, either by running each pixel through a colour matrix or by drawing over
 * the picture. The colour filters each build one ChannelMatrix and apply it in a single pass,
 * while the vignette composites a radial gradient. The vintage look chains matrix, grain and
 * vignette in that order, each step working on what the last one left. The only state shared
 * between calls is the decoded grain picture, made on first use and kept.
 */
#include "app/lib/utils/ImageProcessing.h"

#include "platform/core/AssetFolder.h"

#include "app/lib/utils/ChannelMatrix.h"
#include "platform/raster/BitmapDraw.h"
#include "platform/raster/GradientFill.h"

#include <QCoreApplication>
#include <QDebug>
#include <QImageReader>
#include <QPointF>

#include <algorithm>
#include <cmath>

namespace app {
namespace {

// A grain texture needs no more than this; anything larger is refused rather
// than decoded.
constexpr int kMaxNoiseSide = 4096;

// The pop filters' contrast on the channels they lift.
constexpr double kPop = 0.5;

// An opacity from outside: NaN counts as 0, the rest is cut to 0..1.
double unitInterval(double value) {
    // NaN is tested first because std::clamp only compares: NaN fails both comparisons and would
    // come back unchanged. Infinities are handled by the clamp, so +infinity gives 1.
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

// Every failure gives an empty bitmap, which vintage() takes as having no grain to draw.
platform::Bitmap decodeNoisePicture() {
    const QString path = platform::AssetFolder::file(QString::fromLatin1(ImageProcessing::kNoisePicturePath));
    QImageReader reader(path);
    // The size is asked for before decoding, so that an oversized picture is refused before its
    // pixels take memory. A size the reader cannot tell comes back as −1 × −1, passes this test
    // and leaves the verdict to read().
    const QSize size = reader.size();
    if (size.width() > kMaxNoiseSide || size.height() > kMaxNoiseSide) {
        qWarning().noquote() << "[ImageProcessing] Noise picture too large:" << path;
        return {};
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        qWarning().noquote() << "[ImageProcessing] Unable to read the noise picture:" << path
                             << reader.errorString();
        return {};
    }
    auto bitmap = platform::Bitmap::fromImage(image, false);
    if (!bitmap) {
        qWarning().noquote() << "[ImageProcessing] Unable to use the noise picture:" << bitmap.error();
        return {};
    }
    return std::move(bitmap).value();
}

// A channel given 0 keeps its values, which is how the pop filters lift some channels and leave
// the others. At 1 a level of 150 becomes 172 (22 above 128, doubled), and 200 ends at 255.
void applyContrastMatrix(platform::Bitmap& target, const platform::Bitmap& source, double red, double green,
                         double blue) {
    ChannelMatrix().appendContrast(red, green, blue).apply(source, target);
}

} // namespace

void ImageProcessing::adjustContrast(platform::Bitmap& target, const platform::Bitmap& source,
                                     double contrast) {
    qDebug().noquote() << "[ImageProcessing] Contrast:" << contrast;
    applyContrastMatrix(target, source, contrast, contrast, contrast);
}

void ImageProcessing::blackAndWhite(platform::Bitmap& target, const platform::Bitmap& source) {
    ChannelMatrix().appendSaturation(0).apply(source, target);
}

void ImageProcessing::lowSaturation(platform::Bitmap& target, const platform::Bitmap& source) {
    ChannelMatrix().appendSaturation(0.15).apply(source, target);
}

void ImageProcessing::popRed(platform::Bitmap& target, const platform::Bitmap& source) {
    applyContrastMatrix(target, source, kPop, 0, 0);
}

void ImageProcessing::popGreen(platform::Bitmap& target, const platform::Bitmap& source) {
    applyContrastMatrix(target, source, 0, kPop, 0);
}

void ImageProcessing::popBlue(platform::Bitmap& target, const platform::Bitmap& source) {
    applyContrastMatrix(target, source, 0, 0, kPop);
}

void ImageProcessing::popYellow(platform::Bitmap& target, const platform::Bitmap& source) {
    applyContrastMatrix(target, source, kPop, kPop, 0);
}

void ImageProcessing::popPurple(platform::Bitmap& target, const platform::Bitmap& source) {
    applyContrastMatrix(target, source, 0, kPop, kPop);
}

// Each row gives one output channel: four input weights and a number added at the end. The extra
// 0.01 on the diagonal keeps a trace of the pixel's own colour. At contrast 0.33, (200, 100, 50)
// sums to 115.5, so red becomes 117.5 + tone, green 116.5 + offset and blue 116. The last row
// passes alpha through.
void ImageProcessing::sepia(platform::Bitmap& targetData, int tone, double contrast, double offset) {
    const double c = contrast;
    const double t = tone;
    // clang-format off
    ChannelMatrix::fromRows({
        c + 0.01, c,        c,        0, t,
        c,        c + 0.01, c,        0, offset,
        c,        c,        c + 0.01, 0, 0,
        0,        0,        0,        1, 0,
    }).apply(targetData);
    // clang-format on
}

void ImageProcessing::vignette(platform::Bitmap& targetData, const std::vector<std::uint32_t>& colors,
                               const std::vector<double>& alphas, const std::vector<double>& ratios) {
    if (targetData.isEmpty()) return;
    const std::size_t count = std::min({colors.size(), alphas.size(), ratios.size()});
    if (count == 0) return;
    std::vector<platform::GradientStop> stops;
    stops.reserve(count);
    // The mask drops whatever stands above the 24 colour bits, so a stop's opacity comes from
    // `alphas` alone.
    for (std::size_t n = 0; n < count; ++n)
        stops.push_back({colors[n] & 0xFFFFFFu, unitInterval(alphas[n]), ratios[n]});

    // The centre is kept in halves: a width of 101 gives 50.5, the middle of the centre pixel. As
    // the radius is fixed, larger pictures darken more at their edges. The corner of a 1000 × 1000
    // picture lies 707 pixels out, at ratio 220, while a small picture may never leave the clear
    // part.
    const QPointF centre(targetData.width() / 2.0, targetData.height() / 2.0);
    platform::drawRadialGradient(targetData, targetData.rect(),
                                 platform::RadialGradient::circle(centre, kVignetteRadius, std::move(stops)));
}

void ImageProcessing::vintage(platform::Bitmap& target, double age, double vignette, double noise) {
    if (target.isEmpty()) return;

    // 1. Contrast and saturation in one pass, so the picture is rounded and
    //    clamped once.
    ChannelMatrix().appendContrast(0, age, age).appendSaturation(std::max(1 - age, 0.3)).apply(target);

    // 2. The grain, scaled uniformly to cover the picture from its top-left
    //    corner; what overhangs on the right or at the bottom is not drawn.
    const platform::Bitmap& grain = noisePicture();
    const double opacity = unitInterval(noise);
    if (!grain.isEmpty() && opacity > 0) {
        // The larger of the two ratios covers both sides. A 256 × 256 grain on an 800 × 600
        // picture gives 3.125 and about 2.34; 3.125 makes the grain 800 × 800, and its lowest 200
        // rows fall outside.
        const double k =
            std::max(double(target.width()) / grain.width(), double(target.height()) / grain.height());
        platform::DrawOptions options;
        options.transform = QTransform::fromScale(k, k);
        options.colorTransform = platform::ChannelTransform::opacity(opacity);
        options.mode = platform::CompositeMode::Overlay;
        options.smoothing = false;
        // Without the grain the picture is still aged and darkened; the
        // missing grain is worth a line, not the whole filter.
        if (const platform::Status drawn = platform::draw(grain, target, options); !drawn)
            qWarning().noquote() << "[ImageProcessing] Vintage without its grain:" << drawn.error();
    }

    // 3. The darkening at the edges.
    ImageProcessing::vignette(target, {0x000000, 0x000000}, {0, vignette / 2}, {92, 135});
}

// A failed decode is kept as well: the empty bitmap stays for the rest of the run, even if the
// file appears later.
const platform::Bitmap& ImageProcessing::noisePicture() {
    static const platform::Bitmap picture = decodeNoisePicture();
    return picture;
}

} // namespace app
