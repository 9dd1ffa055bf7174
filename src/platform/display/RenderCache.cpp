#include "platform/display/RenderCache.h"

#include "platform/display/RenderColor.h"

#include <QDebug>

namespace platform {

void RenderCache::beginPass() {
    ++_pass;
}

void RenderCache::endPass() {
    std::erase_if(_subtrees, [this](const auto& item) { return item.second.lastPass != _pass; });
    std::erase_if(_recoloured, [this](const auto& item) { return item.second.lastPass != _pass; });
}

CachedSubtree& RenderCache::subtree(const DisplayObject& object) {
    SubtreeSlot& slot = _subtrees[&object];
    slot.lastPass = _pass;
    return slot.entry;
}

QImage RenderCache::recoloured(const BitmapPtr& bitmap, const ColorTransform& colors) {
    RecolouredSlot& slot = _recoloured[bitmap.get()];
    slot.lastPass = _pass;
    // The weak pointer tells a bitmap that took a freed one's address (and
    // may carry the same version number) from the one drawn before.
    if (slot.bitmap.lock() == bitmap && slot.version == bitmap->version() && slot.colors == colors &&
        !slot.picture.isNull())
        return slot.picture;

    // Work on a copy with an alpha channel, so that an opaque bitmap can be
    // made translucent by the transform.
    auto copy = Bitmap::fromImage(bitmap->image(), true);
    if (!copy) {
        qWarning() << "[Renderer] cannot recolour a bitmap:" << copy.error();
        _recoloured.erase(bitmap.get());
        return {};
    }
    applyChannelTransform(*copy, copy->rect(), toChannelTransform(colors));
    slot.bitmap = bitmap;
    slot.version = bitmap->version();
    slot.colors = colors;
    slot.picture = copy->premultiplied();
    return slot.picture;
}

void RenderCache::clear() {
    _subtrees.clear();
    _recoloured.clear();
}

} // namespace platform
