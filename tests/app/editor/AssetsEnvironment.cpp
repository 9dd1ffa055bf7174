#include "app/lib/utils/ImageProcessing.h"
#include "platform/assets/SvgAsset.h"

#include <gtest/gtest.h>

namespace {

// Artwork and the filters' textures are read from the source tree.
class AssetsEnvironment : public testing::Environment {
public:
    void SetUp() override {
        platform::SvgAsset::setFolder(QStringLiteral(HUVELA_SOURCE_DIR "/assets"));
        app::ImageProcessing::setAssetsFolder(QStringLiteral(HUVELA_SOURCE_DIR "/assets"));
    }
};

[[maybe_unused]] testing::Environment* const kAssets =
    testing::AddGlobalTestEnvironment(new AssetsEnvironment);

} // namespace
