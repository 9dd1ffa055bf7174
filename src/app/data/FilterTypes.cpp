/*
 * Turns a filter's display name into an in-place change of a bitmap. A fixed table pairs names
 * with ImageProcessing calls and their settings; applyFilter prepares the pixels, then scans the
 * table for the name. No state is kept between calls.
 */
#include "app/data/FilterTypes.h"

#include "app/lib/utils/ImageProcessing.h"

#include <array>

namespace app {
namespace {

using Bitmap = platform::Bitmap;

struct FilterOperation {
    const QString& name;
    // A plain function pointer, so a row's lambda can capture nothing and must carry its settings
    // in its own body.
    void (*run)(Bitmap&);
};

// Each display name runs exactly the operation in its row, whatever colour word
// the name or its constant carries ("Green Pop" lifts red, "Yellow Pop" blue).
const std::array<FilterOperation, 11> kOperations = {{
    {FilterTypes::SEPIA, [](Bitmap& b) { ImageProcessing::sepia(b, 30, 0.33, 20); }},
    {FilterTypes::VINTAGE, [](Bitmap& b) { ImageProcessing::vintage(b, 0.15, 0.25, 0.45); }},
    {FilterTypes::VINTAGE_STRONG, [](Bitmap& b) { ImageProcessing::vintage(b, 0.35, 0.5, 0.75); }},
    {FilterTypes::VIGNETTE,
     [](Bitmap& b) {
         ImageProcessing::vignette(b, {0, 0}, {0, 0.5}, {50, 255});
     }},
    {FilterTypes::VIGNETTE_STRONG,
     [](Bitmap& b) {
         ImageProcessing::vignette(b, {0, 0}, {0, 1}, {50, 120});
     }},
    {FilterTypes::LOW_SATURATION, [](Bitmap& b) { ImageProcessing::lowSaturation(b, b); }},
    {FilterTypes::RED_POP, [](Bitmap& b) { ImageProcessing::popRed(b, b); }},
    {FilterTypes::DARK_POP, [](Bitmap& b) { ImageProcessing::popPurple(b, b); }},
    {FilterTypes::BLUE_POP, [](Bitmap& b) { ImageProcessing::popBlue(b, b); }},
    {FilterTypes::DEEP_PURPLE, [](Bitmap& b) { ImageProcessing::popYellow(b, b); }},
    {FilterTypes::GREEN_TINT, [](Bitmap& b) { ImageProcessing::popGreen(b, b); }},
}};

} // namespace

void FilterTypes::applyFilter(const QString& filter, platform::Bitmap& source) {
    // Runs before the lookup, so "Normal", which has no row, still ends up grey; "Green Pop" is
    // greyed here and then handed to popRed.
    if (filter != LOW_SATURATION) ImageProcessing::blackAndWhite(source, source);
    for (const FilterOperation& operation : kOperations) {
        if (operation.name == filter) {
            operation.run(source);
            return;
        }
    }
}

} // namespace app
