/*
 * Sorts the arguments in one pass into a single photo, where the first usable name wins, and a
 * list of problems that never stops the parse.
 */
#include "app/CommandLine.h"

#include <QFileInfo>

namespace app {

CommandLine CommandLine::parse(const QStringList& arguments, const QString& workingFolder) {
    CommandLine line;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        // Only the first "--" is a marker; a second one is taken as a photo name.
        if (!optionsEnded && argument == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.startsWith(u'-')) {
            line.problems << QStringLiteral("huvela: unknown option '%1'").arg(argument);
            continue;
        }
        if (argument.isEmpty()) {
            line.problems << QStringLiteral("huvela: an empty photo name");
            continue;
        }
        if (!line.photo.isEmpty()) {
            line.problems << QStringLiteral("huvela: one photo at a time; '%1' is left closed").arg(argument);
            continue;
        }
        // An absolute argument ignores the working folder, and nothing here checks that the file
        // exists.
        line.photo = QFileInfo(QDir(workingFolder), argument).absoluteFilePath();
    }
    return line;
}

QString CommandLine::complaint() const {
    if (problems.isEmpty()) return {};
    return problems.join(u'\n') + u'\n' + USAGE + u'\n';
}

} // namespace app
