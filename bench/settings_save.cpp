// One settings save as it runs after every finished stroke: the model's
// session with its mask made into a record, encoded as AMF 3, compressed and
// written over the previous file. The mask is half the displayed picture, so
// it grows with the window: 298 × 224 (the working copy's half), 511 × 384 on
// a 1024 × 768 window, 1280 × 720 on 2560 × 1440 and 1920 × 1080 on 3840 × 2160.
// The whole save goes through SettingsCommand; the stages are measured apart
// as well: the file's banded deflate (on all cores and on one) against a
// single zlib compress2 stream at the same level (what the file used before)
// and at zlib's default level, and, when it is present, libdeflate's level 1.
// The "bytes" counter is the file size. Medians over repetitions.
#include "app/controller/SettingsCommand.h"
#include "app/data/SaveData.h"
#include "app/lib/net/AnalyticsTracker.h"
#include "app/lib/utils/WholeFileWriter.h"
#include "app/model/MainModel.h"
#include "platform/amf/AmfEncoder.h"
#include "platform/codec/BandedDeflate.h"
#include "platform/device/FakeDeviceServices.h"
#include "platform/display/BitmapView.h"
#include "platform/display/Sprite.h"
#include "platform/framework/Context.h"
#include "platform/raster/PixelCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#ifdef HUVELA_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace app;

namespace {

struct MaskSize {
    int width, height;
};
constexpr MaskSize kMaskSizes[] = {{298, 224}, {511, 384}, {1280, 720}, {1920, 1080}};

// A mask after a few strokes: transparent, with soft-edged round stamps along
// three wavy paths, as the brush leaves them.
platform::BitmapPtr paintedMask(MaskSize size) {
    const int width = size.width, height = size.height;
    auto mask = platform::Bitmap::createShared(width, height, true, 0).value();
    const double scale = height / 224.0;
    for (int stroke = 0; stroke < 3; ++stroke) {
        const double y0 = (40 + 70 * stroke) * scale, radius = (12 + 6 * stroke) * scale;
        for (double x = 20; x < width - 20; x += radius / 3) {
            const double cy = y0 + 15 * scale * std::sin(x / (30 * scale) + stroke);
            for (int y = std::max(0, int(cy - radius)); y < std::min(height, int(cy + radius + 1)); ++y)
                for (int px = std::max(0, int(x - radius)); px < std::min(width, int(x + radius + 1)); ++px) {
                    const double d = std::hypot(px - x, y - cy) / radius;
                    if (d >= 1) continue;
                    const auto alpha = static_cast<std::uint32_t>(std::min(255.0, (1 - d) * 2 * 255));
                    const std::uint32_t old = mask->getPixel32(px, y) >> 24;
                    mask->setPixel32(px, y, std::max(old, alpha) << 24);
                }
        }
    }
    return mask;
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// The app's pieces that a save stands on, around a temporary storage folder.
struct SaveRig {
    QTemporaryDir folder;
    platform::FakeDeviceServices device;
    platform::Context context{std::make_shared<platform::Sprite>()};
    std::shared_ptr<MainModel> model = std::make_shared<MainModel>(context.eventBus());
    std::shared_ptr<AnalyticsTracker> tracker = std::make_shared<AnalyticsTracker>(nullptr);

    explicit SaveRig(MaskSize size) {
        device.answers.folders[platform::DeviceFolder::AppStorage] = folder.path();
        device.makeCurrent();
        context.injector().mapValue(model);
        context.injector().mapValue(tracker);
        context.commandMap().mapEvent<SettingsEvent, SettingsCommand>(SettingsEvent::SAVE);
        model->canvas.maskBitmap = std::make_shared<platform::BitmapView>(paintedMask(size));
        model->setCurrentFilter(QStringLiteral("Normal"));
        model->setCurrentContrast(0.5);
        model->welcomeCount = 3;
    }
    QString file() const { return QDir(folder.path()).filePath(SettingsCommand::FILE_NAME); }
};

MaskSize maskSize(const benchmark::State& state) {
    return kMaskSizes[state.range(0)];
}

// Runs a benchmark once per mask size (argument: its index in kMaskSizes).
void maskSizes(benchmark::internal::Benchmark* b) {
    for (std::size_t i = 0; i < std::size(kMaskSizes); ++i)
        b->Arg(static_cast<std::int64_t>(i));
    b->ArgName("mask")->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
}

const platform::AmfClassRegistry& classes() {
    static const platform::AmfClassRegistry registry = [] {
        platform::AmfClassRegistry made;
        SaveData::registerClassAliases(made);
        return made;
    }();
    return registry;
}

SaveData record(const SaveRig& rig) {
    SaveData data;
    data.welcomeCount = rig.model->welcomeCount;
    data.sessionList = {rig.model->currentSession()};
    return data;
}

// Each save follows a stroke: a 24-pixel square of the mask painted anew at a
// place that moves on, so the file's deflate finds a few bands changed as after a stroke.
void BM_SettingsSave(benchmark::State& state) {
    SaveRig rig(maskSize(state));
    const QtMessageHandler previous = qInstallMessageHandler(quiet);
    platform::Bitmap& mask = *rig.model->canvas.maskBitmap->bitmapData();
    int stroke = 0;
    for (auto _ : state) {
        const int x = (stroke * 37) % std::max(1, mask.width() - 24);
        const int y = (stroke * 53) % std::max(1, mask.height() - 24);
        platform::fillRect(mask, QRect(x, y, 24, 24), static_cast<std::uint32_t>(64 + stroke++ % 128) << 24);
        SettingsEvent event(SettingsEvent::SAVE);
        rig.context.eventBus().dispatchEvent(event);
    }
    qInstallMessageHandler(previous);
    state.counters["bytes"] = static_cast<double>(QFileInfo(rig.file()).size());
}
BENCHMARK(BM_SettingsSave)->Apply(maskSizes)->UseRealTime();

void BM_MaskToRecord(benchmark::State& state) {
    const SaveRig rig(maskSize(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.model->currentSession());
}
BENCHMARK(BM_MaskToRecord)->Apply(maskSizes);

void BM_EncodeAmf(benchmark::State& state) {
    const SaveRig rig(maskSize(state));
    const SaveData data = record(rig);
    qsizetype size = 0;
    for (auto _ : state) {
        const auto amf = platform::AmfEncoder::encode(data.toAmf(), classes());
        size = amf->size();
        benchmark::DoNotOptimize(amf);
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeAmf)->Apply(maskSizes);

QByteArray amfOf(const benchmark::State& state) {
    const SaveRig rig(maskSize(state));
    return platform::AmfEncoder::encode(record(rig).toAmf(), classes()).value();
}

// What the file uses: level 1 in bands over the cores (or on `threads`),
// joined into one stream.
void BM_CompressBanded(benchmark::State& state, int threads) {
    const QByteArray amf = amfOf(state);
    platform::BandedDeflate::Options options;
    options.threads = threads;
    qsizetype size = 0;
    for (auto _ : state) {
        const auto stream = platform::BandedDeflate::compress(amf, options);
        size = stream->size();
        benchmark::DoNotOptimize(stream);
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK_CAPTURE(BM_CompressBanded, allCores, 0)->Apply(maskSizes)->UseRealTime();
BENCHMARK_CAPTURE(BM_CompressBanded, oneThread, 1)->Apply(maskSizes)->UseRealTime();

#ifdef HUVELA_HAVE_LIBDEFLATE
void BM_LibdeflateLevel1(benchmark::State& state) {
    const QByteArray amf = amfOf(state);
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
    std::vector<char> out(libdeflate_zlib_compress_bound(compressor, static_cast<std::size_t>(amf.size())));
    std::size_t length = 0;
    for (auto _ : state)
        length = libdeflate_zlib_compress(compressor, amf.constData(), static_cast<std::size_t>(amf.size()),
                                          out.data(), out.size());
    libdeflate_free_compressor(compressor);
    state.counters["bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_LibdeflateLevel1)->Apply(maskSizes)->UseRealTime();
#endif

// One zlib stream at level 1 (what the file used before) and at zlib's default, 6.
void BM_Compress2(benchmark::State& state, int level) {
    const QByteArray amf = amfOf(state);
    QByteArray out(static_cast<qsizetype>(compressBound(static_cast<uLong>(amf.size()))), Qt::Uninitialized);
    uLongf length = 0;
    for (auto _ : state) {
        length = static_cast<uLongf>(out.size());
        compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                  reinterpret_cast<const Bytef*>(amf.constData()), static_cast<uLong>(amf.size()), level);
    }
    state.counters["bytes"] = static_cast<double>(length);
}
BENCHMARK_CAPTURE(BM_Compress2, level1, 1)->Apply(maskSizes)->UseRealTime();
BENCHMARK_CAPTURE(BM_Compress2, level6, 6)->Apply(maskSizes)->UseRealTime();

// Writing the file: beside, flushed, counted, synced and renamed over (what the
// app does), against emptying and rewriting it in place.
void BM_WriteFile(benchmark::State& state) {
    const SaveRig rig(kMaskSizes[1]);
    const QByteArray contents = record(rig).toFileContents(classes()).value();
    const bool atomic = state.range(0) == 1;
    for (auto _ : state) {
        if (atomic) {
            if (!app::WholeFileWriter::write(rig.file(), contents)) state.SkipWithError("write failed");
        } else {
            QFile file(rig.file());
            file.open(QIODevice::WriteOnly);
            file.write(contents);
        }
    }
    state.counters["bytes"] = static_cast<double>(contents.size());
}
BENCHMARK(BM_WriteFile)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("atomic")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
