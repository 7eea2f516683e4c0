/*
 * Keeps the ConfigurationFile as a vector of lines: Load fills it, Apply sets or removes one key
 * at a time through Find, and Write saves the lines that are not blank. RewriteConfigurationFile
 * runs these three in that order and stops before writing only when the file exists but cannot be
 * read.
 */
#include "config/rewrite_table.h"

#include "config/configuration.h"
#include "config/text_file.h"
#include "platform/file.h"

namespace qx::config {

namespace {

// The ConfigurationFile is opened at most this many times while another program holds it.
constexpr int kOpenAttempts = 1000;

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithKey(std::string_view line, std::string_view key) {
  // The line must be longer than the key so that "=" can follow it: for the key NETWORK,
  // "network=AB" and "NETWORK=" match, while "NETWORK" and "NETWORKS=1" do not.
  if (line.size() <= key.size() || line[key.size()] != '=') return false;
  for (size_t i = 0; i < key.size(); ++i) {
    if (UpperAscii(line[i]) != UpperAscii(key[i])) return false;
  }
  return true;
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

RewriteTable::LoadResult RewriteTable::Load(const std::string& path, std::string* error) {
  uint32_t open_error = 0;
  std::optional<std::string> content = ReadTextFile(path, kOpenAttempts, &open_error);
  // Emptied on any failure, so a missing file leads to a table holding only the appended changes.
  lines_ = content ? SplitLines(*content) : std::vector<std::string>();
  if (content) return LoadResult::kLoaded;
  // A missing file is not an error: *error is left as it was.
  if (open_error == platform::kErrorFileNotFound) return LoadResult::kMissing;
  if (error != nullptr) *error = SystemErrorText(open_error);
  return LoadResult::kUnreadable;
}

size_t RewriteTable::Find(std::string_view key) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (StartsWithKey(lines_[i], key)) return i;
  }
  return lines_.size();
}

void RewriteTable::SetLine(std::string_view key, std::string_view value) {
  std::string line = std::string(key) + "=" + std::string(value);
  // Only the first matching line is replaced; any later line of the same key keeps its old text.
  size_t index = Find(key);
  if (index < lines_.size()) {
    lines_[index] = std::move(line);
  } else {
    lines_.push_back(std::move(line));
  }
}

void RewriteTable::RemoveLine(std::string_view key) {
  size_t index = Find(key);
  // Cleared rather than erased, so the other lines keep their places; Write then leaves it out.
  if (index < lines_.size()) lines_[index].clear();
}

void RewriteTable::Apply(const std::vector<ConfigurationLine>& changes) {
  for (const ConfigurationLine& change : changes) {
    if (change.value) {
      SetLine(change.key, *change.value);
    } else {
      RemoveLine(change.key);
    }
  }
}

bool RewriteTable::Write(const std::string& path, std::string* error) const {
  std::vector<std::string> kept;
  kept.reserve(lines_.size());
  for (const std::string& line : lines_) {
    // Lines of only spaces and tabs are dropped as well, not just the lines emptied by RemoveLine.
    if (!IsBlank(line)) kept.push_back(line);
  }
  return WriteTextFile(path, kept, error);
}

bool RewriteConfigurationFile(const std::vector<ConfigurationLine>& changes, std::string* error) {
  const std::string& path = Config().paths.configuration_file;
  RewriteTable table;
  // kMissing goes on with the empty table, so the file is created with just the changed lines.
  if (table.Load(path, error) == RewriteTable::LoadResult::kUnreadable) return false;
  table.Apply(changes);
  return table.Write(path, error);
}

}  // namespace qx::config
