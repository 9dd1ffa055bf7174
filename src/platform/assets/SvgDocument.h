#pragma once

#include "platform/core/Result.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <memory>
#include <vector>

namespace platform {

// One element of an SVG drawing as the asset loader sees it.
struct SvgNode {
    // Characters and child elements in document order (kept for texts).
    struct Content {
        QString characters;
        const SvgNode* child = nullptr;
    };

    QString tag; // local name
    // The element's id: the file's own, or one made up so that the renderer
    // can draw the element alone.
    QString id;
    bool namedInFile = false;
    QStringList classes;
    QTransform transform;
    // display: none in the file. The drawing given to the renderer shows the
    // element anyway (it is drawn when its display object is shown).
    bool hidden = false;
    QHash<QString, QString> attributes; // by qualified name, as written
    QHash<QString, QString> style;      // the style attribute's declarations
    std::vector<Content> content;
    std::vector<std::unique_ptr<SvgNode>> children;
    const SvgNode* parent = nullptr;

    bool hasClass(QStringView name) const { return classes.contains(name); }
    // A presentation property of this element alone: its style declaration,
    // else its attribute; empty when neither is given.
    QString property(const QString& name) const;
    // The same, looked up through the ancestors as CSS inheritance does.
    QString inheritedProperty(const QString& name) const;
};

// An SVG file read for the asset loader: the element tree, and the drawing to
// give the renderer, in which every element has an id and nothing is hidden
// by display: none. Files beyond the limits below are refused.
class SvgDocument {
public:
    static constexpr qsizetype kMaxFileBytes = 8 << 20;
    static constexpr int kMaxElements = 50000;
    static constexpr int kMaxDepth = 200;

    static Result<std::shared_ptr<const SvgDocument>> parse(const QByteArray& bytes);

    const SvgNode& root() const { return *_root; }
    const QByteArray& rendererSource() const { return _rendererSource; }
    // The element with that id in the file, or null.
    const SvgNode* find(const QString& id) const { return _named.value(id, nullptr); }
    QStringList namedIds() const { return _named.keys(); }

private:
    friend class SvgDocumentReader;
    SvgDocument() = default;

    std::unique_ptr<SvgNode> _root;
    QByteArray _rendererSource;
    QHash<QString, const SvgNode*> _named;
};

} // namespace platform
