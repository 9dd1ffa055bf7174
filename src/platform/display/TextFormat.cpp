#include "platform/display/TextFormat.h"

#include <algorithm>
#include <cmath>

namespace platform {

QFont TextFormat::qfont() const {
    // Asset texts ask for Arial; the bundled metric-compatible face stands in
    // for it on every machine, whatever the system's own font aliases say.
    static const bool substituted = [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        return true;
    }();
    (void)substituted;
    QFont qt(font);
    qt.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    qt.setBold(bold);
    qt.setItalic(italic);
    return qt;
}

} // namespace platform
