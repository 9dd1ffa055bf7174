#include "platform/core/AssetFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {
namespace {

QString& chosenFolder() {
    static QString folder;
    return folder;
}

} // namespace

QString AssetFolder::path() {
    const QString& chosen = chosenFolder();
    return chosen.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets"))
                            : chosen;
}

void AssetFolder::set(const QString& folder) {
    chosenFolder() = folder;
}

QString AssetFolder::file(const QString& relativePath) {
    return QDir(path()).filePath(relativePath);
}

} // namespace platform
