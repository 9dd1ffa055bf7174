#include "platform/display/render/RenderMask.h"

#include "platform/core/SimdClones.h"
#include "platform/display/render/BandedPaint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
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

// In place or from another row, each with its own loop so that no aliasing
// check keeps them from being vectorised.
HUVELA_VECTOR_CLONES void scaleByCoverage(std::uint32_t* __restrict row,
                                          const std::uint32_t* __restrict coverage, int count) {
    for (int i = 0; i < count; ++i)
        row[i] = scaled(row[i], coverage[i] >> 24);
}

HUVELA_VECTOR_CLONES void scaleByCoverage(const std::uint32_t* __restrict from, std::uint32_t* __restrict to,
                                          const std::uint32_t* __restrict coverage, int count) {
    for (int i = 0; i < count; ++i)
        to[i] = scaled(from[i], coverage[i] >> 24);
}

// Rows of a picture as pointers, taken on this thread: taking a writable row
// may detach shared pixels, which must not happen inside a band.
struct PictureRows {
    std::uint8_t* target;
    qsizetype targetStride;
    const std::uint8_t* source;
    qsizetype sourceStride;

    PictureRows(const QImage& picture, QImage& out)
        : target(out.bits()) // first: it may detach `out`, never `picture`'s pixels read below
        , targetStride(out.bytesPerLine())
        , source(picture.constBits())
        , sourceStride(picture.bytesPerLine()) {}

    const std::uint32_t* from(int y) const {
        return reinterpret_cast<const std::uint32_t*>(source + y * sourceStride);
    }
    std::uint32_t* to(int y) const { return reinterpret_cast<std::uint32_t*>(target + y * targetStride); }
};

// For each of `count` picture pixels along one axis, the index of the mask
// pixel under its centre, or -1 when the centre is outside the mask. The
// indices grow with the pixels (the placement neither turns nor mirrors).
std::vector<int> sampleIndices(int count, double scale, double offset, int maskSize) {
    std::vector<int> indices(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double at = std::floor((i + 0.5 - offset) / scale);
        indices[static_cast<std::size_t>(i)] = at >= 0 && at < maskSize ? static_cast<int>(at) : -1;
    }
    return indices;
}

// How the picture's columns sample one mask row: the columns [begin, end)
// fall inside the mask, column x on mask column columns[x]; outside them the
// picture is cleared. When those mask columns follow each other one to one
// (the mask at the picture's own scale), `shift` is column − x and the mask
// row is read straight, without the index table.
struct ColumnSampling {
    std::vector<int> columns;
    int begin = 0;
    int end = 0;
    std::optional<int> shift;

    ColumnSampling(int width, double scale, double offset, int maskWidth)
        : columns(sampleIndices(width, scale, offset, maskWidth)) {
        while (begin < width && columns[static_cast<std::size_t>(begin)] < 0)
            ++begin;
        end = begin;
        while (end < width && columns[static_cast<std::size_t>(end)] >= 0)
            ++end;
        if (begin == end) return;
        const int first = columns[static_cast<std::size_t>(begin)] - begin;
        for (int x = begin; x < end; ++x)
            if (columns[static_cast<std::size_t>(x)] - x != first) return;
        shift = first;
    }
};

// The mask's alpha for a pixel, after its opacity (`level` in 1/256) and with
// `opaque` 0xFF for a bitmap without transparency, whose alpha bytes do not count.
inline std::uint32_t maskAlpha(std::uint32_t pixel, std::uint32_t opaque, std::uint32_t level) {
    return (((pixel >> 24) | opaque) * level) >> 8;
}

// Pixels are taken in blocks: the block's mask alphas are gathered first, and
// a block the mask hides completely is cleared without reading the picture,
// which is where a sparse mask saves its time. The loops within a block have
// no branches and vectorise (the gathered form with AVX2's gathers).
constexpr int kBlock = 64;

// `source` is either `target` itself or does not overlap it; each form has a
// loop of its own so that neither needs an aliasing check. Whole blocks have a
// fixed trip count, which the compiler vectorises without a remainder loop.
template <int kCount>
inline void applyBlock(const std::uint32_t* __restrict alphas, const std::uint32_t* source,
                       std::uint32_t* target, int count = kCount) {
    const int n = kCount > 0 ? kCount : count;
    std::uint32_t any = 0;
    for (int i = 0; i < n; ++i)
        any |= alphas[i];
    if (any == 0) {
        // A picture drawn through the mask before is mostly clear already
        // where the mask hides it: a block left as it is costs a read, where
        // writing it would also cost the write back to memory.
        std::uint32_t* __restrict to = target;
        std::uint32_t shown = 0;
        for (int i = 0; i < n; ++i)
            shown |= to[i];
        if (shown == 0) return;
        // The alphas are all 0 here; copying them clears the block without
        // the string instruction a plain zero fill compiles to, slow at this size.
        for (int i = 0; i < n; ++i)
            to[i] = alphas[i];
    } else if (source == target) {
        std::uint32_t* __restrict pixels = target;
        for (int i = 0; i < n; ++i)
            pixels[i] = scaled(pixels[i], alphas[i]);
    } else {
        const std::uint32_t* __restrict from = source;
        std::uint32_t* __restrict to = target;
        for (int i = 0; i < n; ++i)
            to[i] = scaled(from[i], alphas[i]);
    }
}

// The alphas of `count` picture columns: read straight from `straight` when
// the columns follow the mask one to one, else gathered from the mask row
// through the columns' mask indices.
template <int kCount>
inline void gatherAlphas(const std::uint32_t* __restrict straight, const std::uint32_t* __restrict maskRow,
                         const int* __restrict columns, std::uint32_t opaque, std::uint32_t level,
                         std::uint32_t* __restrict alphas, int count = kCount) {
    const int n = kCount > 0 ? kCount : count;
    if (straight) {
        for (int i = 0; i < n; ++i)
            alphas[i] = maskAlpha(straight[i], opaque, level);
    } else {
        for (int i = 0; i < n; ++i)
            alphas[i] = maskAlpha(maskRow[columns[i]], opaque, level);
    }
}

// One picture row through one mask row, for the columns [begin, end).
HUVELA_VECTOR_CLONES void sampleRow(const std::uint32_t* __restrict maskRow, const ColumnSampling& sampling,
                                    std::uint32_t opaque, std::uint32_t level, const std::uint32_t* source,
                                    std::uint32_t* target) {
    alignas(32) std::uint32_t alphas[kBlock];
    const int* columns = sampling.columns.data();
    const std::uint32_t* straight = sampling.shift ? maskRow + *sampling.shift : nullptr;
    auto at = [straight](int x) { return straight ? straight + x : nullptr; };
    int x = sampling.begin;
    for (; x + kBlock <= sampling.end; x += kBlock) {
        gatherAlphas<kBlock>(at(x), maskRow, columns + x, opaque, level, alphas);
        applyBlock<kBlock>(alphas, source + x, target + x);
    }
    if (const int rest = sampling.end - x; rest > 0) {
        gatherAlphas<0>(at(x), maskRow, columns + x, opaque, level, alphas, rest);
        applyBlock<0>(alphas, source + x, target + x, rest);
    }
}

// Clear pixels are found sixteen at a time, in one OR the compiler vectorises.
constexpr int kClearRun = 16;

bool runClear(const std::uint32_t* pixels) {
    std::uint32_t any = 0;
    for (int i = 0; i < kClearRun; ++i)
        any |= pixels[i];
    return any == 0;
}

ShownColumns shownColumnsOf(const std::uint32_t* row, int width) {
    int begin = 0;
    while (begin + kClearRun <= width && runClear(row + begin))
        begin += kClearRun;
    while (begin < width && row[begin] == 0)
        ++begin;
    if (begin == width) return {width, width};
    int end = width;
    while (end - kClearRun >= begin && runClear(row + end - kClearRun))
        end -= kClearRun;
    while (row[end - 1] == 0)
        --end;
    return {begin, end};
}

} // namespace

std::vector<ShownColumns> shownColumns(const QImage& coverage, int threads) {
    std::vector<ShownColumns> rows(static_cast<std::size_t>(std::max(0, coverage.height())));
    if (coverage.isNull()) return rows;
    const int width = coverage.width();
    forPictureBands(coverage.size(), threads, [&](int first, int last) {
        for (int y = first; y < last; ++y)
            rows[static_cast<std::size_t>(y)] =
                shownColumnsOf(reinterpret_cast<const std::uint32_t*>(coverage.constScanLine(y)), width);
    });
    return rows;
}

void multiplyRowByCoverage(const std::uint32_t* from, const std::uint32_t* coverage, std::uint32_t* to,
                           int count) {
    if (from == to)
        scaleByCoverage(to, coverage, count);
    else
        scaleByCoverage(from, to, coverage, count);
}

void multiplyByCoverage(const QImage& picture, const QImage& coverage, QImage& out, int threads) {
    const int width = std::min({picture.width(), coverage.width(), out.width()});
    const int height = std::min({picture.height(), coverage.height(), out.height()});
    if (width <= 0 || height <= 0) return;
    const PictureRows rows(picture, out);
    const std::uint8_t* const coverageBits = coverage.constBits();
    const qsizetype coverageStride = coverage.bytesPerLine();
    forPictureBands(QSize(width, height), threads, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const auto* alphas = reinterpret_cast<const std::uint32_t*>(coverageBits + y * coverageStride);
            multiplyRowByCoverage(rows.from(y), alphas, rows.to(y), width);
        }
    });
}

bool multiplyBySampledMask(const QImage& picture, const Bitmap& mask, const QTransform& maskToPicture,
                           double opacity, QImage& out, int threads) {
    if (maskToPicture.type() > QTransform::TxScale || !(maskToPicture.m11() > 0) ||
        !(maskToPicture.m22() > 0))
        return false;
    const int width = std::min(picture.width(), out.width());
    const int height = std::min(picture.height(), out.height());
    if (mask.isEmpty()) {
        out.fill(Qt::transparent);
        return true;
    }
    if (width <= 0 || height <= 0) return true;
    const auto level = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 256));
    const std::uint32_t opaque = mask.transparent() ? 0 : 0xFF;
    const ColumnSampling columns(width, maskToPicture.m11(), maskToPicture.dx(), mask.width());
    const auto maskRows = sampleIndices(height, maskToPicture.m22(), maskToPicture.dy(), mask.height());
    const PictureRows rows(picture, out);
    forPictureBands(QSize(width, height), threads, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            std::uint32_t* target = rows.to(y);
            const int maskRow = maskRows[static_cast<std::size_t>(y)];
            if (maskRow < 0) {
                std::fill(target, target + width, 0u);
                continue;
            }
            std::fill(target, target + columns.begin, 0u);
            std::fill(target + columns.end, target + width, 0u);
            sampleRow(mask.scanLine(maskRow), columns, opaque, level, rows.from(y), target);
        }
    });
    return true;
}

} // namespace platform
