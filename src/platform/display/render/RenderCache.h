#pragma once

#include "platform/display/render/RenderMask.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/ChannelTransform.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

class DisplayObject;

// A mask drawn at the size of the picture it masks, with what it was drawn
// from: the mask object at a version, through a placement, smoothed or not.
struct MaskCoverage {
    QImage picture;
    // Where each row of `picture` is not clear.
    std::vector<ShownColumns> shown;
    const DisplayObject* mask = nullptr;
    std::uint64_t maskVersion = 0;
    QTransform placement;
    bool smoothing = false;
};

// A subtree drawn once and kept, for an object that renders as a cached
// bitmap. Which space `picture` lives in depends on the kind of caching (see
// Renderer.cpp); the fields that say when it is still good are compared by
// the renderer. Entries are matched to objects by address; an object that
// takes the address of a destroyed one carries a newer content version, so a
// stale picture is never taken for its own.
struct CachedSubtree {
    enum class Kind { None, DeviceAligned, OwnMatrix };

    Kind kind = Kind::None;
    // The subtree with its filters, premultiplied; pixel (0, 0) lies at
    // `origin` in the space the subtree was drawn into.
    QImage picture;
    QPoint origin;
    // Content to that space (before the origin shift) when it was drawn.
    QTransform placement;
    std::uint64_t contentVersion = 0;
    ChannelTransform colors;
    std::optional<QRectF> scrollRect;
    // The pixels of `picture` known to be opaque (empty when none are known).
    QRect opaqueArea;

    // `picture` through the object's mask (masked objects only), and what the
    // mask looked like and where it lay (mask content to picture pixels).
    // While a coverage is kept, the picture is masked as it is put down and
    // `maskedPicture` holds the product only where QPainter had to draw it.
    QImage maskedPicture;
    const DisplayObject* mask = nullptr;
    std::uint64_t maskVersion = 0;
    QTransform maskPlacement;
    // The mask drawn at the picture's size, kept while the picture changes
    // under an unchanged mask (a slider over the masked layer).
    MaskCoverage coverage;

    void forgetMasked() {
        maskedPicture = QImage();
        mask = nullptr;
        coverage = {};
    }
};

// What a renderer keeps from one paint to the next: cached subtrees, and
// for bitmaps, their pixels recoloured by a colour transform and the part of
// them that is not fully transparent. A paint is one pass; whatever a
// pass did not use is dropped at its end, so objects taken off the stage or
// no longer cached do not keep their pictures alive.
class RenderCache {
public:
    void beginPass();
    void endPass();

    // The entry of `object`, made empty when there is none yet.
    CachedSubtree& subtree(const DisplayObject& object);

    // `bitmap`'s pixels through `colors`, premultiplied, made again only when
    // the bitmap or the transform changed. Null when the working copy cannot
    // be had (the caller then draws the bitmap as it is).
    QImage recoloured(const BitmapPtr& bitmap, const ChannelTransform& colors);

    // The smallest rectangle of `bitmap` outside which every pixel is fully
    // transparent (empty when all are): drawing the rest would change nothing.
    // Found again only when the bitmap changed.
    QRect drawnArea(const BitmapPtr& bitmap);

    // Whether every pixel of `bitmap` is opaque: always for a bitmap without
    // transparency, and for one with it whose alphas all happen to be 255 (a
    // photo made with an alpha channel). Found again only when the bitmap
    // changed, and at the first pixel that is not opaque.
    bool opaque(const BitmapPtr& bitmap);

    // Counts what is kept for `object` (when anything is) as used by this
    // pass, though the pass did not draw it: an object outside the pixels a
    // pass paints keeps its pictures for the frames that show it again.
    void keep(const DisplayObject& object);
    void keep(const Bitmap& bitmap);
    // Whether this pass used everything kept, so that keeping more changes nothing.
    bool allUsed() const { return _used == _subtrees.size() + _bitmaps.size(); }

    std::size_t subtreeCount() const { return _subtrees.size(); }
    std::size_t bitmapCount() const { return _bitmaps.size(); }
    void clear();

private:
    struct SubtreeSlot {
        CachedSubtree entry;
        std::uint64_t lastPass = 0;
    };
    // What is known of one bitmap at one version. The weak pointer tells a
    // bitmap that took a freed one's address (and may carry the same version
    // number) from the one seen before.
    struct BitmapSlot {
        std::weak_ptr<const Bitmap> bitmap;
        std::uint64_t version = 0;
        QSize size;
        std::optional<QRect> drawnArea;
        std::optional<bool> opaque;
        ChannelTransform recolouredWith;
        QImage recoloured;
        std::uint64_t lastPass = 0;
    };
    BitmapSlot& slotOf(const BitmapPtr& bitmap);
    // Marks a slot used by this pass.
    void use(std::uint64_t& lastPass);

    std::unordered_map<const DisplayObject*, SubtreeSlot> _subtrees;
    std::unordered_map<const Bitmap*, BitmapSlot> _bitmaps;
    std::uint64_t _pass = 0;
    std::size_t _used = 0; // slots this pass used
};

} // namespace platform
