#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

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

    // Where the time (milliseconds since 1970) and the random number in [0, 1)
    // come from; tests hold them still. An empty source restores the real one.
    static void setTimeSource(std::function<qint64()> now);
    static void setRandomSource(std::function<double()> random);

private:
    static double counter;
};

} // namespace app
