#pragma once

#include "app/lib/utils/WholeFileWriter.h"

#include <QString>

#include <map>

namespace app {

// A small file of text values by name, for the desktop's own settings that
// have no place in the session file (the folder of the last export, say).
//
// One "name=value" line each, in UTF-8; a backslash and a line break in a
// value are written as "\\" and "\n". The file is read once, when made, and
// written whole on every change, so what another run reads is always a whole
// file. A file that cannot be read (missing, not a regular file, too large,
// not of this form) is taken as empty, with a log line; it is replaced at
// the next change.
class KeyValueFile {
public:
    static constexpr std::int64_t kMaxBytes = 64 * 1024;

    // The desktop's own settings, in the app's storage folder beside the
    // session file.
    static inline const QString DESKTOP_SETTINGS = QStringLiteral("desktop-settings.txt");
    static KeyValueFile desktopSettings();

    explicit KeyValueFile(QString path);

    const QString& path() const { return _path; }
    // Empty when the name has no value.
    QString value(const QString& name) const;
    // Keeps the value and writes the file; the value is kept in memory even
    // when the write fails. Names are letters and digits only.
    WriteStatus setValue(const QString& name, const QString& value);

private:
    void load();

    QString _path;
    std::map<QString, QString> _values;
};

} // namespace app
