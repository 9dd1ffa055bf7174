// The export of a 12 MP photo, as the export command does it: the photo file
// decoded again at its own size, rendered with a painted mask refined along
// the photo's edges, encoded as PNG, JPEG and WebP and written whole; on all
// cores and on two. Each run is a child process of its own, so that its peak
// memory (above what the process held when it began) is its own. Beside it,
// libvips' command line makes the same composite (grey background, colour
// through the mask stretched to full size) and writes the same format, in the
// same run; without vips that row says so.
//
//   bench_export [--large]   (--large adds a 100 MP export, all cores)

#include "app/controller/ExportJob.h"
#include "app/data/FilterTypes.h"
#include "platform/codec/JpegWriter.h"
#include "platform/core/ParallelBands.h"
#include "platform/device/ImageDecoder.h"
#include "platform/raster/AlphaPlane.h"
#include "platform/raster/BoxBlur.h"

#include "BenchPhoto.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRepetitions = 3;
constexpr int kMaskWidth = 597; // a 1024 × 768 screen's mask of a 4:3 photo
constexpr int kMaskHeight = 448;
// The canvas's softening of strokes at the default hardness on that screen.
constexpr int kEdgeSoftening = 10;

struct Figures {
    double seconds = -1;
    double peakMb = -1;
};

std::int64_t statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::string(field).size()));
    return -1;
}

// Narrows the process to the first `cores` of the cores it may run on now.
void useCores(int cores) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < cores; ++c)
        if (CPU_ISSET(c, &allowed)) {
            CPU_SET(c, &set);
            ++taken;
        }
    sched_setaffinity(0, sizeof set, &set);
}

// The same cores, as taskset names them.
std::string firstCores(int cores) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    std::string list;
    for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < cores; ++c)
        if (CPU_ISSET(c, &allowed)) {
            list += (list.empty() ? "" : ",") + std::to_string(c);
            ++taken;
        }
    return list;
}

// A disc painted and softened as a brush leaves it.
platform::AlphaPlane paintedMask() {
    platform::AlphaPlane mask = platform::AlphaPlane::create(kMaskWidth, kMaskHeight).value();
    for (int y = 0; y < kMaskHeight; ++y)
        for (int x = 0; x < kMaskWidth; ++x)
            mask.row(y)[x] = std::hypot(x - 300.0, y - 220.0) < 150 ? 255 : 0;
    platform::AlphaPlane softened = platform::AlphaPlane::create(kMaskWidth, kMaskHeight).value();
    (void)platform::blurPlane(mask, softened, mask.rect(), kEdgeSoftening, kEdgeSoftening);
    return softened;
}

// One export in a child process, the app's own job from the decode on: time
// and peak above the child's start.
Figures exportInChild(const QString& photoFile, const QString& outFile, int cores) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        if (cores > 0) useCores(cores);
        platform::AlphaPlane mask = paintedMask();
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts from here
        const std::int64_t restingKb = statusKb("VmRSS:");
        const auto start = Clock::now();
        platform::DecodeResult decoded =
            platform::ImageDecoder::decode(platform::MediaPromise::fromFile(photoFile));
        Figures figures;
        if (decoded.ok()) {
            app::ExportJob job;
            job.size = QSize(decoded.bitmap->width(), decoded.bitmap->height());
            job.photo = std::move(decoded.bitmap);
            job.look = {app::FilterTypes::NORMAL, 0.5, 0.5, 0, 0, kMaskWidth};
            job.mask = std::move(mask);
            job.edgeSoftening = kEdgeSoftening;
            job.path = outFile;
            job.source = platform::MediaPromise::fromFile(photoFile);
            job.run();
            if (!job.failedStep) {
                figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
                figures.peakMb = double(statusKb("VmHWM:") - restingKb) / 1024;
            }
        }
        [[maybe_unused]] const auto written = write(pipeEnds[1], &figures, sizeof figures);
        _exit(0);
    }
    close(pipeEnds[1]);
    Figures figures;
    if (read(pipeEnds[0], &figures, sizeof figures) != sizeof figures) figures = {};
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    return figures;
}

// Runs a command line; its time and the largest resident size of its process.
bool runCommand(const std::vector<std::string>& words, double& seconds, double& peakMb) {
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const auto& word : words)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    peakMb = std::max(peakMb, usage.ru_maxrss / 1024.0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// libvips making the same picture: the photo in grey and back to three
// channels, the mask stretched to the photo's size, the colour blended over
// the grey by it, written as `out`.
Figures vipsExport(const QString& folder, const QString& photoFile, const QString& maskFile, QSize size,
                   const std::string& out, int cores) {
    const std::string dir = folder.toStdString();
    std::vector<std::string> prefix;
    if (cores > 0) prefix = {"taskset", "-c", firstCores(cores)};
    const auto command = [&](std::vector<std::string> words) {
        words.insert(words.begin(), prefix.begin(), prefix.end());
        return words;
    };
    Figures figures{0, 0};
    const bool ok =
        runCommand(command({"vips", "colourspace", photoFile.toStdString(), dir + "/grey.v", "b-w"}),
                   figures.seconds, figures.peakMb) &&
        runCommand(command({"vips", "colourspace", dir + "/grey.v", dir + "/grey3.v", "srgb"}),
                   figures.seconds, figures.peakMb) &&
        runCommand(command({"vips", "resize", maskFile.toStdString(), dir + "/mask.v",
                            std::to_string(double(size.width()) / kMaskWidth), "--vscale",
                            std::to_string(double(size.height()) / kMaskHeight)}),
                   figures.seconds, figures.peakMb) &&
        runCommand(command({"vips", "ifthenelse", dir + "/mask.v", photoFile.toStdString(), dir + "/grey3.v",
                            dir + "/" + out, "--blend"}),
                   figures.seconds, figures.peakMb);
    return ok ? figures : Figures{};
}

Figures best(const std::function<Figures()>& run) {
    Figures kept;
    for (int i = 0; i < kRepetitions; ++i) {
        const Figures got = run();
        if (got.seconds < 0) return {};
        if (kept.seconds < 0 || got.seconds < kept.seconds) kept.seconds = got.seconds;
        kept.peakMb = std::max(kept.peakMb, got.peakMb);
    }
    return kept;
}

std::string shown(double value, const char* format) {
    if (value < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The photo the export reads: a JPEG of `size` written by the bench itself.
QString writePhoto(const QString& folder, QSize size) {
    const platform::BitmapPtr photo =
        bench_photo::photo(QStringLiteral(HUVELA_FIXTURES_DIR "/photos/chelsea.png"), size, false);
    auto writer = platform::JpegWriter::begin(size, {92, {}, {}}).value();
    (void)writer.writeRows({photo->scanLine(0), photo->width(), photo->height(), photo->pixelsPerLine()});
    const QString path = QDir(folder).filePath(QStringLiteral("photo-%1.jpg").arg(size.width()));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(writer.finish().value());
    return path;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const bool large = argc > 1 && std::string(argv[1]) == "--large";
    QTemporaryDir folder;
    const bool haveVips = !QStandardPaths::findExecutable(QStringLiteral("vips")).isEmpty();
    const QString maskFile = QDir(folder.path()).filePath(QStringLiteral("mask.png"));
    {
        const platform::AlphaPlane mask = paintedMask();
        QImage image(kMaskWidth, kMaskHeight, QImage::Format_Grayscale8);
        for (int y = 0; y < kMaskHeight; ++y)
            std::copy_n(mask.row(y), kMaskWidth, image.scanLine(y));
        image.save(maskFile);
    }

    struct Row {
        QSize size;
        int cores;
    };
    std::vector<Row> rows = {{{4000, 3000}, 0}, {{4000, 3000}, 2}};
    if (large) rows.push_back({{10000, 10000}, 0});
    // The format follows the exported file's extension, as in the app.
    const struct {
        const char* name;
        const char* extension;
        const char* vipsOut;
    } formats[] = {{"PNG", "png", "out.png[compression=1]"},
                   {"JPEG", "jpg", "out.jpg[Q=92]"},
                   {"WebP", "webp", "out.webp[Q=92]"}};

    std::printf("%-6s %-13s %-6s %10s %12s %10s %12s %8s\n", "format", "photo", "cores", "ours s",
                "ours peak MB", "vips s", "vips peak MB", "/vips");
    for (const Row& row : rows) {
        const QString photo = writePhoto(folder.path(), row.size);
        const int cores = row.cores > 0 ? row.cores : platform::ParallelBands::cores();
        for (const auto& f : formats) {
            const QString out =
                QDir(folder.path()).filePath(QStringLiteral("export.") + QLatin1StringView(f.extension));
            const Figures ours = best([&] { return exportInChild(photo, out, row.cores); });
            const Figures vips = haveVips ? best([&] {
                return vipsExport(folder.path(), photo, maskFile, row.size, f.vipsOut, cores);
            })
                                          : Figures{};
            std::printf("%-6s %-13s %-6d %10s %12s %10s %12s %8s\n", f.name,
                        qPrintable(QStringLiteral("%1 x %2").arg(row.size.width()).arg(row.size.height())),
                        cores, shown(ours.seconds, "%.3f").c_str(), shown(ours.peakMb, "%.0f").c_str(),
                        shown(vips.seconds, "%.3f").c_str(), shown(vips.peakMb, "%.0f").c_str(),
                        vips.seconds > 0 && ours.seconds > 0
                            ? shown(ours.seconds / vips.seconds, "%.2f").c_str()
                            : "-");
        }
    }
    std::printf("\nours: decode of the photo file, then the app's export job (EXIF, render with the mask "
                "refined,\nencode, whole-file write); peak is\n"
                "the resident size above the process's own at the start. vips: four command-line steps\n"
                "(grey, back to sRGB, mask resize, blend and write) through .v files, summed; peak is the\n"
                "largest step's resident size, its start included.\n");
    if (!haveVips) std::printf("vips is not installed (scripts/setup --bench): its columns are empty.\n");
    return 0;
}
