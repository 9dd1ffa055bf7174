#pragma once

#include <QString>

namespace app {

// The photo the program was asked to open at start ("huvela PATH"). The
// context holds one when there is such a photo; the start-up command opens
// it in place of the sample photo on a first run, and at once, without the
// welcome view, on later runs.
struct StartupPhoto {
    QString file;
};

} // namespace app
