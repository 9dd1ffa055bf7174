// Opening a phone-camera photo: coffee_3264x2448.jpg decoded and scaled to the
// load's 1600 × 1200, the way the photo-loading command does it (libjpeg-turbo
// decodes at half size in the DCT domain, the resampler averages the rest).
// Beside it: libjpeg-turbo's own full-size decode alone (the goal: ours costs
// no more), the way Qt would do it (full decode, then its smooth scale), and
// the two steps of ours alone.
//
// Then the peak memory of opening a 100-megapixel JPEG with an orientation tag,
// made here in a temporary folder: each way runs in a child process of its
// own (this program, started again with --peak), which reports the most memory
// it held (VmHWM of /proc/self/status: the peak resident set of its own
// address space; getrusage's ru_maxrss would carry the parent's over the fork).
#include "app/controller/LoadImageCommand.h"
#include "platform/device/ImageDecoder.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include "PeerTable.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <vector>

using app::LoadImageCommand;
using platform::ImageDecoder;

namespace {

const QString kPhoto = QStringLiteral(HUVELA_FIXTURES_DIR "/photos/coffee_3264x2448.jpg");

QByteArray photoBytes() {
    QFile file(kPhoto);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

platform::BitmapPtr loadTheWayTheCommandDoes(const QByteArray& bytes) {
    const platform::DecodeResult decoded = ImageDecoder::decodeBytes(
        bytes, kPhoto, platform::DeviceServices::kMaxDecodePixels, LoadImageCommand::kMaxShorterSide);
    if (!decoded.ok()) return nullptr;
    auto scaled = LoadImageCommand::scaledCopy(*decoded.bitmap, decoded.size);
    return scaled.ok() ? *scaled : nullptr;
}

QImage loadTheQtWay(const QByteArray& bytes, QSize size) {
    QImage full = QImage::fromData(bytes, "JPEG");
    return full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void ours(benchmark::State& state) {
    const QByteArray bytes = photoBytes();
    for (auto _ : state) {
        const platform::BitmapPtr loaded = loadTheWayTheCommandDoes(bytes);
        if (!loaded || loaded->width() != 1600 || loaded->height() != 1200)
            state.SkipWithError("unexpected size");
        benchmark::DoNotOptimize(loaded);
    }
}

void oursDecodeOnly(benchmark::State& state) {
    const QByteArray bytes = photoBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageDecoder::decodeBytes(
            bytes, kPhoto, platform::DeviceServices::kMaxDecodePixels, LoadImageCommand::kMaxShorterSide));
}

void oursScaleOnly(benchmark::State& state) {
    const platform::DecodeResult decoded = ImageDecoder::decodeBytes(
        photoBytes(), kPhoto, platform::DeviceServices::kMaxDecodePixels, LoadImageCommand::kMaxShorterSide);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadImageCommand::scaledCopy(*decoded.bitmap, decoded.size));
}

// The full picture into a buffer of its own each time, as a decoder that
// hands the picture on must (and as ours does).
void turboFullDecode(benchmark::State& state) {
    const QByteArray bytes = photoBytes();
    tjhandle handle = tjInitDecompress();
    for (auto _ : state) {
        unsigned char* pixels = tjAlloc(3264 * 2448 * 4);
        if (tjDecompress2(handle, reinterpret_cast<const unsigned char*>(bytes.constData()),
                          static_cast<unsigned long>(bytes.size()), pixels, 3264, 0, 2448, TJPF_BGRA, 0) != 0)
            state.SkipWithError(tjGetErrorStr2(handle));
        benchmark::DoNotOptimize(pixels);
        tjFree(pixels);
    }
    tjDestroy(handle);
}

// The same into one buffer reused by every run: the decode's bare cost, with
// no page of the picture's memory touched for the first time.
void turboFullDecodeReused(benchmark::State& state) {
    const QByteArray bytes = photoBytes();
    tjhandle handle = tjInitDecompress();
    std::vector<unsigned char> pixels(std::size_t(3264) * 2448 * 4);
    for (auto _ : state) {
        if (tjDecompress2(handle, reinterpret_cast<const unsigned char*>(bytes.constData()),
                          static_cast<unsigned long>(bytes.size()), pixels.data(), 3264, 0, 2448, TJPF_BGRA,
                          0) != 0)
            state.SkipWithError(tjGetErrorStr2(handle));
        benchmark::ClobberMemory();
    }
    tjDestroy(handle);
}

void qtWay(benchmark::State& state) {
    const QByteArray bytes = photoBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(loadTheQtWay(bytes, {1600, 1200}));
}

// ---- Peak memory --------------------------------------------------------------------

constexpr int kBigWidth = 12000, kBigHeight = 8333; // 99,996,000 pixels

// SOI, then an EXIF segment whose only tag is orientation 6 (a quarter turn clockwise).
QByteArray withOrientationSix(const QByteArray& jpeg) {
    const QByteArray tiff(
        "MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00", 22);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff + QByteArray(4, '\0');
    QByteArray segment("\xff\xe1", 2);
    segment.append(static_cast<char>((body.size() + 2) >> 8));
    segment.append(static_cast<char>((body.size() + 2) & 0xFF));
    return jpeg.left(2) + segment + body + jpeg.mid(2);
}

// A smooth 100-megapixel picture with grain, as a camera would give it.
bool writeBigJpeg(const QString& path) {
    std::vector<unsigned char> pixels(std::size_t(kBigWidth) * kBigHeight * 3);
    std::uint32_t state = 1;
    for (int y = 0; y < kBigHeight; ++y)
        for (int x = 0; x < kBigWidth; ++x) {
            state = state * 1664525u + 1013904223u;
            unsigned char* p = &pixels[(std::size_t(y) * kBigWidth + x) * 3];
            p[0] = static_cast<unsigned char>(x * 255 / kBigWidth + (state >> 29));
            p[1] = static_cast<unsigned char>(y * 255 / kBigHeight);
            p[2] = static_cast<unsigned char>(90 + (state >> 30));
        }
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const bool made = tjCompress2(handle, pixels.data(), kBigWidth, 0, kBigHeight, TJPF_RGB, &jpeg, &size,
                                  TJSAMP_420, 90, 0) == 0;
    tjDestroy(handle);
    if (!made) return false;
    const QByteArray bytes =
        withOrientationSix(QByteArray(reinterpret_cast<const char*>(jpeg), qsizetype(size)));
    tjFree(jpeg);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// In the child: open `path` one way, print the result's size and the peak.
int measurePeak(const char* way, const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) return 1;
    QSize size;
    {
        const QByteArray bytes = file.readAll();
        if (std::strcmp(way, "ours") == 0) {
            platform::DecodeResult decoded =
                ImageDecoder::decodeBytes(bytes, QString(), platform::DeviceServices::kMaxDecodePixels,
                                          LoadImageCommand::kMaxShorterSide);
            if (!decoded.ok()) return 2;
            auto scaled = LoadImageCommand::scaledCopy(*decoded.bitmap, decoded.size);
            if (!scaled.ok()) return 3;
            size = QSize((*scaled)->width(), (*scaled)->height());
        } else {
            QImageReader::setAllocationLimit(2048);
            QImageReader reader(QString::fromLocal8Bit(path));
            reader.setAutoTransform(true);
            const QImage full = reader.read();
            if (full.isNull()) return 2;
            const QSize target = LoadImageCommand::scaledSize(full.width(), full.height());
            size = full.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).size();
        }
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 4;
    long peakKb = 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) peakKb = line.mid(6).trimmed().split(' ').value(0).toLong();
    std::printf("%d %d %ld\n", size.width(), size.height(), peakKb);
    return 0;
}

void reportPeaks(const QByteArray& self) {
    QTemporaryDir folder;
    const QString big = folder.filePath(QStringLiteral("oriented_100mp.jpg"));
    if (!folder.isValid() || !writeBigJpeg(big)) {
        std::printf("\nPeak memory: could not make the 100-megapixel JPEG\n");
        return;
    }
    std::printf("\nPeak memory opening a %d x %d JPEG with orientation 6 (%lld bytes), child processes:\n",
                kBigWidth, kBigHeight, static_cast<long long>(QFile(big).size()));
    for (const char* way : {"ours", "qt"}) {
        QProcess child;
        child.start(QString::fromLocal8Bit(self), {QStringLiteral("--peak"), QString::fromLatin1(way), big});
        child.waitForFinished(120000);
        int width = 0, height = 0;
        long peakKb = 0;
        const QByteArray out = child.readAllStandardOutput();
        if (child.exitCode() != 0 ||
            std::sscanf(out.constData(), "%d %d %ld", &width, &height, &peakKb) != 3) {
            std::printf("  %-34s failed (exit %d)\n", way, child.exitCode());
            continue;
        }
        std::printf("  %-34s %6.1f MB peak resident, result %d x %d\n",
                    std::strcmp(way, "ours") == 0 ? "ours (DCT 1/4, turn, average)"
                                                  : "Qt (full decode, turn, scale)",
                    peakKb / 1024.0, width, height);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) return measurePeak(argv[2], argv[3]);
    QCoreApplication application(argc, argv); // for the child processes
    benchmark::Initialize(&argc, argv);
    auto add = [](const char* name, void (*fn)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    add("ours/load/3264x2448", ours);
    add("peer/load/3264x2448", turboFullDecode);
    add("qt/load/3264x2448", qtWay);
    add("turboReusedBuffer/load/3264x2448", turboFullDecodeReused);
    add("ours/decodeOnly/3264x2448", oursDecodeOnly);
    add("ours/scaleOnly/3264x2448", oursScaleOnly);
    PeerTable reporter(
        "peer/", "turbo",
        "ours/load: decode at 1/2 + average to 1600 x 1200; turbo: libjpeg-turbo's full-size decode "
        "alone; qt/load above: Qt's full decode + smooth scale.");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reportPeaks(QCoreApplication::applicationFilePath().toLocal8Bit());
    return 0;
}
