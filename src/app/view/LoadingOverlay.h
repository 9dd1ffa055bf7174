#pragma once

#include "app/lib/view/SizableView.h"
#include "platform/display/TextField.h"

#include <memory>

namespace app {

// A nearly black screen with one centred line of white text, shown while a
// photo is opened. Being on top and filled, it takes the presses meant for
// what lies under it.
class LoadingOverlay : public SizableView {
public:
    static constexpr double kBackdropAlpha = 0.9;
    // Room kept free on either side of the text.
    static constexpr int kTextMargin = 20;

    LoadingOverlay();

    const QString& text() const { return _text; }
    // An empty text keeps the one shown before.
    void setText(const QString& text);

    void updateLayout() override;

    const std::shared_ptr<platform::TextField>& textField() const { return _tf; }

private:
    std::shared_ptr<platform::TextField> _tf;
    QString _text;
};

} // namespace app
