#include "platform/display/render/Renderer.h"

#include "platform/display/BitmapView.h"
#include "platform/display/DisplayObject.h"
#include "platform/display/Stage.h"
#include "platform/display/render/BandedPaint.h"
#include "platform/display/render/PictureDraw.h"
#include "platform/display/render/RenderColor.h"
#include "platform/display/render/RenderFilters.h"
#include "platform/display/render/RenderMask.h"
#include "platform/display/render/RenderMatrices.h"
#include "platform/display/render/RenderModes.h"
#include "platform/display/render/RenderPrimitives.h"
#include "platform/display/render/RenderTree.h"
#include "platform/raster/Bitmap.h"

#include <QDebug>
#include <QThread>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace platform {
namespace {

// Pictures drawn inside pictures this deep would only come from a loop of
// pictures that the walk failed to notice, or a tree built by mistake; it
// stops there.
constexpr int kMaxPictureNesting = 48;
// A cached picture larger than this is not kept: the object is drawn afresh,
// clipped to what shows, every time instead.
constexpr qint64 kMaxCachedPixels = qint64{4096} * 4096;
// Pictures lie within this many pixels of the device's origin, so that their
// integer coordinates never overflow; nothing farther out can show.
constexpr double kMaxPictureCoordinate = 1 << 28;

// Whether a picture of `area` can be had: no larger than a bitmap may be, and
// at coordinates that integers hold (false for areas that are not numbers).
bool pictureFits(const QRectF& area) {
    return area.width() <= Bitmap::kMaxSide && area.height() <= Bitmap::kMaxSide &&
           area.width() * area.height() <= static_cast<double>(Bitmap::kMaxPixels) &&
           std::abs(area.left()) <= kMaxPictureCoordinate && std::abs(area.top()) <= kMaxPictureCoordinate;
}

// The content that can show inside `visible` through filters that reach
// `reach` beyond it: a shadow cast to the right comes from content to the left.
QRectF reachingInto(const QRect& visible, const QMargins& reach) {
    return QRectF(visible).adjusted(-reach.right(), -reach.bottom(), reach.left(), reach.top());
}

ChannelTransform ownColors(const DisplayObject& object) {
    ChannelTransform opacity;
    opacity.alphaMultiplier = object.alpha();
    return opacity.concat(object.colorTransform());
}

QTransform shiftedBy(const QTransform& m, QPoint origin) {
    return m * QTransform::fromTranslate(-origin.x(), -origin.y());
}

// A picture of `size`, in the pixels of `reuse` when they fit: a picture
// drawn again every frame then costs no fresh memory. Its pixels are left as
// they were.
QImage pictureOf(QSize size, QImage reuse) {
    return reuse.size() == size && reuse.format() == QImage::Format_ARGB32_Premultiplied
               ? std::move(reuse)
               : QImage(size, QImage::Format_ARGB32_Premultiplied);
}

// A cleared picture of `size`, in the pixels of `reuse` when they fit. A
// large one is cleared in bands over `threads` cores.
QImage transparentPicture(QSize size, int threads, QImage reuse = {}) {
    QImage picture = pictureOf(size, std::move(reuse));
    if (picture.isNull()) return picture;
    uchar* const bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    forPictureBands(size, threads, [&](int first, int last) {
        std::memset(bits + first * stride, 0, static_cast<std::size_t>((last - first) * stride));
    });
    return picture;
}

// `area`, the rectangle `toDevice` maps a clip to, as device pixels when it
// covers exactly those: not turned, every edge on a whole pixel.
std::optional<QRect> wholePixelRect(const QTransform& toDevice, const QRectF& area) {
    if (toDevice.type() > QTransform::TxScale) return std::nullopt;
    for (double edge : {area.left(), area.top(), area.right(), area.bottom()})
        if (!(std::abs(edge) <= kMaxPictureCoordinate) || edge != std::round(edge)) return std::nullopt;
    return QRect(QPoint(static_cast<int>(area.left()), static_cast<int>(area.top())),
                 QPoint(static_cast<int>(area.right()) - 1, static_cast<int>(area.bottom()) - 1));
}

void prepare(QPainter& painter, const RenderOptions& options) {
    painter.setRenderHint(QPainter::Antialiasing, options.antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

// Whether `root`'s opaque background, drawn over a fill of `fill`, would
// change no pixel: it is that colour, and each of its channels is 0 or 255,
// so that even its partly covered edges mix the colour with itself exactly.
bool repaintsFill(const DisplayObject& root, std::uint32_t fill) {
    if (!root.opaqueBackground() || (*root.opaqueBackground() | 0xFF000000u) != fill) return false;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t channel = (fill >> shift) & 0xFFu;
        if (channel != 0 && channel != 0xFFu) return false;
    }
    return true;
}

} // namespace

// One walk over a tree onto one painter.
class Renderer::Pass {
public:
    Pass(Renderer& renderer, const RenderOptions& options)
        : _cache(renderer._cache)
        , _stats(renderer._stats)
        , _options(options)
        , _threads(renderer._threads) {}

    // `clip`: the device rectangle the painter is clipped to, when it is one.
    // With `fillFirst`, the clip of the painter's image is filled with that
    // opaque colour (0xFFRRGGBB) under the tree, except where an opaque
    // picture covers it before anything else is drawn there.
    void drawRoot(DisplayObject& root, QPainter& painter, std::optional<QRect> clip = std::nullopt,
                  std::optional<std::uint32_t> fillFirst = std::nullopt);

private:
    // A fill of a rectangle of an image still owed under whatever is drawn
    // there first.
    struct Underlay {
        QImage* image;
        QRect area;
        std::uint32_t color;
        bool underStage = false; // counted in the stats; otherwise a picture's clearing
    };
    // Where drawing goes: a painter and the device pixels of it that can
    // still show (pictures are never made larger than that), and the fill
    // owed there before anything is drawn.
    struct Target {
        QPainter& painter;
        QRect visible;
        PaintBands bands;
        std::optional<Underlay> underlay = std::nullopt;
        // The root, when the fill under the target gives its opaque background.
        const DisplayObject* backgroundFilled = nullptr;
    };
    // An object's picture and where it goes on the target.
    struct Picture {
        QImage image;
        QTransform toDevice;
        bool resampled = false; // drawn through a scale or a turn
        QRect opaque;           // pixels of `image` known to be opaque
        // A masked picture made as it is put down (`image` is then null):
        // `unmasked` × the alpha of `coverage`, written into `masked` only
        // where QPainter has to draw it.
        struct Composition {
            const QImage* unmasked;
            const MaskCoverage* coverage;
            QImage* masked;
        };
        std::optional<Composition> compose = std::nullopt;
    };
    enum class Role {
        Root,  // placed by the caller: no mask, no caching
        Child, // an ordinary member of the tree
        Mask,  // drawn as a mask: no mask of its own, no caching
    };

    void drawChild(const DisplayObject& child, const QTransform& parentToDevice,
                   const ChannelTransform& parentColors, Target& target);
    // Whether anything `object` draws through `toDevice` can show on the
    // `visible` device pixels.
    static bool reaches(const DisplayObject& object, const QTransform& toDevice, const QRect& visible);
    // Keeps the cached pictures of `object` and what it holds, which this
    // pass does not draw.
    void keepUnvisited(const DisplayObject& object);
    void drawPlaced(const DisplayObject& object, const QTransform& toDevice, const ChannelTransform& colors,
                    CompositeMode blend, Role role, Target& target);
    void drawContent(const DisplayObject& object, const QTransform& toDevice, const ChannelTransform& colors,
                     Target& target);
    // Pays the fill owed under the target before drawing onto it, all of it
    // but `covered`, which what comes next covers opaquely.
    void settleUnderlay(Target& target, const QRect& covered = {});

    std::optional<Picture> freshPicture(const DisplayObject& object, const QTransform& toDevice,
                                        const ChannelTransform& colors, bool masked, const QRect& visible);
    // How a cached picture is drawn: through which matrix, and when a
    // picture drawn through another one still serves.
    struct CachePlacement {
        CachedSubtree::Kind kind;
        QTransform toCache; // content to the picture's space
        bool (*sameAs)(const QTransform& kept, const QTransform& now);
    };
    // The cache entry of `object`, its picture drawn through `placement`
    // again unless it is current. Null when none is kept: `tooLarge` then
    // says that the object is to be drawn afresh instead; otherwise the
    // memory could not be had.
    CachedSubtree* currentCache(const DisplayObject& object, const ChannelTransform& colors,
                                const CachePlacement& placement, bool& tooLarge);
    std::optional<Picture> alignedCachePicture(const DisplayObject& object, const QTransform& toDevice,
                                               const ChannelTransform& colors, bool masked,
                                               const QRect& visible);
    std::optional<Picture> ownMatrixCachePicture(const DisplayObject& object, const QTransform& toDevice,
                                                 const ChannelTransform& colors, bool masked,
                                                 const QRect& visible);

    // The pixels of `space` (the object's content mapped by `toSpace`) that
    // a picture of the object needs: its bounds with room for edges and
    // filters, cut to `within` when given. Empty when nothing is drawn there;
    // none when the picture would be larger than a bitmap may be.
    static std::optional<QRect> pictureArea(const DisplayObject& object, const QTransform& toSpace,
                                            const std::optional<QRectF>& within = std::nullopt);
    // Logs, once per pass, that an object's picture was refused.
    void refuseLargePicture(const DisplayObject& object, const QTransform& toDevice);
    // The object's content and filters drawn over `area` of `space`; null
    // when the memory cannot be had.
    QImage drawPicture(const DisplayObject& object, const QTransform& toSpace, const ChannelTransform& colors,
                       const QRect& area, QImage reuse = {});
    // Mask content coordinates to the pixels of a picture of `masked` drawn
    // through `toPicture`; none when the masked object has no size.
    static std::optional<QTransform> maskPlacement(const DisplayObject& masked, const QTransform& toPicture);
    // `picture` through `mask` into `out` (the same size; may be `picture`).
    // With `kept`, the mask drawn at the picture's size is taken from there
    // while it is current, and left there when drawn afresh.
    // With `defer`, a kept coverage is not multiplied in: the caller
    // applies it as it puts the picture down.
    void applyMask(const QImage& picture, const DisplayObject& mask, const QTransform& maskToPicture,
                   QImage& out, MaskCoverage* kept = nullptr, bool defer = false);
    // The mask drawn at `size` through `maskToPicture`, in the pixels of
    // `reuse` when they fit; null when the memory cannot be had.
    QImage drawCoverage(QSize size, const DisplayObject& mask, const QTransform& maskToPicture,
                        QImage reuse = {});
    // The quick way for a mask that is one bitmap drawn without smoothing:
    // false when the mask is not of that kind.
    bool applySampledMask(const QImage& picture, const DisplayObject& mask, const QTransform& maskToPicture,
                          QImage& out);
    void putDown(Target& target, const Picture& picture, double opacity, CompositeMode blend);

    RenderCache& _cache;
    RenderStats& _stats;
    const RenderOptions& _options;
    const int _threads;
    int _pictureNesting = 0;
    bool _warnedNesting = false;
    bool _warnedSize = false;
    // The objects whose masks are being drawn, innermost last.
    std::vector<const DisplayObject*> _drawingMasksOf;
};

void Renderer::Pass::drawRoot(DisplayObject& root, QPainter& painter, std::optional<QRect> clip,
                              std::optional<std::uint32_t> fillFirst) {
    painter.save();
    painter.resetTransform();
    const QRect device(0, 0, painter.device()->width(), painter.device()->height());
    QRect visible = device;
    if (painter.hasClipping()) visible &= painter.clipBoundingRect().toAlignedRect();
    prepare(painter, _options);
    Target target{painter, visible, {painter.hasClipping() ? clip : device, _threads}};
    if (fillFirst && clip && device.contains(*clip))
        target.underlay = Underlay{static_cast<QImage*>(painter.device()), *clip, *fillFirst, true};
    if (target.underlay && repaintsFill(root, *fillFirst)) target.backgroundFilled = &root;
    drawPlaced(root, _options.matrix, ChannelTransform{}, CompositeMode::Normal, Role::Root, target);
    settleUnderlay(target);
    painter.restore();
}

void Renderer::Pass::settleUnderlay(Target& target, const QRect& covered) {
    if (!target.underlay) return;
    const Underlay owed = *target.underlay;
    target.underlay.reset();
    const int stride = static_cast<int>(owed.image->bytesPerLine() / 4);
    auto* const pixels = reinterpret_cast<std::uint32_t*>(owed.image->bits());
    for (const QRect& rect : QRegion(owed.area).subtracted(covered)) {
        if (owed.underStage) _stats.filledPixels += std::int64_t{rect.width()} * rect.height();
        // Each band fills its first row and copies it down, which memcpy does at
        // the memory's pace.
        forPictureBands(rect.size(), _threads, [&](int first, int last) {
            std::uint32_t* const top =
                pixels + static_cast<std::ptrdiff_t>(rect.top() + first) * stride + rect.left();
            std::fill_n(top, rect.width(), owed.color);
            for (int y = 1; y < last - first; ++y)
                std::memcpy(top + static_cast<std::ptrdiff_t>(y) * stride, top,
                            static_cast<std::size_t>(rect.width()) * 4);
        });
    }
}

void Renderer::Pass::drawChild(const DisplayObject& child, const QTransform& parentToDevice,
                               const ChannelTransform& parentColors, Target& target) {
    // A mask is never drawn as itself, and a masked object does not count
    // towards its own mask (when the mask holds it).
    if (!child.visible() || child.maskedObject()) return;
    if (std::find(_drawingMasksOf.begin(), _drawingMasksOf.end(), &child) != _drawingMasksOf.end()) {
        // Only a mistake puts an object inside its own mask: a debug build
        // stops here, a release build leaves the object out of its mask.
        assert(!"a mask holds the object it masks");
        return;
    }
    const ChannelTransform colors = parentColors.concat(ownColors(child));
    if (hidesEverything(colors)) return;
    const QTransform toDevice = child.contentMatrix() * parentToDevice;
    if (!reaches(child, toDevice, target.visible)) {
        ++_stats.objectsSkipped;
        keepUnvisited(child);
        return;
    }
    drawPlaced(child, toDevice, colors, child.blendMode(), Role::Child, target);
}

bool Renderer::Pass::reaches(const DisplayObject& object, const QTransform& toDevice, const QRect& visible) {
    const QRectF bounds = object.getBounds(&object);
    if (bounds.width() <= 0 && bounds.height() <= 0) return false;
    // The same room for edges and filters as a picture of the object gets.
    const QMargins reach = subtreeFilterExtent(object);
    const QRectF mapped = toDevice.mapRect(bounds).adjusted(-1.0 - reach.left(), -1.0 - reach.top(),
                                                            1.0 + reach.right(), 1.0 + reach.bottom());
    // Bounds that are not numbers are for the drawing to refuse, with its log line.
    if (!std::isfinite(mapped.left() + mapped.top() + mapped.width() + mapped.height())) return true;
    const QRectF area = mapped & QRectF(visible);
    return area.width() > 0 && area.height() > 0;
}

void Renderer::Pass::keepUnvisited(const DisplayObject& object) {
    if (_cache.allUsed()) return;
    _cache.keep(object);
    if (const auto* view = dynamic_cast<const BitmapView*>(&object); view && view->bitmapData())
        _cache.keep(*view->bitmapData());
    // Masks are kept where they stand in the tree; following them from here
    // could lead back into a mask that holds what it masks.
    forEachDrawnChild(object, [&](const DisplayObject& child) { keepUnvisited(child); });
}

void Renderer::Pass::drawPlaced(const DisplayObject& object, const QTransform& toDevice,
                                const ChannelTransform& colors, CompositeMode blend, Role role,
                                Target& target) {
    const bool masked = role == Role::Child && object.mask();
    const bool cached = role == Role::Child && _options.useCaches && object.isCached();
    const bool grouped = blend != CompositeMode::Normal && !drawsOnePrimitive(object);
    if (!masked && !cached && !grouped && object.filters().empty()) {
        target.painter.setCompositionMode(compositionModeFor(blend));
        drawContent(object, toDevice, colors, target);
        return;
    }
    if (_pictureNesting >= kMaxPictureNesting) {
        // A debug build stops here; a release build leaves the rest out, with one line a pass.
        assert(!"pictures nested too deeply");
        if (!_warnedNesting)
            qWarning() << "[Renderer] pictures nested too deeply (does a mask draw what it masks?); "
                          "the rest is not drawn";
        _warnedNesting = true;
        return;
    }
    ++_pictureNesting;
    // The picture takes the colours; its opacity is applied as it is put down.
    const SplitColorTransform split = splitOpacity(colors);
    std::optional<Picture> picture;
    if (cached && object.cacheAsBitmapMatrix())
        picture = ownMatrixCachePicture(object, toDevice, split.colors, masked, target.visible);
    else if (cached)
        picture = alignedCachePicture(object, toDevice, split.colors, masked, target.visible);
    else
        picture = freshPicture(object, toDevice, split.colors, masked, target.visible);
    if (picture) putDown(target, *picture, split.opacity, blend);
    --_pictureNesting;
}

void Renderer::Pass::drawContent(const DisplayObject& object, const QTransform& toDevice,
                                 const ChannelTransform& colors, Target& target) {
    QPainter& painter = target.painter;
    const auto scroll = object.scrollRect();
    const QRect visibleBefore = target.visible;
    const std::optional<QRect> bandClipBefore = target.bands.clip;
    if (scroll) {
        painter.save();
        painter.setTransform(toDevice);
        painter.setClipRect(*scroll, Qt::IntersectClip);
        const QRectF shown = toDevice.mapRect(*scroll);
        target.visible &= shown.toAlignedRect();
        // A clip through a matrix is one device rectangle only when it is not
        // turned and its edges fall on whole pixels.
        const std::optional<QRect> exact = wholePixelRect(toDevice, shown);
        if (target.bands.clip && exact)
            target.bands.clip = *target.bands.clip & *exact;
        else
            target.bands.clip.reset();
    }
    if (!target.visible.isEmpty()) {
        painter.setTransform(toDevice);
        // The root's background, when the fill under it is its own colour, was painted with it.
        const bool backgroundOnly = &object == target.backgroundFilled && drawsOnlyBackground(object);
        if (!backgroundOnly && drawsOwnPixels(object, colors)) {
            const std::optional<QRect> opaque =
                painter.compositionMode() == QPainter::CompositionMode_SourceOver && target.bands.clip
                    ? opaqueCover(object, toDevice, colors, *target.bands.clip, _cache)
                    : std::nullopt;
            settleUnderlay(target, opaque.value_or(QRect()));
        }
        if (!backgroundOnly)
            drawOwnContent(painter, object, colors, _options.smoothing, _cache, target.bands);
        forEachDrawnChild(object,
                          [&](const DisplayObject& child) { drawChild(child, toDevice, colors, target); });
    }
    if (scroll) {
        painter.restore();
        target.visible = visibleBefore;
        target.bands.clip = bandClipBefore;
    }
}

std::optional<QRect> Renderer::Pass::pictureArea(const DisplayObject& object, const QTransform& toSpace,
                                                 const std::optional<QRectF>& within) {
    const QRectF bounds = object.getBounds(&object);
    if (bounds.width() <= 0 && bounds.height() <= 0) return QRect();
    // In floating point until the area is known to fit: an enormous object
    // must not overflow integer pixel coordinates. A pixel of room for
    // anti-aliased edges and hairlines.
    const QMargins reach = subtreeFilterExtent(object);
    QRectF area = toSpace.mapRect(bounds).adjusted(-1.0 - reach.left(), -1.0 - reach.top(),
                                                   1.0 + reach.right(), 1.0 + reach.bottom());
    if (within) area &= *within;
    if (area.isEmpty()) return QRect();
    if (!pictureFits(area)) return std::nullopt;
    return area.toAlignedRect();
}

void Renderer::Pass::refuseLargePicture(const DisplayObject& object, const QTransform& toDevice) {
    if (_warnedSize) return;
    _warnedSize = true;
    const QRectF wanted = toDevice.mapRect(object.getBounds(&object)) + subtreeFilterExtent(object);
    qWarning().noquote() << QStringLiteral("[Renderer] a picture of %1 x %2 pixels is beyond the bitmap "
                                           "limits; the object is not drawn")
                                .arg(wanted.width(), 0, 'g', 3)
                                .arg(wanted.height(), 0, 'g', 3);
}

QImage Renderer::Pass::drawPicture(const DisplayObject& object, const QTransform& toSpace,
                                   const ChannelTransform& colors, const QRect& area, QImage reuse) {
    QImage picture = pictureOf(area.size(), std::move(reuse));
    if (picture.isNull()) {
        qWarning() << "[Renderer] no memory for a" << area.width() << "x" << area.height()
                   << "picture; the object is not drawn";
        return picture;
    }
    {
        QPainter painter(&picture);
        prepare(painter, _options);
        const QRect whole(QPoint(0, 0), area.size());
        // Cleared as it is drawn: not where an opaque bitmap covers it.
        Target target{painter, whole, {whole, _threads}, Underlay{&picture, whole, 0}};
        drawContent(object, shiftedBy(toSpace, area.topLeft()), colors, target);
        settleUnderlay(target);
    }
    ++_stats.layers;
    if (!object.filters().empty()) {
        if (Status filtered = applyFilters(picture, object.filters()); !filtered)
            qWarning() << "[Renderer] filters not applied:" << filtered.error();
    }
    return picture;
}

std::optional<QTransform> Renderer::Pass::maskPlacement(const DisplayObject& masked,
                                                        const QTransform& toPicture) {
    bool invertible = false;
    const QTransform rootToMasked = masked.concatenatedMatrix().inverted(&invertible);
    if (!invertible) return std::nullopt;
    return masked.maskConcatenatedMatrix() * rootToMasked * toPicture;
}

bool Renderer::Pass::applySampledMask(const QImage& picture, const DisplayObject& mask,
                                      const QTransform& maskToPicture, QImage& out) {
    // A lone bitmap drawn without smoothing is sampled straight from its pixels.
    const auto* view = dynamic_cast<const BitmapView*>(&mask);
    if (!view || (view->smoothing() && _options.smoothing) || !mask.filters().empty() || mask.scrollRect() ||
        mask.opaqueBackground())
        return false;
    const SplitColorTransform colors = splitOpacity(ownColors(mask));
    if (!colors.opacityOnly()) return false;
    if (!view->bitmapData()) {
        out.fill(Qt::transparent);
        return true;
    }
    return multiplyBySampledMask(picture, *view->bitmapData(), maskToPicture, colors.opacity, out, _threads);
}

QImage Renderer::Pass::drawCoverage(QSize size, const DisplayObject& mask, const QTransform& maskToPicture,
                                    QImage reuse) {
    QImage coverage = transparentPicture(size, _threads, std::move(reuse));
    if (coverage.isNull()) return coverage;
    {
        QPainter painter(&coverage);
        prepare(painter, _options);
        Target target{painter, coverage.rect(), {coverage.rect(), _threads}};
        // The mask's own opacity and colour transform count; whether it is
        // visible does not, as it is never drawn as itself anyway.
        const ChannelTransform colors = ownColors(mask);
        if (!hidesEverything(colors)) {
            _drawingMasksOf.push_back(mask.maskedObject());
            drawPlaced(mask, maskToPicture, colors, CompositeMode::Normal, Role::Mask, target);
            _drawingMasksOf.pop_back();
        }
    }
    ++_stats.layers;
    return coverage;
}

void Renderer::Pass::applyMask(const QImage& picture, const DisplayObject& mask,
                               const QTransform& maskToPicture, QImage& out, MaskCoverage* kept, bool defer) {
    ++_stats.maskComposites;
    if (applySampledMask(picture, mask, maskToPicture, out)) {
        if (kept) *kept = {};
        return;
    }
    const bool current = kept && kept->mask == &mask && kept->maskVersion == mask.version() &&
                         kept->smoothing == _options.smoothing && kept->picture.size() == picture.size() &&
                         nearlyEqual(kept->placement, maskToPicture);
    if (!current) {
        QImage fresh =
            drawCoverage(picture.size(), mask, maskToPicture, kept ? std::move(kept->picture) : QImage());
        if (kept) *kept = {};
        if (fresh.isNull()) {
            // Showing the object unmasked could reveal what the mask hides.
            qWarning() << "[Renderer] no memory to draw a mask; the masked object is hidden";
            out.fill(Qt::transparent);
            return;
        }
        if (!kept) {
            multiplyByCoverage(picture, fresh, out, _threads);
            return;
        }
        *kept = {std::move(fresh), {}, &mask, mask.version(), maskToPicture, _options.smoothing};
        kept->shown = shownColumns(kept->picture, _threads);
    }
    // A kept coverage is current here: either it was, or it was just drawn.
    if (!defer) multiplyByCoverage(picture, kept->picture, out, _threads);
}

std::optional<Renderer::Pass::Picture> Renderer::Pass::freshPicture(const DisplayObject& object,
                                                                    const QTransform& toDevice,
                                                                    const ChannelTransform& colors,
                                                                    bool masked, const QRect& visible) {
    // Content just outside the visible area still reaches into it through a
    // blur or a shadow.
    const std::optional<QRect> fitting =
        pictureArea(object, toDevice, reachingInto(visible, subtreeFilterInfluence(object)));
    if (!fitting) {
        refuseLargePicture(object, toDevice);
        return std::nullopt;
    }
    const QRect area = *fitting;
    if (area.isEmpty()) return std::nullopt;
    std::optional<QTransform> maskToPicture;
    if (masked) {
        maskToPicture = maskPlacement(object, shiftedBy(toDevice, area.topLeft()));
        if (!maskToPicture) return std::nullopt;
    }
    QImage picture = drawPicture(object, toDevice, colors, area);
    if (picture.isNull()) return std::nullopt;
    if (maskToPicture) applyMask(picture, *object.mask(), *maskToPicture, picture);
    return Picture{std::move(picture), QTransform::fromTranslate(area.left(), area.top())};
}

CachedSubtree* Renderer::Pass::currentCache(const DisplayObject& object, const ChannelTransform& colors,
                                            const CachePlacement& placement, bool& tooLarge) {
    tooLarge = false;
    CachedSubtree& entry = _cache.subtree(object);
    const bool current = entry.kind == placement.kind && !entry.picture.isNull() &&
                         entry.contentVersion == object.contentVersion() &&
                         placement.sameAs(entry.placement, placement.toCache) && entry.colors == colors &&
                         entry.scrollRect == object.scrollRect();
    if (current) {
        ++_stats.cacheReuses;
        return &entry;
    }
    const std::optional<QRect> fitting = pictureArea(object, placement.toCache);
    if (!fitting || fitting->isEmpty() || qint64{fitting->width()} * fitting->height() > kMaxCachedPixels) {
        entry = {};
        tooLarge = true;
        return nullptr;
    }
    const QRect area = *fitting;
    // The last pictures' pixels are used again when they fit.
    QImage picture = drawPicture(object, placement.toCache, colors, area, std::move(entry.picture));
    QImage maskedBuffer = std::move(entry.maskedPicture);
    MaskCoverage coverage = std::move(entry.coverage);
    entry = CachedSubtree{};
    if (picture.isNull()) return nullptr;
    entry.maskedPicture = std::move(maskedBuffer);
    entry.coverage = std::move(coverage);
    entry.kind = placement.kind;
    entry.picture = std::move(picture);
    entry.origin = area.topLeft();
    entry.placement = placement.toCache;
    entry.contentVersion = object.contentVersion();
    entry.colors = colors;
    entry.scrollRect = object.scrollRect();
    // An opaque bitmap drawn alone leaves its picture opaque where it covers it whole.
    if (object.filters().empty() && !object.scrollRect())
        entry.opaqueArea = opaqueCover(object, shiftedBy(placement.toCache, area.topLeft()), colors,
                                       QRect(QPoint(0, 0), area.size()), _cache)
                               .value_or(QRect());
    ++_stats.cacheRenders;
    return &entry;
}

std::optional<Renderer::Pass::Picture>
Renderer::Pass::alignedCachePicture(const DisplayObject& object, const QTransform& toDevice,
                                    const ChannelTransform& colors, bool masked, const QRect& visible) {
    // The picture is drawn with the matrix's scale, turn and sub-pixel offset
    // and moved by whole pixels after that.
    const QPointF wholePixels(std::floor(toDevice.dx()), std::floor(toDevice.dy()));
    const CachePlacement placement{CachedSubtree::Kind::DeviceAligned,
                                   QTransform(toDevice.m11(), toDevice.m12(), toDevice.m21(), toDevice.m22(),
                                              toDevice.dx() - wholePixels.x(),
                                              toDevice.dy() - wholePixels.y()),
                                   sameLinearPart};
    bool tooLarge = false;
    CachedSubtree* cached = currentCache(object, colors, placement, tooLarge);
    if (!cached) return tooLarge ? freshPicture(object, toDevice, colors, masked, visible) : std::nullopt;
    CachedSubtree& entry = *cached;
    const QPointF moved =
        QPointF(toDevice.dx(), toDevice.dy()) - QPointF(entry.placement.dx(), entry.placement.dy());
    // Moved this far, the picture is nowhere near the target.
    if (!(std::abs(moved.x()) <= kMaxPictureCoordinate && std::abs(moved.y()) <= kMaxPictureCoordinate))
        return std::nullopt;
    const QPoint topLeft = moved.toPoint() + entry.origin;
    const QTransform pictureToDevice = QTransform::fromTranslate(topLeft.x(), topLeft.y());
    if (!masked) {
        entry.forgetMasked();
        return Picture{entry.picture, pictureToDevice, false, entry.opaqueArea};
    }

    const DisplayObject& mask = *object.mask();
    const auto maskToPicture = maskPlacement(object, shiftedBy(entry.placement, entry.origin));
    if (!maskToPicture) return std::nullopt;
    if (entry.mask != &mask || entry.maskVersion != mask.version() ||
        !nearlyEqual(entry.maskPlacement, *maskToPicture)) {
        if (entry.maskedPicture.size() != entry.picture.size())
            entry.maskedPicture = QImage(entry.picture.size(), QImage::Format_ARGB32_Premultiplied);
        if (entry.maskedPicture.isNull()) {
            qWarning() << "[Renderer] no memory for a masked picture; the masked object is not drawn";
            entry.forgetMasked();
            return std::nullopt;
        }
        // A mask drawn at the picture's size is kept, and applied each time
        // the picture is put down; a mask sampled from its bitmap is applied
        // into the masked picture here.
        applyMask(entry.picture, mask, *maskToPicture, entry.maskedPicture, &entry.coverage, true);
        entry.mask = &mask;
        entry.maskVersion = mask.version();
        entry.maskPlacement = *maskToPicture;
    }
    // A kept coverage is that of the current mask: a change of the mask or
    // of the picture drops or replaces it above.
    if (!entry.coverage.picture.isNull())
        return Picture{QImage(),
                       pictureToDevice,
                       false,
                       {},
                       Picture::Composition{&entry.picture, &entry.coverage, &entry.maskedPicture}};
    return Picture{entry.maskedPicture, pictureToDevice};
}

std::optional<Renderer::Pass::Picture>
Renderer::Pass::ownMatrixCachePicture(const DisplayObject& object, const QTransform& toDevice,
                                      const ChannelTransform& colors, bool masked, const QRect& visible) {
    const QTransform& own = *object.cacheAsBitmapMatrix();
    bool invertible = false;
    const QTransform ownToContent = own.inverted(&invertible);
    if (!invertible) return freshPicture(object, toDevice, colors, masked, visible);

    const CachePlacement placement{CachedSubtree::Kind::OwnMatrix, own,
                                   [](const QTransform& a, const QTransform& b) { return a == b; }};
    bool tooLarge = false;
    CachedSubtree* cached = currentCache(object, colors, placement, tooLarge);
    if (!cached) return tooLarge ? freshPicture(object, toDevice, colors, masked, visible) : std::nullopt;
    const CachedSubtree& entry = *cached;
    const QTransform pictureToDevice =
        QTransform::fromTranslate(entry.origin.x(), entry.origin.y()) * ownToContent * toDevice;
    if (!masked) return Picture{entry.picture, pictureToDevice, true};

    // The mask lies on the screen, not in the cache's space: the resampled
    // picture is masked where it shows.
    const QRect area =
        (pictureToDevice.mapRect(QRectF(entry.picture.rect())) & QRectF(visible)).toAlignedRect();
    if (area.isEmpty()) return std::nullopt;
    const auto maskToPicture = maskPlacement(object, shiftedBy(toDevice, area.topLeft()));
    if (!maskToPicture) return std::nullopt;
    QImage shown = transparentPicture(area.size(), _threads);
    if (shown.isNull()) {
        qWarning() << "[Renderer] no memory for a masked picture; the masked object is not drawn";
        return std::nullopt;
    }
    {
        QPainter painter(&shown);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, _options.smoothing);
        painter.setTransform(shiftedBy(pictureToDevice, area.topLeft()));
        painter.drawImage(QPoint(0, 0), entry.picture);
    }
    ++_stats.layers;
    applyMask(shown, *object.mask(), *maskToPicture, shown);
    return Picture{std::move(shown), QTransform::fromTranslate(area.left(), area.top())};
}

void Renderer::Pass::putDown(Target& target, const Picture& picture, double opacity, CompositeMode blend) {
    // Put down by whole pixels without translucency, the picture's opaque
    // pixels leave nothing under them showing.
    const bool covers = !picture.opaque.isEmpty() && opacity >= 1 &&
                        compositionModeFor(blend) == QPainter::CompositionMode_SourceOver &&
                        picture.toDevice.type() <= QTransform::TxTranslate && target.bands.clip;
    settleUnderlay(target, covers ? wholePixelsCovered(picture.toDevice, picture.opaque, *target.bands.clip)
                                  : QRect());
    QPainter& painter = target.painter;
    painter.setTransform(picture.toDevice);
    painter.setOpacity(opacity);
    painter.setCompositionMode(compositionModeFor(blend));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, picture.resampled && _options.smoothing);
    if (const auto& compose = picture.compose) {
        const MaskCoverage& coverage = *compose->coverage;
        if (composeAndDrawDirect(painter, target.bands, *compose->unmasked, coverage.picture,
                                 &coverage.shown))
            return;
        multiplyByCoverage(*compose->unmasked, coverage.picture, *compose->masked, _threads);
    }
    const QImage& image = picture.compose ? *picture.compose->masked : picture.image;
    if (drawPictureDirect(painter, target.bands, image, image.rect(), picture.opaque)) return;
    paintInBands(painter, target.bands, picture.toDevice.mapRect(QRectF(image.rect())),
                 [&](QPainter& band) { band.drawImage(QPoint(0, 0), image); });
}

// ---- Renderer -------------------------------------------------------------------

Renderer::Renderer()
    : _threads(std::max(1, QThread::idealThreadCount())) {}

bool Renderer::needsPaint(Stage& stage) {
    return stage.needsPaint();
}

void Renderer::setBackground(std::uint32_t argb) {
    if (argb != _background) _damage.forget();
    _background = argb;
}

bool Renderer::paintStage(Stage& stage, QImage& target) {
    _painted = QRegion();
    const QSize size(stage.stageWidth(), stage.stageHeight());
    if (size.isEmpty()) return false;
    if (!pictureFits(QRectF(QPointF(0, 0), QSizeF(size)))) {
        qWarning().noquote() << QStringLiteral("[Renderer] a stage of %1 x %2 pixels is beyond the bitmap "
                                               "limits; it is not painted")
                                    .arg(size.width())
                                    .arg(size.height());
        return false;
    }
    const bool fresh = target.size() != size || target.format() != QImage::Format_ARGB32_Premultiplied;
    if (!fresh && !stage.needsPaint()) return false;
    if (fresh) {
        target = QImage(size, QImage::Format_ARGB32_Premultiplied);
        if (target.isNull()) {
            qWarning() << "[Renderer] no memory for a" << size.width() << "x" << size.height()
                       << "stage picture";
            return false;
        }
    }
    if (fresh || target.cacheKey() != _paintedTarget) _damage.forget();
    // Bitmaps drawn into since the last paint mark their views changed first.
    stage.syncExternalChanges();
    const QRegion damage = _damage.collect(stage, QTransform(), QRect(QPoint(0, 0), size));
    stage.markPainted();
    if (damage.isEmpty()) return false;
    paintRegion(stage, target, damage);
    _painted = damage;
    _paintedTarget = target.cacheKey();
    ++_stats.stagePaints;
    return true;
}

QRegion Renderer::pendingDamage(Stage& stage, const QImage& target) {
    const QRect frame(0, 0, stage.stageWidth(), stage.stageHeight());
    if (target.size() != frame.size() || target.cacheKey() != _paintedTarget) return frame;
    if (!stage.needsPaint()) return {};
    return _damage.preview(stage, QTransform(), frame);
}

void Renderer::paintRegion(Stage& stage, QImage& target, const QRegion& region) {
    // Each pass walks the whole tree; past a few rectangles one pass over
    // their bounds costs less.
    constexpr int kMaxPasses = 6;
    const QRegion passes = region.rectCount() > kMaxPasses ? QRegion(region.boundingRect()) : region;
    const std::uint32_t under =
        stage.opaqueBackground() ? (*stage.opaqueBackground() | 0xFF000000u) : _background;
    const RenderOptions options;
    QPainter painter(&target);
    // What no pass of this frame used is dropped at its end, not at the end of each pass.
    _cache.beginPass();
    for (const QRect& rect : passes) {
        painter.setClipRect(rect);
        Pass(*this, options).drawRoot(stage, painter, rect, under);
    }
    _cache.endPass();
}

void Renderer::render(DisplayObject& root, QPainter& painter, const RenderOptions& options) {
    // Bitmaps drawn into since the last paint mark their views changed first,
    // so that no cached picture of them is taken as current.
    root.syncExternalChanges();
    _cache.beginPass();
    Pass(*this, options).drawRoot(root, painter);
    _cache.endPass();
}

} // namespace platform
