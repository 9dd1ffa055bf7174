/*
 * Saves a bitmap through ImageWriter under various device names and checks three things: the
 * events raised, the files left on disk and the calls the fake device recorded. The fixture points
 * the fake's Desktop folder at a temporary folder and makes the fake current before a writer
 * exists. Its write() builds a fresh writer per call and returns the events in the order they
 * came. Depending on the device name and the fake's answers, the picture ends in an Images folder,
 * the camera roll or an export. The last tests save to disks that run out of room and look for
 * leftovers.
 */
#include "app/lib/utils/ImageWriter.h"

#include "platform/device/FakeDeviceServices.h"
#include "platform/events/ErrorEvent.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using app::ImageWriter;
using platform::DeviceFolder;
using platform::FakeDeviceServices;

namespace {

// Opaque pixels that a PNG cannot pack.
platform::BitmapPtr noisePicture(int width, int height) {
    auto bitmap = platform::Bitmap::createShared(width, height, true, 0).value();
    // A fixed seed gives the same picture on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    // Only the low 24 bits are random; alpha stays 0xFF. At 200 x 150 the colours alone are 90,000
    // bytes, far above the 4096 given to FullDisk below.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap->setPixel32(x, y, 0xFF000000u | (random.generate() & 0xFFFFFFu));
    return bitmap;
}

// Events stand in order of arrival. An error adds to both lists and a completion only to the
// first, so the two indexes need not match.
struct Outcome {
    QStringList events;
    QStringList errorTexts;
};

class ImageWriterTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no test saves into a folder
    // that was never made.
    void SetUp() override {
        ASSERT_TRUE(desktop.isValid());
        device.answers.folders[DeviceFolder::Desktop] = desktop.path();
        device.makeCurrent();
    }

    // The listeners hold a reference to the local outcome, and the writer dies with this call. The
    // result is therefore complete only because the events are raised before writer.write()
    // returns.
    Outcome write(const QString& deviceName) {
        Outcome outcome;
        ImageWriter writer(deviceName);
        writer.addEventListener(ImageWriter::COMPLETE,
                                [&](platform::Event&) { outcome.events << "complete"; });
        writer.addEventListener<platform::ErrorEvent>(ImageWriter::ERROR, [&](platform::ErrorEvent& e) {
            outcome.events << "error";
            outcome.errorTexts << e.text();
        });
        // The picture is read at this point, so a test may replace the member before calling
        // write().
        writer.write(picture);
        return outcome;
    }

    // Gives an empty list when Images does not exist, so tests may call it where nothing was
    // saved. Hidden files are not listed; the full-disk tests ask for them separately.
    QStringList savedFiles() const {
        return QDir(desktop.filePath("Images")).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir desktop;
    FakeDeviceServices device;
    platform::BitmapPtr picture = platform::Bitmap::createShared(40, 30, true, 0xFF336699).value();
};

} // namespace

TEST_F(ImageWriterTest, DesktopSaveWritesAUniquelyNamedPngIntoANewImagesFolder) {
    // Without this check the test would not show that the save itself makes the folder.
    ASSERT_FALSE(QDir(desktop.filePath("Images")).exists());
    const Outcome outcome = write("PlayBook");
    EXPECT_EQ(outcome.events, QStringList{"complete"});
    const QStringList files = savedFiles();
    ASSERT_EQ(files.size(), 1);
    // The 32 digits are as many as a GUID of 36 characters has without its four hyphens.
    static const QRegularExpression name(QStringLiteral("^Fotrel-[0-9A-F]{32}\\.png$"));
    EXPECT_TRUE(name.match(files[0]).hasMatch()) << files[0].toStdString();
    const QImage saved(desktop.filePath("Images/" + files[0]));
    ASSERT_EQ(saved.size(), QSize(40, 30));
    // PNG loses nothing, so the pixel must come back exactly.
    EXPECT_EQ(saved.pixel(5, 5), 0xFF336699u);
}

TEST_F(ImageWriterTest, TwoSavesInARowGetTwoNamesAndLeaveEarlierFilesAlone) {
    ASSERT_TRUE(QDir().mkpath(desktop.filePath("Images")));
    QFile earlier(desktop.filePath("Images/earlier.png"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("keep me");
    earlier.close();

    write("PlayBook");
    write("PlayBook");
    const QStringList files = savedFiles();
    // The earlier file and two new ones. Had both saves chosen one name, there would be only two.
    EXPECT_EQ(files.size(), 3);
    // The count alone would not show an earlier file whose content was overwritten.
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "keep me");
}

TEST_F(ImageWriterTest, UnwritableDesktopGivesErrorAndNoComplete) {
    // A plain file where the folder should be: the folder cannot be made (this
    // holds even for root, unlike file permissions).
    QFile blocker(desktop.filePath("Images"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Outcome outcome = write("PlayBook");
    EXPECT_EQ(outcome.events, QStringList{"error"});
    EXPECT_EQ(outcome.errorTexts,
              QStringList{QStringLiteral("unable to create ") + desktop.filePath("Images")})
        << "the reason goes with the error";
}

TEST_F(ImageWriterTest, EmptyBitmapGivesError) {
    // The pointer is not null but the bitmap has no pixels, so a null check alone would not catch
    // it.
    picture = std::make_shared<platform::Bitmap>();
    const Outcome outcome = write("PlayBook");
    EXPECT_EQ(outcome.events, QStringList{"error"});
    EXPECT_EQ(outcome.errorTexts, QStringList{QStringLiteral("no picture to write")});
    EXPECT_TRUE(savedFiles().isEmpty());
}

TEST_F(ImageWriterTest, AndroidAsksTheGalleryToIndexTheNewFileAfterComplete) {
    const Outcome ok = write("Android");
    EXPECT_EQ(ok.events, QStringList{"complete"});
    ASSERT_EQ(device.calls().galleryIndexed.size(), 1u);
    // savedFiles()[0] is the right file only while there is a single one, so this comes before the
    // second save.
    EXPECT_EQ(device.calls().galleryIndexed[0],
              QDir(desktop.filePath("Images")).absoluteFilePath(savedFiles()[0]));

    // The file is already written when indexing fails, so "complete" has gone out and the error
    // follows it.
    device.answers.galleryIndexAnswer = platform::Status::failure("no gallery");
    const Outcome failed = write("Android");
    EXPECT_EQ(failed.events, (QStringList{"complete", "error"}));
}

TEST_F(ImageWriterTest, CameraRollDevicesForwardThePlatformsOutcome) {
    device.answers.cameraRoll = true;
    // One answer is used per save, in this order: the first succeeds, the second fails.
    device.answers.cameraRollAnswers = {platform::Status(), platform::Status::failure("disk full")};
    EXPECT_EQ(write("Android").events, QStringList{"complete"});
    const Outcome failed = write("Android");
    EXPECT_EQ(failed.events, QStringList{"error"});
    EXPECT_EQ(failed.errorTexts, QStringList{"disk full"});
    EXPECT_EQ(device.calls().cameraRoll.size(), 2u);
    // Neither the good nor the failed save falls back to a file in the Images folder.
    EXPECT_TRUE(savedFiles().isEmpty());
}

TEST_F(ImageWriterTest, IPhoneExportsAJpegOfQuality80UnlessRunOnAMacOrWindows) {
    device.answers.cameraRoll = true;
    device.answers.systemText = "iPhone OS 17.2";
    EXPECT_EQ(write("iPhone").events, QStringList{"complete"});
    ASSERT_EQ(device.calls().exports.size(), 1u);
    EXPECT_EQ(device.calls().exports[0].second, 80);

    // The device name still says iPad, but the system text now decides: the picture goes to the
    // camera roll. The recorded calls add up over the test, so exports stays at 1.
    device.answers.systemText = "Mac OS 14.1";
    EXPECT_EQ(write("iPad").events, QStringList{"complete"});
    EXPECT_EQ(device.calls().exports.size(), 1u);
    EXPECT_EQ(device.calls().cameraRoll.size(), 1u);
}

// A disk that fills up while the picture is written: "error" with the reason, no
// "complete", and no cut-off picture left under a picture's name.
class ImageWriterOnAFullDiskTest : public ImageWriterTest,
                                   public testing::WithParamInterface<support::FullDiskKind> {};

TEST_P(ImageWriterOnAFullDiskTest, RaisesErrorAndLeavesNoFile) {
    picture = noisePicture(200, 150);
    Outcome outcome;
    {
        // The inner block ends the full disk before the checks below look at the folder. "Android"
        // is used because a completed save there asks for indexing, which must not happen here.
        support::FullDisk disk(GetParam(), 4096);
        outcome = write("Android");
    }
    EXPECT_EQ(outcome.events, QStringList{"error"});
    ASSERT_EQ(outcome.errorTexts.size(), 1);
    // "unable to write <file>: <the file system's reason>"
    const QString& text = outcome.errorTexts.front();
    // The file name is random, so only the text up to the folder can be compared.
    EXPECT_TRUE(text.startsWith(QStringLiteral("unable to write ") + desktop.filePath("Images")))
        << text.toStdString();
    // The reason starts two characters after the last colon; its wording is the system's, so it
    // only has to be non-empty.
    const qsizetype colon = text.lastIndexOf(QStringLiteral(": "));
    ASSERT_GT(colon, 0) << text.toStdString();
    EXPECT_FALSE(text.mid(colon + 2).trimmed().isEmpty()) << text.toStdString();
    // Hidden files are included so that a temporary file left behind would show as well.
    EXPECT_TRUE(QDir(desktop.filePath("Images")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(device.calls().galleryIndexed.empty()) << "nothing to index";
}

// The last argument puts the kind into the test's name, where gtest accepts only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Disks, ImageWriterOnAFullDiskTest,
                         testing::Values(support::FullDiskKind::ShortWrite,
                                         support::FullDiskKind::SilentShortWrite,
                                         support::FullDiskKind::FailedWrite),
                         [](const auto& info) { return std::string(support::toString(info.param)); });

TEST_F(ImageWriterTest, APictureLargerThanASmallFileSystemRaisesErrorAndLeavesNoFile) {
    support::SmallFileSystem disk;
    // Where the small file system cannot be mounted, the test is skipped with the reason instead
    // of failing.
    if (!disk.isMounted()) GTEST_SKIP() << disk.why().toStdString();
    device.answers.folders[DeviceFolder::Desktop] = disk.path();
    picture = noisePicture(200, 150); // about 120 KB of PNG that does not compress
    const Outcome outcome = write("PlayBook");
    EXPECT_EQ(outcome.events, QStringList{"error"});
    EXPECT_TRUE(QDir(QDir(disk.path()).filePath("Images")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
