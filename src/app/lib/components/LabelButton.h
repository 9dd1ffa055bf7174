#pragma once

#include "platform/display/PushButton.h"
#include "platform/display/Sprite.h"
#include "platform/display/TextField.h"
#include "platform/events/EventDispatcher.h"

#include <QString>

#include <memory>

namespace app {

// A push button with a text label. A click on the inner push button is
// stopped there and raised again by the label button itself, so listeners
// see the label button as the clicked control (and can read its label).
class LabelButton : public platform::Sprite {
public:
    static inline const QString kDefaultAsset = QStringLiteral("ui/LabelButtonAssets");

    // `assetName`: an asset with the parts "button" and "labelText"; empty
    // takes the default.
    explicit LabelButton(const QString& assetName = {});

    // The label keeps its inset from the asset on both sides.
    void setWidth(double width) override;
    // The label is centred vertically on the button.
    void setHeight(double height) override;

    QString label() const { return _labelText->text(); }
    void setLabel(const QString& label) { _labelText->setText(label); }

    const std::shared_ptr<platform::PushButton>& button() const { return _button; }
    const std::shared_ptr<platform::TextField>& labelText() const { return _labelText; }

    // The label button of `row` labelled `label`, or null.
    static LabelButton* inRow(const platform::DisplayObjectContainer& row, const QString& label);

private:
    std::shared_ptr<platform::PushButton> _button;
    std::shared_ptr<platform::TextField> _labelText;
    platform::ListenerConnection _innerClick;
};

} // namespace app
