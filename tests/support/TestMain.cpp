#include "platform/core/AssetFolder.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <gtest/gtest.h>

// Every test program runs inside a QGuiApplication on the offscreen platform, so
// that fonts, text layout and QPainter work without a display.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Artwork, textures and fonts come from the source tree.
    platform::AssetFolder::set(QStringLiteral(HUVELA_SOURCE_DIR "/assets"));
    for (const char* file : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"})
        QFontDatabase::addApplicationFont(QStringLiteral(HUVELA_SOURCE_DIR "/assets/fonts/") +
                                          QString::fromLatin1(file));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
