/*
 * Answers lookups in a built asset so that a caller gets an object even when the lookup fails:
 * reportMissing() logs the failure and an empty object is returned.
 */
#include "platform/assets/AssetInstance.h"

#include <QDebug>

namespace platform {

// A null root, as a failed asset passes, becomes an empty Sprite, so root() is not null.
AssetInstance::AssetInstance(QString assetName, std::shared_ptr<Sprite> root,
                             QHash<QString, DisplayObjectPtr> parts, bool assetMissing)
    : _assetName(std::move(assetName))
    , _root(root ? std::move(root) : std::make_shared<Sprite>())
    , _parts(std::move(parts))
    , _assetMissing(assetMissing) {}

std::shared_ptr<Clip> AssetInstance::rootClip() const {
    if (auto clip = std::dynamic_pointer_cast<Clip>(_root)) return clip;
    if (!_assetMissing)
        qWarning().noquote()
            << QStringLiteral("[Assets] %1: the drawing is not a frame animation").arg(_assetName);
    return std::make_shared<Clip>();
}

DisplayObjectPtr AssetInstance::part(const QString& id) const {
    if (DisplayObjectPtr found = _parts.value(id)) return found;
    reportMissing(id, false, "a part");
    // This object is neither in _parts nor under root(): changes to it do not show in the drawing,
    // and the next call makes another.
    return std::make_shared<Sprite>();
}

void AssetInstance::reportMissing(const QString& id, bool otherKind, const char* kind) const {
    if (_assetMissing) return;
    if (otherKind)
        qWarning().noquote() << QStringLiteral("[Assets] %1: the part \"%2\" is not %3")
                                    .arg(_assetName, id, QString::fromLatin1(kind));
    else
        qWarning().noquote() << QStringLiteral("[Assets] %1: no part \"%2\"").arg(_assetName, id);
}

} // namespace platform
