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

QRect findDrawnArea(const Bitmap& bitmap) {
    if (bitmap.isEmpty()) return {};
    if (!bitmap.transparent()) return bitmap.rect();
    const int width = bitmap.width();
    int top = 0;
    while (top < bitmap.height() && !rowHasAlpha(bitmap.scanLine(top), width))
        ++top;
    if (top == bitmap.height()) return {};
    int bottom = bitmap.height() - 1;
    while (!rowHasAlpha(bitmap.scanLine(bottom), width))
        --bottom;
    int left = width;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        const std::uint32_t* row = bitmap.scanLine(y);
        for (int x = 0; x < left; ++x)
            if (row[x] >> 24) {
                left = x;
                break;
            }
        for (int x = width - 1; x > right; --x)
            if (row[x] >> 24) {
                right = x;
                break;
            }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

void RenderCache::beginPass() {
    ++_pass;
}

void RenderCache::endPass() {
    std::erase_if(_subtrees, [this](const auto& item) { return item.second.lastPass != _pass; });
    std::erase_if(_bitmaps, [this](const auto& item) { return item.second.lastPass != _pass; });
}

CachedSubtree& RenderCache::subtree(const DisplayObject& object) {
    SubtreeSlot& slot = _subtrees[&object];
    slot.lastPass = _pass;
    return slot.entry;
}

RenderCache::BitmapSlot& RenderCache::slotOf(const BitmapPtr& bitmap) {
    BitmapSlot& slot = _bitmaps[bitmap.get()];
    slot.lastPass = _pass;
    if (slot.bitmap.lock() != bitmap || slot.version != bitmap->version()) {
        slot = BitmapSlot{};
        slot.bitmap = bitmap;
        slot.version = bitmap->version();
        slot.lastPass = _pass;
    }
    return slot;
}

QImage RenderCache::recoloured(const BitmapPtr& bitmap, const ColorTransform& colors) {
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
    applyChannelTransform(*copy, copy->rect(), toChannelTransform(colors));
    slot.recolouredWith = colors;
    slot.recoloured = copy->premultiplied();
    return slot.recoloured;
}

QRect RenderCache::drawnArea(const BitmapPtr& bitmap) {
    BitmapSlot& slot = slotOf(bitmap);
    if (!slot.drawnArea) slot.drawnArea = findDrawnArea(*bitmap);
    return *slot.drawnArea;
}

void RenderCache::clear() {
    _subtrees.clear();
    _bitmaps.clear();
}

} // namespace platform
