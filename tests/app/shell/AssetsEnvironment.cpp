#include "platform/assets/SvgAsset.h"

#include <gtest/gtest.h>

namespace {

// The views read their artwork from the source tree's assets folder.
class AssetsEnvironment : public testing::Environment {
public:
    void SetUp() override { platform::SvgAsset::setFolder(QStringLiteral(HUVELA_SOURCE_DIR "/assets")); }
};

[[maybe_unused]] testing::Environment* const kAssets =
    testing::AddGlobalTestEnvironment(new AssetsEnvironment);

} // namespace
