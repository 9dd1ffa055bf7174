#pragma once

#include "platform/raster/Resample.h"

#include <cstdint>

namespace platform {

// Premultiplied pictures put down on premultiplied pictures, source over with
// a constant opacity: the repaint's two ways of drawing a picture. The
// arithmetic is that of QPainter's raster engine, step for step, so that a
// picture drawn here and one drawn by QPainter come out the same:
//
// - the source pixel s is first scaled by the opacity o (0..255), each
//   channel c becoming (c·o + (c·o >> 8) + 128) >> 8, which is c·o / 255
//   rounded (left as it is at 255);
// - the target pixel t then becomes s + t·(255 − alpha of s) / 255, the
//   product rounded the same way, the sum taken over the whole 32-bit word.
//
// Rows hold 32-bit premultiplied ARGB (0xAARRGGBB). `opaqueSource` promises
// that every source alpha is 255, which with o = 255 makes each drawn pixel
// a copy of its sample and spares reading the target.

// `source` over `target`, pixel for pixel (both the target's size).
void blendPicture(ConstPixelRows source, PixelRows target, int opacity, bool opaqueSource = false);

// The source sampled bilinearly over `target`: target column x samples at
// source column columns[x] and target row y at source row rows[y], both in
// 16.16 fixed point and measured from the source's first pixel centre
// (target.width and target.height entries; the columns never decrease).
// A sample mixes the two source rows around it first, weighing the lower
// (position & 0xFFFF) >> 8 in 256ths, and then the two columns of that mix
// around it likewise, each step truncated; positions beyond the source take
// its edge pixels. The samples are blended into the target as blendPicture
// blends its pixels.
void blendBilinear(ConstPixelRows source, const std::int32_t* columns, const std::int32_t* rows,
                   PixelRows target, int opacity, bool opaqueSource = false);

// The source sampled nearest over `target`: target column x takes source
// column columns[x] and target row y source row rows[y] (target.width and
// target.height entries, each within the source), blended into the target as
// blendPicture blends its pixels.
void blendNearest(ConstPixelRows source, const std::int32_t* columns, const std::int32_t* rows,
                  PixelRows target, int opacity);

} // namespace platform
