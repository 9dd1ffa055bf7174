#pragma once

#include "platform/display/render/RenderCache.h"
#include "platform/display/render/RenderDamage.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cstdint>

namespace platform {

class DisplayObject;
class Stage;

struct RenderOptions {
    // Maps the root's content coordinates to the painter's device pixels; the
    // painter's own world transform is not used.
    QTransform matrix;
    // Off: every bitmap is drawn nearest-neighbour. On: each bitmap view is
    // smoothed when it asks for it.
    bool smoothing = true;
    // Off: cached objects are drawn afresh, and nothing is kept for later.
    bool useCaches = true;
    // Off: edges are not smoothed; a pixel is drawn whole or not at all. For
    // a tree scaled so that its edges fall on the device's own edges, which
    // the rounding of the composed matrices would otherwise leave a hair
    // short, partly covering the last row or column.
    bool antialiasing = true;
};

// Counts kept for tests and tuning.
struct RenderStats {
    int stagePaints = 0;    // paintStage calls that painted
    int cacheRenders = 0;   // subtrees drawn into their cache
    int cacheReuses = 0;    // cached subtrees drawn from the cache as they were
    int maskComposites = 0; // masks drawn and applied to a picture
    int layers = 0;         // offscreen pictures drawn (masks, filters, group blends, caches)
    int objectsSkipped = 0; // objects left out of a pass because they lie outside what it paints
    // Pixels given the colour under the stage (none under opaque pictures).
    std::int64_t filledPixels = 0;
};

// Paints a display tree with QPainter: the one adapter between the display
// tree and pixels on screen.
//
// Each object is drawn through its matrix, opacity and colour transform, its
// scrollRect clipping it. Opacity and colour transforms pass down to the
// children, so an object is drawn in one go onto what lies under it unless it
// needs a picture of its own first: for a mask, for filters, for a blend mode
// that acts on the whole object, and for caching. That picture is then put
// down with the object's opacity and blend mode.
//
// Masks work by per-pixel alpha: the masked object's picture is multiplied by
// the alpha of the mask drawn at its own place (with its opacity and colour
// transform, whether or not it is visible itself); the mask is not drawn
// otherwise. A mask that holds the object it masks is drawn without that
// object. Caching: an object with cacheAsBitmap keeps its picture (masked,
// when it has a mask) drawn at its matrix on screen and reuses it while its
// content is unchanged and only its position on screen changes (it is then
// put down on whole pixels); with cacheAsBitmapMatrix the picture is drawn
// once through that matrix and reused, resampled, under any transform. A
// masked cached object also keeps the unmasked picture, so that a change of
// the mask alone does not draw the object again.
//
// Pictures cover only what can show on the target (with the reach of the
// filters around it), and none is made larger than a bitmap may be: an object
// that would need one is left out, with one log line per paint.
//
// One renderer serves one target: its cache belongs to what it last painted,
// and what a paint did not use is dropped.
class Renderer {
public:
    Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The colour under the stage (0xAARRGGBB, unpremultiplied) when the
    // stage has no opaque background of its own. Opaque black at first.
    void setBackground(std::uint32_t argb);

    // Whether anything visible on the stage changed since paintStage last
    // painted it: a comparison of version numbers after noticing bitmaps
    // drawn into.
    bool needsPaint(Stage& stage);
    // Paints the stage into `target` (made the stage's size, in premultiplied
    // ARGB) when something changed or the target is not the stage's size yet.
    // Only the pixels that changed are painted again (see RenderDamage),
    // unless the target is new or was altered since the last paint: then all
    // of it is. Returns whether it painted; an unchanged frame costs no
    // drawing at all.
    bool paintStage(Stage& stage, QImage& target);
    // The stage pixels the next paintStage into `target` would paint, were
    // it called now.
    QRegion pendingDamage(Stage& stage, const QImage& target);
    // The stage pixels the last paintStage painted (empty when it did not paint).
    const QRegion& paintedRegion() const { return _painted; }

    // Draws the content and children of `root` onto `painter`. The root's own
    // matrix, opacity, colour transform, blend mode, mask and caching are not
    // used (the caller places it with `options.matrix`); its filters and its
    // scrollRect's clipping are.
    void render(DisplayObject& root, QPainter& painter, const RenderOptions& options = {});

    // How many cores one drawing of a large picture may use (at least 1);
    // the cores the process may run on at first.
    void setThreads(int threads) { _threads = std::max(1, threads); }
    int threads() const { return _threads; }

    const RenderStats& stats() const { return _stats; }
    void resetStats() { _stats = {}; }
    const RenderCache& cache() const { return _cache; }

private:
    class Pass;

    // Fills and paints `region` of the stage's picture, one clipped pass for
    // each of its rectangles.
    void paintRegion(Stage& stage, QImage& target, const QRegion& region);

    RenderCache _cache;
    RenderDamage _damage;
    RenderStats _stats;
    QRegion _painted;
    // The target as the last paintStage left it: a target altered since is painted whole.
    qint64 _paintedTarget = 0;
    std::uint32_t _background = 0xFF000000u;
    int _threads;
};

} // namespace platform
