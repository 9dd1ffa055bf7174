// The options panel, in the whole app on a 1024 × 768 window with the sample
// photo (as an 800 × 600 picture, so the working copy is 597 × 448):
//
//   Opening          the options request as the tool bar raises it: the panel
//                    attached, its mediator filling the controls and making the
//                    twelve thumbnails from the working copy (vintage, vintage
//                    strong and the two vignettes among them), the layout, and
//                    the first frame of the slide painted;
//   Thumbnails       the twelve thumbnails alone (strip given the working copy);
//   Thumbnail/<i>    one filter's thumbnail alone, by its place in the strip;
//   SliderDragFrame  one displayed frame while the contrast slider is dragged in
//                    the open panel: the slider follows the pointer, the model
//                    takes the value, the canvas recomputes, the stage repaints.
//
// Goals: the opening under 16 ms (the slide starts without a visible hitch), a
// drag frame under 4 ms. Medians over repetitions.
#include "AppRig.h"
#include "app/data/FilterTypes.h"
#include "app/events/ToolsMenuEvent.h"
#include "app/lib/components/Image.h"
#include "app/lib/components/Slider.h"
#include "app/model/MainModel.h"
#include "app/panels/OptionsPanel.h"
#include "app/renderers/FilterStrip.h"
#include "app/view/MainView.h"
#include "platform/raster/BitmapDraw.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>

using namespace app;

namespace {

struct PanelRig : bench_app::AppRig {
    void requestOptions() {
        ToolsMenuEvent request(ToolsMenuEvent::SHOW_OPTIONS);
        huvela->context().eventBus().dispatchEvent(request);
    }
    // To the end of the slide in, then out as a tap beside the panel sends it, to the end.
    void closeOptions() {
        advance(700);
        view().showOptions(false);
        advance(700);
        repaint();
    }
};

std::unique_ptr<PanelRig> theRig;

void BM_Opening(benchmark::State& state) {
    PanelRig& r = *theRig;
    const FilterStrip& strip = *r.view().optionsMenu()->filterSelector();
    const bool firstFrame = state.range(0) == 1;
    for (auto _ : state) {
        const auto before = strip.thumbnails().empty() ? nullptr : strip.thumbnails().front();
        r.requestOptions();
        if (firstFrame) {
            r.nextFrame();
            r.repaint();
        }
        state.PauseTiming();
        if (!r.view().isOptionsOpen() || strip.thumbnails().front() == before) {
            state.SkipWithError("the panel did not open with new thumbnails");
            break;
        }
        r.closeOptions();
        state.ResumeTiming();
    }
    state.counters["thumbnailWidth"] =
        r.view().optionsMenu()->filterSelector()->thumbnails().front()->bitmapData()->width();
    state.counters["workingWidth"] = r.model().workingData->width();
}
BENCHMARK(BM_Opening)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("firstFrame")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_Thumbnails(benchmark::State& state) {
    PanelRig& r = *theRig;
    FilterStrip strip;
    strip.setImageSize(OptionsPanel::kThumbnailWidth, OptionsPanel::kThumbnailHeight);
    for (auto _ : state)
        strip.setSource(r.model().workingData.get());
}
BENCHMARK(BM_Thumbnails)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// One thumbnail's filter on its 146 × 110 copy; the scaled base is made once.
void BM_Thumbnail(benchmark::State& state) {
    const QString& name = FilterStrip::effectsList().at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(name.toStdString());
    auto base = platform::Bitmap::createShared(146, 110, true, 0xFFFFFFFFu).value();
    platform::DrawOptions options;
    options.transform = QTransform::fromScale(146.0 / 597, 110.0 / 448);
    options.smoothing = true;
    if (!platform::draw(*theRig->model().workingData, *base, options).ok()) {
        state.SkipWithError("no memory for the thumbnail");
        return;
    }
    for (auto _ : state) {
        auto copy = base->cloneShared();
        FilterTypes::applyFilter(name, *copy);
        benchmark::DoNotOptimize(copy->bits());
    }
}
BENCHMARK(BM_Thumbnail)
    ->DenseRange(0, 11)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_SliderDragFrame(benchmark::State& state) {
    PanelRig& r = *theRig;
    const bool repaint = state.range(0) == 1;
    r.requestOptions();
    r.advance(700);
    r.repaint();
    const Slider& slider = *r.view().optionsMenu()->contrastSlider();
    const QRectF track = slider.track()->getBounds(nullptr);
    r.runtime.stage().pointerDown(track.center().x(), track.center().y());
    int step = 0;
    for (auto _ : state) {
        // To and fro over the middle half of the track, a new value every frame.
        const double f = 0.25 + 0.5 * ((step++ % 20) / 19.0);
        r.runtime.stage().pointerMove(track.left() + track.width() * f, track.center().y());
        r.nextFrame();
        if (repaint) r.repaint();
    }
    r.runtime.stage().pointerUp(track.center().x(), track.center().y());
    state.counters["contrast"] = r.model().currentContrast();
    r.closeOptions();
}
BENCHMARK(BM_SliderDragFrame)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("repaint")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    return bench_app::run(argc, argv, theRig);
}
