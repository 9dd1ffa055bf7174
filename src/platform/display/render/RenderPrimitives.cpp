/*
 * Paints what a display object draws itself, and answers questions the renderer asks before
 * painting. drawOwnContent splits the colours into an opacity for the painter and a transform for
 * brushes, pens and pixels, lays down the opaque background, then hands over to the vector, bitmap
 * or text routine. The query functions inspect the object without painting, so that the renderer
 * can choose whether to group a blend, when to pay the fill it owes under a target, and which part
 * of that fill to leave out. Their answers have to agree with what drawOwnContent then paints.
 */
#include "platform/display/render/RenderPrimitives.h"

#include "platform/display/BitmapView.h"
#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/display/TextField.h"
#include "platform/display/render/PictureDraw.h"
#include "platform/display/render/RenderCache.h"
#include "platform/display/render/RenderColor.h"

#include <QFontMetricsF>

#include <algorithm>

namespace platform {
namespace {

// Null means that the object holds no vector drawing; callers then go on to try it as a bitmap or
// a text.
const Graphics* graphicsOf(const DisplayObject& object) {
    if (const auto* sprite = dynamic_cast<const Sprite*>(&object)) return &sprite->graphics();
    if (const auto* shape = dynamic_cast<const Shape*>(&object)) return &shape->graphics();
    return nullptr;
}

void drawGraphics(QPainter& painter, const Graphics& graphics, const SplitColorTransform& colors) {
    // setOpacity replaces the painter's value instead of multiplying into it, so whatever an
    // earlier object left there has no effect.
    painter.setOpacity(colors.opacity);
    // Edges smoothed or not, as the renderer set the painter up.
    for (const auto& item : graphics.items()) {
        // An item with a fill is never stroked here, even if it also has a line; one with neither
        // draws nothing.
        if (item.fill)
            painter.fillPath(item.path, transformBrush(item.brush(), colors.colors));
        else if (item.line)
            painter.strokePath(item.path, transformPen(item.line->pen(), colors.colors));
    }
}

void drawBitmap(QPainter& painter, const BitmapView& view, const SplitColorTransform& colors, bool smoothing,
                RenderCache& cache, const PaintBands& bands) {
    const BitmapPtr& bitmap = view.bitmapData();
    if (!bitmap || bitmap->isEmpty()) return;
    // Fully transparent pixels change nothing, unless the transform lifts their alpha.
    const bool liftsAlpha = colors.colors.alphaOffset > 0;
    // The cached area describes the bitmap before recolouring. With a positive alpha offset,
    // pixels outside it can become visible, so the whole bitmap is taken.
    const QRect drawn = liftsAlpha ? bitmap->rect() : cache.drawnArea(bitmap);
    if (drawn.isEmpty()) return;
    QImage recoloured;
    // Stays null when opacity alone is enough, and the bitmap's own pixels are then used. It is
    // declared out here because `image` may refer to it until the drawing ends.
    if (!colors.opacityOnly()) recoloured = cache.recoloured(bitmap, colors.colors);
    const QImage& image = recoloured.isNull() ? bitmap->premultiplied() : recoloured;

    painter.setOpacity(colors.opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothing && view.smoothing());
    // A recoloured copy may have been made translucent.
    const QRect opaque = recoloured.isNull() && cache.opaque(bitmap) ? bitmap->rect() : QRect();
    // Under a turn QPainter draws a part of a picture with edges of its own,
    // so only a scaled or moved bitmap is cut to its drawn part.
    if (drawn == bitmap->rect() || painter.transform().type() > QTransform::TxScale) {
        // True means the pixels are already down. Otherwise QPainter draws them band by band,
        // which needs the area in device pixels, hence the mapping below.
        if (drawPictureDirect(painter, bands, image, bitmap->rect(), opaque)) return;
        const QRectF area = painter.transform().mapRect(QRectF(bitmap->rect()));
        paintInBands(painter, bands, area, [&](QPainter& band) { band.drawImage(QPointF(0, 0), image); });
        return;
    }
    // A transparent border pixel keeps a smoothed edge as the whole picture would give it.
    const QRect border = drawn.adjusted(-1, -1, 1, 1) & bitmap->rect();
    // For a 10 by 10 bitmap with drawn pixels in a 4 by 4 square at (3, 3), `border` is 6 by 6 at
    // (2, 2). With that square at (0, 0), the cut to the bitmap leaves 5 by 5 at (0, 0).
    if (drawPictureDirect(painter, bands, image, border)) return;
    const QRectF part(border);
    paintInBands(painter, bands, painter.transform().mapRect(part),
                 [&](QPainter& band) { band.drawImage(part, image, part); });
}

// The selected characters of each line on a band of the text's colour, faint
// enough that the text stays readable over it.
void drawSelection(QPainter& painter, const TextField& field) {
    constexpr double kSelectionOpacity = 0.35;
    const int begin = field.selectionBeginIndex();
    const int end = field.selectionEndIndex();
    const QFontMetricsF metrics(field.font());
    const QColor band = painter.pen().color();
    const double opacity = painter.opacity();
    // Multiplied into the text's opacity, so a field at 0.5 gets a band at 0.175.
    painter.setOpacity(opacity * kSelectionOpacity);
    for (const auto& line : field.layout()) {
        // Both ends become offsets within the line. With a selection of 12 to 20 and a line of 5
        // characters starting at 10, they are 2 and 5. With a selection of 2 to 6 they are 0 and
        // -4, and the line is skipped.
        const int from = std::max(begin, line.start) - line.start;
        const int to = std::min(end, line.start + static_cast<int>(line.text.size())) - line.start;
        if (from >= to) continue;
        const double left = line.x + metrics.horizontalAdvance(line.text.left(from));
        const double right = line.x + metrics.horizontalAdvance(line.text.left(to));
        painter.fillRect(QRectF(left, line.y, right - left, line.height), band);
    }
    // The text is drawn next with the painter's opacity, so the band's must not stay.
    painter.setOpacity(opacity);
}

// A steady bar, a unit wide, before the character at the caret, in the text's colour.
void drawCaret(QPainter& painter, const TextField& field) {
    const auto& lines = field.layout();
    if (lines.empty()) return;
    const int caret = field.caretIndex();
    auto line = lines.begin();
    // Finds the last line that starts at or before the caret. With lines starting at 0, 6 and 12,
    // a caret at 6 stands at the head of the second line, and one at 20 goes to the last.
    for (auto next = line + 1; next != lines.end() && next->start <= caret; ++next)
        line = next;
    // A caret past the line's end takes the whole text, as left() stops at its length; one before
    // the first line's start takes none.
    const QString before = line->text.left(std::max(0, caret - line->start));
    const double x = line->x + QFontMetricsF(field.font()).horizontalAdvance(before);
    painter.fillRect(QRectF(x, line->y, 1, line->height), painter.pen().color());
}

void drawText(QPainter& painter, const TextField& field, const SplitColorTransform& colors) {
    const auto& lines = field.layout();
    const TextFormat& format = field.textFormat();
    painter.setOpacity(colors.opacity);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(field.font());
    // Set before the selection and caret are drawn, as both read their colour from this pen.
    painter.setPen(transformColor(QColor(QRgb(format.color | 0xFF000000u)), colors.colors));
    // The box shows only what fits in it.
    const QRectF box(0, 0, field.width(), field.height());
    const bool overflows = field.textWidth() + 2 * TextField::kGutter > box.width() ||
                           field.textHeight() + 2 * TextField::kGutter > box.height();
    if (overflows) {
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
    }
    const bool editing = field.type() == TextFieldType::Input && field.hasFocus();
    // Drawn before the text so that the characters lie over the band; equal indices mean that
    // nothing is selected.
    if (editing && field.selectionBeginIndex() != field.selectionEndIndex()) drawSelection(painter, field);
    for (const auto& line : lines)
        if (!line.text.isEmpty()) painter.drawText(QPointF(line.x, line.baseline), line.text);
    if (editing) drawCaret(painter, field);
    if (overflows) painter.restore();
}

// The object must have an opaque background, as the value is read unchecked; drawOwnContent tests
// for it first.
void drawOpaqueBackground(QPainter& painter, const DisplayObject& object, const SplitColorTransform& colors) {
    const QRectF area = object.getRect(&object);
    if (area.isEmpty()) return;
    painter.setOpacity(colors.opacity);
    painter.fillRect(area,
                     transformColor(QColor(QRgb(*object.opaqueBackground() | 0xFF000000u)), colors.colors));
}

} // namespace

bool drawsOnePrimitive(const DisplayObject& object) {
    if (object.opaqueBackground()) return false;
    if (dynamic_cast<const BitmapView*>(&object) || dynamic_cast<const TextField*>(&object)) return true;
    if (const auto* container = dynamic_cast<const DisplayObjectContainer*>(&object);
        container && container->numChildren() > 0)
        return false;
    const Graphics* graphics = graphicsOf(object);
    // An empty drawing counts too. An object that is neither vector, bitmap nor text gives false,
    // so the renderer groups it under a blend mode.
    return graphics && graphics->items().size() <= 1;
}

// Whether a drawing step through `colors` leaves some pixel changed: not a
// solid fill or line that stays fully transparent (as an invisible box laid
// out to take presses is).
bool drawsPixels(const GraphicsItem& item, const ChannelTransform& colors) {
    if (item.fill) {
        const QBrush brush = transformBrush(item.brush(), colors);
        return brush.style() != Qt::SolidPattern || brush.color().alpha() > 0;
    }
    if (!item.line) return false;
    const QPen pen = transformPen(item.line->pen(), colors);
    return pen.brush().style() != Qt::SolidPattern || pen.color().alpha() > 0;
}

// The renderer pays its owed fill when this is true. A wrong true only pays it early, but a wrong
// false would let the fill land later on top of what was drawn. Bitmaps and texts are therefore
// counted without looking at their pixels or letters.
bool drawsOwnPixels(const DisplayObject& object, const ChannelTransform& colors) {
    if (object.opaqueBackground()) return true;
    if (const Graphics* graphics = graphicsOf(object)) {
        // The same split as in drawOwnContent, so the brushes and pens tested are those that
        // drawGraphics paints with.
        const SplitColorTransform split = splitOpacity(colors);
        return std::any_of(graphics->items().begin(), graphics->items().end(),
                           [&](const GraphicsItem& item) { return drawsPixels(item, split.colors); });
    }
    if (const auto* view = dynamic_cast<const BitmapView*>(&object))
        return view->bitmapData() && !view->bitmapData()->isEmpty();
    return dynamic_cast<const TextField*>(&object) != nullptr;
}

// Children are not looked at; the renderer still visits them after skipping the background.
bool drawsOnlyBackground(const DisplayObject& object) {
    if (!object.opaqueBackground()) return false;
    if (const Graphics* graphics = graphicsOf(object)) return graphics->isEmpty();
    return !dynamic_cast<const BitmapView*>(&object) && !dynamic_cast<const TextField*>(&object);
}

std::optional<QRect> opaqueCover(const DisplayObject& object, const QTransform& toDevice,
                                 const ChannelTransform& colors, const QRect& clip, RenderCache& cache) {
    const auto* view = dynamic_cast<const BitmapView*>(&object);
    if (!view || !view->bitmapData() || view->bitmapData()->isEmpty()) return std::nullopt;
    const SplitColorTransform split = splitOpacity(colors);
    // The caller leaves the fill out under the returned pixels, so claiming too many would leave
    // old contents showing. Recolouring is ruled out as well as translucency, because it can
    // change a pixel's alpha.
    if (!split.opacityOnly() || split.opacity < 1 || !cache.opaque(view->bitmapData())) return std::nullopt;
    const QRect covered = wholePixelsCovered(toDevice, view->bitmapData()->rect(), clip);
    if (covered.isEmpty()) return std::nullopt;
    return covered;
}

void drawOwnContent(QPainter& painter, const DisplayObject& object, const ChannelTransform& colors,
                    bool smoothing, RenderCache& cache, const PaintBands& bands) {
    const SplitColorTransform split = splitOpacity(colors);
    if (object.opaqueBackground()) drawOpaqueBackground(painter, object, split);
    // The first kind that matches is the only one drawn, and an object of none of these kinds
    // shows just its background.
    if (const Graphics* graphics = graphicsOf(object)) {
        if (!graphics->isEmpty()) drawGraphics(painter, *graphics, split);
    } else if (const auto* view = dynamic_cast<const BitmapView*>(&object)) {
        drawBitmap(painter, *view, split, smoothing, cache, bands);
    } else if (const auto* field = dynamic_cast<const TextField*>(&object)) {
        drawText(painter, *field, split);
    }
}

} // namespace platform
