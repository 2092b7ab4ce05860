#include "UpdaterStartHook.h"

// No installer exists on this platform, so there is no install, update or
// uninstall hook to answer: the start hook returns and the program starts.
extern "C" void vpkc_app_run(void *userData)
{
    (void) userData;
}
