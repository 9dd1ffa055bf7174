#include "app/controller/StartupCommand.h"

#include "app/controller/SettingsCommand.h"
#include "app/events/LoadImageEvent.h"
#include "app/events/SettingsEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/model/MainModel.h"
#include "app/view/MainView.h"
#include "platform/device/DeviceServices.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/Runtime.h"
#include "platform/framework/CommandMap.h"

#include <QDebug>
#include <QDir>
#include <QImageReader>

namespace app {

void StartupCommand::inject(platform::Injector& injector) {
    _model = injector.getInstance<MainModel>();
}

void StartupCommand::execute() {
    // Touch input needs no switching here: the host always delivers two-finger
    // pinches as zoom gestures and single touches as the pointer.

    // Read before the bus hears of it: no bus listener of "load" runs.
    commandMap().execute<SettingsCommand>(SettingsEvent(SettingsEvent::LOAD));
    checkWelcome();
}

void StartupCommand::checkWelcome() {
    ++_model->welcomeCount;
    qDebug().noquote() << "[StartupCommand] Start number" << _model->welcomeCount;
    auto* view = dynamic_cast<MainView*>(&contextView());
    if (!view) {
        qWarning() << "[StartupCommand] The root view is not the main view: no help, no welcome";
        return;
    }

    if (_model->welcomeCount == 1) {
        // The first run (or a run whose settings could not be read): the help,
        // and the sample photo once it closes. Held until then.
        detain();
        view->showHelp();
        DialogManager::closeCallback = [weak = weak_from_this()] {
            if (const auto self = weak.lock()) static_cast<StartupCommand&>(*self).onClosed();
        };
        SettingsEvent save(SettingsEvent::SAVE);
        dispatch(save);
        return;
    }

    // The raised count goes into the file with the next settings save.
    platform::Runtime* runtime = platform::Runtime::current();
    if (!runtime) {
        qWarning() << "[StartupCommand] No runtime to time the welcome view";
        return;
    }
    std::weak_ptr<platform::DisplayObject> root = contextView().weak_from_this();
    runtime->scheduler().setTimeout(
        [root] {
            if (const auto alive = root.lock())
                if (auto* later = dynamic_cast<MainView*>(alive.get())) later->showWelcome();
        },
        kWelcomeDelayMs);
}

void StartupCommand::onClosed() {
    // Used once: no later dialog calls back here.
    DialogManager::closeCallback = nullptr;
    auto sample = SampleImage();
    if (sample) {
        LoadImageEvent load(LoadImageEvent::LIBRARY, std::move(sample).value());
        dispatch(load);
    } else {
        qWarning().noquote() << "[StartupCommand] No sample photo:" << sample.error();
    }
    release();
}

QString StartupCommand::sampleImageFile() {
    const platform::DeviceServices* device = platform::DeviceServices::current();
    const QString install = device ? device->folder(platform::DeviceFolder::Install) : QString();
    return QDir(install).filePath(QStringLiteral("assets/SampleImage.jpg"));
}

platform::Result<platform::BitmapPtr> StartupCommand::SampleImage() {
    using Decoded = platform::Result<platform::BitmapPtr>;
    QImageReader reader(sampleImageFile());
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return Decoded::failure(reader.fileName() + QStringLiteral(": ") + reader.errorString());
    auto bitmap = platform::Bitmap::fromImage(image, false);
    if (!bitmap) return Decoded::failure(bitmap.error());
    return std::make_shared<platform::Bitmap>(std::move(bitmap).value());
}

} // namespace app
