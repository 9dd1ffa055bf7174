#pragma once

#include "app/assets/Brush.h"

#include <memory>

namespace app {

// The five records of the brush selector made last, kept beneath the panel
// that makes them so that the model, which gives `round` to every new photo,
// reads them without reaching up into the panel. BrushSelector takes them as
// its own class-level members.
struct SelectorBrushes {
    static inline std::shared_ptr<Brush> round;
    static inline std::shared_ptr<Brush> square;
    static inline std::shared_ptr<Brush> diamond1;
    static inline std::shared_ptr<Brush> diamond2;
    static inline std::shared_ptr<Brush> diamond3;
};

} // namespace app
