#pragma once

#include "app/HuvelaLite.h"
#include "app/MainContext.h"
#include "app/dialogs/HelpDialog.h"
#include "app/dialogs/SimpleDialog.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/utils/Devices.h"
#include "app/model/MainModel.h"
#include "app/panels/BrushSelector.h"
#include "app/view/EditView.h"
#include "app/view/LoadingOverlay.h"
#include "app/view/MainView.h"
#include "app/view/WelcomeView.h"
#include "platform/device/FakeDeviceServices.h"
#include "support/HeadlessStage.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <memory>

namespace e2e {

// A photo file for the app to open: colourful and far from grey everywhere.
inline bool writePhoto(const QString& path, int width, int height) {
    QImage photo(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            photo.setPixel(x, y, qRgb(60 + 180 * x / width, 30 + 180 * y / height, 40));
    return photo.save(path, "PNG");
}

// One program run of the whole app on a headless stage, over a storage
// folder that outlives it, with the photo of "huvela PATH" when given. The
// fake device services decode real files, answering on the manual clock.
struct AppRun {
    explicit AppRun(const QString& storageFolder, const QString& startupPhoto = {}, int width = 1024,
                    int height = 768)
        : stage(width, height)
        , device(&stage.scheduler()) {
        app::BrushSelector::round = nullptr; // no brush left over from an earlier run
        device.answers.folders[platform::DeviceFolder::AppStorage] = storageFolder;
        device.answers.folders[platform::DeviceFolder::Install] = QStringLiteral(HUVELA_SOURCE_DIR);
        device.answers.decodeFiles = true;
        device.makeCurrent();
        app::Devices::forgetDetectedName();
        huvela = std::make_unique<app::HuvelaLite>(stage.runtime(), startupPhoto);
        stage.advance(app::HuvelaLite::kAttachDelayMs);
        // The options panel makes the app's brush selector; until it opens, one made here.
        if (!app::BrushSelector::round) selector = std::make_shared<app::BrushSelector>();
    }
    ~AppRun() {
        huvela.reset();
        app::Devices::forgetDetectedName();
        app::MainView::viewScale = 1;
    }
    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;

    std::shared_ptr<app::MainModel> model() const {
        return huvela->context().injector().getInstance<app::MainModel>();
    }
    app::MainView& view() const { return *huvela->view(); }
    app::EditView& canvas() const { return *view().editView(); }
    app::WelcomeView& welcome() const { return *view().welcomeView(); }

    bool helpShown() const {
        return dynamic_cast<app::HelpDialog*>(app::DialogManager::dialog().get()) &&
               app::DialogManager::isShowing();
    }
    bool welcomeShown() const { return welcome().parent() == &view() && welcome().visible(); }
    // The load command's failure dialog, when it is the one shown.
    bool failureShown() const {
        const auto* dialog = dynamic_cast<app::SimpleDialog*>(app::DialogManager::dialog().get());
        return dialog && app::DialogManager::isShowing() &&
               dialog->message()->text() == QStringLiteral("Woops, unable to open image. ");
    }
    void tapCentreOf(const platform::DisplayObject& target) {
        const QPointF centre = target.getBounds(nullptr).center();
        stage.tap(centre.x(), centre.y());
    }
    // Closes the help with a tap on it.
    void closeHelp() {
        tapCentreOf(*app::DialogManager::dialog());
        stage.advance(1);
    }
    // The picker's answer, the load command's 500 ms wait and the decode.
    void waitForTheLoad() { stage.advance(600); }

    support::HeadlessStage stage;
    platform::FakeDeviceServices device;
    std::unique_ptr<app::HuvelaLite> huvela;
    std::shared_ptr<app::BrushSelector> selector;
};

} // namespace e2e
