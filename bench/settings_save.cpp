// One settings save as it runs after every finished stroke, on a 1024 × 768
// window: the model's session with its 298 × 224 mask made into a record,
// encoded as AMF 3, compressed and written over the previous file. The whole
// save goes through SettingsCommand; the stages are measured apart as well,
// with zlib's default level as the peer of the level the file uses. The
// "bytes" counter is the file size. Medians over repetitions.
#include "app/controller/SettingsCommand.h"
#include "app/data/SaveData.h"
#include "app/lib/net/AnalyticsTracker.h"
#include "app/lib/utils/WholeFileWriter.h"
#include "app/model/MainModel.h"
#include "platform/amf/AmfEncoder.h"
#include "platform/device/FakeDeviceServices.h"
#include "platform/display/BitmapView.h"
#include "platform/display/Sprite.h"
#include "platform/framework/Context.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>

using namespace app;

namespace {

constexpr int kMaskWidth = 298;
constexpr int kMaskHeight = 224;

// A mask after a few strokes: transparent, with soft-edged round stamps along
// three wavy paths, as the brush leaves them.
platform::BitmapPtr paintedMask() {
    auto mask = platform::Bitmap::createShared(kMaskWidth, kMaskHeight, true, 0).value();
    for (int stroke = 0; stroke < 3; ++stroke) {
        const double y0 = 40 + 70 * stroke, radius = 12 + 6 * stroke;
        for (double x = 20; x < kMaskWidth - 20; x += radius / 3) {
            const double cy = y0 + 15 * std::sin(x / 30 + stroke);
            for (int y = std::max(0, int(cy - radius)); y < std::min(kMaskHeight, int(cy + radius + 1)); ++y)
                for (int px = std::max(0, int(x - radius)); px < std::min(kMaskWidth, int(x + radius + 1));
                     ++px) {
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

    SaveRig() {
        device.answers.folders[platform::DeviceFolder::AppStorage] = folder.path();
        device.makeCurrent();
        context.injector().mapValue(model);
        context.injector().mapValue(tracker);
        context.commandMap().mapEvent<SettingsEvent, SettingsCommand>(SettingsEvent::SAVE);
        model->maskBitmap = std::make_shared<platform::BitmapView>(paintedMask());
        model->setCurrentFilter(QStringLiteral("Normal"));
        model->setCurrentContrast(0.5);
        model->welcomeCount = 3;
    }
    QString file() const { return QDir(folder.path()).filePath(SettingsCommand::FILE_NAME); }
};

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

void BM_SettingsSave(benchmark::State& state) {
    SaveRig rig;
    const QtMessageHandler previous = qInstallMessageHandler(quiet);
    for (auto _ : state) {
        SettingsEvent event(SettingsEvent::SAVE);
        rig.context.eventBus().dispatchEvent(event);
    }
    qInstallMessageHandler(previous);
    state.counters["bytes"] = static_cast<double>(QFileInfo(rig.file()).size());
}
BENCHMARK(BM_SettingsSave)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

void BM_MaskToRecord(benchmark::State& state) {
    const SaveRig rig;
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.model->currentSession());
}
BENCHMARK(BM_MaskToRecord)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

void BM_EncodeAmf(benchmark::State& state) {
    const SaveRig rig;
    const SaveData data = record(rig);
    qsizetype size = 0;
    for (auto _ : state) {
        const auto amf = platform::AmfEncoder::encode(data.toAmf(), classes());
        size = amf->size();
        benchmark::DoNotOptimize(amf);
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeAmf)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

// The file's level (1) against zlib's default (6) on the same content.
void BM_Compress(benchmark::State& state) {
    const SaveRig rig;
    const QByteArray amf = platform::AmfEncoder::encode(record(rig).toAmf(), classes()).value();
    QByteArray out(static_cast<qsizetype>(compressBound(static_cast<uLong>(amf.size()))), Qt::Uninitialized);
    uLongf length = 0;
    for (auto _ : state) {
        length = static_cast<uLongf>(out.size());
        compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                  reinterpret_cast<const Bytef*>(amf.constData()), static_cast<uLong>(amf.size()),
                  static_cast<int>(state.range(0)));
    }
    state.counters["bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_Compress)
    ->Arg(1)
    ->Arg(6)
    ->ArgName("level")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

// Writing the file: beside, flushed, counted, synced and renamed over (what the
// app does), against emptying and rewriting it in place.
void BM_WriteFile(benchmark::State& state) {
    const SaveRig rig;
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
