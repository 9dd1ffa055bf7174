#include "platform/raster/GuidedMask.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace platform {
namespace {

constexpr float kUnit = 1.0f / 255.0f;

// Levels at and beyond which a mask pixel counts as surely painted (or, from
// the other end, surely unpainted): the soft band of a brush's edge between
// them is what the model is asked about, not what it learns from.
constexpr float kSureFrom = 0.6f;
constexpr float kSureAt = 0.95f;
// Of a window's pixels, the share on each side from which its colour is trusted.
constexpr float kEnoughSide = 0.12f;
// Squared colour distances (0 to 1 a channel) between F and B: under the
// first the two sides look alike and the mask is kept; from the second on the
// edge between them is taken wholly.
constexpr float kAlikeSides = 0.003f;
constexpr float kDistinctSides = 0.02f;
// Squared distances of a pixel's colour from the line between F and B: a
// third colour (a highlight, a pattern) is no mix of the two sides.
constexpr float kOnTheLine = 0.004f;
constexpr float kOffTheLine = 0.03f;

float smoothstep(float from, float to, float x) {
    const float t = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Per mask pixel, the sums the windows gather: the colour weighted by how
// surely the pixel is painted (three) and that weight, then the same for
// unpainted.
constexpr int kTerms = 8;

void termsOfRow(const std::uint32_t* guide, const std::uint8_t* mask, int width, float* terms) {
    for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = guide[x];
        const float r = static_cast<float>((pixel >> 16) & 0xff) * kUnit;
        const float g = static_cast<float>((pixel >> 8) & 0xff) * kUnit;
        const float b = static_cast<float>(pixel & 0xff) * kUnit;
        const float p = static_cast<float>(mask[x]) * kUnit;
        const float painted = smoothstep(kSureFrom, kSureAt, p);
        const float unpainted = smoothstep(kSureFrom, kSureAt, 1 - p);
        float* t = terms + static_cast<std::ptrdiff_t>(x) * kTerms;
        t[0] = painted * r;
        t[1] = painted * g;
        t[2] = painted * b;
        t[3] = painted;
        t[4] = unpainted * r;
        t[5] = unpainted * g;
        t[6] = unpainted * b;
        t[7] = unpainted;
    }
}

// How many of a window's ±radius places fall inside [0, size).
int windowCount(int at, int size, int radius) {
    return std::min(at + radius, size - 1) - std::max(at - radius, 0) + 1;
}

// Window means of a plane of `channels` interleaved values a pixel, the
// windows cut at the plane's edges, row by row: make(y, row) gives row y's
// values, take(y, means) receives row y's means, in order. Only a ring of
// 2·radius + 2 rows is held; the sums are doubles, so that adding and taking
// away rows leaves no drift.
template <typename Make, typename Take>
void slideWindowMeans(int width, int height, int channels, int radius, Make make, Take take) {
    const auto rowLength = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    const int ring = 2 * radius + 2;
    std::vector<double> rowSums(rowLength * static_cast<std::size_t>(ring));
    std::vector<float> values(rowLength);
    std::vector<double> column(rowLength, 0.0);
    std::vector<float> means(rowLength);
    std::vector<double> running(static_cast<std::size_t>(channels));

    const auto sumsOf = [&](int y) {
        return rowSums.data() + rowLength * static_cast<std::size_t>(y % ring);
    };
    // Row y summed along its windows into the ring, and added to the columns.
    const auto enter = [&](int y) {
        make(y, values.data());
        double* sums = sumsOf(y);
        std::fill(running.begin(), running.end(), 0.0);
        const auto at = [&](int x, int c) {
            return static_cast<double>(
                values[static_cast<std::size_t>(x) * static_cast<std::size_t>(channels) +
                       static_cast<std::size_t>(c)]);
        };
        for (int x = 0; x < std::min(radius, width); ++x)
            for (int c = 0; c < channels; ++c)
                running[static_cast<std::size_t>(c)] += at(x, c);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                double& sum = running[static_cast<std::size_t>(c)];
                if (x + radius < width) sum += at(x + radius, c);
                if (x - radius - 1 >= 0) sum -= at(x - radius - 1, c);
                sums[static_cast<std::size_t>(x) * static_cast<std::size_t>(channels) +
                     static_cast<std::size_t>(c)] = sum;
            }
        for (std::size_t i = 0; i < rowLength; ++i)
            column[i] += sums[i];
    };
    const auto leave = [&](int y) {
        const double* sums = sumsOf(y);
        for (std::size_t i = 0; i < rowLength; ++i)
            column[i] -= sums[i];
    };

    for (int y = 0; y < std::min(radius, height); ++y)
        enter(y);
    for (int y = 0; y < height; ++y) {
        if (y + radius < height) enter(y + radius);
        if (y - radius - 1 >= 0) leave(y - radius - 1);
        const int rows = windowCount(y, height, radius);
        for (int x = 0; x < width; ++x) {
            const double count = static_cast<double>(rows) * windowCount(x, width, radius);
            for (int c = 0; c < channels; ++c) {
                const std::size_t i = static_cast<std::size_t>(x) * static_cast<std::size_t>(channels) +
                                      static_cast<std::size_t>(c);
                means[i] = static_cast<float>(column[i] / count);
            }
        }
        take(y, means.data());
    }
}

std::uint8_t toLevel(float unit) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255.0f));
}

// One mask pixel's model from its window's means.
GuidedMask::Model modelOf(const float* means, std::uint8_t level) {
    GuidedMask::Model model{};
    model.level = level;
    const float paintedShare = means[3];
    const float unpaintedShare = means[7];
    if (paintedShare <= 0 || unpaintedShare <= 0) return model; // one side only: the mask is kept
    std::array<float, 3> f{}, b{};
    float distance = 0;
    for (int c = 0; c < 3; ++c) {
        f[static_cast<std::size_t>(c)] = means[c] / paintedShare;
        b[static_cast<std::size_t>(c)] = means[4 + c] / unpaintedShare;
        model.painted[c] = toLevel(f[static_cast<std::size_t>(c)]);
        model.unpainted[c] = toLevel(b[static_cast<std::size_t>(c)]);
        const float d = f[static_cast<std::size_t>(c)] - b[static_cast<std::size_t>(c)];
        distance += d * d;
    }
    const float support =
        std::min(1.0f, paintedShare / kEnoughSide) * std::min(1.0f, unpaintedShare / kEnoughSide);
    model.trust = toLevel(support * smoothstep(kAlikeSides, kDistinctSides, distance));
    return model;
}

// The eight channels of a model as floats, for interpolation.
void unpack(const GuidedMask::Model& model, float* out) {
    for (int c = 0; c < 3; ++c) {
        out[c] = static_cast<float>(model.painted[c]);
        out[3 + c] = static_cast<float>(model.unpainted[c]);
    }
    out[6] = static_cast<float>(model.trust);
    out[7] = static_cast<float>(model.level);
}

} // namespace

Result<GuidedMask> GuidedMask::prepare(ConstPixelRows coarseGuide, const AlphaPlane& mask,
                                       Settings settings) {
    using Made = Result<GuidedMask>;
    if (mask.isEmpty() || coarseGuide.pixels == nullptr || coarseGuide.width != mask.width() ||
        coarseGuide.height != mask.height())
        return Made::failure(QStringLiteral("the guide and the mask differ in size"));
    GuidedMask made;
    made._width = mask.width();
    made._height = mask.height();
    try {
        made._model.resize(static_cast<std::size_t>(made._width) * static_cast<std::size_t>(made._height));
        slideWindowMeans(
            made._width, made._height, kTerms, std::max(settings.radius, 1),
            [&](int y, float* terms) {
                termsOfRow(coarseGuide.pixels + static_cast<std::ptrdiff_t>(y) * coarseGuide.stride,
                           mask.row(y), made._width, terms);
            },
            [&](int y, const float* means) {
                Model* row =
                    made._model.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(made._width);
                const std::uint8_t* levels = mask.row(y);
                for (int x = 0; x < made._width; ++x)
                    row[x] = modelOf(means + std::ptrdiff_t{x} * kTerms, levels[x]);
            });
    } catch (const std::bad_alloc&) {
        return Made::failure(QStringLiteral("no memory for the mask's colour model"));
    }
    return made;
}

void GuidedMask::refineRows(ConstPixelRows guide, int firstRow, QSize full, std::uint8_t* target,
                            std::ptrdiff_t targetStride) const {
    if (_model.empty() || full.isEmpty()) return;
    constexpr int kChannels = 8;
    // Where each full-resolution column falls between two model columns.
    const double toCoarseX = static_cast<double>(_width) / full.width();
    const double toCoarseY = static_cast<double>(_height) / full.height();
    const int lastColumn = _width - 1;
    std::vector<int> left(static_cast<std::size_t>(guide.width));
    std::vector<float> weight(static_cast<std::size_t>(guide.width));
    for (int x = 0; x < guide.width; ++x) {
        const double u = std::clamp((x + 0.5) * toCoarseX - 0.5, 0.0, static_cast<double>(lastColumn));
        const int x0 = std::min(static_cast<int>(u), std::max(lastColumn - 1, 0));
        left[static_cast<std::size_t>(x)] = x0;
        weight[static_cast<std::size_t>(x)] = static_cast<float>(u - x0);
    }
    // One model row, interpolated between two, with a copy of the last
    // column past its end so that a one-column grid needs no special case.
    const auto rowLength = static_cast<std::size_t>(_width + 1) * kChannels;
    std::vector<float> top(rowLength), bottom(rowLength), row(rowLength);
    const auto unpackRow = [&](int y, std::vector<float>& into) {
        const Model* models = _model.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(_width);
        for (int x = 0; x <= _width; ++x)
            unpack(models[std::min(x, lastColumn)], into.data() + static_cast<std::ptrdiff_t>(x) * kChannels);
    };

    for (int y = 0; y < guide.height; ++y) {
        const double v =
            std::clamp((firstRow + y + 0.5) * toCoarseY - 0.5, 0.0, static_cast<double>(_height - 1));
        const int y0 = static_cast<int>(v);
        const auto fy = static_cast<float>(v - y0);
        unpackRow(y0, top);
        unpackRow(std::min(y0 + 1, _height - 1), bottom);
        for (std::size_t i = 0; i < rowLength; ++i)
            row[i] = top[i] + fy * (bottom[i] - top[i]);

        const std::uint32_t* pixels = guide.pixels + static_cast<std::ptrdiff_t>(y) * guide.stride;
        std::uint8_t* out = target + static_cast<std::ptrdiff_t>(y) * targetStride;
        for (int x = 0; x < guide.width; ++x) {
            const float* m =
                row.data() + static_cast<std::ptrdiff_t>(left[static_cast<std::size_t>(x)]) * kChannels;
            const float fx = weight[static_cast<std::size_t>(x)];
            float c[kChannels];
            for (int i = 0; i < kChannels; ++i)
                c[i] = m[i] + fx * (m[kChannels + i] - m[i]);
            const float level = c[7] * kUnit;
            const float trust = c[6] * kUnit;
            if (trust <= 0) {
                out[x] = toLevel(level);
                continue;
            }
            const std::uint32_t pixel = pixels[x];
            const float colour[3] = {static_cast<float>((pixel >> 16) & 0xff),
                                     static_cast<float>((pixel >> 8) & 0xff),
                                     static_cast<float>(pixel & 0xff)};
            float along = 0, span = 0;
            for (int i = 0; i < 3; ++i) {
                const float d = c[i] - c[3 + i];
                along += (colour[i] - c[3 + i]) * d;
                span += d * d;
            }
            const float alpha = span > 0 ? std::clamp(along / span, 0.0f, 1.0f) : level;
            float off = 0;
            for (int i = 0; i < 3; ++i) {
                const float e = (colour[i] - c[3 + i] - alpha * (c[i] - c[3 + i])) * kUnit;
                off += e * e;
            }
            const float take = trust * (1 - smoothstep(kOnTheLine, kOffTheLine, off));
            out[x] = toLevel(level + take * (alpha - level));
        }
    }
}

} // namespace platform
