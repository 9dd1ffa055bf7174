#include "app/controller/StartupCommand.h"

#include "app/controller/OpenPhotoFile.h"
#include "app/controller/ResumableSession.h"
#include "app/controller/SettingsCommand.h"
#include "app/controller/StartupPhoto.h"
#include "app/events/LoadImageEvent.h"
#include "app/events/SettingsEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/model/MainModel.h"
#include "app/view/MainView.h"
#include "app/view/WelcomeView.h"
#include "platform/core/AssetFolder.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/Runtime.h"
#include "platform/framework/CommandMap.h"

#include <QDebug>
#include <QImageReader>

#include <cstdint>
#include <limits>

namespace app {

void StartupCommand::inject(platform::Injector& injector) {
    _model = injector.getInstance<MainModel>();
    if (const auto photo = injector.getInstance<StartupPhoto>()) _startupPhoto = photo->file;
}

void StartupCommand::execute() {
    // Touch input needs no switching here: the host always delivers two-finger
    // pinches as zoom gestures and single touches as the pointer.

    // Read before the bus hears of it: no bus listener of "load" runs.
    commandMap().execute<SettingsCommand>(SettingsEvent(SettingsEvent::LOAD));
    checkWelcome();
}

void StartupCommand::checkWelcome() {
    // A count read from the file may already be the largest there is: it
    // stays there rather than wrapping round to a first run.
    if (_model->welcomeCount < std::numeric_limits<std::int32_t>::max()) ++_model->welcomeCount;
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
    if (!_startupPhoto.isEmpty()) {
        // Asked for a photo: it opens at once, and no welcome view waits for
        // one (nor offers to continue the last edit).
        _model->storedSession.reset();
        OpenPhotoFile::request(eventBus(), _startupPhoto);
        return;
    }
    offerResume(*view);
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
    if (!_startupPhoto.isEmpty()) {
        // The photo asked for on the command line takes the sample's place.
        OpenPhotoFile::request(eventBus(), _startupPhoto);
        release();
        return;
    }
    auto sample = SampleImage();
    if (sample) {
        LoadImageEvent load(LoadImageEvent::LIBRARY, std::move(sample).value());
        dispatch(load);
    } else {
        qWarning().noquote() << "[StartupCommand] No sample photo:" << sample.error();
    }
    release();
}

void StartupCommand::offerResume(MainView& view) {
    if (!_model->storedSession) return;
    if (const QString why = ResumableSession::whyNot(*_model->storedSession); !why.isEmpty()) {
        qDebug().noquote() << "[StartupCommand] No edit to continue: " + why;
        _model->storedSession.reset();
        return;
    }
    view.welcomeView()->offerContinue();
    // Centred again with the button under it.
    view.updateLayout();
}

QString StartupCommand::sampleImageFile() {
    return platform::AssetFolder::file(QStringLiteral("SampleImage.jpg"));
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
