#pragma once

#include "app/events/LoadImageEvent.h"
#include "platform/device/DeviceServices.h"
#include "platform/framework/Command.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace app {

class AnalyticsTracker;
class MainModel;

// Brings a photo into the editor: from the bitmap the request carries, the
// camera or the photo library; decodes it, scales it so that its shorter side
// is at most 1200 pixels and hands it to the model. Held from the start of
// execute() until its work ends; a loading overlay covers the screen while a
// picked photo is opened.
//
// Nothing of the edit on the canvas is touched until the new photo has
// decoded: a picture that fails leaves the photo, its painting, history and
// options as they were. Over unsaved painting (MainModel::hasUnsavedPainting)
// the user is asked first, and a "no" lets the new photo go.
class LoadImageCommand : public platform::EventCommand<LoadImageEvent> {
public:
    static constexpr int kMaxShorterSide = 1200;
    static constexpr double kDecodeDelayMs = 500;
    static constexpr double kReclaimDelayMs = 1000;
    static inline const QString OPENING_TEXT = QStringLiteral("Opening image...");
    static inline const QString FAILURE_TEXT = QStringLiteral("Woops, unable to open image. ");
    // The desktop settings' name for the folder of the last photo opened from a file.
    static inline const QString OPEN_FOLDER_SETTING = QStringLiteral("openFolder");
    // The sample files, in the order the requests cycle through them; they lie
    // in "screens/" of the app's assets.
    static inline const QStringList SAMPLE_FILES = {
        QStringLiteral("Desert.jpg"), QStringLiteral("Flower.jpg"), QStringLiteral("ladyBugStripe.png"),
        QStringLiteral("Bean.png"), QStringLiteral("Umbrellas.png")};

    void execute() override;

    // The size a w × h picture is scaled to: the shorter side becomes 1200
    // when both sides exceed it; otherwise the picture keeps its size.
    static QSize scaledSize(int width, int height);
    // The picture scaled to scaledSize(), with an alpha channel. Downscaling
    // averages the area each new pixel covers, so fine detail does not alias.
    static platform::Result<platform::BitmapPtr> scaledCopy(const platform::Bitmap& picture);
    // The same for a picture that the decoder delivered scaled down from its
    // own `size`: the copy takes the size scaledSize() gives for `size`,
    // unless the picture is smaller than that (a panorama fitted to a bitmap).
    static platform::Result<platform::BitmapPtr> scaledCopy(const platform::Bitmap& picture, QSize size);
    // Where sample file `index` lies.
    static QString sampleFile(int index);

protected:
    void inject(platform::Injector& injector) override;

private:
    void advanceSampleCycle();
    void openPicker(bool camera);
    void onPicture(std::optional<platform::MediaPromise> picture);
    void decode();
    // A decoded picture: scaled, then it takes the place of the photo, unless
    // the user would rather keep the painting on the photo shown now.
    void offer(const platform::Bitmap& picture, QSize size);
    void replacePhoto(platform::BitmapPtr photo);
    // Keeps the folder of a photo opened from a file, for the next pick.
    void rememberFolderOf(const QString& photo);
    void fail(const platform::DeviceError& error);
    void showFailureDialog();
    // Takes the overlay down and lets the command map drop this command. Touch
    // nothing of the command after it.
    void finish();

    std::shared_ptr<MainModel> _model;
    std::shared_ptr<AnalyticsTracker> _tracker;
    // The sample file this request stands for, until a picked photo replaces it.
    QString _sampleImage;
    // The picture taken or picked, from its pick until it becomes the model's.
    std::optional<platform::MediaPromise> _picture;
    // The decoded picture's own size, upright.
    QSize _fullSize;
};

} // namespace app
