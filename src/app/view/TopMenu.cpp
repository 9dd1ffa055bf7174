/*
 * Builds the bar from two assets, the settings part and the tool group laid over it, and links
 * each tool button to its tool name in _typesByButton. Pointer clicks and trigger() meet in
 * handle(), which changes the bar's own state first and raises the event after, so a listener that
 * asks for currentTool() or redMode() gets the new value. The tool group's place follows from
 * _isExtended: setExtendControls() moves it there by a tween, updateLayout() puts it there at
 * once.
 */
#include "app/view/TopMenu.h"

#include "app/events/ToolsMenuEvent.h"
#include "app/view/KeyboardShortcuts.h"
#include "app/view/MainView.h"
#include "app/view/ToolTable.h"
#include "platform/assets/SvgAsset.h"
#include "platform/display/Runtime.h"
#include "platform/events/MouseEvent.h"
#include "platform/tween/TweenProperty.h"

#include <algorithm>

namespace app {
namespace {

// Pointer-insensitive, children included, so that presses reach the button below.
void makeInsensitive(platform::DisplayObject& part) {
    if (auto* interactive = dynamic_cast<platform::InteractiveObject*>(&part))
        interactive->setMouseEnabled(false);
    if (auto* container = dynamic_cast<platform::DisplayObjectContainer*>(&part))
        container->setMouseChildren(false);
}

} // namespace

// The tween takes its ticker from the current Runtime, so one must exist before a TopMenu is
// built.
TopMenu::TopMenu()
    : _controlsTween(platform::Runtime::current()->frameTicker(), kMotionSeconds, platform::Ease::quadOut)
    , _hints(*this, ButtonHints::Side::Below) {
    const auto settings = platform::SvgAsset::load(kSettingsAsset)->instantiate();
    _settingsBar = settings.root();
    _bg = settings.sprite(QStringLiteral("bg"));
    _optionsButton = settings.button(QStringLiteral("optionsButton"));
    _redModeButton = settings.clip(QStringLiteral("redModeButton"));
    _redModeButton->gotoAndStop(1);
    // The toggle is one target, whatever its frames are made of.
    _redModeButton->setMouseChildren(false);

    const auto tools = platform::SvgAsset::load(kToolsAsset)->instantiate();
    _toolsBar = tools.root();
    for (const ToolRow& row : ToolTable::rows()) {
        _typesByButton.emplace_back(tools.clip(row.button), row.name);
        makeInsensitive(*tools.sprite(row.icon));
    }
    // The three getters search _typesByButton, so this has to follow the loop that fills it;
    // earlier they would give null pointers.
    _buttonList = {colorButton(), greyButton(), moveButton()};
    for (const ToolRow& row : ToolTable::rows())
        _hints.add(buttonFor(row.name), row.hint());
    _hints.add(_optionsButton, kOptionsHint);
    _hints.add(_redModeButton, kRedModeHint);
    for (const auto& [button, tool] : _typesByButton) {
        // A click on a tool button targets the button itself.
        button->setMouseChildren(false);
        button->gotoAndStop(1);
        button->setAlpha(kToolAlpha);
    }

    addChild(_settingsBar);
    addChild(_toolsBar);

    // Comes after the loop that puts every button on frame 1, which would otherwise undo the
    // selected look. No event is raised for this first choice.
    select(*colorButton());
    // Centred on the artwork's own width for now; updateLayout() centres it on the view's.
    _toolsBar->setX(SizableView::halve(_settingsBar->width() - _toolsBar->width()));

    _press =
        connect(platform::MouseEvent::MOUSE_DOWN, [](platform::Event& press) { press.stopPropagation(); });
    _click = connect(platform::MouseEvent::CLICK, [this](platform::Event& click) { onClick(click); });
}

TopMenu::~TopMenu() = default;

double TopMenu::height() const {
    // A background 50 high at scale 2 gives 100. The horizontal scale is used, which counts on the
    // bar being scaled equally both ways.
    return _bg->height() * scaleX();
}

void TopMenu::setRedMode(bool on) {
    _redMode = on;
    _redModeButton->gotoAndStop(on ? 2 : 1);
}

void TopMenu::setEnabled(bool enabled) {
    _enabled = enabled;
    // The bar itself keeps taking presses, so that a press on a disabled bar
    // goes no further than it (to the canvas below) and does nothing.
    setMouseChildren(enabled);
    setAlpha(enabled ? 1 : kDisabledAlpha);
}

const std::shared_ptr<platform::Clip>& TopMenu::buttonFor(const QString& tool) const {
    // Gives the returned reference something lasting to refer to when no button matches. Callers
    // given a free name have to test for null, as setCurrentTool() does.
    static const std::shared_ptr<platform::Clip> none;
    const auto found = std::find_if(_typesByButton.begin(), _typesByButton.end(),
                                    [&tool](const auto& entry) { return entry.second == tool; });
    return found == _typesByButton.end() ? none : found->first;
}

void TopMenu::setCurrentTool(const QString& tool) {
    if (const auto& button = buttonFor(tool)) select(*button);
}

QString TopMenu::currentTool() const {
    return _selected ? toolOf(*_selected) : QString();
}

QString TopMenu::toolOf(const platform::DisplayObject& button) const {
    for (const auto& [candidate, tool] : _typesByButton)
        if (candidate.get() == &button) return tool;
    return {};
}

// Visits every button, not just the chosen one, so that the previous choice loses its second frame
// and its glow. The clip must be one of the tool buttons: any other would clear all the looks and
// leave _selected on the old button.
void TopMenu::select(const platform::Clip& chosen) {
    for (const auto& [button, tool] : _typesByButton) {
        const bool selected = button.get() == &chosen;
        button->gotoAndStop(selected ? 2 : 1);
        button->setFilters(selected ? platform::FilterList{kSelectedGlow} : platform::FilterList{});
        if (selected) _selected = button.get();
    }
}

void TopMenu::setExtendControls(bool extend) {
    _isExtended = extend;
    // With a view 800 wide and a group 200 wide, the group heads for x 0 just below the background
    // when extended, and for x 300 at the top when not.
    const double groupX = extend ? 0 : groupCentredX();
    const double groupY = extend ? _bg->height() : 0;
    _controlsTween.setValues(
        {{platform::TweenProperty::x(_toolsBar), groupX}, {platform::TweenProperty::y(_toolsBar), groupY}});
}

int TopMenu::groupCentredX() const {
    return SizableView::halve(viewWidth() - _toolsBar->width());
}

void TopMenu::updateLayout() {
    _bg->setWidth(viewWidth());
    _toolsBar->setX(_isExtended ? 0 : groupCentredX());
    _toolsBar->setY(_isExtended ? _bg->height() : 0);
    // A motion still running would go on writing its own x and y over the ones just set. A layout
    // during the half second therefore finishes the move at once.
    _controlsTween.stop();
    // Both side buttons are placed from the group's x, so the group has to be set first. With the
    // group at 300 and 200 wide, a 40 wide options button goes to 260 and the toggle to 500.
    _optionsButton->setX(_toolsBar->x() - _optionsButton->width());
    _redModeButton->setX(_toolsBar->x() + _toolsBar->width());
}

void TopMenu::onClick(platform::Event& click) {
    const auto* clicked = dynamic_cast<const platform::DisplayObject*>(click.target());
    const bool tool = clicked && !toolOf(*clicked).isEmpty();
    // handle() stands first so that it runs for every click; with the operands swapped, the
    // options button and the toggle would do nothing. The feedback is for tool buttons only.
    if (handle(clicked) && tool) MainView::click();
}

bool TopMenu::trigger(const platform::DisplayObject& button) {
    // Tested before anything changes, so a refused call leaves the selection and the toggle alone.
    // A reachable object that is none of the bar's buttons also gives false, from handle().
    if (!KeyboardShortcuts::reachable(button, *this)) return false;
    return handle(&button);
}

bool TopMenu::handle(const platform::DisplayObject* clicked) {
    if (!clicked) return false;
    if (const QString tool = toolOf(*clicked); !tool.isEmpty()) {
        // The cast holds because toolOf() gives a name only for an object that is one of the
        // stored clips. Clicking the tool already selected raises the event again.
        select(*static_cast<const platform::Clip*>(clicked));
        ToolsMenuEvent changed(ToolsMenuEvent::TOOL_CHANGED, tool);
        dispatchEvent(changed);
        return true;
    }
    if (clicked == _optionsButton.get()) {
        ToolsMenuEvent options(ToolsMenuEvent::SHOW_OPTIONS);
        dispatchEvent(options);
        return true;
    }
    if (clicked == _redModeButton.get()) {
        // Flipped before the event, which carries no value of its own: listeners have to ask
        // redMode().
        setRedMode(!_redMode);
        ToolsMenuEvent mode(ToolsMenuEvent::EDIT_MODE_CHANGED);
        dispatchEvent(mode);
        return true;
    }
    return false;
}

} // namespace app
