// The whole app starting over a settings file that cannot be read: the load
// fails cleanly and the start-up goes on as on a first run.
#include "app/HuvelaLite.h"
#include "app/MainContext.h"
#include "app/controller/SettingsCommand.h"
#include "app/data/SaveData.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/utils/Devices.h"
#include "app/model/MainModel.h"
#include "platform/device/FakeDeviceServices.h"
#include "support/HeadlessStage.h"
#include "support/SettingsFileSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

using namespace app;

namespace {

// A Qt message handler is a plain function and cannot hold state, so the lines go into this static
// list. All cases share it, and the fixture clears it for each.
QStringList& capturedLog() {
    static QStringList lines;
    return lines;
}

// Keeps the text only and does not pass it on, so nothing is printed by the former handler while
// this one is installed.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    capturedLog().append(message);
}

QStringList logStartingWith(const QString& prefix) {
    QStringList lines;
    for (const QString& line : capturedLog())
        if (line.startsWith(prefix)) lines.append(line);
    return lines;
}

QByteArray goodFile() {
    return support::settingsFileWith(6, 4);
}

QByteArray randomBytes() {
    // The fixed seed gives the same 1000 bytes on each run, so a failure can be repeated.
    QRandomGenerator random(99);
    QByteArray bytes(1000, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(random.bounded(256));
    return bytes;
}

// 2 GiB of zeros as a zlib stream of about 2 MiB: one fully flushed MiB
// segment repeated, then the end of the stream and its checksum.
QByteArray gibibytesOfZeros() {
    const QByteArray zeros(1 << 20, '\0');
    z_stream z{};
    // The negative window size makes raw deflate data without header or checksum. Both are added
    // by hand below, because the middle of the stream is copied and not compressed as a whole.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray segment(64 * 1024, Qt::Uninitialized), ending(64, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(segment.data());
    z.avail_out = static_cast<uInt>(segment.size());
    // A full flush ends the segment on a byte boundary and forgets earlier data, so copies of it
    // can follow one another and each still inflates to one MiB.
    deflate(&z, Z_FULL_FLUSH);
    segment.truncate(segment.size() - z.avail_out);
    z.next_out = reinterpret_cast<Bytef*>(ending.data());
    z.avail_out = static_cast<uInt>(ending.size());
    // All input is used up by now, so this adds only the closing block that marks the end of the
    // data.
    deflate(&z, Z_FINISH);
    ending.truncate(ending.size() - z.avail_out);
    deflateEnd(&z);
    const uLong oneMiB =
        adler32(1, reinterpret_cast<const Bytef*>(zeros.constData()), static_cast<uInt>(zeros.size()));
    uLong checksum = 1;
    QByteArray stream("\x78\xDA", 2);
    // 2048 segments of 1 MiB make 2 GiB. The checksum is combined from that of one segment, so the
    // zeros never have to exist in full.
    for (int i = 0; i < 2048; ++i) {
        stream.append(segment);
        checksum = adler32_combine(checksum, oneMiB, zeros.size());
    }
    stream.append(ending);
    // The zlib format stores its checksum with the highest byte first; each cast keeps the low
    // eight bits of the shifted value.
    for (int shift = 24; shift >= 0; shift -= 8)
        stream.append(static_cast<char>(checksum >> shift));
    return stream;
}

// The content is given as a function, so each file is built only when its test runs. The failure
// text is a part of the expected log line, not the whole of it.
struct BrokenFile {
    const char* name;
    QByteArray (*make)();
    const char* failure;
};

// GoogleTest finds this overload by the type's namespace, so it must stay beside BrokenFile.
// Without it, failures would show the raw bytes of the struct.
void PrintTo(const BrokenFile& file, std::ostream* os) {
    *os << file.name;
}

// The app started over whatever the storage folder holds, its log captured.
class StartUpOverSettings : public ::testing::Test {
protected:
    StartUpOverSettings() {
        device.answers.folders[platform::DeviceFolder::AppStorage] = storage.path();
        device.answers.folders[platform::DeviceFolder::Install] = QStringLiteral(HUVELA_SOURCE_DIR);
        device.makeCurrent();
        Devices::forgetDetectedName();
        capturedLog().clear();
        _previousHandler = qInstallMessageHandler(captureMessage);
    }
    ~StartUpOverSettings() override {
        qInstallMessageHandler(_previousHandler);
        DialogManager::reset();
        Devices::forgetDetectedName();
    }

    QString settingsFile() const { return QDir(storage.path()).filePath(SettingsCommand::FILE_NAME); }

    QTemporaryDir storage;
    support::HeadlessStage stage;
    platform::FakeDeviceServices device{&stage.scheduler()};

private:
    QtMessageHandler _previousHandler = nullptr;
};

class BrokenSettingsAtStartup : public StartUpOverSettings,
                                public ::testing::WithParamInterface<BrokenFile> {};

} // namespace

TEST_P(BrokenSettingsAtStartup, StartsAsOnAFirstRunWithoutAnInstallReport) {
    const QByteArray broken = GetParam().make();
    support::writeFileBytes(settingsFile(), broken);

    HuvelaLite app(stage.runtime());
    stage.advance(HuvelaLite::kAttachDelayMs);
    const auto model = app.context().injector().getInstance<MainModel>();
    ASSERT_NE(model, nullptr);

    const QStringList failures = logStartingWith("[Settings] Load failed: ");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QLatin1StringView(GetParam().failure))) << failures[0].toStdString();
    EXPECT_EQ(logStartingWith("[Settings] Load Complete").size(), 1);
    EXPECT_TRUE(logStartingWith("[Analytics] Event: Install").isEmpty())
        << "the file exists: no install report";
    EXPECT_EQ(model->welcomeCount, 1);
    EXPECT_EQ(model->reviewPrompt, 0);
    EXPECT_TRUE(DialogManager::isShowing()) << "the help, as on a first run";

    // The broken file is kept beside the new one, as it was.
    const QStringList aside = QDir(storage.path()).entryList({SettingsCommand::FILE_NAME + ".unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(support::fileBytes(QDir(storage.path()).filePath(aside[0])), broken);

    // The help's save has written a fresh file in its place.
    const auto stored = support::readSettingsFile(settingsFile());
    ASSERT_TRUE(stored.ok()) << stored.error().toStdString();
    EXPECT_EQ(stored->welcomeCount, 1);
}

// A FIFO no one writes to in the settings file's place: read as a file, it
// would hold the start-up (and the window's first frame) for ever.
TEST_F(StartUpOverSettings, AFifoInTheSettingsFilesPlaceIsRefusedAtOnceAndTheStartGoesOn) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(settingsFile()).constData(), 0600), 0);
    HuvelaLite app(stage.runtime());
    stage.advance(HuvelaLite::kAttachDelayMs);
    stage.render();
    const QStringList failures = logStartingWith("[Settings] Load failed: ");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("a FIFO"))) << failures[0].toStdString();
    EXPECT_EQ(app.context().injector().getInstance<MainModel>()->welcomeCount, 1);
    EXPECT_TRUE(DialogManager::isShowing()) << "the help, as on a first run";
}

// The cut and the empty file both run out of input before the stream's end, so they share a
// message. For random bytes only the prefix is checked. The zeros form a valid stream, so that
// load must fail on the inflated size and not on damage.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenSettingsAtStartup,
    ::testing::Values(BrokenFile{"truncated", [] { return goodFile().chopped(5); }, "the stream ends early"},
                      BrokenFile{"random_bytes", randomBytes, "zlib: "},
                      BrokenFile{"two_gibibytes_of_zeros", gibibytesOfZeros, "inflates to more than"},
                      BrokenFile{"empty", [] { return QByteArray(); }, "the stream ends early"}),
    [](const auto& info) { return std::string(info.param.name); });
