/*
 * Records what a QPainter draws as a list of GraphicsItems instead of pixels, and replays such a
 * list into a Graphics. The painter reports state changes through updateState(), and the draw
 * calls that follow use the stored pen, brush, transform, opacity and clip. Shapes are turned into
 * paths and go through paint() to addFill() and addStroke(), which append items in device
 * coordinates, in painting order. takeItems() hands the list over, and replay() draws it with
 * plain fills and hairlines.
 */
#include "platform/assets/VectorRecorder.h"

#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QTextItem>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace platform {
namespace {

constexpr double kGradientSide = 1638.4; // the gradient square of GradientFill, −819.2 to 819.2

// Drops the alpha byte; callers carry alpha beside the colour, multiplied by the painter's
// opacity.
std::uint32_t rgbOf(const QColor& color) {
    return color.rgb() & 0xFFFFFFu;
}

GradientFill::Spread spreadOf(QGradient::Spread spread) {
    switch (spread) {
    case QGradient::ReflectSpread:
        return GradientFill::Spread::Reflect;
    case QGradient::RepeatSpread:
        return GradientFill::Spread::Repeat;
    case QGradient::PadSpread:
        break;
    }
    return GradientFill::Spread::Pad;
}

// The map from a gradient's own coordinates to the recording's, as QPainter
// would place it for an object with the given bounds.
QTransform gradientToDevice(const QBrush& brush, const QRectF& objectBounds, const QTransform& world) {
    // Maps the unit square onto the bounds: (0,0) to the top left corner, (1,1) to the bottom
    // right. In the products below the leftmost matrix acts first on a point.
    const QTransform box(objectBounds.width(), 0, 0, objectBounds.height(), objectBounds.x(),
                         objectBounds.y());
    switch (brush.gradient()->coordinateMode()) {
    case QGradient::ObjectMode:
        // Here the brush's transform works inside the unit square, before the stretch to the
        // bounds.
        return brush.transform() * box * world;
    case QGradient::ObjectBoundingMode:
        // Here it works after the stretch, in logical coordinates.
        return box * brush.transform() * world;
    case QGradient::LogicalMode:
    case QGradient::StretchToDeviceMode:
        break;
    }
    return brush.transform() * world;
}

// The GradientFill matrix that lays its square over a linear gradient from
// `start` to `end`: ratio 0 at the start, 255 at the end, with lines of one
// colour across the direction of travel.
std::optional<QTransform> linearSquare(QPointF start, QPointF end) {
    const QPointF d = end - start;
    // Coinciding ends give no direction to lay the square along; the caller then uses a solid
    // colour.
    if (d.x() == 0 && d.y() == 0) return std::nullopt;
    const QPointF centre = (start + end) / 2;
    // The y axis is `d` turned by a quarter and equally long, so the square stays square. From
    // (0,0) to (100,0) the scale is 100/1638.4 and the centre (50,0): x = −819.2 lands on 0 and
    // 819.2 on 100.
    return QTransform(d.x() / kGradientSide, d.y() / kGradientSide, -d.y() / kGradientSide,
                      d.x() / kGradientSide, centre.x(), centre.y());
}

// The same for a radial gradient: the square's circle on the gradient's, its
// x axis through the focal point.
std::optional<QTransform> radialSquare(const QRadialGradient& gradient, double* focalRatio) {
    const double radius = gradient.radius();
    // Returns before `focalRatio` is written, so the caller's value stands.
    if (radius <= 0) return std::nullopt;
    const QPointF offset = gradient.focalPoint() - gradient.center();
    // The ratio is this distance in radii, capped at 1 for a focal point outside the circle: 25
    // away with radius 50 gives 0.5.
    const double distance = std::hypot(offset.x(), offset.y());
    *focalRatio = std::min(distance / radius, 1.0);
    // Each call prepends, so a point is scaled, then turned, then moved to the centre.
    QTransform square;
    square.translate(gradient.center().x(), gradient.center().y());
    if (distance > 0) square.rotateRadians(std::atan2(offset.y(), offset.x()));
    // The square's circle has radius 819.2; with a radius of 50 the factor is 100/1638.4, which
    // brings 819.2 to 50.
    square.scale(2 * radius / kGradientSide, 2 * radius / kGradientSide);
    return square;
}

// Builds a gradient fill in device coordinates, or a solid one in the last stop's colour when the
// gradient has no usable geometry. SVG likewise paints a zero-length or zero-radius gradient in
// its last colour.
FillStyle gradientFill(const QBrush& brush, const QRectF& objectBounds, const QTransform& world,
                       double opacity) {
    const QGradient& gradient = *brush.gradient();
    const QGradientStops stops = gradient.stops();
    const QColor last = stops.isEmpty() ? QColor(Qt::black) : stops.back().second;
    const SolidFill fallback{rgbOf(last), last.alphaF() * opacity};

    GradientFill fill;
    std::optional<QTransform> square;
    if (gradient.type() == QGradient::LinearGradient) {
        const auto& linear = static_cast<const QLinearGradient&>(gradient);
        fill.type = GradientFill::Type::Linear;
        square = linearSquare(linear.start(), linear.finalStop());
    } else if (gradient.type() == QGradient::RadialGradient) {
        fill.type = GradientFill::Type::Radial;
        square = radialSquare(static_cast<const QRadialGradient&>(gradient), &fill.focalPointRatio);
    }
    if (!square || stops.isEmpty()) return fallback;
    // Chains square to gradient, then gradient to device.
    fill.matrix = *square * gradientToDevice(brush, objectBounds, world);
    // A flat shape gets here: with bounds of zero height, an object-relative gradient collapses to
    // a line and cannot be inverted.
    if (!fill.matrix.isInvertible()) return fallback;
    fill.spread = spreadOf(gradient.spread());
    for (const QGradientStop& stop : stops) {
        // Stop positions 0 to 1 become ratios 0 to 255; 0.5 gives 127.5, rounded to 128. The three
        // lists grow together, one entry per stop.
        fill.ratios.push_back(static_cast<int>(std::lround(std::clamp(stop.first, 0.0, 1.0) * 255)));
        fill.colors.push_back(rgbOf(stop.second));
        fill.alphas.push_back(stop.second.alphaF() * opacity);
    }
    return fill;
}

} // namespace

// Turns the painter's calls into GraphicsItems. It declares every feature, so
// that QPainter hands over untransformed primitives with the full state and
// emulates nothing by drawing pixels.
class RecordingPaintEngine final : public QPaintEngine {
public:
    RecordingPaintEngine()
        : QPaintEngine(QPaintEngine::AllFeatures) {}

    // There is no surface to open or flush. begin() clears nothing, so items of successive
    // painters gather in one list until taken.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Copies only what is flagged as changed; the other fields keep their earlier values. The
    // order matters: setClip() maps through _world and reads _clipEnabled, so both must be current
    // before the clip is handled.
    void updateState(const QPaintEngineState& state) override {
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyPen) _pen = state.pen();
        if (dirty & DirtyBrush) _brush = state.brush();
        if (dirty & DirtyBrushOrigin) _brushOrigin = state.brushOrigin();
        if (dirty & DirtyTransform) _world = state.transform();
        if (dirty & DirtyOpacity) _opacity = state.opacity();
        if (dirty & DirtyClipEnabled) _clipEnabled = state.isClipEnabled();
        if (dirty & DirtyClipPath) setClip(state.clipOperation(), state.clipPath());
        // A region is rewritten as a path so that both kinds of clip share one representation.
        if (dirty & DirtyClipRegion) {
            QPainterPath region;
            region.addRegion(state.clipRegion());
            setClip(state.clipOperation(), region);
        }
    }

    void drawPath(const QPainterPath& path) override { paint(path, true); }

    // A polyline stays open and is only stroked; the other modes close the outline and fill it. A
    // single point draws nothing.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        if (count < 2) return;
        QPainterPath path(points[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(points[i]);
        if (mode != PolylineMode) path.closeSubpath();
        path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        paint(path, mode != PolylineMode);
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
        QList<QPointF> converted;
        for (int i = 0; i < count; ++i)
            converted.append(points[i]);
        drawPolygon(converted.constData(), count, mode);
    }

    // One path per rectangle: in a shared path the default odd-even rule would leave holes where
    // two overlap, and a gradient would span their common bounds.
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            QPainterPath path;
            path.addRect(rects[i]);
            paint(path, true);
        }
    }
    void drawRects(const QRect* rects, int count) override {
        for (int i = 0; i < count; ++i)
            drawRects(std::array<QRectF, 1>{QRectF(rects[i])}.data(), 1);
    }

    void drawEllipse(const QRectF& rect) override {
        QPainterPath path;
        path.addEllipse(rect);
        paint(path, true);
    }
    void drawEllipse(const QRect& rect) override { drawEllipse(QRectF(rect)); }

    // The lines share one path and are never filled, since they enclose nothing.
    void drawLines(const QLineF* lines, int count) override {
        QPainterPath path;
        for (int i = 0; i < count; ++i) {
            path.moveTo(lines[i].p1());
            path.lineTo(lines[i].p2());
        }
        paint(path, false);
    }
    void drawLines(const QLine* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            const QLineF line(lines[i]);
            drawLines(&line, 1);
        }
    }

    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}

    // Text is stored as glyph outlines, so replaying needs no font. QPainter colours text with the
    // pen, hence the pen's brush as fill and no stroke.
    void drawTextItem(const QPointF& origin, const QTextItem& text) override {
        QPainterPath path;
        path.addText(origin, text.font(), text.text());
        addFill(path, _pen.brush());
    }

    // Pictures have no outline to record; they are only counted, for skippedPictures().
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++_skippedPictures; }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
        ++_skippedPictures;
    }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override { ++_skippedPictures; }

    // Leaves an empty list behind, so a second call returns only what was drawn since. The count
    // of skipped pictures is not reset.
    std::vector<GraphicsItem> takeItems() { return std::exchange(_items, {}); }
    int skippedPictures() const { return _skippedPictures; }

private:
    void setClip(Qt::ClipOperation operation, const QPainterPath& path) {
        // The clip is stored in device coordinates, so later changes of the transform do not move
        // it.
        const QPainterPath mapped = _world.map(path);
        switch (operation) {
        case Qt::NoClip:
            // Returns at once, because the end of the function switches clipping on.
            _clipEnabled = false;
            return;
        case Qt::ReplaceClip:
            _clip = mapped;
            break;
        case Qt::IntersectClip:
            // While clipping is off the old _clip is stale and the drawable area unlimited, so the
            // new path alone becomes the clip.
            _clip = _clipEnabled ? _clip.intersected(mapped) : mapped;
            break;
        }
        _clipEnabled = true;
    }

    // `path` in the painter's logical coordinates.
    void paint(const QPainterPath& path, bool fill) {
        // Fill first, so the stroke lies over its inner half as QPainter paints it.
        if (fill) addFill(path, _brush);
        addStroke(path);
    }

    // Appends at most one item. The path is tested and measured in logical coordinates because
    // fillStyleOf() applies the world transform to the gradient itself.
    void addFill(const QPainterPath& logicalPath, const QBrush& brush) {
        if (brush.style() == Qt::NoBrush || logicalPath.isEmpty()) return;
        QPainterPath device = _world.map(logicalPath);
        // The clip is cut into the shape itself, so the item needs none; a shape wholly outside
        // adds nothing.
        if (_clipEnabled) device = device.intersected(_clip);
        if (device.isEmpty()) return;
        _items.push_back(GraphicsItem{device, fillStyleOf(brush, logicalPath.boundingRect()), std::nullopt});
    }

    void addStroke(const QPainterPath& logicalPath) {
        if (_pen.style() == Qt::NoPen || _pen.brush().style() == Qt::NoBrush || logicalPath.isEmpty()) return;
        // Width 0 is Qt's hairline, one pixel wide at any scale. It has no area to outline, so it
        // is kept as a line of thickness 0, in the pen's plain colour.
        if (_pen.widthF() == 0) {
            const QColor color = _pen.color();
            _items.push_back(GraphicsItem{_world.map(logicalPath), std::nullopt,
                                          LineStyle{0, rgbOf(color), color.alphaF() * _opacity}});
            return;
        }
        // Wider strokes become filled outlines. Caps, joins and dashes are thereby part of the
        // shape, and a gradient pen is handled like a gradient brush.
        QPainterPathStroker stroker(_pen);
        QPainterPath device;
        // The order of mapping and stroking decides whether the width scales. At scale 3, a pen of
        // width 2 stays 2 when cosmetic and becomes 6 otherwise.
        if (_pen.isCosmetic()) {
            device = stroker.createStroke(_world.map(logicalPath)); // the width is in device units
        } else {
            device = _world.map(stroker.createStroke(logicalPath));
        }
        // A stroke's outline can overlap itself at joins and crossings; odd-even filling would
        // leave holes there.
        device.setFillRule(Qt::WindingFill);
        if (_clipEnabled) device = device.intersected(_clip);
        if (device.isEmpty()) return;
        // The bounds are those of the path, not of the widened outline, as SVG defines the box for
        // object-relative gradients.
        _items.push_back(
            GraphicsItem{device, fillStyleOf(_pen.brush(), logicalPath.boundingRect()), std::nullopt});
    }

    FillStyle fillStyleOf(const QBrush& brush, const QRectF& objectBounds) const {
        const Qt::BrushStyle style = brush.style();
        if (style == Qt::LinearGradientPattern || style == Qt::RadialGradientPattern) {
            // The brush origin shifts the gradient in logical coordinates, before the world
            // transform acts. A plain colour has no position and ignores it.
            const QTransform world = QTransform::fromTranslate(_brushOrigin.x(), _brushOrigin.y()) * _world;
            return gradientFill(brush, objectBounds, world, _opacity);
        }
        const QColor color = brush.color();
        return SolidFill{rgbOf(color), color.alphaF() * _opacity};
    }

    QPen _pen;
    QBrush _brush;
    QPointF _brushOrigin;
    QTransform _world;
    double _opacity = 1;
    bool _clipEnabled = false;
    // In device coordinates; meaningful only while _clipEnabled is set.
    QPainterPath _clip;
    std::vector<GraphicsItem> _items;
    int _skippedPictures = 0;
};

VectorRecorder::VectorRecorder()
    : _engine(std::make_unique<RecordingPaintEngine>()) {}

// Defined here, where RecordingPaintEngine is complete, as unique_ptr needs to delete it.
VectorRecorder::~VectorRecorder() = default;

// The painter borrows the engine; the recorder keeps ownership.
QPaintEngine* VectorRecorder::paintEngine() const {
    return _engine.get();
}

std::vector<GraphicsItem> VectorRecorder::takeItems() {
    return _engine->takeItems();
}

int VectorRecorder::skippedPictures() const {
    return _engine->skippedPictures();
}

int VectorRecorder::metric(PaintDeviceMetric metric) const {
    constexpr int kSide = 4096; // only a nominal size: the recording has no edges
    switch (metric) {
    case PdmWidth:
    case PdmHeight:
        return kSide;
    case PdmWidthMM:
    case PdmHeightMM:
        // The same side in millimetres at 96 dpi: 4096 / 96 * 25.4, in integers 1083. It must
        // agree with the resolution reported below.
        return kSide * 254 / 960;
    case PdmNumColors:
        return std::numeric_limits<int>::max();
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        // At 96 dpi one unit is a CSS pixel, so a 72 point font comes out 96 units high.
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
    }
    return 0;
}

// Draws the items in list order, later ones over earlier ones. The recorder gives an item either a
// fill or a line; if both were set, the fill would win and the line be ignored.
void VectorRecorder::replay(const std::vector<GraphicsItem>& items, Graphics& graphics) {
    for (const GraphicsItem& item : items) {
        if (item.fill) {
            // Resets the line style first, so the filled path is not drawn with one set earlier on
            // `graphics`.
            graphics.lineStyle();
            if (const auto* solid = std::get_if<SolidFill>(&*item.fill))
                graphics.beginFill(solid->color, solid->alpha);
            else
                graphics.beginGradientFill(std::get<GradientFill>(*item.fill));
            graphics.drawPath(item.path);
            // Ends the fill per item, so each path is filled by itself with its own style.
            graphics.endFill();
        } else if (item.line) {
            graphics.lineStyle(item.line->thickness, item.line->color, item.line->alpha);
            graphics.drawPath(item.path);
            // Resets the style again, so the line does not carry over to what is drawn after the
            // replay.
            graphics.lineStyle();
        }
    }
}

} // namespace platform
