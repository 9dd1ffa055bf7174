#pragma once

#include "platform/display/InteractiveObject.h"

#include <limits>
#include <vector>

namespace platform {

// An interactive object with children, drawn after (over) its own content in
// list order: index 0 is at the bottom.
//
// Adding a child that has another parent takes it from that parent first.
// "added" (bubbling) follows on the child; when the container is on the
// stage, "addedToStage" follows on the child and every descendant, parents
// first. Removing dispatches "removed" on the child and, when on the stage,
// "removedFromStage" on the child and its descendants, before the child is
// taken out. Requests that would make a cycle, or use an index out of range,
// are refused (logged) and return null or false.
class DisplayObjectContainer : public InteractiveObject {
public:
    ~DisplayObjectContainer() override;

    int numChildren() const { return static_cast<int>(_children.size()); }
    const std::vector<DisplayObjectPtr>& children() const { return _children; }

    // Returns the child, or null when refused.
    DisplayObjectPtr addChild(DisplayObjectPtr child);
    DisplayObjectPtr addChildAt(DisplayObjectPtr child, int index);
    // Returns the child, or null when it is not a child of this container.
    DisplayObjectPtr removeChild(const DisplayObject* child);
    DisplayObjectPtr removeChildAt(int index);
    // Removes the children from index `begin` to `end` included.
    void removeChildren(int begin = 0, int end = std::numeric_limits<int>::max());

    DisplayObjectPtr getChildAt(int index) const;
    // −1 when not a child.
    int getChildIndex(const DisplayObject* child) const;
    bool setChildIndex(const DisplayObject* child, int index);
    // The first child of that name, or null.
    DisplayObjectPtr getChildByName(const QString& name) const;
    // Whether `object` is this container or one of its descendants.
    bool contains(const DisplayObject* object) const;

    // Off: no descendant is the target of pointer input; hits on them make
    // this container the target (if it is mouse-enabled).
    bool mouseChildren() const { return _mouseChildren; }
    void setMouseChildren(bool enabled) { _mouseChildren = enabled; }

    void collectDisplayChildren(std::vector<DisplayObjectPtr>& out) const override;
    void syncExternalChanges() override;

protected:
    std::optional<QRectF> subtreeBounds(bool includeLines) const override;
    bool subtreeHitTest(QPointF contentPoint, bool shapeFlag) const override;

private:
    void insertChild(DisplayObjectPtr child, int index);
    DisplayObjectPtr detachChild(int index);

    std::vector<DisplayObjectPtr> _children;
    bool _mouseChildren = true;
    bool _syncing = false; // within syncExternalChanges
};

} // namespace platform
