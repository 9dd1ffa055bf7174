#include "platform/display/Runtime.h"

namespace platform {
namespace {

Runtime* g_current = nullptr;

} // namespace

Runtime::Runtime(std::shared_ptr<Clock> clock, int stageWidth, int stageHeight, double frameRate)
    : _clock(std::move(clock))
    , _scheduler(_clock)
    , _ticker(_scheduler, frameRate)
    , _stage(std::make_shared<Stage>(_ticker, stageWidth, stageHeight)) {}

Runtime::~Runtime() {
    if (g_current == this) g_current = nullptr;
    // The stage may outlive the runtime in someone's hands; the ticker does not.
    _stage->detachTicker();
}

Runtime* Runtime::current() {
    return g_current;
}

void Runtime::makeCurrent() {
    g_current = this;
}

} // namespace platform
