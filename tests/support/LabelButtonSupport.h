#pragma once

#include "app/lib/components/LabelButton.h"
#include "platform/display/DisplayObjectContainer.h"
#include "support/HeadlessStage.h"

#include <QString>

#include <gtest/gtest.h>

namespace support {

// The label button of `row` whose label is `label`, or null.
inline app::LabelButton* findLabelButton(const platform::DisplayObjectContainer& row, const QString& label) {
    return app::LabelButton::inRow(row, label);
}

// A tap at the centre of that button, as a finger would press it.
inline void tapLabelButton(HeadlessStage& stage, const platform::DisplayObjectContainer& row,
                           const QString& label) {
    const app::LabelButton* button = findLabelButton(row, label);
    ASSERT_TRUE(button) << "no button " << label.toStdString();
    const QPointF centre = button->button()->getBounds(nullptr).center();
    stage.tap(centre.x(), centre.y());
}

} // namespace support
