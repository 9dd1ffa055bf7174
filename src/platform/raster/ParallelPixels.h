#pragma once

#include "platform/core/Result.h"
#include "platform/raster/Bitmap.h"

#include <QImage>
#include <QSize>

namespace platform {

// Passes over a whole large picture that touch each pixel once, their rows
// spread over the cores (a small picture stays on the calling thread). Each
// gives the same bytes whatever the number of threads.

// True when every pixel has alpha 255: at once for a bitmap without
// transparency, else by reading every alpha.
bool isOpaqueInBands(const Bitmap& bitmap);

// A copy of `source`, made without transparency when `opaque` (which the
// caller vouches for: every alpha of `source` is 255), so that it needs no
// premultiplied second copy to be drawn. Fails when the memory cannot be had.
Result<BitmapPtr> copyInBands(const Bitmap& source, bool opaque);

// A premultiplied picture of `size` with every pixel 0; null when the memory
// cannot be had.
QImage transparentPictureInBands(QSize size);

// Turns a premultiplied picture into plain ARGB in place, with the bytes
// QImage's own conversion gives. Any other format is left as it is. False
// when the memory for the conversion cannot be had: the picture is then
// partly converted, and still marked premultiplied.
[[nodiscard]] bool unpremultiplyInBands(QImage& picture);

} // namespace platform
