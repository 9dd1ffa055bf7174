#pragma once

#include "app/lib/view/SizableView.h"

namespace app {

// The action bar along the bottom edge. It holds no buttons yet; the main
// view already sizes it and slides it in and out.
class SaveMenu : public SizableView {};

} // namespace app
