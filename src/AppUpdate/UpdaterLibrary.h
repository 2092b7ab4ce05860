#pragma once

// The updater library's C interface: a managed installation of the program
// (versions side by side, a "current" link, a manifest), a release feed per
// channel (an http(s) address or a folder), full packages that are compressed
// tars of the installed tree, and an apply helper that runs after the program
// has exited.

#include <stddef.h>
#include <stdint.h>

extern "C" {

typedef struct vpkc_update_manager_t vpkc_update_manager_t;

typedef struct vpkc_asset_t
{
    char *PackageId;
    char *Version;
    char *Type;
    char *FileName;
    char *SHA1;
    char *SHA256;
    uint64_t Size;
    char *NotesMarkdown;
    char *NotesHtml;
} vpkc_asset_t;

typedef struct vpkc_update_info_t
{
    vpkc_asset_t *TargetFullRelease;
    vpkc_asset_t *BaseRelease;
    vpkc_asset_t **DeltasToTarget;
    size_t DeltasToTargetCount;
    bool IsDowngrade;
} vpkc_update_info_t;

typedef struct vpkc_update_options_t
{
    bool AllowVersionDowngrade;
    // Null: the channel of the installation's manifest.
    char *ExplicitChannel;
    int32_t MaximumDeltasBeforeFallback;
} vpkc_update_options_t;

typedef void (*vpkc_progress_callback_t)(void *userData, size_t progress);

// False when the program does not run from a managed installation. The
// installation is always the running executable's own: locator must be null.
bool vpkc_new_update_manager(const char *urlOrPath, const vpkc_update_options_t *options, const void *locator,
                             vpkc_update_manager_t **managerOut);
// -1: error; 0: an update, infoOut filled (free it with vpkc_free_update_info); 1: none.
int16_t vpkc_check_for_updates(vpkc_update_manager_t *manager, vpkc_update_info_t **infoOut);
void vpkc_free_update_info(vpkc_update_info_t *info);
bool vpkc_download_updates(vpkc_update_manager_t *manager, const vpkc_update_info_t *info,
                           vpkc_progress_callback_t progress, void *userData);
// Where the last download put the package, NUL-terminated; returns the length it needs, without the NUL.
size_t vpkc_downloaded_package_path(vpkc_update_manager_t *manager, char *buffer, size_t bufferSize);
// Starts the apply helper, which waits for this process to exit.
bool vpkc_wait_exit_then_apply_updates(vpkc_update_manager_t *manager, const vpkc_asset_t *asset, bool silent,
                                       bool restart, char **restartArgs, size_t restartArgsCount);
// The calling thread's last failure, NUL-terminated; returns the length it needs, without the NUL.
size_t vpkc_get_last_error(char *buffer, size_t bufferSize);
void vpkc_free_update_manager(vpkc_update_manager_t *manager);

// Called first thing in main(): when the process was started as the apply
// helper, it does that work and exits; otherwise it returns at once.
void vpkc_app_run(void *userData);

} // extern "C"
