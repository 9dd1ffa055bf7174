// The brush outline under the mouse, in the whole app on a 1024 × 768 window
// with the sample photo in (see AppRig.h), faded and the bars shown (the view as a user sees
// it while painting with the mouse). Frames, each one pointer report and the
// stage's paint after it:
//
//   HoverFrame    the pointer moves over the canvas: the outline follows
//                 (paint:0 is the report without the paint: what the
//                 outline's rules cost, the footprint check and the move);
//   WholeRepaint  for comparison, a frame that paints the whole canvas again
//                 (the picture panned by one pixel, as a drag of the hand does);
//   LoupeFrame    a finger's report of a stroke in progress: a stamp, the
//                 magnifier drawn afresh and moved, and the paint (paint:0
//                 leaves the paint out).
//
// A hover frame's goal is under 1 ms. Medians over repetitions.
#include "AppRig.h"
#include "app/view/EditView.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using bench_app::AppRig;

std::unique_ptr<AppRig> theRig;

app::EditView& canvas() {
    return *theRig->view().editView();
}

// To and fro along a line across the middle of the canvas, 7 pixels a report.
class Sweep {
public:
    double next() {
        _x += _step;
        if (_x > 800 || _x < 220) _step = -_step;
        return _x;
    }

private:
    double _x = 220;
    double _step = 7;
};

void BM_HoverFrame(benchmark::State& state) {
    AppRig& r = *theRig;
    const bool paint = state.range(0) == 1;
    Sweep sweep;
    for (auto _ : state) {
        r.stage().pointerMove(sweep.next(), 384);
        if (paint) r.repaint();
    }
    state.counters["outlineShown"] = canvas().hover().outline()->visible() ? 1 : 0;
    r.stage().pointerMove(-1, -1);
    r.repaint();
}
BENCHMARK(BM_HoverFrame)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("paint")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_WholeRepaint(benchmark::State& state) {
    AppRig& r = *theRig;
    canvas().setZoom(2);
    r.repaint();
    const auto& pane = canvas().scrollPane();
    double shift = 1;
    for (auto _ : state) {
        pane->setHorizontalScrollPosition(pane->horizontalScrollPosition() + shift);
        shift = -shift;
        r.repaint();
    }
    canvas().resetScrollpane();
    r.repaint();
}
BENCHMARK(BM_WholeRepaint)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_LoupeFrame(benchmark::State& state) {
    AppRig& r = *theRig;
    const bool paint = state.range(0) == 1;
    constexpr auto touch = platform::PointerSource::Touch;
    r.stage().pointerDown(220, 384, {}, touch);
    r.stage().pointerMove(250, 384, {}, touch);
    Sweep sweep;
    for (auto _ : state) {
        r.stage().pointerMove(sweep.next(), 384, {}, touch);
        if (paint) r.repaint();
    }
    state.counters["loupeShown"] = canvas().loupe()->showing() ? 1 : 0;
    r.stage().pointerUp(250, 384, {}, touch);
    r.advance(5);
    r.repaint();
}
BENCHMARK(BM_LoupeFrame)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("paint")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    return bench_app::run(argc, argv, theRig);
}
