/*
 * Turns the parsed SVG tree into one tree of display objects. build() starts at the root, and
 * build(node) picks a builder by tag and class; the builders for groups, buttons and clips come
 * back to it through addChildren() or buildContent(), so the walk is recursive. Vector content is
 * replayed from the drawings the asset has recorded. finish() gives an object its transform, name
 * and entry in _parts, and must run just once for an object because it multiplies the transform
 * in.
 */
#include "platform/assets/AssetBuilder.h"

#include "platform/assets/SvgAsset.h"
#include "platform/assets/SvgText.h"
#include "platform/assets/SvgValues.h"
#include "platform/assets/VectorRecorder.h"
#include "platform/display/Shape.h"

#include <QDebug>
#include <QSet>

namespace platform {
namespace {

// The walks that build objects skip these tags with everything below them, so an id inside a
// definition makes no part.
bool drawsNothingItself(const QString& tag) {
    static const QSet<QString> tags{
        QStringLiteral("defs"),           QStringLiteral("title"),          QStringLiteral("desc"),
        QStringLiteral("metadata"),       QStringLiteral("style"),          QStringLiteral("script"),
        QStringLiteral("linearGradient"), QStringLiteral("radialGradient"), QStringLiteral("stop"),
        QStringLiteral("clipPath"),       QStringLiteral("mask"),           QStringLiteral("pattern"),
        QStringLiteral("symbol"),         QStringLiteral("marker"),         QStringLiteral("filter"),
        QStringLiteral("font"),           QStringLiteral("font-face"),      QStringLiteral("tspan"),
    };
    return tags.contains(tag);
}

bool isGroup(const SvgNode& node) {
    return node.tag == u"g" || node.tag == u"a" || node.tag == u"svg";
}

const QStringList kStateClasses{QStringLiteral("up"), QStringLiteral("over"), QStringLiteral("down"),
                                QStringLiteral("hit")};

// Whether something inside needs a display object of its own.
bool needsOwnObjects(const SvgNode& node) {
    // One such element at any depth splits the groups above it, because a group recorded as one
    // drawing has no separate object to find or hide. With a named path in a group in a group, the
    // inner group answers true for the path and the outer one through the recursion.
    for (const auto& child : node.children) {
        if (drawsNothingItself(child->tag)) continue;
        if (child->namedInFile || child->hidden || child->tag == u"text" || child->hasClass(u"button") ||
            child->hasClass(u"clip") || needsOwnObjects(*child))
            return true;
    }
    return false;
}

const SvgNode* childOfClass(const SvgNode& node, const QString& name) {
    for (const auto& child : node.children)
        if (child->hasClass(name)) return child.get();
    return nullptr;
}

} // namespace

AssetInstance AssetBuilder::build() {
    const SvgNode& root = _asset.document()->root();
    std::shared_ptr<Sprite> rootObject;
    if (root.hasClass(u"clip")) {
        rootObject = std::static_pointer_cast<Sprite>(buildClip(root));
    } else {
        rootObject = std::make_shared<Sprite>();
        addChildren(root, *rootObject);
    }
    // The parts are moved out, so a builder serves for one build().
    return AssetInstance(_asset.name(), std::move(rootObject), std::move(_parts), false);
}

void AssetBuilder::addChildren(const SvgNode& node, DisplayObjectContainer& into) {
    for (const auto& child : node.children)
        if (DisplayObjectPtr object = build(*child)) into.addChild(std::move(object));
}

DisplayObjectPtr AssetBuilder::build(const SvgNode& node) {
    if (drawsNothingItself(node.tag)) return nullptr;
    if (node.tag == u"text") return buildText(node);
    // The classes count on groups alone. A group that passes all three tests holds nothing that
    // needs its own object and falls through to a single drawing.
    if (isGroup(node)) {
        if (node.hasClass(u"button")) return buildButton(node);
        if (node.hasClass(u"clip")) return buildClip(node);
        if (needsOwnObjects(node)) return buildGroup(node);
    }
    return buildDrawing(node, node.namedInFile);
}

void AssetBuilder::finish(const SvgNode& node, const DisplayObjectPtr& object, bool applyHidden) {
    // QTransform applies the left factor first: a placement set earlier, as in buildText(), acts
    // in the element's coordinates, and the element's transform follows.
    object->setMatrix(object->matrix() * node.transform);
    if (applyHidden && node.hidden) object->setVisible(false);
    if (node.namedInFile) {
        object->setName(node.id);
        // The first object finished under an id keeps it. Children are finished before the group
        // around them, so an inner element wins over a group with the same id.
        if (!_parts.contains(node.id)) _parts.insert(node.id, object);
    }
}

DisplayObjectPtr AssetBuilder::buildDrawing(const SvgNode& node, bool named) {
    const std::vector<GraphicsItem>& drawing = _asset.drawingOf(node);
    DisplayObjectPtr object;
    // A named element gets its Sprite even when its drawing is empty, so that a lookup finds it;
    // an unnamed empty one is dropped.
    if (named) {
        auto sprite = std::make_shared<Sprite>();
        VectorRecorder::replay(drawing, sprite->graphics());
        object = sprite;
    } else {
        if (drawing.empty()) return nullptr;
        auto shape = std::make_shared<Shape>();
        VectorRecorder::replay(drawing, shape->graphics());
        object = shape;
    }
    finish(node, object);
    return object;
}

DisplayObjectPtr AssetBuilder::buildGroup(const SvgNode& node) {
    auto sprite = std::make_shared<Sprite>();
    addChildren(node, *sprite);
    finish(node, sprite);
    return sprite;
}

// Not null even for an empty drawing, and not passed through finish(), which is left to the
// caller.
DisplayObjectPtr AssetBuilder::buildContent(const SvgNode& node) {
    if (needsOwnObjects(node)) {
        auto sprite = std::make_shared<Sprite>();
        addChildren(node, *sprite);
        return sprite;
    }
    auto shape = std::make_shared<Shape>();
    VectorRecorder::replay(_asset.drawingOf(node), shape->graphics());
    return shape;
}

DisplayObjectPtr AssetBuilder::buildButton(const SvgNode& node) {
    auto button = std::make_shared<PushButton>();
    const bool hasStates = std::any_of(kStateClasses.begin(), kStateClasses.end(),
                                       [&](const QString& state) { return childOfClass(node, state); });
    if (!hasStates) {
        // The group's transform goes on the button alone. Applied to the up state as well, a shift
        // by 10 would become 20.
        button->setUpState(buildContent(node));
    } else {
        // Builds a new object on each call. A child with both classes "up" and "over" gives two
        // objects, and its id names the up one, which is finished first.
        const auto state = [&](const QString& name) -> DisplayObjectPtr {
            const SvgNode* child = childOfClass(node, name);
            if (!child) return nullptr;
            DisplayObjectPtr object = buildContent(*child);
            finish(*child, object, false);
            return object;
        };
        button->setUpState(state(QStringLiteral("up")));
        button->setOverState(state(QStringLiteral("over")));
        button->setDownState(state(QStringLiteral("down")));
        button->setHitTestState(state(QStringLiteral("hit")));
        for (const auto& child : node.children)
            if (!drawsNothingItself(child->tag) &&
                std::none_of(kStateClasses.begin(), kStateClasses.end(),
                             [&](const QString& name) { return child->hasClass(name); }))
                qWarning().noquote() << QStringLiteral(
                                            "[Assets] %1: button \"%2\": a child that is no state is "
                                            "left out")
                                            .arg(_asset.name(), node.id);
    }
    finish(node, button);
    return button;
}

DisplayObjectPtr AssetBuilder::buildClip(const SvgNode& node) {
    auto clip = std::make_shared<Clip>();
    // One child of class "frame" changes the rule for all the children: plain groups then count as
    // shared objects and go through build().
    const bool classedFrames = childOfClass(node, QStringLiteral("frame")) != nullptr;
    const auto isFrame = [&](const SvgNode& child) {
        return classedFrames ? child.hasClass(u"frame") : child.tag == u"g";
    };
    // Every child once: frames, and the objects that stay through all frames.
    std::vector<std::pair<DisplayObjectPtr, bool>> objects; // object, is a frame
    for (const auto& child : node.children) {
        if (drawsNothingItself(child->tag)) continue;
        const bool frame = isFrame(*child);
        DisplayObjectPtr object = frame ? buildContent(*child) : build(*child);
        // build() gives null for an unnamed empty drawing, which must not get into the frame
        // lists.
        if (!object) continue;
        if (frame) finish(*child, object, false);
        objects.emplace_back(std::move(object), frame);
    }
    std::vector<DisplayObjectPtr> frames;
    for (const auto& [object, frame] : objects)
        if (frame) frames.push_back(object);
    if (frames.empty()) frames.push_back(nullptr); // one frame of the shared objects alone
    // Keeps document order in each frame, and with it the stacking. Children back, A, B, top with
    // A and B as frames give the frames back, A, top and back, B, top, sharing the same back and
    // top objects.
    for (const DisplayObjectPtr& shown : frames) {
        std::vector<DisplayObjectPtr> frameObjects;
        for (const auto& [object, frame] : objects)
            if (!frame || object == shown) frameObjects.push_back(object);
        clip->addFrame(std::move(frameObjects));
    }
    finish(node, clip);
    return clip;
}

DisplayObjectPtr AssetBuilder::buildText(const SvgNode& node) {
    const SvgText text = SvgText::read(node);
    auto field = std::make_shared<TextField>();
    field->setTextFormat(text.format);
    field->setText(text.lines.join(u'\n'));
    if (node.hasClass(u"input")) field->setType(TextFieldType::Input);
    const auto boxWidth = SvgValues::length(node.attributes.value(QStringLiteral("data-width")));
    const auto boxHeight = SvgValues::length(node.attributes.value(QStringLiteral("data-height")));
    if (node.hasClass(u"multiline") || text.lines.size() > 1) field->setMultiline(true);
    if (node.hasClass(u"multiline") && boxWidth) field->setWordWrap(true);
    // Format and text are set before measuring. The width comes before the height, since wrapping
    // at the width decides the number of lines.
    field->setWidth(boxWidth ? *boxWidth : field->textWidth() + 2 * TextField::kGutter);
    field->setHeight(boxHeight ? *boxHeight : field->textHeight() + 2 * TextField::kGutter);
    if (text.alpha < 1) field->setAlpha(text.alpha);

    const TextLine& first = field->layout().front();
    double anchorOffset = first.x;
    if (text.format.align == TextAlign::Center) anchorOffset += first.width / 2;
    if (text.format.align == TextAlign::Right) anchorOffset += first.width;
    // Moves the anchor point of the first line onto the text's x. A centred line at x 2 with width
    // 80 has the offset 42, so a text x of 100 shifts the field by 58, and the line's middle falls
    // at 58 + 2 + 40 = 100.
    field->setMatrix(QTransform::fromTranslate(text.x - anchorOffset, text.y - first.baseline));
    finish(node, field);
    return field;
}

} // namespace platform
