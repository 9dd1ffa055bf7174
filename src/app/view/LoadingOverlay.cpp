/*
 * Draws the backdrop and centres the text, both again on each layout and whenever a text that is
 * not empty arrives.
 */
#include "app/view/LoadingOverlay.h"

namespace app {

LoadingOverlay::LoadingOverlay()
    : _tf(std::make_shared<platform::TextField>()) {
    platform::TextFormat format;
    format.font = QStringLiteral("Arial");
    format.size = 12;
    format.color = 0xFFFFFF;
    format.bold = true;
    format.align = platform::TextAlign::Center;
    _tf->setTextFormat(format);
    _tf->setAutoSize(platform::TextFieldAutoSize::Left);
    _tf->setSelectable(false);
    addChild(_tf);
}

void LoadingOverlay::setText(const QString& text) {
    _text = text;
    // text() still returns the empty string then, while the field keeps its line.
    if (text.isEmpty()) return;
    _tf->setText(text);
    updateLayout();
}

void LoadingOverlay::updateLayout() {
    _tf->setWidth(viewWidth() - 2 * kTextMargin);
    _tf->setX(halve(viewWidth() - _tf->textWidth()));
    _tf->setY(halve(viewHeight() - _tf->textHeight()));
    // Cleared first, or the translucent fills of repeated layouts would add up to a darker
    // backdrop.
    graphics().clear();
    graphics().beginFill(0x000000, kBackdropAlpha);
    graphics().drawRect(0, 0, viewWidth(), viewHeight());
    graphics().endFill();
}

} // namespace app
