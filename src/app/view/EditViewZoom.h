#pragma once

namespace app {

// The zoom rule of the canvas: the range, the snap-back below 0.65, and the
// wheel and pinch steps.
//
// Zoom values are held to millionths, so that a run of decimal wheel steps
// lands on the decimal values it names (0.7 − 0.05 is 0.65, not the
// 0.6499999… that binary arithmetic makes of it, which would count as below
// the snap-back zoom).
class EditViewZoom {
public:
    EditViewZoom() = delete;

    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 4;
    static constexpr double kSnapBackZoom = 0.65;
    static constexpr double kWheelStep = 0.05;

    struct Step {
        double zoom;
        // Whether the scroll offsets follow the zoom (false at a snap-back).
        bool scalesOffsets;
    };

    // From `current`, asked for `requested`: the request clamped to the range,
    // unless the current zoom is below the snap-back zoom, which is then
    // taken whatever was asked. A request that is not a number keeps the zoom.
    static Step next(double current, double requested);
    // What one wheel report asks for: one step up for a positive delta, one
    // step down otherwise.
    static double wheelRequest(double current, int delta);
    // What one pinch report asks for: the zoom times the mean of its factors.
    static double pinchRequest(double current, double scaleX, double scaleY);
};

} // namespace app
