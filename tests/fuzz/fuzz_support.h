// What the fuzz targets share: a scratch directory made once per process and entered, so
// that readers of files by name find the bytes under test, and a cursor that cuts one input into
// the pieces a target needs.
#ifndef QX_TESTS_FUZZ_FUZZ_SUPPORT_H_
#define QX_TESTS_FUZZ_FUZZ_SUPPORT_H_

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace qx::fuzz {

// Makes a scratch directory (in memory where the system has /dev/shm) and enters it; the same
// directory for every call of one process.
inline const std::string& EnterScratchDirectory() {
  static const std::string directory = [] {
    std::string pattern =
        (access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm") : std::string("/tmp")) +
        "/qxfuzz.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) std::abort();
    return pattern;
  }();
  if (chdir(directory.c_str()) != 0) std::abort();
  return directory;
}

// Writes `bytes` as the whole file `name` of the current directory.
inline void WriteBytes(const std::string& name, std::string_view bytes) {
  FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    std::abort();
  }
  std::fclose(file);
}

// Reads an input from the front: small numbers, then pieces of text.
class Input {
 public:
  Input(const uint8_t* data, size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  // One byte (0 when the input is used up).
  uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto byte = static_cast<uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return byte;
  }

  // Two bytes, little-endian.
  uint16_t Short() { return static_cast<uint16_t>(Byte() | Byte() << 8); }

  // The text up to the next `separator` (which is dropped), or the rest when none follows.
  std::string_view Piece(std::string_view separator) {
    const size_t end = rest_.find(separator);
    std::string_view piece = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + separator.size());
    return piece;
  }

  // Everything not read yet.
  std::string_view Rest() {
    std::string_view rest = rest_;
    rest_ = {};
    return rest;
  }

 private:
  std::string_view rest_;
};

// Stops the run with a message when a property that must hold does not.
inline void Require(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
  }
}

}  // namespace qx::fuzz

#endif  // QX_TESTS_FUZZ_FUZZ_SUPPORT_H_
