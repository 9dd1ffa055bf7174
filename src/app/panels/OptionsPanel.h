#pragma once

#include "app/lib/events/WheelLatch.h"
#include "app/lib/view/SizableView.h"
#include "platform/display/Sprite.h"
#include "platform/events/EventDispatcher.h"
#include "platform/raster/Bitmap.h"
#include "platform/scroll/TouchScrollPane.h"

#include <QSizeF>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace platform {
class MouseEvent;
}

namespace app {

class BrushSelector;
class FilterStrip;
class Slider;
class Toggle;

// The side panel in which the brush and the look of the picture are set: one
// column that scrolls up and down, with the brush section (brush selector,
// brush size, edge softening) and the image section (filter strip, colour
// enhancement, colour shift, background contrast, background blur), then the
// smart brush section (colour tolerance, the one-tap colour selection switch).
//
// Presses stop at the panel; presses on the strip and the sliders stop there,
// so that only the column's empty places start a scroll of the column. While
// the size slider is dragged a white disc shows the brush's size on screen over
// the slider's knob, and the rest of the column is dimmed.
//
// The panel is made once, with its brush selector, whose round brush every new
// photo takes before the panel has ever been opened.
class OptionsPanel : public SizableView {
public:
    static inline const QString kAsset = QStringLiteral("ui/OptionsPanelAssets");
    static inline const QString kBrushHeaderAsset = QStringLiteral("ui/OptionsPanelBrushHeaderAssets");
    static inline const QString kImageHeaderAsset = QStringLiteral("ui/OptionsPanelImageHeaderAssets");
    static inline const QString kSmartHeaderAsset = QStringLiteral("ui/OptionsPanelSmartHeaderAssets");

    static inline const QString kSizeLabel = QStringLiteral("Brush Size");
    static inline const QString kHardnessLabel = QStringLiteral("Brush Edge Softening");
    static inline const QString kColorLabel = QStringLiteral("Color Enhancement");
    static inline const QString kTintLabel = QStringLiteral("Color Shift");
    static inline const QString kContrastLabel = QStringLiteral("Background Contrast");
    static inline const QString kBlurLabel = QStringLiteral("Background Blur");
    static inline const QString kToleranceLabel = QStringLiteral("Colour Tolerance");
    static inline const QString kSelectColourLabel = QStringLiteral("Select Colour");

    // The column's spacing unit.
    static constexpr double GAP = 10;
    static constexpr int kThumbnailWidth = 140;
    static constexpr int kThumbnailHeight = 110;
    // The room the column keeps for the strip, whatever the strip reports.
    static constexpr double kStripRoom = 145;
    static constexpr double kMinWidth = 300;
    static constexpr double kWidthShare = 0.45;
    // The column scrolls this far beyond its last control.
    static constexpr double kColumnTail = 25;
    static constexpr double kControlX = 20;
    static constexpr double kStripInset = 50;
    static constexpr double kSliderInset = 55;

    static constexpr double kIndicatorRadius = 35;
    static constexpr double kIndicatorMinScale = 0.15;
    static constexpr double kIndicatorScalePerValue = 1.75;
    static constexpr double kDimmed = 0.5;

    OptionsPanel();
    ~OptionsPanel() override;

    // The picture the strip's thumbnails are made from (only read); the
    // column goes back to its top.
    void setSourceData(const platform::Bitmap* picture);

    void updateLayout() override;

    const std::shared_ptr<BrushSelector>& brushSelector() const { return _brushSelector; }
    const std::shared_ptr<FilterStrip>& filterSelector() const { return _filterSelector; }
    const std::shared_ptr<Slider>& sizeSlider() const { return _sizeSlider; }
    const std::shared_ptr<Slider>& hardnessSlider() const { return _hardnessSlider; }
    const std::shared_ptr<Slider>& colorSlider() const { return _colorSlider; }
    const std::shared_ptr<Slider>& tintSlider() const { return _tintSlider; }
    const std::shared_ptr<Slider>& contrastSlider() const { return _contrastSlider; }
    const std::shared_ptr<Slider>& blurSlider() const { return _blurSlider; }
    const std::shared_ptr<Slider>& toleranceSlider() const { return _toleranceSlider; }
    const std::shared_ptr<Toggle>& selectColourToggle() const { return _selectColourToggle; }
    // Top to bottom: size, hardness, colour, tint, contrast, blur.
    std::array<std::shared_ptr<Slider>, 6> sliders() const;

    const std::shared_ptr<platform::Sprite>& bg() const { return _bg; }
    const std::shared_ptr<platform::Sprite>& content() const { return _content; }
    const std::shared_ptr<platform::Sprite>& brushHeader() const { return _brushHeader; }
    const std::shared_ptr<platform::Sprite>& imageHeader() const { return _imageHeader; }
    const std::shared_ptr<platform::Sprite>& smartHeader() const { return _smartHeader; }
    platform::TouchScrollPane& scrollPane() { return *_scrollPane; }
    const std::shared_ptr<platform::Sprite>& sizeIndicator() const { return _sizeIndicator; }

private:
    std::shared_ptr<Slider> makeSlider(const QString& label);
    // The six above and the tolerance slider, top to bottom.
    std::array<std::shared_ptr<Slider>, 7> columnSliders() const;
    void buildColumn();
    void drawIndicator();
    void sizeChanged(double value);
    void showIndicator();
    void hideIndicator();
    void sliderPressed(platform::Event& press);
    void wheeled(platform::MouseEvent& wheel);
    // Ahead of the strip and the column: keeps a wheel gesture on the one it started over.
    void wheelCaptured(platform::MouseEvent& wheel);

    std::shared_ptr<platform::Sprite> _bg;
    std::shared_ptr<platform::Sprite> _content;
    std::shared_ptr<platform::Sprite> _brushHeader;
    std::shared_ptr<platform::Sprite> _imageHeader;
    std::shared_ptr<platform::DisplayObject> _brushHeaderBg;
    std::shared_ptr<platform::DisplayObject> _imageHeaderBg;
    std::shared_ptr<platform::Sprite> _smartHeader;
    std::shared_ptr<platform::DisplayObject> _smartHeaderBg;
    // The artwork's own sizes: stretching goes through the scale, which,
    // unlike a width, comes back from 0.
    QSizeF _bgArtworkSize;
    double _brushHeaderBgWidth = 1;
    double _imageHeaderBgWidth = 1;
    double _smartHeaderBgWidth = 1;
    std::shared_ptr<BrushSelector> _brushSelector;
    std::shared_ptr<FilterStrip> _filterSelector;
    std::shared_ptr<Slider> _sizeSlider;
    std::shared_ptr<Slider> _hardnessSlider;
    std::shared_ptr<Slider> _colorSlider;
    std::shared_ptr<Slider> _tintSlider;
    std::shared_ptr<Slider> _contrastSlider;
    std::shared_ptr<Slider> _blurSlider;
    std::shared_ptr<Slider> _toleranceSlider;
    std::shared_ptr<Toggle> _selectColourToggle;
    std::shared_ptr<platform::TouchScrollPane> _scrollPane;
    std::shared_ptr<platform::Sprite> _sizeIndicator;

    std::vector<platform::ListenerConnection> _listeners;
    enum class WheelArea { Column, Strip };
    WheelLatch<WheelArea> _wheelLatch;
    platform::ListenerConnection _releaseHidesIndicator;
};

} // namespace app
