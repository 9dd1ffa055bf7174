/*
 * Implements the node that the display tree is built from: its links upward, its matrix, bounds
 * and hit tests, its looks, and the version numbers that tell a renderer what changed. The looks
 * setters return early on an unchanged value; otherwise they store it and call an invalidate
 * method, which stamps this object and passes the same number to its ancestors and to objects
 * masked along the way. Bounds and hit tests work in content coordinates, and the virtual own and
 * subtree methods supply the actual shapes. The version counter and the list of live objects are
 * shared by the whole process.
 */
#include "platform/display/DisplayObject.h"

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/Stage.h"

#include <cmath>
#include <numbers>

namespace platform {
namespace {

// Neither the counter nor the list below has a lock, so objects must not be created, changed or
// destroyed on two threads at once.
std::uint64_t g_versionCounter = 0;
DisplayObject* g_firstLive = nullptr;
DisplayObject* g_lastLive = nullptr;

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// Half-open, so that two rectangles side by side never both take a point.
bool containsPoint(const QRectF& rect, QPointF point) {
    // With rectangles spanning 0..10 and 10..20, x = 10 falls only in the second. QRectF::contains
    // would count it in both, as it takes edges as inside.
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
           point.y() < rect.bottom();
}

} // namespace

std::uint64_t DisplayObject::nextVersion() {
    return ++g_versionCounter;
}

// The four versions start from one fresh number. The other three read _contentVersion, so it must
// stay declared before them in the class: members are initialised in declaration order, not in the
// order of this list.
DisplayObject::DisplayObject()
    : _contentVersion(nextVersion())
    , _placementVersion(_contentVersion)
    , _ownContentVersion(_contentVersion)
    , _looksVersion(_contentVersion) {
    _previousLive = g_lastLive;
    if (g_lastLive)
        g_lastLive->_nextLive = this;
    else
        g_firstLive = this;
    g_lastLive = this;
}

DisplayObject::~DisplayObject() {
    // Others may share the mask and keep it alive after this object, so its plain back-pointer is
    // cleared. The opposite direction needs no step: an object that masks another is held by that
    // one's shared_ptr.
    if (_mask) _mask->_maskedObject = nullptr;
    if (_previousLive)
        _previousLive->_nextLive = _nextLive;
    else
        g_firstLive = _nextLive;
    if (_nextLive)
        _nextLive->_previousLive = _previousLive;
    else
        g_lastLive = _previousLive;
}

std::vector<DisplayObjectPtr> DisplayObject::allLiveObjects() {
    std::vector<DisplayObjectPtr> objects;
    // The lock gives null for an object that no shared_ptr owns, or whose last owner has gone, and
    // such objects are left out. The pointers returned keep the others alive while the caller
    // works through them.
    for (DisplayObject* object = g_firstLive; object; object = object->_nextLive)
        if (auto owned = object->weak_from_this().lock()) objects.push_back(std::move(owned));
    return objects;
}

// ---- Tree -------------------------------------------------------------------

Stage* DisplayObject::stage() const {
    const DisplayObject* top = this;
    while (top->_parent)
        top = top->_parent;
    // The cast gives null when the topmost object is not a Stage, which is how an object off the
    // stage is recognised.
    return dynamic_cast<Stage*>(const_cast<DisplayObject*>(top));
}

DisplayObject* DisplayObject::root() {
    DisplayObject* top = this;
    while (top->_parent)
        top = top->_parent;
    return top;
}

// The two pointers differ for an object shown as a button state: it has a display parent but no
// container. No version is stamped here, so the caller has to mark the change.
void DisplayObject::setParent(DisplayObject* parent, DisplayObjectContainer* container) {
    _parent = parent;
    _container = container;
}

// ---- Placement ----------------------------------------------------------------

void DisplayObject::setX(double x) {
    if (x == _x) return;
    _x = x;
    invalidatePlacement();
}

void DisplayObject::setY(double y) {
    if (y == _y) return;
    _y = y;
    invalidatePlacement();
}

void DisplayObject::setPosition(double x, double y) {
    if (x == _x && y == _y) return;
    _x = x;
    _y = y;
    invalidatePlacement();
}

void DisplayObject::setScaleX(double scale) {
    if (scale == _scaleX) return;
    _scaleX = scale;
    invalidatePlacement();
}

void DisplayObject::setScaleY(double scale) {
    if (scale == _scaleY) return;
    _scaleY = scale;
    invalidatePlacement();
}

void DisplayObject::setScale(double scale) {
    if (scale == _scaleX && scale == _scaleY) return;
    _scaleX = _scaleY = scale;
    invalidatePlacement();
}

void DisplayObject::setRotation(double degrees) {
    // fmod keeps the sign and leaves a value between -360 and 360, so one turn at most is needed:
    // 270 becomes -90, and -180 becomes 180. Equal angles thus compare equal below and cause no
    // repaint.
    double normalised = std::fmod(degrees, 360.0);
    if (normalised > 180)
        normalised -= 360;
    else if (normalised <= -180)
        normalised += 360;
    if (normalised == _rotation) return;
    _rotation = normalised;
    invalidatePlacement();
}

QTransform DisplayObject::matrix() const {
    if (_rotation == 0) return QTransform(_scaleX, 0, 0, _scaleY, _x, _y);
    const double radians = _rotation * kRadiansPerDegree;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // Qt maps x to m11·x + m21·y + dx. With scaleX 2 and a rotation of 90, the point (1, 0) goes
    // to (0, 2), which is clockwise because y points down.
    return QTransform(_scaleX * c, _scaleX * s, -_scaleY * s, _scaleY * c, _x, _y);
}

void DisplayObject::setMatrix(const QTransform& m) {
    // The angle is taken from where the x axis lands, so scaleX comes out as a length and is never
    // negative; a mirror shows up in scaleY. A matrix made with scaleX -1 and no rotation is read
    // back as scaleX 1, scaleY -1 and rotation 180, which draws the same.
    const double radians = std::atan2(m.m12(), m.m11());
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    _x = m.dx();
    _y = m.dy();
    _scaleX = std::hypot(m.m11(), m.m12());
    _scaleY = m.m22() * c - m.m21() * s;
    _rotation = radians / kRadiansPerDegree;
    invalidatePlacement();
}

QTransform DisplayObject::contentMatrix() const {
    if (!_scrollRect) return matrix();
    // Qt applies the left factor first. A scrollRect starting at x = 10 moves content x = 10 to 0,
    // and matrix() then places it at the object's own x.
    return QTransform::fromTranslate(-_scrollRect->x(), -_scrollRect->y()) * matrix();
}

QTransform DisplayObject::concatenatedMatrix() const {
    QTransform m = contentMatrix();
    // Each parent is multiplied on the right, going outward one level at a time. The parent's
    // contentMatrix is used, not its matrix(), because its scrollRect offset moves its children as
    // well.
    for (const DisplayObject* p = _parent; p; p = p->_parent)
        m *= p->contentMatrix();
    return m;
}

double DisplayObject::width() const {
    const auto bounds = boundsInParent(true);
    return bounds ? bounds->width() : 0;
}

double DisplayObject::height() const {
    const auto bounds = boundsInParent(true);
    return bounds ? bounds->height() : 0;
}

void DisplayObject::setWidth(double width) {
    const double current = this->width();
    if (current == 0) return;
    // An unrotated object 50 wide at scaleX 0.5 that is set to 100 gets 0.5 × 100 / 50 = 1. The
    // check above avoids a division by zero when nothing is drawn or the scale is 0.
    setScaleX(_scaleX * width / current);
}

void DisplayObject::setHeight(double height) {
    const double current = this->height();
    if (current == 0) return;
    setScaleY(_scaleY * height / current);
}

// ---- Geometry -------------------------------------------------------------------

std::optional<QRectF> DisplayObject::ownBounds(bool) const {
    return std::nullopt;
}

bool DisplayObject::ownHitTest(QPointF, bool) const {
    return false;
}

std::optional<QRectF> DisplayObject::subtreeBounds(bool includeLines) const {
    return ownBounds(includeLines);
}

bool DisplayObject::subtreeHitTest(QPointF contentPoint, bool shapeFlag) const {
    return ownHitTest(contentPoint, shapeFlag);
}

std::optional<QRectF> DisplayObject::boundsInParent(bool includeLines) const {
    // A scrollRect stands in for the drawn bounds altogether, so it gives the object a size even
    // when nothing is drawn.
    const auto local = _scrollRect ? _scrollRect : subtreeBounds(includeLines);
    if (!local) return std::nullopt;
    return contentMatrix().mapRect(*local);
}

QRectF DisplayObject::getBounds(const DisplayObject* targetSpace) const {
    const auto local = _scrollRect ? _scrollRect : subtreeBounds(true);
    if (targetSpace == this) return local.value_or(QRectF());
    QTransform toTarget = concatenatedMatrix();
    // Goes from content to root coordinates, then back down into the target's content, so both
    // objects need the same root for the result to mean anything.
    if (targetSpace) toTarget *= targetSpace->concatenatedMatrix().inverted();
    if (!local) return QRectF(toTarget.map(QPointF(0, 0)), QSizeF(0, 0));
    return toTarget.mapRect(*local);
}

QRectF DisplayObject::getRect(const DisplayObject* targetSpace) const {
    const auto local = _scrollRect ? _scrollRect : subtreeBounds(false);
    if (targetSpace == this) return local.value_or(QRectF());
    QTransform toTarget = concatenatedMatrix();
    if (targetSpace) toTarget *= targetSpace->concatenatedMatrix().inverted();
    if (!local) return QRectF(toTarget.map(QPointF(0, 0)), QSizeF(0, 0));
    return toTarget.mapRect(*local);
}

QPointF DisplayObject::localToGlobal(QPointF local) const {
    return concatenatedMatrix().map(local);
}

QPointF DisplayObject::globalToLocal(QPointF global) const {
    return concatenatedMatrix().inverted().map(global);
}

std::optional<QPointF> DisplayObject::parentToContent(QPointF parentPoint) const {
    bool invertible = false;
    // A scale of 0 flattens the object and leaves no inverse. Qt would then hand back the
    // identity, so the flag is checked and the caller gets null instead of a wrong point.
    const QTransform inverse = contentMatrix().inverted(&invertible);
    if (!invertible) return std::nullopt;
    return inverse.map(parentPoint);
}

bool DisplayObject::passesClipAndMask(QPointF contentPoint) const {
    if (_scrollRect && !containsPoint(*_scrollRect, contentPoint)) return false;
    if (!_mask) return true;
    // A mask that holds this object asks here again while it is tested; the
    // object does not count towards its own mask (as when it is drawn).
    if (_testingMask) return false;
    bool invertible = false;
    // The two objects may sit in different branches, so the point travels through the root: out by
    // this object's matrix and in by the inverse of the mask's.
    const QTransform toMask = concatenatedMatrix() * maskConcatenatedMatrix().inverted(&invertible);
    if (!invertible) return false;
    const QPointF maskPoint = toMask.map(contentPoint);
    // The flag is mutable state in a const method and must be cleared on the way out, or later
    // tests of this object would fail. The mask's own scrollRect and mask are asked first, then
    // its drawn shape; its visibility plays no part.
    _testingMask = true;
    const bool passes = _mask->passesClipAndMask(maskPoint) && _mask->hitsContent(maskPoint, true);
    _testingMask = false;
    return passes;
}

QTransform DisplayObject::maskConcatenatedMatrix() const {
    if (!_mask) return {};
    // A mask in the tree follows its own ancestors. One without a parent borrows the masked
    // object's parent and so moves with that parent, but not with the masked object itself.
    if (_mask->_parent) return _mask->concatenatedMatrix();
    QTransform m = _mask->contentMatrix();
    if (_parent) m *= _parent->concatenatedMatrix();
    return m;
}

bool DisplayObject::hitsContent(QPointF contentPoint, bool shapeFlag) const {
    if (_opaqueBackground) {
        // The background covers the bounds of the whole subtree without line widths, so a point in
        // a gap between children still hits.
        const auto bounds = subtreeBounds(false);
        if (bounds && containsPoint(*bounds, contentPoint)) return true;
    }
    return subtreeHitTest(contentPoint, shapeFlag);
}

bool DisplayObject::hitsOwnContent(QPointF contentPoint, bool shapeFlag) const {
    if (_opaqueBackground) {
        // Even in this test without children, the background area is measured over the children
        // too, because it is this object that paints it.
        const auto bounds = subtreeBounds(false);
        if (bounds && containsPoint(*bounds, contentPoint)) return true;
    }
    return ownHitTest(contentPoint, shapeFlag);
}

bool DisplayObject::hitTestPoint(double x, double y, bool shapeFlag) const {
    bool invertible = false;
    const QTransform inverse = concatenatedMatrix().inverted(&invertible);
    if (!invertible) return false;
    const QPointF local = inverse.map(QPointF(x, y));
    if (!passesClipAndMask(local)) return false;
    if (shapeFlag) return hitsContent(local, true);
    // The plain test takes bounds with line widths, or the whole scrollRect when there is one,
    // whatever is drawn inside it.
    const auto bounds = _scrollRect ? _scrollRect : subtreeBounds(true);
    return bounds && containsPoint(*bounds, local);
}

double DisplayObject::mouseX() const {
    const Stage* s = stage();
    return s ? globalToLocal(s->pointerPosition()).x() : 0;
}

double DisplayObject::mouseY() const {
    const Stage* s = stage();
    return s ? globalToLocal(s->pointerPosition()).y() : 0;
}

// ---- Looks ------------------------------------------------------------------------

void DisplayObject::setAlpha(double alpha) {
    // Clamping comes before the comparison, so setting 1.5 on an opaque object counts as no
    // change.
    const double clamped = std::clamp(alpha, 0.0, 1.0);
    if (clamped == _alpha) return;
    _alpha = clamped;
    invalidatePlacement();
}

void DisplayObject::setVisible(bool visible) {
    if (visible == _visible) return;
    _visible = visible;
    invalidatePlacement();
}

void DisplayObject::setBlendMode(CompositeMode mode) {
    if (mode == _blendMode) return;
    _blendMode = mode;
    invalidatePlacement();
}

void DisplayObject::setColorTransform(const ChannelTransform& transform) {
    if (transform == _colorTransform) return;
    _colorTransform = transform;
    invalidatePlacement();
}

void DisplayObject::setFilters(FilterList filters) {
    if (filters == _filters) return;
    _filters = std::move(filters);
    invalidateContent();
}

void DisplayObject::setOpaqueBackground(std::optional<std::uint32_t> rgb) {
    if (rgb == _opaqueBackground) return;
    _opaqueBackground = rgb;
    invalidateContent();
}

void DisplayObject::setScrollRect(std::optional<QRectF> rect) {
    if (rect == _scrollRect) return;
    _scrollRect = rect;
    invalidatePlacement();
}

void DisplayObject::setMask(DisplayObjectPtr mask) {
    if (mask.get() == this || mask == _mask) return;
    if (_mask) {
        // The link is cut before the old mask is marked, so that its change no longer reaches this
        // object through propagateChangeUp.
        _mask->_maskedObject = nullptr;
        _mask->invalidatePlacement(); // drawn again as itself
    }
    if (mask && mask->_maskedObject) {
        DisplayObject* previous = mask->_maskedObject;
        // The mask is taken from the object that used it before, which shows unmasked again and
        // must be repainted. The parameter still owns the mask, so the reset below cannot destroy
        // it.
        mask->_maskedObject = nullptr;
        previous->_mask.reset();
        previous->invalidatePlacement();
    }
    _mask = std::move(mask);
    if (_mask) {
        // The back-pointer is set before the mask is marked, so the mark also travels to this
        // object. The final call is still needed, as only it stamps this object's looksVersion.
        _mask->_maskedObject = this;
        _mask->invalidatePlacement();
    }
    invalidatePlacement();
}

void DisplayObject::setCacheAsBitmap(bool cache) {
    if (cache == _cacheAsBitmap) return;
    _cacheAsBitmap = cache;
    invalidatePlacement();
}

void DisplayObject::setCacheAsBitmapMatrix(std::optional<QTransform> matrix) {
    if (matrix == _cacheAsBitmapMatrix) return;
    _cacheAsBitmapMatrix = std::move(matrix);
    invalidateContent();
}

// ---- Change tracking ----------------------------------------------------------------

void DisplayObject::invalidateContent() {
    const std::uint64_t version = nextVersion();
    _contentVersion = version;
    // Only this object gets the new own-content number. Ancestors receive it in _contentVersion
    // alone, which lets a renderer tell a redrawn object from one whose descendant changed.
    _ownContentVersion = version;
    propagateChangeUp(version);
}

void DisplayObject::invalidateShownPixels() {
    const std::uint64_t version = nextVersion();
    // _ownContentVersion stays as it was, which sets a change of bitmap pixels apart from new
    // drawing.
    _contentVersion = version;
    propagateChangeUp(version);
}

void DisplayObject::invalidatePlacement() {
    const std::uint64_t version = nextVersion();
    // _contentVersion is left alone, so a cached bitmap of this object stays valid when it only
    // moves or fades. The parent's content does change, and the call below marks it.
    _placementVersion = version;
    _looksVersion = version;
    propagateChangeUp(version);
}

void DisplayObject::propagateChangeUp(std::uint64_t version) {
    // The version doubles as a visited mark: a mask inside its own masked
    // object's ancestry would otherwise go round for ever.
    for (DisplayObject* node = this; node; node = node->_parent) {
        // The starting node was stamped by the caller, or reached through its mask, where only its
        // placement counts as changed. An ancestor that already has this number was visited
        // before, so the rest of its path is done.
        if (node != this) {
            if (node->_contentVersion == version) return;
            node->_contentVersion = version;
        }
        DisplayObject* masked = node->_maskedObject;
        // A change within a mask alters how the masked object looks from outside, not its content,
        // so its placement number is stamped and the walk goes on from there. _looksVersion keeps
        // its value, as the object's own settings did not change.
        if (masked && masked->_placementVersion != version) {
            masked->_placementVersion = version;
            masked->propagateChangeUp(version);
        }
    }
}

// ---- Events ---------------------------------------------------------------------------

bool DisplayObject::dispatchEvent(Event& event) {
    // Freeze the path and keep every object on it alive: listeners may take
    // the tree apart while the event travels.
    const auto self = weak_from_this().lock();
    // Must live until dispatchAlong returns, since the path holds raw pointers, ordered from the
    // parent to the root. An ancestor that no shared_ptr owns adds nothing here but is still on
    // the path.
    std::vector<std::shared_ptr<DisplayObject>> keepAlive;
    std::vector<EventDispatcher*> ancestors;
    for (DisplayObject* p = _parent; p; p = p->_parent) {
        if (auto owned = p->weak_from_this().lock()) keepAlive.push_back(std::move(owned));
        ancestors.push_back(p);
    }
    return dispatchAlong(event, ancestors);
}

} // namespace platform
