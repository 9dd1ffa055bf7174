// PNG encoding of a 2880 × 2160 photo, the largest picture the app saves:
// our encoder (single- and multi-threaded) against QImageWriter's default and,
// when libpng is present, libpng at its fastest useful setting. The "bytes"
// counter is the file size.
#include "platform/codec/PngEncoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#ifdef HUVELA_HAVE_LIBPNG
#include <png.h>
#endif

#include <cstdio>
#include <vector>

using platform::Bitmap;
using platform::PngEncoder;

namespace {

// Made on the first call and kept for the whole run. The benchmarks call this before their timed
// loops, so loading and scaling the picture stays out of their figures.
const Bitmap& photo() {
    static const Bitmap bitmap = [] {
        QImage image(QStringLiteral(HUVELA_FIXTURES_DIR "/photos/coffee_3264x2448.jpg"));
        if (image.isNull()) {
            std::fprintf(stderr, "fixture photo missing; using a gradient\n");
            image = QImage(2880, 2160, QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x + y) & 0xFF));
        }
        // Ignoring the aspect ratio distorts nothing here: 3264 × 2448 and 2880 × 2160 are both
        // 4:3. The gradient already has the target size.
        image = image.scaled(2880, 2160, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return std::move(Bitmap::fromImage(image).value());
    }();
    return bitmap;
}

void BM_Ours(benchmark::State& state) {
    const Bitmap& bitmap = photo();
    qsizetype size = 0;
    for (auto _ : state) {
        // The range argument goes in as the thread count: 1 for a single thread, 0 for all.
        auto png = PngEncoder::encode(bitmap, {1, static_cast<int>(state.range(0))});
        size = png->size();
        benchmark::DoNotOptimize(png);
    }
    state.counters["bytes"] = static_cast<double>(size);
}
// Wall-clock time, because the main thread's CPU time would leave out work done on other threads.
BENCHMARK(BM_Ours)->Arg(1)->Arg(0)->ArgName("threads(0=all)")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QImageWriter(benchmark::State& state) {
    const QImage& image = photo().image();
    qsizetype size = 0;
    for (auto _ : state) {
        // A fresh buffer each pass, so its size at the end is that of one file and not a running
        // total.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        // A negative argument leaves the quality unset, which is how -1 measures the writer's
        // defaults.
        if (state.range(0) >= 0) writer.setQuality(static_cast<int>(state.range(0)));
        writer.write(image);
        size = buffer.size();
    }
    state.counters["bytes"] = static_cast<double>(size);
}
// -1: Qt's default settings; 100: its fastest compression.
BENCHMARK(BM_QImageWriter)
    ->Arg(-1)
    ->Arg(100)
    ->ArgName("quality")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

#ifdef HUVELA_HAVE_LIBPNG
void BM_LibpngLevel1Sub(benchmark::State& state) {
    const Bitmap& bitmap = photo();
    std::size_t size = 0;
    // One row of packed RGB, 2880 × 3 = 8640 bytes, refilled for each scan line.
    std::vector<unsigned char> row(static_cast<std::size_t>(bitmap.width()) * 3);
    for (auto _ : state) {
        std::vector<unsigned char> out;
        // A libpng write struct serves one image, so creating and destroying it belongs to the
        // timed cost of each pass.
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep data, png_size_t length) {
                // The pointer registered above comes back as the I/O pointer; each piece of output
                // is appended to it, so `out` has to outlive the writing.
                auto* sink = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(p));
                sink->insert(sink->end(), data, data + length);
            },
            nullptr);
        png_set_IHDR(png, info, bitmap.width(), bitmap.height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 1);
        // Sub alone stores each byte as its difference from the same channel one pixel to the
        // left, which spares libpng trying several filters per row.
        png_set_filter(png, 0, PNG_FILTER_SUB);
        png_write_info(png, info);
        for (int y = 0; y < bitmap.height(); ++y) {
            const std::uint32_t* pixels = bitmap.scanLine(y);
            for (int x = 0; x < bitmap.width(); ++x) {
                // The cast keeps the low eight bits after the shift and alpha is dropped:
                // 0xFF102030 becomes 10, 20, 30 in hex.
                row[3 * x] = static_cast<unsigned char>(pixels[x] >> 16);
                row[3 * x + 1] = static_cast<unsigned char>(pixels[x] >> 8);
                row[3 * x + 2] = static_cast<unsigned char>(pixels[x]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        // Read only after png_write_end, which writes the closing chunk.
        size = out.size();
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_LibpngLevel1Sub)->Unit(benchmark::kMillisecond);
#else
// Stands in for the libpng benchmark so that the results still show a row saying the peer is
// absent. The empty loop stays because the library expects every benchmark to run its state to the
// end.
void BM_LibpngMissing(benchmark::State& state) {
    for (auto _ : state) {
    }
    state.SetLabel("libpng not found: peer missing");
}
BENCHMARK(BM_LibpngMissing);
#endif

} // namespace

BENCHMARK_MAIN();
