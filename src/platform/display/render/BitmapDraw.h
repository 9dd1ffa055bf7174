#pragma once

#include "platform/core/Result.h"
#include "platform/raster/BitmapDraw.h"

namespace platform {

class DisplayObject;

// Draws the display subtree `source` into `target`: its content and
// children, without its own matrix, opacity, colour transform, blend mode,
// mask or caching (its filters do apply).
//
// - options.transform maps the source's content coordinates to target pixels.
// - options.colorTransform and options.mode act on the drawn subtree as one
//   picture, as drawing a bitmap of it would; pixels outside options.clip are
//   left alone.
// - options.smoothing off draws every bitmap view nearest-neighbour; on, each
//   bitmap view is smoothed when it asks for it (so a view that keeps its
//   pixels as blocks keeps them when drawn scaled).
//
// The subtree is painted by the renderer (anti-aliased vectors and text,
// masks by per-pixel alpha, filters) into a premultiplied picture of the part
// of the target it covers, which the raster draw then composites into the
// target: the target keeps its unpremultiplied values, within ±1 where drawn,
// and exactly where nothing is drawn. Fails only when working memory cannot be
// had; the target is then unchanged. A singular or non-affine transform draws
// nothing.
Status draw(DisplayObject& source, Bitmap& target, const DrawOptions& options = {});

} // namespace platform
