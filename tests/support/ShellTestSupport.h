#pragma once

#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/utils/Devices.h"
#include "platform/device/FakeDeviceServices.h"
#include "platform/display/Sprite.h"
#include "support/HeadlessStage.h"
#include "support/LogCapture.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <memory>

namespace shell {

using support::LogCapture;

// A headless stage of a given size, device services with a given screen
// density, and the class-wide state of the shell put back afterwards.
class ShellTest : public testing::Test {
protected:
    void TearDown() override {
        app::DialogManager::reset();
        app::Devices::forgetDetectedName();
    }

    // Makes the stage (and forgets an earlier one).
    support::HeadlessStage& makeStage(int width, int height, double dpi = 160,
                                      const QString& systemText = QStringLiteral("Linux 6.1.0")) {
        app::DialogManager::reset();
        _stage.reset();
        _device = std::make_unique<platform::FakeDeviceServices>();
        _device->answers.screenDpi = dpi;
        _device->answers.systemText = systemText;
        _device->makeCurrent();
        app::Devices::forgetDetectedName();
        _stage = std::make_unique<support::HeadlessStage>(width, height);
        return *_stage;
    }
    support::HeadlessStage& stage() { return *_stage; }
    platform::FakeDeviceServices& device() { return *_device; }

private:
    std::unique_ptr<platform::FakeDeviceServices> _device;
    std::unique_ptr<support::HeadlessStage> _stage;
};

// The dialog host over a root container on a 1024 × 768 stage.
class DialogHostTest : public ShellTest {
protected:
    void SetUp() override {
        makeStage(1024, 768);
        root = std::make_shared<platform::Sprite>();
        stage().stage().addChild(root);
        app::DialogManager::init(root);
    }

    std::shared_ptr<platform::Sprite> root;
};

} // namespace shell
