/*
 * Turns a text element into the lines, look and anchor that a text field needs. SvgText::read()
 * first picks the element that gives the style, the first tspan child or else the text itself, and
 * derives format and alpha from it. The font size found there then serves as the em for x and y.
 * Last, the mixed content is walked in document order, cut into raw lines, and each finished line
 * has its white space treated.
 */
#include "platform/assets/SvgText.h"

#include "platform/assets/SvgValues.h"

#include <QRegularExpression>

namespace platform {
namespace {

constexpr double kDefaultFontSize = 16; // CSS "medium"

// Looks at direct children only; a tspan nested in a link is not found.
const SvgNode* firstTspan(const SvgNode& text) {
    for (const auto& child : text.children)
        if (child->tag == u"tspan") return child.get();
    return nullptr;
}

// An offset of zero does not count: dy="0" stays on the current line, dy="1.2em" begins another. A
// y attribute counts whatever its value.
bool startsLine(const SvgNode& tspan) {
    if (tspan.attributes.value(QStringLiteral("sodipodi:role")) == u"line") return true;
    if (tspan.attributes.contains(QStringLiteral("y"))) return true;
    const auto dy = SvgValues::firstLength(tspan.attributes.value(QStringLiteral("dy")));
    return dy && *dy != 0;
}

// Descends through nested tspan and a elements, so their text joins in reading order. Other child
// elements are passed over with all they contain.
void appendCharacters(const SvgNode& node, QString& out) {
    for (const SvgNode::Content& piece : node.content) {
        if (!piece.child)
            out += piece.characters;
        else if (piece.child->tag == u"tspan" || piece.child->tag == u"a")
            appendCharacters(*piece.child, out);
    }
}

// With `preserve`, each break or tab becomes one space and runs survive. Otherwise breaks vanish
// without leaving a space, then runs shrink to one and the ends are trimmed: "a\n  b" gives "a b".
QString collapsedWhiteSpace(QString text, bool preserve) {
    if (preserve) {
        text.replace(QRegularExpression(QStringLiteral("[\\n\\r\\t]")), QStringLiteral(" "));
        return text;
    }
    text.remove(QRegularExpression(QStringLiteral("[\\n\\r]")));
    text.replace(u'\t', u' ');
    return text.simplified();
}

QString firstFamily(const QString& families) {
    QString first = families.section(u',', 0, 0).trimmed();
    // The size check keeps a lone quote character from being taken as both opening and closing
    // quote.
    if (first.size() >= 2 && (first.front() == u'\'' || first.front() == u'"') &&
        first.back() == first.front())
        first = first.mid(1, first.size() - 2);
    return first;
}

double numberOr(const QString& text, double fallback) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::clamp(value, 0.0, 1.0) : fallback;
}

TextFormat formatOf(const SvgNode& source) {
    TextFormat format;
    if (const QString family = firstFamily(source.inheritedProperty(QStringLiteral("font-family")));
        !family.isEmpty())
        format.font = family;
    format.size = kDefaultFontSize;
    // An em here is relative to the default size, so "2em" gives 32. A missing or unreadable size
    // leaves 16.
    if (const auto size =
            SvgValues::length(source.inheritedProperty(QStringLiteral("font-size")), kDefaultFontSize))
        format.size = *size;
    format.color = 0x000000;
    if (const auto fill = SvgValues::color(source.inheritedProperty(QStringLiteral("fill"))))
        format.color = fill->rgb() & 0xFFFFFFu;
    const QString weight = source.inheritedProperty(QStringLiteral("font-weight"));
    // toInt() gives 0 for keywords, so "normal" is not bold; 600 is, 500 is not.
    format.bold = weight == u"bold" || weight == u"bolder" || weight.toInt() >= 600;
    const QString style = source.inheritedProperty(QStringLiteral("font-style"));
    format.italic = style == u"italic" || style == u"oblique";
    const QString anchor = source.inheritedProperty(QStringLiteral("text-anchor"));
    format.align = anchor == u"middle" ? TextAlign::Center
                   : anchor == u"end"  ? TextAlign::Right
                                       : TextAlign::Left;
    return format;
}

} // namespace

SvgText SvgText::read(const SvgNode& text) {
    SvgText result;
    const SvgNode* tspan = firstTspan(text);
    const SvgNode& styleSource = tspan ? *tspan : text;
    result.format = formatOf(styleSource);

    // Opacity is not inherited but compounds through the groups, so each ancestor's own value is
    // multiplied in: 0.5 inside 0.5 gives 0.25.
    for (const SvgNode* node = &styleSource; node; node = node->parent)
        result.alpha *= numberOr(node->property(QStringLiteral("opacity")), 1);
    // fill-opacity is inherited, so only the nearest value applies, once.
    result.alpha *= numberOr(styleSource.inheritedProperty(QStringLiteral("fill-opacity")), 1);

    // The text element's own position wins over the first tspan's; 0 when neither has a readable
    // one.
    const auto coordinate = [&](const QString& name) {
        for (const SvgNode* node : {&text, tspan})
            if (node)
                if (const auto value =
                        SvgValues::firstLength(node->attributes.value(name), result.format.size))
                    return *value;
        return 0.0;
    };
    result.x = coordinate(QStringLiteral("x"));
    result.y = coordinate(QStringLiteral("y"));

    const bool preserve = text.inheritedProperty(QStringLiteral("xml:space")) == u"preserve";
    // Starts with one empty line, so raw.back() is valid from the first piece on.
    QStringList raw{QString()};
    bool lineStarted = false; // a tspan has begun a line of its own
    for (const SvgNode::Content& piece : text.content) {
        if (!piece.child) {
            raw.back() += piece.characters;
        } else if (piece.child->tag == u"tspan" || piece.child->tag == u"a") {
            if (startsLine(*piece.child)) {
                // The white space between line tspans is layout, not text.
                if (lineStarted || !raw.back().trimmed().isEmpty()) raw.append(QString());
                lineStarted = true;
            }
            appendCharacters(*piece.child, raw.back());
        }
    }
    // Done only once a line is whole, so that spaces meeting where two pieces join also collapse.
    for (const QString& line : raw)
        result.lines.append(collapsedWhiteSpace(line, preserve));
    return result;
}

} // namespace platform
