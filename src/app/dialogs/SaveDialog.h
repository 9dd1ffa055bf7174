#pragma once

#include "app/lib/dialogs/IDialog.h"
#include "app/lib/view/SizableView.h"
#include "platform/display/Clip.h"
#include "platform/display/PushButton.h"
#include "platform/display/Sprite.h"
#include "platform/display/TextField.h"
#include "platform/events/EventDispatcher.h"
#include "platform/tween/Tween.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class KeyboardEvent;
}

namespace app {

// The dialog in which the user chooses the pixel size of the picture to save:
// a width and a height entry, each held to maxWidth × maxHeight, a lock that
// keeps their ratio, and "Cancel" and "Save". "Save" raises DialogEvent
// "save"; "Cancel" closes every dialog. Once its opener sets a progress, the
// dialog becomes a one-line notice without controls.
//
// An entry the user edited is put right when it loses focus (empty or below
// 100 becomes 100, then both entries are held within the maximum, the ratio
// kept when locked); an entry left as it was, derived or not, stays as shown.
// "Save", the lock and the keys that act as them do that first for an entry
// that still has focus, so what they read has always been checked.
//
// A press anywhere on an entry's drawn box focuses the entry. Keys while an
// entry has focus: digits, backspace, delete, the arrows, Home, End and
// select-all edit it; nothing else is typed. Return answers "Save" and Escape
// "Cancel" (the dialog host takes them, and Tab, which moves between the
// entries).
class SaveDialog : public SizableView, public IDialog {
public:
    static inline const QString kAsset = QStringLiteral("ui/SaveDialogAssets");
    static inline int maxWidth = 2880;
    static inline int maxHeight = 2880;
    static constexpr int kMinSide = 100;
    // The layout's option row, which this dialog does not use, is this tall.
    static constexpr int kUnusedRowHeight = 50;
    static constexpr int kButtonWidth = 150;
    static constexpr int kButtonGap = 10;
    static constexpr int kRowBottomMargin = 20;
    static constexpr int kRowLeftShift = 3;
    static constexpr double kProgressHeight = 85;
    static constexpr double kProgressSeconds = 0.01;
    // Enough digits for any size above the maximum, which is then held to it.
    static constexpr int kEntryChars = 5;
    static inline const QString SAVE_LABEL = QStringLiteral("Save");
    static inline const QString CANCEL_LABEL = QStringLiteral("Cancel");
    static inline const QString PROGRESS_MESSAGE =
        QStringLiteral("Encoding image, this shouldn't take too long... ");

    // Played on every press the dialog handles (the entries taking focus, the
    // lock, the buttons); the main view's click animation in the app.
    using PressFeedback = std::function<void()>;

    SaveDialog(int width, int height, PressFeedback pressFeedback = {});

    bool lockRatio() const { return _lockIcon->currentFrame() == 1; }
    // The locked ratio, width / height.
    double currentScale() const { return _currentScale; }
    // The entries as integers; an empty entry reads 0.
    int imageWidth() const { return _widthText->text().toInt(); }
    int imageHeight() const { return _heightText->text().toInt(); }

    int progress() const { return _progress; }
    // 0 or more: the dialog becomes its progress notice (once).
    void setProgress(int value);

    // Replaces the button row.
    void setButtons(const QStringList& labels);
    platform::InteractiveObject* keyAnswer(DialogKey key) override;

    // numerator / denominator (denominator > 0) to the nearest integer,
    // halves upwards, exactly.
    static int roundedQuotient(std::int64_t numerator, std::int64_t denominator);

    const std::shared_ptr<platform::Sprite>& background() const { return _bg; }
    const std::shared_ptr<platform::TextField>& title() const { return _title; }
    const std::shared_ptr<platform::TextField>& message() const { return _message; }
    const std::shared_ptr<platform::Sprite>& resizeControl() const { return _resizeControl; }
    const std::shared_ptr<platform::PushButton>& lockButton() const { return _lockButton; }
    const std::shared_ptr<platform::Clip>& lockIcon() const { return _lockIcon; }
    const std::shared_ptr<platform::TextField>& widthText() const { return _widthText; }
    const std::shared_ptr<platform::TextField>& heightText() const { return _heightText; }
    // The drawn boxes around the entries.
    const std::shared_ptr<platform::Sprite>& widthBox() const { return _widthBox; }
    const std::shared_ptr<platform::Sprite>& heightBox() const { return _heightBox; }
    const std::shared_ptr<platform::Sprite>& buttonRow() const { return _buttonRow; }

private:
    enum class Axis { Width, Height };
    static Axis other(Axis axis);
    platform::TextField& entry(Axis axis) const;
    bool& edited(Axis axis) { return axis == Axis::Width ? _widthEdited : _heightEdited; }
    void listenToEntry(Axis axis, const std::shared_ptr<platform::Sprite>& box);
    int value(Axis axis) const;
    void setValue(Axis axis, int value);
    static int maximum(Axis axis);

    void takeRatio();
    // The side at the locked ratio to the other one's entry, rounded half up
    // without the rounding errors of the real ratio. A derived side keeps at
    // least one pixel, so that a picture remains.
    int derived(Axis axis) const;
    // An entry's check: above its maximum it is held to it; when locked the
    // other entry is derived from it.
    void check(Axis axis);
    // What losing focus does to an entry the user edited.
    void entered(Axis axis);
    void toggleLock();
    void pressButton(const QString& label);
    // Runs the focus-out rule of an entry that still has focus.
    void leaveEntries();
    void onKeyDown(platform::KeyboardEvent& key);
    void positionButtons();
    void pressed() const;

    std::shared_ptr<platform::Sprite> _bg;
    std::shared_ptr<platform::TextField> _title;
    std::shared_ptr<platform::TextField> _message;
    std::shared_ptr<platform::Sprite> _resizeControl;
    std::shared_ptr<platform::PushButton> _lockButton;
    std::shared_ptr<platform::Clip> _lockIcon;
    std::shared_ptr<platform::TextField> _widthText;
    std::shared_ptr<platform::TextField> _heightText;
    std::shared_ptr<platform::Sprite> _widthBox;
    std::shared_ptr<platform::Sprite> _heightBox;
    std::shared_ptr<platform::Sprite> _buttonRow;
    // Whether the entry was edited since it took the focus.
    bool _widthEdited = false;
    bool _heightEdited = false;
    PressFeedback _pressFeedback;
    double _currentScale = 1;
    // The entries the locked ratio was taken from.
    std::int64_t _ratioWidth = 1;
    std::int64_t _ratioHeight = 1;
    int _progress = -1;
    std::unique_ptr<platform::Tween> _shrink;
    std::vector<platform::ListenerConnection> _listeners;
};

} // namespace app
