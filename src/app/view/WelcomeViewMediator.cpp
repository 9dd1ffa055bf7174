/*
 * Turns the welcome view's CONTINUE into a ResumeSessionEvent on the bus.
 */
#include "app/view/WelcomeViewMediator.h"

#include "app/events/ResumeSessionEvent.h"

namespace app {

void WelcomeViewMediator::onRegister() {
    addViewListener(WelcomeView::CONTINUE, [this](platform::Event&) {
        ResumeSessionEvent resume;
        dispatch(resume);
    });
}

} // namespace app
