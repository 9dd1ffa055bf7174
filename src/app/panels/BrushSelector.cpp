/*
 * Builds a brush record from each icon in the artwork and keeps one record chosen. Pointer moves
 * and outside callers meet in setCurrentBrush, which stores the choice, retints the row and then
 * announces it. The constructor fills the static slots as well as the lists, so a later selector
 * replaces the shared records.
 */
#include "app/panels/BrushSelector.h"

#include "app/lib/events/ChangeEvent.h"
#include "platform/assets/SvgAsset.h"
#include "platform/events/MouseEvent.h"
#include "platform/raster/ChannelTransform.h"

#include <algorithm>
#include <array>
#include <utility>

namespace app {

BrushSelector::BrushSelector() {
    // 1. Every part of the artwork, in its order and at its laid-out place.
    const platform::AssetInstance artwork = platform::SvgAsset::load(kAsset)->instantiate();
    const std::vector<platform::DisplayObjectPtr> parts = artwork.root()->children();
    for (const auto& part : parts)
        addChild(part);

    // 2. One record per icon; the icon chooses it when the pointer moves over it.
    const std::array<std::pair<const char*, std::shared_ptr<Brush>*>, 5> icons{{
        {"round", &round},
        {"square", &square},
        {"diamond1", &diamond1},
        {"diamond2", &diamond2},
        {"diamond3", &diamond3},
    }};
    for (const auto& [name, slot] : icons) {
        const platform::DisplayObjectPtr icon = artwork.sprite(QString::fromLatin1(name));
        auto brush = std::make_shared<Brush>(icon);
        *slot = brush;
        _brushes.push_back(brush);
        _brushOfIcon.emplace(icon.get(), brush);
        _iconListeners.push_back(
            icon->connect(platform::MouseEvent::MOUSE_MOVE, [this](platform::Event& e) { pointerMoved(e); }));
    }

    // The round brush is the one chosen at the start.
    setCurrentBrush(round);
}

BrushSelector::~BrushSelector() = default;

void BrushSelector::pointerMoved(platform::Event& event) {
    // The current target is the icon the listener sits on, even when the pointer is over a shape
    // inside it.
    const auto* icon = dynamic_cast<const platform::DisplayObject*>(event.currentTarget());
    const auto found = _brushOfIcon.find(icon);
    if (found != _brushOfIcon.end()) setCurrentBrush(found->second);
}

bool BrushSelector::isOwn(const std::shared_ptr<Brush>& brush) const {
    return std::find(_brushes.begin(), _brushes.end(), brush) != _brushes.end();
}

// The record is stored before the ownership check. A foreign or null one therefore differs from
// round in the nested call, which then passes the equality test and raises the single notice, even
// if round was chosen before. The first entry must be an own record, or the recursion would not
// end.
void BrushSelector::setCurrentBrush(const std::shared_ptr<Brush>& brush) {
    if (brush == _currentBrush) return;
    _currentBrush = brush;
    tintIcons();
    if (!isOwn(brush)) {
        setCurrentBrush(_brushes.front());
        return;
    }
    ChangeEvent changed(ChangeEvent::CHANGED);
    dispatchEvent(changed);
}

void BrushSelector::tintIcons() {
    for (const auto& brush : _brushes)
        brush->sprite()->setColorTransform(
            platform::ChannelTransform::tint(brush == _currentBrush ? kSelectedTint : kTint));
}

} // namespace app
