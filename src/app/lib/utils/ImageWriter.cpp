/*
 * Saves a picture in the place that suits the device and reports the outcome as an event. After
 * checking the picture and the device services, write() takes one of three ways: the saved-photos
 * export, the camera roll or a PNG file. The first two hand the picture to the device services and
 * report from a callback. The file way makes a folder, picks a free name, encodes and writes
 * before it returns.
 */
#include "app/lib/utils/ImageWriter.h"

#include "app/lib/utils/GUID.h"
#include "app/lib/utils/WholeFileWriter.h"
#include "platform/codec/PngEncoder.h"
#include "platform/device/DeviceServices.h"
#include "platform/events/ErrorEvent.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace app {
namespace {

bool isAppleMobile(const QString& deviceName) {
    return deviceName == u"iPhone" || deviceName == u"iPad";
}

// The saved-photos extension works on the devices themselves, not on a Mac or
// Windows machine that runs the mobile build.
bool savedPhotosExportSupported(const platform::DeviceServices& device) {
    const QString os = device.systemText();
    return !os.contains(u"Mac") && !os.contains(u"Win");
}

} // namespace

ImageWriter::ImageWriter(QString deviceName)
    : _deviceName(std::move(deviceName)) {}

void ImageWriter::write(platform::BitmapPtr bmpData) {
    platform::DeviceServices* device = platform::DeviceServices::current();
    if (!bmpData || bmpData->isEmpty()) {
        raise(ERROR, QStringLiteral("no picture to write"));
        return;
    }
    if (!device) {
        raise(ERROR, QStringLiteral("no device services"));
        return;
    }
    if (device->cameraRollSupported()) {
        if (isAppleMobile(_deviceName) && savedPhotosExportSupported(*device))
            exportToSavedPhotos(bmpData);
        else
            addToCameraRoll(bmpData);
        return;
    }
    // The pointer is moved, not copied, all the way to writePNG(), which looks at its use count. A
    // copy kept on the way would make the picture look shared and cost a second bitmap.
    writeToDesktop(std::move(bmpData));
}

void ImageWriter::exportToSavedPhotos(const platform::BitmapPtr& bmpData) {
    // One export at a time: a request while one runs does nothing.
    if (_exporting) return;
    // Set before the call, so that a callback run at once still clears it. Set afterwards, it
    // would stay true and block every later export.
    _exporting = true;
    // The callback uses this writer, so the writer must live until the outcome arrives.
    platform::DeviceServices::current()->exportToSavedPhotos(bmpData, kJpegQuality,
                                                             [this](platform::Status outcome) {
                                                                 // Cleared before the event goes out, so that a
                                                                 // listener may start the next export from within it.
                                                                 _exporting = false;
                                                                 forward(outcome);
                                                             });
}

void ImageWriter::addToCameraRoll(const platform::BitmapPtr& bmpData) {
    platform::DeviceServices::current()->addToCameraRoll(
        bmpData, [this](platform::Status outcome) { forward(outcome); });
}

void ImageWriter::forward(const platform::Status& outcome) {
    if (outcome)
        raise(COMPLETE);
    else
        raise(ERROR, outcome.error());
}

void ImageWriter::writeToDesktop(platform::BitmapPtr bmpData) {
    // Not tested for null here, because write() has already turned that case away.
    platform::DeviceServices* device = platform::DeviceServices::current();
    const QString folder =
        QDir(device->folder(platform::DeviceFolder::Desktop)).filePath(QStringLiteral("Images"));
    // mkpath also succeeds when the folder already exists, and it makes missing parents too.
    if (!QDir().mkpath(folder)) {
        const QString reason = QStringLiteral("unable to create %1").arg(folder);
        qWarning().noquote() << "[ImageWriter]" << reason;
        raise(ERROR, reason);
        return;
    }
    const QString file = newDesktopFileName(folder);
    if (const platform::Status written = writePNG(std::move(bmpData), file); !written) {
        const QString reason = QStringLiteral("unable to write %1: %2").arg(file, written.error());
        qWarning().noquote() << "[ImageWriter]" << reason;
        raise(ERROR, reason);
        return;
    }
    // Set before "complete" is raised, so that listeners can already ask for the file's name.
    _writtenFile = QFileInfo(file).absoluteFilePath();
    raise(COMPLETE);
    // The picture is already saved here. A refused index request therefore raises "error" after
    // "complete", and the file stays.
    if (_deviceName == u"Android") {
        if (const platform::Status indexed = device->requestGalleryIndex(QFileInfo(file).absoluteFilePath());
            !indexed)
            raise(ERROR, indexed.error());
    }
}

// Removing the four dashes from the GUID leaves its 32 digits. A name already in use leads to
// another draw.
QString ImageWriter::newDesktopFileName(const QString& folder) {
    const QDir dir(folder);
    QString file;
    do {
        file = dir.filePath(QStringLiteral("Fotrel-") + GUID::create().remove(u'-') + QStringLiteral(".png"));
    } while (QFileInfo::exists(file));
    return file;
}

// `bmpData` must not be null. Encoding finishes before the file is touched, so a failed encoding
// leaves an existing file as it was.
platform::Status ImageWriter::writePNG(platform::BitmapPtr bmpData, const QString& file) {
    // A picture someone else still holds must stay as it is.
    auto png = bmpData.use_count() == 1 ? platform::PngEncoder::encode(std::move(*bmpData))
                                        : platform::PngEncoder::encode(*bmpData);
    if (!png) return platform::Status::failure(png.error());
    return WholeFileWriter::write(file, *png).status();
}

// Only an error carries its text to the listeners; for other types `text` is dropped.
void ImageWriter::raise(const QString& type, const QString& text) {
    if (type == ERROR) {
        platform::ErrorEvent event(ERROR, text);
        dispatchEvent(event);
    } else {
        platform::Event event(type);
        dispatchEvent(event);
    }
}

} // namespace app
