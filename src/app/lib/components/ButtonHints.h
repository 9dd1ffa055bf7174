#pragma once

#include "app/lib/components/InfoLabel.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/InteractiveObject.h"
#include "platform/events/EventDispatcher.h"
#include "platform/time/Scheduler.h"

#include <QString>

#include <memory>
#include <vector>

namespace app {

// The hints of a bar's buttons: the mouse resting on a button for 600 ms
// shows what the button does and its key in an InfoLabel beside it, inside
// the bar; leaving the button or pressing it takes the hint away. A finger
// never shows one.
class ButtonHints {
public:
    static constexpr double kDelayMs = 600;
    // Between the button's edge and its hint.
    static constexpr double kGap = 4;
    // Which side of its button a hint stands on: away from the bar's screen edge.
    enum class Side { Below, Above };

    ButtonHints(platform::DisplayObjectContainer& bar, Side side);
    ButtonHints(const ButtonHints&) = delete;
    ButtonHints& operator=(const ButtonHints&) = delete;

    void add(const std::shared_ptr<platform::InteractiveObject>& button, const QString& hint);

    // The label; on the bar while a hint shows.
    const std::shared_ptr<InfoLabel>& label() const { return _label; }
    bool isShowing() const { return _label->parent() != nullptr; }

private:
    void entered(const platform::InteractiveObject& button, const QString& hint, bool byFinger);
    void show(const platform::InteractiveObject& button, const QString& hint);
    void hide();

    platform::DisplayObjectContainer& _bar;
    Side _side;
    std::shared_ptr<InfoLabel> _label;
    platform::ScopedTimer _rest;
    std::vector<platform::ListenerConnection> _listeners;
};

} // namespace app
