#pragma once

#include "app/data/SessionData.h"

#include <QString>

namespace app {

// Whether the edit stored in the settings file can be continued: its photo
// file can still be read, it is a photo the user opened (the built-in sample
// files only stand in for the sample photo, which is another picture) and the
// mask is a whole bitmap.
class ResumableSession {
public:
    ResumableSession() = delete;

    // Empty when the session can be continued; otherwise why not, in one line.
    static QString whyNot(const SessionData& session);

private:
    static QString whyNotReadable(const QString& file);
    static bool isSampleFile(const QString& file);
};

} // namespace app
