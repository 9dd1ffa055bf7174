// PNG encoding of a 2880 × 2160 photo, the largest picture the app saves:
// our encoder (single- and multi-threaded) against QImageWriter's default and,
// when they are present, libpng at its fastest useful setting and libdeflate
// at level 1 on the same filtered rows. The deflate alone is measured apart:
// ours, zlib's level 1 and libdeflate's level 1 on the SUB-filtered rows. The
// "bytes" counter is the file size (the zlib stream's for the deflate alone).
#include "platform/codec/BandedDeflate.h"
#include "platform/codec/PngEncoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#ifdef HUVELA_HAVE_LIBPNG
#include <png.h>
#endif
#ifdef HUVELA_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif
#include <zlib.h>

#include <cstdio>
#include <vector>

using platform::Bitmap;
using platform::PngEncoder;

namespace {

// Encodes one photo as PNG in several ways and reports time and size. The photo and its filtered
// rows are made on first use and kept for the rest of the run, so the benchmarks work on the same
// pixels. Whole-file benchmarks start from the photo, the deflate ones from the rows that
// filterRows makes of it. Peers are chosen when the program is built, and a missing one leaves a
// labelled line in the output.
const Bitmap& photo() {
    static const Bitmap bitmap = [] {
        QImage image(QStringLiteral(HUVELA_FIXTURES_DIR "/photos/coffee_3264x2448.jpg"));
        if (image.isNull()) {
            std::fprintf(stderr, "fixture photo missing; using a gradient\n");
            // The gradient already has the final size, so the scaling below leaves its dimensions
            // alone, and the benchmarks get 2880 × 2160 with or without the fixture.
            image = QImage(2880, 2160, QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x + y) & 0xFF));
        }
        image = image.scaled(2880, 2160, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return std::move(Bitmap::fromImage(image).value());
    }();
    return bitmap;
}

// Stands in the output for a peer the build could not find.
[[maybe_unused]] void BM_PeerMissing(benchmark::State& state, const char* note) {
    // The empty loop has to run: the benchmark library treats a function that returns without
    // finishing its loop as an error.
    for (auto _ : state) {
    }
    state.SetLabel(note);
}

void BM_Ours(benchmark::State& state) {
    const Bitmap& bitmap = photo();
    qsizetype size = 0;
    for (auto _ : state) {
        auto png = PngEncoder::encode(bitmap, {1, static_cast<int>(state.range(0))});
        // The size is taken from the last run's result and reported once after the loop, where it
        // adds nothing to the time.
        size = png->size();
        benchmark::DoNotOptimize(png);
    }
    state.counters["bytes"] = static_cast<double>(size);
}
// Measured in real time, because the calling thread's processor time would not show what the other
// threads do.
BENCHMARK(BM_Ours)->Arg(1)->Arg(0)->ArgName("threads(0=all)")->Unit(benchmark::kMillisecond)->UseRealTime();

// The opaque photo's rows as the encoder deflates them: each row's filter
// byte (SUB), then each sample less the one a pixel to its left.
void filterRows(const Bitmap& bitmap, std::vector<unsigned char>& rows) {
    // One filter byte and three samples a pixel: 1 + 2880 × 3 = 8641 bytes a row, 18,664,560 for
    // the picture. Alpha is left out, so the rows suit an opaque picture alone.
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(bitmap.width()) * 3;
    rows.resize(rowBytes * static_cast<std::size_t>(bitmap.height()));
    for (int y = 0; y < bitmap.height(); ++y) {
        const std::uint32_t* pixels = bitmap.scanLine(y);
        unsigned char* out = rows.data() + rowBytes * static_cast<std::size_t>(y);
        *out++ = 1;
        // Starts again at 0 for each row, since the first pixel has no neighbour to its left and
        // is stored as it is.
        std::uint32_t left = 0;
        for (int x = 0; x < bitmap.width(); ++x, out += 3) {
            const std::uint32_t p = pixels[x];
            // The cast keeps the low 8 bits, so higher channels and borrows drop out and the
            // difference is taken modulo 256. Red 10 after red 250 gives 16, and a reader gets
            // back 250 + 16 = 266, which is 10 again.
            out[0] = static_cast<unsigned char>((p >> 16) - (left >> 16));
            out[1] = static_cast<unsigned char>((p >> 8) - (left >> 8));
            out[2] = static_cast<unsigned char>(p - left);
            left = p;
        }
    }
}

const std::vector<unsigned char>& filteredPhoto() {
    static const std::vector<unsigned char> rows = [] {
        std::vector<unsigned char> made;
        filterRows(photo(), made);
        return made;
    }();
    return rows;
}

void BM_DeflateOurs(benchmark::State& state) {
    // Taken before the loop, so that the first use, which loads, scales and filters the photo, is
    // not timed.
    const auto& rows = filteredPhoto();
    platform::BandedDeflate::Options options;
    options.threads = static_cast<int>(state.range(0));
    options.strategy = Z_FILTERED; // as the encoder asks for its filtered rows
    qsizetype size = 0;
    for (auto _ : state) {
        auto stream = platform::BandedDeflate::compress(
            QByteArrayView(reinterpret_cast<const char*>(rows.data()), static_cast<qsizetype>(rows.size())),
            options);
        size = stream->size();
        benchmark::DoNotOptimize(stream);
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_DeflateOurs)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads(0=all)")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DeflateZlibLevel1(benchmark::State& state) {
    const auto& rows = filteredPhoto();
    // compressBound gives the largest size the stream can take, so the output fits whatever the
    // rows hold.
    std::vector<unsigned char> out(compressBound(static_cast<uLong>(rows.size())));
    uLongf length = 0;
    for (auto _ : state) {
        // compress2 reads length as the room available and overwrites it with the size written.
        // Without this reset, the second run would be offered only the first run's compressed
        // size.
        length = static_cast<uLongf>(out.size());
        compress2(out.data(), &length, rows.data(), static_cast<uLong>(rows.size()), 1);
    }
    state.counters["bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_DeflateZlibLevel1)->Unit(benchmark::kMillisecond);

#ifdef HUVELA_HAVE_LIBDEFLATE
void BM_DeflateLibdeflateLevel1(benchmark::State& state) {
    const auto& rows = filteredPhoto();
    // One compressor serves the whole loop, so its allocation is not part of the measured time.
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
    std::vector<unsigned char> out(libdeflate_zlib_compress_bound(compressor, rows.size()));
    std::size_t length = 0;
    for (auto _ : state)
        length = libdeflate_zlib_compress(compressor, rows.data(), rows.size(), out.data(), out.size());
    libdeflate_free_compressor(compressor);
    state.counters["bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_DeflateLibdeflateLevel1)->Unit(benchmark::kMillisecond);

// The whole file as our encoder makes it, on one thread, with libdeflate's
// level 1 and CRC-32 in place of ours.
void BM_LibdeflateLevel1Sub(benchmark::State& state) {
    const Bitmap& bitmap = photo();
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
    std::vector<unsigned char> rows, out;
    std::size_t size = 0;
    for (auto _ : state) {
        // Filtering is inside the loop because the encoder has to do it for a real file. The
        // vector keeps its memory between runs.
        filterRows(bitmap, rows);
        // The 64 spare bytes cover the 41 left in front of the stream and the 4 + 12 counted
        // behind it, 57 in total.
        out.resize(libdeflate_zlib_compress_bound(compressor, rows.size()) + 64);
        const std::size_t length =
            libdeflate_zlib_compress(compressor, rows.data(), rows.size(), out.data() + 41, out.size() - 41);
        // Signature, IHDR, sRGB and IDAT's length and type before the stream, its CRC and IEND after.
        const auto crc = libdeflate_crc32(0, out.data() + 37, length + 4);
        benchmark::DoNotOptimize(crc);
        // After the stream come the 4-byte CRC and an empty closing chunk of 12 bytes. These are
        // counted but not written, as the result is a size and not a usable file.
        size = 41 + length + 4 + 12;
    }
    libdeflate_free_compressor(compressor);
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_LibdeflateLevel1Sub)->Unit(benchmark::kMillisecond);
#else
BENCHMARK_CAPTURE(BM_PeerMissing, libdeflate, "libdeflate not found: peer missing");
#endif

void BM_QImageWriter(benchmark::State& state) {
    const QImage& image = photo().image();
    qsizetype size = 0;
    for (auto _ : state) {
        // A new buffer for each run, so that its size is that of one file and not of several in a
        // row.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        // A negative argument leaves the quality unset, which is how the default case is reached.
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
    std::vector<unsigned char> row(static_cast<std::size_t>(bitmap.width()) * 3);
    for (auto _ : state) {
        std::vector<unsigned char> out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng hands out the file in pieces, and the callback appends them to out, which it gets
        // back through the io pointer. The lambda captures nothing, as it must to become a plain
        // function pointer.
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep data, png_size_t length) {
                auto* sink = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(p));
                sink->insert(sink->end(), data, data + length);
            },
            nullptr);
        png_set_IHDR(png, info, bitmap.width(), bitmap.height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 1);
        // Fixes the filter to SUB, so libpng does not try others and deflates the same kind of
        // rows as filterRows makes.
        png_set_filter(png, 0, PNG_FILTER_SUB);
        png_write_info(png, info);
        for (int y = 0; y < bitmap.height(); ++y) {
            const std::uint32_t* pixels = bitmap.scanLine(y);
            for (int x = 0; x < bitmap.width(); ++x) {
                // A pixel holds red in bits 16 to 23, green below it and blue lowest. The shifts
                // put them in PNG's byte order and drop alpha.
                row[3 * x] = static_cast<unsigned char>(pixels[x] >> 16);
                row[3 * x + 1] = static_cast<unsigned char>(pixels[x] >> 8);
                row[3 * x + 2] = static_cast<unsigned char>(pixels[x]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        // Frees both structures in every run; out is a local of the loop, so its size is read
        // before it goes.
        png_destroy_write_struct(&png, &info);
        size = out.size();
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_LibpngLevel1Sub)->Unit(benchmark::kMillisecond);
#else
BENCHMARK_CAPTURE(BM_PeerMissing, libpng, "libpng not found: peer missing");
#endif

} // namespace

BENCHMARK_MAIN();
