#pragma once

#include "platform/core/Result.h"
#include "platform/display/BitmapFilter.h"

#include <QImage>
#include <QMargins>

namespace platform {

class DisplayObject;

// How far `filters`, run in list order, can reach beyond what an object
// draws, per side, in pixels: the transparent margin an object's picture
// needs so that a glow or a shadow is not cut off.
QMargins filterExtent(const FilterList& filters);

// How far the filters of `object` and of everything visible drawn as part of
// it can reach beyond what the subtree draws: the margin a picture of the
// whole subtree needs.
QMargins subtreeFilterExtent(const DisplayObject& object);

// How far, per side, a pixel that the filters of `object`'s subtree give can
// depend on what the subtree draws (or does not draw) around it: the extent,
// and as much for inner glows and shadows, which feel every edge, also one
// where a picture cut the object off. A picture of part of the object must
// reach this far beyond that part.
QMargins subtreeFilterInfluence(const DisplayObject& object);

// Runs `filters` in list order over `picture`, an object's drawn pixels
// (premultiplied ARGB), in place. Amounts are in the picture's pixels. A
// filter's quality means one thing for all of them, how smooth the blur is:
// it spreads as that many box-blur passes would (a blur runs them; a shadow
// runs one as wide, see Shadow).
// Fails, leaving the picture as it is, when working memory cannot be had.
Status applyFilters(QImage& picture, const FilterList& filters);

} // namespace platform
