#include "app/dialogs/DiscardPaintingQuestion.h"

#include "app/dialogs/SimpleDialog.h"
#include "app/lib/components/LabelButton.h"
#include "app/lib/dialogs/DialogManager.h"
#include "platform/display/Runtime.h"
#include "platform/events/EventTypes.h"
#include "platform/events/MouseEvent.h"

#include <QDebug>

#include <utility>

namespace app {
namespace {

// Ahead of the dialog's own click listener, which closes the dialog.
constexpr int kAheadOfTheClose = 1;

// The answer as a separate event: the dialog host is still taking the dialog
// down when it is known.
void deliver(DiscardPaintingQuestion::Answer answer, bool discard) {
    qDebug().noquote() << "[DiscardPaintingQuestion]" << (discard ? "Discard" : "Keep the painting");
    platform::Runtime* runtime = platform::Runtime::current();
    if (!runtime) {
        answer(discard);
        return;
    }
    runtime->scheduler().setTimeout([answer = std::move(answer), discard] { answer(discard); }, 0);
}

} // namespace

std::shared_ptr<SimpleDialog> DiscardPaintingQuestion::ask(Answer answer) {
    auto dialog = std::make_shared<SimpleDialog>();
    dialog->setButtonWidth(kButtonWidth);
    dialog->setButtons({DISCARD, CANCEL});
    // Discarding is the one answer that loses work: no key gives it, however
    // easily Return is hit.
    dialog->setKeyAnswers(CANCEL, CANCEL);
    dialog->setSize(kWidth, kHeight);

    struct Asking {
        Answer answer;
        bool discard = false;
    };
    auto asking = std::make_shared<Asking>(Asking{std::move(answer)});
    const auto& row = *dialog->buttonContainer();
    for (int i = 0; i < row.numChildren(); ++i) {
        auto* button = dynamic_cast<LabelButton*>(row.getChildAt(i).get());
        if (button && button->label() == DISCARD)
            button->addEventListener(
                platform::MouseEvent::CLICK, [asking](platform::Event&) { asking->discard = true; }, false,
                kAheadOfTheClose);
    }
    // However the dialog goes, it answers once; the host keeps the last dialog
    // referenced, so the answer is let go of once given.
    const SimpleDialog* question = dialog.get();
    dialog->addEventListener(platform::EventTypes::REMOVED, [asking, question](platform::Event& removed) {
        if (removed.target() != question || !asking->answer) return;
        deliver(std::exchange(asking->answer, nullptr), asking->discard);
    });
    if (!DialogManager::showDialog(DialogType(dialog), MESSAGE)) {
        deliver(std::exchange(asking->answer, nullptr), false);
        return nullptr;
    }
    return dialog;
}

} // namespace app
