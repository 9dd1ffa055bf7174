/*
 * Shows a delayed hint for the button the mouse rests on. Rolling over a button starts a timer,
 * whose end places the label and adds it to the bar; rolling out or pressing undoes both. The
 * buttons share one label and one timer, so a new roll-over first clears what the last one left.
 */
#include "app/lib/components/ButtonHints.h"

#include "platform/display/Runtime.h"
#include "platform/events/MouseEvent.h"

#include <algorithm>

namespace app {

ButtonHints::ButtonHints(platform::DisplayObjectContainer& bar, Side side)
    : _bar(bar)
    , _side(side)
    , _label(std::make_shared<InfoLabel>()) {}

void ButtonHints::add(const std::shared_ptr<platform::InteractiveObject>& button, const QString& hint) {
    using platform::MouseEvent;
    const platform::InteractiveObject* target = button.get();
    _listeners.push_back(
        button->connect<MouseEvent>(MouseEvent::ROLL_OVER, [this, target, hint](MouseEvent& e) {
            entered(*target, hint, e.source == platform::PointerSource::Touch);
        }));
    for (const QString& type : {MouseEvent::ROLL_OUT, MouseEvent::MOUSE_DOWN})
        _listeners.push_back(button->connect(type, [this](platform::Event&) { hide(); }));
}

void ButtonHints::entered(const platform::InteractiveObject& button, const QString& hint, bool byFinger) {
    hide();
    if (byFinger) return;
    platform::Scheduler& scheduler = platform::Runtime::current()->scheduler();
    // The callback refers to the button without owning it, so the button has to outlive the wait.
    _rest = platform::ScopedTimer(
        scheduler, scheduler.setTimeout([this, &button, hint] { show(button, hint); }, kDelayMs));
}

void ButtonHints::show(const platform::InteractiveObject& button, const QString& hint) {
    _label->setText(hint);
    const QRectF around = button.getBounds(&_bar);
    // Centred on the button, but whole within the bar's width.
    const double barWidth = _bar.getBounds(&_bar).right();
    // In a bar 320 wide, a label 80 wide for a button centred at 300 would start at 260 and is
    // held at 240. The inner max keeps the upper bound at 0 when the label is wider than the bar,
    // as std::clamp needs its bounds in order.
    const double x =
        std::clamp(around.center().x() - _label->width() / 2, 0.0, std::max(0.0, barWidth - _label->width()));
    _label->setX(x);
    _label->setY(_side == Side::Below ? around.bottom() + kGap : around.top() - _label->height() - kGap);
    _bar.addChild(_label);
}

void ButtonHints::hide() {
    _rest.reset();
    if (isShowing()) _bar.removeChild(_label.get());
}

} // namespace app
