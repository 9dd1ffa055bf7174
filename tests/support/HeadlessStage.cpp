#include "HeadlessStage.h"

#include <algorithm>

namespace support {

HeadlessStage::HeadlessStage(int width, int height)
    : _clock(std::make_shared<platform::ManualClock>())
    , _runtime(_clock, width, height)
    , _previous(platform::Runtime::current()) {
    _runtime.makeCurrent();
}

HeadlessStage::~HeadlessStage() {
    if (_previous) _previous->makeCurrent();
}

void HeadlessStage::tap(double x, double y) {
    press(x, y);
    release(x, y);
}

void HeadlessStage::drag(QPointF from, QPointF to, int steps) {
    press(from.x(), from.y());
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        const QPointF at = from + (to - from) * (static_cast<double>(i) / steps);
        move(at.x(), at.y());
    }
    release(to.x(), to.y());
}

void HeadlessStage::pinch(double x, double y, std::initializer_list<double> factors) {
    bool first = true;
    for (const double factor : factors) {
        stage().gestureZoom(x, y, first ? platform::GesturePhase::Begin : platform::GesturePhase::Update,
                            factor, factor);
        first = false;
    }
    stage().gestureZoom(x, y, platform::GesturePhase::End, 1, 1);
}

void HeadlessStage::key(std::uint32_t keyCode, std::uint32_t charCode,
                        const platform::KeyModifiers& modifiers) {
    stage().keyDown(keyCode, charCode, modifiers);
    stage().keyUp(keyCode, charCode, modifiers);
}

void HeadlessStage::type(const QString& text) {
    for (const char32_t character : text.toUcs4()) {
        // Letters, digits and the space bar have their (upper-case) ASCII code
        // as key code; other characters are typed without one.
        std::uint32_t keyCode = 0;
        if (character >= U'a' && character <= U'z')
            keyCode = character - U'a' + U'A';
        else if ((character >= U'A' && character <= U'Z') || (character >= U'0' && character <= U'9') ||
                 character == U' ')
            keyCode = character;
        key(keyCode, character);
    }
}

void HeadlessStage::frames(int n) {
    const std::uint64_t target = ticker().frameCount() + static_cast<std::uint64_t>(std::max(n, 0));
    // Step from one due timer to the next so that the clock lands exactly on
    // frame times and every timer in between fires at its own time.
    // A sleeping ticker has no timer set; its frame times still pass.
    while (ticker().frameCount() < target) {
        scheduler().runWaitChecks();
        const double frame = ticker().nextFrameTime();
        const double due = std::min(scheduler().nextDue().value_or(frame), frame);
        advance(std::max(0.0, due - clock().now()));
    }
}

const QImage& HeadlessStage::render() {
    _renderer.paintStage(stage(), _picture);
    return _picture;
}

} // namespace support
