#pragma once

namespace platform {

// How an object's pixels combine with what lies under it.
enum class BlendMode {
    Normal,
    // Draws the object's subtree into a layer of its own first, so that the
    // Erase and Alpha modes of its children act on that layer only.
    Layer,
    Multiply,
    Screen,
    Overlay,
    // Keeps the backdrop where the object is opaque, by the object's alpha
    // (in the enclosing layer).
    Alpha,
    // Removes the backdrop where the object is opaque (in the enclosing layer).
    Erase,
};

} // namespace platform
