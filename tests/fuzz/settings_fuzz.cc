// The two settings files (QXACC.CFG and QXACC.INI) read line by line into the configuration,
// the lines written back from it, and the rewrite of the configuration file, which must keep
// every other line of any file it is given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_keys.h"
#include "config/configuration.h"
#include "config/rewrite_table.h"
#include "config/text_file.h"
#include "fuzz_support.h"

namespace {

// True when `a` and `b` are equal with ASCII letters compared without case.
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using qx::fuzz::Require;
  qx::fuzz::EnterScratchDirectory();
  qx::fuzz::Input input(data, size);
  const std::string_view user_file = input.Piece("\n\n\n");
  const std::string_view key = input.Piece("=");
  const std::string_view value = input.Piece("\n");
  const std::string_view shared_file = input.Rest();

  qx::config::Configuration config;
  for (const std::string& line : qx::config::SplitLines(user_file)) {
    qx::config::ApplyConfigurationLine(line, &config);
  }
  for (const std::string& line : qx::config::SplitLines(shared_file)) {
    qx::config::ApplySharedSettingsLine(line, &config);
  }
  // What the configuration writes reads back as the same configuration.
  const std::vector<qx::config::ConfigurationLine> written =
      qx::config::WrittenConfigurationLines(config);
  qx::config::Configuration again;
  for (const auto& line : written) {
    if (line.value) qx::config::ApplyConfigurationLine(line.key + "=" + *line.value, &again);
  }
  const std::vector<qx::config::ConfigurationLine> rewritten =
      qx::config::WrittenConfigurationLines(again);
  Require(rewritten.size() == written.size(), "written settings read back alike");
  for (size_t i = 0; i < written.size(); ++i) {
    Require(rewritten[i].key == written[i].key && rewritten[i].value == written[i].value,
            "written settings read back alike");
  }

  // The rewrite changes the first line of the key (or appends one), empties the first line of a
  // removed key, and keeps every other line that is not blank, in order.
  qx::fuzz::WriteBytes("QXACC.CFG", user_file);
  qx::config::RewriteTable table;
  if (table.Load("QXACC.CFG") != qx::config::RewriteTable::LoadResult::kLoaded) return 0;
  std::vector<std::string> expected = table.lines();
  const bool simple_key = !key.empty() && key.find_first_of("=\r\n") == std::string_view::npos &&
                          value.find('\r') == std::string_view::npos;
  if (simple_key) {
    table.Apply({{std::string(key), std::string(value)}, {"QX_FUZZ_REMOVED", std::nullopt}});
    const auto first = [&](std::string_view wanted) {
      for (size_t i = 0; i < expected.size(); ++i) {
        const std::string& line = expected[i];
        if (line.size() > wanted.size() && line[wanted.size()] == '=' &&
            SameLetters(std::string_view(line).substr(0, wanted.size()), wanted)) {
          return i;
        }
      }
      return expected.size();
    };
    const std::string changed = std::string(key) + "=" + std::string(value);
    const size_t at = first(key);
    if (at < expected.size()) {
      expected[at] = changed;
    } else {
      expected.push_back(changed);
    }
    const size_t removed = first("QX_FUZZ_REMOVED");
    if (removed < expected.size()) expected[removed].clear();
  }
  std::erase_if(expected, [](const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
  });
  std::string error;
  Require(table.Write("QXACC.CFG", &error), "the rewrite can be written");
  qx::config::RewriteTable reread;
  reread.Load("QXACC.CFG");
  Require(reread.lines() == expected, "the rewrite keeps every other line in order");
  return 0;
}
