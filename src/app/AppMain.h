#pragma once

namespace app {

// Opens the window, starts the app and runs until the window closes.
int runHuvela(int argc, char** argv);

} // namespace app
