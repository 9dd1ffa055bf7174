#pragma once

#include "platform/display/BitmapFilter.h"
#include "platform/events/EventDispatcher.h"
#include "platform/raster/ChannelTransform.h"
#include "platform/raster/CompositeMode.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

class DisplayObject;
class DisplayObjectContainer;
class Stage;

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

// A node of the display tree.
//
// Ownership: display objects live in std::shared_ptr (make them with
// std::make_shared). A container holds its children; removing a child does not
// destroy it, and it can be added again. Parents are plain back-pointers.
//
// Placement: x, y, scaleX, scaleY and rotation (degrees, clockwise) make the
// matrix that maps the object's coordinates into its parent's: scale, then
// rotate, then translate. A scrollRect, when set, shows only that rectangle of
// the object's content, with its top-left corner at the object's origin.
//
// Change tracking for the renderer: every visible change takes a fresh number
// from one process-wide counter. contentVersion() changes when anything drawn
// in the object's own coordinates changes (its drawing, its children, their
// placement and looks); version() also changes with the object's own
// placement and looks (matrix, alpha, visibility, colour transform, blend
// mode, mask, scrollRect, caching on or off). Filters and the cache matrix
// count as content. A change propagates to the contentVersion of every
// ancestor (and of a masked object, through its mask), so a renderer compares
// one number to know whether a subtree, or the whole stage, needs painting.
//
// Events: dispatchEvent runs capture from the root down to the parent, the
// target, then (for bubbling events) the bubble phase back up, over the path
// as it stood when the dispatch began; the path's objects are kept alive for
// the dispatch.
class DisplayObject : public EventDispatcher, public std::enable_shared_from_this<DisplayObject> {
public:
    DisplayObject();
    ~DisplayObject() override;

    // ---- Tree -------------------------------------------------------------
    DisplayObjectContainer* parent() const { return _container; }
    // The stage this object is on, or null when off the stage.
    Stage* stage() const;
    // The topmost ancestor (the stage when on it; this object when it has no parent).
    DisplayObject* root();
    const QString& name() const { return _name; }
    void setName(const QString& name) { _name = name; }

    // ---- Placement ----------------------------------------------------------
    double x() const { return _x; }
    double y() const { return _y; }
    double scaleX() const { return _scaleX; }
    double scaleY() const { return _scaleY; }
    double rotation() const { return _rotation; }
    void setX(double x);
    void setY(double y);
    void setPosition(double x, double y);
    void setScaleX(double scale);
    void setScaleY(double scale);
    void setScale(double scale); // both axes
    // Degrees; kept in −180..180.
    void setRotation(double degrees);

    // The size of the object's bounds in its parent's coordinates. Setting one
    // changes the scale on that axis so that the size becomes the value (no
    // effect on an object with nothing drawn). Text fields and other boxed
    // objects override this to resize their box instead.
    virtual double width() const;
    virtual double height() const;
    virtual void setWidth(double width);
    virtual void setHeight(double height);

    // The matrix into the parent's coordinates. Setting it takes x, y, the
    // scales and the rotation from it (a skew is not kept).
    QTransform matrix() const;
    void setMatrix(const QTransform& matrix);
    // The matrix that the object's content and children are drawn through into
    // the parent: the scrollRect offset, then matrix().
    QTransform contentMatrix() const;
    // Content coordinates to the coordinates the root is placed in: the
    // stage's when on the stage.
    QTransform concatenatedMatrix() const;

    // ---- Geometry -------------------------------------------------------------
    // The bounds of the object and its visible descendants, in the coordinates
    // of `targetSpace` (null: the root's). getRect leaves out line widths.
    // An empty object gives an empty rectangle at its origin.
    QRectF getBounds(const DisplayObject* targetSpace) const;
    QRectF getRect(const DisplayObject* targetSpace) const;
    // Root (stage) coordinates to and from the object's content coordinates.
    QPointF localToGlobal(QPointF local) const;
    QPointF globalToLocal(QPointF global) const;
    // Whether a point in root coordinates falls on the object: on its bounds,
    // or with shapeFlag on what it actually draws. Invisible descendants and
    // masks are respected; the object's own visibility is not.
    bool hitTestPoint(double x, double y, bool shapeFlag = false) const;
    // The pointer's last position on the stage in this object's coordinates
    // (0, 0 off the stage).
    double mouseX() const;
    double mouseY() const;

    // ---- Looks ------------------------------------------------------------------
    double alpha() const { return _alpha; }
    void setAlpha(double alpha);
    bool visible() const { return _visible; }
    void setVisible(bool visible);
    CompositeMode blendMode() const { return _blendMode; }
    void setBlendMode(CompositeMode mode);
    const ChannelTransform& colorTransform() const { return _colorTransform; }
    void setColorTransform(const ChannelTransform& transform);
    const FilterList& filters() const { return _filters; }
    void setFilters(FilterList filters);
    // A colour (0xRRGGBB) filling the object's bounds behind its content; the
    // filled area also takes pointer hits.
    std::optional<std::uint32_t> opaqueBackground() const { return _opaqueBackground; }
    void setOpaqueBackground(std::optional<std::uint32_t> rgb);
    std::optional<QRectF> scrollRect() const { return _scrollRect; }
    void setScrollRect(std::optional<QRectF> rect);

    // Masking by per-pixel alpha: the object shows only where `mask` draws,
    // weighted by its alpha. The mask keeps its own place in the tree and is
    // drawn through its own concatenated matrix; a mask without a parent is
    // placed as if it were a child of the masked object's parent. A mask is not
    // drawn itself and takes no pointer hits. One mask masks one object:
    // giving it to another object takes it from the first.
    const DisplayObjectPtr& mask() const { return _mask; }
    void setMask(DisplayObjectPtr mask);
    // The object this one masks, if any.
    DisplayObject* maskedObject() const { return _maskedObject; }
    // Where the mask is drawn: its content coordinates to the root's, as above.
    QTransform maskConcatenatedMatrix() const;

    // Bitmap caching: the subtree is drawn once into a bitmap that is reused
    // until its content changes; moving the object keeps the cache.
    bool cacheAsBitmap() const { return _cacheAsBitmap; }
    void setCacheAsBitmap(bool cache);
    // Transform-independent caching: the subtree is drawn once through this
    // matrix, and the cache stays valid however the object is moved, scaled or
    // turned. Setting it turns caching on; nullopt turns this kind off.
    const std::optional<QTransform>& cacheAsBitmapMatrix() const { return _cacheAsBitmapMatrix; }
    void setCacheAsBitmapMatrix(std::optional<QTransform> matrix);
    bool isCached() const { return _cacheAsBitmap || _cacheAsBitmapMatrix.has_value(); }

    // ---- Change tracking ------------------------------------------------------
    std::uint64_t contentVersion() const { return _contentVersion; }
    std::uint64_t version() const { return std::max(_contentVersion, _placementVersion); }
    // The last change of the object's own placement or looks alone.
    std::uint64_t looksVersion() const { return _looksVersion; }
    // The last change of what the object itself draws, or of which children
    // it has, leaving out changes within its children and pixels drawn into
    // a bitmap it shows.
    std::uint64_t ownContentVersion() const { return _ownContentVersion; }

    // ---- Events -----------------------------------------------------------------
    bool dispatchEvent(Event& event) override;

    // ---- For the runtime ------------------------------------------------------------
    // Content of this object alone (without children), in content coordinates.
    virtual std::optional<QRectF> ownBounds(bool includeLines) const;
    virtual bool ownHitTest(QPointF contentPoint, bool shapeFlag) const;
    // Advances a playing timeline by one frame; called once per stage frame.
    virtual void advanceFrame() {}
    // Whether advanceFrame() would change anything: the stage asks for frames while one does.
    virtual bool animates() const { return false; }
    // Lets objects notice changes made behind their back (a bitmap's pixels
    // drawn into) and mark themselves changed; called before each paint.
    virtual void syncExternalChanges() {}
    // Every live display object owned by a shared_ptr, in creation order.
    static std::vector<DisplayObjectPtr> allLiveObjects();
    // Appends the objects drawn as part of this one (children, button states).
    virtual void collectDisplayChildren(std::vector<DisplayObjectPtr>& /*out*/) const {}

    // Hit-test steps, all in this object's content coordinates:
    // parent coordinates to content coordinates (null for a flattened object);
    std::optional<QPointF> parentToContent(QPointF parentPoint) const;
    // whether the scrollRect and the mask let the point through;
    bool passesClipAndMask(QPointF contentPoint) const;
    // whether the object or a visible descendant draws there (opaque background included);
    bool hitsContent(QPointF contentPoint, bool shapeFlag) const;
    // whether the object's own drawing, without its children, is there.
    bool hitsOwnContent(QPointF contentPoint, bool shapeFlag) const;
    // The display parent for coordinates, the stage and change tracking: the
    // container, or the push button that shows this object as a state.
    DisplayObject* displayParent() const { return _parent; }

protected:
    // Marks a change of what the object draws in its own coordinates.
    void invalidateContent();
    // Marks a change of pixels drawn into a bitmap the object shows: content,
    // but not of the object's own making (the bitmap tells which pixels).
    void invalidateShownPixels();
    // Marks a change of the object's placement or looks in its parent.
    void invalidatePlacement();

    // The geometry of the object and its descendants in content coordinates
    // (containers add their children). Null when nothing is drawn.
    virtual std::optional<QRectF> subtreeBounds(bool includeLines) const;
    virtual bool subtreeHitTest(QPointF contentPoint, bool shapeFlag) const;
    // The object's bounds (its scrollRect when it has one) in its parent's
    // coordinates; null when nothing is drawn.
    std::optional<QRectF> boundsInParent(bool includeLines) const;

private:
    friend class DisplayObjectContainer;
    friend class PushButton;
    friend class Graphics;

    void setParent(DisplayObject* parent, DisplayObjectContainer* container);
    void propagateChangeUp(std::uint64_t version);
    static std::uint64_t nextVersion();

    DisplayObject* _parent = nullptr;
    DisplayObjectContainer* _container = nullptr;
    QString _name;

    double _x = 0;
    double _y = 0;
    double _scaleX = 1;
    double _scaleY = 1;
    double _rotation = 0;

    double _alpha = 1;
    bool _visible = true;
    CompositeMode _blendMode = CompositeMode::Normal;
    ChannelTransform _colorTransform;
    FilterList _filters;
    std::optional<std::uint32_t> _opaqueBackground;
    std::optional<QRectF> _scrollRect;
    DisplayObjectPtr _mask;
    DisplayObject* _maskedObject = nullptr;
    mutable bool _testingMask = false; // within passesClipAndMask, asking the mask
    bool _cacheAsBitmap = false;
    std::optional<QTransform> _cacheAsBitmapMatrix;

    std::uint64_t _contentVersion;
    std::uint64_t _placementVersion; // the own placement or looks, or the mask
    std::uint64_t _ownContentVersion;
    std::uint64_t _looksVersion;

    // Links of the registry of all display objects (creation order).
    DisplayObject* _previousLive = nullptr;
    DisplayObject* _nextLive = nullptr;
};

} // namespace platform
