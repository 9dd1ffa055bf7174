#pragma once

#include "platform/core/Result.h"
#include "platform/raster/Bitmap.h"

#include <QSize>

#include <cstdint>

namespace platform {

// Rows of 32-bit pixels that someone else owns: `stride` pixels from one row to
// the next. The resampler reads and writes the four bytes of a pixel alike, so
// any byte order works as long as source and target agree.
struct PixelRows {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

struct ConstPixelRows {
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// A picture scaled to another size, the one resampler of the runtime (photo
// load, working copy, thumbnails, save render).
//
// Shrinking averages: along each direction the source is first reduced by the
// whole factor k = ⌊source / target⌋ (each new pixel the mean of k × k source
// pixels), then sampled bilinearly at the target's pixel centres, a step that
// is less than a halving and so skips no pixel. Enlarging samples bilinearly.
// Fine patterns therefore come out as their mean, not as moiré. Edges clamp.
//
// The channels are averaged as they are stored: the Bitmap form premultiplies
// a picture with translucent pixels first, so colour under clear pixels does
// not bleed. A target of the source's own size is a plain copy.

// A new bitmap with an alpha channel (opaque where the source is). Fails for
// an empty source or a target side below 1 (or beyond a bitmap's limits).
[[nodiscard]] Result<BitmapPtr> resample(const Bitmap& source, QSize target);

// The same on raw rows; `target` is filled whole. Both must be at least 1 × 1.
void resample(ConstPixelRows source, PixelRows target);

} // namespace platform
