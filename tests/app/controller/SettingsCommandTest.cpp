/*
 * Runs the settings command against a real temporary folder and checks what it leaves in the file,
 * the model, the log, the uncaught-error handler and the toasts. The fixture wires model, tracker
 * and command into a context, and a test triggers a load or save either directly or over the event
 * bus. It then decodes data.dat again with support code and compares. Since the log is one list
 * shared by the whole process, a test that checks a second step clears it in between or counts
 * lines cumulatively. Later tests cover damaged files, odd directory entries and writes that fail
 * part-way.
 */
#include "app/controller/SettingsCommand.h"

#include "app/data/SaveData.h"
#include "app/lib/net/AnalyticsTracker.h"
#include "app/lib/utils/Devices.h"
#include "app/model/MainModel.h"
#include "platform/amf/AmfEncoder.h"
#include "platform/amf/AmfObject.h"
#include "platform/core/UncaughtErrors.h"
#include "platform/device/FakeDeviceServices.h"
#include "platform/display/BitmapView.h"
#include "platform/display/Sprite.h"
#include "platform/framework/Context.h"
#include "support/FullDisk.h"
#include "support/SettingsFileSupport.h"

#include "app/events/ToasterEvent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <functional>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace app;

namespace {

// A Qt message handler is a plain function pointer and cannot capture the fixture, so the lines
// live in a static. It outlasts each test, which is why SetUp empties it.
QStringList& capturedLog() {
    static QStringList lines;
    return lines;
}

// Severity and source location are dropped, so tests match on text alone. While this handler is
// installed it does not pass messages on, so they do not reach the console.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    capturedLog().append(message);
}

// Gives every test its own storage folder, device answers and command wiring, and undoes the
// process-wide hooks afterwards.
class SettingsCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs with an
        // unusable folder path.
        ASSERT_TRUE(_folder.isValid());
        _device.answers.folders[platform::DeviceFolder::AppStorage] = _folder.path();
        _device.makeCurrent();
        // The detected name is kept outside the fixture, so it is dropped here and again in
        // TearDown; otherwise one test's device could show up in another's analytics line.
        Devices::forgetDetectedName();
        // The mappings must stand before a command runs: a load fills whichever model the injector
        // holds at that moment, as the test that swaps in a second model relies on.
        context.injector().mapValue(model);
        context.injector().mapValue(tracker);
        context.commandMap().mapEvent<SettingsEvent, SettingsCommand>(SettingsEvent::LOAD);
        context.commandMap().mapEvent<SettingsEvent, SettingsCommand>(SettingsEvent::SAVE);
        capturedLog().clear();
        _previousHandler = qInstallMessageHandler(captureMessage);
        // The handler captures this, so TearDown has to replace it before the fixture is
        // destroyed.
        platform::UncaughtErrors::setHandler(
            [this](const platform::UncaughtError& error) { uncaught.push_back(error); });
    }

    void TearDown() override {
        qInstallMessageHandler(_previousHandler);
        platform::UncaughtErrors::setHandler({});
        Devices::forgetDetectedName();
    }

    // As the start-up command runs it: directly, not through the bus.
    void loadDirectly() { context.commandMap().execute<SettingsCommand>(SettingsEvent(SettingsEvent::LOAD)); }
    // Tests check files and logs right after this returns, so they depend on the mapped command
    // having finished by then.
    void dispatch(const QString& type) {
        SettingsEvent event(type);
        context.eventBus().dispatchEvent(event);
    }

    QString filePath() const { return QDir(_folder.path()).filePath(QStringLiteral("data.dat")); }
    QByteArray fileBytes() const { return support::fileBytes(filePath()); }
    void writeFile(const QByteArray& bytes) const { support::writeFileBytes(filePath(), bytes); }
    // ASSERT cannot be used in a function that returns a value. A file that cannot be read
    // therefore marks the test failed and yields a default record, so the caller's own checks
    // still run.
    SaveData storedRecord() const {
        const auto read = support::readSettingsFile(filePath());
        EXPECT_TRUE(read.ok()) << read.error().toStdString();
        return read.ok() ? *read : SaveData{};
    }
    QByteArray fileWith(std::int32_t welcomeCount, std::int32_t reviewPrompt) const {
        return support::settingsFileWith(welcomeCount, reviewPrompt);
    }

    // The path a "kept as" line names; fails the test for any other line.
    static QString keptAs(const QString& line) {
        const QString prefix = QStringLiteral("[Settings] The unreadable settings file is kept as ");
        // A line that does not match fails the test and gives a null string, so the file lookups
        // that follow fail as well instead of using a wrong path.
        EXPECT_TRUE(line.startsWith(prefix)) << line.toStdString();
        return line.startsWith(prefix) ? line.mid(prefix.size()) : QString();
    }

    // Keeps the order in which the lines were logged, so comparing the whole list checks sequence
    // and also that no further line with this prefix appeared.
    static QStringList log(const QString& prefix) {
        QStringList lines;
        for (const QString& line : capturedLog())
            if (line.startsWith(prefix)) lines.append(line);
        return lines;
    }

    // Declared before the model, whose initializer takes the event bus from it; members are
    // initialized in declaration order.
    platform::Context context{std::make_shared<platform::Sprite>()};
    std::shared_ptr<MainModel> model = std::make_shared<MainModel>(context.eventBus());
    std::shared_ptr<AnalyticsTracker> tracker = std::make_shared<AnalyticsTracker>(nullptr);
    std::vector<platform::UncaughtError> uncaught;

private:
    QTemporaryDir _folder;
    platform::FakeDeviceServices _device;
    QtMessageHandler _previousHandler = nullptr;
};

platform::BitmapPtr noise(int width, int height) {
    auto bitmap = platform::Bitmap::createShared(width, height, true, 0).value();
    // The fixed seed gives the same pixels on each run. Random pixels hardly compress, so a 64 ×
    // 64 mask at 4 bytes per pixel stays near 16384 bytes in the file, well past the 4096-byte
    // limits used below.
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap->setPixel32(x, y, random.generate());
    return bitmap;
}

} // namespace

// With no file present, one load reports the install and writes a first record straight away,
// without a separate save event.
TEST_F(SettingsCommandTest, FirstStartReportsTheInstallAndWritesTheFile) {
    loadDirectly();
    // Comparing the complete list also shows that no "Load Complete" line is logged when there was
    // nothing to load.
    EXPECT_EQ(log("[Settings]"), QStringList{"[Settings] datFile Exists: false"});
    EXPECT_EQ(log("[Analytics] Event: "), QStringList{"[Analytics] Event: Install Paid: PlayBook PlayBook"});
    EXPECT_EQ(log("[SAVE]"), QStringList{"[SAVE] 0"});

    const SaveData stored = storedRecord();
    EXPECT_EQ(stored.welcomeCount, 0);
    EXPECT_EQ(stored.reviewPrompt, 0);
    // One session is stored even though no photo or mask is shown; its fields are then null,
    // absent or zero.
    ASSERT_EQ(stored.sessionList.size(), 1);
    const SessionData& session = stored.sessionList[0];
    // isNull is stricter than isEmpty: an empty but non-null string read back from the file would
    // fail here.
    EXPECT_TRUE(session.imageFile.isNull());
    EXPECT_FALSE(session.rawMask.has_value());
    EXPECT_TRUE(session.filter.isNull());
    for (const double number :
         {session.blur, session.color, session.contrast, session.hardness, session.tint})
        EXPECT_EQ(number, 0.0);

    // The start-up then raises the count, shows the help and asks for a save.
    capturedLog().clear();
    model->welcomeCount = 1;
    dispatch(SettingsEvent::SAVE);
    // A save logs the existence check too. It now says true because the load above created the
    // file, and the number in the [SAVE] line follows the welcome count from 0 to 1.
    EXPECT_EQ(log("[Settings]"), QStringList{"[Settings] datFile Exists: true"});
    EXPECT_EQ(log("[SAVE]"), QStringList{"[SAVE] 1"});
    EXPECT_TRUE(log("[Analytics]").isEmpty());
    EXPECT_EQ(storedRecord().welcomeCount, 1);
}

TEST_F(SettingsCommandTest, SecondStartReadsTheCountersBackAndReportsNothing) {
    writeFile(fileWith(1, 5));
    // Comparing the bytes before and after shows that a plain load does not rewrite the file,
    // which the log alone could not prove.
    const QByteArray before = fileBytes();
    loadDirectly();
    EXPECT_EQ(model->welcomeCount, 1);
    EXPECT_EQ(model->reviewPrompt, 5);
    EXPECT_EQ(log("[Settings]"),
              (QStringList{"[Settings] datFile Exists: true", "[Settings] Load Complete"}));
    EXPECT_TRUE(log("[Analytics]").isEmpty());
    EXPECT_TRUE(log("[SAVE]").isEmpty());
    EXPECT_EQ(fileBytes(), before);
}

// Most tests run the load directly; this one goes through the event mapping made in SetUp.
TEST_F(SettingsCommandTest, LoadOnTheBusRunsTheCommandToo) {
    writeFile(fileWith(3, 2));
    dispatch(SettingsEvent::LOAD);
    EXPECT_EQ(model->welcomeCount, 3);
    EXPECT_EQ(model->reviewPrompt, 2);
}

TEST_F(SettingsCommandTest, CountersSurviveASaveAndALoadIncludingADeclinedReview) {
    model->welcomeCount = 12;
    // Minus one stands for the declined review, so the counter has to keep its sign through
    // encoding and decoding.
    model->reviewPrompt = -1;
    dispatch(SettingsEvent::SAVE);

    MainModel nextRun(context.eventBus());
    // The shared pointer has an empty deleter because nextRun lives on the stack. The injector
    // still holds the pointer when this body ends, so no command may run after that. A separate
    // model starts without the 12 and -1, so those values can come from the file alone.
    context.injector().mapValue(std::shared_ptr<MainModel>(&nextRun, [](MainModel*) {}));
    loadDirectly();
    EXPECT_EQ(nextRun.welcomeCount, 12);
    EXPECT_EQ(nextRun.reviewPrompt, -1);
}

// Each damaged file must give the same four log lines: exists, failed, kept aside, complete. The
// counters stay at zero although the sound file held 4 and 2.
TEST_F(SettingsCommandTest, UnreadableFilesLeaveTheCountersAndReportNoInstall) {
    const QByteArray good = fileWith(4, 2);
    QByteArray random(300, Qt::Uninitialized);
    QRandomGenerator generator(11);
    for (char& byte : random)
        byte = static_cast<char>(generator.bounded(256));
    // 256 MiB of zeros deflated: about a quarter of a MiB on disk.
    QByteArray bomb;
    {
        // The inner block frees these 256 MiB before the cases run. The size is four times the
        // 67108864 bytes (64 MiB) at which loading gives up, so the limit is clearly crossed.
        const QByteArray zeros(256 << 20, '\0');
        bomb.resize(static_cast<qsizetype>(compressBound(static_cast<uLong>(zeros.size()))));
        // In and out value: compress2 reads the buffer's capacity from it and writes back the real
        // length, to which the buffer is then cut.
        uLongf length = static_cast<uLongf>(bomb.size());
        ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(bomb.data()), &length,
                            reinterpret_cast<const Bytef*>(zeros.constData()),
                            static_cast<uLong>(zeros.size()), 9),
                  Z_OK);
        bomb.truncate(static_cast<qsizetype>(length));
    }
    // The failure text is matched as a prefix. For random bytes it stops after "zlib: ", since the
    // exact complaint depends on the bytes. Cutting 6 bytes removes zlib's 4-byte checksum and the
    // last 2 bytes of compressed data.
    const struct {
        const char* name;
        QByteArray file;
        const char* failure;
    } cases[] = {
        {"truncated", good.first(good.size() - 6), "[Settings] Load failed: zlib: the stream ends early"},
        {"random bytes", random, "[Settings] Load failed: zlib: "},
        {"a stream that inflates to 256 MiB", bomb,
         "[Settings] Load failed: zlib: inflates to more than 67108864 bytes"},
        {"empty", QByteArray(), "[Settings] Load failed: zlib: the stream ends early, after 0 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.file);
        capturedLog().clear();
        model->welcomeCount = 0;
        model->reviewPrompt = 0;
        loadDirectly();
        EXPECT_EQ(model->welcomeCount, 0);
        EXPECT_EQ(model->reviewPrompt, 0);
        const QStringList lines = log("[Settings]");
        // ASSERT rather than EXPECT, because the lines are indexed next and a shorter list would
        // be read out of bounds.
        ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
        EXPECT_EQ(lines[0], "[Settings] datFile Exists: true");
        EXPECT_TRUE(lines[1].startsWith(QLatin1StringView(c.failure))) << lines[1].toStdString();
        const QString aside = keptAs(lines[2]);
        EXPECT_EQ(support::fileBytes(aside), c.file) << "the broken file is kept aside, whole";
        EXPECT_FALSE(QFileInfo::exists(filePath()));
        // "Load Complete" marks the end of the load, not its success: it follows a failed read as
        // well.
        EXPECT_EQ(lines[3], "[Settings] Load Complete");
        // A file that exists but cannot be read still means an earlier run, so it must not count
        // as a new install.
        EXPECT_TRUE(log("[Analytics]").isEmpty());
        EXPECT_TRUE(uncaught.empty());
    }

    // The next save replaces the broken file.
    model->welcomeCount = 1;
    dispatch(SettingsEvent::SAVE);
    EXPECT_EQ(storedRecord().welcomeCount, 1);
}

TEST_F(SettingsCommandTest, SavesTheShownMaskAndPhotoAsTheOneSession) {
    const QString photo = QDir(QDir::tempPath()).filePath(QStringLiteral("huvela-settings-photo.jpg"));
    {
        // The photo must really exist on disk: a save leaves out the name of an image whose file
        // is missing, as the last step of this test shows.
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
    }
    const platform::BitmapPtr mask = noise(6, 4);
    model->canvas.maskBitmap = std::make_shared<platform::BitmapView>(mask);
    model->currentImage = photo;
    model->setCurrentFilter(QStringLiteral("Sepia"));
    model->setCurrentContrast(0.75);
    dispatch(SettingsEvent::SAVE);
    // The second save checks that the session is replaced rather than appended; the list must
    // still hold one entry.
    dispatch(SettingsEvent::SAVE);
    QFile::remove(photo);

    const SaveData stored = storedRecord();
    ASSERT_EQ(stored.sessionList.size(), 1);
    const SessionData& session = stored.sessionList[0];
    EXPECT_EQ(session.imageFile, photo);
    EXPECT_EQ(session.filter, "Sepia");
    // 0.75 is exact in binary, so comparing for equality is sound here.
    EXPECT_EQ(session.contrast, 0.75);
    ASSERT_TRUE(session.rawMask.has_value());
    EXPECT_EQ(session.rawMask->width, 6);
    EXPECT_EQ(session.rawMask->height, 4);
    EXPECT_EQ(session.rawMask->bytes.size(), 6 * 4 * 4);
    const auto pixels = session.rawMask->bitmapData();
    ASSERT_TRUE(pixels.ok());
    // Column 5, row 3 is the last pixel of the 6 × 4 mask, so a wrong row length or a shortened
    // buffer would show up here.
    EXPECT_EQ((*pixels)->getPixel32(5, 3), mask->getPixel32(5, 3));

    // A photo whose file is gone is not named.
    dispatch(SettingsEvent::SAVE);
    EXPECT_TRUE(storedRecord().sessionList[0].imageFile.isNull());
}

TEST_F(SettingsCommandTest, WithoutAStorageFolderNothingIsReadOrWritten) {
    // Takes over as the current device and has no folder answers, while filePath() still points
    // into the fixture's folder. Both that place and the working directory can then be checked for
    // a stray file.
    platform::FakeDeviceServices noFolders;
    noFolders.makeCurrent();
    model->welcomeCount = 3;
    loadDirectly();
    dispatch(SettingsEvent::SAVE);
    EXPECT_EQ(model->welcomeCount, 3);
    EXPECT_FALSE(QFile::exists(filePath()));
    // An empty folder path joined with the file name would give a relative path, which lands in
    // the working directory.
    EXPECT_FALSE(QFile::exists(QStringLiteral("data.dat")));
    EXPECT_TRUE(log("[Analytics]").isEmpty());
    EXPECT_EQ(log("[Settings]").size(), 2);
}

#ifdef Q_OS_LINUX
// A disk that fills up during a save: the file-size limit makes every write
// beyond a few KiB fail, for root too.
TEST_F(SettingsCommandTest, ASaveThatCannotBeWrittenLeavesThePreviousFileWhole) {
    writeFile(fileWith(3, 1));
    const QByteArray before = fileBytes();
    model->welcomeCount = 9;
    model->canvas.maskBitmap =
        std::make_shared<platform::BitmapView>(noise(64, 64)); // 16 KiB that do not compress

    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going over the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that the save can handle.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Lowering just the soft limit lets it be raised again without privileges. 4096 bytes is about
    // a quarter of what this save needs.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    dispatch(SettingsEvent::SAVE);
    // The limit applies to the whole process, so it is lifted before anything else writes a file.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousSignal);

    EXPECT_EQ(fileBytes(), before);
    // An exact listing shows that the failed save left no partly written file beside the old one.
    EXPECT_EQ(QDir(QFileInfo(filePath()).path()).entryList(QDir::Files), QStringList{"data.dat"});
    ASSERT_EQ(uncaught.size(), 1u);
    EXPECT_TRUE(uncaught[0].message.startsWith("Settings save failed: cannot write "))
        << uncaught[0].message.toStdString();
    const QStringList failures = log("[Settings] Save failed: ");
    EXPECT_EQ(failures.size(), 1);
    // The count in memory survives the failure, so the next save can still store the 9.
    EXPECT_EQ(model->welcomeCount, 9);

    // With room again, the next save goes through.
    dispatch(SettingsEvent::SAVE);
    EXPECT_EQ(storedRecord().welcomeCount, 9);
}
#endif

// A disk that fills up part-way through the save, in each way a write can
// take it: the previous file stays whole, the failure reaches the
// uncaught-error report, and the next start still reads the counters.
class SettingsOnAFullDiskTest : public SettingsCommandTest,
                                public testing::WithParamInterface<support::FullDiskKind> {};

// Runs once for each kind of disk fault. The file holds 3 and -1 and the model 9, so reading 3 at
// the end proves that the old file survived.
TEST_P(SettingsOnAFullDiskTest, ASaveKeepsThePreviousFileAndIsReported) {
    writeFile(fileWith(3, -1));
    const QByteArray before = fileBytes();
    model->welcomeCount = 9;
    model->canvas.maskBitmap =
        std::make_shared<platform::BitmapView>(noise(64, 64)); // 16 KiB that do not compress
    {
        // The fault lasts as long as this object; the block ends it before the file is read and
        // loaded again.
        support::FullDisk disk(GetParam(), 4096);
        dispatch(SettingsEvent::SAVE);
    }
    EXPECT_EQ(fileBytes(), before);
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would also be
    // noticed.
    EXPECT_EQ(QDir(QFileInfo(filePath()).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"data.dat"});
    ASSERT_EQ(uncaught.size(), 1u);
    EXPECT_TRUE(uncaught[0].message.startsWith("Settings save failed: cannot write " + filePath()))
        << uncaught[0].message.toStdString();
    EXPECT_EQ(log("[Settings] Save failed: ").size(), 1);

    // Zeroed first, so that 3 and -1 can come from the file alone.
    model->welcomeCount = 0;
    model->reviewPrompt = 0;
    loadDirectly();
    EXPECT_EQ(model->welcomeCount, 3);
    EXPECT_EQ(model->reviewPrompt, -1);
}

// The last argument turns each kind into part of the test's name, so the texts must differ and
// contain just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Disks, SettingsOnAFullDiskTest,
                         testing::Values(support::FullDiskKind::ShortWrite,
                                         support::FullDiskKind::SilentShortWrite,
                                         support::FullDiskKind::FailedWrite),
                         [](const auto& info) { return std::string(support::toString(info.param)); });

// The counters are read whenever the record and they themselves are sound: a
// session that cannot be read is skipped with a log line.
TEST_F(SettingsCommandTest, ASessionThatCannotBeReadCostsOnlyItself) {
    SessionData session;
    RawBitmapData mask;
    mask.width = 4;
    mask.height = 3;
    mask.bytes = QByteArray(47, '\x40'); // one byte short of 4 × 3 pixels
    session.rawMask = mask;
    // The record is put together by hand so that it can carry a mask of the wrong size: 4 × 3
    // pixels at 4 bytes need 48 bytes and the mask has 47.
    platform::AmfObject record(SaveData::CLASS_NAME);
    record.set(QStringLiteral("reviewPrompt"), platform::AmfValue::integer(-1));
    record.set(QStringLiteral("welcomeCount"), platform::AmfValue::integer(5));
    record.set(QStringLiteral("sessionList"), platform::AmfValue::array({session.toAmf()}));
    // The encoder is handed this registry, so the class aliases are registered before the record
    // is encoded.
    platform::AmfClassRegistry classes;
    SaveData::registerClassAliases(classes);
    writeFile(support::zlibStream(
        platform::AmfEncoder::encode(platform::AmfValue::object(std::move(record)), classes).value()));

    loadDirectly();
    EXPECT_EQ(model->reviewPrompt, -1) << "never ask again, kept";
    EXPECT_EQ(model->welcomeCount, 5);
    // A bad session does not count as a failed load, so the counters are taken over and the load
    // completes.
    EXPECT_TRUE(log("[Settings] Load failed").isEmpty());
    // The skip line gives the session's index, and the check below wants the faulty field named as
    // well, so a log reader can find the damage.
    const QStringList skipped = log("[Settings] Session skipped: saveData.sessionList[0]: ");
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_TRUE(skipped[0].contains("rawMask")) << skipped[0].toStdString();
    EXPECT_EQ(log("[Settings] Load Complete").size(), 1);
}

// What may be at the settings file's name without being a settings file of
// ours; each is moved aside as it is, nothing it points to is touched, and the
// next save writes a fresh regular file.
TEST_F(SettingsCommandTest, WhatCannotBeReadIsSetAsideAsItIs) {
    // A separate folder, so the clean-up at the start of each pass does not touch the link
    // targets.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString notes = elsewhere.filePath(QStringLiteral("notes.txt"));
    const QString settingsElsewhere = elsewhere.filePath(QStringLiteral("settings.dat"));
    support::writeFileBytes(notes, "the user's notes");
    support::writeFileBytes(settingsElsewhere, fileWith(7, 3));
    const QByteArray path = QFile::encodeName(filePath());
    const struct {
        const char* name;
        // ASSERT inside these lambdas leaves just the lambda, not the test. If the entry was not
        // created, the lstat check after the call stops the test.
        std::function<void()> make;
        const char* failure;
    } cases[] = {
        {"a link to the user's file", [&] { ASSERT_TRUE(QFile::link(notes, filePath())); }, "is a link"},
        {"a link to a settings file", [&] { ASSERT_TRUE(QFile::link(settingsElsewhere, filePath())); },
         "is a link"},
        {"a link that leads nowhere",
         [&] { ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("gone")), filePath())); },
         "is a link"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.constData(), 0600), 0); }, "is a FIFO"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(filePath())); }, "is a folder"},
        {"a file too large", [&] { writeFile(QByteArray(SaveData::maxFileSize() + 1, 'x')); }, "more than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous pass left, both the entry set aside and the newly saved file.
        // The System flag is needed to list FIFOs and links with no target. QFile::remove deletes
        // a link itself, not its target, and fails on a folder, which the second attempt then
        // removes.
        for (const QString& entry : QDir(QFileInfo(filePath()).path())
                                        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            ASSERT_TRUE(QFile::remove(QFileInfo(filePath()).dir().filePath(entry)) ||
                        QDir(QFileInfo(filePath()).dir().filePath(entry)).removeRecursively());
        c.make();
        struct stat before {};
        // lstat looks at the entry itself. stat would follow the links and fail on the one that
        // leads nowhere.
        ASSERT_EQ(::lstat(path.constData(), &before), 0);
        capturedLog().clear();
        model->welcomeCount = 0;
        loadDirectly();
        EXPECT_EQ(model->welcomeCount, 0);
        const QStringList lines = log("[Settings]");
        ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
        EXPECT_EQ(lines[0], "[Settings] datFile Exists: true");
        EXPECT_TRUE(lines[1].startsWith("[Settings] Load failed: ") && lines[1].contains(c.failure))
            << lines[1].toStdString();
        const QString aside = keptAs(lines[2]);
        struct stat moved {};
        ASSERT_EQ(::lstat(QFile::encodeName(aside).constData(), &moved), 0) << aside.toStdString();
        // The same inode means the entry was renamed; a copy would have a new one. The mode also
        // carries the entry type, so a link stays a link and a FIFO a FIFO.
        EXPECT_EQ(moved.st_ino, before.st_ino) << "the very entry, renamed";
        EXPECT_EQ(moved.st_mode, before.st_mode);
        EXPECT_TRUE(log("[Analytics]").isEmpty()) << "something was there: no install";

        model->welcomeCount = 1;
        dispatch(SettingsEvent::SAVE);
        // isFile follows links, so a link to a regular file would pass without the second
        // condition.
        EXPECT_TRUE(QFileInfo(filePath()).isFile() && !QFileInfo(filePath()).isSymLink());
        EXPECT_EQ(storedRecord().welcomeCount, 1);
        // A save written through a link would have changed one of these targets or created the
        // missing one.
        EXPECT_EQ(support::fileBytes(notes), "the user's notes");
        EXPECT_EQ(support::fileBytes(settingsElsewhere), fileWith(7, 3));
        EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("gone"))));
    }
    EXPECT_TRUE(uncaught.empty());
}

// Every failed save is logged and reported; the user hears of the first one
// of the run only, in words that say why.
TEST_P(SettingsOnAFullDiskTest, TheFirstFailedSaveOfTheRunIsToldOnce) {
    // Captured by reference in the listener, so it is declared first and outlives it.
    QStringList toasts;
    const auto listening = context.eventBus().connect<ToasterEvent>(
        ToasterEvent::SHOW_TOAST, [&toasts](ToasterEvent& toast) { toasts.append(toast.message); });
    model->canvas.maskBitmap =
        std::make_shared<platform::BitmapView>(noise(64, 64)); // 16 KiB that do not compress
    {
        support::FullDisk disk(GetParam(), 4096);
        dispatch(SettingsEvent::SAVE);
        dispatch(SettingsEvent::SAVE);
    }
    // Both short-write kinds are told as a full folder, while a write that fails outright gets the
    // general wording.
    const QString expected =
        GetParam() == support::FullDiskKind::FailedWrite
            ? QStringLiteral("Your edits cannot be kept: the settings file cannot be written.")
            : QStringLiteral("Your edits cannot be kept: the storage folder is full.");
    // Two failed saves, one toast: the log and the error report count both, the user is told once.
    EXPECT_EQ(toasts, QStringList{expected});
    EXPECT_EQ(log("[Settings] Save failed: ").size(), 2);
    EXPECT_EQ(uncaught.size(), 2u);

    // A save that goes through again tells nothing; nor does a later failure.
    dispatch(SettingsEvent::SAVE);
    {
        support::FullDisk disk(GetParam(), 4096);
        dispatch(SettingsEvent::SAVE);
    }
    // The successful save in between does not re-arm the toast: the third failure raises the log
    // count to 3 and the toasts stay at 1.
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_EQ(log("[Settings] Save failed: ").size(), 3);
}

// A storage folder that is gone cannot be written at all.
TEST_F(SettingsCommandTest, AFolderThatCannotBeWrittenIsToldInItsOwnWords) {
    QStringList toasts;
    const auto listening = context.eventBus().connect<ToasterEvent>(
        ToasterEvent::SHOW_TOAST, [&toasts](ToasterEvent& toast) { toasts.append(toast.message); });
    // With the folder gone the save fails on opening the file, before any byte is written. The log
    // therefore says "cannot open", and the toast does not speak of a full folder.
    ASSERT_TRUE(QDir(QFileInfo(filePath()).path()).removeRecursively());
    dispatch(SettingsEvent::SAVE);
    EXPECT_EQ(toasts, QStringList{"Your edits cannot be kept: the settings file cannot be written."});
    EXPECT_EQ(log("[Settings] Save failed: cannot open ").size(), 1);
}
