/*
 * Keeps a map of named text values in step with a small file. The constructor loads the file,
 * taking over its values only if every line can be read. After that, lookups use the map alone,
 * and each accepted change updates the map before writing it all out again. Without a path the
 * object works from memory, and changes are reported as not written.
 */
#include "app/lib/utils/KeyValueFile.h"

#include "platform/core/RegularFile.h"
#include "platform/device/DeviceServices.h"

#include <QDir>

#include <QDebug>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace app {
namespace {

// Names hold neither "=" nor a line break, so they need no escaping and the first "=" in a line
// always ends the name. The empty test is needed because all_of is true for an empty text.
bool isName(const QString& name) {
    return !name.isEmpty() && std::all_of(name.begin(), name.end(),
                                          [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; });
}

// The backslash is doubled so that one followed by an "n" in the value is not read back as a line
// break: C:\new is written as C:\\new.
QString escaped(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

// Nothing when the text has an escape we never write.
std::optional<QString> unescaped(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            out += text[i];
            continue;
        }
        // Steps to the character after the backslash; a text that ends there holds half an escape
        // and is refused.
        if (++i == text.size()) return std::nullopt;
        if (text[i] == u'\\')
            out += u'\\';
        else if (text[i] == u'n')
            out += u'\n';
        else
            return std::nullopt;
    }
    return out;
}

} // namespace

KeyValueFile KeyValueFile::desktopSettings() {
    const platform::DeviceServices* device = platform::DeviceServices::current();
    const QString folder = device ? device->folder(platform::DeviceFolder::AppStorage) : QString();
    return KeyValueFile(folder.isEmpty() ? QString() : QDir(folder).filePath(DESKTOP_SETTINGS));
}

KeyValueFile::KeyValueFile(QString path)
    : _path(std::move(path)) {
    load();
}

void KeyValueFile::load() {
    if (_path.isEmpty()) return;
    const platform::RegularFile::Read read = platform::RegularFile::read(_path, kMaxBytes);
    // A missing file is the normal first run, so it leaves the map empty without a log line.
    if (read.failure == platform::RegularFile::Failure::Missing) return;
    if (!read.ok()) {
        qWarning().noquote() << "[KeyValueFile] Ignored" << _path + u':' << read.reason;
        return;
    }
    // Lines are gathered apart from `_values`, so that one bad line discards the whole file and
    // not just the part after it.
    std::map<QString, QString> values;
    const QString text = QString::fromUtf8(read.bytes);
    for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(u'=');
        const QString name = line.left(std::max<qsizetype>(equals, 0)).toString();
        // Only the first "=" splits: "folder=a=b" gives "a=b", and "folder=" gives an empty value.
        // A line without "=" or starting with it has an empty name and is refused.
        const std::optional<QString> value = equals > 0 ? unescaped(line.sliced(equals + 1)) : std::nullopt;
        if (!isName(name) || !value) {
            qWarning().noquote() << "[KeyValueFile] Ignored" << _path + u':'
                                 << "a line is not a name and a value";
            return;
        }
        // When a name is repeated, the last line wins.
        values[name] = *value;
    }
    _values = std::move(values);
}

QString KeyValueFile::value(const QString& name) const {
    const auto it = _values.find(name);
    return it == _values.end() ? QString() : it->second;
}

WriteStatus KeyValueFile::setValue(const QString& name, const QString& value) {
    if (!isName(name))
        return WriteStatus::failure(WriteStatus::Failure::NotWritten, QStringLiteral("not a name: ") + name);
    _values[name] = value;
    if (_path.isEmpty())
        return WriteStatus::failure(WriteStatus::Failure::NotWritten,
                                    QStringLiteral("no folder to keep settings in"));
    QString text;
    // The map is sorted by name, so the same values always give the same file.
    for (const auto& [key, kept] : _values)
        text += key + u'=' + escaped(kept) + u'\n';
    const QByteArray bytes = text.toUtf8();
    WriteStatus written = WholeFileWriter::write(_path, bytes);
    if (!written) qWarning().noquote() << "[KeyValueFile] Not written" << _path + u':' << written.error();
    return written;
}

} // namespace app
