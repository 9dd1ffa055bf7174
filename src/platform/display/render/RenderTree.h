#pragma once

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/PushButton.h"

namespace platform {

// Calls `visit` with each object drawn as part of `object`, bottom first: a
// container's children, or the state a push button shows now. Masks and
// hidden objects are included; the caller decides about them.
template <typename Visit>
void forEachDrawnChild(const DisplayObject& object, Visit&& visit) {
    if (const auto* button = dynamic_cast<const PushButton*>(&object)) {
        if (const auto& state = button->currentState()) visit(*state);
        return;
    }
    if (const auto* container = dynamic_cast<const DisplayObjectContainer*>(&object))
        for (const auto& child : container->children())
            visit(*child);
}

} // namespace platform
