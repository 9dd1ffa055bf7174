#pragma once

#include "app/assets/Brush.h"
#include "app/lib/components/Image.h"
#include "app/lib/view/SizableView.h"
#include "app/view/BrushHover.h"
#include "app/view/EditViewLayers.h"
#include "app/view/EditViewPanZoom.h"
#include "app/view/EditViewStroke.h"
#include "app/view/EditViewTiming.h"
#include "app/view/EditViewTools.h"
#include "app/view/Loupe.h"
#include "app/view/OriginalPeek.h"
#include "app/view/PaintingHand.h"
#include "platform/display/BitmapView.h"
#include "platform/display/Sprite.h"
#include "platform/events/EventDispatcher.h"
#include "platform/raster/Bitmap.h"
#include "platform/scroll/TouchScrollPane.h"

#include <QPointF>
#include <QString>
#include <QTransform>

#include <memory>
#include <optional>
#include <vector>

namespace app {

// The editing canvas: the photo as a styled (normally grey) background under
// a colour layer that a mask reveals pixel by pixel. It fills the screen under
// the menus and is laid out in screen pixels.
//
// Display tree, bottom to top:
//   EditView
//     scroll pane → moveContainer (zoomed; a transparent margin of 1.5 × the view)
//                     → drawContainer at (width / 4, height / 4)
//                         greyImage, image (masked by maskBitmap), maskBitmap, eraseBitmap
//     scratchLayer (on top while a painting tool is chosen: it takes every press)
//
// A new photo shows in colour for a second and fades to grey over the next;
// painting is refused until the fade has ended. A stroke stamps the brush into
// the stroke layer while the finger moves and is merged into the mask when it
// lifts; the canvas then raises EditViewEvent "maskChanged". A double tap
// raises EditViewEvent "toggleMenu" on the canvas. A Shift+click (or the tap
// the options panel's switch arms) selects a colour across the whole photo
// as one stroke (ColourSelection), and the keys of WholeMaskKeys change the
// whole mask; both raise "maskChanged" as a stroke does. None of these events
// bubbles.
//
// The canvas is the face of its parts, each with one job: EditViewLayers
// (the pictures and the mask), EditViewPanZoom (the scroll pane and the zoom),
// EditViewTiming (the fade and the double tap) and EditViewTools (the tool
// acting now, which gets the pointer; the tools are listed in ToolTable).
//
// The canvas never reads the model: its mediator sets every value.
class EditView : public SizableView {
public:
    // The mask layer's opacity in red mode, and the stroke layer's.
    static constexpr double EDIT_MASK_ALPHA = EditViewLayers::EDIT_MASK_ALPHA;
    static constexpr double ERASE_MASK_ALPHA = EditViewLayers::ERASE_MASK_ALPHA;
    static constexpr double maskScale = EditViewStroke::maskScale;
    static constexpr double BRUSH_SCALE = EditViewStroke::BRUSH_SCALE;

    // Android paints at a lower frame rate; every release sets the usual one.
    static constexpr double kPaintingFrameRate = 12;
    static constexpr double kFrameRate = 24;
    // The density taken when no device services answer.
    static constexpr double kFallbackDpi = 160;
    // The brush before the model sends one: the round artwork of size 5, at
    // the model's default brush size.
    static constexpr int kInitialBrushSize = 5;
    static constexpr double kInitialStampSize = 0.35;
    // The colour tolerance of a stroke started with Alt held while the
    // option is off.
    static constexpr double kAltTolerance = 0.5;

    EditView();
    ~EditView() override;

    // ---- Pictures -------------------------------------------------------------
    // A new working copy (see the class comment), or none: the layers' pixels
    // are cleared and the scroll pane is reset; nothing else changes.
    void setBitmapData(platform::BitmapPtr workingCopy);
    // The working copy as received.
    const platform::BitmapPtr& sourceData() const { return _layers.pictures().source(); }
    const platform::BitmapPtr& greyData() const { return _layers.pictures().greyData(); }
    const platform::BitmapPtr& filteredSource() const { return _layers.pictures().filteredSource(); }
    const platform::BitmapPtr& blurCache() const { return _layers.pictures().blurCache(); }

    // The mask as a bitmap, made when asked (see EditViewMask::maskData);
    // writing makes the given bitmap's alpha the mask and softens it again.
    const platform::BitmapPtr& maskData() const { return _layers.mask().maskData(); }
    void setMaskData(platform::BitmapPtr mask) { _layers.mask().setMaskData(std::move(mask)); }
    // The softened mask that the mask layer shows, and the stroke in progress
    // (of either painting tool: "erase" in the stroke layer's fixed names is
    // a name, not a limit).
    const platform::BitmapPtr& maskDataBuffer() const { return _layers.mask().softened(); }
    const platform::BitmapPtr& eraseData() const { return _layers.mask().strokeData(); }

    const QString& currentFilter() const { return _layers.pictures().filter(); }
    void setCurrentFilter(const QString& filter) { _layers.setFilter(filter); }
    // Whole pixels: writing v blurs the background by v × the view scale;
    // reading gives that amount truncated.
    int blur() const { return _layers.blur(); }
    void setBlur(int amount) { _layers.setBlur(amount); }
    double contrast() const { return _layers.pictures().contrast(); }
    void setContrast(double contrast) { _layers.setContrast(contrast); }
    double currentColor() const { return _layers.pictures().color(); }
    void setCurrentColor(double color) { _layers.setColor(color); }
    double currentTint() const { return _layers.pictures().tint(); }
    void setCurrentTint(double tint) { _layers.setTint(tint); }
    // The softening blur of the mask's edges, in mask pixels.
    int brushHardness() const { return _layers.mask().hardness(); }
    void setBrushHardness(int hardness) { _layers.mask().setHardness(hardness); }

    // Red mode: the mask itself is shown over the grey layer in the brush
    // colour at half opacity, instead of the colour it reveals. The model's
    // name for it is redMode; both names are fixed, the two on purpose.
    bool editMode() const { return _layers.editMode(); }
    void setEditMode(bool on) { _layers.setEditMode(on); }
    // From a new photo's arrival until the end of its fade.
    bool isFading() const { return _timing.isFading(); }

    // ---- Brush and tool ---------------------------------------------------------
    const std::shared_ptr<Brush>& currentBrush() const { return _currentBrush; }
    void setCurrentBrush(std::shared_ptr<Brush> brush);
    double currentBrushSize() const { return _currentBrushSize; }
    void setCurrentBrushSize(double size);
    const QString& currentTool() const { return _tools.currentName(); }
    // One of the ToolTable's names: a tool that does not paint (move) takes
    // the scratch layer away (presses pan the picture) and caches the zoomed
    // content independently of its transform; a painting tool puts the
    // scratch layer on top.
    void setCurrentTool(const QString& tool) { _tools.setCurrent(tool); }
    // From 0 (off: every stroke reveals wherever it passes) to 1: how unlike
    // the colour under the press a pixel may be and still be painted (see
    // ColourSimilarity). A change counts from the next press.
    double currentTolerance() const { return _currentTolerance; }
    void setCurrentTolerance(double tolerance) { _currentTolerance = tolerance; }

    // Whether the next press of a painting tool is a colour selection (the
    // options panel's one-tap switch, for screens without a Shift key).
    bool selectsColourNext() const { return _selectsColourNext; }
    void setSelectsColourNext(bool on) { _selectsColourNext = on; }
    // The press made its selection: the switch goes off, and the canvas
    // raises EditViewEvent "selectColourUsed".
    void selectColourUsed();

    // The tool the canvas acts with now: the chosen one, or "move" while the
    // hand is held.
    const QString& activeTool() const { return _tools.activeName(); }
    // Whether the brush outline shows now: a photo is there and the active
    // tool paints.
    bool paintsNow() const;
    // From the press that may start a stroke to its release.
    bool isStroking() const { return _tools.isStroking(); }
    // The brush artwork's coordinates to the stage's, without the move to the
    // stamp point: the footprint a stamp has on screen. None without a photo
    // or brush artwork.
    std::optional<QTransform> brushFootprint() const;

    // ---- Painting aids ------------------------------------------------------------
    BrushHover& hover() { return *_hover; }
    OriginalPeek& peek() { return _peek; }
    PaintingHand& hand() { return _tools.hand(); }
    const std::shared_ptr<Loupe>& loupe() const { return _loupe; }
    // The footprint, the layout or the tool changed: the aids follow.
    void refreshAids();

    // ---- Pan and zoom -------------------------------------------------------------
    double zoom() const { return _panZoom.zoom(); }
    // The one way the zoom changes, apart from the reset (see EditViewZoom).
    void setZoom(double scale) { _panZoom.setZoom(scale); }
    // Zoom 1, with the picture filling the view.
    void resetScrollpane();

    void updateLayout() override;

    // ---- Parts and display objects --------------------------------------------------
    EditViewLayers& layers() { return _layers; }
    EditViewPanZoom& panZoom() { return _panZoom; }
    EditViewTiming& timing() { return _timing; }
    EditViewTools& tools() { return _tools; }
    const std::shared_ptr<platform::Sprite>& drawContainer() const { return _layers.drawContainer(); }
    const std::shared_ptr<Image>& image() const { return _layers.image(); }
    const std::shared_ptr<Image>& greyImage() const { return _layers.greyImage(); }
    const std::shared_ptr<platform::BitmapView>& maskBitmap() const { return _layers.maskBitmap(); }
    const std::shared_ptr<platform::BitmapView>& eraseBitmap() const { return _layers.eraseBitmap(); }
    const std::shared_ptr<platform::Sprite>& moveContainer() const { return _panZoom.moveContainer(); }
    const std::shared_ptr<platform::Sprite>& scratchLayer() const { return _tools.scratchLayer(); }
    const std::shared_ptr<platform::TouchScrollPane>& scrollPane() const { return _panZoom.scrollPane(); }

private:
    EditViewPanZoom _panZoom;
    EditViewLayers _layers;
    EditViewTiming _timing;
    std::shared_ptr<Brush> _currentBrush;
    double _currentBrushSize = kInitialStampSize;
    double _currentTolerance = 0;
    bool _selectsColourNext = false;

    std::unique_ptr<BrushHover> _hover;
    OriginalPeek _peek;
    std::shared_ptr<Loupe> _loupe;
    EditViewTools _tools;
    std::vector<platform::ListenerConnection> _listeners;
};

} // namespace app
