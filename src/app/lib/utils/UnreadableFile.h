#pragma once

#include "platform/core/Result.h"

#include <QDateTime>
#include <QString>

namespace app {

// Moves a file that cannot be read out of the program's way, beside itself,
// under a name that says so and since when: "data.dat" set aside at
// 2027-01-03 17:43:53 becomes "data.dat.unreadable-20270103-174353".
//
// Only the name moves. Nothing is opened, so a FIFO or a device costs
// nothing, and a link is renamed itself: what it points to is never touched.
// An existing name is never replaced: a second file set aside within the same
// second gets "-2", "-3", ... after the time.
class UnreadableFile {
public:
    UnreadableFile() = delete;

    static inline const QString kMarker = QStringLiteral(".unreadable-");

    // The path it now has.
    [[nodiscard]] static platform::Result<QString> setAside(const QString& path, const QDateTime& when);
};

} // namespace app
