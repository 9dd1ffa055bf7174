#include "app/view/ColourSimilarity.h"

#include "platform/core/SimdClones.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <new>

namespace app {
namespace {

struct LabPlanes {
    const float* L;
    const float* a;
    const float* b;
};

// 1 − smoothstep over the soft band, from the band's start and the inverse of its width.
inline float bandWeight(float distance, float threshold, float inverseSoftness) {
    const float x = std::clamp((distance - threshold) * inverseSoftness, 0.0f, 1.0f);
    return 1.0f - x * x * (3.0f - 2.0f * x);
}

HUVELA_VECTOR_CLONES void weighRow(std::uint32_t* pixels, int count, LabPlanes colours,
                                   platform::LabColour reference, float threshold, float inverseSoftness) {
    for (int i = 0; i < count; ++i) {
        const float dL = colours.L[i] - reference.L;
        const float da = colours.a[i] - reference.a;
        const float db = colours.b[i] - reference.b;
        const float w = bandWeight(std::sqrt(dL * dL + da * da + db * db), threshold, inverseSoftness);
        const std::uint32_t p = pixels[i];
        const auto alpha = static_cast<std::uint32_t>(static_cast<float>(p >> 24) * w + 0.5f);
        pixels[i] = (p & 0x00FFFFFFu) | (alpha << 24);
    }
}

// The photo pixel under the centre of each of `maskCount` mask pixels along one side.
std::vector<int> photoIndices(int maskCount, int photoCount) {
    std::vector<int> indices(static_cast<std::size_t>(maskCount));
    const double ratio = static_cast<double>(photoCount) / maskCount;
    for (int i = 0; i < maskCount; ++i)
        indices[static_cast<std::size_t>(i)] =
            std::clamp(static_cast<int>((i + 0.5) * ratio), 0, photoCount - 1);
    return indices;
}

} // namespace

float ColourSimilarity::weight(float distance, float threshold) {
    const float softness = kSoftnessShare * threshold;
    if (!(softness > 0)) return distance <= threshold ? 1.0f : 0.0f;
    return bandWeight(distance, threshold, 1.0f / softness);
}

float ColourSimilarity::thresholdFor(double tolerance) {
    const auto share = static_cast<float>(std::clamp(tolerance, 0.0, 1.0));
    return kWidestDeltaE * share * share;
}

void ColourSimilarity::setPicture(platform::BitmapPtr workingCopy, QSize maskSize) {
    _workingCopy = std::move(workingCopy);
    _maskSize = maskSize;
    _L.clear();
    _a.clear();
    _b.clear();
    _reference.reset();
}

platform::Status ColourSimilarity::sampleColours() {
    if (!_L.empty()) return {};
    auto lab = platform::LabImage::fromBitmap(*_workingCopy);
    if (!lab) return platform::Status::failure(lab.error());
    const int width = _maskSize.width();
    const int height = _maskSize.height();
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    try {
        _L.resize(count);
        _a.resize(count);
        _b.resize(count);
    } catch (const std::bad_alloc&) {
        _L.clear();
        _a.clear();
        _b.clear();
        return platform::Status::failure(QStringLiteral("no memory for the mask's colours"));
    }
    const std::vector<int> columns = photoIndices(width, lab->width());
    const std::vector<int> rows = photoIndices(height, lab->height());
    for (int y = 0; y < height; ++y) {
        const std::size_t from = static_cast<std::size_t>(rows[static_cast<std::size_t>(y)]) *
                                 static_cast<std::size_t>(lab->width());
        const std::size_t to = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            const std::size_t source = from + static_cast<std::size_t>(columns[static_cast<std::size_t>(x)]);
            _L[to + static_cast<std::size_t>(x)] = lab->L()[source];
            _a[to + static_cast<std::size_t>(x)] = lab->a()[source];
            _b[to + static_cast<std::size_t>(x)] = lab->b()[source];
        }
    }
    return {};
}

platform::Status ColourSimilarity::begin(QPointF maskPoint, double brushRadius, double tolerance) {
    _reference.reset();
    if (!_workingCopy || _workingCopy->isEmpty() || _maskSize.isEmpty())
        return platform::Status::failure(QStringLiteral("no photo"));
    _threshold = thresholdFor(tolerance);
    if (!(_threshold > 0)) return platform::Status::failure(QStringLiteral("the tolerance is off"));
    if (const platform::Status sampled = sampleColours(); !sampled) return sampled;
    const double toPhotoX = static_cast<double>(_workingCopy->width()) / _maskSize.width();
    const double toPhotoY = static_cast<double>(_workingCopy->height()) / _maskSize.height();
    const double radius = std::isfinite(brushRadius) ? std::max(0.0, brushRadius) : 0.0;
    _reference = meanColour(QPointF(maskPoint.x() * toPhotoX, maskPoint.y() * toPhotoY),
                            radius * kReferenceShare * toPhotoX);
    return {};
}

platform::LabColour ColourSimilarity::meanColour(QPointF photoPoint, double radius) const {
    const platform::Bitmap& photo = *_workingCopy;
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
            if (dx * dx + dy * dy > radius * radius) continue;
            red += (row[x] >> 16) & 0xFFu;
            green += (row[x] >> 8) & 0xFFu;
            blue += row[x] & 0xFFu;
            ++count;
        }
    }
    if (count == 0) {
        // A brush smaller than a photo pixel: the pixel under the point.
        const int x = std::clamp(static_cast<int>(photoPoint.x()), 0, photo.width() - 1);
        const int y = std::clamp(static_cast<int>(photoPoint.y()), 0, photo.height() - 1);
        return platform::toLab(photo.getPixel32(x, y));
    }
    const auto channel = [count](double sum) { return static_cast<std::uint32_t>(std::lround(sum / count)); };
    return platform::toLab(0xFF000000u | (channel(red) << 16) | (channel(green) << 8) | channel(blue));
}

void ColourSimilarity::weigh(platform::Bitmap& stamp, QRect area) const {
    if (!_reference || _L.empty()) return;
    const QRect mask(QPoint(0, 0), _maskSize);
    const QRect covered = area & mask & stamp.rect().translated(area.topLeft());
    if (covered.isEmpty()) return;
    const float inverseSoftness = 1.0f / (kSoftnessShare * _threshold);
    for (int y = covered.top(); y <= covered.bottom(); ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(_maskSize.width()) +
                                  static_cast<std::size_t>(covered.left());
        std::uint32_t* row = stamp.scanLine(y - area.y()) + (covered.left() - area.x());
        weighRow(row, covered.width(), {_L.data() + start, _a.data() + start, _b.data() + start}, *_reference,
                 _threshold, inverseSoftness);
    }
}

} // namespace app
