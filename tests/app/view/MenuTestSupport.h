#pragma once

#include "app/lib/net/AnalyticsTracker.h"
#include "app/model/MainModel.h"
#include "app/view/ClickAnimation.h"
#include "app/view/EditView.h"
#include "app/view/EditViewMediator.h"
#include "app/view/MainView.h"
#include "app/view/MainViewMediator.h"
#include "app/view/SaveMenu.h"
#include "app/view/SaveMenuMediator.h"
#include "app/view/TopMenu.h"
#include "app/view/TopMenuMediator.h"
#include "platform/events/Keyboard.h"
#include "platform/events/KeyboardEvent.h"
#include "platform/framework/Context.h"
#include "support/EditorTestSupport.h"
#include "support/MainViewTestSupport.h"

#include <QPointF>
#include <QStringList>

#include <memory>

namespace menu_test {

// The shell's wiring without the commands: the model, the tracker, and the
// mediators of the main view, the two bars and the canvas, in the app's order.
class BarsContext : public platform::Context {
public:
    using Context::Context;

protected:
    void startup() override {
        injector().mapSingleton<app::MainModel>(
            [this] { return std::make_shared<app::MainModel>(eventBus()); });
        injector().mapValue(std::make_shared<app::AnalyticsTracker>(contextView()->stage()));
        mediatorMap().mapView<app::MainView, app::MainViewMediator>();
        mediatorMap().mapView<app::SaveMenu, app::SaveMenuMediator>();
        mediatorMap().mapView<app::EditView, app::EditViewMediator>();
        mediatorMap().mapView<app::TopMenu, app::TopMenuMediator>();
    }
};

// The main view with its bars on a 1024 × 768 stage, mediated; requests the
// bars put on the bus are recorded by type.
class BarsTest : public shell::MainViewShellTest {
protected:
    void start(const QString& system = QStringLiteral("Linux 6.1.0"), int width = 1024, int height = 768) {
        makeStage(width, height, 160, system);
        view = std::make_shared<app::MainView>();
        context = std::make_unique<BarsContext>(view);
        stage().stage().addChild(view);
        model = context->injector().getInstance<app::MainModel>();
    }
    void TearDown() override {
        context.reset();
        view.reset();
        shell::MainViewShellTest::TearDown();
    }

    app::TopMenu& topMenu() { return *view->topMenu(); }
    app::SaveMenu& saveMenu() { return *view->saveMenu(); }

    // The bars' slide in at start, to the end.
    void waitForBars() { stage().advance(app::MainView::kMenusDelayMs + 600); }
    void loadPhoto() { model->setSourceData(editor_test::makePhoto(800, 600)); }
    // Both bars in, a photo loaded and faded to grey.
    void startWithPhoto(const QString& system = QStringLiteral("Linux 6.1.0")) {
        start(system);
        waitForBars();
        loadPhoto();
        stage().advance(2100);
    }

    QPointF centreOf(const platform::DisplayObject& object) const {
        return object.getBounds(nullptr).center();
    }
    void tapOn(const platform::DisplayObject& object) {
        const QPointF at = centreOf(object);
        stage().tap(at.x(), at.y());
    }
    void ctrlKey(std::uint32_t keyCode, platform::StandardKey standard, bool shift = false) {
        stage().key(keyCode, 0, {.ctrlKey = true, .shiftKey = shift, .standardKey = standard});
    }
    // The tap feedbacks playing on the display root.
    int clickAnimations() {
        int found = 0;
        for (const auto& child : stage().stage().children())
            if (std::dynamic_pointer_cast<app::ClickAnimation>(child)) ++found;
        return found;
    }
    // A stroke of the current tool across the middle of the canvas.
    void stroke() { stage().drag(QPointF(300, 384), QPointF(700, 384), 20); }

    std::shared_ptr<app::MainView> view;
    std::unique_ptr<BarsContext> context;
    std::shared_ptr<app::MainModel> model;
};

} // namespace menu_test
