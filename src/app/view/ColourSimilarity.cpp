/*
 * Weighs stamps by how near the photo's colour at each mask pixel lies to a reference colour, and
 * composites them onto a stroke. The photo's Lab colours are sampled onto the mask grid once and
 * kept until the picture changes; starting a stroke fills them if needed and sets the threshold
 * and the reference. The row routines then only read those planes, in fixed chunks of plain float
 * arithmetic that the compiler can vectorise. The reference doubles as the "active" flag: without
 * it, laying a stamp does nothing.
 */
#include "app/view/ColourSimilarity.h"

#include "platform/core/SimdClones.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

namespace app {
namespace {

// Three parallel planes, each pointing at the colour of the same first pixel, so one index serves
// all three.
struct LabPlanes {
    const float* L;
    const float* a;
    const float* b;
};

// x cut to 0..1 without a branch: a branch on floats keeps the compiler from
// vectorising the float work around it.
inline float unitClamp(float x) {
    // For x = 1.5 this is 0.5 · (1.5 − 0.5 + 1) = 1, for −0.5 it is 0.5 · (0.5 − 1.5 + 1) = 0, and
    // 0.25 stays 0.25.
    return 0.5f * (std::abs(x) - std::abs(x - 1.0f) + 1.0f);
}

// √x for x ≥ 0 without std::sqrt, whose error path (errno) keeps the loop
// from vectorising: the inverse root guessed from the float's bits, two
// Newton steps (within 5e-6), times x. Below 1e-12 x is raised (to a root
// of 1e-6), which keeps the steps finite.
inline float squareRoot(float x) {
    // For floats of one sign the bits order as the values do.
    const std::int32_t bits = std::max(std::bit_cast<std::int32_t>(x), std::bit_cast<std::int32_t>(1e-12f));
    const float v = std::bit_cast<float>(bits);
    float y = std::bit_cast<float>(0x5F3759DF - (bits >> 1));
    // Each step pulls y towards 1/√v, where it stays put: for v = 4 and y = 0.5 the bracket is 1.5
    // − 0.5 = 1. Multiplying by v then gives the root, 2.
    y = y * (1.5f - 0.5f * v * y * y);
    y = y * (1.5f - 0.5f * v * y * y);
    return v * y;
}

// 1 − smoothstep over the soft band, from the band's start and the inverse of its width.
inline float bandWeight(float distance, float threshold, float inverseSoftness) {
    // With a threshold of 15 and a band of 7.5, a distance of 18.75 gives x = 0.5 and a weight of
    // 0.5; up to 15 the weight is 1, from 22.5 on it is 0.
    const float x = unitClamp((distance - threshold) * inverseSoftness);
    return 1.0f - x * x * (3.0f - 2.0f * x);
}

// Pixels per inner loop: a fixed count, so that the loop vectorises without a tail.
constexpr int kChunk = 64;

// The detour through a signed integer loses nothing, as the value is at most 255, and signed
// conversions to float are the ones vector units widely offer.
inline float channel(std::uint32_t pixel, int shift) {
    return static_cast<float>(static_cast<std::int32_t>((pixel >> shift) & 0xFFu));
}

// Adding a half and truncating rounds to nearest only for values that are not negative, which
// holds for the alphas and channels passed here.
inline std::uint32_t rounded(float value) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value + 0.5f));
}

// One chunk of a stamp row laid over the stroke, each stamp alpha weighed
// first, composited source-over on unpremultiplied values. The stroke's
// pixels are read from and written to local arrays, which the compiler knows
// to be apart from the stamp and the colours.
inline void layOverChunk(const std::uint32_t* stamp, const std::uint32_t* under, std::uint32_t* out,
                         LabPlanes colours, platform::LabColour reference, float threshold,
                         float inverseSoftness) {
    for (int i = 0; i < kChunk; ++i) {
        const float dL = colours.L[i] - reference.L;
        const float da = colours.a[i] - reference.a;
        const float db = colours.b[i] - reference.b;
        const float distance = squareRoot(dL * dL + da * da + db * db);
        const float w = bandWeight(distance, threshold, inverseSoftness);
        const std::uint32_t s = stamp[i];
        const std::uint32_t d = under[i];
        // The weight scales only the stamp's alpha, never its colour. An opaque stamp pixel of
        // weight 0.25 over a clear one gives alpha 0.25, and dividing by that alpha below brings
        // the colour back to full strength, as unpremultiplied pixels need.
        const float sourceAlpha = channel(s, 24) * (1.0f / 255.0f) * w;
        const float kept = channel(d, 24) * (1.0f / 255.0f) * (1.0f - sourceAlpha);
        const float alpha = sourceAlpha + kept;
        // Where nothing is left the colour channels come out as 0, like a clear pixel.
        const float inverse = 1.0f / (alpha + 1e-9f);
        const float r = (channel(s, 16) * sourceAlpha + channel(d, 16) * kept) * inverse;
        const float g = (channel(s, 8) * sourceAlpha + channel(d, 8) * kept) * inverse;
        const float b = (channel(s, 0) * sourceAlpha + channel(d, 0) * kept) * inverse;
        out[i] = rounded(alpha * 255.0f) << 24 | rounded(r) << 16 | rounded(g) << 8 | rounded(b);
    }
}

HUVELA_VECTOR_CLONES void layOverRow(const std::uint32_t* stamp, std::uint32_t* stroke, int count,
                                     LabPlanes colours, platform::LabColour reference, float threshold,
                                     float inverseSoftness) {
    // All inputs are copied into arrays of exactly one chunk, so the inner loop can always run its
    // full length. A row of 150 pixels takes three rounds of 64, 64 and 22; the last is padded by
    // 42.
    std::uint32_t stampPart[kChunk];
    std::uint32_t under[kChunk];
    std::uint32_t out[kChunk];
    float L[kChunk], a[kChunk], b[kChunk];
    for (int start = 0; start < count; start += kChunk) {
        const int n = std::min(kChunk, count - start);
        // A short last chunk is padded with clear pixels.
        std::fill(std::copy_n(stamp + start, n, stampPart), stampPart + kChunk, 0u);
        std::fill(std::copy_n(stroke + start, n, under), under + kChunk, 0u);
        std::fill(std::copy_n(colours.L + start, n, L), L + kChunk, 0.0f);
        std::fill(std::copy_n(colours.a + start, n, a), a + kChunk, 0.0f);
        std::fill(std::copy_n(colours.b + start, n, b), b + kChunk, 0.0f);
        layOverChunk(stampPart, under, out, {L, a, b}, reference, threshold, inverseSoftness);
        // Only the n real pixels go back, so the padding never reaches the stroke beyond the row's
        // end.
        std::copy_n(out, n, stroke + start);
    }
}

// The photo pixel under the centre of each of `maskCount` mask pixels along one side.
std::vector<int> photoIndices(int maskCount, int photoCount) {
    std::vector<int> indices(static_cast<std::size_t>(maskCount));
    // Taking pixel centres keeps the samples evenly placed: 4 mask pixels over 10 photo pixels
    // have a ratio of 2.5 and read photo pixels 1, 3, 6 and 8. The clamp guards the last index
    // against rounding.
    const double ratio = static_cast<double>(photoCount) / maskCount;
    for (int i = 0; i < maskCount; ++i)
        indices[static_cast<std::size_t>(i)] =
            std::clamp(static_cast<int>((i + 0.5) * ratio), 0, photoCount - 1);
    return indices;
}

} // namespace

float ColourSimilarity::weight(float distance, float threshold) {
    const float softness = kSoftnessShare * threshold;
    // Without a band there is nothing to divide by, so the weight becomes a hard step. The negated
    // test also catches a NaN threshold.
    if (!(softness > 0)) return distance <= threshold ? 1.0f : 0.0f;
    return bandWeight(distance, threshold, 1.0f / softness);
}

float ColourSimilarity::thresholdFor(double tolerance) {
    const auto share = static_cast<float>(std::clamp(tolerance, 0.0, 1.0));
    // Squaring gives 60 at a tolerance of 1, 15 at 0.5 and 3.75 at 0.25.
    return kWidestDeltaE * share * share;
}

void ColourSimilarity::setPicture(platform::BitmapPtr workingCopy, QSize maskSize) {
    _workingCopy = std::move(workingCopy);
    _maskSize = maskSize;
    // An empty lightness plane marks the colours as not yet sampled, so the next stroke start
    // reads the new photo. The reference must go too, since it was taken from the old one.
    _lightness.clear();
    _a.clear();
    _b.clear();
    _reference.reset();
}

platform::Status ColourSimilarity::sampleColours() {
    if (!_lightness.empty()) return {};
    auto lab = platform::LabImage::fromBitmap(*_workingCopy);
    if (!lab) return platform::Status::failure(lab.error());
    const int width = _maskSize.width();
    const int height = _maskSize.height();
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    try {
        _lightness.resize(count);
        _a.resize(count);
        _b.resize(count);
    } catch (const std::bad_alloc&) {
        // A failed resize may leave some planes filled and others not. All are cleared, or the
        // check at the top would take the half-made set for a finished one on the next call.
        _lightness.clear();
        _a.clear();
        _b.clear();
        return platform::Status::failure(QStringLiteral("no memory for the mask's colours"));
    }
    const std::vector<int> columns = photoIndices(width, lab->width());
    const std::vector<int> rows = photoIndices(height, lab->height());
    for (int y = 0; y < height; ++y) {
        // Each mask pixel copies the nearest photo pixel without averaging, so the full-size Lab
        // image is needed only during this call.
        const std::size_t from = static_cast<std::size_t>(rows[static_cast<std::size_t>(y)]) *
                                 static_cast<std::size_t>(lab->width());
        const std::size_t to = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            const std::size_t source = from + static_cast<std::size_t>(columns[static_cast<std::size_t>(x)]);
            _lightness[to + static_cast<std::size_t>(x)] = lab->L()[source];
            _a[to + static_cast<std::size_t>(x)] = lab->a()[source];
            _b[to + static_cast<std::size_t>(x)] = lab->b()[source];
        }
    }
    return {};
}

platform::Status ColourSimilarity::begin(QPointF maskPoint, double brushRadius, double tolerance) {
    // Dropped first, so that any failure below leaves the weighting inactive instead of running on
    // with the previous stroke's colour.
    _reference.reset();
    if (!_workingCopy || _workingCopy->isEmpty() || _maskSize.isEmpty())
        return platform::Status::failure(QStringLiteral("no photo"));
    _threshold = thresholdFor(tolerance);
    // The reference is set only past this check, so wherever a reference exists the threshold is
    // above 0 and the band's width can be divided by.
    if (!(_threshold > 0)) return platform::Status::failure(QStringLiteral("the tolerance is off"));
    if (const platform::Status sampled = sampleColours(); !sampled) return sampled;
    const double toPhotoX = static_cast<double>(_workingCopy->width()) / _maskSize.width();
    const double toPhotoY = static_cast<double>(_workingCopy->height()) / _maskSize.height();
    const double radius = std::isfinite(brushRadius) ? std::max(0.0, brushRadius) : 0.0;
    // Mask pixels become photo pixels here. With a photo four times as wide as the mask, a brush
    // radius of 30 gives 30 / 3 · 4 = 40 photo pixels; the horizontal ratio alone scales the
    // radius, which keeps the sampled area a circle.
    _reference = meanColour(QPointF(maskPoint.x() * toPhotoX, maskPoint.y() * toPhotoY),
                            radius * kReferenceShare * toPhotoX);
    return {};
}

platform::LabColour ColourSimilarity::meanColour(QPointF photoPoint, double radius) const {
    const platform::Bitmap& photo = *_workingCopy;
    // The circle's bounding box is cut to the photo; for a point far outside it the box is empty
    // and the loops do not run.
    const int left = std::max(0, static_cast<int>(std::floor(photoPoint.x() - radius)));
    const int top = std::max(0, static_cast<int>(std::floor(photoPoint.y() - radius)));
    const int right = std::min(photo.width() - 1, static_cast<int>(std::ceil(photoPoint.x() + radius)));
    const int bottom = std::min(photo.height() - 1, static_cast<int>(std::ceil(photoPoint.y() + radius)));
    double red = 0, green = 0, blue = 0;
    int count = 0;
    for (int y = top; y <= bottom; ++y) {
        const std::uint32_t* row = photo.scanLine(y);
        for (int x = left; x <= right; ++x) {
            const double dx = x + 0.5 - photoPoint.x();
            const double dy = y + 0.5 - photoPoint.y();
            // A pixel counts when its centre lies within the circle.
            if (dx * dx + dy * dy > radius * radius) continue;
            red += (row[x] >> 16) & 0xFFu;
            green += (row[x] >> 8) & 0xFFu;
            blue += row[x] & 0xFFu;
            ++count;
        }
    }
    // This also serves a point outside the photo, where clamping picks the nearest edge pixel.
    if (count == 0) {
        // A brush smaller than a photo pixel: the pixel under the point.
        const int x = std::clamp(static_cast<int>(photoPoint.x()), 0, photo.width() - 1);
        const int y = std::clamp(static_cast<int>(photoPoint.y()), 0, photo.height() - 1);
        return platform::toLab(photo.getPixel32(x, y));
    }
    // The mean is taken over the RGB channels and converted to Lab once. A mean cannot exceed 255,
    // so each rounded channel fits its eight bits.
    const auto channel = [count](double sum) { return static_cast<std::uint32_t>(std::lround(sum / count)); };
    return platform::toLab(0xFF000000u | (channel(red) << 16) | (channel(green) << 8) | channel(blue));
}

void ColourSimilarity::layOver(const platform::Bitmap& stamp, platform::Bitmap& stroke, QRect area) const {
    if (!_reference || _lightness.empty()) return;
    const QRect mask(QPoint(0, 0), _maskSize);
    // The stamp's rectangle is moved to where it lands, so one intersection bounds the reads from
    // stamp and planes and the writes to the stroke.
    const QRect covered = area & mask & stroke.rect() & stamp.rect().translated(area.topLeft());
    if (covered.isEmpty()) return;
    const float inverseSoftness = 1.0f / (kSoftnessShare * _threshold);
    for (int y = covered.top(); y <= covered.bottom(); ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(_maskSize.width()) +
                                  static_cast<std::size_t>(covered.left());
        // Back from mask to stamp coordinates: with an area starting at x = −5, the covered part
        // starts at 0 and reads from stamp column 5.
        const std::uint32_t* from = stamp.scanLine(y - area.y()) + (covered.left() - area.x());
        layOverRow(from, stroke.scanLine(y) + covered.left(), covered.width(),
                   {_lightness.data() + start, _a.data() + start, _b.data() + start}, *_reference, _threshold,
                   inverseSoftness);
    }
}

QRect ColourSimilarity::layOverWhole(std::uint32_t colour, platform::Bitmap& stroke) const {
    if (!_reference || _lightness.empty()) return {};
    const QRect covered = QRect(QPoint(0, 0), _maskSize) & stroke.rect();
    if (covered.isEmpty()) return {};
    std::vector<std::uint32_t> row;
    try {
        // The stamp has one colour throughout, so a single row serves every line. Its alpha is
        // forced to opaque, whatever the caller's top byte holds.
        row.assign(static_cast<std::size_t>(covered.width()), 0xFF000000u | colour);
    } catch (const std::bad_alloc&) {
        return {};
    }
    const float inverseSoftness = 1.0f / (kSoftnessShare * _threshold);
    for (int y = 0; y < covered.height(); ++y) {
        // The planes step by the mask's width even where a narrower stroke cuts the covered row
        // short.
        const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(_maskSize.width());
        layOverRow(row.data(), stroke.scanLine(y), covered.width(),
                   {_lightness.data() + start, _a.data() + start, _b.data() + start}, *_reference, _threshold,
                   inverseSoftness);
    }
    return covered;
}

} // namespace app
