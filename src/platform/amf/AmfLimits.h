#pragma once

namespace platform {

// Bounds on what the AMF 3 codec accepts. The encoder keeps to them too, so
// that everything it writes can be read back.
struct AmfLimits {
    // Arrays and objects inside each other. The settings file needs four.
    int maxDepth = 32;
    // Values in one top-level value, references included. Input bytes bound
    // the rest; this bounds the memory that many tiny values would take.
    int maxValues = 1 << 16;
};

} // namespace platform
