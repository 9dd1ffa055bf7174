#pragma once

#include <QString>

namespace platform {

// Where the app's own files lie (artwork, fonts, textures, sample photos): the
// "assets" folder beside the executable, unless set otherwise. Tests point it
// at the source tree's assets folder.
class AssetFolder {
public:
    AssetFolder() = delete;

    static QString path();
    // An empty folder restores the default.
    static void set(const QString& folder);
    // `relativePath` under the folder.
    static QString file(const QString& relativePath);
};

} // namespace platform
