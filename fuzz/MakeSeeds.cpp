// Writes the fuzzers' seed corpus: real settings files, made the way the app
// makes them, into <settings folder>, and their AMF 3 content into <amf folder>.
//
//   fuzz_make_seeds fuzz/corpus/settings fuzz/corpus/amf
#include "app/data/SaveData.h"
#include "platform/amf/AmfEncoder.h"
#include "platform/raster/Bitmap.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdio>

using app::RawBitmapData;
using app::SaveData;
using app::SessionData;

namespace {

// A mask as the canvas leaves it: transparent, with one soft round stroke.
RawBitmapData paintedMask(int width, int height) {
    // value() is called without a check, so the sizes passed in must be ones that a bitmap can
    // have.
    platform::Bitmap mask = std::move(platform::Bitmap::create(width, height, true, 0).value());
    // An 8 by 6 mask gets its centre at (3.2, 3) and a radius of 1.8, taken from the shorter side.
    const double cx = width * 0.4, cy = height * 0.5, radius = std::min(width, height) * 0.3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The distance is in radii: alpha is full up to 0.5 and falls to nothing at 1.5. In
            // the 8 by 6 mask, (3, 3) gets 255 and (5, 3), one radius out, gets 127.
            const double d = std::hypot(x - cx, y - cy) / radius;
            const auto alpha = static_cast<std::uint32_t>(std::clamp(1.5 - d, 0.0, 1.0) * 255);
            mask.setPixel32(x, y, alpha << 24 | 0xFF0000u);
        }
    return RawBitmapData(mask);
}

SessionData emptySession() {
    return SessionData{};
}

SessionData photoSession(int maskWidth, int maskHeight, const char* filter) {
    SessionData session;
    session.imageFile = QStringLiteral("/home/user/Pictures/IMG_0042.jpg");
    session.rawMask = paintedMask(maskWidth, maskHeight);
    session.blur = 0.25;
    session.color = 0.5;
    session.contrast = 0.5;
    session.filter = QString::fromLatin1(filter);
    session.hardness = 0.5;
    session.tint = 0.1;
    return session;
}

SaveData saveData(int reviewPrompt, int welcomeCount, QList<SessionData> sessions) {
    SaveData data;
    data.reviewPrompt = reviewPrompt;
    data.welcomeCount = welcomeCount;
    data.sessionList = std::move(sessions);
    return data;
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // WriteOnly empties an existing file, so a second run replaces the seeds. The folder must
    // exist already, because QFile makes none. A short write counts as a failure.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <settings folder> <amf folder>\n", argv[0]);
        return 2;
    }
    const QDir settingsDir(QString::fromLocal8Bit(argv[1])), amfDir(QString::fromLocal8Bit(argv[2]));
    // The aliases must be registered before the loop, since both the file writer and the AMF
    // encoder are handed this registry.
    platform::AmfClassRegistry classes;
    SaveData::registerClassAliases(classes);

    SessionData emptyMask = photoSession(1, 1, "Normal");
    // This session keeps its photo and slider values but holds a default-made mask, unlike the
    // session that is empty throughout.
    emptyMask.rawMask = RawBitmapData();
    // The rows below fill these fields by position, so their order must match.
    const struct {
        const char* name;
        SaveData data;
        bool amfSeed; // small enough to be a seed of the AMF fuzzer too
    } seeds[] = {
        {"first-run", saveData(0, 0, {emptySession()}), true},
        {"help-shown", saveData(0, 1, {emptySession()}), true},
        {"small-mask", saveData(3, 5, {photoSession(8, 6, "Normal")}), true},
        {"review-declined", saveData(-1, 300000000, {photoSession(16, 12, "Sepia")}), true},
        {"window-1024x768", saveData(7, 12, {photoSession(298, 224, "Vintage")}), false},
        {"two-sessions", saveData(20, 2, {photoSession(4, 4, "Normal"), emptyMask}), true},
        {"no-sessions", saveData(1, 1, {}), true},
    };
    for (const auto& seed : seeds) {
        const auto file = seed.data.toFileContents(classes);
        // The first failure ends the run with 1, and files written before it stay. Wrong usage
        // returns 2 instead.
        if (!file || !write(settingsDir.filePath(QString::fromLatin1(seed.name) + ".dat"), *file)) return 1;
        if (!seed.amfSeed) continue;
        // The same record is encoded again without the settings file's compression, so the AMF
        // fuzzer starts from bare content.
        const auto content = platform::AmfEncoder::encode(seed.data.toAmf(), classes);
        if (!content || !write(amfDir.filePath(QString::fromLatin1(seed.name) + ".amf"), *content)) return 1;
    }
    return 0;
}
