#pragma once

#include <QRect>
#include <QRegion>
#include <QSize>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

class Bitmap;
class DisplayObject;

// Where each object of a tree was drawn at the last paint, to tell which
// device pixels the next paint changes.
//
// An object whose placement, looks, own drawing, children or filters changed
// damages all it covered before and all it covers now (filters reaching
// beyond what it draws included); a bitmap view whose bitmap was drawn into
// damages what the changed pixels cover; a masked object whose mask changed
// damages what the mask's change covers, within the object; inside an object
// whose content changed only further down, the walk goes on to the children.
// Subtrees that did not change are not walked at all.
class RenderDamage {
public:
    // The pixels of `frame` where the tree under `root`, drawn through
    // `toDevice`, may differ from the last collect (all of `frame` the first
    // time, after forget(), or when the root itself changed). Takes the tree
    // as it stands now as the last paint.
    QRegion collect(const DisplayObject& root, const QTransform& toDevice, const QRect& frame);
    // What collect would give now, taking nothing as painted.
    QRegion preview(const DisplayObject& root, const QTransform& toDevice, const QRect& frame);
    // The next collect gives the whole frame.
    void forget() { _footprints.clear(); }

private:
    // What one object covered when it was last drawn.
    struct Footprint {
        // Tells an object that took a destroyed one's address from it (none
        // for an object not held by a shared_ptr: its address is trusted).
        std::weak_ptr<const DisplayObject> object;
        bool owned = false;
        std::uint64_t version = 0;
        std::uint64_t looksVersion = 0;
        std::uint64_t ownContentVersion = 0;
        const DisplayObject* mask = nullptr;
        QTransform toDevice;
        // Every device pixel the object's subtree can touch.
        QRect covered;
        // Drawn as a picture sampled through a turn (see turnedPictures).
        bool turnedPicture = false;
        // A bitmap view's bitmap as it was drawn.
        const Bitmap* bitmap = nullptr;
        std::uint64_t bitmapVersion = 0;
        QSize bitmapSize;
    };
    enum class Walk {
        Collect, // adds what changed to the damage
        Refresh, // an ancestor's whole area is damaged already: only records
    };

    // The device pixels `object` covers now; records them, adding what
    // changed to `damage` when collecting.
    QRect walk(const DisplayObject& object, const QTransform& toDevice, Walk mode, QRegion& damage);
    // Pixels drawn into a bitmap view's bitmap since `before`, on the device;
    // none when the whole view must count as changed.
    static std::optional<QRect> changedPixels(const DisplayObject& object, const Footprint& before,
                                              const QTransform& toDevice);
    QRegion damageOf(const DisplayObject& root, const QTransform& toDevice, const QRect& frame);
    // QPainter samples a picture drawn through a turn in another way when a
    // clip cuts it, a level off here and there: damage over such a picture
    // takes in all of it.
    QRegion reachingTurnedPictures(const QRegion& damage) const;
    // The damage a change of `object`'s mask makes, within `within`; walks
    // the mask (drawn where it lies on the device) to record it.
    void walkMask(const DisplayObject& object, Walk mode, const QRect& within, QRegion& damage);
    void dropVanished();

    std::unordered_map<const DisplayObject*, Footprint> _footprints;
    std::size_t _sizeAfterSweep = 0;
    // Off while previewing: the walk then keeps the footprints as they are.
    bool _recording = true;
    // The root's content to the device, for placing masks.
    QTransform _rootToDevice;
    // The objects whose masks are being walked, innermost last: a mask that
    // holds what it masks is walked without it, as it is drawn.
    std::vector<const DisplayObject*> _walkingMasksOf;
};

} // namespace platform
