#include "app/controller/ExportImageCommand.h"

#include "app/controller/ExportRender.h"

#include "app/dialogs/ExportDialog.h"
#include "app/dialogs/SimpleDialog.h"
#include "app/events/ExportImageEvent.h"
#include "app/events/ToasterEvent.h"
#include "app/lib/utils/KeyValueFile.h"
#include "platform/codec/ExportExif.h"
#include "platform/codec/JpegWriter.h"
#include "platform/codec/PhotoExif.h"
#include "platform/display/BitmapView.h"
#include "platform/events/Keyboard.h"
#include "support/DiscPhoto.h"
#include "support/FullDisk.h"
#include "support/LogCapture.h"
#include "support/SaveAppTestSupport.h"
#include "support/TiffBuilder.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using app::ExportImageCommand;
using platform::ExportExif;

int channelDistance(QRgb a, QRgb b) {
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

QImage readPicture(const QString& path) {
    QImageReader reader(path);
    QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << path.toStdString() << ": " << reader.errorString().toStdString();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A folder nobody may write in while it lives: its permissions taken away,
// or for a user whom permissions do not stop (root), an empty read-only file
// system mounted on it. `why` says why neither could be had.
struct ReadOnlyFolder {
    explicit ReadOnlyFolder(QString folder)
        : path(std::move(folder)) {
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (!QFileInfo(path).isWritable()) return;
#ifdef Q_OS_LINUX
        if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV,
                    "size=16k") == 0) {
            mounted = true;
            return;
        }
#endif
        why = QStringLiteral("no folder could be made read-only here");
    }
    ~ReadOnlyFolder() {
#ifdef Q_OS_LINUX
        if (mounted) ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
#endif
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    QString path;
    QString why;
    bool mounted = false;
};

class ExportImageCommandTest : public save_test::SaveAppTest {
protected:
    ExportImageCommandTest() {
        device.answers.decodeFiles = true;
        _toasts = bus().connect<app::ToasterEvent>(
            app::ToasterEvent::SHOW_TOAST, [this](app::ToasterEvent& toast) { toasts << toast.message; });
    }

    // A photo file picked with the open button's road, then the fade to grey.
    void openFile(const QString& path) {
        device.answers.picks.push_back(platform::MediaPromise::fromFile(path));
        app::LoadImageEvent load(app::LoadImageEvent::LIBRARY);
        bus().dispatchEvent(load);
        stage.advance(500); // the decode's delay
        stage.advance(2100);
    }

    // An export request answered with `path` in the file dialog, run to its end.
    void exportTo(const QString& path, QSize size, int quality = 92, bool keepLocation = false) {
        device.answers.filesToWrite.push_back(path);
        app::ExportImageEvent request(size.width(), size.height(), quality, keepLocation);
        bus().dispatchEvent(request);
        runExport();
    }
    void runExport() {
        // The file dialog's answer, the decode's, the job's.
        for (int i = 0; i < 3; ++i)
            stage.advance(0);
    }

    QString file(const QString& name) const { return QDir(desktop.path()).filePath(name); }

    // The message of the dialog on the screen; empty for none.
    static QString dialogMessage() {
        const auto dialog = std::dynamic_pointer_cast<app::SimpleDialog>(app::DialogManager::dialog());
        return dialog && app::DialogManager::isShowing() ? dialog->message()->text() : QString();
    }

    QStringList toasts;

private:
    platform::ListenerConnection _toasts;
};

// White with black vertical lines three pixels wide: detail that a copy of
// 1200 lines can only blur.
QString writeLinedPhoto(const QString& path, int width, int height) {
    QImage photo(width, height, QImage::Format_RGB32);
    photo.fill(Qt::white);
    for (int x = 100; x + 3 < width; x += 200)
        for (int y = 0; y < height; ++y)
            for (int dx = 0; dx < 3; ++dx)
                photo.setPixel(x + dx, y, qRgb(0, 0, 0));
    EXPECT_TRUE(photo.save(path, "PNG"));
    return path;
}

TEST_F(ExportImageCommandTest, CtrlShiftSAndReturnExportThePhotoAtItsOwnSizeWithItsFinestLinesKept) {
    openFile(writeLinedPhoto(file(QStringLiteral("lines.png")), 4000, 3000));
    ASSERT_EQ(huvela->context().injector().getInstance<app::MainModel>()->sourceData()->width(), 1600);

    device.answers.filesToWrite.push_back(file(QStringLiteral("out.png")));
    stage.key('S', 'S', {true, true, false, platform::StandardKey::None});
    const auto dialog = std::dynamic_pointer_cast<app::ExportDialog>(app::DialogManager::dialog());
    ASSERT_TRUE(dialog && app::DialogManager::isShowing());
    EXPECT_EQ(dialog->pictureSize(), QSize(4000, 3000)); // the file's own size is proposed
    stage.key(platform::Keyboard::ENTER);
    runExport();

    EXPECT_EQ(device.calls().decodeShorterSides.back(), 0); // the file decoded again, whole
    EXPECT_EQ(device.calls().filesToWrite.back().proposedName, QStringLiteral("lines-splash.png"));
    const QImage exported = readPicture(file(QStringLiteral("out.png")));
    ASSERT_EQ(exported.size(), QSize(4000, 3000));
    for (const int x : {101, 1901, 3701})
        EXPECT_LE(qRed(exported.pixel(x, 1500)), 8) << "the line at " << x;
    EXPECT_GE(qRed(exported.pixel(200, 1500)), 247);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.front(),
              QStringLiteral("Exported to ") + QDir::toNativeSeparators(file(QStringLiteral("out.png"))));
}

TEST_F(ExportImageCommandTest, AStrokeAlongTheDiscsRimOnTheScreenExportsWithTheRimsOwnEdge) {
    // The made photo as a file, opened on this 1024 x 768 screen.
    const disc_photo::DiscPhoto disc;
    {
        QImage photo(reinterpret_cast<const uchar*>(disc.pixels.data()), disc_photo::DiscPhoto::kWidth,
                     disc_photo::DiscPhoto::kHeight, QImage::Format_RGB32);
        ASSERT_TRUE(photo.save(file(QStringLiteral("disc.png")), "PNG", 100)); // stored, not squeezed: quick
    }
    openFile(file(QStringLiteral("disc.png")));
    // The stroke along the rim, as the canvas holds it; the canvas softens it
    // as it softens any stroke.
    const QSize maskSize(canvas().maskData()->width(), canvas().maskData()->height());
    const platform::AlphaPlane ring = disc_photo::ringStroke(maskSize.width(), maskSize.height());
    auto mask = platform::Bitmap::createShared(maskSize.width(), maskSize.height(), true, 0).value();
    for (int y = 0; y < maskSize.height(); ++y)
        for (int x = 0; x < maskSize.width(); ++x)
            if (const int level = ring.row(y)[x])
                mask->setPixel32(x, y, std::uint32_t(level) << 24 | 0xFF1E1Eu);
    canvas().setMaskData(mask);

    exportTo(file(QStringLiteral("disc-splash.png")), {4000, 3000});
    const QImage exported = readPicture(file(QStringLiteral("disc-splash.png")));
    ASSERT_EQ(exported.size(), QSize(4000, 3000));
    const double rim = disc_photo::DiscPhoto::kCentreX + disc_photo::DiscPhoto::kRadius;
    const disc_photo::Edge edge = disc_photo::edgeAlong(
        disc_photo::colourAlong(reinterpret_cast<const std::uint32_t*>(exported.constScanLine(1500)), 4000),
        static_cast<int>(rim) - 30, 1);
    // The same canvas mask only stretched, for the figure without the refinement.
    const auto& softened = *model()->canvas.maskBitmap->bitmapData();
    platform::AlphaPlane shown = platform::AlphaPlane::create(softened.width(), softened.height()).value();
    platform::readAlpha(softened, shown);
    app::ExportRender::Inputs inputs;
    inputs.photo = platform::Bitmap::createShared(4000, 3000, false).value();
    for (int y = 0; y < 3000; ++y)
        std::copy_n(disc.pixels.data() + std::size_t{4000} * y, 4000, inputs.photo->scanLine(y));
    inputs.look.workingWidth = model()->workingData->width();
    inputs.mask = &shown;
    inputs.refineEdges = false;
    const auto stretched = app::ExportRender::render(std::move(inputs), {4000, 3000});
    ASSERT_TRUE(stretched.ok());
    const disc_photo::Edge before = disc_photo::edgeAlong(
        disc_photo::colourAlong((*stretched)->scanLine(1500), 4000), static_cast<int>(rim) - 30, 1);

    RecordProperty("exported_width", std::to_string(edge.width));
    RecordProperty("exported_offset", std::to_string(edge.centre - rim));
    RecordProperty("stretched_width", std::to_string(before.width));
    std::printf(
        "exported colour edge at the rim, mask %d x %d softened by %d: refined %.1f px wide, %.1f px off; "
        "stretched %.1f px wide, %.1f px off\n",
        maskSize.width(), maskSize.height(), model()->calculatedHardness, edge.width, edge.centre - rim,
        before.width, before.centre - rim);
    EXPECT_LE(edge.width, 4.0);
    EXPECT_LE(std::abs(edge.centre - rim), 3.0);
    EXPECT_GT(before.width, 5 * edge.width);
}

TEST_F(ExportImageCommandTest, EscapeCancelsTheDialogAndNothingIsAsked) {
    loadPhoto(save_test::makePhoto(1600, 1200));
    stage.key('S', 'S', {true, true, false, platform::StandardKey::None});
    ASSERT_TRUE(app::DialogManager::isShowing());
    stage.key(platform::Keyboard::ESCAPE);
    runExport();
    EXPECT_FALSE(app::DialogManager::isShowing());
    EXPECT_TRUE(device.calls().filesToWrite.empty());
}

TEST_F(ExportImageCommandTest, AnExportAtTheSavesSizeIsThePictureTheSaveMakes) {
    auto photo = save_test::makePhoto(1600, 1200);
    loadPhoto(photo);
    paintLeftOf(0.4);
    const QImage saved = saveAndReadBack(1600, 1200);
    stage.key(platform::Keyboard::ENTER); // closes the saved notice
    stage.advance(10);
    exportTo(file(QStringLiteral("same.png")), {1600, 1200});
    const QImage exported = readPicture(file(QStringLiteral("same.png")));
    ASSERT_EQ(exported.size(), saved.size());
    const int edge = static_cast<int>(1600 * 0.4);
    int worst = 0;
    for (int y = 0; y < 1200; y += 7)
        for (int x = 0; x < 1600; x += 7)
            if (std::abs(x - edge) > 40)
                worst = std::max(worst, channelDistance(saved.pixel(x, y), exported.pixel(x, y)));
    EXPECT_LE(worst, 2);
}

TEST_F(ExportImageCommandTest, EachFormatFollowsTheNameAndShowsThePaintedAndUnpaintedParts) {
    auto photo = save_test::makePhoto(1600, 1200);
    loadPhoto(photo);
    paintLeftOf(0.4);
    const struct {
        const char* name;
        const char* written;
        int tolerance;
    } cases[] = {{"a.png", "a.png", 2}, {"b.jpg", "b.jpg", 6}, {"c.webp", "c.webp", 6}, {"d", "d.png", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exportTo(file(QString::fromUtf8(c.name)), {800, 600}, 95);
        const QString written = file(QString::fromUtf8(c.written));
        ASSERT_TRUE(QFileInfo::exists(written));
        QImage back;
        if (QString::fromUtf8(c.written).endsWith(u".webp")) {
            // Qt reads WebP only with an extra plugin: the format's own signature is checked instead.
            QFile webp(written);
            ASSERT_TRUE(webp.open(QIODevice::ReadOnly));
            EXPECT_TRUE(webp.read(16).mid(8, 4) == "WEBP");
            continue;
        }
        back = readPicture(written);
        ASSERT_EQ(back.size(), QSize(800, 600));
        const QRgb painted = back.pixel(100, 300);
        const QRgb unpainted = back.pixel(700, 300);
        EXPECT_LE(channelDistance(painted, photo->getPixel32(200, 600)), c.tolerance);
        EXPECT_LE(std::max({qRed(unpainted), qGreen(unpainted), qBlue(unpainted)}) -
                      std::min({qRed(unpainted), qGreen(unpainted), qBlue(unpainted)}),
                  c.tolerance);
    }
}

// A JPEG photo of a camera that tells its orientation (6: turned) and where it was.
QString writeCameraPhoto(const QString& path) {
    std::vector<std::uint32_t> pixels(64 * 48, 0xFF4080C0u);
    platform::JpegWriter::Options options;
    options.exif = tiff_test::cameraExif(false).bytes();
    auto writer = platform::JpegWriter::begin({64, 48}, options).value();
    EXPECT_TRUE(writer.writeRows({pixels.data(), 64, 48, 64}).ok());
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(writer.finish().value());
    return path;
}

TEST_F(ExportImageCommandTest, TheCamerasExifGoesAlongUprightAndWithoutThePlaceUnlessAsked) {
    openFile(writeCameraPhoto(file(QStringLiteral("camera.jpg"))));
    for (const bool keepLocation : {false, true}) {
        SCOPED_TRACE(keepLocation);
        const QString path = file(keepLocation ? QStringLiteral("kept.jpg") : QStringLiteral("shared.jpg"));
        exportTo(path, {48, 64}, 92, keepLocation);
        QFile exported(path);
        ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
        const QByteArray bytes = exported.readAll();
        const QByteArray tiff = platform::PhotoExif::tiffIn(bytes).toByteArray();
        ASSERT_FALSE(tiff.isEmpty());
        const tiff_test::Read read{false, tiff};
        const auto primary = read.dir(read.u32(4));
        EXPECT_EQ(tiff_test::number(primary.at(ExportExif::kOrientation), false), 1u);
        EXPECT_EQ(primary.at(0x010F), QByteArray("Camera Maker", 13));
        EXPECT_EQ(primary.contains(ExportExif::kGpsPointer), keepLocation);
        EXPECT_EQ(readPicture(path).size(), QSize(48, 64)); // upright, as the photo was shown
    }
}

TEST_F(ExportImageCommandTest, TheLastFolderIsWhereTheNextExportStartsAlsoInTheNextRun) {
    loadPhoto(save_test::makePhoto(1600, 1200));
    QTemporaryDir pictures;
    device.answers.folders[platform::DeviceFolder::Pictures] = pictures.path();
    device.answers.folders[platform::DeviceFolder::Home] = desktop.path();
    EXPECT_EQ(ExportImageCommand::startFolder(), pictures.path()); // the first time

    QTemporaryDir chosen;
    exportTo(QDir(chosen.path()).filePath(QStringLiteral("x.png")), {400, 300});
    ASSERT_EQ(device.calls().filesToWrite.size(), 1u);
    EXPECT_EQ(device.calls().filesToWrite[0].title, QStringLiteral("Export"));
    EXPECT_EQ(device.calls().filesToWrite[0].folder, pictures.path());
    EXPECT_EQ(device.calls().filesToWrite[0].proposedName, QStringLiteral("picture-splash.png"));

    exportTo(QDir(chosen.path()).filePath(QStringLiteral("y.png")), {400, 300});
    ASSERT_EQ(device.calls().filesToWrite.size(), 2u);
    EXPECT_EQ(device.calls().filesToWrite[1].folder, chosen.path());
    // Another run reads it from the desktop settings file, beside the session file.
    EXPECT_EQ(app::KeyValueFile(QDir(storage.path()).filePath(app::KeyValueFile::DESKTOP_SETTINGS))
                  .value(ExportImageCommand::FOLDER_SETTING),
              chosen.path());
    EXPECT_EQ(ExportImageCommand::proposedName(QStringLiteral("/photos/IMG_0042.JPG")),
              QStringLiteral("IMG_0042-splash.png"));
}

TEST_F(ExportImageCommandTest, AWriteThatFailsLeavesNoFileAndSaysWhy) {
    loadPhoto(save_test::makePhoto(1600, 1200));
    {
        support::FullDisk full(support::FullDiskKind::SilentShortWrite);
        support::LogCapture log;
        exportTo(file(QStringLiteral("full.png")), {800, 600});
        // The report says what failed, never where the user keeps files.
        EXPECT_EQ(log.startingWith(QStringLiteral("[Analytics] Error: ")),
                  QStringList{QStringLiteral("[Analytics] Error: Export Error disk full")});
    }
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("full.png"))));
    EXPECT_TRUE(
        dialogMessage().startsWith(QStringLiteral("The picture could not be exported: the disk is full")))
        << dialogMessage().toStdString();
    app::DialogManager::removeDialogs();

    // A disk that really fills up, where the test may make one.
    if (support::SmallFileSystem small; small.isMounted()) {
        exportTo(QDir(small.path()).filePath(QStringLiteral("big.png")), {800, 600});
        EXPECT_TRUE(
            QDir(small.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        EXPECT_TRUE(
            dialogMessage().startsWith(QStringLiteral("The picture could not be exported: the disk is full")))
            << dialogMessage().toStdString();
        app::DialogManager::removeDialogs();
    }

    ReadOnlyFolder locked(file(QStringLiteral("locked")));
    if (!locked.why.isEmpty()) GTEST_SKIP() << locked.why.toStdString();
    exportTo(QDir(locked.path).filePath(QStringLiteral("x.png")), {800, 600});
    EXPECT_TRUE(
        QDir(locked.path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(dialogMessage().startsWith(QStringLiteral("The picture could not be exported: ")))
        << dialogMessage().toStdString();
    EXPECT_GT(dialogMessage().size(), QStringLiteral("The picture could not be exported: ").size());
    EXPECT_TRUE(toasts.isEmpty());
}

} // namespace

namespace {

TEST_F(ExportImageCommandTest, AnExportedPictureKeepsThePaintingAFailedOneDoesNot) {
    loadPhoto(save_test::makePhoto(1600, 1200));
    auto model = huvela->context().injector().getInstance<app::MainModel>();
    const auto stroke = [&] {
        model->addHistory(platform::Bitmap::createShared(64, 48, true, 0x80ffffff).value());
    };
    stroke();
    ASSERT_TRUE(model->hasUnsavedPainting());
    {
        support::FullDisk full(support::FullDiskKind::FailedWrite);
        exportTo(file(QStringLiteral("failed.png")), {800, 600});
    }
    EXPECT_TRUE(model->hasUnsavedPainting()) << "nothing was kept";
    app::DialogManager::removeDialogs();

    exportTo(file(QStringLiteral("kept.png")), {800, 600});
    ASSERT_TRUE(QFileInfo::exists(file(QStringLiteral("kept.png"))));
    EXPECT_FALSE(model->hasUnsavedPainting());
    EXPECT_TRUE(model->undoEnabled()) << "the history stays as it was";
    stroke();
    EXPECT_TRUE(model->hasUnsavedPainting()) << "a stroke after the export";
}

} // namespace
