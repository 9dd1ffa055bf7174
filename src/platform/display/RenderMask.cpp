#include "platform/display/RenderMask.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

// Each channel of a premultiplied pixel × a / 255, rounded to nearest; two
// channels at a time.
inline std::uint32_t scaled(std::uint32_t pixel, std::uint32_t a) {
    std::uint32_t redBlue = (pixel & 0x00FF00FFu) * a + 0x00800080u;
    redBlue = ((redBlue + ((redBlue >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    std::uint32_t alphaGreen = ((pixel >> 8) & 0x00FF00FFu) * a + 0x00800080u;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return redBlue | alphaGreen;
}

// For each of `count` picture pixels along one axis, the index + 1 of the mask
// pixel under its centre, or 0 when the centre is outside the mask.
std::vector<int> sampleIndices(int count, double scale, double offset, int maskSize) {
    std::vector<int> indices(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double at = std::floor((i + 0.5 - offset) / scale);
        indices[static_cast<std::size_t>(i)] = at >= 0 && at < maskSize ? static_cast<int>(at) + 1 : 0;
    }
    return indices;
}

// A run of picture columns that sample the same mask column (index + 1, or 0
// outside the mask). A stretched mask covers many columns with each of its
// pixels, so the work goes run by run with one alpha each.
struct Run {
    int begin;
    int end;
    int maskColumn;
};

std::vector<Run> runsOf(const std::vector<int>& columns) {
    std::vector<Run> runs;
    for (int x = 0; x < static_cast<int>(columns.size()); ++x) {
        const int column = columns[static_cast<std::size_t>(x)];
        if (runs.empty() || runs.back().maskColumn != column)
            runs.push_back({x, x + 1, column});
        else
            runs.back().end = x + 1;
    }
    return runs;
}

void scaleSpan(const std::uint32_t* source, std::uint32_t* target, int count, std::uint32_t a) {
    if (a == 0) {
        std::fill(target, target + count, 0u);
    } else if (a == 255) {
        if (source != target) std::copy(source, source + count, target);
    } else {
        for (int i = 0; i < count; ++i)
            target[i] = scaled(source[i], a);
    }
}

} // namespace

void multiplyByCoverage(const QImage& picture, const QImage& coverage, QImage& out) {
    const int width = std::min({picture.width(), coverage.width(), out.width()});
    const int height = std::min({picture.height(), coverage.height(), out.height()});
    for (int y = 0; y < height; ++y) {
        // The writable row first: taking it may detach `out`, never `picture`'s pixels read below.
        auto* target = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        const auto* source = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        const auto* mask = reinterpret_cast<const std::uint32_t*>(coverage.constScanLine(y));
        for (int x = 0; x < width; ++x)
            target[x] = scaled(source[x], mask[x] >> 24);
    }
}

bool multiplyBySampledMask(const QImage& picture, const Bitmap& mask, const QTransform& maskToPicture,
                           double opacity, QImage& out) {
    if (maskToPicture.type() > QTransform::TxScale || !(maskToPicture.m11() > 0) ||
        !(maskToPicture.m22() > 0))
        return false;
    const int width = std::min(picture.width(), out.width());
    const int height = std::min(picture.height(), out.height());
    if (mask.isEmpty()) {
        out.fill(Qt::transparent);
        return true;
    }
    // The mask's alphas after its opacity, each row led by a 0 for "outside".
    const auto level = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 256));
    const std::uint32_t opaque = mask.transparent() ? 0 : 0xFF;
    const int stride = mask.width() + 1;
    std::vector<std::uint8_t> alphas(static_cast<std::size_t>(stride) * mask.height());
    for (int y = 0; y < mask.height(); ++y) {
        const std::uint32_t* source = mask.scanLine(y);
        std::uint8_t* row = alphas.data() + static_cast<std::size_t>(y) * stride;
        row[0] = 0;
        for (int x = 0; x < mask.width(); ++x)
            row[x + 1] = static_cast<std::uint8_t>((((source[x] >> 24) | opaque) * level) >> 8);
    }

    const auto runs = runsOf(sampleIndices(width, maskToPicture.m11(), maskToPicture.dx(), mask.width()));
    const auto rows = sampleIndices(height, maskToPicture.m22(), maskToPicture.dy(), mask.height());
    for (int y = 0; y < height; ++y) {
        auto* target = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        const int maskRow = rows[static_cast<std::size_t>(y)];
        if (maskRow == 0) {
            std::fill(target, target + width, 0u);
            continue;
        }
        const auto* source = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        const std::uint8_t* alpha = alphas.data() + static_cast<std::size_t>(maskRow - 1) * stride;
        // Neighbouring runs of one alpha (most of a mask is clear or opaque) go as one span.
        for (std::size_t i = 0; i < runs.size();) {
            const std::uint32_t a = alpha[runs[i].maskColumn];
            std::size_t next = i + 1;
            while (next < runs.size() && alpha[runs[next].maskColumn] == a)
                ++next;
            const int begin = runs[i].begin;
            scaleSpan(source + begin, target + begin, runs[next - 1].end - begin, a);
            i = next;
        }
    }
    return true;
}

} // namespace platform
