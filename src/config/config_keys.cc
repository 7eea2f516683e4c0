/*
 * Maps KEY=value lines of the configuration and shared-settings files onto Configuration fields,
 * and writes fields back as lines. Each known key is a KeySpec that pairs a name, a Format and a
 * pointer to the member it fills. ConfigurationKeysByName indexes the written-keys and read-only
 * tables once by name. ApplyConfigurationLine and ApplySharedSettingsLine each take one line: a
 * known key is stored through ReadValue or a dedicated branch, a listed but unused key is kept as
 * text, and any other key is dropped. WrittenConfigurationLines turns the written keys back into
 * lines through WrittenLine, in table order.
 */
#include "config/config_keys.h"

#include <string>
#include <unordered_map>
#include <variant>

#include "common/numbers.h"

namespace qx::config {

namespace {

// How a key's value is read and written.
enum class Format {
  kNumber,            // decimal whole number
  kWrittenNumber,     // as kNumber when written; a line in the file is never read
  kNumberOrRemoved,   // as kNumber; no line while 0
  kReportDateFormat,  // as kNumber; a read 1 becomes 2
  kText,              // cut to the key's length limit, when it has one
  kTextOrRemoved,     // as kText; no line while empty
  kTrueFalse,         // on for "TRUE"; written "TRUE" / "FALSE"
  kTrueUnlessFalse,   // on for anything but "FALSE"; written "TRUE" / "FALSE"
  kOneZero,           // on for "1"; written "1" / "0"
  kTrueOrRemoved,     // on for "TRUE"; written "TRUE", no line while off
  kThreeDigits,       // three one-digit switches, written as three digits
};

using Field =
    std::variant<int32_t Configuration::*, bool Configuration::*, std::string Configuration::*>;

// The field's variant alternative must match the Format, because ReadValue and WrittenLine call
// std::get for the type their format expects. Number formats need int32_t, flag formats need bool,
// and the text formats and kThreeDigits need std::string; a mismatch throws
// std::bad_variant_access.
struct KeySpec {
  std::string name;  // without "="
  Format format;
  Field field;
  // Only ReadValue applies this limit; WrittenLine writes the field as it stands.
  size_t max_length = 0;  // 0: no limit
};

// Appends kProgramCode to the prefix, so each background key name carries this program's code
// after the prefix.
std::string WithProgramCode(const char* prefix) { return std::string(prefix) + kProgramCode; }

// The written-keys table, in the order SaveConfiguration writes it.
const std::vector<KeySpec>& WrittenKeys() {
  using C = Configuration;
  // Built once on first call. ConfigurationKeysByName keeps pointers into this vector, so it must
  // never change after it is built.
  static const std::vector<KeySpec> keys = {
      {"LOOKANDFEEL", Format::kNumber, &C::look_and_feel},
      {"LOOKANDFEEL_MENU", Format::kNumber, &C::look_and_feel_menu},
      {"COMPANYBARWIDTH", Format::kNumber, &C::company_bar_width},
      {"PASSSETTING", Format::kNumber, &C::pass_setting},
      {"PREVIEWSETTING", Format::kNumber, &C::preview_setting},
      {"DEFAULT_PRINTERNAME", Format::kText, &C::default_printer_name},
      {"REPORTDISPLAYZERO", Format::kTrueFalse, &C::report_display_zero},
      {"SHOWPRINTDIALOG", Format::kTrueFalse, &C::show_print_dialog},
      {"ASKFORENTERDATE", Format::kOneZero, &C::ask_for_enter_date},
      {"ASKFORENTERDATE_PR", Format::kOneZero, &C::ask_for_enter_date_pr},
      {"SHOWTIPONSTART", Format::kOneZero, &C::show_tip_on_start},
      {"SHOWTIPONSTART_PR", Format::kOneZero, &C::show_tip_on_start_pr},
      {"SHOWSOFTWARETYPE", Format::kOneZero, &C::show_software_type},
      {"GL_USESMARTMOVE", Format::kTrueFalse, &C::gl_use_smart_move},
      {"AR_USEPAIDOLDSTYLE", Format::kTrueFalse, &C::ar_use_paid_old_style},
      {"AP_USEPAIDOLDSTYLE", Format::kTrueFalse, &C::ap_use_paid_old_style},
      {"IC_PRINTTRANSFER", Format::kTrueFalse, &C::ic_print_transfer},
      {"AR_AUTORUNINVOICE", Format::kTrueFalse, &C::ar_auto_run_invoice},
      {WithProgramCode("BACKGROUND_TYPE_"), Format::kNumber, &C::background_type},
      {WithProgramCode("BACKGROUND_COLOR0_"), Format::kNumber, &C::background_color0},
      {WithProgramCode("BACKGROUND_IMG_"), Format::kText, &C::background_image},
      {WithProgramCode("BACKGROUND_TRANSPARENT_"), Format::kNumber, &C::background_transparent},
      {WithProgramCode("BACKGROUND_POSITION_"), Format::kNumber, &C::background_position},
      {WithProgramCode("BACKGROUND_SHOWCOMPANY_"), Format::kOneZero, &C::background_show_company},
      {WithProgramCode("BACKGROUND_SHOWTRANSPARENT_"), Format::kOneZero,
       &C::background_show_transparent},
      {WithProgramCode("BACKGROUND_POSITION_FITWIDTH_"), Format::kOneZero,
       &C::background_position_fit_width},
      {"USER_COLOR_TYPE", Format::kNumber, &C::user_color_type},
      {"CUSTOM_PANEL_COLOR", Format::kNumber, &C::custom_panel_color},
      {"CUSTOM_PANEL_COLORTO", Format::kNumber, &C::custom_panel_color_to},
      {"CUSTOM_GRID_COLOR", Format::kNumber, &C::custom_grid_color},
      {"CUSTOM_REPTMENU_COLOR", Format::kNumber, &C::custom_rept_menu_color},
      {"CUSTOM_REPTMENU_COLORTO", Format::kNumber, &C::custom_rept_menu_color_to},
      {"CUSTOM_BACKGROUND_COLOR", Format::kNumber, &C::custom_background_color},
      {"DEFAULT_MAIN_COLOR", Format::kWrittenNumber, &C::default_main_color},
      {"APS_DRIVE_LIST", Format::kText, &C::aps_drive_list},
      {"APS_USBONLY", Format::kTrueUnlessFalse, &C::aps_usb_only},
      {"AUTOCHECKUPDATE", Format::kText, &C::auto_check_update, 8},
      {"AUTOCHECKUPDATE_PR", Format::kText, &C::auto_check_update_pr, 8},
      {"AUTOCHECKINFO", Format::kText, &C::auto_check_info, 8},
      {"AUTOCHECKINFO_PR", Format::kText, &C::auto_check_info_pr, 8},
      {"INFOPOPUPSKIP_QXACC1", Format::kTextOrRemoved, &C::info_popup_skip_qxacc1, 5},
      {"INFOPOPUPSKIP_QXACC2", Format::kTextOrRemoved, &C::info_popup_skip_qxacc2, 5},
      {"INFOPOPUPSKIP_QXPAY1", Format::kTextOrRemoved, &C::info_popup_skip_qxpay1, 5},
      {"INFOPOPUPSKIP_QXPAY2", Format::kTextOrRemoved, &C::info_popup_skip_qxpay2, 5},
      {"PREXPORT32_DIR", Format::kText, &C::prexport32_dir},
      {"APEXPORT_DIR", Format::kText, &C::apexport_dir},
      {"BI_PRINTINV_DEFAULT", Format::kThreeDigits, &C::bi_print_inv_default},
      {"PO_PRINTINV_DEFAULT", Format::kThreeDigits, &C::po_print_inv_default},
      {"AP_PRINTPAYMENTAFTERSAVE", Format::kTrueUnlessFalse, &C::ap_print_payment_after_save},
      {"AR_PRINTRECEIPTAFTERSAVE", Format::kTrueUnlessFalse, &C::ar_print_receipt_after_save},
      {"REPORTDATEFORMAT", Format::kReportDateFormat, &C::report_date_format},
      {"APPCENTER_STYLE", Format::kNumber, &C::app_center_style},
      {"APPCENTERSTYLE_PR", Format::kNumber, &C::app_center_style_pr},
      {"CUSTOMFONTNAME", Format::kText, &C::custom_font_name},
      {"FA_SORTBYGROUP", Format::kTrueFalse, &C::fa_sort_by_group},
      {"GRIDREPORTSHOWDATEASTEXT", Format::kTrueOrRemoved, &C::grid_report_show_date_as_text},
      {"CA_SKIPNOTICEDATE", Format::kText, &C::ca_skip_notice_date, 8},
      {"USER_SCREEN_SIZE", Format::kNumberOrRemoved, &C::user_screen_size},
  };
  return keys;
}

// Keys that are read but not written by SaveConfiguration.
const std::vector<KeySpec>& ReadOnlyKeys() {
  using C = Configuration;
  // The OPENCOMPANY values are written by SaveCompanySelection through RewriteConfigurationFile,
  // not by WrittenConfigurationLines.
  static const std::vector<KeySpec> keys = {
      {"OPENCOMPANY_DIR", Format::kText, &C::open_company_dir},
      {"OPENCOMPANY_COMPANY", Format::kText, &C::open_company_company},
      {"OPENCOMPANY_SELECT", Format::kOneZero, &C::open_company_select},
      {"OPENCOMPANY_COLPOSITION", Format::kNumber, &C::open_company_col_position},
      {"NETWORK", Format::kText, &C::network, 2},
      {"FREEHEAP", Format::kText, &C::free_heap, 1},
  };
  return keys;
}

// Keys of the suite's other programs in the ConfigurationFile: kept, never acted on.
constexpr const char* kOtherConfigurationKeys[] = {
    "OPENCOMPANY_DIR_PR",
    "OPENCOMPANY_COMPANY_PR",
    "OPENCOMPANY_SELECT_PR",
    "OPENCOMPANY_DIR_POS",
    "OPENCOMPANY_COMPANY_POS",
    "OPENCOMPANY_SELECT_POS",
    "QXBACKUP_DIR",
    "USEESCFORMENU",
    "APS_DRIVE_LIST_PR",
    "APS_USBONLY_PR",
    "APS_DRIVE_LIST_POS",
    "APS_USBONLY_POS",
    "QXACC_BACKGROUNDPICTURE",
    "QXPAY_BACKGROUNDPICTURE",
    "IGNOREWINHELP",
    "CHANGEFONTWHENZOOM",
    "RELEASE_SUPPORT",
    "INFOPOPUP_PREVIEW",
    "TWORKS_TEST_URL",
    "SELECTMENU_BETA",
    "BI_SkipDigitalSign",
};

// Keys of the SharedSettingsFile that this program keeps without acting on them.
constexpr const char* kOtherSharedKeys[] = {
    "WSNUMBER",
    "VIEWREPTBUFSIZE",
    "PRINTWAREHOUSE",
    "VIEWREPTTHAIBLANK",
    "VATSORTTYPE",
    "PRINTTOSCREEN",
    "BEGINBALANCETYPE",
    "INVCALCVATTYPE",
    "INVOICEOLDFORM",
    "HISTREPTINCLUDEVAT",
    "AUDITTRAILOFF",
    "DEFEATLOCALCACHE",
    "BTINITISAM_FREE",
    "PROVIDEUSEDEPT_TFB",
    "USEVENDORITEM",
    "ALLOWEDITUNITLEVEL1",
    "TAXREPORT2TYPE",
    "PO_USECOMPONENT",
    "DESCOFINVOICESHOWZERO",
    "QTYOFINVOICESHOWCOMMA",
    "TAX1USENEXTMONTH",
    "SOCIALMAXAGES",
    "CITIBANK_USETRANSREFNO",
    "KTB_USEFORMATTYPE",
    "USEOLDBACKUPNAME",
    "PR_CUSTOMOVERTIME",
    "BALANCESHEET_NAME",
    "TRANSFILLVATOLDTYPE",
    "BRANCHFILLZERO",
    "BRANCHNOFILLZERO",
    "KRUNGSRI_EXPORTUSECOMPANYNAME",
    "ALLOWENDWITHSPACE",
    "BI_RETURNCHECKINVCODE",
    "PO_RETURNCHECKINVCODE",
    "CHECKPAYMENTANDRECEIPTDATE",
    "TRANSENTRYUSENEWTYPE",
    "ALLUSERCHECKUPDATE",
    "BI_COPYINVOICEINCLUDEHEAD",
    "GL_USEJOURNAL2",
    "BI_UNITPRICE4DEC",
    "PO_UNITPRICE4DEC",
    "PRINTINVOICEQTYDECIMAL",
    "PR_SURNAMENOTITLE",
    "BI_CODEOFCOMMENTPRINTZERO",
    "BI_DISCOUNTBYPRICEOLDTYPE",
    "INVOICEDATEFORMAT",
    "PR_SHOWTITLEALLREPORT",
    "PO_GETLASTCOST",
    "PROV_TISCO_NEWFORMAT",
    "PRIMPORT_USECOMMADELIMITED",
    "PR_SEMICOLONTOCOMMA",
    "PR_COLONTOCOMMA",
    "BI_INVOICEMAXLINE",
    "PR_MAXLINEPERSLIP_EMAIL",
    "PR_MAXLINEPERSLIP_FORM",
    "PR_MAXLINEPERSLIP_NOFORM",
    "PR_EXPORTTAXNUMBERTYPE",
    "SCB_100M_FORMAT",
    "SCB_BUSINESS_ANYWHERE",
    "FA_OLDITEMUSEFEB29",
    "FA_OLDUSEFEB28",
    "FA_USEFEB29",
    "TMB_DIRECT_41",
    "XML_MAXFILESPERZIP",
    "BI_PRINTINVOICESHOWRECEIPT",
    "CITIBANK_BANKCODE",
};

const std::unordered_map<std::string, const KeySpec*>& ConfigurationKeysByName() {
  // Built once on first use. emplace keeps the first spec inserted for a name, so a name present
  // in both tables would resolve to the written-keys entry.
  static const std::unordered_map<std::string, const KeySpec*> index = [] {
    std::unordered_map<std::string, const KeySpec*> map;
    for (const KeySpec& key : WrittenKeys()) map.emplace(key.name, &key);
    for (const KeySpec& key : ReadOnlyKeys()) map.emplace(key.name, &key);
    return map;
  }();
  return index;
}

// Linear, case-sensitive search over a short fixed list of names.
bool IsOneOf(std::string_view key, const auto& names) {
  for (const char* name : names) {
    if (key == name) return true;
  }
  return false;
}

// Keeps each of the first three characters that is a digit and puts '0' everywhere else: "1x"
// gives "100", "9876" gives "987", and an empty value gives "000".
std::string ThreeDigits(std::string_view value) {
  std::string digits = "000";
  for (size_t i = 0; i < 3 && i < value.size(); ++i) {
    if (value[i] >= '0' && value[i] <= '9') digits[i] = value[i];
  }
  return digits;
}

void ReadValue(const KeySpec& key, std::string_view value, Configuration* config) {
  switch (key.format) {
    case Format::kNumber:
    case Format::kNumberOrRemoved:
      // WholeNumberFromText yields 0 for text it cannot read completely, so a malformed value sets
      // the field to 0.
      config->*std::get<int32_t Configuration::*>(key.field) = WholeNumberFromText(value);
      break;
    case Format::kReportDateFormat: {
      int32_t format = WholeNumberFromText(value);
      // Only 1 is remapped: "1" stores 2, while "3" stores 3.
      config->*std::get<int32_t Configuration::*>(key.field) = format == 1 ? 2 : format;
      break;
    }
    case Format::kText:
    case Format::kTextOrRemoved:
      // The cut counts bytes. AUTOCHECKUPDATE, limited to 8, turns "ABCDEFGHIJ" into "ABCDEFGH".
      config->*std::get<std::string Configuration::*>(key.field) =
          key.max_length == 0 ? value : value.substr(0, key.max_length);
      break;
    case Format::kTrueFalse:
    case Format::kTrueOrRemoved:
      // An exact, case-sensitive match is required: "true" in the configuration file reads as off.
      config->*std::get<bool Configuration::*>(key.field) = value == "TRUE";
      break;
    case Format::kTrueUnlessFalse:
      // Anything other than exactly "FALSE", including "false" or "0", reads as on.
      config->*std::get<bool Configuration::*>(key.field) = value != "FALSE";
      break;
    case Format::kOneZero:
      config->*std::get<bool Configuration::*>(key.field) = value == "1";
      break;
    case Format::kThreeDigits:
      config->*std::get<std::string Configuration::*>(key.field) = ThreeDigits(value);
      break;
    case Format::kWrittenNumber:
      // The value is ignored and the field keeps whatever it held before.
      break;
  }
}

ConfigurationLine WrittenLine(const KeySpec& key, const Configuration& config) {
  // Each accessor is called only from the cases whose format matches its variant type, so std::get
  // never runs on the wrong alternative.
  auto number = [&] { return config.*std::get<int32_t Configuration::*>(key.field); };
  auto flag = [&] { return config.*std::get<bool Configuration::*>(key.field); };
  auto text = [&] { return config.*std::get<std::string Configuration::*>(key.field); };
  switch (key.format) {
    case Format::kNumber:
    case Format::kWrittenNumber:
    case Format::kReportDateFormat:
      return {key.name, common::IntToText(number())};
    case Format::kNumberOrRemoved:
      // A nullopt value means the key gets no line at all.
      if (number() == 0) return {key.name, std::nullopt};
      return {key.name, common::IntToText(number())};
    case Format::kText:
    case Format::kThreeDigits:
      return {key.name, text()};
    case Format::kTextOrRemoved:
      if (text().empty()) return {key.name, std::nullopt};
      return {key.name, text()};
    case Format::kTrueFalse:
    case Format::kTrueUnlessFalse:
      // kTrueUnlessFalse is written as TRUE or FALSE, so a value read as on from any other text
      // comes back as TRUE.
      return {key.name, flag() ? "TRUE" : "FALSE"};
    case Format::kOneZero:
      return {key.name, flag() ? "1" : "0"};
    case Format::kTrueOrRemoved:
      if (!flag()) return {key.name, std::nullopt};
      return {key.name, "TRUE"};
  }
  // Reached only for a Format value outside the listed enumerators; it yields no line.
  return {key.name, std::nullopt};
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits KEY=value; false when the line has no "=" or the value is empty, which changes nothing.
bool SplitSetting(std::string_view line, std::string_view* key, std::string_view* value) {
  // The first '=' splits the line, so the value may contain '='. In "KEY=" the '=' is the last
  // character, so the line is skipped and the field keeps its earlier value.
  size_t equals = line.find('=');
  if (equals == std::string_view::npos || equals + 1 == line.size()) return false;
  *key = line.substr(0, equals);
  *value = line.substr(equals + 1);
  return true;
}

// USERDRV_INI names the company list file USERDRV + v + .INI with 100 x v rows. Only a single
// digit from 2 to 9 is taken: a longer value that the suite's text comparison would let through
// (such as 3A or 2999) would name a file no other program uses or ask for millions of rows.
void ApplyCompanyListSetting(std::string_view value, Configuration* config) {
  // "3" gives USERDRV3.INI with a capacity of 300. "1", "0" and "10" leave the current file name
  // and capacity unchanged.
  if (value.size() != 1 || value[0] < '2' || value[0] > '9') return;
  config->company_list_file_name = "USERDRV" + std::string(value) + ".INI";
  config->company_list_capacity = (value[0] - '0') * 100;
}

}  // namespace

int32_t WholeNumberFromText(std::string_view text) {
  // Blanks and tabs are trimmed from both ends, so " 42\t" reads as 42, and an empty or all-blank
  // text gives 0.
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return 0;
  text = text.substr(start, text.find_last_not_of(" \t") + 1 - start);
  common::IntegerReading reading = common::ReadInteger(text, false);
  // A reading that does not cover the whole trimmed text gives 0, so "12x" reads as 0 rather than
  // 12.
  return reading.complete ? static_cast<int32_t>(reading.value) : 0;
}

void ApplyConfigurationLine(std::string_view line, Configuration* config) {
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  line.remove_prefix(start);
  // A line that starts with ';' after its leading blanks is a comment.
  if (line.empty() || line[0] == ';') return;
  std::string_view key;
  std::string_view value;
  if (!SplitSetting(line, &key, &value)) return;
  const auto& index = ConfigurationKeysByName();
  // Key lookup is case-sensitive, so only the exact upper-case names in the tables match.
  if (auto found = index.find(std::string(key)); found != index.end()) {
    ReadValue(*found->second, value, config);
  } else if (IsOneOf(key, kOtherConfigurationKeys)) {
    // Keys unknown to the tables and lists are dropped entirely.
    config->other_settings[std::string(key)] = std::string(value);
  }
}

void ApplySharedSettingsLine(std::string_view raw_line, Configuration* config) {
  // Every blank and tab is removed anywhere in the line and ASCII letters are upper-cased, so
  // "userdrv_ini = 3" becomes "USERDRV_INI=3" and a value "true" matches TRUE.
  std::string line;
  for (char c : raw_line) {
    if (IsBlank(c)) continue;
    line.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  if (line.empty() || line[0] == ';') return;
  std::string_view key;
  std::string_view value;
  if (!SplitSetting(line, &key, &value)) return;
  if (key == "USERDRV_INI") {
    ApplyCompanyListSetting(value, config);
  } else if (key == "SAVEMODE") {
    // SAVEMODE is on for "TRUE" or "1" and off for any other non-empty value.
    config->save_mode = value == "TRUE" || value == "1";
  } else if (key == "CHECKSTOCKTYPE") {
    // This key can only switch the flag on: a later line with another value leaves it set.
    if (value == "2") config->check_stock_type_2 = true;
  } else if (key == "DECOFAMOUNT_IC") {
    config->decimals_of_amount_ic = WholeNumberFromText(value);
  } else if (key == "IGNOREDECLIMIT_IC") {
    config->ignore_decimal_limit_ic = value == "TRUE";
  } else if (IsOneOf(key, kOtherSharedKeys)) {
    // Stored upper-cased and without blanks, as normalised above.
    config->other_shared_settings[std::string(key)] = std::string(value);
  }
}

std::vector<ConfigurationLine> WrittenConfigurationLines(const Configuration& config) {
  std::vector<ConfigurationLine> lines;
  // Yields one entry per written key, including nullopt entries that stand for no line, in
  // WrittenKeys order.
  for (const KeySpec& key : WrittenKeys()) lines.push_back(WrittenLine(key, config));
  return lines;
}

}  // namespace qx::config
