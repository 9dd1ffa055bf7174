#include "app/AppMain.h"

#include "app/CommandLine.h"
#include "app/HuvelaLite.h"
#include "platform/device/DesktopDeviceServices.h"
#include "platform/device/SharedHeap.h"
#include "platform/display/Runtime.h"
#include "platform/host/BundledFonts.h"
#include "platform/host/DebugLog.h"
#include "platform/host/HostWindow.h"
#include "platform/host/SchedulerPump.h"
#include "platform/time/Clock.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace app {

int runHuvela(int argc, char** argv) {
    platform::SharedHeap::useForEveryThread();
    // Widgets, for the desktop photo picker (a file dialog).
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Huvela"));
    // The installed desktop entry's name, so the desktop matches the window to its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.huvela.Huvela"));
    // Qt has taken its own options out of the arguments by now.
    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    const CommandLine commandLine = CommandLine::parse(arguments);
    if (const QString complaint = commandLine.complaint(); !complaint.isEmpty())
        std::fputs(complaint.toLocal8Bit().constData(), stderr);
    platform::DebugLog::install();
    platform::BundledFonts::registerFrom(platform::BundledFonts::defaultFolder());

    platform::Runtime runtime(std::make_shared<platform::RealClock>(), platform::HostWindow::kWidth,
                              platform::HostWindow::kHeight);
    runtime.makeCurrent();
    platform::DesktopDeviceServices device(runtime.scheduler());
    device.makeCurrent();
    platform::SchedulerPump pump(runtime.scheduler());

    platform::HostWindow window(runtime, QStringLiteral("Huvela"));
    window.show();
    // Made with the window open, as the application class expects.
    HuvelaLite huvela(runtime, commandLine.photo);
    pump.arm();
    return application.exec();
}

} // namespace app
