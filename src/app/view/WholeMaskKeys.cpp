/*
 * Turns three shortcuts into whole-mask edits that all pass through apply(), which checks the
 * canvas when a key is pressed, not when it is bound.
 */
#include "app/view/WholeMaskKeys.h"

#include "app/events/EditViewEvent.h"
#include "app/view/EditView.h"

namespace app {

WholeMaskKeys::WholeMaskKeys(KeyRouter& keys, EditView& canvas) {
    using Shortcut = KeyboardShortcuts::Shortcut;
    using Change = EditViewMask::WholeChange;
    const auto bind = [this, &keys, &canvas](Shortcut shortcut, Change change) {
        _keys.push_back(keys.onShortcut(shortcut, [&canvas, change] { apply(canvas, change); }));
    };
    bind(Shortcut::RevealAll, Change::RevealAll);
    bind(Shortcut::CoverAll, Change::CoverAll);
    bind(Shortcut::InvertMask, Change::Invert);
}

void WholeMaskKeys::apply(EditView& canvas, EditViewMask::WholeChange change) {
    if (canvas.isFading() || !canvas.greyImage()->bitmapData() || !canvas.maskData()) return;
    canvas.layers().mask().changeWhole(change);
    // Raised only after the mask has changed, so that listeners reading the mask find the new
    // state.
    EditViewEvent announced(EditViewEvent::MASK_CHANGED);
    canvas.dispatchEvent(announced);
}

} // namespace app
