#pragma once

// Internal to the raster module: the box blur with its thread count chosen.

#include "platform/core/Result.h"
#include "platform/raster/Bitmap.h"

#include <QPoint>
#include <QRect>

namespace platform::detail {

// applyBoxBlur as BoxBlur.h describes it, on at most `threads` threads (0: one
// per core) once the picture exceeds about 2 megapixels. The result is the
// same for every thread count.
Status applyBoxBlur(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint, float blurX,
                    float blurY, int threads);

} // namespace platform::detail
