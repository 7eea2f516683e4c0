// A fresh directory under the system's temporary directory, removed with everything in it when
// the test ends.
#ifndef QX_TESTS_SUPPORT_APP_TEMP_DIR_H_
#define QX_TESTS_SUPPORT_APP_TEMP_DIR_H_

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace qx::csv {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qx_app_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory followed by "/".
  std::string Path() const { return path_ + "/"; }

  // Writes `bytes` to the file `name` in the directory and returns its path.
  std::string Write(const std::string& name, std::string_view bytes) const {
    const std::string path = Path() + name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
    return path;
  }

  // The bytes of the file `name` in the directory; empty when it is missing.
  std::string Read(const std::string& name) const {
    std::ifstream in(Path() + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string path_;
};

}  // namespace qx::csv

#endif  // QX_TESTS_SUPPORT_APP_TEMP_DIR_H_
