#pragma once

#include "platform/display/Sprite.h"
#include "platform/display/TextField.h"

#include <QString>

#include <memory>

namespace app {

// A small notice in the app's dark style: white bold text on a rounded,
// nearly black box. It takes no pointer input, so what lies under it keeps
// its presses. The hints of the bars' buttons and a slider's value use it.
class InfoLabel : public platform::Sprite {
public:
    static constexpr double kTextSize = 13;
    static constexpr double kPadding = 6;
    static constexpr std::uint32_t kBoxColour = 0x111111;
    static constexpr double kBoxAlpha = 0.9;

    InfoLabel();

    const QString& text() const { return _text->text(); }
    // The box follows the text's size.
    void setText(const QString& text);

private:
    std::shared_ptr<platform::TextField> _text;
};

} // namespace app
