/*
 * Passes the command line on and returns runHuvela's result as exit code.
 */
#include "app/AppMain.h"

int main(int argc, char** argv) {
    return app::runHuvela(argc, argv);
}
