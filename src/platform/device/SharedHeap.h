#pragma once

namespace platform {

// Where the C library takes the memory of each thread from. By default glibc
// gives threads heaps of their own: what a worker thread frees (a band of an
// encoded picture, a filter's rows) stays resident in its heap, whose top
// goes back to the system only past a threshold that glibc raises with the
// large blocks it has seen, up to 64 MiB, and that malloc_trim leaves alone.
// After a save the app would keep a few MB per core. One heap for every
// thread gives back what is freed as the main thread's heap does; the
// threads' own small-block caches keep them from contending for it.
class SharedHeap {
public:
    // Call at the very start of the process, before any other thread runs;
    // does nothing where the C library offers no such setting.
    static void useForEveryThread();
};

} // namespace platform
