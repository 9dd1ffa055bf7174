#pragma once

#include "platform/core/Result.h"
#include "platform/raster/Bitmap.h"

#include <QRect>

#include <cstdint>
#include <memory>

namespace platform {

// A rectangle of 8-bit coverage levels, one byte a pixel: 0 covers nothing,
// 255 covers fully. For masks, where only alpha takes part and colour would be
// three idle bytes of every four. Rows follow each other without padding.
class AlphaPlane {
public:
    // A width × height plane at `level`. Fails for a side below 1 or beyond
    // the bitmaps' limits, or when the memory cannot be had.
    static Result<AlphaPlane> create(int width, int height, std::uint8_t level = 0);

    AlphaPlane() = default; // the empty plane, 0 × 0
    AlphaPlane(AlphaPlane&&) noexcept = default;
    AlphaPlane& operator=(AlphaPlane&&) noexcept = default;
    AlphaPlane(const AlphaPlane&) = delete;
    AlphaPlane& operator=(const AlphaPlane&) = delete;

    bool isEmpty() const { return !_levels; }
    int width() const { return _width; }
    int height() const { return _height; }
    QRect rect() const { return {0, 0, _width, _height}; }

    const std::uint8_t* row(int y) const { return _levels.get() + static_cast<std::size_t>(_width) * y; }
    std::uint8_t* row(int y) { return _levels.get() + static_cast<std::size_t>(_width) * y; }
    // Out-of-range reads give 0.
    std::uint8_t level(int x, int y) const;

    // Sets `area` (cut to the plane) to `level`.
    void fill(QRect area, std::uint8_t level);

private:
    int _width = 0;
    int _height = 0;
    std::unique_ptr<std::uint8_t[]> _levels;
};

// The plane becomes `source`'s alpha, pixel for pixel from the top-left
// corner; where `source` does not reach, the plane is 0.
void readAlpha(const Bitmap& source, AlphaPlane& target);

// Writes `area` of the plane (cut to both) into `target` at the same place as
// pixels of `colour` (0xRRGGBB) with the plane's levels as alpha; a level of 0
// gives 0x00000000, the transparent black a composite leaves. Marks only that
// area as changed.
void writeCoverage(const AlphaPlane& source, QRect area, Bitmap& target, std::uint32_t colour);

// How a layer's alpha merges into a plane.
enum class AlphaMerge {
    Over,  // source over: m + s − m·s/255
    Erase, // what the layer leaves: m·(255 − s)/255
};

// Merges the alpha of `layer` into the plane inside `area` (cut to both),
// pixel for pixel at the same coordinates, each result rounded to the nearest
// level.
void mergeAlpha(const Bitmap& layer, QRect area, AlphaPlane& target, AlphaMerge merge);

// The box blur of applyBoxBlur (the same amounts and windows, edges repeated)
// of the whole of `source`, written into `target` for the pixels of `area`
// only (cut to the plane); the rest of `target` is left as it is. `target`
// must be a different plane of `source`'s size. Each level is within one of
// the exact average. The cost does not depend on the amounts. Fails only when
// the working memory (a few rows) cannot be had, or for a target of another
// size; the target is then unchanged.
Status blurPlane(const AlphaPlane& source, AlphaPlane& target, QRect area, float blurX, float blurY);

} // namespace platform
