#include "app/MainContext.h"

#include "app/controller/ExportImageCommand.h"
#include "app/controller/LoadImageCommand.h"
#include "app/controller/OpenDownloadCommand.h"
#include "app/controller/ResumeSessionCommand.h"
#include "app/controller/SaveImageCommand.h"
#include "app/controller/SettingsCommand.h"
#include "app/controller/StartupCommand.h"
#include "app/controller/StartupPhoto.h"
#include "app/dialogs/ReviewDialog.h"
#include "app/dialogs/ReviewDialogMediator.h"
#include "app/events/LoadImageEvent.h"
#include "app/events/OpenDownloadEvent.h"
#include "app/events/ResumeSessionEvent.h"
#include "app/events/SaveImageEvent.h"
#include "app/events/SettingsEvent.h"
#include "app/lib/net/AnalyticsTracker.h"
#include "app/model/MainModel.h"
#include "app/panels/OptionsPanel.h"
#include "app/panels/OptionsPanelMediator.h"
#include "app/view/EditView.h"
#include "app/view/EditViewMediator.h"
#include "app/view/MainView.h"
#include "app/view/MainViewMediator.h"
#include "app/view/SaveMenu.h"
#include "app/view/SaveMenuMediator.h"
#include "app/view/TopMenu.h"
#include "app/view/TopMenuMediator.h"
#include "app/view/WelcomeView.h"
#include "app/view/WelcomeViewMediator.h"
#include "platform/framework/ContextEvent.h"

#include <QDebug>

namespace app {

MainContext::MainContext(std::shared_ptr<platform::DisplayObjectContainer> contextView, QString startupPhoto)
    : Context(std::move(contextView))
    , _startupPhoto(std::move(startupPhoto)) {}

void MainContext::startup() {
    qDebug() << "[MainContext] Startup";
    // 1. The model, made the first time something asks for it.
    injector().mapSingleton<MainModel>([this] { return std::make_shared<MainModel>(eventBus()); });
    // 2. The shared tracker, for the display root.
    injector().mapValue(std::make_shared<AnalyticsTracker>(contextView()->stage()));
    if (!_startupPhoto.isEmpty())
        injector().mapValue(std::make_shared<StartupPhoto>(StartupPhoto{_startupPhoto}));

    // 3. Mediators, in this order: MainView, SaveMenu, EditView, TopMenu,
    //    OptionsPanel, ReviewDialog. The root view's mediator is made at once.
    mediatorMap().mapView<MainView, MainViewMediator>();
    mediatorMap().mapView<SaveMenu, SaveMenuMediator>();
    mediatorMap().mapView<EditView, EditViewMediator>();
    mediatorMap().mapView<TopMenu, TopMenuMediator>();
    mediatorMap().mapView<OptionsPanel, OptionsPanelMediator>();
    mediatorMap().mapView<ReviewDialog, ReviewDialogMediator>();
    // Beyond those: the welcome view's "Continue".
    mediatorMap().mapView<WelcomeView, WelcomeViewMediator>();

    // 4. Commands, in this order.
    commandMap().mapEvent<platform::ContextEvent, StartupCommand>(platform::ContextEvent::STARTUP_COMPLETE);
    commandMap().mapEvent<SaveImageEvent, SaveImageCommand>(SaveImageEvent::SAVE);
    commandMap().mapEvent<ExportImageEvent, ExportImageCommand>(ExportImageEvent::EXPORT_IMAGE);
    commandMap().mapEvent<LoadImageEvent, LoadImageCommand>(LoadImageEvent::CAMERA);
    commandMap().mapEvent<LoadImageEvent, LoadImageCommand>(LoadImageEvent::LIBRARY);
    commandMap().mapEvent<SettingsEvent, SettingsCommand>(SettingsEvent::LOAD);
    commandMap().mapEvent<SettingsEvent, SettingsCommand>(SettingsEvent::SAVE);
    // Beyond those: continuing the last run's edit.
    commandMap().mapEvent<ResumeSessionEvent, ResumeSessionCommand>(ResumeSessionEvent::RESUME_SESSION);
    // The review prompt's "Sure", which opens the store page.
    commandMap().mapEvent<OpenDownloadEvent, OpenDownloadCommand>(OpenDownloadEvent::REVIEW);
    qDebug() << "[MainContext] Mediators and commands mapped";
    // 5. "startupComplete" goes on the bus when this returns.
}

} // namespace app
