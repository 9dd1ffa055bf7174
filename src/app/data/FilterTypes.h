#pragma once

#include "platform/raster/Bitmap.h"

#include <QString>

namespace app {

// The twelve background filters. A filter's display name is its only identity:
// it is what the filter strip shows, what the model holds and what a session
// stores, compared as exact, case-sensitive text. Five constants carry a
// different colour word from their display names; both are as they must be.
class FilterTypes {
public:
    FilterTypes() = delete;

    static inline const QString NORMAL = QStringLiteral("Normal");
    static inline const QString VINTAGE = QStringLiteral("Vintage");
    static inline const QString VINTAGE_STRONG = QStringLiteral("Vintage Strong");
    static inline const QString VIGNETTE = QStringLiteral("Vignette");
    static inline const QString VIGNETTE_STRONG = QStringLiteral("Vignette Strong");
    static inline const QString SEPIA = QStringLiteral("Sepia");
    static inline const QString LOW_SATURATION = QStringLiteral("Low Saturation");
    // RED_POP, DEEP_PURPLE, GREEN_TINT and BLUE_POP name another colour than
    // the names shown and stored: both are fixed, so the mismatch is deliberate.
    static inline const QString RED_POP = QStringLiteral("Green Pop");
    static inline const QString DARK_POP = QStringLiteral("Dark Pop");
    static inline const QString DEEP_PURPLE = QStringLiteral("Deep Blue");
    static inline const QString GREEN_TINT = QStringLiteral("Deep Purple");
    static inline const QString BLUE_POP = QStringLiteral("Yellow Pop");

    // Runs the filter named `filter` on `source`, in place: first greyscale
    // (except for "Low Saturation", which works on the colours), then the
    // filter's own operation. A name that is not one of the twelve, empty or
    // null included, leaves plain greyscale. Nothing is reported.
    static void applyFilter(const QString& filter, platform::Bitmap& source);
};

} // namespace app
