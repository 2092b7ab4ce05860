#pragma once

// The updater library's start hook, called first thing in main() with a null
// user-data pointer. The installer passes its own arguments ("--veloapp-*")
// with hook requests; the command-line parser ignores them afterwards.
extern "C" void vpkc_app_run(void *userData);
