#pragma once

#include <QBrush>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QTransform>

#include <cmath>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace platform {

class DisplayObject;

// A gradient fill as the drawing API describes it: colours (0xRRGGBB) with
// their alphas (0..1) at ratios (0..255) along the gradient, laid out on the
// gradient square from −819.2 to 819.2 mapped by `matrix` (see box()).
struct GradientFill {
    enum class Type { Linear, Radial };
    enum class Spread { Pad, Reflect, Repeat };

    Type type = Type::Linear;
    std::vector<std::uint32_t> colors;
    std::vector<double> alphas;
    std::vector<int> ratios;
    QTransform matrix;
    Spread spread = Spread::Pad;
    // Radial only: the focal point along the x axis, −1 to 1 of the radius.
    double focalPointRatio = 0;

    // The matrix that fits the gradient square to a width × height box at
    // (tx, ty), turned by `rotation` radians.
    static QTransform box(double width, double height, double rotation = 0, double tx = 0, double ty = 0);

    // The same gradient as a Qt brush.
    QBrush brush() const;
};

struct SolidFill {
    std::uint32_t color = 0; // 0xRRGGBB
    double alpha = 1;
};

using FillStyle = std::variant<SolidFill, GradientFill>;

struct LineStyle {
    double thickness = 0;    // 0 is a hairline
    std::uint32_t color = 0; // 0xRRGGBB
    double alpha = 1;

    QPen pen() const;
};

// One drawing step as recorded: a filled area or a stroked outline, in the
// owner's own coordinates. Items paint in list order.
struct GraphicsItem {
    QPainterPath path;
    // Exactly one of the two is set.
    std::optional<FillStyle> fill;
    std::optional<LineStyle> line;

    QBrush brush() const; // the fill as a brush; Qt::NoBrush for an outline
};

// The vector drawing of a Sprite or Shape, recorded as paths with their fill
// and line styles for the renderer, and used for bounds and hit tests.
//
// Drawing follows the usual drawing API: beginFill starts a filled area that
// collects the shapes and segments drawn until endFill or the next beginFill;
// segments drawn with a line style are also stroked. Fills use the even-odd
// rule unless a path drawn with drawPath says otherwise. Every change marks
// the owner as changed.
class Graphics {
public:
    explicit Graphics(DisplayObject& owner)
        : _owner(owner) {}
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    void clear();

    void beginFill(std::uint32_t color, double alpha = 1);
    void beginGradientFill(GradientFill gradient);
    void endFill();
    // A thickness of NaN turns lines off; 0 draws hairlines.
    void lineStyle(double thickness = std::nan(""), std::uint32_t color = 0, double alpha = 1);

    void moveTo(double x, double y);
    void lineTo(double x, double y);

    void drawRect(double x, double y, double width, double height);
    // ellipseWidth/ellipseHeight are the corner ellipse's full size; a NaN
    // height takes the width.
    void drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
                       double ellipseHeight = std::nan(""));
    void drawCircle(double x, double y, double radius);
    void drawEllipse(double x, double y, double width, double height);
    // A whole path in one step (as the vector asset loader produces them),
    // filled and stroked with the current styles; its own fill rule holds.
    void drawPath(const QPainterPath& path);

    const std::vector<GraphicsItem>& items() const { return _items; }
    bool isEmpty() const { return _items.empty(); }

    // In the owner's coordinates: with lines, or the fills' geometry alone.
    std::optional<QRectF> bounds(bool includeLines = true) const;
    // Whether the point lies in a filled area or on a line (shape), or in the bounds.
    bool hitTest(QPointF point, bool shapeFlag) const;

private:
    void addShape(const QPainterPath& shape);
    template <typename AddSegment>
    void addSegment(QPointF end, AddSegment&& add);
    // The items being drawn into, made on first use; openPaths() makes both.
    std::optional<std::size_t> currentFillIndex();
    std::optional<std::size_t> currentLineIndex();
    std::vector<QPainterPath*> openPaths();
    void endCurrentItems();
    void changed();

    DisplayObject& _owner;
    std::vector<GraphicsItem> _items;
    std::optional<FillStyle> _fill;
    std::optional<LineStyle> _line;
    // Indices into _items of the fill and the outline being drawn, if any.
    std::optional<std::size_t> _fillItem;
    std::optional<std::size_t> _lineItem;
    QPointF _pen;       // the current drawing position
    QPointF _fillStart; // where the current fill's open outline began
};

} // namespace platform
