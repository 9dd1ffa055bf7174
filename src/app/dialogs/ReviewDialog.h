#pragma once

#include "app/lib/dialogs/IDialog.h"
#include "app/lib/view/SizableView.h"
#include "platform/display/Sprite.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace app {

// Asks the user to rate the app in its store, with three answers. A press on
// an answer raises, on the dialog, a plain event whose type is the answer's
// label; the dialog does not close itself (its mediator acts on the answer).
// Return and Escape both answer "Later...", so that no key opens the store
// page by accident.
class ReviewDialog : public SizableView, public IDialog {
public:
    static inline const QString kAsset = QStringLiteral("ui/ReviewDialogAssets");
    static inline const QString CONFIRM_KEY = QStringLiteral("Sure");
    static inline const QString REMIND_KEY = QStringLiteral("Later...");
    static inline const QString DENY_KEY = QStringLiteral("Never!");
    static constexpr int kButtonWidth = 110;
    static constexpr int kButtonGap = 10;
    static constexpr int kRowBottomMargin = 20;
    static constexpr int kRowLeftShift = 3;

    ReviewDialog();

    // Replaces the row's buttons by one per label, in the order given.
    void setButtons(const QStringList& labels);
    platform::InteractiveObject* keyAnswer(DialogKey key) override;

    const std::shared_ptr<platform::Sprite>& artwork() const { return _artwork; }
    const std::shared_ptr<platform::Sprite>& buttonRow() const { return _row; }

private:
    std::shared_ptr<platform::Sprite> _artwork;
    std::shared_ptr<platform::Sprite> _row;
};

} // namespace app
