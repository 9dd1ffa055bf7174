#pragma once

#include "platform/core/Result.h"
#include "platform/events/EventDispatcher.h"
#include "platform/raster/Bitmap.h"

#include <QString>

namespace app {

// Stores a finished picture where the device keeps pictures and tells the
// outcome as "complete" or "error" (a platform::ErrorEvent whose text is the
// reason: the platform's own, or what failed on the way to the file):
//  - on iPhone and iPad, as a JPEG of quality 80 in the saved-photos album;
//  - elsewhere with a camera roll, in the camera roll;
//  - otherwise as a PNG file "Fotrel-<32 hex digits>.png" in the folder
//    "Images" of the desktop folder, which is made when missing. An existing
//    file is never replaced. Here the outcome is raised before write() returns,
//    so listeners must be attached first.
class ImageWriter : public platform::EventDispatcher {
public:
    static inline const QString COMPLETE = QStringLiteral("complete");
    static inline const QString ERROR = QStringLiteral("error");
    static constexpr int kJpegQuality = 80;

    // `deviceName` is the name the device detection gives ("iPhone", "Android", ...).
    explicit ImageWriter(QString deviceName);

    // A picture handed over (the only pointer to it) is used up by the PNG
    // path, which then needs no copy of it.
    void write(platform::BitmapPtr bmpData);

    // Encodes the bitmap as PNG and writes it to `file`, replacing any content.
    // The file is replaced whole or not at all.
    // A picture handed over (the only pointer to it) is used up by the
    // encoder, which then needs no copy of it.
    static platform::Status writePNG(platform::BitmapPtr bmpData, const QString& file);

    // The PNG path's destination: a name in `folder` that no file has yet.
    static QString newDesktopFileName(const QString& folder);

    // The file the picture was written to, once "complete" is raised on the
    // PNG path; empty on the camera-roll paths, which have no file to name.
    const QString& writtenFile() const { return _writtenFile; }

private:
    void exportToSavedPhotos(const platform::BitmapPtr& bmpData);
    void addToCameraRoll(const platform::BitmapPtr& bmpData);
    void writeToDesktop(platform::BitmapPtr bmpData);
    void forward(const platform::Status& outcome);
    void raise(const QString& type, const QString& text = {});

    QString _deviceName;
    QString _writtenFile;
    bool _exporting = false;
};

} // namespace app
