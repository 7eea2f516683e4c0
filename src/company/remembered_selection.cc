/*
 * Writes the remembered company choice held in the process-wide configuration back to the
 * configuration file, and turns the automatic choice off. SaveCompanySelection builds the four key
 * lines and hands them to RewriteConfigurationFile. ClearCompanyAutoSelect changes the in-memory
 * flag before saving, so the flag stays off in memory even when the write fails.
 */
#include "company/remembered_selection.h"

#include <string>
#include <vector>

#include "common/cp874.h"
#include "common/numbers.h"
#include "common/user_interface.h"
#include "config/configuration.h"
#include "config/rewrite_table.h"

namespace qx::company {

bool SaveCompanySelection() {
  const config::Configuration& config = config::Config();
  const std::vector<config::ConfigurationLine> lines = {
      {"OPENCOMPANY_DIR", config.open_company_dir},
      {"OPENCOMPANY_COMPANY", config.open_company_company},
      {"OPENCOMPANY_SELECT", config.open_company_select ? "1" : "0"},
      {"OPENCOMPANY_COLPOSITION", common::IntToText(config.open_company_col_position)},
  };
  std::string error;
  if (config::RewriteConfigurationFile(lines, &error)) return true;
  // The message joins the configuration file path with the error text that
  // RewriteConfigurationFile filled in.
  common::ShowError(common::Tis("ไม่สามารถบันทึกแฟ้ม ") +
                    common::PathForMessage(config.paths.configuration_file) +
                    common::Tis(" ได้.") + "\n" + error);
  return false;
}

bool ClearCompanyAutoSelect() {
  config::Config().open_company_select = false;
  return SaveCompanySelection();
}

}  // namespace qx::company
