/*
 * Ties the editing canvas together: the layers sit inside the pan and zoom container, the tools
 * act on them, and the brush outline and the peek are kept in step with both. Changes of brush,
 * size, zoom or layout all end in one refresh of these aids. A new picture resets the view before
 * its fade starts.
 */
#include "app/view/EditView.h"

#include "app/assets/Brushes.h"
#include "app/data/ToolTypes.h"
#include "app/events/EditViewEvent.h"
#include "platform/events/MouseEvent.h"

namespace app {

EditView::EditView()
    : _panZoom([this] { refreshAids(); })
    , _layers(*_panZoom.moveContainer())
    , _timing(_layers, *this)
    , _currentBrush(Brushes::getBrush(Brushes::ROUND, kInitialBrushSize))
    , _peek(*this)
    , _loupe(std::make_shared<Loupe>())
    , _tools(*this) {
    // The layers go into the scroll pane before the hover is made, because the hover puts its
    // outline on top of what the canvas already holds.
    _panZoom.moveContainer()->addChild(_layers.drawContainer());
    addChild(_panZoom.scrollPane());
    _hover = std::make_unique<BrushHover>(*this);
    setCurrentTool(ToolTypes::COLOR);
    // Every press on the zoomed container counts towards a double tap; a
    // painting tool counts the presses it takes itself.
    _listeners.push_back(moveContainer()->connect<platform::MouseEvent>(
        platform::MouseEvent::MOUSE_DOWN, [this](platform::MouseEvent&) { _timing.checkDoubleTap(); }));
}

EditView::~EditView() = default;

void EditView::setBitmapData(platform::BitmapPtr workingCopy) {
    // When the layers do not take the picture, the view is still reset, but no fade starts.
    if (!_layers.setSource(std::move(workingCopy))) {
        resetScrollpane();
        return;
    }
    // Show the whole picture at zoom 1, let it scroll both ways and fade to grey.
    resetScrollpane();
    scrollPane()->setScrollDirection(platform::ScrollDirection::Both);
    _timing.startFade();
}

void EditView::setCurrentBrush(std::shared_ptr<Brush> brush) {
    _currentBrush = std::move(brush);
    refreshAids();
}

void EditView::setCurrentBrushSize(double size) {
    _currentBrushSize = size;
    refreshAids();
}

void EditView::selectColourUsed() {
    // Cleared before the event goes out, so a listener that looks at the flag finds the selection
    // already spent.
    _selectsColourNext = false;
    EditViewEvent used(EditViewEvent::SELECT_COLOUR_USED);
    dispatchEvent(used);
}

bool EditView::paintsNow() const {
    return sourceData() && _tools.active().showsOutline();
}

std::optional<QTransform> EditView::brushFootprint() const {
    const platform::DisplayObjectPtr artwork = _currentBrush ? _currentBrush->sprite() : nullptr;
    if (!artwork || !eraseBitmap()->bitmapData()) return std::nullopt;
    const QTransform stamp =
        EditViewStroke::stampTransform(artwork->scaleX(), artwork->scaleY(),
                                       EditViewStroke::stampScale(_currentBrushSize), zoom(), QPointF());
    // The stamp's transform applies first, then the erase bitmap's way to the stage. The
    // translation is dropped because the outline's position supplies the stamp point.
    const QTransform onStage = stamp * eraseBitmap()->concatenatedMatrix();
    return QTransform(onStage.m11(), onStage.m12(), onStage.m21(), onStage.m22(), 0, 0);
}

void EditView::refreshAids() {
    // Called while the canvas is being made, before the hover exists.
    if (_hover) _hover->refresh();
    _peek.refresh();
}

void EditView::resetScrollpane() {
    const auto& origin = _layers.drawContainer();
    _panZoom.reset(QPointF(origin->x(), origin->y()));
}

void EditView::updateLayout() {
    const int width = viewWidth();
    const int height = viewHeight();
    // The layers are laid out first, since the pan and zoom take their origin from the draw
    // container; the aids come last and see the final geometry.
    _layers.updateLayout(width, height);
    _tools.updateLayout(width, height);
    const auto& origin = _layers.drawContainer();
    _panZoom.updateLayout(width, height, QPointF(origin->x(), origin->y()));
    // The mask follows the picture.
    _layers.positionMask();
    refreshAids();
}

} // namespace app
