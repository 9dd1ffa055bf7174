#include "app/view/PaintTool.h"

#include "app/events/EditViewEvent.h"
#include "app/lib/utils/Devices.h"
#include "app/view/ColourSelection.h"
#include "app/view/EditView.h"
#include "app/view/EditViewStroke.h"
#include "platform/device/DeviceServices.h"
#include "platform/display/Runtime.h"
#include "platform/display/Stage.h"
#include "platform/events/MouseEvent.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace app {

PaintTool::PaintTool(EditView& canvas, Effect effect)
    : _canvas(canvas)
    , _effect(effect)
    , _selection(canvas) {}

void PaintTool::press(platform::MouseEvent& event) {
    // 1. The press is the canvas's alone.
    event.stopPropagation();
    _canvas.layers().cacheGreyLayer(true);
    // A second press soon after the first is a double tap.
    _canvas.timing().checkDoubleTap();
    _paintTriggered = false;
    // Shift, or the panel's one-tap switch, makes the press a colour
    // selection instead of the start of a stroke.
    if (event.shiftKey || _canvas.selectsColourNext()) {
        _prevMouse.reset();
        selectColour(event);
        return;
    }
    // Remember where the stroke may begin.
    _prevMouse = QPointF(event.stageX, event.stageY);
    startSmartStroke(event);
    _touchStroke = event.source == platform::PointerSource::Touch;
    if (_touchStroke && !_canvas.isFading() && _canvas.greyImage()->bitmapData())
        _canvas.loupe()->show(_canvas, *_prevMouse);
}

void PaintTool::selectColour(const platform::MouseEvent& press) {
    if (!_selection.select(QPointF(press.stageX, press.stageY), _effect == Effect::Cover)) return;
    // The switch is for one tap; a Shift+click leaves it as it was.
    if (_canvas.selectsColourNext()) _canvas.selectColourUsed();
}

void PaintTool::move(platform::MouseEvent& event) {
    // Only a press on the canvas, after the fade, with a photo and a brush, draws.
    const auto& brush = _canvas.currentBrush();
    if (!_prevMouse || _canvas.isFading() || !_canvas.greyImage()->bitmapData() || !brush) return;
    const QPointF point(event.stageX, event.stageY);
    // 2. A tenth of an inch on screen, whatever the zoom, starts the stroke;
    // the stretch before it is not painted.
    if (!_paintTriggered && EditViewStroke::passesTrigger(*_prevMouse, point, screenDpi(), _canvas.zoom())) {
        _paintTriggered = true;
        if (Devices::onAndroid()) setAppFrameRate(EditView::kPaintingFrameRate);
        _prevMouse = point;
    }
    // Until then the move is the canvas's alone.
    if (!_paintTriggered) {
        event.stopImmediatePropagation();
        if (_touchStroke) _canvas.loupe()->show(_canvas, point);
        return;
    }
    // Stamp the brush along the way from the last point, spaced by its width.
    const std::vector<QPointF> points = EditViewStroke::stampPoints(*_prevMouse, point, brush->width());
    _prevMouse = point;
    stamp(points);
    if (_touchStroke) _canvas.loupe()->show(_canvas, point);
}

void PaintTool::stamp(const std::vector<QPointF>& screenPoints) {
    const platform::DisplayObjectPtr& artwork = _canvas.currentBrush()->sprite();
    if (!artwork) return;
    EditViewLayers& layers = _canvas.layers();
    const double scale = EditViewStroke::stampScale(_canvas.currentBrushSize());
    for (const QPointF& point : screenPoints) {
        const QTransform transform =
            EditViewStroke::stampTransform(artwork->scaleX(), artwork->scaleY(), scale, _canvas.zoom(),
                                           layers.eraseBitmap()->globalToLocal(point));
        if (const platform::Status drawn = layers.mask().stamp(*artwork, transform, &layers.similarity());
            !drawn) {
            qWarning().noquote() << "[EditView] A stamp could not be drawn:" << drawn.error();
            return;
        }
    }
}

void PaintTool::startSmartStroke(const platform::MouseEvent& press) {
    ColourSimilarity& similarity = _canvas.layers().similarity();
    similarity.end();
    const double chosen = _canvas.currentTolerance();
    const double tolerance = chosen > 0 ? chosen : press.altKey ? EditView::kAltTolerance : 0;
    if (!(tolerance > 0)) return;
    if (const platform::Status started =
            ColourSelection::takeReference(_canvas, QPointF(press.stageX, press.stageY), tolerance);
        !started)
        qWarning().noquote() << "[EditView] The stroke paints without colour weighting:" << started.error();
}

void PaintTool::release(platform::MouseEvent&) {
    _prevMouse.reset();
    _canvas.layers().similarity().end();
    // A stroke that painted merges into the mask, softened where it went.
    if (_paintTriggered) _canvas.layers().mask().soften(commitStroke());
    // Back to the idle frame rate for the next stroke.
    _paintTriggered = false;
    setAppFrameRate(EditView::kFrameRate);
    _touchStroke = false;
    _canvas.loupe()->hide();
    // A peek asked for during the stroke shows now.
    _canvas.peek().refresh();
}

QRect PaintTool::commitStroke() {
    // The stroke shows at 0.75 while drawn but is merged at full strength:
    // the merge reads the stroke's pixels, not the layer that shows them.
    const QRect changed = _canvas.layers().mask().commitStroke(_effect == Effect::Cover);
    EditViewEvent announced(EditViewEvent::MASK_CHANGED);
    _canvas.dispatchEvent(announced);
    return changed;
}

void PaintTool::wheel(const platform::MouseEvent& event) {
    _canvas.panZoom().wheelPanned(event);
}

double PaintTool::screenDpi() {
    const platform::DeviceServices* device = platform::DeviceServices::current();
    const double dpi = device ? device->screenDpi() : EditView::kFallbackDpi;
    return std::isfinite(dpi) && dpi > 0 ? dpi : EditView::kFallbackDpi;
}

void PaintTool::setAppFrameRate(double framesPerSecond) {
    if (platform::Stage* surface = _canvas.stage()) {
        surface->setFrameRate(framesPerSecond);
    } else if (platform::Runtime* runtime = platform::Runtime::current()) {
        runtime->stage().setFrameRate(framesPerSecond);
    }
}

} // namespace app
