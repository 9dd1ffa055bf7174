#pragma once

#include "app/lib/dialogs/IDialog.h"
#include "app/lib/view/SizableView.h"
#include "platform/display/Clip.h"
#include "platform/display/PushButton.h"
#include "platform/display/Sprite.h"
#include "platform/display/TextField.h"
#include "platform/events/EventDispatcher.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class KeyboardEvent;
}

namespace app {

// The dialog in which the user chooses how to export the picture: its pixel
// size (width and height always at the photo's own ratio, proposed at the
// photo's full size, held within what a bitmap can hold), the quality of a
// JPEG or WebP (1 to 100), and whether the photo's location goes along.
// "Export" raises DialogEvent EXPORT; "Cancel" closes every dialog.
//
// An entry is put right when it loses focus, and before "Export" reads it.
// Keys, wherever the focus is while the dialog is on the stage: Return
// exports at once (with whatever the entries hold), Escape cancels, Tab moves
// through the three entries; inside an entry, digits and the editing keys
// edit it and nothing else is typed.
class ExportDialog : public SizableView, public IDialog {
public:
    static inline const QString kAsset = QStringLiteral("ui/ExportDialogAssets");
    static inline const QString EXPORT = QStringLiteral("export");
    static inline const QString EXPORT_LABEL = QStringLiteral("Export");
    static inline const QString CANCEL_LABEL = QStringLiteral("Cancel");
    static constexpr int kMinSide = 16;
    static constexpr int kDefaultQuality = 92;
    static constexpr int kButtonWidth = 150;
    static constexpr int kButtonGap = 10;
    static constexpr int kRowBottomMargin = 20;
    static constexpr int kEntryChars = 5;

    // Played on every press the dialog handles (the entries taking focus, the
    // location box, the buttons); the main view's click animation in the app.
    using PressFeedback = std::function<void()>;

    // `photoSize`: the photo's own size, upright; the proposed size and the ratio.
    explicit ExportDialog(QSize photoSize, PressFeedback pressFeedback = {});
    ~ExportDialog() override;

    QSize pictureSize() const { return {value(*_widthText), value(*_heightText)}; }
    int quality() const { return value(*_qualityText); }
    bool keepLocation() const { return _locationBox->currentFrame() == 2; }

    // The largest size at the photo's ratio that a bitmap can hold.
    static QSize largestSize(QSize photoSize);

    // Return exports, Escape cancels (the dialog host clicks the button).
    platform::InteractiveObject* keyAnswer(DialogKey key) override;

    const std::shared_ptr<platform::TextField>& message() const { return _message; }
    const std::shared_ptr<platform::TextField>& widthText() const { return _widthText; }
    const std::shared_ptr<platform::TextField>& heightText() const { return _heightText; }
    const std::shared_ptr<platform::TextField>& qualityText() const { return _qualityText; }
    const std::shared_ptr<platform::PushButton>& locationButton() const { return _locationButton; }
    const std::shared_ptr<platform::Clip>& locationBox() const { return _locationBox; }
    const std::shared_ptr<platform::Sprite>& buttonRow() const { return _buttonRow; }

private:
    void pressed() const;
    static int value(const platform::TextField& entry) { return entry.text().toInt(); }
    // The entry's own check, and for a side the other side at the ratio.
    void entered(platform::TextField& entry);
    void setWidth(int width);
    void leaveEntries();
    void pressButton(const QString& label);
    void onKey(platform::KeyboardEvent& key);

    QSize _photoSize;
    QSize _largest;
    std::shared_ptr<platform::Sprite> _bg;
    std::shared_ptr<platform::TextField> _message;
    std::shared_ptr<platform::TextField> _widthText;
    std::shared_ptr<platform::TextField> _heightText;
    std::shared_ptr<platform::TextField> _qualityText;
    std::shared_ptr<platform::PushButton> _locationButton;
    PressFeedback _pressFeedback;
    std::shared_ptr<platform::Clip> _locationBox;
    std::shared_ptr<platform::Sprite> _buttonRow;
    std::vector<platform::ListenerConnection> _listeners;
};

} // namespace app
