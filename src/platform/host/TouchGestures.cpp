/*
 * Turns successive finger reports into pointer and zoom calls on the stage. report() sets the
 * released fingers aside, picks one branch by the state earlier reports left, and once no finger
 * is down releases the pointer and clears _gestureInTouch. cancel() closes whatever is still open
 * without needing another report.
 */
#include "platform/host/TouchGestures.h"

#include "platform/display/Stage.h"

#include <algorithm>
#include <cmath>

namespace platform {

double TouchGestures::distance(const Finger& a, const Finger& b) {
    return std::hypot(a.position.x() - b.position.x(), a.position.y() - b.position.y());
}

QPointF TouchGestures::centre(const Finger& a, const Finger& b) {
    return (a.position + b.position) / 2;
}

void TouchGestures::report(const std::vector<Finger>& fingers) {
    std::vector<Finger> down;
    std::copy_if(fingers.begin(), fingers.end(), std::back_inserter(down),
                 [](const Finger& f) { return !f.released; });

    if (_pinching) {
        if (down.size() >= 2) {
            const double now = distance(down[0], down[1]);
            _pinchCentre = centre(down[0], down[1]);
            // Factors are relative to the previous report: fingers 100 apart, then 150, then 300
            // give 1.5 and 2. A distance of 0 on either side has no usable ratio, so nothing is
            // sent.
            if (now > 0 && _pinchDistance > 0 && now != _pinchDistance) {
                const double factor = now / _pinchDistance;
                _stage.gestureZoom(_pinchCentre.x(), _pinchCentre.y(), GesturePhase::Update, factor, factor);
            }
            if (now > 0) _pinchDistance = now;
        } else {
            _pinching = false;
            // Fewer than two fingers are left to measure, so the end uses the centre of the last
            // report that had two.
            _stage.gestureZoom(_pinchCentre.x(), _pinchCentre.y(), GesturePhase::End, 1, 1);
        }
    } else if (down.size() >= 2) {
        _pinching = true;
        // Outlives _pinching: a second finger landing again begins another zoom, while a lone
        // finger is ignored until all are up.
        _gestureInTouch = true;
        _pinchDistance = distance(down[0], down[1]);
        _pinchCentre = centre(down[0], down[1]);
        _stage.gestureZoom(_pinchCentre.x(), _pinchCentre.y(), GesturePhase::Begin, 1, 1);
    } else if (down.size() == 1 && !_pointerDown && !_gestureInTouch) {
        _pointerDown = true;
        _pointerFinger = down[0].id;
        _pointerPosition = down[0].position;
        _stage.pointerDown(_pointerPosition.x(), _pointerPosition.y(), {}, PointerSource::Touch);
    } else if (down.size() == 1 && !_gestureInTouch && down[0].id == _pointerFinger &&
               down[0].position != _pointerPosition) {
        _pointerPosition = down[0].position;
        _stage.pointerMove(_pointerPosition.x(), _pointerPosition.y(), {}, PointerSource::Touch);
    }

    if (!down.empty()) return;
    if (_pointerDown) {
        // The lifting report still lists the pointer's finger, so the release takes its final
        // position. This has to happen before _pointerFinger is reset.
        if (!_gestureInTouch)
            for (const Finger& finger : fingers)
                if (finger.id == _pointerFinger) _pointerPosition = finger.position;
        _pointerDown = false;
        _pointerFinger = -1;
        _stage.pointerUp(_pointerPosition.x(), _pointerPosition.y(), {}, PointerSource::Touch);
    }
    _gestureInTouch = false;
}

void TouchGestures::cancel() {
    _gestureInTouch = false;
    if (_pinching) {
        _pinching = false;
        _stage.gestureZoom(_pinchCentre.x(), _pinchCentre.y(), GesturePhase::End, 1, 1);
    }
    if (_pointerDown) {
        _pointerDown = false;
        _pointerFinger = -1;
        _stage.pointerUp(_pointerPosition.x(), _pointerPosition.y(), {}, PointerSource::Touch);
    }
}

} // namespace platform
