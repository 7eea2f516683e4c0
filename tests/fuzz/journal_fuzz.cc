// The save-mode journal: a sound table whose dialog file holds arbitrary bytes is opened in save
// mode, which replays whatever journal the dialog file seems to hold, and is then checked.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

#include "fuzz_support.h"
#include "isam/engine.h"
#include "isam/file_block.h"
#include "isam/table_check.h"

namespace {

namespace isam = qx::isam;

constexpr off_t kLargestCheckedTable = 16 << 20;

std::string Contents(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The data and index bytes of a small sound table of two keys and a few records, made once.
const std::pair<std::string, std::string>& SoundTable() {
  static const std::pair<std::string, std::string> files = [] {
    isam::KeyBlock keys{};
    keys[0] = 10;
    keys[2] = 12;
    keys[3] = 1;
    if (isam::InitEngine(isam::kSingleUserMode, 8) == 0) std::abort();
    isam::MakeFileBlock("J", 40, 2, keys);
    isam::DataFileHandle handle = nullptr;
    isam::OpenFileBlock(&handle, "J", false, false);
    if (!isam::EngineStatus.ok) std::abort();
    for (int i = 0; i < 40; ++i) {
      uint8_t record[40] = {};
      record[4] = static_cast<uint8_t>(i);
      int32_t reference = 0;
      isam::AddRecord(handle, &reference, record);
      const std::string key = "K" + std::to_string(1000 + i * 7);
      isam::AddKey(handle, 1, reference, key);
      isam::AddKey(handle, 2, reference, "D" + std::to_string(i % 5));
    }
    isam::CloseFileBlock(&handle);
    isam::ExitEngine();
    return std::make_pair(Contents("J.DAT"), Contents("J.IX"));
  }();
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qx::fuzz::EnterScratchDirectory();
  const auto& [dat, ix] = SoundTable();
  qx::fuzz::Input input(data, size);
  const uint8_t mode = input.Byte();
  qx::fuzz::WriteBytes("J.DAT", dat);
  qx::fuzz::WriteBytes("J.IX", ix);
  qx::fuzz::WriteBytes("J.DIA", input.Rest());

  const bool network = (mode & 1) != 0;
  if (isam::InitEngine(network ? isam::kNetworkMode : isam::kSingleUserMode, 8) == 0) return 0;
  isam::DataFileHandle handle = nullptr;
  isam::OpenFileBlock(&handle, "J", network, true);
  if (isam::EngineStatus.ok) {
    int32_t reference = 0;
    isam::FindKey(handle, 1, &reference, "K1007");
    isam::CloseFileBlock(&handle);
  }
  isam::ExitEngine();
  // A journal may grow the data file to hundreds of megabytes of empty slots; checking those is
  // linear and slow, and teaches the fuzzer nothing about the replay, so only smaller tables are
  // checked (the input that first grew one stays in the corpus).
  struct stat table {};
  if (stat("J.DAT", &table) == 0 && table.st_size <= kLargestCheckedTable) isam::CheckTable("J");
  return 0;
}
