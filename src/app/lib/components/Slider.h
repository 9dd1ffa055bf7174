#pragma once

#include "app/lib/components/InfoLabel.h"
#include "platform/display/PushButton.h"
#include "platform/display/Sprite.h"
#include "platform/display/TextField.h"
#include "platform/events/EventDispatcher.h"

#include <QString>

#include <memory>
#include <optional>

namespace app {

// A horizontal slider from 0 to 1 with a caption at each end. While the
// track is pressed it follows the pointer once per displayed frame (never on
// pointer moves) and raises a ChangeEvent "changed" every frame; the next
// release anywhere ends the drag. Writing the position raises nothing.
//
// While dragged, the value shows over the knob as a percentage; a double
// click on the track puts the slider back at its default position and
// raises "changed" once.
class Slider : public platform::Sprite {
public:
    static inline const QString kAsset = QStringLiteral("ui/SliderAssets");
    static constexpr double kDefaultWidth = 200;
    // Two presses on the track less than this apart make a double click.
    static constexpr double kDoubleClickMs = 400;
    // Between the value shown and the track's top.
    static constexpr double kValueGap = 2;

    explicit Slider(double position = 0.5);

    double position() const { return _position; }
    // Clamped to [0, 1]. (Placing the slider is setPosition(x, y).)
    void setPosition(double position);
    using platform::Sprite::setPosition;

    // The track's width; the bar and the right caption follow.
    void setWidth(double width) override;
    void setLabelLeft(const QString& text);
    // Also attaches the right caption.
    void setLabelRight(const QString& text);
    // Where a double click puts the slider; the construction's position unless set.
    double defaultPosition() const { return _defaultPosition; }
    void setDefaultPosition(double position);
    // The value shown while dragged; on the slider only then.
    const std::shared_ptr<InfoLabel>& valueLabel() const { return _valueLabel; }

    double trackWidth() const { return _track->width(); }
    // The height in the slider at which the track's line runs, its middle.
    double trackMiddleY() const;
    double barWidth() const { return _bar->width(); }
    bool isDragging() const { return _frameListener.connected(); }

    const std::shared_ptr<platform::PushButton>& track() const { return _track; }
    const std::shared_ptr<platform::Sprite>& bar() const { return _bar; }
    const std::shared_ptr<platform::TextField>& titleText() const { return _titleText; }
    const std::shared_ptr<platform::TextField>& titleText2() const { return _titleText2; }

private:
    void setBarWidth(double width);
    void alignRightCaption();
    void pressed();
    void startDrag();
    void showValue();
    void stopDrag();
    void followPointer();

    std::shared_ptr<platform::PushButton> _track;
    std::shared_ptr<platform::Sprite> _bar;
    std::shared_ptr<platform::TextField> _titleText;
    std::shared_ptr<platform::TextField> _titleText2;
    // The widths as drawn in the asset, so that sizes are set through the
    // scale (which, unlike setting a width, comes back from 0).
    double _trackAssetWidth = 1;
    double _barAssetWidth = 1;
    double _position = 0;
    double _defaultPosition = 0;
    std::shared_ptr<InfoLabel> _valueLabel;
    // The time of the last press that started a drag; none after a double click.
    std::optional<double> _lastPressMs;

    platform::ListenerConnection _press;
    platform::ListenerConnection _frameListener;
    platform::ListenerConnection _releaseListener;
};

} // namespace app
