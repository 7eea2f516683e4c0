#include "config/configuration.h"

#include <string>

#include "config/config_keys.h"
#include "config/rewrite_table.h"
#include "config/text_file.h"
#include "config/themes.h"
#include "platform/system.h"

namespace qx::config {

namespace {

// The ConfigurationFile is opened at most this many times while another program holds it.
constexpr int kConfigurationOpenAttempts = 1000;
// The SharedSettingsFile is tried as often. Retrying without a limit, as the suite's other
// programs do, would hang the program for good on a file that stays unreadable.
constexpr int kSharedSettingsOpenAttempts = 1000;

Configuration MakeDefaultConfiguration() {
  Configuration config;
  RecomputeThemes(&config);
  return config;
}

Configuration& Storage() {
  static Configuration config = MakeDefaultConfiguration();
  return config;
}

// Reads the lines of `path` into `config` with `apply`; false when the file cannot be read.
template <typename ApplyLine>
bool ReadSettingsFile(const std::string& path, int attempts, ApplyLine apply,
                      Configuration* config) {
  std::optional<std::string> content = ReadTextFile(path, attempts);
  if (!content) return false;
  for (const std::string& line : SplitLines(*content)) apply(line, config);
  return true;
}

}  // namespace

Configuration& Config() { return Storage(); }

void ResetConfiguration() { Storage() = MakeDefaultConfiguration(); }

int32_t ComputedLookAndFeel(int windows_major_version, bool desktop_composition) {
  if (windows_major_version < 6) return 0;
  return desktop_composition ? 0 : 2;
}

std::optional<int> InventoryAmountDecimals(const Configuration& config) {
  const int32_t decimals = config.decimals_of_amount_ic;
  if (decimals < 1) return std::nullopt;
  if (config.ignore_decimal_limit_ic) {
    if (decimals > 7) return std::nullopt;
    return decimals;
  }
  return decimals > 4 ? 4 : decimals;
}

void LoadConfiguration() {
  Configuration& config = Config();
  if (ReadSettingsFile(config.paths.configuration_file, kConfigurationOpenAttempts,
                       ApplyConfigurationLine, &config) &&
      config.look_and_feel == -1) {
    config.look_and_feel = ComputedLookAndFeel(platform::WindowsMajorVersion(),
                                               platform::IsDesktopCompositionEnabled());
    SaveConfiguration();
  }
  ReadSettingsFile(config.paths.shared_settings_file, kSharedSettingsOpenAttempts,
                   ApplySharedSettingsLine, &config);
  RecomputeThemes(&config);
}

void SaveConfiguration() {
  std::string ignored_error;
  RewriteConfigurationFile(WrittenConfigurationLines(Config()), &ignored_error);
}

}  // namespace qx::config
