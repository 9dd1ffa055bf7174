/*
 * Builds a button from an asset's push button and text field and turns a click on the push button
 * into one of its own. The listener made in the constructor stops the inner event, copies its
 * position and dispatches a new, bubbling click, so containers further up can hear it too.
 */
#include "app/lib/components/LabelButton.h"

#include "app/lib/view/SizableView.h"
#include "platform/assets/SvgAsset.h"
#include "platform/events/MouseEvent.h"

#include <limits>

namespace app {

LabelButton::LabelButton(const QString& assetName) {
    const auto parts =
        platform::SvgAsset::load(assetName.isEmpty() ? kDefaultAsset : assetName)->instantiate();
    _button = parts.button(QStringLiteral("button"));
    _labelText = parts.textField(QStringLiteral("labelText"));
    _labelText->setMouseEnabled(false);
    _labelText->setSelectable(false);
    addChild(_button);
    addChild(_labelText);

    // Ahead of everything else on the push button, so nobody sees its own click.
    _innerClick = _button->connect(
        platform::MouseEvent::CLICK,
        [this](platform::Event& event) {
            event.stopImmediatePropagation();
            platform::MouseEvent click(platform::MouseEvent::CLICK, true);
            if (const auto* inner = dynamic_cast<const platform::MouseEvent*>(&event)) {
                click.stageX = inner->stageX;
                click.stageY = inner->stageY;
                // The inner event's local point belongs to the push button, so it is worked out
                // anew in this object's space.
                const QPointF local = globalToLocal(QPointF(inner->stageX, inner->stageY));
                click.localX = local.x();
                click.localY = local.y();
            }
            dispatchEvent(click);
        },
        false, std::numeric_limits<int>::max());
}

// Looks at the row's direct children and returns the first match; the pointer doesn't keep the
// button alive.
LabelButton* LabelButton::inRow(const platform::DisplayObjectContainer& row, const QString& label) {
    for (int i = 0; i < row.numChildren(); ++i) {
        auto* button = dynamic_cast<LabelButton*>(row.getChildAt(i).get());
        if (button && button->label() == label) return button;
    }
    return nullptr;
}

void LabelButton::setWidth(double width) {
    // With the label at x = 10, a width of 200 gives it 180 and leaves 10 at the right.
    _labelText->setWidth(width - 2 * _labelText->x());
    _button->setWidth(width);
}

void LabelButton::setHeight(double height) {
    _button->setHeight(height);
    // Reads the button's height back, so the button has to be resized first.
    _labelText->setY(SizableView::halve(_button->height() - _labelText->height()));
}

} // namespace app
