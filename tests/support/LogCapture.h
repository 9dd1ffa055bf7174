#pragma once

#include "support/QtPrinters.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace support {

// Collects the lines logged (qDebug, qWarning, ...) while it lives, instead of
// printing them. One at a time: the newest capture receives every line.
class LogCapture {
public:
    LogCapture() {
        current() = this;
        _previous = qInstallMessageHandler(&LogCapture::collect);
    }
    ~LogCapture() {
        qInstallMessageHandler(_previous);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return _lines; }
    QStringList linesContaining(const QString& text) const { return _lines.filter(text); }
    QStringList startingWith(const QString& prefix) const {
        QStringList found;
        for (const QString& line : _lines)
            if (line.startsWith(prefix)) found << line;
        return found;
    }
    void clear() { _lines.clear(); }

private:
    static LogCapture*& current() {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void collect(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (LogCapture* capture = current()) capture->_lines << message;
    }

    QStringList _lines;
    QtMessageHandler _previous = nullptr;
};

} // namespace support
