#pragma once

#include "platform/assets/AssetInstance.h"
#include "platform/assets/SvgDocument.h"

namespace platform {

class SvgAsset;

// Builds one instance of an asset: a display object for each drawn element,
// placed by the element's own transform and drawing in its own coordinates,
// so that everything stands where the drawing puts it.
//
// How elements become display objects:
// - A part (an element with an id) that is a plain drawing, or a group with no
//   parts, texts or hidden elements inside, becomes one Sprite with its
//   vector drawing. Unnamed drawings become Shapes. Groups with such things
//   inside become Sprites holding a display object per child.
// - <text> becomes a TextField with the text's characters, font, size, colour,
//   weight, style and alignment (from text-anchor), placed so that the first
//   line's baseline and anchor fall where the drawing has them. The box fits
//   the text unless data-width / data-height give its size. Class "input"
//   makes an input field; class "multiline" breaks long lines at the width.
// - A group of class "button" becomes a PushButton. Its children of class
//   "up", "over", "down" and "hit" are the states (a missing over or down state
//   shows up; a missing hit state takes up's area). Without such children the
//   whole group is the up state.
// - A group of class "clip" becomes a Clip. Its frames are its children of
//   class "frame", or else its child groups, in document order: frame 1
//   first. Its other children are in every frame. A clip plays from its
//   creation, like every clip; views stop the clips they hold on one frame.
// - A root <svg> of class "clip" makes the whole instance a Clip.
// - display: none makes a hidden display object (visible off) that is drawn
//   when shown; on button states and clip frames it only hides them in the
//   editor.
// - Definitions, styles and metadata draw nothing by themselves.
class AssetBuilder {
public:
    explicit AssetBuilder(const SvgAsset& asset)
        : _asset(asset) {}

    AssetInstance build();

private:
    DisplayObjectPtr build(const SvgNode& node);
    DisplayObjectPtr buildDrawing(const SvgNode& node, bool named);
    DisplayObjectPtr buildGroup(const SvgNode& node);
    DisplayObjectPtr buildText(const SvgNode& node);
    DisplayObjectPtr buildButton(const SvgNode& node);
    DisplayObjectPtr buildClip(const SvgNode& node);
    // The element's content without its own transform: its drawing, or its
    // children's objects in a sprite.
    DisplayObjectPtr buildContent(const SvgNode& node);
    void addChildren(const SvgNode& node, DisplayObjectContainer& into);
    void finish(const SvgNode& node, const DisplayObjectPtr& object, bool applyHidden = true);

    const SvgAsset& _asset;
    QHash<QString, DisplayObjectPtr> _parts;
};

} // namespace platform
