/*
 * Loads SVG files into shared assets and records their elements as drawing steps. load() checks
 * name and size, fromData() parses the bytes and hands the document's rewritten source to the
 * renderer, and instantiate() runs an AssetBuilder over the tree. The builder calls back into
 * drawingOf(), which draws one element by its id into a recorder and keeps the steps, so later
 * instances replay them without the renderer.
 */
#include "platform/assets/SvgAsset.h"

#include "platform/assets/AssetBuilder.h"
#include "platform/assets/VectorRecorder.h"

#include "platform/core/AssetFolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace platform {
namespace {

// Made on first use. The entries are shared pointers, so clearing the map leaves an asset alive
// while someone else holds it.
std::map<QString, std::shared_ptr<const SvgAsset>>& cache() {
    static std::map<QString, std::shared_ptr<const SvgAsset>> assets;
    return assets;
}

// Asset names come from code, but a name is never allowed to leave the folder.
bool isPlainName(const QString& name) {
    // Subfolders are allowed: "menus/Main" has two good segments, while "../Main" fails on its
    // first segment and "menus//Main" on the empty one. Backslash and colon are refused because
    // Windows reads them as separator and drive mark.
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(u':')) return false;
    const QStringList segments = name.split(u'/');
    return std::none_of(segments.begin(), segments.end(), [](const QString& segment) {
        return segment.isEmpty() || segment == u".." || segment == u".";
    });
}

} // namespace

void SvgAsset::clearCache() {
    cache().clear();
}

SvgAsset::SvgAsset(QString name, std::shared_ptr<const SvgDocument> document,
                   std::unique_ptr<QSvgRenderer> renderer)
    : _name(std::move(name))
    , _document(std::move(document))
    , _renderer(std::move(renderer)) {}

SvgAsset::~SvgAsset() = default;

std::shared_ptr<const SvgAsset> SvgAsset::failed(const QString& name, const QString& reason) {
    qWarning().noquote() << QStringLiteral("[Assets] Cannot load the asset \"%1\": %2").arg(name, reason);
    return std::shared_ptr<const SvgAsset>(new SvgAsset(name, nullptr, nullptr));
}

std::shared_ptr<const SvgAsset> SvgAsset::load(const QString& name) {
    if (const auto it = cache().find(name); it != cache().end()) return it->second;
    std::shared_ptr<const SvgAsset> asset;
    if (!isPlainName(name)) {
        asset = failed(name, QStringLiteral("not a plain asset name"));
    } else {
        const QString path = AssetFolder::file(name + QStringLiteral(".svg"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            asset = failed(name, QStringLiteral("%1: %2").arg(path, file.errorString()));
        } else if (file.size() > SvgDocument::kMaxFileBytes) {
            asset = failed(
                name,
                QStringLiteral("%1 holds more than %2 bytes").arg(path).arg(SvgDocument::kMaxFileBytes));
        } else {
            asset = fromData(file.readAll(), name);
        }
    }
    // Failures are stored too, so a missing file is tried and logged once until clearCache().
    cache().emplace(name, asset);
    return asset;
}

std::shared_ptr<const SvgAsset> SvgAsset::fromData(const QByteArray& svg, const QString& name) {
    Result<std::shared_ptr<const SvgDocument>> document = SvgDocument::parse(svg);
    if (!document) return failed(name, document.error());
    auto renderer = std::make_unique<QSvgRenderer>();
    if (!renderer->load((*document)->rendererSource()) || !renderer->isValid())
        return failed(name, QStringLiteral("the SVG renderer does not take the drawing"));
    return std::shared_ptr<const SvgAsset>(
        new SvgAsset(name, std::move(document).value(), std::move(renderer)));
}

QStringList SvgAsset::partNames() const {
    return _document ? _document->namedIds() : QStringList();
}

AssetInstance SvgAsset::instantiate() const {
    if (!_document) return AssetInstance(_name, nullptr, {}, true);
    return AssetBuilder(*this).build();
}

// Needs an asset with a document, since a failed one has no renderer.
const std::vector<GraphicsItem>& SvgAsset::drawingOf(const SvgNode& node) const {
    // Keyed by id, empty drawings included. The returned reference survives later insertions,
    // because a std::map does not move its elements.
    if (const auto it = _drawings.find(node.id); it != _drawings.end()) return it->second;
    VectorRecorder recorder;
    const QRectF bounds = _renderer->boundsOnElement(node.id);
    // An element that covers nothing draws nothing; the renderer would also
    // stretch it over the whole device.
    if (!bounds.isEmpty() && node.transform.isInvertible()) {
        QPainter painter(&recorder);
        // The renderer draws the element through its own transform; undoing
        // that leaves the drawing in the element's coordinates, which its
        // display object places with the same transform.
        painter.setWorldTransform(node.transform.inverted());
        // The target is the element's own bounds, so the drawing is not scaled to the device.
        _renderer->render(&painter, node.id, bounds);
    }
    if (recorder.skippedPictures() > 0)
        qWarning().noquote() << QStringLiteral("[Assets] %1: embedded pictures in \"%2\" are not drawn")
                                    .arg(_name, node.namedInFile ? node.id : node.tag);
    return _drawings.emplace(node.id, recorder.takeItems()).first->second;
}

} // namespace platform
