#pragma once

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"
#include "platform/events/EventDispatcher.h"
#include "platform/events/KeyboardEvent.h"

#include <QString>

#include <functional>
#include <memory>
#include <type_traits>

namespace app {

// What showDialog shows: a dialog view itself, or a dialog class of which a
// new instance is made each time.
class DialogType {
public:
    template <typename T>
    requires std::is_base_of_v<platform::DisplayObject, T> DialogType(std::shared_ptr<T> view)
        : _view(std::move(view)) {}

    template <typename T>
    requires std::is_base_of_v<platform::DisplayObject, T> && std::is_default_constructible_v<T>
    static DialogType ofClass() {
        return DialogType([] { return std::make_shared<T>(); });
    }

    // The view to show; null when this names no dialog.
    platform::DisplayObjectPtr resolve() const { return _make ? _make() : _view; }
    // For the log when resolve() gives nothing.
    QString describe() const;

private:
    explicit DialogType(std::function<platform::DisplayObjectPtr()> make)
        : _make(std::move(make)) {}

    platform::DisplayObjectPtr _view;
    std::function<platform::DisplayObjectPtr()> _make;
};

// The single host of modal dialogs, class-wide (there are no instances).
//
// One dialog at a time is shown in the root container over a dimming
// overlay, scaled to the view scale and centred. While it is shown, presses
// reach the dialog (or the overlay) but no listener on the display root
// itself. A click on the overlay closes an unlocked dialog; "cancel" raised
// by the dialog, removeDialogs() and the next showDialog close any.
//
// Keys, from the moment a dialog is shown: Return and Escape click the
// control the dialog names for them (IDialog::keyAnswer); Tab moves the focus
// to the dialog's next text entry (Shift+Tab to the previous one), from none
// to the first. Keys the dialog answers go no further.
class DialogManager {
public:
    // The scale dialogs are drawn at; the main view writes it.
    static inline double viewScale = 1;
    // Runs each time a shown dialog is removed, after it has gone and before
    // the overlay goes. Its owner clears it; the host never does.
    static inline std::function<void()> closeCallback;

    static void init(const std::shared_ptr<platform::DisplayObjectContainer>& rootView);
    // Returns the dialog shown, or null (logged) before init() or when `type`
    // names no dialog. `message` goes to the dialog's setMessage (IDialog);
    // `title` is not used.
    static platform::DisplayObjectPtr showDialog(const DialogType& type, const QString& message = {},
                                                 const QString& title = {}, bool lockModal = false,
                                                 bool autoScale = true);
    // Closes whatever is shown; safe at any time.
    static void removeDialogs();
    // Applies a view size: stretches the overlay, lets the dialog fit itself
    // to the screen (IDialog) and centres it.
    static void setSize(int width = 0, int height = 0);

    static int viewWidth() { return _viewWidth; }
    static int viewHeight() { return _viewHeight; }
    // The dialog shown last; it stays referenced after it was closed.
    static const platform::DisplayObjectPtr& dialog() { return _dialog; }
    static const std::shared_ptr<platform::Sprite>& overlay() { return _overlay; }
    static bool lockModal() { return _lockModal; }
    // Whether a dialog is attached to the root now.
    static bool isShowing();

    // Forgets the root, the overlay, the last dialog, the callback and the
    // view scale, as before the first init (a new display tree). A dialog
    // still shown is taken off without running the callback.
    static void reset();

    static constexpr double kOverlayAlpha = 0.6;
    // Ahead of the ordinary listeners on the display root.
    static constexpr int kPressBlockPriority = 1000;
    // Ahead of the app's own key listeners on the display root.
    static constexpr int kKeyPriority = 1000;

private:
    static void blockPresses(bool block);
    static void answerKeys(bool answer);
    static void onKeyDown(platform::KeyboardEvent& key);

    static inline std::weak_ptr<platform::DisplayObjectContainer> _root;
    static inline std::weak_ptr<platform::Stage> _displayRoot;
    static inline std::shared_ptr<platform::Sprite> _overlay;
    static inline int _viewWidth = 0;
    static inline int _viewHeight = 0;
    static inline platform::DisplayObjectPtr _dialog;
    static inline bool _lockModal = false;
    static inline platform::ListenerConnection _resizeListener;
    static inline platform::ListenerConnection _overlayClick;
    static inline platform::ListenerConnection _pressBlock;
    static inline platform::ListenerConnection _cancelListener;
    static inline platform::ListenerConnection _keyListener;
};

} // namespace app
