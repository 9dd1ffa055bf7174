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
#include "support/AppTestSupport.h"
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

// The whole app (see support::AppTest), with photos handed to it directly and
// saves requested on the bus.
class SaveAppTest : public support::AppTest {
protected:
    using AppTest::AppTest;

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

    // The mask of the session in the settings file, as saved last.
    platform::BitmapPtr savedSessionMask() {
        const auto saved = settingsFile();
        EXPECT_TRUE(saved.ok()) << saved.error().toStdString();
        if (!saved.ok() || saved->sessionList.size() != 1) {
            ADD_FAILURE() << "no one session in the settings file";
            return nullptr;
        }
        const auto& raw = saved->sessionList.front().rawMask;
        if (!raw.has_value()) {
            ADD_FAILURE() << "the session has no mask";
            return nullptr;
        }
        auto mask = raw->bitmapData();
        EXPECT_TRUE(mask.ok());
        return mask.ok() ? std::move(*mask) : nullptr;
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
};

} // namespace save_test
