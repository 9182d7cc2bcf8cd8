#pragma once

#include <QApplication>

// The kiosk's application object: an exception that escapes an event handler is logged by the
// main screen instead of ending the program.
class TPlateWiseApplication : public QApplication
{
public:
    TPlateWiseApplication(int &argc, char **argv);
    bool notify(QObject *AReceiver, QEvent *AEvent) override;
};

// Must run before the application object exists: keeps input-method keyboards from popping up.
void DisableVirtualKeyboard();

// The start-up sequence after the application object exists: configuration, then the modules
// and the main screen, then the event loop. Returns the process exit code; a missing
// configuration file shows an error and gives 1.
int RunPlateWise(QApplication &AApp);
