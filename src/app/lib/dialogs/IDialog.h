#pragma once

#include <QString>

namespace platform {
class InteractiveObject;
}

namespace app {

// The keys every dialog answers from the moment it is shown: Return gives its
// default answer, Escape its way out.
enum class DialogKey { Return, Escape };

// The view the dialog host fits a dialog into: its size, whether it is wider
// than high, its scale and the screen's density.
struct DialogScreen {
    int width = 0;
    int height = 0;
    bool landscape = false;
    double viewScale = 1;
    double dpi = 0;
};

// What the dialog host asks of the dialogs it shows, beyond being views. A
// dialog that is not an IDialog is shown as it is; each call's default does
// nothing.
class IDialog {
public:
    virtual ~IDialog() = default;

    // The message given to showDialog; dialogs without a message text leave it.
    virtual void setMessage(const QString& message) { static_cast<void>(message); }
    // Runs on every size the host applies, before it centres the dialog: a
    // dialog with a scaling rule of its own applies it here.
    virtual void fitToScreen(const DialogScreen& screen) { static_cast<void>(screen); }
    // The control that `key` clicks while the dialog is shown, or null when
    // the key does nothing now. The host clicks it as the pointer would, so
    // that a key answer is in every way the click it stands for.
    virtual platform::InteractiveObject* keyAnswer(DialogKey key) {
        static_cast<void>(key);
        return nullptr;
    }

protected:
    IDialog() = default;
    IDialog(const IDialog&) = default;
    IDialog& operator=(const IDialog&) = default;
};

} // namespace app
