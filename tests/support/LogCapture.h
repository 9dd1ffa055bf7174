#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace support {

// Collects the lines logged (qDebug, qWarning, ...) while it lives, instead of
// printing them. One at a time.
class LogCapture {
public:
    LogCapture() {
        _lines().clear();
        _previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { _lines().append(message); });
    }
    ~LogCapture() { qInstallMessageHandler(_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const { return _lines(); }
    QStringList linesContaining(const QString& text) const { return _lines().filter(text); }

private:
    static QStringList& _lines() {
        static QStringList lines;
        return lines;
    }
    QtMessageHandler _previous;
};

} // namespace support
