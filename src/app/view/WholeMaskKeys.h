#pragma once

#include "app/view/EditViewMask.h"
#include "app/view/KeyRouter.h"

#include <vector>

namespace app {

class EditView;

// The desktop's keys for the whole mask (see KeyboardShortcuts): Ctrl+A
// reveals the whole photo, Ctrl+Shift+A covers it all, Ctrl+I inverts the
// mask. Each change is one stroke to the rest of the app: the canvas raises
// "maskChanged", which makes one history entry and a session save. They act
// under the bars' rules (KeyRouter), and with a photo that has faded to grey,
// as painting does.
class WholeMaskKeys {
public:
    // Registers the keys with `keys`, for as long as this lives.
    WholeMaskKeys(KeyRouter& keys, EditView& canvas);

    // The change, announced; nothing without a photo or during its fade.
    static void apply(EditView& canvas, EditViewMask::WholeChange change);

private:
    std::vector<KeyRouter::Binding> _keys;
};

} // namespace app
