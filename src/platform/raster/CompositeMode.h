#pragma once

namespace platform {

// How drawn pixels combine with the target's. Formulas act on premultiplied
// values in 0..1 (s: the drawn pixel, d: the target's, a: their alphas); every
// separable mode keeps alpha as sa + da − sa·da. The display tree's CompositeMode
// maps onto these names one for one.
enum class CompositeMode {
    Normal,     // source over: s + d·(1 − sa)
    Layer,      // the same as Normal at this level; grouping is the renderer's business
    Multiply,   // s·d + s·(1 − da) + d·(1 − sa)
    Screen,     // s + d − s·d
    Lighten,    // max(s·da, d·sa) + s·(1 − da) + d·(1 − sa)
    Darken,     // min(s·da, d·sa) + s·(1 − da) + d·(1 − sa)
    Difference, // s + d − 2·min(s·da, d·sa)
    Add,        // min(1, s + d), alpha included
    Overlay,    // by the target: 2·s·d where d < ½, else 1 − 2·(1 − s)·(1 − d) (unpremultiplied),
                // then mixed over d by sa
    HardLight,  // Overlay with the roles of s and d swapped in the test
    Alpha,      // d·sa: keeps the target where the drawn pixels are opaque
    Erase,      // d·(1 − sa): removes the target where the drawn pixels are opaque
};

} // namespace platform
