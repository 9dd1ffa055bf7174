// The model's own costs: deriving the working copy of a new photo, and one
// announcement on the bus to the mediators that follow the model.
#include "app/events/ModelEvent.h"
#include "app/model/MainModel.h"
#include "platform/framework/EventBus.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

namespace {

platform::BitmapPtr photo(int width, int height) {
    auto made = platform::Bitmap::createShared(width, height, true, 0xFF000000u);
    auto& bitmap = **made;
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = bitmap.scanLine(y);
        for (int x = 0; x < width; ++x)
            row[x] = 0xFF000000u | static_cast<std::uint32_t>((x * 7) & 0xFF) << 16 |
                     static_cast<std::uint32_t>((y * 3) & 0xFF) << 8 |
                     static_cast<std::uint32_t>((x + y) & 0xFF);
    }
    return *made;
}

// A new 1600 x 1200 photo on a 1024 x 768 window: the 597 x 448 working copy,
// the defaults and their ten announcements.
void BM_NewPhoto(benchmark::State& state) {
    platform::EventBus bus;
    app::MainModel model(bus);
    model.stageWidth = 1024;
    model.stageHeight = 768;
    const auto source = photo(1600, 1200);
    for (auto _ : state) {
        model.setSourceData(source);
        benchmark::DoNotOptimize(model.workingData.get());
    }
}
BENCHMARK(BM_NewPhoto)->Unit(benchmark::kMillisecond);

// The peer: Qt's smooth scaling of the same picture to the same size.
void BM_QtSmoothScale(benchmark::State& state) {
    const auto source = photo(1600, 1200);
    const QImage& image = source->premultiplied();
    for (auto _ : state) {
        QImage scaled = image.scaled(597, 448, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
    }
}
BENCHMARK(BM_QtSmoothScale)->Unit(benchmark::kMillisecond);

// One announcement to `range(0)` class-filtered listeners of its type, with
// as many listeners of other types around.
void BM_Announcement(benchmark::State& state) {
    platform::EventBus bus;
    int heard = 0;
    for (int i = 0; i < state.range(0); ++i) {
        bus.addEventListener<app::ModelEvent>(app::ModelEvent::TOOL_CHANGED,
                                              [&](app::ModelEvent&) { ++heard; });
        bus.addEventListener<app::ModelEvent>(app::ModelEvent::BLUR_CHANGED,
                                              [&](app::ModelEvent&) { ++heard; });
    }
    for (auto _ : state) {
        app::ModelEvent event(app::ModelEvent::TOOL_CHANGED);
        bus.dispatchEvent(event);
    }
    benchmark::DoNotOptimize(heard);
}
BENCHMARK(BM_Announcement)->Arg(1)->Arg(4)->Arg(16);

} // namespace

int main(int argc, char** argv) {
    // Like the tests: no display needed, so the benchmark loop runs on a headless machine.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
