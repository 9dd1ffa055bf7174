#pragma once

#include <cstddef>

namespace platform {

// How the C library hands out large blocks of memory. By default glibc
// raises the size from which a block gets a mapping of its own each time
// such a block is freed (up to 32 MiB), and its trimming threshold with it:
// once a photo has been decoded and dropped, every later whole picture (a
// save's output, its full-resolution layers, the encoded file) comes from
// the heap, and stays resident after it is freed. A fixed threshold keeps
// the heap for what is reused often (bands, frames, small pictures) while
// every block from kOwnMappingBytes up goes back to the system when freed,
// and the heap's top is trimmed as it empties.
class LargeAllocations {
public:
    static constexpr std::size_t kOwnMappingBytes = std::size_t{8} << 20;

    // Call once at the start of the process, before any thread allocates;
    // does nothing where the C library offers no such setting.
    static void returnToSystemWhenFreed();
};

} // namespace platform
