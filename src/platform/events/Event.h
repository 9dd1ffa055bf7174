#pragma once

#include <QString>

namespace platform {

class EventDispatcher;

enum class EventPhase { None, Capturing, AtTarget, Bubbling };

// An event: a type text, a class (the C++ class of the object), and the
// propagation state that a dispatch fills in. Derived classes add fields.
// Listeners may be filtered by class; a derived class matches its bases.
class Event {
public:
    explicit Event(QString type, bool bubbles = false, bool cancelable = false)
        : _type(std::move(type))
        , _bubbles(bubbles)
        , _cancelable(cancelable) {}
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;
    virtual ~Event() = default;

    const QString& type() const { return _type; }
    bool bubbles() const { return _bubbles; }
    bool cancelable() const { return _cancelable; }

    EventPhase eventPhase() const { return _phase; }
    // The object the event was dispatched on, and the one whose listeners run now.
    EventDispatcher* target() const { return _target; }
    EventDispatcher* currentTarget() const { return _currentTarget; }

    // Ends the dispatch once the listeners of the current object have run.
    void stopPropagation() { _stopped = true; }
    // Ends the dispatch at once, skipping the current object's other listeners.
    void stopImmediatePropagation() { _stopped = _stoppedImmediately = true; }

    // Marks a cancelable event's default action as not to be done.
    void preventDefault() {
        if (_cancelable) _defaultPrevented = true;
    }
    bool isDefaultPrevented() const { return _defaultPrevented; }

private:
    friend class EventDispatcher;

    QString _type;
    bool _bubbles = false;
    bool _cancelable = false;
    EventPhase _phase = EventPhase::None;
    EventDispatcher* _target = nullptr;
    EventDispatcher* _currentTarget = nullptr;
    bool _stopped = false;
    bool _stoppedImmediately = false;
    bool _defaultPrevented = false;
};

} // namespace platform
