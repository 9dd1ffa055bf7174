#pragma once

#include "platform/assets/SvgDocument.h"
#include "platform/display/TextFormat.h"

#include <QStringList>

#include <optional>

namespace platform {

// What a text field needs from a <text> element: its lines, its look and
// where it is anchored.
//
// Lines: each <tspan> that sets its own y or dy (or is marked as a line by
// the editor) starts a new line; white space is handled as SVG does unless
// xml:space is "preserve". One format covers the whole text: the element's
// properties, overridden by those of its first <tspan> (editors put the font
// on either), each inherited from the ancestors.
struct SvgText {
    QStringList lines;
    TextFormat format;
    double alpha = 1; // opacity of the element and its ancestors, times fill-opacity
    double x = 0;     // the anchor: where text-anchor puts the start, middle or end
    double y = 0;     // the first line's baseline

    static SvgText read(const SvgNode& text);
};

} // namespace platform
