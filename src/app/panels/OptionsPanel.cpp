/*
 * Builds the side panel of brush, image and smart brush controls as one scrolling column, and
 * shows a live disc of the brush size while its slider moves. The constructor creates the
 * controls, connects the listeners and stacks the column once; updateLayout() later fits only
 * widths, scales and the scroll area, so vertical positions stay as buildColumn() left them.
 * Presses stop at the controls that drag by themselves, so the scroll pane around them does not
 * take them too. Wheel reports pass a capture listener first, which decides whether the column or
 * the filter strip gets them.
 */
#include "app/panels/OptionsPanel.h"

#include "app/lib/components/Slider.h"
#include "app/lib/components/Toggle.h"
#include "app/lib/events/ChangeEvent.h"
#include "app/panels/BrushSelector.h"
#include "app/renderers/FilterStrip.h"
#include "platform/assets/SvgAsset.h"
#include "platform/display/BitmapFilter.h"
#include "platform/display/Runtime.h"
#include "platform/display/Stage.h"
#include "platform/events/MouseEvent.h"
#include "platform/scroll/WheelScroll.h"

#include <algorithm>

namespace app {
namespace {

// Makes a measured size fit to divide by: zero, a negative size and NaN (the comparison is false
// for it) all give 1, so the scales worked out in updateLayout() stay finite even for empty
// artwork.
double positive(double size) {
    return size > 0 ? size : 1;
}

struct Header {
    std::shared_ptr<platform::Sprite> root;
    platform::DisplayObjectPtr bg;
};

// Artwork without a "bg" part gets an empty sprite that is not added to the root. The width code
// can then scale it like any other: its width of 0 is stored as 1 by positive(), and nothing is
// drawn.
Header makeHeader(const QString& asset) {
    const platform::AssetInstance artwork = platform::SvgAsset::load(asset)->instantiate();
    Header header{artwork.root(), artwork.part(QStringLiteral("bg"))};
    if (!header.bg) header.bg = std::make_shared<platform::Sprite>();
    header.root->setMouseChildren(false);
    return header;
}

// Ends a press at the object it is connected to. On the strip and the toggle that keeps it from
// the scroll pane around them; on the panel itself it keeps it from whatever lies behind or above
// the panel.
void stopPress(platform::Event& press) {
    press.stopPropagation();
}

} // namespace

OptionsPanel::OptionsPanel()
    : _content(std::make_shared<platform::Sprite>())
    , _brushSelector(std::make_shared<BrushSelector>())
    , _filterSelector(std::make_shared<FilterStrip>())
    , _selectColourToggle(std::make_shared<Toggle>())
    , _scrollPane(std::make_shared<platform::TouchScrollPane>(platform::ScrollDirection::Vertical))
    , _sizeIndicator(std::make_shared<platform::Sprite>()) {
    _bg = platform::SvgAsset::load(kAsset)->instantiate().sprite(QStringLiteral("bg"));
    // Measured before any scale is set, since updateLayout() divides by it each time: artwork 400
    // wide in a panel 300 wide gets the scale 0.75. The header widths below are taken for the same
    // reason.
    _bgArtworkSize = QSizeF(positive(_bg->width()), positive(_bg->height()));

    Header brush = makeHeader(kBrushHeaderAsset);
    Header image = makeHeader(kImageHeaderAsset);
    Header smart = makeHeader(kSmartHeaderAsset);
    _brushHeader = brush.root;
    _brushHeaderBg = brush.bg;
    _brushHeaderBgWidth = positive(_brushHeaderBg->width());
    _imageHeader = image.root;
    _imageHeaderBg = image.bg;
    _imageHeaderBgWidth = positive(_imageHeaderBg->width());
    _smartHeader = smart.root;
    _smartHeaderBg = smart.bg;
    _smartHeaderBgWidth = positive(_smartHeaderBg->width());

    _sizeSlider = makeSlider(kSizeLabel);
    _hardnessSlider = makeSlider(kHardnessLabel);
    _colorSlider = makeSlider(kColorLabel);
    _tintSlider = makeSlider(kTintLabel);
    _contrastSlider = makeSlider(kContrastLabel);
    _blurSlider = makeSlider(kBlurLabel);
    _toleranceSlider = makeSlider(kToleranceLabel);
    _selectColourToggle->setLabel(kSelectColourLabel);

    _content->addChild(_brushHeader);
    _content->addChild(_imageHeader);
    _content->addChild(_brushSelector);
    _content->addChild(_filterSelector);
    for (const auto& slider : sliders())
        _content->addChild(slider);
    _content->addChild(_smartHeader);
    _content->addChild(_toleranceSlider);
    _content->addChild(_selectColourToggle);

    // Each control is drawn once and then reused while another one changes:
    // a slider's drag repaints the whole screen every frame, with the canvas
    // under the panel changing too.
    for (const auto& control : _content->children())
        control->setCacheAsBitmap(true);
    _bg->setCacheAsBitmap(true);

    _scrollPane->setContent(_content);
    drawIndicator();
    // Later children are drawn on top, so the indicator covers the controls. It belongs to the
    // panel and not to the scrolled content, which is why sizeChanged() has to convert the knob's
    // position.
    addChild(_bg);
    addChild(_scrollPane);
    addChild(_sizeIndicator);

    _listeners.push_back(connect(platform::MouseEvent::MOUSE_DOWN, stopPress));
    _listeners.push_back(_filterSelector->connect(platform::MouseEvent::MOUSE_DOWN, stopPress));
    _listeners.push_back(_selectColourToggle->connect(platform::MouseEvent::MOUSE_DOWN, stopPress));
    for (const auto& slider : columnSliders())
        _listeners.push_back(slider->connect(platform::MouseEvent::MOUSE_DOWN,
                                             [this](platform::Event& press) { sliderPressed(press); }));
    // Made before any mediator listens, so the indicator follows first.
    _listeners.push_back(_sizeSlider->connect<ChangeEvent>(
        ChangeEvent::CHANGED, [this](ChangeEvent& changed) { sizeChanged(changed.newValue.toDouble()); }));
    // Takes the reports that bubble up to the panel; the capture listener below sees each report
    // on its way down, before the controls do.
    _listeners.push_back(connect<platform::MouseEvent>(
        platform::MouseEvent::MOUSE_WHEEL, [this](platform::MouseEvent& wheel) { wheeled(wheel); }));
    _listeners.push_back(connect<platform::MouseEvent>(
        platform::MouseEvent::MOUSE_WHEEL, [this](platform::MouseEvent& wheel) { wheelCaptured(wheel); },
        true));

    // Comes last because it reads the controls' heights, so they must exist with their labels set.
    buildColumn();
}

OptionsPanel::~OptionsPanel() = default;

std::shared_ptr<Slider> OptionsPanel::makeSlider(const QString& label) {
    auto slider = std::make_shared<Slider>();
    slider->setLabelLeft(label);
    return slider;
}

// The sliders above the smart brush section, in column order. The tolerance slider is left out
// because the constructor adds it after its own header; what must reach it too goes through
// columnSliders().
std::array<std::shared_ptr<Slider>, 6> OptionsPanel::sliders() const {
    return {_sizeSlider, _hardnessSlider, _colorSlider, _tintSlider, _contrastSlider, _blurSlider};
}

std::array<std::shared_ptr<Slider>, 7> OptionsPanel::columnSliders() const {
    return {_sizeSlider,     _hardnessSlider, _colorSlider,    _tintSlider,
            _contrastSlider, _blurSlider,     _toleranceSlider};
}

// Stacks the controls downward; `offset` is where the next one starts and already includes one GAP
// below the last. The brush header stays at y 0.
void OptionsPanel::buildColumn() {
    double offset = _brushHeader->height() + GAP;
    const auto place = [&offset](platform::DisplayObject& control) {
        control.setY(offset);
        offset += control.height() + GAP;
    };
    place(*_brushSelector);
    place(*_sizeSlider);
    place(*_hardnessSlider);
    // With a GAP of 10, an offset of 300 and a header 40 high, the header sits at 320, 30 below
    // the last control, and the next offset is 370, 10 below the header's end.
    _imageHeader->setY(offset + 2 * GAP);
    offset += _imageHeader->height() + 3 * GAP;
    _filterSelector->setY(offset);
    // A fixed room instead of the strip's height: the column is stacked in the constructor, before
    // the strip has been given a size or a picture.
    offset += kStripRoom + GAP;
    place(*_colorSlider);
    place(*_tintSlider);
    place(*_contrastSlider);
    place(*_blurSlider);
    // The smart brush section, spaced like the image section.
    _smartHeader->setY(offset + 2 * GAP);
    offset += _smartHeader->height() + 3 * GAP;
    place(*_toleranceSlider);
    place(*_selectColourToggle);
}

void OptionsPanel::drawIndicator() {
    // Centred on its origin, which is placed on the knob.
    platform::Graphics& g = _sizeIndicator->graphics();
    g.beginFill(0xFFFFFF);
    g.drawCircle(0, 0, kIndicatorRadius);
    g.endFill();
    platform::Shadow shadow;
    shadow.distance = 6;
    shadow.angle = 45;
    shadow.color = 0xFFFFFF;
    shadow.alpha = 0.3;
    shadow.blurX = 8;
    shadow.blurY = 8;
    shadow.strength = 1;
    shadow.quality = 3;
    _sizeIndicator->setFilters({shadow});
    // The disc lies over the knob being dragged, so it must not take the pointer from it.
    _sizeIndicator->setMouseEnabled(false);
    _sizeIndicator->setMouseChildren(false);
    _sizeIndicator->setVisible(false);
}

void OptionsPanel::setSourceData(const platform::Bitmap* picture) {
    _filterSelector->setImageSize(kThumbnailWidth, kThumbnailHeight);
    _filterSelector->setSource(picture);
    // A new picture starts with the column scrolled back to its top.
    _scrollPane->setVerticalScrollPosition(0);
}

void OptionsPanel::updateLayout() {
    // In a narrow window the minimum wins, so the panel can take more than its share of the width.
    const double w = std::max(viewWidth() * kWidthShare, kMinWidth);
    _bg->setScaleX(w / _bgArtworkSize.width());
    _bg->setScaleY(viewHeight() / _bgArtworkSize.height());
    _brushHeaderBg->setScaleX(w / _brushHeaderBgWidth);
    _imageHeaderBg->setScaleX(w / _imageHeaderBgWidth);
    _smartHeaderBg->setScaleX(w / _smartHeaderBgWidth);
    _scrollPane->setSize(w, viewHeight());

    platform::Graphics& g = _content->graphics();
    // Cleared before measuring: the rectangle of the last layout would otherwise count as column,
    // and each layout would add another kColumnTail to the height.
    g.clear();
    const double columnHeight = _content->getBounds(_content.get()).bottom();
    // Fully transparent: it shows nothing but stretches the content to the panel's width and past
    // the last control.
    g.beginFill(0x000000, 0);
    g.drawRect(0, 0, w, columnHeight + kColumnTail);
    g.endFill();

    _filterSelector->setSize(static_cast<int>(w - kStripInset), viewHeight());
    _filterSelector->setX(kControlX);
    for (const auto& slider : columnSliders()) {
        slider->setWidth(w - kSliderInset);
        slider->setX(kControlX);
        // The slider's own caption box is narrower than the longer labels.
        slider->titleText()->setWidth(w - kSliderInset);
    }
    _selectColourToggle->setWidth(w - kSliderInset);
    _selectColourToggle->setX(kControlX);
    _brushSelector->setX(kControlX);
    // Last, so that the pane sees the content with its new sizes.
    _scrollPane->update();
}

void OptionsPanel::sliderPressed(platform::Event& press) {
    // The slider's own drag has started by now; the column must not scroll.
    press.stopPropagation();
    platform::Stage* stage = this->stage();
    if (!stage) return;
    // Listens on the stage because the pointer may be released away from the slider. The
    // connection drops itself at the first release, and a new press replaces one still waiting.
    // Every slider of the column comes through here; for those that never showed the disc, hiding
    // it only sets values that already hold.
    _releaseHidesIndicator = stage->connect(platform::MouseEvent::MOUSE_UP, [this](platform::Event&) {
        _releaseHidesIndicator.disconnect();
        hideIndicator();
    });
}

// Scales the disc for the new value, moves it onto the knob and shows it at the first change of a
// drag. With the panel drawn at scale 2, a wanted scale of 1 is set as 0.5.
void OptionsPanel::sizeChanged(double value) {
    // The main view draws the panel at the view scale; undoing it here makes
    // the disc's radius on screen the brush's.
    _sizeIndicator->setScale((kIndicatorMinScale + kIndicatorScalePerValue * value) / scaleX());
    // Centred on the knob, on the track's line.
    const QPointF knob(_sizeSlider->trackWidth() * value, _sizeSlider->trackMiddleY());
    // By way of global coordinates, as the slider moves with the scrolled content and the disc
    // does not. On a track 200 wide, the value 0.35 puts the knob at x 70 in the slider.
    const QPointF centre = globalToLocal(_sizeSlider->localToGlobal(knob));
    _sizeIndicator->setPosition(centre.x(), centre.y());
    if (!_sizeIndicator->visible()) showIndicator();
}

void OptionsPanel::showIndicator() {
    for (const auto& child : _content->children())
        child->setAlpha(kDimmed);
    // The size slider is one of the children just dimmed, so it is brought back after the loop.
    // Its caption is emptied until hideIndicator() sets it again.
    _sizeSlider->setAlpha(1);
    _sizeIndicator->setAlpha(1);
    _sizeIndicator->setVisible(true);
    _sizeSlider->setLabelLeft({});
}

void OptionsPanel::hideIndicator() {
    for (const auto& child : _content->children())
        child->setAlpha(1);
    _sizeSlider->setAlpha(1);
    _sizeIndicator->setVisible(false);
    _sizeSlider->setLabelLeft(kSizeLabel);
}

// Compares the area under the pointer with the one the latch answers. If the pointer is over the
// strip but the latch says Column, the column scrolls and the strip does not.
void OptionsPanel::wheelCaptured(platform::MouseEvent& wheel) {
    const auto* target = dynamic_cast<const platform::DisplayObject*>(wheel.target());
    const bool overStrip = _filterSelector->contains(target);
    const WheelArea over = overStrip ? WheelArea::Strip : WheelArea::Column;
    const platform::Runtime* runtime = platform::Runtime::current();
    const WheelArea latched =
        _wheelLatch.claim(over, {wheel.stageX, wheel.stageY}, runtime ? runtime->now() : 0);
    if (latched == over) return; // the report goes its own way
    // Stopped on its way down, so that neither the control under the pointer nor wheeled() scrolls
    // for the same report.
    wheel.stopPropagation();
    if (latched == WheelArea::Column)
        _scrollPane->scrollBy(platform::wheelDistance(wheel));
    else
        _filterSelector->scrollByWheel(wheel);
}

void OptionsPanel::wheeled(platform::MouseEvent& wheel) {
    wheel.stopPropagation();
    _scrollPane->scrollBy(platform::wheelDistance(wheel));
}

} // namespace app
