#pragma once

#include "platform/display/Runtime.h"
#include "platform/display/Stage.h"
#include "platform/display/render/Renderer.h"
#include "platform/time/Clock.h"

#include <QImage>
#include <QPointF>

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace support {

// A stage without a window for tests: a manual clock, timers, the frame
// ticker and a stage, installed as the current runtime while it lives. Input
// goes in at stage coordinates; time moves only when the test moves it.
class HeadlessStage {
public:
    static constexpr int kDefaultWidth = 1024;
    static constexpr int kDefaultHeight = 768;

    explicit HeadlessStage(int width = kDefaultWidth, int height = kDefaultHeight);
    ~HeadlessStage();
    HeadlessStage(const HeadlessStage&) = delete;
    HeadlessStage& operator=(const HeadlessStage&) = delete;

    platform::Runtime& runtime() { return _runtime; }
    platform::Stage& stage() { return _runtime.stage(); }
    const std::shared_ptr<platform::Stage>& stagePtr() const { return _runtime.stagePtr(); }
    platform::Scheduler& scheduler() { return _runtime.scheduler(); }
    platform::FrameTicker& ticker() { return _runtime.frameTicker(); }
    platform::ManualClock& clock() { return *_clock; }

    // ---- Pointer ------------------------------------------------------------
    void press(double x, double y) { stage().pointerDown(x, y); }
    void move(double x, double y) { stage().pointerMove(x, y); }
    void release(double x, double y) { stage().pointerUp(x, y); }
    // Press and release at one point.
    // A press of the secondary mouse button.
    void rightClick(double x, double y) { stage().rightClick(x, y); }
    void tap(double x, double y);
    // Press at `from`, `steps` moves along the straight line ending at `to`, release at `to`.
    void drag(QPointF from, QPointF to, int steps = 10);
    void wheel(double x, double y, int delta, int deltaX = 0, const platform::KeyModifiers& modifiers = {}) {
        stage().wheel(x, y, delta, deltaX, modifiers);
    }
    // One finger on a touch screen, reported as the host reports a single touch.
    void touchPress(double x, double y) { stage().pointerDown(x, y, {}, platform::PointerSource::Touch); }
    void touchMove(double x, double y) { stage().pointerMove(x, y, {}, platform::PointerSource::Touch); }
    void touchRelease(double x, double y) { stage().pointerUp(x, y, {}, platform::PointerSource::Touch); }
    // A zoom gesture centred at (x, y): one report per factor (the first
    // begins the gesture), then an end report with factor 1.
    void pinch(double x, double y, std::initializer_list<double> factors);

    // ---- Keys ---------------------------------------------------------------
    // Key down, then key up.
    void key(std::uint32_t keyCode, std::uint32_t charCode = 0, const platform::KeyModifiers& modifiers = {});
    // Each character as a key press (digits and letters with their key codes).
    void type(const QString& text);

    // ---- Time -----------------------------------------------------------------
    // Moves the clock on, firing every timer and frame due meanwhile.
    void advance(double ms) { scheduler().advance(ms); }
    // Moves the clock to the n-th next frame, firing what is due on the way.
    void frames(int n);

    // ---- Pictures -------------------------------------------------------------
    // The stage as it looks now, painted by the stage's renderer (which
    // paints again only what changed since the previous call).
    const QImage& render();
    platform::Renderer& renderer() { return _renderer; }

private:
    std::shared_ptr<platform::ManualClock> _clock;
    platform::Runtime _runtime;
    platform::Runtime* _previous;
    platform::Renderer _renderer;
    QImage _picture;
};

} // namespace support
