#include "platform/display/render/RenderModes.h"

namespace platform {

QPainter::CompositionMode compositionModeFor(BlendMode mode) {
    switch (mode) {
    case BlendMode::Normal:
    case BlendMode::Layer:
        return QPainter::CompositionMode_SourceOver;
    case BlendMode::Multiply:
        return QPainter::CompositionMode_Multiply;
    case BlendMode::Screen:
        return QPainter::CompositionMode_Screen;
    case BlendMode::Overlay:
        return QPainter::CompositionMode_Overlay;
    case BlendMode::Alpha:
        return QPainter::CompositionMode_DestinationIn;
    case BlendMode::Erase:
        return QPainter::CompositionMode_DestinationOut;
    }
    return QPainter::CompositionMode_SourceOver;
}

} // namespace platform
