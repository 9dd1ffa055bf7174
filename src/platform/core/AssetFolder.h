#pragma once

#include <QString>

namespace platform {

// Where the app's own files lie (artwork, fonts, textures, sample photos),
// found from the executable's own location so that the working folder never
// matters: the "assets" folder beside the executable in a build tree, else the
// installed data folder that the build names relative to the executable's
// folder ("../share/huvela" for an install under a prefix). Tests point it at
// the source tree's assets folder.
class AssetFolder {
public:
    AssetFolder() = delete;

    // The folder set, or the one found from the running executable.
    static QString path();
    // An empty folder restores the default.
    static void set(const QString& folder);
    // `relativePath` under the folder.
    static QString file(const QString& relativePath);

    // The folder found for an executable in `executableFolder`: its "assets"
    // folder when there is one, else the installed data folder when that
    // exists, else (nothing there at all) the "assets" folder, so that what
    // goes missing is named where a build would put it.
    static QString findFrom(const QString& executableFolder);
    // The installed data folder, relative to the executable's folder.
    static QString installedRelativePath();
};

} // namespace platform
