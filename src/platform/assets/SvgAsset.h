#pragma once

#include "platform/assets/AssetInstance.h"
#include "platform/assets/SvgDocument.h"
#include "platform/display/Graphics.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class QSvgRenderer;

namespace platform {

// An editor-drawn asset: one SVG file whose element ids are its named parts.
// How elements become display objects (plain parts, push buttons, text
// fields, clips) is described in AssetBuilder.h.
//
// Files are looked up by asset name in the assets folder (AssetFolder):
// "BottomMenuAssets" is "<folder>/BottomMenuAssets.svg". Each file is read once per run and shared by
// all its instances. A missing file, or one that does not parse, gives one log
// line and an empty asset, whose instances are empty sprites.
//
// UI thread only.
class SvgAsset {
public:
    static std::shared_ptr<const SvgAsset> load(const QString& name);
    // An asset from SVG text (not cached).
    static std::shared_ptr<const SvgAsset> fromData(const QByteArray& svg, const QString& name);

    // Forgets the assets read so far (tests, or after changing the folder).
    static void clearCache();

    ~SvgAsset();
    SvgAsset(const SvgAsset&) = delete;
    SvgAsset& operator=(const SvgAsset&) = delete;

    const QString& name() const { return _name; }
    bool isEmpty() const { return !_document; }
    // The ids of the named parts, as in the file.
    QStringList partNames() const;

    AssetInstance instantiate() const;

    // The element's drawing in its own coordinates (its transform not
    // applied), recorded once as vector drawing steps.
    const std::vector<GraphicsItem>& drawingOf(const SvgNode& node) const;
    const SvgDocument* document() const { return _document.get(); }

private:
    SvgAsset(QString name, std::shared_ptr<const SvgDocument> document,
             std::unique_ptr<QSvgRenderer> renderer);
    static std::shared_ptr<const SvgAsset> failed(const QString& name, const QString& reason);

    QString _name;
    std::shared_ptr<const SvgDocument> _document;
    std::unique_ptr<QSvgRenderer> _renderer;
    mutable std::map<QString, std::vector<GraphicsItem>> _drawings;
};

} // namespace platform
