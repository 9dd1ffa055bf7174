/*
 * Binds four zoom shortcuts to the canvas; the one for actual pixels measures the current scale at
 * each press and does nothing when no zoom can be worked out.
 */
#include "app/view/ZoomKeys.h"

#include "app/view/EditView.h"

#include <cmath>

namespace app {

ZoomKeys::ZoomKeys(KeyRouter& keys, EditView& canvas) {
    using Shortcut = KeyboardShortcuts::Shortcut;
    _keys.push_back(keys.onShortcut(Shortcut::FitZoom, [&canvas] { canvas.resetScrollpane(); }));
    _keys.push_back(keys.onShortcut(Shortcut::ActualPixels, [&canvas] {
        if (const auto zoom = actualPixelsZoom(canvas)) canvas.panZoom().zoomAboutCentre(*zoom);
    }));
    _keys.push_back(keys.onShortcut(Shortcut::ZoomIn, [&canvas] { canvas.panZoom().stepAboutCentre(1); }));
    _keys.push_back(keys.onShortcut(Shortcut::ZoomOut, [&canvas] { canvas.panZoom().stepAboutCentre(-1); }));
}

std::optional<double> ZoomKeys::actualPixelsZoom(const EditView& canvas) {
    const auto& image = canvas.image();
    if (!image || !image->bitmap() || !image->bitmap()->bitmapData()) return std::nullopt;
    const auto& shown = *image->bitmap();
    // Stage pixels per picture pixel now, through every scale on the way.
    const double perPixel = shown.localToGlobal({1, 0}).x() - shown.localToGlobal({0, 0}).x();
    if (!std::isfinite(perPixel) || perPixel <= 0) return std::nullopt;
    // Taking the scale as proportional to the zoom, this gives the zoom for a scale of 1: at zoom
    // 2 with 0.5 stage pixels per picture pixel, 2 / 0.5 = 4.
    return canvas.zoom() / perPixel;
}

} // namespace app
