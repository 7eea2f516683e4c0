/*
 * Tests LoadConfiguration and SaveConfiguration against files in a scratch directory. Both the
 * configuration file and the shared-settings file are read into the global Config(), and values
 * persist through later loads that lack their keys. The configuration file is rewritten only when
 * LOOKANDFEEL is missing. A rewrite keeps non-blank lines in place with current values, drops
 * unset removable keys, ends each line with CRLF and appends the remaining table lines.
 */
#include "config/configuration.h"

#include <gtest/gtest.h>

#include <string>

#include "config/themes.h"
#include "support/files.h"
#include "support/scratch_directory.h"

namespace qx::config {

using testing::CurrentDirectoryGuard;
using testing::ScratchDirectory;
namespace {

class LoadConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConfiguration();
    Config().paths.configuration_file = dir_ / "QXACC.CFG";
    Config().paths.shared_settings_file = dir_ / "QXACC.INI";
    // The wallpaper path is set because the default written lines embed it.
    Config().background_image = "/start/Wallpaper/Wallpaper_021.jpg";
  }
  void TearDown() override { ResetConfiguration(); }

  std::string ConfigurationBytes() const { return testing::ReadFile(dir_ / "QXACC.CFG"); }

  ScratchDirectory dir_;
};

// The 52 lines SaveConfiguration writes for the default settings with LOOKANDFEEL=0.
const char kDefaultWrittenLines[] =
    "LOOKANDFEEL=0\r\nLOOKANDFEEL_MENU=0\r\nCOMPANYBARWIDTH=6\r\nPASSSETTING=0\r\n"
    "PREVIEWSETTING=2\r\nDEFAULT_PRINTERNAME=Default\r\nREPORTDISPLAYZERO=FALSE\r\n"
    "SHOWPRINTDIALOG=FALSE\r\nASKFORENTERDATE=1\r\nASKFORENTERDATE_PR=1\r\nSHOWTIPONSTART=1\r\n"
    "SHOWTIPONSTART_PR=1\r\nSHOWSOFTWARETYPE=1\r\nGL_USESMARTMOVE=FALSE\r\n"
    "AR_USEPAIDOLDSTYLE=TRUE\r\nAP_USEPAIDOLDSTYLE=TRUE\r\nIC_PRINTTRANSFER=TRUE\r\n"
    "AR_AUTORUNINVOICE=FALSE\r\nBACKGROUND_TYPE_GL=1\r\nBACKGROUND_COLOR0_GL=0\r\n"
    "BACKGROUND_IMG_GL=/start/Wallpaper/Wallpaper_021.jpg\r\nBACKGROUND_TRANSPARENT_GL=80\r\n"
    "BACKGROUND_POSITION_GL=0\r\nBACKGROUND_SHOWCOMPANY_GL=1\r\nBACKGROUND_SHOWTRANSPARENT_GL=1\r\n"
    "BACKGROUND_POSITION_FITWIDTH_GL=1\r\nUSER_COLOR_TYPE=1\r\nCUSTOM_PANEL_COLOR=0\r\n"
    "CUSTOM_PANEL_COLORTO=0\r\nCUSTOM_GRID_COLOR=0\r\nCUSTOM_REPTMENU_COLOR=0\r\n"
    "CUSTOM_REPTMENU_COLORTO=0\r\nCUSTOM_BACKGROUND_COLOR=0\r\nDEFAULT_MAIN_COLOR=2\r\n"
    "APS_DRIVE_LIST=\r\nAPS_USBONLY=TRUE\r\nAUTOCHECKUPDATE=\r\nAUTOCHECKUPDATE_PR=\r\n"
    "AUTOCHECKINFO=\r\nAUTOCHECKINFO_PR=\r\nPREXPORT32_DIR=/\r\nAPEXPORT_DIR=/\r\n"
    "BI_PRINTINV_DEFAULT=111\r\nPO_PRINTINV_DEFAULT=111\r\nAP_PRINTPAYMENTAFTERSAVE=TRUE\r\n"
    "AR_PRINTRECEIPTAFTERSAVE=TRUE\r\nREPORTDATEFORMAT=2\r\nAPPCENTER_STYLE=1\r\n"
    "APPCENTERSTYLE_PR=1\r\nCUSTOMFONTNAME=\r\nFA_SORTBYGROUP=FALSE\r\nCA_SKIPNOTICEDATE=\r\n";

TEST_F(LoadConfigurationTest, MissingLookAndFeelIsComputedAndTheFileRewritten) {
  testing::WriteFile(dir_ / "QXACC.CFG",
             ";written by the suite\r\nOPENCOMPANY_DIR=/data\r\n\r\n   \r\nUSER_SCREEN_SIZE=0\r\n"
             "INFOPOPUPSKIP_QXACC1=\r\nCOMPANYBARWIDTH=9\r\nQXBACKUP_DIR=/backup\r\n");
  // LOOKANDFEEL is absent, so the load computes 0 and rewrites the file. The comment line and
  // unknown QXBACKUP_DIR stay, blank and whitespace-only lines go, and USER_SCREEN_SIZE=0 and an
  // empty INFOPOPUPSKIP_QXACC1 are dropped as unset.
  LoadConfiguration();
  EXPECT_EQ(Config().look_and_feel, 0);
  std::string expected = kDefaultWrittenLines;
  // COMPANYBARWIDTH already stands in the file with 9, so it is updated there rather than
  // appended. 19 is the length of COMPANYBARWIDTH=6 plus CRLF.
  expected.replace(expected.find("COMPANYBARWIDTH=6\r\n"), 19, "");
  EXPECT_EQ(ConfigurationBytes(),
            ";written by the suite\r\nOPENCOMPANY_DIR=/data\r\n"
            "COMPANYBARWIDTH=9\r\nQXBACKUP_DIR=/backup\r\n" +
                expected);
}

TEST_F(LoadConfigurationTest, PresentLookAndFeelLeavesTheFileAlone) {
  const std::string content = "LOOKANDFEEL=2\r\n\r\nOPENCOMPANY_DIR=/data";
  testing::WriteFile(dir_ / "QXACC.CFG", content);
  LoadConfiguration();
  EXPECT_EQ(Config().look_and_feel, 2);
  EXPECT_EQ(Config().open_company_dir, "/data");
  // Nothing is written, so even the blank line and the missing final line end survive.
  EXPECT_EQ(ConfigurationBytes(), content);
}

TEST_F(LoadConfigurationTest, MissingFilesWriteNothing) {
  LoadConfiguration();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "QXACC.CFG"));
  EXPECT_EQ(Config().look_and_feel, -1);
}

TEST_F(LoadConfigurationTest, ReadsBothFilesAndNeverResetsAKey) {
  testing::WriteFile(dir_ / "QXACC.CFG", "LOOKANDFEEL=0\r\nOPENCOMPANY_DIR=/data\r\nCUSTOMFONTNAME=Tahoma");
  testing::WriteFile(dir_ / "QXACC.INI", "usERdrv_ini = 3\r\nsavemode=true\r\n");
  LoadConfiguration();
  testing::WriteFile(dir_ / "QXACC.CFG", "LOOKANDFEEL=0\r\nCUSTOMFONTNAME=Angsana New\r\n");
  testing::WriteFile(dir_ / "QXACC.INI", "");
  // The second load lacks OPENCOMPANY_DIR and every shared key, yet the earlier values remain
  // because a load only sets keys it finds. CUSTOMFONTNAME is present again and is overwritten.
  LoadConfiguration();
  EXPECT_EQ(Config().open_company_dir, "/data");
  EXPECT_EQ(Config().custom_font_name, "Angsana New");
  EXPECT_EQ(Config().company_list_file_name, "USERDRV3.INI");
  EXPECT_EQ(Config().company_list_capacity, 300);
  EXPECT_TRUE(Config().save_mode);
}

TEST_F(LoadConfigurationTest, RelativeSharedSettingsFileIsFoundInTheCurrentDirectory) {
  Config().paths.shared_settings_file = kSharedSettingsFileName;
  testing::WriteFile(dir_ / "QXACC.INI", "CHECKSTOCKTYPE=2\r\n");
  // The bare file name is resolved against the current directory, which the guard switches to the
  // scratch directory.
  CurrentDirectoryGuard in_company(dir_.path());
  LoadConfiguration();
  EXPECT_TRUE(Config().check_stock_type_2);
}

TEST_F(LoadConfigurationTest, ThemesAreRebuiltAfterEveryLoad) {
  testing::WriteFile(dir_ / "QXACC.CFG",
             "LOOKANDFEEL=0\r\nUSER_COLOR_TYPE=6\r\nCUSTOM_GRID_COLOR=3355443\r\n");
  LoadConfiguration();
  // 3355443 is 0x333333. Later 1122867, which is 0x112233, expects Rgb{0x33, 0x22, 0x11}, so the
  // lowest byte gives the first component; the second file keeps USER_COLOR_TYPE from the first
  // load.
  EXPECT_EQ(GridBandColour(), (Rgb{0x33, 0x33, 0x33}));
  testing::WriteFile(dir_ / "QXACC.CFG", "CUSTOM_GRID_COLOR=1122867\r\n");
  LoadConfiguration();
  EXPECT_EQ(GridBandColour(), (Rgb{0x33, 0x22, 0x11}));
}

// Whatever the bytes, a load ends, keeps the values it can read, and a rewrite keeps every line
// that is not blank.
TEST_F(LoadConfigurationTest, HostileFilesLoadWithoutLoss) {
  // Mixes a one-megabyte value, lone CR and LF line ends, an embedded NUL, bytes outside the code
  // page, 5000 short lines and a last line without a line end. Each line must come back ending in
  // CRLF, followed by the default lines.
  const std::string long_value(1 << 20, 'x');
  std::string content = "LONG=" + long_value + "\r";
  content += std::string("WITH_NUL=a\0b\n", 13);
  content += "THAI=\xA1\xDB\xFC\xFF\x80\r\n";
  for (int i = 0; i < 5000; ++i)
    content += "K" + std::to_string(i) + "=" + std::to_string(i) + "\r";
  content += "OPENCOMPANY_DIR=/last";
  testing::WriteFile(dir_ / "QXACC.CFG", content);
  LoadConfiguration();
  EXPECT_EQ(Config().open_company_dir, "/last");
  std::string written = ConfigurationBytes();
  std::string expected = "LONG=" + long_value + "\r\n";
  expected += std::string("WITH_NUL=a\0b\r\n", 14);
  expected += "THAI=\xA1\xDB\xFC\xFF\x80\r\n";
  for (int i = 0; i < 5000; ++i)
    expected += "K" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  expected += "OPENCOMPANY_DIR=/last\r\n";
  // Sizes are asserted first and the strings compared with == inside EXPECT_TRUE, so a failure
  // does not print megabyte-long strings.
  ASSERT_EQ(written.size(), expected.size() + std::string(kDefaultWrittenLines).size());
  EXPECT_TRUE(written == expected + kDefaultWrittenLines);
}

TEST_F(LoadConfigurationTest, SaveConfigurationWritesTheCurrentValues) {
  Config().look_and_feel = 2;
  Config().grid_report_show_date_as_text = true;
  Config().info_popup_skip_qxacc1 = "1";
  testing::WriteFile(dir_ / "QXACC.CFG", "GRIDREPORTSHOWDATEASTEXT=FALSE\r\nLOOKANDFEEL=0\r\n");
  // The file holds both keys, so the save rewrites them first in their existing order with current
  // values. It then adds missing keys such as INFOPOPUPSKIP_QXACC1, now that it is set.
  SaveConfiguration();
  std::string written = ConfigurationBytes();
  EXPECT_EQ(written.find("GRIDREPORTSHOWDATEASTEXT=TRUE\r\nLOOKANDFEEL=2\r\n"), 0u);
  EXPECT_NE(written.find("INFOPOPUPSKIP_QXACC1=1\r\n"), std::string::npos);
}

TEST(ComputedLookAndFeelTest, DependsOnVersionAndComposition) {
  EXPECT_EQ(ComputedLookAndFeel(5, false), 0);
  EXPECT_EQ(ComputedLookAndFeel(5, true), 0);
  EXPECT_EQ(ComputedLookAndFeel(6, true), 0);
  EXPECT_EQ(ComputedLookAndFeel(10, false), 2);
}

}  // namespace
}  // namespace qx::config
