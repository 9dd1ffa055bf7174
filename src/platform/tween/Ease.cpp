#include "platform/tween/Ease.h"

namespace platform {
namespace {

// The power curves differ only in their exponent: p^n to ease in, its mirror
// image to ease out, and the two halves joined at the middle to do both.
template <int N>
double powerIn(double p) {
    double result = 1;
    for (int i = 0; i < N; ++i)
        result *= p;
    return result;
}

template <int N>
double powerOut(double p) {
    return 1 - powerIn<N>(1 - p);
}

template <int N>
double powerInOut(double p) {
    return p < 0.5 ? powerIn<N>(2 * p) / 2 : 1 - powerIn<N>(2 * (1 - p)) / 2;
}

} // namespace

double Ease::linear(double p) {
    return p;
}

double Ease::quadIn(double p) {
    return powerIn<2>(p);
}
double Ease::quadOut(double p) {
    return powerOut<2>(p);
}
double Ease::quadInOut(double p) {
    return powerInOut<2>(p);
}

double Ease::cubicIn(double p) {
    return powerIn<3>(p);
}
double Ease::cubicOut(double p) {
    return powerOut<3>(p);
}
double Ease::cubicInOut(double p) {
    return powerInOut<3>(p);
}

double Ease::quartIn(double p) {
    return powerIn<4>(p);
}
double Ease::quartOut(double p) {
    return powerOut<4>(p);
}
double Ease::quartInOut(double p) {
    return powerInOut<4>(p);
}

double Ease::strongIn(double p) {
    return powerIn<5>(p);
}
double Ease::strongOut(double p) {
    return powerOut<5>(p);
}
double Ease::strongInOut(double p) {
    return powerInOut<5>(p);
}

} // namespace platform
