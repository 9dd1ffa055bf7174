#include "app/view/EditView.h"

#include "app/assets/Brushes.h"
#include "app/data/ToolTypes.h"
#include "app/events/EditViewEvent.h"
#include "app/lib/utils/Devices.h"
#include "app/view/EditViewZoom.h"
#include "app/view/MainView.h"
#include "platform/device/DeviceServices.h"
#include "platform/display/Runtime.h"
#include "platform/display/Stage.h"
#include "platform/events/MouseEvent.h"
#include "platform/events/TransformGestureEvent.h"

#include <QDebug>

#include <cmath>

namespace app {
namespace {

// A fully transparent filled rectangle: it gives a container its extent and
// takes pointer hits without drawing anything.
void drawTransparentBox(platform::Graphics& graphics, double width, double height) {
    graphics.clear();
    graphics.beginFill(0x000000, 0);
    graphics.drawRect(0, 0, width, height);
    graphics.endFill();
}

} // namespace

EditView::EditView()
    : _scrollPane(std::make_shared<platform::TouchScrollPane>())
    , _moveContainer(std::make_shared<platform::Sprite>())
    , _drawContainer(std::make_shared<platform::Sprite>())
    , _greyImage(std::make_shared<Image>())
    , _image(std::make_shared<Image>())
    , _maskBitmap(std::make_shared<platform::BitmapView>(nullptr, true))
    , _eraseBitmap(std::make_shared<platform::BitmapView>(nullptr, true))
    , _scratchLayer(std::make_shared<platform::Sprite>())
    , _currentBrush(Brushes::getBrush(Brushes::ROUND, kInitialBrushSize))
    , _peek(*this)
    , _hand(*this,
            [this] {
                arrangeForTool();
                refreshAids();
            })
    , _loupe(std::make_shared<Loupe>()) {
    _greyImage->setClipEdges(false);
    _image->setClipEdges(false);
    _maskBitmap->setVisible(false);
    _maskBitmap->setAlpha(EDIT_MASK_ALPHA);
    _eraseBitmap->setAlpha(ERASE_MASK_ALPHA);

    _drawContainer->addChild(_greyImage);
    _drawContainer->addChild(_image);
    _drawContainer->addChild(_maskBitmap);
    _drawContainer->addChild(_eraseBitmap);
    _moveContainer->addChild(_drawContainer);
    _scrollPane->setContent(_moveContainer);
    addChild(_scrollPane);
    _hover = std::make_unique<BrushHover>(*this);
    setCurrentTool(ToolTypes::COLOR);

    using platform::MouseEvent;
    _listeners.push_back(
        _scratchLayer->connect<MouseEvent>(MouseEvent::MOUSE_DOWN, [this](MouseEvent& e) { pressed(e); }));
    _listeners.push_back(_moveContainer->connect<MouseEvent>(MouseEvent::MOUSE_DOWN,
                                                             [this](MouseEvent&) { checkDoubleTap(); }));
    _listeners.push_back(_moveContainer->connect<MouseEvent>(MouseEvent::MOUSE_WHEEL,
                                                             [this](MouseEvent& e) { wheelTurned(e); }));
    // Ctrl + wheel zooms with a painting tool too.
    _listeners.push_back(_scratchLayer->connect<MouseEvent>(MouseEvent::MOUSE_WHEEL, [this](MouseEvent& e) {
        if (e.ctrlKey) wheelTurned(e);
    }));
    _listeners.push_back(
        connect<platform::TransformGestureEvent>(platform::TransformGestureEvent::GESTURE_ZOOM,
                                                 [this](platform::TransformGestureEvent& e) { pinched(e); }));
}

EditView::~EditView() = default;

// ---- New photo ----------------------------------------------------------------------------

void EditView::setBitmapData(platform::BitmapPtr workingCopy) {
    _pictures.setSource(std::move(workingCopy));
    if (!_pictures.source()) {
        _similarity.setPicture(nullptr, {});
        _image->setBitmapData(nullptr);
        _greyImage->setBitmapData(nullptr);
        resetScrollpane();
        return;
    }
    // 1.–3. The colour layer shows the working copy as it came; the grey layer
    // the filtered source, unblurred and at neutral contrast.
    _image->setBitmapData(_pictures.colorData());
    _greyImage->setBitmapData(_pictures.greyData());

    // 4. The whole photo in colour.
    _image->setAlpha(1);
    const auto& inner = _image->bitmap();
    inner->setMask(nullptr);

    // 5.–6. The mask, its softened copy and the stroke layer, at half the
    // displayed picture's size.
    const QSize maskSize(static_cast<int>(_image->width() * maskScale),
                         static_cast<int>(_image->height() * maskScale));
    if (const platform::Status made = _mask.reset(maskSize); !made) {
        qWarning().noquote() << "[EditView] No mask for the photo:" << made.error();
        _mask.clear();
    }
    _maskBitmap->setBitmapData(_mask.softened());
    _maskBitmap->setAlpha(EDIT_MASK_ALPHA);
    _maskBitmap->setVisible(false);
    // Masking by per-pixel alpha needs both sides drawn as cached bitmaps.
    _maskBitmap->setCacheAsBitmap(true);
    inner->setCacheAsBitmap(true);
    cacheGreyLayer(true);
    _eraseBitmap->setBitmapData(_mask.strokeData());
    _similarity.setPicture(_pictures.source(), _mask.size());

    // Place the mask, show the whole picture at zoom 1, let it scroll both ways and fade to grey.
    positionMask();
    resetScrollpane();
    _scrollPane->setScrollDirection(platform::ScrollDirection::Both);
    startFade();
}

void EditView::startFade() {
    platform::Runtime* runtime = platform::Runtime::current();
    if (!runtime) {
        // Without a frame clock nothing could ever end the fade: go straight to its end.
        qWarning() << "[EditView] No runtime to fade the photo in";
        endFade();
        return;
    }
    if (!_fade) {
        _fade = std::make_unique<platform::Tween>(runtime->frameTicker(), kFadeSeconds);
        _fade->setDelay(kFadeDelaySeconds);
        _fade->setOnComplete([this] { endFade(); });
    }
    _fading = true;
    _fade->setValue(platform::TweenProperty::alpha(_image), 0);
}

void EditView::endFade() {
    showNormalComposition();
    _maskBitmap->setVisible(true);
    _fading = false;
    // The tool bar may be showing red mode already; the canvas follows it
    // rather than leave the two disagreeing.
    if (_editMode) showRedMode();
}

// ---- Background and colour ----------------------------------------------------------------

void EditView::cacheGreyLayer(bool cache) {
    if (const auto& inner = _greyImage->bitmap()) inner->setCacheAsBitmap(cache);
}

void EditView::setCurrentFilter(const QString& filter) {
    cacheGreyLayer(false);
    _pictures.setFilter(filter);
}

int EditView::blur() const {
    const double amount = _pictures.blurAmount();
    return std::isfinite(amount) ? static_cast<int>(amount) : 0;
}

void EditView::setBlur(int amount) {
    cacheGreyLayer(false);
    _pictures.setBlurAmount(amount * MainView::viewScale);
}

void EditView::setContrast(double contrast) {
    cacheGreyLayer(false);
    _pictures.setContrast(contrast);
}

void EditView::setCurrentColor(double color) {
    cacheGreyLayer(true);
    _pictures.setColor(color);
    if (_pictures.colorData() && _image->bitmapData() != _pictures.colorData())
        _image->setBitmapData(_pictures.colorData());
}

void EditView::setCurrentTint(double tint) {
    cacheGreyLayer(true);
    _pictures.setTint(tint);
    if (_pictures.colorData() && _image->bitmapData() != _pictures.colorData())
        _image->setBitmapData(_pictures.colorData());
}

// ---- Mask and red mode ------------------------------------------------------------------

void EditView::setMaskData(platform::BitmapPtr mask) {
    _mask.setMaskData(mask);
}

void EditView::setBrushHardness(int hardness) {
    _mask.setHardness(hardness);
}

void EditView::positionMask() {
    const auto& inner = _image->bitmap();
    if (!inner || !inner->bitmapData()) return;
    const QRectF picture = inner->getBounds(_drawContainer.get());
    for (const auto& layer : {_maskBitmap, _eraseBitmap}) {
        layer->setPosition(picture.x(), picture.y());
        layer->setWidth(picture.width());
        layer->setHeight(picture.height());
    }
}

void EditView::setEditMode(bool on) {
    _editMode = on;
    if (on)
        showRedMode();
    else
        showNormalComposition();
}

void EditView::showRedMode() {
    if (const auto& inner = _image->bitmap()) inner->setMask(nullptr);
    _image->setAlpha(0);
    _maskBitmap->setAlpha(EDIT_MASK_ALPHA);
    // Presses land on the zoom container itself, never on the layers.
    _moveContainer->setMouseChildren(false);
}

void EditView::showNormalComposition() {
    _image->setAlpha(1);
    _maskBitmap->setAlpha(1);
    if (const auto& inner = _image->bitmap()) inner->setMask(_maskBitmap);
    _moveContainer->setMouseChildren(true);
}

// ---- Tool ---------------------------------------------------------------------------------

void EditView::setCurrentBrush(std::shared_ptr<Brush> brush) {
    _currentBrush = std::move(brush);
    refreshAids();
}

void EditView::setCurrentBrushSize(double size) {
    _currentBrushSize = size;
    refreshAids();
}

void EditView::setCurrentTool(const QString& tool) {
    _currentTool = tool;
    arrangeForTool();
    refreshAids();
}

const QString& EditView::activeTool() const {
    return _hand.active() ? ToolTypes::MOVE : _currentTool;
}

bool EditView::paintsNow() const {
    const QString& tool = activeTool();
    return sourceData() && (tool == ToolTypes::COLOR || tool == ToolTypes::ERASE);
}

void EditView::arrangeForTool() {
    if (activeTool() == ToolTypes::MOVE) {
        if (_scratchLayer->parent() == this) removeChild(_scratchLayer.get());
        // Panning and zooming reuse one picture of the layers.
        _moveContainer->setCacheAsBitmapMatrix(QTransform());
    } else {
        addChild(_scratchLayer);
        // Strokes change the layers: a cached picture would be drawn again on every stamp.
        _moveContainer->setCacheAsBitmapMatrix(std::nullopt);
    }
}

// ---- Painting aids -------------------------------------------------------------------------

std::optional<QTransform> EditView::brushFootprint() const {
    const platform::DisplayObjectPtr artwork = _currentBrush ? _currentBrush->sprite() : nullptr;
    if (!artwork || !_eraseBitmap->bitmapData()) return std::nullopt;
    const QTransform stamp =
        EditViewStroke::stampTransform(artwork->scaleX(), artwork->scaleY(),
                                       EditViewStroke::stampScale(_currentBrushSize), zoom(), QPointF());
    const QTransform onStage = stamp * _eraseBitmap->concatenatedMatrix();
    return QTransform(onStage.m11(), onStage.m12(), onStage.m21(), onStage.m22(), 0, 0);
}

void EditView::refreshAids() {
    // Called from the constructor's first tool choice, before the hover exists.
    if (_hover) _hover->refresh();
    _peek.refresh();
}

// ---- Strokes ------------------------------------------------------------------------------

void EditView::pressed(platform::MouseEvent& event) {
    // 1. The press is the canvas's alone.
    event.stopPropagation();
    cacheGreyLayer(true);
    // A second press soon after the first is a double tap.
    checkDoubleTap();
    // Remember where the stroke may begin.
    _isMouseDown = true;
    _prevMouse = QPointF(event.stageX, event.stageY);
    _paintTriggered = false;
    startSmartStroke(event);
    _touchStroke = event.source == platform::PointerSource::Touch;
    if (_touchStroke && !_fading && _greyImage->bitmapData()) _loupe->show(*this, *_prevMouse);
    // 4. The stroke follows the finger wherever it goes on the app surface.
    _stageListeners.clear();
    listenOnStage(platform::MouseEvent::MOUSE_MOVE, &EditView::pointerMoved);
    listenOnStage(platform::MouseEvent::MOUSE_UP, &EditView::released);
}

void EditView::listenOnStage(const QString& type, void (EditView::*handler)(platform::MouseEvent&)) {
    platform::Stage* surface = stage();
    if (!surface) return;
    // In the capture phase for reports aimed at anything on the stage, at the
    // target for reports aimed at the stage itself.
    _stageListeners.push_back(surface->connect<platform::MouseEvent>(
        type, [this, handler](platform::MouseEvent& e) { (this->*handler)(e); }, true));
    _stageListeners.push_back(
        surface->connect<platform::MouseEvent>(type, [this, handler](platform::MouseEvent& e) {
            if (e.eventPhase() == platform::EventPhase::AtTarget) (this->*handler)(e);
        }));
}

void EditView::pointerMoved(platform::MouseEvent& event) {
    // Only a press on the canvas, after the fade, with a photo and a brush, draws.
    if (!_isMouseDown || !_prevMouse || _fading || !_greyImage->bitmapData() || !_currentBrush) return;
    const QPointF point(event.stageX, event.stageY);
    // 2. A tenth of an inch on screen, whatever the zoom, starts the stroke;
    // the stretch before it is not painted.
    if (!_paintTriggered && EditViewStroke::passesTrigger(*_prevMouse, point, screenDpi(), zoom())) {
        _paintTriggered = true;
        if (Devices::onAndroid()) setAppFrameRate(kPaintingFrameRate);
        _prevMouse = point;
    }
    // Until then the move is the canvas's alone.
    if (!_paintTriggered) {
        event.stopImmediatePropagation();
        if (_touchStroke) _loupe->show(*this, point);
        return;
    }
    // Stamp the brush along the way from the last point, spaced by its width.
    const std::vector<QPointF> points =
        EditViewStroke::stampPoints(*_prevMouse, point, _currentBrush->width());
    _prevMouse = point;
    stamp(points);
    if (_touchStroke) _loupe->show(*this, point);
}

void EditView::stamp(const std::vector<QPointF>& screenPoints) {
    const platform::DisplayObjectPtr& artwork = _currentBrush->sprite();
    if (!artwork) return;
    const double scale = EditViewStroke::stampScale(_currentBrushSize);
    for (const QPointF& point : screenPoints) {
        const QTransform transform = EditViewStroke::stampTransform(
            artwork->scaleX(), artwork->scaleY(), scale, zoom(), _eraseBitmap->globalToLocal(point));
        if (const platform::Status drawn = _mask.stamp(*artwork, transform, &_similarity); !drawn) {
            qWarning().noquote() << "[EditView] A stamp could not be drawn:" << drawn.error();
            return;
        }
    }
}

void EditView::startSmartStroke(const platform::MouseEvent& press) {
    _similarity.end();
    const double tolerance = _colourTolerance > 0 ? _colourTolerance : press.altKey ? kAltTolerance : 0;
    if (!(tolerance > 0) || !_currentBrush || !_currentBrush->sprite()) return;
    const platform::DisplayObject& artwork = *_currentBrush->sprite();
    const QPointF at = _eraseBitmap->globalToLocal(QPointF(press.stageX, press.stageY));
    const QTransform transform = EditViewStroke::stampTransform(
        artwork.scaleX(), artwork.scaleY(), EditViewStroke::stampScale(_currentBrushSize), zoom(), at);
    const QRectF footprint = transform.mapRect(artwork.getBounds(&artwork));
    const double radius = std::min(footprint.width(), footprint.height()) / 2;
    if (const platform::Status started = _similarity.begin(at, radius, tolerance); !started)
        qWarning().noquote() << "[EditView] The stroke paints without colour weighting:" << started.error();
}

void EditView::released(platform::MouseEvent&) {
    // The stroke no longer follows the finger.
    _stageListeners.clear();
    _isMouseDown = false;
    _prevMouse.reset();
    _similarity.end();
    // A stroke that painted merges into the mask, softened where it went.
    if (_paintTriggered) _mask.soften(commitStroke());
    // Back to the idle frame rate for the next stroke.
    _paintTriggered = false;
    setAppFrameRate(kFrameRate);
    _touchStroke = false;
    _loupe->hide();
    // A peek asked for during the stroke shows now.
    _peek.refresh();
}

QRect EditView::commitStroke() {
    // The stroke shows at 0.75 while drawn but is merged at full strength:
    // the merge reads the stroke's pixels, not the layer that shows them.
    const QRect changed = _mask.commitStroke(_currentTool == ToolTypes::ERASE);
    EditViewEvent announced(EditViewEvent::MASK_CHANGED);
    dispatchEvent(announced);
    return changed;
}

// ---- Pan and zoom -------------------------------------------------------------------------

void EditView::setZoom(double scale) {
    const EditViewZoom::Step step = EditViewZoom::next(zoom(), scale);
    const double widthBefore = std::trunc(_moveContainer->width());
    _moveContainer->setScale(step.zoom);
    refreshAids();
    if (step.scalesOffsets && widthBefore > 0) {
        // The content point at the top-left corner of the view stays there.
        const double ratio = _moveContainer->width() / widthBefore;
        _scrollPane->setHorizontalScrollPosition(_scrollPane->horizontalScrollPosition() * ratio);
        _scrollPane->setVerticalScrollPosition(_scrollPane->verticalScrollPosition() * ratio);
    }
    _scrollPane->update();
}

void EditView::resetScrollpane() {
    _scrollPane->update();
    _scrollPane->setHorizontalScrollPosition(_drawContainer->x());
    _scrollPane->setVerticalScrollPosition(_drawContainer->y());
    _moveContainer->setScale(1);
    refreshAids();
}

void EditView::wheelTurned(const platform::MouseEvent& event) {
    // A sideways touchpad report turns no wheel.
    if (event.delta == 0) return;
    setZoom(EditViewZoom::wheelRequest(zoom(), event.delta));
}

void EditView::pinched(const platform::TransformGestureEvent& event) {
    if (activeTool() != ToolTypes::MOVE) return;
    const double now = nowMs();
    // The first report of every new pinch only starts the clock.
    const bool startsPinch = !_lastZoom || now - *_lastZoom > kPinchGapMs;
    _lastZoom = now;
    if (startsPinch) return;
    setZoom(EditViewZoom::pinchRequest(zoom(), event.scaleX, event.scaleY));
}

void EditView::checkDoubleTap() {
    const double now = nowMs();
    const bool doubleTap = _downTime && now - *_downTime < kDoubleTapMs;
    // Every press counts, so three quick presses make two double taps.
    _downTime = now;
    if (!doubleTap) return;
    EditViewEvent toggle(EditViewEvent::TOGGLE_MENU);
    dispatchEvent(toggle);
}

// ---- Layout ---------------------------------------------------------------------------------

void EditView::updateLayout() {
    const int width = viewWidth();
    const int height = viewHeight();
    // The picture and the grey layer fill the view, a quarter view in from the zoom container's edge.
    _image->setSize(width, height);
    _drawContainer->setPosition(width / 4.0, height / 4.0);
    _greyImage->setSize(width, height);
    // 4. A margin of a quarter view around the picture to scroll into.
    drawTransparentBox(_moveContainer->graphics(), width * 1.5, height * 1.5);
    // The scratch layer takes every press over the view.
    drawTransparentBox(_scratchLayer->graphics(), width, height);
    // The pane shows the view's size, back at zoom 1.
    _scrollPane->setSize(width, height);
    _scrollPane->update();
    resetScrollpane();
    // The mask follows the picture.
    positionMask();
    refreshAids();
}

// ---- Runtime ----------------------------------------------------------------------------------

double EditView::nowMs() {
    const platform::Runtime* runtime = platform::Runtime::current();
    return runtime ? std::floor(runtime->now()) : 0;
}

double EditView::screenDpi() {
    const platform::DeviceServices* device = platform::DeviceServices::current();
    const double dpi = device ? device->screenDpi() : kFallbackDpi;
    return std::isfinite(dpi) && dpi > 0 ? dpi : kFallbackDpi;
}

void EditView::setAppFrameRate(double framesPerSecond) {
    if (platform::Stage* surface = stage()) {
        surface->setFrameRate(framesPerSecond);
    } else if (platform::Runtime* runtime = platform::Runtime::current()) {
        runtime->stage().setFrameRate(framesPerSecond);
    }
}

} // namespace app
