#include "platform/display/render/RenderMask.h"

#include "platform/core/SimdClones.h"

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

// In place, so that no aliasing check keeps the loops from being vectorised.
HUVELA_VECTOR_CLONES void scaleByCoverage(std::uint32_t* row, const std::uint32_t* coverage, int count) {
    for (int i = 0; i < count; ++i)
        row[i] = scaled(row[i], coverage[i] >> 24);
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
// outside the mask): a stretched mask covers several columns with each pixel.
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

// One mask row as the picture's rows sample it: the alpha under every
// picture column (in the top byte, as coverage pixels carry it), and the
// columns from the first to the last that are not clear; the rest of the row
// is cleared without being read.
class SampledRow {
public:
    explicit SampledRow(int width)
        : _coverage(static_cast<std::size_t>(width)) {}

    void build(const std::uint8_t* maskAlphas, const std::vector<Run>& runs) {
        std::size_t first = 0;
        while (first < runs.size() && maskAlphas[runs[first].maskColumn] == 0)
            ++first;
        std::size_t last = runs.size();
        while (last > first && maskAlphas[runs[last - 1].maskColumn] == 0)
            --last;
        _begin = first < last ? runs[first].begin : 0;
        _end = first < last ? runs[last - 1].end : 0;
        for (std::size_t i = first; i < last; ++i)
            std::fill(_coverage.begin() + runs[i].begin, _coverage.begin() + runs[i].end,
                      std::uint32_t{maskAlphas[runs[i].maskColumn]} << 24);
    }

    void apply(const std::uint32_t* source, std::uint32_t* target) const {
        const int width = static_cast<int>(_coverage.size());
        std::fill(target, target + _begin, 0u);
        std::fill(target + _end, target + width, 0u);
        if (_begin == _end) return;
        if (source != target) std::copy(source + _begin, source + _end, target + _begin);
        scaleByCoverage(target + _begin, _coverage.data() + _begin, _end - _begin);
    }

private:
    std::vector<std::uint32_t> _coverage;
    int _begin = 0;
    int _end = 0;
};

} // namespace

void multiplyByCoverage(const QImage& picture, const QImage& coverage, QImage& out) {
    const int width = std::min({picture.width(), coverage.width(), out.width()});
    const int height = std::min({picture.height(), coverage.height(), out.height()});
    for (int y = 0; y < height; ++y) {
        // The writable row first: taking it may detach `out`, never `picture`'s pixels read below.
        auto* target = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        const auto* source = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        if (source != target) std::copy(source, source + width, target);
        scaleByCoverage(target, reinterpret_cast<const std::uint32_t*>(coverage.constScanLine(y)), width);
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
    const int maskWidth = mask.width();
    const int maskHeight = mask.height();
    const int stride = maskWidth + 1;
    std::vector<std::uint8_t> alphas(static_cast<std::size_t>(stride) * maskHeight);
    for (int y = 0; y < maskHeight; ++y) {
        const std::uint32_t* source = mask.scanLine(y);
        std::uint8_t* row = alphas.data() + static_cast<std::size_t>(y) * stride;
        row[0] = 0;
        for (int x = 0; x < maskWidth; ++x)
            row[x + 1] = static_cast<std::uint8_t>((((source[x] >> 24) | opaque) * level) >> 8);
    }

    const auto runs = runsOf(sampleIndices(width, maskToPicture.m11(), maskToPicture.dx(), maskWidth));
    const auto rows = sampleIndices(height, maskToPicture.m22(), maskToPicture.dy(), maskHeight);
    // A stretched mask gives several picture rows the same mask row.
    SampledRow sampled(width);
    int sampledRow = -1;
    for (int y = 0; y < height; ++y) {
        auto* target = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        const int maskRow = rows[static_cast<std::size_t>(y)];
        if (maskRow == 0) {
            std::fill(target, target + width, 0u);
            continue;
        }
        if (maskRow != sampledRow) {
            sampled.build(alphas.data() + static_cast<std::size_t>(maskRow - 1) * stride, runs);
            sampledRow = maskRow;
        }
        sampled.apply(reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y)), target);
    }
    return true;
}

} // namespace platform
