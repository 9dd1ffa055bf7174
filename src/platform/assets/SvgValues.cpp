/*
 * Parses SVG attribute strings into Qt values without keeping any state between calls. Transform
 * lists are read item by item, each passing through numberList() and transformItem() before being
 * multiplied into the result. Lengths are matched whole against one pattern and converted to user
 * units, and firstLength() cuts a list down to its first piece for length(). Except for style
 * declarations, where unusable pieces are dropped, unreadable input gives nullopt, leaving the
 * default to the caller.
 */
#include "platform/assets/SvgValues.h"

#include <QList>
#include <QRegularExpression>

#include <cmath>

namespace platform {
namespace {

// Splits "1, 2 3,4" into numbers; nullopt when a piece is not a number.
std::optional<QList<double>> numberList(QStringView text) {
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    QList<double> numbers;
    // Empty parts are skipped, so blank text gives an empty list, not a failure.
    for (const QString& piece : text.toString().split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const double value = piece.toDouble(&ok);
        if (!ok || !std::isfinite(value)) return std::nullopt;
        numbers.append(value);
    }
    return numbers;
}

// A name with the wrong number of arguments is refused like an unknown name. This check also
// guards the indexing of `args`.
std::optional<QTransform> transformItem(const QString& name, const QList<double>& args) {
    const auto count = args.size();
    if (name == u"matrix" && count == 6)
        return QTransform(args[0], args[1], args[2], args[3], args[4], args[5]);
    if (name == u"translate" && (count == 1 || count == 2))
        return QTransform::fromTranslate(args[0], count == 2 ? args[1] : 0);
    // A single factor serves both axes, whereas a single translate offset leaves y at 0.
    if (name == u"scale" && (count == 1 || count == 2))
        return QTransform::fromScale(args[0], count == 2 ? args[1] : args[0]);
    // QTransform's calls prepend, so the last one acts first on a point: centre to the origin,
    // turn, move back. With rotate(90 10 0), (20,0) becomes (10,0), then (0,10), then (10,10).
    if (name == u"rotate" && (count == 1 || count == 3)) {
        QTransform rotation;
        if (count == 3) rotation.translate(args[1], args[2]);
        rotation.rotate(args[0]);
        if (count == 3) rotation.translate(-args[1], -args[2]);
        return rotation;
    }
    if (name == u"skewX" && count == 1) return QTransform().shear(std::tan(qDegreesToRadians(args[0])), 0);
    if (name == u"skewY" && count == 1) return QTransform().shear(0, std::tan(qDegreesToRadians(args[0])));
    return std::nullopt;
}

} // namespace

std::optional<QTransform> SvgValues::transform(QStringView text) {
    static const QRegularExpression item(QStringLiteral("\\s*,?\\s*([A-Za-z]+)\\s*\\(([^)]*)\\)"));
    // Traced with "translate(10 0) scale(2)": the point (1,0) is scaled to (2,0), then moved to
    // (12,0).
    QTransform result;
    qsizetype pos = 0;
    const QString source = text.toString();
    while (pos < source.size()) {
        // Trailing white space ends the list; the pattern needs a name and would fail on it.
        if (source.mid(pos).trimmed().isEmpty()) break;
        // Anchored at `pos`, so stray characters between items fail the whole list instead of
        // being skipped.
        const QRegularExpressionMatch match = item.match(source, pos, QRegularExpression::NormalMatch,
                                                         QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch()) return std::nullopt;
        const auto args = numberList(match.capturedView(2));
        if (!args) return std::nullopt;
        const auto next = transformItem(match.captured(1), *args);
        if (!next) return std::nullopt;
        // "A B" maps a point through B first, then A.
        result = *next * result;
        pos = match.capturedEnd(0);
    }
    return result;
}

QHash<QString, QString> SvgValues::styleDeclarations(QStringView text) {
    QHash<QString, QString> declarations;
    for (QStringView declaration : text.split(u';')) {
        const auto colon = declaration.indexOf(u':');
        // Drops pieces with no colon (-1) or nothing before it (0). Only the first colon
        // separates, so a value may contain others.
        if (colon <= 0) continue;
        const QString name = declaration.left(colon).trimmed().toString().toLower();
        QString value = declaration.mid(colon + 1).trimmed().toString();
        // The marker is 10 characters long; "red !important" leaves "red".
        if (value.endsWith(QStringLiteral("!important"))) value = value.chopped(10).trimmed();
        // insert() replaces, so the last declaration of a property wins.
        if (!name.isEmpty()) declarations.insert(name, value);
    }
    return declarations;
}

std::optional<QColor> SvgValues::color(QStringView text) {
    const QString value = text.trimmed().toString();
    if (value.isEmpty() || value.compare(QStringLiteral("none"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    // Groups 1, 3 and 5 hold the numbers, groups 2, 4 and 6 the percent signs, which the loop
    // below picks by index.
    static const QRegularExpression rgb(
        QStringLiteral("^rgb\\(\\s*([\\d.]+)(%?)\\s*,?\\s*([\\d.]+)(%?)\\s*,?\\s*([\\d.]+)(%?)\\s*\\)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = rgb.match(value); match.hasMatch()) {
        int channels[3];
        for (int i = 0; i < 3; ++i) {
            const double number = match.captured(1 + 2 * i).toDouble();
            // 50% becomes 127.5 and rounds to 128; 300 is clamped to 255.
            const double scaled = match.captured(2 + 2 * i).isEmpty() ? number : number * 255 / 100;
            channels[i] = static_cast<int>(std::lround(std::clamp(scaled, 0.0, 255.0)));
        }
        return QColor(channels[0], channels[1], channels[2]);
    }
    const QColor named = QColor::fromString(value);
    if (!named.isValid()) return std::nullopt;
    return named;
}

std::optional<double> SvgValues::length(QStringView text, double emSize) {
    // An exponent needs digits after its e, so "2em" reads as 2 with the unit em. The anchors
    // refuse unlisted units and trailing text: "50%" gives nullopt.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"
                       "\\s*(px|pt|pc|in|cm|mm|em)?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text.toString());
    if (!match.hasMatch()) return std::nullopt;
    const double number = match.captured(1).toDouble();
    const QString unit = match.captured(2);
    // 96 user units to the inch, as CSS has it.
    if (unit.isEmpty() || unit == u"px") return number;
    // 72pt gives 96, as does 25.4mm below.
    if (unit == u"pt") return number * 96 / 72;
    if (unit == u"pc") return number * 16;
    if (unit == u"in") return number * 96;
    if (unit == u"cm") return number * 96 / 2.54;
    if (unit == u"mm") return number * 96 / 25.4;
    return number * emSize; // em
}

// Pieces after the first are never examined. If the first does not parse the result is nullopt,
// even when a later one would.
std::optional<double> SvgValues::firstLength(QStringView text, double emSize) {
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QStringList pieces = text.toString().split(separators, Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return std::nullopt;
    return length(pieces.front(), emSize);
}

} // namespace platform
