#pragma once

#include "app/view/MainView.h"
#include "support/ShellTestSupport.h"

#include <memory>

namespace shell {

// A shell test around the main view, whose view scale is class-wide.
class MainViewShellTest : public ShellTest {
protected:
    void TearDown() override {
        ShellTest::TearDown();
        app::MainView::viewScale = 1;
    }

    // A main view attached to the stage, as the app's start-up attaches it.
    std::shared_ptr<app::MainView> attachMainView() {
        auto view = std::make_shared<app::MainView>();
        stage().stage().addChild(view);
        return view;
    }
};

} // namespace shell
