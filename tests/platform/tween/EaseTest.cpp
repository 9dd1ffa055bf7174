/*
 * Compares the easing curves, which turn progress from 0 to 1 into a fraction of the way, with
 * four-argument reference formulas. A table pairs each tested curve with its reference. One test
 * walks the table and calls the references with start 0, change 1 and duration 1, so that both
 * sides take the same input and give the same fraction. The other pins single values worked out by
 * hand, without the references.
 */
#include "platform/tween/Ease.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

// Robert Penner's equations in their original form (t: time, b: start,
// c: change, d: duration), as an independent reference for the curves.
double pennerQuadIn(double t, double b, double c, double d) {
    t /= d;
    return c * t * t + b;
}
// With b = 0 and c = d = 1, t = 0.2 gives -0.2 * (0.2 - 2) = 0.36.
double pennerQuadOut(double t, double b, double c, double d) {
    t /= d;
    return -c * t * (t - 2) + b;
}
double pennerQuadInOut(double t, double b, double c, double d) {
    // Dividing by half the duration makes t run from 0 to 2, so t < 1 is the first half. The
    // midpoint takes the second branch: t drops to 0 and the result is -0.5 * (0 - 1) = 0.5.
    t /= d / 2;
    if (t < 1) return c / 2 * t * t + b;
    --t;
    return -c / 2 * (t * (t - 2) - 1) + b;
}
double pennerCubicIn(double t, double b, double c, double d) {
    t /= d;
    return c * t * t * t + b;
}
double pennerCubicOut(double t, double b, double c, double d) {
    t = t / d - 1;
    return c * (t * t * t + 1) + b;
}
double pennerCubicInOut(double t, double b, double c, double d) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t + b;
    // Moves the second half from 1..2 to -1..0. At the midpoint the cube is -1, so (-1 + 2) / 2 =
    // 0.5 and the halves join.
    t -= 2;
    return c / 2 * (t * t * t + 2) + b;
}
double pennerQuartIn(double t, double b, double c, double d) {
    t /= d;
    return c * t * t * t * t + b;
}
double pennerQuartOut(double t, double b, double c, double d) {
    t = t / d - 1;
    // An even power loses the sign of t, hence the negated form: halfway, -(0.0625 - 1) = 0.9375.
    return -c * (t * t * t * t - 1) + b;
}
double pennerQuartInOut(double t, double b, double c, double d) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t * t + b;
    t -= 2;
    return -c / 2 * (t * t * t * t - 2) + b;
}
double pennerQuintIn(double t, double b, double c, double d) {
    t /= d;
    return c * t * t * t * t * t + b;
}
double pennerQuintOut(double t, double b, double c, double d) {
    t = t / d - 1;
    return c * (t * t * t * t * t + 1) + b;
}
double pennerQuintInOut(double t, double b, double c, double d) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t * t * t + b;
    t -= 2;
    return c / 2 * (t * t * t * t * t + 2) + b;
}

struct CurveCase {
    const char* name;
    Easing curve;
    double (*reference)(double, double, double, double);
};

double pennerLinear(double t, double b, double c, double d) {
    return c * t / d + b;
}

// A curve is compared with a reference only if it has a row here. The strong curves are paired
// with the fifth-power formulas.
const CurveCase kCurves[] = {
    {"linear", Ease::linear, pennerLinear},
    {"quadIn", Ease::quadIn, pennerQuadIn},
    {"quadOut", Ease::quadOut, pennerQuadOut},
    {"quadInOut", Ease::quadInOut, pennerQuadInOut},
    {"cubicIn", Ease::cubicIn, pennerCubicIn},
    {"cubicOut", Ease::cubicOut, pennerCubicOut},
    {"cubicInOut", Ease::cubicInOut, pennerCubicInOut},
    {"quartIn", Ease::quartIn, pennerQuartIn},
    {"quartOut", Ease::quartOut, pennerQuartOut},
    {"quartInOut", Ease::quartInOut, pennerQuartInOut},
    {"strongIn", Ease::strongIn, pennerQuintIn},
    {"strongOut", Ease::strongOut, pennerQuintOut},
    {"strongInOut", Ease::strongInOut, pennerQuintInOut},
};

} // namespace

TEST(Ease, EveryCurveFollowsPennersEquationAndHitsBothEndsExactly) {
    for (const CurveCase& c : kCurves) {
        SCOPED_TRACE(c.name);
        // The ends are compared without a tolerance, so even the smallest rounding error at 0 or 1
        // fails.
        EXPECT_EQ(c.curve(0), 0.0);
        EXPECT_EQ(c.curve(1), 1.0);
        for (int step = 1; step < 40; ++step) {
            const double p = step / 40.0;
            // The two sides may order their arithmetic differently, so the last bits can differ.
            EXPECT_NEAR(c.curve(p), c.reference(p, 0, 1, 1), 1e-12) << "at " << p;
        }
    }
}

TEST(Ease, KnownValues) {
    // Quadratic ease-out is 1 − (1 − p)², which the bars use.
    EXPECT_DOUBLE_EQ(Ease::quadOut(0.5), 0.75);
    EXPECT_DOUBLE_EQ(Ease::quadOut(0.2), 0.36);
    EXPECT_DOUBLE_EQ(Ease::quartOut(0.5), 0.9375);
    EXPECT_DOUBLE_EQ(Ease::quadIn(0.5), 0.25);
    EXPECT_DOUBLE_EQ(Ease::quartIn(0.5), 0.0625);
    // The two halves of an in-out curve mirror each other, so each passes through the middle
    // whatever its power.
    for (Easing inOut : {Ease::quadInOut, Ease::cubicInOut, Ease::quartInOut, Ease::strongInOut})
        EXPECT_DOUBLE_EQ(inOut(0.5), 0.5);
    EXPECT_DOUBLE_EQ(Ease::quadInOut(0.25), 0.125);
    EXPECT_DOUBLE_EQ(Ease::strongOut(0.5), 1 - std::pow(0.5, 5));
}
