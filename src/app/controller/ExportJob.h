#pragma once

#include "app/controller/ExportRender.h"
#include "platform/codec/PictureEncoder.h"
#include "platform/device/DeviceServices.h"
#include "platform/raster/AlphaPlane.h"

#include <QSize>
#include <QString>

#include <optional>

namespace app {

// The work of one export that needs no user interface, made to run on a
// worker thread: the photo's EXIF made fit for the picture, the render, the
// encode and the whole-file write. Everything it reads is its own: it is
// filled on the UI thread, run once elsewhere, and read again on the UI
// thread when it has ended.
class ExportJob {
public:
    enum class Step { Decode, Render, Encode, DiskFull, Write };
    // The largest photo file whose EXIF is looked for.
    static constexpr std::int64_t kMaxExifFileBytes = 256 << 20;

    // What it works from.
    platform::BitmapPtr photo;
    ExportRender::Look look;
    platform::AlphaPlane mask;
    int edgeSoftening = 0;
    QSize size;
    QString path;
    int quality = 92;
    bool keepLocation = false;
    // The photo's file or bytes, for its EXIF; none for a photo without one.
    std::optional<platform::MediaPromise> source;

    void run();

    // What it came to: nothing for a written file, else the step that failed
    // and why, in words for the user.
    std::optional<Step> failedStep;
    QString reason;

private:
    QByteArray exif() const;
    void fail(Step step, QString why);
};

} // namespace app
