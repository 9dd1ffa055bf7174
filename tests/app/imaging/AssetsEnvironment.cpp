#include "app/lib/utils/ImageProcessing.h"

#include <gtest/gtest.h>

namespace {

// The noise picture is decoded once, on first use, so the assets folder must
// point at the source tree before any test runs.
class AssetsEnvironment : public testing::Environment {
public:
    void SetUp() override {
        app::ImageProcessing::setAssetsFolder(QStringLiteral(HUVELA_SOURCE_DIR "/assets"));
    }
};

[[maybe_unused]] testing::Environment* const kAssets =
    testing::AddGlobalTestEnvironment(new AssetsEnvironment);

} // namespace
