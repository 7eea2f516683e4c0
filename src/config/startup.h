// Start-up initialisation: settles the StartDirectory, the per-user UserDataDirectory, the
// TempDirectory and the CompanyListDirectory in Config().paths, once, before any window exists.
//
// On a removable drive the program runs portable: its settings and temporary files stay below
// the StartDirectory. It refuses to start while another process holds "scpbat32.dat" in the
// StartDirectory without sharing.
#ifndef QX_CONFIG_STARTUP_H_
#define QX_CONFIG_STARTUP_H_

#include <string>

namespace qx::config {

inline constexpr char kUserDataFolder[] = "Tamarind Works";
inline constexpr char kSingleInstanceFile[] = "scpbat32.dat";
inline constexpr char kCompanyListRedirectFile[] = "USERDRV.DIR";

enum class StartupResult {
  kStarted,
  kAnotherInstanceRunning,  // the program must end at once with exit code 0, showing nothing
};

// Tells whether the drive holding a path is removable.
using RemovableDriveCheck = bool (*)(const std::string& path);

// Runs the start-up steps from the current directory, which it leaves as it found it, and makes
// the StartDirectory the folder of the error-message file QXERROR.MSG. The removable-drive
// check is the platform's unless a test passes its own.
StartupResult InitialiseStartup(RemovableDriveCheck is_removable_drive = nullptr);

// The USERDRV.DIR check: when the first line of USERDRV.DIR in the current directory names an
// existing directory, it becomes the CompanyListDirectory (as a full path) and the
// SharedSettingsFile lies in it; otherwise nothing changes.
void CheckCompanyListRedirect();

}  // namespace qx::config

#endif  // QX_CONFIG_STARTUP_H_
