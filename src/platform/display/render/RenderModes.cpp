/*
 * Maps each blend mode to Qt's own pixel arithmetic through a single switch, with no state kept
 * between calls.
 */
#include "platform/display/render/RenderModes.h"

namespace platform {

QPainter::CompositionMode compositionModeFor(CompositeMode mode) {
    switch (mode) {
    case CompositeMode::Normal:
    case CompositeMode::Layer:
        return QPainter::CompositionMode_SourceOver;
    case CompositeMode::Multiply:
        return QPainter::CompositionMode_Multiply;
    case CompositeMode::Screen:
        return QPainter::CompositionMode_Screen;
    case CompositeMode::Overlay:
        return QPainter::CompositionMode_Overlay;
    case CompositeMode::Lighten:
        return QPainter::CompositionMode_Lighten;
    case CompositeMode::Darken:
        return QPainter::CompositionMode_Darken;
    case CompositeMode::Difference:
        return QPainter::CompositionMode_Difference;
    case CompositeMode::Add:
        return QPainter::CompositionMode_Plus;
    case CompositeMode::HardLight:
        return QPainter::CompositionMode_HardLight;
    case CompositeMode::Alpha:
        // A backdrop alpha of 200 under a drawn alpha of 51 becomes 40 here (200 * 51 / 255) and
        // 160 under Erase.
        return QPainter::CompositionMode_DestinationIn;
    case CompositeMode::Erase:
        return QPainter::CompositionMode_DestinationOut;
    }
    // With no default in the switch, a compiler can warn of an unhandled enumerator; a value
    // outside the enumeration ends here.
    return QPainter::CompositionMode_SourceOver;
}

} // namespace platform
