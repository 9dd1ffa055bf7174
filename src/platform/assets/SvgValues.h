#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QTransform>

#include <optional>

namespace platform {

// Readers for the attribute values of SVG files.
class SvgValues {
public:
    // A transform list ("translate(10 20) rotate(45)"); nullopt when it does
    // not parse. An empty text is the identity.
    static std::optional<QTransform> transform(QStringView text);
    // The declarations of a style attribute ("fill:#fff; font-size:12px"),
    // property names in lower case.
    static QHash<QString, QString> styleDeclarations(QStringView text);
    // A paint colour: #rgb, #rrggbb, rgb(r, g, b) (numbers or percentages) or
    // a colour keyword; nullopt for "none" and for what does not parse.
    static std::optional<QColor> color(QStringView text);
    // A length in user units: a plain number, px, pt, pc, in, cm, mm, or em
    // (of `emSize`); nullopt when it does not parse.
    static std::optional<double> length(QStringView text, double emSize = 16);
    // The first length of a list ("10 20 30" gives 10); nullopt when none.
    static std::optional<double> firstLength(QStringView text, double emSize = 16);
};

} // namespace platform
