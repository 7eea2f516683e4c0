// The rewrite table: the lines of the ConfigurationFile held in memory so that single keys can
// be set or removed while every other line keeps its text and its place.
//
// The table holds as many lines as the file has: a file of any length is rewritten without
// losing a line.
#ifndef QX_CONFIG_REWRITE_TABLE_H_
#define QX_CONFIG_REWRITE_TABLE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::config {

// One change to the ConfigurationFile: the line key=value, or no line for the key.
struct ConfigurationLine {
  std::string key;                   // without "="
  std::optional<std::string> value;  // nullopt removes the key's line; holds no line end
};

class RewriteTable {
 public:
  enum class LoadResult { kLoaded, kMissing, kUnreadable };

  // Replaces the table by the lines of the file `path`; the table is empty when the file is
  // missing (kMissing) or exists but cannot be read (kUnreadable, *error set when given).
  LoadResult Load(const std::string& path, std::string* error = nullptr);

  // Sets the line of `key`: the first line that begins with key + "=" (ASCII letters compared
  // without case) becomes key=value; without such a line, key=value is appended.
  void SetLine(std::string_view key, std::string_view value);

  // Empties the first line that begins with key + "=" (compared as SetLine does), so that it is
  // not written.
  void RemoveLine(std::string_view key);

  // Sets or removes the line of each change in order.
  void Apply(const std::vector<ConfigurationLine>& changes);

  // Writes the lines that are not blank, in order, with CR LF. On failure returns false with
  // *error set to the file system's error text.
  bool Write(const std::string& path, std::string* error) const;

  // The lines in order, blank and emptied ones included.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  // The index of the first line of `key`, or lines_.size() when there is none.
  size_t Find(std::string_view key) const;

  std::vector<std::string> lines_;
};

// Loads the ConfigurationFile of Config() when it exists, applies `changes` and writes it back;
// a missing file is created with just the changed lines. A file that exists but cannot be read
// is left alone, since writing it would lose its other lines. On failure returns false with
// *error set to the file system's error text.
bool RewriteConfigurationFile(const std::vector<ConfigurationLine>& changes, std::string* error);

}  // namespace qx::config

#endif  // QX_CONFIG_REWRITE_TABLE_H_
