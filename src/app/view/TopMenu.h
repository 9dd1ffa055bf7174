#pragma once

#include "app/lib/view/SizableView.h"

namespace app {

// The tool bar along the top edge. It holds no controls yet; the main view
// already sizes it, slides it in and out, and tells it when its tool group
// should drop out of the hidden bar.
class TopMenu : public SizableView {
public:
    bool isExtended() const { return _isExtended; }
    void setExtendControls(bool extend) { _isExtended = extend; }

private:
    bool _isExtended = false;
};

} // namespace app
