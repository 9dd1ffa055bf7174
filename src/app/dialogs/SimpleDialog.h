#pragma once

#include "app/lib/components/LabelButton.h"
#include "app/lib/dialogs/IDialog.h"
#include "app/lib/view/SizableView.h"
#include "platform/display/Sprite.h"
#include "platform/display/TextField.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace app {

// The message box: a background, a message and a centred row of labelled
// buttons, each of which closes it (they are not told apart by the dialog).
// Return and Escape each click one of the buttons: the ones named by
// setKeyAnswers, or else the first for Return and the last for Escape (with
// one button, both keys click it).
class SimpleDialog : public SizableView, public IDialog {
public:
    static inline const QString kAsset = QStringLiteral("ui/SimpleDialogAssets");
    static constexpr int kButtonGap = 10;
    // The row is this much narrower than the background at least.
    static constexpr int kRowMargin = 50;
    static constexpr int kRowBottomMargin = 20;
    static constexpr int kRowLeftShift = 3;

    SimpleDialog();

    // The message text; the dialog host writes the message into it.
    const std::shared_ptr<platform::TextField>& message() const { return _message; }
    void setMessage(const QString& message) override { _message->setText(message); }
    const std::shared_ptr<platform::Sprite>& background() const { return _bg; }
    const std::shared_ptr<platform::Sprite>& buttonContainer() const { return _buttonContainer; }

    std::int32_t buttonWidth() const { return _buttonWidth; }
    // For the buttons of later setButtons calls.
    void setButtonWidth(std::int32_t width) { _buttonWidth = width; }
    // Replaces the button row.
    void setButtons(const QStringList& labels);
    // The labels of the buttons that Return and Escape click; a label that
    // names no button of the row leaves its key without an answer.
    void setKeyAnswers(QString returnButton, QString escapeButton);
    platform::InteractiveObject* keyAnswer(DialogKey key) override;

    // True hides the message and the buttons; false shows them again.
    void setActivity(bool active);

    void updateLayout() override;

private:
    void positionButtons();

    std::shared_ptr<platform::Sprite> _bg;
    std::shared_ptr<platform::TextField> _message;
    std::shared_ptr<platform::Sprite> _buttonContainer;
    std::int32_t _buttonWidth = 100;
    QString _returnButton;
    QString _escapeButton;
};

} // namespace app
