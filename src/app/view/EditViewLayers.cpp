/*
 * Keeps the canvas's display layers in step with the picture and mask data behind them. A new
 * photo goes through setSource, which hands the pictures to the colour and grey layers, makes a
 * mask of matching size and lays it over the picture. The setters then change the picture data and
 * switch the grey layer's cache. A new photo starts unmasked; showNormalComposition attaches the
 * mask and showRedMode takes it off again.
 */
#include "app/view/EditViewLayers.h"

#include "app/view/EditViewStroke.h"
#include "app/view/MainView.h"

#include <QDebug>

#include <cmath>

namespace app {

EditViewLayers::EditViewLayers(platform::Sprite& zoomed)
    : _zoomed(zoomed)
    , _drawContainer(std::make_shared<platform::Sprite>())
    , _greyImage(std::make_shared<Image>())
    , _image(std::make_shared<Image>())
    , _maskBitmap(std::make_shared<platform::BitmapView>(nullptr, true))
    , _eraseBitmap(std::make_shared<platform::BitmapView>(nullptr, true)) {
    _greyImage->setClipEdges(false);
    _image->setClipEdges(false);
    _maskBitmap->setVisible(false);
    _maskBitmap->setAlpha(EDIT_MASK_ALPHA);
    _eraseBitmap->setAlpha(ERASE_MASK_ALPHA);

    // The order of these calls is the stacking order, the last child lying on top.
    _drawContainer->addChild(_greyImage);
    _drawContainer->addChild(_image);
    _drawContainer->addChild(_maskBitmap);
    _drawContainer->addChild(_eraseBitmap);
}

bool EditViewLayers::setSource(platform::BitmapPtr workingCopy) {
    _pictures.setSource(std::move(workingCopy));
    if (!_pictures.source()) {
        _similarity.setPicture(nullptr, {});
        _image->setBitmapData(nullptr);
        _greyImage->setBitmapData(nullptr);
        return false;
    }
    // 1.–3. The colour layer shows the working copy as it came; the grey layer
    // the filtered source, unblurred and at neutral contrast.
    _image->setBitmapData(_pictures.colorData());
    _greyImage->setBitmapData(_pictures.greyData());

    // 4. The whole photo in colour.
    _image->setAlpha(1);
    const auto& inner = _image->bitmap();
    // A fresh mask is fully transparent, so a picture still masked by it would not show at all;
    // showNormalComposition attaches it later.
    inner->setMask(nullptr);

    // 5.–6. The mask, its softened copy and the stroke layer, at half the
    // displayed picture's size.
    const QSize maskSize(static_cast<int>(_image->width() * EditViewStroke::maskScale),
                         static_cast<int>(_image->height() * EditViewStroke::maskScale));
    // The casts cut fractions off: at half scale, a width of 801 gives 400. A failed reset would
    // leave the previous photo's mask in place, so it is dropped.
    if (const platform::Status made = _mask.reset(maskSize); !made) {
        qWarning().noquote() << "[EditView] No mask for the photo:" << made.error();
        _mask.clear();
    }
    // reset() replaces the bitmaps instead of clearing them, so the layers must be given the new
    // ones for each photo.
    _maskBitmap->setBitmapData(_mask.softened());
    _maskBitmap->setAlpha(EDIT_MASK_ALPHA);
    _maskBitmap->setVisible(false);
    // Masking by per-pixel alpha needs both sides drawn as cached bitmaps.
    _maskBitmap->setCacheAsBitmap(true);
    inner->setCacheAsBitmap(true);
    cacheGreyLayer(true);
    _eraseBitmap->setBitmapData(_mask.strokeData());
    _similarity.setPicture(_pictures.source(), _mask.size());
    positionMask();
    return true;
}

// ---- Background and colour ----------------------------------------------------------------

void EditViewLayers::cacheGreyLayer(bool cache) {
    if (const auto& inner = _greyImage->bitmap()) inner->setCacheAsBitmap(cache);
}

// Filter, blur and contrast leave the cache off; a colour or tint change, a new photo or a direct
// call turns it on again.
void EditViewLayers::setFilter(const QString& filter) {
    cacheGreyLayer(false);
    _pictures.setFilter(filter);
}

int EditViewLayers::blur() const {
    const double amount = _pictures.blurAmount();
    // Converting NaN or infinity to int is undefined, so both read as 0.
    return std::isfinite(amount) ? static_cast<int>(amount) : 0;
}

void EditViewLayers::setBlur(int amount) {
    cacheGreyLayer(false);
    // Reading does not undo this factor: at a view scale of 1.5, writing 3 stores 4.5 and blur()
    // gives 4.
    _pictures.setBlurAmount(amount * MainView::viewScale);
}

void EditViewLayers::setContrast(double contrast) {
    cacheGreyLayer(false);
    _pictures.setContrast(contrast);
}

void EditViewLayers::setColor(double color) {
    cacheGreyLayer(true);
    _pictures.setColor(color);
    showColorData();
}

void EditViewLayers::setTint(double tint) {
    cacheGreyLayer(true);
    _pictures.setTint(tint);
    showColorData();
}

void EditViewLayers::showColorData() {
    // Compares pointers, not pixels: the layer is given a bitmap only when it is another object,
    // and keeps its present one while there is no colour data.
    if (_pictures.colorData() && _image->bitmapData() != _pictures.colorData())
        _image->setBitmapData(_pictures.colorData());
}

// ---- Mask and red mode ------------------------------------------------------------------

void EditViewLayers::positionMask() {
    const auto& inner = _image->bitmap();
    if (!inner || !inner->bitmapData()) return;
    // Measured in the draw container's coordinates because the mask and stroke layers are its
    // children; the smaller mask bitmaps are then stretched to the picture's displayed size.
    const QRectF picture = inner->getBounds(_drawContainer.get());
    for (const auto& layer : {_maskBitmap, _eraseBitmap}) {
        layer->setPosition(picture.x(), picture.y());
        layer->setWidth(picture.width());
        layer->setHeight(picture.height());
    }
}

void EditViewLayers::setEditMode(bool on) {
    _editMode = on;
    if (on)
        showRedMode();
    else
        showNormalComposition();
}

void EditViewLayers::showRedMode() {
    if (const auto& inner = _image->bitmap()) inner->setMask(nullptr);
    _image->setAlpha(0);
    _maskBitmap->setAlpha(EDIT_MASK_ALPHA);
    // Presses land on the zoom container itself, never on the layers.
    _zoomed.setMouseChildren(false);
}

void EditViewLayers::showNormalComposition() {
    _image->setAlpha(1);
    _maskBitmap->setAlpha(1);
    if (const auto& inner = _image->bitmap()) inner->setMask(_maskBitmap);
    _zoomed.setMouseChildren(true);
}

// Division by 4.0 keeps fractions: a width of 750 puts the container at 187.5. The mask and stroke
// layers are not moved here; positionMask must measure the picture after its new size is set.
void EditViewLayers::updateLayout(int width, int height) {
    _image->setSize(width, height);
    _drawContainer->setPosition(width / 4.0, height / 4.0);
    _greyImage->setSize(width, height);
}

} // namespace app
