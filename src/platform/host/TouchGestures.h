#pragma once

#include <QPointF>

#include <vector>

namespace platform {

class Stage;

// Turns the fingers on a touch screen into stage input. One finger is the
// pointer (down, moves, up). A second finger starts a zoom gesture: each
// report carries the change of the distance between the two fingers since the
// previous report, centred between them; lifting a finger ends it. From the
// gesture on, the fingers left do not move or press the pointer (so that
// nothing jumps when one finger stays); a pointer pressed before it is
// released where it was when the last finger lifts.
class TouchGestures {
public:
    // A finger as the window reports it, in stage coordinates.
    struct Finger {
        int id = 0;
        QPointF position;
        bool released = false;
    };

    explicit TouchGestures(Stage& stage)
        : _stage(stage) {}

    // The fingers of one touch report: all fingers down now, and those just lifted.
    void report(const std::vector<Finger>& fingers);
    // The system took the touch away: the pointer is released and a gesture ends.
    void cancel();

    bool pinching() const { return _pinching; }

private:
    static double distance(const Finger& a, const Finger& b);
    static QPointF centre(const Finger& a, const Finger& b);

    Stage& _stage;
    bool _pointerDown = false;
    bool _gestureInTouch = false; // a gesture began since the first finger landed
    int _pointerFinger = -1;
    QPointF _pointerPosition;
    bool _pinching = false;
    double _pinchDistance = 0;
    QPointF _pinchCentre;
};

} // namespace platform
