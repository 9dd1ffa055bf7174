/*
 * Records drawing calls as a list of items, each a path with either a fill or a line style, and
 * answers bounds and hit tests from that list. A style only takes effect on what is drawn after
 * it: segments and shapes ask for the open fill and line paths, which are created on first use,
 * and append to them. A fill item goes in before the line item that outlines it, so the list order
 * puts lines on top. Changes to the drawing are reported to the owning display object, which marks
 * its content as changed.
 */
#include "platform/display/Graphics.h"

#include "platform/display/DisplayObject.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include <algorithm>

namespace platform {
namespace {

// Half the side of the square that gradient matrices map from.
constexpr double kGradientHalfSide = 819.2;

// The top byte of `rgb` is dropped, as the opacity comes from `alpha` alone.
QColor colorOf(std::uint32_t rgb, double alpha) {
    QColor color(QRgb(rgb & 0xFFFFFFu));
    color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

// The right and bottom edges are left out, so rectangles side by side do not both take a point on
// their common edge: for 0 to 10, 0 is inside and 10 is not.
bool containsPoint(const QRectF& rect, QPointF point) {
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
           point.y() < rect.bottom();
}

} // namespace

// Maps the gradient square onto a box whose top-left corner is tx, ty. Rotation is in radians,
// about the centre, and applied before the scaling. For 100 × 50 at 10, 20 without rotation, the
// corner −819.2, −819.2 lands on 60 − 50, 45 − 25, which is 10, 20.
QTransform GradientFill::box(double width, double height, double rotation, double tx, double ty) {
    const double c = std::cos(rotation);
    const double s = std::sin(rotation);
    const double side = 2 * kGradientHalfSide;
    return QTransform(c * width / side, s * height / side, -s * width / side, c * height / side,
                      tx + width / 2, ty + height / 2);
}

QBrush GradientFill::brush() const {
    QGradient gradient;
    if (type == Type::Radial)
        gradient = QRadialGradient(QPointF(0, 0), kGradientHalfSide,
                                   QPointF(std::clamp(focalPointRatio, -1.0, 1.0) * kGradientHalfSide, 0));
    else
        gradient = QLinearGradient(-kGradientHalfSide, 0, kGradientHalfSide, 0);
    // The shortest list decides, so an unmatched entry is ignored. Ratios run from 0 to 255 and
    // become positions from 0 to 1: 51 gives 0.2.
    const std::size_t stops = std::min({colors.size(), alphas.size(), ratios.size()});
    for (std::size_t i = 0; i < stops; ++i)
        gradient.setColorAt(std::clamp(ratios[i], 0, 255) / 255.0, colorOf(colors[i], alphas[i]));
    switch (spread) {
    case Spread::Pad:
        gradient.setSpread(QGradient::PadSpread);
        break;
    case Spread::Reflect:
        gradient.setSpread(QGradient::ReflectSpread);
        break;
    case Spread::Repeat:
        gradient.setSpread(QGradient::RepeatSpread);
        break;
    }
    QBrush result(gradient);
    result.setTransform(matrix);
    return result;
}

QPen LineStyle::pen() const {
    QPen result(colorOf(color, alpha), thickness, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Thickness 0 is a hairline that keeps its width on screen at any scale; other lines scale
    // with the object.
    result.setCosmetic(thickness == 0);
    return result;
}

QBrush GraphicsItem::brush() const {
    if (!fill) return Qt::NoBrush;
    if (const auto* solid = std::get_if<SolidFill>(&*fill))
        return QBrush(colorOf(solid->color, solid->alpha));
    // std::get throws on any other alternative, so a new kind of fill needs its own branch before
    // this.
    return std::get<GradientFill>(*fill).brush();
}

// ---- Recording -------------------------------------------------------------------

void Graphics::changed() {
    _owner.invalidateContent();
}

void Graphics::clear() {
    // Nothing recorded and no style set: returning here spares the owner a needless repaint.
    if (_items.empty() && !_fill && !_line) return;
    _items.clear();
    _fill.reset();
    _line.reset();
    _fillItem.reset();
    _lineItem.reset();
    _pen = _fillStart = QPointF();
    changed();
}

void Graphics::beginFill(std::uint32_t color, double alpha) {
    // Closes the previous fill before its start point is overwritten below. No item is made until
    // something is drawn.
    endFill();
    _fill = SolidFill{color, alpha};
    _fillStart = _pen;
}

void Graphics::beginGradientFill(GradientFill gradient) {
    endFill();
    _fill = std::move(gradient);
    _fillStart = _pen;
}

void Graphics::endFill() {
    // An open outline is closed with a line, which is stroked like any other.
    if (_fillItem && _pen != _fillStart) {
        const QPainterPath& path = _items[*_fillItem].path;
        // Must run while `_fill` and the item are still set, so that the closing line reaches the
        // fill as well as the outline. From 0, 0 through 10, 0 to 10, 10, it adds a line back to
        // 0, 0. It may add a line item and so move the items; `path` must not be used after it.
        if (!path.isEmpty()) lineTo(_fillStart.x(), _fillStart.y());
    }
    _fill.reset();
    endCurrentItems();
}

void Graphics::endCurrentItems() {
    _fillItem.reset();
    _lineItem.reset();
}

void Graphics::lineStyle(double thickness, std::uint32_t color, double alpha) {
    // An item has one line style, so a new style needs a new item. The fill item stays open, and
    // the area keeps growing as one shape.
    _lineItem.reset();
    // NaN means no line. It has to be caught before std::max, which would return it unchanged;
    // negative values become 0, the hairline.
    if (std::isnan(thickness))
        _line.reset();
    else
        _line = LineStyle{std::max(thickness, 0.0), color, alpha};
}

std::optional<std::size_t> Graphics::currentFillIndex() {
    if (!_fill) return std::nullopt;
    if (!_fillItem) {
        QPainterPath path;
        // Overlapping shapes within one fill cut holes: a circle drawn inside a rectangle is left
        // empty.
        path.setFillRule(Qt::OddEvenFill);
        _items.push_back(GraphicsItem{path, _fill, std::nullopt});
        // Kept as an index because the list can move its items when it grows.
        _fillItem = _items.size() - 1;
        // Lines drawn from now on lie over this fill.
        _lineItem.reset();
    }
    return _fillItem;
}

std::optional<std::size_t> Graphics::currentLineIndex() {
    if (!_line) return std::nullopt;
    if (!_lineItem) {
        _items.push_back(GraphicsItem{QPainterPath(), std::nullopt, _line});
        _lineItem = _items.size() - 1;
    }
    return _lineItem;
}

void Graphics::moveTo(double x, double y) {
    // Also moves the point that endFill draws back to, so the closing line belongs to the latest
    // outline.
    _pen = _fillStart = QPointF(x, y);
    if (_fillItem) _items[*_fillItem].path.moveTo(_pen);
    if (_lineItem) _items[*_lineItem].path.moveTo(_pen);
}

std::vector<QPainterPath*> Graphics::openPaths() {
    // Fill first: creating the fill item ends the outline below it. Pointers
    // are taken only once both items exist, as adding an item may move them.
    const bool fill = currentFillIndex().has_value();
    const bool line = currentLineIndex().has_value();
    std::vector<QPainterPath*> paths;
    if (fill) paths.push_back(&_items[*_fillItem].path);
    if (line) paths.push_back(&_items[*_lineItem].path);
    return paths;
}

template <typename AddSegment>
void Graphics::addSegment(QPointF end, AddSegment&& add) {
    for (QPainterPath* path : openPaths()) {
        // A path may not stand at the pen: a new one is empty, and one that took a whole shape
        // ends where that shape ended. With the pen at 10, 0, a new line style followed by lineTo
        // 20, 0 starts its path at 10, 0.
        if (path->elementCount() == 0 || path->currentPosition() != _pen) path->moveTo(_pen);
        add(*path);
    }
    // Moves even when no style is set, so that a style chosen later starts from the right place.
    _pen = end;
    changed();
}

void Graphics::lineTo(double x, double y) {
    const QPointF end(x, y);
    addSegment(end, [&](QPainterPath& path) { path.lineTo(end); });
}

// Leaves the pen where it was, so a following lineTo starts from there and not from the shape.
void Graphics::addShape(const QPainterPath& shape) {
    const auto paths = openPaths();
    if (paths.empty()) return;
    for (QPainterPath* path : paths)
        path->addPath(shape);
    changed();
}

void Graphics::drawRect(double x, double y, double width, double height) {
    QPainterPath shape;
    shape.addRect(x, y, width, height);
    addShape(shape);
}

void Graphics::drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
                             double ellipseHeight) {
    if (std::isnan(ellipseHeight)) ellipseHeight = ellipseWidth;
    QPainterPath shape;
    // The ellipse sizes are full diameters and Qt takes radii, hence the halving. They are capped
    // at the side: for width 100, 20 gives radius 10 and 300 gives 50.
    shape.addRoundedRect(QRectF(x, y, width, height), std::min(ellipseWidth, std::abs(width)) / 2,
                         std::min(ellipseHeight, std::abs(height)) / 2);
    addShape(shape);
}

void Graphics::drawCircle(double x, double y, double radius) {
    QPainterPath shape;
    shape.addEllipse(QPointF(x, y), radius, radius);
    addShape(shape);
}

void Graphics::drawEllipse(double x, double y, double width, double height) {
    QPainterPath shape;
    shape.addEllipse(QRectF(x, y, width, height));
    addShape(shape);
}

void Graphics::drawPath(const QPainterPath& path) {
    if (!_fill && !_line) return;
    // The path keeps its own fill rule, so it gets items of its own.
    endCurrentItems();
    // Fill before line, as in openPaths, to keep the outline on top.
    if (_fill) _items.push_back(GraphicsItem{path, _fill, std::nullopt});
    if (_line) _items.push_back(GraphicsItem{path, std::nullopt, _line});
    endCurrentItems();
    changed();
}

// ---- Geometry ----------------------------------------------------------------------

std::optional<QRectF> Graphics::bounds(bool includeLines) const {
    std::optional<QRectF> result;
    for (const auto& item : _items) {
        // An item can hold a path with nothing drawn; counting it would stretch the bounds.
        if (item.path.isEmpty()) continue;
        QRectF rect = item.path.boundingRect();
        if (item.line && includeLines) {
            // A line lies half on each side of its path: thickness 4 around 0 to 10 gives −2 to
            // 12.
            const double half = item.line->thickness / 2;
            rect.adjust(-half, -half, half, half);
        }
        result = result ? result->united(rect) : rect;
    }
    return result;
}

bool Graphics::hitTest(QPointF point, bool shapeFlag) const {
    if (!shapeFlag) {
        const auto rect = bounds(true);
        return rect && containsPoint(*rect, point);
    }
    for (const auto& item : _items) {
        if (item.path.isEmpty()) continue;
        if (item.fill) {
            // Follows the path's fill rule, so a hole is not hit.
            if (item.path.contains(point)) return true;
        } else {
            QPainterPathStroker stroker;
            // Items without a fill have a line, as the recording methods set exactly one. At least
            // one unit is used so that a hairline can be hit; the round caps and joins match
            // LineStyle::pen.
            stroker.setWidth(std::max(item.line->thickness, 1.0));
            stroker.setCapStyle(Qt::RoundCap);
            stroker.setJoinStyle(Qt::RoundJoin);
            if (stroker.createStroke(item.path).contains(point)) return true;
        }
    }
    return false;
}

} // namespace platform
