#pragma once

#include "platform/raster/Bitmap.h"

#include <QImage>
#include <QTransform>

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

// Masking by per-pixel alpha on premultiplied pictures: every channel of a
// picture's pixel is multiplied by the mask's alpha at that pixel (a / 255,
// rounded to nearest). The result goes to `out`, a picture of the same size
// and format, which may be `picture` itself. Large pictures are done in bands
// of rows on up to `threads` cores, with the same result.

// `coverage` is the mask drawn at the picture's size (premultiplied ARGB, as
// `picture`).
void multiplyByCoverage(const QImage& picture, const QImage& coverage, QImage& out, int threads = 1);

// The columns [begin, end) of one row of a premultiplied picture outside
// which the row is clear; begin == end when all of it is.
struct ShownColumns {
    int begin = 0;
    int end = 0;
};

// Each row's shown columns, found in bands of rows over `threads` cores: a
// mask drawn at a picture's size is mostly clear, and what is clear is passed
// over without being read each time the picture is put down through it.
std::vector<ShownColumns> shownColumns(const QImage& coverage, int threads = 1);

// The same for one row of `count` pixels: `from` into `to`, which may be `from`.
void multiplyRowByCoverage(const std::uint32_t* from, const std::uint32_t* coverage, std::uint32_t* to,
                           int count);

// The mask is `mask`'s alpha, scaled by `opacity`, placed on the picture by
// `maskToPicture` and sampled nearest-neighbour: a picture pixel takes the mask
// pixel under its centre, and pixels whose centre falls outside the mask are
// cleared. This saves drawing the mask at the picture's size first; it serves
// only a placement without a turn or a mirror (none is returned otherwise, and
// `out` is left as it is).
[[nodiscard]] bool multiplyBySampledMask(const QImage& picture, const Bitmap& mask,
                                         const QTransform& maskToPicture, double opacity, QImage& out,
                                         int threads = 1);

} // namespace platform
