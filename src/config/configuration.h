// The program's settings: the directories fixed at start-up and the values of the per-user
// ConfigurationFile QXACC.CFG and the shared SharedSettingsFile QXACC.INI.
//
// Both files are code page 874 text of KEY=value lines shared with the suite's other programs.
// Most keys belong to those programs: this one acts on a few, keeps the rest, and writes the
// ConfigurationFile back only through SaveConfiguration (after it computed a missing
// LOOKANDFEEL) and through the company selection. The SharedSettingsFile is never written.
//
// The state is one process-wide Configuration reached through Config(). Values that are read
// stay until they are read again: reading a file never resets a key to its default.
#ifndef QX_CONFIG_CONFIGURATION_H_
#define QX_CONFIG_CONFIGURATION_H_

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace qx::config {

// This program's code within the suite; keys built with it end in "_GL".
inline constexpr char kProgramCode[] = "GL";

inline constexpr char kConfigurationFileName[] = "QXACC.CFG";
inline constexpr char kSharedSettingsFileName[] = "QXACC.INI";
inline constexpr char kDefaultCompanyListFileName[] = "USERDRV.INI";
inline constexpr int kDefaultCompanyListCapacity = 90;

// A colour as red, green and blue bytes.
struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The directories settled at start-up. Directory texts carry no trailing "/", except the
// TempDirectory, which is a full path ending in "/" (or empty when it cannot be entered).
struct Paths {
  std::string start_directory;
  std::string user_data_directory;
  std::string temp_directory;
  std::string company_list_directory;
  std::string configuration_file;
  // Relative: looked for in the current directory at the time of reading, until USERDRV.DIR
  // redirects the company list.
  std::string shared_settings_file = kSharedSettingsFileName;
};

struct Configuration {
  Paths paths;

  // ConfigurationFile keys this program acts on.
  std::string open_company_dir;           // OPENCOMPANY_DIR
  std::string open_company_company;       // OPENCOMPANY_COMPANY
  bool open_company_select = false;       // OPENCOMPANY_SELECT
  int32_t open_company_col_position = 0;  // OPENCOMPANY_COLPOSITION; 0: not stored
  int32_t look_and_feel = -1;             // LOOKANDFEEL; -1: not set
  int32_t user_color_type = 1;            // USER_COLOR_TYPE, the ColourTheme
  int32_t custom_grid_color = 0;          // CUSTOM_GRID_COLOR, red in the lowest byte
  std::string custom_font_name;           // CUSTOMFONTNAME; empty: the toolkit's font

  // SharedSettingsFile keys this program acts on.
  std::string company_list_file_name = kDefaultCompanyListFileName;  // from USERDRV_INI
  int company_list_capacity = kDefaultCompanyListCapacity;           // from USERDRV_INI
  bool save_mode = false;                                            // SAVEMODE
  bool check_stock_type_2 = false;                                   // CHECKSTOCKTYPE=2
  int32_t decimals_of_amount_ic = 0;                                 // DECOFAMOUNT_IC
  bool ignore_decimal_limit_ic = false;                              // IGNOREDECLIMIT_IC

  // Engine settings that are read and kept; the import starts the engine with fixed values.
  std::string network;    // NETWORK, 2 characters
  std::string free_heap;  // FREEHEAP, a digit 1-6: 30000-80000

  // The other keys that SaveConfiguration writes, with their defaults.
  int32_t look_and_feel_menu = 0;
  int32_t company_bar_width = 6;
  int32_t pass_setting = 0;
  int32_t preview_setting = 2;
  std::string default_printer_name = "Default";
  bool report_display_zero = false;
  bool show_print_dialog = false;
  bool ask_for_enter_date = true;
  bool ask_for_enter_date_pr = true;
  bool show_tip_on_start = true;
  bool show_tip_on_start_pr = true;
  bool show_software_type = true;
  bool gl_use_smart_move = false;
  bool ar_use_paid_old_style = true;
  bool ap_use_paid_old_style = true;
  bool ic_print_transfer = true;
  bool ar_auto_run_invoice = false;
  int32_t background_type = 1;
  int32_t background_color0 = 0;
  std::string background_image;  // set at start-up below the StartDirectory
  int32_t background_transparent = 80;
  int32_t background_position = 0;
  bool background_show_company = true;
  bool background_show_transparent = true;
  bool background_position_fit_width = true;
  int32_t custom_panel_color = 0;
  int32_t custom_panel_color_to = 0;
  int32_t custom_rept_menu_color = 0;
  int32_t custom_rept_menu_color_to = 0;
  int32_t custom_background_color = 0;
  int32_t default_main_color = 2;  // written, never read
  std::string aps_drive_list;
  bool aps_usb_only = true;
  std::string auto_check_update;
  std::string auto_check_update_pr;
  std::string auto_check_info;
  std::string auto_check_info_pr;
  std::string info_popup_skip_qxacc1;
  std::string info_popup_skip_qxacc2;
  std::string info_popup_skip_qxpay1;
  std::string info_popup_skip_qxpay2;
  std::string prexport32_dir = "/";
  std::string apexport_dir = "/";
  std::string bi_print_inv_default = "111";  // three one-digit switches
  std::string po_print_inv_default = "111";
  bool ap_print_payment_after_save = true;
  bool ar_print_receipt_after_save = true;
  int32_t report_date_format = 2;
  int32_t app_center_style = 1;
  int32_t app_center_style_pr = 1;
  bool fa_sort_by_group = false;
  bool grid_report_show_date_as_text = false;
  std::string ca_skip_notice_date;
  int32_t user_screen_size = 0;

  // Recognised keys of the suite's other programs, by key, as last read. Nothing acts on them;
  // their lines stay in the files untouched.
  std::map<std::string, std::string> other_settings;         // ConfigurationFile
  std::map<std::string, std::string> other_shared_settings;  // SharedSettingsFile

  // The grid band colour of ColourThemes 1 to 6, rebuilt by RecomputeThemes.
  std::array<Rgb, 6> theme_grid_colours{};
};

// The process-wide settings.
Configuration& Config();

// Puts every setting and path back to its default (themes recomputed).
void ResetConfiguration();

// The LOOKANDFEEL that replaces a missing one: 0 before Windows 6; from 6 on, 0 with desktop
// composition and 2 without.
int32_t ComputedLookAndFeel(int windows_major_version, bool desktop_composition);

// The decimals of inventory amounts that DECOFAMOUNT_IC imposes, or nullopt when it leaves them
// as the inventory settings have them: with IGNOREDECLIMIT_IC 1 to 7 are taken; otherwise 1 to 4,
// and a larger value counts as 4.
std::optional<int> InventoryAmountDecimals(const Configuration& config);

// Reads the ConfigurationFile, then the SharedSettingsFile, into Config(), and recomputes the
// colour themes. Missing files are skipped. When the ConfigurationFile was read and left
// LOOKANDFEEL unset, it is computed and SaveConfiguration runs.
void LoadConfiguration();

// Rewrites the ConfigurationFile with every key of the written-keys table from Config(),
// keeping the lines of other keys in place and dropping blank lines. A failure is ignored.
void SaveConfiguration();

}  // namespace qx::config

#endif  // QX_CONFIG_CONFIGURATION_H_
