#pragma once

#include "platform/display/render/BandedPaint.h"
#include "platform/display/render/RenderMask.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <vector>

namespace platform {

// Draws `part` of `image` (premultiplied ARGB, or RGB32) as
// painter.drawImage(part, image, part) would, through the painter's
// transform, opacity and smoothing, with the raster's own kernels over the
// pixels the picture covers whole, in bands of rows over `bands.threads`
// cores: a blend where the picture is only moved by whole pixels, a bilinear
// blend where it is scaled with smoothing. Its anti-aliased edges, a pixel
// wide where they fall between pixels, are left to QPainter, so the result is
// the one QPainter gives.
//
// Returns false, having drawn nothing, where the kernels do not give
// QPainter's pixels: a target that is not a premultiplied QImage, a clip that
// is not `bands.clip`, composition modes other than source over, turns and
// mirrors, scaling without smoothing or to less than half the width, and an
// opaque picture put down translucently by whole pixels.
//
// `opaque`: pixels of `image` known to be opaque, copied where the picture
// is only moved and put down without translucency; a scaled picture opaque
// over all of `part` is written over the target without reading it.
bool drawPictureDirect(QPainter& painter, const PaintBands& bands, const QImage& image, const QRect& part,
                       const QRect& opaque = {});

// `picture` multiplied by the alpha of `coverage` (both premultiplied, the
// same size), as multiplyByCoverage multiplies it, and drawn as
// drawPictureDirect draws a picture moved by whole pixels, in one pass: the
// product is made a block of pixels at a time and put down at once, never
// kept, and a block that the coverage hides whole is passed over without
// reading the picture or the target. With `shown` (shownColumns of
// `coverage`), what lies outside each row's shown columns is not even looked
// at. Returns false, having drawn nothing, where drawPictureDirect would not
// draw the product.
bool composeAndDrawDirect(QPainter& painter, const PaintBands& bands, const QImage& picture,
                          const QImage& coverage, const std::vector<ShownColumns>* shown = nullptr);

// The device pixels that drawing `part` of `image` through `toDevice` covers
// whole, within `clip`: a rectangle an opaque picture drawn without
// translucency leaves nothing of what lay under it showing in.
QRect wholePixelsCovered(const QTransform& toDevice, const QRect& part, const QRect& clip);

} // namespace platform
