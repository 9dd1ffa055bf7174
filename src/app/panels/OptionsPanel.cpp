#include "app/panels/OptionsPanel.h"

#include "app/panels/BrushSelector.h"

namespace app {

OptionsPanel::OptionsPanel()
    : _brushSelector(std::make_shared<BrushSelector>()) {}

OptionsPanel::~OptionsPanel() = default;

} // namespace app
