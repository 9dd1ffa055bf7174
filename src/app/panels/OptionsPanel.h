#pragma once

#include "app/lib/view/SizableView.h"

namespace app {

// The options panel that slides in from the left. It holds no controls yet;
// the main view already sizes it and opens and closes it.
class OptionsPanel : public SizableView {};

} // namespace app
