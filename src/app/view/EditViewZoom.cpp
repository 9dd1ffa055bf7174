/*
 * Turns wheel and pinch reports into requested zooms, which next then checks against the range and
 * rounds.
 */
#include "app/view/EditViewZoom.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

double heldToMillionths(double zoom) {
    return std::round(zoom * 1e6) / 1e6;
}

} // namespace

EditViewZoom::Step EditViewZoom::next(double current, double requested) {
    // At 0.6 even a request for 3 gives 0.65.
    if (current < kSnapBackZoom) return {kSnapBackZoom, false};
    // Tested before the clamp, because comparisons with NaN are false and std::clamp would pass it
    // through.
    if (std::isnan(requested)) return {current, true};
    return {heldToMillionths(std::clamp(requested, kMinZoom, kMaxZoom)), true};
}

double EditViewZoom::wheelRequest(double current, int delta) {
    return current + (delta > 0 ? kWheelStep : -kWheelStep);
}

double EditViewZoom::pinchRequest(double current, double scaleX, double scaleY) {
    return current * (scaleX + scaleY) / 2;
}

} // namespace app
