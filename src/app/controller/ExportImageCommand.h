#pragma once

#include "app/controller/ExportJob.h"
#include "app/events/ExportImageEvent.h"
#include "platform/core/Result.h"
#include "platform/device/DeviceServices.h"
#include "platform/framework/Command.h"
#include "platform/raster/AlphaPlane.h"
#include "platform/raster/Bitmap.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace app {

class AnalyticsTracker;
class MainModel;

// Exports the edit at the size the request names: asks where the file goes
// (the native dialog "Export", opened in the last export's folder), decodes
// the photo file again at its own resolution (a photo with no file behind it
// is rendered from the model's copy), then on a worker thread (ExportJob)
// renders it with the mask's edges refined along the photo's, encodes it in
// the format the name's extension says with the photo's EXIF and writes the
// file whole or not at all. A toast names the file written; a failure says why
// in a dialog, and no file is left. Held from execute() until it ends.
class ExportImageCommand : public platform::EventCommand<ExportImageEvent> {
public:
    static inline const QString DIALOG_TITLE = QStringLiteral("Export");
    static inline const QString NAME_SUFFIX = QStringLiteral("-splash");
    static inline const QString FOLDER_SETTING = QStringLiteral("exportFolder");
    static inline const QString PROGRESS_TEXT = QStringLiteral("Exporting image...");
    static inline const QString DONE_TOAST = QStringLiteral("Exported to %1");
    static inline const QString FAILURE_MESSAGE = QStringLiteral("The picture could not be exported: %1");
    static inline const QString PAGE_VIEW = QStringLiteral("export");
    static inline const QString ERROR_REPORT = QStringLiteral("Export Error");
    static constexpr int kFailureDialogWidth = 420;
    static constexpr int kFailureDialogHeight = 190;

    void execute() override;

    // Where the file dialog opens: the last export's folder while it exists,
    // else the user's pictures folder, else home.
    static QString startFolder();
    // The photo's base name + "-splash" + ".png"; "picture-splash.png"
    // for a photo without a file.
    static QString proposedName(const QString& photoFile);

protected:
    void inject(platform::Injector& injector) override;

private:
    void onPath(std::optional<QString> path);
    // Hands the rest to an ExportJob on a worker thread.
    void exportPicture(platform::BitmapPtr photo);
    void onWritten(const ExportJob& job);
    using Step = ExportJob::Step;
    // Tells the user why, in a dialog, reports the step that failed and ends the command.
    void fail(Step step, const QString& reason);
    void finish();

    std::shared_ptr<MainModel> _model;
    std::shared_ptr<AnalyticsTracker> _tracker;
    QString _path;
    // Taken from the canvas when the request came, so that nothing painted
    // meanwhile can change what is exported.
    platform::AlphaPlane _mask;
    std::optional<platform::MediaPromise> _source;
};

} // namespace app
