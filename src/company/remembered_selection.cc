#include "company/remembered_selection.h"

#include <string>
#include <vector>

#include "common/numbers.h"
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
  return config::RewriteConfigurationFile(lines, &error);
}

bool ClearCompanyAutoSelect() {
  config::Config().open_company_select = false;
  return SaveCompanySelection();
}

}  // namespace qx::company
