#include "platform/host/HostWindow.h"

#include "platform/display/Runtime.h"
#include "platform/display/Stage.h"
#include "platform/events/CursorEvent.h"
#include "platform/events/FileDropEvent.h"
#include "platform/events/WindowTitleEvent.h"
#include "platform/host/HostDrops.h"
#include "platform/host/HostKeys.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTouchEvent>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace platform {

HostWindow::HostWindow(Runtime& runtime, const QString& title)
    : _runtime(runtime)
    , _stage(runtime.stage())
    , _touch(_stage) {
    setTitle(title);
    QSize size(kWidth, kHeight);
    if (const QScreen* shown = screen()) size = size.boundedTo(shown->availableSize());
    resize(size);
    // The stage's own frame listener came first, so this one sees the frame's changes.
    _frameListener = _runtime.frameTicker().addFollower([this] { requestPaintIfChanged(); });
    // Changes made outside input and frames (timers, answers of the device
    // services) are painted before the program waits, while the ticker sleeps.
    _waitCheck = _runtime.scheduler().addWaitCheck([this] { requestPaintIfChanged(); });
    connect(this, &QWindow::screenChanged, this, [this] { syncStageSize(); });
    _cursorRequests = _stage.connect<CursorEvent>(
        CursorEvent::CURSOR_REQUEST, [this](CursorEvent& request) { showCursor(request.shape); });
    _titleRequests = _stage.connect<WindowTitleEvent>(
        WindowTitleEvent::TITLE_REQUEST, [this](WindowTitleEvent& request) { setTitle(request.title); });
    syncStageSize();
}

HostWindow::~HostWindow() {
    _runtime.frameTicker().removeListener(_frameListener);
    _runtime.scheduler().removeWaitCheck(_waitCheck);
}

QPointF HostWindow::toStage(QPointF windowPoint) const {
    return windowPoint * devicePixelRatio();
}

void HostWindow::syncStageSize() {
    const double ratio = devicePixelRatio();
    _stage.setSize(static_cast<int>(std::lround(width() * ratio)),
                   static_cast<int>(std::lround(height() * ratio)));
    requestPaintIfChanged();
}

void HostWindow::requestPaintIfChanged() {
    if (!isExposed()) return; // the next expose paints anyway
    if (!_renderer.needsPaint(_stage) && _picture.size() == QSize(_stage.stageWidth(), _stage.stageHeight()))
        return;
    const QRegion damage = _renderer.pendingDamage(_stage, _picture);
    // A change that shows nowhere is only taken as painted, so that the
    // stage stops asking.
    if (damage.isEmpty())
        _renderer.paintStage(_stage, _picture);
    else
        update(toWindow(damage)); // Qt folds repeated requests into one paint of their union
}

QRegion HostWindow::toWindow(const QRegion& stagePixels) const {
    const double ratio = devicePixelRatio();
    QRegion window;
    for (const QRect& rect : stagePixels)
        window |= QRectF(QRectF(rect).topLeft() / ratio, QRectF(rect).size() / ratio).toAlignedRect();
    return window;
}

bool HostWindow::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        nativeGestureEvent(static_cast<QNativeGestureEvent*>(event));
        return true;
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        dragOver(static_cast<QDropEvent*>(event));
        return true;
    case QEvent::Drop:
        drop(static_cast<QDropEvent*>(event));
        return true;
    case QEvent::Leave:
        pointerLeft();
        break;
    case QEvent::FocusOut:
        releaseHeldKeys();
        break;
    default:
        break;
    }
    return QRasterWindow::event(event);
}

// ---- Files dropped ---------------------------------------------------------------

void HostWindow::dragOver(QDropEvent* event) {
    if (HostDrops::localFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void HostWindow::drop(QDropEvent* event) {
    QStringList files = HostDrops::localFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    FileDropEvent dropped(std::move(files));
    _stage.dispatchEvent(dropped);
    requestPaintIfChanged();
}

void HostWindow::paintEvent(QPaintEvent* event) {
    if (_renderer.paintStage(_stage, _picture)) {
        ++_stagePaints;
        // Changes made after the request was sent are painted now and shown next.
        const QRegion later = toWindow(_renderer.paintedRegion()) - event->region();
        if (!later.isEmpty()) update(later);
    }
    QPainter painter(this);
    const QRectF shown(QPointF(0, 0), QSizeF(_picture.size()) / devicePixelRatio());
    if (!_picture.isNull()) painter.drawImage(shown, _picture);
    // What the picture does not cover yet (while the window grows) is black.
    const QRegion uncovered = QRegion(QRect(0, 0, width(), height())) - QRegion(shown.toAlignedRect());
    for (const QRect& rect : uncovered)
        painter.fillRect(rect, Qt::black);
}

void HostWindow::resizeEvent(QResizeEvent* event) {
    QRasterWindow::resizeEvent(event);
    syncStageSize();
}

// ---- Pointer ---------------------------------------------------------------------

KeyModifiers HostWindow::heldModifiers(const QMouseEvent& event) {
    const Qt::KeyboardModifiers held = event.modifiers();
    KeyModifiers modifiers;
    modifiers.ctrlKey = held.testFlag(Qt::ControlModifier);
    modifiers.shiftKey = held.testFlag(Qt::ShiftModifier);
    modifiers.altKey = held.testFlag(Qt::AltModifier);
    return modifiers;
}

bool HostWindow::fromTouchScreen(const QMouseEvent& event) {
    // Touches arrive as touch events; the mouse events made from them are left out.
    return event.deviceType() == QInputDevice::DeviceType::TouchScreen;
}

void HostWindow::mousePressEvent(QMouseEvent* event) {
    if (fromTouchScreen(*event)) return;
    const QPointF at = toStage(event->position());
    if (event->button() == Qt::RightButton) {
        _stage.rightClick(at.x(), at.y(), heldModifiers(*event));
        requestPaintIfChanged();
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        _stage.middleDown(at.x(), at.y(), heldModifiers(*event));
        requestPaintIfChanged();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    _stage.pointerDown(at.x(), at.y(), heldModifiers(*event));
    requestPaintIfChanged();
}

void HostWindow::mouseMoveEvent(QMouseEvent* event) {
    if (fromTouchScreen(*event)) return;
    const QPointF at = toStage(event->position());
    _stage.pointerMove(at.x(), at.y(), heldModifiers(*event));
    requestPaintIfChanged();
}

void HostWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (fromTouchScreen(*event)) return;
    const QPointF at = toStage(event->position());
    if (event->button() == Qt::MiddleButton) {
        _stage.middleUp(at.x(), at.y(), heldModifiers(*event));
        requestPaintIfChanged();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    _stage.pointerUp(at.x(), at.y(), heldModifiers(*event));
    requestPaintIfChanged();
}

void HostWindow::pointerLeft() {
    // The pointer went elsewhere: what it was over is no longer under it. A
    // press keeps its moves coming (Qt grabs the mouse), so only a free pointer leaves.
    if (_stage.isPointerDown()) return;
    _stage.pointerMove(-1, -1);
    requestPaintIfChanged();
}

void HostWindow::showCursor(CursorShape shape) {
    switch (shape) {
    case CursorShape::Arrow:
        unsetCursor();
        break;
    case CursorShape::OpenHand:
        setCursor(Qt::OpenHandCursor);
        break;
    }
}

void HostWindow::wheelEvent(QWheelEvent* event) {
    _wheelRemainder += event->angleDelta().y();
    _wheelRemainderX += event->angleDelta().x();
    const int lines = _wheelRemainder / kWheelUnitsPerLine; // rounds towards zero, keeping the sign
    const int linesX = _wheelRemainderX / kWheelUnitsPerLine;
    if (lines == 0 && linesX == 0) return;
    _wheelRemainder -= lines * kWheelUnitsPerLine;
    _wheelRemainderX -= linesX * kWheelUnitsPerLine;
    const QPointF at = toStage(event->position());
    KeyModifiers held;
    held.ctrlKey = event->modifiers().testFlag(Qt::ControlModifier);
    held.shiftKey = event->modifiers().testFlag(Qt::ShiftModifier);
    held.altKey = event->modifiers().testFlag(Qt::AltModifier);
    _stage.wheel(at.x(), at.y(), lines, linesX, held);
    requestPaintIfChanged();
}

void HostWindow::touchEvent(QTouchEvent* event) {
    event->accept();
    if (event->type() == QEvent::TouchCancel) {
        _touch.cancel();
        requestPaintIfChanged();
        return;
    }
    std::vector<TouchGestures::Finger> fingers;
    for (const QEventPoint& point : event->points())
        fingers.push_back(
            {point.id(), toStage(point.scenePosition()), point.state() == QEventPoint::Released});
    _touch.report(fingers);
    requestPaintIfChanged();
}

void HostWindow::nativeGestureEvent(QNativeGestureEvent* event) {
    const QPointF at = toStage(event->position());
    switch (event->gestureType()) {
    case Qt::BeginNativeGesture:
        break; // the zoom begins with its first report: a begin may also open a rotation or a swipe
    case Qt::ZoomNativeGesture: {
        if (!_nativeZoom) {
            _nativeZoom = true;
            _stage.gestureZoom(at.x(), at.y(), GesturePhase::Begin, 1, 1);
        }
        // Qt reports the change of scale as a fraction: 0.1 is 10 % larger.
        const double factor = std::max(0.01, 1 + event->value());
        _stage.gestureZoom(at.x(), at.y(), GesturePhase::Update, factor, factor);
        break;
    }
    case Qt::EndNativeGesture:
        if (_nativeZoom) _stage.gestureZoom(at.x(), at.y(), GesturePhase::End, 1, 1);
        _nativeZoom = false;
        break;
    default:
        return;
    }
    event->accept();
    requestPaintIfChanged();
}

// ---- Keys ------------------------------------------------------------------------

void HostWindow::keyPressEvent(QKeyEvent* event) {
    if (const auto key = HostKeys::fromQt(*event)) {
        _keysDown.insert(key->keyCode);
        _stage.keyDown(key->keyCode, key->charCode, key->modifiers);
        requestPaintIfChanged();
    }
}

void HostWindow::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) return;
    if (const auto key = HostKeys::fromQt(*event)) {
        _keysDown.erase(key->keyCode);
        _stage.keyUp(key->keyCode, key->charCode, key->modifiers);
        requestPaintIfChanged();
    }
}

void HostWindow::releaseHeldKeys() {
    // The window will not hear these keys come up: they come up now, so that
    // nothing stays held (a key held while another window takes the keys).
    for (const std::uint32_t keyCode : std::exchange(_keysDown, {}))
        _stage.keyUp(keyCode);
    requestPaintIfChanged();
}

} // namespace platform
