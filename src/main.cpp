/*
 * Program entry: disables the virtual keyboard, builds the application and runs it.
 */
#include "app/AppEntry.h"

int main(int argc, char *argv[])
{
    DisableVirtualKeyboard();
    TPlateWiseApplication app(argc, argv);
    return RunPlateWise(app);
}
