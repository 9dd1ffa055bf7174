#pragma once

#include "app/assets/Brush.h"

#include <QString>

#include <memory>

namespace app {

// Cuts sized brushes out of three artwork sets (round, square, diamond). Each
// set holds five parts, "brush0" to "brush4", the brush in sizes 1 to 5; a set
// is read on its first use and kept for the rest of the run, so every record
// for one type and size stands on the same shared part.
class Brushes {
public:
    Brushes() = delete;

    static inline const QString ROUND = QStringLiteral("round");
    static inline const QString SQUARE = QStringLiteral("square");
    static inline const QString DIAMOND = QStringLiteral("diamond");

    static constexpr int kDefaultSize = 3;
    static constexpr int kLargestSize = 5;

    // A new record on the part for `size` of the `type` set, made square at
    // the side its artwork is laid out at. Sizes 0 and 1 are the smallest part.
    //
    // A request outside the sets still gives a record that paints: a size
    // above the largest takes the largest part, and a type that is not one of
    // the three takes the round set (both are logged).
    static std::shared_ptr<Brush> getBrush(const QString& type, int size = kDefaultSize);

    // "brush" followed by max(0, size − 1).
    static QString partName(int size);
    // The asset that holds the artwork set of `type`, or an empty text for
    // an unknown type.
    static QString assetName(const QString& type);
};

} // namespace app
