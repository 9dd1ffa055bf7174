#pragma once

#include "app/lib/components/Image.h"
#include "app/view/ColourSimilarity.h"
#include "app/view/EditViewMask.h"
#include "app/view/EditViewPictures.h"
#include "platform/display/BitmapView.h"
#include "platform/display/Sprite.h"
#include "platform/raster/Bitmap.h"

#include <QString>

#include <memory>

namespace app {

// The canvas's picture layers and what they show, in one container (the
// draw container), bottom to top: the grey layer, the colour layer masked by
// the mask layer, the mask layer, the stroke layer. The pictures come from
// EditViewPictures, the mask and the stroke from EditViewMask.
class EditViewLayers {
public:
    // The mask layer's opacity in red mode, and the stroke layer's.
    static constexpr double EDIT_MASK_ALPHA = 0.5;
    static constexpr double ERASE_MASK_ALPHA = 0.75;

    // `zoomed` is the container the draw container sits in, which red mode
    // makes the target of every press.
    explicit EditViewLayers(platform::Sprite& zoomed);

    // A new working copy, shown whole in colour with an empty mask; or none,
    // which empties the layers. True when there is a picture to show.
    bool setSource(platform::BitmapPtr workingCopy);

    void setFilter(const QString& filter);
    // Whole pixels times the view scale; reading gives the amount truncated.
    int blur() const;
    void setBlur(int amount);
    void setContrast(double contrast);
    void setColor(double color);
    void setTint(double tint);

    // Red mode ("edit mode" on the canvas): the mask itself is shown over the
    // grey layer at half opacity, instead of the colour it reveals.
    bool editMode() const { return _editMode; }
    void setEditMode(bool on);
    void showRedMode();
    void showNormalComposition();

    // Lays the mask and stroke layers over the picture as displayed.
    void positionMask();
    // The grey layer renders from a cached picture while it stays as it is
    // (painting, colour changes), so that those frames put down finished
    // pictures instead of scaling the photo again; while a background slider
    // changes it every frame, the cache would only add a copy, and is off.
    void cacheGreyLayer(bool cache);
    // The pictures fill a view of that size, a quarter view in from the zoomed container's edge.
    void updateLayout(int width, int height);

    EditViewPictures& pictures() { return _pictures; }
    const EditViewPictures& pictures() const { return _pictures; }
    EditViewMask& mask() { return _mask; }
    const EditViewMask& mask() const { return _mask; }
    // The smart brush's view of the working copy, on the mask's grid.
    ColourSimilarity& similarity() { return _similarity; }

    const std::shared_ptr<platform::Sprite>& drawContainer() const { return _drawContainer; }
    const std::shared_ptr<Image>& greyImage() const { return _greyImage; }
    const std::shared_ptr<Image>& image() const { return _image; }
    const std::shared_ptr<platform::BitmapView>& maskBitmap() const { return _maskBitmap; }
    const std::shared_ptr<platform::BitmapView>& eraseBitmap() const { return _eraseBitmap; }

private:
    // The colour layer shows the pictures' colour data once there is one.
    void showColorData();

    platform::Sprite& _zoomed;
    std::shared_ptr<platform::Sprite> _drawContainer;
    std::shared_ptr<Image> _greyImage;
    std::shared_ptr<Image> _image;
    std::shared_ptr<platform::BitmapView> _maskBitmap;
    std::shared_ptr<platform::BitmapView> _eraseBitmap;
    EditViewPictures _pictures;
    EditViewMask _mask;
    ColourSimilarity _similarity;
    bool _editMode = false;
};

} // namespace app
