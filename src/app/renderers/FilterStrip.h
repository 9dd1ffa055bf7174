#pragma once

#include "app/lib/view/SizableView.h"
#include "platform/display/Sprite.h"
#include "platform/display/TextField.h"
#include "platform/events/EventDispatcher.h"
#include "platform/raster/Bitmap.h"
#include "platform/scroll/TouchScroller.h"
#include "platform/time/Scheduler.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace platform {
class MouseEvent;
}

namespace app {

class Image;

// The sideways row of filter thumbnails, one per background filter, each the
// current picture through that filter with the filter's name over it. The row
// scrolls under the finger (and under the wheel); a tap picks a filter, which
// is then marked with a white inner glow, and 1 ms later the strip raises a
// ChangeEvent "changed" with the name.
//
// Every new picture rebuilds all twelve thumbnails and keeps the selected
// name. Without a picture the strip shows the twelve frames over plain grey,
// so that a filter can still be picked.
class FilterStrip : public SizableView {
public:
    static inline const QString kAsset = QStringLiteral("ui/OptionsPanelFilterStripAssets");
    static inline const QString kTitle = QStringLiteral("Background Filters");
    static constexpr int kDefaultImageWidth = 100;
    static constexpr int kDefaultImageHeight = 60;
    // The row stands this far below the strip's top, under the title.
    static constexpr double kContentTop = 25;
    static constexpr double kChangeDelayMs = 1;
    // The label stands this far into its thumbnail and is this much narrower.
    static constexpr double kLabelInset = 10;
    static constexpr double kLabelSize = 14;
    // What stands in for a missing picture.
    static constexpr std::uint32_t kNoPictureColor = 0xFF808080;

    static const std::array<QString, 12>& effectsList();

    FilterStrip();
    ~FilterStrip() override;

    int imageWidth() const { return _imageWidth; }
    int imageHeight() const { return _imageHeight; }
    // The thumbnail frame; takes effect with the next picture.
    void setImageSize(int width, int height);

    // Builds the thumbnails from `picture`, which is only read. Null (or an
    // empty bitmap) builds them over plain grey.
    void setSource(const platform::Bitmap* picture);

    // Empty until the first picture, which selects "Normal" unless a name was set.
    const QString& currentType() const { return _currentType; }
    // Marks the thumbnail of that name; raises nothing.
    void setCurrentType(const QString& name);
    // Scrolls the selected thumbnail to the row's left end, at once.
    void updatePosition();

    // The frame's height plus the row's offset below the title: what the strip shows.
    double height() const override;
    void updateLayout() override;

    // In the order of effectsList().
    const std::vector<std::shared_ptr<Image>>& thumbnails() const { return _thumbnails; }
    const std::vector<std::shared_ptr<platform::TextField>>& labels() const { return _labels; }
    const std::shared_ptr<platform::TextField>& titleText() const { return _titleText; }
    const std::shared_ptr<platform::Sprite>& content() const { return _content; }
    platform::TouchScroller& scroller() { return _scroller; }
    // The x of the marked thumbnail, kept when a name marks none.
    double selectedPosition() const { return _selectedPosition; }

    // Scrolls the row as a wheel report over it does.
    void scrollByWheel(const platform::MouseEvent& wheel);

private:
    void clearThumbnails();
    void addThumbnail(const QString& name, platform::BitmapPtr pixels, double x);
    void tapped(const QString& name);
    void markSelection();
    void wheeled(platform::MouseEvent& wheel);

    int _imageWidth = kDefaultImageWidth;
    int _imageHeight = kDefaultImageHeight;
    QString _currentType;
    double _selectedPosition = 0;

    std::shared_ptr<platform::TextField> _titleText;
    std::shared_ptr<platform::Sprite> _content;
    platform::TouchScroller _scroller;
    std::vector<std::shared_ptr<Image>> _thumbnails;
    std::vector<std::shared_ptr<platform::TextField>> _labels;
    std::vector<platform::ListenerConnection> _thumbnailTaps;
    platform::ListenerConnection _wheel;
    platform::ScopedTimer _pendingChange;
};

} // namespace app
