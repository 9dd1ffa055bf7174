#pragma once

#include "app/events/SaveImageEvent.h"
#include "platform/core/Result.h"
#include "platform/events/EventDispatcher.h"
#include "platform/framework/Command.h"
#include "platform/raster/Bitmap.h"
#include "platform/time/Scheduler.h"

#include <QString>

#include <memory>
#include <vector>

namespace platform {
class ErrorEvent;
class Stage;
} // namespace platform

namespace app {

class AnalyticsTracker;
class ImageWriter;
class MainModel;

// Renders the edit again at the requested size from the photo as loaded,
// stores it through an ImageWriter and tells the user how it went. Held from
// the start of execute() until the tap after the saved notice (which may bring
// up the review prompt), or until the error notice is shown.
class SaveImageCommand : public platform::EventCommand<SaveImageEvent> {
public:
    static constexpr double kCollectDelayMs = 500;
    static constexpr double kWriteDelayMs = 1000;
    static constexpr double kTapListenDelayMs = 1;
    static constexpr int kDialogButtonWidth = 150;
    static constexpr int kSavedDialogWidth = 360;
    static constexpr int kSavedDialogHeight = 160;
    static constexpr int kErrorDialogHeight = 150;
    static inline const QString SAVED_MESSAGE =
        QStringLiteral("Your image has been saved!") + QStringLiteral("\n\nThanks for using Huvela!");
    static inline const QString ERROR_MESSAGE =
        QStringLiteral("Something went wrong while saving your photo. Try reducing the size of the image, or "
                       "close some other apps to free up memory.");
    static inline const QString ERROR_REPORT = QStringLiteral("Save Error");
    // Told after the saved notice when the picture went to a file.
    static inline const QString SAVED_TOAST = QStringLiteral("Saved to %1");
    static inline const QString PAGE_VIEW = QStringLiteral("save");
    // The review prompt follows a save while the counter is in this range.
    static constexpr int kFirstPromptCount = 0;
    static constexpr int kLastPromptCount = 19;

    void execute() override;

    // The picture as it would be saved at width × height: the photo as loaded
    // styled as the canvas styles its working copy, drawn through the canvas's
    // own drawing layer (and so its mask) so that the picture's on-screen
    // rectangle fills the whole output. Turns the model's red mode off. The
    // canvas shows its own bitmaps again when this returns, also after a
    // failure (no photo or canvas, a size of no pixels, no memory).
    static platform::Result<platform::BitmapPtr> render(MainModel& model, int width, int height);

protected:
    void inject(platform::Injector& injector) override;

private:
    void write();
    void onComplete();
    void onError(const platform::ErrorEvent& error);
    void listenForTap();
    void onTap();
    // Reports the failure, replaces whatever dialog is up with the error
    // notice and lets the command go. Touch nothing of the command after it.
    void fail(const QString& report);
    // Drops the picture, this save's last large buffer, and gives the
    // memory the save leaves free back to the system.
    void letGoOfPicture();
    // Hands the writer to the scheduler to be freed once the dispatch that
    // brought its answer has unwound.
    void retireWriter();

    std::shared_ptr<MainModel> _model;
    std::shared_ptr<AnalyticsTracker> _tracker;
    std::weak_ptr<platform::Stage> _displayRoot;
    platform::BitmapPtr _sizedColorData;
    std::shared_ptr<ImageWriter> _imageWriter;
    bool _answered = false;
    // Whether the canvas held painting not yet saved when the save began.
    bool _paintingWasUnsaved = false;
    std::vector<platform::ListenerConnection> _writerListeners;
    platform::ListenerConnection _tapListener;
    platform::ScopedTimer _collectTimer;
    platform::ScopedTimer _writeTimer;
    platform::ScopedTimer _tapTimer;
};

} // namespace app
