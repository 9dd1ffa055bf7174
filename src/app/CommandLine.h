#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

namespace app {

// What the program is asked for on its command line: at most one photo to
// open at start ("huvela PATH", as a desktop entry's "Exec=huvela %f" runs it).
// Anything else is a problem to tell the user about; the program starts all
// the same.
class CommandLine {
public:
    static inline const QString USAGE = QStringLiteral("Usage: huvela [PHOTO]");

    // `arguments` without the program's name, and with the toolkit's own
    // options taken out already. "--" ends the options: what follows is a
    // photo even when it begins with "-". A relative photo path is taken from
    // `workingFolder`.
    static CommandLine parse(const QStringList& arguments,
                             const QString& workingFolder = QDir::currentPath());

    // The photo to open at start, as an absolute path; empty for none.
    QString photo;
    // One line for each argument that could not be used.
    QStringList problems;

    // What goes to standard error: each problem, then the usage line; empty
    // when there are no problems.
    QString complaint() const;
};

} // namespace app
