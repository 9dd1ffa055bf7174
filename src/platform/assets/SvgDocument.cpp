/*
 * Parses SVG bytes into a tree of nodes and, in the same pass, writes a second SVG text for the
 * renderer. The two are tied by ids: an element without one gets a made-up id in both, so that the
 * renderer can draw a single node by name. The constructor first scans the whole file for ids,
 * then read() handles the elements with a stack of open nodes, and a failure anywhere gives an
 * error instead of a document.
 */
#include "platform/assets/SvgDocument.h"

#include "platform/assets/SvgValues.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace platform {

// A style declaration wins over the attribute of the same name, as in CSS, even when its value is
// empty.
QString SvgNode::property(const QString& name) const {
    if (const auto it = style.constFind(name); it != style.constEnd()) return it->trimmed();
    return attributes.value(name).trimmed();
}

// Both "inherit" and an empty value pass the question on to the parent. With fill "inherit" on a
// path and "red" on its group the answer is "red"; with no value up to the root it is empty.
QString SvgNode::inheritedProperty(const QString& name) const {
    for (const SvgNode* node = this; node; node = node->parent) {
        const QString value = node->property(name);
        if (!value.isEmpty() && value != u"inherit") return value;
    }
    return {};
}

namespace {

const QString kSvgNamespace = QStringLiteral("http://www.w3.org/2000/svg");
const QString kMadeUpIdPrefix = QStringLiteral("huvela-element-");

bool isDisplayNone(const QString& value) {
    return value.trimmed().compare(QStringLiteral("none"), Qt::CaseInsensitive) == 0;
}

// For "fill:red; display : none" and "display", the second piece has the trimmed name "display"
// and is dropped, which leaves "fill:red". Pieces without a colon are kept.
QString styleWithout(const QString& style, const QString& property) {
    QStringList kept;
    for (const QString& declaration : style.split(u';', Qt::SkipEmptyParts)) {
        const auto colon = declaration.indexOf(u':');
        if (colon > 0 && declaration.left(colon).trimmed().compare(property, Qt::CaseInsensitive) == 0)
            continue;
        kept.append(declaration.trimmed());
    }
    return kept.join(u';');
}

} // namespace

// Reads the file once, building the tree and writing the renderer's copy side by side.
class SvgDocumentReader {
public:
    explicit SvgDocumentReader(const QByteArray& bytes)
        : _reader(bytes)
        , _writer(&_output) {
        // Must come before read() makes up its first id, because a clashing one may stand later in
        // the file.
        collectIds(bytes);
    }

    Result<std::shared_ptr<const SvgDocument>> read() {
        auto document = std::shared_ptr<SvgDocument>(new SvgDocument);
        std::vector<SvgNode*> open; // the SVG elements being read; null for foreign ones
        int elements = 0;
        _writer.writeStartDocument();
        while (!_reader.atEnd()) {
            switch (_reader.readNext()) {
            case QXmlStreamReader::StartElement: {
                if (++elements > SvgDocument::kMaxElements)
                    return Result<std::shared_ptr<const SvgDocument>>::failure(
                        QStringLiteral("more than %1 elements").arg(SvgDocument::kMaxElements));
                // The stack holds the ancestors, so kMaxDepth levels are accepted and the next one
                // fails. This also bounds the recursive walks over the tree, such as the one in
                // AssetBuilder. Foreign elements count too.
                if (static_cast<int>(open.size()) >= SvgDocument::kMaxDepth)
                    return Result<std::shared_ptr<const SvgDocument>>::failure(
                        QStringLiteral("elements nested deeper than %1").arg(SvgDocument::kMaxDepth));
                SvgNode* parent = open.empty() ? nullptr : open.back();
                // An SVG element inside a foreign one stays out of the tree as well, because its
                // parent entry is null. Both are still copied for the renderer.
                const bool inTree =
                    open.empty() ? isSvg() && _reader.name() == u"svg" : parent != nullptr && isSvg();
                if (open.empty() && !inTree)
                    return Result<std::shared_ptr<const SvgDocument>>::failure(
                        QStringLiteral("the root element is not an SVG element"));
                SvgNode* node = inTree ? startNode(*document, parent) : nullptr;
                writeStartElement(node);
                // Null is pushed too, so that each end tag pops the entry of its own start tag.
                open.push_back(node);
                break;
            }
            case QXmlStreamReader::EndElement:
                _writer.writeEndElement();
                open.pop_back();
                break;
            case QXmlStreamReader::Characters:
                if (_reader.isCDATA())
                    _writer.writeCDATA(_reader.text().toString());
                else
                    _writer.writeCharacters(_reader.text().toString());
                // Text directly inside a foreign element goes to the renderer's copy alone.
                if (!open.empty() && open.back())
                    open.back()->content.push_back({_reader.text().toString(), nullptr});
                break;
            default:
                break; // comments, processing instructions and the DTD are not needed to draw
            }
        }
        // Malformed XML also ends the loop, so the error has to be checked before the tree is
        // used.
        if (_reader.hasError())
            return Result<std::shared_ptr<const SvgDocument>>::failure(
                QStringLiteral("%1 at line %2").arg(_reader.errorString()).arg(_reader.lineNumber()));
        if (!document->_root)
            return Result<std::shared_ptr<const SvgDocument>>::failure(QStringLiteral("no content"));
        _writer.writeEndDocument();
        document->_rendererSource = _output;
        return std::shared_ptr<const SvgDocument>(std::move(document));
    }

private:
    bool isSvg() const {
        const auto ns = _reader.namespaceUri();
        return ns.isEmpty() || ns == kSvgNamespace;
    }

    // Every id in the file, so that made-up ids never meet one.
    void collectIds(const QByteArray& bytes) {
        // A syntax error just ends this scan; reporting it is left to read().
        QXmlStreamReader scan(bytes);
        while (!scan.atEnd())
            if (scan.readNext() == QXmlStreamReader::StartElement &&
                scan.attributes().hasAttribute(QStringLiteral("id")))
                _fileIds.insert(scan.attributes().value(QStringLiteral("id")).toString());
    }

    // Counts up past ids the file uses: if it already holds the prefix with 1, the first made-up
    // id ends in 2.
    QString madeUpId() {
        QString id;
        do {
            id = kMadeUpIdPrefix + QString::number(++_madeUp);
        } while (_fileIds.contains(id));
        return id;
    }

    SvgNode* startNode(SvgDocument& document, SvgNode* parent) {
        auto owned = std::make_unique<SvgNode>();
        // Stays valid when owned is moved below, since the move passes on ownership and leaves the
        // node in place.
        SvgNode* node = owned.get();
        node->tag = _reader.name().toString();
        node->parent = parent;
        for (const QXmlStreamAttribute& attribute : _reader.attributes())
            node->attributes.insert(attribute.qualifiedName().toString(), attribute.value().toString());
        node->style = SvgValues::styleDeclarations(node->attributes.value(QStringLiteral("style")));
        node->classes = node->attributes.value(QStringLiteral("class")).split(u' ', Qt::SkipEmptyParts);
        const QString transform = node->attributes.value(QStringLiteral("transform"));
        if (const auto parsed = SvgValues::transform(transform))
            node->transform = *parsed;
        else
            qWarning().noquote() << "[Assets] Ignoring the transform" << transform << "that does not parse";
        node->hidden = isDisplayNone(node->property(QStringLiteral("display")));
        const QString fileId = node->attributes.value(QStringLiteral("id"));
        node->namedInFile = !fileId.isEmpty();
        node->id = node->namedInFile ? fileId : madeUpId();
        // Among elements with the same id, the first in document order is kept.
        if (node->namedInFile && !document._named.contains(fileId)) document._named.insert(fileId, node);

        if (parent) {
            // Records where the child stands between pieces of text, which the list of children
            // alone does not tell.
            parent->content.push_back({QString(), node});
            parent->children.push_back(std::move(owned));
        } else {
            document._root = std::move(owned);
        }
        return node;
    }

    void writeStartElement(const SvgNode* node) {
        _writer.writeStartElement(_reader.qualifiedName().toString());
        // The reader reports namespace declarations apart from the attributes; without copying
        // them, prefixed names in the output would be undeclared.
        for (const QXmlStreamNamespaceDeclaration& declaration : _reader.namespaceDeclarations()) {
            const QString prefix = declaration.prefix().toString();
            _writer.writeAttribute(prefix.isEmpty() ? QStringLiteral("xmlns")
                                                    : QStringLiteral("xmlns:") + prefix,
                                   declaration.namespaceUri().toString());
        }
        for (const QXmlStreamAttribute& attribute : _reader.attributes()) {
            const QString name = attribute.qualifiedName().toString();
            QString value = attribute.value().toString();
            // The renderer would draw nothing for an element with display none, yet a hidden part
            // needs its drawing for when it is shown. The flag stays on the node, and the setting
            // is taken out of this copy, whether it stands in the attribute or in the style.
            if (node && node->hidden) {
                if (name == u"display" && isDisplayNone(value)) continue;
                if (name == u"style") value = styleWithout(value, QStringLiteral("display"));
            }
            _writer.writeAttribute(name, value);
        }
        if (node && !node->namedInFile) _writer.writeAttribute(QStringLiteral("id"), node->id);
    }

    QXmlStreamReader _reader;
    QByteArray _output;
    QXmlStreamWriter _writer;
    QSet<QString> _fileIds;
    int _madeUp = 0;
};

Result<std::shared_ptr<const SvgDocument>> SvgDocument::parse(const QByteArray& bytes) {
    // Checked first, because constructing the reader already scans all the bytes.
    if (bytes.size() > kMaxFileBytes)
        return Result<std::shared_ptr<const SvgDocument>>::failure(
            QStringLiteral("the file holds %1 bytes, more than %2").arg(bytes.size()).arg(kMaxFileBytes));
    return SvgDocumentReader(bytes).read();
}

} // namespace platform
