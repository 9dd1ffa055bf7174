#pragma once

#include "app/assets/Brush.h"
#include "app/lib/components/Image.h"
#include "app/lib/view/SizableView.h"
#include "app/view/BrushHover.h"
#include "app/view/ColourSimilarity.h"
#include "app/view/EditViewMask.h"
#include "app/view/EditViewPictures.h"
#include "app/view/EditViewStroke.h"
#include "app/view/Loupe.h"
#include "app/view/OriginalPeek.h"
#include "app/view/PaintingHand.h"
#include "platform/display/BitmapView.h"
#include "platform/display/Sprite.h"
#include "platform/events/EventDispatcher.h"
#include "platform/raster/Bitmap.h"
#include "platform/scroll/TouchScrollPane.h"
#include "platform/tween/Tween.h"

#include <QPointF>
#include <QRect>
#include <QString>
#include <QTransform>

#include <memory>
#include <optional>
#include <vector>

namespace platform {
class MouseEvent;
class TransformGestureEvent;
} // namespace platform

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
// raises EditViewEvent "toggleMenu" on the canvas. Neither event bubbles.
//
// The canvas never reads the model: its mediator sets every value.
class EditView : public SizableView {
public:
    // The mask layer's opacity in red mode, and the stroke layer's.
    static constexpr double EDIT_MASK_ALPHA = 0.5;
    static constexpr double ERASE_MASK_ALPHA = 0.75;
    static constexpr double maskScale = EditViewStroke::maskScale;
    static constexpr double BRUSH_SCALE = EditViewStroke::BRUSH_SCALE;

    static constexpr double kFadeDelaySeconds = 1;
    static constexpr double kFadeSeconds = 1;
    static constexpr double kDoubleTapMs = 285;
    // A pinch report this long after the previous one starts a new pinch.
    static constexpr double kPinchGapMs = 500;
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
    const platform::BitmapPtr& sourceData() const { return _pictures.source(); }
    const platform::BitmapPtr& greyData() const { return _pictures.greyData(); }
    const platform::BitmapPtr& filteredSource() const { return _pictures.filteredSource(); }
    const platform::BitmapPtr& blurCache() const { return _pictures.blurCache(); }

    // The mask as a bitmap, made when asked (see EditViewMask::maskData);
    // writing makes the given bitmap's alpha the mask and softens it again.
    const platform::BitmapPtr& maskData() const { return _mask.maskData(); }
    void setMaskData(platform::BitmapPtr mask);
    // The softened mask that the mask layer shows, and the stroke in progress.
    const platform::BitmapPtr& maskDataBuffer() const { return _mask.softened(); }
    const platform::BitmapPtr& eraseData() const { return _mask.strokeData(); }

    const QString& currentFilter() const { return _pictures.filter(); }
    void setCurrentFilter(const QString& filter);
    // Whole pixels: writing v blurs the background by v × the view scale;
    // reading gives that amount truncated.
    int blur() const;
    void setBlur(int amount);
    double contrast() const { return _pictures.contrast(); }
    void setContrast(double contrast);
    double currentColor() const { return _pictures.color(); }
    void setCurrentColor(double color);
    double currentTint() const { return _pictures.tint(); }
    void setCurrentTint(double tint);
    // The softening blur of the mask's edges, in mask pixels.
    int brushHardness() const { return _mask.hardness(); }
    void setBrushHardness(int hardness);

    // Red mode: the mask itself is shown over the grey layer in the brush
    // colour at half opacity, instead of the colour it reveals.
    bool editMode() const { return _editMode; }
    void setEditMode(bool on);
    // From a new photo's arrival until the end of its fade.
    bool isFading() const { return _fading; }

    // ---- Brush and tool ---------------------------------------------------------
    const std::shared_ptr<Brush>& currentBrush() const { return _currentBrush; }
    void setCurrentBrush(std::shared_ptr<Brush> brush);
    double currentBrushSize() const { return _currentBrushSize; }
    void setCurrentBrushSize(double size);
    const QString& currentTool() const { return _currentTool; }
    // "move" takes the scratch layer away (presses pan the picture) and caches
    // the zoomed content independently of its transform; every other tool
    // puts the scratch layer on top.
    void setCurrentTool(const QString& tool);
    // From 0 (off: every stroke reveals wherever it passes) to 1: how unlike
    // the colour under the press a pixel may be and still be painted (see
    // ColourSimilarity). A change counts from the next press.
    double colourTolerance() const { return _colourTolerance; }
    void setColourTolerance(double tolerance) { _colourTolerance = tolerance; }

    // The tool the canvas acts with now: the chosen one, or "move" while the
    // hand is held.
    const QString& activeTool() const;
    // Whether a press would paint now: a photo is there and the active tool
    // is the colour or erase tool.
    bool paintsNow() const;
    // From the press that may start a stroke to its release.
    bool isStroking() const { return _isMouseDown; }
    // The brush artwork's coordinates to the stage's, without the move to the
    // stamp point: the footprint a stamp has on screen. None without a photo
    // or brush artwork.
    std::optional<QTransform> brushFootprint() const;

    // ---- Painting aids ------------------------------------------------------------
    BrushHover& hover() { return *_hover; }
    OriginalPeek& peek() { return _peek; }
    PaintingHand& hand() { return _hand; }
    const std::shared_ptr<Loupe>& loupe() const { return _loupe; }

    // ---- Pan and zoom -------------------------------------------------------------
    double zoom() const { return _moveContainer->scaleX(); }
    // The one way the zoom changes, apart from the reset (see EditViewZoom).
    void setZoom(double scale);
    // Zoom 1, with the picture filling the view.
    void resetScrollpane();

    void updateLayout() override;

    // ---- Display objects ------------------------------------------------------------
    const std::shared_ptr<platform::Sprite>& drawContainer() const { return _drawContainer; }
    const std::shared_ptr<Image>& image() const { return _image; }
    const std::shared_ptr<Image>& greyImage() const { return _greyImage; }
    const std::shared_ptr<platform::BitmapView>& maskBitmap() const { return _maskBitmap; }
    const std::shared_ptr<platform::BitmapView>& eraseBitmap() const { return _eraseBitmap; }
    const std::shared_ptr<platform::Sprite>& moveContainer() const { return _moveContainer; }
    const std::shared_ptr<platform::Sprite>& scratchLayer() const { return _scratchLayer; }
    const std::shared_ptr<platform::TouchScrollPane>& scrollPane() const { return _scrollPane; }

private:
    // The fade after a new photo, and what its end restores.
    void startFade();
    void endFade();
    void showNormalComposition();
    void showRedMode();
    // Lays the mask and stroke layers over the picture as displayed.
    void positionMask();
    // The grey layer renders from a cached picture while it stays as it is
    // (painting, colour changes), so that those frames put down finished
    // pictures instead of scaling the photo again; while a background slider
    // changes it every frame, the cache would only add a copy, and is off.
    void cacheGreyLayer(bool cache);
    // Lays the canvas out for the active tool.
    void arrangeForTool();
    // The footprint, the layout or the tool changed: the aids follow.
    void refreshAids();

    // The stroke engine.
    void pressed(platform::MouseEvent& event);
    void pointerMoved(platform::MouseEvent& event);
    void released(platform::MouseEvent& event);
    void listenOnStage(const QString& type, void (EditView::*handler)(platform::MouseEvent&));
    void stamp(const std::vector<QPointF>& screenPoints);
    // Takes the reference colour of a smart stroke, when this press starts one.
    void startSmartStroke(const platform::MouseEvent& press);
    // Merges the stroke, announces it, and gives the mask area it changed.
    QRect commitStroke();

    // Pan, zoom and the double tap.
    void checkDoubleTap();
    void wheelTurned(const platform::MouseEvent& event);
    void pinched(const platform::TransformGestureEvent& event);

    // The app's clock in whole milliseconds.
    static double nowMs();
    static double screenDpi();
    void setAppFrameRate(double framesPerSecond);

    std::shared_ptr<platform::TouchScrollPane> _scrollPane;
    std::shared_ptr<platform::Sprite> _moveContainer;
    std::shared_ptr<platform::Sprite> _drawContainer;
    std::shared_ptr<Image> _greyImage;
    std::shared_ptr<Image> _image;
    std::shared_ptr<platform::BitmapView> _maskBitmap;
    std::shared_ptr<platform::BitmapView> _eraseBitmap;
    std::shared_ptr<platform::Sprite> _scratchLayer;

    EditViewPictures _pictures;
    EditViewMask _mask;
    bool _editMode = false;
    bool _fading = false;
    std::unique_ptr<platform::Tween> _fade;

    std::shared_ptr<Brush> _currentBrush;
    double _currentBrushSize = kInitialStampSize;
    QString _currentTool;
    double _colourTolerance = 0;
    ColourSimilarity _similarity;

    bool _isMouseDown = false;
    bool _paintTriggered = false;
    std::optional<QPointF> _prevMouse; // screen coordinates, during a press
    // Times of the last press that ran the double-tap check and of the last
    // pinch report; none before the first.
    std::optional<double> _downTime;
    std::optional<double> _lastZoom;

    std::vector<platform::ListenerConnection> _listeners;
    std::vector<platform::ListenerConnection> _stageListeners; // from a press to its release

    std::unique_ptr<BrushHover> _hover;
    OriginalPeek _peek;
    PaintingHand _hand;
    std::shared_ptr<Loupe> _loupe;
    bool _touchStroke = false; // the press being followed came from a finger
};

} // namespace app
