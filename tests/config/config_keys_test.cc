/*
 * Exercises the key table behind both settings files: how configuration lines and shared-settings
 * lines are parsed into a Configuration, how InventoryAmountDecimals derives a decimal count, and
 * which key/value entries WrittenConfigurationLines produces. Lines are fed in order into one
 * Configuration, so later lines override earlier ones, and lines the reader does not take leave
 * earlier values alone. In the written table an entry without a value marks a key to remove.
 */
#include "config/config_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx::config {
namespace {

// Starts from a default Configuration, so each expectation shows what the lines changed from the
// defaults.
Configuration ReadConfigurationLines(const std::vector<std::string>& lines) {
  Configuration config;
  for (const std::string& line : lines) ApplyConfigurationLine(line, &config);
  return config;
}

Configuration ReadSharedLines(const std::vector<std::string>& lines) {
  Configuration config;
  for (const std::string& line : lines) ApplySharedSettingsLine(line, &config);
  return config;
}

// name becomes the gtest parameter name, so it must be a valid identifier. directory is the
// expected open_company_dir, empty when the line must not set it.
struct DirectoryCase {
  const char* name;
  std::vector<std::string> lines;
  const char* directory;
};

class ConfigurationLineRulesTest : public testing::TestWithParam<DirectoryCase> {};

TEST_P(ConfigurationLineRulesTest, SetsTheRememberedDirectory) {
  EXPECT_EQ(ReadConfigurationLines(GetParam().lines).open_company_dir, GetParam().directory);
}

// Only leading blanks and tabs are stripped, and the key before the first '=' must match exactly,
// including case. An empty value keeps the earlier one, and ';' starts a comment. The value keeps
// trailing blanks, later '=' signs and bytes outside the code page.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigurationLineRulesTest,
    testing::Values(
        DirectoryCase{"Plain", {"OPENCOMPANY_DIR=D:/ACC"}, "D:/ACC"},
        DirectoryCase{"LeadingBlanksDropped", {"   OPENCOMPANY_DIR=D:/ACC"}, "D:/ACC"},
        DirectoryCase{"LeadingTabDropped", {"\tOPENCOMPANY_DIR=D:/ACC"}, "D:/ACC"},
        DirectoryCase{"KeyIsCaseSensitive", {"opencompany_dir=D:/ACC"}, ""},
        DirectoryCase{"TrailingBlanksKept", {"OPENCOMPANY_DIR=D:/ACC  "}, "D:/ACC  "},
        DirectoryCase{"BlankAroundEqualsIsNotTheKey", {"OPENCOMPANY_DIR =D:/ACC"}, ""},
        DirectoryCase{
            "EmptyValueChangesNothing", {"OPENCOMPANY_DIR=D:/ACC", "OPENCOMPANY_DIR="}, "D:/ACC"},
        DirectoryCase{"LastValueWins", {"OPENCOMPANY_DIR=A", "OPENCOMPANY_DIR=B"}, "B"},
        DirectoryCase{"CommentSkipped", {";OPENCOMPANY_DIR=D:/ACC"}, ""},
        DirectoryCase{"SuffixedKeyIsAnotherKey", {"OPENCOMPANY_DIR_PR=D:/PR"}, ""},
        DirectoryCase{"EqualsInsideValueKept", {"OPENCOMPANY_DIR=a=b"}, "a=b"},
        DirectoryCase{"BytesOutsideCodePageKept", {"OPENCOMPANY_DIR=\xFC\xFF"}, "\xFC\xFF"}),
    [](const testing::TestParamInfo<DirectoryCase>& info) { return info.param.name; });

TEST(ConfigurationValuesTest, ReadsEachFormat) {
  Configuration config = ReadConfigurationLines({
      "REPORTDATEFORMAT=1",
      "SHOWPRINTDIALOG=true",
      "REPORTDISPLAYZERO=TRUE",
      "APS_USBONLY=no",
      "AP_PRINTPAYMENTAFTERSAVE=FALSE",
      "ASKFORENTERDATE=yes",
      "SHOWTIPONSTART_PR=1",
      "BI_PRINTINV_DEFAULT=10x9",
      "PO_PRINTINV_DEFAULT=2",
      "AUTOCHECKUPDATE=2024010199",
      "INFOPOPUPSKIP_QXACC1=abcdefg",
      "NETWORK=YES",
      "FREEHEAP=34",
      "COMPANYBARWIDTH=  12 ",
      "PASSSETTING=12a",
      "PREVIEWSETTING=-3",
      "USER_SCREEN_SIZE=99999999999",
      "OPENCOMPANY_SELECT=TRUE",
      "GRIDREPORTSHOWDATEASTEXT=TRUE",
      "DEFAULT_MAIN_COLOR=7",
  });
  // REPORTDATEFORMAT=1 leaves 2, the value the default written line carries; DEFAULT_MAIN_COLOR=7
  // below likewise leaves 2.
  EXPECT_EQ(config.report_date_format, 2);
  EXPECT_FALSE(config.show_print_dialog) << "TRUE/FALSE values are case-sensitive";
  EXPECT_TRUE(config.report_display_zero);
  EXPECT_TRUE(config.aps_usb_only) << "on for anything but FALSE";
  EXPECT_FALSE(config.ap_print_payment_after_save);
  EXPECT_FALSE(config.ask_for_enter_date) << "on for 1 only";
  EXPECT_TRUE(config.show_tip_on_start_pr);
  // String fields keep a fixed-length prefix: three characters here, eight for AUTOCHECKUPDATE
  // (2024010199 loses 99), five for INFOPOPUPSKIP_QXACC1, two for NETWORK and one for FREEHEAP.
  // Here 10x9 reads as 100 and 2 as 200.
  EXPECT_EQ(config.bi_print_inv_default, "100");
  EXPECT_EQ(config.po_print_inv_default, "200");
  EXPECT_EQ(config.auto_check_update, "20240101");
  EXPECT_EQ(config.info_popup_skip_qxacc1, "abcde");
  EXPECT_EQ(config.network, "YE");
  EXPECT_EQ(config.free_heap, "3");
  // Whole numbers ignore surrounding blanks ("  12 " gives 12) and keep a sign (-3). An
  // out-of-range 99999999999 is held at INT32_MAX.
  EXPECT_EQ(config.company_bar_width, 12);
  EXPECT_EQ(config.pass_setting, 0) << "a malformed whole number reads as 0";
  EXPECT_EQ(config.preview_setting, -3);
  EXPECT_EQ(config.user_screen_size, INT32_MAX);
  // OPENCOMPANY_SELECT, like ASKFORENTERDATE, needs 1, so TRUE leaves it off.
  EXPECT_FALSE(config.open_company_select);
  EXPECT_TRUE(config.grid_report_show_date_as_text);
  EXPECT_EQ(config.default_main_color, 2) << "written, never read";
}

// Keys ending in a program code are taken only for the _GL code. The _AR line changes nothing, so
// background_type ends as 3.
TEST(ConfigurationValuesTest, ProgramCodeKeysOnlyWithThisProgramsCode) {
  Configuration config = ReadConfigurationLines(
      {"BACKGROUND_TYPE_AR=7", "BACKGROUND_TYPE_GL=3", "BACKGROUND_IMG_GL=/w.jpg"});
  EXPECT_EQ(config.background_type, 3);
  EXPECT_EQ(config.background_image, "/w.jpg");
}

// other_settings keeps some unused keys by exact spelling: BI_SkipDigitalSign is kept, while
// BI_SKIPDIGITALSIGN and UNKNOWN are dropped. OPENCOMPANY_DIR_PR goes here, not into
// open_company_dir. The map is ordered by key, so line order does not matter.
TEST(ConfigurationValuesTest, OtherProgramsKeysAreKeptAside) {
  Configuration config = ReadConfigurationLines(
      {"OPENCOMPANY_DIR_PR=/pr", "BI_SkipDigitalSign=1", "BI_SKIPDIGITALSIGN=2", "UNKNOWN=1"});
  EXPECT_EQ(config.other_settings,
            (std::map<std::string, std::string>{{"BI_SkipDigitalSign", "1"},
                                                {"OPENCOMPANY_DIR_PR", "/pr"}}));
  EXPECT_EQ(config.open_company_dir, "");
}

// Shared-settings keys are upper-cased and all blanks are removed before matching, so " save mode
// = true" matches SAVEMODE. Lines starting with ';' and empty lines are skipped, and
// CHECKSTOCKTYPE=1 after 2 does not clear the flag. Unknown keys are stored upper-cased.
TEST(SharedSettingsTest, BlanksRemovedAndLettersUpperCased) {
  Configuration config = ReadSharedLines(
      {"usERdrv_ini = 3", " save mode = true", "ignoredeclimit_ic=True", "wsnumber = 12",
       "; CHECKSTOCKTYPE=2", "", "DECOFAMOUNT_IC=", "CHECKSTOCKTYPE=2", "CHECKSTOCKTYPE=1"});
  EXPECT_EQ(config.company_list_file_name, "USERDRV3.INI");
  EXPECT_EQ(config.company_list_capacity, 300);
  EXPECT_TRUE(config.save_mode);
  EXPECT_TRUE(config.ignore_decimal_limit_ic);
  EXPECT_TRUE(config.check_stock_type_2) << "only the value 2 has an effect";
  EXPECT_EQ(config.decimals_of_amount_ic, 0);
  EXPECT_EQ(config.other_shared_settings.at("WSNUMBER"), "12");
}

TEST(SharedSettingsTest, SaveModeFlag) {
  struct Case {
    const char* line;
    bool on;
  };
  for (const Case& c : {Case{"SAVEMODE=1", true}, Case{"SAVEMODE=TRUE", true},
                        Case{"savemode=yes", false}, Case{"SAVEMODE=0", false}}) {
    Configuration config;
    config.save_mode = !c.on;
    ApplySharedSettingsLine(c.line, &config);
    EXPECT_EQ(config.save_mode, c.on) << c.line;
  }
}

TEST(SharedSettingsTest, CompanyListSettingTakesOnlyDigitsTwoToNine) {
  struct Case {
    const char* value;
    const char* file;
    int capacity;
  };
  // A single digit d from 2 to 9 selects USERDRV<d>.INI with capacity d*100, so 9 gives 900.
  // Anything else, even 1 or a value merely starting with a digit, keeps USERDRV.INI with 90.
  for (const Case& c : {Case{"2", "USERDRV2.INI", 200}, Case{"9", "USERDRV9.INI", 900},
                        Case{"1", "USERDRV.INI", 90}, Case{"3A", "USERDRV.INI", 90},
                        Case{"2999999", "USERDRV.INI", 90}, Case{"A", "USERDRV.INI", 90}}) {
    Configuration config = ReadSharedLines({std::string("USERDRV_INI=") + c.value});
    EXPECT_EQ(config.company_list_file_name, c.file) << c.value;
    EXPECT_EQ(config.company_list_capacity, c.capacity) << c.value;
  }
  // A later line that is not taken leaves the earlier choice.
  Configuration config = ReadSharedLines({"USERDRV_INI=4", "USERDRV_INI=12"});
  EXPECT_EQ(config.company_list_file_name, "USERDRV4.INI");
}

TEST(SharedSettingsTest, InventoryAmountDecimals) {
  struct Case {
    int32_t decimals;
    bool ignore_limit;
    std::optional<int> result;
  };
  // There is no count for 0 and below. Without ignore_decimal_limit_ic the count is capped at 4 (6
  // gives 4); with it, values up to 7 pass and 8 gives none.
  for (const Case& c :
       {Case{0, false, std::nullopt}, Case{-1, true, std::nullopt}, Case{3, false, 3},
        Case{6, false, 4}, Case{6, true, 6}, Case{7, true, 7}, Case{8, true, std::nullopt}}) {
    Configuration config;
    config.decimals_of_amount_ic = c.decimals;
    config.ignore_decimal_limit_ic = c.ignore_limit;
    EXPECT_EQ(InventoryAmountDecimals(config), c.result) << c.decimals << " " << c.ignore_limit;
  }
}

// Entries with a value give the 52 written lines in table order. Entries without one give the 6
// keys that are removed while unset.
TEST(WrittenLinesTest, DefaultsInTableOrder) {
  Configuration config;
  config.look_and_feel = 0;
  config.background_image = "/start/Wallpaper/Wallpaper_021.jpg";
  std::vector<std::string> written;
  std::vector<std::string> removed;
  for (const ConfigurationLine& line : WrittenConfigurationLines(config)) {
    if (line.value) {
      written.push_back(line.key + "=" + *line.value);
    } else {
      removed.push_back(line.key);
    }
  }
  const std::vector<std::string> expected = {
      "LOOKANDFEEL=0",
      "LOOKANDFEEL_MENU=0",
      "COMPANYBARWIDTH=6",
      "PASSSETTING=0",
      "PREVIEWSETTING=2",
      "DEFAULT_PRINTERNAME=Default",
      "REPORTDISPLAYZERO=FALSE",
      "SHOWPRINTDIALOG=FALSE",
      "ASKFORENTERDATE=1",
      "ASKFORENTERDATE_PR=1",
      "SHOWTIPONSTART=1",
      "SHOWTIPONSTART_PR=1",
      "SHOWSOFTWARETYPE=1",
      "GL_USESMARTMOVE=FALSE",
      "AR_USEPAIDOLDSTYLE=TRUE",
      "AP_USEPAIDOLDSTYLE=TRUE",
      "IC_PRINTTRANSFER=TRUE",
      "AR_AUTORUNINVOICE=FALSE",
      "BACKGROUND_TYPE_GL=1",
      "BACKGROUND_COLOR0_GL=0",
      "BACKGROUND_IMG_GL=/start/Wallpaper/Wallpaper_021.jpg",
      "BACKGROUND_TRANSPARENT_GL=80",
      "BACKGROUND_POSITION_GL=0",
      "BACKGROUND_SHOWCOMPANY_GL=1",
      "BACKGROUND_SHOWTRANSPARENT_GL=1",
      "BACKGROUND_POSITION_FITWIDTH_GL=1",
      "USER_COLOR_TYPE=1",
      "CUSTOM_PANEL_COLOR=0",
      "CUSTOM_PANEL_COLORTO=0",
      "CUSTOM_GRID_COLOR=0",
      "CUSTOM_REPTMENU_COLOR=0",
      "CUSTOM_REPTMENU_COLORTO=0",
      "CUSTOM_BACKGROUND_COLOR=0",
      "DEFAULT_MAIN_COLOR=2",
      "APS_DRIVE_LIST=",
      "APS_USBONLY=TRUE",
      "AUTOCHECKUPDATE=",
      "AUTOCHECKUPDATE_PR=",
      "AUTOCHECKINFO=",
      "AUTOCHECKINFO_PR=",
      "PREXPORT32_DIR=/",
      "APEXPORT_DIR=/",
      "BI_PRINTINV_DEFAULT=111",
      "PO_PRINTINV_DEFAULT=111",
      "AP_PRINTPAYMENTAFTERSAVE=TRUE",
      "AR_PRINTRECEIPTAFTERSAVE=TRUE",
      "REPORTDATEFORMAT=2",
      "APPCENTER_STYLE=1",
      "APPCENTERSTYLE_PR=1",
      "CUSTOMFONTNAME=",
      "FA_SORTBYGROUP=FALSE",
      "CA_SKIPNOTICEDATE=",
  };
  EXPECT_EQ(written, expected);
  EXPECT_EQ(removed, (std::vector<std::string>{"INFOPOPUPSKIP_QXACC1", "INFOPOPUPSKIP_QXACC2",
                                               "INFOPOPUPSKIP_QXPAY1", "INFOPOPUPSKIP_QXPAY2",
                                               "GRIDREPORTSHOWDATEASTEXT", "USER_SCREEN_SIZE"}));
}

TEST(WrittenLinesTest, RemovableKeysAreWrittenWhenSet) {
  Configuration config;
  config.info_popup_skip_qxpay2 = "12345";
  config.grid_report_show_date_as_text = true;
  config.user_screen_size = -2;
  config.ap_print_payment_after_save = false;
  std::vector<ConfigurationLine> lines = WrittenConfigurationLines(config);
  // The removable keys sit at their table places. The four INFOPOPUPSKIP keys follow
  // AUTOCHECKINFO_PR at 40 to 43, so AP_PRINTPAYMENTAFTERSAVE is 48, GRIDREPORTSHOWDATEASTEXT 55
  // and USER_SCREEN_SIZE 57. A negative screen size counts as set.
  ASSERT_EQ(lines.size(), 58u);
  EXPECT_EQ(lines[43].value, "12345");
  EXPECT_EQ(lines[48].value, "FALSE");
  EXPECT_EQ(lines[55].value, "TRUE");
  EXPECT_EQ(lines[57].value, "-2");
}

TEST(WrittenLinesTest, WhatIsWrittenReadsBackTheSame) {
  Configuration config;
  config.look_and_feel = 2;
  config.report_display_zero = true;
  config.show_tip_on_start = false;
  config.aps_usb_only = false;
  config.bi_print_inv_default = "010";
  config.custom_font_name = "Tahoma";
  config.user_screen_size = 3;
  Configuration read_back;
  // Only entries with a value are read back, as a save writes them. The tables are then compared
  // index by index, which relies on both having the same fixed length.
  for (const ConfigurationLine& line : WrittenConfigurationLines(config)) {
    if (line.value) ApplyConfigurationLine(line.key + "=" + *line.value, &read_back);
  }
  std::vector<ConfigurationLine> again = WrittenConfigurationLines(read_back);
  std::vector<ConfigurationLine> first = WrittenConfigurationLines(config);
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(again[i].value, first[i].value) << first[i].key;
  }
}

}  // namespace
}  // namespace qx::config
