// A fresh directory below the system's temporary folder for one test, made the current
// directory while the test runs (tables are opened by plain names, as in a company directory),
// and removed with everything in it afterwards. Small helpers put files in it and read them back
// byte for byte.
#ifndef QX_TESTS_SUPPORT_TEST_DIRECTORY_H_
#define QX_TESTS_SUPPORT_TEST_DIRECTORY_H_

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

namespace qx::testing {

class TestDirectory {
 public:
  TestDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qxdata-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    std::filesystem::current_path(path_);
  }
  ~TestDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TestDirectory(const TestDirectory&) = delete;
  TestDirectory& operator=(const TestDirectory&) = delete;

  const std::string& path() const { return path_; }

  // Writes `bytes` as the whole file `name`.
  void Write(const std::string& name, std::string_view bytes) const {
    std::ofstream(path_ + "/" + name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // The bytes of the file `name`; empty when it is missing.
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(path_ + "/" + name); }

  // Every file of the directory with its bytes, to show that nothing changed.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      const std::string name = entry.path().filename().string();
      files[name] = Read(name);
    }
    return files;
  }

 private:
  std::filesystem::path previous_;
  std::string path_;
};

}  // namespace qx::testing

#endif  // QX_TESTS_SUPPORT_TEST_DIRECTORY_H_
