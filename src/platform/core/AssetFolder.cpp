/*
 * Resolves where the app's data files lie: a folder passed to set() wins, otherwise path()
 * searches from the executable's folder afresh on each call. The choice is one process-wide value
 * without a lock, so set it before other threads ask for files.
 */
#include "platform/core/AssetFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef HUVELA_INSTALLED_ASSET_FOLDER
#define HUVELA_INSTALLED_ASSET_FOLDER "../share/huvela"
#endif

namespace platform {
namespace {

QString& chosenFolder() {
    static QString folder;
    return folder;
}

} // namespace

QString AssetFolder::path() {
    const QString& chosen = chosenFolder();
    // The executable's folder comes from the system (the resolved program
    // file), not from argv[0] or the working folder.
    return chosen.isEmpty() ? findFrom(QCoreApplication::applicationDirPath()) : chosen;
}

void AssetFolder::set(const QString& folder) {
    chosenFolder() = folder;
}

QString AssetFolder::file(const QString& relativePath) {
    // An absolute relativePath comes back unchanged, and nothing checks that the file exists.
    return QDir(path()).filePath(relativePath);
}

QString AssetFolder::installedRelativePath() {
    return QStringLiteral(HUVELA_INSTALLED_ASSET_FOLDER);
}

QString AssetFolder::findFrom(const QString& executableFolder) {
    const QDir beside(executableFolder);
    const QString buildTree = beside.filePath(QStringLiteral("assets"));
    if (QFileInfo(buildTree).isDir()) return buildTree;
    // cleanPath() folds the "..": with the default setting, an executable in /opt/app/bin gives
    // /opt/app/share/huvela.
    const QString installed = QDir::cleanPath(beside.filePath(installedRelativePath()));
    if (QFileInfo(installed).isDir()) return installed;
    return buildTree;
}

} // namespace platform
