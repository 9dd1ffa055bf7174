/*
 * Works out which device pixels differ from the last recorded paint by walking the display tree
 * against one stored footprint per object. The walk goes down with each object's matrix to the
 * device and comes back up with the area its subtree covers, adding old and new areas to the
 * damage on the way. Collecting rewrites the footprints as it goes, while previewing runs the same
 * walk and leaves them alone. With no footprints stored the answer is the whole frame, so a first
 * collect has to set the baseline before later ones can be narrower.
 */
#include "platform/display/render/RenderDamage.h"

#include "platform/display/BitmapView.h"
#include "platform/display/DisplayObject.h"
#include "platform/display/render/RenderFilters.h"
#include "platform/display/render/RenderMatrices.h"
#include "platform/display/render/RenderTree.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Footprints are kept within this many pixels of the device's origin, so
// that integer coordinates hold them; what lies farther out never shows.
constexpr double kFar = 1 << 28;

// The device pixels `area` touches, with one more around it for anti-aliased
// edges and smoothing; all of them when the area is not a number.
QRect onDevice(const QRectF& area) {
    const QRectF far(-kFar, -kFar, 2 * kFar, 2 * kFar);
    for (double v : {area.left(), area.top(), area.width(), area.height()})
        if (!std::isfinite(v)) return far.toAlignedRect();
    // Cutting comes before the conversion to integers, which could not hold far-off coordinates.
    // An area from x 10.2 to 20.5 touches pixels 10 to 20 and comes back as 9 to 21.
    const QRectF cut = area & far;
    if (cut.isEmpty()) return {};
    return cut.toAlignedRect().adjusted(-1, -1, 1, 1);
}

// An empty area stays empty, as filters have nothing to spread there. Growth is rounded up: a
// reach of 3 at scale 1.5 adds 5 pixels.
QRect grownBy(const QRect& area, const QMargins& reach, double scale) {
    if (area.isEmpty()) return area;
    const auto grow = [scale](int pixels) { return static_cast<int>(std::ceil(pixels * scale)); };
    return area.adjusted(-grow(reach.left()), -grow(reach.top()), grow(reach.right()), grow(reach.bottom()));
}

// How many device pixels a pixel of an object's own cache picture spans.
double cachePixelSize(const DisplayObject& object, const QTransform& toDevice) {
    const auto& own = object.cacheAsBitmapMatrix();
    if (!own) return 1;
    bool invertible = false;
    // Goes from cache pixels back to content, then on to the device. With a cache matrix of scale
    // 0.5 and an unscaled device, a cache pixel spans 2 device pixels, so a filter reach of 8
    // becomes 16.
    const QTransform cacheToDevice = own->inverted(&invertible) * toDevice;
    if (!invertible) return 1;
    const double size = std::sqrt(std::abs(cacheToDevice.determinant()));
    return std::isfinite(size) ? std::clamp(size, 1.0, kFar) : 1;
}

} // namespace

QRegion RenderDamage::collect(const DisplayObject& root, const QTransform& toDevice, const QRect& frame) {
    _recording = true;
    QRegion damage = damageOf(root, toDevice, frame);
    dropVanished();
    return damage;
}

QRegion RenderDamage::preview(const DisplayObject& root, const QTransform& toDevice, const QRect& frame) {
    _recording = false;
    QRegion damage = damageOf(root, toDevice, frame);
    _recording = true;
    return damage;
}

QRegion RenderDamage::damageOf(const DisplayObject& root, const QTransform& toDevice, const QRect& frame) {
    _rootToDevice = toDevice;
    // A preview returns here without walking, so the footprints stay empty and the next collect
    // still gives the whole frame.
    if (_footprints.empty()) {
        if (_recording) {
            QRegion ignored;
            walk(root, toDevice, Walk::Refresh, ignored);
        }
        return QRegion(frame);
    }
    QRegion damage;
    walk(root, toDevice, Walk::Collect, damage);
    // Cut to the frame first, so that changes outside it do not pull in a turned picture; cut
    // again because such a picture may itself stick out of the frame.
    return reachingTurnedPictures(damage & frame) & frame;
}

QRegion RenderDamage::reachingTurnedPictures(const QRegion& damage) const {
    QRegion reaching = damage;
    for (const auto& [object, footprint] : _footprints) {
        if (!footprint.turnedPicture || footprint.covered.isEmpty()) continue;
        if (damage.intersects(footprint.covered)) reaching |= footprint.covered;
    }
    return reaching;
}

QRect RenderDamage::walk(const DisplayObject& object, const QTransform& toDevice, Walk mode,
                         QRegion& damage) {
    const auto found = _footprints.find(&object);
    const std::weak_ptr<const DisplayObject> self = object.weak_from_this();
    const bool owned = !self.expired();
    // Held by pointer: footprints made further down move no others.
    Footprint* const before = found != _footprints.end() && found->second.owned == owned &&
                                      (!owned || found->second.object.lock().get() == &object)
                                  ? &found->second
                                  : nullptr;
    // The stored matrix is left as it was, so a slow drift is measured from the recorded placement
    // and counts once it adds up to more than the tolerance.
    if (before && before->version == object.version() && nearlyEqual(before->toDevice, toDevice))
        return before->covered;

    // Filters spread every change of what lies under them.
    const bool whole = !before || before->looksVersion != object.looksVersion() ||
                       before->ownContentVersion != object.ownContentVersion() ||
                       before->mask != object.mask().get() || !nearlyEqual(before->toDevice, toDevice) ||
                       !object.filters().empty();
    // Once an object counts as wholly changed, its old and new areas are added below, so its
    // children need only be recorded.
    const Walk inner = mode == Walk::Refresh || whole ? Walk::Refresh : Walk::Collect;

    // A mask counts whether or not it is visible itself.
    const bool drawnMask = !_walkingMasksOf.empty() && _walkingMasksOf.back()->mask().get() == &object;
    QRect covered;
    if (object.visible() || drawnMask) {
        if (const auto own = object.ownBounds(true)) covered = onDevice(toDevice.mapRect(*own));
        if (object.opaqueBackground()) covered |= onDevice(toDevice.mapRect(object.getRect(&object)));
        forEachDrawnChild(object, [&](const DisplayObject& child) {
            // A mask is drawn only as part of what it masks, and never with it.
            if (child.maskedObject()) return;
            if (std::find(_walkingMasksOf.begin(), _walkingMasksOf.end(), &child) != _walkingMasksOf.end())
                return;
            covered |= walk(child, child.contentMatrix() * toDevice, inner, damage);
        });
        // The scroll rectangle cuts before the filters grow the area, so a glow around the
        // scrolled content may reach past that rectangle. In the other order its damage would be
        // lost.
        if (const auto& scroll = object.scrollRect()) covered &= onDevice(toDevice.mapRect(*scroll));
        covered = grownBy(covered, filterExtent(object.filters()), cachePixelSize(object, toDevice));
    }
    // The area covered before is included, since a mask change also matters where the object used
    // to show.
    if (object.mask()) walkMask(object, inner, covered | (before ? before->covered : QRect()), damage);

    // Has to run before the footprint is rewritten below: `before` points at that same entry, and
    // its old area and bitmap version are read here.
    if (mode == Walk::Collect) {
        if (whole) {
            if (before) damage |= before->covered;
            damage |= covered;
        } else if (const auto pixels = changedPixels(object, *before, toDevice)) {
            damage |= *pixels & covered;
        } else {
            damage |= before->covered;
            damage |= covered;
        }
    }

    if (!_recording) return covered;
    // The slot may still hold the data of a destroyed object that had this address, so every field
    // is set anew.
    Footprint& footprint = before ? *before : _footprints[&object];
    footprint.object = self;
    footprint.owned = owned;
    footprint.version = object.version();
    footprint.looksVersion = object.looksVersion();
    footprint.mask = object.mask().get();
    footprint.ownContentVersion = object.ownContentVersion();
    footprint.toDevice = toDevice;
    footprint.covered = covered;
    const auto* view = dynamic_cast<const BitmapView*>(&object);
    const Bitmap* bitmap = view && view->bitmapData() ? view->bitmapData().get() : nullptr;
    footprint.bitmap = bitmap;
    footprint.bitmapVersion = bitmap ? bitmap->version() : 0;
    footprint.bitmapSize = bitmap ? bitmap->rect().size() : QSize();
    footprint.turnedPicture =
        (bitmap || object.cacheAsBitmapMatrix()) && toDevice.type() > QTransform::TxScale;
    return covered;
}

std::optional<QRect> RenderDamage::changedPixels(const DisplayObject& object, const Footprint& before,
                                                 const QTransform& toDevice) {
    const auto* view = dynamic_cast<const BitmapView*>(&object);
    if (!view) return QRect(); // a container: its changes lie in its children
    const Bitmap* bitmap = view->bitmapData().get();
    // Version numbers are comparable only within one bitmap, so another bitmap or another size
    // makes the whole view count.
    if (!bitmap || bitmap != before.bitmap || bitmap->rect().size() != before.bitmapSize) return std::nullopt;
    // One changed pixel at (5, 5) widens to 4 to 6 on each axis; at scale 2 that maps to pixels 8
    // to 13, and the device margin makes it 7 to 14.
    const QRect changed = bitmap->changedSince(before.bitmapVersion);
    if (changed.isEmpty()) return QRect();
    // A smoothed pixel blends with its neighbours.
    return onDevice(toDevice.mapRect(QRectF(changed.adjusted(-1, -1, 1, 1))));
}

void RenderDamage::walkMask(const DisplayObject& object, Walk mode, const QRect& within, QRegion& damage) {
    // Where the mask draws nothing it hides the object before and after:
    // only the mask's own changes count.
    const DisplayObject& mask = *object.mask();
    // Stops masks that lead back to an object whose mask is already being walked, which would
    // otherwise recurse without end.
    if (std::find(_walkingMasksOf.begin(), _walkingMasksOf.end(), &object) != _walkingMasksOf.end()) return;
    _walkingMasksOf.push_back(&object);
    QRegion changed;
    // The mask is placed from the root, not through the object's own matrix. Its changes go into a
    // region of their own so that they can be cut to `within` before joining the damage.
    walk(mask, object.maskConcatenatedMatrix() * _rootToDevice, mode, changed);
    _walkingMasksOf.pop_back();
    damage |= changed & within;
}

void RenderDamage::dropVanished() {
    // Sweeping only after the map has clearly grown spreads the cost over many paints: with 100
    // entries left by the last sweep, the next one waits for more than 264.
    if (_footprints.size() <= 2 * _sizeAfterSweep + 64) return;
    std::erase_if(_footprints,
                  [](const auto& item) { return item.second.owned && item.second.object.expired(); });
    _sizeAfterSweep = _footprints.size();
}

} // namespace platform
