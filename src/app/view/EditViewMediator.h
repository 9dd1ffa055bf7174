#pragma once

#include "app/view/CanvasKeys.h"
#include "app/view/EditView.h"
#include "app/view/WholeMaskKeys.h"
#include "app/view/ZoomKeys.h"
#include "platform/framework/Mediator.h"
#include "platform/time/Scheduler.h"

#include <memory>
#include <vector>

namespace app {

class MainModel;

// Binds the canvas to the model: every model change the canvas shows goes in
// through here, and every finished stroke comes back as a history entry
// followed (except on iOS) by a session save 1 ms later. It also hands the
// canvas's layers to the model, for the save rendering and the session, and
// turns the canvas's double tap into "toggleMenu" on the bus.
//
// The model's "maskChanged" and the canvas's share a type text: the first is
// taken from the bus as a ModelEvent, the second from the canvas itself, so
// neither is taken for the other.
class EditViewMediator : public platform::ViewMediator<EditView> {
public:
    static constexpr double kSaveDelayMs = 1;

    void onRegister() override;

protected:
    void inject(platform::Injector& injector) override;

private:
    void bitmapChanged();
    void strokeCommitted();
    void saveSession();
    // The model's canvas layers: drawTarget, mainImage, greyImage, greyData and maskBitmap.
    void shareDisplayObjects();

    std::shared_ptr<MainModel> _model;
    // The saves still to come; cleared with the mediator.
    std::vector<platform::ScopedTimer> _pendingSaves;
    std::unique_ptr<CanvasKeys> _keys;
    std::unique_ptr<WholeMaskKeys> _wholeMaskKeys;
    std::unique_ptr<ZoomKeys> _zoomKeys;
};

} // namespace app
