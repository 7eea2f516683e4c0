// The company list files: the list itself (USERDRV.INI), read and written back, the old list
// USERDRV.DEF converted into a new list, and the redirection file USERDRV.DIR.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "company/company_list.h"
#include "config/configuration.h"
#include "config/startup.h"
#include "fuzz_support.h"
#include "platform/directories.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using qx::fuzz::Require;
  const std::string& scratch = qx::fuzz::EnterScratchDirectory();
  qx::fuzz::Input input(data, size);
  const uint8_t choice = input.Byte();
  const int capacity = 1 + input.Byte() % 40;
  const std::string_view content = input.Rest();

  qx::config::ResetConfiguration();
  qx::config::Configuration& config = qx::config::Config();
  config.paths.company_list_directory = scratch;
  config.company_list_capacity = capacity;

  switch (choice % 3) {
    case 0: {
      // A list written back reads as the same rows, with the lines beyond them kept. A row
      // with neither name nor directory is written as an empty line, so a report template it
      // held is not kept.
      const qx::company::CompanyList list =
          qx::company::ParseCompanyList(content, capacity, {"", "", false});
      Require(static_cast<int>(list.rows.size()) == capacity, "a list has its capacity of rows");
      const qx::company::CompanyList again = qx::company::ParseCompanyList(
          qx::company::CompanyListContent(list), capacity, {"", "", false});
      std::vector<qx::company::CompanyEntry> kept = list.rows;
      for (qx::company::CompanyEntry& entry : kept) {
        if (entry.IsEmpty()) entry = {};
      }
      Require(again.rows == kept, "a written list reads back as the same rows");
      Require(again.lines_beyond_capacity == list.lines_beyond_capacity,
              "a written list keeps the lines beyond its rows");
      break;
    }
    case 1: {
      // The old list is converted when no list exists, and the new list can be loaded.
      std::remove(config.company_list_file_name.c_str());
      qx::fuzz::WriteBytes(qx::company::kOldCompanyListFileName, content);
      bool new_list = false;
      if (qx::company::EnsureCompanyList(&new_list)) {
        qx::company::CompanyList list;
        std::string error;
        qx::company::LoadCompanyList(&list, &error);
      }
      std::remove(qx::company::kOldCompanyListFileName);
      break;
    }
    default: {
      qx::fuzz::WriteBytes(qx::config::kCompanyListRedirectFile, content);
      qx::config::CheckCompanyListRedirect();
      qx::fuzz::EnterScratchDirectory();
      break;
    }
  }
  return 0;
}
