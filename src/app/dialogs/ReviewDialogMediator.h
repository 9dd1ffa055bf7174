#pragma once

#include "app/dialogs/ReviewDialog.h"
#include "platform/framework/Mediator.h"

#include <QString>

#include <memory>

namespace app {

class AnalyticsTracker;
class MainModel;

// Acts on the review prompt's answers: "Sure" opens the app's store page,
// "Later..." asks again after a later save (up to twenty times), "Never!"
// stops the asking. Every answer closes the prompt and is written to the
// settings file at once, so that it survives the app ending before the next
// save.
class ReviewDialogMediator : public platform::ViewMediator<ReviewDialog> {
public:
    static inline const QString ACCEPTED_PAGE = QStringLiteral("/Review-Accepted");
    static inline const QString REMIND_PAGE = QStringLiteral("/Review-Remind");
    static inline const QString DENIED_PAGE = QStringLiteral("/Review-Denied");
    // The counter's value that stops the prompt for good.
    static constexpr int kNeverAgain = -1;

    void onRegister() override;

protected:
    void inject(platform::Injector& injector) override;

private:
    void onAnswer(const QString& answer);

    std::shared_ptr<MainModel> _model;
    std::shared_ptr<AnalyticsTracker> _tracker;
};

} // namespace app
