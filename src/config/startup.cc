#include "config/startup.h"

#include "common/cp874.h"
#include "common/error_messages.h"
#include "config/configuration.h"
#include "config/text_file.h"
#include "platform/directories.h"
#include "platform/file.h"

namespace qx::config {

namespace {

namespace pf = qx::platform;

constexpr char kPortableTempFolder[] = "TEMP";
constexpr char kTempDataFolder[] = "qxacc_data";
constexpr char kWallpaper[] = "Wallpaper/Wallpaper_021.jpg";

std::string Join(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == pf::kPathSeparator) return directory + name;
  return directory + pf::kPathSeparator + name;
}

std::string WithoutTrailingSeparator(std::string directory) {
  while (directory.size() > 1 && directory.back() == pf::kPathSeparator) directory.pop_back();
  return directory;
}

// A folder below the StartDirectory for a portable run, or the StartDirectory itself when it
// cannot be made.
void SettlePortableDirectories(Paths* paths) {
  paths->user_data_directory = paths->start_directory;
  paths->temp_directory = Join(paths->start_directory, kPortableTempFolder);
  if (!pf::DirectoryExists(paths->temp_directory) && !pf::CreateDirectory(paths->temp_directory)) {
    paths->temp_directory = paths->start_directory;
  }
}

void SettleUserDirectories(Paths* paths) {
  paths->user_data_directory = Join(pf::UserAppDataDirectory(), kUserDataFolder);
  if (!pf::DirectoryExists(paths->user_data_directory) &&
      !pf::CreateDirectory(paths->user_data_directory)) {
    paths->user_data_directory = paths->start_directory;
  }
  paths->temp_directory = pf::TemporaryDirectory();
}

// Entering the temporary folder proves it usable and yields its full path.
void ResolveTempDirectory(Paths* paths) {
  if (paths->temp_directory.empty()) return;
  if (pf::SetCurrentDirectory(paths->temp_directory)) {
    paths->temp_directory = Join(pf::CurrentDirectory(), "");
  } else {
    paths->temp_directory.clear();
  }
  pf::SetCurrentDirectory(paths->start_directory);
}

// Another process holds the file when it exists and cannot be opened without sharing. Other
// failures (a read-only file, say) do not stop the program: they say nothing of another process.
bool SingleInstanceFileIsHeld() {
  if (!pf::FileExists(kSingleInstanceFile)) return false;
  pf::Handle handle = pf::CreateFile(kSingleInstanceFile, pf::Access::kReadWrite,
                                     pf::ShareMode::kExclusive, pf::Disposition::kOpenExisting);
  if (handle == pf::kInvalidHandle) return pf::LastError() == pf::kErrorSharingViolation;
  pf::CloseHandle(handle);
  return false;
}

}  // namespace

StartupResult InitialiseStartup(RemovableDriveCheck is_removable_drive) {
  Configuration& config = Config();
  Paths& paths = config.paths;
  paths.start_directory = pf::CurrentDirectory();
  // The error-message file lies beside the program's start; an import runs in the company's
  // directory, where a file of that name is not the program's.
  common::SetErrorMessageDirectory(paths.start_directory);
  if (is_removable_drive == nullptr) is_removable_drive = pf::IsRemovableDrive;
  if (is_removable_drive(paths.start_directory)) {
    SettlePortableDirectories(&paths);
  } else {
    SettleUserDirectories(&paths);
  }
  ResolveTempDirectory(&paths);
  paths.configuration_file = Join(paths.user_data_directory, kConfigurationFileName);
  config.company_bar_width = 6;
  config.background_image = Join(paths.start_directory, kWallpaper);
  const std::string temp_data = paths.temp_directory + kTempDataFolder;
  if (!pf::DirectoryExists(temp_data)) pf::ForceDirectories(temp_data);
  if (SingleInstanceFileIsHeld()) return StartupResult::kAnotherInstanceRunning;
  paths.company_list_directory = paths.start_directory;
  CheckCompanyListRedirect();
  return StartupResult::kStarted;
}

void CheckCompanyListRedirect() {
  std::optional<std::string> content = ReadTextFile(kCompanyListRedirectFile, 1);
  if (!content) return;
  std::vector<std::string> lines = SplitLines(*content);
  if (lines.empty()) return;
  // The line is code page 874 text; the file system names paths in UTF-8. A NUL ends the name,
  // as it ends every path handed to the file system.
  const std::string_view line = lines.front();
  const std::string directory = common::Cp874ToUtf8(line.substr(0, line.find('\0')));
  if (directory.empty() || !pf::DirectoryExists(directory)) return;
  // Kept as a full path: the company list code changes the current directory, and a relative
  // name would then point elsewhere.
  Paths& paths = Config().paths;
  paths.company_list_directory = WithoutTrailingSeparator(pf::FullPath(directory));
  paths.shared_settings_file = Join(paths.company_list_directory, kSharedSettingsFileName);
}

}  // namespace qx::config
