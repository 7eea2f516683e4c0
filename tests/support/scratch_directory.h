// The one scratch directory of the tests: a fresh directory for one test, removed with
// everything in it when the test ends. It can be made the current directory for its life (tables
// are opened by plain names, as in a company directory), and it can lie in memory (/dev/shm,
// where the system offers it) so that the engine's flushes cost the tests nothing.
#ifndef QX_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_
#define QX_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "support/files.h"

namespace qx::testing {

class ScratchDirectory {
 public:
  enum class Enter { kNo, kYes };    // kYes: the current directory while it lives
  enum class Place { kDisk, kMemory };

  explicit ScratchDirectory(Enter enter = Enter::kNo, Place place = Place::kDisk)
      : previous_(std::filesystem::current_path()), entered_(enter == Enter::kYes) {
    std::error_code ignored;
    const std::filesystem::path base =
        place == Place::kMemory && std::filesystem::is_directory("/dev/shm", ignored)
            ? std::filesystem::path("/dev/shm")
            : std::filesystem::temp_directory_path();
    std::string pattern = (base / "qxtest-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    if (entered_) std::filesystem::current_path(path_);
  }
  explicit ScratchDirectory(Place place) : ScratchDirectory(Enter::kNo, place) {}
  ~ScratchDirectory() {
    std::error_code ignored;
    if (entered_) std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // The directory, without a trailing "/".
  const std::string& path() const { return path_; }

  // The path of `name` inside the directory.
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

  // Writes `bytes` as the whole file `name`; returns its path.
  std::string Write(std::string_view name, std::string_view bytes) const {
    const std::string path = *this / name;
    WriteFile(path, bytes);
    return path;
  }

  // The bytes of the file `name`; empty when it is missing.
  std::string Read(std::string_view name) const { return ReadFile(*this / name); }

  bool Exists(std::string_view name) const { return std::filesystem::exists(*this / name); }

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
  bool entered_;
  std::string path_;
};

}  // namespace qx::testing

#endif  // QX_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_
