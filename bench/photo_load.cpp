// Opening a phone-camera photo: decode coffee_3264x2448.jpg and scale it to
// 1600 × 1200, as the photo-loading command does. Beside it: the decode alone,
// a plain bilinear draw (the aliasing way to shrink), and the decoder's own
// DCT-domain scaled decode for reference.
#include "app/controller/LoadImageCommand.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <benchmark/benchmark.h>

using app::LoadImageCommand;

namespace {

const QString kPhoto = QStringLiteral(HUVELA_FIXTURES_DIR "/photos/coffee_3264x2448.jpg");

QImage decodeFull() {
    QImageReader reader(kPhoto);
    reader.setAutoTransform(true);
    return reader.read();
}

void BM_DecodeOnly(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeFull());
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);

void BM_DecodeAndAreaScale(benchmark::State& state) {
    for (auto _ : state) {
        auto picture = platform::Bitmap::fromImage(decodeFull(), false);
        auto scaled = LoadImageCommand::scaledCopy(*picture);
        if (!scaled.ok() || (*scaled)->width() != 1600) state.SkipWithError("unexpected size");
        benchmark::DoNotOptimize(scaled);
    }
}
BENCHMARK(BM_DecodeAndAreaScale)->Unit(benchmark::kMillisecond);

void BM_AreaScaleOnly(benchmark::State& state) {
    const auto picture = platform::Bitmap::fromImage(decodeFull(), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadImageCommand::scaledCopy(*picture));
}
BENCHMARK(BM_AreaScaleOnly)->Unit(benchmark::kMillisecond);

void BM_BilinearDrawOnly(benchmark::State& state) {
    const QImage picture = decodeFull().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QImage target(1600, 1200, QImage::Format_ARGB32_Premultiplied);
        target.fill(0);
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, 1600, 1200), picture);
        painter.end();
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(BM_BilinearDrawOnly)->Unit(benchmark::kMillisecond);

void BM_DctScaledDecode(benchmark::State& state) {
    for (auto _ : state) {
        QImageReader reader(kPhoto);
        reader.setScaledSize(QSize(1600, 1200));
        benchmark::DoNotOptimize(reader.read());
    }
}
BENCHMARK(BM_DctScaledDecode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
