/*
 * Places a text field over a box that is redrawn to fit whenever the text is set; until the first
 * setText there is no box.
 */
#include "app/lib/components/InfoLabel.h"

namespace app {

InfoLabel::InfoLabel()
    : _text(std::make_shared<platform::TextField>()) {
    platform::TextFormat format;
    format.size = kTextSize;
    format.bold = true;
    format.color = 0xFFFFFF;
    _text->setTextFormat(format);
    _text->setAutoSize(platform::TextFieldAutoSize::Left);
    _text->setSelectable(false);
    _text->setX(kPadding);
    _text->setY(kPadding / 2);
    addChild(_text);
    setMouseEnabled(false);
    setMouseChildren(false);
}

void InfoLabel::setText(const QString& text) {
    _text->setText(text);
    platform::Graphics& g = graphics();
    g.clear();
    g.beginFill(kBoxColour, kBoxAlpha);
    // A text 50 by 16 gets a box 62 by 22, which leaves 6 at each side and 3 above and below.
    g.drawRoundRect(0, 0, _text->width() + 2 * kPadding, _text->height() + kPadding, 8, 8);
    g.endFill();
}

} // namespace app
