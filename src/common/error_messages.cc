#include "common/error_messages.h"

#include <fstream>
#include <string_view>
#include <utility>

#include "common/cp874.h"

namespace qx::common {
namespace {

constexpr std::string_view kMarker = "%ERROR%";
constexpr const char* kFileName = "QXERROR.MSG";

std::string& ErrorMessageDirectory() {
  static std::string directory;
  return directory;
}

// Reads one line without its CR LF or LF end; false at the end of the file.
bool ReadLine(std::istream& in, std::string* line) {
  if (!std::getline(in, *line)) return false;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

}  // namespace

void SetErrorMessageDirectory(std::string directory) {
  ErrorMessageDirectory() = std::move(directory);
}

void PrintErrorText(int number, std::ostream& out) {
  // Opening the file by its full name has the effect of entering the start-up directory, reading
  // it and going back, without touching the process's current directory.
  const std::string& directory = ErrorMessageDirectory();
  std::ifstream in(directory.empty() ? kFileName : directory + "/" + kFileName, std::ios::binary);
  if (!in) return;
  std::string marker = std::string(kMarker) + std::to_string(number);
  std::string line;
  while (ReadLine(in, &line)) {
    if (line == marker) break;
  }
  while (ReadLine(in, &line) && !line.starts_with(kMarker)) out << Cp874ToUtf8(line) << '\n';
}

}  // namespace qx::common
