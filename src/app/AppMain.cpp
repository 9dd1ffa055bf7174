#include "app/AppMain.h"

#include <QGuiApplication>

namespace app {

int runHuvela(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    return 0;
}

} // namespace app
