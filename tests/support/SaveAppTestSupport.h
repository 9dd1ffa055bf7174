#pragma once

#include "app/HuvelaLite.h"
#include "app/MainContext.h"
#include "app/controller/SettingsCommand.h"
#include "app/data/SaveData.h"
#include "app/events/LoadImageEvent.h"
#include "app/events/SaveImageEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/utils/Devices.h"
#include "app/model/MainModel.h"
#include "app/panels/BrushSelector.h"
#include "app/view/EditView.h"
#include "app/view/MainView.h"
#include "platform/amf/AmfClassRegistry.h"
#include "platform/device/FakeDeviceServices.h"
#include "support/HeadlessStage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace save_test {

// A colourful opaque photo: red grows to the right, green downwards, blue
// stays at 40, so that every pixel is far from grey.
inline platform::BitmapPtr makePhoto(int width, int height) {
    auto made = platform::Bitmap::createShared(width, height, true, 0xFF000000u);
    EXPECT_TRUE(made.ok());
    platform::BitmapPtr photo = std::move(made.value());
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = photo->scanLine(y);
        for (int x = 0; x < width; ++x) {
            const auto r = static_cast<std::uint32_t>(60 + 180 * x / width);
            const auto g = static_cast<std::uint32_t>(30 + 180 * y / height);
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | 40u;
        }
    }
    return photo;
}

// The whole app on a headless stage with fake device services, on its first
// run: unless told otherwise its help is closed at once (which loads the
// sample photo). The settings live in a temporary storage folder, saved
// pictures go to a temporary desktop.
class SaveAppTest : public testing::Test {
protected:
    enum class Help { Close, Leave };

    explicit SaveAppTest(int width = 1024, int height = 768, Help help = Help::Close)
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
    ~SaveAppTest() override {
        huvela.reset();
        app::Devices::forgetDetectedName();
        app::MainView::viewScale = 1;
    }

    std::shared_ptr<app::MainModel> model() {
        return huvela->context().injector().getInstance<app::MainModel>();
    }
    app::EditView& canvas() { return *huvela->view()->editView(); }
    platform::EventBus& bus() { return huvela->context().eventBus(); }

    // A photo as the load command hands it over, then the fade to grey.
    void loadPhoto(platform::BitmapPtr photo) {
        app::LoadImageEvent load(app::LoadImageEvent::LIBRARY, std::move(photo));
        bus().dispatchEvent(load);
        stage.advance(2100);
    }

    // A mask of the canvas's mask size, opaque left of `fraction` of its width.
    void paintLeftOf(double fraction) {
        const auto& current = *canvas().maskData();
        auto made = platform::Bitmap::createShared(current.width(), current.height(), true, 0);
        ASSERT_TRUE(made.ok());
        platform::BitmapPtr mask = std::move(made.value());
        const int edge = static_cast<int>(current.width() * fraction);
        for (int y = 0; y < mask->height(); ++y)
            for (int x = 0; x < edge; ++x)
                mask->setPixel32(x, y, 0xFFFF1E1Eu);
        canvas().setMaskData(mask);
    }

    // A save request on the bus, and the second until the write.
    void save(int width, int height) {
        app::SaveImageEvent request(width, height);
        bus().dispatchEvent(request);
        stage.advance(1000);
    }

    QString imagesFolder() const { return QDir(desktop.path()).filePath(QStringLiteral("Images")); }
    QStringList savedFiles() const {
        return QDir(imagesFolder()).entryList({QStringLiteral("*")}, QDir::Files, QDir::Name);
    }
    // The picture as Qt's PNG reader gives it back.
    QImage readBack(const QString& name) const {
        QImageReader reader(QDir(imagesFolder()).filePath(name), "png");
        QImage image = reader.read();
        EXPECT_FALSE(image.isNull()) << reader.errorString().toStdString();
        return image.convertToFormat(QImage::Format_ARGB32);
    }
    // Saves and reads the only new file back.
    QImage saveAndReadBack(int width, int height) {
        const QStringList before = savedFiles();
        save(width, height);
        const QStringList after = savedFiles();
        EXPECT_EQ(after.size(), before.size() + 1);
        for (const QString& name : after)
            if (!before.contains(name)) return readBack(name);
        return {};
    }

    platform::Result<app::SaveData> settingsFile() {
        QFile file(app::SettingsCommand::filePath());
        if (!file.open(QIODevice::ReadOnly))
            return platform::Result<app::SaveData>::failure(file.errorString());
        platform::AmfClassRegistry classes;
        app::SaveData::registerClassAliases(classes);
        return app::SaveData::fromFileContents(file.readAll(), classes);
    }

    QTemporaryDir storage;
    QTemporaryDir desktop;
    support::HeadlessStage stage;
    platform::FakeDeviceServices device;
    std::unique_ptr<app::HuvelaLite> huvela;
    std::shared_ptr<app::BrushSelector> selector;
};

} // namespace save_test
