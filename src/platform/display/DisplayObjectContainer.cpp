/*
 * Keeps a container's child list and its parent links in step, and tells listeners when objects
 * enter or leave. Adding checks the request, takes the child from its old container, links it in
 * and then dispatches the added events. Removing dispatches first and unlinks afterwards, so the
 * removal events still travel through the old ancestors. Listeners run in the middle of both paths
 * and may change the tree, so indexes and parents are looked up again after a dispatch. Bounds,
 * hit tests and syncing walk the same list and go deeper through the children's own methods.
 */
#include "platform/display/DisplayObjectContainer.h"

#include "platform/display/Stage.h"
#include "platform/events/EventTypes.h"

#include <QDebug>

#include <algorithm>

namespace platform {
namespace {

// The object and everything drawn as part of it, parents first.
void appendSubtree(const DisplayObjectPtr& top, std::vector<DisplayObjectPtr>& out) {
    out.push_back(top);
    std::vector<DisplayObjectPtr> children;
    top->collectDisplayChildren(children);
    for (const auto& child : children)
        appendSubtree(child, out);
}

// A snapshot that holds shared pointers, so listeners can add, remove or release objects while a
// caller loops over it.
std::vector<DisplayObjectPtr> subtreeOf(const DisplayObjectPtr& top) {
    std::vector<DisplayObjectPtr> objects;
    appendSubtree(top, objects);
    return objects;
}

void dispatchPlain(DisplayObject& target, const QString& type, bool bubbles) {
    Event event(type, bubbles);
    target.dispatchEvent(event);
}

} // namespace

// Children can outlive the container when something else holds them, and their parent links are
// plain pointers, so the links are cleared here. No removal events are sent.
DisplayObjectContainer::~DisplayObjectContainer() {
    for (const auto& child : _children)
        child->setParent(nullptr, nullptr);
}

void DisplayObjectContainer::collectDisplayChildren(std::vector<DisplayObjectPtr>& out) const {
    out.insert(out.end(), _children.begin(), _children.end());
}

DisplayObjectPtr DisplayObjectContainer::addChild(DisplayObjectPtr child) {
    // A child already in this container just moves to the top, without removed or added events.
    if (child && child->_container == this) {
        setChildIndex(child.get(), numChildren() - 1);
        return child;
    }
    return addChildAt(std::move(child), numChildren());
}

DisplayObjectPtr DisplayObjectContainer::addChildAt(DisplayObjectPtr child, int index) {
    if (!child) {
        qWarning() << "[DisplayObjectContainer] addChild: no child given";
        return nullptr;
    }
    // A container cannot hold itself or one of its ancestors.
    for (const DisplayObject* p = this; p; p = p->_parent) {
        if (p == child.get()) {
            qWarning() << "[DisplayObjectContainer] addChild: refused, the child is this container or an "
                          "ancestor of it";
            return nullptr;
        }
    }
    // A move within the list adds no slot, so the highest index is one less than for a new child:
    // with 3 children, index 3 becomes 2. A negative index is left for setChildIndex to refuse.
    if (child->_container == this) {
        if (!setChildIndex(child.get(), std::min(index, numChildren() - 1))) return nullptr;
        return child;
    }
    // Checked before the child leaves its old container, so that a refused index changes nothing.
    if (index < 0 || index > numChildren()) {
        qWarning() << "[DisplayObjectContainer] addChildAt: index" << index << "out of range";
        return nullptr;
    }
    if (child->_parent && !child->_container) {
        qWarning() << "[DisplayObjectContainer] addChild: refused, the object is a push button's state";
        return nullptr;
    }
    // removeChild dispatches events, and a listener may put the child somewhere else. A parent
    // found afterwards shows that this happened; inserting the child here as well would put it in
    // two lists.
    if (child->_container) {
        child->_container->removeChild(child.get());
        if (child->_parent) {
            qWarning() << "[DisplayObjectContainer] addChild: the child was given another parent while "
                          "leaving its old one";
            return nullptr;
        }
    }
    // The same listeners may have shortened this list, so the index is clamped again: index 4 with
    // 2 children left becomes 2.
    insertChild(child, std::min(index, numChildren()));
    dispatchPlain(*child, EventTypes::ADDED, true);
    // Asked after the added event, whose listeners may have taken this container off the stage.
    if (stage()) {
        for (const auto& object : subtreeOf(child))
            // A listener earlier in the walk may have taken this object off the stage again.
            if (object->stage()) dispatchPlain(*object, EventTypes::ADDED_TO_STAGE, false);
    }
    return child;
}

void DisplayObjectContainer::insertChild(DisplayObjectPtr child, int index) {
    child->setParent(this, this);
    _children.insert(_children.begin() + index, std::move(child));
    invalidateContent();
}

DisplayObjectPtr DisplayObjectContainer::removeChild(const DisplayObject* child) {
    const int index = getChildIndex(child);
    if (index < 0) {
        qWarning() << "[DisplayObjectContainer] removeChild: not a child of this container";
        return nullptr;
    }
    return removeChildAt(index);
}

DisplayObjectPtr DisplayObjectContainer::removeChildAt(int index) {
    if (index < 0 || index >= numChildren()) {
        qWarning() << "[DisplayObjectContainer] removeChildAt: index" << index << "out of range";
        return nullptr;
    }
    // A copy, not a reference: it keeps the child alive and valid while listeners change the list.
    DisplayObjectPtr child = _children[static_cast<std::size_t>(index)];
    dispatchPlain(*child, EventTypes::REMOVED, true);
    if (child->stage()) {
        for (const auto& object : subtreeOf(child))
            dispatchPlain(*object, EventTypes::REMOVED_FROM_STAGE, false);
    }
    // Listeners may have moved the child meanwhile; take it out from where it is now.
    const int now = getChildIndex(child.get());
    // The index is −1 when a listener has already taken the child out of this container; nothing
    // is left to unlink then, and the child is still returned.
    if (now >= 0) detachChild(now);
    return child;
}

// Unlinks without dispatching events. The index must be valid; callers check it.
DisplayObjectPtr DisplayObjectContainer::detachChild(int index) {
    DisplayObjectPtr child = std::move(_children[static_cast<std::size_t>(index)]);
    _children.erase(_children.begin() + index);
    child->setParent(nullptr, nullptr);
    invalidateContent();
    return child;
}

void DisplayObjectContainer::removeChildren(int begin, int end) {
    begin = std::max(begin, 0);
    // Clamping first keeps the default `end`, the largest int, from overflowing the count below:
    // with 3 children, 0 to that maximum becomes 0 to 2, and the count is 3.
    end = std::min(end, numChildren() - 1);
    // A removal shifts the next child down to `begin`, so the same index is used again. The size
    // is tested on each round because listeners can remove children too.
    for (int count = end - begin + 1; count > 0 && begin < numChildren(); --count)
        removeChildAt(begin);
}

DisplayObjectPtr DisplayObjectContainer::getChildAt(int index) const {
    if (index < 0 || index >= numChildren()) return nullptr;
    return _children[static_cast<std::size_t>(index)];
}

int DisplayObjectContainer::getChildIndex(const DisplayObject* child) const {
    const auto it =
        std::find_if(_children.begin(), _children.end(), [&](const auto& c) { return c.get() == child; });
    return it == _children.end() ? -1 : static_cast<int>(it - _children.begin());
}

bool DisplayObjectContainer::setChildIndex(const DisplayObject* child, int index) {
    const int from = getChildIndex(child);
    if (from < 0 || index < 0 || index >= numChildren()) {
        qWarning() << "[DisplayObjectContainer] setChildIndex: not a child, or index" << index
                   << "out of range";
        return false;
    }
    if (from == index) return true;
    // `index` is the place after the move: in A B C D, moving A to 2 first leaves B C D, then
    // gives B C A D.
    DisplayObjectPtr moving = std::move(_children[static_cast<std::size_t>(from)]);
    _children.erase(_children.begin() + from);
    _children.insert(_children.begin() + index, std::move(moving));
    invalidateContent();
    return true;
}

DisplayObjectPtr DisplayObjectContainer::getChildByName(const QString& name) const {
    for (const auto& child : _children)
        if (child->name() == name) return child;
    return nullptr;
}

// Climbs from the object, so the cost is its depth and not the size of this subtree. Null gives
// false.
bool DisplayObjectContainer::contains(const DisplayObject* object) const {
    for (const DisplayObject* p = object; p; p = p->_parent)
        if (p == this) return true;
    return false;
}

std::optional<QRectF> DisplayObjectContainer::subtreeBounds(bool includeLines) const {
    std::optional<QRectF> bounds = ownBounds(includeLines);
    for (const auto& child : _children) {
        if (!child->visible() || child->maskedObject()) continue;
        // boundsInParent already answers in this container's content coordinates, so the
        // rectangles can be united directly.
        if (const auto childBounds = child->boundsInParent(includeLines))
            bounds = bounds ? bounds->united(*childBounds) : *childBounds;
    }
    return bounds;
}

bool DisplayObjectContainer::subtreeHitTest(QPointF contentPoint, bool shapeFlag) const {
    if (ownHitTest(contentPoint, shapeFlag)) return true;
    for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
        const DisplayObject& child = **it;
        if (!child.visible() || child.maskedObject()) continue;
        // No value means that the child is flattened and has no content point to test.
        const auto point = child.parentToContent(contentPoint);
        if (point && child.passesClipAndMask(*point) && child.hitsContent(*point, shapeFlag)) return true;
    }
    return false;
}

void DisplayObjectContainer::syncExternalChanges() {
    // A mask kept outside the tree may hold the very object it masks, so the
    // walk can come back here through it; this container is then synced already.
    if (_syncing) return;
    _syncing = true;
    // The loop runs over the live list, so an override of syncExternalChanges must not add or
    // remove children here.
    for (const auto& child : _children) {
        child->syncExternalChanges();
        // A mask kept outside the tree is reached only through what it masks.
        if (const auto& mask = child->mask(); mask && !mask->displayParent()) mask->syncExternalChanges();
    }
    _syncing = false;
}

} // namespace platform
