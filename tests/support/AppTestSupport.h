#pragma once

#include "app/HuvelaLite.h"
#include "app/MainContext.h"
#include "app/controller/SettingsCommand.h"
#include "app/data/SaveData.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/utils/Devices.h"
#include "app/model/MainModel.h"
#include "app/panels/BrushSelector.h"
#include "app/view/EditView.h"
#include "app/view/MainView.h"
#include "platform/device/FakeDeviceServices.h"
#include "support/HeadlessStage.h"
#include "support/SettingsFileSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace support {

// The whole app on a headless stage with fake device services, on its first
// run: unless told to leave it, its help is closed at once (which loads the
// sample photo). The settings live in a temporary storage folder, saved
// pictures go to a temporary desktop.
class AppTest : public testing::Test {
protected:
    enum class Help { Close, Leave };

    explicit AppTest(int width = 1024, int height = 768, Help help = Help::Close)
        : stage(width, height)
        , device(&stage.scheduler()) {
        device.answers.folders[platform::DeviceFolder::AppStorage] = storage.path();
        device.answers.folders[platform::DeviceFolder::Desktop] = desktop.path();
        device.answers.folders[platform::DeviceFolder::Install] = QStringLiteral(HUVELA_SOURCE_DIR);
        device.makeCurrent();
        app::Devices::forgetDetectedName();
        huvela = std::make_unique<app::HuvelaLite>(stage.runtime());
        stage.advance(app::HuvelaLite::kAttachDelayMs);
        if (!app::BrushSelector::round) selector = std::make_shared<app::BrushSelector>();
        if (help == Help::Close) {
            app::DialogManager::removeDialogs();
            stage.advance(1);
        }
    }
    ~AppTest() override {
        huvela.reset();
        app::Devices::forgetDetectedName();
        app::MainView::viewScale = 1;
    }

    std::shared_ptr<app::MainModel> model() {
        return huvela->context().injector().getInstance<app::MainModel>();
    }
    app::MainView& mainView() { return *huvela->view(); }
    app::EditView& canvas() { return *huvela->view()->editView(); }
    platform::EventBus& bus() { return huvela->context().eventBus(); }

    platform::Result<app::SaveData> settingsFile() {
        return readSettingsFile(app::SettingsCommand::filePath());
    }

    QTemporaryDir storage;
    QTemporaryDir desktop;
    HeadlessStage stage;
    platform::FakeDeviceServices device;
    std::unique_ptr<app::HuvelaLite> huvela;
    std::shared_ptr<app::BrushSelector> selector;
};

} // namespace support
