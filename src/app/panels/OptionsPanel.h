#pragma once

#include "app/lib/view/SizableView.h"

#include <memory>

namespace app {

class BrushSelector;

// The options panel that slides in from the left. The main view sizes it and
// opens and closes it. Of its controls it holds the brush selector so far:
// made with the panel, it gives the canvas its brushes (the model takes its
// round brush for every new photo) before the panel is first opened.
class OptionsPanel : public SizableView {
public:
    OptionsPanel();
    ~OptionsPanel() override;

    const std::shared_ptr<BrushSelector>& brushSelector() const { return _brushSelector; }

private:
    std::shared_ptr<BrushSelector> _brushSelector;
};

} // namespace app
