#pragma once

#include "platform/display/render/Renderer.h"
#include "platform/events/EventDispatcher.h"
#include "platform/events/KeyboardEvent.h"
#include "platform/host/TouchGestures.h"
#include "platform/time/FrameTicker.h"

#include <QImage>
#include <QRasterWindow>

#include <cstdint>
#include <set>

class QDropEvent;
class QNativeGestureEvent;

namespace platform {

class Runtime;
class Stage;
enum class CursorShape;

// The program's window: it shows the runtime's stage and turns Qt's input into
// the stage's input.
//
// Sizes: the stage counts device pixels, so it is the window's size times its
// device pixel ratio, and input positions are scaled alike; the picture is put
// on the screen one stage pixel to one device pixel.
//
// Painting: after every frame and every input event the window asks whether
// anything visible changed; only then does it ask Qt for a paint of the part
// that changed, in which the renderer paints that part of the stage again. An
// unchanged stage is never painted (an expose of the window shows the last
// picture again).
//
// Input: the left mouse button and single touches are the pointer; the wheel
// reports whole lines (three a notch, finer wheels summed up until a line is
// full); two fingers on a touch screen and the touchpad's pinch are zoom
// gestures; keys go to the stage (see HostKeys), and wheel reports carry the
// modifiers held; files dropped from the system's file manager reach the
// stage as one FileDropEvent (see HostDrops); keys held when the window loses
// the keys come up there and then. The pointer takes the shapes
// the app asks for with a CursorEvent on the stage.
class HostWindow final : public QRasterWindow {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;
    static constexpr int kWheelUnitsPerLine = 40; // Qt counts 120 a notch

    // Titled `title`, 1024 × 768 (or the screen's available size where that is
    // smaller); the stage takes the window's size.
    HostWindow(Runtime& runtime, const QString& title);
    ~HostWindow() override;

    Renderer& renderer() { return _renderer; }
    // How often the stage has been painted.
    int stagePaints() const { return _stagePaints; }
    // Asks Qt for a paint if anything visible changed since the last one.
    void requestPaintIfChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void touchEvent(QTouchEvent* event) override;

private:
    void nativeGestureEvent(QNativeGestureEvent* event);
    void dragOver(QDropEvent* event);
    void drop(QDropEvent* event);
    void pointerLeft();
    void showCursor(CursorShape shape);
    void releaseHeldKeys();
    void syncStageSize();
    QPointF toStage(QPointF windowPoint) const;
    // Stage pixels to the window pixels that show them.
    QRegion toWindow(const QRegion& stagePixels) const;
    static bool fromTouchScreen(const QMouseEvent& event);
    // The modifier keys held with a mouse report.
    static KeyModifiers heldModifiers(const QMouseEvent& event);

    Runtime& _runtime;
    Stage& _stage;
    Renderer _renderer;
    QImage _picture;
    TouchGestures _touch;
    FrameListenerId _frameListener = 0;
    WaitCheckId _waitCheck = 0;
    int _stagePaints = 0;
    int _wheelRemainder = 0;
    int _wheelRemainderX = 0;
    bool _nativeZoom = false;
    ListenerConnection _cursorRequests;
    ListenerConnection _titleRequests;
    std::set<std::uint32_t> _keysDown; // stage key codes, pressed and not yet released
};

} // namespace platform
