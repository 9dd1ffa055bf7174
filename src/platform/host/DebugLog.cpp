/*
 * Routes Qt's messages to a C stream held in an atomic pointer, flushing after each line.
 */
#include "platform/host/DebugLog.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>

namespace platform {
namespace {

std::atomic<std::FILE*> g_out{nullptr};

void writeLine(QtMsgType, const QMessageLogContext&, const QString& message) {
    std::FILE* out = g_out.load();
    if (!out) return;
    const QByteArray line = message.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), out);
    std::fflush(out);
}

} // namespace

void DebugLog::install(std::FILE* out) {
    // The stream is stored before the handler goes in, as writeLine() drops messages while it is
    // null; uninstall() goes the other way round.
    g_out.store(out);
    qInstallMessageHandler(writeLine);
}

void DebugLog::uninstall() {
    qInstallMessageHandler(nullptr);
    g_out.store(nullptr);
}

} // namespace platform
