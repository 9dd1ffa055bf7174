// Every view asset draws from its origin: the top-left corner of what it draws
// (strokes and text boxes included) is (0, 0). The layout centres and aligns
// an asset by its size, so a drawing that starts anywhere else comes out
// shifted by that much.

#include "platform/assets/SvgAsset.h"
#include "platform/core/AssetFolder.h"
#include "platform/display/Sprite.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Assets whose origin is a point of meaning rather than a corner: the tap
// point of the click animation.
const QSet<QString> kCentredOnTheirOrigin = {QStringLiteral("ClickAnimationAssets")};

// Text boxes are laid out from font metrics, which may leave a fraction.
constexpr double kTolerance = 0.5;

TEST(AssetOriginsTest, EveryViewAssetDrawsFromItsOrigin) {
    const QDir folder(platform::AssetFolder::file(QStringLiteral("ui")));
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << folder.path().toStdString();
    for (const QFileInfo& file : files) {
        const QString name = file.completeBaseName();
        if (kCentredOnTheirOrigin.contains(name)) continue;
        const auto asset = platform::SvgAsset::load(QStringLiteral("ui/") + name);
        ASSERT_FALSE(asset->isEmpty()) << name.toStdString();
        const auto root = asset->instantiate().root();
        const QRectF drawn = root->getBounds(root.get());
        EXPECT_NEAR(drawn.left(), 0, kTolerance) << name.toStdString();
        EXPECT_NEAR(drawn.top(), 0, kTolerance) << name.toStdString();
    }
}

} // namespace
