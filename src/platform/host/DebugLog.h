#pragma once

#include <cstdio>

namespace platform {

// The debug log: Qt's debug output, every line written to standard error as
// it comes (in every build, never to a file, never to the system journal).
class DebugLog {
public:
    // Sends Qt's messages to `out` from now on.
    static void install(std::FILE* out = stderr);
    // Gives the messages back to Qt's own handler.
    static void uninstall();
};

} // namespace platform
