#include "platform/display/render/RenderCache.h"

#include "platform/display/render/RenderColor.h"

#include <QDebug>

namespace platform {
namespace {

// Whether any pixel of the row has an alpha above 0; written as one OR over
// the row, which the compiler vectorises.
bool rowHasAlpha(const std::uint32_t* row, int width) {
    std::uint32_t any = 0;
    for (int x = 0; x < width; ++x)
        any |= row[x];
    return (any >> 24) != 0;
}

bool rowOpaque(const std::uint32_t* row, int width) {
    std::uint32_t all = 0xFFFFFFFFu;
    for (int x = 0; x < width; ++x)
        all &= row[x];
    return (all >> 24) == 0xFFu;
}

bool everyPixelOpaque(const Bitmap& bitmap) {
    if (!bitmap.transparent()) return true;
    for (int y = 0; y < bitmap.height(); ++y)
        if (!rowOpaque(bitmap.scanLine(y), bitmap.width())) return false;
    return true;
}

// The smallest rectangle of `within` outside which every pixel of it is
// fully transparent.
QRect findDrawnArea(const Bitmap& bitmap, const QRect& within) {
    const QRect area = within & bitmap.rect();
    if (area.isEmpty()) return {};
    if (!bitmap.transparent()) return area;
    const int width = area.width();
    const auto row = [&](int y) { return bitmap.scanLine(y) + area.left(); };
    int top = area.top();
    while (top <= area.bottom() && !rowHasAlpha(row(top), width))
        ++top;
    if (top > area.bottom()) return {};
    int bottom = area.bottom();
    while (!rowHasAlpha(row(bottom), width))
        --bottom;
    int left = width;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        const std::uint32_t* pixels = row(y);
        for (int x = 0; x < left; ++x)
            if (pixels[x] >> 24) {
                left = x;
                break;
            }
        for (int x = width - 1; x > right; --x)
            if (pixels[x] >> 24) {
                right = x;
                break;
            }
    }
    return QRect(QPoint(area.left() + left, top), QPoint(area.left() + right, bottom));
}

// The drawn area of `bitmap` now, from `before`, found when it was at
// `version`: only the changed part is looked at again. The result may be
// larger than the drawn area when pixels were cleared.
QRect updatedDrawnArea(const Bitmap& bitmap, const QRect& before, std::uint64_t version) {
    const QRect changed = bitmap.changedSince(version);
    const QRect found = findDrawnArea(bitmap, changed);
    return changed.contains(before) ? found : before | found;
}

} // namespace

void RenderCache::beginPass() {
    ++_pass;
    _used = 0;
}

void RenderCache::use(std::uint64_t& lastPass) {
    if (lastPass == _pass) return;
    lastPass = _pass;
    ++_used;
}

void RenderCache::endPass() {
    std::erase_if(_subtrees, [this](const auto& item) { return item.second.lastPass != _pass; });
    std::erase_if(_bitmaps, [this](const auto& item) { return item.second.lastPass != _pass; });
}

CachedSubtree& RenderCache::subtree(const DisplayObject& object) {
    SubtreeSlot& slot = _subtrees[&object];
    use(slot.lastPass);
    return slot.entry;
}

RenderCache::BitmapSlot& RenderCache::slotOf(const BitmapPtr& bitmap) {
    BitmapSlot& slot = _bitmaps[bitmap.get()];
    use(slot.lastPass);
    if (slot.bitmap.lock() == bitmap && slot.version == bitmap->version()) return slot;
    // Drawn into since: what is known of the drawn area is kept when the
    // bitmap kept its size.
    std::optional<QRect> drawnArea;
    if (slot.bitmap.lock() == bitmap && slot.drawnArea && slot.size == bitmap->rect().size())
        drawnArea = updatedDrawnArea(*bitmap, *slot.drawnArea, slot.version);
    slot = BitmapSlot{};
    slot.bitmap = bitmap;
    slot.version = bitmap->version();
    slot.size = bitmap->rect().size();
    slot.drawnArea = drawnArea;
    slot.lastPass = _pass;
    return slot;
}

QImage RenderCache::recoloured(const BitmapPtr& bitmap, const ChannelTransform& colors) {
    BitmapSlot& slot = slotOf(bitmap);
    if (!slot.recoloured.isNull() && slot.recolouredWith == colors) return slot.recoloured;
    // Work on a copy with an alpha channel, so that an opaque bitmap can be
    // made translucent by the transform.
    auto copy = Bitmap::fromImage(bitmap->image(), true);
    if (!copy) {
        qWarning() << "[Renderer] cannot recolour a bitmap:" << copy.error();
        slot.recoloured = QImage();
        return {};
    }
    applyChannelTransform(*copy, copy->rect(), colors);
    slot.recolouredWith = colors;
    slot.recoloured = copy->premultiplied();
    return slot.recoloured;
}

QRect RenderCache::drawnArea(const BitmapPtr& bitmap) {
    BitmapSlot& slot = slotOf(bitmap);
    if (!slot.drawnArea) slot.drawnArea = findDrawnArea(*bitmap, bitmap->rect());
    return *slot.drawnArea;
}

bool RenderCache::opaque(const BitmapPtr& bitmap) {
    if (!bitmap->transparent()) return true;
    BitmapSlot& slot = slotOf(bitmap);
    if (!slot.opaque) slot.opaque = everyPixelOpaque(*bitmap);
    return *slot.opaque;
}

void RenderCache::keep(const DisplayObject& object) {
    if (const auto found = _subtrees.find(&object); found != _subtrees.end()) use(found->second.lastPass);
}

void RenderCache::keep(const Bitmap& bitmap) {
    if (const auto found = _bitmaps.find(&bitmap); found != _bitmaps.end()) use(found->second.lastPass);
}

void RenderCache::clear() {
    _subtrees.clear();
    _bitmaps.clear();
    _used = 0;
}

} // namespace platform
