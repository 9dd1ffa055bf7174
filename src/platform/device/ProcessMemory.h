#pragma once

#include <cstdint>

namespace platform {

// The process's memory as the operating system and the C library report it.
// Figures that the system does not give are 0.
class ProcessMemory {
public:
    // The pages of the process held in memory.
    static std::int64_t residentBytes();
    // What the program has allocated from the heap and not yet freed.
    static std::int64_t heapInUseBytes();
    // Hands the heap's free memory back to the system where the C library can.
    static void releaseFreeHeap();
};

} // namespace platform
