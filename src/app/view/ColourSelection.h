#pragma once

#include "platform/core/Result.h"

#include <QPointF>

namespace app {

class EditView;

// One tap's colour selection: every pixel of the photo whose colour is like
// the colour under the brush at the tap is revealed (or, erasing, covered)
// at once, weighed as the smart brush weighs a stamp (ColourSimilarity) and
// softened like a stroke's edges. It is one stroke to the rest of the app:
// the canvas raises "maskChanged", which makes one history entry and a
// session save.
class ColourSelection {
public:
    // The tolerance while the options panel's slider is at 0 (off).
    static constexpr double kDefaultTolerance = 0.5;

    explicit ColourSelection(EditView& canvas)
        : _canvas(canvas) {}

    // Selects around the colour at `stagePoint` (stage coordinates); true
    // when the mask changed. Refused without a photo or brush, or while the
    // photo fades in.
    bool select(QPointF stagePoint, bool cover);

    // Starts the canvas's colour weighting at `stagePoint`: the reference is
    // the mean colour under the inner third of the brush there (the smart
    // brush's start, shared with PaintTool).
    [[nodiscard]] static platform::Status takeReference(EditView& canvas, QPointF stagePoint,
                                                        double tolerance);

private:
    EditView& _canvas;
};

} // namespace app
