/*
 * Builds the main screen, scales it to the window and slides the bars and the options panel in and
 * out. The constructor creates the children but leaves the welcome view, the options panel and the
 * loading overlay off the tree until they are shown. The first arrival on a stage sets the scale,
 * the size and the dialog layer; later resizes repeat the first two. _isTweening is a lock shared
 * by showMenus() and showOptions(): calls made during a motion are dropped, not queued, until a
 * tween completes or updateLayout() cuts the motion short.
 */
#include "app/view/MainView.h"

#include "app/dialogs/HelpDialog.h"
#include "app/lib/components/Toaster.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/utils/SpriteUtils.h"
#include "app/panels/OptionsPanel.h"
#include "app/view/ClickAnimation.h"
#include "app/view/EditView.h"
#include "app/view/LoadingOverlay.h"
#include "app/view/SaveMenu.h"
#include "app/view/TopMenu.h"
#include "app/view/WelcomeView.h"
#include "platform/device/DeviceServices.h"
#include "platform/display/Runtime.h"
#include "platform/events/EventTypes.h"
#include "platform/events/KeyboardEvent.h"
#include "platform/events/MouseEvent.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace app {

namespace {

platform::FrameTicker& frameTicker() {
    return platform::Runtime::current()->frameTicker();
}

// What a screen is taken to have when no device reports its density.
constexpr double kFallbackDpi = MainView::kBaseDpi;

double screenDpi() {
    const auto* device = platform::DeviceServices::current();
    // The fallback equals kBaseDpi, so without a device the density part of the view scale is 1.
    return device ? device->screenDpi() : kFallbackDpi;
}

// Does nothing for a child without a parent, so callers need not know whether it is shown.
template <typename T>
void detach(T& child) {
    if (child.parent()) child.parent()->removeChild(&child);
}

} // namespace

MainView::MainView()
    : _topMenuTween(frameTicker(), kMotionSeconds, platform::Ease::quadOut)
    , _bottomMenuTween(frameTicker(), kMotionSeconds, platform::Ease::quadOut)
    , _optionsMenuTween(frameTicker(), kMotionSeconds, platform::Ease::quadOut)
    , _keys(std::make_unique<KeyRouter>(*this)) {
    _addedToStage = connect(platform::EventTypes::ADDED_TO_STAGE, [this](platform::Event& event) {
        // Arrivals of other objects are passed over, and a view taken off the stage and put back
        // is not set up a second time.
        if (event.target() == this && !_attachedOnce) onFirstAttachment();
    });

    // 1. The children, bottom to top as they are attached here.
    _underlay = SpriteUtils::getUnderlay(0x000000, 0);
    // The press is stopped here so that it does not reach listeners further up; the click that
    // follows is what closes the panel.
    _underlayPress = _underlay->connect(platform::MouseEvent::MOUSE_DOWN,
                                        [](platform::Event& press) { press.stopPropagation(); });
    _underlayClick =
        _underlay->connect(platform::MouseEvent::CLICK, [this](platform::Event&) { closeOptions(); });

    _editView = std::make_shared<EditView>();
    addChild(_editView);
    _welcomeView = std::make_shared<WelcomeView>();
    _saveMenu = std::make_shared<SaveMenu>();
    addChild(_saveMenu);
    _topMenu = std::make_shared<TopMenu>();
    _topMenu->setY(-_topMenu->height() - 10);
    addChild(_topMenu);
    _optionsMenu = std::make_shared<OptionsPanel>();
    _loadingView = std::make_shared<LoadingOverlay>();
    _toaster = std::make_shared<Toaster>();
    addChild(_toaster);

    // Both bars start together and run for the same kMotionSeconds, so the top one's completion
    // frees the lock for both.
    _topMenuTween.setOnComplete([this] { _isTweening = false; });

    auto& scheduler = platform::Runtime::current()->scheduler();
    _menusTimer =
        platform::ScopedTimer(scheduler, scheduler.setTimeout([this] { showMenus(true); }, kMenusDelayMs));
}

MainView::~MainView() = default;

// ---- Attachment and size ---------------------------------------------------------

void MainView::onFirstAttachment() {
    _attachedOnce = true;
    platform::Stage* stage = this->stage();
    _windowResized =
        stage->connect(platform::EventTypes::RESIZE, [this](platform::Event&) { onWindowResized(); });
    // Comes before setSize(), because the layout divides the view's size by this scale.
    calculateViewScale();
    // Kept for click(), which is static and has no view to ask for its stage.
    _displayRoot = std::static_pointer_cast<platform::Stage>(stage->shared_from_this());
    // First of all, before any listener acts on the input: in the capture
    // phase for input on a child, and at the target for input on the stage.
    _latestInputIsKey = false;
    for (const bool capture : {true, false}) {
        _inputKind.push_back(stage->connect(
            platform::KeyboardEvent::KEY_DOWN, [](platform::Event&) { _latestInputIsKey = true; }, capture,
            std::numeric_limits<int>::max()));
        _inputKind.push_back(stage->connect(
            platform::MouseEvent::MOUSE_DOWN, [](platform::Event&) { _latestInputIsKey = false; }, capture,
            std::numeric_limits<int>::max()));
    }
    setSize(stage->stageWidth(), stage->stageHeight());
    // shared_from_this() needs a shared_ptr that already owns the view, so this could not be done
    // in the constructor.
    DialogManager::init(std::static_pointer_cast<platform::DisplayObjectContainer>(shared_from_this()));
}

void MainView::onWindowResized() {
    calculateViewScale();
    if (platform::Stage* stage = this->stage()) setSize(stage->stageWidth(), stage->stageHeight());
}

void MainView::calculateViewScale() {
    const platform::Stage* stage = this->stage();
    if (!stage) return;
    const int longerSide = std::max(stage->stageWidth(), stage->stageHeight());
    // The mean of two ratios, density to kBaseDpi and longer side to kBaseSide. At the base
    // density with a longer side of twice kBaseSide it is (1 + 2) / 2 = 1.5, before any bonus for
    // a small screen.
    viewScale = (screenDpi() / kBaseDpi + longerSide / kBaseSide) / 2;
    if (longerSide <= kSmallSide) viewScale += kSmallBonus;
    DialogManager::viewScale = viewScale;
    qDebug().noquote() << QStringLiteral("[MainView] ViewScale: ") << viewScale;
}

void MainView::scaleAndSize(SizableView& child) {
    child.setScale(viewScale);
    // The size is in the child's own units and rounded up, so that the scaled child leaves no gap
    // at the edge. A view 1000 wide at scale 1.5 gives 667, which covers 1000.5; 666 would cover
    // only 999.
    child.setSize(static_cast<int>(std::ceil(viewWidth() / viewScale)),
                  static_cast<int>(std::ceil(viewHeight() / viewScale)));
}

void MainView::updateLayout() {
    // Views that are off the tree are sized as well, so they already fit when they are attached
    // later.
    scaleAndSize(*_welcomeView);
    centerChild(*_welcomeView);

    scaleAndSize(*_loadingView);
    scaleAndSize(*_topMenu);
    scaleAndSize(*_saveMenu);
    scaleAndSize(*_toaster);

    // The canvas works in screen pixels.
    _editView->setSize(viewWidth(), viewHeight());

    // A tween left running would write over the position set next. _isMenuOpen already holds the
    // motion's goal, so a motion cut short jumps to its end.
    _topMenuTween.stop();
    _topMenu->setY(_isMenuOpen ? 0 : -_topMenu->height() - 10);
    _bottomMenuTween.stop();
    _saveMenu->setY(_isMenuOpen ? viewHeight() - _saveMenu->height() + 3 : viewHeight() + 10);

    scaleAndSize(*_optionsMenu);
    _optionsMenuTween.stop();
    _optionsMenu->setX(_isOptionsOpen ? 0 : -_optionsMenu->width());
    // A closing motion cut short here never completes, so the panel is put
    // where a finished close leaves it: off the tree.
    if (!_isOptionsOpen) detach(*_optionsMenu);

    SpriteUtils::stretchUnderlay(*_underlay, viewWidth(), viewHeight());
    // The stopped tweens will not free the lock, and while it is held showMenus() and
    // showOptions() ignore every call.
    _isTweening = false;
}

// ---- Motion ------------------------------------------------------------------------

void MainView::showMenus(bool value, bool extendMenu) {
    if (_isTweening) return;
    _isTweening = true;
    if (value) {
        _topMenuTween.setValue(platform::TweenProperty::y(_topMenu), 0);
        _bottomMenuTween.setValue(platform::TweenProperty::y(_saveMenu),
                                  viewHeight() - _saveMenu->height() + 2);
    } else {
        _topMenuTween.setValue(platform::TweenProperty::y(_topMenu), -_topMenu->height());
        _bottomMenuTween.setValue(platform::TweenProperty::y(_saveMenu), viewHeight() + 10);
    }
    // The extended controls are asked for only when the bars are hidden with extendMenu set;
    // showOptions() passes false, so opening the panel does not bring them up.
    _topMenu->setExtendControls(!value && extendMenu);
    // Set as the motion starts, so it tells where the bars are heading, not where they are.
    _isMenuOpen = value;
}

void MainView::showOptions(bool value) {
    if (_isTweening) return;
    if (value) {
        // Added before the panel, so that it lies beneath it and takes only the clicks beside it.
        addChild(_underlay);
        _optionsMenuTween.setOnComplete([this] { _isTweening = false; });
        _optionsMenuTween.setValue(platform::TweenProperty::x(_optionsMenu), 0);
        addChild(_optionsMenu);
    } else {
        detach(*_underlay);
        // Replaces the handler set for opening: the panel has to stay attached while it slides out
        // and leave the tree only at the end.
        _optionsMenuTween.setOnComplete([this] {
            _isTweening = false;
            _isOptionsOpen = false;
            detach(*_optionsMenu);
        });
        _optionsMenuTween.setValue(platform::TweenProperty::x(_optionsMenu), -_optionsMenu->width());
    }
    // Has to run while _isTweening is still false, or showMenus() would return without moving the
    // bars. They go out as the panel comes in, and the reverse.
    showMenus(!value, false);
    // False from the start of a closing motion, which lets a layout in the middle of it take the
    // panel off.
    _isOptionsOpen = value;
    _isTweening = true;
}

void MainView::closeOptions() {
    showOptions(false);
    // Finds the motion of the line above under way and does nothing; the
    // bars come back through showOptions.
    showMenus(true);
}

// ---- Notices and dialogs ---------------------------------------------------------

void MainView::showLoader(bool show, const QString& text) {
    if (!show) {
        detach(*_loadingView);
        return;
    }
    addChild(_loadingView);
    _loadingView->setText(text);
}

void MainView::showHelp() {
    DialogManager::showDialog(DialogType::ofClass<HelpDialog>(), QString(), QString(), false, true);
    updateLayout();
}

void MainView::showWelcome() {
    addChild(_welcomeView);
}

void MainView::click() {
    const auto stage = _displayRoot.lock();
    // There is nothing to draw on before a view has reached a stage or once that stage is gone,
    // and after a key the pointer's position has nothing to do with the action.
    if (!stage || _latestInputIsKey) return;
    auto animation = std::make_shared<ClickAnimation>();
    // The animation lies at the pointer, above what was clicked, so it must let the next click
    // through.
    animation->setMouseEnabled(false);
    animation->setMouseChildren(false);
    const QPointF at = stage->pointerPosition();
    animation->setPosition(at.x(), at.y());
    stage->addChild(std::move(animation));
}

} // namespace app
