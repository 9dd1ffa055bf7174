#include "app/assets/Brushes.h"

#include "platform/assets/SvgAsset.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <map>

namespace app {
namespace {

// One instance per artwork set, kept for the life of the app.
const platform::AssetInstance& artworkSet(const QString& type) {
    static std::map<QString, platform::AssetInstance> sets;
    auto found = sets.find(type);
    if (found == sets.end())
        found = sets.emplace(type, platform::SvgAsset::load(Brushes::assetName(type))->instantiate()).first;
    return found->second;
}

} // namespace

QString Brushes::partName(int size) {
    return QStringLiteral("brush%1").arg(std::max(0, size - 1));
}

QString Brushes::assetName(const QString& type) {
    if (type == ROUND) return QStringLiteral("brushes/RoundBrushAssets");
    if (type == SQUARE) return QStringLiteral("brushes/SquareBrushAssets");
    if (type == DIAMOND) return QStringLiteral("brushes/DiamondBrushAssets");
    return {};
}

std::shared_ptr<Brush> Brushes::getBrush(const QString& type, int size) {
    QString setType = type;
    if (assetName(type).isEmpty()) {
        qDebug().noquote()
            << QStringLiteral("[Brushes] No brush type \"%1\"; the round brush stands in").arg(type);
        setType = ROUND;
    }
    if (size > kLargestSize) {
        qDebug().noquote()
            << QStringLiteral("[Brushes] No brush of size %1; the largest stands in").arg(size);
        size = kLargestSize;
    }
    const QString name = partName(size);
    const platform::AssetInstance& set = artworkSet(setType);
    platform::DisplayObjectPtr part = set.hasPart(name) ? set.part(name) : nullptr;
    if (part) {
        // The stamp becomes square, at the side its artwork was laid out at.
        const double laidOut = part->width();
        const double side = std::isfinite(laidOut) && laidOut > 0 ? std::trunc(laidOut) : 0;
        part->setScale(1);
        part->setWidth(side);
        part->setHeight(side);
    } else {
        // A broken or missing artwork file has been logged by the loader; an
        // empty drawing keeps the record safe to paint with (it stamps nothing).
        part = set.sprite(name);
    }
    return std::make_shared<Brush>(std::move(part));
}

} // namespace app
