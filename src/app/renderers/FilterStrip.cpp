/*
 * Scales one picture down to a thumbnail base, runs a copy of it through each background filter
 * and lays the results out as a row that scrolls sideways. setSource rebuilds the row and can be
 * called again for each new picture; the selected name outlives the rebuild because it is kept
 * apart from the thumbnails. A tap and an outside call both select through setCurrentType, but
 * only a tap goes on to raise the change event. Marking a thumbnail also stores its x, which
 * updatePosition later turns into a scroll position, so a name has to be marked before the row is
 * scrolled to it.
 */
#include "app/renderers/FilterStrip.h"

#include "app/data/FilterTypes.h"
#include "app/lib/components/Image.h"
#include "app/lib/events/ChangeEvent.h"
#include "platform/assets/SvgAsset.h"
#include "platform/display/BitmapFilter.h"
#include "platform/display/Runtime.h"
#include "platform/events/MouseEvent.h"
#include "platform/raster/BitmapDraw.h"
#include "platform/raster/Resample.h"
#include "platform/scroll/WheelScroll.h"

#include <QDebug>

#include <algorithm>
#include <cstdint>

namespace app {
namespace {

// The size of the picture scaled to cover a frame: one side is the frame's,
// the other at least as long, the fraction cut. Worked out in integers so
// that the side that sets the scale comes out exactly at the frame's.
QSize coverSize(QSize picture, QSize frame) {
    const std::int64_t pw = picture.width();
    const std::int64_t ph = picture.height();
    // Cross-multiplied test of whether the picture is relatively wider than the frame. A 400 x 300
    // picture in a 140 x 110 frame gives 44000 >= 42000, so the height is fixed at 110 and the
    // width becomes 400 * 110 / 300 = 146. A 300 x 400 picture fails the test and becomes 140 x
    // 186. The 64-bit sides keep the products from overflowing. The picture's sides must not be 0,
    // which setSource ensures by checking for an empty bitmap first.
    if (frame.height() * pw >= frame.width() * ph)
        return {static_cast<int>(pw * frame.height() / ph), frame.height()};
    return {frame.width(), static_cast<int>(ph * frame.width() / pw)};
}

// The picture scaled to cover `size` (one uniform scale, the longer side cut
// at the far edge) over opaque white, smoothly.
platform::BitmapPtr scaledPicture(const platform::Bitmap& picture, QSize size) {
    auto base = platform::Bitmap::createShared(std::max(size.width(), 1), std::max(size.height(), 1), true,
                                               0xFFFFFFFFu);
    if (!base) {
        qWarning().noquote() << "[FilterStrip] No thumbnail base:" << base.error();
        return nullptr;
    }
    // The resampler averages what a thumbnail pixel covers, so fine detail
    // shrinks to its mean instead of moiré; the result is laid on white.
    auto scaled = platform::resample(picture, (*base)->rect().size());
    if (!scaled) {
        qWarning().noquote() << "[FilterStrip] No thumbnail:" << scaled.error();
        return nullptr;
    }
    // Drawing over the white base, instead of returning the resampled bitmap itself, turns
    // transparent parts of the picture white before the filters see them.
    if (const platform::Status drawn = platform::draw(**scaled, **base, platform::DrawOptions{}); !drawn) {
        qWarning().noquote() << "[FilterStrip] No thumbnail:" << drawn.error();
        return nullptr;
    }
    return std::move(*base);
}

platform::TextFormat labelFormat() {
    platform::TextFormat format;
    format.font = QStringLiteral("Arial");
    format.size = FilterStrip::kLabelSize;
    format.bold = true;
    format.color = 0xFFFFFF;
    return format;
}

platform::FilterList labelShadow() {
    platform::Shadow shadow;
    shadow.distance = 4;
    shadow.angle = 45;
    shadow.color = 0x000000;
    shadow.blurX = 4;
    shadow.blurY = 4;
    shadow.strength = 1;
    return {shadow};
}

platform::FilterList selectionMark() {
    platform::Shadow glow = platform::Shadow::glow();
    glow.color = 0xFFFFFF;
    glow.alpha = 1;
    glow.blurX = 5;
    glow.blurY = 5;
    glow.strength = 3;
    glow.quality = 3;
    glow.inner = true;
    return {glow};
}

} // namespace

// The order here is the order of the row: markSelection pairs names[i] with _thumbnails[i], so
// both must be filled from this one list.
const std::array<QString, 12>& FilterStrip::effectsList() {
    static const std::array<QString, 12> names{
        FilterTypes::NORMAL,         FilterTypes::SEPIA,       FilterTypes::VINTAGE,
        FilterTypes::VINTAGE_STRONG, FilterTypes::VIGNETTE,    FilterTypes::VIGNETTE_STRONG,
        FilterTypes::LOW_SATURATION, FilterTypes::RED_POP,     FilterTypes::DARK_POP,
        FilterTypes::BLUE_POP,       FilterTypes::DEEP_PURPLE, FilterTypes::GREEN_TINT,
    };
    return names;
}

// The scroller is built from _content, so _content has to stay declared ahead of _scroller in the
// class.
FilterStrip::FilterStrip()
    : _titleText(platform::SvgAsset::load(kAsset)->instantiate().textField(QStringLiteral("titleText")))
    , _content(std::make_shared<platform::Sprite>())
    , _scroller(_content) {
    _titleText->setText(kTitle);
    _titleText->setMouseEnabled(false);
    _titleText->setSelectable(false);
    addChild(_titleText);
    addChild(_content);
    _wheel = connect<platform::MouseEvent>(platform::MouseEvent::MOUSE_WHEEL,
                                           [this](platform::MouseEvent& wheel) { wheeled(wheel); });
}

FilterStrip::~FilterStrip() = default;

void FilterStrip::setImageSize(int width, int height) {
    // At least 1 each way, so the cover arithmetic and the grey bitmap never get an empty frame.
    // height() follows the new value at once, while existing thumbnails keep their size until the
    // next setSource.
    _imageWidth = std::max(width, 1);
    _imageHeight = std::max(height, 1);
}

// Empties the row but leaves _currentType and _selectedPosition alone, so the next build can mark
// the same filter again. The fill drawn by updateLayout goes too, which is why setSource ends with
// a layout.
void FilterStrip::clearThumbnails() {
    _thumbnailTaps.clear();
    _thumbnails.clear();
    _labels.clear();
    _content->removeChildren();
    _content->graphics().clear();
}

void FilterStrip::setSource(const platform::Bitmap* picture) {
    clearThumbnails();

    const QSize frame(_imageWidth, _imageHeight);
    platform::BitmapPtr base;
    if (picture && !picture->isEmpty()) {
        base = scaledPicture(*picture, coverSize(picture->rect().size(), frame));
    } else if (auto grey =
                   platform::Bitmap::createShared(frame.width(), frame.height(), true, kNoPictureColor)) {
        base = std::move(*grey);
    }
    if (base) {
        const auto& names = effectsList();
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The filter changes pixels in place, so each one gets its own copy and the picture is
            // resampled just once for the whole row.
            platform::BitmapPtr thumbnail = base->cloneShared();
            FilterTypes::applyFilter(names[i], *thumbnail);
            // Steps by the thumbnail's real width, which can exceed the frame's, plus a one-pixel
            // gap. With thumbnails 146 wide the third starts at 2 * 147 = 294.
            const double x = static_cast<double>(i) * (thumbnail->width() + 1);
            addThumbnail(names[i], std::move(thumbnail), x);
        }
    }

    _scroller.refresh();
    if (_currentType.isEmpty()) _currentType = FilterTypes::NORMAL;
    // Has to follow the loop above, since it can only mark thumbnails that already exist.
    markSelection();
    updateLayout();
}

void FilterStrip::addThumbnail(const QString& name, platform::BitmapPtr pixels, double x) {
    auto image = std::make_shared<Image>();
    image->setBitmapData(std::move(pixels));
    image->setPosition(x, 0);
    _content->addChild(image);
    _thumbnailTaps.push_back(
        image->connect(platform::MouseEvent::CLICK, [this, name](platform::Event&) { tapped(name); }));
    _thumbnails.push_back(std::move(image));

    auto label = std::make_shared<platform::TextField>();
    label->setTextFormat(labelFormat());
    label->setText(name);
    label->setWidth(_imageWidth - kLabelInset);
    label->setHeight(label->textHeight() + 2 * platform::TextField::kGutter);
    label->setPosition(x + kLabelInset, kLabelInset);
    // The label lies over the image, so it must let the mouse through for a click on the name to
    // reach the image's tap listener.
    label->setMouseEnabled(false);
    label->setSelectable(false);
    label->setFilters(labelShadow());
    _content->addChild(label);
    _labels.push_back(std::move(label));
}

void FilterStrip::setCurrentType(const QString& name) {
    // Before the first picture there is nothing to mark; the name is just stored, and setSource
    // marks it once the row is built.
    _currentType = name;
    markSelection();
}

void FilterStrip::markSelection() {
    const auto& names = effectsList();
    for (std::size_t i = 0; i < _thumbnails.size(); ++i) {
        Image& thumbnail = *_thumbnails[i];
        if (names[i] == _currentType) {
            thumbnail.setFilters(selectionMark());
            _selectedPosition = thumbnail.x();
        } else {
            // Every thumbnail that does not match has its filters reset, which takes the glow off
            // the previous choice. A name outside the list therefore leaves the row unmarked.
            thumbnail.setFilters({});
        }
    }
}

void FilterStrip::tapped(const QString& name) {
    // A click that arrives while the row is scrolling belongs to the drag and must not pick a
    // filter.
    if (_scroller.isScrolling()) return;
    setCurrentType(name);
    platform::Runtime* runtime = platform::Runtime::current();
    // Without a runtime there is no scheduler: the thumbnail is marked, but no change is raised.
    if (!runtime) return;
    platform::Scheduler& scheduler = runtime->scheduler();
    // The callback uses this, so its timer is held in a member of the strip. The name is captured
    // by value and stays right even if the row is rebuilt meanwhile. Tapping the filter that is
    // already selected raises the event as well.
    _pendingChange = platform::ScopedTimer(scheduler, scheduler.setTimeout(
                                                          [this, name] {
                                                              ChangeEvent changed(ChangeEvent::CHANGED, name);
                                                              dispatchEvent(changed);
                                                          },
                                                          kChangeDelayMs));
}

void FilterStrip::updatePosition() {
    // The scroller takes a share of the scrollable distance, not pixels. With content 1763 wide, a
    // view of 300 and the mark at 294, that is 294 / 1463, about 0.2. The view's width enters into
    // it, so the strip should have its size before this is called.
    _scroller.scrollToFraction(_selectedPosition / (_scroller.contentWidth() - viewWidth()));
}

double FilterStrip::height() const {
    return _imageHeight + _content->y();
}

void FilterStrip::updateLayout() {
    _scroller.setViewport(QRectF(0, 0, viewWidth(), height()));
    _content->setY(kContentTop);
    platform::Graphics& g = _content->graphics();
    g.clear();
    // Alpha 0 keeps the fill unseen while giving the row's sprite an area as wide as the view,
    // even when it holds no thumbnails. Clearing first keeps fills from earlier layouts, perhaps
    // wider ones, from piling up.
    g.beginFill(0x000000, 0);
    g.drawRect(0, 0, viewWidth(), height() + 5);
    g.endFill();
    _scroller.refresh();
}

void FilterStrip::wheeled(platform::MouseEvent& wheel) {
    // The column around the strip must not scroll as well.
    wheel.stopPropagation();
    // The scrolling is a separate public method so that it can also be driven by a wheel event
    // that did not come through this listener, without stopping that event.
    scrollByWheel(wheel);
}

void FilterStrip::scrollByWheel(const platform::MouseEvent& wheel) {
    const QPointF distance = platform::wheelDistance(wheel);
    // Both axes are added, so an ordinary vertical wheel moves the sideways row: a distance of (0,
    // 30) shifts it by 30, just as (30, 0) does.
    _scroller.setScrollPosition(_scroller.scrollPosition() + distance.x() + distance.y());
}

} // namespace app
