#pragma once

#include "platform/display/Clip.h"
#include "platform/display/PushButton.h"
#include "platform/display/Sprite.h"
#include "platform/display/TextField.h"

#include <QHash>
#include <QString>

#include <memory>

namespace platform {

// One instance of an asset: its whole drawing as display objects under
// root(), and its named parts (the elements with an id in the file) found by
// id. Each instance has display objects of its own.
//
// Asking for a part that is not there, or is of another kind than asked, logs
// one line and gives a new empty object of the kind asked for, so that the
// view goes on. (When the asset itself could not be loaded, that failure has
// been logged already and the lookups stay quiet.)
class AssetInstance {
public:
    AssetInstance(QString assetName, std::shared_ptr<Sprite> root, QHash<QString, DisplayObjectPtr> parts,
                  bool assetMissing);

    const QString& assetName() const { return _assetName; }
    // The whole drawing: a Clip when the asset is a frame animation.
    const std::shared_ptr<Sprite>& root() const { return _root; }
    std::shared_ptr<Clip> rootClip() const;

    bool hasPart(const QString& id) const { return _parts.contains(id); }
    QStringList partNames() const { return _parts.keys(); }

    // Any part: a Sprite (vector drawing or group), PushButton, TextField or Clip.
    DisplayObjectPtr part(const QString& id) const;
    // A plain part or a group (clips are sprites too).
    std::shared_ptr<Sprite> sprite(const QString& id) const { return typedPart<Sprite>(id, "a sprite"); }
    std::shared_ptr<PushButton> button(const QString& id) const {
        return typedPart<PushButton>(id, "a push button");
    }
    std::shared_ptr<TextField> textField(const QString& id) const {
        return typedPart<TextField>(id, "a text field");
    }
    std::shared_ptr<Clip> clip(const QString& id) const { return typedPart<Clip>(id, "a clip"); }

private:
    template <typename T>
    std::shared_ptr<T> typedPart(const QString& id, const char* kind) const {
        const DisplayObjectPtr found = _parts.value(id);
        if (auto typed = std::dynamic_pointer_cast<T>(found)) return typed;
        reportMissing(id, found != nullptr, kind);
        return std::make_shared<T>();
    }
    void reportMissing(const QString& id, bool otherKind, const char* kind) const;

    QString _assetName;
    std::shared_ptr<Sprite> _root;
    QHash<QString, DisplayObjectPtr> _parts;
    bool _assetMissing;
};

} // namespace platform
