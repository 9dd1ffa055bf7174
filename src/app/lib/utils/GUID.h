#pragma once

#include <QString>

namespace app {

// Identifiers for file names: 32 upper-case hexadecimal digits in groups of
// 8-4-4-4-12 joined by "-". They are unique within a run (a counter goes into
// each) and, with the time and a random number, across runs and machines.
class GUID {
public:
    GUID() = delete;

    // Hashes the time, the device's capabilities text, a random number and a
    // run-wide counter.
    static QString create();

private:
    static double counter;
};

} // namespace app
