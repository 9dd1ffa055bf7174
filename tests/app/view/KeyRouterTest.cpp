/*
 * Sends key downs and key ups to a stage holding the main view and checks which actions registered
 * on the view's key router run, and in what order. The fixture's actions append a name to one
 * shared list, so a test reads the outcome as a sequence of strings and clears the list between
 * phases. Registering returns a binding that the test must keep, because an action runs only while
 * its binding lives. The tests change what stands in a key's way (a held pointer, the options
 * panel, a dialog) and compare how each rule answers.
 */
#include "app/view/KeyRouter.h"

#include "MenuTestSupport.h"
#include "app/dialogs/SimpleDialog.h"
#include "app/lib/dialogs/DialogManager.h"
#include "platform/events/Keyboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using app::KeyRouter;
using Shortcut = app::KeyboardShortcuts::Shortcut;
using platform::Keyboard;

// A letter no shortcut takes.
constexpr std::uint32_t kUnboundKey = 'Q';

class KeyRouterTest : public menu_test::BarsTest {
protected:
    void SetUp() override {
        menu_test::BarsTest::SetUp();
        startWithPhoto();
    }
    KeyRouter& keys() { return view->keys(); }
    void keyDown(std::uint32_t keyCode) { stage().stage().keyDown(keyCode, 0, {}); }
    void keyUp(std::uint32_t keyCode) { stage().stage().keyUp(keyCode, 0); }
    // Records a name when the action runs.
    KeyRouter::Action note(std::string name) {
        return [this, name = std::move(name)] { heard.push_back(name); };
    }
    std::vector<std::string> heard;
};

TEST_F(KeyRouterTest, EachRuleAsksWhatStandsInTheWayOfTheKey) {
    std::vector<KeyRouter::Binding> bindings;
    bindings.push_back(keys().onShortcut(Shortcut::SmallerBrush, note("clear")));
    bindings.push_back(
        keys().onShortcut(Shortcut::SmallerBrush, note("held"), KeyRouter::Rule::PointerMayBeHeld));
    bindings.push_back(keys().onKeyUp(Keyboard::LEFT_BRACKET, note("up")));

    keyDown(Keyboard::LEFT_BRACKET);
    keyUp(Keyboard::LEFT_BRACKET);
    EXPECT_EQ(heard, (std::vector<std::string>{"clear", "held", "up"})) << "in the order registered";

    heard.clear();
    stage().press(500, 400);
    keyDown(Keyboard::LEFT_BRACKET);
    stage().release(500, 400);
    EXPECT_EQ(heard, (std::vector<std::string>{"held"})) << "with the pointer held";

    heard.clear();
    // The open panel stops both key-down rules, even the one that accepts a held pointer. A key-up
    // action still runs, so whatever a key down began can be ended.
    view->showOptions(true);
    keyDown(Keyboard::LEFT_BRACKET);
    keyUp(Keyboard::LEFT_BRACKET);
    EXPECT_EQ(heard, (std::vector<std::string>{"up"})) << "with the panel over the bars: only the key's end";
}

TEST_F(KeyRouterTest, APanelKeyActsOnlyWhileThePanelIsOpenWithNothingOverIt) {
    auto binding =
        keys().onShortcut(Shortcut::ClosePanel, note("panel"), KeyRouter::Rule::OverTheOptionsPanel);
    keyDown(Keyboard::ESCAPE);
    EXPECT_TRUE(heard.empty()) << "no panel";

    view->showOptions(true);
    keyDown(Keyboard::ESCAPE);
    EXPECT_EQ(heard, (std::vector<std::string>{"panel"}));

    heard.clear();
    app::DialogManager::showDialog(app::DialogType::ofClass<app::SimpleDialog>(), QStringLiteral("message"));
    keyDown(Keyboard::ESCAPE);
    app::DialogManager::removeDialogs();
    EXPECT_TRUE(heard.empty()) << "under a dialog";

    // Held on the panel itself, which a release does not close.
    stage().press(50, 400);
    keyDown(Keyboard::ESCAPE);
    stage().release(50, 400);
    EXPECT_TRUE(heard.empty()) << "with the pointer held";
    // Shows that the list was empty because of the held pointer and not because the press had
    // closed the panel.
    ASSERT_TRUE(view->isOptionsOpen());
    keyDown(Keyboard::ESCAPE);
    EXPECT_EQ(heard, (std::vector<std::string>{"panel"})) << "the panel is still open";
}

TEST_F(KeyRouterTest, WhatStandsInTheWayIsAskedOnceBeforeAnyActionRuns) {
    // The first action opens the panel, which would hold back the second if
    // the second asked again.
    auto opens = keys().onShortcut(Shortcut::LargerBrush, [this] {
        heard.emplace_back("opens");
        view->showOptions(true);
    });
    auto second = keys().onShortcut(Shortcut::LargerBrush, note("second"));
    keyDown(Keyboard::RIGHT_BRACKET);
    EXPECT_EQ(heard, (std::vector<std::string>{"opens", "second"}));
    heard.clear();
    // Both rules now meet the panel that the first key opened, so neither name is added.
    keyDown(Keyboard::RIGHT_BRACKET);
    EXPECT_TRUE(heard.empty()) << "the next key finds the panel up";
}

TEST_F(KeyRouterTest, ABindingActsWhileItLivesAndOnlyFromTheNextKeyAfterItIsMade) {
    KeyRouter::Binding later;
    // Held through a pointer so that the first action can destroy this binding while the router is
    // still handling the key. It is registered after the first action, so its turn would come
    // later in the same key up.
    auto dropped = std::make_unique<KeyRouter::Binding>();
    auto first = keys().onKeyUp(kUnboundKey, [&] {
        heard.emplace_back("first");
        dropped.reset();
        later = keys().onKeyUp(kUnboundKey, note("later"));
    });
    *dropped = keys().onKeyUp(kUnboundKey, note("dropped"));
    keyUp(kUnboundKey);
    EXPECT_EQ(heard, (std::vector<std::string>{"first"})) << "neither the dropped one nor the one added";
    heard.clear();
    // Ends the first binding. Otherwise the next key up would run that action again and replace
    // the binding in `later` before its own turn.
    first = {};
    keyUp(kUnboundKey);
    EXPECT_EQ(heard, (std::vector<std::string>{"later"}));
}

} // namespace
