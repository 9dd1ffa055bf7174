#pragma once

#include "platform/display/DisplayObjectContainer.h"
#include "platform/events/KeyboardEvent.h"
#include "platform/events/MouseEvent.h"
#include "platform/events/StageOrientationEvent.h"
#include "platform/events/TransformGestureEvent.h"
#include "platform/time/FrameTicker.h"

#include <cstdint>
#include <memory>

namespace platform {

class PointerInput;

// The root of the display tree: the window's drawing area.
//
// Frames: on every tick of the frame ticker the stage first advances every
// playing clip, then dispatches "enterFrame" to every display object that
// listens for it, on the stage or not, in creation order. The host paints
// after that when needsPaint() says something visible changed.
//
// Input: the host (or a test) reports pointer, wheel, gesture and key input
// here in stage coordinates; see the entry points below. The stage is the
// pointer target where nothing else is hit.
class Stage : public DisplayObjectContainer {
public:
    explicit Stage(FrameTicker& ticker, int width = 1024, int height = 768);
    ~Stage() override;

    // ---- Size, frames, orientation ------------------------------------------
    int stageWidth() const { return _width; }
    int stageHeight() const { return _height; }
    // The host's window size; dispatches "resize" when it changed.
    void setSize(int width, int height);

    double frameRate() const;
    void setFrameRate(double framesPerSecond);
    FrameTicker* frameTicker() const { return _ticker; }
    // Stops listening to the ticker (for an owner that destroys the ticker first).
    void detachTicker();

    StageOrientation orientation() const { return _orientation; }
    // The device turned to `after`: dispatches "orientationChanging"
    // (cancelable); unless a listener prevents it, takes the orientation and
    // dispatches "orientationChange". Returns whether it was taken.
    bool deviceRotated(StageOrientation after);
    // The app sets the orientation: takes it and dispatches "orientationChange".
    void setOrientation(StageOrientation orientation);

    // ---- Focus ------------------------------------------------------------------
    // The object that receives key input; null when it is the stage.
    InteractiveObject* focus() const;
    // Dispatches "focusOut" on the old focus and "focusIn" on the new one.
    void setFocus(InteractiveObject* object);

    // ---- Input entry points -----------------------------------------------------
    // With the modifier keys held, which the mouse events carry; `source`
    // tells a finger on a touch screen from the mouse.
    void pointerDown(double stageX, double stageY, const KeyModifiers& modifiers = {},
                     PointerSource source = PointerSource::Mouse);
    void pointerMove(double stageX, double stageY, const KeyModifiers& modifiers = {},
                     PointerSource source = PointerSource::Mouse);
    void pointerUp(double stageX, double stageY, const KeyModifiers& modifiers = {},
                   PointerSource source = PointerSource::Mouse);
    // The middle button pressed and released; it neither holds the pointer
    // down nor clicks.
    void middleDown(double stageX, double stageY, const KeyModifiers& modifiers = {});
    void middleUp(double stageX, double stageY, const KeyModifiers& modifiers = {});
    // Lines turned: `delta` up and down, `deltaX` sideways (a touchpad).
    // `modifiers` are the keys held meanwhile (Ctrl + wheel, for example).
    void wheel(double stageX, double stageY, int delta, int deltaX = 0, const KeyModifiers& modifiers = {});
    // A press of the secondary mouse button (see PointerInput::rightClick).
    void rightClick(double stageX, double stageY, const KeyModifiers& modifiers = {});
    // One report of a two-finger zoom gesture centred at the point, with the
    // scale factors since the previous report.
    void gestureZoom(double stageX, double stageY, GesturePhase phase, double scaleX, double scaleY);
    void keyDown(std::uint32_t keyCode, std::uint32_t charCode = 0, const KeyModifiers& modifiers = {});
    void keyUp(std::uint32_t keyCode, std::uint32_t charCode = 0, const KeyModifiers& modifiers = {});

    QPointF pointerPosition() const;
    bool isPointerDown() const;
    // What made the latest pointer report.
    PointerSource pointerSource() const;
    // The pointer target at a stage point: the deepest mouse-enabled
    // interactive object drawn there, or the stage.
    std::shared_ptr<InteractiveObject> targetAt(double stageX, double stageY);

    // ---- Painting -----------------------------------------------------------------
    // Whether anything visible changed since markPainted(). Notices bitmaps
    // drawn into since then.
    bool needsPaint();
    void markPainted() { _paintedVersion = version(); }

    // Runs one frame: clips, then "enterFrame". The ticker calls it.
    void runFrame();
    // Whether a frame would do anything: an object listens to "enterFrame"
    // or a clip plays. The ticker sleeps while not.
    static bool wantsFrames();

    double width() const override { return _width; }
    double height() const override { return _height; }
    void setWidth(double) override {}
    void setHeight(double) override {}

private:
    // The focused object, or the stage.
    std::shared_ptr<InteractiveObject> keyTarget();

    FrameTicker* _ticker;
    FrameListenerId _frameListener = 0;
    int _width;
    int _height;
    StageOrientation _orientation = StageOrientation::Default;
    std::weak_ptr<InteractiveObject> _focus;
    std::unique_ptr<PointerInput> _pointer;
    std::uint64_t _paintedVersion = 0;
};

} // namespace platform
