/*
 * Loads the matching font files of a folder into Qt's font database and gathers the names of the
 * families they bring.
 */
#include "platform/host/BundledFonts.h"

#include "platform/core/AssetFolder.h"

#include <QDebug>
#include <QDir>
#include <QFontDatabase>

namespace platform {

QString BundledFonts::defaultFolder() {
    return AssetFolder::file(QStringLiteral("fonts"));
}

QStringList BundledFonts::registerFrom(const QString& folder) {
    const QDir dir(folder);
    QStringList families;
    QStringList refused;
    // Sorted by name, so the families come back in a stable order; a missing folder lists nothing
    // and ends in the warning below.
    for (const QString& file :
         dir.entryList({QStringLiteral("LiberationSans-*.ttf")}, QDir::Files, QDir::Name)) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        // A negative id means Qt could not load the file; the others are still tried, and refused
        // names are logged only when no family results.
        if (id < 0) {
            refused.append(file);
            continue;
        }
        for (const QString& family : QFontDatabase::applicationFontFamilies(id))
            if (!families.contains(family)) families.append(family);
    }
    if (families.isEmpty())
        qWarning().noquote() << QStringLiteral(
                                    "[Host] No bundled font could be loaded from %1%2; texts are drawn "
                                    "with the system's fonts")
                                    .arg(QDir::toNativeSeparators(dir.absolutePath()),
                                         refused.isEmpty()
                                             ? QString()
                                             : QStringLiteral(" (refused: %1)").arg(refused.join(u", ")));
    return families;
}

} // namespace platform
