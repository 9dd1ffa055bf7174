#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "QtPrinters.h"

// Collects the debug log lines written while it lives, and lets them through
// to the previous handler as well.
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
    // The lines that begin with `prefix`.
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
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (LogCapture* capture = current()) {
            capture->_lines << message;
            if (capture->_previous) capture->_previous(type, context, message);
        }
    }

    QStringList _lines;
    QtMessageHandler _previous = nullptr;
};
