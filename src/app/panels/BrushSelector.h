#pragma once

#include "app/assets/Brush.h"
#include "app/assets/SelectorBrushes.h"
#include "app/lib/view/SizableView.h"
#include "platform/events/EventDispatcher.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace app {

// The row of five brush icons in the options panel. The icons are not only
// buttons: the records made on them are the very brushes the canvas paints
// with, so an icon's artwork is its stamp.
//
// The chosen icon is tinted blue and the others white; a pointer moving over
// an icon chooses it, so the choice follows a finger sliding along the row.
// Every change of the choice raises a ChangeEvent "changed" without values.
//
// Its five records (`round`, `square`, `diamond1`, `diamond2`, `diamond3`,
// class-level, from SelectorBrushes) are those of the selector made last; the
// model takes `round` for every new photo.
class BrushSelector : public SizableView, public SelectorBrushes {
public:
    static inline const QString kAsset = QStringLiteral("brushes/BrushSelectorAssets");
    static constexpr std::uint32_t kSelectedTint = 0x639AD2;
    static constexpr std::uint32_t kTint = 0xFFFFFF;

    BrushSelector();
    ~BrushSelector() override;

    const std::shared_ptr<Brush>& currentBrush() const { return _currentBrush; }
    // Choosing the chosen record does nothing. A record that is not one of
    // the five chooses round instead (which raises its own notice).
    void setCurrentBrush(const std::shared_ptr<Brush>& brush);

    // In the order round, square, diamond1, diamond2, diamond3.
    const std::vector<std::shared_ptr<Brush>>& brushes() const { return _brushes; }

private:
    void pointerMoved(platform::Event& event);
    void tintIcons();
    bool isOwn(const std::shared_ptr<Brush>& brush) const;

    std::vector<std::shared_ptr<Brush>> _brushes;
    std::unordered_map<const platform::DisplayObject*, std::shared_ptr<Brush>> _brushOfIcon;
    std::shared_ptr<Brush> _currentBrush;
    std::vector<platform::ListenerConnection> _iconListeners;
};

} // namespace app
