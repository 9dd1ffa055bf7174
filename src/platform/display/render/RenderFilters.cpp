#include "platform/display/render/RenderFilters.h"

#include "platform/display/DisplayObject.h"
#include "platform/display/render/RenderTree.h"
#include "platform/raster/BoxBlur.h"
#include "platform/raster/Shadow.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Blur amounts are cut here when reckoning how far a blur reaches, as the
// raster's glows and shadows cut theirs; no picture is ever that large.
constexpr double kMaxReckonedAmount = 1.0e6;
// How far filters may reach, per side: well inside an int, however many filters.
constexpr int kMaxReach = 1 << 26;

int cappedSum(int a, int b) {
    return static_cast<int>(std::min<long long>(static_cast<long long>(a) + b, kMaxReach));
}

QMargins cappedSum(const QMargins& a, const QMargins& b) {
    return {cappedSum(a.left(), b.left()), cappedSum(a.top(), b.top()), cappedSum(a.right(), b.right()),
            cappedSum(a.bottom(), b.bottom())};
}

QMargins blurExtent(const BlurFilter& f) {
    // Each pass reaches half its window (rounded up) beyond the last.
    auto reach = [&](double amount) {
        if (!(amount >= 1)) return 0;
        return blurPassesOf(f.quality) *
               static_cast<int>(std::ceil(std::min(amount, kMaxReckonedAmount) / 2));
    };
    const int x = reach(f.blurX);
    const int y = reach(f.blurY);
    return {x, y, x, y};
}

struct ExtentOf {
    QMargins operator()(const BlurFilter& f) const { return blurExtent(f); }
    QMargins operator()(const Shadow& f) const { return f.extent(); }
};

// An inner glow or shadow grows nothing, but reaches inwards as far as the
// outer one would reach outwards: that far from an edge, pixels feel it.
struct InfluenceOf {
    QMargins operator()(const BlurFilter& f) const { return blurExtent(f); }
    QMargins operator()(Shadow f) const {
        f.inner = false;
        return f.extent();
    }
};

template <typename Reach>
QMargins listReach(const FilterList& filters) {
    QMargins total;
    for (const auto& filter : filters)
        total = cappedSum(total, std::visit(Reach{}, filter));
    return total;
}

template <typename Reach>
QMargins subtreeReach(const DisplayObject& object) {
    // A child's glow is spread further by the filters of the objects around it.
    QMargins children;
    forEachDrawnChild(object, [&](const DisplayObject& child) {
        if (!child.visible() || child.maskedObject()) return;
        const QMargins reach = subtreeReach<Reach>(child);
        children =
            QMargins(std::max(children.left(), reach.left()), std::max(children.top(), reach.top()),
                     std::max(children.right(), reach.right()), std::max(children.bottom(), reach.bottom()));
    });
    return cappedSum(listReach<Reach>(object.filters()), children);
}

struct Apply {
    Bitmap& pixels;

    Status operator()(const BlurFilter& f) const {
        for (int pass = 0; pass < blurPassesOf(f.quality); ++pass) {
            Status blurred = applyBoxBlur(pixels, static_cast<float>(f.blurX), static_cast<float>(f.blurY));
            if (!blurred) return blurred;
        }
        return {};
    }
    Status operator()(const Shadow& f) const {
        return applyShadow(pixels, pixels.rect(), pixels, QPoint(0, 0), f);
    }
};

} // namespace

QMargins filterExtent(const FilterList& filters) {
    return listReach<ExtentOf>(filters);
}

QMargins subtreeFilterExtent(const DisplayObject& object) {
    return subtreeReach<ExtentOf>(object);
}

QMargins subtreeFilterInfluence(const DisplayObject& object) {
    return subtreeReach<InfluenceOf>(object);
}

Status applyFilters(QImage& picture, const FilterList& filters) {
    if (filters.empty() || picture.isNull()) return {};
    // The filters work on the runtime's unpremultiplied bitmaps.
    auto pixels = Bitmap::fromImage(picture, true);
    if (!pixels) return Status::failure(pixels.error());
    for (const auto& filter : filters) {
        Status applied = std::visit(Apply{*pixels}, filter);
        if (!applied) return applied;
    }
    QImage result = pixels->premultiplied();
    if (result.isNull())
        return Status::failure(QStringLiteral("out of memory converting a filtered picture"));
    picture = std::move(result);
    return {};
}

} // namespace platform
