#include "platform/display/TextFormat.h"

#include <QDebug>
#include <QFontInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

bool isGenericFamily(const QString& family) {
    static const QSet<QString> generic{QStringLiteral("sans-serif"), QStringLiteral("serif"),
                                       QStringLiteral("monospace"),  QStringLiteral("cursive"),
                                       QStringLiteral("fantasy"),    QStringLiteral("system-ui")};
    return generic.contains(family.toLower());
}

// Logs once per family that text asking for it is drawn in another font.
void reportIfMissing(const QFont& font) {
    static QSet<QString> checked;
    const QString asked = font.family();
    if (asked.isEmpty() || isGenericFamily(asked) || checked.contains(asked)) return;
    checked.insert(asked);
    const QString drawn = QFontInfo(font).family();
    const bool found = drawn.compare(asked, Qt::CaseInsensitive) == 0 ||
                       QFont::substitutes(asked).contains(drawn, Qt::CaseInsensitive);
    if (!found)
        qWarning().noquote() << QStringLiteral("[TextFormat] font \"%1\" is missing; text is drawn in \"%2\"")
                                    .arg(asked, drawn);
}

} // namespace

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
    reportIfMissing(qt);
    return qt;
}

} // namespace platform
