#pragma once

namespace platform {

// An easing curve maps the progress of a motion, from 0 at its start to 1 at
// its end, to the share of the distance covered. Every curve here gives
// exactly 0 at 0 and exactly 1 at 1.
using Easing = double (*)(double progress);

// The usual easing curves of motion design, Robert Penner's family: "in"
// starts slowly, "out" ends slowly, "inOut" does both and passes the middle at
// half the distance. Strong is the quintic curve.
struct Ease {
    static double linear(double p);

    static double quadIn(double p);
    static double quadOut(double p);
    static double quadInOut(double p);

    static double cubicIn(double p);
    static double cubicOut(double p);
    static double cubicInOut(double p);

    static double quartIn(double p);
    static double quartOut(double p);
    static double quartInOut(double p);

    static double strongIn(double p);
    static double strongOut(double p);
    static double strongInOut(double p);
};

} // namespace platform
