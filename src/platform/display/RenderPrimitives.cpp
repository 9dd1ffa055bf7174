/*
 * Paints one display object's own content, without its children, onto a QPainter. drawOwnContent
 * splits the colour transform into an opacity, which goes to the painter, and the remaining
 * colours, which go into brushes, pens or a recoloured bitmap; it then picks the helper by the
 * object's dynamic type. The helpers leave their opacity, hints, font and pen set on the painter,
 * so each sets what it needs. drawsOnePrimitive looks at the same types to classify an object
 * without painting it.
 */
#include "platform/display/RenderPrimitives.h"

#include "platform/display/BitmapView.h"
#include "platform/display/RenderCache.h"
#include "platform/display/RenderColor.h"
#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/display/TextField.h"

namespace platform {
namespace {

const Graphics* graphicsOf(const DisplayObject& object) {
    if (const auto* sprite = dynamic_cast<const Sprite*>(&object)) return &sprite->graphics();
    if (const auto* shape = dynamic_cast<const Shape*>(&object)) return &shape->graphics();
    return nullptr;
}

// Items are painted in list order, later ones on top. The opacity applies to each item separately:
// at 0.5, two overlapping opaque items hide 0.75 of what lies behind them, not half.
void drawGraphics(QPainter& painter, const Graphics& graphics, const SplitColorTransform& colors) {
    painter.setOpacity(colors.opacity);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const auto& item : graphics.items()) {
        if (item.fill)
            painter.fillPath(item.path, transformBrush(item.brush(), colors.colors));
        else if (item.line)
            painter.strokePath(item.path, transformPen(item.line->pen(), colors.colors));
    }
}

void drawBitmap(QPainter& painter, const BitmapView& view, const SplitColorTransform& colors, bool smoothing,
                RenderCache& cache) {
    const BitmapPtr& bitmap = view.bitmapData();
    if (!bitmap || bitmap->isEmpty()) return;
    painter.setOpacity(colors.opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothing && view.smoothing());
    // When only opacity changes, the painter's setting is enough and the cache is left alone.
    if (!colors.opacityOnly()) {
        const QImage recoloured = cache.recoloured(bitmap, colors.colors);
        // A null picture means the recolouring failed; the bitmap is then drawn in its own colours
        // rather than not at all.
        if (!recoloured.isNull()) {
            painter.drawImage(QPointF(0, 0), recoloured);
            return;
        }
    }
    painter.drawImage(QPointF(0, 0), bitmap->premultiplied());
}

void drawText(QPainter& painter, const TextField& field, const SplitColorTransform& colors) {
    const auto& lines = field.layout();
    const TextFormat& format = field.textFormat();
    painter.setOpacity(colors.opacity);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(field.font());
    painter.setPen(transformColor(QColor(QRgb(format.color | 0xFF000000u)), colors.colors));
    // The box shows only what fits in it.
    const QRectF box(0, 0, field.width(), field.height());
    // The text must fit together with a gutter on both sides. Clipping is set up only on overflow,
    // and intersecting keeps a clip the painter already has.
    const bool overflows = field.textWidth() + 2 * TextField::kGutter > box.width() ||
                           field.textHeight() + 2 * TextField::kGutter > box.height();
    if (overflows) {
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
    }
    for (const auto& line : lines)
        if (!line.text.isEmpty()) painter.drawText(QPointF(line.x, line.baseline), line.text);
    if (overflows) painter.restore();
}

// Requires opaqueBackground() to hold a value, as it is dereferenced below; drawOwnContent checks
// that first.
void drawOpaqueBackground(QPainter& painter, const DisplayObject& object, const SplitColorTransform& colors) {
    const QRectF area = object.getRect(&object);
    if (area.isEmpty()) return;
    painter.setOpacity(colors.opacity);
    painter.fillRect(area,
                     transformColor(QColor(QRgb(*object.opaqueBackground() | 0xFF000000u)), colors.colors));
}

} // namespace

// A background is a layer of its own, so it rules the object out at once. An empty drawing passes,
// as zero items is also at most one; an object of some other type has no graphics and fails.
bool drawsOnePrimitive(const DisplayObject& object) {
    if (object.opaqueBackground()) return false;
    if (dynamic_cast<const BitmapView*>(&object) || dynamic_cast<const TextField*>(&object)) return true;
    if (const auto* container = dynamic_cast<const DisplayObjectContainer*>(&object);
        container && container->numChildren() > 0)
        return false;
    const Graphics* graphics = graphicsOf(object);
    return graphics && graphics->items().size() <= 1;
}

void drawOwnContent(QPainter& painter, const DisplayObject& object, const ColorTransform& colors,
                    bool smoothing, RenderCache& cache) {
    const SplitColorTransform split = splitOpacity(colors);
    if (object.opaqueBackground()) drawOpaqueBackground(painter, object, split);
    // A sprite or shape ends the chain here even when its drawing is empty.
    if (const Graphics* graphics = graphicsOf(object)) {
        if (!graphics->isEmpty()) drawGraphics(painter, *graphics, split);
    } else if (const auto* view = dynamic_cast<const BitmapView*>(&object)) {
        drawBitmap(painter, *view, split, smoothing, cache);
    } else if (const auto* field = dynamic_cast<const TextField*>(&object)) {
        drawText(painter, *field, split);
    }
}

} // namespace platform
