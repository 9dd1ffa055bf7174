#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The fonts that ship with the app (Liberation Sans, which stands in for
// Arial) made known to Qt, so that texts look the same on every machine.
class BundledFonts {
public:
    // Registers every LiberationSans-*.ttf in `folder`. Returns the font
    // families registered; when there are none, logs one line and the app goes
    // on with the system's fonts.
    static QStringList registerFrom(const QString& folder);
    // The folder beside the executable: assets/fonts.
    static QString defaultFolder();
};

} // namespace platform
