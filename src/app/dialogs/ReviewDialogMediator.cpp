/*
 * Turns the prompt's answer events into a new value of the model's reviewPrompt, a page view for
 * the tracker and, for the confirming answer, a request to open the download page. The three
 * labels lead into onAnswer, which picks the branch by comparing the event type, then closes the
 * dialogs and asks for a save.
 */
#include "app/dialogs/ReviewDialogMediator.h"

#include "app/events/OpenDownloadEvent.h"
#include "app/events/SettingsEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/net/AnalyticsTracker.h"
#include "app/model/MainModel.h"
#include "platform/framework/Injector.h"

namespace app {

void ReviewDialogMediator::inject(platform::Injector& injector) {
    _model = injector.getInstance<MainModel>();
    _tracker = injector.getInstance<AnalyticsTracker>();
}

void ReviewDialogMediator::onRegister() {
    for (const QString& answer :
         {ReviewDialog::CONFIRM_KEY, ReviewDialog::REMIND_KEY, ReviewDialog::DENY_KEY})
        addViewListener(answer, [this](platform::Event& event) { onAnswer(event.type()); });
}

void ReviewDialogMediator::onAnswer(const QString& answer) {
    if (answer == ReviewDialog::CONFIRM_KEY) {
        _tracker->pageView(ACCEPTED_PAGE);
        _model->reviewPrompt = kNeverAgain;
        OpenDownloadEvent open(OpenDownloadEvent::REVIEW);
        dispatch(open);
    } else if (answer == ReviewDialog::REMIND_KEY) {
        // Counts one more postponement, so 3 becomes 4, where the other two answers overwrite the
        // count with -1.
        _model->reviewPrompt += 1;
        _tracker->pageView(REMIND_PAGE);
    } else if (answer == ReviewDialog::DENY_KEY) {
        _model->reviewPrompt = kNeverAgain;
        _tracker->pageView(DENIED_PAGE);
    }
    DialogManager::removeDialogs();
    // The answer is kept even when the app ends before another save.
    SettingsEvent save(SettingsEvent::SAVE);
    // Sent after the branches, so that the save finds the counter already changed.
    dispatch(save);
}

} // namespace app
